// Course surface queries: the height (and normal) of a line's surface under a
// plane position, from grid A or else grid B, with fall-backs; and the path
// point nearest a position within a window.

#include "course_internal.h"

namespace game {

using namespace course_internal;

namespace {

// The height is meaningful only when grid is not 0; callers test grid, not the polygon.
struct SurfaceHit {
  uint32_t grid = 0;  // 0: neither grid has a polygon under the position
  int32_t polygon = kNoSurfacePolygon;
  float height = 0.0f;
};

SurfaceHit FindOnLine(uint32_t path, float x, float y, float z, int32_t line, bool by_mode) {
  const uint32_t grid_a = path + uint32_t(line == 0 ? offsetof(PathObject, gridA) : offsetof(PathObject, gridA1));
  const uint32_t grid_b = path + uint32_t(line == 0 ? offsetof(PathObject, gridB) : offsetof(PathObject, gridB1));
  // The nearest surface is sought only when the caller allows it and the path's mode is 1;
  // otherwise the first polygon in the leaf wins.
  const bool nearest = by_mode && GuestRef<PathObject>(path)->lineMode == 1;
  SurfaceHit hit;
  // Grid B is searched only when A has nothing, so a polygon in A wins even if one in B is nearer
  // to y.
  for (uint32_t grid : {grid_a, grid_b}) {
    const int32_t polygon = FindPolygonFromRoot(grid, x, y, z, nearest, &hit.height);
    // Only the low 16 bits are compared, so index 0xFFFF counts as no polygon too.
    if ((polygon & 0xFFFF) != 0xFFFF) {
      hit.grid = grid;
      hit.polygon = polygon;
      return hit;
    }
  }
  return hit;
}

void StoreHitNormal(uint32_t normal_out, const SurfaceHit& hit, float x, float z) {
  const CourseConstants& k = Constants();
  // Without a hit the normal points along y, so normal_out is written in either case.
  const Vec3 n = hit.grid != 0 ? PolygonNormal(hit.grid, x, z, uint32_t(hit.polygon)) : Vec3{k.zero, k.unit, k.zero};
  Store<float>(normal_out, n.x);
  Store<float>(normal_out + 4, n.y);
  Store<float>(normal_out + 8, n.z);
}

}  // namespace

float GetCourseHeightAt(uint32_t path, float x, float z, int32_t line) {
  const float zero = Constants().zero;
  // No height is given, so zero stands in for y; with the mode ignored it does not affect which
  // polygon is chosen.
  const SurfaceHit hit = FindOnLine(path, x, zero, z, line, false);
  return hit.grid != 0 ? hit.height : zero;
}

float LocateOnCourseSurface(uint32_t path, float x, float z, uint32_t normal_out, int32_t line) {
  const float zero = Constants().zero;
  const SurfaceHit hit = FindOnLine(path, x, zero, z, line, false);
  StoreHitNormal(normal_out, hit, x, z);
  return hit.grid != 0 ? hit.height : zero;
}

float CourseSurfaceQueryOnLines(uint32_t path, float x, float y, float z, int32_t line) {
  const SurfaceHit hit = FindOnLine(path, x, y, z, line, true);
  // Falls back to the caller's own y, not to zero as the queries without a y do.
  return hit.grid != 0 ? hit.height : y;
}

float CourseSurfaceQueryB(uint32_t path, float x, float y, float z, uint32_t normal_out, int32_t line) {
  const SurfaceHit hit = FindOnLine(path, x, y, z, line, true);
  StoreHitNormal(normal_out, hit, x, z);
  return hit.grid != 0 ? hit.height : y;
}

int32_t FindNearestPathPointInWindow(uint32_t path, int32_t start, float px, float pz, int32_t minimum) {
  const PathObject& p = *GuestRef<PathObject>(path);
  const int32_t n = p.loopCount;
  const CourseConstants& k = Constants();
  const float zero = k.zero;
  float best = k.initialPointDistance;
  int32_t result = start;
  // Looks at 101 indices centred on start; a nearer point outside this window is not seen.
  for (int32_t i = -50; i <= 50; ++i) {
    const int32_t index = WrapIndex(AddIndex(start, i), n);
    // Compares the wrapped index. If every index is below the minimum, start is returned as it was
    // given.
    if (index < minimum) continue;
    const PointValue point = PointAt(p.points, index);
    const float dx = point.x - px, dz = point.z - pz;
    const float d = Fused(dz, dz, dx * dx);
    // A negative best accepts the first point whatever its distance. Distances are squared, which
    // keeps their order without a root, and of equal ones the first met stays.
    if (best < zero || d < best) {
      best = d;
      result = index;
    }
  }
  return result;
}

}  // namespace game
