// The view code's matrix builders: the rotation of a node's three angles and
// the six axis-aligned views of a cube around a point. Matrices are guest
// addresses of 16 floats, row by row, for row vectors. Any thread.
#pragma once

#include <cstdint>

namespace game {

// out = identity x Rz(c) x Rx(a) x Ry(b) (BuildRotationZ, X and Y, each
// step a MultiplyMatrix4x4); returns out, which must lie at a 16-byte
// boundary as every matrix MultiplyMatrix4x4 writes.
uint32_t BuildNodeRotation(uint32_t out, float a, float b, float c);

inline constexpr uint32_t kCubeFaceCount = 6;

// Writes at `out` the view matrix (rotation only, translation row zero) of a
// viewer at the origin looking along +x, -x, +y, -y, +z or -z for face 0 to
// 5: the look-at of BuildLookAtMatrix with up +y, except -z for face 2 and
// +z for face 3. A face outside 0 to 5 is logged and writes nothing.
void BuildViewTransformSet(uint32_t out, uint32_t face);

}  // namespace game
