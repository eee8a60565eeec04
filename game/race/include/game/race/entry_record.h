// The race entry of one car (140 bytes, big-endian): the description of a
// car that the race's cars are created from; each car keeps a copy.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

// Its fields belong to the race set-up; the car code copies it whole.
struct CarEntryRecord {
  be<uint32_t> words[35];
};
static_assert(sizeof(CarEntryRecord) == 140);

// Zeroes the entry words +0 to +12, +20 to +40, +48 to +64 and +108 to
// +116; the other words keep their values.
void ClearEntryRecord(uint32_t entry);

}  // namespace game
