// The course tracker's resets, the global tracker, the order of the update
// and its entries, and steps 1 (start of the update), 3 (on the road or off
// it), 10 (laps) and 11 (the update's differences).

#include <algorithm>

#include "console/crt.h"
#include "game/car_classes/car_classes.h"
#include "game/course/area_map.h"
#include "game/course/path_object.h"
#include "game/math/math.h"
#include "tracker_internal.h"

namespace game {

using namespace tracker_internal;

// Sets up course trackers and moves them through a fixed sequence of update steps, with the
// tracker record carrying state from one step to the next. Step 1 notes the values from before the
// update, step 3 decides between on road and off road, and the entries of steps 4 to 8 branch on
// that decision. Steps 10 and 11 then compare the final position with the noted one, giving laps
// and differences. The order is therefore part of the contract: a step moved ahead of its source
// would work on values from the previous update.
static_assert(kCourseAreaMapAddress + sizeof(CourseAreaMap) <= kGlobalCourseTrackerAddress);
// Together the two asserts keep the area map, the global tracker and the end of the course data in
// that order without overlap, so a struct that grows too far stops the build.
static_assert(kGlobalCourseTrackerAddress + sizeof(CourseTracker) <= kCourseDataEnd);

namespace tracker_internal {

// Interpolates the widths between the point at the whole part of the distance and the next one: at
// 12.25, widths of 100 and 120 give 105 before scaling. The fraction is taken before wrapping, and
// both indices are wrapped, so the last point blends into point 0.
RoadEdges RoadEdgesAt(float distance) {
  const CourseConstants& k = Constants();
  const int32_t n = *CourseLoopCount;
  const uint32_t points = CourseLine->points;
  const int32_t index = TruncateToWord(distance);
  RoadEdges e;
  e.fraction = distance - float(index);
  e.point = EdgesAt(points, WrapIndex(index, n));
  e.next = EdgesAt(points, WrapIndex(AddIndex(index, 1), n));
  const float upper = float(e.point.upperWidth), lower = float(e.point.lowerWidth);
  e.upper = float(k.trackerLateralScale) * Fused(float(e.next.upperWidth) - upper, e.fraction, upper);
  e.lower = float(k.lowerEdgeScale) * Fused(float(e.next.lowerWidth) - lower, e.fraction, lower);
  return e;
}

// The side is chosen by the midpoint between the edges, and the excess is positive beyond that
// side's edge and negative inside it. With edges -4 and 6, a lateral of 7 is on the upper side
// with excess 1, and -5 is on the lower side, also with excess 1.
RoadSide RoadSideAt(const RoadEdges& edges, float lateral) {
  const CourseConstants& k = Constants();
  RoadSide s;
  s.lower = (edges.lower + edges.upper) * float(k.half) > lateral;
  s.kind = s.lower ? edges.point.lowerKind : edges.point.upperKind;
  // The margin comes from the kind on the chosen side and widens that side alone; the other margin
  // edge stays equal to its plain edge.
  const float margin = s.kind == 1 ? float(k.kindOneMargin) : s.kind == 2 ? float(k.unit) : float(k.zero);
  s.upperMarginEdge = edges.upper;
  s.lowerMarginEdge = edges.lower;
  if (s.lower) {
    s.lowerMarginEdge = edges.lower - margin;
    s.excess = edges.lower - lateral;
  } else {
    s.upperMarginEdge = edges.upper + margin;
    s.excess = lateral - edges.upper;
  }
  return s;
}

}  // namespace tracker_internal

// ---- Resets -------------------------------------------------------------------

void ResetCourseTracker(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  const CourseConstants& k = Constants();
  const float zero = k.zero, unit = k.unit;
  // The saved fields that step 3 writes are in none of these lists, so they keep their contents
  // through a reset.
  for (be<float>* f : {&t.x, &t.z, &t.heading, &t.height, &t.courseDistance, &t.lateral, &t.distanceMoved,
                       &t.lateralChange, &t.courseHeading, &t.upperEdge, &t.lowerEdge, &t.upperMarginEdge,
                       &t.lowerMarginEdge, &t.normal[0], &t.normal[1], &t.normal[2], &t.slope,
                       &t.distanceAfterStep8, &t.startDistance, &t.startHeight, &t.probeDistance, &t.probeLateral,
                       &t.probeHeight, &t.probeX, &t.probeZ, &t.probeFraction, &t.frontPairDistance,
                       &t.rearPairDistance, &t.queryPoint[0], &t.queryPoint[1], &t.queryPoint[2]}) {
    *f = zero;
  }
  t.laps = 0;
  t.lapEvent = 0;
  t.polygon = 0;
  t.roadsideKind = 0;
  t.span = 0;
  t.section = 0;
  t.variant = 0;
  t.lookupVariant = 0;
  t.flag = 0;
  t.probePoint = 0;
  t.probeNextPoint = 0;
  t.probeSpan = 0;
  t.bracketCentre = 0;
  t.probePolygon = 0;
  t.probeLeaf = 0;
  for (int i = 0; i < kTrackerCorners; ++i) {
    for (be<float>* f : {&t.cornerX[i], &t.cornerZ[i], &t.cornerOffsetA[i], &t.cornerOffsetB[i],
                         &t.cornerDistance[i], &t.cornerLateral[i], &t.cornerFraction[i], &t.cornerHeight[i],
                         &t.cornerPreviousHeight[i], &t.cornerLowerEdge[i], &t.cornerUpperEdge[i],
                         &t.cornerLowerMarginEdge[i], &t.cornerUpperMarginEdge[i]}) {
      *f = zero;
    }
    t.cornerPoint[i] = 0;
    t.cornerNextPoint[i] = 0;
    t.cornerPolygon[i] = 0;
    t.cornerLeaf[i] = 0;
    t.cornerSpan[i] = 0;
    t.cornerLookup[i] = 0;
    t.cornerKind[i] = 0;
    t.cornerSection[i] = 0;
    // Corner normals start out pointing along y, while the tracker's own normal is left zero here
    // and is set by the two fuller resets.
    t.cornerNormal[i][0] = zero;
    t.cornerNormal[i][1] = unit;
    t.cornerNormal[i][2] = zero;
  }
  // The line selects the grid that step 1 searches, so a caller that wants the other line has to
  // set it after the reset.
  t.line = 0;
}

void ResetCourseTrackerEntry(uint32_t tracker) { ResetCourseTracker(tracker); }

// The offsets are guest addresses of one float per corner, added to x and z as they stand, without
// turning them by the heading. The full reset has to come first, since it would clear everything
// stored below.
void CourseTrackerResetOnLine(uint32_t tracker, float x, float height, float z, float heading, uint32_t offsetsA,
                              uint32_t offsetsB, float courseDistance, int32_t laps) {
  ResetCourseTracker(tracker);
  CourseTracker& t = TrackerAt(tracker);
  const CourseConstants& k = Constants();
  const float zero = k.zero, unit = k.unit, half = k.half;
  t.heading = heading;
  t.x = x;
  t.height = height;
  t.z = z;
  t.normal[0] = zero;
  t.normal[1] = unit;
  t.normal[2] = zero;
  float b[kTrackerCorners];
  for (int i = 0; i < kTrackerCorners; ++i) {
    const float a = Load<float>(offsetsA + 4 * uint32_t(i));
    b[i] = Load<float>(offsetsB + 4 * uint32_t(i));
    t.cornerOffsetA[i] = a;
    t.cornerOffsetB[i] = b[i];
    t.cornerX[i] = a + x;
    t.cornerZ[i] = b[i] + z;
    t.cornerHeight[i] = height;
    t.cornerNormal[i][0] = zero;
    t.cornerNormal[i][1] = unit;
    t.cornerNormal[i][2] = zero;
    t.cornerDistance[i] = courseDistance;
  }
  // Corners 0 and 1 form the front pair, 2 and 3 the rear: offsets of -1.25 and -1.25 give a rear
  // distance of 1.25.
  t.frontPairDistance = Magnitude(half * (b[0] + b[1]), zero);
  t.rearPairDistance = Magnitude(half * (b[2] + b[3]), zero);
  t.lateral = zero;
  t.lateralChange = zero;
  t.distanceMoved = zero;
  t.startDistance = courseDistance;
  t.distanceAfterStep8 = courseDistance;
  t.courseDistance = courseDistance;
  // This reads the global course line and loop count, so the course must be set up before a
  // tracker is reset this way.
  const RoadEdges edges = RoadEdgesAt(courseDistance);
  t.upperEdge = edges.upper;
  t.lowerEdge = edges.lower;
  t.lookupVariant = 0;
  t.flag = 0;
  t.laps = laps;
}

void ResetTrackerFields(uint32_t tracker, float x, float height, float z, float courseDistance) {
  ResetCourseTracker(tracker);
  CourseTracker& t = TrackerAt(tracker);
  const CourseConstants& k = Constants();
  const float zero = k.zero;
  t.x = x;
  t.height = height;
  t.z = z;
  t.heading = zero;
  t.normal[0] = zero;
  t.normal[1] = float(k.unit);
  t.normal[2] = zero;
  t.lookupVariant = 0;
  t.flag = 0;
  t.startDistance = courseDistance;
  t.distanceAfterStep8 = courseDistance;
  t.courseDistance = courseDistance;
  // Starting from -1, the first forward crossing brings the count to 0 without raising a lap event
  // in step 10.
  t.laps = -1;
  t.lateral = zero;
  t.lateralChange = zero;
  t.distanceMoved = zero;
}

void GlobalCourseTrackerInitialiser() {
  ResetCourseTracker(GlobalCourseTracker.address());
  console::atexit(rex::HostRoutineAddress<&GlobalCourseTrackerExitRoutine>());
}

// A tracker holds nothing to release: its destruction at exit does nothing.
void GlobalCourseTrackerExitRoutine() {}

// ---- The update ---------------------------------------------------------------

void UpdateCourseTracker(uint32_t tracker) {
  CourseTrackStep1(tracker);
  CourseTrackStep2Entry(tracker);
  CourseTrackStep3(tracker);
  CourseTrackStep4Entry(tracker);
  CourseTrackStep5Entry(tracker);
  CourseTrackStep6Entry(tracker);
  CourseTrackStep7Entry(tracker);
  CourseTrackStep8(tracker);
  CourseTrackStep9(tracker);
  CourseTrackStep10And11(tracker);
}

namespace {

// The variant is read afresh by each entry, so the branch follows whatever the tracker holds at
// that moment.
bool OnRoad(uint32_t tracker) { return TrackerAt(tracker).variant == kTrackerOnRoad; }

}  // namespace

void CourseTrackStep2Entry(uint32_t tracker) { CourseTrackStep2(tracker); }

// Steps 4 and 5 have no off-road form and are skipped there, unlike steps 6 to 8.
void CourseTrackStep4Entry(uint32_t tracker) {
  if (OnRoad(tracker)) CourseTrackStep4(tracker);
}

void CourseTrackStep5Entry(uint32_t tracker) {
  if (OnRoad(tracker)) CourseTrackStep5(tracker);
}

void CourseTrackStep6Entry(uint32_t tracker) {
  if (OnRoad(tracker)) {
    CourseTrackStep6OnRoad(tracker);
  } else {
    CourseTrackStep6OffRoad(tracker);
  }
}

void CourseTrackStep7Entry(uint32_t tracker) {
  if (OnRoad(tracker)) {
    CourseTrackStep7OnRoad(tracker);
  } else {
    CourseTrackStep7OffRoad(tracker);
  }
}

void CourseTrackStep8(uint32_t tracker) {
  if (OnRoad(tracker)) {
    CourseTrackStep8OnRoad(tracker);
  } else {
    CourseTrackStep8OffRoad(tracker);
  }
  CourseTracker& t = TrackerAt(tracker);
  // Copied after either branch and before step 9, so it keeps the distance as step 8 left it.
  t.distanceAfterStep8 = float(t.courseDistance);
}

void CourseTrackStep10And11(uint32_t tracker) {
  CourseTrackStep10(tracker);
  CourseTrackStep11(tracker);
}

// Until step 11, lateralChange and distanceMoved hold the old lateral and course distance, not
// differences; a step in between must not read them as changes.
void CourseTrackStep1(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  t.lateralChange = float(t.lateral);
  t.distanceMoved = float(t.courseDistance);
  t.startDistance = float(t.courseDistance);
  t.startHeight = float(t.height);
  WrapAngle(Field(tracker, offsetof(CourseTracker, heading)));
  const uint32_t grid = CourseGridA(t.line);
  // The index is stored before the section lookup because that lookup reads it back by address as
  // an unsigned 16-bit value. A stored -1 is thus seen as 0xFFFF and gives section -1.
  t.polygon = int16_t(FindPolygonFromRoot(grid, t.x, t.height, t.z, t.lookupVariant != 0, nullptr));
  t.section = GetPolygonSection(grid, Field(tracker, offsetof(CourseTracker, polygon)));
}

void CourseTrackStep3(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  const float margin = Constants().roadMargin;
  const float lateral = t.lateral;
  // Both bounds are inclusive: with edges -4 and 6 and a margin of 1, a lateral of 7 is still on
  // the road. The saved fields are written only in this branch, so off the road they keep the last
  // on-road state.
  if (lateral >= float(t.lowerEdge) - margin && lateral <= float(t.upperEdge) + margin) {
    t.savedX = float(t.x);
    t.savedZ = float(t.z);
    t.savedHeight = float(t.height);
    t.savedStartHeight = float(t.startHeight);
    t.savedHeading = float(t.heading);
    t.savedStartDistance = float(t.startDistance);
    t.savedLookupVariant = t.lookupVariant;
    t.variant = kTrackerOnRoad;
  } else {
    t.variant = kTrackerOffRoad;
  }
}

void CourseTrackStep10(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  const CourseConstants& k = Constants();
  // Crossing the join of the loop shows up as a jump of nearly its whole length. With 1000 points
  // and thresholds of 500 either way, going from 998 to 3 gives -995 and counts a lap forward.
  const float moved = float(t.courseDistance) - float(t.startDistance);
  const int32_t laps = t.laps;
  // The thresholds are at least half the loop: on a long loop a body that
  // leaves the road (across the infield) can move its nearest course point
  // by more than the constants in one update, and such a move back along the
  // course must not count as a crossing. On a loop of twice the constants
  // or shorter they stand as they are.
  const float half = *CourseHalfLoopLength;
  const float back = std::max(float(k.lapBackThreshold), half);
  const float forward = std::min(float(k.lapForwardThreshold), -half);
  if (moved > back) {
    // Moving between laps 0 and -1, in either direction, raises no event and leaves lapEvent as it
    // was; the next update without a crossing clears it.
    if (laps != 0) t.lapEvent = -1;
    t.laps = AddIndex(laps, -1);
  } else if (moved < forward) {
    if (laps != -1) t.lapEvent = 1;
    t.laps = AddIndex(laps, 1);
  } else {
    t.lapEvent = 0;
  }
}

void CourseTrackStep11(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  t.lateralChange = float(t.lateral) - float(t.lateralChange);
  // Plain subtraction serves the lateral but not the distance, where a move of 5 across the join,
  // from 998 to 3 on 1000 points, would come out as -995.
  t.distanceMoved = SignedCourseDistanceValue(t.courseDistance, t.distanceMoved);
}

}  // namespace game
