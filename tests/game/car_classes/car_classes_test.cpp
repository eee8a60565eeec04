#include "course_units.h"
#include <bit>
#include <cmath>
#include <limits>

#include "game/car_classes/car_classes.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/math/math_data.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kA = 0x40200000, kB = 0x40200010, kOut = 0x40200020;

class CarClassServices : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(game::kCourseDataBase, game::kCourseDataEnd - game::kCourseDataBase);
    Claim(game::kCourseLineAddress, game::kCourseLineGlobalsEnd - game::kCourseLineAddress);
    game::WriteMathImageData();
    game::WriteCourseConstants();
    vk8test::UseUnitCourseLengths();
  game::WriteCourseClassTables();
  }
  void SetLoop(float length) {
    *game::CourseLoopLength = length;
    *game::CourseHalfLoopLength = length * 0.5f;
  }
  float Signed(float a, float b) {
    WriteBE<float>(kA, a);
    WriteBE<float>(kB, b);
    game::SignedCourseDistance(kOut, kA, kB);
    return ReadBE<float>(kOut);
  }
};

TEST_F(CarClassServices, SignedCourseDistanceTakesTheShortWayRound) {
  SetLoop(100);
  struct Case {
    float a, b, d;
  };
  const Case cases[] = {{1, 99, 2}, {99, 1, -2}, {50, 0, 50}, {0, 50, -50}, {75, 0, -25}, {10, 260, -50}, {3, 3, 0}};
  for (const Case& c : cases) EXPECT_EQ(Signed(c.a, c.b), c.d) << c.a << " - " << c.b;
  // out may be a or b.
  WriteBE<float>(kA, 99);
  WriteBE<float>(kB, 1);
  game::SignedCourseDistance(kA, kA, kB);
  EXPECT_EQ(ReadBE<float>(kA), -2.0f);
}

TEST_F(CarClassServices, SignedCourseDistanceEndsForAnyLoop) {
  SetLoop(100);
  const float far = Signed(1e30f, 0);
  EXPECT_GE(far, -50.0f);
  EXPECT_LE(far, 50.0f);
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(Signed(inf, 0), inf);
  EXPECT_TRUE(std::isnan(Signed(NAN, 0)));
  SetLoop(0);
  EXPECT_EQ(Signed(30, 2), 0.0f);
  SetLoop(-10);
  EXPECT_EQ(Signed(30, 2), 5.0f);  // the start of the range, -(-5)
}

TEST_F(CarClassServices, NormalisationsGiveUnitVectors) {
  struct Case {
    float x, y, z;
  };
  const Case cases[] = {{3, 4, 12}, {0, -2, 0}, {1e-3f, 0, -1e-3f}};
  for (const Case& c : cases) {
    for (uint32_t out : {kOut, kA}) {  // out may be in
      WriteBE<float>(kA, c.x), WriteBE<float>(kA + 4, c.y), WriteBE<float>(kA + 8, c.z);
      Claim(kOut, 12);
      EXPECT_EQ(game::NormalizeVector3Into(out, kA), out);
      const float length = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
      EXPECT_NEAR(ReadBE<float>(out), c.x / length, 1e-6);
      EXPECT_NEAR(ReadBE<float>(out + 4), c.y / length, 1e-6);
      EXPECT_NEAR(ReadBE<float>(out + 8), c.z / length, 1e-6);
    }
    WriteBE<float>(kB, c.x), WriteBE<float>(kB + 4, c.z);
    game::NormalizeVector2(kB);
    const float length = std::hypot(c.x, c.z);
    if (length > 0) {
      EXPECT_NEAR(ReadBE<float>(kB), c.x / length, 1e-6);
      EXPECT_NEAR(ReadBE<float>(kB + 4), c.z / length, 1e-6);
    } else {
      EXPECT_TRUE(std::isnan(ReadBE<float>(kB)));  // a zero pair has no direction
    }
  }
  WriteBE<float>(kA, 0), WriteBE<float>(kA + 4, 0), WriteBE<float>(kA + 8, 0);
  Claim(kOut, 12);
  game::NormalizeVector3Into(kOut, kA);
  EXPECT_FALSE(std::isfinite(ReadBE<float>(kOut)));
}

TEST_F(CarClassServices, NormalisationsRoundInTheirOwnOrderAndKeepTheZeroVectorsNaN) {
  struct Case {
    float x, y, z;
  };
  // The second rounds differently when summed x, y, z.
  // The sixth: the two-float sum rounds differently with x and y swapped.
  const Case cases[] = {{3, 4, 12}, {0x1.69ba5ep+0f, 0x1.1eb852p-2f, 0x1.06e978p+1f}, {1e-3f, 5, -7.25f},
                        {-2.2f, 0.03f, 9.1f}, {0, 0, 0}, {-0x1.f078p-2f, -0x1.1ecfd8p+0f, 1}};
  for (const Case& c : cases) {
    // Three floats: squares summed y, x, z with fused steps.
    float q = c.y * c.y;
    q = std::fma(c.x, c.x, q);
    q = std::fma(c.z, c.z, q);
    const float s3 = 1.0f / std::sqrt(q);
    // Two floats: x fused onto the square of y.
    const float s2 = 1.0f / std::sqrt(std::fma(c.x, c.x, c.y * c.y));
    for (uint32_t out : {kOut, kA}) {  // out may be in
      WriteBE<float>(kA, c.x), WriteBE<float>(kA + 4, c.y), WriteBE<float>(kA + 8, c.z);
      Claim(kOut, 12);
      game::NormalizeVector3Into(out, kA);
      const float e3[3] = {c.x * s3, c.y * s3, c.z * s3};
      for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(std::bit_cast<uint32_t>(ReadBE<float>(out + 4 * i)), std::bit_cast<uint32_t>(e3[i])) << c.x;
      }
      WriteBE<float>(kA, c.x), WriteBE<float>(kA + 4, c.y), WriteBE<float>(kA + 8, c.z);
      game::NormalizeVector2Into(out, kA);
      EXPECT_EQ(std::bit_cast<uint32_t>(ReadBE<float>(out)), std::bit_cast<uint32_t>(c.x * s2)) << c.x;
      EXPECT_EQ(std::bit_cast<uint32_t>(ReadBE<float>(out + 4)), std::bit_cast<uint32_t>(c.y * s2)) << c.x;
      if (out != kA) {  // the third float is not touched
        EXPECT_EQ(ReadBE<float>(kA + 8), c.z);
      }
    }
    // The pair in place rounds as the two-float form does.
    WriteBE<float>(kB, c.x), WriteBE<float>(kB + 4, c.y);
    game::NormalizeVector2(kB);
    EXPECT_EQ(std::bit_cast<uint32_t>(ReadBE<float>(kB)), std::bit_cast<uint32_t>(c.x * s2)) << c.x;
    EXPECT_EQ(std::bit_cast<uint32_t>(ReadBE<float>(kB + 4)), std::bit_cast<uint32_t>(c.y * s2)) << c.x;
    if (c.x == 0 && c.y == 0 && c.z == 0) {
      EXPECT_TRUE(std::isnan(ReadBE<float>(kOut)));
      EXPECT_TRUE(std::isnan(ReadBE<float>(kOut + 8)));
    }
  }
}

TEST_F(CarClassServices, DirectionAnglesRecoverTheAnglesOfABuiltRotation) {
  struct Case {
    double pitch, heading, roll;
  };
  const Case cases[] = {{0.3, 1.2, -0.4}, {-0.9, -2.5, 2.0}, {0.0, 0.0, 0.0}, {1.1, 3.0, -2.9}, {-0.2, -0.6, 0.8}};
  for (const Case& k : cases) {
    // The first direction has the pitch and heading.
    game::Vector3 a;
    a.x = float(-std::sin(k.heading) * std::cos(k.pitch));
    a.y = float(std::sin(k.pitch));
    a.z = float(std::cos(k.heading) * std::cos(k.pitch));
    // M: the identity turned in the plane of columns 2, 0 by the heading,
    // then of columns 1, 2 by the pitch (column a' = a cos - b sin, b' =
    // b cos + a sin). The second direction is M u with u = (-sin r, -cos r,
    // 0), whose first two components seen through M give the roll.
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const auto rotate = [&m](double angle, int ca, int cb) {
      for (auto& row : m) {
        const double u = row[ca], v = row[cb];
        row[ca] = u * std::cos(angle) - v * std::sin(angle);
        row[cb] = v * std::cos(angle) + u * std::sin(angle);
      }
    };
    rotate(k.heading, 2, 0);
    rotate(k.pitch, 1, 2);
    const double u[3] = {-std::sin(k.roll), -std::cos(k.roll), 0};
    double bv[3];
    for (int i = 0; i < 3; ++i) bv[i] = m[i][0] * u[0] + m[i][1] * u[1] + m[i][2] * u[2];
    game::Vector3 b;
    b.x = float(2 * bv[0]), b.y = float(2 * bv[1]), b.z = float(2 * bv[2]);  // any length

    Claim(kOut, 12);
    game::AnglesFromTwoDirections(a, b, kOut);
    EXPECT_NEAR(ReadBE<float>(kOut), k.pitch, 2e-5) << k.pitch << " " << k.heading << " " << k.roll;
    EXPECT_NEAR(ReadBE<float>(kOut + 4), k.heading, 2e-5) << k.pitch << " " << k.heading << " " << k.roll;
    EXPECT_NEAR(ReadBE<float>(kOut + 8), k.roll, 2e-5) << k.pitch << " " << k.heading << " " << k.roll;
  }

  // A first direction longer than one with |y| above one: the horizontal
  // length is taken from the direction as given and is not a number.
  game::Vector3 a, b;
  a.x = 0, a.y = 2, a.z = 1;
  b.x = 1, b.y = 0, b.z = 0;
  game::AnglesFromTwoDirections(a, b, kOut);
  EXPECT_TRUE(std::isnan(ReadBE<float>(kOut)));
}

}  // namespace
