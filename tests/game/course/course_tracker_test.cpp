// The course tracker's resets, the road decision, lap counting, and whole
// updates following a body round the fixture course.

#include <cmath>
#include <limits>

#include "tracker_test.h"

namespace {

using coursetest::kPi;
using coursetest::LoopPlace;
using coursetest::OnLoop;
using coursetest::TrackerTest;
using game::CourseTracker;

class TrackerResets : public TrackerTest {
 protected:
  // Sets the saved on-road pose to recognisable values.
  void SetSavedPose() {
    T().savedX = 1.5f;
    T().savedZ = 2.5f;
    T().savedHeight = 3.5f;
    T().savedStartHeight = 4.5f;
    T().savedHeading = 5.5f;
    T().savedStartDistance = 6.5f;
    T().savedLookupVariant = 7;
  }
  void ExpectSavedPose() {
    EXPECT_EQ(float(T().savedX), 1.5f);
    EXPECT_EQ(float(T().savedZ), 2.5f);
    EXPECT_EQ(float(T().savedHeight), 3.5f);
    EXPECT_EQ(float(T().savedStartHeight), 4.5f);
    EXPECT_EQ(float(T().savedHeading), 5.5f);
    EXPECT_EQ(float(T().savedStartDistance), 6.5f);
    EXPECT_EQ(T().savedLookupVariant, 7);
  }
};

TEST_F(TrackerResets, ResetClearsEveryFieldAndSetsTheCornerNormalsUp) {
  for (auto reset : {&game::ResetCourseTracker, &game::ResetCourseTrackerEntry}) {
    Fill(kTracker, 0x77);
    reset(kTracker);
    // The expected image: zero up to +551 with the corner normals up; the
    // padding between fields and the saved pose (+552 on) untouched.
    std::vector<uint8_t> expected(sizeof(CourseTracker), 0);
    for (uint32_t pad : {78u, 79u, 86u, 87u, 98u, 99u, 142u, 143u, 162u, 163u}) expected[pad] = 0x77;
    for (std::size_t i = 552; i < expected.size(); ++i) expected[i] = 0x77;
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t y = 488 + 12 * i + 4;
      expected[y] = 0x3F, expected[y + 1] = 0x80;  // 1.0f
    }
    EXPECT_EQ(Bytes(), expected);
  }
}

TEST_F(TrackerResets, ResetOnLinePlacesTheCornersUnrotated) {
  SetUpFixtureCourse();
  Fill(kTracker, 0x55);
  SetSavedPose();
  T().flag = 1;
  // A heading of one radian: the offsets are still added as they are.
  Place(-8, 2.5f, -30, 1.0f, 15.75f, 3);
  const CourseTracker& t = T();
  EXPECT_EQ(float(t.x), -8.0f);
  EXPECT_EQ(float(t.height), 2.5f);
  EXPECT_EQ(float(t.z), -30.0f);
  EXPECT_EQ(float(t.heading), 1.0f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(float(t.cornerX[i]), -8 + kOffsetA[i]) << i;
    EXPECT_EQ(float(t.cornerZ[i]), -30 + kOffsetB[i]) << i;
    EXPECT_EQ(float(t.cornerOffsetA[i]), kOffsetA[i]);
    EXPECT_EQ(float(t.cornerOffsetB[i]), kOffsetB[i]);
    EXPECT_EQ(float(t.cornerHeight[i]), 2.5f);
    EXPECT_EQ(float(t.cornerDistance[i]), 15.75f);
    EXPECT_EQ(float(t.cornerNormal[i][1]), 1.0f);
    EXPECT_EQ(float(t.cornerLateral[i]), 0.0f);  // reset
  }
  // Offsets b (2, 2, -3, -3): the pairs lie 2 and 3 from the centre.
  EXPECT_EQ(float(t.frontPairDistance), 2.0f);
  EXPECT_EQ(float(t.rearPairDistance), 3.0f);
  // The edges between point 15 (widths 9, 9) and point 0 (8, 6).
  EXPECT_FLOAT_EQ(float(t.upperEdge), 9 + (8 - 9) * 0.75f);
  EXPECT_FLOAT_EQ(float(t.lowerEdge), -(9 + (6 - 9) * 0.75f));
  EXPECT_EQ(float(t.normal[0]), 0.0f);
  EXPECT_EQ(float(t.normal[1]), 1.0f);
  EXPECT_EQ(float(t.normal[2]), 0.0f);
  EXPECT_EQ(float(t.courseDistance), 15.75f);
  EXPECT_EQ(float(t.startDistance), 15.75f);
  EXPECT_EQ(float(t.distanceAfterStep8), 15.75f);
  EXPECT_EQ(float(t.lateral), 0.0f);
  EXPECT_EQ(float(t.distanceMoved), 0.0f);
  EXPECT_EQ(float(t.lateralChange), 0.0f);
  EXPECT_EQ(int32_t(t.laps), 3);
  EXPECT_EQ(t.flag, 0);
  EXPECT_EQ(t.lookupVariant, 0);
  ExpectSavedPose();
}

TEST_F(TrackerResets, PairDistancesArePositiveWhateverTheSignOfTheOffsets) {
  const float b[4] = {-2, -2, 3, 3};
  for (int i = 0; i < 4; ++i) WriteBE<float>(kOffsets + 16 + 4 * uint32_t(i), b[i]);
  Place(0, 0, -32, 0, 2.0f);
  EXPECT_EQ(float(T().frontPairDistance), 2.0f);
  EXPECT_EQ(float(T().rearPairDistance), 3.0f);
}

TEST_F(TrackerResets, ResetTrackerFieldsStartsOnLapMinusOne) {
  Fill(kTracker, 0x55);
  SetSavedPose();
  game::ResetTrackerFields(kTracker, 4, 5, 6, 7.25f);
  const CourseTracker& t = T();
  EXPECT_EQ(float(t.x), 4.0f);
  EXPECT_EQ(float(t.height), 5.0f);
  EXPECT_EQ(float(t.z), 6.0f);
  EXPECT_EQ(float(t.heading), 0.0f);
  EXPECT_EQ(int32_t(t.laps), -1);
  EXPECT_EQ(float(t.courseDistance), 7.25f);
  EXPECT_EQ(float(t.startDistance), 7.25f);
  EXPECT_EQ(float(t.distanceAfterStep8), 7.25f);
  EXPECT_EQ(float(t.normal[1]), 1.0f);
  // Corners, edges and the line selector keep their reset values.
  EXPECT_EQ(float(t.cornerX[2]), 0.0f);
  EXPECT_EQ(float(t.upperEdge), 0.0f);
  EXPECT_EQ(int32_t(t.line), 0);
  ExpectSavedPose();

  // The plain reset leaves the lap count at 0.
  game::ResetCourseTracker(kTracker);
  EXPECT_EQ(int32_t(T().laps), 0);
  ExpectSavedPose();
}

TEST_F(TrackerResets, TheGlobalTrackerStartsReset) {
  Fill(game::GlobalCourseTracker.address(), 0x55);
  game::GlobalCourseTrackerInitialiser();
  const CourseTracker& g = *game::GlobalCourseTracker;
  EXPECT_EQ(float(g.courseDistance), 0.0f);
  EXPECT_EQ(int32_t(g.polygon), 0);
  EXPECT_EQ(float(g.cornerNormal[3][1]), 1.0f);
  EXPECT_EQ(int32_t(g.line), 0);
  game::GlobalCourseTrackerExitRoutine();
  EXPECT_EQ(float(g.cornerNormal[3][1]), 1.0f);
}

// ---- Step 3: on the road or off it ----------------------------------------------

TEST_F(TrackerResets, TheRoadDecisionIncludesTheWidenedEdges) {
  // Edges 8 and -6 widened by the road margin (2).
  struct Case {
    float lateral;
    int32_t variant;
  };
  const Case cases[] = {{0, 0},    {10, 0},      {-8, 0},  {std::nextafter(10.0f, 11.0f), 2},
                        {-8.5f, 2}, {std::numeric_limits<float>::quiet_NaN(), 2}};
  for (const Case& c : cases) {
    game::ResetCourseTracker(kTracker);
    SetSavedPose();
    CourseTracker& t = T();
    t.upperEdge = 8;
    t.lowerEdge = -6;
    t.lateral = c.lateral;
    t.x = 10, t.z = 11, t.height = 12, t.startHeight = 13, t.heading = 14, t.startDistance = 15;
    t.lookupVariant = 1;
    t.variant = 1;
    game::CourseTrackStep3(kTracker);
    EXPECT_EQ(int32_t(t.variant), c.variant) << c.lateral;
    if (c.variant == 0) {
      EXPECT_EQ(float(t.savedX), 10.0f);
      EXPECT_EQ(float(t.savedZ), 11.0f);
      EXPECT_EQ(float(t.savedHeight), 12.0f);
      EXPECT_EQ(float(t.savedStartHeight), 13.0f);
      EXPECT_EQ(float(t.savedHeading), 14.0f);
      EXPECT_EQ(float(t.savedStartDistance), 15.0f);
      EXPECT_EQ(t.savedLookupVariant, 1);
    } else {
      ExpectSavedPose();
    }
  }
}

// ---- Steps 10 and 11: laps and the update's differences ---------------------------

TEST_F(TrackerResets, LapsCountCrossingsOfTheLoopsStart) {
  *game::CourseLoopLength = 400;
  *game::CourseHalfLoopLength = 200;
  K().lapBackThreshold = 200;
  K().lapForwardThreshold = -200;
  struct Case {
    float from, to;
    int32_t laps, event;  // before
    int32_t lapsAfter, eventAfter;
    float moved;
  };
  const Case cases[] = {
      {399.5f, 0.5f, 0, 9, 1, 1, 1.0f},      // forwards across the start
      {0.5f, 399.5f, 1, 9, 0, -1, -1.0f},    // and back
      {399.5f, 0.5f, -1, 9, 0, 9, 1.0f},     // lap -1 to 0: no event
      {0.5f, 399.5f, 0, 9, -1, 9, -1.0f},    // lap 0 to -1: no event
      {100, 150, 2, 9, 2, 0, 50.0f},         // slow moves
      {150, 100, 2, 9, 2, 0, -50.0f},
      {0, 200, 2, 9, 2, 0, 200.0f},          // exactly the threshold
      {0, 200.5f, 2, 9, 1, -1, -199.5f},     // just beyond it
      {300, 99.5f, 2, 9, 3, 1, 199.5f},
  };
  for (const Case& c : cases) {
    CourseTracker& t = T();
    t.startDistance = c.from;
    t.distanceMoved = c.from;
    t.courseDistance = c.to;
    t.laps = c.laps;
    t.lapEvent = c.event;
    t.lateralChange = 1.5f;
    t.lateral = -2.0f;
    game::CourseTrackStep10And11(kTracker);
    EXPECT_EQ(int32_t(t.laps), c.lapsAfter) << c.from << " to " << c.to;
    EXPECT_EQ(int32_t(t.lapEvent), c.eventAfter) << c.from << " to " << c.to;
    EXPECT_EQ(float(t.distanceMoved), c.moved) << c.from << " to " << c.to;
    EXPECT_EQ(float(t.lateralChange), -3.5f);
  }
}

TEST_F(TrackerResets, LapThresholdsAreHalfOfALongLoop) {
  // The course constants' thresholds (+-8) are half of a 16-point loop; on a
  // 256-point loop a body crossing the infield moves its course distance by
  // tens of points in an update, which must not count as a lap. Each row
  // carries on from the previous row's laps within its loop.
  struct Step {
    float from, to;
    int32_t lapsAfter, eventAfter;
  };
  struct Loop {
    float length;
    std::vector<Step> steps;
  };
  const Loop loops[] = {
      {16,
       {
           {15.6f, 0.3f, 3, 1},   // forwards across the start
           {0.2f, 15.9f, 2, -1},  // pushed back over the line
           {15.9f, 0.1f, 3, 1},   // and forwards again
           {12.0f, 5.0f, 3, 0},   // a jump back of 7 across the infield: no lap
           {5.0f, 12.0f, 3, 0},   // and on again
           {12.0f, 3.5f, 4, 1},   // 8.5 back is nearer forwards across the start
       }},
      {256,
       {
           {255.6f, 0.4f, 3, 1},   // forwards across the start
           {0.3f, 255.8f, 2, -1},  // pushed back over the line
           {255.8f, 0.2f, 3, 1},   // and forwards again
           // Across the infield: the nearest point jumps back and forth by
           // up to 194 points without the body going round the loop.
           {134.8f, 69.9f, 3, 0},
           {69.9f, 1.6f, 3, 0},
           {1.6f, 255.6f, 2, -1},
           {255.6f, 61.5f, 3, 1},
           {61.5f, 130.0f, 3, 0},
           {130.0f, 8.0f, 3, 0},
       }},
  };
  for (const Loop& loop : loops) {
    *game::CourseLoopLength = loop.length;
    *game::CourseHalfLoopLength = loop.length / 2;
    CourseTracker& t = T();
    t.laps = 2;
    for (const Step& s : loop.steps) {
      t.startDistance = s.from;
      t.distanceMoved = s.from;
      t.courseDistance = s.to;
      t.lapEvent = 9;
      game::CourseTrackStep10(kTracker);
      EXPECT_EQ(int32_t(t.laps), s.lapsAfter) << loop.length << ": " << s.from << " to " << s.to;
      EXPECT_EQ(int32_t(t.lapEvent), s.eventAfter) << loop.length << ": " << s.from << " to " << s.to;
    }
  }
}

// ---- Whole updates ------------------------------------------------------------------

class TrackerUpdates : public TrackerTest {
 protected:
  void SetUp() override {
    TrackerTest::SetUp();
    SetUpFixtureCourse();
  }
};

TEST_F(TrackerUpdates, ThePlacementUpdateLocatesTheBodyOnTheRoad) {
  PlaceOnLoop(1.5f, 2.0f);  // 24 along the first side, 2 towards the infield
  const CourseTracker& t = T();
  EXPECT_EQ(int32_t(t.variant), 0);
  EXPECT_NEAR(float(t.courseDistance), 1.5f, 1e-5);
  EXPECT_NEAR(float(t.lateral), 2.0f, 1e-5);
  // Heading pi/2 turns local b onto +x and local a onto -z.
  EXPECT_NEAR(float(t.cornerX[0]), -8 + 2, 1e-5);
  EXPECT_NEAR(float(t.cornerZ[0]), -30 + 1, 1e-5);
  EXPECT_NEAR(float(t.cornerX[3]), -8 - 3, 1e-5);
  EXPECT_NEAR(float(t.cornerZ[3]), -30 - 1, 1e-5);
  // Every corner between points 1 and 2.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(int32_t(t.cornerPoint[i]), 1) << i;
    EXPECT_EQ(int32_t(t.cornerNextPoint[i]), 2) << i;
  }
  EXPECT_NEAR(float(t.cornerDistance[0]), 1.5f + 2.0f / 16, 1e-5);
  EXPECT_NEAR(float(t.cornerDistance[3]), 1.5f - 3.0f / 16, 1e-5);
  EXPECT_NEAR(float(t.cornerLateral[0]), 3.0f, 1e-5);
  EXPECT_NEAR(float(t.cornerLateral[1]), 1.0f, 1e-5);
  // Almost flat ground (the points rise 0.125 each): the normal is nearly
  // up, the slope across the course a right angle.
  EXPECT_NEAR(float(t.normal[1]), 1.0f, 1e-4);
  EXPECT_NEAR(float(t.slope), kPi / 2, 1e-5);
  // Heights from the path points on a flat profile.
  EXPECT_NEAR(float(t.height), 0.125f * 1.5f, 1e-5);
  // In grid A's quad (section 7); edges from points 1 and 2; on the infield
  // side (kind 1) but far inside its edge, where the kind no longer counts.
  EXPECT_EQ(int32_t(t.polygon), 0);
  EXPECT_NEAR(float(t.upperEdge), 8.5f, 1e-5);
  EXPECT_NEAR(float(t.lowerEdge), -7.5f, 1e-5);
  EXPECT_EQ(int32_t(t.roadsideKind), 0);
  EXPECT_EQ(int32_t(t.section), 7);
  EXPECT_EQ(int32_t(t.laps), 0);
  EXPECT_EQ(int32_t(t.lapEvent), 0);
}

// A body driven round the loop: two laps, with excursions off the road on
// both sides, and a stretch near the edge.
LoopPlace Drive(int frame) {
  const float d = 0.5f + 0.0625f * float(frame);
  float lateral = 0;
  const float lap = std::fmod(d, 16.0f);
  if (lap > 2.5f && lap < 3.5f) lateral = -14 * std::sin((lap - 2.5f) * kPi);  // off the road outside
  if (lap > 9.25f && lap < 10.75f) lateral = 14 * std::sin((lap - 9.25f) * kPi / 1.5f);  // and inside
  if (lap > 6.0f && lap < 7.0f) lateral = -8.5f;  // beyond the edge, within the margin
  return coursetest::OnLoop(d, lateral);
}
constexpr int kTwoLaps = 2 * 256;

TEST_F(TrackerUpdates, AFollowedBodyCountsItsLapsOnAndOffTheRoad) {
  PlaceOnLoop(0.5f);
  const float start = T().courseDistance;
  int32_t events = 0;
  bool off_road = false, fell_back = false;
  float last = T().courseDistance;
  for (int frame = 1; frame <= kTwoLaps; ++frame) {
    MoveTo(Drive(frame));
    const CourseTracker& t = T();
    events += t.lapEvent;
    off_road |= t.variant == game::kTrackerOffRoad;
    fell_back |= t.variant == game::kTrackerFellBack;
    const float d = t.courseDistance;
    ASSERT_GE(d, 0.0f) << frame;
    ASSERT_LT(d, 16.0f) << frame;
    // Never more than a little way back or forward in one frame.
    float moved = d - last;
    if (moved < -8) moved += 16;
    EXPECT_NEAR(float(t.distanceMoved), moved, 1e-4) << frame;
    EXPECT_LT(std::fabs(moved), 0.5f) << frame;
    last = d;
  }
  EXPECT_EQ(int32_t(T().laps), 2);
  EXPECT_EQ(events, 2);
  EXPECT_TRUE(off_road);
  EXPECT_TRUE(fell_back);
  // Back where it started (the corners near point 0 lie between skewed
  // gates, so that is not quite 0.5).
  EXPECT_FLOAT_EQ(float(T().courseDistance), start);
  EXPECT_NEAR(start, 0.5f, 0.01f);
}

TEST_F(TrackerUpdates, AReplayFromTheSameResetGivesTheSameTrackers) {
  std::vector<std::vector<uint8_t>> first;
  for (int run = 0; run < 2; ++run) {
    // The second run starts from the first one's end: only the saved pose
    // outlives the placement's reset, and the placement saves it afresh.
    PlaceOnLoop(0.5f);
    for (int frame = 1; frame <= kTwoLaps; ++frame) {
      MoveTo(Drive(frame));
      if (run == 0) {
        first.push_back(Bytes());
      } else {
        ASSERT_EQ(Bytes(), first[std::size_t(frame - 1)]) << frame;
      }
    }
  }
}

TEST_F(TrackerUpdates, TheEntriesRunTheStepsOfTheUpdate) {
  PlaceOnLoop(2.0f);
  PlaceOnLoop(2.0f, 0, kFallback);
  for (int frame = 1; frame <= 64; ++frame) {
    const LoopPlace p = Drive(frame + 20);
    MoveTo(p);
    CourseTracker& f = T(kFallback);
    f.x = p.x, f.z = p.z, f.heading = p.heading;
    for (auto step : {&game::CourseTrackStep1, &game::CourseTrackStep2Entry, &game::CourseTrackStep3,
                      &game::CourseTrackStep4Entry, &game::CourseTrackStep5Entry, &game::CourseTrackStep6Entry,
                      &game::CourseTrackStep7Entry, &game::CourseTrackStep8, &game::CourseTrackStep9,
                      &game::CourseTrackStep10And11}) {
      step(kFallback);
    }
    ASSERT_EQ(Bytes(kFallback), Bytes(kTracker)) << frame;
  }
}

TEST_F(TrackerUpdates, TheOffRoadVariantsLeaveTheOnRoadStepsOut) {
  PlaceOnLoop(1.5f);
  // Outside the road, beyond the margin: the update that finds the body
  // there decides for the next one.
  const LoopPlace p = OnLoop(1.5f, -14);
  MoveTo(p);
  EXPECT_NEAR(float(T().lateral), -14.0f, 1e-4);
  game::CourseTrackStep1(kTracker);
  game::CourseTrackStep2Entry(kTracker);
  game::CourseTrackStep3(kTracker);
  ASSERT_EQ(int32_t(T().variant), game::kTrackerOffRoad);
  const std::vector<uint8_t> before = Bytes();
  game::CourseTrackStep4Entry(kTracker);
  game::CourseTrackStep5Entry(kTracker);
  EXPECT_EQ(Bytes(), before);
  // Step 2 located the corners on the spans.
  EXPECT_NEAR(float(T().cornerLateral[0]), -13.0f, 1e-4);
  EXPECT_NEAR(float(T().cornerLateral[1]), -15.0f, 1e-4);
  // Off the road the corners take the height of grid B (-1 on its flat
  // quad, where the body is) and step 8 the body's.
  game::CourseTrackStep6Entry(kTracker);
  EXPECT_FLOAT_EQ(float(T().cornerHeight[0]), -1.0f);
  game::CourseTrackStep7Entry(kTracker);
  game::CourseTrackStep8(kTracker);
  EXPECT_FLOAT_EQ(float(T().height), -1.0f);
  EXPECT_EQ(float(T().slope), 0.0f);
  EXPECT_EQ(float(T().distanceAfterStep8), float(T().courseDistance));
}

// ---- Course data that breaks the limits ----------------------------------------------

TEST_F(TrackerUpdates, DegenerateCourseDataEndsEveryUpdate) {
  // One span; then every point at one place (chords of zero length).
  std::vector<uint8_t> spans(course_.spans.begin(), course_.spans.begin() + 2 * 40);
  WriteBlock(placed_.spans, spans);
  game::SetUpCourseLine(game::CourseLine.address(), placed_.points, placed_.pointBytes, placed_.profile,
                        placed_.spans, uint32_t(spans.size()), placed_.gridA, placed_.gridB);
  ASSERT_EQ(int32_t(*game::CourseSpanCount), 1);
  PlaceOnLoop(1.5f);
  game::CourseTrackStep2(kTracker);
  EXPECT_FALSE(std::isfinite(float(T().cornerDistance[0])));
  for (int frame = 1; frame < 8; ++frame) MoveTo(Drive(frame));

  std::vector<vk8test::PathPointValues> same(16);
  for (auto& p : same) p.x = 3, p.z = 4, p.upperWidth = 8, p.lowerWidth = 8;
  WriteBlock(placed_.points, vk8test::PathPointBlock(same));
  game::SetUpCourseLine(game::CourseLine.address(), placed_.points, placed_.pointBytes, placed_.profile,
                        placed_.spans, placed_.spanBytes, placed_.gridA, placed_.gridB);
  PlaceOnLoop(1.5f);
  for (int frame = 1; frame < 8; ++frame) MoveTo(Drive(frame));
  // A body position that is not a number, and ones far away.
  for (float x : {std::numeric_limits<float>::quiet_NaN(), 1e30f, -std::numeric_limits<float>::infinity()}) {
    MoveTo({x, x, 0.5f});
  }
  game::LocateOnCourseSpans(kTracker);
  EXPECT_FALSE(std::isfinite(float(T().probeDistance)));
}

TEST_F(TrackerUpdates, AnEmptyLoopEndsEveryUpdate) {
  // One point record (a loop of none) and an empty span block.
  game::SetUpCourseLine(game::CourseLine.address(), placed_.points, 24, placed_.profile, placed_.spans, 0,
                        placed_.gridA, placed_.gridB);
  PlaceOnLoop(0.5f);
  for (int frame = 1; frame < 8; ++frame) MoveTo(Drive(frame));
  EXPECT_EQ(int32_t(T().laps), 0);
}

}  // namespace
