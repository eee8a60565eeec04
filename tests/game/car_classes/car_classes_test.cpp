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
    game::WriteMathImageData();
    game::WriteCourseConstants();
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

}  // namespace
