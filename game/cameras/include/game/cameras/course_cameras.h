// The cameras placed about the course: the course camera (camera 4, the
// director's camera that films the car from the zones of the course's camera
// data), the pose camera (camera 5, the spot camera on one spot record of
// that data) and the free orbit camera (camera 8, steered with the first
// pad). All on the game's main thread, inside the race frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/cameras/camera_set.h"
#include "game/cameras/chase_cameras.h"
#include "game/math/math.h"
#include "game/support/guest.h"

namespace game {

// ---- The course camera (CameraKind4, 684 bytes) -----------------------------------

// Its blend and kick (the zone's aim transition and look offset) move the
// field of view +496 and the direction +560; its window of course positions
// is +648 long.
struct CameraKind4 {
  CameraBase base;
  be<uint32_t> data;              // +32: the course's CameraDataBlock
  be<uint32_t> zone;              // +36: the current CameraZone (parameter block); 0 = none yet
  be<uint32_t> tracker;           // +40: the car's CourseTracker (car +968)
  OscillatorList shakeA;          // +44: the distance shake's keys, outputs at +240, +244
  OscillatorList shakeB;          // +248: the wobble's keys, outputs at +444, +448
  be<uint32_t> word452;           // +452
  be<float> eye[3];               // +456
  be<float> reference[3];         // +468
  EulerAngles angles;             // +480: the view's orientation, order code 4
  be<float> fieldOfView;          // +496: the blended scalar (zone units)
  be<float> followedPosition;     // +500
  be<float> fieldOfViewOffset;    // +504: +496 plus the zone's offset
  be<float> eyeCoursePosition;    // +508
  be<int32_t> lap;                // +512
  be<int32_t> zoneStarted;        // +516: 1 in the frame a zone starts (and on activation)
  be<float> kickDirection[3];     // +520: the look offset's direction
  be<float> kickEase;             // +532
  be<float> blendEase;            // +536: the last blend's eased fraction
  be<float> blendStartValue;      // +540: +496 when the blend started
  be<int32_t> blendCounter;       // +544: clock units; 0 not started, -1 restore mode
  be<int32_t> directionCounter;   // +548: the direction blend's clock units
  be<int32_t> kickCounter;        // +552: counts down by 5 (the look offset's enable)
  be<int32_t> kickHold;           // +556: counts down by 5 before +552 (the look offset's time)
  be<float> direction[3];         // +560: the aim vector
  be<float> targetDirection[3];   // +572: the blend's target (the previous frame's aim)
  be<float> aimDistance;          // +584: the input of the point mapping
  be<float> pointScale;           // +588: the lead factor PlaceCourseCameraPoint writes
  be<float> dolly[3];             // +592
  be<int32_t> dollyClock;         // +604
  be<float> orbitAngles[2];       // +608, +612: wrapped parameter angles
  be<int32_t> orbitClock;         // +616
  be<float> blendFactors[3];      // +620..+628
  be<float> shakeFadeIn;          // +632
  be<float> span;                 // +636: the scaled distance between the two directions
  be<int32_t> word640;            // +640
  be<float> kickRoll;             // +644: the kick factor times the kick's ease (the roll offset)
  be<float> window;               // +648: length of the time window (half the loop)
  be<int32_t> startGating;        // +652: non-zero while the race intro runs
  be<int32_t> entryChanged;       // +656
  be<int32_t> lastEntry;          // +660
  be<int32_t> pathTargetMode;     // +664: 1, 2 = CoursePathTargetA, CoursePathTargetB
  be<float> carOrientation[4];    // +668: the car's orientation when the zone started
};
static_assert(sizeof(CameraKind4) == 684);
static_assert(offsetof(CameraKind4, zone) == 36);
static_assert(offsetof(CameraKind4, tracker) == 40);
static_assert(offsetof(CameraKind4, shakeA) == kKind4OscillatorsA);
static_assert(offsetof(CameraKind4, shakeB) == kKind4OscillatorsB);
static_assert(offsetof(CameraKind4, eye) == 456);
static_assert(offsetof(CameraKind4, reference) == 468);
static_assert(offsetof(CameraKind4, angles) == kKind4AnglesOffset);
static_assert(offsetof(CameraKind4, fieldOfView) == 496);
static_assert(offsetof(CameraKind4, zoneStarted) == 516);
static_assert(offsetof(CameraKind4, kickDirection) == 520);
static_assert(offsetof(CameraKind4, kickEase) == 532);
static_assert(offsetof(CameraKind4, blendEase) == 536);
static_assert(offsetof(CameraKind4, blendCounter) == 544);
static_assert(offsetof(CameraKind4, kickCounter) == 552);
static_assert(offsetof(CameraKind4, kickHold) == 556);
static_assert(offsetof(CameraKind4, direction) == 560);
static_assert(offsetof(CameraKind4, targetDirection) == 572);
static_assert(offsetof(CameraKind4, aimDistance) == 584);
static_assert(offsetof(CameraKind4, pointScale) == 588);
static_assert(offsetof(CameraKind4, dolly) == 592);
static_assert(offsetof(CameraKind4, orbitAngles) == kKind4Value608);
static_assert(offsetof(CameraKind4, orbitAngles) + 4 == kKind4Value612);
static_assert(offsetof(CameraKind4, orbitClock) == 616);
static_assert(offsetof(CameraKind4, shakeFadeIn) == 632);
static_assert(offsetof(CameraKind4, span) == 636);
static_assert(offsetof(CameraKind4, kickRoll) == 644);
static_assert(offsetof(CameraKind4, window) == 648);
static_assert(offsetof(CameraKind4, startGating) == 652);
static_assert(offsetof(CameraKind4, pathTargetMode) == 664);
static_assert(offsetof(CameraKind4, carOrientation) == 668);

// The two fixed parameter blocks of the camera module's data (whole zones,
// 328 bytes apart), chosen by +664.
inline constexpr uint32_t CoursePathTargetA = 0x82340CB8;
inline constexpr uint32_t CoursePathTargetB = 0x82340E00;
static_assert(CoursePathTargetB - CoursePathTargetA == sizeof(CameraZone));
// The span's scale, the point scale's numerator (KG) and divisor.
inline constexpr uint32_t CameraSpanScale = 0x823407A4;
inline constexpr uint32_t kCoursePointScale = 0x8200156C;
inline constexpr uint32_t CourseCameraScaleDivisor = 0x823ACBA0;
// The window's period factor (KW): the window wraps by +648 times it.
inline constexpr uint32_t kCourseWindowFactor = 0x82000E00;

// The course camera's tuning values by role (KA to KF of the path targets).
struct CourseCameraConstants {
  be<float> targetALateral;       // KA: subtracted from the car's lateral place for target A's eye
  be<float> targetBLateral;       // KB: target B's eye beside the course line
  be<float> targetBHeight;        // KC: and above it
  be<float> targetBLead;          // KD: its blend starts this far before the race state's distance
  be<float> targetBEndLateral;    // KE: its second point beside the course line
  be<float> targetBEndHeight;     // KF: and above it
};

// The parameter block of the course camera (PlaceCourseCameraPoint's
// mapping, the blend's and kick's windows): the camera's +36.
inline const CameraZone& CourseCameraZone(uint32_t camera) {
  return *GuestRef<CameraZone>(GuestRef<CameraKind4>(camera)->zone);
}

// The six pieces of the camera's step, on its current parameter block (+36);
// without a block they do nothing (PlaceCourseCameraPoint gives no lead).
// +616 = 0, the block's two angles (+180, +188) wrapped into +608 and +612,
// the car's orientation into +668.
void ResetCourseCameraAngles(uint32_t camera);
// For +664 = 1 and 2: CoursePathTargetA's eye at the car on the course line,
// or CoursePathTargetB's two points on the course line at the race state's
// distance with its blend lengths and start; nothing for other modes.
void SetupCoursePathTarget(uint32_t camera);
// The course point ahead of the tracker (+40) by the block's mapping of
// +584, times one half of the point scale (stored in +588).
void PlaceCourseCameraPoint(uint32_t out, uint32_t camera);
// The eased blend of +496 (towards the block's +92) and of the direction
// +560 (towards +572) while the window of the block's +96 holds.
void StepCourseCameraBlend(uint32_t camera);
// +636 = CameraSpanScale x the distance of the two directions' unit vectors.
void UpdateCourseCameraSpan(uint32_t camera);
// The kick: its hold and counter count down, the direction eases from the
// kick direction +520, the roll +644 and +496 towards the block's targets.
void StepCourseCameraKick(uint32_t camera);
// Slot 3: the view's switches, preset 4, the near distance when no program
// runs, the cut and leave flags, +324 = 4 (the second view -1) and the
// eight view parameters of the current block (none before a block).
void ActivateCourseCamera(uint32_t camera);
// The clamped linear map of a ramp record {y high, x high, y low, x low}
// (ClampedLinearMap to the course camera).
float EvaluateRampRecord(uint32_t record, float x);
// The window of a start key `start` on the course: open from the start key
// over the +648 points after it (the time brought up by whole periods of
// +648 x KW), and, while +652 gates it, from the start key on.
bool InsideMoveWindow(uint32_t camera, float start);

// The director's camera at work. Slot 1: the base fields, the car's tracker,
// the camera data, the first zone converted, the moves, the aim and the
// shake keys reset; the zone left empty so that the first update starts one.
void InitCameraKind4(uint32_t camera, uint32_t block);
// The zone to use now: the fixed path targets in modes 1 and 2, else the
// default zone for program 0 (PreviousCameraIndex) and zone list k's entry
// for the zone key (ZoneKey) for programs 1 to 6. Any other program, or an
// empty list, takes the default zone (said once).
uint32_t SelectCameraKind4Zone(uint32_t camera);
// Slot 5, every frame: the zone (its start converts and resets), the eye,
// the followed position and its laps, the moves, the aim with its lead,
// blend and kick, the field of view, the two shakes and the fixed turn into
// the orientation, the reference point. A camera without a car does nothing.
void UpdateCameraKind4(uint32_t camera);
// Slot 4, while active: the camera's state into the view (field of view and
// perspective scale, eye, angles, course values, the zone's view words, the
// zone-start flags; while a program runs the near distance from the
// field-of-view table). Before any zone no zone word is read; a camera
// without a car or a view writes nothing; a field of view with no finite
// perspective scale keeps the view (said once).
void WriteCameraKind4View(uint32_t camera);
// The zone's timed moves: the dolly from the zone's eye to its end point,
// the orbit of the eye about its point by two turning angles.
void StepZoneDollyMove(uint32_t camera);
void StepZoneOrbitMove(uint32_t camera);
// The aim (+560, +584) at the car from the eye and the kick's enable, time
// and direction (+552, +556, +520) from the zone.
void ResetCameraKind4Aim(uint32_t camera);
// The two shake rotations (3 x 3, 48 bytes at `out`) from the camera's key
// tables: the wobble, and the shake that grows with the aim's change and
// fades in after a zone start.
void BuildWobbleRotation(uint32_t camera, float rate, float amplitude1, float amplitude2, uint32_t out);
void BuildDistanceShakeRotation(uint32_t camera, float rate, float amplitude1, float amplitude2, float reference,
                                uint32_t out);

// The director camera's data: the zone of program 0, the aim's height above
// the course, the shakes' gain, angle unit, default reference distance and
// its factor, the shake's fade-in rate, the moves' half period of an angle
// and clock scale, the field-of-view table (six {field of view, near
// distance}, falling fields of view).
inline constexpr uint32_t kDefaultCameraZone = 0x82001F58;
inline constexpr uint32_t kAimHeightOffset = 0x82340C48;
inline constexpr uint32_t kCameraShakeGain = 0x82340C4C;
inline constexpr uint32_t kShakeAngleUnit = 0x82000B60;
inline constexpr uint32_t kDefaultReferenceDistance = 0x82000BF4;
inline constexpr uint32_t kReferenceDistanceFactor = 0x8200161C;
inline constexpr uint32_t kShakeFadeInRate = 0x82000BEC;
inline constexpr uint32_t kCameraAngleHalfPeriod = 0x82340798;
inline constexpr uint32_t kCameraClockScale = 0x823407A8;
inline constexpr uint32_t kFieldOfViewTable = 0x82340C80;
inline constexpr uint32_t kFieldOfViewTableEnd = kFieldOfViewTable + 6 * 8;

// ---- The pose camera (CameraKind5, 548 bytes: the spot camera) --------------------

// A spot of the course's camera data (CameraSpotRecord, 168 bytes).
struct CameraSpotRecord {
  be<float> start[3];             // +0: the placement position
  be<float> end[3];               // +12
  be<float> lookStart[3];         // +24
  be<float> lookEnd[3];           // +36
  be<float> angles[3];            // +48
  be<float> reference[3];         // +60: x = K0 takes the view's eye
  be<float> fieldOfView;          // +72: record units; the placement's
  be<float> fieldOfViewEnd;       // +76
  be<float> shakeRate;            // +80
  be<float> shakeFactors[3];      // +84: angles 1, 0, 2
  be<float> courseDistance;       // +96: K0 takes the car's
  be<int32_t> times[4];           // +100: hold, accelerate, steady, decelerate
  be<int32_t> view420;            // +116: the view parameters the camera's view output copies
  uint8_t pad120[4];
  be<int32_t> view416;            // +124
  uint8_t pad128[4];
  be<int32_t> view436;            // +132
  be<float> coursePositionA;      // +136: the start's course position (below K0 = unset)
  be<float> coursePositionB;      // +140: the end's
  be<int32_t> view444;            // +144
  uint8_t pad148[4];
  be<int32_t> view424;            // +152
  be<int32_t> view428;            // +156
  be<int32_t> view432;            // +160
  be<int32_t> view448;            // +164: 0 stands for -2
};
static_assert(sizeof(CameraSpotRecord) == kSpotRecordSize);
static_assert(offsetof(CameraSpotRecord, fieldOfView) == 72);
static_assert(offsetof(CameraSpotRecord, times) == 100);
static_assert(offsetof(CameraSpotRecord, coursePositionA) == kSpotCoursePositionA);
static_assert(offsetof(CameraSpotRecord, coursePositionB) == kSpotCoursePositionB);
static_assert(offsetof(CameraSpotRecord, view448) == 164);

struct CameraKind5 {
  CameraBase base;
  be<uint32_t> spots;             // +32: the camera data's spot table
  be<uint32_t> spot;              // +36: the current CameraSpotRecord (the parameter record)
  OscillatorList keysB;           // +40: outputs at +236, +240
  OscillatorList keysA;           // +244: outputs at +440, +444
  be<int32_t> clock;              // +448: 5 per step
  be<float> coursePosition;       // +452
  uint8_t started;                // +456
  uint8_t pad457[3];
  be<float> fieldOfView;          // +460: record units
  be<float> eye[3];               // +464
  be<float> reference[3];         // +476
  be<float> orientation[3][4];    // +488: 3 x 3, rows 16 bytes apart
  be<float> courseDistance;       // +536
  be<float> value540;             // +540
  be<int32_t> lap;                // +544: the car's lap count + 1
};
static_assert(sizeof(CameraKind5) == 548);
static_assert(offsetof(CameraKind5, keysB) == kKind5OscillatorsA);
static_assert(offsetof(CameraKind5, keysA) == kKind5OscillatorsB);
static_assert(offsetof(CameraKind5, clock) == 448);
static_assert(offsetof(CameraKind5, started) == 456);
static_assert(offsetof(CameraKind5, fieldOfView) == 460);
static_assert(offsetof(CameraKind5, eye) == 464);
static_assert(offsetof(CameraKind5, reference) == 476);
static_assert(offsetof(CameraKind5, orientation) == 488);
static_assert(offsetof(CameraKind5, courseDistance) == 536);
static_assert(offsetof(CameraKind5, lap) == 544);

// Slot 4 (WriteSpotCameraView): the camera's field of view (in view units),
// eye, orientation, vector and values into the view, and the eight view
// parameters of its spot. A field of view at or below zero, or one whose
// perspective scale is not finite, leaves the view as it was (logged once).
void ApplyPoseCameraView(uint32_t camera);
// Slot 3, the placement: preset 5, the view at the spot's start point with
// its field of view (its start look-at words as the angles), the near
// distance, the cut and leave flags, +324 = 5 (the second view -1), the
// spot's view words. StartSpotCamera (called by name) picks the spot.
void PlaceSpotCamera(uint32_t camera);
// Slot 5: one step of the spot's timed move: a hold, an acceleration, a
// steady stretch and a deceleration take the position, look-at point and
// field of view from the spot's start to its end; the look is shaken by the
// two key tables (less at rest) and turned by the spot's fixed angles.
// Nothing without a spot or a car.
void StepSpotCameraMove(uint32_t camera);
// The spot camera's data: the shake's gain at rest (G0) and its angle scale.
inline constexpr uint32_t kSpotShakeAtRest = 0x8234094C;
inline constexpr uint32_t kSpotShakeAngleScale = 0x82001D48;
void WriteSpotCameraSettings();  // kSpotShakeAtRest
void WriteSpotCameraConstants();  // kSpotShakeAngleScale

// ---- The free orbit camera (CameraKind8) --------------------------------------------

// Its tuning values by role: the per-count rates of the five pad axes, the
// yaw period and lower bound (times CameraAngleScale), the margin below the
// pitch limit and the ratio of the largest to the smallest field of view.
struct FreeCameraConstants {
  be<float> fieldOfViewRate;      // K1
  be<float> turnSpeedRate;        // K2
  be<float> yawRate;              // K3
  be<float> pitchRate;            // K4
  be<float> yawPeriod;            // K5
  be<float> yawLowest;            // K6
  be<float> pitchMargin;          // K7
  be<float> fieldOfViewRatio;     // K8
};

// Slot 3: preset 8 on the view, its field of view K8c x CameraScaleGlobal
// (the product construction gives +44) with its perspective scale, the cut
// and leave flags, +324 = 8 and the second view -1. The start parameter is
// not read.
void StartFreeCamera(uint32_t camera, uint32_t parameter);
// Slot 4: orbits the set's own car under controller 0 (distance, yaw,
// pitch, field of view, auto-turn) and writes the first view: eye,
// angles, field of view, perspective scale, course values.
void StepFreeCamera(uint32_t camera);

// ---- Image data ----------------------------------------------------------------------

inline constexpr uint32_t kCourseCameraConstants = kMountSubjectSettingsEnd;
inline constexpr uint32_t kCourseCameraConstantsEnd = kCourseCameraConstants + sizeof(CourseCameraConstants);
inline constexpr uint32_t kFreeCameraConstants = kCourseCameraConstantsEnd;
inline constexpr uint32_t kFreeCameraConstantsEnd = kFreeCameraConstants + sizeof(FreeCameraConstants);

// Stand-ins: the tuning values above; the two path targets; the span scale,
// the point scale and its divisor; the director camera's data.
void WriteCourseCameraImageData();
void WriteFreeCameraImageData();
void WriteCoursePathTargets();
void WriteCameraSpanScale();
void WriteCoursePointScale();
void WriteCourseCameraScaleDivisor();
void WriteDefaultCameraZone();
void WriteDirectorCameraSettings();   // the aim height, the shake gain and the field-of-view table
void WriteDirectorCameraConstants();  // the angle unit, the reference distance and its factor
void WriteCameraMoveSettings();       // the half period and the clock scale

}  // namespace game
