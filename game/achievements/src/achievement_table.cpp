#include "game/achievements/achievement_table.h"

#include <cstring>

#include <spdlog/spdlog.h>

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

}  // namespace

void LoadAchievementTable(uint32_t table) {
  AchievementTable& t = Table(table);
  std::memset(&t, 0, sizeof(t));
  const uint32_t head = Load<uint32_t>(RegistryTypeSlot(kDataRegistry, kAchievementTableType));
  const uint32_t total = SumOffsetsToRoot(head);
  if (total > uint32_t(kAchievementCount)) {
    if (auto* log = CoreLogger()) {
      log->error("[achievements] {} achievement definitions; only the first {} are kept", total, kAchievementCount);
    }
  }
  for (uint32_t n = 0; n < total && n < uint32_t(kAchievementCount); ++n) {
    const uint32_t record = GetRecordInChain(head, int32_t(n));
    if (record == 0) continue;
    AchievementEntry& entry = t.entries[n];
    entry.words[0] = Load<uint32_t>(record + kDefinitionWordA);
    entry.words[1] = Load<uint32_t>(record + kDefinitionWordB);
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
    std::memcpy(t.pending[count].words, entry.words, sizeof(entry.words));
    PostUserMessageB0008(AchievementWriteBlockAddress(k), user, uint32_t(k + 1));
    PollOnlineRequest(AchievementWriteBlockAddress(k));
    ++count;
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
    PollOnlineRequest(block);
    const uint32_t state = GuestRef<AchievementWriteBlock>(block)->state;
    if (state == kWriteRunning) return kAchievementWritesRunning;
    if (state == kWriteFailed) return kAchievementWriteFailed;
    entry.marked = 0;
  }
  return kAchievementWritesDone;
}

}  // namespace game
