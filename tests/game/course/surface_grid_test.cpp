// Surface grids: building from a block, the block check, the eight lookups
// and the polygon geometry.

#include <cmath>
#include <limits>

#include "course_test.h"

namespace {

using coursetest::CourseTest;
using game::CourseSurfaceGrid;
using game::PathObject;
using vk8test::FixtureCourse;
using vk8test::SurfaceGridBuilder;

// Builds surface grids from raw blocks and queries them. SurfaceGridBuilder composes the bytes,
// Build() writes them to guest memory and has the game make a grid record that points into them,
// and a lookup then goes from a position through 4 by 4 cells down to a leaf and tests that leaf's
// polygons. Nodes are laid out children first, so the last one is the root. Positions and outputs
// share the scratch area, so their offsets must not overlap. A block that breaks its own counts
// yields a grid with no nodes, for which a lookup returns -1.
constexpr uint32_t kBlock = 0x40400000;
// The record lies apart from the block. It holds counts, the box and addresses, while the tables
// stay in the block, which must remain in place as long as the grid is used.
constexpr uint32_t kGrid = 0x40280000;
constexpr float kSqrtHalf = 0.70710678f;

class SurfaceGrids : public CourseTest {
 protected:
  // Writes the block, builds kGrid from it and returns the grid record.
  const CourseSurfaceGrid& Build(const std::vector<uint8_t>& block, uint32_t address = kBlock) {
    WriteBlock(address, block);
    Claim(kGrid, sizeof(CourseSurfaceGrid));
    game::BuildCourseSurfaceGrid(kGrid, address);
    // This is a view of kGrid and not a copy: after another Build() an older reference reads the
    // new grid.
    return *game::GuestRef<CourseSurfaceGrid>(kGrid);
  }
  // Each call overwrites the same 12 bytes at kScratch, so an address returned earlier then names
  // the new position.
  uint32_t Position(float x, float y, float z) {
    PutFloats(kScratch, {x, y, z});
    return kScratch;
  }
  // Needs a built grid, since the base comes from its polygons word. Records are 24 bytes, so
  // polygon 2 lies 48 bytes in. The height routine takes this address, while the inside test and
  // the normal take the index.
  uint32_t PolygonAddress(uint16_t polygon) { return game::GuestRef<CourseSurfaceGrid>(kGrid)->polygons + 24 * polygon; }
  // A grid of the given polygons under one leaf (the root).
  SurfaceGridBuilder OneLeaf(std::initializer_list<std::array<float, 3>> vertices, bool quad) {
    // The list is read by position: a quadrilateral needs four vertices, a triangle three.
    SurfaceGridBuilder b;
    // Box() takes the minimum corner and then the size, so the box spans -10 to 10 on the three
    // axes.
    b.Box(-10, -10, -10, 20, 20, 20);
    std::vector<uint16_t> v;
    for (const auto& p : vertices) v.push_back(b.Vertex(p[0], p[1], p[2]));
    const uint16_t polygon = quad ? b.Quad(v[0], v[1], v[2], v[3]) : b.Triangle(v[0], v[1], v[2]);
    b.Leaf({polygon});
    return b;
  }
};

TEST_F(SurfaceGrids, BuildPointsIntoTheBlock) {
  // The 44-byte block of five zero counts: a grid that finds nothing.
  const CourseSurfaceGrid& empty = Build(std::vector<uint8_t>(44, 0));
  EXPECT_EQ(int32_t(empty.nodeCount), 0);
  EXPECT_EQ(uint32_t(empty.rangeValues), kBlock + 4);
  // The 44 bytes are five 4-byte counts and the six floats of the box. With empty tables, the node
  // table, last in the block, starts right at its end.
  EXPECT_EQ(uint32_t(empty.nodes), kBlock + 44);
  EXPECT_EQ(game::FindSurfacePolygon(kGrid, Position(0, 0, 0)), -1);

  // The far corner is minimum plus size.
  SurfaceGridBuilder b;
  b.Range(1, 0).Box(-100, 2, 7, 50, 3, 0.5f);
  // One vertex used three times is enough here, since the checks concern counts and addresses and
  // not the shape.
  const uint16_t v = b.Vertex(0, 0, 0);
  b.Leaf({b.Triangle(v, v, v)});
  const std::vector<uint8_t> block = b.Build();
  const CourseSurfaceGrid& g = Build(block);
  EXPECT_EQ(float(g.maxX), -50.0f);
  EXPECT_EQ(float(g.maxY), 5.0f);
  EXPECT_EQ(float(g.maxZ), 7.5f);
  EXPECT_EQ(float(g.sizeX), 50.0f);
  EXPECT_EQ(uint32_t(g.rangeCount), 1u);
  // The range count at 0 and one value at 4 put the starts at 8. One start and the vertex count
  // follow, so the vertices begin at 16.
  EXPECT_EQ(uint32_t(g.rangeStarts), kBlock + 8);
  EXPECT_EQ(uint32_t(g.vertexCount), 1u);
  EXPECT_EQ(uint32_t(g.vertices), kBlock + 16);
  EXPECT_EQ(uint32_t(g.polygonCount), 1u);
  EXPECT_EQ(uint32_t(g.polygons), kBlock + b.PolygonOffset(0));
  EXPECT_EQ(uint32_t(g.rowCount), 1u);
  EXPECT_EQ(uint32_t(g.rows), kBlock + b.RowOffset(0));
  EXPECT_EQ(int32_t(g.nodeCount), 1);
  EXPECT_EQ(uint32_t(g.nodes), kBlock + b.NodeOffset(0));
}

TEST_F(SurfaceGrids, TwoBlocksInARowBuildTwoGrids) {
  SetUpFixtureCourse(kPath);
  const PathObject& p = *game::GuestRef<PathObject>(kPath);
  for (const auto& [grid, block, size] : {std::tuple{&p.gridA, placed_.gridA, course_.gridA.size()},
                                          std::tuple{&p.gridB, placed_.gridB, course_.gridB.size()}}) {
    for (uint32_t address : {uint32_t(grid->rangeValues), uint32_t(grid->vertices), uint32_t(grid->polygons),
                             uint32_t(grid->rows), uint32_t(grid->nodes)}) {
      // The start is included and the end excluded, so a grid B that pointed into grid A's block
      // would fail here.
      EXPECT_GE(address, block);
      EXPECT_LT(address, block + size);
    }
  }
}

// A block that breaks its own counts is logged and its grid finds nothing.
TEST_F(SurfaceGrids, BadBlocksBuildGridsWithoutPolygons) {
  // The block is made by a function so that it is composed when its case runs; the text names the
  // case in a failure message.
  struct Case {
    const char* what;
    std::function<std::vector<uint8_t>()> block;
  };
  // A sound start with three vertices, so V = 3 and the valid indices are 0 to 2. It has no
  // polygons or nodes yet; the cases add these together with the one thing that is wrong.
  auto base = [] {
    auto b = std::make_unique<SurfaceGridBuilder>();
    b->Box(-10, -10, -10, 20, 20, 20);
    b->Vertex(-10, 0, -10), b->Vertex(10, 0, -10), b->Vertex(10, 0, 10);
    return b;
  };
  const Case cases[] = {
      {"a vertex index past V",
       [&] {
         auto b = base();
         // 3 is the first index past the end. The 0xFFFF in fourth place marks a triangle and is
         // no vertex index.
         b->Leaf({b->RawPolygon({0, 1, 3, 0xFFFF})});
         return b->Build();
       }},
      {"a fourth vertex index past V",
       [&] {
         auto b = base();
         // The first three indices are valid, and 7 is neither a vertex nor the triangle mark, so
         // a check of three indices alone would miss it.
         b->Leaf({b->RawPolygon({0, 1, 2, 7})});
         return b->Build();
       }},
      {"a leaf polygon past P",
       [&] {
         auto b = base();
         b->Triangle(0, 1, 2);
         // The one triangle is polygon 0, which makes 1 the first index past P.
         b->Leaf({0, 1});
         return b->Build();
       }},
      {"a leaf run past the rows",
       [&] {
         auto b = base();
         const uint16_t t = b->Triangle(0, 1, 2);
         b->RawNode(0, 18, 0, t);  // 18 polygons need two rows
         b->RawRow({});
         return b->Build();
       }},
      {"a child past Q",
       [&] {
         auto b = base();
         const uint16_t leaf = b->Leaf({b->Triangle(0, 1, 2)});
         std::array<int, 16> cells;
         cells.fill(leaf);
         // The leaf is node 0 and the split will be node 1, so 5 names no node. The other fifteen
         // cells are valid, which means that the check has to look at every cell.
         cells[9] = 5;
         b->Split(cells);
         return b->Build();
       }},
      {"an interior row past R",
       [&] {
         auto b = base();
         b->Leaf({b->Triangle(0, 1, 2)});
         b->RawNode(1, 0, 40, 0);
         return b->Build();
       }},
      {"a cyclic tree",
       [&] {
         auto b = base();
         b->Leaf({b->Triangle(0, 1, 2)});
         std::array<int, 16> cells;
         // A descent from the root would come back to the root at every level and never reach a
         // leaf.
         cells.fill(1);  // the root's own index
         b->Split(cells);
         return b->Build();
       }},
      {"a descent of 101 levels",
       [&] {
         auto b = base();
         int below = b->Leaf({b->Triangle(0, 1, 2)});
         std::array<int, 16> cells;
         // The leaf lies below 101 splits, one more than the deepest tree that the test of one
         // hundred levels accepts.
         for (int level = 0; level < 101; ++level) {
           cells.fill(below);
           below = b->Split(cells);
         }
         return b->Build();
       }},
      {"more nodes than child indices reach",
       [&] {
         auto b = base();
         const uint16_t t = b->Triangle(0, 1, 2);
         // Every one of these 32770 leaves names a valid polygon, so their number is all that is
         // wrong.
         for (int i = 0; i < 0x8002; ++i) b->RawNode(0, 1, 0, t);
         return b->Build();
       }},
  };
  for (const Case& c : cases) {
    vk8test::LogCapture log;
    // Junk in the record shows that a refusal writes the zero node count and the null polygon
    // address itself and does not just return early.
    std::vector<uint8_t> junk(sizeof(CourseSurfaceGrid), 0x5A);
    WriteBlock(kGrid, junk);
    const CourseSurfaceGrid& g = Build(c.block());
    EXPECT_TRUE(log.Contains("[course] surface grid block at 0x40400000 refused")) << c.what;
    EXPECT_EQ(int32_t(g.nodeCount), 0) << c.what;
    EXPECT_EQ(uint32_t(g.polygons), 0u) << c.what;
    // The lookup must stop at the node count, since the other words of a refused grid lead to no
    // polygons.
    EXPECT_EQ(game::FindSurfacePolygon(kGrid, Position(0, 0, 0)), -1) << c.what;
  }
}

// One leaf below 100 splits is the deepest accepted tree and has 101 nodes. All cells of a level
// lead to the same child, so the lookup passes through every level whatever cell the position
// falls in. (5, -5) lies in the triangle, which covers the half of the box where z is at most x.
TEST_F(SurfaceGrids, DescentsOfOneHundredLevelsAreSound) {
  SurfaceGridBuilder b;
  b.Box(-10, -10, -10, 20, 20, 20);
  int below = b.Leaf({b.Triangle(b.Vertex(-10, 0, -10), b.Vertex(10, 0, -10), b.Vertex(10, 0, 10))});
  std::array<int, 16> cells;
  for (int level = 0; level < 100; ++level) {
    cells.fill(below);
    below = b.Split(cells);
  }
  EXPECT_EQ(int32_t(Build(b.Build()).nodeCount), 101);
  EXPECT_EQ(game::FindSurfacePolygon(kGrid, Position(5, 0, -5)), 0);
}

TEST_F(SurfaceGrids, BlocksPastTheEndOfTheirRegionAreRefused) {
  // 100 vertices from just below the high region's start run past it.
  std::vector<uint8_t> block(64, 0);
  // With a range count of 0 in the first word, the vertex count is the word at 4. The 64 bytes
  // from 0xDFFFFFC0 end exactly at 0xE0000000, and the 56 left after these two words can't hold
  // 100 vertices.
  vk8test::PutBE32(block, 4, 100);
  vk8test::LogCapture log;
  const CourseSurfaceGrid& g = Build(block, 0xDFFFFFC0);
  EXPECT_TRUE(log.Contains("refused: its tables run past the guest space"));
  EXPECT_EQ(int32_t(g.nodeCount), 0);
}

// Works on the two grids embedded in the path object at kPath. The outputs lie at 0x40 and 0x44,
// clear of the 12 bytes that Position() rewrites.
class FixtureGrids : public SurfaceGrids {
 protected:
  void SetUp() override {
    SurfaceGrids::SetUp();
    SetUpFixtureCourse(kPath);
  }
  uint32_t GridA() const { return kPath + offsetof(PathObject, gridA); }
  uint32_t GridB() const { return kPath + offsetof(PathObject, gridB); }
  static constexpr uint32_t kHeight = kScratch + 0x40;
  static constexpr uint32_t kLeaf = kScratch + 0x44;
  // The markers are values that the lookups under test don't produce, so a word left alone can be
  // told from one set to 0. Call this before each lookup whose outputs are checked.
  void ResetOutputs() {
    WriteBE<float>(kHeight, 99.0f);
    WriteBE<uint32_t>(kLeaf, 0xDDDDDDDD);
  }
};

// Outside the box even the leaf word keeps its marker, whereas an empty cell inside the box stores
// 0 there. A caller that reads the leaf after a miss has to allow for both.
TEST_F(FixtureGrids, PositionsOutsideTheBoxFindNothingAndWriteNothing) {
  const float edge = FixtureCourse::kBoxMin + FixtureCourse::kBoxSize;
  for (const auto& [x, z] : {std::pair{-48.01f, 0.0f}, std::pair{48.01f, 0.0f}, std::pair{0.0f, -1000.0f},
                             std::pair{0.0f, edge + 0.01f}}) {
    ResetOutputs();
    EXPECT_EQ(game::FindSurfacePolygonHeightLeaf(GridA(), Position(x, 0, z), kHeight, kLeaf), -1) << x << " " << z;
    EXPECT_EQ(game::FindNearestSurfacePolygonHeightLeaf(GridA(), Position(x, 0, z), kHeight, kLeaf), -1);
    EXPECT_EQ(ReadBE<float>(kHeight), 99.0f);
    EXPECT_EQ(ReadBE<uint32_t>(kLeaf), 0xDDDDDDDDu);
  }
  // A grid with no nodes.
  game::GuestRef<CourseSurfaceGrid>(GridA())->nodeCount = 0;
  // A polygon of grid A lies under (-30, 30), so the miss below comes from the node count alone.
  ResetOutputs();
  EXPECT_EQ(game::FindSurfacePolygonHeightLeaf(GridA(), Position(-30, 0, 30), kHeight, kLeaf), -1);
  EXPECT_EQ(ReadBE<uint32_t>(kLeaf), 0xDDDDDDDDu);
}

// The box runs from -48 to 48 in four cells of 24, and the cell is (x + 48) / 24 cut to a whole
// number. x = 0 gives 2, x = -0.5 gives 1.98 and so cell 1, and x = 48 gives 4, which is held to
// 3. The triangles rise as x / 48: height 0.25 at x = 12 and 1 at x = 48.
TEST_F(FixtureGrids, BoxAndCellEdgesBelongToTheirCells) {
  const auto& a = FixtureCourse::kGrids[0];
  struct Case {
    float x, z;
    int32_t polygon;
    float height;
  };
  const Case cases[] = {
      {-48.0f, 0.0f, a.quad, 0.0f},          // the box's minimum edge is inside
      {-48.0f, -48.0f, a.quad, 0.0f},
      {48.0f, 0.0f, a.triangle1, 1.0f},      // the far edge: cell 4 counts as cell 3
      {48.0f, 48.0f, a.triangle1, 1.0f},
      {0.0f, 10.0f, a.triangle2, 0.0f},      // a cell's lower edge belongs to it: the triangles' cell
      {-0.5f, 10.0f, a.quad, 0.0f},
      {24.0f, -24.0f, a.triangle1, 0.5f},
      {12.0f, 30.0f, a.triangle2, 0.25f},
  };
  for (const Case& c : cases) {
    ResetOutputs();
    EXPECT_EQ(game::FindSurfacePolygonHeight(GridA(), Position(c.x, 0, c.z), kHeight), c.polygon) << c.x << " " << c.z;
    EXPECT_NEAR(ReadBE<float>(kHeight), c.height, 1e-6) << c.x << " " << c.z;
  }
}

// Cells count along x first: (12, -12) is column 2 of row 1, so 1 x 4 + 2 = 6. An empty cell sets
// the leaf word to 0, which the leaf lookups answer with -1, and leaves the height alone.
TEST_F(FixtureGrids, EmptyCellsFindNothingAndStoreNoLeaf) {
  // Cell 6 of grid A: x in [0, 24), z in [-24, 0).
  ResetOutputs();
  EXPECT_EQ(game::FindSurfacePolygonHeightLeaf(GridA(), Position(12, 0, -12), kHeight, kLeaf), -1);
  EXPECT_EQ(ReadBE<uint32_t>(kLeaf), 0u);
  EXPECT_EQ(ReadBE<float>(kHeight), 99.0f);
  ResetOutputs();
  EXPECT_EQ(game::FindNearestSurfacePolygonHeightLeaf(GridA(), Position(12, 0, -12), kHeight, kLeaf), -1);
  EXPECT_EQ(ReadBE<uint32_t>(kLeaf), 0u);
  EXPECT_EQ(game::FindSurfacePolygon(GridA(), Position(12, 0, -12)), -1);
  // Grid B has its polygon there, and its own empty cell (5) where A has one.
  EXPECT_EQ(game::FindSurfacePolygon(GridB(), Position(12, 0, -12)), FixtureCourse::kGrids[1].triangle2);
  // The two grids have different empty cells, so a lookup that used the wrong grid would show in
  // either direction.
  EXPECT_EQ(game::FindSurfacePolygon(GridB(), Position(-12, 0, -12)), -1);
  EXPECT_EQ(game::FindSurfacePolygon(GridA(), Position(-12, 0, -12)), FixtureCourse::kGrids[0].quad);
}

// The plain lookup returns the ground quad at every height, while the nearest lookup compares
// distances in y. From y = 5 the bridge is 1 away and the ground 5; from y = 1 the ground is 1
// away and the bridge 5. At y = 3 both are 3 away and the quad, which the plain lookup meets
// first, is kept.
TEST_F(FixtureGrids, StackedPolygonsByFirstAndByNearestHeight) {
  const auto& a = FixtureCourse::kGrids[0];  // the bridge at 6 over the ground at 0, cell 12
  struct Case {
    float y;
    int32_t nearest;
    float height;
  };
  const Case cases[] = {{5.0f, a.bridge, 6.0f}, {1.0f, a.quad, 0.0f}, {3.0f, a.quad, 0.0f}, {-50.0f, a.quad, 0.0f}};
  for (const Case& c : cases) {
    const uint32_t at = Position(-36, c.y, 36);
    EXPECT_EQ(game::FindSurfacePolygon(GridA(), at), a.quad) << c.y;
    EXPECT_EQ(game::FindNearestSurfacePolygon(GridA(), at), c.nearest) << c.y;
    ResetOutputs();
    EXPECT_EQ(game::FindNearestSurfacePolygonHeight(GridA(), at, kHeight), c.nearest) << c.y;
    EXPECT_EQ(ReadBE<float>(kHeight), c.height) << c.y;
  }
}

TEST_F(FixtureGrids, StoredLeavesAnswerWithoutADescent) {
  const auto& a = FixtureCourse::kGrids[0];
  ResetOutputs();
  EXPECT_EQ(game::FindNearestSurfacePolygonHeightLeaf(GridA(), Position(-36, 5, 36), kHeight, kLeaf), a.bridge);
  const uint32_t leaf = ReadBE<uint32_t>(kLeaf);
  const CourseSurfaceGrid& g = *game::GuestRef<CourseSurfaceGrid>(GridA());
  // The stored word is the address of a node, and nodes are 6 bytes long, so its distance from the
  // table must be a multiple of 6.
  EXPECT_EQ((leaf - g.nodes) % 6, 0u);
  // The leaf is scanned whatever the position's cell.
  EXPECT_EQ(game::FindSurfacePolygonInLeaf(GridA(), Position(-30, 5, 30), kLeaf), a.quad);
  EXPECT_EQ(game::FindNearestSurfacePolygonInLeaf(GridA(), Position(-30, 5, 30), kLeaf), a.bridge);
  EXPECT_EQ(game::FindSurfacePolygonInLeaf(GridA(), Position(30, 5, 30), kLeaf), -1);  // no polygon of it holds
  // A word that is not a node of the grid finds nothing.
  for (uint32_t word : {leaf + 3, g.nodes + 6 * uint32_t(g.nodeCount), g.nodes - 6, 0u}) {
    WriteBE<uint32_t>(kLeaf, word);
    EXPECT_EQ(game::FindSurfacePolygonInLeaf(GridA(), Position(-30, 5, 30), kLeaf), -1) << word;
    EXPECT_EQ(game::FindNearestSurfacePolygonInLeaf(GridA(), Position(-30, 5, 30), kLeaf), -1) << word;
  }
}

TEST_F(SurfaceGrids, AStoredWordNamingAnInteriorNodeFindsNothing) {
  // A root whose every cell is the leaf of one quad; its count and base bytes,
  // which an interior node does not use, read as a leaf of that quad.
  SurfaceGridBuilder b;
  b.Box(-10, -10, -10, 20, 20, 20);
  const uint16_t quad =
      b.Quad(b.Vertex(-10, 0, -10), b.Vertex(10, 0, -10), b.Vertex(10, 0, 10), b.Vertex(-10, 0, 10));
  const uint16_t leaf = b.Leaf({quad});
  // The empty row sends every cell to node 0, the leaf. The count of 1 and the base naming the
  // quad are what a careless leaf scan would pick up.
  const uint16_t root = b.RawNode(1, 1, b.RawRow({}), quad);
  const CourseSurfaceGrid& g = Build(b.Build());
  constexpr uint32_t kHeight = kScratch + 0x40, kWord = kScratch + 0x44;
  // The checks below need a word stored by a real descent, so the test stops if this one fails.
  ASSERT_EQ(game::FindSurfacePolygonHeightLeaf(kGrid, Position(1, 0, 1), kHeight, kWord), quad);
  EXPECT_EQ(ReadBE<uint32_t>(kWord), g.nodes + 6u * leaf);
  EXPECT_EQ(game::FindSurfacePolygonInLeaf(kGrid, Position(1, 0, 1), kWord), quad);
  // A word left from another grid can name an interior node: it is no leaf.
  WriteBE<uint32_t>(kWord, g.nodes + 6u * root);
  EXPECT_EQ(game::FindSurfacePolygonInLeaf(kGrid, Position(1, 0, 1), kWord), -1);
  EXPECT_EQ(game::FindNearestSurfacePolygonInLeaf(kGrid, Position(1, 0, 1), kWord), -1);
}

// The second triangle lies in the plane y = x, so x = 0.5 gives height 0.5 and the normal (-1, 1,
// 0) scaled to length 1. The position's own y of 3 must not affect the height.
TEST_F(SurfaceGrids, TrianglesGiveTheirPlanesHeightAndNormal) {
  struct Case {
    std::array<float, 3> p0, p1, p2;
    float x, z, height;
    std::array<float, 3> normal;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0.2f, 0.2f, 0.0f, {0, 1, 0}},
      {{0, 0, 0}, {1, 1, 0}, {0, 0, 1}, 0.5f, 0.25f, 0.5f, {-kSqrtHalf, kSqrtHalf, 0}},
  };
  for (const Case& c : cases) {
    Build(OneLeaf({c.p0, c.p1, c.p2}, false).Build());
    const uint32_t at = Position(c.x, 3.0f, c.z);
    EXPECT_TRUE(game::IsInsideSurfacePolygon(kGrid, at, 0));
    EXPECT_NEAR(game::GetSurfacePolygonHeight(kGrid, at, PolygonAddress(0)), c.height, 1e-6);
    Claim(kScratch + 0x80, 12);
    EXPECT_EQ(game::GetSurfacePolygonNormal(kScratch + 0x80, kGrid, at, 0), kScratch + 0x80);
    const auto n = GetFloats<3>(kScratch + 0x80);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], c.normal[i], 1e-6) << i;
    EXPECT_EQ(game::FindSurfacePolygon(kGrid, at), 0);
  }
  // A vertical triangle has no finite height.
  Build(OneLeaf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false).Build());
  // The three corners share z = 0, so seen from above the triangle is a line and its plane can't
  // be solved for y. A caller of the height routine has to expect an infinity or a NaN from such a
  // polygon.
  EXPECT_FALSE(std::isfinite(game::GetSurfacePolygonHeight(kGrid, Position(0.2f, 0, 0), PolygonAddress(0))));
}

// The cases with a normal are flat, so any correct blend gives their plane's height. The third is
// twisted, with one corner raised to 2: its bilinear height at the middle is 2 x 0.5 x 0.5 = 0.5.
TEST_F(SurfaceGrids, QuadrilateralsBlendAlongTheirCrossLine) {
  struct Case {
    std::array<std::array<float, 3>, 4> p;
    float x, z, height;
    std::array<float, 3> normal;
  };
  const float n2 = 0.4472136f, n1 = 0.8944272f;  // (-1, 2, 0) / sqrt 5
  const Case cases[] = {
      {{{{0, 5, 0}, {1, 5, 0}, {1, 5, 1}, {0, 5, 1}}}, 0.3f, 0.8f, 5.0f, {0, 1, 0}},     // flat at 5
      {{{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}}, 0.5f, 0.5f, 0.0f, {0, 1, 0}},
      {{{{0, 0, 0}, {1, 0, 0}, {1, 2, 1}, {0, 0, 1}}}, 0.5f, 0.5f, 0.5f, {NAN, NAN, NAN}},  // parallel edges: bilinear
      {{{{0, 0, 0}, {2, 1, 0}, {2, 1, 2}, {0, 0, 2}}}, 1.0f, 0.5f, 0.5f, {-n2, n1, 0}},   // a plane y = x / 2
      {{{{0, 0, 0}, {2, 1, 0}, {1.5f, 0.75f, 2}, {0, 0, 1}}}, 1.0f, 0.5f, 0.5f, {-n2, n1, 0}},  // no parallel edges
  };
  for (const Case& c : cases) {
    Build(OneLeaf({c.p[0], c.p[1], c.p[2], c.p[3]}, true).Build());
    const uint32_t at = Position(c.x, 0, c.z);
    EXPECT_TRUE(game::IsInsideSurfacePolygon(kGrid, at, 0));
    EXPECT_NEAR(game::GetSurfacePolygonHeight(kGrid, at, PolygonAddress(0)), c.height, 1e-6) << c.x << " " << c.z;
    // NaN marks the twisted case, which has no single plane to take an expected normal from.
    if (std::isnan(c.normal[0])) continue;
    Claim(kScratch + 0x80, 12);
    game::GetSurfacePolygonNormal(kScratch + 0x80, kGrid, at, 0);
    const auto n = GetFloats<3>(kScratch + 0x80);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], c.normal[i], 1e-6) << i;
  }
}

TEST_F(SurfaceGrids, InsideTestByEdgesWithinTheTolerance) {
  const float tolerance = 1.0f / 1024;
  // A triangle whose stored rectangle reaches below its lowest edge, so that
  // the edge test decides there.
  SurfaceGridBuilder b = OneLeaf({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, false);
  std::vector<uint8_t> block = b.Build();
  // Moves the rectangle's low z edge from the triangle's own 0 down to -1. Without this the
  // rectangle would reject the points at negative z before any edge was tested. Words in the block
  // are big-endian, hence the bit cast.
  vk8test::PutBE32(block, b.PolygonOffset(0) + 12, std::bit_cast<uint32_t>(-1.0f));
  Build(block);
  // A point exactly one tolerance outside the edge still counts as inside; two tolerances are too
  // far.
  EXPECT_TRUE(game::IsInsideSurfacePolygon(kGrid, Position(0.25f, 0, -tolerance), 0));
  EXPECT_FALSE(game::IsInsideSurfacePolygon(kGrid, Position(0.25f, 0, -2 * tolerance), 0));
  EXPECT_FALSE(game::IsInsideSurfacePolygon(kGrid, Position(0.75f, 0, 0.75f), 0));  // past the long edge
  EXPECT_FALSE(game::IsInsideSurfacePolygon(kGrid, Position(0.25f, 0, 0.25f), 1));  // not a polygon of the grid
  EXPECT_FALSE(game::IsInsideSurfacePolygon(kGrid, Position(1.5f, 0, 0.25f), 0));   // outside the rectangle

  // Vertex 3 decides between three and four edges; a zero-length edge
  // rejects nothing.
  struct Case {
    std::array<uint16_t, 4> vertices;
    bool holds_corner;  // (0.8, 0.8): inside the square, outside triangle 0 1 2
  };
  // In {0, 1, 1, 3} the edge from 1 to 1 has no length, which leaves triangle 0 1 3; (0.8, 0.8)
  // lies on its diagonal and is inside. In {0, 1, 1, 2} the triangle 0 1 2 is left, and 0.8 + 0.8
  // is past its long edge x + z = 1.
  const Case cases[] = {{{0, 1, 2, 0xFFFF}, false}, {{0, 1, 3, 2}, true}, {{0, 1, 1, 3}, true}, {{0, 1, 1, 2}, false}};
  for (const Case& c : cases) {
    SurfaceGridBuilder q;
    q.Box(-10, -10, -10, 20, 20, 20);
    q.Vertex(0, 0, 0), q.Vertex(1, 0, 0), q.Vertex(0, 0, 1), q.Vertex(1, 0, 1);
    q.Leaf({q.RawPolygon(c.vertices)});
    Build(q.Build());
    EXPECT_EQ(game::IsInsideSurfacePolygon(kGrid, Position(0.8f, 0, 0.8f), 0), c.holds_corner) << c.vertices[3];
    EXPECT_TRUE(game::IsInsideSurfacePolygon(kGrid, Position(0.2f, 0, 0.2f), 0)) << c.vertices[3];
  }
}

// The cross line runs from X through the position. At (0.5, 0.5) it meets both side edges. At X
// itself the two points coincide and give no direction, so nothing is written. From (3, 5) the
// line is x = 3: it meets the extended line A1A2 at z = 4 but is parallel to A3A0 on x = 0, so the
// first point is written and the second is not.
TEST_F(SurfaceGrids, CrossLineStopsWhereItCannotBeBuilt) {
  // Corners whose edge lines A0A1 (z = 0) and A2A3 meet at X = (3, 0).
  const float corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {1.5f, 2, 1}, {0, 4, 2}};
  const uint32_t at = kScratch + 0x100, out = kScratch + 0x200;
  for (int i = 0; i < 4; ++i) PutFloats(at + 12 * uint32_t(i), {corners[i][0], corners[i][1], corners[i][2]});
  struct Case {
    float x, z;
    int written;
  };
  const Case cases[] = {{0.5f, 0.5f, 2}, {3.0f, 0.0f, 0}, {3.0f, 5.0f, 1}};
  for (const Case& c : cases) {
    std::vector<uint8_t> marker(24, 0xEE);
    WriteBlock(out, marker);
    game::CrossQuadThroughPoint(Position(c.x, 0, c.z), at, out);
    for (int point = 0; point < 2; ++point) {
      // The first word of a point stands for the whole point: it keeps the marker if the routine
      // stopped before writing it.
      EXPECT_EQ(ReadBE<uint32_t>(out + 12 * uint32_t(point)) == 0xEEEEEEEE, point >= c.written) << c.x << " " << point;
    }
  }
  // Through the position and the meeting point: Q1 on the edge from A2 to
  // A1, Q2 on the edge from A3 to A0.
  game::CrossQuadThroughPoint(Position(0.5f, 0, 0.5f), at, out);
  const auto q = GetFloats<6>(out);
  // The line is z = (3 - x) / 5. On the way from A2 to A1 it is met after 7/11 of the edge, which
  // fixes the first three values. On x = 0 it gives z = 0.6, and the height there is twice z, so
  // 1.2.
  const float expected[6] = {1.5f - 0.5f * 7 / 11, 2 - 2.0f * 7 / 11, 1 - 7.0f / 11, 0, 1.2f, 0.6f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(q[i], expected[i], 1e-6) << i;

  // The height of such a quadrilateral there stays finite: the cross line
  // then runs along the edge from A2 to A3.
  Build(OneLeaf({{0, 4, 2}, {0, 0, 0}, {1, 0, 0}, {1.5f, 2, 1}}, true).Build());
  // The corners are the same, started one place later, so other edge lines now meet. Both cross
  // points fall on (3, 0, 0) itself and give no direction between them, which would leave a
  // division of zero by zero.
  EXPECT_EQ(game::GetSurfacePolygonHeight(kGrid, Position(3, 0, 0), PolygonAddress(0)), 0.0f);
}

TEST_F(SurfaceGrids, NormalsOfIndicesOutsideTheGridPointUp) {
  // The grid's one polygon slopes, so a normal straight up can't have come from it.
  Build(OneLeaf({{0, 0, 0}, {1, 1, 0}, {0, 0, 1}}, false).Build());
  Claim(kScratch + 0x80, 12);
  game::GetSurfacePolygonNormal(kScratch + 0x80, kGrid, Position(0.2f, 0, 0.2f), 5);
  EXPECT_EQ(GetFloats<3>(kScratch + 0x80), (std::array<float, 3>{0, 1, 0}));
}

}  // namespace
