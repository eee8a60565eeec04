// The rotation and view matrix builders.
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "game/cameras/rotations.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "guest_test.h"

namespace {

// Checks the rotation, view and orientation matrix builders by running them on guest memory and
// reading the 16 floats back. Most expected rotations are products of single-axis rotations
// composed by the game's own math routines; the rest are matrices written out by hand or points
// sent through the result. Matrices are row-major and points are row vectors, so the leftmost
// factor of a product acts first and the translation sits in elements 12 to 14. Inputs, output and
// reference matrices have separate guest addresses, so computing a reference leaves the result
// under test intact.
constexpr float kRotationsPi = std::numbers::pi_v<float>;
constexpr uint32_t kRotationsOut = 0x40000000;
constexpr uint32_t kRef = 0x40000040;
constexpr uint32_t kTemp = 0x40000080;
constexpr uint32_t kVectorA = 0x400000C0;
constexpr uint32_t kVectorB = 0x400000D0;
constexpr uint32_t kVectorC = 0x400000E0;
// Three floats and then a 32-bit order code, 16 bytes that end exactly at the end of the 0x100
// bytes claimed in SetUp.
constexpr uint32_t kAngles = 0x400000F0;

using Matrix = std::array<float, 16>;
constexpr Matrix kRotationsIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Shared fixture: guest memory with the math data in place, a reference product to compare
// against, and comparisons with an absolute tolerance of 2e-6 per element.
class RotationsTest : public vk8test::GuestMemoryTest {
 protected:
  // The base fixture goes first because the math data and the claim both need guest memory to
  // exist.
  void SetUp() override {
    GuestMemoryTest::SetUp();
    game::WriteMathImageData();
    Claim(kRotationsOut, 0x100);
  }
  Matrix Get(uint32_t at) const { return GetFloats<16>(at); }
  void ExpectNear(const Matrix& actual, const Matrix& expected, const char* what) {
    for (uint32_t i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], 2e-6f) << what << " [" << i << "]";
  }
  // The reference product of axis rotations, through the math routines.
  using Builder = uint32_t (*)(uint32_t, float);
  // Multiplies the listed rotations left to right, so the first one listed is the first applied to
  // a point. Each call overwrites kRef and kTemp but leaves kRotationsOut alone, so it can stand
  // beside Get(kRotationsOut) in one expectation whatever order the arguments are evaluated in.
  Matrix Product(std::initializer_list<std::pair<Builder, float>> rotations) {
    Claim(kRef, 64);
    Claim(kTemp, 64);
    // A turn by zero serves as the identity to start from; an empty list would return it
    // unchanged.
    game::BuildRotationX(kRef, 0.0f);
    for (const auto& [build, angle] : rotations) {
      build(kTemp, angle);
      // The output is also the left operand, so this relies on the multiply coping with that
      // overlap.
      game::MultiplyMatrix4x4(kRef, kRef, kTemp);
    }
    return Get(kRef);
  }
  // The point (x, y, z, 1) through the matrix.
  std::array<float, 3> Apply(const Matrix& m, std::array<float, 3> p) {
    std::array<float, 3> out{};
    for (int j = 0; j < 3; ++j) out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
    return out;
  }
  void ExpectPoint(std::array<float, 3> actual, std::array<float, 3> expected, const char* what) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(actual[j], expected[j], 2e-6f) << what << " [" << j << "]";
  }
};

TEST_F(RotationsTest, AxisAngleRotation) {
  const float t = 0.7f;
  game::BuildAxisAngleRotation(kRotationsOut, {0, 0, 0, 5}, t);
  const float c = Get(kRotationsOut)[0];
  EXPECT_NEAR(c, std::cos(t), 1e-6f);
  // The cosine is read back from the result, so the exact comparison tests the shape of the matrix
  // and not the last bits of the cosine. With no axis only the diagonal terms remain, and the
  // fourth component, 5, has no effect.
  EXPECT_EQ(Get(kRotationsOut), (Matrix{c, 0, 0, 0, 0, c, 0, 0, 0, 0, c, 0, 0, 0, 0, 1})) << "a zero axis";

  game::BuildAxisAngleRotation(kRotationsOut, {1, 0, 0, 0}, t);
  ExpectNear(Get(kRotationsOut), Product({{&game::BuildRotationX, t}}), "axis x");
  // The length of the axis and its fourth component must not matter: (0, 3, 0, 9) turns exactly as
  // the unit y axis does.
  game::BuildAxisAngleRotation(kRotationsOut, {0, 3, 0, 9}, t);
  ExpectNear(Get(kRotationsOut), Product({{&game::BuildRotationY, t}}), "axis 3y");
  game::BuildAxisAngleRotation(kRotationsOut, {0, 0, -0.25f, 0}, t);
  ExpectNear(Get(kRotationsOut), Product({{&game::BuildRotationZ, -t}}), "axis -z");

  // A third of a turn about (1, 1, 1) takes x to y, y to z and z to x.
  game::BuildAxisAngleRotation(kRotationsOut, {2, 2, 2, 0}, 2 * kRotationsPi / 3);
  ExpectNear(Get(kRotationsOut), {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1}, "axis (1, 1, 1)");
}

TEST_F(RotationsTest, AnglesCbaTurnAboutZThenYThenX) {
  const float a = 0.3f, b = -1.1f, c = 2.0f;
  game::BuildRotationFromAnglesCBA(kRotationsOut, a, 0, 0);
  ExpectNear(Get(kRotationsOut), Product({{&game::BuildRotationX, a}}), "a only");
  game::BuildRotationFromAnglesCBA(kRotationsOut, 0, b, 0);
  ExpectNear(Get(kRotationsOut), Product({{&game::BuildRotationY, b}}), "b only");
  game::BuildRotationFromAnglesCBA(kRotationsOut, 0, 0, c);
  ExpectNear(Get(kRotationsOut), Product({{&game::BuildRotationZ, c}}), "c only");
  // (0, 0, 1) about y by a quarter turn goes to (1, 0, 0), which a quarter
  // turn about x keeps; the other order would give (0, -1, 0).
  game::BuildRotationFromAnglesCBA(kRotationsOut, kRotationsPi / 2, kRotationsPi / 2, 0);
  ExpectPoint(Apply(Get(kRotationsOut), {0, 0, 1}), {1, 0, 0}, "y first, then x");
  game::BuildRotationFromAnglesCBA(kRotationsOut, a, b, c);
  // The list runs c, b, a, the reverse of the argument order, because z is applied first and x
  // last.
  ExpectNear(Get(kRotationsOut), Product({{&game::BuildRotationZ, c}, {&game::BuildRotationY, b}, {&game::BuildRotationX, a}}),
             "all three");
}

// Its second argument turns about z, the third about y.
TEST_F(RotationsTest, AnglesXzy) {
  game::BuildRotationFromAngles(kRotationsOut, 0.4f, 0, 0);
  ExpectNear(Get(kRotationsOut), Product({{&game::BuildRotationX, 0.4f}}), "first");
  game::BuildRotationFromAngles(kRotationsOut, 0, 0.4f, 0);
  ExpectNear(Get(kRotationsOut), Product({{&game::BuildRotationZ, 0.4f}}), "second");
  game::BuildRotationFromAngles(kRotationsOut, 0, 0, 0.4f);
  ExpectNear(Get(kRotationsOut), Product({{&game::BuildRotationY, 0.4f}}), "third");
  // Three different angles make any swap of arguments or factors show up, which the single-angle
  // cases above cannot do for the order of the factors.
  game::BuildRotationFromAngles(kRotationsOut, 0.1f, 0.2f, 0.3f);
  ExpectNear(Get(kRotationsOut),
             Product({{&game::BuildRotationX, 0.1f}, {&game::BuildRotationY, 0.3f}, {&game::BuildRotationZ, 0.2f}}),
             "x, then y by the third, then z by the second");
}

TEST_F(RotationsTest, ViewFromAngles) {
  // The 77 is a fourth component that must not reach the matrix: element 15 is still expected to
  // be 1.
  PutFloats(kVectorA, {1, 2, 3, 77});
  game::BuildViewFromAngles(kRotationsOut, kVectorA, 0, 0, 0);
  EXPECT_EQ(Get(kRotationsOut), (Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}));
  // A quarter turn about y: rows (0, 0, -1), (0, 1, 0), (1, 0, 0).
  game::BuildViewFromAngles(kRotationsOut, kVectorA, 0, kRotationsPi / 2, 0);
  // The last row is the negated position through the rotation: -1 * (0, 0, -1) - 2 * (0, 1, 0) - 3
  // * (1, 0, 0) = (-3, -2, 1).
  ExpectNear(Get(kRotationsOut), {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, -3, -2, 1, 1}, "quarter turn about y");
  // Any angles: the camera's own position goes to the eye, R is
  // Ry(b) . Rx(a) . Rz(c).
  game::BuildViewFromAngles(kRotationsOut, kVectorA, 0.5f, -0.8f, 1.3f);
  const Matrix r = Product({{&game::BuildRotationY, -0.8f}, {&game::BuildRotationX, 0.5f}, {&game::BuildRotationZ, 1.3f}});
  const Matrix m = Get(kRotationsOut);
  // The first three rows must equal the reference product bit for bit; the translation row is
  // covered by the point check that follows.
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(m[i], r[i]) << i;
  ExpectPoint(Apply(m, {1, 2, 3}), {0, 0, 0}, "the position");
}

TEST_F(RotationsTest, OrientationFromDirection) {
  PutFloats(kVectorA, {0, 0, 0, 0});
  PutFloats(kVectorB, {0, 0, -1, 0});
  PutFloats(kVectorC, {0, 1, 0, 0});
  game::BuildOrientationFromDirection(kRotationsOut, kVectorA, kVectorB, kVectorC);
  ExpectNear(Get(kRotationsOut), kRotationsIdentity, "looking along -z");
  // From (1, 2, 3) along +x (any length): a point ahead lies on -z, one
  // above on +y.
  PutFloats(kVectorA, {1, 2, 3, 0});
  PutFloats(kVectorB, {4, 0, 0, 0});
  game::BuildOrientationFromDirection(kRotationsOut, kVectorA, kVectorB, kVectorC);
  // The point is 5 units ahead of (1, 2, 3) and lands at -5 although the direction has length 4,
  // so the direction is normalized and distances are kept.
  ExpectPoint(Apply(Get(kRotationsOut), {6, 2, 3}), {0, 0, -5}, "ahead");
  ExpectPoint(Apply(Get(kRotationsOut), {1, 4, 3}), {0, 2, 0}, "above");
  ExpectPoint(Apply(Get(kRotationsOut), {1, 2, 5}), {2, 0, 0}, "to the right");
}

// Adds the input block of the order-code builder, sentinels that reveal which elements it writes,
// and a way to replace entries of the axis order table.
class EulerOrderTest : public RotationsTest {
 protected:
  // Angles are stored by axis, x, y, z, whatever the order code says; the code follows as an
  // integer at byte 12.
  void PutAngles(float x, float y, float z, int32_t order) {
    PutFloats(kAngles, {x, y, z});
    WriteBE<int32_t>(kAngles + 12, order);
  }
  // Row 3 and column 3 hold 7.
  void PutSentinels() {
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(kRotationsOut + 4 * i, 7.0f);
  }
  // Turns a full reference matrix into what the output should hold when only the upper 3x3 is
  // written: elements 3, 7, 11 and 12 to 15 keep the sentinel 7.
  Matrix Rotation3x3(const Matrix& m) {
    Matrix r = m;
    for (uint32_t i = 0; i < 4; ++i) r[12 + i] = r[4 * i + 3] = 7.0f;
    return r;
  }
  // An entry is three bytes, one axis index per position, so code 2 starts 6 bytes into the table.
  void PutOrder(int32_t code, uint8_t i, uint8_t j, uint8_t k) {
    const uint32_t entry = game::kEulerOrderTable + 3 * uint32_t(code);
    WriteBE<uint8_t>(entry, i);
    WriteBE<uint8_t>(entry + 1, j);
    WriteBE<uint8_t>(entry + 2, k);
  }
};

TEST_F(EulerOrderTest, EvenOrdersAreTheProductInTheirOrder) {
  using game::BuildRotationX, game::BuildRotationY, game::BuildRotationZ;
  const float x = 0.3f, y = -0.7f, z = 1.1f;
  struct Case {
    int32_t code;
    std::initializer_list<std::pair<Builder, float>> product;
  };
  const Case cases[] = {
      {0, {{&BuildRotationX, x}, {&BuildRotationY, y}, {&BuildRotationZ, z}}},
      {2, {{&BuildRotationY, y}, {&BuildRotationZ, z}, {&BuildRotationX, x}}},
      {4, {{&BuildRotationZ, z}, {&BuildRotationX, x}, {&BuildRotationY, y}}},
      // Odd orders with bit 0 set: the angles are negated twice.
      {1, {{&BuildRotationX, x}, {&BuildRotationZ, z}, {&BuildRotationY, y}}},
      {3, {{&BuildRotationY, y}, {&BuildRotationX, x}, {&BuildRotationZ, z}}},
      {5, {{&BuildRotationZ, z}, {&BuildRotationY, y}, {&BuildRotationX, x}}},
  };
  for (const Case& c : cases) {
    // Refilled for each case, so a call that wrote nothing would leave sevens and not the previous
    // case's rotation.
    PutSentinels();
    PutAngles(x, y, z, c.code);
    game::BuildRotationFromEulerOrder(kRotationsOut, kAngles);
    const Matrix expected = Rotation3x3(Product(c.product));
    const Matrix actual = Get(kRotationsOut);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], 2e-6f) << "code " << c.code << " [" << i << "]";
  }
}

// With the same axes under two codes, bit 0 negates the angles.
TEST_F(EulerOrderTest, BitZeroNegatesTheAngles) {
  PutOrder(0, 0, 1, 2);
  // Both codes now name the axes 0, 1, 2, which leaves bit 0 as the only difference between the
  // two calls.
  PutOrder(1, 0, 1, 2);
  PutSentinels();
  PutAngles(0.2f, 0.9f, -0.4f, 1);
  game::BuildRotationFromEulerOrder(kRotationsOut, kAngles);
  const Matrix negated = Get(kRotationsOut);
  // Code 0 with (-0.2, -0.9, 0.4) must match code 1 with (0.2, 0.9, -0.4) exactly. The sentinels
  // are not refilled, so the untouched row and column hold 7 in both results.
  PutAngles(-0.2f, -0.9f, 0.4f, 0);
  game::BuildRotationFromEulerOrder(kRotationsOut, kAngles);
  EXPECT_EQ(negated, Get(kRotationsOut));
}

TEST_F(EulerOrderTest, CodesOutsideTheTableWriteNothing) {
  vk8test::LogCapture log;
  // Code 2 is inside the table, but its entry now names axis 0 twice, and it has to be refused
  // like -1 and 6.
  PutOrder(2, 0, 0, 1);
  for (int32_t code : {-1, 6, 2}) {
    PutSentinels();
    PutAngles(0.2f, 0.9f, -0.4f, code);
    game::BuildRotationFromEulerOrder(kRotationsOut, kAngles);
    EXPECT_EQ(Get(kRotationsOut), (Matrix{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7})) << code;
  }
  // Three codes are refused but a single line is expected, for -1, the first of them; the later
  // refusals must add nothing to the log.
  EXPECT_EQ(log.Lines(), std::vector<std::string>{
                             "core|warning|[camera] axis order code -1 is outside the order table; rotation not written"});
}

}  // namespace
