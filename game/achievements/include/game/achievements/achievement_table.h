// The achievement table: per achievement (numbers 1 to 36, entry k for
// number k + 1) the four words of its definition record, a mark byte
// (earned, to be written to the profile) and an unlocked byte (known to be
// in the profile); then 36 pending entries of the same shape.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int kAchievementCount = 36;

struct AchievementEntry {
  be<uint32_t> words[4];  // the definition's words at 4 and 8, its bytes at 12 and 13
  uint8_t marked;
  uint8_t unlocked;
  uint8_t pad[2];
};
static_assert(sizeof(AchievementEntry) == 20);
static_assert(offsetof(AchievementEntry, marked) == 16);
static_assert(offsetof(AchievementEntry, unlocked) == 17);

struct AchievementTable {
  AchievementEntry entries[kAchievementCount];
  AchievementEntry pending[kAchievementCount];
};
static_assert(sizeof(AchievementTable) == 1440);

// The one table, in the achievement layer's own data area.
inline constexpr uint32_t kAchievementTable = kAchievementDataBlock;

// Clears every word and flag byte of the entries and the pending entries.
// Filling the entries from the definition records (record table type 8 of
// the data registry) is not built yet: the table stays empty.
void LoadAchievementTable(uint32_t table);

}  // namespace game
