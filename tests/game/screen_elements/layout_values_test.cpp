// The layout record's constructor and handler calls, and the value
// displays: the three-digit number (plain and rolling), the digit choice,
// the flag, the colour sets and the optional rectangles.
#include <limits>

#include "layout_test.h"

namespace {

using game::Layout;

// Layouts here come from NewLayout with kind 0 and mode 0 unless a test changes them. Their
// entries start visible with u[0] = 0, so SlotOf gives 0 until a call lays a cell on the entry.
class LayoutValuesTest : public vk8test::LayoutTest {};

TEST_F(LayoutValuesTest, TheConstructorZeroesAllButTheModeAndTextureWords) {
  const uint32_t layout = Next(sizeof(game::ScreenLayout));
  // The fill makes a word the constructor skips stand out from one it clears; on fresh zeroed
  // memory the two would look alike.
  std::memset(rex::GuestToHost(layout), 0xAB, sizeof(game::ScreenLayout));
  EXPECT_EQ(rex::CallGuest<uint32_t>(game::kInitScreenLayoutAddress, layout), layout);
  for (uint32_t at = 0; at < sizeof(game::ScreenLayout); at += 4) {
    // Four words, at offsets 52, 56, 60 and 64, keep what the memory held, so whoever builds a
    // layout must set them before reading them.
    const bool kept = at >= 52 && at < 68;
    EXPECT_EQ(ReadBE<uint32_t>(layout + at), kept ? 0xABABABABu : 0u) << "word " << at;
  }
}

TEST_F(LayoutValuesTest, HandlersRunThroughTheirWordsOnlyWhenSet) {
  const uint32_t layout = NewLayout(3);
  vk8test::FakeRoutines fakes;
  // Integer and float arguments are both stored as doubles, so one list also checks the order of
  // the two calls. These values convert exactly, which makes the equality below sound.
  std::vector<std::vector<double>> calls;
  const uint32_t state = fakes.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    calls.push_back({double(ctx.r3.u32), double(ctx.r4.s32), double(ctx.r5.s32)});
  });
  const uint32_t value = fakes.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    calls.push_back({double(ctx.r3.u32), ctx.f1.f64});
  });
  game::ApplyElementState(layout, 3, -4);
  game::ApplyElementValue(layout, 2.5f);
  EXPECT_TRUE(calls.empty()) << "no handlers";
  Layout(layout)->stateHandler = state;
  Layout(layout)->valueHandler = value;
  rex::CallGuest(game::kApplyElementStateAddress, layout, 3, -4);
  rex::CallGuest(game::kApplyElementValueAddress, layout, 2.5f);
  EXPECT_EQ(calls, (std::vector<std::vector<double>>{{double(layout), 3, -4}, {double(layout), 2.5}}));
}

// A digit d is shown by slot 7 + d. 1234 drops its thousands and gives digits 2, 3, 4, hence slots
// 9, 10, 11; 7 is padded to 007, hence 7, 7, 14; a negative number shows 000.
TEST_F(LayoutValuesTest, TheNumberShowsItsLastThreeDigits) {
  const uint32_t layout = NewLayout(4);
  struct Case {
    int32_t n;
    std::vector<int32_t> slots;
  };
  // Without group A nothing changes.
  const auto before = LayoutEntryBytes(layout);
  game::SetElementNumber(layout, 123);
  EXPECT_EQ(LayoutEntryBytes(layout), before);
  Layout(layout)->groupA = Group(1, 3);
  for (const Case& c : {Case{1234, {9, 10, 11}}, Case{7, {7, 7, 14}}, Case{0, {7, 7, 7}}, Case{-5, {7, 7, 7}},
                        Case{999, {16, 16, 16}}}) {
    rex::CallGuest(game::kSetElementNumberAddress, layout, c.n);
    EXPECT_EQ((std::vector<int32_t>{SlotOf(layout, 1), SlotOf(layout, 2), SlotOf(layout, 3)}), c.slots) << c.n;
    // A kind 0 layout lays the digit's cell at once, with no rolling offset in v.
    EXPECT_EQ(ShiftOf(layout, 3), 0) << c.n;
  }
  EXPECT_EQ(SlotOf(layout, 0), 0) << "entry 0 is not in the group";
}

// A kind 3 layout with a slide block, whose number rolls from digit to digit instead of jumping.
// In current, target and remaining, index 0 is the hundreds, 1 the tens and 2 the units, matching
// the order of group A's entries.
class RollingNumberTest : public vk8test::LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    layout_ = NewLayout(3, 3);
    Layout(layout_)->groupA = Group(0, 3);
    block_ = Next(sizeof(game::SlidePanelState));
    Layout(layout_)->slideBlock = block_;
  }
  rex::GuestRef<game::SlidePanelState> Block() const { return rex::GuestRef<game::SlidePanelState>(block_); }
  uint32_t layout_ = 0, block_ = 0;
};

TEST_F(RollingNumberTest, TheUnitsRollOneCellOverTheirFramesAndTheLastValueFollows) {
  // Units: 4 frames per step, 20 texels a step.
  std::vector<int32_t> shifts;
  for (int call = 0; call < 5; ++call) {
    game::SetElementNumber(layout_, 1);
    // Rolling moves only v, while SlotOf reads u, so the slot stays that of the starting digit.
    // After four calls v is 140 + 20 = 160, the top of slot 8, which is digit 1.
    shifts.push_back(ShiftOf(layout_, 2));
    EXPECT_EQ(SlotOf(layout_, 2), 7) << "the cell of the current digit, 0";
  }
  EXPECT_EQ(shifts, (std::vector<int32_t>{5, 10, 15, 20, 20})) << "then it stays";
  EXPECT_EQ(int32_t(Block()->current[2]), 1);
  // Slot 0 means no cell was ever laid: a digit that had been drawn as 0 would show slot 7.
  EXPECT_EQ(SlotOf(layout_, 0), 0) << "hundreds untouched";
  EXPECT_EQ(SlotOf(layout_, 1), 0) << "tens untouched";
  EXPECT_EQ(ReadBE<int32_t>(game::kLayoutLastValue), 1);
}

// The fixture resets the last value to 0, so 2 first counts as a rise and the units step up to 1.
// With the value then held, the steps run down instead, through 0 and 9, until they meet 2.
TEST_F(RollingNumberTest, AHeldValueIsReachedUpOnceThenDownwardByUnitSteps) {
  std::vector<int32_t> reached;
  // Ten steps of four frames take about 40 calls; the limit of 100 ends the loop if the digit
  // never arrives.
  for (int call = 0; call < 100 && (reached.empty() || reached.back() != 2); ++call) {
    game::SetElementNumber(layout_, 2);
    // No frames remaining marks the end of a step. The exact list below also requires that this be
    // seen once per step, or a digit would appear twice.
    if (Block()->remaining[2] == 0) reached.push_back(Block()->current[2]);
  }
  EXPECT_EQ(reached, (std::vector<int32_t>{1, 0, 9, 8, 7, 6, 5, 4, 3, 2}));
}

// The tens move one digit per roll, so 3 heading for the 5 of 50 has target 4 first. Direction
// comes from the digits, not from the whole value: 50 follows 90 here and still rolls up from 3.
// Between 9 and 0 the short way round is taken.
TEST_F(RollingNumberTest, TensWrapUpFrom9To0AndDownFrom0To9) {
  struct Case {
    int32_t from, value, to, sign;
  };
  for (const Case& c : {Case{9, 5, 0, +1}, Case{0, 90, 9, -1}, Case{3, 50, 4, +1}, Case{6, 20, 5, -1}}) {
    // Equal current and target with no frames remaining put the digit at rest, so the next call
    // begins a new step instead of continuing the previous case's.
    Block()->current[1] = c.from;
    Block()->target[1] = c.from;
    Block()->remaining[1] = 0;
    game::SetElementNumber(layout_, c.value);
    EXPECT_EQ(int32_t(Block()->target[1]), c.to) << c.from << " to " << c.value;
    // One step is 20 texels over 5 frames. The shift is measured from the starting digit's cell,
    // so a downward roll is negative.
    EXPECT_EQ(ShiftOf(layout_, 1), c.sign * 4) << "5 frames: 4 texels a frame";
    // With the call above these make five frames, the full step, after which current takes the
    // target.
    for (int call = 0; call < 4; ++call) game::SetElementNumber(layout_, c.value);
    EXPECT_EQ(int32_t(Block()->current[1]), c.to);
  }
}

// The last decimal digit d picks entry d - 1 of the group: 13 gives 3, the third entry of group C,
// which is entry 4. Digit 0 and negative numbers light nothing.
TEST_F(LayoutValuesTest, TheChoiceLightsOneEntryOrSetsTheChoiceCell) {
  const uint32_t layout = NewLayout(6);
  auto l = Layout(layout);
  l->groupC = Group(2, 3);
  l->choiceStyle = 1;
  auto lit = [&] {
    std::vector<uint32_t> visible;
    for (int32_t i = 0; i < 6; ++i) visible.push_back(At(layout, i)->visible);
    return visible;
  };
  struct Case {
    int32_t n;
    std::vector<uint32_t> visible;
  };
  for (const Case& c : {Case{13, {1, 1, 0, 0, 1, 1}}, Case{10, {1, 1, 0, 0, 0, 1}}, Case{1, {1, 1, 1, 0, 0, 1}},
                        Case{-2, {1, 1, 0, 0, 0, 1}}}) {
    rex::CallGuest(game::kSelectElementDigitAddress, layout, c.n);
    EXPECT_EQ(lit(), c.visible) << c.n;
  }
  // Mode 1 uses group E when there is one, else group C.
  l->mode = 1;
  game::SelectElementDigit(layout, 2);
  EXPECT_EQ(lit(), (std::vector<uint32_t>{1, 1, 0, 1, 0, 1}));
  l->groupE = Group(0, 2);
  game::SelectElementDigit(layout, 1);
  // Only group E is rewritten: entry 0 lit, entry 1 dark. Entry 3 stays lit from the previous call
  // because group C is no longer walked.
  EXPECT_EQ(lit(), (std::vector<uint32_t>{1, 0, 0, 1, 0, 1}));
  // Another style shows cell 16 + d on the group's first entry.
  l->choiceStyle = 0;
  game::SelectElementDigit(layout, 27);
  // 27 has last digit 7, and 16 + 7 = 23; the mode is still 1, so the cell goes to group E's first
  // entry.
  EXPECT_EQ(SlotOf(layout, 0), 23);
}

TEST_F(LayoutValuesTest, FlagColoursAndOptionalRectangles) {
  const uint32_t layout = NewLayout(6);
  auto l = Layout(layout);
  const auto before = LayoutEntryBytes(layout);
  game::SetFlagEntryVisible(layout, 0);
  game::ApplyElementColours(layout, 1);
  game::SetOptionalEntryRectA(layout, 1);
  game::SetOptionalEntryRectB(layout, 1);
  EXPECT_EQ(LayoutEntryBytes(layout), before) << "no groups, no colour sets";

  l->groupG = Group(4, 1);
  // Only the low byte of the flag counts: 0x100 hides the entry although the whole word is not
  // zero.
  for (uint32_t flag : {0x100u, 0x101u}) {
    rex::CallGuest(game::kSetFlagEntryVisibleAddress, layout, flag);
    EXPECT_EQ(uint32_t(At(layout, 4)->visible), flag & 0xFF) << flag;
  }

  // Two colour sets: entries 0-1 and 3-6 (6 lies outside the list).
  const uint32_t sets = Next(2 * sizeof(game::EntryColourSet));
  // A record is 40 bytes: first entry, count, then two colours of four floats. The fourth floats
  // differ from the entries' alpha of 0.5, so copying them would show.
  auto set = [&](uint32_t r, int32_t first, int32_t count, std::initializer_list<float> colours) {
    WriteBE<int32_t>(sets + 40 * r, first);
    WriteBE<int32_t>(sets + 40 * r + 4, count);
    PutFloats(sets + 40 * r + 8, colours);
  };
  set(0, 0, 2, {0, 0.125f, 0.25f, 0.875f, 0.5f, 0.625f, 0.75f, 0.75f});
  set(1, 3, 4, {0.125f, 0.25f, 0.375f, 0.875f, 0.625f, 0.75f, 0.875f, 0.75f});
  l->colourSets = sets;
  l->colourSetCount = 2;
  rex::CallGuest(game::kApplyElementColoursAddress, layout, 1u);
  EXPECT_EQ(GetFloats<4>(game::ElementEntryAddress(layout, 1) + 64), (std::array<float, 4>{0.5f, 0.625f, 0.75f, 0.5f}))
      << "set 1, alpha kept";
  EXPECT_EQ(GetFloats<4>(game::ElementEntryAddress(layout, 5) + 64), (std::array<float, 4>{0.625f, 0.75f, 0.875f, 0.5f}));
  // Entry 2 lies between the two runs and keeps its initial white.
  EXPECT_EQ(GetFloats<4>(game::ElementEntryAddress(layout, 2) + 64), (std::array<float, 4>{1, 1, 1, 0.5f}));
  game::ApplyElementColours(layout, 0x100);
  EXPECT_EQ(GetFloats<4>(game::ElementEntryAddress(layout, 3) + 64), (std::array<float, 4>{0.125f, 0.25f, 0.375f, 0.5f}))
      << "set 0 (the low byte)";
  const auto coloured = LayoutEntryBytes(layout);
  // A record holds colours 0 and 1 only; index 2 must leave the entries alone, as it would reach
  // past the eight floats.
  game::ApplyElementColours(layout, 2);
  EXPECT_EQ(LayoutEntryBytes(layout), coloured) << "there is no set 2";

  l->groupF = Group(2, 1);
  l->groupB = Group(3, 1);
  game::SetOptionalEntryRectA(layout, 1);
  EXPECT_EQ(SlotOf(layout, 2), 26);
  game::SetOptionalEntryRectA(layout, 0);
  EXPECT_EQ(SlotOf(layout, 2), 25);
  // 25 + 2 would be slot 27, which belongs to group B.
  game::SetOptionalEntryRectA(layout, 2);
  EXPECT_EQ(SlotOf(layout, 2), 25) << "no slot 27 for group F";
  // For group B the argument acts as a flag, not an offset: 7 gives slot 28, not 27 + 7.
  game::SetOptionalEntryRectB(layout, 7);
  EXPECT_EQ(SlotOf(layout, 3), 28);
  game::SetOptionalEntryRectB(layout, 0);
  EXPECT_EQ(SlotOf(layout, 3), 27);
}

// Runs whose first entry or count come from game data as they were read:
// each walk keeps to the layout's entries (no more steps than it has, no
// index that overflows) whatever the run says.
TEST_F(LayoutValuesTest, RunsFromTheDataKeepToTheLayoutsEntries) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    // Worked runs: -3 with count 5 covers -3 to 1, so entries 0 and 1 are touched; the smallest
    // integer with the largest count ends at -2, before entry 0.
    int32_t first, count;
    std::vector<uint32_t> touched;  // entries 0..5
  } const cases[] = {
      {4, kMax, {0, 0, 0, 0, 1, 1}},       // a count as large as it can be
      {kMax - 2, 10, {0, 0, 0, 0, 0, 0}},  // a run whose indices would overflow
      {-3, 5, {1, 1, 0, 0, 0, 0}},         // a run that starts before the first entry
      {std::numeric_limits<int32_t>::min(), kMax, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " + " << c.count);
    const uint32_t layout = NewLayout(6);
    auto l = Layout(layout);
    const auto visible = [&] {
      std::vector<uint32_t> v;
      for (int32_t i = 0; i < 6; ++i) v.push_back(At(layout, i)->visible);
      return v;
    };
    std::vector<uint32_t> hidden;
    // Entries start visible, so a walk that only darkens its run leaves the complement of touched.
    for (uint32_t t : c.touched) hidden.push_back(1 - t);
    // The bar gauge (no steps: nothing of its run is lit) and the choice
    // (style 1) light nothing of the run.
    l->groupH = Group(c.first, c.count);
    game::UpdateBarGauge(layout, 0.0f);
    EXPECT_EQ(visible(), hidden) << "the bar";
    // Lit again, so that the choice is tested on its own work and not on what the bar left dark.
    for (int32_t i = 0; i < 6; ++i) At(layout, i)->visible = 1;
    l->groupC = Group(c.first, c.count);
    l->choiceStyle = 1;
    // Digit 0 lights no entry, so the whole run within the layout goes dark.
    game::SelectElementDigit(layout, 0);
    EXPECT_EQ(visible(), hidden) << "the choice";
    // A colour set over the run: only the layout's entries take its colour.
    const uint32_t sets = Next(sizeof(game::EntryColourSet));
    WriteBE<int32_t>(sets, c.first);
    WriteBE<int32_t>(sets + 4, c.count);
    PutFloats(sets + 8, {0.25f, 0.25f, 0.25f, 1, 0.25f, 0.25f, 0.25f, 1});
    l->colourSets = sets;
    l->colourSetCount = 1;
    game::ApplyElementColours(layout, 0);
    for (int32_t i = 0; i < 6; ++i) {
      // Untouched entries keep the red of 1 that NewLayout wrote; 0.25 is exact in binary, so
      // plain equality works.
      EXPECT_EQ(float(At(layout, i)->red), c.touched[std::size_t(i)] ? 0.25f : 1.0f) << i;
    }
  }
}

}  // namespace
