// The race board on the widget fixture (positions p name entries p): attach,
// the slot update's active period, least total, flash and marks, the slot
// view with its bars, status marks, shake and mark pulses, and the badge
// view. Mark step 1, status limits 2 and 3, bar scale 0.25, the pulse's gain
// and offset 0.5, the marks' gain 0.5, angles in degrees.
#include <cmath>
#include <cstring>
#include <numbers>

#include "console/random.h"
#include "game/support/system_imports.h"
#include "widget_fixture.h"

namespace {

using game::kRaceBoardRows;
using Flags = std::vector<uint32_t>;

// Tests drive a board in two halves: the update turns a slot's four values into flags, angles and
// totals, and the two views turn those into sprite entries. Some tests write the board's fields
// directly, to try one half without the other.
class RaceBoardTest : public vk8test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    WriteBE<float>(game::kBoardMarkStep, 1.0f);
    WriteBE<float>(game::kBoardSecondLimit, 2.0f);
    WriteBE<float>(game::kBoardThirdLimit, 3.0f);
    // A value of 1 fills a quarter of a bar, so a 16 pixel bar is full at 4.
    WriteBE<float>(game::kBoardBarScale, 0.25f);
    // The fake reads language_ at the time of the call, so a test can change the language before
    // attaching another board.
    fakes_.Add(game::kXGetLanguageAddress, [this](rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = language_; });
    for (int32_t p = 0; p < game::kBoardPositions; ++p) positions_.push_back(p);
  }
  uint32_t Attached(uint32_t tracking_off = 0) {
    const uint32_t b = NewWidget(sizeof(game::RaceBoard));
    EXPECT_EQ(game::AttachRaceBoard(b, wel_, tracking_off), 0);
    return b;
  }
  rex::GuestRef<game::RaceBoard> B(uint32_t b) { return rex::GuestRef<game::RaceBoard>(b); }
  // Mind the argument order: p3 follows p0 here, because it is the value that starts an active
  // period and the tests set it most often. The call below puts the four back in their own order.
  void Update(uint32_t b, int32_t slot, int32_t mode, int32_t level, float p0, float p3 = 0, float p1 = 0,
              float p2 = 0) {
    game::UpdateRaceBoardSlot(b, slot, mode, level, p0, p1, p2, p3);
  }
  // Copies the raw bytes, so a comparison also catches changes in fields that no test names.
  std::vector<uint8_t> BoardBytes(uint32_t b) const {
    const uint8_t* p = rex::GuestToHost(b);
    return std::vector<uint8_t>(p, p + sizeof(game::RaceBoard));
  }
  static float Pulse(int32_t angle) {
    // The fused multiply-add rounds once, and the tests compare the result exactly. Angle 0 gives
    // 0.5, 30 gives about 0.75 and 90 gives 1.
    return std::fmaf(std::sin(float(angle) * std::numbers::pi_v<float> / 180.0f), 0.5f, 0.5f);
  }
  // Corner 0 of every position relative to its base (20 p, 100).
  std::vector<std::array<float, 2>> Offsets() const {
    std::vector<std::array<float, 2>> offsets;
    for (int32_t p = 0; p < game::kBoardPositions; ++p) {
      // Entries start 20 pixels apart, so taking 20 p off x leaves only the movement: all zeros
      // means that nothing is displaced.
      offsets.push_back({float(W(p)->x[0]) - 20.0f * float(p), float(W(p)->y[0]) - 100.0f});
    }
    return offsets;
  }

  uint32_t language_ = 1;
};

TEST_F(RaceBoardTest, AttachingSetsTheFirstLookAndClearsEverySlot) {
  const struct {
    uint32_t system_language;
    int32_t label_row;
  } languages[] = {{1, game::kBoardEnglishLabelRow}, {3, game::kBoardOtherLabelRow}};
  for (const auto& l : languages) {
    language_ = l.system_language;
    // Drops the binds of the previous pass, so the count of one below belongs to this attach
    // alone.
    binds_.clear();
    const uint32_t b = NewWidget(sizeof(game::RaceBoard));
    // The filler makes sure that a zero found later was written by the attach and was not simply
    // there in fresh memory.
    std::memset(rex::GuestToHost(b + 52), 0xAB, sizeof(game::RaceBoard) - 52);
    EXPECT_EQ(game::AttachRaceBoard(b, wel_, 7), 0);
    ASSERT_EQ(binds_.size(), 1u);
    EXPECT_EQ(bound_element_, wel_);
    EXPECT_EQ(B(b)->trackingOff, 7u);
    EXPECT_EQ(Cell(0), Cell(kRaceBoardRows, game::kBoardStatusMarkRow));
    for (int32_t p = 1; p <= 3; ++p) EXPECT_EQ(Cell(p), Cell(kRaceBoardRows, game::kBoardBarRow)) << p;
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Cell(4 + i), Cell(kRaceBoardRows, i)) << i;
    EXPECT_EQ(Cell(9), Cell(kRaceBoardRows, l.label_row));
    // Shown at first are the status mark, the total bar in entry 2, entries 4 to 7 and the label
    // in entry 9. The bars in entries 1 and 3 and the badge entries 8 and 10 wait for a view.
    EXPECT_EQ(VisibleFlags(0, 11), (Flags{1, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0}));
    // The status mark is switched on but fully transparent until it flashes.
    EXPECT_EQ(float(W(0)->alpha), 0.0f);
    const auto bytes = BoardBytes(b);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 56, bytes.begin() + 1282), std::vector<uint8_t>(1282 - 56, 0));
    EXPECT_EQ(bytes[1282], 0xAB);  // past the last field
  }
}

TEST_F(RaceBoardTest, AnActivePeriodKeepsItsLeastTotalAndTrackingOffNeverStartsOne) {
  const uint32_t b = Attached();
  // Total S = 1 (p0), p3 the fourth value.
  const struct {
    float p3;
    uint8_t active;
    float least;
  } steps[] = {{2, 1, 3}, {1, 1, 2}, {5, 1, 2}, {0, 0, 0}, {4, 1, 5}};
  // The steps run in order on slot 3. With S = 1 the totals are 3, then 2, then 6, which does not
  // replace the 2. A p3 of 0 ends the period and clears the least total, so the next period starts
  // afresh at 5.
  for (const auto& s : steps) {
    Update(b, 3, 0, 0, 1.0f, s.p3);
    EXPECT_EQ(B(b)->active[3], s.active) << s.p3;
    EXPECT_EQ(B(b)->wasActive[3], s.active) << s.p3;
    EXPECT_EQ(float(B(b)->leastTotal[3]), s.least) << s.p3;
    EXPECT_EQ(float(B(b)->previous[3][3]), s.p3);
  }
  game::ShowRaceBoardSlot(b, 3);
  // An active slot shows the fourth status mark, whatever its sum.
  EXPECT_EQ(Cell(0), Cell(kRaceBoardRows, game::kBoardStatusMarkRow + 3));
  EXPECT_EQ(Visible(1), 1u);
  // The least-total bar: 5 x 0.25 of its 16 pixels and texels.
  EXPECT_EQ(float(W(1)->x[1]), 20.0f + 20.0f);
  // The texture span grows with the width, so the bar's picture is extended and not stretched.
  EXPECT_EQ(int32_t(W(1)->u[1]) - int32_t(W(1)->u[0]), 20);

  const uint32_t off = Attached(1);
  B(off)->leastTotal[3] = 5.0f;
  // The sum compared here is S = 1 without p3. A stored 5 is not below it and is cleared, while
  // the 0.5 set next is below it and stays.
  Update(off, 3, 0, 0, 1.0f, 9.0f);
  EXPECT_EQ(B(off)->active[3], 0);
  EXPECT_EQ(float(B(off)->leastTotal[3]), 0.0f);  // 5 is not below the sum
  B(off)->leastTotal[3] = 0.5f;
  Update(off, 3, 0, 0, 1.0f, 9.0f);
  EXPECT_EQ(float(B(off)->leastTotal[3]), 0.5f);
  game::ShowRaceBoardSlot(off, 3);
  EXPECT_NE(Cell(0), Cell(kRaceBoardRows, game::kBoardStatusMarkRow + 3));
}

TEST_F(RaceBoardTest, ModesOneAndTwoEndTheActivePeriodFlashAndShake) {
  for (const int32_t mode : {1, 2}) {
    const uint32_t b = Attached();
    // Below the mark step: no mark lights, the flash starts.
    Update(b, 0, 0, 0, 0.5f, 2.0f);
    ASSERT_EQ(B(b)->active[0], 1);
    ASSERT_EQ(B(b)->flashOn[0], 1);
    ASSERT_EQ(B(b)->flashAngle[0], 0);
    // The mode ends the period even though p3 is 9. The three other values add up to 0.875, still
    // under the mark step, so the flash goes on, now by 10 an update.
    Update(b, 0, mode, 2, 0.5f, 9.0f, 0.25f, 0.125f);
    EXPECT_EQ(B(b)->active[0], 0) << mode;
    EXPECT_EQ(float(B(b)->leastTotal[0]), 0.0f) << mode;
    EXPECT_EQ(B(b)->flashAngle[0], 10);
    Update(b, 0, mode, 2, 0.5f, 9.0f, 0.25f, 0.125f);
    EXPECT_EQ(B(b)->flashAngle[0], 20);

    console::srand(42);
    // Works out the shake the view will draw: for level 2 it is a random number modulo 6, less 4,
    // so from -4 to 1. Seeding again with 42 makes the view draw the same number.
    const int32_t j = console::rand() % 6 - 4;
    console::srand(42);
    game::ShowRaceBoardSlot(b, 0);
    EXPECT_EQ(Visible(3), 1u);
    EXPECT_EQ(Cell(0), Cell(kRaceBoardRows, game::kBoardStatusMarkRow + 1));
    // The level bar (bar row 3) shows p0 + p1 = 0.75, x 0.25 of 16 pixels.
    EXPECT_EQ(float(W(3)->x[1]) - float(W(3)->x[0]), 3.0f);
    EXPECT_EQ(Cell(3), Cell(kRaceBoardRows, game::kBoardBarRow + 3));
    // One shake moves all eleven positions together, and only vertically.
    EXPECT_EQ(Offsets(), (std::vector<std::array<float, 2>>(11, {0.0f, float(j)}))) << mode;
  }
}

TEST_F(RaceBoardTest, ALevelOfZeroInModeOneShakesNothing) {
  const uint32_t b = Attached();
  Update(b, 4, 1, 0, 0.5f);
  EXPECT_EQ(B(b)->flashOn[4], 0);  // no flash outside levels 1 to 3
  // Displaces one entry first, so that zero offsets afterwards show that the view put it back.
  game::OffsetEntryQuad(wel_, 2, 0, 7);
  console::srand(9);
  const int32_t first = console::rand();
  console::srand(9);
  game::ShowRaceBoardSlot(b, 4);
  EXPECT_EQ(Offsets(), (std::vector<std::array<float, 2>>(11, {0.0f, 0.0f})));
  EXPECT_EQ(Visible(3), 0u);  // the level bar is left hidden
  // Getting the first number of the seed proves that the view drew none from the shared random
  // sequence.
  EXPECT_EQ(console::rand(), first);
}

TEST_F(RaceBoardTest, MarksLightWhenTheSumPassesTheirThresholdsForNineUpdates) {
  const struct {
    float from, to;
    std::array<uint8_t, 3> lit;
  } cases[] = {{0.9f, 1.1f, {1, 0, 0}}, {0.9f, 3.1f, {1, 1, 1}}, {1.5f, 2.5f, {0, 1, 0}}, {3.1f, 0.9f, {0, 0, 0}}};
  // With these constants the marks' thresholds lie at 1, 2 and 3. Going from 1.5 to 2.5 passes
  // only the second, and a falling sum lights none.
  for (const auto& c : cases) {
    const uint32_t b = Attached();
    // Sets the earlier sum directly, so a single update makes the crossing.
    B(b)->previous[1][0] = c.from;
    Update(b, 1, 0, 0, c.to);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(B(b)->markFlags[1][i], c.lit[i]) << c.from << " -> " << c.to << " mark " << i;
      // The update that lights a mark also takes its first step of 20.
      EXPECT_EQ(B(b)->markAngles[1][i], c.lit[i] != 0 ? 20 : 0);
    }
  }
  const uint32_t b = Attached();
  Update(b, 1, 0, 0, 0.9f);
  EXPECT_EQ(B(b)->markFlags[1][0], 0);
  // Nine steps of 20 reach 180, which is still allowed. The tenth would make 200, so the mark goes
  // out, and the unchanged sum of 1.1 does not light it again.
  for (int32_t n = 1; n <= 9; ++n) {
    Update(b, 1, 0, 0, 1.1f);
    EXPECT_EQ(B(b)->markAngles[1][0], 20 * n) << n;
    EXPECT_EQ(B(b)->markFlags[1][0], 1);
  }
  Update(b, 1, 0, 0, 1.1f);
  EXPECT_EQ(B(b)->markAngles[1][0], 0);
  EXPECT_EQ(B(b)->markFlags[1][0], 0);
}

TEST_F(RaceBoardTest, TheFlashCountsAndResetsPast180) {
  const uint32_t b = Attached();
  // Below the mark step and not active: on, then 2 a step.
  Update(b, 5, 0, 0, 0.5f);
  EXPECT_EQ(B(b)->flashOn[5], 1);
  EXPECT_EQ(B(b)->flashAngle[5], 0);
  // The first update only switched the flash on at angle 0, so these 90 steps of 2 end exactly on
  // 180.
  for (int32_t n = 1; n <= 90; ++n) Update(b, 5, 0, 0, 0.5f);
  EXPECT_EQ(B(b)->flashAngle[5], 180);  // not above 180: kept
  Update(b, 5, 0, 0, 0.5f);
  EXPECT_EQ(B(b)->flashAngle[5], 0);
  // Active: 20 a step.
  Update(b, 5, 0, 0, 0.5f, 1.0f);
  EXPECT_EQ(B(b)->flashAngle[5], 20);
  // Above the step and not active: off; an angle left grows by 10 until past
  // 180, then 0.
  B(b)->flashAngle[5] = 175;
  Update(b, 5, 0, 0, 1.5f);
  EXPECT_EQ(B(b)->flashOn[5], 0);
  // With the flash off, the limit is tested before the step: 175 may still become 185, and the
  // following update clears it.
  EXPECT_EQ(B(b)->flashAngle[5], 185);
  Update(b, 5, 0, 0, 1.5f);
  EXPECT_EQ(B(b)->flashAngle[5], 0);
  Update(b, 5, 0, 0, 1.5f);
  EXPECT_EQ(B(b)->flashAngle[5], 0);
}

TEST_F(RaceBoardTest, TheSlotViewPicksItsStatusMarkAndPulsesItsAlpha) {
  const struct {
    float sum;
    int32_t row;  // status mark row, -1: unchanged
  } cases[] = {{1.0f, 0}, {1.5f, 0}, {2.0f, 1}, {2.9f, 1}, {0.5f, 2}, {3.0f, 2}, {3.5f, -1}};
  // From 1 up to 2 the sum picks mark 0 and from 2 up to 3 mark 1. A sum of 0.5 and one of exactly
  // 3 share mark 2, and 3.5 leaves the old cell alone.
  for (const auto& c : cases) {
    const uint32_t b = Attached();
    B(b)->values[6][0] = c.sum;
    B(b)->flashOn[6] = 1;
    B(b)->flashAngle[6] = 90;
    // Gives the entry a cell from another table, so that the unchanged case can be told from a
    // freshly chosen mark.
    game::SetElementRect(wel_, 0, game::kIndicatorRows.address);
    game::ShowRaceBoardSlot(b, 6);
    EXPECT_EQ(Cell(0), c.row < 0 ? Cell(game::kIndicatorRows, 0) : Cell(kRaceBoardRows, 11 + c.row)) << c.sum;
    EXPECT_EQ(float(W(0)->alpha), Pulse(90));
    EXPECT_EQ(Visible(3), 0u);
    // The total bar: S x 0.25 of 16 pixels.
    EXPECT_FLOAT_EQ(float(W(2)->x[1]) - float(W(2)->x[0]), 16.0f * (c.sum * 0.25f)) << c.sum;
  }
  const uint32_t b = Attached();
  B(b)->flashAngle[6] = 30;  // flash off, angle left
  game::ShowRaceBoardSlot(b, 6);
  EXPECT_EQ(float(W(0)->alpha), Pulse(30));
  B(b)->flashAngle[6] = 0;
  game::ShowRaceBoardSlot(b, 6);
  // At angle 0 with the flash off the alpha is 0, not the 0.5 that the pulse formula would give.
  EXPECT_EQ(float(W(0)->alpha), 0.0f);
  EXPECT_EQ(Visible(1), 0u);
}

TEST_F(RaceBoardTest, FlashingMarksScaleAboutTheirCentreAndReturnOnce) {
  const uint32_t b = Attached();
  // Mark 0 (entry 5): base (100, 100) to (116, 120), centre (108, 110).
  B(b)->markAngles[2][0] = 90;
  game::ShowRaceBoardSlot(b, 2);
  using Corners = std::vector<std::array<float, 2>>;
  auto quad = [&](int32_t i) {
    Corners corners;
    for (int k = 0; k < 4; ++k) corners.push_back({float(W(i)->x[k]), float(W(i)->y[k])});
    return corners;
  };
  // At 90 degrees the sine is 1 and the gain 0.5, so the mark is 1.5 times its size: the half
  // width goes from 8 to 12 and the half height from 10 to 15.
  EXPECT_EQ(quad(5), (Corners{{96, 95}, {120, 95}, {120, 125}, {96, 125}}));
  // The board remembers the angle it last showed for each mark. That is how the view can tell a
  // mark that has just come back to 0, which needs a rebuild, from one already at rest.
  EXPECT_EQ(B(b)->shownMarkAngles[0], 90);
  // Back at 0: rebuilt at base size once, then left alone.
  B(b)->markAngles[2][0] = 0;
  game::ShowRaceBoardSlot(b, 2);
  EXPECT_EQ(quad(5), (Corners{{100, 100}, {116, 100}, {116, 120}, {100, 120}}));
  EXPECT_EQ(B(b)->shownMarkAngles[0], 0);
  // A mark left at 0 is not rebuilt: a wider quad keeps its width.
  game::SetEntryQuadFloats(wel_, 5, 100, 100, 130, 100, 130, 120, 100, 120);
  game::ShowRaceBoardSlot(b, 2);
  EXPECT_EQ(quad(5)[1], (std::array<float, 2>{130, 100}));
}

TEST_F(RaceBoardTest, TheBadgeViewShowsLevelsOneToThreeAndResetsOtherwise) {
  const uint32_t b = Attached();
  for (const int32_t level : {0, 4}) {
    // The badge angle is a global word outside the board, so each pass has to set it anew.
    WriteBE<int32_t>(game::kBadgeAngle, 50);
    B(b)->level[7] = level;
    // Moves the badge entry away, to show that an unused level also restores the positions.
    game::OffsetEntryQuad(wel_, 8, 0, 9);
    game::ShowRaceBoardBadge(b, 7);
    EXPECT_EQ(VisibleFlags(0, 11), Flags(11, 0)) << level;
    EXPECT_EQ(ReadBE<int32_t>(game::kBadgeAngle), 0);
    EXPECT_EQ(Offsets(), (std::vector<std::array<float, 2>>(11, {0.0f, 0.0f})));
  }
  for (const int32_t level : {1, 2, 3}) {
    WriteBE<int32_t>(game::kBadgeAngle, 20);
    B(b)->level[7] = level;
    console::srand(3);
    // The shake grows with the level: -2 to 0 at level 1, -4 to 1 at level 2 and -6 to 2 at level
    // 3.
    const int32_t j = console::rand() % (3 * level) - 2 * level;
    console::srand(3);
    game::ShowRaceBoardBadge(b, 7);
    EXPECT_EQ(VisibleFlags(0, 11), (Flags{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1})) << level;
    EXPECT_EQ(Cell(10), Cell(kRaceBoardRows, level));
    // The badge cells run against the level: level 3 takes the first row and level 1 the third.
    EXPECT_EQ(Cell(8), Cell(kRaceBoardRows, game::kBoardBadgeRow + 3 - level));
    // The angle steps by 10 before it is used, so the alpha checked next belongs to 30 and not to
    // 20.
    EXPECT_EQ(ReadBE<int32_t>(game::kBadgeAngle), 30);
    EXPECT_EQ(float(W(8)->alpha), Pulse(30));
    EXPECT_EQ(Offsets(), (std::vector<std::array<float, 2>>(11, {0.0f, float(j)}))) << level;
  }
  WriteBE<int32_t>(game::kBadgeAngle, 175);
  game::ShowRaceBoardBadge(b, 7);
  // 175 + 10 is past 180, so the angle wraps to 0 within the same call. The badge, still at level
  // 3 from the loop, is then drawn at alpha 0.5.
  EXPECT_EQ(ReadBE<int32_t>(game::kBadgeAngle), 0);
  EXPECT_EQ(float(W(8)->alpha), Pulse(0));
}

TEST_F(RaceBoardTest, SlotsOutsideTheBoardChangeNothing) {
  const uint32_t b = Attached();
  const auto board = BoardBytes(b);
  const auto entries = WidgetEntryBytes();
  WriteBE<int32_t>(game::kBadgeAngle, 40);
  // Tries a negative slot, 17 and a far larger one. Each call must return before it touches the
  // board, the entries or the shared badge angle.
  for (const int32_t slot : {-1, 17, 1000}) {
    Update(b, slot, 1, 2, 5.0f, 5.0f);
    game::ShowRaceBoardSlot(b, slot);
    game::ShowRaceBoardBadge(b, slot);
  }
  EXPECT_EQ(BoardBytes(b), board);
  EXPECT_EQ(WidgetEntryBytes(), entries);
  EXPECT_EQ(ReadBE<int32_t>(game::kBadgeAngle), 40);
}

}  // namespace
