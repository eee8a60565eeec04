/*
 * Checks the arctangent and arcsine kernels in two ways: within a tolerance of the C library's
 * double results, and by exact bits where two routines must agree. The two-argument arctangent is
 * compared bit for bit with the scalar octant reduction in mathref, which itself calls the game's
 * ArcTanUnit. An error inside ArcTanUnit would pass that comparison, so the tolerance checks are
 * what catch it.
 */
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#include "math_test.h"

namespace {

using mathtest::MathTest;

constexpr float kInverseTrigPi = std::numbers::pi_v<float>;

// Comparing bits tells +0 from -0, which float equality does not.
uint32_t InverseTrigBits(float v) { return std::bit_cast<uint32_t>(v); }

class InverseTrig : public MathTest {};

TEST_F(InverseTrig, ArcTan2ByOctants) {
  struct Case {
    float y, x;
    double expected;
  };
  const double pi = std::numbers::pi;
  const Case cases[] = {
      {1, 0, pi / 2},       {-1, 0, -pi / 2},     {0, -1, pi},           {-0.0f, -1, pi},
      {1, 1, pi / 4},       {-1, -1, -3 * pi / 4}, {1, -1, 3 * pi / 4},   {-1, 1, -pi / 4},
      {0, 1, 0},            {0.5f, 1, std::atan2(0.5, 1)},  {1, 0.5f, std::atan2(1, 0.5)},
      {0.5f, -1, std::atan2(0.5, -1)}, {1, -0.5f, std::atan2(1, -0.5)},
      {-0.5f, 1, std::atan2(-0.5, 1)}, {-1, 0.5f, std::atan2(-1, 0.5)},
      {-0.5f, -1, std::atan2(-0.5, -1)}, {-1, -0.5f, std::atan2(-1, -0.5)},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(game::ArcTan2(c.y, c.x), c.expected, 3e-7) << c.y << ", " << c.x;
    EXPECT_EQ(InverseTrigBits(game::ArcTan2(c.y, c.x)), InverseTrigBits(game::ArcTan2NoZeroTest(c.y, c.x))) << c.y << ", " << c.x;
  }
  // -0 is not less than zero, so y = -0 counts as positive and the result is +pi. std::atan2 would
  // give -pi here.
  EXPECT_EQ(game::ArcTan2(-0.0f, -1), kInverseTrigPi);
}

TEST_F(InverseTrig, OnlyArcTan2TestsForTheZeroVector) {
  for (float y : {0.0f, -0.0f}) {
    for (float x : {0.0f, -0.0f}) {
      EXPECT_EQ(InverseTrigBits(game::ArcTan2(y, x)), 0u);
      EXPECT_TRUE(std::isnan(game::ArcTan2NoZeroTest(y, x)));
    }
  }
}

TEST_F(InverseTrig, ArcTan2FollowsTheOctantTableAndIsAccurate) {
  for (int i = -100; i <= 100; ++i) {
    for (int j = -100; j <= 100; ++j) {
      const float y = i * 0.37f, x = j * 0.29f;
      // At the zero vector one kernel gives 0 and the other NaN, so the bit comparison cannot hold
      // there.
      if (i == 0 && j == 0) continue;
      const float angle = game::ArcTan2(y, x);
      ASSERT_EQ(InverseTrigBits(angle), InverseTrigBits(mathref::ArcTan2(y, x))) << y << ", " << x;
      ASSERT_EQ(InverseTrigBits(angle), InverseTrigBits(game::ArcTan2NoZeroTest(y, x))) << y << ", " << x;
      ASSERT_NEAR(angle, std::atan2(double(y), double(x)), 5e-7) << y << ", " << x;
    }
  }
  // Small angles keep their relative accuracy.
  for (float t = 1e-30f; t < 1; t *= 1.7f) {
    // The ratio is checked because near 1e-30 an absolute tolerance of 3e-7 would accept even a
    // zero result.
    ASSERT_NEAR(game::ArcTanUnit(t) / std::atan(double(t)), 1.0, 3e-7) << t;
  }
  EXPECT_EQ(InverseTrigBits(game::ArcTanUnit(0)), 0u);
  EXPECT_NEAR(game::ArcTanUnit(1), std::numbers::pi / 4, 2e-7);
}

TEST_F(InverseTrig, ArcSinByTableAndHalfAngle) {
  EXPECT_EQ(InverseTrigBits(game::ArcSin(0)), 0u);
  EXPECT_EQ(game::ArcSin(1), kInverseTrigPi / 2);
  EXPECT_EQ(game::ArcSin(-1), -kInverseTrigPi / 2);
  EXPECT_TRUE(std::isnan(game::ArcSin(1.5f)));
  EXPECT_TRUE(std::isnan(game::ArcSin(-1.5f)));
  EXPECT_TRUE(std::isnan(game::ArcSin(std::numeric_limits<float>::infinity())));
  EXPECT_TRUE(std::isnan(game::ArcSin(std::nanf(""))));
  for (int i = 0; i <= 100000; ++i) {
    // 100000 * 1e-5f rounds to exactly 1, so the sweep ends on the edge of the domain without
    // leaving it.
    const float x = i * 1e-5f;
    ASSERT_EQ(game::ArcSin(-x), -game::ArcSin(x)) << x;
    ASSERT_NEAR(game::ArcSin(x), std::asin(double(x)), 2.5e-7) << x;
  }
  // Just below the split the table is read directly, at it the half angle.
  const float below = std::nextafter(0.5f, 0.0f);
  EXPECT_NEAR(game::ArcSin(below), game::ArcSin(0.5f), 2.5e-7);
  EXPECT_NEAR(game::ArcSin(0.5f), std::numbers::pi / 6, 1.5e-7);
}

}  // namespace
