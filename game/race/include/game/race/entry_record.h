// The race entry of one car (140 bytes, big-endian): the description of a
// car that the race's cars are created from; each car keeps a copy.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

// Its fields belong to the race set-up; the car code copies it whole. Word
// +0 is the address of the car's first package name (0: an empty entry),
// +16 of its second.
struct CarEntryRecord {
  be<uint32_t> words[35];
};
static_assert(sizeof(CarEntryRecord) == 140);

// Byte offsets of the entry's words that the race code reads.
inline constexpr uint32_t kEntryPackageName = 0;
inline constexpr uint32_t kEntrySecondPackageName = 16;
inline constexpr uint32_t kEntryClassKey = 32;
// The car's category (car record +124, entry word 17): the online result
// screen shows it per place as category text 15006001 + it (0 to 12; 13
// to 25 reuse texts 15006001 to 15006013).
inline constexpr uint32_t kEntryCategory = 68;
inline constexpr uint32_t kEntryLockKind = 92;
inline constexpr uint32_t kEntryGroup = 100;
inline constexpr uint32_t kEntryCarKey = 104;

// Fills an entry from a car table record (record +0..+40 to entry +0..+40,
// then the words and the final byte the entry takes from further on).
void CopyEntryRecord(uint32_t entry, uint32_t carRecord);
// Zeroes the entry words +0 to +12, +20 to +40, +48 to +64 and +108 to
// +116; the other words keep their values.
void ClearEntryRecord(uint32_t entry);

}  // namespace game
