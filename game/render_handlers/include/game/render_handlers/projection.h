// The perspective projection of the render side's views. Any thread.
#pragma once

#include <cstdint>

namespace game {

// Writes at `out` (16 floats, row by row; row vectors) P x M, P the
// perspective of the vertical field-of-view angle, aspect ratio and near and
// far distances (cot(angle / 2) in rows 0 and 1, row 0 divided by the
// aspect; depth 0 at the near plane, 1 at the far one) and M the depth remap
// that turns depth around: near at depth 1, far at 0. out must lie at a
// 16-byte boundary, as every matrix MultiplyMatrix4x4 writes.
void BuildPerspectiveMatrix(uint32_t out, float angle, float aspect, float near_distance, float far_distance);

}  // namespace game
