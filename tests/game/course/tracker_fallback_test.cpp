// Course tracker step 9 (the blend towards a fallback tracker at the road
// edges) and the relocation of a camera's tracker.

#include <cmath>

#include "tracker_test.h"

namespace {

using coursetest::kPi;
using coursetest::OnLoop;
using coursetest::TrackerTest;
using game::CourseTracker;

class TrackerFallback : public TrackerTest {
 protected:
  void SetUp() override {
    TrackerTest::SetUp();
    SetUpFixtureCourse();
    game::ResetCourseTracker(kTracker);
    game::ResetCourseTracker(kFallback);
  }
  CourseTracker& F() { return T(kFallback); }
};

TEST_F(TrackerFallback, NothingHappensOffTheRoad) {
  PlaceOnLoop(6.0f, 9.0f);
  for (int32_t variant : {game::kTrackerOffRoad, game::kTrackerFellBack}) {
    T().variant = variant;
    const std::vector<uint8_t> before = Bytes();
    game::CourseTrackStep9(kTracker);
    EXPECT_EQ(Bytes(), before) << variant;
  }
}

TEST_F(TrackerFallback, TheBodyBlendsByItsDistanceBeyondTheEdge) {
  CourseTracker& t = T();
  CourseTracker& f = F();
  t.lowerEdge = -7, t.upperEdge = 8;
  f.lowerEdge = -9, f.upperEdge = 10;
  t.lowerMarginEdge = -8, t.upperMarginEdge = 8.5f;
  f.lowerMarginEdge = -10, f.upperMarginEdge = 12.5f;
  t.lateral = 9, f.lateral = 5;  // one beyond the upper edge: weight one half
  t.height = 2, f.height = 4;
  t.courseDistance = 15.5f, f.courseDistance = 0.5f;  // across the loop's start
  t.courseHeading = 2.9f, f.courseHeading = -3.0f;    // across the half turn
  t.slope = 1.5f, f.slope = 0.5f;
  t.normal[1] = 1, f.normal[0] = 1;
  t.polygon = 0, f.polygon = 3;
  t.section = -1, f.section = 9;
  t.span = 2, f.span = 1;
  for (int i = 0; i < 4; ++i) f.cornerPolygon[i] = -1;
  f.cornerPolygon[0] = 2;
  t.cornerLowerEdge[0] = -7, t.cornerUpperEdge[0] = 8;  // corner 0 within its edges
  t.cornerDistance[0] = 3, f.cornerDistance[0] = 4;
  t.cornerSection[0] = 6, f.cornerSection[0] = 1;
  game::BlendTrackerTowards(kTracker, kFallback);

  EXPECT_FLOAT_EQ(float(t.height), 3.0f);
  EXPECT_FLOAT_EQ(float(t.courseDistance), 0.0f);
  EXPECT_FLOAT_EQ(float(t.lateral), 7.0f);
  EXPECT_FLOAT_EQ(float(t.courseHeading), 2.9f + (2 * kPi - 5.9f) / 2);  // the short way
  EXPECT_FLOAT_EQ(float(t.upperEdge), 9.0f);
  EXPECT_FLOAT_EQ(float(t.lowerEdge), -8.0f);
  EXPECT_FLOAT_EQ(float(t.upperMarginEdge), 10.5f);
  EXPECT_FLOAT_EQ(float(t.lowerMarginEdge), -9.0f);
  EXPECT_FLOAT_EQ(float(t.slope), 1.0f);
  EXPECT_FLOAT_EQ(float(t.normal[0]), 1 / std::sqrt(2.0f));  // renormalised
  EXPECT_FLOAT_EQ(float(t.normal[1]), 1 / std::sqrt(2.0f));
  EXPECT_EQ(int16_t(t.polygon), 3);
  EXPECT_EQ(int32_t(t.section), 9);
  EXPECT_EQ(int16_t(t.span), 1);
  // Corner 0 (its fallback has a polygon) within its edges: weight Z0, but
  // the polygon is the fallback's and the sections agree.
  EXPECT_EQ(float(t.cornerDistance[0]), 3.0f);
  EXPECT_EQ(int16_t(t.cornerPolygon[0]), 2);
  EXPECT_EQ(int32_t(f.cornerSection[0]), 6);
  EXPECT_EQ(int16_t(t.cornerPolygon[1]), 0);  // its fallback has none: untouched

  // Two or more beyond: the fallback's values. A fallback without a polygon
  // or a span keeps the tracker's; a valid section is kept.
  t.lateral = 12;
  f.polygon = -1, f.span = int16_t(0x8000);
  t.section = 4;
  game::BlendTrackerTowards(kTracker, kFallback);
  EXPECT_FLOAT_EQ(float(t.height), 4.0f);
  EXPECT_FLOAT_EQ(float(t.lateral), 5.0f);
  EXPECT_FLOAT_EQ(float(t.courseDistance), 0.5f);
  EXPECT_FLOAT_EQ(float(t.upperEdge), 10.0f);
  EXPECT_FLOAT_EQ(float(t.normal[0]), 1.0f);
  EXPECT_EQ(int16_t(t.polygon), 3);
  EXPECT_EQ(int32_t(t.section), 4);
  EXPECT_EQ(int16_t(t.span), 1);
}

TEST_F(TrackerFallback, ACornerBlendsAndWritesBackIntoTheFallback) {
  CourseTracker& t = T();
  CourseTracker& f = F();
  t.cornerLowerEdge[1] = -7, t.cornerUpperEdge[1] = 8;
  t.cornerLateral[1] = -8;  // one beyond the lower edge
  t.cornerDistance[1] = 15.75f, f.cornerDistance[1] = 0.25f;
  t.cornerHeight[1] = 1, f.cornerHeight[1] = 3;
  t.cornerPreviousHeight[1] = 5, f.cornerPreviousHeight[1] = 9;
  t.cornerSection[1] = -1, f.cornerSection[1] = 9;
  t.cornerPolygon[1] = 0, f.cornerPolygon[1] = 2;
  game::BlendTrackerCorner(kTracker, kFallback, 1);
  EXPECT_FLOAT_EQ(float(t.cornerDistance[1]), 0.0f);
  EXPECT_FLOAT_EQ(float(t.cornerHeight[1]), 2.0f);
  EXPECT_FLOAT_EQ(float(t.cornerPreviousHeight[1]), 7.0f);
  EXPECT_EQ(int32_t(t.cornerSection[1]), 9);
  EXPECT_EQ(int16_t(t.cornerPolygon[1]), 2);
  EXPECT_FLOAT_EQ(float(f.cornerDistance[1]), 0.0f);
  EXPECT_FLOAT_EQ(float(f.cornerHeight[1]), 2.0f);
  EXPECT_FLOAT_EQ(float(f.cornerPreviousHeight[1]), 7.0f);
  // Saturated at U1 from two beyond.
  t.cornerLateral[1] = -10;
  f.cornerHeight[1] = 6;
  game::BlendTrackerCorner(kTracker, kFallback, 1);
  EXPECT_FLOAT_EQ(float(t.cornerHeight[1]), 6.0f);
}

// On the second side (x = 32, heading along +z) the infield lies towards -x;
// corners 0 and 2 lie one further in than the body, 1 and 3 one further out.

TEST_F(TrackerFallback, WithinTheEdgesOnlyTheCornersBeyondThemBlend) {
  PlaceOnLoop(6.0f, 7.5f);  // the +14 edge is at 8 there; corners 0 and 2 at 8.5
  const CourseTracker& t = T();
  EXPECT_EQ(int32_t(t.variant), game::kTrackerOnRoad);
  EXPECT_EQ(int16_t(t.span), -1);  // the body has a polygon
  for (int i : {0, 2}) {
    EXPECT_EQ(int32_t(t.cornerLookup[i]), game::kCornerFromFallback) << i;
    EXPECT_NE(int16_t(t.cornerSpan[i]), -1) << i;
  }
  // Grid B's triangles under them, as the fallback found them.
  EXPECT_EQ(int16_t(t.cornerPolygon[0]), 2);
  EXPECT_EQ(int16_t(t.cornerPolygon[2]), 1);
  for (int i : {1, 3}) {
    EXPECT_EQ(int32_t(t.cornerLookup[i]), game::kCornerFoundInGridA) << i;
    EXPECT_EQ(int16_t(t.cornerSpan[i]), -1) << i;
  }
  // Corner 0: 0.375 beyond its edge (8.125), weight 0.1875 from its on-road
  // height (the point's 0.765625 and the kerb's 0.25) towards grid B's
  // (-1 + 23.5 / 96).
  const float own = 0.765625f + 0.25f, fallback = -1 + 23.5f / 96;
  EXPECT_NEAR(float(t.cornerHeight[0]), own + (fallback - own) * 0.1875f, 1e-5);
  EXPECT_NEAR(float(t.cornerDistance[0]), 6.125f, 1e-5);
}

TEST_F(TrackerFallback, BeyondTheEdgeTheBodyTakesTheFallbacksValues) {
  // Two beyond the edge (8) at the margin: weight U1.
  PlaceOnLoop(6.0f, 10.0f);
  const CourseTracker& t = T();
  EXPECT_EQ(int32_t(t.variant), game::kTrackerFellBack);
  EXPECT_NEAR(float(t.lateral), 10.0f, 1e-4);
  EXPECT_NEAR(float(t.courseDistance), 6.0f, 1e-4);
  EXPECT_FLOAT_EQ(float(t.height), -1 + 22.0f / 96);    // grid B under the body
  EXPECT_EQ(int16_t(t.polygon), 2);                     // grid B's polygon
  EXPECT_NEAR(float(t.normal[0]), -1 / std::sqrt(96.0f * 96 + 1), 1e-6);
  EXPECT_EQ(float(t.slope), 0.0f);
  // The next update finds the body on the road again, at the margin.
  MoveTo(OnLoop(6.0f, 10.0f));
  EXPECT_EQ(int32_t(T().variant), game::kTrackerFellBack);
}

TEST_F(TrackerFallback, AFallbackWithoutPolygonsLeavesTheTrackerOnTheRoad) {
  game::BuildCourseSurfaceGrid(game::CourseLine.address() + offsetof(game::PathObject, gridB), 0);  // empty
  PlaceOnLoop(6.0f, 9.0f);
  const CourseTracker& t = T();
  EXPECT_EQ(int32_t(t.variant), game::kTrackerOnRoad);
  EXPECT_EQ(int16_t(t.span), -1);
  EXPECT_EQ(int16_t(t.polygon), 2);  // grid A's, from step 1
  for (int i = 0; i < 4; ++i) EXPECT_EQ(int16_t(t.cornerSpan[i]), -1) << i;
  for (int i : {0, 2}) EXPECT_EQ(int32_t(t.cornerLookup[i]), 0) << i;  // beyond, but nothing to take
  // Not blended: the corner keeps its on-road height (the point's; its
  // roadside kind ends a unit beyond the edge).
  EXPECT_NEAR(float(t.cornerHeight[0]), 0.765625f, 1e-5);
}

// ---- Relocation ------------------------------------------------------------------------

TEST_F(TrackerFallback, ACameraRelocatesItsOwnTracker) {
  struct Case {
    float x, z;
    float distance, lateral, height;
    int16_t polygon;
    int32_t section;
  };
  const Case cases[] = {
      {-8, -30, 1.5f, 2, 0, 0, 7},                 // grid A's quad
      {24, -32, 3.5f, 0, 0.5f, 1, 7},              // grid A's triangle
      {8, -20, 2.5f, 12, -1 + 8.0f / 96, 2, 9},    // grid A's empty cell: grid B
      {60, 0, 6.0f, -28, 3.5f, -1, 4},             // neither: height and section kept
  };
  for (const Case& c : cases) {
    game::ResetTrackerFields(kTracker, c.x, 3.5f, c.z, c.distance);
    T().section = 4;
    game::RelocateTrackerOnLine(kTracker);
    const CourseTracker& t = T();
    EXPECT_NEAR(float(t.courseDistance), c.distance, 1e-4) << c.x << ", " << c.z;
    EXPECT_NEAR(float(t.lateral), c.lateral, 1e-4) << c.x << ", " << c.z;
    EXPECT_FLOAT_EQ(float(t.height), c.height) << c.x << ", " << c.z;
    EXPECT_EQ(int16_t(t.polygon), c.polygon) << c.x << ", " << c.z;
    EXPECT_EQ(int32_t(t.section), c.section) << c.x << ", " << c.z;
    EXPECT_EQ(float(t.startHeight), 3.5f);
  }

  // Round the loop from lap -1: across the start to lap 0 without an event,
  // then a lap with one.
  const coursetest::LoopPlace start = OnLoop(15.0f);
  game::ResetTrackerFields(kTracker, start.x, 0, start.z, 15.0f);
  T().span = -1;  // no span yet: the first walk starts from the course distance
  int32_t events = 0;
  for (int step = 1; step <= 68; ++step) {
    const coursetest::LoopPlace p = OnLoop(15.0f + 0.25f * float(step));
    T().x = p.x, T().z = p.z;
    if (step == 4) T().lapEvent = 5;
    game::RelocateTrackerOnLine(kTracker);
    if (step == 4) {
      EXPECT_EQ(int32_t(T().laps), 0);
      EXPECT_EQ(int32_t(T().lapEvent), 5);  // untouched by the crossing from lap -1
    }
    if (step > 4) events += T().lapEvent;
    EXPECT_NEAR(float(T().distanceMoved), 0.25f, 1e-4) << step;
  }
  EXPECT_EQ(int32_t(T().laps), 1);
  EXPECT_EQ(events, 1);
}

}  // namespace
