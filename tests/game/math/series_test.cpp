#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "game/image_data/image_data.h"
#include "game/routines/routines.h"
#include "math_test.h"

namespace {

using mathtest::MathTest;

class Series : public MathTest {
 protected:
  static constexpr uint32_t kSine = 0x40100100;
  static constexpr uint32_t kCosine = 0x40100104;

  void SinCos(float angle, float& sine, float& cosine) {
    Claim(kSine, 8);
    game::SinCosSeries(angle, kSine, kCosine);
    sine = ReadBE<float>(kSine);
    cosine = ReadBE<float>(kCosine);
  }
};

uint32_t SeriesBits(float v) { return std::bit_cast<uint32_t>(v); }

// Angles over many turns, with the edges of the reduction.
std::vector<float> SweepAngles() {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> angles = {0.0f, -0.0f, 1e-40f, -1e-40f, 0x1p-126f, 1e-30f, 1e-20f, 3e-13f, 1e-10f,
                               1e-5f, 0.01f, 3.1415925f, 3.1415927f, 3.141593f, 6.2831855f, -6.2831855f,
                               1e9f, -1e9f, 1e10f, -1e10f, inf, -inf, std::numeric_limits<float>::quiet_NaN()};
  for (int i = -4000; i <= 4000; ++i) angles.push_back(i * 0.0123f);
  for (int i = 0; i < 200; ++i) angles.push_back(std::ldexp(1.2345f, -i / 2));
  return angles;
}

TEST_F(Series, WorkedExamples) {
  float s, c;
  SinCos(0.0f, s, c);
  EXPECT_EQ(SeriesBits(s), 0u);  // +0: every sine term has an odd power of zero
  EXPECT_EQ(c, 1.0f);

  // 7 is one turn plus 0.7168: the series of 7 - 2 pi; -7 changes the sine's sign only.
  const float reduced = 7.0f - 6.2831855f;
  float s7, c7, sm7, cm7;
  SinCos(7.0f, s7, c7);
  SinCos(-7.0f, sm7, cm7);
  EXPECT_NEAR(s7, std::sin(reduced), 2e-7);
  EXPECT_NEAR(c7, std::cos(reduced), 2e-7);
  EXPECT_EQ(sm7, -s7);
  EXPECT_EQ(cm7, c7);

  SinCos(0.3f, s, c);
  EXPECT_NEAR(s, 0.29552f, 1e-5);
  EXPECT_NEAR(c, 0.95534f, 1e-5);
  EXPECT_EQ(game::SinSeries(0.3f), s);
  EXPECT_NEAR(game::SinSeries(100.0f), -0.50637f, 1e-5);
}

TEST_F(Series, StoresTheCosineFirst) {
  Claim(kSine, 4);
  game::SinCosSeries(0.5f, kSine, kSine);
  EXPECT_EQ(ReadBE<float>(kSine), game::SinSeries(0.5f));
}

// Equal as floats: the sign of a zero sine may differ.
TEST_F(Series, SineIsOddAndCosineEvenExactly) {
  for (float a : SweepAngles()) {
    if (!std::isfinite(a)) continue;
    float s, c, sn, cn;
    SinCos(a, s, c);
    SinCos(-a, sn, cn);
    ASSERT_EQ(sn, -s) << a;
    ASSERT_EQ(cn, c) << a;
    ASSERT_EQ(game::SinSeries(-a), -game::SinSeries(a)) << a;
  }
}

// The packed steps give what the console's vector unit gives, denormals read
// and written as zero included.
TEST_F(Series, MatchTheVectorModeBitForBit) {
  for (float a : SweepAngles()) {
    float s, c, ref_s, ref_c;
    SinCos(a, s, c);
    mathref::SinCosSeries(a, ref_s, ref_c, true);
    ASSERT_EQ(SeriesBits(s), SeriesBits(ref_s)) << a;
    ASSERT_EQ(SeriesBits(c), SeriesBits(ref_c)) << a;
    ASSERT_EQ(SeriesBits(game::SinSeries(a)), SeriesBits(ref_s)) << a;
  }
  // A denormal angle reads as zero.
  float s, c;
  SinCos(-1e-40f, s, c);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(c, 1.0f);
}

TEST_F(Series, AccurateAgainstTheCLibrary) {
  // Within a turn the error is the series' rounding; further out the
  // single-precision turn adds k times its own rounding.
  for (int i = -20000; i <= 20000; ++i) {
    const float a = i * 0.005f;
    float s, c;
    SinCos(a, s, c);
    const double turns = std::fabs(std::round(a / (2 * std::numbers::pi)));
    const double tolerance = 8e-7 + turns * 2e-7;
    ASSERT_NEAR(s, std::sin(double(a)), tolerance) << a;
    ASSERT_NEAR(c, std::cos(double(a)), tolerance) << a;
    ASSERT_NEAR(s, std::sin(a), tolerance) << a;
  }
}

// Beyond a few turns the series runs on the angle's true remainder, so its
// error stays that of one turn whatever the angle.
TEST_F(Series, AccurateForAnyFiniteAngle) {
  std::vector<float> angles = {128.01f, -129.0f, 1e7f, 1.3e8f, 1e9f, -1e9f, 1e10f, 1e30f,
                               std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
  for (int i = 8; i < 128; ++i) angles.push_back(std::ldexp(1.2345f, i));
  for (float a : angles) {
    float s, c;
    SinCos(a, s, c);
    ASSERT_NEAR(s, std::sin(double(a)), 1e-6) << a;
    ASSERT_NEAR(c, std::cos(double(a)), 1e-6) << a;
    ASSERT_EQ(SeriesBits(game::SinSeries(a)), SeriesBits(s)) << a;
  }
  // An infinite angle still reduces to not-a-number.
  float s, c;
  SinCos(std::numeric_limits<float>::infinity(), s, c);
  EXPECT_TRUE(std::isnan(s) && std::isnan(c));
}

TEST_F(Series, WrapAngleDifferenceCorrectsOnce) {
  const float pi = std::numbers::pi_v<float>;
  struct Case {
    float a, b, expected;
  };
  const Case cases[] = {
      {3, -1, 4 - 2 * pi}, {-3, 1, 2 * pi - 4}, {10, 0, 10 - 2 * pi}, {pi, 0, pi}, {-pi, 0, -pi},
      {1, 0.5f, 0.5f},     {-10, 0, 2 * pi - 10},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(game::WrapAngleDifference(c.a, c.b), c.expected, 1e-6) << c.a << " - " << c.b;
  }
  EXPECT_EQ(game::WrapAngleDifference(pi, 0), pi);  // a bound is returned unchanged
  EXPECT_TRUE(std::isnan(game::WrapAngleDifference(std::nanf(""), 0)));
}

TEST_F(Series, RotateVector2DTurnsCounterClockwise) {
  constexpr uint32_t kU = 0x40100200, kV = 0x40100204;
  struct Case {
    float angle, u, v, expected_u, expected_v;
  };
  const float quarter = std::numbers::pi_v<float> / 2;
  const Case cases[] = {
      {quarter, 1, 0, 0, 1},
      {quarter, 0, 1, -1, 0},
      {0.3f, 2, 3, 1.02411f, 3.45705f},
      {-0.3f, 1.02411f, 3.45705f, 2, 3},
  };
  for (const Case& c : cases) {
    PutFloats(kU, {c.u, c.v});
    game::RotateVector2D(std::bit_cast<uint32_t>(c.angle), kU, kV);
    EXPECT_NEAR(ReadBE<float>(kU), c.expected_u, 2e-5) << c.angle;
    EXPECT_NEAR(ReadBE<float>(kV), c.expected_v, 2e-5) << c.angle;
  }
}

TEST_F(Series, SinSeriesIsReachedThroughTheFunctionTable) {
  const auto& table = game::GameFunctionTable();
  auto entry = std::find_if(table.begin(), table.end(),
                            [](const rex::PPCFuncMapping& m) { return m.guest == game::kSinSeriesAddress; });
  ASSERT_NE(entry, table.end());
  ctx_.f1.f64 = 0.3;
  entry->host(ctx_, base());
  EXPECT_EQ(float(ctx_.f1.f64), game::SinSeries(0.3f));
}

TEST_F(Series, ImageDataWritesTheMathSection) {
  WriteBE<float>(game::kAnglePeriod, 0.0f);  // zeroed again at tear-down
  game::WriteImageData();
  EXPECT_EQ(ReadBE<float>(game::kAnglePeriod), 0x1.921fb6p+2f);
  EXPECT_EQ(ReadBE<float>(game::kCosineSeriesCoefficients + 4), -0.5f);
}

}  // namespace
