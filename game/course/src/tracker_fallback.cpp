// Course tracker step 9: on the road, where the body or a corner lies beyond
// its road edge, the tracker's values are pulled towards those of a fallback
// tracker evaluated off the road at the saved on-road pose, the more the
// further beyond the edge. And the relocation of a tracker at a position its
// owner has set.

#include "game/car_classes/car_classes.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"
#include "tracker_internal.h"

namespace game {

using namespace tracker_internal;

namespace {

// The blend weight of a lateral offset beyond the nearer of two edges: the
// distance beyond it times K_blend, from Z0 inside up to U1.
float OvershootWeight(float lateral, float lower, float upper) {
  const CourseConstants& k = Constants();
  const float over = lateral < (lower + upper) * float(k.half) ? lower - lateral : lateral - upper;
  float w = float(k.blendGain) * over;
  if (float(k.zero) > w) {
    w = k.zero;
  } else if (w > k.unit) {
    w = k.unit;
  }
  return w;
}

void Blend(be<float>& value, float target, float w) { value = Fused(target - float(value), w, float(value)); }
void BlendDistance(be<float>& value, float target, float w) {
  value = WrapCourseDistanceValue(Fused(SignedCourseDistanceValue(target, value), w, value));
}
void BlendAngle(be<float>& value, float target, float w) {
  const float d = WrapAngleValue(target - float(value));
  value = WrapAngleValue(Fused(d, w, value));
}

bool CornerBeyondEdges(const CourseTracker& t, int32_t i) {
  const float lateral = t.cornerLateral[i];
  return lateral < float(t.cornerLowerEdge[i]) || lateral > float(t.cornerUpperEdge[i]);
}

// The fallback tracker at the saved on-road pose.
void ResetFallback(const CourseTracker& t, uint32_t fallback) {
  ResetCourseTracker(fallback);
  CourseTracker& f = TrackerAt(fallback);
  f.x = float(t.savedX);
  f.z = float(t.savedZ);
  f.height = float(t.savedHeight);
  f.startHeight = float(t.savedHeight);
  f.heading = float(t.savedHeading);
  f.courseDistance = float(t.savedStartDistance);
  f.startDistance = float(t.savedStartDistance);
  f.lookupVariant = t.savedLookupVariant;
}

// The span hints and the corners' local offsets, for the fallback's own
// corner placement.
void CopyCornerFrame(const CourseTracker& t, CourseTracker& f) {
  f.span = int16_t(t.span);
  for (int32_t j = 0; j < kTrackerCorners; ++j) {
    f.cornerSpan[j] = int16_t(t.cornerSpan[j]);
    f.cornerOffsetA[j] = float(t.cornerOffsetA[j]);
    f.cornerOffsetB[j] = float(t.cornerOffsetB[j]);
  }
  f.frontPairDistance = float(t.frontPairDistance);
  f.rearPairDistance = float(t.rearPairDistance);
}

// A corner beyond its edges takes the fallback's corner when the fallback
// found a polygon under it; otherwise it keeps its own values and looks its
// span up afresh next time.
void BlendBeyondCorner(uint32_t tracker, uint32_t fallback, int32_t i) {
  CourseTracker& t = TrackerAt(tracker);
  if (IsPolygon(TrackerAt(fallback).cornerPolygon[i])) {
    t.cornerLookup[i] = kCornerFromFallback;
    BlendTrackerCorner(tracker, fallback, i);
  } else {
    t.cornerLookup[i] = 0;
    t.cornerSpan[i] = -1;
  }
}

}  // namespace

void CourseTrackStep9(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  if (t.variant != kTrackerOnRoad) return;
  GuestStackFrame frame;
  const uint32_t fallback = frame.Allocate(sizeof(CourseTracker));
  CourseTracker& f = TrackerAt(fallback);
  ResetFallback(t, fallback);

  const float lateral = t.lateral;
  if (!(lateral < float(t.lowerEdge) || lateral > float(t.upperEdge))) {
    // The body within its edges.
    if (IsPolygon(t.polygon)) {
      t.span = -1;
    } else {
      const uint32_t grid = CourseGridB(t.line);
      t.polygon =
          int16_t(FindPolygonFromRoot(grid, t.savedX, t.savedHeight, t.savedZ, t.lookupVariant != 0, nullptr));
      t.section = GetPolygonSection(grid, Field(tracker, offsetof(CourseTracker, polygon)));
    }
    for (int32_t i = 0; i < kTrackerCorners; ++i) {
      if (!CornerBeyondEdges(t, i)) {
        t.cornerSpan[i] = -1;
        continue;
      }
      CopyCornerFrame(t, f);
      t.cornerLookup[i] = kCornerFromFallback;
      LocateTrackerCorner(fallback, i);
      SurfaceHeightAtCorner(fallback, i);
      UpdateCornerOffRoad(fallback, i);
      BlendBeyondCorner(tracker, fallback, i);
    }
    return;
  }

  // The body beyond an edge, within the road margin.
  t.variant = kTrackerFellBack;
  CopyCornerFrame(t, f);
  CourseTrackStep2(fallback);
  CourseTrackStep6OffRoad(fallback);
  CourseTrackStep7OffRoad(fallback);
  CourseTrackStep8OffRoad(fallback);
  if (IsPolygon(f.polygon)) {
    BlendTrackerTowards(tracker, fallback);
    return;
  }
  t.variant = kTrackerOnRoad;
  t.span = -1;
  for (int32_t i = 0; i < kTrackerCorners; ++i) {
    if (CornerBeyondEdges(t, i)) {
      BlendBeyondCorner(tracker, fallback, i);
    } else {
      t.cornerSpan[i] = -1;
    }
  }
}

void BlendTrackerTowards(uint32_t tracker, uint32_t fallback) {
  CourseTracker& t = TrackerAt(tracker);
  const CourseTracker& f = TrackerAt(fallback);
  const float w = OvershootWeight(t.lateral, t.lowerEdge, t.upperEdge);
  Blend(t.height, f.height, w);
  BlendDistance(t.courseDistance, f.courseDistance, w);
  Blend(t.lateral, f.lateral, w);
  BlendAngle(t.courseHeading, f.courseHeading, w);
  Blend(t.upperEdge, f.upperEdge, w);
  Blend(t.lowerEdge, f.lowerEdge, w);
  Blend(t.upperMarginEdge, f.upperMarginEdge, w);
  Blend(t.lowerMarginEdge, f.lowerMarginEdge, w);
  if (IsPolygon(f.polygon)) t.polygon = int16_t(f.polygon);
  for (int c = 0; c < 3; ++c) Blend(t.normal[c], f.normal[c], w);
  const uint32_t normal = Field(tracker, offsetof(CourseTracker, normal));
  NormalizeVector3Into(normal, normal);
  BlendAngle(t.slope, f.slope, w);
  if (t.section < 0) t.section = int32_t(f.section);
  if (IsSpan(f.span)) t.span = int16_t(f.span);
  for (int32_t i = 0; i < kTrackerCorners; ++i) {
    if (IsPolygon(f.cornerPolygon[i])) BlendTrackerCorner(tracker, fallback, i);
  }
}

void BlendTrackerCorner(uint32_t tracker, uint32_t fallback, int32_t corner) {
  CourseTracker& t = TrackerAt(tracker);
  CourseTracker& f = TrackerAt(fallback);
  const int32_t i = corner;
  const float w = OvershootWeight(t.cornerLateral[i], t.cornerLowerEdge[i], t.cornerUpperEdge[i]);
  if (t.cornerSection[i] < 0) {
    t.cornerSection[i] = int32_t(f.cornerSection[i]);
  } else {
    f.cornerSection[i] = int32_t(t.cornerSection[i]);
  }
  BlendDistance(t.cornerDistance[i], f.cornerDistance[i], w);
  Blend(t.cornerPreviousHeight[i], f.cornerPreviousHeight[i], w);
  Blend(t.cornerHeight[i], f.cornerHeight[i], w);
  t.cornerPolygon[i] = int16_t(f.cornerPolygon[i]);
  f.cornerDistance[i] = float(t.cornerDistance[i]);
  f.cornerPreviousHeight[i] = float(t.cornerPreviousHeight[i]);
  f.cornerHeight[i] = float(t.cornerHeight[i]);
}

void RelocateTrackerOnLine(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  const float kept_height = t.height;
  const int32_t kept_section = t.section;
  t.probeX = float(t.x);
  t.probeZ = float(t.z);
  t.lateralChange = float(t.lateral);
  t.distanceMoved = float(t.courseDistance);
  t.startDistance = float(t.courseDistance);
  t.startHeight = float(t.height);

  t.probeSpan = t.span >= 0 ? int16_t(t.span) : int16_t(-1);
  LocateOnCourseSpans(tracker);
  t.span = int16_t(t.probeSpan);
  t.lateral = float(t.probeLateral);
  t.courseDistance = float(t.probeDistance);

  const uint32_t polygon = Field(tracker, offsetof(CourseTracker, polygon));
  const uint32_t grid_a = CourseGridA(t.line);
  float height = t.height;
  t.polygon = int16_t(FindPolygonFromRoot(grid_a, t.x, t.height, t.z, t.lookupVariant != 0, &height));
  t.height = height;
  t.section = GetPolygonSection(grid_a, polygon);
  if (!IsPolygon(t.polygon)) {
    SurfaceHeightAtProbe(tracker);
    t.height = float(t.probeHeight);
    t.polygon = int16_t(t.probePolygon);
    t.section = GetPolygonSection(CourseGridB(t.line), polygon);
  }
  if (!IsPolygon(t.polygon)) {
    t.height = kept_height;
    t.section = kept_section;
  }
  CourseTrackStep10(tracker);
  CourseTrackStep11(tracker);
}

}  // namespace game
