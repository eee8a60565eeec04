// Setting up path objects and the course-line globals.

#include "course_test.h"
#include "game/course/area_map.h"

namespace {

using coursetest::CourseTest;
using game::PathObject;

// Checks how a path object in guest memory is set up and cleared, and which course-line globals
// change with it. A test writes a marker or a fixture course at kPath, calls a set-up routine and
// reads the record back through Path(), so words written and words left alone both show. Points
// are 24-byte records and spans 40-byte records, and the stored counts are one less than the
// number of whole records. The globals are shared state: the full course set-up writes them, while
// the points-only set-up leaves the loop length alone. The last tests cover a stored source
// pointer and the global initialisers.
class PathObjects : public CourseTest {
 protected:
  // The reference looks straight into guest memory, so it shows later writes by the game routines
  // and can be assigned through.
  PathObject& Path() { return *game::GuestRef<PathObject>(kPath); }
  // Fills the path object with a marker so that what a routine leaves shows.
  void FillPath(uint8_t marker) {
    std::vector<uint8_t> bytes(sizeof(PathObject), marker);
    WriteBlock(kPath, bytes);
  }
};

// N is point_bytes / 24 - 1 and M is span_bytes / 40 - 1, in whole records: 610 / 24 gives 25
// points and N = 24, 239 / 40 gives 5 spans and M = 4. The integer halves round differently below
// zero: N = -1 halves to 0 but M = -1 halves to -1, so one halving expression can't serve both.
TEST_F(PathObjects, CourseLineSetUpCountsRecordsAndSetsTheGlobals) {
  struct Case {
    uint32_t point_bytes, span_bytes;
    int32_t n, half_n, m, half_m;
  };
  const Case cases[] = {
      {600, 200, 24, 12, 4, 2},   // 25 points, 5 spans
      {610, 239, 24, 12, 4, 2},   // remainders are dropped
      {48, 40, 1, 0, 0, 0},       // a span block of one record
      {24, 0, 0, 0, -1, -1},      // no spans: M = -1, its half -1
      {0, 120, -1, 0, 2, 1},      // no points: N = -1
  };
  for (const Case& c : cases) {
    FillPath(0xAB);
    game::SetUpCourseLine(kPath, 0x40310000, c.point_bytes, 0x40320000, 0x40330000, c.span_bytes, 0, 0);
    const PathObject& p = Path();
    EXPECT_EQ(uint32_t(p.points), c.point_bytes >= 24 ? 0x40310000u : game::kNoPathPointAddress) << c.point_bytes;
    EXPECT_EQ(uint32_t(p.profileTable), 0x40320000u);
    EXPECT_EQ(uint32_t(p.spans), c.span_bytes >= 40 ? 0x40330000u : game::kNoCourseSpanAddress) << c.span_bytes;
    EXPECT_EQ(int32_t(p.loopCount), c.n) << c.point_bytes;
    EXPECT_EQ(float(*game::CourseLoopLength), float(c.n));
    // The float half keeps the fraction that the integer half drops: N = 1 gives 0.5 here and 0 in
    // CourseHalfLoopCount.
    EXPECT_EQ(float(*game::CourseHalfLoopLength), float(c.n) * 0.5f);
    EXPECT_EQ(int32_t(*game::CourseLoopCount), c.n);
    EXPECT_EQ(int32_t(*game::CourseHalfLoopCount), c.half_n);
    EXPECT_EQ(int32_t(*game::CourseSpanCount), c.m) << c.span_bytes;
    EXPECT_EQ(int32_t(*game::CourseHalfSpanCount), c.half_m);
    EXPECT_EQ(uint32_t(p.lineMode), 0u);
    EXPECT_EQ(uint32_t(p.lineFlags), 0u);
    // Line 1's words are left as they were.
    EXPECT_EQ(uint32_t(p.points1), 0xABABABABu);
    EXPECT_EQ(uint32_t(p.profileTable1), 0xABABABABu);
    EXPECT_EQ(uint32_t(p.gridA1.nodes), 0xABABABABu);
  }
}

// 48 and 120 bytes give N = 1 and M = 2 and stay silent. One byte less on either side is logged:
// 47 bytes hold one point, N = 0, and 119 bytes hold two spans, M = 1.
TEST_F(PathObjects, CourseLineSetUpLogsCountsTheWrapsCannotUse) {
  struct Case {
    uint32_t point_bytes, span_bytes;
    bool logged;
  };
  const Case cases[] = {{48, 120, false}, {47, 120, true}, {48, 119, true}, {0, 0, true}};
  for (const Case& c : cases) {
    vk8test::LogCapture log;
    game::SetUpCourseLine(kPath, 0x40310000, c.point_bytes, 0, 0, c.span_bytes, 0, 0);
    EXPECT_EQ(log.Contains("[course] course line has"), c.logged) << c.point_bytes << " " << c.span_bytes;
  }
}

// Both blocks are one byte short of a record, yet the memory there is not zero. A routine that
// kept the given address would read heading 0x4000, a quarter turn, and widths 11 and 9, so the
// zeros below prove that the fixed record is read.
TEST_F(PathObjects, BlocksWithoutAWholeRecordReadZeroRecordsOfOurOwn) {
  // 23 bytes of a point and 39 of a span: what lies there is no record of the line.
  vk8test::PathPointValues point;
  point.x = 5;
  point.z = 7;
  point.heading = 0x4000;
  point.upperWidth = 9;
  point.lowerWidth = 11;
  WriteBlock(0x40310000, vk8test::PathPointBlock({point}));
  vk8test::CourseSpanValues span;
  span.start = 3;
  span.kind = 1;
  WriteBlock(0x40330000, vk8test::CourseSpanBlock({span}));
  for (bool points_only : {false, true}) {
    vk8test::LogCapture log;
    FillPath(0xAB);
    if (points_only) {
      game::SetUpPathPointsOnly(kPath, 0x40310000, 23, 0x40320000);
    } else {
      game::SetUpCourseLine(kPath, 0x40310000, 23, 0x40320000, 0x40330000, 39, 0, 0);
      EXPECT_TRUE(log.Contains("[course] the span block at 0x40330000 (39 bytes) holds no span"));
      EXPECT_EQ(uint32_t(Path().spans), game::kNoCourseSpanAddress);
    }
    EXPECT_TRUE(log.Contains("[course] the point block at 0x40310000 (23 bytes) holds no point")) << points_only;
    EXPECT_EQ(int32_t(Path().loopCount), -1);
    EXPECT_EQ(uint32_t(Path().points), game::kNoPathPointAddress);
    // With N = -1 the index wrap turns 3 into 0, so the read stays on the record at
    // kNoPathPointAddress.
    EXPECT_EQ(game::GetPathPointHeading(kPath, 3), 0.0f) << points_only;
    game::GetPathPointAttributes(kPath, 0, kScratch, kScratch + 2);
    EXPECT_EQ(ReadBE<int16_t>(kScratch), 0) << points_only;
    EXPECT_EQ(ReadBE<int16_t>(kScratch + 2), 0) << points_only;
  }
}

// A grid block starts with its range count, so the range values lie 4 bytes in.
TEST_F(PathObjects, SetUpBuildsBothGridsOfLineZero) {
  SetUpFixtureCourse(kPath);
  const PathObject& p = Path();
  // Each grid points into its own block.
  EXPECT_EQ(uint32_t(p.gridA.rangeValues), placed_.gridA + 4);
  EXPECT_EQ(uint32_t(p.gridB.rangeValues), placed_.gridB + 4);
  EXPECT_GT(int32_t(p.gridA.nodeCount), 0);
  EXPECT_EQ(int32_t(p.gridA.nodeCount), int32_t(p.gridB.nodeCount));
}

TEST_F(PathObjects, SecondLineFollowsItsFlags) {
  SetUpFixtureCourse(kPath);
  struct Case {
    uint32_t mode_flags, line_flags;
    bool line_built;
    uint32_t mode_word, flags_word;
  };
  const Case cases[] = {
      {1, 0, false, 1, 0},         // mode set, no line
      {0, 3, true, 0, 3},          // line built, flags kept whole
      {3, 0x11, true, 1, 0x11},
      {2, 2, false, 0, 0},         // bit 0 clear in both
  };
  for (const Case& c : cases) {
    FillPath(0);
    game::SetUpSecondPathLine(kPath, c.mode_flags, c.line_flags, placed_.points, placed_.profile, placed_.gridA,
                              placed_.gridB);
    const PathObject& p = Path();
    EXPECT_EQ(uint32_t(p.points1), c.line_built ? placed_.points : 0u);
    EXPECT_EQ(uint32_t(p.profileTable1), c.line_built ? placed_.profile : 0u);
    EXPECT_EQ(uint32_t(p.gridA1.nodeCount) != 0, c.line_built);
    EXPECT_EQ(uint32_t(p.gridB1.rangeValues), c.line_built ? placed_.gridB + 4 : 0u);
    EXPECT_EQ(uint32_t(p.lineMode), c.mode_word);
    EXPECT_EQ(uint32_t(p.lineFlags), c.flags_word);
  }
  // A later course set-up clears the mode and flags words but keeps line 1.
  game::SetUpSecondPathLine(kPath, 1, 1, placed_.points, placed_.profile, placed_.gridA, placed_.gridB);
  SetUpFixtureCourse(kPath);
  EXPECT_EQ(uint32_t(Path().lineMode), 0u);
  EXPECT_EQ(uint32_t(Path().lineFlags), 0u);
  EXPECT_EQ(uint32_t(Path().points1), placed_.points);
  EXPECT_NE(int32_t(Path().gridA1.nodeCount), 0);
}

TEST_F(PathObjects, PointsOnlyAndClearLeaveTheRest) {
  SetUpFixtureCourse(kPath);
  const float length = *game::CourseLoopLength;
  const uint32_t grid_nodes = Path().gridA.nodes;
  // Non-zero values make the clearing by the points-only set-up visible.
  Path().lineMode = 1;
  Path().lineFlags = 5;
  game::SetUpPathPointsOnly(kPath, 0x40310000, 24 * 9, 0x40320000);
  EXPECT_EQ(uint32_t(Path().points), 0x40310000u);
  EXPECT_EQ(uint32_t(Path().profileTable), 0x40320000u);
  // Nine records give N = 8 in the object, while the global length stays with the fixture course:
  // after this call the two describe different loops.
  EXPECT_EQ(int32_t(Path().loopCount), 8);
  EXPECT_EQ(uint32_t(Path().lineMode), 0u);
  EXPECT_EQ(uint32_t(Path().lineFlags), 0u);
  EXPECT_EQ(uint32_t(Path().spans), placed_.spans);
  EXPECT_EQ(uint32_t(Path().gridA.nodes), grid_nodes);
  EXPECT_EQ(float(*game::CourseLoopLength), length);

  FillPath(0xCD);
  game::ClearPathLines(kPath);
  const PathObject& p = Path();
  for (uint32_t word : {uint32_t(p.points), uint32_t(p.profileTable), uint32_t(p.loopCount), uint32_t(p.spans),
                        uint32_t(p.lineMode), uint32_t(p.lineFlags), uint32_t(p.points1), uint32_t(p.profileTable1)}) {
    EXPECT_EQ(word, 0u);
  }
  // Clearing leaves the grid records alone, so old grid addresses stay in a cleared object.
  EXPECT_EQ(uint32_t(p.gridA.nodes), 0xCDCDCDCDu);
  EXPECT_EQ(uint32_t(p.gridB1.rows), 0xCDCDCDCDu);
}

// The cases with bit 0 set store the source itself. With bit 0 clear, 2 or 0x2000 alone stores the
// source plus 0x70, but both together, 0x2002, store the source again.
TEST_F(PathObjects, StoreSourcePointerPicksTheContactShapeByKind) {
  struct Case {
    uint32_t flags, stored;
  };
  const Case cases[] = {{1, 0x1000}, {0x1001, 0x1000}, {0x2002, 0x1000}, {7, 0x1000},
                        {2, 0x1070}, {0x2000, 0x1070}, {0, 0x1070}};
  for (const Case& c : cases) {
    WriteBE<uint32_t>(kScratch + 12, 0);
    game::StoreSourcePointer(kScratch, 0x1000, c.flags);
    EXPECT_EQ(ReadBE<uint32_t>(kScratch + 12), c.stored) << c.flags;
  }
}

TEST_F(PathObjects, InitialisersStartTheGlobalObjectsEmpty) {
  std::vector<uint8_t> junk(sizeof(PathObject), 0x77);
  // The junk makes the zeros count: the initialiser has to write them.
  WriteBlock(game::CourseLine.address(), junk);
  game::CourseLineInitialiser();
  EXPECT_EQ(uint32_t(game::CourseLine->points), 0u);
  EXPECT_EQ(int32_t(game::CourseLine->loopCount), 0);
  EXPECT_EQ(uint32_t(game::CourseLine->points1), 0u);

  game::CourseAreaMapInitialiser();
  const game::CourseAreaMap& map = *game::CourseAreaMapObject;
  EXPECT_EQ(uint32_t(map.base.classTable), game::kCourseAreaMapClassTable);
  EXPECT_EQ(uint32_t(map.base.treeA.base), 0u);
  EXPECT_EQ(uint32_t(map.base.treeB.kind), 0u);
  EXPECT_EQ(int32_t(map.polylineCount), 0);
  // The slots start at -1, unlike the counts and tree words around them, so filling the map with
  // zeros would not be enough.
  for (const auto& slot : map.slots) EXPECT_EQ(int32_t(slot), -1);
}

}  // namespace
