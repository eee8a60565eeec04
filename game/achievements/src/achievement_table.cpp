/*
 * Takes achievements from their definition records to the player's profile. Loading fills the
 * table, marking picks entries, submitting posts one request per marked entry, and polling follows
 * those requests and clears each mark as its write ends. Entry k and write block k belong
 * together, so submit and poll need no other link between them. The last two functions are
 * separate from this and free the save driver's reader object.
 */
#include "game/achievements/achievement_table.h"

#include <cstring>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/audio_control/record_chain.h"
#include "game/controllers/controller_record.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/online_manager/achievement_requests.h"
#include "game/support/log.h"

namespace game {

namespace {

AchievementTable& Table(uint32_t table) { return *GuestRef<AchievementTable>(table); }

// Offsets of a definition record's values.
constexpr uint32_t kDefinitionWordA = 4;
constexpr uint32_t kDefinitionWordB = 8;
constexpr uint32_t kDefinitionByteA = 12;
constexpr uint32_t kDefinitionByteB = 13;

// The word of a reader object that holds its array.
constexpr uint32_t kReaderArrayOffset = 8;

}  // namespace

void LoadAchievementTable(uint32_t table) {
  AchievementTable& t = Table(table);
  std::memset(&t, 0, sizeof(t));
  const uint32_t head = Load<uint32_t>(RegistryTypeSlot(kDataRegistry, kAchievementTableType));
  const uint32_t total = CountChainRecords(head);
  if (total > uint32_t(kAchievementCount)) {
    if (auto* log = CoreLogger()) {
      log->error("[achievements] {} achievement definitions; only the first {} are kept", total, kAchievementCount);
    }
  }
  for (uint32_t n = 0; n < total && n < uint32_t(kAchievementCount); ++n) {
    const uint32_t record = GetRecordInChain(head, int32_t(n));
    // A missing record leaves entry n zeroed and does not shift the later ones, so entry numbers
    // still match record numbers.
    if (record == 0) continue;
    AchievementEntry& entry = t.entries[n];
    entry.words[0] = Load<uint32_t>(record + kDefinitionWordA);
    entry.words[1] = Load<uint32_t>(record + kDefinitionWordB);
    // The two byte values are widened to whole words: a byte of 5 is stored as the word 5.
    entry.words[2] = Load<uint8_t>(record + kDefinitionByteA);
    entry.words[3] = Load<uint8_t>(record + kDefinitionByteB);
  }
}

void MarkAchievement(uint32_t table, int32_t k) {
  if (k < 0 || k >= kAchievementCount) {
    if (auto* log = CoreLogger()) log->error("[achievements] no achievement entry {} to mark", k);
    return;
  }
  AchievementEntry& entry = Table(table).entries[k];
  entry.marked = entry.unlocked == 0 ? 1 : 0;
}

void ClearAchievementMarks(uint32_t table) {
  for (AchievementEntry& entry : Table(table).entries) {
    entry.marked = 0;
    entry.unlocked = 0;
  }
}

uint32_t SubmitAchievementWrites(uint32_t table) {
  AchievementTable& t = Table(table);
  std::memset(t.pending, 0, sizeof(t.pending));
  const int32_t user = SlotController(0);
  uint32_t count = 0;
  for (int k = 0; k < kAchievementCount; ++k) {
    AchievementEntry& entry = t.entries[k];
    if (entry.marked == 0) continue;
    const uint32_t block = AchievementWriteBlockAddress(k);
    AchievementWriteBlock& b = *GuestRef<AchievementWriteBlock>(block);
    // A result of 0 alone is not taken as a refusal: when the block is already running, the entry
    // is counted as submitted. The request takes the achievement number, so entry 0 is sent as 1.
    if (PostUserMessageB0008(block, user, uint32_t(k + 1)) == 0 && b.state != kWriteRunning) {
      // Not written (no user, or the system refused it): the entry stays
      // marked and locked, and its block reads as a failed write, so the
      // poll reports it and a later submission writes it again.
      b.state = kWriteFailed;
      continue;
    }
    // Pending entries are packed by count, not by k: if entries 3 and 7 are submitted, they land
    // in pending 0 and 1.
    std::memcpy(t.pending[count].words, entry.words, sizeof(entry.words));
    PollOnlineRequest(block);
    ++count;
    // The mark stays set here, because the poll uses it to know which blocks to follow.
    entry.unlocked = 1;
  }
  return count;
}

uint32_t PollAchievementWrites(uint32_t table) {
  AchievementTable& t = Table(table);
  for (int k = 0; k < kAchievementCount; ++k) {
    AchievementEntry& entry = t.entries[k];
    if (entry.marked == 0) continue;
    const uint32_t block = AchievementWriteBlockAddress(k);
    // Must come before the state is read, so that the state reflects this poll.
    PollOnlineRequest(block);
    const uint32_t state = GuestRef<AchievementWriteBlock>(block)->state;
    if (state == kWriteRunning) return kAchievementWritesRunning;
    // The mark stays set, so later polls stop here again until the entry is submitted anew or its
    // mark is cleared.
    if (state == kWriteFailed) return kAchievementWriteFailed;
    // Cleared entry by entry, even when a later one still runs: with 2 and 5 marked and 5 running,
    // 2 loses its mark and the next poll goes straight to 5.
    entry.marked = 0;
  }
  return kAchievementWritesDone;
}

uint32_t DeleteReaderObject(uint32_t reader, uint32_t flags) {
  const uint32_t array = reader + kReaderArrayOffset;
  console::OperatorDeleteArray(Load<uint32_t>(array));
  // When bit 0 of flags is clear the reader lives on, and the zero keeps it from holding the
  // address of a freed array.
  Store<uint32_t>(array, 0);
  if (flags & 1) console::OperatorDelete(reader);
  // With bit 0 set the reader is already freed, so the returned address must not be read through.
  return reader;
}

void ReleaseReaderObject(uint32_t reader_reference) {
  const uint32_t reader = Load<uint32_t>(reader_reference);
  if (reader == 0) return;
  DeleteReaderObject(reader, 1);
  // The zero makes a second call return early instead of deleting the same reader twice.
  Store<uint32_t>(reader_reference, 0);
}

}  // namespace game
