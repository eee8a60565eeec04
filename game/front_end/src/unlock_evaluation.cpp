/*
 * Works out from the saved progress which items and rewards the player has, and narrows the item
 * list for display. EvaluateUnlocks fills the availability and achievement arrays, the feature
 * flags, the category counts and the completion ratio of a record table set. FilterItemList then
 * copies availability into one of two selection arrays, so it needs an evaluation first. Progress
 * is read through range-checked accessors that answer 0 for an index outside the block, and the
 * evaluation can also write unlock flags back to it.
 */
#include "game/front_end/unlock_evaluation.h"

#include "game/front_end/front_end_data.h"
#include "game/front_end/record_tables.h"
#include "game/save_data/progress_block.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"

namespace game {

namespace {

// One flag serves all the accessors, so only the first index out of range is logged, whichever
// array it belongs to.
OnceFlag g_progress_range;

void NoteRange(const char* what, int32_t index) {
  if (g_progress_range.First()) {
    if (auto* log = CoreLogger()) log->warn("[front end] {} {} lies outside the progress block: it reads 0", what, index);
  }
}

int32_t UnlockFlag(int32_t u) {
  if (u < 0 || u >= kUnlockFlagCount) {
    NoteRange("unlock flag", u);
    return 0;
  }
  return Progress().unlockFlags[u];
}

// The feature flag of a reward type (2 to 7, 11, 12), or null.
be<int32_t>* FeatureFlag(RecordTableSet& s, int32_t type) {
  // The order is not regular: type 6 has a field of its own, type 7 therefore takes index 4, and
  // type 12 comes before type 11. Types that bring items are not listed and give null.
  switch (type) {
    case 2: return &s.featureFlags[0];
    case 3: return &s.featureFlags[1];
    case 4: return &s.featureFlags[2];
    case 5: return &s.featureFlags[3];
    case 6: return &s.featureFlag6;
    case 7: return &s.featureFlags[4];
    case 12: return &s.featureFlags[5];
    case 11: return &s.featureFlags[6];
    default: return nullptr;
  }
}

bool BringsItem(int32_t type) { return type == 1 || type == 8 || type == 9 || type == 10 || type == 15; }

// Every event naming the reward has a status accepted by `done` (none: true).
template <typename Done> bool EveryNamingEvent(uint32_t set, uint32_t name, Done done) {
  // The event's table index is also its index into the saved statuses, so the two orders must
  // agree. An event beyond the saved range has status 0, which neither Finished nor the test for 5
  // accepts.
  for (int32_t e = 0; e < TableSet(set).eventCount; ++e) {
    const uint32_t event = FetchEventRecord(set, e);
    if (event != 0 && EventNamesReward(event, name, false) && !done(EventStatus(e))) return false;
  }
  return true;
}

bool Finished(int32_t status) { return status == 5 || status == 3 || status == 4; }

}  // namespace

int32_t EventStatus(int32_t event) {
  if (event < 0 || event >= kEventStatusCount) {
    NoteRange("event status", event);
    return 0;
  }
  return Progress().eventStatus[event];
}
void SetEventStatus(int32_t event, int32_t status) {
  if (event < 0 || event >= kEventStatusCount) {
    NoteRange("event status", event);
    return;
  }
  Progress().eventStatus[event] = status;
}
int32_t RewardCounter(int32_t counter) {
  if (counter < 0 || counter >= kRewardCounterCount) {
    NoteRange("reward counter", counter);
    return 0;
  }
  return Progress().rewardCounters[counter];
}
void SetRewardCounter(int32_t counter, int32_t value) {
  if (counter < 0 || counter >= kRewardCounterCount) {
    NoteRange("reward counter", counter);
    return;
  }
  Progress().rewardCounters[counter] = value;
}

bool EventNamesReward(uint32_t event, uint32_t rewardName, bool stopAtEmpty) {
  const tables::EventRecord& e = *GuestRef<tables::EventRecord>(event);
  for (int s = 0; s < tables::kRewardSlotCount; ++s) {
    const uint32_t slot = e.rewardNames[s];
    if (slot == 0) {
      // With the slots {empty, X}, a search for X fails when stopAtEmpty is set and succeeds when
      // it is not.
      if (stopAtEmpty) return false;
      continue;
    }
    if (NamesEqual(slot, rewardName)) return true;
  }
  return false;
}

void EvaluateUnlocks(uint32_t set) {
  RecordTableSet& s = TableSet(set);
  ProgressBlock& p = Progress();
  const int32_t items = s.itemCount, rewards = s.rewardCount, events = s.eventCount;
  // Each evaluation starts from nothing, so an item that no longer qualifies does not keep an
  // earlier mark.
  for (int32_t i = 0; i < items; ++i) SetArrayWordTo(s.availability, items, i, 0);
  for (int32_t i = 0; i < items; ++i) {
    const tables::ItemRecord* item = ItemRecordAt(set, i);
    if (item == nullptr) continue;
    bool available = false;
    switch (int32_t(item->unlockKind)) {
      case 1: available = true; break;
      case 3: {
        const int32_t u = item->unlockIndex;
        if (UnlockFlag(u) != 0) {
          available = true;
        } else if (SaveUnlockByte(u) != 0) {
          // A flag found only in the save's unlock byte is copied into the progress block, so the
          // next evaluation finds it there directly. The range test is needed because UnlockFlag
          // answers 0 for a bad index instead of stopping.
          if (u >= 0 && u < kUnlockFlagCount) p.unlockFlags[u] = 1;
          available = true;
        }
        break;
      }
      case 4: available = item->unlockThreshold <= p.progressCounter; break;
      default: break;
    }
    if (available) SetArrayWordTo(s.availability, items, i, 1);
  }

  for (int32_t j = 0; j < rewards; ++j) SetArrayWordTo(s.achievement, rewards, j, 0);
  for (auto& flag : s.featureFlags) flag = 0;
  s.featureFlag6 = 0;
  int32_t counter = 0;
  for (int32_t j = 0; j < rewards; ++j) {
    const tables::RewardRecord* r = RewardRecordAt(set, j);
    if (r == nullptr) continue;
    const int32_t type = r->rewardType;
    bool achieved = false;
    switch (int32_t(r->source)) {
      case 1: achieved = true; break;
      case 2: achieved = p.grantFlag == 1; break;
      case 0:
        if (type == 11) {
          achieved = EveryNamingEvent(set, r->name, [](int32_t status) { return status == 5; });
        } else if (type == 13) {
          // Rewards of type 13 are matched to counters by their order in the table: the third one
          // with source 0 reads counter 2 and needs the value 2 there. The counter moves on
          // whether or not the reward is achieved, so reordering the table changes the pairing.
          achieved = events == 0 || RewardCounter(counter) == 2;
          ++counter;
        } else if (type == 14 && r->major == 6 && r->minor == 1) {
          // The double negation asks for at least one finished event among those naming the
          // reward. With events in the table but none naming it, this reward is not achieved,
          // whereas the general case below would grant it.
          achieved = events == 0 || !EveryNamingEvent(set, r->name, [](int32_t status) { return !Finished(status); });
        } else {
          achieved = EveryNamingEvent(set, r->name, Finished);
        }
        // Only source 0 brings items or feature flags here; sources 1 and 2 get just the
        // achievement mark. The search stops at the first item with the reward's name.
        if (achieved && BringsItem(type)) {
          for (int32_t i = 0; i < items; ++i) {
            const tables::ItemRecord* item = ItemRecordAt(set, i);
            if (item != nullptr && NamesEqual(item->name, r->name)) {
              SetArrayWordTo(s.availability, items, i, 1);
              break;
            }
          }
        } else if (achieved) {
          if (be<int32_t>* flag = FeatureFlag(s, type)) *flag = 1;
        }
        break;
      default: break;
    }
    if (achieved) SetArrayWordTo(s.achievement, rewards, j, 1);
  }

  for (auto& count : s.categoryCounts) count = 0;
  s.category5Flag = 0;
  for (int32_t i = 0; i < items; ++i) {
    if (SetArrayWord(s.availability, items, i) == 0) continue;
    const tables::ItemRecord* item = ItemRecordAt(set, i);
    const int32_t category = item != nullptr ? int32_t(item->category) : -1;
    // An available item of a category outside 1 to 6 is counted nowhere.
    if (category >= 1 && category <= kCategoryCount) s.categoryCounts[category - 1] = s.categoryCounts[category - 1] + 1;
    if (category == 5) {
      s.category5Flag = 1;
      break;
    }
  }

  float reward_sum = FrontEndFloat(FrontEndFloatA);
  int32_t counted = 0;
  for (int32_t j = 0; j < rewards; ++j) {
    const tables::RewardRecord* r = RewardRecordAt(set, j);
    // Source 1 rewards are achieved without any effort and type 13 has its own counters, so both
    // stay out of the sum and the divisor alike.
    if (r == nullptr || r->source == 1 || r->rewardType == 13) continue;
    ++counted;
    if (SetArrayWord(s.achievement, rewards, j) != 0) reward_sum = reward_sum + FrontEndFloat(FrontEndFloatB);
  }
  float event_sum = FrontEndFloat(FrontEndFloatA);
  for (int32_t e = 0; e < events; ++e) {
    // Status 5 and status 3 add different amounts. Status 4 adds nothing, although Finished
    // accepts it.
    const int32_t status = EventStatus(e);
    if (status == 5) event_sum = event_sum + FrontEndFloat(FrontEndFloatB);
    if (status == 3) event_sum = event_sum + FrontEndFloat(FrontEndFloatI);
  }
  // With 30 events and 20 counted rewards the sum is divided by 50.
  const int32_t divisor = events + counted;
  // Without events and counted rewards the ratio is 0 (no division).
  const float quotient = divisor != 0 ? float(event_sum + reward_sum) / float(divisor) : 0.0f;
  s.completionRatio = divisor != 0 ? quotient * FrontEndFloat(FrontEndFloatJ) : 0.0f;
  s.activeSelection = s.availability;
}

void FilterItemList(uint32_t set, int32_t group, int32_t category, uint32_t selector) {
  RecordTableSet& s = TableSet(set);
  const int32_t items = s.itemCount;
  const uint32_t selection = selector == 0 ? s.firstSelection : s.secondSelection;
  // Works on a copy, so the availability array stays whole for the next filter. Category 6 keeps
  // this full copy.
  for (int32_t i = 0; i < items; ++i) SetArrayWordTo(selection, items, i, SetArrayWord(s.availability, items, i));
  if (category == 6) return;
  for (int32_t i = 0; i < items; ++i) {
    const tables::ItemRecord* item = ItemRecordAt(set, i);
    if (item == nullptr || item->category != category) SetArrayWordTo(selection, items, i, 0);
  }
  if (group == -1) {
    // Group -1 keeps the whole category. The default item is marked after the category pass, so
    // its mark holds whatever its own availability was.
    if (s.category5Flag == 0) {
      for (int32_t i = 0; i < items; ++i) {
        const tables::ItemRecord* item = ItemRecordAt(set, i);
        if (item != nullptr && NamesEqual(item->name, DefaultItemName)) SetArrayWordTo(selection, items, i, 1);
      }
    }
    return;
  }
  bool any = false;
  for (int32_t i = 0; i < items; ++i) {
    const tables::ItemRecord* item = ItemRecordAt(set, i);
    if (item == nullptr || int32_t(item->group) != group) SetArrayWordTo(selection, items, i, 0);
    // Read after the group test has cleared the entry, so only items that survive both filters
    // count.
    any = any || SetArrayWord(selection, items, i) != 0;
  }
  if (any) return;
  // Nothing available is left in this group, so its items with a progress threshold are listed
  // although they have not been reached.
  for (int32_t i = 0; i < items; ++i) {
    const tables::ItemRecord* item = ItemRecordAt(set, i);
    if (item != nullptr && item->category == category && int32_t(item->group) == group && item->unlockKind == 4) {
      SetArrayWordTo(selection, items, i, 1);
    }
  }
}

}  // namespace game
