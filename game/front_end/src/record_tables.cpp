/*
 * Gives front end code indexed access to the item, stage, event, reward and entry records, which
 * lie in chained blocks reached through the data registry. LoadRecordTables stores the chain heads
 * and record counts in a RecordTableSet, and the getters go from set and index through Fetch to a
 * record address, with a fallback when there is none. The set also owns guest arrays derived from
 * the records, such as the visible entry and unlock lists, which are built on request from
 * progress and save data. A set must be zeroed or already loaded before LoadRecordTables, which
 * first releases what it holds.
 */
#include "game/front_end/record_tables.h"

#include <cstring>
#include <utility>

#include "console/heap.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/front_end/front_end_data.h"
#include "game/save_data/add_on_content_list.h"
#include "game/save_data/progress_block.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// Names are compared within this many bytes (a longer text matches nothing).
constexpr uint32_t kNameLimit = 256;
constexpr uint32_t kSaveUnlockBytesEnd = offsetof(AddOnContentList, descriptors);
constexpr int32_t kSaveVisibilityBytes = kAddOnDescriptorCount;

OnceFlag g_short_stride;
OnceFlag g_save_byte_range;
OnceFlag g_grid_range;

// Record n of a chain, when the block holding it has records of at least
// `extent` bytes.
uint32_t RecordOfChain(uint32_t chain, int32_t index, uint32_t extent) {
  // The index counts across the blocks. With blocks of 10 and 5 records, index 12 skips the first
  // block and becomes record 2 of the second.
  uint32_t n = uint32_t(index);
  for (uint32_t b = chain; b != 0;) {
    const RecordBlock& v = *GuestRef<RecordBlock>(b);
    if (n < v.recordCount) {
      // A stride below the extent means typed reads would run past the record into the next one,
      // so the lookup fails as if the record did not exist.
      if (v.recordStride < extent) {
        if (g_short_stride.First()) {
          if (auto* log = CoreLogger()) {
            log->warn("[front end] a table of kind {} has records of {} bytes, fewer than the {} read: its records "
                      "are not found",
                      uint32_t(v.tableType), uint32_t(v.recordStride), extent);
          }
        }
        return 0;
      }
      return v.firstRecord + n * v.recordStride;
    }
    n -= v.recordCount;
    b = v.next;
  }
  return 0;
}

// The guard is a chain head that must be set for the lookup to run, and it need not be the chain
// being searched. Negative indexes are rejected here, before RecordOfChain turns the index
// unsigned.
uint32_t Fetch(uint32_t guard, uint32_t chain, int32_t count, int32_t index, uint32_t extent) {
  if (guard == 0 || index < 0 || index >= count) return 0;
  return RecordOfChain(chain, index, extent);
}

template <typename Record> const Record* As(uint32_t record) {
  return record != 0 ? GuestRef<Record>(record).get() : nullptr;
}

// The getters on the access rule: a field of a found record, else `missing`.
template <typename Record, typename Field>
auto Read(uint32_t record, Field Record::*field, decltype(+(std::declval<Record>().*field)) missing) {
  // The unary plus turns a wrapped or narrow field into a plain value, and the decltype keeps the
  // fallback out of template deduction, so a literal such as -1 converts to the field's own
  // promoted type.
  const Record* r = As<Record>(record);
  return r != nullptr ? +(r->*field) : missing;
}

float FloatOr(uint32_t record, uint32_t offset, uint32_t fallback) {
  return record != 0 ? Load<float>(record + offset) : FrontEndFloat(fallback);
}

// Joins two numbers into one key: major 2 and minor 15 give 2015. The pair stays unambiguous while
// minor lies between 0 and 999, and unsigned arithmetic keeps large values from overflowing a
// signed int.
int32_t Key(int32_t major, int32_t minor) { return int32_t(uint32_t(major) * 1000u + uint32_t(minor)); }

void FreeList(be<uint32_t>& array) {
  if (array != 0) console::OperatorDeleteArray(array);
  // Zeroing the word makes a second release harmless and marks the array as absent for
  // SetArrayWord.
  array = 0;
}

// The records of one table counted through its chain.
int32_t CountRecords(uint32_t chain) {
  // Probes indexes from 0 until one has no record, so the count is also the first invalid index.
  int32_t count = 0;
  while (chain != 0 && GetRecordInChain(chain, count) != 0) ++count;
  return count;
}

uint32_t Head(uint32_t registry, uint32_t kind) { return Load<uint32_t>(RegistryTypeSlot(registry, kind)); }

bool EntryVisible(const tables::EntryRecord& e, uint32_t allowGroup4) {
  // One entry, ordinal 6 of group 3, depends on the grant flag; group 4 needs both the caller's
  // permission and its save byte.
  if (e.group == 3 && e.ordinal == 6) return Progress().grantFlag != 0;
  if (e.group == 4) return allowGroup4 != 0 && SaveVisibilityByte(e.visibilityIndex) != 0;
  return true;
}

uint32_t EventLookUpSet() {
  // A set of its own, so that an event lookup does not disturb tables a caller has loaded in
  // another set.
  static const uint32_t set = rex::memory::AllocateGuestData(sizeof(RecordTableSet));
  return set;
}

void NoteSaveByteRange(const char* what, int32_t index) {
  // Unlock and visibility bytes share this flag, so after one warning for either kind neither is
  // reported again.
  if (g_save_byte_range.First()) {
    if (auto* log = CoreLogger()) log->warn("[front end] {} {} lies outside the save record: it reads 0", what, index);
  }
}

}  // namespace

uint8_t SaveUnlockByte(int32_t unlockIndex) {
  // Widened to 64 bits so that a huge index cannot wrap around and pass the end check.
  const int64_t at = int64_t(offsetof(AddOnContentList, packPresent)) + unlockIndex;
  if (unlockIndex < 0 || at >= int64_t(kSaveUnlockBytesEnd)) {
    NoteSaveByteRange("unlock byte", unlockIndex);
    return 0;
  }
  return Load<uint8_t>(kAddOnContentList + uint32_t(at));
}

uint8_t SaveVisibilityByte(int32_t index) {
  if (index < 0 || index >= kSaveVisibilityBytes) {
    NoteSaveByteRange("visibility byte", index);
    return 0;
  }
  return GuestRef<AddOnContentList>(kAddOnContentList)->descriptorPresent[index];
}

int32_t SetArrayWord(uint32_t array, int32_t count, int32_t index) {
  // A missing array and an index out of range both read 0, which a caller cannot tell from a
  // stored 0.
  if (array == 0 || index < 0 || index >= count) return 0;
  return Load<int32_t>(array + 4 * uint32_t(index));
}

void SetArrayWordTo(uint32_t array, int32_t count, int32_t index, int32_t value) {
  if (array == 0 || index < 0 || index >= count) return;
  Store<int32_t>(array + 4 * uint32_t(index), value);
}

uint32_t FetchItemRecord(uint32_t set, int32_t index) {
  const RecordTableSet& s = TableSet(set);
  return Fetch(s.itemTable, s.itemTable, s.itemCount, index, kItemRecordExtent);
}
uint32_t FetchStageRecord(uint32_t set, int32_t index) {
  const RecordTableSet& s = TableSet(set);
  // Stage lookups are guarded by the item table: with no item table loaded, no stage is found even
  // if the stage chain is present.
  return Fetch(s.itemTable, s.stageTable, s.stageCount, index, kStageRecordExtent);
}
uint32_t FetchEventRecord(uint32_t set, int32_t index) {
  const RecordTableSet& s = TableSet(set);
  return Fetch(s.eventTable, s.eventTable, s.eventCount, index, kEventRecordExtent);
}
uint32_t FetchRewardRecord(uint32_t set, int32_t index) {
  const RecordTableSet& s = TableSet(set);
  return Fetch(s.rewardTable, s.rewardTable, s.rewardCount, index, kRewardRecordExtent);
}
uint32_t FetchEntryRecord(uint32_t set, int32_t index) {
  const RecordTableSet& s = TableSet(set);
  return Fetch(s.entryTable, s.entryTable, s.entryCount, index, kEntryRecordExtent);
}

const tables::ItemRecord* ItemRecordAt(uint32_t set, int32_t index) { return As<tables::ItemRecord>(FetchItemRecord(set, index)); }
const tables::StageRecord* StageRecordAt(uint32_t set, int32_t index) {
  return As<tables::StageRecord>(FetchStageRecord(set, index));
}
const tables::EventRecord* EventRecordAt(uint32_t set, int32_t index) {
  return As<tables::EventRecord>(FetchEventRecord(set, index));
}
const tables::RewardRecord* RewardRecordAt(uint32_t set, int32_t index) {
  return As<tables::RewardRecord>(FetchRewardRecord(set, index));
}
const tables::EntryRecord* EntryRecordAt(uint32_t set, int32_t index) {
  return As<tables::EntryRecord>(FetchEntryRecord(set, index));
}

uint32_t NewListArray(int32_t count) {
  // An empty list still gets one word, so a zero return means that the allocation failed and not
  // that the list is empty. The caller owns the array and frees it through FreeList.
  const uint32_t bytes = 4 * uint32_t(count > 0 ? count : 1);
  const uint32_t array = console::OperatorNewForInput(bytes);
  if (array != 0) std::memset(GuestToHost(array), 0, bytes);
  return array;
}

bool NamesEqual(uint32_t a, uint32_t b) {
  if (a == 0 || b == 0) return false;
  // The terminator must fall within the limit, so names of up to 255 characters can match.
  for (uint32_t i = 0; i < kNameLimit; ++i) {
    const uint8_t x = Load<uint8_t>(a + i), y = Load<uint8_t>(b + i);
    if (x != y) return false;
    if (x == 0) return true;
  }
  return false;
}

// The getters below answer for a missing record instead of failing: 0 for an address, -1 for a
// number and a front end constant for a float.
uint32_t GetItemRecord(uint32_t set, int32_t index) { return FetchItemRecord(set, index); }
uint32_t GetItemName(uint32_t set, int32_t index) {
  return Read(FetchItemRecord(set, index), &tables::ItemRecord::name, 0u);
}
int32_t GetItemField24(uint32_t set, int32_t index) { return Read(FetchItemRecord(set, index), &tables::ItemRecord::field24, -1); }
int32_t GetItemField28(uint32_t set, int32_t index) {
  const int32_t code = Read(FetchItemRecord(set, index), &tables::ItemRecord::typeCode, -1);
  // Codes 2 and 3 change places on the way out; others, and the -1 of a missing record, pass
  // unchanged.
  return code == 2 ? 3 : code == 3 ? 2 : code;
}
int32_t GetItemCategory(uint32_t set, int32_t index) {
  return Read(FetchItemRecord(set, index), &tables::ItemRecord::category, -1);
}
int32_t GetItemGroup(uint32_t set, int32_t index) {
  const tables::ItemRecord* r = As<tables::ItemRecord>(FetchItemRecord(set, index));
  return r != nullptr ? int32_t(r->group) : -1;
}
int32_t GetItemByte45(uint32_t set, int32_t index) {
  const tables::ItemRecord* r = As<tables::ItemRecord>(FetchItemRecord(set, index));
  return r != nullptr ? int32_t(r->variant) : -1;
}
int32_t GetItemUnlockKind(uint32_t set, int32_t index) {
  return Read(FetchItemRecord(set, index), &tables::ItemRecord::unlockKind, -1);
}
int32_t GetItemField72(uint32_t set, int32_t index) { return Read(FetchItemRecord(set, index), &tables::ItemRecord::textKey, -1); }
int32_t GetItemField80(uint32_t set, int32_t index) { return Read(FetchItemRecord(set, index), &tables::ItemRecord::field80, -1); }
int32_t GetItemField84(uint32_t set, int32_t index) {
  return Read(FetchItemRecord(set, index), &tables::ItemRecord::shownNumber, -1);
}
int32_t GetItemField92(uint32_t set, int32_t index) { return Read(FetchItemRecord(set, index), &tables::ItemRecord::field92, -1); }
int32_t GetItemField140(uint32_t set, int32_t index) {
  return Read(FetchItemRecord(set, index), &tables::ItemRecord::field140, -1);
}
int32_t GetItemField184(uint32_t set, int32_t index) {
  return Read(FetchItemRecord(set, index), &tables::ItemRecord::field184, -1);
}
// The float getters read by raw byte offset. kItemRecordExtent has to cover the last one, 176 plus
// 4 bytes, because the stride check in RecordOfChain vouches for that extent and no more.
float GetItemFloat156(uint32_t set, int32_t index) { return FloatOr(FetchItemRecord(set, index), 156, FrontEndFloatA); }
float GetItemFloat160(uint32_t set, int32_t index) { return FloatOr(FetchItemRecord(set, index), 160, FrontEndFloatC); }
float GetItemFloat164(uint32_t set, int32_t index) { return FloatOr(FetchItemRecord(set, index), 164, FrontEndFloatD); }
float GetItemFloat168(uint32_t set, int32_t index) { return FloatOr(FetchItemRecord(set, index), 168, FrontEndFloatE); }
float GetItemFloat172(uint32_t set, int32_t index) { return FloatOr(FetchItemRecord(set, index), 172, FrontEndFloatF); }
float GetItemFloat176(uint32_t set, int32_t index) { return FloatOr(FetchItemRecord(set, index), 176, FrontEndFloatB); }

uint32_t GetStageRecord(uint32_t set, int32_t index) { return FetchStageRecord(set, index); }
int32_t GetStageField8(uint32_t set, int32_t index) { return Read(FetchStageRecord(set, index), &tables::StageRecord::field8, -1); }
int32_t GetStageField20(uint32_t set, int32_t index) {
  return Read(FetchStageRecord(set, index), &tables::StageRecord::field20, -1);
}
int32_t GetStageField32(uint32_t set, int32_t index) {
  // The value is an index into the entry table, ready for GetEntryGroup and GetEntryField8; a -1
  // from here makes those return -1 as well.
  return Read(FetchStageRecord(set, index), &tables::StageRecord::entryIndex, -1);
}
int32_t GetStageField52(uint32_t set, int32_t index) {
  return Read(FetchStageRecord(set, index), &tables::StageRecord::stageKey, -1);
}
int32_t GetStageField176(uint32_t set, int32_t index) {
  return Read(FetchStageRecord(set, index), &tables::StageRecord::field176, -1);
}
float GetStageFloat36(uint32_t set, int32_t index) { return FloatOr(FetchStageRecord(set, index), 36, FrontEndFloatA); }
float GetStageFloat40(uint32_t set, int32_t index) { return FloatOr(FetchStageRecord(set, index), 40, FrontEndFloatA); }
float GetStageFloat44(uint32_t set, int32_t index) { return FloatOr(FetchStageRecord(set, index), 44, FrontEndFloatA); }
float GetStageFloat48(uint32_t set, int32_t index) { return FloatOr(FetchStageRecord(set, index), 48, FrontEndFloatA); }
float GetStageFloat628(uint32_t set, int32_t index) { return FloatOr(FetchStageRecord(set, index), 628, FrontEndFloatA); }
float GetStageFloat632(uint32_t set, int32_t index) { return FloatOr(FetchStageRecord(set, index), 632, FrontEndFloatG); }
float GetStageFloat636(uint32_t set, int32_t index) { return FloatOr(FetchStageRecord(set, index), 636, FrontEndFloatH); }

uint32_t GetEventRecord(uint32_t set, int32_t index) { return FetchEventRecord(set, index); }
int32_t GetEventField4(uint32_t set, int32_t index) { return Read(FetchEventRecord(set, index), &tables::EventRecord::major, -1); }
int32_t GetEventField8(uint32_t set, int32_t index) { return Read(FetchEventRecord(set, index), &tables::EventRecord::minor, -1); }
int32_t GetEventField12(uint32_t set, int32_t index) {
  return Read(FetchEventRecord(set, index), &tables::EventRecord::field12, -1);
}
int32_t GetEventField20(uint32_t set, int32_t index) {
  return Read(FetchEventRecord(set, index), &tables::EventRecord::field20, -1);
}

int32_t GetRewardField4(uint32_t set, int32_t index) { return Read(FetchRewardRecord(set, index), &tables::RewardRecord::major, -1); }
int32_t GetRewardField8(uint32_t set, int32_t index) { return Read(FetchRewardRecord(set, index), &tables::RewardRecord::minor, -1); }
int32_t GetRewardType(uint32_t set, int32_t index) {
  return Read(FetchRewardRecord(set, index), &tables::RewardRecord::rewardType, -1);
}
int32_t GetRewardField24(uint32_t set, int32_t index) {
  return Read(FetchRewardRecord(set, index), &tables::RewardRecord::field24, -1);
}
int32_t GetRewardField28(uint32_t set, int32_t index) {
  return Read(FetchRewardRecord(set, index), &tables::RewardRecord::field28, -1);
}
int32_t GetRewardField32(uint32_t set, int32_t index) {
  return Read(FetchRewardRecord(set, index), &tables::RewardRecord::field32, -1);
}

int32_t GetEntryGroup(uint32_t set, int32_t index) { return Read(FetchEntryRecord(set, index), &tables::EntryRecord::group, -1); }
int32_t GetEntryField8(uint32_t set, int32_t index) { return Read(FetchEntryRecord(set, index), &tables::EntryRecord::ordinal, -1); }
int32_t GetEntryField16(uint32_t set, int32_t index) {
  return Read(FetchEntryRecord(set, index), &tables::EntryRecord::field16, -1);
}
int32_t GetEntryField20(uint32_t set, int32_t index) {
  return Read(FetchEntryRecord(set, index), &tables::EntryRecord::field20, -1);
}

int32_t FindStageOfEvent(uint32_t set, int32_t event) {
  const tables::EventRecord* e = As<tables::EventRecord>(FetchEventRecord(set, event));
  if (e == nullptr) return -1;
  // Event and stage records are joined by name, not by index. The scan is linear and the first
  // match wins.
  for (int32_t i = 0; i < TableSet(set).stageCount; ++i) {
    const tables::StageRecord* s = As<tables::StageRecord>(FetchStageRecord(set, i));
    if (s != nullptr && NamesEqual(s->name, e->stageName)) return i;
  }
  return -1;
}

int32_t FindItemOfReward(uint32_t set, int32_t reward) {
  const tables::RewardRecord* r = As<tables::RewardRecord>(FetchRewardRecord(set, reward));
  if (r == nullptr) return -1;
  for (int32_t i = 0; i < TableSet(set).itemCount; ++i) {
    const tables::ItemRecord* item = As<tables::ItemRecord>(FetchItemRecord(set, i));
    if (item != nullptr && NamesEqual(item->name, r->name)) return i;
  }
  return -1;
}

int32_t FindItemByUnlockIndex(uint32_t set, int32_t unlockIndex) {
  for (int32_t i = 0; i < TableSet(set).itemCount; ++i) {
    const tables::ItemRecord* item = As<tables::ItemRecord>(FetchItemRecord(set, i));
    if (item != nullptr && item->unlockKind == 3 && item->unlockIndex == unlockIndex) return i;
  }
  return -1;
}

int32_t GetEventListKey(uint32_t set, int32_t position) {
  const RecordTableSet& s = TableSet(set);
  if (position < 0 || position >= s.eventListCount || s.eventList == 0) return 0;
  const int32_t e = SetArrayWord(s.eventList, s.eventListCount, position);
  if (s.eventTable == 0) return 0;
  // A negative list word stands for the event at its magnitude, and the sign carries over to the
  // key. Word -7, with event 7 at major 2 and minor 15, gives -2015. Event 0 has no negative form.
  // Negating as unsigned avoids overflow for the smallest integer, which stays negative and is
  // then refused by Fetch.
  const int32_t magnitude = e < 0 ? int32_t(0u - uint32_t(e)) : e;
  const tables::EventRecord* r = As<tables::EventRecord>(FetchEventRecord(set, magnitude));
  if (r == nullptr) return 0;
  const int32_t k = Key(r->major, r->minor);
  return e >= 0 ? k : int32_t(0u - uint32_t(k));
}

namespace {
int32_t RewardListKey(uint32_t set, uint32_t list, int32_t count, int32_t position) {
  if (position < 0 || position >= count || list == 0) return 0;
  const tables::RewardRecord* r = As<tables::RewardRecord>(FetchRewardRecord(set, SetArrayWord(list, count, position)));
  return r != nullptr ? Key(r->major, r->minor) : 0;
}
}  // namespace

int32_t GetRewardListKeyA(uint32_t set, int32_t position) {
  const RecordTableSet& s = TableSet(set);
  return RewardListKey(set, s.rewardListA, s.rewardListACount, position);
}
int32_t GetRewardListKeyB(uint32_t set, int32_t position) {
  const RecordTableSet& s = TableSet(set);
  return RewardListKey(set, s.rewardListB, s.rewardListBCount, position);
}

int32_t GetVisibleEntryNumber(uint32_t set, int32_t group, int32_t ordinal) {
  const RecordTableSet& s = TableSet(set);
  // Without a visible list the answer is -1 for any group, so BuildVisibleList has to run first.
  if (s.visibleList == 0 || s.visibleListCount <= 0) return -1;
  if (group < 0 || group > 4) return -1;
  // Group 4 ordinals beyond the visible ones number extra entries after the table's own. With 3
  // visible, at least 2 extra and 40 records, ordinal 5 gives k = 1 and number 41.
  if (group == 4 && ordinal > s.visibleGroup4Count) {
    const int64_t k = int64_t(ordinal) - s.visibleGroup4Count - 1;
    return k < s.extraGroup4Count ? int32_t(s.entryCount + k) : -1;
  }
  // Ordinals start at 1 and count the group's visible entries in list order. Ordinal 0 or below
  // matches nothing and returns -1.
  int32_t counted = 0;
  for (int32_t i = 0; i < s.visibleListCount; ++i) {
    const tables::EntryRecord* e = As<tables::EntryRecord>(FetchEntryRecord(set, SetArrayWord(s.visibleList, s.visibleListCount, i)));
    if (e == nullptr || e->group != group) continue;
    if (++counted == ordinal) return e->entryNumber;
  }
  return -1;
}

void ReleaseRecordLists(uint32_t set) {
  RecordTableSet& s = TableSet(set);
  FreeList(s.eventList);
  FreeList(s.itemList);
  FreeList(s.rewardListB);
  FreeList(s.rewardListA);
  s.eventListCount = 0;
  s.itemListCount = 0;
  s.rewardListBCount = 0;
  s.rewardListACount = 0;
}

void ReleaseUnlockList(uint32_t set) {
  RecordTableSet& s = TableSet(set);
  FreeList(s.unlockList);
  s.unlockListCount = 0;
}

void ReleaseVisibleList(uint32_t set) {
  RecordTableSet& s = TableSet(set);
  FreeList(s.visibleList);
  s.visibleListCount = 0;
  s.visibleGroup4Count = 0;
  s.extraGroup4Count = 0;
}

void LoadRecordTables(uint32_t set, uint32_t registry) {
  // A null registry leaves the set as it was, including anything loaded earlier.
  if (registry == 0) return;
  ReleaseRecordTables(set);
  RecordTableSet& s = TableSet(set);
  s.itemTable = Head(registry, kItemTableKind);
  s.itemCount = CountRecords(s.itemTable);
  s.eventTable = Head(registry, kEventTableKind);
  s.eventCount = CountRecords(s.eventTable);
  s.stageTable = Head(registry, kStageTableKind);
  s.stageCount = CountRecords(s.stageTable);
  s.rewardTable = Head(registry, kRewardTableKind);
  s.rewardCount = CountRecords(s.rewardTable);
  // These arrays are sized by the counts taken above and start as all zeros. The visible, unlock
  // and key lists are not built here.
  s.availability = NewListArray(s.itemCount);
  s.firstSelection = NewListArray(s.itemCount);
  s.secondSelection = NewListArray(s.itemCount);
  s.achievement = NewListArray(s.rewardCount);
  s.entryTable = Head(registry, kEntryTableKind);
  s.entryCount = CountRecords(s.entryTable);
  s.visibleListCount = 0;
  s.visibleList = 0;
}

void ReleaseRecordTables(uint32_t set) {
  RecordTableSet& s = TableSet(set);
  FreeList(s.availability);
  FreeList(s.firstSelection);
  FreeList(s.secondSelection);
  FreeList(s.achievement);
  ReleaseRecordLists(set);
  ReleaseUnlockList(set);
  ReleaseVisibleList(set);
  // Cleared last, since the releases above still read the array addresses. The record blocks
  // themselves are not freed; the set just drops its references to them.
  std::memset(&s, 0, sizeof(s));
}

void BuildVisibleList(uint32_t set, uint32_t allowGroup4) {
  ReleaseVisibleList(set);
  RecordTableSet& s = TableSet(set);
  for (auto& count : s.visibleGroupCounts) count = 0;
  s.visibleListCount = 0;
  // Two passes with the same visibility test: the first counts so that the array can be sized, the
  // second stores record indexes in table order.
  int32_t visible = 0;
  for (int32_t n = 0; n < s.entryCount; ++n) {
    const tables::EntryRecord* e = As<tables::EntryRecord>(FetchEntryRecord(set, n));
    if (e == nullptr || !EntryVisible(*e, allowGroup4)) continue;
    ++visible;
    // Groups 1 to 4 map to slots 0 to 3; a visible entry of another group is listed but not
    // counted by group.
    if (e->group >= 1 && e->group <= 4) s.visibleGroupCounts[e->group - 1] = s.visibleGroupCounts[e->group - 1] + 1;
  }
  s.visibleList = NewListArray(visible);
  s.visibleListCount = 0;
  s.visibleGroup4Count = 0;
  if (s.visibleList != 0) {
    for (int32_t n = 0; n < s.entryCount; ++n) {
      const tables::EntryRecord* e = As<tables::EntryRecord>(FetchEntryRecord(set, n));
      if (e == nullptr || !EntryVisible(*e, allowGroup4)) continue;
      SetArrayWordTo(s.visibleList, visible, s.visibleListCount, n);
      s.visibleListCount = s.visibleListCount + 1;
      if (e->group == 4) s.visibleGroup4Count = s.visibleGroup4Count + 1;
    }
  }
  s.extraGroup4Count = 0;
  // Takes the group 4 count from the filled list, so it falls to 0 if the list could not be
  // allocated.
  s.visibleGroupCounts[3] = s.visibleGroup4Count;
}

void BuildUnlockList(uint32_t set) {
  ReleaseUnlockList(set);
  RecordTableSet& s = TableSet(set);
  ProgressBlock& p = Progress();
  const int32_t pending = p.pendingProgressCounter;
  // An item qualifies when its availability word is 0, its unlock kind is 4 and its threshold has
  // been reached: with 12 pending, a threshold of 10 or 12 passes and 15 does not.
  auto qualifies = [&](int32_t i) {
    const tables::ItemRecord* item = As<tables::ItemRecord>(FetchItemRecord(set, i));
    return item != nullptr && SetArrayWord(s.availability, s.itemCount, i) == 0 && item->unlockKind == 4 &&
           item->unlockThreshold <= pending;
  };
  int32_t count = 0;
  for (int32_t i = 0; i < s.itemCount; ++i) count += qualifies(i) ? 1 : 0;
  if (count > 0) {
    s.unlockList = NewListArray(count);
    if (s.unlockList != 0) {
      int32_t at = 0;
      for (int32_t i = 0; i < s.itemCount; ++i) {
        if (qualifies(i)) SetArrayWordTo(s.unlockList, count, at++, i);
      }
      s.unlockListCount = count;
    }
  }
  // The pending value is taken over even when no item qualified or the list could not be
  // allocated.
  p.progressCounter = pending;
}

int32_t FindEventIndex(int32_t major, int32_t minor) {
  const uint32_t set = EventLookUpSet();
  // LoadRecordTables begins with a release, so the set has to be zeroed first or words left in its
  // memory would be freed as arrays.
  std::memset(&TableSet(set), 0, sizeof(RecordTableSet));
  LoadRecordTables(set, kDataRegistry);
  int32_t found = -1;
  for (int32_t e = 0; e < TableSet(set).eventCount; ++e) {
    if (GetEventField4(set, e) == major && GetEventField8(set, e) == minor) {
      found = e;
      break;
    }
  }
  // The loop breaks instead of returning so that this release runs for a hit as well.
  ReleaseRecordTables(set);
  return found;
}

void MarkSelectionCell(uint32_t grid, uint32_t flagB, uint32_t flagC) {
  const int32_t row = Load<int32_t>(grid), column = Load<int32_t>(grid + 4);
  if (row < 0 || row >= kSelectionGridRows || column < 0 || column >= kSelectionGridColumns) {
    if (g_grid_range.First()) {
      if (auto* log = CoreLogger()) log->warn("[front end] selection cell {}, {} lies outside the grid", row, column);
    }
    return;
  }
  // The cells follow the two leading words, row by row, 4 bytes each: row 1, column 2 lies at byte
  // 8 + 4 * (kSelectionGridColumns + 2).
  const uint32_t cell = grid + 8 + 4 * uint32_t(row * kSelectionGridColumns + column);
  // Bit 0 is set on each mark, and the other bits are added with OR, so marks made earlier
  // persist.
  uint32_t bits = Load<uint32_t>(cell) | 1;
  // Just the low byte of a flag counts: 0x100 reads as false.
  if ((flagB & 0xFF) != 0) bits |= 2;
  if ((flagC & 0xFF) != 0) bits |= 4;
  Store<uint32_t>(cell, bits);
}

}  // namespace game
