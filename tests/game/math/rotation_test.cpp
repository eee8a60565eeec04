/*
 * Checks vector, Euler angle, quaternion and 4x4 matrix routines on operands in guest memory. The
 * tests write big-endian inputs, call a routine with guest addresses and compare what it left
 * there. Conversions are checked against fixed numbers and against each other: PutZxyRotation
 * builds a matrix for MatrixToEulerAngles to take apart, and EulerAnglesToQuaternion feeds
 * QuaternionToEulerAngles. An angle record is three floats followed by an order code, which
 * selects an entry of the table that PutOrder overwrites.
 */
#include <bit>
#include <cmath>
#include <numbers>

#include "math_test.h"

namespace {

using mathtest::MathTest;
using mathtest::Matrix;

constexpr float kRotationPi = std::numbers::pi_v<float>;

class Rotations : public MathTest {
 protected:
  static constexpr uint32_t kVectorA = 0x40100400;
  static constexpr uint32_t kVectorB = 0x40100410;
  static constexpr uint32_t kResult = 0x40100420;
  static constexpr uint32_t kAngles = 0x40100440;

  void PutAngles(uint32_t address, float x, float y, float z, int32_t order) {
    PutFloats(address, {x, y, z});
    WriteBE<int32_t>(address + 12, order);
  }
  void ExpectAngles(uint32_t address, std::array<float, 3> expected, int32_t order, float tolerance) {
    const auto angles = GetFloats<3>(address);
    for (int n = 0; n < 3; ++n) EXPECT_NEAR(angles[n], expected[n], tolerance) << "angle " << n;
    EXPECT_EQ(ReadBE<int32_t>(address + 12), order);
  }
  void ExpectFloats(uint32_t address, std::initializer_list<float> expected, float tolerance) {
    uint32_t a = address;
    for (float e : expected) {
      EXPECT_NEAR(ReadBE<float>(a), e, tolerance) << "at +" << (a - address);
      a += 4;
    }
  }
  // Writes EulerOrderTable's entry for a code (the table is rewritten for the next test).
  void PutOrder(int32_t code, uint8_t i, uint8_t j, uint8_t k) {
    // An entry is three axis bytes, so code 4 starts at +12.
    const uint32_t entry = game::kEulerOrderTable + 3 * code;
    WriteBE<uint8_t>(entry, i);
    WriteBE<uint8_t>(entry + 1, j);
    WriteBE<uint8_t>(entry + 2, k);
  }
  // Rz(z) x Rx(x) x Ry(y) in the row-vector convention: z first, then x, then y.
  void PutZxyRotation(uint32_t address, float x, float y, float z) {
    constexpr uint32_t kTemp = 0x40100500;
    Claim(address, 64);
    Claim(kTemp, 64);
    game::BuildRotationZ(address, z);
    game::BuildRotationX(kTemp, x);
    // The product goes back into its own left operand, so this helper relies on MultiplyMatrix4x4
    // accepting an output that is also an input.
    game::MultiplyMatrix4x4(address, address, kTemp);
    game::BuildRotationY(kTemp, y);
    game::MultiplyMatrix4x4(address, address, kTemp);
  }
};

TEST_F(Rotations, CrossProductAlsoIntoAnInput) {
  // The inputs are written again on each pass because the second and third passes overwrite one of
  // them with the result.
  for (uint32_t out : {kResult, kVectorA, kVectorB}) {
    PutFloats(kVectorA, {2, 3, 5});
    PutFloats(kVectorB, {7, 11, 13});
    Claim(kResult, 12);
    EXPECT_EQ(game::CrossProduct3(out, kVectorA, kVectorB), out);
    // 3*13 - 5*11 = -16, 5*7 - 2*13 = 9 and 2*11 - 3*7 = 1. A routine that stored x before reading
    // its inputs for y and z would fail when out is an input.
    EXPECT_EQ(GetFloats<3>(out), (std::array<float, 3>{-16, 9, 1}));
  }
}

TEST_F(Rotations, Distance) {
  PutFloats(kVectorA, {1, 2, 3});
  PutFloats(kVectorB, {4, 6, 3});
  EXPECT_EQ(game::Distance3(kVectorA, kVectorB), 5.0f);
  EXPECT_EQ(game::Distance3(kVectorA, kVectorA), 0.0f);
}

TEST_F(Rotations, EulerAnglesToQuaternion) {
  Claim(kResult, 16);
  for (int32_t code = 0; code < game::kEulerOrderCount; ++code) {
    PutAngles(kAngles, 0, 0, 0, code);
    EXPECT_EQ(game::EulerAnglesToQuaternion(kResult, kAngles), kResult);
    EXPECT_EQ(GetFloats<4>(kResult), (std::array<float, 4>{0, 0, 0, 1})) << code;
  }
  PutAngles(kAngles, 0.3f, -0.7f, 1.1f, 4);  // entry (2, 0, 1)
  game::EulerAnglesToQuaternion(kResult, kAngles);
  ExpectFloats(kResult, {-0.05754f, -0.36242f, 0.52917f, 0.76506f}, 1e-5f);

  // The parity bit reverses the middle rotation whatever the entry.
  PutOrder(2, 0, 1, 2);
  // Codes 2 and 3 now share one entry, so a difference between their results comes from the low
  // bit of the code. In w the cosine product 0.79185 and the sine product -0.02678 are added for
  // code 2 (0.76506) and subtracted for code 3 (0.81863).
  PutOrder(3, 0, 1, 2);
  PutAngles(kAngles, 0.3f, -0.7f, 1.1f, 2);
  game::EulerAnglesToQuaternion(kResult, kAngles);
  ExpectFloats(kResult, {0.29689f, -0.21567f, 0.52917f, 0.76506f}, 1e-5f);
  PutAngles(kAngles, 0.3f, -0.7f, 1.1f, 3);
  game::EulerAnglesToQuaternion(kResult, kAngles);
  ExpectFloats(kResult, {-0.05754f, -0.36242f, 0.44180f, 0.81863f}, 1e-5f);
}

TEST_F(Rotations, MatrixToEulerAngles) {
  Matrix identity{};
  for (int i = 0; i < 4; ++i) identity[i][i] = 1;
  PutMatrix(kA, identity);
  Claim(kAngles, 16);
  EXPECT_EQ(game::MatrixToEulerAngles(kAngles, kA, 4), kAngles);
  ExpectAngles(kAngles, {0, 0, 0}, 4, 1e-7f);

  PutZxyRotation(kA, 0.3f, -0.7f, 1.1f);
  game::MatrixToEulerAngles(kAngles, kA, 4);
  ExpectAngles(kAngles, {0.3f, -0.7f, 1.1f}, 4, 1e-6f);

  // A quarter turn about x: the turns about z and y merge into z.
  PutZxyRotation(kA, kRotationPi / 2, 0.2f, 0.7f);
  game::MatrixToEulerAngles(kAngles, kA, 4);
  ExpectAngles(kAngles, {kRotationPi / 2, 0, 0.5f}, 4, 1e-6f);
}

TEST_F(Rotations, AnAngleOfMinusPiIsStoredAsPi) {
  // Angle about z = ArcTan2(M[0][1], M[1][1]) = -pi exactly for code 4.
  const Matrix m = {{{-1, -1e-30f, 0, 0}, {1e-30f, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  PutMatrix(kA, m);
  // The arctangent itself gives -pi here, so the change of sign has to happen in
  // MatrixToEulerAngles.
  EXPECT_EQ(game::ArcTan2NoZeroTest(-1e-30f, -1), -kRotationPi);
  Claim(kAngles, 16);
  game::MatrixToEulerAngles(kAngles, kA, 4);
  const float z = ReadBE<float>(kAngles + 8);
  EXPECT_GT(z, 0);
  EXPECT_NEAR(z, kRotationPi, 3e-7);
}

TEST_F(Rotations, QuaternionToEulerAnglesInvertsEulerAnglesToQuaternion) {
  Claim(kResult, 16);
  Claim(kAngles, 16);
  PutFloats(kVectorA, {0, 0, 0, 1});
  game::QuaternionToEulerAngles(kAngles, kVectorA, 4);
  ExpectAngles(kAngles, {0, 0, 0}, 4, 1e-7f);

  PutFloats(kVectorA, {-0.05754f * 3, -0.36242f * 3, 0.52917f * 3, 0.76506f * 3});  // need not be unit length
  EXPECT_EQ(game::QuaternionToEulerAngles(kAngles, kVectorA, 4), kAngles);
  // The tolerance is wider than in the loop below because the quaternion was typed with five
  // decimals.
  ExpectAngles(kAngles, {0.3f, -0.7f, 1.1f}, 4, 3e-5f);

  // Every order code, the odd ones included.
  for (int32_t code = 0; code < game::kEulerOrderCount; ++code) {
    PutAngles(kAngles, 0.3f, -0.7f, 1.1f, code);
    game::EulerAnglesToQuaternion(kResult, kAngles);
    // Overwrites the angles and the code, so the check cannot pass on the values the test itself
    // wrote.
    PutAngles(kAngles, 9, 9, 9, 9);
    game::QuaternionToEulerAngles(kAngles, kResult, code);
    SCOPED_TRACE(code);
    ExpectAngles(kAngles, {0.3f, -0.7f, 1.1f}, code, 1e-6f);
  }
}

TEST_F(Rotations, RotateVectorByQuaternion) {
  struct Case {
    std::array<float, 4> q;
    std::array<float, 3> v, expected;
  };
  const float r = std::sqrt(0.5f);
  // The first two quaternions are not of unit length, yet the vector keeps its length: (1, -1, 2)
  // and its image both have squared length 6. The third is a quarter turn about z, which takes x
  // to y.
  const Case cases[] = {
      {{0.2f, 0.4f, 0.6f, 0.8f}, {1, -1, 2}, {2.26667f, 0.86667f, 0.33333f}},
      {{0.1f, 0.2f, 0.3f, 0.9f}, {1, 0, 0}, {0.72632f, 0.61053f, -0.31579f}},
      {{0, 0, r, r}, {1, 0, 0}, {0, 1, 0}},
      {{0.1f, 0.2f, 0.3f, 0.9f}, {0.5f, 1, 1.5f}, {0.5f, 1, 1.5f}},  // along the axis
  };
  for (const Case& c : cases) {
    // The output may replace the vector (kVectorA) or the first three floats of the quaternion
    // (kVectorB).
    for (uint32_t out : {kResult, kVectorA, kVectorB}) {
      PutFloats(kVectorA, {c.v[0], c.v[1], c.v[2]});
      PutFloats(kVectorB, {c.q[0], c.q[1], c.q[2], c.q[3]});
      Claim(kResult, 12);
      EXPECT_EQ(game::RotateVectorByQuaternion(out, kVectorB, kVectorA), out);
      ExpectFloats(out, {c.expected[0], c.expected[1], c.expected[2]}, 2e-5f);
    }
  }
}

TEST_F(Rotations, NormalizeVector4) {
  // The length is sqrt(1 + 4 + 4 + 16) = 5.
  PutFloats(kVectorA, {1, 2, 2, 4});
  EXPECT_EQ(game::NormalizeVector4(kVectorA), kVectorA);
  ExpectFloats(kVectorA, {0.2f, 0.4f, 0.4f, 0.8f}, 3e-8f);
  // A zero vector has no direction, and the expected result is not-a-number in all four elements,
  // so callers have to rule it out themselves.
  PutFloats(kVectorA, {0, 0, 0, 0});
  game::NormalizeVector4(kVectorA);
  for (float v : GetFloats<4>(kVectorA)) EXPECT_TRUE(std::isnan(v));
}

TEST_F(Rotations, InvertMatrix4x4InPlace) {
  // The diagonal holds powers of two, whose reciprocals 0.5, 0.25, 2 and 1 are exact, so the
  // inverse can be compared without a tolerance.
  Matrix diagonal{};
  diagonal[0][0] = 2;
  diagonal[1][1] = 4;
  diagonal[2][2] = 0.5f;
  diagonal[3][3] = 1;
  PutMatrix(kA, diagonal);
  EXPECT_EQ(game::InvertMatrix4x4(kA), kA);
  const Matrix inverse = GetMatrix(kA);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(inverse[i][j], i == j ? 1 / diagonal[i][i] : 0.0f) << i << "," << j;
  }

  // Each diagonal element is larger than the rest of its row together, as 5 against 2.5 in the
  // first, which keeps the elimination away from zero pivots.
  const Matrix dominant = {{{5, 1, 0.5f, 1}, {1, 6, 2, 0.5f}, {0.25f, 1, 4, 1}, {2, 1, 3, 9}}};
  PutMatrix(kA, dominant);
  // The inversion overwrites kA, so kB keeps the original for the product.
  PutMatrix(kB, dominant);
  game::InvertMatrix4x4(kA);
  game::MultiplyMatrix4x4(kOut, kA, kB);
  const Matrix product = GetMatrix(kOut);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(product[i][j], i == j ? 1 : 0, 1e-6) << i << "," << j;
  }

  // A zero first pivot: a quarter turn about z.
  PutMatrix(kA, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  // The matrix has determinant 1, so it is the zero at [0][0] and not a singular input that leads
  // to the non-finite elements. One such element is enough for the test.
  game::InvertMatrix4x4(kA);
  bool non_finite = false;
  for (const auto& row : GetMatrix(kA)) {
    for (float v : row) non_finite |= !std::isfinite(v);
  }
  EXPECT_TRUE(non_finite);
}

}  // namespace
