// The HUD classes' table builder of the data-built layouts, as far as this
// build has it: the kind row, colour sets, rectangles and, for kind 1, the
// bar steps. The needle and gauge-map tables are read by the HUD classes,
// which are not built yet: needles and gauge maps stay empty.
#pragma once

#include <cstdint>

namespace game {

// Stores key, mode and layout at context words 0, 4 and 8 and runs the
// readers; 0.
int32_t BuildLayoutTables(uint32_t context, uint32_t key, int32_t mode, uint32_t layout);

}  // namespace game
