// Writes course data blocks as the game's course files hold them (big-endian):
// path point blocks, height profile tables, course span blocks, packed
// surface grid blocks and area tree blocks in their three forms; and one
// standard fixture course built from them, placed in guest memory.
//
// The standard course is a square loop of 16 path points (half side 32, four
// points a side from (-32, -32) along +x, then +z, -x and -z; headings point
// back along the loop, on the bisectors at the corners) with 8 spans of two
// points each, from the corners and the middles of the sides (gates facing
// along the loop, on the bisectors at the corners; reference normals outward;
// straight spans projecting along the normal, span 4 an arc about (0, 0)),
// edge widths 8 + i % 2 (+14) and 6 + i % 4 (+16), roadside kinds 1 (+14)
// and 2 (+16; -2 on the fourth side) and two profile rows (row 0 flat; row 1,
// used by the third side, a bank of 2 (column - 32) + 3). Point i is
// 0.125 i high. Its two surface grids
// cover the box [-48, 48] x [-48, 48] under one 4 x 4 split node: a quad
// (x < 0, flat) and two triangles (x >= 0, on a slope), one empty cell and
// one cell with two stacked polygons (a bridge above the ground). Its area
// tree files 16 outer wall segments (a square at +-44) and 4 inner ones (a
// square at +-20) under a split node with selector, continuation and leaf
// entries; the tree is written in the version 2 and in the legacy form.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace vk8test {

// Appends big-endian values.
class BigEndianBytes {
 public:
  BigEndianBytes& U8(uint8_t v);
  BigEndianBytes& U16(uint16_t v);
  BigEndianBytes& U32(uint32_t v);
  BigEndianBytes& F32(float v);
  BigEndianBytes& Bytes(const std::vector<uint8_t>& more);
  std::size_t size() const { return bytes.size(); }
  std::vector<uint8_t> bytes;
};
// Overwrites a big-endian value inside a written block.
void PutBE16(std::vector<uint8_t>& block, std::size_t offset, uint16_t v);
void PutBE32(std::vector<uint8_t>& block, std::size_t offset, uint32_t v);

// ---- Path points, profile tables and spans ----------------------------------

// The heading code of an angle in radians (half a turn is code 0x8000).
int16_t HeadingCode(float radians);

struct PathPointValues {
  float x = 0, z = 0, height = 0;
  int16_t heading = 0;
  int16_t upperWidth = 0;  // +14
  int16_t lowerWidth = 0;  // +16
  uint16_t profileRow = 0;
  int8_t upperKind = 0;
  int8_t lowerKind = 0;
};
// The loop's points followed by one closing record (a copy of point 0): a
// block of 24 (N + 1) bytes for a loop of N points.
std::vector<uint8_t> PathPointBlock(const std::vector<PathPointValues>& loop);

using ProfileRow = std::array<int16_t, 64>;
std::vector<uint8_t> ProfileTableBlock(const std::vector<ProfileRow>& rows);

struct CourseSpanValues {
  float start = 0, startX = 0, startZ = 0;
  float gateX = 0, gateZ = 0;
  int32_t kind = 0;  // 0 straight, else arc
  float directionX = 0, directionZ = 0;  // straight: projection direction; arc: centre
  float normalX = 0, normalZ = 0;        // the reference normal
};
// The spans followed by one closing record (a copy of span 0).
std::vector<uint8_t> CourseSpanBlock(const std::vector<CourseSpanValues>& spans);

// ---- Surface grid blocks -----------------------------------------------------

// Builds a packed surface grid block. Polygons get their bounding rectangles
// from their vertices; nodes get offset rows of their own. Nodes are numbered
// in the order they are added and the last one added is the root.
class SurfaceGridBuilder {
 public:
  static constexpr int kEmptyCell = -1;

  SurfaceGridBuilder& Range(uint32_t value, uint32_t start);
  SurfaceGridBuilder& Box(float min_x, float min_y, float min_z, float size_x, float size_y, float size_z);
  uint16_t Vertex(float x, float y, float z);
  uint16_t Triangle(uint16_t a, uint16_t b, uint16_t c);
  uint16_t Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
  // A polygon with the vertex indices as given (index 3 0xFFFF: a triangle)
  // and the rectangle of the vertices that exist.
  uint16_t RawPolygon(std::array<uint16_t, 4> vertices);
  // A leaf of these polygons (tried in this order).
  uint16_t Leaf(const std::vector<uint16_t>& polygons);
  // An interior node; cell k = ix + 4 iz holds a node index or kEmptyCell.
  uint16_t Split(const std::array<int, 16>& cells);
  // A node and an offset row as given.
  uint16_t RawNode(uint8_t kind, int8_t count, uint16_t row, uint16_t base);
  uint16_t RawRow(const std::array<uint16_t, 16>& offsets);

  std::vector<uint8_t> Build() const;
  // Byte offsets within the built block.
  uint32_t PolygonOffset(uint16_t polygon) const;
  uint32_t NodeOffset(uint16_t node) const;
  uint32_t RowOffset(uint16_t row) const;
  uint16_t NodeCount() const { return uint16_t(nodes_.size()); }

 private:
  struct Node {
    uint8_t kind;
    int8_t count;
    uint16_t row, base;
  };
  struct Vec {
    float x, y, z;
  };
  std::vector<std::pair<uint32_t, uint32_t>> ranges_;
  std::array<float, 6> box_{};
  std::vector<Vec> vertices_;
  std::vector<std::array<uint16_t, 4>> polygons_;
  std::vector<std::array<uint16_t, 16>> rows_;
  std::vector<Node> nodes_;
};

// ---- Area tree blocks --------------------------------------------------------

enum class AreaTreeForm { kLegacy, kVersion2, kWide };

// Builds an area tree block in any of the three forms. Element data is a run
// of (x, z) points with the stride given (8 by default).
class AreaTreeBuilder {
 public:
  static constexpr int32_t kLeafTypes = 0;  // types 1 and up are leaves
  static constexpr int32_t kContinuation = -1;
  static constexpr int32_t kSelector = -2;
  static constexpr int32_t kSplit = -3;

  AreaTreeBuilder& Root(float min_x, float min_z, float size_x, float size_z);
  AreaTreeBuilder& Selectors(int8_t count);
  AreaTreeBuilder& Stride(int8_t bytes);
  // A node of up to 16 values (the rest -1); a longer list fills the nodes
  // that follow. Returns the first node's index.
  uint32_t Node(const std::vector<int32_t>& values);
  // An entry; returns its index.
  uint32_t Entry(int32_t type, uint32_t node, uint32_t child_base);
  // An element point; returns its index.
  uint32_t Point(float x, float z);
  // An element of the bytes given (at most the stride); returns its index.
  uint32_t Element(const std::vector<uint8_t>& bytes);

  std::vector<uint8_t> Build(AreaTreeForm form) const;
  // Byte offset of the element data within the built block.
  uint32_t ElementOffset(AreaTreeForm form) const;
  // Byte offset of an entry within the built block.
  uint32_t EntryOffset(AreaTreeForm form, uint32_t entry) const;
  int8_t stride() const { return stride_; }

 private:
  struct EntryValues {
    int32_t type;
    uint32_t node, childBase;
  };
  std::array<float, 4> root_{};
  int8_t selectors_ = 0;
  int8_t stride_ = 8;
  std::vector<std::array<int32_t, 16>> nodes_;
  std::vector<EntryValues> entries_;
  std::vector<std::vector<uint8_t>> elements_;
};

// A colour patch of a scene's wide area tree (44 bytes): a triangle or (bit 0
// of the flags) a parallelogram at the origin with two edges in the x-z
// plane, and the colours of the origin and of the two edges' far corners
// (components 0, 1, 2 and alpha).
struct ColourPatchValues {
  uint32_t flags = 0;
  float originX = 0, originZ = 0;
  float edge1X = 0, edge1Z = 0, edge2X = 0, edge2Z = 0;
  std::array<std::array<uint8_t, 4>, 3> colours{};
};
inline constexpr int8_t kColourPatchStride = 44;
std::vector<uint8_t> ColourPatchBytes(const ColourPatchValues& patch);
// A wide tree of one leaf over its whole root square that lists the patches
// in order.
std::vector<uint8_t> ColourPatchTree(float min_x, float min_z, float size_x, float size_z,
                                     const std::vector<ColourPatchValues>& patches);

// ---- Walls, hit lists and contact outlines ------------------------------------

using PlanePoint = std::pair<float, float>;  // (x, z)

// Runs of wall points as course data keeps them: (x, z) floats one after
// another, each run with one point before its first segment and one after its
// last. A segment is named by the offset of its first point.
class WallPointsBuilder {
 public:
  // Adds a run of points, neighbours included; returns the run's index.
  int Run(const std::vector<PlanePoint>& points);
  std::vector<uint8_t> Build() const;
  // Byte offset of segment s (from point s + 1 to s + 2) of a run.
  uint32_t SegmentOffset(int run, int segment) const;

 private:
  std::vector<std::size_t> starts_;
  std::vector<PlanePoint> points_;
};

// The walls of the wall routine tests (segments 20 long unless named):
//  - straight: along +x at z = 0 from x = -40 to 40, bodies at z > 0;
//  - concave: along +x at z = 0 up to (0, 0), then along +z to (0, 40),
//    bodies at x < 0, z > 0 (an inside corner);
//  - convex: a tip at (0, 0) pointing to +z, the walls falling away at 45
//    degrees on either side, bodies above them;
//  - marker: along +x at the z of the first marker line, from x = -40 to 40.
struct FixtureWalls {
  enum Run : int { kStraight, kConcave, kConvex, kMarker };
  static constexpr int kConcaveCornerSegment = 1;  // ends at the corner
  static constexpr int kConvexTipSegment = 1;      // ends at the tip
  std::vector<uint8_t> block;
  WallPointsBuilder points;
};
FixtureWalls MakeFixtureWalls(float marker_z);

// An AreaHitList: the count, the tree-walk count (the count when -1), the
// tree choice, the owner's flag and word, and the hits as given.
std::vector<uint8_t> AreaHitListBlock(const std::vector<uint32_t>& hits, int16_t tree_hits = -1,
                                      uint32_t tree_choice = 0, uint32_t flags = 0, uint32_t owner = 0);
// An AreaPolyline record of up to 8 points, its bounds those of its points
// grown by `margin`.
std::vector<uint8_t> AreaPolylineBlock(const std::vector<PlanePoint>& points, float margin);

// A CarContactShape with as many corners as given (room for 16 at least).
std::vector<uint8_t> ContactShapeBlock(const std::vector<PlanePoint>& corners, PlanePoint offset, float radius);
// The test outlines, corners running clockwise (x right, z up), forward +z:
// a box 2 wide and 4 long, and the same box with its corners cut (8 corners).
std::vector<PlanePoint> BoxOutline();
std::vector<PlanePoint> CutBoxOutline();
inline constexpr float kBoxOutlineRadius = 2.25f;  // bounds both about their centre

// ---- The standard fixture course ---------------------------------------------

struct FixtureCourse {
  static constexpr int kLoopPoints = 16;
  static constexpr int kSpans = 8;
  static constexpr float kHalfSide = 32;  // the loop's square
  static constexpr float kBoxMin = -48, kBoxSize = 96;

  // Grid facts, per grid (A = [0], B = [1]).
  struct GridFacts {
    float groundHeight;   // the quad (x < 0)
    float slope;          // the triangles: height = groundHeight + slope x (x >= 0)
    float bridgeHeight;   // the stacked polygon, above the ground
    int emptyCell;        // k = ix + 4 iz
    int stackedCell;
    uint16_t quad, triangle1, triangle2, bridge;  // polygon indices
  };
  static constexpr GridFacts kGrids[2] = {
      {0.0f, 1.0f / 48, 6.0f, 6, 12, 0, 1, 2, 3},
      {-1.0f, 1.0f / 96, 5.0f, 5, 3, 0, 1, 2, 3},
  };
  // Area tree facts: segment j of the outer square starts at element 1 + j
  // (16 segments from (-44, -44), anticlockwise, 22 long); inner segment j at
  // element 20 + j (from (-20, -20); on the round course from (20, -20), the
  // other way round, segment 0 still the south side). Selectors: 0 shows the
  // south middle walls, 1 hides them.
  static constexpr uint32_t kOuterSegment = 1, kInnerSegment = 20;
  static constexpr int8_t kTreeSelectors = 2;

  std::vector<PathPointValues> loop;
  std::vector<ProfileRow> profileRows;
  std::vector<CourseSpanValues> spanValues;

  std::vector<uint8_t> points, profile, spans, gridA, gridB, treeA, legacyTreeA;
  // The same area tree in the wide form a scene binds.
  std::vector<uint8_t> wideTreeA;
  uint32_t treeElementOffset = 0, legacyTreeElementOffset = 0;
};
// At a `scale` other than 1 every position, height and box of the course
// (path points, span starts, grids, walls) is multiplied by it, and the edge
// widths too, up to the largest 16-bit width (32767): scale 4096 gives the
// course in the stand-in grid's units, one unit of the values above a world
// unit. The profile rows stay as they are.
FixtureCourse MakeFixtureCourse(float scale = 1);
// A course to drive round: a circle of `points` path points (a multiple of
// 8) of the radius given about the standard course's centre, running the
// same way (anticlockwise from the south-west), level (height 0, the flat
// profile row only), with 8 arc spans, level surface grids with ground in
// every cell, and the standard course's grids and walls scaled by radius / 36
// (the circle runs about 8 inside the outer walls and outside the inner
// walls' corners; the inner walls run clockwise, the road on their left).
// Positions scaled as MakeFixtureCourse.
FixtureCourse MakeRoundCourse(int points, float radius, float scale = 1);
// The builder of the standard course's area tree (the outer and inner wall
// squares and the tree that files them), for its other forms. The wall solve
// keeps a car on a wall's left: the outer square (anticlockwise) has the road
// there; the standard course's inner square runs anticlockwise too (its
// infield on the left), the round course's clockwise (the road on the left).
enum class InnerWalls { kAnticlockwise, kRoadOnTheLeft };
AreaTreeBuilder FixtureAreaTree(float scale = 1, InnerWalls inner_walls = InnerWalls::kAnticlockwise);
// One surface grid block of the standard course's shape; a plain one has
// ground in every cell (no empty cell, no bridge over the stacked cell).
std::vector<uint8_t> FixtureGridBlock(const FixtureCourse::GridFacts& facts, float scale = 1, bool plain = false);

// Guest addresses of a placed course's blocks.
struct PlacedCourse {
  uint32_t points, pointBytes, profile, spans, spanBytes, gridA, gridB, treeA, legacyTreeA;
  uint32_t treeElements, legacyTreeElements;  // element data of the two trees
};
using GuestWriter = std::function<void(uint32_t address, const std::vector<uint8_t>& bytes)>;
// Writes the course's blocks one after another from `base` (each at a 16-byte
// boundary) through `write`.
PlacedCourse PlaceCourse(const FixtureCourse& course, uint32_t base, const GuestWriter& write);

}  // namespace vk8test
