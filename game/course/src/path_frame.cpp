// The path frame of a plane point: its course position between the two path
// points that bracket it, and its lateral offset from the line between them.

#include <bit>

#include "course_internal.h"
#include "game/math/math.h"

namespace game {

using namespace course_internal;

namespace {

float HeadingOf(const PointValue& p) {
  return WrapAngleValue(float(p.heading) * Constants().headingScale);
}

// How far (x, z) lies ahead of the point along its heading.
float OffsetAlong(const PointValue& p, float x, float z) {
  const uint32_t h = std::bit_cast<uint32_t>(HeadingOf(p));
  return Fused(x - p.x, SinAnyAngle(h), (z - p.z) * CosAnyAngle(h));
}

}  // namespace

namespace course_internal {

int32_t LastPassedPathPoint(uint32_t points, int32_t n, int32_t start, float x, float z) {
  const float zero = Constants().zero;
  auto passed = [&](int32_t i) { return OffsetAlong(PointAt(points, i), x, z) < zero; };
  // Halving steps of 4, 2 and 1 from the start; then the last one passed.
  int32_t i = WrapIndex(start, n);
  for (int32_t step : {4, 2, 1}) i = WrapIndex(AddIndex(i, passed(i) ? step : -step), n);
  return passed(i) ? i : WrapIndex(AddIndex(i, -1), n);
}

}  // namespace course_internal

float OffsetAlongPathHeading(uint32_t point, uint32_t plane_point) {
  return OffsetAlong(PointAt(point, 0), Load<float>(plane_point), Load<float>(plane_point + 4));
}

void EvaluatePathFrame(uint32_t path, float x, float z, int32_t start, uint32_t lateral_out,
                       uint32_t position_out) {
  const CourseConstants& k = Constants();
  const float zero = k.zero;
  const uint32_t points = GuestRef<PathObject>(path)->points;
  const int32_t n = *CourseLoopCount;
  const int32_t first = LastPassedPathPoint(points, n, start, x, z);
  const PointValue a = PointAt(points, first);
  const PointValue b = PointAt(points, WrapIndex(AddIndex(first, 1), n));

  const float sigma = WrapAngleValue(ArcTan2NoZeroTest(a.x - b.x, a.z - b.z));
  const float sn = SinWrapped(sigma), cs = CosWrapped(sigma);
  const float lateral = Fused(x - a.x, cs, -((z - a.z) * sn));
  const float ea = TanAnyAngle(WrapAngleValue(sigma - HeadingOf(a))) * lateral;
  const float gb = TanAnyAngle(WrapAngleValue(sigma - HeadingOf(b)));
  const float numerator = Fused(a.x - x, sn, (a.z - z) * cs) + ea;
  const float denominator = Fused(-gb, lateral, Fused(a.x - b.x, sn, (a.z - b.z) * cs) + ea);
  float t = numerator / denominator;
  const float one = k.unit;
  if (t > one) {
    t = one;
  } else if (t < zero) {
    t = zero;
  }
  Store<float>(position_out, float(first) + t);
  Store<float>(lateral_out, k.lateralScale * lateral);
}

}  // namespace game
