// What the render side calls of the scene object types so far: a matrix
// written from sixteen floats.
#pragma once

#include <cstdint>

namespace game {

// Writes the 4 x 4 matrix whose elements are the sixteen floats in row order.
void BuildMatrixFromFloats(uint32_t destination, float m00, float m01, float m02, float m03, float m10, float m11,
                           float m12, float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                           float m32, float m33);

}  // namespace game
