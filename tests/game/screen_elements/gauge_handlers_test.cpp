// The gauge handlers: the three map rules on one table, needles turned about
// their pivots (value set and second set), the bar gauge's lit count and the
// slide gauge's offset.
#include <cmath>

#include "layout_test.h"

namespace {

using Corners = std::vector<std::array<float, 2>>;
using game::GaugeRule;
using game::Layout;

// Writes gauge tables into guest memory and reads the resulting quads back from the layout's
// entries. The expected corners rest on the base quads of the layouts used here: 50 wide and 20
// high from y 20, starting at x 10, 110 and 210 for entries 0, 1 and 2.
class GaugeHandlersTest : public vk8test::LayoutTest {
 protected:
  // Map records {x0, x1, y0, y1}.
  uint32_t Map(std::initializer_list<std::array<float, 4>> records) {
    // Four floats make a record of 16 bytes; the loop advances by the same stride, so the two must
    // change together.
    const uint32_t map = Next(16 * uint32_t(records.size()));
    uint32_t at = map;
    for (const auto& r : records) {
      PutFloats(at, {r[0], r[1], r[2], r[3]});
      at += 16;
    }
    return map;
  }
  // Needle records {entry, set, dx, dy}.
  struct NeedleSpec {
    // The index is written unchecked, so a test can name an entry the layout does not have, such
    // as 7 or -1 in a layout of four.
    int32_t entry;
    // Set 0 follows the first value, set 1 the second value, and set 2 neither.
    uint8_t set;
    // The pivot as an offset from the quad's corner 0: {25, 10} on a corner at (110, 20) puts it
    // at (135, 30).
    float dx, dy;
  };
  // Writes the array and points the layout at it, replacing any needles set before. Bytes 5 to 7
  // of a record are left unwritten.
  void Needles(uint32_t layout, std::initializer_list<NeedleSpec> needles) {
    const uint32_t array = Next(16 * uint32_t(needles.size()));
    uint32_t at = array;
    for (const NeedleSpec& n : needles) {
      WriteBE<int32_t>(at, n.entry);
      WriteBE<uint8_t>(at + 4, n.set);
      WriteBE<float>(at + 8, n.dx);
      WriteBE<float>(at + 12, n.dy);
      at += 16;
    }
    Layout(layout)->needles = array;
    Layout(layout)->needleCount = int32_t(needles.size());
  }
  Corners QuadOf(uint32_t layout, int32_t i) const {
    Corners corners;
    for (int k = 0; k < 4; ++k) corners.push_back({float(At(layout, i)->x[k]), float(At(layout, i)->y[k])});
    return corners;
  }
  // A turned corner carries rounding from the rotation, hence the tolerance; quads that must not
  // move are compared exactly instead.
  static void ExpectNear(const Corners& got, const Corners& want, const char* what) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(got[k][0], want[k][0], 1e-3) << what << " corner " << k;
      EXPECT_NEAR(got[k][1], want[k][1], 1e-3) << what << " corner " << k;
    }
  }
};

// At 150 the first two rules take record 1: 90 + 50 * 30 / 100 = 105. The width rule takes record
// 2, as 150 exceeds the width of 100 that all three share, and extrapolates backwards: 120 - 50 *
// 1.5 = 45.
TEST_F(GaugeHandlersTest, TheThreeRulesChooseTheirRecordAndExtrapolateOnTheLast) {
  const uint32_t map = Map({{0, 100, 0, 90}, {100, 200, 90, 120}, {200, 300, 120, 270}});
  struct Case {
    float v;
    GaugeRule rule;
    uint32_t record;
    float output;
  };
  const Case cases[] = {
      {150, GaugeRule::kCumulative, 1, 105},  {150, GaugeRule::kUpperBound, 1, 105}, {150, GaugeRule::kWidth, 2, 45},
      {350, GaugeRule::kCumulative, 2, 345},  {350, GaugeRule::kUpperBound, 2, 345}, {350, GaugeRule::kWidth, 2, 345},
      {50, GaugeRule::kCumulative, 0, 45},    {50, GaugeRule::kWidth, 0, 45},        {-50, GaugeRule::kUpperBound, 0, -45},
  };
  for (const Case& c : cases) {
    // No record has index 99, so a call that leaves the index unwritten fails the check below.
    uint32_t chosen = 99;
    EXPECT_EQ(game::MapGaugeValue(map, 3, c.v, c.rule, &chosen), c.output) << c.v << " rule " << int(c.rule);
    EXPECT_EQ(chosen, c.record) << c.v << " rule " << int(c.rule);
  }
  // One record: always record 0.
  EXPECT_EQ(game::MapGaugeValue(map, 1, 999, GaugeRule::kWidth), 999 * 0.9f);
}

TEST_F(GaugeHandlersTest, NeedlesTurnAboutTheirPivotsByTheirSetsGauge) {
  const uint32_t layout = NewLayout(4);
  auto l = Layout(layout);
  // Entry 1: (110, 20) to (160, 40); pivot at its centre (135, 30).
  Needles(layout, {{1, 0, 25, 10}, {2, 1, 0, 0}, {3, 2, 0, 0}, {7, 0, 0, 0}, {-1, 0, 0, 0}});
  l->mainMap = Map({{0, 1, 0, 90}});
  l->mainMapCount = 1;
  // ApplyElementValue reaches the gauge through this guest address, so the test covers the
  // dispatch as well as the turn.
  l->valueHandler = rex::HostRoutineAddress<&game::UpdateNeedleGauge>();
  const auto before2 = QuadOf(layout, 2), before3 = QuadOf(layout, 3);
  game::ApplyElementValue(layout, 1.0f);  // 90 degrees
  // Corner 0 lies (-25, -10) from the pivot; a quarter turn maps (x, y) to (-y, x), giving (10,
  // -25) and so (145, 5).
  const Corners quarter = {{145, 5}, {145, 55}, {125, 55}, {125, 5}};
  ExpectNear(QuadOf(layout, 1), quarter, "quarter turn about the centre");
  EXPECT_EQ(QuadOf(layout, 2), before2) << "second set";
  EXPECT_EQ(QuadOf(layout, 3), before3) << "set 2 is never moved";
  const auto once = QuadOf(layout, 1);
  // The turn starts from the base quads, not from the current corners; otherwise this call would
  // reach 180 degrees.
  game::ApplyElementValue(layout, 1.0f);
  EXPECT_EQ(QuadOf(layout, 1), once) << "twice = once";

  // The second set follows the second value, only with its flag.
  l->secondMap = Map({{0, 1, 0, 180}});
  l->secondMapCount = 1;
  rex::CallGuest(game::kTransformElementSpritesAddress, layout, 1.0f);
  EXPECT_EQ(QuadOf(layout, 2), before2) << "flag 0";
  l->secondNeedle = 1;
  // With a zero offset the pivot is corner 0 itself, so the opposite corner (260, 40) swings to
  // (160, 0).
  game::TransformElementSprites(layout, 1.0f);
  // Half a turn about corner 0 (210, 20).
  ExpectNear(QuadOf(layout, 2), {{210, 20}, {160, 20}, {160, 0}, {210, 0}}, "half turn");
  EXPECT_EQ(QuadOf(layout, 1), once) << "value set untouched";
  EXPECT_EQ(QuadOf(layout, 3), before3);

  // An empty map or no base quads: nothing is read or moved.
  const auto all = LayoutEntryBytes(layout);
  // A value of 0.5 would mean 45 degrees, so a handler that went on despite the missing input
  // would change the entry bytes.
  l->mainMapCount = 0;
  game::UpdateNeedleGauge(layout, 0.5f);
  l->mainMapCount = 1;
  const uint32_t quads = l->head.baseQuads;
  l->head.baseQuads = 0;
  game::UpdateNeedleGauge(layout, 0.5f);
  l->head.baseQuads = quads;
  EXPECT_EQ(LayoutEntryBytes(layout), all);
}

// Value 20 lights 15 entries: 10 for the first step, then (20 - 10) / 2 = 5. From 40 on the count
// stays at 15, which is 30 / 2.
TEST_F(GaugeHandlersTest, TheBarLightsTheFullCountOfPassedThresholdsPlusTheCurrentSteps) {
  const uint32_t layout = NewLayout(20, 1, 0);
  auto l = Layout(layout);
  const uint32_t steps = Next(16);
  PutFloats(steps, {10, 1, 30, 2});
  l->barSteps = steps;
  l->barStepCount = 2;
  l->groupH = Group(2, 16);
  l->groupJ = Group(0, 2);
  auto lit = [&] {
    int32_t n = 0;
    // Entries 2 to 17 are exactly group H, so this range has to follow the group set above.
    for (int32_t i = 2; i < 18; ++i) n += int32_t(At(layout, i)->visible);
    return n;
  };
  struct Case {
    float v;
    int32_t lit;
  };
  // The order matters: 40, 10, 0 lowers the count from 15 to 10 to 0, so the handler must also
  // hide entries it lit earlier.
  for (const Case& c : {Case{5, 5}, Case{20, 15}, Case{40, 15}, Case{10, 10}, Case{0, 0}, Case{1000, 15}}) {
    game::UpdateBarGauge(layout, c.v);
    EXPECT_EQ(lit(), c.lit) << c.v;
    EXPECT_EQ(uint32_t(At(layout, 2)->visible), c.lit > 0 ? 1u : 0u) << "from the group's first entry";
  }
  // Capped at the group's count; a repeated call changes nothing.
  PutFloats(steps, {100, 1, 200, 2});
  game::UpdateBarGauge(layout, 50);
  EXPECT_EQ(lit(), 16);
  const auto capped = LayoutEntryBytes(layout);
  game::UpdateBarGauge(layout, 50);
  EXPECT_EQ(LayoutEntryBytes(layout), capped);
  // Mode 1 drives group J; entries 0 and 1 only.
  l->mode = 1;
  game::UpdateBarGauge(layout, 1);
  EXPECT_EQ(uint32_t(At(layout, 0)->visible), 1u);
  EXPECT_EQ(uint32_t(At(layout, 1)->visible), 0u);
  EXPECT_EQ(lit(), 16) << "group H untouched";
  // No steps: the group goes dark.
  l->barStepCount = 0;
  game::UpdateBarGauge(layout, 1);
  EXPECT_EQ(uint32_t(At(layout, 0)->visible), 0u);
}

TEST_F(GaugeHandlersTest, TheSlideGaugeMovesItsNeedlesSidewaysFromTheirBase) {
  const uint32_t layout = NewLayout(3, 3);
  auto l = Layout(layout);
  Needles(layout, {{0, 0, 0, 0}, {2, 1, 0, 0}});
  l->mainMap = Map({{0, 100, 0, 90}, {100, 200, 90, 120}, {200, 300, 120, 270}});
  l->mainMapCount = 3;
  // Entry 0 starts 7 off its base. The expected x of 55 is 10 + 45, not 62, so the slide replaces
  // an earlier offset.
  game::OffsetEntryQuad(layout, 0, 0, 7);
  game::UpdateSlideGauge(layout, 150);  // width rule: 45
  EXPECT_EQ(QuadOf(layout, 0), (Corners{{55, 20}, {105, 20}, {105, 40}, {55, 40}}));
  EXPECT_EQ(QuadOf(layout, 2), (Corners{{210, 20}, {260, 20}, {260, 40}, {210, 40}})) << "set 1";
}

}  // namespace
