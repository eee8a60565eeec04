// The path frame of a plane point: the bracket search, the fraction between
// the heading lines and the lateral offset.

#include <cmath>
#include <numbers>

#include "course_test.h"

namespace {

using coursetest::CourseTest;
using vk8test::PathPointValues;

class PathFrame : public CourseTest {
 protected:
  std::pair<float, float> Frame(uint32_t path, float x, float z, int32_t start) {
    Claim(kScratch, 8);
    game::EvaluatePathFrame(path, x, z, start, kScratch, kScratch + 4);
    return {ReadBE<float>(kScratch + 4), ReadBE<float>(kScratch)};  // position, lateral
  }
  // A straight line of 40 points 10 apart along +x, headings back along it.
  void SetUpStraight() {
    std::vector<PathPointValues> loop(40);
    for (int i = 0; i < 40; ++i) {
      loop[std::size_t(i)].x = 10.0f * float(i);
      loop[std::size_t(i)].heading = vk8test::HeadingCode(-std::numbers::pi_v<float> / 2);
    }
    SetUpPoints(kPath, loop);
  }
};

TEST_F(PathFrame, OffsetAlongTheHeadingOfAPoint) {
  SetUpFixtureCourse();
  // Point 2 at (0, -32) looks along -x.
  const uint32_t point = placed_.points + 2 * game::kPathPointSize;
  struct Case {
    float x, z, offset;
  };
  const Case cases[] = {{-5, -30, 5}, {5, -40, -5}, {0, -20, 0}};
  for (const Case& c : cases) {
    PutFloats(kScratch + 0x40, {c.x, c.z});
    EXPECT_NEAR(game::OffsetAlongPathHeading(point, kScratch + 0x40), c.offset, 1e-5) << c.x << " " << c.z;
  }
}

TEST_F(PathFrame, PositionsAndLateralOffsetsAlongAStraight) {
  SetUpStraight();
  struct Case {
    float x, z;
    int32_t start;
    float position, lateral;
  };
  const Case cases[] = {
      {85, 3, 8, 8.5f, 3},      // halfway between points 8 and 9, 3 to the +z side
      {85, -2, 4, 8.5f, -2},    // found from another start within the window
      {80, 0, 8, 8.0f, 0},      // on point 8's heading line
      {300, 0, 8, 16.0f, 0},    // beyond the window: its end pair, the fraction clamped to 1
      {-100, 5, 8, 0.0f, 5},    // behind the window: its first pair, clamped to 0
      {85, 3, 48, 8.5f, 3},     // a start past the loop wraps
  };
  for (const Case& c : cases) {
    const auto [position, lateral] = Frame(kPath, c.x, c.z, c.start);
    EXPECT_NEAR(position, c.position, 1e-5) << c.x << " " << c.z << " from " << c.start;
    EXPECT_NEAR(lateral, c.lateral, 1e-5) << c.x << " " << c.z << " from " << c.start;
  }
}

TEST_F(PathFrame, TheBracketWrapsAtTheLoopsEnd) {
  SetUpFixtureCourse();
  const uint32_t line = game::CourseLine.address();
  // Between point 15 (-32, -16) and point 0 (-32, -32), 2 inside the west
  // side. Point 0's heading line is the corner's diagonal z = x, so the
  // fraction is 8 of the 14 between the two lines at that offset.
  for (int32_t start : {14, 15, 0, 3}) {
    const auto [position, lateral] = Frame(line, -30, -24, start);
    EXPECT_NEAR(position, 15.0f + 8.0f / 14, 1e-5) << start;
    EXPECT_NEAR(lateral, 2.0f, 1e-5) << start;
  }
  // On point 2 itself: the pair (1, 2) at its end.
  const auto [position, lateral] = Frame(line, 0, -32, 2);
  EXPECT_NEAR(position, 2.0f, 1e-5);
  EXPECT_NEAR(lateral, 0.0f, 1e-5);
}

}  // namespace
