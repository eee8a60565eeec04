// Course tracker steps 7 and 8: road edges, roadside kinds and the roadside
// height term, the surface polygon under each corner, and the body's values
// from its corners.

#include <cmath>
#include <limits>

#include "tracker_test.h"

namespace {

using coursetest::kPi;
using coursetest::TrackerTest;
using game::CourseTracker;

constexpr float kTrackerSurfaceNaN = std::numeric_limits<float>::quiet_NaN();

// ---- The roadside height term ------------------------------------------------------

class RoadsideTerm : public TrackerTest {
 protected:
  void SetUp() override {
    TrackerTest::SetUp();
    // A value of its own for every constant, so that each branch shows
    // which it reads.
    game::CourseConstants& k = K();
    k.roadsideInsideLimit = -2;
    k.kindOneSlope = 3, k.kindOneLevel = 5;
    k.kindTwoSlope = 7, k.kindTwoLevel = 11;
    k.roadsideFractionBreak = 0.5f;
    k.kindTwoProfileA = 13, k.kindTwoProfileB = 17, k.kindTwoProfileC = 19;
    k.positiveOuterLimit = 3;
    k.positiveOuterA = 23, k.positiveOuterB = 29, k.positiveOuterC = 31;
    k.negativeOuterLimit = 4;
    k.negativeOuterB = 37, k.negativeOuterFactor = 41;
  }
};

TEST_F(RoadsideTerm, EveryKindAndBranch) {
  struct Case {
    int32_t kind;
    float excess, fraction;
    float term;
    int32_t kindAfter;
  };
  const Case cases[] = {
      {0, 0.5f, 0.25f, 0, 0},
      {3, -0.5f, 0.25f, 0, 0},
      {-3, 0.5f, 0.25f, 0, 0},
      {127, 0.5f, 0.25f, 0, 0},
      {-128, -1.0f, 0.25f, 0, 0},
      // Kind 1: the level just beyond the edge, the kind kept without a test;
      // nothing from a unit on.
      {1, 0.5f, 0.25f, 5, 1},
      {-1, 0.5f, 0.75f, 5, -1},
      {1, 1.0f, 0.25f, 0, 0},
      // Inside: a slope from the inside limit; an excess of Z0 is inside.
      {1, 0.0f, 0.25f, 5, 1},
      {-1, -1.0f, 0.25f, 2, -1},
      {1, -1.9f, 0.25f, -1.9f * 3 + 5, 0},  // a term at or below Z0 clears the kind
      {1, -2.0f, 0.25f, 0, 0},              // at the limit: nothing
      {2, -1.0f, 0.25f, 4, 2},
      {-2, -1.0f, 0.25f, 4, -2},
      {2, -1.9f, 0.25f, -1.9f * 7 + 11, 0},
      // Kind 2 within a unit beyond the edge: the profile across the segment.
      {2, 0.5f, 0.25f, 0.5f * (0.25f * 13 + 17) + 11, 2},
      {-2, 0.5f, 0.25f, 0.5f * (0.25f * 13 + 17) + 11, -2},
      {2, 0.5f, 0.5f, 0.25f * 19 + 11, 2},  // from the break on
      // Positive kind 2 on to Lp, negative kind 2 on to Ln.
      {2, 1.0f, 0.75f, 2 * (0.75f * 31 + 7), 2},
      {2, 2.0f, 0.25f, 0.25f * 23 + 29, 2},
      {2, 3.0f, 0.25f, 0, 0},
      {-2, 2.0f, 0.25f, 41 * (2 * (0.25f * 13 + 37)), -2},
      {-2, 2.0f, 0.75f, 41 * (2 * (0.75f * 19 + 11)), -2},
      {-2, 3.5f, 0.75f, 41 * (0.5f * (0.75f * 19 + 11)), -2},
      {-2, 4.0f, 0.75f, 0, 0},
      // A term that is not a number keeps the kind; an excess that is not a
      // number is inside, short of the limit.
      {2, 0.5f, kTrackerSurfaceNaN, kTrackerSurfaceNaN, 2},
      {1, kTrackerSurfaceNaN, 0.25f, 0, 0},
  };
  for (const Case& c : cases) {
    WriteBE<float>(kLocals, c.excess);
    WriteBE<float>(kLocals + 4, c.fraction);
    WriteBE<int32_t>(kLocals + 8, c.kind);
    const float term = game::RoadsideHeightTerm(kLocals, kLocals + 4, kLocals + 8);
    const std::string what = "kind " + std::to_string(c.kind) + " excess " + std::to_string(c.excess) +
                             " at " + std::to_string(c.fraction);
    if (std::isnan(c.term)) {
      EXPECT_TRUE(std::isnan(term)) << what;
    } else {
      EXPECT_FLOAT_EQ(term, c.term) << what;
    }
    EXPECT_EQ(ReadBE<int32_t>(kLocals + 8), c.kindAfter) << what;
    // Nothing else is written.
    EXPECT_EQ(ReadBE<uint32_t>(kLocals), coursetest::Bits(c.excess)) << what;
    EXPECT_EQ(ReadBE<uint32_t>(kLocals + 4), coursetest::Bits(c.fraction)) << what;
  }
}

// ---- Step 7 ---------------------------------------------------------------------------

class TrackerCorners : public TrackerTest {
 protected:
  void SetUp() override {
    TrackerTest::SetUp();
    SetUpFixtureCourse();
    game::ResetCourseTracker(kTracker);
  }
  void SetCorner(int i, float x, float z, float distance, float lateral, float height = 0) {
    CourseTracker& t = T();
    t.cornerX[i] = x;
    t.cornerZ[i] = z;
    t.cornerDistance[i] = distance;
    t.cornerLateral[i] = lateral;
    t.cornerHeight[i] = height;
  }
  // Values that a failed lookup gives back.
  void SetBefore(int i) {
    CourseTracker& t = T();
    t.cornerPolygon[i] = 5;
    t.cornerLookup[i] = 7;
    t.cornerSection[i] = 11;
    for (int c = 0; c < 3; ++c) t.cornerNormal[i][c] = float(c + 1);
  }
  void ExpectBefore(int i) {
    const CourseTracker& t = T();
    EXPECT_EQ(int16_t(t.cornerPolygon[i]), 5);
    EXPECT_EQ(int32_t(t.cornerLookup[i]), 7);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(float(t.cornerNormal[i][c]), float(c + 1));
  }
};

TEST_F(TrackerCorners, EdgesSideAndMarginByKind) {
  struct Case {
    float distance, lateral;
    float upper, lower;
    int32_t kind;
    float upperMargin, lowerMargin;
  };
  const Case cases[] = {
      {5.0f, 2, 9, -7, 1, 9.5f, -7},     // on point 5; the +14 side, kind 1 widens by M1
      {5.0f, 1, 9, -7, 1, 9.5f, -7},     // on the middle: still the +14 side
      {5.0f, 0, 9, -7, 2, 9, -8},        // the +16 side, kind 2 widens by U1
      {13.0f, -5, 9, -7, -2, 9, -7},     // kind -2 does not widen
      {15.5f, -3, 8.5f, -7.5f, -2, 8.5f, -7.5f},  // point 15 towards point 0
      {7.0f, 10, 9, -9, 1, 9.5f, -9},
  };
  for (const Case& c : cases) {
    SetCorner(1, -8, -30, c.distance, c.lateral);
    game::UpdateCornerOffRoad(kTracker, 1);
    const CourseTracker& t = T();
    EXPECT_FLOAT_EQ(float(t.cornerUpperEdge[1]), c.upper) << c.distance << ", " << c.lateral;
    EXPECT_FLOAT_EQ(float(t.cornerLowerEdge[1]), c.lower) << c.distance << ", " << c.lateral;
    EXPECT_EQ(int32_t(t.cornerKind[1]), c.kind) << c.distance << ", " << c.lateral;
    EXPECT_FLOAT_EQ(float(t.cornerUpperMarginEdge[1]), c.upperMargin) << c.distance << ", " << c.lateral;
    EXPECT_FLOAT_EQ(float(t.cornerLowerMarginEdge[1]), c.lowerMargin) << c.distance << ", " << c.lateral;
  }
}

TEST_F(TrackerCorners, OnTheRoadTheTermAddsHeightAndTheGridsGiveThePolygon) {
  CourseTracker& t = T();
  SetCorner(0, -8, -30, 1.5f, 2, 1.0f);       // far inside: kind 1 cleared; grid A's quad
  SetCorner(1, -8, -23.75f, 1.5f, 8.25f, 1);  // a quarter inside the +14 edge (8.5): kind 1 counts
  SetCorner(2, 8, -20, 2.5f, 5, 1);           // over grid A's empty cell: grid B's triangle
  SetCorner(3, 60, 0, 6.0f, -8, 1);           // on the +16 edge, over neither grid
  SetBefore(3);
  game::CourseTrackStep7OnRoad(kTracker);

  EXPECT_EQ(int32_t(t.cornerKind[0]), 0);
  EXPECT_FLOAT_EQ(float(t.cornerHeight[0]), 1.0f);
  EXPECT_EQ(int32_t(t.cornerLookup[0]), game::kCornerFoundInGridA);
  EXPECT_EQ(int16_t(t.cornerPolygon[0]), 0);
  EXPECT_EQ(int32_t(t.cornerSection[0]), 7);
  EXPECT_FLOAT_EQ(float(t.cornerNormal[0][1]), 1.0f);

  EXPECT_EQ(int32_t(t.cornerKind[1]), 1);
  EXPECT_FLOAT_EQ(float(t.cornerHeight[1]), 1 + (-0.25f * 0.25f + 0.25f));
  EXPECT_FLOAT_EQ(float(t.cornerPreviousHeight[1]), 1.0f);
  EXPECT_EQ(int32_t(t.cornerSection[1]), 0);  // the kind still counts

  EXPECT_EQ(int32_t(t.cornerLookup[2]), game::kCornerFoundInGridB);
  EXPECT_EQ(int16_t(t.cornerPolygon[2]), 2);
  EXPECT_EQ(int32_t(t.cornerSection[2]), 9);
  EXPECT_NEAR(float(t.cornerNormal[2][0]), -1.0f / std::sqrt(96.0f * 96 + 1), 1e-6);  // the 1/96 slope

  // Neither grid: the polygon, state and normal come back; the edges, kind
  // and height term of this update stay, and the kind zeroes the section.
  ExpectBefore(3);
  EXPECT_EQ(int32_t(t.cornerKind[3]), 2);
  EXPECT_FLOAT_EQ(float(t.cornerHeight[3]), 1.5f);
  EXPECT_EQ(int32_t(t.cornerSection[3]), 0);
  EXPECT_EQ(int16_t(t.probePolygon), -1);
  EXPECT_EQ(float(t.queryPoint[0]), 60.0f);
}

TEST_F(TrackerCorners, CornerPolygonsInGridBTryWhatTheCornersRemember) {
  // Corner 1 over grid B's stacked cell: the triangle t1 (1) holds it, and
  // above it the bridge (3) at height 5, the body's height. Leaves: node 0
  // holds the quad, node 1 the triangles, node 2 the triangles and the bridge.
  struct Case {
    uint8_t variant;
    int16_t polygons[4];
    int32_t leaves[4];
    int32_t found;
  };
  const Case cases[] = {
      {0, {-1, 3, -1, -1}, {0, 0, 0, 0}, 3},  // its own polygon holds it: no descent
      {0, {3, -1, 0, 0}, {0, 0, 0, 0}, 3},    // the pair's
      {0, {0, 0, 3, 0}, {0, 0, 0, 0}, 3},     // the other pair's (0 holds nothing here)
      {0, {-1, -1, -1, -1}, {0, 0, 0, 0}, 1},  // none: leaf node 0 holds nothing; the descent finds t1
      {1, {-1, -1, -1, -1}, {0, 0, 0, 0}, 3},  // the nearest in height: the bridge
      {1, {-1, -1, -1, -1}, {0, 1, 0, 0}, 1},  // its own leaf (the triangles) before a descent
      {1, {0, 0, 0, 0}, {0, 0, 2, 1}, 1},      // the other pair's leaves in order: corner 3's first
  };
  CourseTracker& t = T();
  t.height = 5;
  SetCorner(1, 36, -36, 0, 0);
  for (const Case& c : cases) {
    t.lookupVariant = c.variant;
    for (int i = 0; i < 4; ++i) {
      t.cornerPolygon[i] = c.polygons[i];
      t.cornerLeaf[i] = c.leaves[i];
    }
    EXPECT_EQ(game::FindCornerPolygonB(kTracker, 1), c.found)
        << int(c.variant) << ": " << c.polygons[0] << " " << c.polygons[1] << " " << c.polygons[2] << " "
        << c.polygons[3] << " / " << c.leaves[0] << " " << c.leaves[1] << " " << c.leaves[2] << " " << c.leaves[3];
    EXPECT_EQ(float(t.queryPoint[0]), 36.0f);
    EXPECT_EQ(float(t.queryPoint[1]), 5.0f);
    EXPECT_EQ(float(t.queryPoint[2]), -36.0f);
  }
  for (int32_t corner : {4, -1, 0x10000}) EXPECT_EQ(game::FindCornerPolygonB(kTracker, corner), -1) << corner;
}

TEST_F(TrackerCorners, OffTheRoadTheCornerKeepsStepSixsPolygonAndHeight) {
  CourseTracker& t = T();
  t.height = 5;
  SetCorner(0, 36, -36, 5.0f, 0, 2.0f);  // the +16 side, 7 inside its edge: kind 2 cleared
  t.cornerPolygon[0] = 3;                // the bridge, as step 6 found it
  SetCorner(1, 60, 0, 5.0f, 8.75f, 2.0f);  // a quarter inside the +14 edge: kind 1 kept
  SetBefore(1);
  game::CourseTrackStep7OffRoad(kTracker);
  EXPECT_FLOAT_EQ(float(t.cornerHeight[0]), 2.0f);
  EXPECT_EQ(int16_t(t.cornerPolygon[0]), 3);
  EXPECT_EQ(int32_t(t.cornerSection[0]), 9);
  EXPECT_EQ(int32_t(t.cornerKind[0]), 0);
  EXPECT_FLOAT_EQ(float(t.cornerNormal[0][1]), 1.0f);  // the flat bridge
  // Over nothing: restored, the kind kept and its section 0.
  ExpectBefore(1);
  EXPECT_FLOAT_EQ(float(t.cornerHeight[1]), 2.0f);
  EXPECT_EQ(int32_t(t.cornerKind[1]), 1);
  EXPECT_EQ(int32_t(t.cornerSection[1]), 0);
}

// ---- Step 8 ---------------------------------------------------------------------------

class TrackerCentre : public TrackerCorners {
 protected:
  // The corners of a body at (x, z) facing +x, at heights h[i].
  void FlatCorners(float x, float z, const float (&h)[4]) {
    for (int i = 0; i < 4; ++i) {
      T().cornerX[i] = x + kOffsetB[i];
      T().cornerZ[i] = z - kOffsetA[i];
      T().cornerHeight[i] = h[i];
    }
  }
};

TEST_F(TrackerCentre, TheCentreLiesBetweenThePairMiddlesAcrossTheSeam) {
  CourseTracker& t = T();
  const float distances[4] = {15.75f, 0.25f, 15.0f, 15.0f};
  const float laterals[4] = {1, 3, 5, 7};
  const float heights[4] = {2, 4, 6, 8};
  for (int i = 0; i < 4; ++i) {
    t.cornerDistance[i] = distances[i];
    t.cornerLateral[i] = laterals[i];
  }
  FlatCorners(-30, -24, heights);
  // Equal pair distances: plain averages; the middle of 0 and 1 is the seam.
  t.frontPairDistance = 2;
  t.rearPairDistance = 2;
  game::CourseTrackStep8OnRoad(kTracker);
  EXPECT_FLOAT_EQ(float(t.courseDistance), 15.5f);
  EXPECT_FLOAT_EQ(float(t.lateral), 4.0f);
  EXPECT_FLOAT_EQ(float(t.height), 5.0f);
  // Two ahead, three behind: three fifths of the way from the rear middle.
  t.rearPairDistance = 3;
  game::CourseTrackStep8OnRoad(kTracker);
  EXPECT_FLOAT_EQ(float(t.courseDistance), 15 + 0.6f);
  EXPECT_FLOAT_EQ(float(t.lateral), 6 + 0.6f * (2 - 6));
  EXPECT_FLOAT_EQ(float(t.height), 7 + 0.6f * (3 - 7));
  // Off the road the height is not averaged.
  t.height = 9;
  t.x = 60;  // over no polygon
  game::CourseTrackStep8OffRoad(kTracker);
  EXPECT_FLOAT_EQ(float(t.courseDistance), 15 + 0.6f);
  EXPECT_FLOAT_EQ(float(t.height), 9.0f);
}

TEST_F(TrackerCentre, AFlatBodyHasAnUpNormalAndARightAngleSlope) {
  CourseTracker& t = T();
  t.frontPairDistance = 2;
  t.rearPairDistance = 3;
  for (float d : {1.5f, 5.0f, 9.75f, 14.0f}) {
    for (int i = 0; i < 4; ++i) {
      t.cornerDistance[i] = d;
      t.cornerLateral[i] = 0;
    }
    FlatCorners(-8, -30, {3, 3, 3, 3});
    game::CourseTrackStep8OnRoad(kTracker);
    EXPECT_FLOAT_EQ(float(t.normal[0]), 0.0f) << d;
    EXPECT_FLOAT_EQ(float(t.normal[1]), 1.0f) << d;
    EXPECT_FLOAT_EQ(float(t.normal[2]), 0.0f) << d;
    EXPECT_FLOAT_EQ(float(t.slope), kPi / 2) << d;
  }
  // A body tilted across the course heading (pi/2 on the third side; the
  // corners on the -z side 2 higher): the slope leans from the right angle;
  // off the road the slope is Z0 and the normal that of the diagonals.
  for (int i = 0; i < 4; ++i) t.cornerDistance[i] = 9.5f;
  FlatCorners(-8, -30, {1, 3, 1, 3});
  game::CourseTrackStep8OnRoad(kTracker);
  EXPECT_NEAR(float(t.normal[2]), 1 / std::sqrt(2.0f), 1e-6);  // rises 2 over 2 towards -z
  EXPECT_NEAR(float(t.slope), kPi / 4, 1e-5);
  game::CourseTrackStep8OffRoad(kTracker);
  EXPECT_EQ(float(t.slope), 0.0f);
  EXPECT_NEAR(float(t.normal[1]), 1 / std::sqrt(2.0f), 1e-6);
}

TEST_F(TrackerCentre, EdgesKindAndHeadingAtTheCentre) {
  CourseTracker& t = T();
  t.frontPairDistance = 2;
  t.rearPairDistance = 2;
  FlatCorners(-8, -30, {0, 0, 0, 0});
  struct Case {
    float distance, lateral;
    int32_t kind, section;  // after; the section before is 5
    float heading;
  };
  const Case cases[] = {
      {5.0f, 8.75f, 1, 0, kPi},        // on point 5 (heading a half turn); kind 1 counts: section 0
      {5.0f, 2.0f, 0, 5, kPi},         // far inside: kind cleared, section kept
      {5.5f, -7.25f, 2, 0, kPi},
      {3.5f, 0.0f, 0, 5, -kPi / 2 + 0.5f * (-3 * kPi / 4 + kPi / 2)},  // towards the corner's bisector
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) {
      t.cornerDistance[i] = c.distance;
      t.cornerLateral[i] = c.lateral;
    }
    for (auto step : {&game::CourseTrackStep8OnRoad, &game::CourseTrackStep8OffRoad}) {
      t.section = 5;
      t.x = 60;  // off the road: over no polygon, the section stays
      step(kTracker);
      EXPECT_EQ(int32_t(t.roadsideKind), c.kind) << c.distance << ", " << c.lateral;
      EXPECT_EQ(int32_t(t.section), c.section) << c.distance << ", " << c.lateral;
      EXPECT_NEAR(std::fabs(float(t.courseHeading)), std::fabs(c.heading), 1e-5) << c.distance;
    }
  }
  // The edges and margins of the centre between points 3 (widths 9, 9) and
  // 4 (8, 6): on the +16 side, whose kind 2 widened it before the term
  // cleared it.
  EXPECT_FLOAT_EQ(float(t.upperEdge), 8.5f);
  EXPECT_FLOAT_EQ(float(t.lowerEdge), -7.5f);
  EXPECT_FLOAT_EQ(float(t.upperMarginEdge), 8.5f);
  EXPECT_FLOAT_EQ(float(t.lowerMarginEdge), -8.5f);
}

TEST_F(TrackerCentre, OffTheRoadTheCentreTakesGridBsPolygonAndHeight) {
  CourseTracker& t = T();
  t.frontPairDistance = 2;
  t.rearPairDistance = 2;
  FlatCorners(8, -30, {0, 0, 0, 0});
  for (int i = 0; i < 4; ++i) t.cornerDistance[i] = 2.5f;
  t.x = 8, t.z = -30, t.height = 3;
  t.section = 5;
  game::CourseTrackStep8OffRoad(kTracker);
  EXPECT_EQ(int16_t(t.polygon), 2);
  EXPECT_EQ(int32_t(t.section), 9);
  EXPECT_FLOAT_EQ(float(t.height), -1 + 8.0f / 96);
  // Over nothing: no polygon; section and height stay.
  t.x = 60;
  t.height = 3;
  game::CourseTrackStep8OffRoad(kTracker);
  EXPECT_EQ(int16_t(t.polygon), -1);
  EXPECT_EQ(int32_t(t.section), 9);
  EXPECT_FLOAT_EQ(float(t.height), 3.0f);
}

}  // namespace
