// Path position queries: wraps onto the loop, point reads, nearest points,
// sampled and interpolated points along a line, sections and the course
// vector ahead. Every point index is brought onto the loop before its point
// is read, so that values out of range (a truncated infinity or NaN) read
// only the point array.

#include <algorithm>
#include <bit>

#include "course_internal.h"
#include "game/course/course_wrap.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace course_internal;

namespace {

int32_t LoopCountOf(uint32_t path) { return GuestRef<PathObject>(path)->loopCount; }

float PlaneDistanceSquared(const PointValue& p, float x, float z) {
  const float dx = p.x - x, dz = p.z - z;
  return Fused(dz, dz, dx * dx);
}

// The window scan of the two nearest-point searches: `distance` measures a
// point. A window longer than the loop meets every point again with the same
// distance, which never beats the best, so the scan stops after one lap.
template <typename Distance>
int32_t ScanWindow(uint32_t path, int32_t first, int32_t last, Distance distance) {
  const int32_t n = LoopCountOf(path);
  if (first > last) last = AddIndex(last, n);
  const int64_t length = int64_t(last) - int64_t(first) + 1;
  if (length <= 0) return -1;
  const int64_t steps = std::min<int64_t>(length, std::max(n, 1));
  const CourseConstants& k = Constants();
  const float zero = k.zero;
  float best = k.noBestDistance;
  int32_t result = -1;
  const uint32_t points = GuestRef<PathObject>(path)->points;
  for (int64_t i = 0; i < steps; ++i) {
    const int32_t index = WrapIndex(int32_t(int64_t(first) + i), n);
    const float d = distance(PointAt(points, index));
    if (best < zero || d < best) {
      best = d;
      result = index;
    }
  }
  return result;
}

struct LinePoint {
  float x, height, z;
};
// The point a fraction f of the way from p to q.
LinePoint Between(const PointValue& p, const PointValue& q, float f) {
  return {Fused(q.x - p.x, f, p.x), Fused(q.height - p.height, f, p.height), Fused(q.z - p.z, f, p.z)};
}
// Points i and the next of a line, with the next after N - 1 being 0
// (CourseLoopCount as the loop).
struct PointPair {
  PointValue p, q;
};
PointPair PairAt(uint32_t points, int32_t i) {
  const int32_t n = *CourseLoopCount;
  i = WrapIndex(i, n);
  const int32_t next = AddIndex(i, 1);
  return {PointAt(points, i), PointAt(points, next < n ? next : 0)};
}

LinePoint CourseLinePointAt(float distance) {
  const int32_t i = TruncateToWord(distance);
  const float f = distance - float(i);
  const PointPair pair = PairAt(CourseLine->points, i);
  return Between(pair.p, pair.q, f);
}

}  // namespace

int32_t WrapPathPointIndex(uint32_t path, int32_t index) { return WrapIndex(index, LoopCountOf(path)); }

float WrapPathPosition(uint32_t path, float position) {
  const float n = float(LoopCountOf(path));
  const float zero = Constants().zero;
  if (!(n > zero)) return position;
  return WrapHalfOpen(position, zero, n, n);
}

float PathDeltaWrapped(uint32_t path, float a, float b) {
  const float n = float(LoopCountOf(path));
  const float h = Constants().half * n;
  const float d = a - b;
  if (!(n > 0.0f)) return -h;
  return WrapClosed(d, -h, h, n);
}

float WrapCourseDistanceValue(float distance) {
  const float length = *CourseLoopLength;
  const float zero = Constants().zero;
  if (!(length > 0.0f)) return zero;
  return WrapHalfOpen(distance, zero, length, length);
}

void WrapCourseDistance(uint32_t out, uint32_t in) { Store<float>(out, WrapCourseDistanceValue(Load<float>(in))); }

float GetPathPointHeading(uint32_t path, int32_t index) {
  const PathObject& p = *GuestRef<PathObject>(path);
  return float(PointAt(p.points, WrapIndex(index, p.loopCount)).heading) * Constants().headingScale;
}

void GetPathPointAttributes(uint32_t path, int32_t index, uint32_t lower_out, uint32_t upper_out) {
  const PathObject& p = *GuestRef<PathObject>(path);
  const uint32_t point = PointAddress(p.points, WrapIndex(index, p.loopCount));
  Store<int16_t>(lower_out, Load<int16_t>(point + offsetof(PathPoint, lowerWidth)));
  Store<int16_t>(upper_out, Load<int16_t>(point + offsetof(PathPoint, upperWidth)));
}

int32_t FindNearestPathPointAll(uint32_t path, float x, float z) {
  const PathObject& p = *GuestRef<PathObject>(path);
  const int32_t n = p.loopCount;
  int32_t result = 0;
  float best = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const float d = PlaneDistanceSquared(PointAt(p.points, i), x, z);
    if (i == 0 || d < best) {
      best = d;
      result = i;
    }
  }
  return result;
}

int32_t FindNearestPathPointSq(uint32_t path, float x, float z, int32_t first, int32_t last) {
  return ScanWindow(path, first, last, [&](const PointValue& p) { return PlaneDistanceSquared(p, x, z); });
}

int32_t FindNearestPathPoint(uint32_t path, float x, float z, float height, int32_t first, int32_t last) {
  return ScanWindow(path, first, last, [&](const PointValue& p) {
    const float dx = p.x - x, dz = p.z - z, dh = p.height - height;
    float s = dx * dx;
    s = Fused(dz, dz, s);
    s = Fused(dh, dh, s);
    return std::sqrt(s);
  });
}

float GetPathProfileHeight(uint32_t path, float lateral, float position, int32_t line) {
  const Line l = LineOf(path, line);
  const int32_t i = WrapPathPointIndex(path, TruncateToWord(WrapPathPosition(path, position)));
  const int32_t column = std::clamp(TruncateToWord(lateral), -32, 31);
  const PointValue p = PointAt(l.points, i);
  return p.height + ProfileEntry(l.profileTable, p, column + 32);
}

void SamplePathLine(uint32_t path, float position, uint32_t x_out, uint32_t height_out, uint32_t z_out,
                    int32_t line) {
  const Line l = LineOf(path, line);
  const int32_t n = LoopCountOf(path);
  const int32_t truncated = TruncateToWord(position);
  const float f = position - float(truncated);
  const int32_t i = WrapIndex(truncated, n);
  const PointValue p = PointAt(l.points, i);
  const PointValue q = PointAt(l.points, WrapIndex(AddIndex(i, 1), n));
  const float g = Constants().unit - f;
  constexpr int32_t kCentre = kProfileColumns / 2;
  const float hp = p.height + ProfileEntry(l.profileTable, p, kCentre);
  const float hq = q.height + ProfileEntry(l.profileTable, q, kCentre);
  Store<float>(x_out, Fused(p.x, g, q.x * f));
  Store<float>(height_out, Fused(g, hp, f * hq));
  Store<float>(z_out, Fused(p.z, g, q.z * f));
}

void InterpolatePathValue(uint32_t path, float lateral, float distance, uint32_t x_out, uint32_t height_out,
                          uint32_t z_out, int32_t line) {
  const CourseConstants& k = Constants();
  const Line l = LineOf(path, line);
  const float d = WrapCourseDistanceValue(distance);
  const int32_t i = TruncateToWord(d);
  const float f = d - float(i);
  const PointPair pair = PairAt(l.points, i);
  const PointValue& p = pair.p;
  const PointValue& q = pair.q;
  const LinePoint centre = Between(p, q, f);

  const float heading_scale = k.headingScale;
  const float hp = heading_scale * float(p.heading);
  const float hq = heading_scale * float(q.heading);
  const float turn = WrapAngleValue(hq - hp);
  const float theta = WrapAngleValue(Fused(turn, f, hp));
  // (a, b) = (Z0, lateral x K_col) turned by the heading: the offset at
  // right angles to it, b in x and a in z.
  float a, b;
  {
    GuestStackFrame frame;
    const uint32_t locals = frame.Allocate(8);
    Store<float>(locals, k.zero);
    Store<float>(locals + 4, lateral * k.columnWidth);
    RotateVector2D(std::bit_cast<uint32_t>(theta), locals, locals + 4);
    a = Load<float>(locals);
    b = Load<float>(locals + 4);
  }
  Store<float>(x_out, b + centre.x);
  Store<float>(z_out, a + centre.z);

  // The profile between two columns; a lateral offset that is not a number
  // reads the first column the clamp allows.
  const float unit = k.unit;
  float w = lateral + k.centreColumn;
  if (!(w >= unit)) {
    w = unit;
  } else if (w > k.lastColumn) {
    w = k.lastColumn;
  }
  const int32_t c = TruncateToWord(w);
  const float phi = w - float(c);
  auto profile = [&](const PointValue& r) {
    const float e0 = ProfileEntry(l.profileTable, r, c);
    const float e1 = ProfileEntry(l.profileTable, r, c + 1);
    return r.height + Fused(e1 - e0, phi, e0);
  };
  const float at_p = profile(p);
  const float at_q = profile(q);
  Store<float>(height_out, Fused(at_q - at_p, f, at_p));
}

int32_t GetPolygonSection(uint32_t grid, uint32_t polygon_index) {
  const uint16_t v = Load<uint16_t>(polygon_index);
  const CourseSurfaceGrid& g = *GuestRef<CourseSurfaceGrid>(grid);
  const uint32_t n = g.rangeCount;
  if (v == 0xFFFF || n == 0) return -1;
  const uint32_t values = g.rangeValues, starts = g.rangeStarts;
  for (uint32_t i = 1; i < n; ++i) {
    if (int32_t(v) < Load<int32_t>(starts + 4 * i)) return Load<int32_t>(values + 4 * (i - 1));
  }
  return Load<int32_t>(values + 4 * (n - 1));
}

void CourseVectorAhead(uint32_t out, uint32_t tracker, uint32_t ahead) {
  const float d0 = Load<float>(tracker + kTrackerCourseDistance);
  const LinePoint a = CourseLinePointAt(d0);
  const LinePoint b = CourseLinePointAt(WrapCourseDistanceValue(d0 + Load<float>(ahead)));
  Store<float>(out, b.x - a.x);
  Store<float>(out + 4, b.height - a.height);
  Store<float>(out + 8, b.z - a.z);
}

uint32_t PlaceTrackerOnCourse(uint32_t out, uint32_t tracker, uint32_t value) {
  CourseVectorAhead(out, tracker, value);
  return out;
}

}  // namespace game
