// The widget attach routines on the widget fixture (the binding routine
// gives positions p entries 10 + p): class words stored before the binding,
// and each class's first look.
#include <algorithm>

#include "game/support/system_imports.h"
#include "widget_fixture.h"

namespace {

using game::kCountRows;
using game::kFirstNumberRows;
using game::kIndicatorRows;
using game::kSecondNumberRows;
using game::kThirdDigitRows;
using game::kWidgetRowsA;
using game::kWidgetRowsB;
using Flags = std::vector<uint32_t>;

// Each test gets a fresh fixture, so positions_ starts empty here. The binding routine set up by
// the base reads the list only when an attach calls it, so a test may replace or resize it at any
// point before the attach under test.
class WidgetAttachTest : public vk8test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    for (int32_t p = 0; p < 11; ++p) positions_.push_back(10 + p);
  }
  // The entry a position names under the default list: position 4 is entry 14. Tests that replace
  // positions_ with other numbers use entry numbers directly.
  static int32_t E(int32_t position) { return 10 + position; }
};

// The third argument of each attach must already be in the widget when the class's binding routine
// runs. The fake routine reads the word at word_offset_ during the call, which catches an attach
// that stores it only afterwards.
TEST_F(WidgetAttachTest, ClassWordsAreStoredBeforeTheBinding) {
  fakes_.Add(game::kXGetLanguageAddress, [](rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 1; });
  const struct {
    int32_t (*attach)(uint32_t, uint32_t, uint32_t);
    uint32_t offset;
  } routines[] = {{&game::AttachFixedRectWidget, 12}, {&game::AttachHiddenEntryWidget, 12},
                  {&game::AttachDigitPairWidget, 24}, {&game::AttachTwoRectWidget, 16},
                  {&game::AttachNumberBarWidget, 40}, {&game::AttachPlayerRaceBoard, 1284}};
  for (const auto& r : routines) {
    // Cleared for each routine, so that a size of 1 below means this attach bound exactly once.
    binds_.clear();
    word_offset_ = r.offset;
    // The class binds the positions before its word.
    positions_.clear();
    // Positions start at byte 8 and take 4 bytes each, so only those that end before the word may
    // be bound, or the binding would overwrite it. Offset 12 leaves room for 1, offset 24 for 4
    // and offset 40 for 8; offset 1284 would allow 319 and is held to 11.
    for (uint32_t p = 0; p < std::min<uint32_t>(11, (r.offset - 8) / 4); ++p) positions_.push_back(10 + int32_t(p));
    // 1288 bytes hold the furthest word, at 1284, so one size serves every routine in the table.
    const uint32_t w = NewWidget(1288);
    EXPECT_EQ(r.attach(w, wel_, 0x1234), 0) << r.offset;
    ASSERT_EQ(binds_.size(), 1u) << r.offset;
    EXPECT_EQ(binds_[0], (std::array<uint32_t, 2>{w, wel_}));
    EXPECT_EQ(bound_element_, wel_);
    // The value seen during the binding; the next check reads the widget again after the attach
    // has returned.
    EXPECT_EQ(bound_word_, 0x1234u) << r.offset;
    EXPECT_EQ(ReadBE<uint32_t>(w + r.offset), 0x1234u);
  }
  // The player's board attaches with tracking on.
  const uint32_t board = NewWidget(1288);
  // A new widget is zeroed, so a non-zero value is planted to show that the attach itself clears
  // the word. The eleven positions bound here end at byte 51 and cannot be what changes it.
  WriteBE<uint32_t>(board + 52, 9);
  game::AttachPlayerRaceBoard(board, wel_, 5);
  EXPECT_EQ(ReadBE<uint32_t>(board + 52), 0u);
}

// All these widgets share one element, so entries keep the rows of the attach before. Each check
// therefore looks at cells that its own attach has to write again.
TEST_F(WidgetAttachTest, FixedHiddenEightSixAndFirstAlphaLooks) {
  game::AttachFixedRectWidget(NewWidget(16), wel_, 0);
  EXPECT_EQ(RowOf(E(0)), kFixedRow);
  game::AttachHiddenEntryWidget(NewWidget(16), wel_, 0);
  EXPECT_EQ(Visible(E(0)), 0u);
  EXPECT_EQ(Visible(E(1)), 1u);

  game::AttachEightRectWidget(NewWidget(40), wel_);
  // Indexed by position, with the row of kWidgetRowsB as the value: position 4, which is entry 14,
  // must show row 9.
  const int32_t eight[8] = {0, 0, 1, 1, 9, 7, 8, 2};
  for (int32_t p = 0; p < 8; ++p) EXPECT_EQ(Cell(E(p)), Cell(kWidgetRowsB, eight[p])) << p;
  game::AttachSixRectWidget(NewWidget(32), wel_);
  const int32_t six[6] = {1, 8, 8, 8, 8, 9};
  for (int32_t p = 0; p < 6; ++p) EXPECT_EQ(Cell(E(p)), Cell(kCountRows, six[p])) << p;

  game::AttachFirstAlphaWidget(NewWidget(12), wel_);
  EXPECT_EQ(float(W(0)->alpha), 0.5f);  // the read-only alpha
  // An element with no entries changes nothing.
  const uint32_t empty = Next(sizeof(game::ScreenElement));
  // A copy of all 40 entries, so a write to any field of any fixture entry would show up in the
  // comparison.
  const auto before = WidgetEntryBytes();
  EXPECT_EQ(game::AttachFirstAlphaWidget(NewWidget(12), empty), 0);
  EXPECT_EQ(WidgetEntryBytes(), before);
}

// Cell pairs a table with a row, so row 0 of one number table does not pass for row 0 of the
// other.
TEST_F(WidgetAttachTest, NumberLooks) {
  game::AttachTwoNumberDisplay(NewWidget(32), wel_);
  EXPECT_EQ(Cell(E(0)), Cell(kSecondNumberRows, 11));
  EXPECT_EQ(Cell(E(1)), Cell(kSecondNumberRows, 10));
  EXPECT_EQ(Cell(E(4)), Cell(kFirstNumberRows, 0));  // first tens, hidden
  EXPECT_EQ(Visible(E(4)), 0u);
  EXPECT_EQ(Cell(E(3)), Cell(kSecondNumberRows, 0));

  // Position 3 still shows kSecondNumberRows from the display above, so finding kFirstNumberRows
  // there proves that this attach wrote it.
  game::AttachDigitPairWidget(NewWidget(28), wel_, 0);
  EXPECT_EQ(Cell(E(3)), Cell(kFirstNumberRows, 0));
  EXPECT_EQ(Cell(E(2)), Cell(kSecondNumberRows, 0));

  game::AttachTwoRectWidget(NewWidget(20), wel_, 0);
  EXPECT_EQ(Cell(E(0)), Cell(kSecondNumberRows, 12));
  EXPECT_EQ(Cell(E(1)), Cell(kFirstNumberRows, 0));
}

TEST_F(WidgetAttachTest, TheNumberBarStartsAtZeroWithItsIndicatorsClear) {
  // Eight positions fill bytes 8 to 39, which leaves the word at 40 as the attach stored it.
  positions_.resize(8);
  const uint32_t w = NewWidget(44);
  // Differs from the fixture's 0.5, to show that switching the highlight off sets red, green and
  // blue but keeps the alpha.
  W(E(0))->alpha = 0.25f;
  EXPECT_EQ(game::AttachNumberBarWidget(w, wel_, 77), 0);
  EXPECT_EQ(Colour(E(0)), (std::array<float, 4>{0, 0.85f, 0, 0.25f}));  // highlight off
  // Positions 4 and 5 follow position 3 here: their own rows come last.
  EXPECT_EQ(Cell(E(3)), Cell(kThirdDigitRows, 0));
  // The three digits from position 3 cover entries 13, 14 and 15, so entry 14 is also the middle
  // digit. Row 1 here holds only if position 4 is written after those digits.
  EXPECT_EQ(Cell(E(4)), Cell(kThirdDigitRows, 1));
  EXPECT_EQ(Cell(E(5)), Cell(kIndicatorRows, 2));
  EXPECT_EQ(Cell(E(6)), Cell(kIndicatorRows, 1));
  EXPECT_EQ(Visible(E(7)), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(w + 40), 77u);
}

TEST_F(WidgetAttachTest, TheNumberBarsOwnDigitAndMarksLandWhenTheyDoNotOverlapTheDigits) {
  // Positions 3 to 6 apart: digits 30 to 32, digit 4 at 25, marks 26 and 27.
  positions_ = {10, 11, 12, 30, 25, 26, 27, 28};
  EXPECT_EQ(game::AttachNumberBarWidget(NewWidget(44), wel_, 0), 0);
  // RowsFrom walks consecutive entries, not positions: the digits continue from entry 30 into 31
  // and 32, which no position names.
  EXPECT_EQ(RowsFrom(30, 3), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(Cell(25), Cell(kThirdDigitRows, 1));
  EXPECT_EQ(Cell(26), Cell(kIndicatorRows, 2));
  EXPECT_EQ(Cell(27), Cell(kIndicatorRows, 1));
  EXPECT_EQ(Visible(28), 0u);
}

TEST_F(WidgetAttachTest, TheStateSplitSetsTheElementsRenderStateIndexes) {
  // Nine positions; the last one, entry 20, lies just before the run of entries 21 to 24 that the
  // attach fills.
  positions_ = {10, 11, 12, 13, 14, 15, 16, 27, 20};
  EXPECT_EQ(game::AttachStateSplitWidget(NewWidget(44), wel_), 0);
  EXPECT_EQ(Cell(11), Cell(kWidgetRowsA, 9));
  EXPECT_EQ(Cell(12), Cell(kWidgetRowsA, 9));
  for (int32_t e = 21; e <= 24; ++e) EXPECT_EQ(Cell(e), Cell(kWidgetRowsA, 10)) << e;
  // Entries 20 and 25 sit on either side of that run and must still show their own texels.
  EXPECT_EQ(RowOf(20), -1);
  EXPECT_EQ(RowOf(25), -1);
  // The three indexes are entry numbers, not positions: 20 is the entry of position 8, 10 that of
  // position 0, and 28 is one past entry 27 of position 7.
  EXPECT_EQ(int32_t(game::Element(wel_)->firstStateIndex), 20);
  EXPECT_EQ(int32_t(game::Element(wel_)->secondStateIndex), 10);
  EXPECT_EQ(int32_t(game::Element(wel_)->thirdStateIndex), 28);
  EXPECT_EQ(VisibleFlags(10, 7), Flags(7, 0));
  EXPECT_EQ(Visible(27), 0u);
  EXPECT_EQ(Visible(20), 1u);
}

TEST_F(WidgetAttachTest, TheCountPanelByItsThirdArgument) {
  const struct {
    int32_t k;
    int32_t fifth_row;
    uint32_t shown;                // positions 3 and 4
    std::array<float, 2> third;    // corner 0 of position 3
  } cases[] = {{0, 11, 0, {60, 100}}, {1, 10, 1, {1040, 560}}, {2, 11, 1, {60, 100}}};
  for (const auto& c : cases) {
    // The cases share the element, and k = 1 moves both quads and changes visibility. Starting
    // places and flags are set again for each case, so nothing carries over into the next one.
    game::MoveEntryQuadTo(wel_, E(3), 60, 100);
    game::MoveEntryQuadTo(wel_, E(4), 80, 100);
    for (int32_t p = 0; p < 7; ++p) W(E(p))->visible = 1;
    EXPECT_EQ(game::AttachCountPanelWidget(NewWidget(36), wel_, c.k), 0);
    EXPECT_EQ(Cell(E(5)), Cell(kCountRows, c.fifth_row)) << c.k;
    EXPECT_EQ(Cell(E(0)), Cell(kCountRows, 0));
    for (int32_t p = 1; p <= 4; ++p) EXPECT_EQ(Cell(E(p)), Cell(kCountRows, 8)) << p;
    EXPECT_EQ(Cell(E(6)), Cell(kCountRows, 2));
    EXPECT_EQ(VisibleFlags(E(3), 2), Flags(2, c.shown)) << c.k;
    EXPECT_EQ(Corner0(E(3)), c.third) << c.k;
    // Only k = 1 moves the pair, position 4 landing 40 to the right of position 3 (1080 against
    // 1040). For the other values both stay where the loop put them.
    EXPECT_EQ(Corner0(E(4)), c.k == 1 ? (std::array<float, 2>{1080, 560}) : (std::array<float, 2>{80, 100}));
  }
}

}  // namespace
