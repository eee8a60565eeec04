// Small record helpers the scene code and its users share.
#pragma once

#include <cstdint>

namespace game {

// Stores 0 into the record's first word and nothing else; returns the record.
uint32_t ClearTwoWordHeader(uint32_t record);

}  // namespace game
