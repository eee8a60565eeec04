// What the game audio code offers on record chains.
#pragma once

#include <cstdint>

namespace game {

// The record count of the RecordBlock at `view` plus those of every block
// after it in its chain (SumOffsetsToRoot to the table readers).
uint32_t CountChainRecords(uint32_t view);

}  // namespace game
