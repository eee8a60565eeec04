// Course tracker steps 5 and 6: each corner located between its two bracket
// points (on the road), and its ground height from the line's height profile
// (on the road) or from surface grid B (off it).

#include "game/math/math.h"
#include "game/support/stack_frame.h"
#include "tracker_internal.h"

namespace game {

using namespace tracker_internal;

void CourseTrackStep5(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  for (int32_t i = 0; i < kTrackerCorners; ++i) {
    t.probePoint = int32_t(t.cornerPoint[i]);
    t.probeNextPoint = int32_t(t.cornerNextPoint[i]);
    t.probeX = float(t.cornerX[i]);
    t.probeZ = float(t.cornerZ[i]);
    LocateBetweenPathPoints(tracker);
    t.cornerLateral[i] = float(t.probeLateral);
    t.cornerDistance[i] = float(t.probeDistance);
    t.cornerFraction[i] = float(t.probeFraction);
  }
}

void LocateBetweenPathPoints(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  const CourseConstants& k = Constants();
  const int32_t n = *CourseLoopCount;
  const uint32_t points = CourseLine->points;
  const int32_t index = t.probePoint;
  const PointValue p = PointAt(points, WrapIndex(index, n));
  const PointValue q = PointAt(points, WrapIndex(t.probeNextPoint, n));
  const float qx = t.probeX, qz = t.probeZ;

  // The chord from the next point back to this one, and the probe in its
  // frame: u along it, v across.
  const float dx = p.x - q.x, dz = p.z - q.z;
  const float alpha = WrapAngleValue(ArcTan2NoZeroTest(dx, dz));
  const float s = SinWrapped(alpha), c = CosWrapped(alpha);
  const float chord = Fused(s, dx, c * dz);
  const float u = Fused(p.x - qx, s, (p.z - qz) * c);
  const float v = Fused(qx - p.x, c, -((qz - p.z) * s));

  // Each gate is the line through its point at right angles to the point's
  // heading; t is the fraction of the way between the two gates.
  const float scale = k.trackerHeadingScale;
  const float hp = WrapAngleValue(scale * float(p.heading));
  const float hq = WrapAngleValue(scale * float(q.heading));
  const float tp = TanAnyAngle(WrapAngleValue(alpha - hp));
  const float tq = TanAnyAngle(WrapAngleValue(alpha - hq));
  float fraction = Fused(tp, v, u) / Fused(-tq, v, Fused(tp, v, chord));
  const float zero = k.zero, unit = k.unit;
  if (fraction > unit) {
    fraction = unit;
  } else if (fraction < zero) {
    fraction = zero;
  }
  t.probeDistance = WrapCourseDistanceValue(float(index) + fraction);
  t.probeLateral = float(k.trackerLateralScale) * v;
  t.probeFraction = fraction;
}

void CourseTrackStep6OnRoad(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  for (int32_t i = 0; i < kTrackerCorners; ++i) {
    t.probePoint = int32_t(t.cornerPoint[i]);
    t.probeNextPoint = int32_t(t.cornerNextPoint[i]);
    t.probeLateral = float(t.cornerLateral[i]);
    t.probeFraction = float(t.cornerFraction[i]);
    ProfileHeightAtProbe(tracker);
    t.cornerHeight[i] = float(t.probeHeight);
  }
}

void ProfileHeightAtProbe(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  const CourseConstants& k = Constants();
  const Line line = LineOf(CourseLine.address(), t.line);
  const int32_t n = *CourseLoopCount;
  // The column coordinate across the road; a lateral offset that is not a
  // number reads the first column the clamp allows.
  const float unit = k.unit;
  float w = float(t.probeLateral) + float(k.centreColumn);
  if (!(w >= unit)) {
    w = unit;
  } else if (w > k.lastColumn) {
    w = k.lastColumn;
  }
  const int32_t column = TruncateToWord(w);
  const float phi = w - float(column);
  auto height = [&](int32_t index) {
    const PointValue r = PointAt(line.points, WrapIndex(index, n));
    const float e0 = ProfileEntry(line.profileTable, r, column);
    const float e1 = ProfileEntry(line.profileTable, r, column + 1);
    return r.height + Fused(phi, e1 - e0, e0);
  };
  const float hp = height(t.probePoint);
  const float hq = height(t.probeNextPoint);
  t.probeHeight = Fused(hq - hp, t.probeFraction, hp);
}

void CourseTrackStep6OffRoad(uint32_t tracker) {
  for (int32_t i = 0; i < kTrackerCorners; ++i) SurfaceHeightAtCorner(tracker, i);
}

void SurfaceHeightAtProbe(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  const uint32_t grid = CourseGridB(t.line);
  GuestStackFrame frame;
  const uint32_t position = frame.Allocate(16);
  const uint32_t leaf = position + 12;
  Store<float>(position, t.probeX);
  Store<float>(position + 4, t.height);
  Store<float>(position + 8, t.probeZ);
  const uint32_t height_out = Field(tracker, offsetof(CourseTracker, probeHeight));
  const int32_t found = t.lookupVariant == 0 ? FindSurfacePolygonHeightLeaf(grid, position, height_out, leaf)
                                             : FindNearestSurfacePolygonHeightLeaf(grid, position, height_out, leaf);
  t.probePolygon = int16_t(found);
  if (IsPolygon(found)) {
    const uint32_t nodes = GuestRef<CourseSurfaceGrid>(grid)->nodes;
    t.probeLeaf = int32_t(Load<uint32_t>(leaf) - nodes) / 6;
  } else {
    t.probeHeight = float(t.height);
    t.probeLeaf = 0;
  }
}

void SurfaceHeightAtCorner(uint32_t tracker, int32_t corner) {
  CourseTracker& t = TrackerAt(tracker);
  t.probeX = float(t.cornerX[corner]);
  t.probeZ = float(t.cornerZ[corner]);
  SurfaceHeightAtProbe(tracker);
  t.cornerHeight[corner] = float(t.probeHeight);
  t.cornerPolygon[corner] = int16_t(t.probePolygon);
  t.cornerLeaf[corner] = int32_t(t.probeLeaf);
}

}  // namespace game
