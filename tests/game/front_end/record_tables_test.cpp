// The record-table set: its getters on one access rule over chains of two
// blocks, the cross-references and list keys, loading and releasing, the
// visible and unlock lists, the event look-up and the selection grid.
#include <gtest/gtest.h>

#include <functional>

#include "front_end_tables.h"

namespace {

using namespace fetest;
using namespace game;

// Blocks of items, stages, events, rewards and entries are registered, loaded into the set at kSet
// and read back through its getters by record index. Most tests follow that order: Register, then
// Load, then a getter or a direct look at the set through S(). The visible, unlock and key lists
// are built on top of the loaded tables, so their tests load first and then change progress or
// save fields through P() and SaveRecord(). Heap block counts taken around a call show whether
// arrays are freed. The event look-up takes no set address, and the selection grid works on plain
// guest memory, so their tests do not load the set.
class RecordTablesTest : public FrontEndTablesTest {};

// Items in two blocks: the chain holds the block of the higher key first, so
// records 0 and 1 are block 2's and records 2 and 3 block 1's.
TEST_F(RecordTablesTest, TheGettersReadFieldsByIndexAcrossTheChainAndDefaultOutsideIt) {
  // Indexes run on across blocks: alpha and beta take 0 and 1, so index 3 skips these two records
  // and lands on record 1 of the other block, delta.
  Register(ItemBlock(2, {{.name = "alpha", .category = 3, .group = 0xFF, .variant = 7, .typeCode = 2, .eye = 1.5f},
                         {.name = "beta", .category = 2, .group = 4, .variant = 0xFF, .typeCode = 3}}));
  Register(ItemBlock(1, {{.name = "gamma", .unlockKind = 4, .typeCode = 0}, {.name = "delta", .category = 5, .typeCode = 4}}));
  Register(StageBlock(1, {{.name = "s0", .stageKey = 11, .eyeZ = 2.5f}, {.name = "s1", .stageKey = 12}}));
  Load();
  // An assertion, because the rows below rely on exactly four items and two stages for their
  // boundary indexes 4 and 2.
  ASSERT_EQ(S().itemCount, 4);
  ASSERT_EQ(S().stageCount, 2);

  struct Case {
    const char* what;
    int32_t index;
    // Set address and record index, the signature that the int32_t getters share, so one table can
    // hold them all.
    std::function<int32_t(uint32_t, int32_t)> get;
    int32_t expected;
  };
  // Byte fields are read unsigned: 0xFF gives 255 and stays apart from the -1 of a missing record.
  // Type codes 2 and 3 change places while 0 and 4 pass through, so both sides of the exchange
  // have a row.
  const Case cases[] = {
      {"category of the first", 0, GetItemCategory, 3},
      {"group 0xFF reads 255", 0, GetItemGroup, 255},
      {"variant 0xFF reads 255", 1, GetItemByte45, 255},
      {"type 2 comes out 3", 0, GetItemField28, 3},
      {"type 3 comes out 2", 1, GetItemField28, 2},
      {"type 0 stays", 2, GetItemField28, 0},
      {"type 4 stays", 3, GetItemField28, 4},
      {"the last record, in the second block", 3, GetItemCategory, 5},
      {"unlock kind in the second block", 2, GetItemUnlockKind, 4},
      {"index = count", 4, GetItemCategory, -1},
      {"negative index", -1, GetItemCategory, -1},
      {"index = count, byte getter", 4, GetItemGroup, -1},
      {"stage key", 1, GetStageField52, 12},
      {"stage index = count", 2, GetStageField52, -1},
      {"no event table", 0, GetEventField4, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.get(kSet, c.index), c.expected) << c.what;
  EXPECT_EQ(NameAt(GetItemName(kSet, 3)), "delta");
  // Getters that return an address answer 0 for a missing record, not -1.
  EXPECT_EQ(GetItemRecord(kSet, 4), 0u);
  EXPECT_EQ(GetItemFloat156(kSet, 0), 1.5f);
  // The float getters do not share one default: field 156 falls back to FrontEndFloatA, 160 to
  // FrontEndFloatC and the stage's 636 to FrontEndFloatH.
  EXPECT_EQ(GetItemFloat156(kSet, 4), FrontEndFloat(FrontEndFloatA));
  EXPECT_EQ(GetItemFloat160(kSet, -1), FrontEndFloat(FrontEndFloatC));
  EXPECT_EQ(GetStageFloat636(kSet, 0), 2.5f);
  EXPECT_EQ(GetStageFloat636(kSet, 2), FrontEndFloat(FrontEndFloatH));

  // The stage getters are guarded by the item chain.
  S().itemTable = 0;
  // Stage 0 exists and gave 2.5 just above. Clearing the item table's address alone is enough to
  // turn its answers into defaults, so code that wants stage data must have items loaded too.
  EXPECT_EQ(GetStageField52(kSet, 0), -1);
  EXPECT_EQ(GetStageRecord(kSet, 0), 0u);
  EXPECT_EQ(GetStageFloat636(kSet, 0), FrontEndFloat(FrontEndFloatH));
}

// No Load is called, so index 0 fails for want of a table and not because the index is out of
// range.
TEST_F(RecordTablesTest, AnEmptySetAnswersEveryGetterWithItsDefault) {
  // A braced list deduces one element type, so a getter can join it only with exactly the same
  // signature. That is why the address getters stand in a list of their own below.
  for (auto get : {GetItemField24, GetItemField28, GetItemCategory, GetItemGroup, GetItemByte45, GetItemUnlockKind,
                   GetItemField72, GetItemField80, GetItemField84, GetItemField92, GetItemField140, GetItemField184,
                   GetStageField8, GetStageField20, GetStageField32, GetStageField52, GetStageField176, GetEventField4,
                   GetEventField8, GetEventField12, GetEventField20, GetRewardField4, GetRewardField8, GetRewardType,
                   GetRewardField24, GetRewardField28, GetRewardField32, GetEntryGroup, GetEntryField8, GetEntryField16,
                   GetEntryField20}) {
    EXPECT_EQ(get(kSet, 0), -1);
  }
  for (auto get : {GetItemRecord, GetItemName, GetStageRecord, GetEventRecord}) EXPECT_EQ(get(kSet, 0), 0u);
  EXPECT_EQ(GetItemFloat176(kSet, 0), FrontEndFloat(FrontEndFloatB));
  EXPECT_EQ(GetStageFloat632(kSet, 0), FrontEndFloat(FrontEndFloatG));
  EXPECT_EQ(FindStageOfEvent(kSet, 0), -1);
  EXPECT_EQ(GetVisibleEntryNumber(kSet, 1, 1), -1);
  // The key look-up answers 0 where the others answer -1, since a key can itself be negative.
  EXPECT_EQ(GetEventListKey(kSet, 0), 0);
}

// A block whose records are shorter than the fields read finds no record
// (the data would run into the next record); the log says so once.
TEST_F(RecordTablesTest, ABlockWithAShortStrideFindsNoRecord) {
  // Both columns lie inside the 150 bytes, category at offset 32, yet the look-up must still
  // refuse the record: the test is on the stride of the whole record, not on the field asked for.
  vk8test::TableBlockBuilder shortItems(uint8_t(kItemTableKind), 1, 150);
  shortItems.Column("name", kColumnText, 0).Column("category", kColumnInt32, 32).Record({std::string("short"), 2});
  Register(shortItems);
  Register(EntryBlock(1, {{.number = 9, .group = 1}}));
  // The capture has to exist before Load so that lines logged while loading are caught.
  vk8test::LogCapture log;
  Load();
  // The count still includes the short record. A count above zero therefore does not promise that
  // a record can be read.
  EXPECT_EQ(S().itemCount, 1);
  EXPECT_EQ(GetItemCategory(kSet, 0), -1);
  EXPECT_EQ(GetItemRecord(kSet, 0), 0u);
  EXPECT_TRUE(log.Contains("records of 150 bytes, fewer than the 188 read"));
  EXPECT_EQ(GetEntryGroup(kSet, 0), 1) << "the entry table is read";
}

TEST_F(RecordTablesTest, LoadingTwiceLeavesNothingBehindAndReleaseClearsTheSet) {
  Register(ItemBlock(1, {{.name = "a"}, {.name = "b"}, {.name = "c"}}));
  Register(RewardBlock(1, {{.name = "r"}}));
  Register(EntryBlock(1, {{.number = 0}, {.number = 1}}));
  Load();
  BuildVisibleList(kSet, 1);
  // The baseline is taken after one full round of load and list build. An equal count after the
  // second round means that each new array replaced an old one.
  const std::size_t live = LiveHeapBlocks();
  Load();
  BuildVisibleList(kSet, 1);
  EXPECT_EQ(LiveHeapBlocks(), live) << "the first load's arrays are freed";
  EXPECT_EQ(S().itemCount, 3);
  EXPECT_EQ(S().rewardCount, 1);
  EXPECT_EQ(S().entryCount, 2);
  // One availability word per item, three here, all zero after a load.
  EXPECT_EQ(Words(S().availability, 3), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_NE(S().firstSelection, 0u);
  EXPECT_NE(S().secondSelection, 0u);
  EXPECT_NE(S().achievement, 0u);
  ReleaseRecordTables(kSet);
  EXPECT_EQ(LiveHeapBlocks(), live - 5) << "four arrays and the visible list";
  // The whole structure is compared byte by byte, so any count or address left behind by the
  // release fails the test, including a field added later.
  const std::vector<uint8_t> zeros(sizeof(RecordTableSet), 0);
  EXPECT_EQ(std::memcmp(&S(), zeros.data(), zeros.size()), 0);
  // The set is all zeros at this point, so a zero item table shows that the call with registry 0
  // wrote nothing to that field.
  LoadRecordTables(kSet, 0);
  EXPECT_EQ(S().itemTable, 0u) << "a null registry leaves the set as it was";
}

TEST_F(RecordTablesTest, CrossReferencesFindTheFirstMatchingRecord) {
  Register(StageBlock(1, {{.name = "north"}, {.name = "south"}, {.name = "south"}}));
  // Two records named car_b and a kind-4 record sharing index 5 make the order and the kind filter
  // visible: a search by name must stop at 1, and a search by unlock index 5 must pass over record
  // 0.
  Register(ItemBlock(1, {{.name = "car_a", .unlockKind = 4, .unlockIndex = 5},
                         {.name = "car_b", .unlockKind = 3, .unlockIndex = 5},
                         {.name = "car_b", .unlockKind = 3, .unlockIndex = 6}}));
  Register(EventBlock(1, {{.stage = "south"}, {.stage = "west"}, {.stage = ""}}));
  Register(RewardBlock(1, {{.name = "car_b"}, {.name = "none"}}));
  Load();
  EXPECT_EQ(FindStageOfEvent(kSet, 0), 1) << "the lower of two stages with the name";
  EXPECT_EQ(FindStageOfEvent(kSet, 1), -1) << "no stage of that name";
  EXPECT_EQ(FindStageOfEvent(kSet, 2), -1) << "an event without a stage name";
  EXPECT_EQ(FindStageOfEvent(kSet, 3), -1) << "no such event";
  // Reward 0 names car_b, which items 1 and 2 both carry; the lower index wins. Reward 1 names an
  // item that does not exist.
  EXPECT_EQ(FindItemOfReward(kSet, 0), 1);
  EXPECT_EQ(FindItemOfReward(kSet, 1), -1);
  EXPECT_EQ(FindItemByUnlockIndex(kSet, 5), 1) << "the kind-4 item with index 5 is ignored";
  EXPECT_EQ(FindItemByUnlockIndex(kSet, 6), 2);
  EXPECT_EQ(FindItemByUnlockIndex(kSet, 7), -1);
}

// The screens' keys: a group to its first visible entry, a reward (by
// index or by list key) to the item of its name; the event codes' texts.
TEST_F(RecordTablesTest, TheScreensKeysFindTheirRecords) {
  Register(ItemBlock(1, {{.name = "car_a"}, {.name = "car_b"}, {.name = "car_c"}}));
  // A list key is major x 1000 + minor, so reward 0 has 2 x 1000 + 5 = 2005. Rewards 1 and 3 share
  // 2006; the first names car_b, so the key leads to item 1 and not to car_a at 0.
  Register(RewardBlock(1, {{.name = "car_c", .major = 2, .minor = 5},
                           {.name = "car_b", .major = 2, .minor = 6},
                           {.name = "none", .major = 3, .minor = 1},
                           {.name = "car_a", .major = 2, .minor = 6}}));
  // In group 2 the record with ordinal 2 comes first. The expected 40 thus shows that position in
  // the list decides and the ordinal does not.
  Register(EntryBlock(1, {{.number = 40, .group = 2, .ordinal = 2},
                          {.number = 41, .group = 2, .ordinal = 1},
                          {.number = 42, .group = 4, .ordinal = 1, .visibility = 1}}));
  Load();
  BuildVisibleList(kSet, 0);
  // Record 0 is hidden from the visible list: group 2's first visible
  // entry is then record 1.
  const auto hide_first = [&] { rex::Store<int32_t>(S().visibleList, 1); };
  // A std::function is used because the two kind mappers take no set address and need a lambda to
  // fit the signature.
  struct Case {
    const char* what;
    std::function<int32_t(uint32_t, int32_t)> get;
    int32_t key;
    int32_t expected;
  };
  const Case cases[] = {
      {"group 2: its first visible entry", GetRecordTriple, 2, 40},
      {"group 4 not visible", GetRecordTriple, 4, -1},
      {"no group 5", GetRecordTriple, 5, -1},
      {"reward 0 unlocks car_c", GetRecordValueF, 0, 2},
      {"reward 2 names no item", GetRecordValueF, 2, -1},
      {"past the rewards", GetRecordValueF, 4, -1},
      {"key 2005 is reward 0", GetRecordValueG, 2005, 2},
      {"key 2006: the first of two rewards with it", GetRecordValueG, 2006, 1},
      {"key 3001: a reward without an item", GetRecordValueG, 3001, -1},
      {"no reward has key 9", GetRecordValueG, 9, -1},
      {"kind 1", [](uint32_t, int32_t k) { return MapRecordKindA(k); }, 1, kRecordKindTextsA + 1},
      {"kind 8", [](uint32_t, int32_t k) { return MapRecordKindB(k); }, 8, kRecordKindTextsB + 8},
      {"kind 0", [](uint32_t, int32_t k) { return MapRecordKindA(k); }, 0, -1},
      {"kind 9", [](uint32_t, int32_t k) { return MapRecordKindB(k); }, 9, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.get(kSet, c.key), c.expected) << c.what;
  // The list was {0, 1} and becomes {1, 1}. Its length is unchanged, but group 2 now meets record
  // 1 first and answers with number 41.
  hide_first();
  EXPECT_EQ(GetRecordTriple(kSet, 2), 41) << "the visible list decides, not the record order";
  // With no visible group-4 entry and one extra, the first synthetic number equals the count of
  // entry records, here 3.
  S().visibleGroup4Count = 0;
  S().extraGroup4Count = 1;
  EXPECT_EQ(GetRecordTriple(kSet, 4), 3) << "a synthetic group-4 number past the entry records";
}

// Keys are major x 1000 + minor, negated for a negative (status 4) element.
TEST_F(RecordTablesTest, ListKeysCarryTheElementsSign) {
  // Event 7 differs from the other seven, so a wrong index shows up as key 1003 in place of 2015.
  std::vector<Event> events(8, Event{.major = 1, .minor = 3});
  events[7] = {.major = 2, .minor = 15};
  Register(EventBlock(1, events));
  Register(RewardBlock(1, {{.major = 6, .minor = 1}, {.major = 3, .minor = 40}}));
  Load();
  // The lists come from the console heap because ReleaseRecordLists frees them below. Twelve bytes
  // hold three 4-byte elements.
  S().eventList = console::OperatorNewArray(12);
  S().eventListCount = 3;
  rex::Store<int32_t>(S().eventList, -7);
  rex::Store<int32_t>(S().eventList + 4, 7);
  rex::Store<int32_t>(S().eventList + 8, 0);
  // The element's magnitude is the event index and its sign goes to the key: -7 picks event 7, 2 x
  // 1000 + 15 = 2015, negated. Element 0 has no sign to carry and gives a plain 1003.
  EXPECT_EQ(GetEventListKey(kSet, 0), -2015);
  EXPECT_EQ(GetEventListKey(kSet, 1), 2015);
  EXPECT_EQ(GetEventListKey(kSet, 2), 1003);
  EXPECT_EQ(GetEventListKey(kSet, 3), 0) << "past the list";
  EXPECT_EQ(GetEventListKey(kSet, -1), 0);
  S().rewardListB = console::OperatorNewArray(8);
  S().rewardListBCount = 2;
  rex::Store<int32_t>(S().rewardListB, 1);
  rex::Store<int32_t>(S().rewardListB + 4, 2);
  EXPECT_EQ(GetRewardListKeyB(kSet, 0), 3040);
  EXPECT_EQ(GetRewardListKeyB(kSet, 1), 0) << "no reward 2";
  EXPECT_EQ(GetRewardListKeyA(kSet, 0), 0) << "list A is empty";
  const std::size_t live = LiveHeapBlocks();
  ReleaseRecordLists(kSet);
  // Two blocks go, the event list and list B; list A was never allocated.
  EXPECT_EQ(LiveHeapBlocks(), live - 2);
  EXPECT_EQ(S().eventListCount, 0);
  EXPECT_EQ(S().eventList, 0u);
  EXPECT_EQ(S().rewardListBCount, 0);
  EXPECT_EQ(S().itemCount, 0) << "no item table";
  EXPECT_EQ(S().eventCount, 8) << "the tables stay";
}

// Group 3's sub-value 6 waits for the grant flag; group 4 needs the switch
// and its save byte; other groups always show.
TEST_F(RecordTablesTest, TheVisibleListFollowsTheGrantFlagAndTheSaveBytes) {
  // The visible list stores record indexes, not the numbers 100 to 107, so index 3 below means
  // entry 103.
  Register(EntryBlock(1, {{.number = 100, .group = 1, .ordinal = 1},
                          {.number = 101, .group = 3, .ordinal = 6},
                          {.number = 102, .group = 3, .ordinal = 2},
                          {.number = 103, .group = 4, .ordinal = 1, .visibility = 5},
                          {.number = 104, .group = 4, .ordinal = 2, .visibility = 6},
                          {.number = 105, .group = 0, .ordinal = 1},
                          {.number = 106, .group = 4, .ordinal = 3, .visibility = 99},
                          {.number = 107, .group = 1, .ordinal = 2}}));
  Load();
  // Of the three group-4 entries, only the one with visibility 5 now has its save byte set. Those
  // with 6 and 99 stay hidden even when the group is allowed.
  SaveRecord().descriptorPresent[5] = 1;
  struct Case {
    const char* what;
    int32_t grant;
    uint32_t allow4;
    std::vector<int32_t> visible;
    std::vector<int32_t> groupCounts;
  };
  // Count i belongs to group i + 1. Without the grant, {2, 0, 1, 0} is records 0 and 7 in group 1
  // and record 2 in group 3; record 5 is in group 0, so it is listed but not counted.
  const Case cases[] = {
      {"no grant, no group 4", 0, 0, {0, 2, 5, 7}, {2, 0, 1, 0}},
      {"grant", 1, 0, {0, 1, 2, 5, 7}, {2, 0, 2, 0}},
      {"group 4 allowed", 0, 1, {0, 2, 3, 5, 7}, {2, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    P().grantFlag = c.grant;
    BuildVisibleList(kSet, c.allow4);
    EXPECT_EQ(Words(S().visibleList, S().visibleListCount), c.visible);
    EXPECT_EQ(std::vector<int32_t>(S().visibleGroupCounts, S().visibleGroupCounts + 4), c.groupCounts);
    EXPECT_EQ(S().visibleGroup4Count, c.groupCounts[3]);
    EXPECT_EQ(S().extraGroup4Count, 0);
  }
  // The list left by the last row, {0, 2, 3, 5, 7}, is the one searched here. Ordinals start at 1,
  // so 0 finds nothing.
  EXPECT_EQ(GetVisibleEntryNumber(kSet, 1, 1), 100);
  EXPECT_EQ(GetVisibleEntryNumber(kSet, 1, 2), 107);
  EXPECT_EQ(GetVisibleEntryNumber(kSet, 1, 3), -1);
  EXPECT_EQ(GetVisibleEntryNumber(kSet, 1, 0), -1);
  EXPECT_EQ(GetVisibleEntryNumber(kSet, 0, 1), 105);
  EXPECT_EQ(GetVisibleEntryNumber(kSet, 5, 1), -1);
  EXPECT_EQ(GetVisibleEntryNumber(kSet, -1, 1), -1);
  EXPECT_EQ(GetVisibleEntryNumber(kSet, 4, 1), 103);
  // Synthetic group-4 numbers past the last entry record.
  S().visibleGroup4Count = 3;
  // Three visible and two extra make ordinals 4 and 5 synthetic. They are numbered on from the
  // eight entry records: ordinal 4 gives 8 + (4 - 3 - 1) = 8 and ordinal 5 gives 9, while 6
  // exceeds 3 + 2.
  S().extraGroup4Count = 2;
  EXPECT_EQ(GetVisibleEntryNumber(kSet, 4, 4), 8);
  EXPECT_EQ(GetVisibleEntryNumber(kSet, 4, 5), 9);
  EXPECT_EQ(GetVisibleEntryNumber(kSet, 4, 6), -1);
}

TEST_F(RecordTablesTest, TheUnlockListNamesWhatThePendingCounterMakesAvailable) {
  // Each item fails or passes for one reason against a pending counter of 5: a meets its threshold
  // exactly, b is above it, c has another kind, d is below it and e is already available.
  Register(ItemBlock(1, {{.name = "a", .unlockKind = 4, .threshold = 5},
                         {.name = "b", .unlockKind = 4, .threshold = 9},
                         {.name = "c", .unlockKind = 1},
                         {.name = "d", .unlockKind = 4, .threshold = 2},
                         {.name = "e", .unlockKind = 4, .threshold = -3}}));
  Load();
  // Must follow Load, which allocates the availability array. Byte 16 is word 4, item e.
  rex::Store<int32_t>(S().availability + 16, 1);  // e is available already
  P().progressCounter = 1;
  P().pendingProgressCounter = 5;
  BuildUnlockList(kSet);
  EXPECT_EQ(Words(S().unlockList, S().unlockListCount), (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(P().progressCounter, 5);
  // The counter moves back to 1, below the thresholds 5 and 2, so the list from the first build
  // has to be dropped and not kept.
  P().pendingProgressCounter = 1;
  BuildUnlockList(kSet);
  EXPECT_EQ(S().unlockListCount, 0);
  EXPECT_EQ(S().unlockList, 0u) << "no qualifying item: no array";
  EXPECT_EQ(P().progressCounter, 1) << "the pending counter is copied all the same";
}

TEST_F(RecordTablesTest, FindEventIndexGivesTheLowestMatchAndFreesItsSet) {
  Register(EventBlock(1, {{.major = 1, .minor = 1}, {.major = 2, .minor = 19}, {.major = 2, .minor = 19}}));
  // Counted after registering, so that only blocks the look-up itself leaves behind can raise the
  // number.
  const std::size_t live = LiveHeapBlocks();
  EXPECT_EQ(FindEventIndex(2, 19), 1);
  EXPECT_EQ(FindEventIndex(1, 1), 0);
  EXPECT_EQ(FindEventIndex(1, 2), -1);
  EXPECT_EQ(LiveHeapBlocks(), live);
}

TEST_F(RecordTablesTest, MarkSelectionCellSetsItsBitsInTheCurrentCell) {
  constexpr uint32_t kGrid = 0x40300000;
  // Two words, current row and column, come before the cells, which lie row after row, 50 to a row
  // and 4 bytes each.
  Claim(kGrid, 8 + 4 * kSelectionGridRows * kSelectionGridColumns);
  struct Case {
    int32_t row, column;
    uint32_t b, c, before, after;
  };
  // The call sets bit 1, adds 2 for b and 4 for c, and keeps what was there: 8 becomes 8 + 1 + 2 =
  // 11. A c of 0x100 adds nothing, because its low byte is zero.
  for (const Case& k : {Case{0, 0, 0, 0, 0, 1}, Case{2, 49, 1, 0, 8, 11}, Case{3, 7, 0, 0x100, 0, 1}, Case{1, 1, 1, 1, 0, 7}}) {
    // Row 2, column 49 is cell 149, at byte 8 + 4 x 149 = 604.
    const uint32_t cell = kGrid + 8 + 4 * uint32_t(k.row * 50 + k.column);
    WriteBE<int32_t>(kGrid, k.row);
    WriteBE<int32_t>(kGrid + 4, k.column);
    WriteBE<uint32_t>(cell, k.before);
    MarkSelectionCell(kGrid, k.b, k.c);
    EXPECT_EQ(ReadBE<uint32_t>(cell), k.after) << k.row << " " << k.column;
  }
  // Column 50 of row 0 would fall on the first cell of row 1, so an unchecked column would
  // silently mark another row. The test watches exactly that cell.
  WriteBE<int32_t>(kGrid, 0);
  WriteBE<int32_t>(kGrid + 4, 50);
  WriteBE<uint32_t>(kGrid + 8 + 4 * 50, 0);
  MarkSelectionCell(kGrid, 1, 1);
  EXPECT_EQ(ReadBE<uint32_t>(kGrid + 8 + 4 * 50), 0u) << "a column past the row writes nothing";
}

}  // namespace
