// The transpose of a 4 x 4 float matrix. Any thread.
#pragma once

#include <cstdint>

namespace game {

// out := the transpose of m (rows become columns); out may be m. Also named
// InitNodeClassTable.
void TransposeMatrix4x4(uint32_t out, uint32_t m);

}  // namespace game
