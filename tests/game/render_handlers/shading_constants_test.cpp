// Shading constants, the material clock's phases and the arc tangents.
#include <cmath>
#include <numbers>
#include <tuple>

#include "game/render_handlers/arc_tangent.h"
#include "game/render_handlers/shading_constants.h"
#include "mesh_test.h"

namespace {

// Tests write the clock straight into the guest parameter block, so each case runs at an exact
// tick, and read results from the device's own constant array, by register and then component.
class ShadingTest : public vk8test::MeshTest {
 protected:
  void SetClock(uint32_t ticks) { rex::GuestRef<game::DrawParamBlock>(game::kDrawParamBlock)->MaterialClock = ticks; }
  rex::GuestRef<console::GraphicsDevice> Device() { return rex::GuestRef<console::GraphicsDevice>(device()); }
  float VertexConstant(uint32_t reg, uint32_t c) { return Device()->VertexConstants[reg][c]; }
};

// The clock counts 60 ticks a second; periods within 1e-4 of 0 count as none.
TEST_F(ShadingTest, LoopPhaseIsTheClocksPlaceInThePeriod) {
  struct Case {
    uint32_t clock;
    float period, phase;
  };
  // Whole periods drop out: 90 ticks in a period of 60 leave 30, a phase of 0.5. 0xFFFFFFFF leaves
  // 15, which holds only if the clock is taken as unsigned.
  for (const Case c : {Case{0, 1.0f, 0.0f}, {30, 1.0f, 0.5f}, {90, 1.0f, 0.5f}, {59, 1.0f, 59.0f / 60.0f},
                       {125, 2.0f, 5.0f / 120.0f}, {0xFFFFFFFF, 1.0f, 15.0f / 60.0f},
                       {1234, 5e-5f, 0.0f}, {1234, -5e-5f, 0.0f},
                       // A span of no whole tick: the whole clock.
                       {3, 0.01f, 3.0f / 0.6f}}) {
    SetClock(c.clock);
    const float phase = game::LoopPhase(c.period);
    EXPECT_FLOAT_EQ(phase, c.phase) << c.clock << " " << c.period;
    // The range holds only for periods of a whole tick or more. A period of 0.01 s is 0.6 of a
    // tick, and there 3 ticks give 5.
    if (c.period >= 1.0f) {
      EXPECT_GE(phase, 0.0f);
      EXPECT_LT(phase, 1.0f);
    }
  }
}

TEST_F(ShadingTest, SteppedValuesCountWholePeriodsAndWrap) {
  struct Case {
    uint32_t clock;
    float step, period, value;
  };
  // The value is the step times the number of whole periods passed, with the whole part dropped.
  // At 300 ticks five periods of 1 s have passed, so 5 * 0.25 = 1.25 leaves 0.25; ten periods of
  // 0.5 s give 10 * 0.3 = 3, which leaves 0.
  for (const Case c : {Case{0, 0.25f, 1.0f, 0.0f}, {59, 0.25f, 1.0f, 0.0f}, {60, 0.25f, 1.0f, 0.25f},
                       {300, 0.25f, 1.0f, 0.25f}, {300, 0.3f, 0.5f, 0.0f}, {300, 0.3f, 5e-5f, 0.0f}}) {
    SetClock(c.clock);
    EXPECT_NEAR(game::GetSteppedCycleValue(c.step, c.period), c.value, 1e-6f) << c.clock << " " << c.period;
  }
  SetClock(10);
  // Half a second is 30 ticks, added to the 10 already on the clock.
  game::StepAnimationClock(0.5f);
  EXPECT_EQ(uint32_t(rex::GuestRef<game::DrawParamBlock>(game::kDrawParamBlock)->MaterialClock), 40u);
}

TEST_F(ShadingTest, TextureAnimationLoopsBelowTheLoopModeAndStepsFromIt) {
  const uint32_t record = 0x40070000;
  SetClock(90);
  // At 90 ticks a mode of 0.25 gives the loop phases of the periods 1 and 2, 30 / 60 and 90 / 120.
  // A mode of exactly 0.5 is already on the stepping side: one whole period has passed, so the
  // steps 0.25 and 0.5 come out once each.
  for (auto [mode, x, y] : {std::tuple{0.25f, 0.5f, 0.75f}, {0.5f, 0.25f, 0.5f}}) {
    PutFloats(record, {mode, 1.0f, 2.0f, 0.25f, 0.5f, 1.0f, 1.0f});
    // Cleared before each upload, so that the equality below also shows that no other register was
    // marked.
    Device()->VertexConstantDirty = 0;
    game::UploadTextureAnimation(record, 33);
    EXPECT_FLOAT_EQ(VertexConstant(33, 0), x) << mode;
    EXPECT_FLOAT_EQ(VertexConstant(33, 1), y) << mode;
    EXPECT_EQ(uint64_t(Device()->VertexConstantDirty), console::ConstantDirtyBit(33));
  }
}

TEST_F(ShadingTest, PulsesRiseToTheirEndAndFallAfterIt) {
  const uint32_t params = 0x40070300;
  struct Case {
    uint32_t clock;
    float period, rise_end, slope, floor, value;
  };
  // A period of 1 s: the phase is clock / 60.
  for (const Case c : {Case{15, 1, 0.5f, 2, 0, 0.5f}, {30, 1, 0.5f, 2, 0, 1}, {45, 1, 0.5f, 2, 0, 0.5f},
                       {45, 1, 0.5f, 2, 0.5f, 0.75f}, {59, 1, 0.5f, 2, 1, 1}, {12, 5e-5f, 0.5f, 2, 0, 1}}) {
    SetClock(c.clock);
    PutFloats(params, {c.period, c.rise_end, c.slope, c.floor});
    game::SetPulseVertexConstant(params, 31);
    // With slope 2 the phase 0.25 gives 0.5 on the way up, and 0.75 gives 0.5 on the way down. A
    // floor lifts the pulse instead of clamping it: 0.5 + (1 - 0.5) * 0.5 = 0.75. A period that
    // counts as none gives a full 1, not the 0 of its phase.
    EXPECT_FLOAT_EQ(VertexConstant(31, 0), c.value) << c.clock << " floor " << c.floor;
  }
  SetClock(30);
  PutFloats(params, {1, 2, 3, 2.0f, 5, 6, 7, 8});
  game::LoadCycleVertexConstants(params, 40);
  EXPECT_FLOAT_EQ(VertexConstant(40, 3), 0.25f);  // LoopPhase(2) at 30 ticks
  EXPECT_FLOAT_EQ(VertexConstant(41, 3), 8.0f);
}

TEST_F(ShadingTest, ViewConstantsAreUploadedOnlyAfterTheMatricesChanged) {
  // Model: a quarter turn about y and a translation.
  const float model[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 5, 6, 7, 1};
  for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(kState + 4 * i, model[i]);
  const uint32_t direction = 0x40070100;
  PutFloats(direction, {1, 0, 0});
  game::SetLightDirection(0, direction);
  // With the flag down, an empty dirty mask shows that the call marked no register.
  State()->matricesChanged = 0;
  Device()->VertexConstantDirty = 0;
  game::UploadViewConstants();
  EXPECT_EQ(uint64_t(Device()->VertexConstantDirty), 0u);

  State()->matricesChanged = 1;
  game::UploadViewConstants();
  // The upload lowers the flag itself, so another call uploads nothing until a matrix changes
  // again.
  EXPECT_EQ(State()->matricesChanged, 0);
  // VS 58-61: the transposed model matrix; its first row is column 0.
  EXPECT_FLOAT_EQ(VertexConstant(58, 0), 0.0f);
  EXPECT_FLOAT_EQ(VertexConstant(58, 2), 1.0f);
  EXPECT_FLOAT_EQ(VertexConstant(58, 3), 5.0f);
  EXPECT_FLOAT_EQ(PixelConstant(58, 3), 5.0f);
  // VS 54-57: the rigid inverse, not transposed: the translation row takes
  // the model's translation back to the origin.
  EXPECT_NEAR(VertexConstant(57, 0), 7.0f, 1e-6f);
  // The transposed rotation turns the translation (5, 6, 7) into (-7, 6, 5), and negating that
  // gives this row.
  EXPECT_NEAR(VertexConstant(57, 1), -6.0f, 1e-6f);
  EXPECT_NEAR(VertexConstant(57, 2), -5.0f, 1e-6f);
  // VS 8: light direction 0 in object space.
  EXPECT_NEAR(VertexConstant(8, 0), 0.0f, 1e-6f);
  // The same inverse rotation takes the world direction (1, 0, 0) to (0, 0, 1).
  EXPECT_NEAR(VertexConstant(8, 2), 1.0f, 1e-6f);
}

TEST_F(ShadingTest, TheGlobalColourGoesToRegisterTwelveOfBothStages) {
  const uint32_t colour = 0x40070200;
  PutFloats(colour, {0.25f, 0.5f, 0.75f, 1.0f});
  game::SetGlobalColour(colour);
  // The colour is also kept in the shared constant block, besides the two registers.
  EXPECT_EQ(GetFloats<4>(game::kSharedConstantBlock), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_FLOAT_EQ(VertexConstant(12, 2), 0.75f);
  EXPECT_FLOAT_EQ(PixelConstant(12, 1), 0.5f);
}

TEST_F(ShadingTest, ArcTangentsFollowTheQuadrantRows) {
  // One point for each row of the two-argument table, and the axes.
  for (auto [y, x] : {std::pair{1.0f, 2.0f}, {2.0f, 1.0f}, {1.0f, -2.0f}, {2.0f, -1.0f}, {-1.0f, 2.0f},
                      {-2.0f, 1.0f}, {-1.0f, -2.0f}, {-2.0f, -1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f},
                      {-0.0f, 3.0f}, {-3.0f, 0.0f}, {0.3f, 0.7f}}) {
    EXPECT_NEAR(game::ArcTangent2(y, x), std::atan2(y, x), 2e-6f) << y << " " << x;
  }
  EXPECT_EQ(game::ArcTangent2(0.0f, 0.0f), 0.0f);
  // Equal arguments have the ratio 1, which must reach the polynomial unchanged, so the comparison
  // is exact.
  EXPECT_EQ(game::ArcTangent2(1.0f, 1.0f), game::EvaluateSegmentedPolynomial(1.0f));
  for (float x : {0.0f, 0.1f, 0.5f, 1.0f, 3.0f, 1000.0f}) {
    EXPECT_NEAR(game::ArcTangent(x), std::atan(x), 2e-6f) << x;
    if (x != 0.0f) {
      // Exact as well: a negative argument must give the mirrored positive result, not merely one
      // close to it.
      EXPECT_EQ(game::ArcTangent(-x), -game::ArcTangent(x)) << x;
    }
    EXPECT_EQ(game::ArcTangentEntry(x), game::ArcTangent(x));
  }
  // Outside the table the segment stays on its last row; NaN on its first.
  EXPECT_TRUE(std::isfinite(game::EvaluateSegmentedPolynomial(50.0f)));
  EXPECT_TRUE(std::isfinite(game::EvaluateSegmentedPolynomial(-50.0f)));
  EXPECT_TRUE(std::isnan(game::EvaluateSegmentedPolynomial(std::nanf(""))));
}

TEST_F(ShadingTest, TheCubicRunsFromItsStartToItsEnd) {
  // The third argument is the end point and the fourth the second control point, so t = 1 gives 5
  // and not -3. Both ends must be met exactly, without rounding.
  EXPECT_EQ(game::EvaluateCubicBezier(2, 7, 5, -3, 0), 2.0f);
  EXPECT_EQ(game::EvaluateCubicBezier(2, 7, 5, -3, 1), 5.0f);
  // Halfway: (a + 3b + 3d + c) / 8.
  EXPECT_FLOAT_EQ(game::EvaluateCubicBezier(2, 7, 5, -3, 0.5f), (2 + 21 - 9 + 5) / 8.0f);
}

}  // namespace
