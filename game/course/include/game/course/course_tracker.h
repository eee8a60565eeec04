// The course tracker: follows one body (a car, a camera) along the course
// line, on or off the road. It keeps the body pose, where the body is on the
// course (course distance, signed lateral offset, road edges, surface
// polygon, section, normal), four corner probes at fixed offsets in the body
// frame with the same for each corner, the lap count, and the last pose in
// which the body was on the road.
//
// UpdateCourseTracker runs eleven steps in order; the multi-car scheduler
// runs the same steps through the per-step entries, one step for every car
// before the next. The entries of steps 4 to 8 choose their on-road or
// off-road variant by the step-variant word as they start. Everything runs on
// the guest main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kTrackerCorners = 4;

// Step-variant word (+92).
inline constexpr int32_t kTrackerOnRoad = 0;
inline constexpr int32_t kTrackerFellBack = 1;  // step 9 blended towards the fallback tracker
inline constexpr int32_t kTrackerOffRoad = 2;

// Corner lookup state (+376 + 4i).
inline constexpr int32_t kCornerFoundInGridA = 0;
inline constexpr int32_t kCornerFromFallback = 1;
inline constexpr int32_t kCornerFoundInGridB = 2;

// 580 bytes, big-endian. Corner arrays hold corners 0 to 3; the corners form
// two pairs, (0, 1) and (2, 3). Lateral offsets are signed across the course
// line in the unit of the road edges; course distances are in path-point
// units. A polygon index of -1 (0xFFFF) is none; a span index with bit 15 set
// is none.
struct CourseTracker {
  be<float> x;                  // body position
  be<float> z;
  be<float> heading;            // step 1 wraps it in place
  be<float> height;             // y
  be<float> courseDistance;     // in [Z0, CourseLoopLength)
  be<float> lateral;            // signed lateral offset
  be<float> distanceMoved;      // of the last update; during one, the distance at its start
  be<float> lateralChange;      // of the last update; during one, the offset at its start
  be<float> courseHeading;      // of the course line at the body
  be<float> upperEdge;          // from the +14 edge width
  be<float> lowerEdge;          // from the +16 edge width
  be<float> upperMarginEdge;    // after the roadside margin
  be<float> lowerMarginEdge;
  be<float> normal[3];          // unit surface normal under the body
  be<float> slope;              // slope angle of the surface
  be<int32_t> laps;
  be<int32_t> lapEvent;         // +1, -1 or 0
  be<int16_t> polygon;          // in grid A of the line (step 1)
  uint8_t unused78[2];
  be<int32_t> roadsideKind;
  be<int16_t> span;             // carries the span walk from one update to the next
  uint8_t unused86[2];
  be<int32_t> section;          // course section number of the polygon
  be<int32_t> variant;          // step-variant word
  uint8_t lookupVariant;        // 0: the first polygon that holds a point, else the nearest in height
  uint8_t flag;                 // cleared by the resets; the update does not read it
  uint8_t unused98[2];
  be<float> distanceAfterStep8;
  be<float> startDistance;      // at the start of the update: the span and bracket searches start here
  be<float> startHeight;
  // The probe block: the work area of the per-probe routines.
  be<float> probeDistance;
  be<float> probeLateral;
  be<float> probeHeight;
  be<float> probeX;
  be<float> probeZ;
  be<int32_t> probePoint;       // bracket points k and k + 1 of line 0
  be<int32_t> probeNextPoint;
  be<int16_t> probeSpan;        // hint in, result out
  uint8_t unused142[2];
  be<float> probeFraction;
  be<float> frontPairDistance;  // of corners 0-1 from the body centre
  be<float> rearPairDistance;   // of corners 2-3
  be<int32_t> bracketCentre;    // centre index of the bracket search
  be<int16_t> probePolygon;
  uint8_t unused162[2];
  be<int32_t> probeLeaf;        // node index of the leaf in grid B
  be<float> cornerX[4];
  be<float> cornerZ[4];
  be<float> cornerOffsetA[4];   // local offsets: a on the x side, b on the z side of the body frame
  be<float> cornerOffsetB[4];
  be<int32_t> cornerPoint[4];
  be<int32_t> cornerNextPoint[4];
  be<float> cornerDistance[4];
  be<float> cornerLateral[4];
  be<float> cornerFraction[4];
  be<float> cornerHeight[4];
  be<float> cornerPreviousHeight[4];  // before step 7
  be<int16_t> cornerPolygon[4];
  be<int32_t> cornerLeaf[4];
  be<int16_t> cornerSpan[4];
  be<int32_t> cornerLookup[4];
  be<float> cornerLowerEdge[4];        // from the +16 edge width
  be<float> cornerUpperEdge[4];        // from the +14 edge width
  be<float> cornerLowerMarginEdge[4];
  be<float> cornerUpperMarginEdge[4];
  be<int32_t> cornerKind[4];
  be<int32_t> cornerSection[4];
  be<float> cornerNormal[4][3];
  be<float> queryPoint[3];
  be<int32_t> line;                    // 0: line 0 of CourseLine, else line 1
  // The saved on-road pose; no reset touches it.
  be<float> savedX;
  be<float> savedZ;
  be<float> savedHeight;
  be<float> savedStartHeight;
  be<float> savedHeading;
  be<float> savedStartDistance;
  uint8_t savedLookupVariant;
  uint8_t unused577[3];
};
static_assert(offsetof(CourseTracker, z) == 4);
static_assert(offsetof(CourseTracker, heading) == 8);
static_assert(offsetof(CourseTracker, height) == 12);
static_assert(offsetof(CourseTracker, courseDistance) == 16);
static_assert(offsetof(CourseTracker, courseDistance) == kTrackerCourseDistance);
static_assert(offsetof(CourseTracker, lateral) == 20);
static_assert(offsetof(CourseTracker, distanceMoved) == 24);
static_assert(offsetof(CourseTracker, lateralChange) == 28);
static_assert(offsetof(CourseTracker, courseHeading) == 32);
static_assert(offsetof(CourseTracker, upperEdge) == 36);
static_assert(offsetof(CourseTracker, lowerEdge) == 40);
static_assert(offsetof(CourseTracker, upperMarginEdge) == 44);
static_assert(offsetof(CourseTracker, lowerMarginEdge) == 48);
static_assert(offsetof(CourseTracker, normal) == 52);
static_assert(offsetof(CourseTracker, slope) == 64);
static_assert(offsetof(CourseTracker, laps) == 68);
static_assert(offsetof(CourseTracker, lapEvent) == 72);
static_assert(offsetof(CourseTracker, polygon) == 76);
static_assert(offsetof(CourseTracker, roadsideKind) == 80);
static_assert(offsetof(CourseTracker, span) == 84);
static_assert(offsetof(CourseTracker, section) == 88);
static_assert(offsetof(CourseTracker, variant) == 92);
static_assert(offsetof(CourseTracker, lookupVariant) == 96);
static_assert(offsetof(CourseTracker, flag) == 97);
static_assert(offsetof(CourseTracker, distanceAfterStep8) == 100);
static_assert(offsetof(CourseTracker, startDistance) == 104);
static_assert(offsetof(CourseTracker, startHeight) == 108);
static_assert(offsetof(CourseTracker, probeDistance) == 112);
static_assert(offsetof(CourseTracker, probeLateral) == 116);
static_assert(offsetof(CourseTracker, probeHeight) == 120);
static_assert(offsetof(CourseTracker, probeX) == 124);
static_assert(offsetof(CourseTracker, probeZ) == 128);
static_assert(offsetof(CourseTracker, probePoint) == 132);
static_assert(offsetof(CourseTracker, probeNextPoint) == 136);
static_assert(offsetof(CourseTracker, probeSpan) == 140);
static_assert(offsetof(CourseTracker, probeFraction) == 144);
static_assert(offsetof(CourseTracker, frontPairDistance) == 148);
static_assert(offsetof(CourseTracker, rearPairDistance) == 152);
static_assert(offsetof(CourseTracker, bracketCentre) == 156);
static_assert(offsetof(CourseTracker, probePolygon) == 160);
static_assert(offsetof(CourseTracker, probeLeaf) == 164);
static_assert(offsetof(CourseTracker, cornerX) == 168);
static_assert(offsetof(CourseTracker, cornerZ) == 184);
static_assert(offsetof(CourseTracker, cornerOffsetA) == 200);
static_assert(offsetof(CourseTracker, cornerOffsetB) == 216);
static_assert(offsetof(CourseTracker, cornerPoint) == 232);
static_assert(offsetof(CourseTracker, cornerNextPoint) == 248);
static_assert(offsetof(CourseTracker, cornerDistance) == 264);
static_assert(offsetof(CourseTracker, cornerLateral) == 280);
static_assert(offsetof(CourseTracker, cornerFraction) == 296);
static_assert(offsetof(CourseTracker, cornerHeight) == 312);
static_assert(offsetof(CourseTracker, cornerPreviousHeight) == 328);
static_assert(offsetof(CourseTracker, cornerPolygon) == 344);
static_assert(offsetof(CourseTracker, cornerLeaf) == 352);
static_assert(offsetof(CourseTracker, cornerSpan) == 368);
static_assert(offsetof(CourseTracker, cornerLookup) == 376);
static_assert(offsetof(CourseTracker, cornerLowerEdge) == 392);
static_assert(offsetof(CourseTracker, cornerUpperEdge) == 408);
static_assert(offsetof(CourseTracker, cornerLowerMarginEdge) == 424);
static_assert(offsetof(CourseTracker, cornerUpperMarginEdge) == 440);
static_assert(offsetof(CourseTracker, cornerKind) == 456);
static_assert(offsetof(CourseTracker, cornerSection) == 472);
static_assert(offsetof(CourseTracker, cornerNormal) == 488);
static_assert(offsetof(CourseTracker, queryPoint) == 536);
static_assert(offsetof(CourseTracker, line) == 548);
static_assert(offsetof(CourseTracker, savedX) == 552);
static_assert(offsetof(CourseTracker, savedZ) == 556);
static_assert(offsetof(CourseTracker, savedHeight) == 560);
static_assert(offsetof(CourseTracker, savedStartHeight) == 564);
static_assert(offsetof(CourseTracker, savedHeading) == 568);
static_assert(offsetof(CourseTracker, savedStartDistance) == 572);
static_assert(offsetof(CourseTracker, savedLookupVariant) == 576);
static_assert(sizeof(CourseTracker) == 580);

// The global tracker that nothing updates; its start-up initialiser resets it.
inline constexpr GuestRef<CourseTracker> GlobalCourseTracker{kGlobalCourseTrackerAddress};

// ---- Resets -------------------------------------------------------------------
// Every field from +0 to +551 to its reset value (zero; the corner normals
// up); the saved on-road pose stays.
void ResetCourseTracker(uint32_t tracker);
void ResetCourseTrackerEntry(uint32_t tracker);
// Start placement: the tracker reset at (x, height, z) with the heading; the
// corner offsets (four floats at each address) are added to the position
// unrotated, and the first update rotates them.
void CourseTrackerResetOnLine(uint32_t tracker, float x, float height, float z, float heading, uint32_t offsetsA,
                              uint32_t offsetsB, float courseDistance, int32_t laps);
// The cameras' reset: lap count -1, so that the first forward crossing of the
// loop's start brings it to 0 without a lap event.
void ResetTrackerFields(uint32_t tracker, float x, float height, float z, float courseDistance);

// Start-up initialiser of GlobalCourseTracker and the exit routine it registers.
void GlobalCourseTrackerInitialiser();
void GlobalCourseTrackerExitRoutine();

// ---- The update ---------------------------------------------------------------
void UpdateCourseTracker(uint32_t tracker);
// The per-step entries of the multi-car scheduler.
void CourseTrackStep1(uint32_t tracker);
void CourseTrackStep2Entry(uint32_t tracker);
void CourseTrackStep3(uint32_t tracker);
void CourseTrackStep4Entry(uint32_t tracker);  // only on road
void CourseTrackStep5Entry(uint32_t tracker);  // only on road
void CourseTrackStep6Entry(uint32_t tracker);
void CourseTrackStep7Entry(uint32_t tracker);
void CourseTrackStep8(uint32_t tracker);
void CourseTrackStep9(uint32_t tracker);
void CourseTrackStep10And11(uint32_t tracker);
void CourseTrackStep10(uint32_t tracker);  // lap counting
void CourseTrackStep11(uint32_t tracker);  // distance moved and lateral change

// Steps 2 and 4: the corners placed from the body pose and located on the
// course spans (step 2) or between two path points of line 0 (step 4).
void CourseTrackStep2(uint32_t tracker);
void CourseTrackStep4(uint32_t tracker);
void LocateTrackerCorner(uint32_t tracker, int32_t corner);  // step 2 for one corner
// The probe (+124, +128) on the course spans, from the span hint +140 or by a
// search from +104: span, course distance, lateral offset and fraction.
void LocateOnCourseSpans(uint32_t tracker);
// The last path point of line 0 that the probe has passed, within eight of
// the centre index +156, and the point after it.
void FindBracketingPathPoints(uint32_t tracker);

// Steps 5 and 6.
void CourseTrackStep5(uint32_t tracker);
void LocateBetweenPathPoints(uint32_t tracker);
void CourseTrackStep6OnRoad(uint32_t tracker);
void ProfileHeightAtProbe(uint32_t tracker);
void CourseTrackStep6OffRoad(uint32_t tracker);
void SurfaceHeightAtProbe(uint32_t tracker);
void SurfaceHeightAtCorner(uint32_t tracker, int32_t corner);

// Step 7: edges, roadside kind, polygon, section and normal of each corner.
void CourseTrackStep7OnRoad(uint32_t tracker);
void CourseTrackStep7OffRoad(uint32_t tracker);
void UpdateCornerOffRoad(uint32_t tracker, int32_t corner);
// The polygon of grid B under the corner: the polygons and leaves the corners
// remember first, then a descent from the root. -1 for none, or for a corner
// index outside 0 to 3.
int32_t FindCornerPolygonB(uint32_t tracker, int32_t corner);
// The height that the roadside beyond a road edge adds at a point `*excess`
// beyond it, `*fraction` of the way along its path segment; clears the kind
// word at `kind` when the kind no longer counts there.
float RoadsideHeightTerm(uint32_t excess, uint32_t fraction, uint32_t kind);

// Step 8: the body's values from its corners.
void CourseTrackStep8OnRoad(uint32_t tracker);
void CourseTrackStep8OffRoad(uint32_t tracker);

// Step 9 and its blends; the fallback tracker is a local of the step.
void BlendTrackerTowards(uint32_t tracker, uint32_t fallback);
void BlendTrackerCorner(uint32_t tracker, uint32_t fallback, int32_t corner);
// The tracker re-evaluated at its body position (+0, +4) by its owner (a
// camera), then its laps counted.
void RelocateTrackerOnLine(uint32_t tracker);

}  // namespace game
