/*
 * Tests the 4x4 matrix kernels on matrices placed in guest memory: product, translation, rotation
 * builders, inverse and determinant. Each test writes its operands with PutMatrix, calls a kernel
 * by address and reads the result back with GetMatrix. Small worked examples are compared by
 * value, while the product is also compared bit for bit with the scalar reference. Vectors are
 * rows multiplied from the left, so a translation or a rotated axis shows up along a row.
 */
#include <xmmintrin.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "math_test.h"

namespace {

using mathtest::MathTest;
using mathtest::Matrix;

const Matrix kExampleA = {{{1, 2, 0.5f, 3}, {0, 1, 4, 2}, {2, 0.25f, 1, 0}, {5, 1, 2, 1}}};
const Matrix kExampleB = {{{0, 1, 2, 1}, {3, 1, 0, 2}, {1, 1, 1, 0.5f}, {2, 0, 4, 1}}};

// Compares by value, so +0 and -0 count as equal. ExpectMatrixBitsEq is the strict form.
void ExpectMatrixEq(const Matrix& actual, const Matrix& expected) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(actual[i][j], expected[i][j]) << "[" << i << "][" << j << "]";
  }
}

void ExpectMatrixBitsEq(const Matrix& actual, const Matrix& expected, int case_index) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(std::bit_cast<uint32_t>(actual[i][j]), std::bit_cast<uint32_t>(expected[i][j]))
          << "case " << case_index << " [" << i << "][" << j << "]: " << actual[i][j] << " vs " << expected[i][j];
    }
  }
}

class Matrices : public MathTest {};

TEST_F(Matrices, ProductOfTheWorkedExampleWithAnyAliasing) {
  // Element [0][0] is row 0 of A times column 0 of B: 1*0 + 2*3 + 0.5*1 + 3*2 = 12.5.
  const Matrix expected = {{{12.5f, 3.5f, 14.5f, 8.25f}, {11, 5, 12, 6}, {1.75f, 3.25f, 5, 3}, {7, 8, 16, 9}}};
  struct Case {
    const char* name;
    uint32_t out;
  };
  for (const Case& c : {Case{"separate", kOut}, Case{"out is a", kA}, Case{"out is b", kB}}) {
    // Both operands are written again on each pass because the aliased calls overwrite one of
    // them. Each result row needs all four rows of b, so with out equal to b, storing a row before
    // b is fully read would spoil the later ones.
    PutMatrix(kA, kExampleA);
    PutMatrix(kB, kExampleB);
    PutMatrix(kOut, {});
    game::MultiplyMatrix4x4(c.out, kA, kB);
    SCOPED_TRACE(c.name);
    ExpectMatrixEq(GetMatrix(c.out), expected);
  }
}

TEST_F(Matrices, TranslationIsAppliedAfterTheMatrix) {
  // Each row gains its last element times (11, 13, 17). Row 0 ends in 3, so it becomes 1 + 33, 2 +
  // 39 and 0.5 + 51; row 2 ends in 0 and stays as it was.
  const Matrix expected = {{{34, 41, 51.5f, 3}, {22, 27, 38, 2}, {2, 0.25f, 1, 0}, {16, 14, 19, 1}}};
  for (uint32_t out : {kOut, kA}) {
    PutMatrix(kA, kExampleA);
    game::TranslateMatrix(out, kA, 11, 13, 17);
    ExpectMatrixEq(GetMatrix(out), expected);
  }
}

TEST_F(Matrices, RotationBuildersTurnAxesAndOverwriteTheWholeMatrix) {
  using Builder = uint32_t (*)(uint32_t, float);
  struct Case {
    const char* name;
    Builder build;
    std::array<float, 4> point, expected;
  };
  const Case cases[] = {
      {"z turns x towards y", &game::BuildRotationZ, {1, 0, 0, 1}, {0, 1, 0, 1}},
      {"y turns z towards x", &game::BuildRotationY, {0, 0, 1, 1}, {1, 0, 0, 1}},
      {"x turns y towards z", &game::BuildRotationX, {0, 1, 0, 1}, {0, 0, 1, 1}},
  };
  const float quarter = std::numbers::pi_v<float> / 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix garbage;
    // No element of the fill is a value the builder should leave behind, so one it failed to write
    // would show up in the checks below.
    for (auto& row : garbage) row = {7, -7, 7, -7};
    PutMatrix(kOut, garbage);
    EXPECT_EQ(c.build(kOut, quarter), kOut);
    Matrix m = GetMatrix(kOut);
    for (int j = 0; j < 4; ++j) {
      float p = 0;
      // The point is a row vector, so k runs down the rows of the matrix. For the z builder, (1,
      // 0, 0, 1) picks out row 0 plus row 3.
      for (int k = 0; k < 4; ++k) p += c.point[k] * m[k][j];
      EXPECT_NEAR(p, c.expected[j], 1e-6f) << j;
    }
    EXPECT_EQ(m[3], (std::array<float, 4>{0, 0, 0, 1}));
  }
  // The rows that do not turn are exact constants.
  game::BuildRotationX(kOut, 0.3f);
  EXPECT_EQ(GetMatrix(kOut)[0], (std::array<float, 4>{1, 0, 0, 0}));
  game::BuildRotationY(kOut, 0.3f);
  EXPECT_EQ(GetMatrix(kOut)[1], (std::array<float, 4>{0, 1, 0, 0}));
  game::BuildRotationZ(kOut, 0.3f);
  EXPECT_EQ(GetMatrix(kOut)[2], (std::array<float, 4>{0, 0, 1, 0}));
}

// Far beyond a turn the builders still give a rotation by the angle.
TEST_F(Matrices, RotationBuildersOnLargeAngles) {
  for (float angle : {1e9f, -1e10f, 3e38f}) {
    game::BuildRotationZ(kOut, angle);
    const Matrix m = GetMatrix(kOut);
    // Widening a float to double is exact, so the library reduces the very angle the builder was
    // given.
    const double c = std::cos(double(angle)), s = std::sin(double(angle));
    EXPECT_NEAR(m[0][0], c, 1e-6) << angle;
    EXPECT_NEAR(m[0][1], s, 1e-6) << angle;
    EXPECT_NEAR(m[1][0], -s, 1e-6) << angle;
    EXPECT_NEAR(m[1][1], c, 1e-6) << angle;
  }
}

TEST_F(Matrices, InverseOfTheWorkedExampleAlsoInPlace) {
  // The determinant is 6.75, or 27/4, which is where the denominators of 27 come from.
  const double expected[4][4] = {{-4.0 / 27, -1.0 / 18, -22.0 / 27, 5.0 / 9},
                                 {40.0 / 27, -4.0 / 9, 220.0 / 27, -32.0 / 9},
                                 {-2.0 / 27, 2.0 / 9, 16.0 / 27, -2.0 / 9},
                                 {-16.0 / 27, 5.0 / 18, -142.0 / 27, 20.0 / 9}};
  for (uint32_t out : {kOut, kA}) {
    PutMatrix(kA, kExampleA);
    game::MatrixInverse(out, kA);
    Matrix m = GetMatrix(out);
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        // The tolerance is relative above 1 and absolute below: about 3.3e-6 for 220/27, but 4e-7
        // for -1/18.
        EXPECT_NEAR(m[i][j], expected[i][j], 4e-7 * std::max(1.0, std::fabs(expected[i][j]))) << i << "," << j;
      }
    }
  }
}

TEST_F(Matrices, DeterminantInEveryLaneAndWithTheInverse) {
  PutMatrix(kA, kExampleA);
  const auto& a = *rex::GuestRef<game::Matrix4x4>(kA);
  EXPECT_EQ(game::MatrixDeterminant(a), 6.75f);

  constexpr uint32_t kDet = 0x401000C0;
  // The four lanes start at zero so that one left unwritten cannot pass for 6.75.
  PutFloats(kDet, {0, 0, 0, 0});
  game::MatrixInverseWithDeterminant(kB, kDet, a);
  EXPECT_EQ(GetFloats<4>(kDet), (std::array<float, 4>{6.75f, 6.75f, 6.75f, 6.75f}));
  game::MatrixInverse(kOut, kA);
  ExpectMatrixEq(GetMatrix(kB), GetMatrix(kOut));
}

TEST_F(Matrices, InverseOfASingularMatrixIsNotFiniteWithoutError) {
  Matrix singular = kExampleA;
  singular[2] = {2, 4, 1, 6};  // twice row 0
  PutMatrix(kA, singular);
  game::MatrixInverse(kOut, kA);
  for (const auto& row : GetMatrix(kOut)) {
    // isfinite is false for infinities and NaN alike, so either is accepted in any element.
    for (float v : row) EXPECT_FALSE(std::isfinite(v)) << v;
  }
  EXPECT_EQ(game::MatrixDeterminant(*rex::GuestRef<game::Matrix4x4>(kA)), 0.0f);
}

// Column 0 holds zeros signed against the cofactors (1, 1, 1, -1) of its
// elements, so det = -0: the determinant lanes keep that sign and the
// inverse's infinities follow it.
TEST_F(Matrices, NegativeZeroDeterminantKeepsItsSign) {
  const float nz = -0.0f, inf = std::numeric_limits<float>::infinity();
  // The first three products are -0 * 1 and the last is +0 * -1. All four are -0, and a sum of
  // negative zeros stays -0; a single +0 among them would turn it into +0.
  PutMatrix(kA, Matrix{{{nz, 1, 0, 0}, {nz, 0, 1, 0}, {nz, 0, 0, 1}, {0, 1, 1, 1}}});
  constexpr uint32_t kDet = 0x401000C0;
  PutFloats(kDet, {1, 1, 1, 1});
  game::MatrixInverseWithDeterminant(kB, kDet, *rex::GuestRef<game::Matrix4x4>(kA));
  for (float d : GetFloats<4>(kDet)) EXPECT_EQ(std::bit_cast<uint32_t>(d), 0x80000000u) << d;
  // Row 0 of the inverse is the cofactors of column 0 over the determinant: 1 / -0 is -inf and -1
  // / -0 is +inf.
  EXPECT_EQ(GetMatrix(kB)[0], (std::array<float, 4>{-inf, -inf, -inf, inf}));
  game::MatrixInverse(kOut, kA);
  EXPECT_EQ(GetMatrix(kOut)[0], (std::array<float, 4>{-inf, -inf, -inf, inf}));
}

TEST_F(Matrices, RowsLandAtTheSixteenByteBoundaryBelowTheAddress) {
  PutMatrix(kA, kExampleA);
  PutMatrix(kB, kExampleB);
  // The claim covers the 64 bytes of the matrix and 16 more, so the last check can see that
  // storing through kOut + 4 did not spill past the aligned record.
  Claim(kOut, 80);
  game::MultiplyMatrix4x4(kOut + 4, kA, kB);
  ExpectMatrixEq(GetMatrix(kOut), mathref::MultiplyMatrices(kExampleA, kExampleB, true));
  EXPECT_EQ(ReadBE<uint32_t>(kOut + 64), 0u);
}

// The product agrees bit for bit with the plain product in the console's
// vector mode, where denormal inputs and results are zero; the host's own
// mode is left as it was.
TEST_F(Matrices, ProductMatchesTheVectorModeBitForBit) {
  std::mt19937 rng(1234);
  auto random_matrix = [&](int min_exponent, int max_exponent, float zero_share) {
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
    std::uniform_int_distribution<int> exponent(min_exponent, max_exponent);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Matrix m;
    for (auto& row : m) {
      for (float& v : row) {
        v = unit(rng) < zero_share ? 0.0f : std::ldexp(mantissa(rng), exponent(rng));
        // The sign is drawn after the zero, so negative zeros occur among the operands too.
        if (unit(rng) < 0.5f) v = -v;
      }
    }
    return m;
  };
  std::vector<std::pair<Matrix, Matrix>> cases;
  for (int n = 0; n < 200; ++n) cases.emplace_back(random_matrix(-8, 8, 0.2f), random_matrix(-8, 8, 0.2f));
  // Products of these small values often fall below 2^-126, the least normal float. For example
  // 2^-65 * 2^-65 = 2^-130 is denormal in the normal mode and zero in the vector mode.
  for (int n = 0; n < 200; ++n) cases.emplace_back(random_matrix(-90, -30, 0.1f), random_matrix(-90, -30, 0.1f));
  const float denormal = std::numeric_limits<float>::denorm_min() * 1000;
  const float inf = std::numeric_limits<float>::infinity();
  Matrix identity{};
  for (int i = 0; i < 4; ++i) identity[i][i] = 1;
  Matrix special = identity;
  special[0][0] = denormal;                 // a denormal input reads as zero
  special[1][1] = 0x1p-70f;                 // its square is a denormal result
  special[2][2] = 0x1.fffffep-1f;           // times 2^-126: tiny before rounding only
  special[3][3] = inf;
  Matrix scale = identity;
  scale[1][1] = 0x1p-70f;
  scale[2][2] = 0x1p-126f;
  scale[3][0] = -denormal;
  cases.emplace_back(special, scale);
  // The swapped order brings the special values in through the other operand as well.
  cases.emplace_back(scale, special);
  cases.emplace_back(special, kExampleB);

  // The register read here holds the sticky exception flags as well as the mode bits, so the
  // comparison after each product covers both.
  const unsigned mode = _mm_getcsr();
  for (std::size_t n = 0; n < cases.size(); ++n) {
    PutMatrix(kA, cases[n].first);
    PutMatrix(kB, cases[n].second);
    game::MultiplyMatrix4x4(kOut, kA, kB);
    // In a failure message, cases 0 to 199 are the ordinary range, 200 to 399 the small one and
    // 400 to 402 the special matrices.
    ExpectMatrixBitsEq(GetMatrix(kOut), mathref::MultiplyMatrices(cases[n].first, cases[n].second, true), int(n));
    ASSERT_EQ(_mm_getcsr(), mode);
  }
  // The special product itself: zeros where the normal mode has denormals.
  PutMatrix(kA, special);
  PutMatrix(kB, scale);
  game::MultiplyMatrix4x4(kOut, kA, kB);
  Matrix m = GetMatrix(kOut);
  EXPECT_EQ(m[0][0], 0.0f);
  // 2^-70 * 2^-70 = 2^-140, which a float can hold only as a denormal.
  EXPECT_EQ(m[1][1], 0.0f);
  EXPECT_EQ(m[2][2], 0.0f);
  EXPECT_TRUE(std::isnan(m[3][0]));  // infinity times a denormal read as zero
}

}  // namespace
