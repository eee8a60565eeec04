/*
 * Moves event statuses through two phases and derives from them what the progress screens list.
 * RecordEventResult marks a finished event with a fresh status (1, 2 or 4) and raises matching
 * reward counters from 0 to 1. EvaluateEventProgress later collects these fresh marks into the
 * lists of the record-table set, then settles them: 1 becomes 3, 2 and 4 become 5, and a counter
 * of 1 becomes 2. A mark is therefore reported by one evaluation and is gone for the next.
 * CheckEventGrantsReward changes nothing and answers from the same statuses whether an event would
 * bring a reward.
 */
#include "game/front_end/event_progress.h"

#include <cstring>

#include "console/heap.h"
#include "game/data_tables/data_tables.h"
#include "game/front_end/front_end_data.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/unlock_evaluation.h"
#include "game/save_data/progress_block.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// The progress total that raises the grant flag.
constexpr int32_t kGrantTotal = 86016;
// Name lists hold at most this many names.
constexpr uint32_t kCounterNameLimit = 16;

// One guest set is allocated at the first call and reused. RecordEventResult clears, loads and
// releases it within a single call, so nothing in it may be kept between calls.
uint32_t ResultTableSet() {
  static const uint32_t set = rex::memory::AllocateGuestData(sizeof(RecordTableSet));
  return set;
}

// Whether the name is one of counter list n's (lists 0 to 4).
bool InCounterList(int32_t n, uint32_t name) {
  if (n < 0 || n >= kCounterNameListCount) return false;
  const uint32_t list = kCounterNameLists + 8 * uint32_t(n);
  const uint32_t count = Load<uint32_t>(list), names = Load<uint32_t>(list + 4);
  if (names == 0) return false;
  // The stored count is capped, so a list claiming 20 names is searched through its first 16.
  for (uint32_t k = 0; k < count && k < kCounterNameLimit; ++k) {
    if (NamesEqual(Load<uint32_t>(names + 4 * k), name)) return true;
  }
  return false;
}

// Passing false makes the search look past empty slots, unlike the reward match in
// RecordEventResult, which stops at the first empty one. An event without a record names nothing.
bool EventNames(uint32_t set, int32_t e, uint32_t name) {
  const uint32_t event = FetchEventRecord(set, e);
  return event != 0 && EventNamesReward(event, name, false);
}

// Whether an event of `major` still has status 0 or 4.
bool MajorOpen(uint32_t set, int32_t major) {
  for (int32_t e = 0; e < TableSet(set).eventCount; ++e) {
    const tables::EventRecord* r = EventRecordAt(set, e);
    const int32_t status = EventStatus(e);
    if (r != nullptr && r->major == major && (status == 0 || status == 4)) return true;
  }
  return false;
}

// The count doubles as the write index and grows only while there is an array with room, so a full
// or missing array leaves it unchanged.
void Append(uint32_t array, int32_t capacity, be<int32_t>& count, int32_t value) {
  SetArrayWordTo(array, capacity, count, value);
  if (array != 0 && count < capacity) count = count + 1;
}

// The first place of e or i in the selected event list: true when e comes
// first.
bool SelectedBefore(int32_t e, int32_t i) {
  // With the list 7, 3, 9, the pair (7, 9) gives true and (9, 3) false. An e that is not in the
  // list gives false whether or not i is found.
  for (int32_t k = 0; k < kSelectedEventCount; ++k) {
    const int32_t entry = Progress().selectedEvents[k];
    if (entry == e) return true;
    if (entry == i) return false;
  }
  return false;
}

}  // namespace

void RecordEventResult(uint32_t block, int32_t event) {
  ProgressBlock& p = *GuestRef<ProgressBlock>(block);
  // The status is read once, so the two tests below cannot chain: a 0 becomes 2 (last result 0) or
  // 1 (any other), and a 3 becomes 4 when the last result is 0. Other statuses stay as they are.
  const int32_t status = EventStatus(event);
  if (status == 0) SetEventStatus(event, p.lastResult == 0 ? 2 : 1);
  if (status == 3 && p.lastResult == 0) SetEventStatus(event, 4);

  const uint32_t set = ResultTableSet();
  std::memset(&TableSet(set), 0, sizeof(RecordTableSet));
  LoadRecordTables(set, kDataRegistry);
  const int32_t c = p.selectedCategory;
  int32_t item = -1;
  // The selected category counts from 1 while its group and variant arrays count from 0, hence c -
  // 1; category 3 reads entry 2. Outside the range no item is looked for and no counter rises.
  if (c >= 1 && c <= kItemCategoryCount) {
    for (int32_t i = 0; i < TableSet(set).itemCount; ++i) {
      if (GetItemCategory(set, i) == c && GetItemGroup(set, i) == p.categoryGroup[c - 1] &&
          GetItemByte45(set, i) == p.categoryVariant[c - 1]) {
        item = i;
        break;
      }
    }
  }
  const uint32_t event_record = FetchEventRecord(set, event);
  if (item >= 0 && event_record != 0) {
    const uint32_t item_name = GetItemName(set, item);
    // n numbers the rewards of type 13 in table order and picks both the counter and the name
    // list. It advances even when nothing matches, and EvaluateEventProgress must count in the
    // same way or the counters would belong to different rewards.
    int32_t n = 0;
    for (int32_t j = 0; j < TableSet(set).rewardCount; ++j) {
      const tables::RewardRecord* r = RewardRecordAt(set, j);
      if (r == nullptr || r->rewardType != 13) continue;
      if (RewardCounter(n) == 0 && EventNamesReward(event_record, r->name, true) && InCounterList(n, item_name)) {
        SetRewardCounter(n, 1);
      }
      ++n;
    }
  }
  ReleaseRecordTables(set);
}

// The order of the steps matters: the event list, the noted events and the completed majors are
// read from the fresh statuses, which are settled afterwards, while the reward tests further down
// need the settled values.
void EvaluateEventProgress(uint32_t set) {
  ReleaseRecordLists(set);
  RecordTableSet& s = TableSet(set);
  ProgressBlock& p = Progress();
  const int32_t events = s.eventCount, rewards = s.rewardCount;
  s.firstNotedEvent = -1;
  s.lastNotedEvent = -1;
  int32_t listed = 0;
  bool met_2_19 = false;
  for (int32_t e = 0; e < events; ++e) {
    const int32_t status = EventStatus(e);
    if (status != 1 && status != 2 && status != 4) continue;
    ++listed;
    const tables::EventRecord* r = EventRecordAt(set, e);
    if (r == nullptr) continue;
    // The first noted event goes to firstNotedEvent and later ones overwrite lastNotedEvent, so
    // with a single noted event lastNotedEvent stays -1.
    if (r->notedValue != -1 && status != 4) {
      if (s.firstNotedEvent == -1) {
        s.firstNotedEvent = e;
      } else {
        s.lastNotedEvent = e;
      }
    }
    if (r->major == 2 && r->minor == 19) met_2_19 = true;
  }
  // The first pass counted the entries, so the array has exactly the room the second pass needs.
  // Events of status 4 are stored negated: event 6 is listed as -6.
  if (listed > 0) {
    s.eventList = NewListArray(listed);
    for (int32_t e = 0; e < events; ++e) {
      const int32_t status = EventStatus(e);
      if (status == 1 || status == 2) Append(s.eventList, listed, s.eventListCount, e);
      if (status == 4) Append(s.eventList, listed, s.eventListCount, -e);
    }
  }
  s.grantRaised = 0;
  // The flag in the progress block latches, so grantRaised is 1 just in the evaluation where the
  // score is first seen at or above the total.
  if (p.grantFlag == 0 && p.arcadeScore >= kGrantTotal) {
    p.grantFlag = 1;
    s.grantRaised = 1;
  }
  s.newlyCompleteReward = -1;
  s.advancedCounterReward = -1;
  int32_t n = 0;
  for (int32_t j = 0; j < rewards; ++j) {
    const tables::RewardRecord* r = RewardRecordAt(set, j);
    if (r == nullptr || r->rewardType != 13) continue;
    // Moving 1 on to 2 keeps the same reward from being reported again. When several counters
    // stand at 1, all advance and the last reward's index remains.
    if (RewardCounter(n) == 1) {
      SetRewardCounter(n, 2);
      s.advancedCounterReward = j;
    }
    ++n;
  }
  s.completedMajor = -1;
  s.allEventsFinal = 0;
  if (s.eventListCount > 0) {
    const int32_t first = SetArrayWord(s.eventList, s.eventListCount, 0);
    // The first list entry stands for the whole list here. A negative entry is a negated event
    // number and not an index, so no major is looked up for it.
    const int32_t g = first < 0 ? -1 : GetEventField4(set, first);
    if (!MajorOpen(set, g)) s.completedMajor = g;
  }
  s.secondCompletedMajor = -1;
  // Major 2 is reported beside major 1 when the event of major 2, minor 19 was among the fresh
  // ones and no event of major 2 is still open.
  if (s.completedMajor == 1 && met_2_19 && !MajorOpen(set, 2)) s.secondCompletedMajor = 2;
  // Settling has to wait until here: MajorOpen counts a status 4 as open, and after this step that
  // status would already read 5.
  if (s.eventListCount > 0) {
    for (int32_t e = 0; e < events; ++e) {
      const int32_t status = EventStatus(e);
      if (status == 1) SetEventStatus(e, 3);
      if (status == 2 || status == 4) SetEventStatus(e, 5);
    }
  }
  for (int32_t j = 0; j < rewards; ++j) {
    const tables::RewardRecord* r = RewardRecordAt(set, j);
    if (r == nullptr || r->rewardType != 11 || SetArrayWord(s.achievement, rewards, j) != 0) continue;
    bool all = true;
    // An event that does not name the reward cannot hold it back; one that does must have reached
    // 5. If several rewards qualify, the last index is kept.
    for (int32_t e = 0; e < events && all; ++e) all = !EventNames(set, e, r->name) || EventStatus(e) == 5;
    if (all) s.newlyCompleteReward = j;
  }
  bool final_all = true;
  for (int32_t e = 0; e < events && final_all; ++e) final_all = EventStatus(e) == 5;
  s.allEventsFinal = final_all ? 1 : 0;

  // Each list has room for all rewards, since one reward adds at most one entry to a list.
  s.itemList = NewListArray(rewards);
  s.rewardListA = NewListArray(rewards);
  s.rewardListB = NewListArray(rewards);
  s.itemListCount = 0;
  s.rewardListACount = 0;
  s.rewardListBCount = 0;
  for (int32_t j = 0; j < rewards; ++j) {
    const tables::RewardRecord* r = RewardRecordAt(set, j);
    if (r == nullptr || SetArrayWord(s.achievement, rewards, j) != 0) continue;
    const int32_t type = r->rewardType;
    if (type == 11 || type == 13 || type == 14) continue;
    bool open = false;
    // A single naming event still at status 0 keeps the reward out of the lists.
    for (int32_t e = 0; e < events && !open; ++e) open = EventNames(set, e, r->name) && EventStatus(e) == 0;
    if (open) continue;
    if (r->listSelector == 1) {
      Append(s.rewardListA, rewards, s.rewardListACount, j);
    } else if (r->listSelector == 0) {
      Append(s.rewardListB, rewards, s.rewardListBCount, j);
    } else {
      continue;
    }
    if (type == 1 || type == 8 || type == 9 || type == 10 || type == 15) {
      const int32_t item = FindItemOfReward(set, j);
      // The item list grows in step with the rewards of these types. A reward without an item gets
      // the item count, one past the last valid index, so readers must check for it before using
      // the entry.
      Append(s.itemList, rewards, s.itemListCount, item >= 0 ? item : int32_t(s.itemCount));
    }
  }
}

// Returns 0 for no reward, 1 for a reward of a type other than 11 and 2 for type 11. The first
// reward that passes decides, by slot order and then table order.
int32_t CheckEventGrantsReward(uint32_t set, int32_t event) {
  const tables::EventRecord* ev = EventRecordAt(set, event);
  if (ev == nullptr) return 0;
  const int32_t status = EventStatus(event);
  // An event of major 8 is still examined at status 1 or 3; for other majors any status above 0
  // ends the check.
  const bool examined = ev->major == 8 ? (status != 2 && status != 4 && status != 5) : status <= 0;
  if (!examined) return 0;
  const RecordTableSet& s = TableSet(set);
  for (int slot = 0; slot < tables::kRewardSlotCount; ++slot) {
    const uint32_t name = ev->rewardNames[slot];
    if (name == 0) break;
    for (int32_t j = 0; j < s.rewardCount; ++j) {
      const tables::RewardRecord* r = RewardRecordAt(set, j);
      if (r == nullptr || !NamesEqual(r->name, name) || SetArrayWord(s.achievement, s.rewardCount, j) != 0) continue;
      const int32_t type = r->rewardType;
      // With source 0 and a non-zero selector, type 13 is passed over and other types are granted
      // without looking at other events; type 11 still goes through the check below.
      if (r->source == 0 && r->listSelector != 0) {
        if (type == 13) continue;
        if (type != 11) return 1;
      }
      bool passed = true;
      for (int32_t e = 0; e < s.eventCount && passed; ++e) {
        if (e == event || !EventNames(set, e, r->name)) continue;
        const int32_t other = EventStatus(e);
        // Type 11 needs the other naming events at 2, 4 or 5, so a 3 blocks it, whereas other
        // types are blocked just by 0. A blocking event is excused when it stands before this one
        // in the selected list.
        const bool blocks = type == 11 ? (other != 2 && other != 4 && other != 5) : other == 0;
        if (blocks && !SelectedBefore(e, event)) passed = false;
      }
      if (passed) return type == 11 ? 2 : 1;
    }
  }
  return 0;
}

}  // namespace game
