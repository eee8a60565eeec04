// The wall contact solver: no contact, corners crossing a wall, a wall point
// inside the outline, an outline left behind a wall, the marker rule, the
// push swept against polyline walls, the height step, bounded counts and a
// replay round a concave corner.

#include <bit>
#include <cmath>
#include <string>

#include "game/course/path_object.h"
#include "walls_test.h"

namespace {

using coursetest::Contact;
using coursetest::Float3;
using coursetest::Pose;
using coursetest::WallsTest;
using vk8test::FixtureWalls;
using vk8test::PlanePoint;

double Length3(const Float3& v) { return std::hypot(double(v[0]), double(v[1]), double(v[2])); }
double Dot3(const Float3& a, const Float3& b) {
  return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
}
double MoveLength(const Pose& end, const Pose& start) {
  return std::hypot(double(end.x) - start.x, double(end.y) - start.y, double(end.z) - start.z);
}
// The contact angle of corner (cx, cz) of an outline without centre offset.
float CornerAngle(float cx, float cz) { return float(-std::atan2(double(cx), -double(cz))); }

class WallContact : public WallsTest {
 protected:
  // The outputs that every call writes are cleared; the wall outputs keep
  // what they held.
  void ExpectNoContact(const Contact& c) {
    EXPECT_EQ(c.kind, 0);
    EXPECT_EQ(c.correction, (Float3{0, 0, 0}));
    EXPECT_EQ(c.normalPush, (Float3{0, 0, 0}));
    EXPECT_EQ(c.angle, 0.0f);
    EXPECT_EQ(c.impact, 0.0f);
    for (const Float3& v : {c.direction, c.wallStart, c.wallEnd}) {
      EXPECT_EQ(v, (Float3{kSentinel, kSentinel, kSentinel}));
    }
  }
  // The wall outputs name the segment from p0 to p1.
  void ExpectWall(const Contact& c, PlanePoint p0, PlanePoint p1) {
    EXPECT_EQ(c.wallStart, (Float3{p0.first, 0, p0.second}));
    EXPECT_EQ(c.wallEnd, (Float3{p1.first, 0, p1.second}));
    const double dx = double(p1.first) - p0.first, dz = double(p1.second) - p0.second, l = std::hypot(dx, dz);
    EXPECT_NEAR(c.direction[0], dx / l, 1e-6);
    EXPECT_EQ(c.direction[1], 0.0f);
    EXPECT_NEAR(c.direction[2], dz / l, 1e-6);
  }
  // What holds for every contact: the normal push has no part along the
  // contact wall, is no longer than the move and its vertical part is capped;
  // the correction's rise stays within its planar length; the impact is the
  // push's length scaled.
  void ExpectSoundPush(const Contact& c, const Pose& end, const Pose& start) {
    EXPECT_NEAR(Dot3(c.normalPush, c.direction), 0, 1e-5);
    EXPECT_LE(Length3(c.normalPush), MoveLength(end, start) * (1 + 1e-6));
    EXPECT_LE(c.normalPush[1], float(game::kCourseConstants->verticalCap));
    EXPECT_LE(std::fabs(c.correction[1]), std::hypot(c.correction[0], c.correction[2]) * (1 + 1e-6));
    EXPECT_NEAR(c.impact, Length3(c.normalPush) * game::kCourseConstants->impactScale, 1e-5);
  }
};

TEST_F(WallContact, NoHitsOrNoneCrossedLeaveTheOutputsCleared) {
  struct Case {
    const char* name;
    bool hits;
    Pose end, start;
  } cases[] = {
      {"an empty list", false, {0, 1}, {0, 3}},
      {"every hit beyond the move's box", true, {0, 8}, {0, 10}},
      {"hits in the box, none crossed", true, {0, 2.2f}, {0, 3}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UseList(k.hits ? Segments(FixtureWalls::kStraight, 0, 3) : std::vector<uint32_t>{});
    ExpectNoContact(Solve(k.end, k.start));
  }
}

TEST_F(WallContact, CornersCrossingAWallStopAndSlide) {
  // The straight wall along z = 0; the box and the cut box moved into it
  // head-on and at a glancing angle. The car keeps the move's part along the
  // wall, and its outline ends clear of the wall: the corner margin along
  // the push and the margin the response adds across the wall.
  // The contact angle is the direction of the contact corner, centre
  // offset included, about the car.
  struct Case {
    const char* name;
    bool cut;
    Pose end, start;
    PlanePoint corner;  // the contact corner
    PlanePoint offset = {0, 0};
  } cases[] = {
      {"box head-on", false, {0, 1}, {0, 3}, {-1, -2}},
      {"box glancing", false, {-4, 1.5f}, {-10, 2.5f}, {1, -2}},
      {"cut box head-on", true, {0, 1}, {0, 3}, {-0.5f, -2}},
      {"cut box glancing", true, {-4, 1.5f}, {-10, 2.5f}, {0.5f, -2}},
      {"box with a centre offset", false, {-4, 1.5f}, {-10, 2.5f}, {1, -2}, {0.25f, 0.5f}},
  };
  UseList(Segments(FixtureWalls::kStraight, 0, 3));
  const float m = Margin();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UseOutline(k.cut ? vk8test::CutBoxOutline() : vk8test::BoxOutline(), k.offset);
    const Contact c = Solve(k.end, k.start);
    EXPECT_EQ(c.kind, 1);
    EXPECT_NEAR(c.correction[0], 0, 1e-5);  // the along-wall part of the move is kept
    const double clearance = Lowest(Corrected(k.end, c), 1);
    EXPECT_GT(clearance, 0);
    EXPECT_LE(clearance, 2 * m + 1e-5);
    EXPECT_EQ(c.correction[1], 0.0f);  // no course surface: no rise
    // The push out of the wall, without the margins' along-wall parts.
    EXPECT_NEAR(c.normalPush[0], 0, 1e-6);
    EXPECT_GT(c.normalPush[2], 0);
    EXPECT_NEAR(c.angle, CornerAngle(k.corner.first + k.offset.first, k.corner.second + k.offset.second), 1e-6);
    ExpectWall(c, {-20, 0}, {0, 0});
    ExpectSoundPush(c, k.end, k.start);
  }
}

TEST_F(WallContact, HeadOnCorrectionIsTheDepthAndTheTwoMargins) {
  UseList(Segments(FixtureWalls::kStraight, 0, 3));
  const Contact c = Solve({0, 1}, {0, 3});
  const float m = Margin();
  EXPECT_EQ(c.correction[2], 1 + m + m);
  EXPECT_EQ(c.normalPush[2], 1 + m);  // the push without the corner margin
  EXPECT_FLOAT_EQ(c.impact, 1 + m);
}

TEST_F(WallContact, CorrectionRiseAndVerticalPushFollowTheSurface) {
  // Walls at the edge of the fixture course's bridge cell (z from 24, height
  // 6, the ground at 0), heights taken nearest to the car's: the correction
  // moves the car onto the bridge, or off it.
  SetUpFixtureCourse();
  game::CourseLine->lineMode = 1;
  const uint32_t below = AddRun({{-66, 22}, {-46, 22}, {-26, 22}, {-6, 22}});  // bodies at z > 22
  const uint32_t above = AddRun({{-6, 26}, {-26, 26}, {-46, 26}, {-66, 26}});  // bodies at z < 26
  const float m = Margin(), cap = game::kCourseConstants->verticalCap;
  const float planar = 1 + m + m;  // head-on: the depth 1 and the two margins

  // Head-on moves of 1.2: the push (its normal part and the rise) is longer
  // and is scaled to the move's length, then the cap applies to a rise.
  const double normal = 1 + m, scale = 1.2 / std::hypot(normal, double(planar));
  {
    SCOPED_TRACE("onto the bridge");
    UseList({below});
    const Pose end{-36, 23, 0, 6}, start{-36, 24.2f, 0, 6};
    const Contact c = Solve(end, start);
    ASSERT_EQ(c.kind, 1);
    EXPECT_EQ(c.correction[2], planar);
    EXPECT_EQ(c.correction[1], planar);  // the rise of 6, bounded by the planar length
    EXPECT_NEAR(c.normalPush[2], normal * scale, 1e-5);
    EXPECT_EQ(c.normalPush[1], cap);
    ExpectSoundPush(c, end, start);
  }
  {
    SCOPED_TRACE("off the bridge");
    UseList({above});
    const Pose end{-36, 25, 0, 6}, start{-36, 23.8f, 0, 6};
    const Contact c = Solve(end, start);
    ASSERT_EQ(c.kind, 1);
    EXPECT_EQ(c.correction[2], -planar);
    EXPECT_EQ(c.correction[1], -planar);  // the drop of 6, bounded likewise
    EXPECT_NEAR(c.normalPush[2], -normal * scale, 1e-5);
    EXPECT_NEAR(c.normalPush[1], -planar * scale, 1e-5);  // a drop is not capped
    ExpectSoundPush(c, end, start);
  }
}

TEST_F(WallContact, WallPointBetweenTwoCornersIsReportedThroughTheLaterHit) {
  // The convex tip at (0, 0) enters the box's rear edge between its two rear
  // corners; no corner crosses a wall. The tip is shared by the segment that
  // ends at it and the one that starts at it.
  const uint32_t into_tip = Segment(FixtureWalls::kConvex, FixtureWalls::kConvexTipSegment);
  const uint32_t from_tip = Segment(FixtureWalls::kConvex, FixtureWalls::kConvexTipSegment + 1);
  struct Case {
    const char* name;
    std::vector<uint32_t> hits;
    bool later;  // reported through the segment starting at the tip
  } cases[] = {
      {"ending segment first", {into_tip, from_tip}, true},
      {"starting segment first", {from_tip, into_tip}, true},
      {"no segment starts at the tip", {into_tip}, false},
  };
  const float m = Margin(), edge = game::kCourseConstants->edgeMargin;
  const Pose end{0, 1.5f}, start{0, 3};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UseList(k.hits);
    const Contact c = Solve(end, start);
    EXPECT_EQ(c.kind, 2);
    // Out along the bisector by the depth and the corner margin, then back
    // across the edge by the edge margin: the tip stays clear of the edge.
    EXPECT_NEAR(c.correction[0], 0, 1e-5);
    EXPECT_NEAR(c.correction[2], 0.5 + m - edge, 1e-5);
    EXPECT_GT(Lowest(Corrected(end, c), 1), 0);
    EXPECT_NEAR(c.angle, CornerAngle(1, -2), 1e-6);  // the rear edge starts at corner 1
    if (k.later) {
      ExpectWall(c, {0, 0}, {10, -10});
    } else {
      ExpectWall(c, {-10, -10}, {0, 0});
    }
    ExpectSoundPush(c, end, start);
  }
}

TEST_F(WallContact, OutlineLeftBehindAWallIsSettledAgainstTheMovedOutline) {
  // The box starts 0.3 behind the concave corner's floor (z = 0) and moves
  // into its side wall (x = 0). A second floor 0.2 below the first is crossed
  // by the outline as it was, not as the first settling push leaves it.
  const uint32_t ground = Segment(FixtureWalls::kConcave, FixtureWalls::kConcaveCornerSegment);
  const uint32_t side = Segment(FixtureWalls::kConcave, FixtureWalls::kConcaveCornerSegment + 1);
  const uint32_t lower = AddRun({{-40, -0.2f}, {-20, -0.2f}, {0, -0.2f}, {20, -0.2f}});
  struct Case {
    const char* name;
    std::vector<uint32_t> hits;
  } cases[] = {
      {"floor and side", {ground, side}},
      {"the lower floor after the floor", {ground, lower, side}},
      {"the lower floor first", {lower, ground, side}},
  };
  const float m = Margin();
  const Pose end{-0.5f, 1.7f}, start{-3, 1.7f};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UseList(k.hits);
    const Contact c = Solve(end, start);
    EXPECT_EQ(c.kind, 3);
    const auto corners = Corrected(end, c);
    EXPECT_GT(Lowest(corners, 1), 0);
    EXPECT_LE(Lowest(corners, 1), 2 * m + 1e-4);
    EXPECT_LT(Highest(corners, 0), 0);
    EXPECT_GE(Highest(corners, 0), -m - 1e-4);
    // The re-aimed push ran into the side wall, which the caller is given.
    ExpectWall(c, {0, 0}, {0, 20});
    ExpectSoundPush(c, end, start);
  }
}

TEST_F(WallContact, SettlingPushAndTheLengthCheckKnownAnswers) {
  // The box runs 0.5 into a side wall (x = 0, from z = 1 to 21, bodies at
  // x < 0) with its rear corners 0.5 behind the floor (z = 0). The corner
  // sweep stops it at the side wall: 0.5 and the corner margin m back along
  // -x. The settling pass lifts it out of the floor by the depth 0.5 and m.
  // The response re-aims the push along the floor (+x, toward the side
  // wall) with m across it; the overlap pass takes back the part along the
  // floor, which runs into the side wall. So the correction is
  // (-(0.5 + m), 0.5 + 2m).
  //
  // The normal push is the bare push (the pushes without their margins:
  // (-0.5, 0.5 + m)) in the frame of the wall met last, the side wall: 0.5
  // across it and 0.5 + m along it. Its length with the along part is
  // checked against the move: a move of 2.5 keeps the normal part, a move
  // of 0.6 scales it by 0.6 / sqrt(0.5^2 + (0.5 + m)^2). Without the along
  // part the check would pass 0.5 unscaled in both.
  const uint32_t side = AddRun({{0, -19}, {0, 1}, {0, 21}, {0, 41}});
  std::vector<uint32_t> hits = Segments(FixtureWalls::kStraight, 0, 3);
  hits.push_back(side);
  UseList(hits);
  const double m = Margin();
  struct Case {
    const char* name;
    float startX;
    double scale;
  } cases[] = {
      {"a long move", -3.0f, 1.0},
      {"a short move", -1.1f, 0.6 / std::hypot(0.5, 0.5 + m)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Pose end{-0.5f, 1.5f}, start{k.startX, 1.5f};
    const Contact c = Solve(end, start);
    EXPECT_EQ(c.kind, 3);
    EXPECT_NEAR(c.correction[0], -(0.5 + m), 1e-5);
    EXPECT_NEAR(c.correction[2], 0.5 + 2 * m, 1e-5);
    EXPECT_EQ(c.correction[1], 0.0f);
    EXPECT_NEAR(c.normalPush[0], -0.5 * k.scale, 1e-5);
    EXPECT_NEAR(c.normalPush[2], 0.0, 1e-5);
    EXPECT_EQ(c.normalPush[1], 0.0f);
    ExpectWall(c, {0, 1}, {0, 21});
    ExpectSoundPush(c, end, start);
  }
}

TEST_F(WallContact, CornerMovingAlongAWallsLineIsMeasuredToItsLowerPoint) {
  // Rear (or right) corners running exactly along a wall's line: each
  // segment on the line gives the vector from the start corner to its point
  // with the smaller x (z for an upright move), the longest of them is the
  // contact, and the re-aimed push leaves the box at its destination held
  // the margins off the wall.
  // (Segments beyond the move's box are not candidates.)
  const float m = Margin();
  const uint32_t down = AddRun({{0, 40}, {0, 20}, {0, 0}, {0, -20}});  // bodies at x > 0
  struct Case {
    const char* name;
    std::vector<uint32_t> hits;
    Pose end, start;
    float dx, dz;  // the correction expected
    PlanePoint p0, p1, corner;
  } cases[] = {
      {"along x", Segments(FixtureWalls::kStraight, 0, 3), {-5, 2}, {-10, 2}, 0, m, {-20, 0}, {0, 0}, {1, -2}},
      {"along z", {down, down + 8}, {1, 10}, {1, 5}, m, 0, {0, 20}, {0, 0}, {-1, 2}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UseList(k.hits);
    const Contact c = Solve(k.end, k.start);
    EXPECT_EQ(c.kind, 1);
    EXPECT_NEAR(c.correction[0], k.dx, 1e-5);
    EXPECT_NEAR(c.correction[2], k.dz, 1e-5);
    ExpectWall(c, k.p0, k.p1);
    EXPECT_NEAR(c.angle, CornerAngle(k.corner.first, k.corner.second), 1e-6);
    ExpectSoundPush(c, k.end, k.start);
  }
}

TEST_F(WallContact, FlaggedOwnerTakesNoWallPointAtAConcaveTurn) {
  // A short wall stops the box's front right corner; the corrected box still
  // holds the concave corner's point (0, 0), its left edge 1.4 along the
  // bisector from it. An owner with the flag drops the floor, whose wall
  // turns to the body side after that point, before the wall-end test, and
  // is settled out of both walls.
  const uint32_t stop = AddRun({{1, 1}, {1, 2}, {1, 3}, {1, 4}});
  const std::vector<uint32_t> hits = {Segment(FixtureWalls::kConcave, FixtureWalls::kConcaveCornerSegment),
                                      Segment(FixtureWalls::kConcave, FixtureWalls::kConcaveCornerSegment + 1), stop};
  const Pose end{0.3f, 0.5f}, start{-0.7f, 0.5f};
  UseList(hits, -1, 1);
  const Contact flagged = Solve(end, start);
  EXPECT_EQ(flagged.kind, 3);
  const auto corners = Corrected(end, flagged);
  EXPECT_GT(Lowest(corners, 1), 0);
  EXPECT_LT(Highest(corners, 0), 0);
  ExpectSoundPush(flagged, end, start);
  // Without the flag the point is taken: the push along its bisector leaves
  // the box elsewhere.
  UseList(hits);
  const Contact plain = Solve(end, start);
  EXPECT_NE(plain.correction, flagged.correction);
}

TEST_F(WallContact, MarkerLinesAreIgnoredOnlyUnderTheOwnerFlag) {
  const float marker = game::kCourseConstants->markerLines[0];
  struct Case {
    const char* name;
    int run;
    uint32_t flags;
    float z;  // of the wall
    int32_t kind;
  } cases[] = {
      {"marker line, flag clear", FixtureWalls::kMarker, 0, marker, 1},
      {"marker line, flag set", FixtureWalls::kMarker, 1, marker, 0},
      {"ordinary wall, flag set", FixtureWalls::kStraight, 1, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UseList(Segments(k.run, 0, 3), -1, k.flags);
    const Pose end{0, k.z + 1}, start{0, k.z + 3};
    const Contact c = Solve(end, start);
    if (k.kind == 0) {
      ExpectNoContact(c);
      continue;
    }
    EXPECT_EQ(c.kind, k.kind);
    EXPECT_GT(Lowest(Corrected(end, c), 1), k.z);
    EXPECT_EQ(c.wallStart[2], k.z);
  }
}

TEST_F(WallContact, AnOutlineWithoutCornersMeetsNothing) {
  UseOutline({});
  UseList(Segments(FixtureWalls::kStraight, 0, 3));
  ExpectNoContact(Solve({0, 1}, {0, 3}));
}

TEST_F(WallContact, PushIsSweptAgainstPolylineWalls) {
  // A glancing slide along the straight wall carries the box to x = -4 ...
  // -3 for its front corners; a polyline wall stands across that slide at
  // x = -4, its back to the box, so that only the sweep along the push sees
  // it. The sweep covers the hits from the tree-walk count on (all of them
  // when the contact wall is itself a polyline hit), and none when the count
  // is the whole list.
  const uint32_t polyline = 0x40402000;
  WriteBlock(polyline, vk8test::AreaPolylineBlock({{-4, 5}, {-4, 1}, {-4, 0.5f}}, 1));
  const uint32_t wall = polyline + offsetof(game::AreaPolyline, points);
  const std::vector<uint32_t> straight = Segments(FixtureWalls::kStraight, 0, 3);
  std::vector<uint32_t> after = straight, before = {wall};
  after.push_back(wall);
  before.insert(before.end(), straight.begin(), straight.end());
  // The swept corners carry the centre offset: an offset of 0.5 along x
  // stops the box 0.5 short.
  struct Case {
    const char* name;
    std::vector<uint32_t> hits;
    int16_t treeHits;
    float offset;
    double front;  // of the corrected box (corners without the offset)
  } cases[] = {
      {"polyline hit after the tree hits", after, 4, 0, -4 - Margin()},
      {"every hit counted as a tree hit", after, 5, 0, -3},
      {"the contact wall a polyline hit", before, 1, 0, -4 - Margin()},
      {"an outline with a centre offset", after, 4, 0.5f, -4.5 - Margin()},
  };
  const Pose end{-4, 1.5f}, start{-10, 2.5f};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UseOutline(vk8test::BoxOutline(), {k.offset, 0});
    UseList(k.hits, k.treeHits);
    const Contact c = Solve(end, start);
    EXPECT_EQ(c.kind, 1);
    EXPECT_NEAR(Highest(Corrected(end, c), 0), k.front, 1e-4);
    ExpectWall(c, {-20, 0}, {0, 0});  // the sweep leaves the contact wall
    ExpectSoundPush(c, end, start);
  }
}

TEST_F(WallContact, OverlapLongerThanThePushIsIgnored) {
  // A short wall that the box holds from start to end, 0.5 inside its left
  // edge: after a head-on stop the re-aimed push is only the margin, far
  // shorter than that overlap, so the overlap pass keeps the push.
  const std::vector<uint32_t> straight = Segments(FixtureWalls::kStraight, 0, 3);
  const Pose end{0, 1}, start{0, 3};
  UseList(straight);
  const Contact open = Solve(end, start);
  std::vector<uint32_t> hits = straight;
  hits.push_back(AddRun({{-0.5f, 3}, {-0.5f, 2.5f}, {-0.5f, 1.5f}, {-0.5f, 1}}));
  UseList(hits);
  const Contact c = Solve(end, start);
  EXPECT_EQ(c.kind, 1);
  EXPECT_EQ(c.correction, open.correction);
  ExpectWall(c, {-20, 0}, {0, 0});
}

TEST_F(WallContact, CountsAboveTheTablesAreBounded) {
  // What lies past a table's room is never reached: the straight wall as
  // hit 64 of a list that counts 70, and a corner behind it as corner 16 of
  // an outline that counts 20. Each is met once it is within the bounds.
  const uint32_t wall = Segment(FixtureWalls::kStraight, 1);
  const uint32_t far = Segment(FixtureWalls::kMarker, 1);
  const Pose end{0, 4.5f}, start{0, 6};
  std::vector<PlanePoint> corners = vk8test::BoxOutline();
  vk8test::LogCapture log;

  corners.push_back({0, -5});  // crosses the wall on this move
  UseOutline(corners, {0, 0}, 6);
  std::vector<uint32_t> hits(64, far);
  UseList(hits);
  WriteBE<int16_t>(kList, 70);
  for (uint32_t i = 0; i < 6; ++i) WriteBE<uint32_t>(kList + sizeof(game::AreaHitList) + 4 * i, wall);
  ExpectNoContact(Solve(end, start));
  ExpectNoContact(Solve(end, start));
  hits.back() = wall;
  UseList(hits);
  EXPECT_EQ(Solve(end, start).kind, 1);

  corners = vk8test::BoxOutline();
  corners.resize(16, corners[0]);
  corners.resize(20, {0, -5});
  UseOutline(corners, {0, 0}, 6);
  UseList({wall});
  ExpectNoContact(Solve(end, start));
  ExpectNoContact(Solve(end, start));
  corners[15] = {0, -5};
  UseOutline(corners, {0, 0}, 6);
  EXPECT_EQ(Solve(end, start).kind, 1);

  // Each is reported once per process at most.
  int hit_lines = 0, corner_lines = 0;
  for (const std::string& line : log.Lines()) {
    hit_lines += line.find("70 hits bounded to 64") != std::string::npos;
    corner_lines += line.find("20 outline corners bounded to 16") != std::string::npos;
  }
  EXPECT_LE(hit_lines, 1);
  EXPECT_LE(corner_lines, 1);
}

TEST_F(WallContact, NineArgumentFormGivesTheCoresResult) {
  UseList(Segments(FixtureWalls::kStraight, 0, 3));
  const Pose end{-4, 1.5f}, start{-10, 2.5f};
  const Contact core = Solve(end, start);
  FillOutputs();
  const int32_t kind =
      game::SolveWallContact(kList, kPoints, kPoints + 16, end.heading, start.heading, kOut, kOut + 16, kOut + 32,
                             kOut + 48);
  const Contact c = ReadOutputs(kind);
  EXPECT_EQ(c.kind, core.kind);
  EXPECT_EQ(c.correction, core.correction);
  EXPECT_EQ(c.normalPush, core.normalPush);
  EXPECT_EQ(c.angle, core.angle);
  EXPECT_EQ(c.impact, core.impact);
  for (const Float3& v : {c.direction, c.wallStart, c.wallEnd}) EXPECT_EQ(v, (Float3{kSentinel, kSentinel, kSentinel}));
}

TEST_F(WallContact, DrivingRoundTheConcaveCornerReplaysBitForBit) {
  // The cut box driven into the concave corner in 200 sub-steps, turning as
  // it goes, each sub-step starting where the last one was corrected to. It
  // stops at both walls and slides along them; the hit list and the outline
  // are only read; a second drive gives the same bits. Pressed into the
  // corner, the push re-aimed along one wall may carry the outline behind the
  // other by part of a sub-step (only polyline walls are swept along the
  // push); the next sub-step settles it out again, so it never goes deeper.
  UseOutline(vk8test::CutBoxOutline());
  UseList(Segments(FixtureWalls::kConcave, 0, 3));
  const std::vector<uint8_t> list = Bytes(kList, sizeof(game::AreaHitList));
  const std::vector<uint8_t> shape = Bytes(kShape, sizeof(game::CarContactShape));

  const double step = std::hypot(0.06, 0.05);
  auto drive = [&] {
    std::vector<uint32_t> bits;
    Pose at{-7, 7, 2.3f};
    bool met_floor = false, met_side = false;
    for (int i = 0; i < 200; ++i) {
      const Pose end{at.x + 0.06f, at.z - 0.05f, at.heading + 0.004f};
      const Contact c = Solve(end, at);
      EXPECT_EQ(Bytes(kList, list.size()), list) << i;
      EXPECT_EQ(Bytes(kShape, shape.size()), shape) << i;
      bits.push_back(uint32_t(c.kind));
      for (const Float3& v : {c.correction, c.normalPush}) {
        for (float f : v) bits.push_back(std::bit_cast<uint32_t>(f));
      }
      bits.push_back(std::bit_cast<uint32_t>(c.angle));
      bits.push_back(std::bit_cast<uint32_t>(c.impact));
      at = end;
      if (c.kind != 0) {
        for (float f : c.wallStart) bits.push_back(std::bit_cast<uint32_t>(f));
        met_floor = met_floor || (c.wallStart[2] == 0.0f && c.wallEnd[2] == 0.0f);
        met_side = met_side || (c.wallStart[0] == 0.0f && c.wallEnd[0] == 0.0f);
        at.x += c.correction[0];
        at.z += c.correction[2];
      }
      const auto corners = Corners(at);
      EXPECT_LE(Highest(corners, 0), step) << i;
      EXPECT_GE(Lowest(corners, 1), -step) << i;
    }
    EXPECT_TRUE(met_floor);
    EXPECT_TRUE(met_side);
    // Pressed into the corner.
    EXPECT_GT(Highest(Corners(at), 0), -0.1);
    EXPECT_LT(Lowest(Corners(at), 1), 0.1);
    return bits;
  };
  const std::vector<uint32_t> first = drive();
  EXPECT_EQ(drive(), first);
}

}  // namespace
