// Number and indicator rectangles, visibility, alpha and highlight setters
// and the icon helpers on the widget fixture.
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
using Rows = std::vector<int32_t>;

// The widgets here are filled directly by BoundWidget, so the setters run without an attach or a
// binding. Only the icon test goes through the attach routines and uses positions_.
class WidgetSetterTest : public vk8test::WidgetTest {
 protected:
  // Positions p = 0..9 name entries 10 + p.
  uint32_t Widget() {
    std::vector<int32_t> positions;
    for (int32_t p = 0; p < 10; ++p) positions.push_back(10 + p);
    // Eight bytes for the class and the element, then ten positions of 4 bytes.
    return BoundWidget(8 + 4 * 10, positions);
  }
  static int32_t E(int32_t position) { return 10 + position; }
};

// The three-digit routine shows the last three decimal digits, so 1234 gives 2, 3, 4 and 1000
// gives three zeros. The single-digit routine shows the last one, so 23 gives 3. A negative value
// shows 0, not the digits of its magnitude.
TEST_F(WidgetSetterTest, DigitRoutinesShowTheirDigitsAndZeroForNegativeValues) {
  const uint32_t w = Widget();
  const struct {
    int32_t value;
    Rows digits;
  } three[] = {{5, {0, 0, 5}}, {999, {9, 9, 9}}, {1000, {0, 0, 0}}, {1234, {2, 3, 4}}, {7, {0, 0, 7}},
               {-7, {0, 0, 0}}};
  for (const auto& c : three) {
    game::SetupEntryRects(w, c.value);
    EXPECT_EQ(RowsFrom(E(3), 3), c.digits) << c.value;
    // RowsFrom compares row numbers only; this also checks that the last digit comes from the
    // right table.
    EXPECT_EQ(Cell(E(5)), Cell(kThirdDigitRows, c.digits[2])) << c.value;
  }
  const struct {
    int32_t value;
    int32_t row;
  } single[] = {{7, 7}, {23, 3}, {10, 0}, {-3, 0}};
  for (const auto& c : single) {
    game::SetDigitEntryRect(w, c.value);
    EXPECT_EQ(Cell(E(4)), Cell(kThirdDigitRows, c.row)) << c.value;
  }
}

TEST_F(WidgetSetterTest, ClampedDigitsAndPairsPickTheirRows) {
  const uint32_t w = Widget();
  const struct {
    // The value is held between 0 and the limit: 12 with limit 3 gives row 3, and -4 gives row 0.
    // A negative limit gives row 0 as well, so it never becomes a row index.
    int32_t value, limit, row;
  } clamped[] = {{12, 9, 9}, {12, 3, 3}, {-4, 5, 0}, {3, 99, 3}, {2, 3, 2}, {5, -2, 0}};
  for (const auto& c : clamped) {
    game::SetEntryRectFromIndex(w, c.value, c.limit);
    EXPECT_EQ(Cell(E(1)), Cell(kFirstNumberRows, c.row)) << c.value << " " << c.limit;
  }
  const struct {
    // Each number picks its row by its last digit, 11 and 21 giving row 1 and a total of 12 giving
    // row 2, with negatives at 0. A value of exactly 1 is the exception and takes row 10 of the
    // first table.
    int32_t value, total, first_row, second_row;
  } pairs[] = {{1, 3, 10, 3}, {11, 12, 1, 2}, {21, 0, 1, 0}, {0, 9, 0, 9}, {-4, -2, 0, 0}};
  for (const auto& c : pairs) {
    game::SetDigitPairRects(w, c.value, c.total);
    EXPECT_EQ(Cell(E(3)), Cell(kFirstNumberRows, c.first_row)) << c.value;
    EXPECT_EQ(Cell(E(2)), Cell(kSecondNumberRows, c.second_row)) << c.total;
  }
}

TEST_F(WidgetSetterTest, IndicatorsAndCountCells) {
  const uint32_t w = Widget();
  const struct {
    // The whole word is tested here, so 0x100 and the top bit alone both count as set. The
    // visibility setters differ, as they look at the low byte only.
    int32_t flag, a_row, b_row;
  } flags[] = {{0, 2, 1}, {1, 3, 0}, {int32_t(0x80000000u), 3, 0}, {0x100, 3, 0}};
  for (const auto& c : flags) {
    game::SetIndicatorARect(w, c.flag);
    game::SetIndicatorBRect(w, c.flag);
    EXPECT_EQ(Cell(E(5)), Cell(kIndicatorRows, c.a_row)) << c.flag;
    EXPECT_EQ(Cell(E(6)), Cell(kIndicatorRows, c.b_row)) << c.flag;
  }
  const struct {
    // The rows for each n follow one another: row 2 for n = 1, rows 3 and 4 for n = 2, rows 5 to 7
    // for n = 3. p is held to 1..n, so 0 of 2 gives row 3 and 5 of 3 gives row 7. An n outside 1
    // to 3 gives row 2 whatever p is.
    int32_t p, n, row;
  } counts[] = {{1, 1, 2}, {1, 2, 3}, {2, 2, 4}, {1, 3, 5}, {2, 3, 6}, {3, 3, 7}, {0, 2, 3},
                {5, 3, 7},  {2, 1, 2}, {1, 4, 2}, {3, 0, 2}, {-1, -1, 2}};
  for (const auto& c : counts) {
    game::SetEntryRectClamped(w, c.p, c.n);
    EXPECT_EQ(Cell(E(6)), Cell(kCountRows, c.row)) << c.p << " of " << c.n;
  }
  // A position holding -1 changes nothing.
  const uint32_t missing = BoundWidget(8 + 4 * 10, {-1, -1, -1, -1, -1, -1, -1});
  const auto before = WidgetEntryBytes();
  game::SetIndicatorARect(missing, 1);
  game::SetEntryRectClamped(missing, 1, 1);
  EXPECT_EQ(WidgetEntryBytes(), before);
}

TEST_F(WidgetSetterTest, TableSettersCopyTheirRowAndRowsPastTheTableChangeNothing) {
  const uint32_t w = Widget();
  game::SetEntryRectFromTable(w, 2, 9);
  EXPECT_EQ(Cell(E(2)), Cell(kWidgetRowsA, 9));
  game::SetEntryRectFromTableB(w, 7, 8);
  EXPECT_EQ(Cell(E(7)), Cell(kWidgetRowsB, 8));
  // Taken after the two valid writes, so the comparison covers only the calls with rows out of
  // range.
  const auto before = WidgetEntryBytes();
  // The row count is the first index past the table, and -1 lies before it; these are the nearest
  // wrong values on each side.
  game::SetEntryRectFromTable(w, 2, kWidgetRowsA.rows);
  game::SetEntryRectFromTableB(w, 7, -1);
  game::SetEntryRectByIndex(w, game::kIconRows.rows);
  EXPECT_EQ(WidgetEntryBytes(), before);
}

TEST_F(WidgetSetterTest, VisibilitySettersWriteTheLowByteOfTheirPositions) {
  const struct {
    void (*set)(uint32_t, uint32_t);
    std::vector<int32_t> positions;
  } setters[] = {{&game::SetEightEntriesVisible, {0, 1, 2, 3, 4, 5, 6, 7}},
                 {&game::SetFourEntriesVisible, {1, 3, 6, 7}},
                 {&game::SetFiveEntriesVisible, {0, 2, 4, 5, 8}},
                 {&game::SetIndicatorBVisible, {6}},
                 {&game::SetIndicatorCVisible, {7}}};
  for (const auto& s : setters) {
    // 0x100 has a zero low byte and hides, while 0x101 stores 1. 5 is stored as 5, so the byte is
    // written as it is and not reduced to 0 or 1.
    for (const uint32_t flag : {0x100u, 0x101u, 0u, 5u}) {
      const uint32_t w = Widget();
      // None of the flags has 9 as its low byte, so a 9 left afterwards marks a position that the
      // setter did not touch.
      for (int32_t p = 0; p < 10; ++p) W(E(p))->visible = 9;
      s.set(w, flag);
      for (int32_t p = 0; p < 10; ++p) {
        const bool listed = std::find(s.positions.begin(), s.positions.end(), p) != s.positions.end();
        EXPECT_EQ(Visible(E(p)), listed ? (flag & 0xFF) : 9u) << p << " flag " << flag;
      }
    }
  }
  const uint32_t w = Widget();
  for (int32_t p = 0; p < 10; ++p) W(E(p))->visible = 1;
  game::SetEntryFieldFromTable(w, 3, 0);
  EXPECT_EQ(Visible(E(3)), 0u);
  EXPECT_EQ(Visible(E(2)), 1u);
  // The sense is reversed here: a non-zero low byte hides positions 1 and 2, and 0x100, whose low
  // byte is zero, shows them again. Position 3 stays 0 from the call above.
  game::SetTwoEntriesHidden(w, 1);
  EXPECT_EQ(VisibleFlags(E(0), 4), (Flags{1, 0, 0, 0}));
  game::SetTwoEntriesHidden(w, 0x100);
  EXPECT_EQ(VisibleFlags(E(0), 4), (Flags{1, 1, 1, 0}));
  // A position holding -1 is skipped; the others are still written.
  const uint32_t gap = BoundWidget(8 + 4 * 10, {10, -1, 12, 13, 14, 15, 16, 17});
  game::SetEightEntriesVisible(gap, 0);
  // Entry 11 keeps its 1 because position 1 holds -1, while the entries of the positions after it
  // are still cleared.
  EXPECT_EQ(VisibleFlags(10, 8), (Flags{0, 1, 0, 0, 0, 0, 0, 0}));
}

TEST_F(WidgetSetterTest, AlphaAndHighlightChangeOnlyTheirFields) {
  const uint32_t w = Widget();
  game::SetFiveEntriesAlpha(w, 0.25f);
  for (int32_t p = 0; p < 10; ++p) {
    // The same five positions that SetFiveEntriesVisible writes.
    const bool listed = p == 0 || p == 2 || p == 4 || p == 5 || p == 8;
    EXPECT_EQ(Colour(E(p)), (std::array<float, 4>{0.5f, 0.5f, 0.5f, listed ? 0.25f : 0.5f})) << p;
  }
  game::SetEntryAlpha(w, 0.75f);
  game::SetEntryHighlight(w, 1);
  // Highlighting switches red between 1 and 0 by the low byte of the flag; green and blue are the
  // same in both states, and the alpha set just before survives.
  EXPECT_EQ(Colour(E(0)), (std::array<float, 4>{1, 0.85f, 0, 0.75f}));
  game::SetEntryHighlight(w, 0x100);
  EXPECT_EQ(Colour(E(0)), (std::array<float, 4>{0, 0.85f, 0, 0.75f}));
  EXPECT_EQ(Colour(E(1)), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
  // The float written is the alpha of the given position; its colour and its visible flag stay as
  // they were.
  game::SetElementFloat(w, 3, 0.125f);
  EXPECT_EQ(Colour(E(3)), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.125f}));
  EXPECT_EQ(Visible(E(3)), 1u);
}

TEST_F(WidgetSetterTest, IconsAttachSetRowsShowAndSlideFromTheirBase) {
  positions_ = {4};
  const uint32_t one = NewWidget(12);
  EXPECT_EQ(game::AttachIconWidget(one, wel_), 0);
  EXPECT_EQ(binds_.size(), 1u);
  EXPECT_EQ(Cell(4), Cell(game::kIconRows, 0));
  game::SetEntryRectByIndex(one, 3);
  EXPECT_EQ(Cell(4), Cell(game::kIconRows, 3));
  game::SetIconVisible(one, 0x100);
  EXPECT_EQ(Visible(4), 0u);
  game::SetIconVisible(one, 1);
  EXPECT_EQ(Visible(4), 1u);
  // Repeating the same offset gives 105 both times, not 110: the move is measured from the base
  // quad, and entry 4 starts at (80, 100).
  for (int round = 0; round < 2; ++round) {
    game::InitElementQuadsA(one, 0, 5);
    EXPECT_EQ(Corner0(4), (std::array<float, 2>{80, 105})) << round;
  }
  game::InitElementQuadsA(one, 0, 0);
  EXPECT_EQ(Corner0(4), (std::array<float, 2>{80, 100}));

  // 40 is one past the last entry, so position 1 names no entry. The attach must skip it and still
  // set up positions 2 and 3 with the rows of their own positions.
  positions_ = {20, kWidgetEntries, 22, 23};
  const uint32_t four = NewWidget(24);
  EXPECT_EQ(game::AttachFourIconWidget(four, wel_), 0);
  EXPECT_EQ(Cell(20), Cell(game::kFourIconRows, 0));
  EXPECT_EQ(Cell(22), Cell(game::kFourIconRows, 2));
  EXPECT_EQ(Cell(23), Cell(game::kFourIconRows, 3));
  // Attaching hides the three entries it reaches; entry 21, which no position names, stays visible
  // with its own texels.
  EXPECT_EQ(VisibleFlags(20, 4), (Flags{0, 1, 0, 0}));
  EXPECT_EQ(RowOf(21), -1);
}

}  // namespace
