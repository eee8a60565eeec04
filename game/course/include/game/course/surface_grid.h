// Course surface grids: which surface polygon of the course lies under a
// plane position, and the polygon's height and normal there. A grid is built
// from a packed SurfaceGridBlock of the course data and points into it; its
// lookups walk a tree of 4 x 4 cells down to a leaf and test the leaf's
// polygons. Everything runs on the guest main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// A surface polygon of a block: a triangle when vertex index 3 is
// kTriangleMarker, else a quadrilateral (vertices in order round the outline),
// with its plane bounding rectangle.
inline constexpr uint16_t kTriangleMarker = 0xFFFF;
struct SurfacePolygon {
  be<uint16_t> vertex[4];
  be<float> minX;
  be<float> minZ;
  be<float> maxX;
  be<float> maxZ;
};
static_assert(offsetof(SurfacePolygon, vertex) == 0);
static_assert(offsetof(SurfacePolygon, minX) == 8);
static_assert(offsetof(SurfacePolygon, minZ) == 12);
static_assert(offsetof(SurfacePolygon, maxX) == 16);
static_assert(offsetof(SurfacePolygon, maxZ) == 20);
static_assert(sizeof(SurfacePolygon) == 24);

struct SurfaceVertex {
  be<float> x, y, z;
};
static_assert(sizeof(SurfaceVertex) == 12);

// A tree node: kind 0 is a leaf of `count` polygons, any other kind an
// interior node of 4 x 4 child cells. Its offsets start at row `row` of the
// row table and are added to `base` (the first child, or the first polygon).
struct SurfaceGridNode {
  uint8_t kind;
  int8_t count;
  be<uint16_t> row;
  be<uint16_t> base;
};
static_assert(offsetof(SurfaceGridNode, count) == 1);
static_assert(offsetof(SurfaceGridNode, row) == 2);
static_assert(offsetof(SurfaceGridNode, base) == 4);
static_assert(sizeof(SurfaceGridNode) == 6);

// Sixteen offsets: entry k - 1 belongs to child cell k (cell 0 takes offset 0),
// or to polygon j = k of a leaf, whose offsets run on into the next rows.
struct SurfaceOffsetRow {
  be<uint16_t> offset[16];
};
static_assert(sizeof(SurfaceOffsetRow) == 32);

// The layout of a packed SurfaceGridBlock (course data, big-endian): the
// range count N with N range values and N range starts, the vertex count V
// and V vertices, the polygon count P and P polygons, the box's minimum
// corner and size (three floats each), the row count R and R rows, the node
// count Q and Q nodes; each table follows its count. Byte offsets from the
// block's start.
struct SurfaceGridBlock {
  uint32_t rangeCount = 0, vertexCount = 0, polygonCount = 0, rowCount = 0;
  int32_t nodeCount = 0;
  uint64_t rangeValues = 4, rangeStarts = 4, vertexCountWord = 4, vertices = 8, polygonCountWord = 8, polygons = 12,
           minimum = 12, size = 24, rowCountWord = 36, rows = 40, nodeCountWord = 40, nodes = 44, end = 44;

  // Reads the counts of the block at `block` in order. False when a table
  // would run past the end of the guest space (the counts read so far stay).
  bool Read(uint32_t block);
};

// The grid record built from a block (80 bytes; addresses point into it).
struct CourseSurfaceGrid {
  be<float> minX, minY, minZ;
  be<float> maxX, maxY, maxZ;
  be<float> sizeX, sizeY, sizeZ;
  be<uint32_t> rangeCount;
  be<uint32_t> rangeValues;
  be<uint32_t> rangeStarts;
  be<uint32_t> polygonCount;
  be<uint32_t> polygons;
  be<uint32_t> vertexCount;
  be<uint32_t> vertices;
  be<int32_t> nodeCount;  // a lookup finds nothing unless it is above 0
  be<uint32_t> nodes;
  be<uint32_t> rowCount;
  be<uint32_t> rows;
};
static_assert(offsetof(CourseSurfaceGrid, maxX) == 12);
static_assert(offsetof(CourseSurfaceGrid, sizeX) == 24);
static_assert(offsetof(CourseSurfaceGrid, rangeCount) == 36);
static_assert(offsetof(CourseSurfaceGrid, rangeValues) == 40);
static_assert(offsetof(CourseSurfaceGrid, rangeStarts) == 44);
static_assert(offsetof(CourseSurfaceGrid, polygonCount) == 48);
static_assert(offsetof(CourseSurfaceGrid, polygons) == 52);
static_assert(offsetof(CourseSurfaceGrid, vertexCount) == 56);
static_assert(offsetof(CourseSurfaceGrid, vertices) == 60);
static_assert(offsetof(CourseSurfaceGrid, nodeCount) == 64);
static_assert(offsetof(CourseSurfaceGrid, nodes) == 68);
static_assert(offsetof(CourseSurfaceGrid, rowCount) == 72);
static_assert(offsetof(CourseSurfaceGrid, rows) == 76);
static_assert(sizeof(CourseSurfaceGrid) == 80);

// A lookup's result when no polygon is found; callers test the low 16 bits.
inline constexpr int32_t kNoSurfacePolygon = -1;

// Fills the grid from the block. The block is checked once against its own
// counts (every table inside the guest space; polygon vertex indices, node
// rows, children, leaf runs and leaf polygons inside their tables; a descent
// that ends at a leaf within 100 levels). A block that fails is logged and
// its grid is left all zero, so that every lookup finds nothing.
void BuildCourseSurfaceGrid(uint32_t grid, uint32_t block);

// The eight lookups. `position` is three floats (x, y, z); `height_out` an
// f32 and `leaf_out` a word that receives the leaf node's address (0 when the
// descent ended in an empty cell); `leaf` the address of such a word.
// Each returns the polygon index, or kNoSurfacePolygon.
int32_t FindSurfacePolygon(uint32_t grid, uint32_t position);
int32_t FindSurfacePolygonHeight(uint32_t grid, uint32_t position, uint32_t height_out);
int32_t FindSurfacePolygonHeightLeaf(uint32_t grid, uint32_t position, uint32_t height_out, uint32_t leaf_out);
int32_t FindNearestSurfacePolygon(uint32_t grid, uint32_t position);
int32_t FindNearestSurfacePolygonHeight(uint32_t grid, uint32_t position, uint32_t height_out);
int32_t FindNearestSurfacePolygonHeightLeaf(uint32_t grid, uint32_t position, uint32_t height_out,
                                            uint32_t leaf_out);
// A leaf word that is not a leaf node of the grid finds nothing.
int32_t FindSurfacePolygonInLeaf(uint32_t grid, uint32_t position, uint32_t leaf);
int32_t FindNearestSurfacePolygonInLeaf(uint32_t grid, uint32_t position, uint32_t leaf);

// Whether the polygon holds the position in the plane (an index that is not a
// polygon of the grid holds nothing).
bool IsInsideSurfacePolygon(uint32_t grid, uint32_t position, uint32_t polygon_index);
// The surface height under the position; `polygon` is the polygon record's
// address.
float GetSurfacePolygonHeight(uint32_t grid, uint32_t position, uint32_t polygon);
// Writes the unit surface normal under the position (the up vector for an
// index that is not a polygon of the grid); returns normal_out.
uint32_t GetSurfacePolygonNormal(uint32_t normal_out, uint32_t grid, uint32_t position, uint32_t polygon_index);
// The cross line through the position of the quadrilateral A0..A3 (four
// points of three floats at `corners`): writes Q1 on the edge from A2 to A1,
// then Q2 on the edge from A3 to A0 (six floats at `points_out`), and stops
// early, writing nothing more, where a denominator is zero.
void CrossQuadThroughPoint(uint32_t position, uint32_t corners, uint32_t points_out);

}  // namespace game
