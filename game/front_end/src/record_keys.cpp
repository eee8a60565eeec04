// Record indexes from the keys the screens hold, and the text ids of the
// event codes the map screens show.
#include "game/front_end/record_tables.h"

namespace game {

int32_t GetRecordTriple(uint32_t set, int32_t group) { return GetVisibleEntryNumber(set, group, 1); }

int32_t GetRecordValueF(uint32_t set, int32_t reward) { return FindItemOfReward(set, reward); }

int32_t GetRecordValueG(uint32_t set, int32_t key) {
  const int32_t rewards = TableSet(set).rewardCount;
  for (int32_t r = 0; r < rewards; ++r) {
    const tables::RewardRecord* record = RewardRecordAt(set, r);
    if (record == nullptr) continue;
    const int32_t list_key = int32_t(uint32_t(int32_t(record->major)) * 1000u + uint32_t(int32_t(record->minor)));
    if (list_key == key) return FindItemOfReward(set, r);
  }
  return -1;
}

namespace {

int32_t KindText(int32_t base, int32_t kind) { return kind >= 1 && kind <= kRecordKindCount ? base + kind : -1; }

}  // namespace

int32_t MapRecordKindA(int32_t kind) { return KindText(kRecordKindTextsA, kind); }
int32_t MapRecordKindB(int32_t kind) { return KindText(kRecordKindTextsB, kind); }

}  // namespace game
