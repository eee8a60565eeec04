// The two-player race HUD: the five per-player item pairs (badge, place,
// lap, text line, meter) bound by each player's own names and fed from that
// player's record, the two cars' markers ordered by place, the one-view lap
// time list, and the class's reset, paused update and release.
#include <limits>

#include "console/heap.h"
#include "game/hud/two_player_race_hud.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "race_hud_fixture.h"
#include "table_blocks.h"

namespace {

using game::RaceHudBase;

class TwoPlayerRaceHudTest : public vk8test::RaceHudTest {
 protected:
  // Each player's groups on the main element (player 1 = index 0).
  static constexpr int32_t kBadge[2] = {0, 1};
  static constexpr int32_t kPlace[2] = {2, 6};  // four entries each
  static constexpr int32_t kLap[2] = {10, 12};  // two entries each
  static constexpr int32_t kMeter[2] = {14, 26};  // twelve entries each
  static constexpr int32_t kTextFirst = 38;       // both text lines (out of the others' way)

  void SetUp() override {
    RaceHudTest::SetUp();
    Claim(game::kPlayerItemNamesFirst, game::kPlayerItemNamesEnd - game::kPlayerItemNamesFirst);
    for (const uint32_t table : game::kPlayerItemClassTables) Claim(table, 8);
    game::WritePlayerItemClassTables();
    game::WritePlayerItemNames();
    Claim(game::kPlayerMeterLatches, 2);
    Claim(game::kGaugeBlinkFlag, 2);
    WriteBE<float>(game::kSpeedFactor, 1.0f);
    WriteBE<float>(game::kSpeedFactorAlternative, 2.0f);
    game::ReleaseElementEntries(main_);
    names_ = HeapCopy(vk8test::NamedEntryBlock({{"BADGE1", kBadge[0], 1},
                                                {"BADGE2", kBadge[1], 1},
                                                {"PLACE1", kPlace[0], 4},
                                                {"PLACE2", kPlace[1], 4},
                                                {"PLAP1", kLap[0], 2},
                                                {"PLAP2", kLap[1], 2},
                                                {"METER", kMeter[0], 12},
                                                {"METER2", kMeter[1], 12},
                                                {"PTEXT1", kTextFirst, 1},
                                                {"PTEXT2", kTextFirst, 1}}));
    ASSERT_EQ(game::BindElementData(main_, names_.address, names_.size), 0);
    hud_ = Heap(sizeof(game::TwoPlayerRaceHud));
    game::ConstructRaceHudBase(hud_);
    main_ = game::HudMainElement(hud_);
    game::InitElementSpriteList(main_, widget_entries_, kWidgetEntries, texture_table_);
    ASSERT_EQ(game::BindElementData(main_, names_.address, names_.size), 0);
    T()->firstRecord = state_ + 824;
    T()->secondRecord = state_ + 1076;
    for (int i = 0; i < 2; ++i) {
      cars_[i] = Heap(4096 + 16);
      S().players[i].car = cars_[i];
    }
  }
  void TearDown() override {
    game::ReleasePlayerBadgeItems(hud_);
    game::ReleasePlayerPositionItems(hud_);
    game::ReleasePlayerLapItems(hud_);
    game::ReleasePlayerTextItems(hud_);
    game::ReleasePlayerMeterItems(hud_);
    RaceHudTest::TearDown();
  }
  rex::GuestRef<game::TwoPlayerRaceHud> T() const { return rex::GuestRef<game::TwoPlayerRaceHud>(hud_); }
  uint32_t PairItem(int k, int i) const { return H()->pairItems[2 * k + i]; }
  void Ticks(int32_t t) { H()->clock.ticks = t; }

  HeapBlock names_{};
  uint32_t cars_[2] = {};
};

TEST_F(TwoPlayerRaceHudTest, EachPlayersItemsBindByHisOwnNames) {
  game::CreatePlayerBadgeItems(hud_);
  game::CreatePlayerPositionItems(hud_);
  game::CreatePlayerLapItems(hud_);
  game::CreatePlayerMeterItems(hud_);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto badge = Item<game::PlayerBadgeItem>(PairItem(0, i));
    EXPECT_EQ(badge->classTable, game::kPlayerBadgeClassTable);
    EXPECT_EQ(badge->element, main_);
    EXPECT_EQ(badge->player, i);
    EXPECT_EQ(badge->entry, kBadge[i]);
    auto place = Item<game::PlayerPositionItem>(PairItem(1, i));
    EXPECT_EQ(place->player, i);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(place->entries[k], kPlace[i] + k);
    auto lap = Item<game::PlayerLapItem>(PairItem(2, i));
    EXPECT_EQ(lap->entries[0], kLap[i]);
    EXPECT_EQ(lap->entries[1], kLap[i] + 1);
    auto meter = Item<game::MeterItem>(PairItem(4, i));
    EXPECT_EQ(meter->side, i);
    EXPECT_EQ(meter->colourEntry, kMeter[i]);
  }
  // The badge's first look is the fixed row.
  EXPECT_EQ(RowOf(kBadge[0]), kFixedRow);
  // Releasing twice frees once and clears the members.
  const uint32_t badge = PairItem(0, 1);
  game::ReleasePlayerBadgeItems(hud_);
  EXPECT_EQ(console::HeapBytesFrom(badge), 0u);
  EXPECT_EQ(PairItem(0, 0), 0u);
  EXPECT_EQ(PairItem(0, 1), 0u);
  game::ReleasePlayerBadgeItems(hud_);
}

// The badge: the end-of-race picture (3 leading, 4 not), else the blink
// picture while the hold word is set, shown on bit 4 of ticks / 50 being 0;
// ticks / 50 is taken toward zero (-849 gives -16, bit 4 set: hidden).
TEST_F(TwoPlayerRaceHudTest, TheBadgeShowsTheEndPictureOrBlinksWhileHeld) {
  game::CreatePlayerBadgeItems(hud_);
  const struct {
    int32_t phase, place0, hold0, ticks;
    int32_t row0, row1;
    uint32_t shown0, shown1;
  } cases[] = {
      {2, 0, 0, 0, 3, 4, 1, 1},     // over, first player leading
      {2, 1, 1, 900, 4, 3, 1, 1},   // over, the second leading: the hold does not matter
      {0, 0, 1, 799, 1, -1, 1, 0},  // held, frame 15: shown; the other not held: hidden
      {0, 0, 1, 800, 1, -1, 0, 0},  // frame 16: bit 4 set
      {0, 0, 1, -1, 1, -1, 1, 0},   // -1 / 50 = 0
      {0, 0, 1, -849, 1, -1, 0, 0}, // -16, not -17
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticks);
    S().raceProgress = c.phase;
    S().players[0].place = c.place0;
    S().players[1].place = c.place0 == 0 ? 1 : 0;
    S().players[0].holdFlag = c.hold0;
    S().players[1].holdFlag = 0;
    Ticks(c.ticks);
    game::UpdatePlayerBadgeItems(hud_);
    if (c.row0 >= 0) {
      EXPECT_EQ(Cell(kBadge[0]), Cell(game::kIconRows, c.row0));
    }
    if (c.row1 >= 0) {
      EXPECT_EQ(Cell(kBadge[1]), Cell(game::kIconRows, c.row1));
    }
    EXPECT_EQ(Visible(kBadge[0]), c.shown0);
    EXPECT_EQ(Visible(kBadge[1]), c.shown1);
  }
}

TEST_F(TwoPlayerRaceHudTest, PlacesAndLapsShowEachPlayersOwnFigures) {
  game::CreatePlayerPositionItems(hud_);
  game::CreatePlayerLapItems(hud_);
  S().carCount = 2;
  S().laps = 3;
  S().players[0].place = 0;  // 1 of 2: the stand-alone 1
  S().players[1].place = 1;  // 2 of 2
  S().players[0].laps = 0;   // lap 1
  S().players[1].laps = 3;   // finished: lap 4 shows the race's 3
  game::UpdatePlayerPositionItems(hud_);
  game::UpdatePlayerLapItems(hud_);
  EXPECT_EQ(Cell(kPlace[0] + 3), Cell(game::kFirstNumberRows, 10));
  EXPECT_EQ(Cell(kPlace[1] + 3), Cell(game::kFirstNumberRows, 2));
  EXPECT_EQ(Cell(kPlace[0] + 2), Cell(game::kSecondNumberRows, 2));
  EXPECT_EQ(Cell(kPlace[1] + 2), Cell(game::kSecondNumberRows, 2));
  EXPECT_EQ(Cell(kLap[0] + 1), Cell(game::kFirstNumberRows, 1));
  EXPECT_EQ(Cell(kLap[1] + 1), Cell(game::kFirstNumberRows, 3));
}

TEST_F(TwoPlayerRaceHudTest, EachMeterShowsItsPlayersSpeedGearAndLatchedMarker) {
  // An empty data registry: no car record, so the needles stay.
  PrepareDataRegistry();
  // The second car shifts by hand: its transmission picture is the manual one.
  WriteBE<int32_t>(cars_[1] + 0xFD8, 1);
  S().players[1].setupWord884 = 1;  // the second unit: factor 2, unit picture 3
  game::CreatePlayerMeterItems(hud_);
  // The meter binds its colour at e, speed digits at e + 5, gear at e + 8,
  // marker at e + 9, unit and transmission pictures at e + 10 and e + 11.
  EXPECT_EQ(Cell(kMeter[0] + 10), Cell(game::kIndicatorRows, 2));
  EXPECT_EQ(Cell(kMeter[1] + 10), Cell(game::kIndicatorRows, 3));
  EXPECT_EQ(Cell(kMeter[0] + 11), Cell(game::kIndicatorRows, 0));  // automatic (flag 1)
  EXPECT_EQ(Cell(kMeter[1] + 11), Cell(game::kIndicatorRows, 1));
  S().players[0].speed = 123.9f;
  S().players[1].speed = 61.5f;  // x 2 = 123
  S().players[0].gear = 4;
  S().players[1].gear = 12;
  game::UpdatePlayerMeterItems(hud_);
  EXPECT_EQ(RowsFrom(kMeter[0] + 5, 3), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(RowsFrom(kMeter[1] + 5, 3), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(RowOf(kMeter[0] + 8), 4);
  EXPECT_EQ(RowOf(kMeter[1] + 8), 2);
  // Not a number: the most negative word, which shows zeros.
  S().players[0].speed = std::numeric_limits<float>::quiet_NaN();
  game::UpdatePlayerMeterItems(hud_);
  EXPECT_EQ(RowsFrom(kMeter[0] + 5, 3), (std::vector<int32_t>{0, 0, 0}));

  // The marker: the first player's flag set at frame 8 (bit 3 set) shows at
  // once, then blinks; the second player's latch is his own.
  WriteBE<uint32_t>(cars_[0] + 704, 1);
  std::vector<uint32_t> shown;
  for (int32_t f = 8; f < 17; ++f) {
    Ticks(50 * f);
    game::UpdatePlayerMeterItems(hud_);
    shown.push_back(Visible(kMeter[0] + 9));
  }
  EXPECT_EQ(shown, (std::vector<uint32_t>{1, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(ReadBE<uint8_t>(game::kPlayerMeterLatches), 1);
  EXPECT_EQ(ReadBE<uint8_t>(game::kPlayerMeterLatches + 1), 0);
  EXPECT_EQ(Visible(kMeter[1] + 9), 0u);
  WriteBE<uint32_t>(cars_[0] + 704, 0);
  game::UpdatePlayerMeterItems(hud_);
  EXPECT_EQ(Visible(kMeter[0] + 9), 0u);
  EXPECT_EQ(ReadBE<uint8_t>(game::kPlayerMeterLatches), 0);
}

TEST_F(TwoPlayerRaceHudTest, TheLeaderTakesMarkerSlotOneAndEqualPlacesGiveItTheSecondPlayer) {
  UseMarkerSpriteSet();
  const struct {
    int32_t p0, p1;
    int32_t slot_of_first;
  } cases[] = {{0, 1, 1}, {1, 0, 2}, {1, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.p0 * 10 + c.p1);
    S().players[0].place = c.p0;
    S().players[1].place = c.p1;
    EXPECT_EQ(game::LayOutTwoPlayerRaceHud(hud_), 0);
    const int32_t first = 20 + c.slot_of_first, second = 20 + 3 - c.slot_of_first;
    // Player i's look is i + 1, shown.
    EXPECT_EQ(Cell(first), Cell(game::kMarkerRows, 1));
    EXPECT_EQ(Cell(second), Cell(game::kMarkerRows, 2));
    EXPECT_EQ(Visible(first), 1u);
    EXPECT_EQ(Visible(second), 1u);
  }
  H()->spriteSet = 0;
}

// The one-view lap time list: laps before the current one from the viewed
// player's split table (the cumulative time at the last split, less the lap
// before's), the current lap's running time, later laps -1. The viewed car
// is the first player's or else (also a car of neither) the second's.
TEST_F(TwoPlayerRaceHudTest, TheLapTimeListFollowsTheViewedPlayersSplitTable) {
  // The list's own names (the fixture's rows) in place of the players'.
  game::ReleaseElementEntries(main_);
  const HeapBlock list_names = HeapCopy(vk8test::NamedEntryBlock(
      {{"LAPLIST", kListHeading, 1}, {"LAPROW1", kListRow0, 9}, {"LAPROW2", kListRow1, 9}, {"LAPROW3", kListRow2, 9}}));
  ASSERT_EQ(game::BindElementData(main_, list_names.address, list_names.size), 0);
  game::CreateHudItemC(hud_);
  S().laps = 3;
  const uint32_t buffer = Heap(sizeof(game::RaceStateBuffer));
  S().buffer = buffer;
  auto b = Item<game::RaceStateBuffer>(buffer);
  b->splitCount = 2;
  // Player p's end of lap k at split 1 (the last of two).
  b->splitTables[0][0][1] = Time(0, 30, 0);
  b->splitTables[0][1][1] = Time(1, 2, 500);
  b->splitTables[1][0][1] = Time(0, 40, 0);
  S().players[0].laps = 2;
  S().players[0].lapClock = Time(0, 5, 0);
  S().players[1].laps = 1;
  S().players[1].lapClock = Time(0, 7, 0);
  const struct {
    uint32_t viewed;
    std::vector<int32_t> row0, row1, row2;
  } cases[] = {
      {cars_[0], Digits(0, 30, 0), Digits(0, 32, 500), Digits(0, 5, 0)},
      {cars_[1], Digits(0, 40, 0), Digits(0, 7, 0), std::vector<int32_t>(7, 13)},
      {0x1234, Digits(0, 40, 0), Digits(0, 7, 0), std::vector<int32_t>(7, 13)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.viewed);
    H()->viewedCar = c.viewed;
    game::UpdateLapTimeList(hud_);
    EXPECT_EQ(Shown(kListRow0), c.row0);
    EXPECT_EQ(Shown(kListRow1), c.row1);
    EXPECT_EQ(Shown(kListRow2), c.row2);
  }
}

using TwoPlayerRaceHudClassTest = vk8test::RaceHudClassTest<TwoPlayerRaceHudTest, game::kTwoPlayerRaceHudClassTable>;

TEST_F(TwoPlayerRaceHudClassTest, TheResetBuildsTheViewWordsSetAndTheReleaseFreesItWhateverTheWordSaysThen) {
  for (const int32_t view : {0, 1}) {
    SCOPED_TRACE(view);
    S().presetRun = view;
    EXPECT_EQ(game::ResetTwoPlayerRaceHud(hud_), 0);
    EXPECT_EQ(T()->firstRecord, state_ + 824);
    EXPECT_EQ(T()->secondRecord, state_ + 1076);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(H()->pairItems[k] != 0, view == 0) << k;
    EXPECT_EQ(H()->statusElement != 0, view != 0);
    EXPECT_EQ(H()->positionItem != 0, view != 0);
    const std::vector<uint32_t> made = MadeMembers();
    // The view word changes before the release.
    S().presetRun = 1 - view;
    EXPECT_EQ(game::ReleaseTwoPlayerRaceHud(hud_), 0);
    for (const uint32_t block : made) EXPECT_EQ(console::HeapBytesFrom(block), 0u) << block;
    for (int k = 0; k < 10; ++k) EXPECT_EQ(H()->pairItems[k], 0u) << k;
    EXPECT_EQ(H()->statusElement, 0u);
  }
}

TEST_F(TwoPlayerRaceHudClassTest, ThePausedUpdateStepsNothingAndTheDrawStillRuns) {
  game::ResetTwoPlayerRaceHud(hud_);
  const uint32_t game_object = Heap(64);
  WriteBE<uint32_t>(game::kGameObjectPointer, game_object);
  WriteBE<uint8_t>(game_object + 15, 1);
  // The set-up rebuilt the main element from the (empty) HUD data: the
  // meter marker's latch shows whether the items were stepped.
  WriteBE<uint32_t>(cars_[0] + 704, 1);
  const int32_t ticks = H()->clock.ticks;
  const auto before = WidgetEntryBytes();
  EXPECT_EQ(game::UpdateTwoPlayerRaceHud(hud_), 0);
  EXPECT_EQ(H()->clock.ticks, ticks);
  EXPECT_EQ(WidgetEntryBytes(), before);
  EXPECT_EQ(game::DrawTwoPlayerRaceHud(hud_), 0);
  EXPECT_EQ(ReadBE<uint8_t>(game::kPlayerMeterLatches), 0);
  WriteBE<uint8_t>(game_object + 15, 0);
  EXPECT_EQ(game::UpdateTwoPlayerRaceHud(hud_), 0);
  EXPECT_EQ(H()->clock.ticks, ticks + 50);
  EXPECT_EQ(ReadBE<uint8_t>(game::kPlayerMeterLatches), 1);
  game::ReleaseTwoPlayerRaceHud(hud_);
}

}  // namespace
