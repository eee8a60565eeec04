// Points against the walls: move resolution (the first segment crossed, the
// slide along it, concave corners, moves along a wall's line, the marker
// rule) and the vector to the nearest segment.

#include <cmath>
#include <numbers>

#include "walls_test.h"

namespace {

using coursetest::Float3;
using coursetest::WallsTest;
using vk8test::FixtureWalls;
using vk8test::PlanePoint;

class WallMoves : public WallsTest {
 protected:
  struct Moved {
    int32_t result;
    Float3 out;
    PlanePoint at;  // the destination plus the correction
  };
  Moved Resolve(PlanePoint end, PlanePoint start) {
    PutFloats(kPoints, {end.first, 0, end.second});
    PutFloats(kPoints + 16, {start.first, 0, start.second});
    PutFloats(kOut, {kSentinel, kSentinel, kSentinel, kSentinel});
    const int32_t result = game::ResolveAreaMove(kList, kPoints, kPoints + 16, kOut, Margin());
    const Float3 out = GetFloats<3>(kOut);
    EXPECT_EQ(ReadBE<float>(kOut + 12), kSentinel);
    // The plane form writes the same pair, and only the pair.
    PutFloats(kOut, {kSentinel, kSentinel, kSentinel});
    EXPECT_EQ(game::ResolveAreaMove2D(kList, kPoints, kPoints + 16, kOut, Margin()), result);
    EXPECT_EQ(GetFloats<3>(kOut), (Float3{out[0], out[2], kSentinel}));
    return {result, out, {end.first + out[0], end.second + out[2]}};
  }
  // The vector from a point to the nearest hit.
  std::pair<int32_t, Float3> Nearest(PlanePoint p) {
    PutFloats(kPoints, {p.first, kSentinel, p.second});
    PutFloats(kOut, {kSentinel, kSentinel, kSentinel});
    const int32_t found = game::NearestAreaHitVector(kList, kPoints, kOut);
    return {found, GetFloats<3>(kOut)};
  }
};

TEST_F(WallMoves, NothingCrossedGivesNoCorrection) {
  const float marker = game::kCourseConstants->markerLines[0];
  struct Case {
    const char* name;
    std::vector<uint32_t> hits;
    uint32_t flags;
    PlanePoint end, start;
  } cases[] = {
      {"an empty list", {}, 0, {-10, -2}, {-10, 2}},
      {"a move short of the wall", Segments(FixtureWalls::kStraight, 0, 3), 0, {-10, 1}, {-10, 5}},
      {"a move ending on the wall", Segments(FixtureWalls::kStraight, 0, 3), 0, {-10, 0}, {-10, 2}},
      {"a marker line under the owner flag", Segments(FixtureWalls::kMarker, 0, 3), 1, {-10, marker - 2},
       {-10, marker + 2}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UseList(k.hits, -1, k.flags);
    const Moved m = Resolve(k.end, k.start);
    EXPECT_EQ(m.result, 0);
    EXPECT_EQ(m.out, (Float3{0, 0, 0}));
  }
}

TEST_F(WallMoves, MovesStopAtTheFirstWallAndSlideAlongIt) {
  // Straight walls along x (bodies above them): the move stops at the
  // crossing nearest its start, the rest slides along that wall, and the
  // point ends the margin across from the wall plus the stop's margin along
  // the move.
  const float marker = game::kCourseConstants->markerLines[0];
  const uint32_t wall = Segment(FixtureWalls::kStraight, 1);
  const uint32_t higher = AddRun({{-60, 2}, {-40, 2}, {40, 2}, {60, 2}});
  const uint32_t forward = AddRun({{-60, 1}, {-40, 1}, {40, 1}, {60, 1}});
  const uint32_t backward = AddRun({{60, 1}, {40, 1}, {-40, 1}, {-60, 1}});  // its body side below
  const float m = Margin(), diagonal = m * (1 + std::numbers::sqrt2_v<float> / 2);
  struct Case {
    const char* name;
    std::vector<uint32_t> hits;
    uint32_t flags;
    PlanePoint end, start, at;
  } cases[] = {
      {"head-on", {wall}, 0, {-10, -5}, {-10, 5}, {-10, 2 * m}},
      {"the nearer wall listed last", {wall, higher}, 0, {-10, -5}, {-10, 5}, {-10, 2 + 2 * m}},
      {"the nearer wall listed first", {higher, wall}, 0, {-10, -5}, {-10, 5}, {-10, 2 + 2 * m}},
      {"a tie keeps the first", {forward, backward}, 0, {-10, -5}, {-10, 5}, {-10, 1 + 2 * m}},
      {"a tie keeps the first, reversed", {backward, forward}, 0, {-10, -5}, {-10, 5}, {-10, 1}},
      {"sliding forward", {wall}, 0, {-8, -1}, {-10, 1}, {-8, diagonal}},
      {"sliding backward", {wall}, 0, {-10, -1}, {-8, 1}, {-10, diagonal}},
      {"a marker line without the owner flag", Segments(FixtureWalls::kMarker, 1, 1), 0, {-8, marker - 1},
       {-10, marker + 1}, {-8, marker}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UseList(k.hits, -1, k.flags);
    const Moved r = Resolve(k.end, k.start);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.out[1], 0.0f);
    EXPECT_NEAR(r.at.first, k.at.first, 1e-5);
    // At the marker height a float step is 1/1024: the point is only above.
    if (k.at.second == marker) {
      EXPECT_GT(r.at.second, marker);
    } else {
      EXPECT_NEAR(r.at.second, k.at.second, 1e-5);
    }
  }
}

TEST_F(WallMoves, ConcaveCornerCutsTheSlideAndPullsItBack) {
  // Into the floor with the rest of the move sliding on into the side wall
  // (its next segment), and into the side wall sliding back down into the
  // floor (its previous segment): the slide stops the margin short of the
  // other wall.
  UseList(Segments(FixtureWalls::kConcave, 0, 3));
  const float m = Margin();
  {
    SCOPED_TRACE("along the floor into the side");
    const auto r = Resolve({0.5f, -1}, {-2, 1});
    EXPECT_EQ(r.result, 1);
    EXPECT_NEAR(r.at.first, -m, 1e-4);
    EXPECT_GT(r.at.second, 0);
    EXPECT_LT(r.at.second, 2 * m);
  }
  {
    SCOPED_TRACE("down the side into the floor");
    const auto r = Resolve({1, -0.5f}, {-1, 2});
    EXPECT_EQ(r.result, 1);
    EXPECT_NEAR(r.at.second, m, 1e-4);
    EXPECT_LT(r.at.first, 0);
    EXPECT_GT(r.at.first, -2 * m);
  }
  {
    SCOPED_TRACE("a slide short of the side");
    const auto r = Resolve({-0.5f, -1}, {-2, 1});
    EXPECT_EQ(r.result, 1);
    EXPECT_NEAR(r.at.first, -0.5, 1e-5);  // the whole slide
  }
}

TEST_F(WallMoves, MoveAlongAWallsLineEndsHeldOffIt) {
  // Both ends on a wall's line: the candidate is measured from the start,
  // the slide takes the move back along the wall, and the point ends at the
  // destination, the margin off the wall on its body side.
  const float m = Margin();
  {
    SCOPED_TRACE("along the straight wall");
    UseList(Segments(FixtureWalls::kStraight, 0, 3));
    const auto r = Resolve({-5, 0}, {-10, 0});
    EXPECT_EQ(r.result, 1);
    EXPECT_NEAR(r.at.first, -5, 1e-5);
    EXPECT_NEAR(r.at.second, m, 1e-6);
  }
  {
    SCOPED_TRACE("up the side wall");
    UseList(Segments(FixtureWalls::kConcave, 2, 3));
    const auto r = Resolve({0, 10}, {0, 5});
    EXPECT_EQ(r.result, 1);
    EXPECT_NEAR(r.at.first, -m, 1e-6);
    EXPECT_NEAR(r.at.second, 10, 1e-5);
  }
}

TEST_F(WallMoves, SegmentOnTheMovesLineCompetesByItsDistanceFromTheStart) {
  // A short segment on the move's line behind its start, 2 from the start
  // and 7 from the destination, against a wall crossing the move 3 from the
  // destination: measured from the start it is nearer, so the move stops at
  // the crossing wall.
  const float m = Margin();
  struct Case {
    const char* name;
    std::vector<PlanePoint> line, wall;
    PlanePoint end, start, at;
  } cases[] = {
      {"along x", {{-13, 0}, {-12, 0}, {-11, 0}, {-10, 0}}, {{-8, -10}, {-8, -5}, {-8, 5}, {-8, 10}}, {-5, 0},
       {-10, 0}, {-8 - 2 * m, 0}},
      {"along z", {{5, -13}, {5, -12}, {5, -11}, {5, -10}}, {{15, -8}, {10, -8}, {0, -8}, {-5, -8}}, {5, -5},
       {5, -10}, {5, -8 - 2 * m}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UseList({AddRun(k.line), AddRun(k.wall)});
    const auto r = Resolve(k.end, k.start);
    EXPECT_EQ(r.result, 1);
    EXPECT_NEAR(r.at.first, k.at.first, 1e-5);
    EXPECT_NEAR(r.at.second, k.at.second, 1e-5);
  }
}

TEST_F(WallMoves, NearestWallVectorWithinTheLimit) {
  const float limit = game::kCourseConstants->nearWallLimit;
  const uint32_t floor_wall = Segment(FixtureWalls::kStraight, 1);  // z = 0, x from -20 to 0
  const uint32_t roof = AddRun({{20, 10}, {0, 10}, {-20, 10}, {-40, 10}});
  const uint32_t dot = AddRun({{4, 4}, {5, 5}, {5, 5}, {6, 6}});  // of no length
  struct Case {
    const char* name;
    std::vector<uint32_t> hits;
    PlanePoint p;
    int32_t found;
    Float3 out;
  } cases[] = {
      {"an empty list", {}, {-10, 3}, 0, {limit, 0, limit}},
      {"exactly at the limit", {floor_wall}, {-10, limit}, 0, {limit, 0, limit}},
      {"within the limit", {floor_wall}, {-10, limit - 0.5f}, 1, {0, 0, -(limit - 0.5f)}},
      {"on the segment", {floor_wall}, {-10, 0}, 1, {0, 0, 0}},
      {"beyond an end", {floor_wall}, {3, 4}, 1, {-3, 0, -4}},
      {"the nearer of two", {roof, floor_wall}, {-10, 3}, 1, {0, 0, -3}},
      {"equally near: the earlier", {roof, floor_wall}, {-10, 5}, 1, {0, 0, 5}},
      {"equally near: the earlier, reversed", {floor_wall, roof}, {-10, 5}, 1, {0, 0, -5}},
      {"a segment of no length", {dot}, {7, 5}, 1, {-2, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UseList(k.hits);
    const auto [found, out] = Nearest(k.p);
    EXPECT_EQ(found, k.found);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], k.out[i], 1e-5) << i;
    EXPECT_EQ(out[1], 0.0f);
  }
}

TEST_F(WallMoves, SegmentToPointVectorTakesTheFootOrTheNearerEnd) {
  constexpr uint32_t kA = kPoints, kB = kPoints + 8, kP = kPoints + 16;
  struct Case {
    const char* name;
    PlanePoint a, b, p, out;
  } cases[] = {
      {"foot on the segment", {0, 0}, {4, 0}, {2, 3}, {0, 3}},
      {"foot on a slanted segment", {0, 0}, {4, 4}, {0, 4}, {-2, 2}},
      {"on the line beyond the end", {0, 0}, {4, 0}, {6, 0}, {2, 0}},
      {"on the line before the start", {0, 0}, {4, 0}, {-1, 0}, {-1, 0}},
      {"foot beyond the end", {0, 0}, {4, 0}, {5, 2}, {1, 2}},
      {"foot far beyond the end", {0, 0}, {4, 0}, {10, 2}, {6, 2}},
      {"foot far before the start", {0, 0}, {4, 0}, {-6, 1}, {-6, 1}},
      {"a segment of no length", {1, 1}, {1, 1}, {3, 1}, {2, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PutFloats(kA, {k.a.first, k.a.second, k.b.first, k.b.second, k.p.first, k.p.second});
    PutFloats(kOut, {kSentinel, kSentinel, kSentinel});
    EXPECT_EQ(game::SegmentToPointVector(kOut, kA, kB, kP), kOut);
    EXPECT_NEAR(ReadBE<float>(kOut), k.out.first, 1e-5);
    EXPECT_NEAR(ReadBE<float>(kOut + 4), k.out.second, 1e-5);
    EXPECT_EQ(ReadBE<float>(kOut + 8), kSentinel);
  }
}

TEST_F(WallMoves, CountsAboveTheListsRoomAreBounded) {
  // A list that counts 70, the wall that would be met past its room.
  const uint32_t wall = Segment(FixtureWalls::kStraight, 1);
  UseList(std::vector<uint32_t>(64, Segment(FixtureWalls::kMarker, 1)));
  WriteBE<int16_t>(kList, 70);
  for (uint32_t i = 0; i < 6; ++i) WriteBE<uint32_t>(kList + sizeof(game::AreaHitList) + 4 * i, wall);
  EXPECT_EQ(Resolve({-10, -2}, {-10, 2}).result, 0);
  EXPECT_EQ(Nearest({-10, 1}).first, 0);
}

}  // namespace
