// Course surface grid lookups: the descent to a leaf, the leaf scan, and the
// polygon geometry (inside test, height, normal, quadrilateral cross line).
// The grid's block was checked when the grid was built, so the lookups follow
// its indices without checking them again.

#include <algorithm>

#include "course_internal.h"
#include "game/car_classes/car_classes.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace course_internal;

namespace {

// Equal to the bound the builder checks, so in a grid it accepted the descent ends on a leaf or an
// empty cell before the steps run out.
constexpr int kMaxDescentSteps = 100;

Vec3 LoadVec3(uint32_t address) {
  const SurfaceVertex& v = *GuestRef<SurfaceVertex>(address);
  return {v.x, v.y, v.z};
}
void StoreVec3(uint32_t address, const Vec3& v) {
  SurfaceVertex& out = *GuestRef<SurfaceVertex>(address);
  out.x = v.x;
  out.y = v.y;
  out.z = v.z;
}

// cross(u, v) = u.x v.z - u.z v.x in the plane.
float PlaneCross(float ux, float uz, float vx, float vz) { return Fused(ux, vz, -(uz * vx)); }

// The grid fields a lookup reads.
struct GridView {
  // Copies the fields once; a view does not follow a grid that is rebuilt after it was made.
  explicit GridView(uint32_t grid) : GridView(*GuestRef<CourseSurfaceGrid>(grid)) {}
  explicit GridView(const CourseSurfaceGrid& g)
      : minX(g.minX), minZ(g.minZ), maxX(g.maxX), maxZ(g.maxZ), sizeX(g.sizeX), sizeZ(g.sizeZ),
        nodeCount(g.nodeCount), polygonCount(g.polygonCount), nodes(g.nodes), rows(g.rows),
        polygons(g.polygons), vertices(g.vertices) {}
  const SurfaceGridNode& Node(uint32_t address) const { return *GuestRef<SurfaceGridNode>(address); }
  uint32_t NodeAddress(uint32_t index) const { return nodes + 6 * index; }
  // The same rule as the builder's Child: k = 0 is the base and has no entry, and k above 16 reads
  // on into the next row.
  uint16_t Offset(const SurfaceGridNode& node, uint32_t k) const {
    return k == 0 ? 0 : Load<uint16_t>(rows + 32 * uint32_t(node.row) + 2 * (k - 1));
  }
  uint32_t Polygon(uint32_t index) const { return polygons + 24 * index; }
  Vec3 Vertex(uint16_t index) const { return LoadVec3(vertices + 12 * uint32_t(index)); }

  float minX, minZ, maxX, maxZ, sizeX, sizeZ;
  int32_t nodeCount;
  uint32_t polygonCount, nodes, rows, polygons, vertices;
};

// The first two differ for FromRoot: an empty cell stores 0 as the leaf, while a position outside
// the grid leaves the caller's leaf word as it was.
enum class Reached { kNothing, kEmptyCell, kLeaf };
struct Descent {
  Reached reached = Reached::kNothing;
  uint32_t node = 0;
};

Descent Descend(const GridView& g, float x, float z) {
  if (g.nodeCount <= 0) return {};
  // All four borders belong to the grid, which is why a position can fall on the far edge of the
  // last cell.
  if (g.maxX < x || g.minX > x || g.maxZ < z || g.minZ > z) return {};
  const CourseConstants& k = Constants();
  const float factor = k.gridCellFactor;
  uint32_t node = g.NodeAddress(uint32_t(g.nodeCount - 1));
  float originX = g.minX, originZ = g.minZ;
  float cellX = g.sizeX, cellZ = g.sizeZ;
  // A root that is itself a leaf skips the loop and is returned directly.
  for (int step = 0; step < kMaxDescentSteps && g.Node(node).kind != 0; ++step) {
    const SurfaceGridNode& n = g.Node(node);
    // The cell size shrinks before it is used, so it is the size of this node's children, while
    // the origin is still the node's own corner.
    cellX = cellX * factor;
    cellZ = cellZ * factor;
    // A position on a cell's far edge gives 4; it belongs to the last cell.
    const int32_t ix = std::clamp(TruncateToWord((x - originX) / cellX), 0, 3);
    const int32_t iz = std::clamp(TruncateToWord((z - originZ) / cellZ), 0, 3);
    // Moves the origin to the chosen cell's near corner for the next level. With origin 0, cell
    // size 10 and x = 25, ix is 2 and the new origin is 20.
    originX = Fused(float(ix), cellX, originX);
    originZ = Fused(float(iz), cellZ, originZ);
    // Cells run along x first: ix = 2 and iz = 1 make cell 6, whose offset is entry 5 of the row.
    const uint16_t child = uint16_t(n.base + g.Offset(n, uint32_t(ix + 4 * iz)));
    if (child & 0x8000) return {Reached::kEmptyCell, 0};
    node = g.NodeAddress(child);
  }
  return {Reached::kLeaf, node};
}

bool InsidePolygon(const GridView& g, uint32_t polygon_index, float x, float z) {
  const SurfacePolygon& p = *GuestRef<SurfacePolygon>(g.Polygon(polygon_index));
  // The box is tested without the tolerance, so the tolerance below cannot admit a position
  // outside the box.
  if (x > p.maxX || p.minX > x || z > p.maxZ || p.minZ > z) return false;
  const int count = p.vertex[3] == kTriangleMarker ? 3 : 4;
  const float tolerance = Constants().edgeTolerance;
  for (int i = 0; i < count; ++i) {
    const Vec3 a = g.Vertex(p.vertex[i]);
    // The modulo closes the outline, joining the last vertex to the first.
    const Vec3 b = g.Vertex(p.vertex[(i + 1) % count]);
    const float dx = b.x - a.x, dz = b.z - a.z;
    // The signed distance from the edge's line, positive outside. For the edge (0, 0) to (4, 0) in
    // x and z, the position (1, -0.5) gives 2 / 4 = 0.5. The vertices must therefore run from +x
    // towards +z. Two equal vertices give 0 / 0, which fails the comparison, so that edge excludes
    // nothing.
    const float d = PlaneCross(x - a.x, z - a.z, dx, dz) / std::sqrt(Fused(dx, dx, dz * dz));
    if (d > tolerance) return false;
  }
  return true;
}

// Writes Q1 and then Q2 of the quadrilateral's cross line through (x, z);
// returns how many it wrote.
int CrossQuad(float x, float z, const Vec3 (&a)[4], Vec3 (&q)[2]) {
  const CourseConstants& k = Constants();
  const float zero = k.zero;
  float lx, lz, ex, ez;
  const float w = PlaneCross(a[1].x - a[0].x, a[1].z - a[0].z, a[3].x - a[2].x, a[3].z - a[2].z);
  // With A0A1 and A2A3 nearly parallel their meeting point is too far off or does not exist, so
  // the line through the position takes the direction of A0A1 instead.
  if (Magnitude(w, zero) < k.parallelThreshold) {
    lx = x, lz = z;
    ex = a[0].x - a[1].x, ez = a[0].z - a[1].z;
  } else {
    // The fraction along A2 to A3 at which the lines of the two edges meet; (lx, lz) is that
    // point, and the cross line runs from it through the position.
    const float s = PlaneCross(a[1].x - a[0].x, a[1].z - a[0].z, a[1].x - a[2].x, a[1].z - a[2].z) / w;
    lx = Fused(s, a[3].x - a[2].x, a[2].x);
    lz = Fused(s, a[3].z - a[2].z, a[2].z);
    ex = x - lx, ez = z - lz;
  }
  auto on_edge = [&](const Vec3& from, const Vec3& to, Vec3& out) {
    const float denominator = PlaneCross(to.x - from.x, to.z - from.z, ex, ez);
    if (denominator == zero) return false;
    // The fraction along the edge where the cross line meets it. It is not clamped, so a position
    // outside the quadrilateral can give a point beyond the edge's ends. For A0 to A3 at (0, 0),
    // (4, 0), (4, 4), (0, 4) and position (1, 3), both fractions are 0.25 and the points are (4,
    // 3) and (0, 3).
    const float u = PlaneCross(lx - from.x, lz - from.z, ex, ez) / denominator;
    out = {Fused(u, to.x - from.x, from.x), Fused(u, to.y - from.y, from.y), Fused(u, to.z - from.z, from.z)};
    return true;
  };
  if (!on_edge(a[2], a[1], q[0])) return 0;
  if (!on_edge(a[3], a[0], q[1])) return 1;
  return 2;
}

// The quadrilateral cross line's points. Where the line cannot be built
// (the position at the meeting point of two edge lines), the points stay at
// the starts of their edges, A2 and A3.
void QuadCrossPoints(float x, float z, const Vec3 (&a)[4], Vec3 (&q)[2]) {
  // Set first because CrossQuad leaves a point it cannot build untouched.
  q[0] = a[2];
  q[1] = a[3];
  CrossQuad(x, z, a, q);
}

struct PolygonVertices {
  bool triangle;
  Vec3 p[4];
};
// Takes the record's address, not its index. For a triangle p[3] is not loaded and must not be
// used.
PolygonVertices VerticesOf(const GridView& g, uint32_t polygon) {
  const SurfacePolygon& record = *GuestRef<SurfacePolygon>(polygon);
  PolygonVertices v{record.vertex[3] == kTriangleMarker, {}};
  for (int i = 0; i < (v.triangle ? 3 : 4); ++i) v.p[i] = g.Vertex(record.vertex[i]);
  return v;
}

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

float PolygonHeight(const GridView& g, uint32_t polygon, float x, float y, float z) {
  const PolygonVertices v = VerticesOf(g, polygon);
  if (v.triangle) {
    const Vec3 n = UnitCross(Sub(v.p[2], v.p[1]), Sub(v.p[1], v.p[0]));
    float s = n.x * (x - v.p[0].x);
    s = Fused(n.y, y - v.p[0].y, s);
    s = Fused(n.z, z - v.p[0].z, s);
    // s is the distance from the plane along the normal, and dividing by n.y makes it vertical.
    // For a flat triangle at height 2 and y = 5, s is 3 and the result is 2. The given y thus
    // cancels out, apart from rounding.
    return y - s / n.y;
  }
  // Turned by one corner, so the cross line ends on the edges p3 to p2 and p0 to p1.
  const Vec3 corners[4] = {v.p[1], v.p[2], v.p[3], v.p[0]};
  Vec3 q[2];
  QuadCrossPoints(x, z, corners, q);
  const float zero = Constants().zero;
  // Interpolates along the axis on which the two points lie further apart, so a line running along
  // z is not divided by an x difference near zero.
  const float t = Magnitude(q[0].z - q[1].z, zero) < Magnitude(q[0].x - q[1].x, zero)
                      ? (x - q[0].x) / (q[1].x - q[0].x)
                      : (z - q[0].z) / (q[1].z - q[0].z);
  return Fused(t, q[1].y - q[0].y, q[0].y);
}

// The leaf's polygons in order; returns the one taken, or kNoSurfacePolygon.
int32_t ScanLeaf(const GridView& g, uint32_t leaf, float x, float y, float z, bool pick_nearest, float* height) {
  const SurfaceGridNode& node = g.Node(leaf);
  const int32_t count = node.count;
  const CourseConstants& k = Constants();
  // Also a limit: in nearest mode a surface whose gap is not below this value is not taken.
  float best_gap = k.initialHeightGap;
  int32_t best = kNoSurfacePolygon;
  for (int32_t j = 0; j < count; ++j) {
    const uint16_t index = uint16_t(node.base + g.Offset(node, uint32_t(j)));
    if (!InsidePolygon(g, index, x, z)) continue;
    // Without nearest mode the leaf's order decides and y plays no part in the choice.
    if (!pick_nearest) {
      if (height) *height = PolygonHeight(g, g.Polygon(index), x, y, z);
      return index;
    }
    const float h = PolygonHeight(g, g.Polygon(index), x, y, z);
    const float gap = Magnitude(h - y, k.zero);
    // Strict, so of two surfaces with equal gaps the earlier in the leaf stays.
    if (gap < best_gap) {
      best_gap = gap;
      best = index;
      if (height) *height = h;
    }
  }
  return best;
}


// A lookup from the root through the guest interface.
int32_t FromRoot(uint32_t grid, uint32_t position, bool pick_nearest, uint32_t height_out, uint32_t leaf_out) {
  const GridView g(grid);
  const Vec3 p = LoadVec3(position);
  const Descent d = Descend(g, p.x, p.z);
  if (d.reached == Reached::kNothing) return kNoSurfacePolygon;
  if (leaf_out) Store<uint32_t>(leaf_out, d.node);
  if (d.reached == Reached::kEmptyCell) return kNoSurfacePolygon;
  // Set by ScanLeaf only when it returns a polygon, so it may be read only after that test.
  float height;
  const int32_t found = ScanLeaf(g, d.node, p.x, p.y, p.z, pick_nearest, &height);
  if (found != kNoSurfacePolygon && height_out) Store<float>(height_out, height);
  return found;
}

// A lookup in a stored leaf. A word that is not a leaf of the grid finds
// nothing: a word kept from an earlier grid can name an interior node, whose
// count and offsets were never checked as a leaf's.
int32_t InLeaf(uint32_t grid, uint32_t position, uint32_t leaf, bool pick_nearest) {
  const GridView g(grid);
  // The argument is the address of a word that holds the node's address, as the leaf_out lookups
  // store it.
  const uint32_t node = Load<uint32_t>(leaf);
  // Unsigned on purpose of the range test: a word below the node table, such as the 0 of an empty
  // cell, wraps to a large offset and is turned down by the index test.
  const uint32_t offset = node - g.nodes;
  // The kind is read last, once the word is known to name a node inside the table.
  if (g.nodeCount <= 0 || offset % 6 != 0 || offset / 6 >= uint32_t(g.nodeCount) || g.Node(node).kind != 0) {
    return kNoSurfacePolygon;
  }
  const Vec3 p = LoadVec3(position);
  return ScanLeaf(g, node, p.x, p.y, p.z, pick_nearest, nullptr);
}

}  // namespace

namespace course_internal {

Vec3 UnitCross(const Vec3& a, const Vec3& b) {
  GuestStackFrame frame;
  // Three 16-byte slots: a, b and the product, which is normalized in place.
  const uint32_t locals = frame.Allocate(48);
  StoreVec3(locals, a);
  StoreVec3(locals + 16, b);
  CrossProduct3(locals + 32, locals, locals + 16);
  NormalizeVector3Into(locals + 32, locals + 32);
  return LoadVec3(locals + 32);
}

// The height may be null, and it is left unchanged when no polygon is found.
int32_t FindPolygonFromRoot(uint32_t grid, float x, float y, float z, bool pick_nearest, float* height) {
  const GridView g(grid);
  const Descent d = Descend(g, x, z);
  if (d.reached != Reached::kLeaf) return kNoSurfacePolygon;
  return ScanLeaf(g, d.node, x, y, z, pick_nearest, height);
}

Vec3 PolygonNormal(uint32_t grid, float x, float z, uint32_t polygon_index) {
  const GridView g(grid);
  const CourseConstants& k = Constants();
  // An index past the table, as from a failed lookup, gives a normal along y.
  if (polygon_index >= g.polygonCount) return {k.zero, k.unit, k.zero};
  const PolygonVertices v = VerticesOf(g, g.Polygon(polygon_index));
  // The operand order makes the normal point up for vertices in the order InsidePolygon expects.
  if (v.triangle) return UnitCross(Sub(v.p[2], v.p[1]), Sub(v.p[1], v.p[0]));
  Vec3 first[2], second[2];
  // Each call gives a line lying in the surface, one for each pair of opposite edges; their
  // directions at (x, z) span the surface there, so the normal varies across a twisted
  // quadrilateral.
  QuadCrossPoints(x, z, {v.p[0], v.p[1], v.p[2], v.p[3]}, first);
  QuadCrossPoints(x, z, {v.p[1], v.p[2], v.p[3], v.p[0]}, second);
  return UnitCross(Sub(second[1], second[0]), Sub(first[1], first[0]));
}

}  // namespace course_internal

int32_t FindSurfacePolygon(uint32_t grid, uint32_t position) { return FromRoot(grid, position, false, 0, 0); }
int32_t FindSurfacePolygonHeight(uint32_t grid, uint32_t position, uint32_t height_out) {
  return FromRoot(grid, position, false, height_out, 0);
}
// The word stored at leaf_out can be handed back to the InLeaf lookups to skip the descent.
int32_t FindSurfacePolygonHeightLeaf(uint32_t grid, uint32_t position, uint32_t height_out, uint32_t leaf_out) {
  return FromRoot(grid, position, false, height_out, leaf_out);
}
int32_t FindNearestSurfacePolygon(uint32_t grid, uint32_t position) { return FromRoot(grid, position, true, 0, 0); }
int32_t FindNearestSurfacePolygonHeight(uint32_t grid, uint32_t position, uint32_t height_out) {
  return FromRoot(grid, position, true, height_out, 0);
}
int32_t FindNearestSurfacePolygonHeightLeaf(uint32_t grid, uint32_t position, uint32_t height_out,
                                            uint32_t leaf_out) {
  return FromRoot(grid, position, true, height_out, leaf_out);
}
// Searches just the stored leaf and does not go back to the root, so a position that has moved to
// another leaf can find nothing.
int32_t FindSurfacePolygonInLeaf(uint32_t grid, uint32_t position, uint32_t leaf) {
  return InLeaf(grid, position, leaf, false);
}
int32_t FindNearestSurfacePolygonInLeaf(uint32_t grid, uint32_t position, uint32_t leaf) {
  return InLeaf(grid, position, leaf, true);
}

bool IsInsideSurfacePolygon(uint32_t grid, uint32_t position, uint32_t polygon_index) {
  const GridView g(grid);
  // Needed here because InsidePolygon indexes the table without a bound.
  if (polygon_index >= g.polygonCount) return false;
  const Vec3 p = LoadVec3(position);
  return InsidePolygon(g, polygon_index, p.x, p.z);
}

// The polygon is a record's address in this grid, unlike the index the other calls take. Whether
// the position lies inside it is not tested.
float GetSurfacePolygonHeight(uint32_t grid, uint32_t position, uint32_t polygon) {
  const Vec3 p = LoadVec3(position);
  return PolygonHeight(GridView(grid), polygon, p.x, p.y, p.z);
}

uint32_t GetSurfacePolygonNormal(uint32_t normal_out, uint32_t grid, uint32_t position, uint32_t polygon_index) {
  // The position is read before the normal is written, so both may share one address.
  const Vec3 p = LoadVec3(position);
  StoreVec3(normal_out, PolygonNormal(grid, p.x, p.z, polygon_index));
  return normal_out;
}

// The corners are packed 12 bytes apart. A point that cannot be built is not stored, so its place
// in points_out keeps what it held.
void CrossQuadThroughPoint(uint32_t position, uint32_t corners, uint32_t points_out) {
  const Vec3 p = LoadVec3(position);
  const Vec3 a[4] = {LoadVec3(corners), LoadVec3(corners + 12), LoadVec3(corners + 24), LoadVec3(corners + 36)};
  Vec3 q[2];
  const int written = CrossQuad(p.x, p.z, a, q);
  for (int i = 0; i < written; ++i) StoreVec3(points_out + 12 * uint32_t(i), q[i]);
}

}  // namespace game
