// Race captures: the byte stream of a finished race (its set-up block and
// input recordings), written into the 524,288-byte capture buffer and read
// back by the front end and the save driver.
//
// [stand-in] The capture reader is not built: every capture is refused
// (logged once) and nothing of the game state changes.
#pragma once

#include <cstdint>

namespace game {

// Reads a capture of `size` bytes at `buffer` into the game-state object;
// 0 when accepted, a negative code (nothing changed) when refused.
int32_t ReadRaceCapture(uint32_t buffer, uint32_t size);

}  // namespace game
