/*
 * Prepares data records in guest memory for the online screens and turns the console's session
 * search results into search entries. The Init and Clear functions store a record's kind where it
 * has one and zero fields. DecodeSessionSearchResult then fills an entry from a result's context
 * and property lists, passing raw values through the Map functions or looking them up in the
 * option tables. A context or property that a result lacks leaves its field untouched, so an entry
 * that is not initialised first would keep values from its earlier use.
 */
#include "game/online_screens/screen_data_records.h"

#include <array>
#include <cstring>

#include "game/front_end/record_tables.h"
#include "game/session_transport/session_handlers.h"
#include <spdlog/spdlog.h>

#include "game/support/log.h"
#include "game/support/once_flag.h"

namespace game {

namespace {

// The console's session search result (92 bytes) as the decoder reads it.
struct SearchResultRecord {
  uint8_t sessionInformation[60];
  be<uint32_t> openPublic;
  be<uint32_t> openPrivate;
  be<uint32_t> filledPublic;
  be<uint32_t> filledPrivate;
  be<uint32_t> propertyCount;
  be<uint32_t> contextCount;
  be<uint32_t> properties;
  be<uint32_t> contexts;
};
static_assert(offsetof(SearchResultRecord, openPublic) == 60);
static_assert(offsetof(SearchResultRecord, propertyCount) == 76);
static_assert(offsetof(SearchResultRecord, contexts) == 88);
static_assert(sizeof(SearchResultRecord) == 92);

// A result's lists lie within its share of the console's result buffer:
// longer lists are read only as far as that share goes.
constexpr uint64_t kSearchResultShare = 894;
constexpr uint32_t kProperty2F = 0x1000002F;

OnceFlag g_long_lists_logged;

// Takes the array by reference so that sizeof covers all its elements; a pointer passed here would
// itself be zeroed, not the data it points to.
template <typename T> void ClearArray(T& array) { std::memset(static_cast<void*>(&array), 0, sizeof(array)); }

// How many records of `size` bytes of a list of `count` at `at` are read.
uint32_t ReadableRecords(uint32_t at, uint32_t count, uint64_t size) {
  uint64_t n = count;
  if (n * size > kSearchResultShare) n = kSearchResultShare / size;
  // Guest addresses have 32 bits: records that would pass the top of that range are dropped, which
  // keeps the caller's address sums from wrapping round to low memory.
  if (uint64_t(at) + n * size > 0x1'0000'0000ull) n = (0x1'0000'0000ull - at) / size;
  if (n < count && g_long_lists_logged.First()) {
    if (auto* log = CoreLogger()) {
      log->warn("[online] a session search result's list of {} records runs past its result: {} read", count, n);
    }
  }
  return uint32_t(n);
}

}  // namespace

// The word at offset 0 keeps its value.
void ResetScreenDataRecord(uint32_t record) {
  Store<uint32_t>(record + 4, 0);
  Store<uint32_t>(record + 8, 0);
  Store<uint32_t>(record + 12, 0);
}

namespace {
void InitListState(uint32_t record, uint32_t kind) {
  ScreenListState& s = *GuestRef<ScreenListState>(record);
  s.head.kind = kind;
  s.wordB = 0;
  s.wordA = 0;
  ClearArray(s.words13);
  ClearArray(s.words28);
}
}  // namespace

void InitScreenListState(uint32_t record) { InitListState(record, kScreenListStateKind); }
void InitScreenListStateB(uint32_t record) { InitListState(record, kScreenListStateBKind); }

// Zeroes from descriptorIndex to the end of the struct, so field order matters: a field moved
// ahead of descriptorIndex would keep its old value.
void InitSessionSearchEntry(uint32_t entry) {
  SessionSearchEntry& e = SearchEntryAt(entry);
  e.head.kind = kSessionSearchEntryKind;
  std::memset(reinterpret_cast<uint8_t*>(&e) + offsetof(SessionSearchEntry, descriptorIndex), 0,
              sizeof(SessionSearchEntry) - offsetof(SessionSearchEntry, descriptorIndex));
}

void ClearOnlinePlayerList(uint32_t list) {
  OnlinePlayerList& l = PlayerListAt(list);
  l.head.kind = kOnlinePlayerListKind;
  for (be<int32_t>* scalar : {&l.playerCount, &l.settingA, &l.openCount, &l.descriptorIndex, &l.mappedValue,
                              &l.keySetting, &l.contextScalar, &l.settingC, &l.settingD, &l.settingE}) {
    *scalar = 0;
  }
  ClearArray(l.nameRef);
  ClearArray(l.netWord1);
  ClearArray(l.reserved);
  ClearArray(l.netWord2);
  ClearArray(l.netWord3);
  ClearArray(l.playerId);
  ClearArray(l.wordF);
  ClearArray(l.byteG);
  ClearArray(l.friendFlag);
  ClearArray(l.voiceStatus);
  ClearArray(l.marked);
  ClearArray(l.netX);
  ClearArray(l.netY);
  ClearArray(l.wordH);
  ClearArray(l.playerState);
}

void InitScreenSelectionRecord(uint32_t record) {
  ScreenSelectionRecord& r = *GuestRef<ScreenSelectionRecord>(record);
  r.head.kind = kScreenSelectionKind;
  ClearArray(r.words);
}

// The option tables: the item table is the first table, the stage table the
// second.
int32_t OptionKey(uint32_t tables, int32_t record) { return GetItemField24(tables, record); }
int32_t OptionValue(uint32_t tables, int32_t record) { return GetItemField28(tables, record); }
int32_t OptionClass(uint32_t tables, int32_t record) { return GetItemCategory(tables, record); }
int32_t OptionSelectionA(uint32_t tables, int32_t record) { return GetItemGroup(tables, record); }
int32_t OptionSelectionB(uint32_t tables, int32_t record) { return GetItemByte45(tables, record); }
int32_t OptionDescriptor(uint32_t tables, int32_t record) { return GetStageField52(tables, record); }
int32_t OptionWordS(uint32_t tables, int32_t record) { return GetStageField8(tables, record); }
int32_t OptionFirstCount(uint32_t tables) { return TableSet(tables).itemCount; }
int32_t OptionSecondCount(uint32_t tables) { return TableSet(tables).stageCount; }

// Gives the index of the first matching record, not the descriptor itself; an empty table gives
// -1.
int32_t FindDescriptorRecord(uint32_t tables, int32_t descriptor) {
  const int32_t n = OptionSecondCount(tables);
  for (int32_t i = 0; i < n; ++i) {
    if (OptionDescriptor(tables, i) == descriptor) return i;
  }
  return -1;
}

int32_t FindKeyRecord(uint32_t tables, int32_t key) {
  const int32_t n = OptionFirstCount(tables);
  for (int32_t i = 0; i < n; ++i) {
    if (OptionKey(tables, i) == key) return i;
  }
  return -1;
}

void DecodeSessionSearchResult(uint32_t entry, uint32_t item, uint32_t tables) {
  SessionSearchEntry& e = SearchEntryAt(entry);
  const uint32_t at = Load<uint32_t>(item + 4);
  const SearchResultRecord& r = *GuestRef<SearchResultRecord>(at);
  const uint32_t contexts = ReadableRecords(r.contexts, r.contextCount, sizeof(SearchContext));
  for (uint32_t k = 0; k < contexts; ++k) {
    const SearchContext& c = *GuestRef<SearchContext>(r.contexts + k * uint32_t(sizeof(SearchContext)));
    const int32_t value = int32_t(uint32_t(c.value));
    switch (uint32_t(c.id)) {
      case 11: e.contextA = MapSessionContextA(value); break;
      case 2:
        // Set before the lookup, so a key without a record in the item table ends as -1 rather
        // than as the raw value.
        e.validatedKey = -1;
        if (FindKeyRecord(tables, value) >= 0) e.validatedKey = value;
        break;
      case 4: e.selectionItem = MapSelectionToItem(value); break;
      case 9:
        // Unlike the key above, a descriptor without a record changes nothing: after
        // InitSessionSearchEntry the index is then still 0, the same as a match on the first
        // record.
        if (const int32_t i = FindDescriptorRecord(tables, value); i >= 0) e.descriptorIndex = i;
        break;
      case 10: e.contextB = MapSessionContextB(value); break;
      case 12: e.context12 = MapRange0To2(value); break;
      case 13: e.context13 = MapRangeShift1(value); break;
      case 14: e.context14 = MapRange0To3(value); break;
      default: break;
    }
  }
  const uint32_t properties = ReadableRecords(r.properties, r.propertyCount, sizeof(SearchProperty));
  for (uint32_t k = 0; k < properties; ++k) {
    const SearchProperty& p = *GuestRef<SearchProperty>(r.properties + k * uint32_t(sizeof(SearchProperty)));
    // The number sits in the upper half of the 64-bit value: 0x0000000700000000 gives 7.
    if (p.id == kProperty2F) e.property2F = int32_t(uint32_t(uint64_t(p.value) >> 32));
  }
  e.filledSlots = int32_t(uint32_t(r.filledPublic) + uint32_t(r.filledPrivate));
  // Uses the filledSlots just stored, so the order of these two lines counts. With 5 public and 1
  // private slots open and 2 filled, the total is 8.
  e.totalSlots = int32_t(uint32_t(r.openPublic) + uint32_t(r.openPrivate) + uint32_t(int32_t(e.filledSlots)));
}

// Adding 1 in unsigned arithmetic makes -1 a valid input at index 0: -1 gives 0, 1 gives 7 and 8
// gives 6. Anything below -1 wraps to a large index and gives -1, as does 9 or more.
int32_t MapSessionContextA(int32_t value) {
  constexpr std::array<int32_t, 10> kItems = {0, 1, 7, 8, 9, 3, 5, 4, 2, 6};
  const uint32_t k = uint32_t(value) + 1u;
  return k < kItems.size() ? kItems[k] : -1;
}

int32_t MapSessionContextB(int32_t value) { return uint32_t(value) <= 5 ? value + 1 : -1; }

// Items count from 1, so 0 to 26 become 1 to 27 and 0 means no item; negative values fail the
// unsigned comparison.
int32_t MapSelectionToItem(int32_t value) { return uint32_t(value) < 27 ? value + 1 : 0; }

int32_t MapItemCodeToItem(int32_t value) {
  // The position in this unsorted list is the result: code 16 stands fourth and gives 4. Sorting
  // or inserting codes would renumber the items after the change.
  constexpr int32_t kCodes[] = {6,  5,  8,  16, 21, 25, 32, 34, 24, 37, 39, 44, 50, 53,
                                56, 71, 74, 76, 75, 84, 91, 31, 90, 18, 101, 35, 103};
  for (std::size_t i = 0; i < std::size(kCodes); ++i) {
    if (kCodes[i] == value) return int32_t(i) + 1;
  }
  return 0;
}

int32_t MapOptionOrder(int32_t value) {
  constexpr std::array<int32_t, 9> kOrder = {1, 7, 4, 3, 2, 5, 8, 9, 6};
  // An input of 0 wraps to the largest unsigned number and so gives 0, like 10 and above; 2 gives
  // 7.
  const uint32_t k = uint32_t(value) - 1u;
  return k < kOrder.size() ? kOrder[k] : 0;
}

int32_t GetScreenCodeValue(uint32_t record, int32_t code, int32_t arrayWords) {
  const auto word = [record](uint32_t n) { return Load<int32_t>(record + 4 * n); };
  switch (code) {
    case 341: {
      const int32_t k = word(3);
      // Word 3 is a position counted from 1 into the words that follow it, hence k may equal
      // arrayWords. With k = 2 the result is word 5, at byte offset 20; k = 0 returns word 3
      // itself, which is 0.
      if (k < 0 || k > arrayWords) return -1;
      return word(3 + uint32_t(k));
    }
    case 342: return word(3);
    case 343: return word(1);
    case 344: return word(2);
    case 350: return word(0);
    default: return -1;
  }
}

int32_t MapRange0To2(int32_t value) { return uint32_t(value) <= 2 ? value : -1; }
int32_t MapRange0To3(int32_t value) { return uint32_t(value) <= 3 ? value : -1; }
int32_t MapRangeShift1(int32_t value) { return uint32_t(value) <= 2 ? value + 1 : -1; }

}  // namespace game
