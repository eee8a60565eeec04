// The race HUD's items on its main element: creation through the class
// tables, binding by name, the per-frame updates from the race state and the
// releases.
#include "console/heap.h"
#include "game/screen_elements/screen_layout.h"
#include "guest_test.h"
#include "race_hud_fixture.h"

namespace {

using game::RaceHudBase;

// The fixture for items living on the HUD's main element. Tests create an item with its creator,
// set race state words through S(), P0() or H(), call the item's update, and then read the widget
// entries it wrote.
class HudItemsTest : public vk8test::RaceHudTest {
 protected:
  uint32_t Member(uint32_t offset) const { return ReadBE<uint32_t>(hud_ + offset); }
  // A car object of the entrant list: in race or not, its two words and
  // four floats.
  uint32_t Car(uint32_t in_race, int32_t a, int32_t b, float f) {
    // The block has to reach past the highest word written below, the one at +960.
    const uint32_t car = Heap(1024);
    WriteBE<uint32_t>(car + 16, in_race);
    // Four consecutive values let a check tell which float landed where: with f = 10 the last one
    // is 13.
    PutFloats(car + 684, {f, f + 1, f + 2, f + 3});
    WriteBE<int32_t>(car + 944, a);
    WriteBE<int32_t>(car + 960, b);
    return car;
  }
};

// Each creator must allocate the item, store it in its HUD member, set the class table and bind
// the entry indexes. The entry words run from +8 to the end of the item: the position item's six
// end at 8 + 24 = 32, its size.
TEST_F(HudItemsTest, CreatorsStoreTheirItemsBoundThroughTheirClasses) {
  const struct {
    void (*create)(uint32_t);
    uint32_t member, size, table;
    std::vector<int32_t> entries;  // the item's words from +8 on
  } cases[] = {
      {&game::CreateHudItemA, offsetof(RaceHudBase, itemA), 12, game::kHudItemAClassTable, {kSign}},
      {&game::CreateHudItemB, offsetof(RaceHudBase, itemB), 24, game::kHudItemBClassTable, {36, 37, 38, 39}},
      {&game::CreateHudItemC, offsetof(RaceHudBase, itemC), 24, game::kHudItemCClassTable,
       {kListHeading, kListRow0, kListRow1, kListRow2}},
      {&game::CreatePositionItem, offsetof(RaceHudBase, positionItem), 32, game::kPositionItemClassTable,
       {30, 31, 32, 33, 34, 35}},
      {&game::CreateLapTotalItem, offsetof(RaceHudBase, lapTotalItem), 16, game::kLapTotalClassTable,
       {kTotalLabel, kTotalFirst}},
      {&game::CreateLapCountItem, offsetof(RaceHudBase, lapCountItem), 16, game::kLapCountClassTable,
       {kCountLabel, kCountFirst}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    c.create(hud_);
    const uint32_t item = Member(c.member);
    ASSERT_NE(item, 0u);
    // A lower bound only, so a larger block from the allocator passes too.
    EXPECT_GE(console::HeapBytesFrom(item), c.size);
    EXPECT_EQ(ReadBE<uint32_t>(item), c.table);
    EXPECT_EQ(ReadBE<uint32_t>(item + 4), main_);
    for (std::size_t k = 0; k < c.entries.size(); ++k) EXPECT_EQ(ReadBE<int32_t>(item + 8 + 4 * uint32_t(k)), c.entries[k]);
  }
  // The time display: label and time, hidden at first.
  game::CreateHudItemD(hud_);
  // Item D is checked apart from the table because creating it also hides its widgets and clears
  // its shown flag.
  auto d = Item<game::HudItemD>(H()->itemD);
  EXPECT_EQ(d->labelEntry, kTimeLabel);
  EXPECT_EQ(d->firstDigitEntry, kTimeFirst);
  EXPECT_EQ(d->shown, 0);
  EXPECT_EQ(Visible(kTimeLabel), 0u);
  EXPECT_EQ(VisibleFlags(kTimeFirst, 9), std::vector<uint32_t>(9, 0));
}

// No names are bound to this element, so the lookup of an item's first name fails with -1. Item B
// looks up one name and counts on from the result, which is why its other words become 0, 1 and 2
// instead of -1.
TEST_F(HudItemsTest, MissingNamesGiveMinusOneAndConsecutiveIndexesFromIt) {
  const uint32_t element = Next(sizeof(game::ScreenElement));
  game::InitElementSpriteList(element, widget_entries_, 4, texture_table_);
  const uint32_t b = Heap(24), a = Heap(12);
  // The element word at +4 has to be set before binding, since the names are looked up on that
  // element.
  WriteBE<uint32_t>(b + 4, element);
  WriteBE<uint32_t>(a + 4, element);
  game::BindHudItemB(b);
  game::BindHudItemA(a);
  EXPECT_EQ((std::vector<int32_t>{ReadBE<int32_t>(b + 8), ReadBE<int32_t>(b + 12), ReadBE<int32_t>(b + 16),
                                  ReadBE<int32_t>(b + 20)}),
            (std::vector<int32_t>{-1, 0, 1, 2}));
  EXPECT_EQ(ReadBE<int32_t>(a + 8), -1);
  game::ReleaseElementBuffers(element);
}

// These items are bound directly on bare blocks, without their creators. The lap table keeps eight
// row entries from +8 to +36 and its layout entry at +40, which fills the 44 bytes.
TEST_F(HudItemsTest, TheLapPanelItemsBindTheirRowsLayoutAndSide) {
  const uint32_t table = Heap(44);
  WriteBE<uint32_t>(table + 4, main_);
  game::BindLapTableItem(table);
  for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(ReadBE<int32_t>(table + 8 + 4 * uint32_t(k)), kPanelRows + k);
  EXPECT_EQ(ReadBE<int32_t>(table + 40), kPanelLayout);
  for (const int32_t side : {0, 1}) {
    const uint32_t line = Heap(16);
    WriteBE<uint32_t>(line + 4, main_);
    // The side is an input of the binding and must be stored first; it chooses which line's entry
    // goes to +8.
    WriteBE<int32_t>(line + 12, side);
    game::BindLapLineItem(line);
    EXPECT_EQ(ReadBE<int32_t>(line + 8), side == 0 ? kLine1 : kLine2);
  }
  const uint32_t list = Heap(game::kEntrantListSize);
  WriteBE<uint32_t>(list + 4, main_);
  game::BindEntrantListItem(list);
  for (int32_t k = 0; k < 11; ++k) EXPECT_EQ(ReadBE<int32_t>(list + 8 + 4 * uint32_t(k)), kEntrantsFirst + k);
}

TEST_F(HudItemsTest, TheLapListShowsItsRowsForTheLapsOfTheRace) {
  S().laps = 2;
  // A leftover value, so that the 0 expected at the end can only come from the creator's reset.
  H()->lastLapRow = 9;
  game::CreateHudItemC(hud_);
  EXPECT_EQ(VisibleFlags(kListRow0, 9), std::vector<uint32_t>(9, 1));
  EXPECT_EQ(VisibleFlags(kListRow1, 9), std::vector<uint32_t>(9, 1));
  EXPECT_EQ(VisibleFlags(kListRow2, 9), std::vector<uint32_t>(9, 0));
  EXPECT_EQ(H()->lastLapRow, 0);
}

// The update compares the lap index with lastLapRow. On a change it writes the finished lap's time
// to the row just left, red if it equals the best lap; on each call it writes the lap clock to the
// current row.
TEST_F(HudItemsTest, TheLapListWritesTheRowLeftOnceAndTheRunningRowEveryFrame) {
  S().laps = 3;
  game::CreateHudItemC(hud_);
  // The last lap equals the best lap here, which is what turns row 0 red when lap 0 ends.
  P0().lapClock = Time(0, 12, 345);
  P0().lastLap = Time(1, 2, 3);
  P0().bestLap = Time(1, 2, 3);
  // A lap index of -1 is lap 0.
  P0().laps = -1;
  game::UpdateHudItemC(hud_);
  EXPECT_EQ(Shown(kListRow0), Digits(0, 12, 345));
  EXPECT_EQ(H()->lastLapRow, 0);
  // Lap 0 to 1: row 0 the lap finished, marked as the best; row 1 running.
  P0().laps = 1;
  P0().lapClock = Time(0, 0, 50);
  game::UpdateHudItemC(hud_);
  EXPECT_EQ(Shown(kListRow0), Digits(1, 2, 3));
  EXPECT_EQ(Colour(kListRow0), (std::array<float, 4>{1, 0, 0, 1}));
  EXPECT_EQ(Shown(kListRow1), Digits(0, 0, 50));
  EXPECT_EQ(Colour(kListRow1), (std::array<float, 4>{1, 1, 1, 1}));
  // The next frame rewrites row 1 only.
  P0().lastLap = Time(5, 5, 5);
  // The last lap is now 5:05.005, but the lap index has not changed, so row 0 must keep 1:02.003.
  P0().lapClock = Time(0, 1, 0);
  game::UpdateHudItemC(hud_);
  EXPECT_EQ(Shown(kListRow0), Digits(1, 2, 3));
  EXPECT_EQ(Shown(kListRow1), Digits(0, 1, 0));
  // Lap 1 to 2 with a lap that is not the best: no marking of row 1.
  P0().laps = 2;
  P0().lastLap = Time(1, 3, 0);
  game::UpdateHudItemC(hud_);
  EXPECT_EQ(Shown(kListRow1), Digits(1, 3, 0));
  EXPECT_EQ(Colour(kListRow0), (std::array<float, 4>{1, 0, 0, 1}));
  // Lap 4 and on: only the lap is remembered.
  const auto before = WidgetEntryBytes();
  // The index jumps from 2 to 4, past the three rows. Not even row 2, the one just left, gets its
  // final time.
  P0().laps = 4;
  game::UpdateHudItemC(hud_);
  EXPECT_EQ(WidgetEntryBytes(), before);
  EXPECT_EQ(H()->lastLapRow, 4);
}

TEST_F(HudItemsTest, TheTimeDisplayShowsTimesBelowFiveMinutesAndNothingInTheTwoPlayerGame) {
  game::CreateHudItemD(hud_);
  // Times count three units to the millisecond, so five minutes are 300000 * 3 = 900000. The value
  // 899999 is the last one shown and truncates to 4:59.999, while a negative time shows as zeros.
  const struct {
    int32_t mode, time;
    std::vector<int32_t> digits;  // empty: the display stays hidden and unwritten
  } cases[] = {
      {0, 899999, Digits(4, 59, 999)},
      {0, 900000, {}},
      {0, -3000, Digits(0, 0, 0)},
      {3, Time(0, 10, 0), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    // Hide the display and fill it with 9:09.009 before each case, so a result left by the
    // previous case cannot pass and an unwritten display can be recognised.
    game::SetSwitchedTimeVisible(H()->itemD, 0);
    game::SetSwitchedTimeDigits(H()->itemD, Time(9, 9, 9));
    S().header.raceKind = c.mode;
    S().timeLeft = c.time;
    game::UpdateHudItemD(hud_);
    if (c.digits.empty()) {
      EXPECT_EQ(Shown(kTimeFirst), Digits(9, 9, 9));
      EXPECT_EQ(Visible(kTimeLabel), 0u);
    } else {
      EXPECT_EQ(Shown(kTimeFirst), c.digits);
      EXPECT_EQ(Visible(kTimeLabel), 1u);
      EXPECT_EQ(VisibleFlags(kTimeFirst, 9), std::vector<uint32_t>(9, 1));
    }
  }
}

TEST_F(HudItemsTest, TheEntrantListFeedsOnlyTheCarsInTheRaceInTheirOrder) {
  for (const int32_t grade : {4, 5, 6}) {
    SCOPED_TRACE(grade);
    // Grade 5 alone of these three creates the list with tracking off. The release in each round
    // clears the member before the next creation.
    S().header.grade = grade;
    game::CreateEntrantListItem(hud_);
    auto board = Item<game::RaceBoard>(H()->entrantList);
    EXPECT_EQ(board->classTable, game::kEntrantListClassTable);
    EXPECT_EQ(board->element, main_);
    EXPECT_EQ(board->entryTable[0], kEntrantsFirst);
    EXPECT_EQ(board->trackingOff, grade == 5 ? 1u : 0u);
    game::ReleaseEntrantList(hud_);
    EXPECT_EQ(H()->entrantList, 0u);
  }
  S().header.grade = 0;
  game::CreateEntrantListItem(hud_);
  const uint32_t table = Heap(16);
  WriteBE<uint32_t>(table, Car(1, 1, 7, 10.0f));
  WriteBE<uint32_t>(table + 4, 0);                       // an empty place
  WriteBE<uint32_t>(table + 8, Car(0, 2, 8, 20.0f));     // not in the race
  WriteBE<uint32_t>(table + 12, Car(1, 3, 9, 30.0f));
  S().managerWord780 = table;
  // This counts the places in the table, including the empty one and the car out of the race, so
  // the walk reaches the car in the fourth place.
  S().carCountB = 4;
  H()->viewedIndex = 1;
  game::UpdateEntrantList(hud_);
  auto board = Item<game::RaceBoard>(H()->entrantList);
  // Cars are packed without gaps: table places 0 and 3 become list places 0 and 1. The mode comes
  // from the car's word +944, the level from +960 and the values from +684 on.
  EXPECT_EQ(board->mode[0], 1);
  EXPECT_EQ(board->level[0], 7);
  EXPECT_EQ(board->values[0][3], 13.0f);
  EXPECT_EQ(board->mode[1], 3);
  EXPECT_EQ(board->level[1], 9);
  EXPECT_EQ(board->values[1][0], 30.0f);
  EXPECT_EQ(board->mode[2], 0);
  EXPECT_EQ(board->level[2], 0);
  // An empty table feeds nothing and still lays the list out.
  S().carCountB = 0;
  EXPECT_NO_FATAL_FAILURE(game::UpdateEntrantList(hud_));
}

TEST_F(HudItemsTest, PositionLapTotalAndLapCountShowTheRaceStateWords) {
  game::CreatePositionItem(hud_);
  // The place counts from 0 and is shown from 1, so 2 appears as 3.
  P0().place = 2;
  S().carCount = 12;
  game::UpdatePositionItem(hud_);
  // First number (entries 4 and 5 of the item): 3; second (2 and 3): 12.
  EXPECT_EQ(RowOf(kPositionFirst + 5), 3);
  EXPECT_EQ(RowOf(kPositionFirst + 2), 1);
  EXPECT_EQ(RowOf(kPositionFirst + 3), 2);

  // Creating the lap total item also keeps the target time in raceRecordCopy, which the lap count
  // item later compares with the current target. Updates must leave that copy alone, or a new
  // record could no longer be told from the old one.
  S().targetTotalTime = Time(0, 3, 0);
  game::CreateLapTotalItem(hud_);
  EXPECT_EQ(H()->raceRecordCopy, Time(0, 3, 0));
  // The copy is taken at creation only.
  S().targetTotalTime = Time(0, 2, 0);
  game::UpdateLapTotalItem(hud_);
  EXPECT_EQ(H()->raceRecordCopy, Time(0, 3, 0));
  EXPECT_EQ(Shown(kTotalFirst), Digits(0, 2, 0));
}

// Red needs three things together: progress 2, a target differing from the copy, and a race time
// equal to the target. The comparison uses raw units, not digits: 6 and 7 both show 2 as their
// last digit (6 / 3 and 7 / 3), yet only 6 matches the target of 6.
TEST_F(HudItemsTest, TheLapCountIsHighlightedOnlyAtTheEndWhenItMatchesANewRecordWord) {
  game::CreateLapCountItem(hud_);
  const struct {
    int32_t phase, copy, record, shown;
    bool red;
  } cases[] = {
      {2, 5, 6, 6, true},   // the race is over and the word changed since the start
      {2, 6, 6, 6, false},  // still the word kept at the start
      {1, 5, 6, 6, false},  // not over
      {2, 5, 6, 7, false},  // another number shown
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy);
    // A green of 0.5 belongs to neither outcome: highlighting sets it to 0, and without
    // highlighting it must remain untouched.
    for (int32_t i = 0; i < 9; ++i) W(kCountFirst + i)->green = 0.5f;
    S().raceProgress = c.phase;
    H()->raceRecordCopy = c.copy;
    S().targetTotalTime = c.record;
    P0().raceTime = c.shown;
    game::UpdateLapCountItem(hud_);
    EXPECT_EQ(RowOf(kCountFirst + 6), c.shown / 3 % 10);
    EXPECT_EQ(float(W(kCountFirst)->green), c.red ? 0.0f : 0.5f);
  }
}

TEST_F(HudItemsTest, ReleasesFreeEachMemberOnceAndClearIt) {
  game::CreateHudItemA(hud_);
  game::CreateHudItemB(hud_);
  game::CreateHudItemC(hud_);
  game::CreateHudItemD(hud_);
  game::CreatePositionItem(hud_);
  game::CreateLapTotalItem(hud_);
  game::CreateLapCountItem(hud_);
  game::CreateEntrantListItem(hud_);
  // Plain blocks stand in for items whose creators are not run here. They come from OperatorNew
  // because the releases return them to the heap.
  H()->lapPanel = console::OperatorNew(204);
  H()->lapTable = console::OperatorNew(44);
  H()->lapLines[1] = console::OperatorNew(16);
  H()->spriteSet = console::OperatorNew(116);
  // A wrong class table on purpose, so the check at the end can see that the destructor wrote the
  // right one.
  WriteBE<uint32_t>(H()->spriteSet, 0x12345678);
  // An empty layout: its destruction frees nothing of its own.
  H()->gaugeLayout = game::InitScreenLayout(console::OperatorNew(sizeof(game::ScreenLayout)));
  // Save the addresses now, since the releases clear the members that hold them.
  const uint32_t c = H()->itemC, set = H()->spriteSet, panel = H()->lapPanel, layout = H()->gaugeLayout;
  vk8test::LogCapture log;
  // The second round finds every member 0 and must do nothing; a second free of the same block is
  // what this guards against.
  for (int round = 0; round < 2; ++round) {
    game::ReleaseHudItemA(hud_);
    game::ReleaseHudItemB(hud_);
    game::ReleaseHudItemC(hud_);
    game::ReleaseHudItemD(hud_);
    game::ReleasePositionItem(hud_);
    game::ReleaseLapTotalItem(hud_);
    game::ReleaseLapCountItem(hud_);
    game::ReleaseEntrantList(hud_);
    game::ReleaseLapPanel(hud_);
    game::ReleaseHudSpriteSet(hud_);
    game::ReleaseGaugeLayout(hud_);
  }
  // Sweeps all words from itemA up to statusElement, so it also covers the lap table and lap line,
  // which have no release call of their own above. A member added in this range must be released
  // as well.
  for (uint32_t offset = offsetof(RaceHudBase, itemA); offset < offsetof(RaceHudBase, statusElement); offset += 4) {
    EXPECT_EQ(Member(offset), 0u) << offset;
  }
  for (const uint32_t block : {c, set, panel, layout}) EXPECT_EQ(console::HeapBytesFrom(block), 0u);
  // Each class's destructor put its own table back before the delete.
  EXPECT_EQ(ReadBE<uint32_t>(set), game::kMapWidgetClassTable);
  EXPECT_EQ(ReadBE<uint32_t>(c), game::kHudItemCClassTable);
  EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
