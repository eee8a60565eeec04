#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#include "math_test.h"

namespace {

using mathtest::MathTest;

constexpr float kPi = std::numbers::pi_v<float>;

uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

class AngleKernels : public MathTest {
 protected:
  static constexpr uint32_t kAngle = 0x40100300;

  float Wrap(float angle) {
    WriteBE<float>(kAngle, angle);
    game::WrapAngle(kAngle);
    return ReadBE<float>(kAngle);
  }
};

TEST_F(AngleKernels, WrapAngleBringsAnglesIntoOneTurn) {
  struct Case {
    float angle, expected;
  };
  const Case cases[] = {
      {0, 0},           {kPi, kPi},         {-kPi, kPi},         {3.2f, -3.0831853f}, {-3.2f, 3.0831853f},
      {7, 0.7168147f},  {-7, -0.7168147f},  {100, -0.5309742f},  {-100, 0.5309742f},  {1, 1},
  };
  for (const Case& c : cases) {
    const float wrapped = Wrap(c.angle);
    EXPECT_NEAR(wrapped, c.expected, 1e-6) << c.angle;
    EXPECT_GT(wrapped, -kPi) << c.angle;
    EXPECT_LE(wrapped, kPi) << c.angle;
    EXPECT_EQ(Bits(game::WrapAngleValue(c.angle)), Bits(wrapped)) << c.angle;
  }
  EXPECT_EQ(Wrap(kPi), kPi);  // the upper limit is inside
}

// Up to a few turns the angle takes the turn steps as they are, rounding
// after each.
TEST_F(AngleKernels, WrapAngleTakesItsStepsForAFewTurns) {
  const float high = ReadBE<float>(game::kWrapTurnHigh), low = ReadBE<float>(game::kWrapTurnLow);
  for (int i = -128 * 64; i <= 128 * 64; ++i) {
    const float angle = i / 64.0f;
    float x = angle;
    while (x > kPi) x = (x - high) + low;
    while (x <= -kPi) x = (x + high) - low;
    ASSERT_EQ(Bits(Wrap(angle)), Bits(x)) << angle;
    ASSERT_EQ(Bits(game::WrapAngleValue(angle)), Bits(x)) << angle;
  }
}

// Further out, the remainder by the true full turn, rounded once (the
// expected values worked out to 600 bits), at once for any finite angle.
TEST_F(AngleKernels, WrapAngleGivesTheTrueRemainderBeyond) {
  struct Case {
    float angle, expected;
  };
  const Case cases[] = {
      {128.5f, 0x1.6b0baep+1f},
      {-129.0f, 0x1.7933bep+1f},
      {1e7f, 0x1.5a90cap+1f},
      {1.3e8f, -0x1.40223ap+1f},
      {1e9f, 0x1.27a06p-1f},
      {1e10f, -0x1.04b9fp-1f},
      {-1e10f, 0x1.04b9fp-1f},
      {0x1p24f, -0x1.c9b64ap-1f},
      {0x1p100f, -0x1.0f452p+0f},
      {1e30f, -0x1.1d4c1p+1f},
      {std::numeric_limits<float>::max(), -0x1.191cfep-1f},
      {10838702.0f, 0x1.4823bcp-24f},   // 1725033 turns and 7.6e-8
      {5419351.0f, -0x1.921fb4p+1f},    // just inside half a turn below
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bits(Wrap(c.angle)), Bits(c.expected)) << c.angle;
    EXPECT_EQ(Bits(game::WrapAngleValue(c.angle)), Bits(c.expected)) << c.angle;
  }
}

TEST_F(AngleKernels, WrapAngleLeavesWhatItCannotWrap) {
  const float inf = std::numeric_limits<float>::infinity();
  for (float angle : {std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
    EXPECT_EQ(Bits(Wrap(angle)), Bits(angle)) << angle;
    EXPECT_EQ(Bits(game::WrapAngleValue(angle)), Bits(angle)) << angle;
  }
}

// Equal as floats: the sign of a zero result may differ.
TEST_F(AngleKernels, SineIsOddAndCosineEvenExactly) {
  for (int i = 0; i <= 20000; ++i) {
    const float x = i * (kPi / 20000);
    ASSERT_EQ(game::SinWrapped(-x), -game::SinWrapped(x)) << x;
    ASSERT_EQ(game::CosWrapped(-x), game::CosWrapped(x)) << x;
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    ASSERT_EQ(game::SinAnyAngle(bits ^ 0x80000000u), -game::SinAnyAngle(bits)) << x;
    ASSERT_EQ(game::CosAnyAngle(bits ^ 0x80000000u), game::CosAnyAngle(bits)) << x;
  }
  EXPECT_EQ(game::CosWrapped(0), 1.0f);
  EXPECT_EQ(Bits(game::SinWrapped(0)), 0u);
}

TEST_F(AngleKernels, WrappedKernelsAreAccurateWithinOneTurn) {
  for (int i = -20000; i <= 20000; ++i) {
    const float x = i * (kPi / 20000);
    ASSERT_NEAR(game::SinWrapped(x), std::sin(double(x)), 1.5e-7) << x;
    ASSERT_NEAR(game::CosWrapped(x), std::cos(double(x)), 1.5e-7) << x;
    // The kernels for any angle agree on the same range.
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    ASSERT_NEAR(game::SinAnyAngle(bits), game::SinWrapped(x), 2.4e-7) << x;
    ASSERT_NEAR(game::CosAnyAngle(bits), game::CosWrapped(x), 2.4e-7) << x;
  }
}

TEST_F(AngleKernels, AnyAngleKernelsReduceByHalfTurns) {
  EXPECT_NEAR(game::SinAnyAngle(std::bit_cast<uint32_t>(3.0f)), 0.14112f, 1e-6);
  EXPECT_NEAR(game::CosAnyAngle(std::bit_cast<uint32_t>(3.0f)), -0.98999f, 1e-5);
  for (int i = -30000; i <= 30000; ++i) {
    const float x = i * 0.01f;
    // n half turns of reduction add n times the rounding of pi's low part.
    const double tolerance = 2.4e-7 + std::fabs(x) * 1e-8;
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    ASSERT_NEAR(game::SinAnyAngle(bits), std::sin(double(x)), tolerance) << x;
    ASSERT_NEAR(game::CosAnyAngle(bits), std::cos(double(x)), tolerance) << x;
  }
  EXPECT_TRUE(std::isnan(game::SinAnyAngle(0x7FC00000u)));
}

TEST_F(AngleKernels, TangentByQuarterTurns) {
  struct Case {
    float x, expected;
  };
  const Case cases[] = {{0, 0}, {kPi / 4, 1}, {3 * kPi / 4, -1}, {1.0f, 1.5574077f}, {-1.0f, -1.5574077f}};
  for (const Case& c : cases) EXPECT_NEAR(game::TanAnyAngle(c.x), c.expected, 3e-7) << c.x;
  EXPECT_EQ(Bits(game::TanAnyAngle(0)), 0u);
  for (int i = -30000; i <= 30000; ++i) {
    const float x = i * 0.0003f;
    if (i == 0) continue;
    const double expected = std::tan(double(x));
    // Relative error, away from the poles where the argument's own rounding dominates.
    if (std::fabs(std::cos(double(x))) < 1e-3) continue;
    ASSERT_NEAR(game::TanAnyAngle(x) / expected, 1.0, 4e-7 + 1e-7 / std::fabs(std::cos(double(x)))) << x;
  }
  EXPECT_TRUE(std::isnan(game::TanAnyAngle(std::nanf(""))));
}

}  // namespace
