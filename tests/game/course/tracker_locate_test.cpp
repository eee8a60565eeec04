// Course tracker steps 2 to 6: the corners located on the course spans and
// between their bracket points, and their ground heights from the height
// profile or from surface grid B.

#include <cmath>
#include <limits>

#include "tracker_test.h"

namespace {

using coursetest::kPi;
using coursetest::TrackerTest;
using game::CourseTracker;

constexpr float kTrackerLocateNaN = std::numeric_limits<float>::quiet_NaN();

class TrackerLocate : public TrackerTest {
 protected:
  void SetUp() override {
    TrackerTest::SetUp();
    SetUpFixtureCourse();
    game::ResetCourseTracker(kTracker);
  }
  void Probe(float x, float z) {
    T().probeX = x;
    T().probeZ = z;
  }
};

TEST_F(TrackerLocate, ProbesOnTheCourseSpans) {
  // Spans of two points from the corners and the middles of the sides.
  struct Case {
    float x, z;
    int16_t hint;
    float from;  // +104
    int16_t span;
    float distance, lateral;
  };
  const Case cases[] = {
      {-12, -30, -1, 1.0f, 0, 1.25f, 2},   // straight: projected along the normal; inside is positive
      {-12, -34, -1, 1.0f, 0, 1.25f, -2},  // on the reference normal's side: negative
      {-12, -30, -1, 9.0f, 0, 1.25f, 2},   // searched from elsewhere: the backward walk gets there
      {-12, -30, 5, 9.0f, 0, 1.25f, 2},    // from a hint likewise
      {16, 30, -1, 9.0f, 4, 8 + (32 - 512.0f / 30) / 16, 34.0f / 15},  // the arc: radially from its centre
      {0, 30, 4, 0.0f, 5, 10.0f, 2},       // on span 5's gate: the forward walk goes past it
      {0, 30, 5, 0.0f, 5, 10.0f, 2},
      {0, 30, 6, 0.0f, 5, 10.0f, 2},       // and the backward walk stops at it
      {-35, -34, 7, 0.0f, 7, 0.125f, -3},  // 16.125 from span 7, wrapped
      {-35, -34, -1, 15.5f, 7, 0.125f, -3},
      {34, 30, -1, 8.0f, 3, 7.875f, -2},   // short of the corner's gate
  };
  for (const Case& c : cases) {
    Probe(c.x, c.z);
    T().probeSpan = c.hint;
    T().startDistance = c.from;
    game::LocateOnCourseSpans(kTracker);
    const CourseTracker& t = T();
    const std::string where = std::to_string(c.x) + ", " + std::to_string(c.z) + " hint " + std::to_string(c.hint);
    EXPECT_EQ(int16_t(t.probeSpan), c.span) << where;
    EXPECT_NEAR(float(t.probeDistance), c.distance, 1e-4) << where;
    EXPECT_NEAR(float(t.probeLateral), c.lateral, 1e-4) << where;
    EXPECT_NEAR(float(t.probeFraction), c.distance - std::floor(c.distance), 1e-4) << where;
  }
}

TEST_F(TrackerLocate, TheWalkStartsFromTheHintOrFromTheCourseDistance) {
  // At the loop's centre every gate holds, so no walk moves: the span is the
  // one the walk starts from.
  struct Case {
    int16_t hint;
    float from;
    int16_t span;
  };
  const Case cases[] = {
      {5, 9.0f, 5},      // the hint
      {-1, 9.0f, 4},     // the last span starting at or below the course distance
      {-1, 12.0f, 6},
      {-1, 15.99f, 7},
      {-1, -1.0f, 7},    // below span 0's start: the last span
      {int16_t(0x8000), 2.0f, 1},
      {9, 0.0f, 9},      // a hint past the spans is used as it is
  };
  for (const Case& c : cases) {
    Probe(0, 0);
    T().probeSpan = c.hint;
    T().startDistance = c.from;
    game::LocateOnCourseSpans(kTracker);
    EXPECT_EQ(int16_t(T().probeSpan), c.span) << c.hint << " from " << c.from;
  }
}

TEST_F(TrackerLocate, StepTwoTakesTheCornerHintsOnlyWithABodySpan) {
  CourseTracker& t = T();
  Place(-30, 0, 0, kPi + 2 * kPi, 14.0f);  // on the fourth side, heading along -z (one turn too many)
  t.startDistance = 13.5f;
  t.span = -1;
  game::CourseTrackStep2(kTracker);
  EXPECT_EQ(int32_t(t.bracketCentre), 14);
  // The heading field keeps its value; the corners are placed with it wrapped.
  EXPECT_EQ(float(t.heading), 3 * kPi);
  EXPECT_NEAR(float(t.cornerX[0]), -30 + 1, 1e-4);
  EXPECT_NEAR(float(t.cornerZ[0]), 0 - 2, 1e-4);
  EXPECT_NEAR(float(t.cornerX[3]), -30 - 1, 1e-4);
  EXPECT_NEAR(float(t.cornerZ[3]), 0 + 3, 1e-4);
  // The front corners past the side's middle, the rear ones short of it.
  EXPECT_EQ(int16_t(t.cornerSpan[0]), 7);
  EXPECT_EQ(int16_t(t.cornerSpan[1]), 7);
  EXPECT_EQ(int16_t(t.cornerSpan[2]), 6);
  EXPECT_EQ(int16_t(t.span), 6);  // corner 3's
  EXPECT_NEAR(float(t.cornerDistance[0]), 14 + 2.0f / 16, 1e-4);
  EXPECT_NEAR(float(t.cornerLateral[0]), 3, 1e-4);
  EXPECT_NEAR(float(t.cornerLateral[1]), 1, 1e-4);
  EXPECT_NEAR(float(t.cornerFraction[2]), 1 - 3.0f / 16, 1e-4);

  // With every corner at the loop's centre, where no walk moves, the hints
  // show: each corner's own while the body span is valid, else the search's.
  for (int i = 0; i < 4; ++i) t.cornerOffsetA[i] = t.cornerOffsetB[i] = 0;
  t.x = 0, t.z = 0;
  t.startDistance = 12.5f;
  const int16_t hints[4] = {5, 3, 1, 2};
  for (int16_t body : {int16_t(0), int16_t(-1), int16_t(0x8000)}) {
    for (int i = 0; i < 4; ++i) t.cornerSpan[i] = hints[i];
    t.span = body;
    game::CourseTrackStep2(kTracker);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(int16_t(t.cornerSpan[i]), body == 0 ? hints[i] : 6) << body << ": " << i;
    EXPECT_EQ(int16_t(t.span), body == 0 ? 2 : 6);
  }

  // One corner alone leaves the body span as it is.
  t.cornerSpan[1] = 3;
  t.span = 0;
  game::LocateTrackerCorner(kTracker, 1);
  EXPECT_EQ(int16_t(t.cornerSpan[1]), 3);
  EXPECT_EQ(int16_t(t.span), 0);
}

TEST_F(TrackerLocate, TheBracketSearchWrapsAtTheLoopsEnd) {
  struct Case {
    int32_t centre;
    float x, z;
    int32_t k, next;
  };
  const Case cases[] = {
      {14, -30, -24, 15, 0},  // between the last point and point 0
      {14, -8, -30, 1, 2},    // points 0 to 5 of the next lap
      {2, -8, -30, 1, 2},
      {2, 0, -32, 1, 2},      // on point 2 itself: not yet past it
      {-3, 30, -8, 4, 5},     // a centre below 0 wraps too; beyond the window, its end pair
  };
  for (const Case& c : cases) {
    T().bracketCentre = c.centre;
    Probe(c.x, c.z);
    game::FindBracketingPathPoints(kTracker);
    EXPECT_EQ(int32_t(T().probePoint), c.k) << c.centre << ": " << c.x << ", " << c.z;
    EXPECT_EQ(int32_t(T().probeNextPoint), c.next) << c.centre << ": " << c.x << ", " << c.z;
  }
  // Step 4 searches around the update's starting course distance.
  Place(-30, 0, -16, kPi, 15.0f);
  T().startDistance = 14.75f;
  game::CourseTrackStep4(kTracker);
  EXPECT_EQ(int32_t(T().bracketCentre), 14);
  EXPECT_EQ(int32_t(T().cornerPoint[0]), 15);  // two ahead: past point 15
  EXPECT_EQ(int32_t(T().cornerNextPoint[0]), 0);
  EXPECT_EQ(int32_t(T().cornerPoint[2]), 14);  // three behind: not yet
  EXPECT_EQ(int32_t(T().cornerNextPoint[2]), 15);
}

TEST_F(TrackerLocate, ProbesBetweenTheirBracketPoints) {
  struct Case {
    int32_t k, next;
    float x, z;
    float distance, lateral, fraction;
  };
  const Case cases[] = {
      {1, 2, -8, -30, 1.5f, 2, 0.5f},
      {1, 2, 4, -30, 2.0f, 2, 1.0f},      // beyond the next gate: clamped
      {1, 2, -20, -34, 1.0f, -2, 0.0f},   // behind the first
      {15, 0, -30, -24, 15 + 8.0f / 14, 2, 8.0f / 14},  // towards point 0 on its skewed gate
      {15, 0, -31, -34, 0.0f, 1, 1.0f},   // clamped to 1 there: 16 wraps to 0
  };
  for (const Case& c : cases) {
    T().probePoint = c.k;
    T().probeNextPoint = c.next;
    Probe(c.x, c.z);
    game::LocateBetweenPathPoints(kTracker);
    EXPECT_NEAR(float(T().probeDistance), c.distance, 1e-5) << c.x << ", " << c.z;
    EXPECT_NEAR(float(T().probeLateral), c.lateral, 1e-5) << c.x << ", " << c.z;
    EXPECT_NEAR(float(T().probeFraction), c.fraction, 1e-5) << c.x << ", " << c.z;
  }
}

TEST_F(TrackerLocate, OnTheRoadHeightsComeFromTheProfile) {
  // Points 9 and 10 (heights 1.125 and 1.25) use the bank row, entry
  // 2 (j - 32) + 3: linear across the road, clamped to columns 1 and 62.
  struct Case {
    float lateral, fraction, height;
  };
  const Case cases[] = {
      {0.5f, 0.25f, 1.125f + 0.03125f + 4},
      {-3.25f, 0.5f, 1.1875f + 2 * -3.25f + 3},
      {40, 0, 1.125f + 63},     // columns 62 and 63
      {-40, 0, 1.125f - 59},    // columns 1 and 2, never 0
      {kTrackerLocateNaN, 0, 1.125f - 59},
  };
  for (const Case& c : cases) {
    CourseTracker& t = T();
    t.probePoint = 9;
    t.probeNextPoint = 10;
    t.probeLateral = c.lateral;
    t.probeFraction = c.fraction;
    game::ProfileHeightAtProbe(kTracker);
    EXPECT_FLOAT_EQ(float(t.probeHeight), c.height) << c.lateral;
  }
  // Line 1: the same points over a table of 100s.
  vk8test::ProfileRow hundreds;
  hundreds.fill(100);
  const std::vector<uint8_t> table = vk8test::ProfileTableBlock({hundreds, hundreds});
  WriteBlock(kCourseBase + 0x10000, table);
  game::SetUpSecondPathLine(game::CourseLine.address(), 0, 1, placed_.points, kCourseBase + 0x10000, placed_.gridA,
                            placed_.gridB);
  T().line = 1;
  T().probeLateral = 0.5f;
  T().probeFraction = 0;
  game::ProfileHeightAtProbe(kTracker);
  EXPECT_FLOAT_EQ(float(T().probeHeight), 1.125f + 100);

  // Step 6 on the road fills every corner from its bracket points.
  T().line = 0;
  for (int i = 0; i < 4; ++i) {
    T().cornerPoint[i] = 9;
    T().cornerNextPoint[i] = 10;
    T().cornerLateral[i] = float(i);
    T().cornerFraction[i] = 0;
  }
  game::CourseTrackStep6OnRoad(kTracker);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(float(T().cornerHeight[i]), 1.125f + 2 * float(i) + 3) << i;
}

TEST_F(TrackerLocate, OffTheRoadHeightsComeFromGridB) {
  struct Case {
    float x, z;
    uint8_t variant;
    int16_t polygon;
    int32_t leaf;
    float height;
  };
  // Grid B: the quad at -1 for x < 0; the triangles rising 1/96 from there;
  // the bridge at 5 over cell 3. Leaves: node 0 (quad), 1 (triangles), 2
  // (triangles and bridge).
  const Case cases[] = {
      {-8, -30, 0, 0, 0, -1.0f},
      {8, -30, 0, 2, 1, -1 + 8.0f / 96},
      {36, -36, 0, 1, 2, -1 + 36.0f / 96},  // the first that holds it
      {36, -36, 1, 3, 2, 5.0f},             // the nearest in height to the body (5)
      {60, 0, 0, -1, 0, 5.0f},              // outside the grid: the body's height
      {-12, -12, 0, -1, 0, 5.0f},           // over the empty cell
  };
  for (const Case& c : cases) {
    CourseTracker& t = T();
    t.height = 5;
    t.lookupVariant = c.variant;
    t.probeLeaf = 77;
    Probe(c.x, c.z);
    game::SurfaceHeightAtProbe(kTracker);
    EXPECT_EQ(int16_t(t.probePolygon), c.polygon) << c.x << ", " << c.z;
    EXPECT_EQ(int32_t(t.probeLeaf), c.leaf) << c.x << ", " << c.z;
    EXPECT_FLOAT_EQ(float(t.probeHeight), c.height) << c.x << ", " << c.z;

    // One corner at the same place.
    t.cornerX[2] = c.x;
    t.cornerZ[2] = c.z;
    game::SurfaceHeightAtCorner(kTracker, 2);
    EXPECT_EQ(int16_t(t.cornerPolygon[2]), c.polygon);
    EXPECT_EQ(int32_t(t.cornerLeaf[2]), c.leaf);
    EXPECT_FLOAT_EQ(float(t.cornerHeight[2]), c.height);
  }
}

}  // namespace
