// Time and digit displays, the lap time table and the switched time display
// on the widget fixture: digit rows by time, separators, the no-time mark,
// two-digit numbers, tints, row visibility and highlights.
#include "widget_fixture.h"

namespace {

using game::kTimeEntries;
using Rows = std::vector<int32_t>;
using Flags = std::vector<uint32_t>;

// The bound widget covers ten entries, label 0 and digits 1 to 9, so entry 10 is the first one
// outside and serves as the check against writing too far.
class TimeDisplayTest : public vk8test::WidgetTest {
 protected:
  // A TimeDisplay: label entry 0, digits from entry 1.
  uint32_t Display() { return BoundWidget(sizeof(game::TimeDisplay), {0, 1}); }
};

TEST_F(TimeDisplayTest, TimesShowMinutesSecondsAndThousandthsWithBothSeparators) {
  const struct {
    // Time counts 3000 units to the second, so 3 to the millisecond and 180000 to the minute. 183
    // * 3000 + 456 * 3 = 550368 gives 3 minutes with 10368 left, then 3 seconds with 1368 left,
    // then 456 thousandths.
    int32_t time;
    // In entry order: two minute digits, two second digits, three thousandth digits, then the
    // separators on rows 10 and 11. The separators come last although they stand between digits,
    // and they are set even for the no-time value -1.
    Rows rows;
  } cases[] = {
      {-1, {13, 13, 13, 13, 13, 13, 13, 10, 11}},
      {0, {0, 0, 0, 0, 0, 0, 0, 10, 11}},
      {3, {0, 0, 0, 0, 0, 0, 1, 10, 11}},
      {2, {0, 0, 0, 0, 0, 0, 0, 10, 11}},             // truncated
      {179999, {0, 0, 5, 9, 9, 9, 9, 10, 11}},        // 0:59.999
      {180000, {0, 1, 0, 0, 0, 0, 0, 10, 11}},        // 1:00.000
      {183 * 3000 + 456 * 3, {0, 3, 0, 3, 4, 5, 6, 10, 11}},
      {100 * 180000 + 7 * 3000, {0, 0, 0, 7, 0, 0, 0, 10, 11}},  // minutes above 99 wrap
      {2147483647, {3, 0, 2, 7, 8, 8, 2, 10, 11}},    // 11930:27.882, minutes shown as 30
  };
  const uint32_t w = Display();
  for (const auto& c : cases) {
    game::SetTimeDigits(w, c.time);
    EXPECT_EQ(RowsFrom(1, kTimeEntries), c.rows) << c.time;
  }
  // The second entry does the same.
  game::SetTimeDisplayValue(w, 3);
  EXPECT_EQ(RowsFrom(1, kTimeEntries), (Rows{0, 0, 0, 0, 0, 0, 1, 10, 11}));
  // Label, visibility and colour are not touched.
  EXPECT_EQ(RowOf(0), -1);
  // The round brackets matter: Flags(10, 1) is ten ones, while Flags{10, 1} would be the two
  // values 10 and 1.
  EXPECT_EQ(VisibleFlags(0, 10), Flags(10, 1));
  EXPECT_EQ(Colour(5), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(RowOf(10), -1);
}

TEST_F(TimeDisplayTest, OnlyTheTintsLowByteColoursTheNineEntries) {
  const uint32_t w = Display();
  // 0x100 has a low byte of 0, so the digits are written but no colour is. The next call's 0x101
  // has a low byte of 1 and turns the nine entries red.
  game::SetTimeDigitsTinted(w, 180000, 0x100);
  EXPECT_EQ(RowsFrom(1, 2), (Rows{0, 1}));
  for (int32_t i = 1; i <= 9; ++i) EXPECT_EQ(Colour(i), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f})) << i;
  game::SetTimeDigitsTinted(w, 0, 0x101);
  for (int32_t i = 1; i <= 9; ++i) EXPECT_EQ(Colour(i), (std::array<float, 4>{1, 0, 0, 1})) << i;
  EXPECT_EQ(Colour(0), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(Colour(10), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
  // A zero tint restores nothing.
  game::SetTimeDigitsTinted(w, 0, 0);
  EXPECT_EQ(Colour(4), (std::array<float, 4>{1, 0, 0, 1}));
}

TEST_F(TimeDisplayTest, AttachingBindsThroughTheClassAndShowsTheClassLabelAndZero) {
  positions_ = {3, 4};
  for (const bool second : {false, true}) {
    // Cleared in each round so that the size check below counts one bind for this attach alone.
    binds_.clear();
    const uint32_t w = NewWidget(sizeof(game::TimeDisplay));
    EXPECT_EQ(second ? game::AttachTimeDisplayB(w, wel_) : game::AttachTimeDisplayA(w, wel_), 0);
    ASSERT_EQ(binds_.size(), 1u);
    EXPECT_EQ(binds_[0], (std::array<uint32_t, 2>{w, wel_}));
    EXPECT_EQ(bound_element_, wel_);
    EXPECT_EQ(RowOf(3), second ? kTimeLabelB : kTimeLabelA);
    EXPECT_EQ(RowsFrom(4, kTimeEntries), (Rows{0, 0, 0, 0, 0, 0, 0, 10, 11}));
  }
}

TEST_F(TimeDisplayTest, TwoNumbersHideALeadingZeroAndShiftALoneSecondDigit) {
  // Second tens 2, second ones 3, first tens 4, first ones 5.
  const uint32_t w = BoundWidget(32, {-1, -1, 2, 3, 4, 5});
  const struct {
    // Only the last two decimal digits count, so 101 looks the same as 1. A lone 1 puts row 10 in
    // both entries, while 11 uses the ordinary row 1 twice. Negative values show 0 with the tens
    // hidden.
    int32_t a;
    Rows first;        // first tens, first ones
    uint32_t shown;    // first tens visible
  } firsts[] = {{1, {10, 10}, 0}, {101, {10, 10}, 0}, {11, {1, 1}, 1}, {7, {0, 7}, 0}, {90, {9, 0}, 1},
                {-5, {0, 0}, 0}, {-11, {0, 0}, 0}};
  for (const auto& c : firsts) {
    game::SetTwoNumbers(w, c.a, 17);
    EXPECT_EQ(RowsFrom(4, 2), c.first) << c.a;
    EXPECT_EQ(Visible(4), c.shown) << c.a;
  }
  const float base_x = 60;
  // The second round shows that the shift starts from the layout place and not from where the
  // digit stands: x is 60 - 16 = 44 both times, where adding up shifts would give 28.
  for (int round = 0; round < 2; ++round) {
    game::SetTwoNumbers(w, 0, 7);
    EXPECT_EQ(Visible(2), 0u);
    EXPECT_EQ(RowsFrom(2, 2), (Rows{0, 7}));
    EXPECT_EQ(Corner0(3), (std::array<float, 2>{base_x - 16, 100})) << round;  // the digit shift: a cell
  }
  // 117 is cut to 17. Its tens digit is 1, so that entry is shown again and the ones digit must
  // return from 44 to its own place at 60.
  game::SetTwoNumbers(w, 0, 117);
  EXPECT_EQ(Visible(2), 1u);
  EXPECT_EQ(RowsFrom(2, 2), (Rows{1, 7}));
  EXPECT_EQ(Corner0(3), (std::array<float, 2>{base_x, 100}));
  // A negative second number shows a lone 0.
  game::SetTwoNumbers(w, 0, -17);
  EXPECT_EQ(RowsFrom(2, 2), (Rows{0, 0}));
  EXPECT_EQ(Visible(2), 0u);
}

// The table covers 28 entries: the label and three rows of nine, 1 to 9, 10 to 18 and 19 to 27.
// Entry 28 is the first one outside.
class LapTableTest : public vk8test::WidgetTest {
 protected:
  // Label entry 0, rows from entries 1, 10 and 19.
  uint32_t Table() { return BoundWidget(sizeof(game::LapTimeTable), {0, 1, 10, 19}); }
  static int32_t RowStart(int32_t r) { return 1 + 9 * r; }
};

TEST_F(LapTableTest, ATimeGoesIntoItsRowOnly) {
  const uint32_t t = Table();
  game::SetLapTimeDigits(t, 1, 183 * 3000 + 456 * 3);
  EXPECT_EQ(RowsFrom(RowStart(1), kTimeEntries), (Rows{0, 3, 0, 3, 4, 5, 6, 10, 11}));
  // Row -1 is the mark of an entry whose picture was not set yet, so the rows above and below were
  // left alone.
  EXPECT_EQ(RowsFrom(RowStart(0), kTimeEntries), Rows(kTimeEntries, -1));
  EXPECT_EQ(RowsFrom(RowStart(2), kTimeEntries), Rows(kTimeEntries, -1));
  game::SetLapTimeValue(t, 2, -1);
  EXPECT_EQ(RowsFrom(RowStart(2), kTimeEntries), (Rows{13, 13, 13, 13, 13, 13, 13, 10, 11}));
  // Rows past the table's three change nothing.
  const auto before = WidgetEntryBytes();
  // One past the end, one before the start and one far out: both setters must ignore all three,
  // and the comparison covers the bytes of the widget entries, not just the pictures.
  for (const int32_t row : {3, -1, 1000}) {
    game::SetLapTimeDigits(t, row, 0);
    game::SetLapRowVisible(t, row, 0);
  }
  EXPECT_EQ(WidgetEntryBytes(), before);
}

TEST_F(LapTableTest, RowsAndTheTableShowByTheLowByte) {
  const uint32_t t = Table();
  game::SetLapRowVisible(t, 2, 0x100);
  EXPECT_EQ(VisibleFlags(RowStart(2), 9), Flags(9, 0));
  game::SetLapRowVisible(t, 2, 0x101);
  EXPECT_EQ(VisibleFlags(RowStart(2), 9), Flags(9, 1));
  // RowStart(3) is 1 + 27 = 28, the entry just after the last row.
  EXPECT_EQ(Visible(RowStart(3)), 1u);
  // Unlike the row setter, this one takes the label along, hence 28 flags from entry 0.
  game::SetLapTableVisible(t, 0);
  EXPECT_EQ(VisibleFlags(0, 28), Flags(28, 0));
  EXPECT_EQ(Visible(28), 1u);
  game::SetLapTableVisible(t, 1);
  EXPECT_EQ(VisibleFlags(0, 28), Flags(28, 1));
}

TEST_F(LapTableTest, TheHighlightedRowIsRedAndTheOthersWhite) {
  const uint32_t t = Table();
  const std::array<float, 4> red{1, 0, 0, 1}, white{1, 1, 1, 1};
  auto row_colours = [&](int32_t r) {
    std::vector<std::array<float, 4>> colours;
    for (int32_t k = 0; k < 9; ++k) colours.push_back(Colour(RowStart(r) + k));
    return colours;
  };
  using Colours = std::vector<std::array<float, 4>>;
  // Highlighting sets a colour rather than toggling it, so a repeated call gives the same picture.
  for (int round = 0; round < 2; ++round) {
    game::HighlightLapRow(t, 1);
    EXPECT_EQ(row_colours(0), Colours(9, white));
    EXPECT_EQ(row_colours(1), Colours(9, red));
    EXPECT_EQ(row_colours(2), Colours(9, white));
  }
  game::HighlightLapRow(t, 0);
  EXPECT_EQ(row_colours(0), Colours(9, red));
  EXPECT_EQ(row_colours(1), Colours(9, white));
  // A row number outside the table is not ignored here as it is by the digit and visibility
  // setters: no row matches, so all three turn white and the highlight is gone.
  game::HighlightLapRow(t, 5);
  for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(row_colours(r), Colours(9, white)) << r;
  EXPECT_EQ(Colour(0), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST_F(LapTableTest, AttachingShowsTheLabelAndThreeEmptyRows) {
  positions_ = {0, 1, 10, 19};
  const uint32_t t = NewWidget(sizeof(game::LapTimeTable));
  EXPECT_EQ(game::AttachLapTimeTable(t, wel_), 0);
  ASSERT_EQ(binds_.size(), 1u);
  EXPECT_EQ(bound_element_, wel_);
  EXPECT_EQ(RowOf(0), kLapLabel);
  for (int32_t r = 0; r < 3; ++r) {
    EXPECT_EQ(RowsFrom(RowStart(r), kTimeEntries), (Rows{13, 13, 13, 13, 13, 13, 13, 10, 11})) << r;
  }
}

TEST_F(LapTableTest, TheSwitchedDisplayWritesOnlyWhenItsStateChanges) {
  // Shown byte, label entry 5, digits from entry 6.
  positions_ = {0, 5, 6};
  const uint32_t d = NewWidget(sizeof(game::SwitchedTimeDisplay));
  EXPECT_EQ(game::AttachSwitchedTimeDisplay(d, wel_), 0);
  EXPECT_EQ(ReadBE<uint8_t>(d + 8), 0);
  EXPECT_EQ(RowOf(5), 16);
  EXPECT_EQ(RowsFrom(6, kTimeEntries), (Rows{0, 0, 0, 0, 0, 0, 0, 10, 11}));
  // Attaching fills in the label and a zero time but leaves all ten entries hidden, in step with
  // the state byte of 0. Entries 4 and 15 are the neighbours on either side.
  EXPECT_EQ(VisibleFlags(5, 10), Flags(10, 0));
  EXPECT_EQ(Visible(4), 1u);
  EXPECT_EQ(Visible(15), 1u);

  game::SetSwitchedTimeVisible(d, 1);
  EXPECT_EQ(VisibleFlags(5, 10), Flags(10, 1));
  EXPECT_EQ(ReadBE<uint8_t>(d + 8), 1);
  // The same state again writes nothing.
  W(7)->visible = 7;
  // The 7 planted in entry 7 would become 1 if the flags were written again. The state byte
  // already says shown, so the call returns without touching them.
  game::SetSwitchedTimeVisible(d, 1);
  EXPECT_EQ(Visible(7), 7u);
  // 256 is not zero as a word, but its low byte is, so it counts as hide and is a change of state.
  game::SetSwitchedTimeVisible(d, 256);
  EXPECT_EQ(VisibleFlags(5, 10), Flags(10, 0));
  EXPECT_EQ(ReadBE<uint8_t>(d + 8), 0);

  // The display is hidden at this point. Setting a time does not depend on the state byte, so the
  // digits are ready when it is next shown.
  game::SetSwitchedTimeValue(d, 180000);
  EXPECT_EQ(RowsFrom(6, 2), (Rows{0, 1}));
  game::SetSwitchedTimeDigits(d, -1);
  EXPECT_EQ(RowOf(6), 13);
}

}  // namespace
