// Course tracker steps 2 and 4: the corners placed from the body pose and
// located on the course spans, or between the two path points of line 0
// that bracket them. Span and point indices are brought onto their loops
// before a record is read, so that a course distance that is not a number
// reads only the course data.

#include <bit>
#include <cmath>

#include "game/car_classes/car_classes.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"
#include "tracker_internal.h"

namespace game {

using namespace tracker_internal;

namespace {

// The fields of a course span (course data, read one scalar at a time).
struct SpanValue {
  float start, startX, startZ, gateX, gateZ;
  int32_t kind;
  float aX, aZ, normalX, normalZ;
};
uint32_t SpanAddress(uint32_t spans, int32_t index) { return spans + uint32_t(index) * kCourseSpanSize; }
float SpanStart(uint32_t spans, int32_t index) {
  return Load<float>(SpanAddress(spans, index) + offsetof(CourseSpan, start));
}
SpanValue SpanAt(uint32_t spans, int32_t index) {
  const uint32_t a = SpanAddress(spans, index);
  auto f = [a](std::size_t offset) { return Load<float>(a + uint32_t(offset)); };
  return {f(offsetof(CourseSpan, start)), f(offsetof(CourseSpan, startX)), f(offsetof(CourseSpan, startZ)),
          f(offsetof(CourseSpan, gateX)), f(offsetof(CourseSpan, gateZ)),
          Load<int32_t>(a + offsetof(CourseSpan, kind)), f(offsetof(CourseSpan, aX)), f(offsetof(CourseSpan, aZ)),
          f(offsetof(CourseSpan, normalX)), f(offsetof(CourseSpan, normalZ))};
}

float Dot(float ax, float az, float bx, float bz) { return Fused(ax, bx, az * bz); }
float Length(float dx, float dz) { return std::sqrt(Dot(dx, dz, dx, dz)); }

// The span to start the walk from: the hint, or the last span whose start
// is not above the update's starting course distance.
int32_t StartSpan(const CourseTracker& t, uint32_t spans, int32_t count) {
  if (IsSpan(t.probeSpan)) return t.probeSpan;
  const float d = t.startDistance;
  if (SpanStart(spans, 0) > d) return AddIndex(count, -1);
  const int32_t middle = count >> 1;
  int32_t j = SpanStart(spans, WrapIndex(middle, count)) > d ? 1 : AddIndex(middle, 1);
  while (j < count && !(SpanStart(spans, j) > d)) ++j;
  return WrapIndex(j - 1, count);
}

// The probe located in the span +140: its projection onto the span's
// reference line gives the course distance and the lateral offset.
void LocateInSpan(CourseTracker& t, uint32_t spans, int32_t count) {
  const CourseConstants& k = Constants();
  const float zero = k.zero;
  const int32_t index = WrapIndex(t.probeSpan, count);
  const SpanValue s = SpanAt(spans, index);
  const SpanValue next = SpanAt(spans, WrapIndex(AddIndex(index, 1), count));
  const float qx = t.probeX, qz = t.probeZ;
  float rx, rz;
  if (s.kind == 0) {
    // Along the projection direction u.
    const float ratio = Dot(s.startX - qx, s.startZ - qz, s.normalX, s.normalZ) / Dot(s.aX, s.aZ, s.normalX, s.normalZ);
    rx = Fused(s.aX, ratio, qx);
    rz = Fused(s.aZ, ratio, qz);
  } else {
    // Radially from the centre M.
    const float mx = s.aX, mz = s.aZ;
    const float ratio =
        Dot(s.startX - mx, s.startZ - mz, s.normalX, s.normalZ) / Dot(qx - mx, qz - mz, s.normalX, s.normalZ);
    rx = Fused(qx - mx, ratio, mx);
    rz = Fused(qz - mz, ratio, mz);
  }
  const float chord = Length(next.startX - s.startX, next.startZ - s.startZ);
  const float along = Length(rx - s.startX, rz - s.startZ);
  const float span_length = SignedCourseDistanceValue(next.start, s.start);
  const float d = WrapCourseDistanceValue(Fused(along / chord, span_length, s.start));
  t.probeDistance = d;
  t.probeFraction = d - float(TruncateToWord(d));
  const float across = float(k.trackerLateralScale) * Length(rx - qx, rz - qz);
  const float side = Dot(qx - s.startX, qz - s.startZ, s.normalX, s.normalZ);
  t.probeLateral = side < zero ? across : -across;
}

// Steps 1 and 2 of step 2 for one corner: placed, then located with its own
// span as the hint while the body span is valid.
void LocateCorner(uint32_t tracker, int32_t i) {
  CourseTracker& t = TrackerAt(tracker);
  PlaceCorner(tracker, i);
  t.probeSpan = IsSpan(t.span) ? int16_t(t.cornerSpan[i]) : int16_t(-1);
  LocateOnCourseSpans(tracker);
  t.cornerDistance[i] = float(t.probeDistance);
  t.cornerLateral[i] = float(t.probeLateral);
  t.cornerFraction[i] = float(t.probeFraction);
  t.cornerSpan[i] = int16_t(t.probeSpan);
}

}  // namespace

namespace tracker_internal {

void PlaceCorner(uint32_t tracker, int32_t i) {
  CourseTracker& t = TrackerAt(tracker);
  const float heading = WrapAngleValue(t.heading);
  // The local offset vector (a, Z0, b), turned with b as the first component.
  GuestStackFrame frame;
  const uint32_t offset = frame.Allocate(12);
  Store<float>(offset, t.cornerOffsetA[i]);
  Store<float>(offset + 4, Constants().zero);
  Store<float>(offset + 8, t.cornerOffsetB[i]);
  RotateVector2D(std::bit_cast<uint32_t>(heading), offset + 8, offset);
  const float x = float(t.x) + Load<float>(offset);
  const float z = float(t.z) + Load<float>(offset + 8);
  t.cornerX[i] = x;
  t.cornerZ[i] = z;
  t.probeX = x;
  t.probeZ = z;
}

}  // namespace tracker_internal

void LocateOnCourseSpans(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  const uint32_t spans = CourseLine->spans;
  const int32_t count = *CourseSpanCount;
  const float zero = Constants().zero;
  const int32_t start = StartSpan(t, spans, count);
  t.probeSpan = int16_t(start);
  const float qx = t.probeX, qz = t.probeZ;
  // How far the probe lies past the start gate of span j.
  auto gate = [&](int32_t j) {
    const SpanValue s = SpanAt(spans, WrapIndex(j, count));
    return Dot(qx - s.startX, qz - s.startZ, s.gateX, s.gateZ);
  };
  if (count >= 2) {
    if (!(gate(start) < zero)) {
      for (int32_t step = 1; step < count; ++step) {
        if (gate(AddIndex(start, step)) < zero) {
          t.probeSpan = int16_t(WrapIndex(AddIndex(start, step - 1), count));
          break;
        }
      }
    } else {
      for (int32_t step = 1; step < count; ++step) {
        if (!(gate(AddIndex(start, -step)) < zero)) {
          t.probeSpan = int16_t(WrapIndex(AddIndex(start, -step), count));
          break;
        }
      }
    }
  }
  LocateInSpan(t, spans, count);
}

void CourseTrackStep2(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  t.bracketCentre = TruncateToWord(t.courseDistance);
  for (int32_t i = 0; i < kTrackerCorners; ++i) LocateCorner(tracker, i);
  t.span = int16_t(t.probeSpan);
}

void LocateTrackerCorner(uint32_t tracker, int32_t corner) {
  CourseTracker& t = TrackerAt(tracker);
  t.bracketCentre = TruncateToWord(t.courseDistance);
  LocateCorner(tracker, corner);
}

void CourseTrackStep4(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  t.bracketCentre = TruncateToWord(t.startDistance);
  for (int32_t i = 0; i < kTrackerCorners; ++i) {
    PlaceCorner(tracker, i);
    FindBracketingPathPoints(tracker);
    t.cornerPoint[i] = int32_t(t.probePoint);
    t.cornerNextPoint[i] = int32_t(t.probeNextPoint);
  }
}

void FindBracketingPathPoints(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  const int32_t n = *CourseLoopCount;
  const int32_t k = LastPassedPathPoint(CourseLine->points, n, t.bracketCentre, t.probeX, t.probeZ);
  t.probePoint = k;
  t.probeNextPoint = WrapIndex(AddIndex(k, 1), n);
}

}  // namespace game
