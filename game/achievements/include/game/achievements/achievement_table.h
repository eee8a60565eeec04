// The achievement table: per achievement (numbers 1 to 36, entry k for
// number k + 1) the four words of its definition record, a mark byte
// (earned, to be written to the profile) and an unlocked byte (known to be
// in the profile); then 36 pending entries of the same shape, the words of
// the entries whose writes were submitted last, in submission order.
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

// Results of PollAchievementWrites.
inline constexpr uint32_t kAchievementWritesRunning = 0;
inline constexpr uint32_t kAchievementWriteFailed = 1;
inline constexpr uint32_t kAchievementWritesDone = 2;

// Clears the table, then fills entry n from definition record n of the data
// registry's achievement table (type 8). Records beyond the 36th are logged
// and left out.
void LoadAchievementTable(uint32_t table);
// Marks entry k (0 to 35) when it is not unlocked; clears its mark when it
// is. Any other k is logged and ignored.
void MarkAchievement(uint32_t table, int32_t k);
// The race modes' names for the table and for marking an entry.
inline constexpr uint32_t AwardEntryTable = kAchievementTable;
inline void ToggleEntryFlag(uint32_t table, int32_t k) { MarkAchievement(table, k); }
// Mark and unlocked bytes of every entry 0.
void ClearAchievementMarks(uint32_t table);
// Starts the write of every marked entry for player 1's user, lists their
// words as pending and sets them unlocked; returns how many were submitted.
// A write that cannot start (no user, or the system refuses it) is not
// counted: its entry stays marked and locked, and its block reads as failed.
uint32_t SubmitAchievementWrites(uint32_t table);
// Polls the writes of the marked entries in order: running (0) at the first
// that still runs, failed (1) at the first that failed, else every mark is
// cleared and the result is done (2).
uint32_t PollAchievementWrites(uint32_t table);

// The save driver's reader object: DeleteReaderObject frees the array the
// reader holds in its third word (array delete, the word then 0), then the
// reader itself when bit 0 of `flags` is set; it returns the reader.
uint32_t DeleteReaderObject(uint32_t reader, uint32_t flags);
// When the reader reference word at `reader_reference` (the save driver's
// field; the save layer passes its address) names a reader, deletes it
// (flags 1) and clears the word.
void ReleaseReaderObject(uint32_t reader_reference);

}  // namespace game
