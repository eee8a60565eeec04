// The perspective projection of the render side's views. Any thread.
#pragma once

#include <cstdint>

namespace game {

// Writes at `out` (16 floats, row by row; row vectors) P x B, P the
// perspective of the vertical field-of-view angle, aspect ratio and near and
// far distances (h = cot(angle / 2) in rows 0 and 1, row 0 divided by the
// aspect) and B the matrix that turns depth around: the near distance maps
// to depth 1, the far one to 0. out must lie at a 16-byte boundary, as every
// matrix MultiplyMatrix4x4 writes.
void BuildAngleMatrix(uint32_t out, float angle, float aspect, float near_distance, float far_distance);

}  // namespace game
