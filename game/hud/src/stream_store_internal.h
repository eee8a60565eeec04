// What the stream store gives the coder beyond the routines of its header.
#pragma once

#include <cstdint>

namespace game {

// PeekStreamBits without the guest result record: the next `bits` (1..16)
// bits at the stream record's read cursor, right-aligned; the cursor moves.
uint32_t TakeStreamBits(uint32_t store, uint32_t stream, uint32_t bits);

}  // namespace game
