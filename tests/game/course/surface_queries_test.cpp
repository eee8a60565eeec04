// Course surface queries: grid A, then grid B, the mode word and the
// fall-backs.

#include <cmath>

#include "course_test.h"

namespace {

using coursetest::CourseTest;
using game::PathObject;
using vk8test::FixtureCourse;

constexpr uint32_t kNormal = 0x40200100;

class SurfaceQueries : public CourseTest {
 protected:
  void SetUp() override {
    CourseTest::SetUp();
    SetUpFixtureCourse(kPath);
    // Line 1 with the two blocks the other way round.
    game::SetUpSecondPathLine(kPath, 0, 1, placed_.points, placed_.profile, placed_.gridB, placed_.gridA);
    Claim(kNormal, 12);
  }
  void SetMode(uint32_t mode) { game::GuestRef<PathObject>(kPath)->lineMode = mode; }
  std::array<float, 3> Normal() { return GetFloats<3>(kNormal); }
  void ResetNormal() { PutFloats(kNormal, {7, 7, 7}); }
};

constexpr std::array<float, 3> kUp = {0, 1, 0};
const float kSlopeB = FixtureCourse::kGrids[1].slope;
// Grid B's triangles: the plane y = -1 + x / 96, normal (-1/96, 1, 0) / |.|.
const std::array<float, 3> kNormalB = {-kSlopeB / std::sqrt(1 + kSlopeB * kSlopeB),
                                       1 / std::sqrt(1 + kSlopeB * kSlopeB), 0};

void ExpectNear(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-6) << i;
}

TEST_F(SurfaceQueries, LinesPickTheirGrids) {
  // At (-36, 36) grid A has the ground at 0 under the bridge, grid B its ground at -1.
  for (int32_t line : {0, 1, 2, -1}) {
    const float expected = line == 0 ? 0.0f : -1.0f;
    EXPECT_EQ(game::GetCourseHeightAt(kPath, -36, 36, line), expected) << line;
    ResetNormal();
    EXPECT_EQ(game::LocateOnCourseSurface(kPath, -36, 36, kNormal, line), expected) << line;
    ExpectNear(Normal(), kUp);
    EXPECT_EQ(game::CourseSurfaceQueryOnLines(kPath, -36, 0.2f, 36, line), expected) << line;
  }
}

TEST_F(SurfaceQueries, GridBAnswersWhereGridAHasNothing) {
  // Grid A's cell 6 is empty; grid B has its second triangle there.
  const float height = -1.0f + kSlopeB * 12;
  EXPECT_NEAR(game::GetCourseHeightAt(kPath, 12, -12, 0), height, 1e-6);
  ResetNormal();
  EXPECT_NEAR(game::LocateOnCourseSurface(kPath, 12, -12, kNormal, 0), height, 1e-6);
  ExpectNear(Normal(), kNormalB);
  ResetNormal();
  EXPECT_NEAR(game::CourseSurfaceQueryB(kPath, 12, 3, -12, kNormal, 0), height, 1e-6);
  ExpectNear(Normal(), kNormalB);
  EXPECT_NEAR(game::CourseSurfaceQueryOnLines(kPath, 12, 3, -12, 0), height, 1e-6);
}

TEST_F(SurfaceQueries, FallBacksOffTheCourse) {
  for (const auto& [x, z] : {std::pair{100.0f, 0.0f}, std::pair{0.0f, -60.0f}}) {
    EXPECT_EQ(game::GetCourseHeightAt(kPath, x, z, 0), 0.0f);
    ResetNormal();
    EXPECT_EQ(game::LocateOnCourseSurface(kPath, x, z, kNormal, 0), 0.0f);
    EXPECT_EQ(Normal(), kUp);
    EXPECT_EQ(game::CourseSurfaceQueryOnLines(kPath, x, 7.5f, z, 0), 7.5f);
    ResetNormal();
    EXPECT_EQ(game::CourseSurfaceQueryB(kPath, x, 7.5f, z, kNormal, 1), 7.5f);
    EXPECT_EQ(Normal(), kUp);
  }
}

TEST_F(SurfaceQueries, ModeWordOneTakesTheNearestStackedSurface) {
  // Grid A's cell 12: the ground at 0, the bridge at 6.
  struct Case {
    uint32_t mode;
    float y, height;
  };
  const Case cases[] = {{1, 5.0f, 6.0f}, {1, 0.5f, 0.0f}, {1, 3.0f, 0.0f}, {0, 5.0f, 0.0f}, {2, 5.0f, 0.0f}};
  for (const Case& c : cases) {
    SetMode(c.mode);
    EXPECT_EQ(game::CourseSurfaceQueryOnLines(kPath, -36, c.y, 36, 0), c.height) << c.mode << " " << c.y;
    ResetNormal();
    EXPECT_EQ(game::CourseSurfaceQueryB(kPath, -36, c.y, 36, kNormal, 0), c.height) << c.mode << " " << c.y;
    ExpectNear(Normal(), kUp);
    // The two queries without y take the first polygon whatever the mode.
    EXPECT_EQ(game::GetCourseHeightAt(kPath, -36, 36, 0), 0.0f);
  }
}

}  // namespace
