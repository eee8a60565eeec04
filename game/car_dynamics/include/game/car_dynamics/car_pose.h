// Rotation helpers of the car code that the math routines use.
#pragma once

#include <cstdint>

#include "game/math/math.h"

namespace game {

// Writes the nine rotation elements of out (rows 16 bytes apart; the fourth
// float of each row and row 3 are not touched): row n is the image of axis n
// under the quaternion (x, y, z, w), scaled by 2 / |q|^2 so that any non-zero
// quaternion gives a pure rotation; the zero quaternion gives the identity.
// Returns out.
uint32_t QuaternionToMatrix(uint32_t out, uint32_t quaternion);
// The same on records held outside guest memory.
void QuaternionToMatrix(Matrix4x4& out, const Quaternion& quaternion);

}  // namespace game
