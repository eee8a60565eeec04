// The menu axes the online screens and the map menu poll: each the sum of
// two tests of a controller record's held-button word (+1 for a bit of the
// positive mask, else -1 for a bit of the negative mask, else 0), -2 .. +2.
#pragma once

#include <cstdint>

namespace game {

// Vertical: 0x10 / 0x40 and 0x40000 / 0x80000; negative means down.
int32_t PollMenuButtonsA(uint32_t record);
// Horizontal: 0x20 / 0x80 and 0x20000 / 0x10000; negative means left.
int32_t PollMenuButtonsB(uint32_t record);

}  // namespace game
