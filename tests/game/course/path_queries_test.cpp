// Path position queries: wraps, point reads, nearest points, profile heights,
// sampled and interpolated points, sections and the course vector ahead.

#include <cmath>
#include <limits>
#include <numbers>

#include "course_test.h"

namespace {

using coursetest::Bits;
using coursetest::CourseTest;
using game::PathObject;
using vk8test::PathPointValues;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class PathWraps : public CourseTest {
 protected:
  void SetLoopCount(int32_t n) {
    Claim(kPath, sizeof(PathObject));
    game::GuestRef<PathObject>(kPath)->loopCount = n;
  }
  float WrapDistance(float d) {
    WriteBE<float>(kScratch, d);
    game::WrapCourseDistance(kScratch + 4, kScratch);
    return ReadBE<float>(kScratch + 4);
  }
};

TEST_F(PathWraps, IndicesWrapOntoTheLoop) {
  struct Case {
    int32_t n, index, wrapped;
  };
  const Case cases[] = {{100, 250, 50}, {100, -1, 99},  {100, 100, 0},  {100, 99, 99},
                        {100, INT32_MIN, 52}, {100, INT32_MAX, 47}, {0, 12, 0}, {-3, 12, 0}};
  for (const Case& c : cases) {
    SetLoopCount(c.n);
    EXPECT_EQ(game::WrapPathPointIndex(kPath, c.index), c.wrapped) << c.n << " " << c.index;
  }
}

TEST_F(PathWraps, PositionsAndDifferencesWrapOntoTheLoop) {
  SetLoopCount(100);
  struct Case {
    float position, wrapped;
  };
  const Case positions[] = {{100.0f, 0.0f}, {-0.5f, 99.5f}, {250.5f, 50.5f}, {0.0f, 0.0f}, {99.75f, 99.75f}};
  for (const Case& c : positions) EXPECT_EQ(game::WrapPathPosition(kPath, c.position), c.wrapped) << c.position;

  struct Delta {
    float a, b, wrapped;
  };
  const Delta deltas[] = {{1, 99, 2}, {99, 1, -2}, {50, 0, 50}, {0, 50, -50}, {75, 0, -25}, {0, 75, 25}, {310, 0, 10}};
  for (const Delta& d : deltas) EXPECT_EQ(game::PathDeltaWrapped(kPath, d.a, d.b), d.wrapped) << d.a << " " << d.b;

  // A loop count that is not positive: positions are left alone; differences
  // take the start of their (empty) range.
  SetLoopCount(0);
  EXPECT_EQ(game::WrapPathPosition(kPath, 5.5f), 5.5f);
  EXPECT_EQ(game::PathDeltaWrapped(kPath, 7.0f, 2.0f), 0.0f);
}

TEST_F(PathWraps, CourseDistancesWrapByTheLoopLength) {
  *game::CourseLoopLength = 24.0f;
  struct Case {
    float distance, wrapped;
  };
  const Case cases[] = {{24.0f, 0.0f}, {-0.5f, 23.5f}, {50.0f, 2.0f}, {23.75f, 23.75f}, {-48.0f, 0.0f}};
  for (const Case& c : cases) EXPECT_EQ(WrapDistance(c.distance), c.wrapped) << c.distance;
}

// Course data or positions far out of range end every wrap: a period that is
// not positive gives the range's start, far values take their remainder, and
// values that no step can change come back as they are.
TEST_F(PathWraps, BadPeriodsAndValuesEndEveryWrap) {
  *game::CourseLoopLength = 24.0f;
  EXPECT_EQ(WrapDistance(1e8f), 16.0f);  // 1e8 = 24 x 4166666 + 16
  const float far = WrapDistance(1e30f);
  EXPECT_GE(far, 0.0f);
  EXPECT_LT(far, 24.0f);
  EXPECT_EQ(WrapDistance(kInf), kInf);
  EXPECT_EQ(WrapDistance(-kInf), -kInf);
  EXPECT_TRUE(std::isnan(WrapDistance(kNaN)));
  for (float length : {0.0f, -24.0f}) {
    *game::CourseLoopLength = length;
    EXPECT_EQ(WrapDistance(30.0f), 0.0f) << length;
    EXPECT_EQ(WrapDistance(-1.0f), 0.0f) << length;
  }

  SetLoopCount(100);
  const float position = game::WrapPathPosition(kPath, -1e30f);
  EXPECT_GE(position, 0.0f);
  EXPECT_LT(position, 100.0f);
  EXPECT_EQ(game::WrapPathPosition(kPath, kInf), kInf);
  const float delta = game::PathDeltaWrapped(kPath, 1e30f, 0.0f);
  EXPECT_GE(delta, -50.0f);
  EXPECT_LE(delta, 50.0f);
  EXPECT_EQ(game::PathDeltaWrapped(kPath, -kInf, 0.0f), -kInf);
}

class PathReads : public CourseTest {
 protected:
  void SetUp() override {
    CourseTest::SetUp();
    SetUpFixtureCourse();
  }
  uint32_t line() const { return game::CourseLine.address(); }
  const PathPointValues& Point(int i) const { return course_.loop[std::size_t(i)]; }
};

TEST_F(PathReads, PointReadsWrapTheirIndex) {
  const float scale = std::numbers::pi_v<float> / 32768.0f;
  for (int32_t index : {1, 17, -15, 5, 21, INT32_MIN}) {
    const int32_t i = ((index % 16) + 16) % 16;
    EXPECT_EQ(game::GetPathPointHeading(line(), index), float(Point(i).heading) * scale) << index;
    WriteBE<int16_t>(kScratch, 0);
    WriteBE<int16_t>(kScratch + 2, 0);
    game::GetPathPointAttributes(line(), index, kScratch, kScratch + 2);
    EXPECT_EQ(ReadBE<int16_t>(kScratch), Point(i).lowerWidth) << index;
    EXPECT_EQ(ReadBE<int16_t>(kScratch + 2), Point(i).upperWidth) << index;
  }
  EXPECT_NEAR(game::GetPathPointHeading(line(), 1), -std::numbers::pi / 2, 1e-6);
}

TEST_F(PathReads, NearestPointOfTheWholeLoop) {
  EXPECT_EQ(game::FindNearestPathPointAll(line(), 33, -15), 5);
  EXPECT_EQ(game::FindNearestPathPointAll(line(), -24, -40), 0);  // a tie keeps the lower index
  EXPECT_EQ(game::FindNearestPathPointAll(line(), -33, -15), 15);
  Claim(kPath, sizeof(PathObject));
  EXPECT_EQ(game::FindNearestPathPointAll(kPath, 5, 5), 0);  // no points
}

class NearestInWindow : public CourseTest {
 protected:
  // 100 points far away, but point 95 at (1, 0) and point 2 at (-1, 0), with
  // heights 3 and -3.
  void SetUp() override {
    CourseTest::SetUp();
    std::vector<PathPointValues> loop(100);
    for (auto& p : loop) p.x = 1000, p.z = 1000;
    loop[95].x = 1, loop[95].z = 0, loop[95].height = 3;
    loop[2].x = -1, loop[2].z = 0, loop[2].height = -3;
    SetUpPoints(kPath, loop);
  }
};

TEST_F(NearestInWindow, WindowsWrapAndTiesKeepTheFirstMet) {
  struct Case {
    int32_t first, last, nearest;
  };
  const Case cases[] = {
      {95, 5, 95},    // 95 to 99, then 0 to 5: 95 is met before 2
      {0, 99, 2},     // in index order 2 comes first
      {96, 5, 2},     // 95 is outside
      {3, 94, 3},     // neither: the first point of the window wins the far ties
      {10, -200, -1}, // still empty after the wrap
      {-1000, 1000, 2},              // longer than the loop: one lap from index 0
      {INT32_MIN, INT32_MAX, 95},    // one lap from index 52
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game::FindNearestPathPointSq(kPath, 0, 0, c.first, c.last), c.nearest) << c.first << ".." << c.last;
    EXPECT_EQ(game::FindNearestPathPoint(kPath, 0, 0, 0, c.first, c.last), c.nearest) << c.first << ".." << c.last;
  }
  // In space the height decides the tie.
  EXPECT_EQ(game::FindNearestPathPoint(kPath, 0, 0, -2, 95, 5), 2);
  EXPECT_EQ(game::FindNearestPathPointSq(kPath, 0, 0, 95, 5), 95);
}

TEST_F(NearestInWindow, WindowAroundAStartSkipsLowIndices) {
  // Start 50 looks at 0 to 100 in order: 2 is met before 95.
  EXPECT_EQ(game::FindNearestPathPointInWindow(kPath, 50, 0, 0, 0), 2);
  // Start 3 looks at 53 to 99, then 0 to 53: 95 is met first.
  EXPECT_EQ(game::FindNearestPathPointInWindow(kPath, 3, 0, 0, 0), 95);
  // Indices below the minimum are skipped.
  EXPECT_EQ(game::FindNearestPathPointInWindow(kPath, 50, 0, 0, 3), 95);
  // A minimum above every candidate keeps the start.
  EXPECT_EQ(game::FindNearestPathPointInWindow(kPath, 3, 0, 0, 100), 3);
}

TEST_F(PathReads, ProfileHeightReadsOneColumnOfThePointsRow) {
  struct Case {
    float lateral, position, height;
  };
  const float h9 = Point(9).height;  // on the bank: entry 2 (column - 32) + 3
  const Case cases[] = {
      {40.0f, 9.7f, h9 + 65},    // column 63
      {-40.0f, 9.7f, h9 - 61},   // column 0
      {-0.7f, 9.7f, h9 + 3},     // truncation toward zero: column 32
      {5.9f, 25.7f, h9 + 13},    // column 37; the position wraps to 9.7
      {2.0f, 1.5f, Point(1).height},  // a flat row
      {kNaN, 9.7f, h9 - 61},     // column 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game::GetPathProfileHeight(line(), c.lateral, c.position, 0), c.height) << c.lateral << " " << c.position;
  }
  // Positions no wrap can bring into range read a point of the loop all the
  // same (the truncated index is wrapped).
  EXPECT_EQ(game::GetPathProfileHeight(line(), 0, kNaN, 0), Point(0).height);
  EXPECT_EQ(game::GetPathProfileHeight(line(), 0, kInf, 0), Point(15).height);
}

TEST_F(PathReads, SampledLineInterpolatesBetweenNeighbours) {
  struct Case {
    float position, x, height, z;
  };
  const Case cases[] = {
      {2.25f, 4.0f, 0.28125f, -32.0f},
      {15.5f, -32.0f, 0.9375f, -24.0f},  // between the last point and point 0
      {9.5f, 8.0f, 4.1875f, 32.0f},      // on the bank: the line is 3 higher
      {17.5f, -8.0f, 0.1875f, -32.0f},   // an index past the loop wraps
  };
  for (const Case& c : cases) {
    Claim(kScratch, 12);
    game::SamplePathLine(line(), c.position, kScratch, kScratch + 4, kScratch + 8, 0);
    EXPECT_EQ(GetFloats<3>(kScratch), (std::array<float, 3>{c.x, c.height, c.z})) << c.position;
  }
}

TEST_F(PathReads, LineSelectorPicksLineOne) {
  // Line 1: the same loop moved 100 in x.
  auto moved = course_.loop;
  for (auto& p : moved) p.x += 100;
  const std::vector<uint8_t> block = vk8test::PathPointBlock(moved);
  WriteBlock(kScratch + 0x1000, block);
  game::SetUpSecondPathLine(line(), 0, 1, kScratch + 0x1000, placed_.profile, placed_.gridA, placed_.gridB);
  for (int32_t selector : {0, 1, 2, -1}) {
    Claim(kScratch, 12);
    game::SamplePathLine(line(), 2.25f, kScratch, kScratch + 4, kScratch + 8, selector);
    EXPECT_EQ(ReadBE<float>(kScratch), selector == 0 ? 4.0f : 104.0f) << selector;
    game::InterpolatePathValue(line(), 0.0f, 2.25f, kScratch, kScratch + 4, kScratch + 8, selector);
    EXPECT_EQ(ReadBE<float>(kScratch), selector == 0 ? 4.0f : 104.0f) << selector;
  }
}

TEST_F(PathReads, InterpolatedPointsLieAcrossTheLine) {
  struct Case {
    float lateral, distance, x, height, z;
  };
  const Case cases[] = {
      {0.0f, 2.25f, 4.0f, 0.28125f, -32.0f},         // on the line
      {3.0f, 2.25f, 4.0f, 0.28125f, -29.0f},         // heading -x: positive lateral lies at +z
      {0.0f, 18.25f, 4.0f, 0.28125f, -32.0f},        // the distance wraps
      {2.5f, 9.5f, 8.0f, 1.1875f + 8.0f, 29.5f},     // heading +x; bank columns 34 and 35, halfway
      {100.0f, 9.5f, NAN, 1.1875f + 63.0f, NAN},     // column 62 at most
      {-100.0f, 9.5f, NAN, 1.1875f - 59.0f, NAN},    // column 1 at least
      {kNaN, 9.5f, NAN, 1.1875f - 59.0f, NAN},       // not a number: column 1
  };
  for (const Case& c : cases) {
    Claim(kScratch, 12);
    game::InterpolatePathValue(line(), c.lateral, c.distance, kScratch, kScratch + 4, kScratch + 8, 0);
    const auto out = GetFloats<3>(kScratch);
    if (!std::isnan(c.x)) {
      EXPECT_NEAR(out[0], c.x, 1e-5) << c.lateral << " " << c.distance;
      EXPECT_NEAR(out[2], c.z, 1e-5) << c.lateral << " " << c.distance;
    }
    EXPECT_EQ(out[1], c.height) << c.lateral << " " << c.distance;
  }
}

TEST_F(PathReads, CourseVectorAheadSpansTheSeam) {
  struct Case {
    float distance, ahead, dx, dheight, dz;
  };
  const Case cases[] = {
      {2.25f, 1.0f, 16.0f, 0.125f, 0.0f},
      {15.5f, 1.0f, 8.0f, -0.875f, -8.0f},  // 16.5 wraps to 0.5
      {0.5f, -1.0f, -8.0f, 0.875f, 8.0f},
  };
  for (const Case& c : cases) {
    WriteBE<float>(kScratch + game::kTrackerCourseDistance, c.distance);
    WriteBE<float>(kScratch + 0x100, c.ahead);
    Claim(kScratch + 0x200, 12);
    game::CourseVectorAhead(kScratch + 0x200, kScratch, kScratch + 0x100);
    EXPECT_EQ(GetFloats<3>(kScratch + 0x200), (std::array<float, 3>{c.dx, c.dheight, c.dz})) << c.distance;
  }
}

TEST_F(PathReads, PolygonSectionsComeFromTheRangeTables) {
  const uint32_t grid = line() + offsetof(PathObject, gridA);
  struct Case {
    uint16_t polygon;
    int32_t section;
  };
  const Case cases[] = {{0, 7}, {1, 7}, {2, 9}, {3, 9}, {500, 9}, {0xFFFF, -1}};
  for (const Case& c : cases) {
    WriteBE<uint16_t>(kScratch, c.polygon);
    EXPECT_EQ(game::GetPolygonSection(grid, kScratch), c.section) << c.polygon;
  }
  // Range start 0 is never read; one range takes every polygon; a grid with
  // no ranges has no sections.
  game::CourseSurfaceGrid& g = *Record<game::CourseSurfaceGrid>(kScratch + 0x100);
  WriteBE<int32_t>(kScratch + 0x200, 4);    // values 4, 5
  WriteBE<int32_t>(kScratch + 0x204, 5);
  WriteBE<int32_t>(kScratch + 0x208, 50);   // starts 50, 10
  WriteBE<int32_t>(kScratch + 0x20C, 10);
  g.rangeValues = kScratch + 0x200;
  g.rangeStarts = kScratch + 0x208;
  for (uint32_t count : {2u, 1u, 0u}) {
    g.rangeCount = count;
    for (uint16_t polygon : {0, 9, 10, 60}) {
      WriteBE<uint16_t>(kScratch, polygon);
      const int32_t expected = count == 0 ? -1 : count == 1 ? 4 : polygon < 10 ? 4 : 5;
      EXPECT_EQ(game::GetPolygonSection(kScratch + 0x100, kScratch), expected) << count << " " << polygon;
    }
  }
}

}  // namespace
