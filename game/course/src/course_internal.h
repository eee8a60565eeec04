// What the course sources share: the console's float conversion, index
// wraps, plane vectors on the host, and the grid lookups on host values.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/course/surface_grid.h"
#include "game/support/float_words.h"

namespace game::course_internal {

inline float Fused(float a, float b, float c) { return std::fma(a, b, c); }
// |v| as the game takes it: negated when below the zero constant.
inline float Magnitude(float v, float zero) { return v < zero ? -v : v; }

// Guest 32-bit index arithmetic.
inline int32_t AddIndex(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// An index brought into [0, n); 0 when n is below 1.
inline int32_t WrapIndex(int32_t index, int32_t n) {
  if (n < 1) return 0;
  int32_t r = index % n;
  return r < 0 ? r + n : r;
}

inline const CourseConstants& Constants() { return *kCourseConstants; }

// The point array and profile table of a line (selector 0: line 0).
struct Line {
  uint32_t points;
  uint32_t profileTable;
};
inline Line LineOf(uint32_t path, int32_t line) {
  const PathObject& p = *GuestRef<PathObject>(path);
  return line == 0 ? Line{p.points, p.profileTable} : Line{p.points1, p.profileTable1};
}
// The fields of a path point that the course routines read. The point
// array's address comes from the course data and is read one scalar at a
// time, wherever it lies.
struct PointValue {
  float x, z, height;
  int16_t heading;
  uint16_t profileRow;
};
inline PointValue PointAt(uint32_t points, int32_t index) {
  const uint32_t a = points + uint32_t(index) * kPathPointSize;
  return {Load<float>(a + offsetof(PathPoint, x)), Load<float>(a + offsetof(PathPoint, z)),
          Load<float>(a + offsetof(PathPoint, height)), Load<int16_t>(a + offsetof(PathPoint, heading)),
          Load<uint16_t>(a + offsetof(PathPoint, profileRow))};
}
inline uint32_t PointAddress(uint32_t points, int32_t index) { return points + uint32_t(index) * kPathPointSize; }
// Profile entry `column` of a point's row, as a float.
inline float ProfileEntry(uint32_t table, const PointValue& point, int32_t column) {
  return float(Load<int16_t>(CourseProfileTable::Row(table, point.profileRow) + 2 * uint32_t(column)));
}

// The road attributes of a path point.
struct PointEdges {
  int16_t heading;
  int16_t upperWidth, lowerWidth;
  int8_t upperKind, lowerKind;
};
inline PointEdges EdgesAt(uint32_t points, int32_t index) {
  const uint32_t a = PointAddress(points, index);
  return {Load<int16_t>(a + offsetof(PathPoint, heading)), Load<int16_t>(a + offsetof(PathPoint, upperWidth)),
          Load<int16_t>(a + offsetof(PathPoint, lowerWidth)), Load<int8_t>(a + offsetof(PathPoint, upperKind)),
          Load<int8_t>(a + offsetof(PathPoint, lowerKind))};
}

// The surface grids of CourseLine's line `line` (0: line 0, else line 1).
inline uint32_t CourseGridA(int32_t line) {
  return CourseLine.address() + uint32_t(line == 0 ? offsetof(PathObject, gridA) : offsetof(PathObject, gridA1));
}
inline uint32_t CourseGridB(int32_t line) {
  return CourseLine.address() + uint32_t(line == 0 ? offsetof(PathObject, gridB) : offsetof(PathObject, gridB1));
}

// The last point of the loop of n points at `points` that the plane point
// (x, z) has passed (lies ahead of along the point's heading), searched
// within eight of `start` by halving steps: a point from start - 8 to
// start + 7, wrapped onto the loop.
int32_t LastPassedPathPoint(uint32_t points, int32_t n, int32_t start, float x, float z);

struct Vec3 {
  float x, y, z;
};

// NormalizeVector3Into(CrossProduct3(a, b)), through locals on the guest stack.
Vec3 UnitCross(const Vec3& a, const Vec3& b);

// The grid lookups on host values: `pick_nearest` takes the polygon nearest
// in height to y, else the first holding one. `height` receives the height of
// the polygon found; nothing is written when none is found.
int32_t FindPolygonFromRoot(uint32_t grid, float x, float y, float z, bool pick_nearest, float* height);
// The unit normal of a polygon of the grid under (x, z); the up vector for an
// index that is not a polygon of the grid.
Vec3 PolygonNormal(uint32_t grid, float x, float z, uint32_t polygon_index);

}  // namespace game::course_internal
