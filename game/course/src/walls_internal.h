// What the wall routines share: plane vectors, turns, the side test, the
// marker lines and the reads of a hit's points.
#pragma once

#include <cmath>
#include <cstdint>

#include "course_internal.h"
#include "game/course/area_map.h"
#include "game/car_classes/car_classes.h"
#include "game/math/math.h"

namespace game::walls_internal {

using course_internal::Constants;
using course_internal::Fused;

struct Vec2 {
  float x, z;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.z + b.z}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.z - b.z}; }
inline Vec2 operator*(float s, Vec2 v) { return {s * v.x, s * v.z}; }
inline bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.z == b.z; }
// a + s v, each component one fused multiply-add.
inline Vec2 AddScaled(Vec2 a, float s, Vec2 v) { return {Fused(s, v.x, a.x), Fused(s, v.z, a.z)}; }

inline float Length(Vec2 v) { return std::sqrt(Fused(v.z, v.z, v.x * v.x)); }
// v scaled to unit length; a zero v gives values that are not numbers.
inline Vec2 Unit(Vec2 v) {
  NormalizeVector2Value(v.x, v.z);
  return v;
}
// The angle of v: (cos, sin) of it point along v; 0 for a zero v.
inline float AngleOf(Vec2 v) { return ArcTan2(v.z, v.x); }

// AngleTurn on the course's pairs.
class Turn {
 public:
  explicit Turn(float angle) : turn_(angle) {}
  Vec2 operator()(Vec2 p) const {
    turn_.Apply(p.x, p.z);
    return p;
  }

 private:
  AngleTurn turn_;
};

// u.x v.z - u.z v.x: positive when v lies to the left of u.
inline float CrossZ(Vec2 u, Vec2 v) { return Fused(u.x, v.z, -(u.z * v.x)); }
// Which side of the line a -> b the point q lies on: positive on the left.
inline float Side(Vec2 q, Vec2 a, Vec2 b) { return CrossZ(b - a, q - a); }
// Whether a -> b and c -> d cross: neither pair lies strictly on one side of
// the other's line.
inline bool Cross(Vec2 a, Vec2 b, Vec2 c, Vec2 d, float zero) {
  return !(Side(a, c, d) * Side(b, c, d) > zero) && !(Side(c, a, b) * Side(d, a, b) > zero);
}

// A segment along one of the marker lines, which flagged owners ignore.
inline bool IsMarkerLine(Vec2 p0, Vec2 p1) {
  if (p0.z != p1.z) return false;
  for (const auto& line : Constants().markerLines) {
    if (p0.z == float(line)) return true;
  }
  return false;
}

// Point k of a hit's point run: 0 the hit's first point, 1 its second, -1
// the point before and 2 the point after. Plain guest reads: the course data
// keeps the neighbours of each segment.
inline Vec2 HitPoint(uint32_t hit, int32_t k) {
  const uint32_t at = hit + uint32_t(8 * k);
  return {Load<float>(at), Load<float>(at + 4)};
}
// A list's hit count, bounded to the list's room (a larger count is logged
// once per process, a negative one taken as none).
int32_t HitCount(uint32_t list);
// Hit i of a list.
inline uint32_t HitAt(uint32_t list, int32_t i) {
  return Load<uint32_t>(list + offsetof(AreaHitList, hits) + 4 * uint32_t(i));
}

}  // namespace game::walls_internal
