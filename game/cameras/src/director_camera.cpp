// The director's camera (camera 4) at work: its initialisation, the choice
// of its zone, the per-frame update that places the eye from the zone, aims
// at the car with the zone's lead, blend and kick, shakes the aim and turns
// it by the zone's fixed turn, the zone's two timed moves (the dolly and the
// orbit), the aim's reset and the two shake rotations, and its view output.
// (StepCourseCamera to the course camera's pieces is UpdateCameraKind4,
// SelectCourseCameraParams SelectCameraKind4Zone; the pieces go by their own
// names: ResetZoneOrbitState is ResetCourseCameraAngles, FillSpecialCameraZone
// SetupCoursePathTarget, ComputeCourseLeadOffset PlaceCourseCameraPoint,
// StepZoneAimTransition StepCourseCameraBlend, MeasureAimChange
// UpdateCourseCameraSpan, StepZoneLookOffset StepCourseCameraKick;
// MatrixFromEulerRecord is BuildRotationFromEulerOrder, AdvanceAngleKeyTable
// StepOscillatorList.)

#include <bit>
#include <cmath>
#include <cstring>

#include "camera_internal.h"
#include "chase_internal.h"
#include "game/cameras/camera_helpers.h"
#include "game/cameras/course_cameras.h"
#include "game/cameras/player_view.h"
#include "game/cameras/race_cameras.h"
#include "game/cameras/rotations.h"
#include "game/cameras/tangent.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/race_car.h"
#include "game/course/course_data.h"
#include "game/course/course_tracker.h"
#include "game/course/path_object.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/race_modes/race_state.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

using camera_internal::F;
using camera_internal::Float3;

camera_internal::WarnOnce g_program_note, g_empty_list_note, g_wrap_note, g_view_note;

using camera_internal::kCarPosition;
using chase_internal::kCarOrientation;
constexpr uint32_t kTrackerHeight = offsetof(CourseTracker, height);
constexpr uint32_t kTrackerPosition = offsetof(CourseTracker, courseDistance);
constexpr uint32_t kTrackerLaps = offsetof(CourseTracker, laps);
// The loops that bring a change into one period stop after this many steps
// (a period of 0 or a change of billions of periods cannot be brought in).
constexpr int kWrapLimit = 1024;

CameraKind4& Director(uint32_t camera) { return *GuestRef<CameraKind4>(camera); }
float Unit() { return F(kImageOne); }
float HalfOf() { return F(kImageOneHalf); }

// 32-bit sums and differences of clock lengths, wrapping as the console's
// words do.
int32_t Sum(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t Diff(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

// The zone eye point as stored, or (kind 2) turned and moved with the car.
Float3 ZoneEye(const CameraZone& z, uint32_t car, GuestStackFrame& frame) {
  Float3 eye = {z.startX, z.startY, z.startZ};
  if (z.startKind != 2 || car == 0) return eye;
  const uint32_t m = frame.Allocate(64), p = frame.Allocate(16), out = frame.Allocate(16);
  GetRaceCarViewFrame(m, car);
  for (uint32_t i = 0; i < 3; ++i) Store<float>(p + 4 * i, eye[i]);
  TransformPoint3x4(out, m, p);
  return camera_internal::LoadFloat3(out);
}

// Converts a point given on the course (lateral offset at `x`, course
// position at `z`) into the world's x and z in place; the height is dropped.
void PointFromCourse(uint32_t x, uint32_t z, GuestStackFrame& frame) {
  const uint32_t scratch = frame.Allocate(4);
  InterpolatePathValue(kCourseLineAddress, Load<float>(x), Load<float>(z), x, scratch, z, 0);
}

// The moves' rate factor q = U / (T / S), T = A + H (B + D).
float MoveRate(int32_t a, int32_t b, int32_t d) {
  const float t = float(a) + HalfOf() * (float(b) + float(d));
  return Unit() / (t / F(kCameraClockScale));
}

// `value` plus or minus whole periods while `more` holds, at most
// kWrapLimit steps (said once when they run out).
template <typename More>
float WrapWhile(float value, float step, More more) {
  for (int n = 0; more(value); ++n) {
    if (n == kWrapLimit) {
      g_wrap_note.Warn("[camera] an orbit change of {} cannot be brought into its period; it is kept", value);
      break;
    }
    value = value + step;
  }
  return value;
}

// The row vector u times the 3 x 3 matrix at m (rows 16 bytes apart).
Float3 TimesRows(const Float3& u, uint32_t m) {
  Float3 out{};
  for (uint32_t c = 0; c < 3; ++c) {
    out[c] = u[0] * F(m + 4 * c) + u[1] * F(m + 16 + 4 * c) + u[2] * F(m + 32 + 4 * c);
  }
  return out;
}

// The view's field of view and its perspective scale from a camera's field
// of view in zone units; false (the view kept, said once) when the scale
// would not be a finite number.
bool WriteFieldOfView(uint32_t view, float field_of_view) {
  const float fov = GuestRef<MountedCameraConstants>(kMountedCameraConstants)->recordFieldOfView * field_of_view;
  const float scale = Unit() / ComputeTangent(HalfOf() * fov);
  if (!(fov > 0.0f) || !std::isfinite(scale)) {
    g_view_note.Warn("[camera] camera 4's field of view {} gives no perspective scale; the view is kept", fov);
    return false;
  }
  auto v = GuestRef<PlayerView>(view);
  v->fieldOfView = fov;
  v->perspectiveScale = scale;
  return true;
}

}  // namespace

uint32_t SelectCameraKind4Zone(uint32_t camera) {
  CameraKind4& c = Director(camera);
  if (c.pathTargetMode == 1) return CoursePathTargetA;
  if (c.pathTargetMode == 2) return CoursePathTargetB;
  const int32_t k = Load<int32_t>(kPreviousCameraIndex);
  if (k == 0) return kDefaultCameraZone;
  if (k < 1 || k >= int32_t(kCameraProgramCount) || c.data == 0) {
    g_program_note.Warn("[camera] camera program {} has no zone list; camera 4 takes the default zone", k);
    return kDefaultCameraZone;
  }
  const uint32_t block = c.data;
  const uint32_t list = block + GuestRef<CameraDataBlock>(block)->programs[k].zones;
  const float zero = camera_internal::ZeroValue(), key = F(kZoneKey);
  if (!(F(list) >= zero)) {
    // An empty list: its end marker names no zone.
    g_empty_list_note.Warn("[camera] zone list {} is empty; camera 4 takes the default zone", k);
    return kDefaultCameraZone;
  }
  int32_t n = 0;
  for (;;) {
    const float next = F(list + sizeof(CameraZoneEntry) * uint32_t(n + 1));
    if (!(next >= zero) || key <= next) break;
    ++n;
  }
  c.entryChanged = n != c.lastEntry ? 1 : 0;
  c.lastEntry = n;
  return block + Load<uint32_t>(list + sizeof(CameraZoneEntry) * uint32_t(n) + 4);
}

void UpdateCameraKind4(uint32_t camera) {
  CameraKind4& c = Director(camera);
  const uint32_t car = c.base.ownCar, tracker = c.tracker;
  if (car == 0 || tracker == 0) return;  // no car to film
  const float zero = camera_internal::ZeroValue();
  GuestStackFrame frame;
  // 1-2: the zone, and what a new zone starts.
  c.zoneStarted = 0;
  const uint32_t zone = SelectCameraKind4Zone(camera);
  if (zone != c.zone) {
    c.zoneStarted = 1;
    if (c.pathTargetMode != 0) SetupCoursePathTarget(camera);
    c.zone = zone;
    CameraZone& z = *GuestRef<CameraZone>(zone);
    if (z.startKind == 1) {
      PointFromCourse(zone + offsetof(CameraZone, startX), zone + offsetof(CameraZone, startZ), frame);
      z.startKind = 0;
    } else if (z.startKind == 2) {
      const Float3 eye = ZoneEye(z, car, frame);
      for (uint32_t i = 0; i < 3; ++i) c.eye[i] = eye[i];
    }
    if (z.endKind != 0) {
      PointFromCourse(zone + offsetof(CameraZone, endX), zone + offsetof(CameraZone, endZ), frame);
      z.endKind = 0;
    }
    ResetCourseCameraAngles(camera);
    StepZoneOrbitMove(camera);
    ResetCameraKind4Aim(camera);
    c.kickRoll = zero, c.shakeFadeIn = zero, c.dollyClock = 0, c.word640 = 0;
    for (uint32_t i = 0; i < 3; ++i) c.targetDirection[i] = float(c.direction[i]);
  }
  const CameraZone& z = *GuestRef<CameraZone>(zone);
  // 3: the eye from the zone.
  const Float3 eye = ZoneEye(z, car, frame);
  for (uint32_t i = 0; i < 3; ++i) c.eye[i] = eye[i];
  // 4: the followed course position and its laps.
  const float followed = z.followPosition != zero ? float(z.followPosition) : F(tracker + kTrackerPosition);
  const float delta = followed - float(c.followedPosition);
  c.followedPosition = followed;
  const float h = F(kCourseHalfLoopLengthAddress);
  if (delta < -h) {
    c.lap = c.lap + 1;
  } else if (delta > h) {
    c.lap = c.lap - 1;
  }
  // 5: the eye's course position, in a preset run.
  const uint32_t state = Load<uint32_t>(RaceStateHudPointer());
  if (state != 0 && GuestRef<RaceState>(state)->presetRun != 0) {
    if (c.zoneStarted != 0) {
      const int32_t i = camera_internal::TruncateToIndex(F(tracker + kTrackerPosition));
      const int32_t lo = WrapPathPointIndex(kCourseLineAddress, Sum(i, -1000));
      const int32_t hi = WrapPathPointIndex(kCourseLineAddress, Sum(i, 1000));
      c.eyeCoursePosition = float(FindNearestPathPointSq(kCourseLineAddress, c.eye[0], c.eye[2], lo, hi));
    } else {
      EvaluatePathFrame(kCourseLineAddress, c.eye[0], c.eye[2], camera_internal::TruncateToIndex(c.eyeCoursePosition),
                        frame.Allocate(4), camera + offsetof(CameraKind4, eyeCoursePosition));
    }
  }
  // 6: the moves.
  StepZoneDollyMove(camera);
  StepZoneOrbitMove(camera);
  // 7-10: the aim at the car with the lead along the course; the field of
  // view by the distance.
  const float aim_y = F(kAimHeightOffset) +
                      std::fmaf(Unit() - float(c.blendFactors[2]), z.aimHeight, F(tracker + kTrackerHeight));
  const Float3 aim = {F(car + kCarPosition), aim_y, F(car + kCarPosition + 8)};
  const uint32_t lead = frame.Allocate(16);
  PlaceCourseCameraPoint(lead, camera);
  for (uint32_t i = 0; i < 3; ++i) c.direction[i] = (aim[i] - float(c.eye[i])) + F(lead + 4 * i);
  const Float3 d = {c.direction[0], c.direction[1], c.direction[2]};
  c.aimDistance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  c.fieldOfView = EvaluateRampRecord(zone + offsetof(CameraZone, fieldOfView), c.aimDistance);
  // 11-13: the blend and its measure, the previous aim, the kick.
  StepCourseCameraBlend(camera);
  UpdateCourseCameraSpan(camera);
  for (uint32_t i = 0; i < 3; ++i) c.targetDirection[i] = float(c.direction[i]);
  StepCourseCameraKick(camera);
  // 14-18: the two shakes on the aim, its angles, the fixed turn.
  const uint32_t m1 = frame.Allocate(48), m2 = frame.Allocate(48), r1 = frame.Allocate(64), r2 = frame.Allocate(64),
                 r = frame.Allocate(64), e1 = frame.Allocate(16);
  BuildWobbleRotation(camera, z.wobble[0], z.wobble[1], z.wobble[2], m1);
  Float3 u = TimesRows({c.direction[0], c.direction[1], c.direction[2]}, m1);
  BuildDistanceShakeRotation(camera, z.distanceShake[0], z.distanceShake[1], z.distanceShake[2], z.distanceShake[3], m2);
  u = TimesRows(u, m2);
  DirectionToEulerRecord(e1, u[0], u[1], u[2]);
  BuildRotationFromEulerOrder(r1, e1);
  RotationOfWrappedAngles(r2, z.turn[0], z.turn[1], float(c.kickRoll) + float(z.turn[2]));
  MultiplyMatrix3x3(r, r1, r2);
  MatrixToEulerAngles(camera + offsetof(CameraKind4, angles), r, 4);
  // 19-20: the field of view with its offset, the reference point.
  c.fieldOfViewOffset = float(z.fieldOfViewOffset) + float(c.fieldOfView);
  switch (uint32_t(z.referenceMode)) {
    case 0:
      for (uint32_t i = 0; i < 3; ++i) c.reference[i] = float(c.eye[i]);
      break;
    case 1:
      for (uint32_t i = 0; i < 3; ++i) c.reference[i] = F(car + kCarPosition + 4 * i);
      break;
    case 2:
      for (uint32_t i = 0; i < 3; ++i) c.reference[i] = float(camera_internal::TruncateToIndex(z.reference[i]));
      break;
    default:
      break;
  }
}

void InitCameraKind4(uint32_t camera, uint32_t block) {
  CopyCameraBaseFields(camera, block);  // CameraBaseInit
  CameraKind4& c = Director(camera);
  const uint32_t car = c.base.ownCar;
  c.tracker = car != 0 ? car + offsetof(RaceCar, tracker) : 0;
  const float position = car != 0 ? F(c.tracker + kTrackerPosition) : camera_internal::ZeroValue();
  c.followedPosition = position;
  c.eyeCoursePosition = position;
  c.word452 = 0;
  c.lap = car != 0 ? Load<int32_t>(c.tracker + kTrackerLaps) : 0;
  c.data = Load<uint32_t>(block + offsetof(ViewBlock, dataBlock));
  c.zone = SelectCameraKind4Zone(camera);
  c.window = HalfOf() * float(Load<int32_t>(kCourseLineLoopCountAddress));
  GuestStackFrame frame;
  CameraZone& z = *GuestRef<CameraZone>(c.zone);
  if (z.startKind == 1) {
    PointFromCourse(c.zone + offsetof(CameraZone, startX), c.zone + offsetof(CameraZone, startZ), frame);
    z.startKind = 0;
  } else {
    c.eye[0] = float(z.startX), c.eye[1] = float(z.startY), c.eye[2] = float(z.startZ);
  }
  if (z.endKind != 0) {
    PointFromCourse(c.zone + offsetof(CameraZone, endX), c.zone + offsetof(CameraZone, endZ), frame);
    z.endKind = 0;
  }
  c.dollyClock = 0;
  StepZoneDollyMove(camera);
  ResetCourseCameraAngles(camera);
  StepZoneOrbitMove(camera);
  ResetAngleKeyTable(camera + offsetof(CameraKind4, shakeB));
  ResetAngleKeyTable(camera + offsetof(CameraKind4, shakeA));
  const float zero = camera_internal::ZeroValue();
  c.shakeFadeIn = zero, c.kickEase = zero, c.blendEase = zero, c.blendFactors[2] = zero, c.blendFactors[0] = zero;
  ResetCameraKind4Aim(camera);
  c.zone = 0, c.startGating = 0, c.lastEntry = 0, c.blendFactors[1] = zero, c.pathTargetMode = 0;
  for (uint32_t i = 0; i < 3; ++i) c.targetDirection[i] = float(c.direction[i]);
  c.eyeCoursePosition = float(FindNearestPathPointSq(kCourseLineAddress, c.eye[0], c.eye[2], 0, 3500));
}

void WriteCameraKind4View(uint32_t camera) {
  CameraKind4& c = Director(camera);
  const uint32_t view = c.base.view, car = c.base.ownCar;
  if (view == 0 || car == 0) return;
  // 1-2: a field of view with no perspective scale keeps the view.
  if (!WriteFieldOfView(view, c.fieldOfView)) return;
  auto v = GuestRef<PlayerView>(view);
  // 3-7.
  for (uint32_t i = 0; i < 3; ++i) {
    v->eye[i] = float(c.eye[i]);
    v->angles[i] = float(c.angles.angle[i]);
  }
  c.followedPosition = WrapPathPosition(kCourseLineAddress, c.followedPosition);
  v->coursePosition = float(c.followedPosition);
  v->trackerIndex = int32_t(c.lap);
  for (uint32_t i = 0; i < 3; ++i) v->reference[i] = float(c.reference[i]);
  v->fieldOfViewCopy = float(c.fieldOfViewOffset) * GuestRef<MountedCameraConstants>(kMountedCameraConstants)->recordFieldOfView;
  // 8-9: the camera's course position (the car's when the zone has no
  // resolved start) and the zone's view words; before any zone, no zone
  // words are read.
  const float car_position = F(car + chase_internal::kCarCourseDistance);
  if (c.zone != 0) {
    const CameraZone& z = *GuestRef<CameraZone>(c.zone);
    v->secondCoursePosition = z.startPosition >= camera_internal::ZeroValue() ? float(c.eyeCoursePosition) : car_position;
    CopyViewParameters(view, {z.view420, z.view416, z.view424, z.view428, z.view432, z.view436, z.view444, z.view448});
    v->displayWords[6] = 0;
  } else {
    v->secondCoursePosition = car_position;
  }
  // 10: the zone's start, once.
  v->cutFlag = int32_t(c.zoneStarted);
  v->leaveFlag = int32_t(c.zoneStarted);
  // 11: the near distance from the field-of-view table while a program runs.
  if (Load<int32_t>(kPreviousCameraIndex) == 0) return;
  const float fov = v->fieldOfView;
  float x[6], y[6];
  for (uint32_t i = 0; i < 6; ++i) {
    x[i] = F(kFieldOfViewTable + 8 * i);
    y[i] = F(kFieldOfViewTable + 8 * i + 4);
  }
  float value = y[5];
  for (uint32_t i = 0; i < 6; ++i) {
    if (!(fov > x[i])) continue;
    if (i == 0) {
      value = y[0];
    } else {
      const float t = (fov - x[i]) / (x[i - 1] - x[i]);
      value = std::fmaf(y[i], Unit() - t, y[i - 1] * t);
    }
    break;
  }
  SetViewParamB(view, value);
}

void StepZoneDollyMove(uint32_t camera) {
  CameraKind4& c = Director(camera);
  if (c.zone == 0) return;
  const CameraZone& z = CourseCameraZone(camera);
  const int32_t a = z.hasEnd, b = z.dollyAccelerate, d = z.dollyDecelerate;
  if (a == 0) return;
  if (!InsideMoveWindow(camera, z.dollyStart)) return;
  const uint32_t car = c.base.ownCar;
  GuestStackFrame frame;
  if (c.dollyClock == 0 && z.dollyKeepsPosition == 0) {
    const Float3 eye = ZoneEye(z, car, frame);
    for (uint32_t i = 0; i < 3; ++i) c.dolly[i] = eye[i];
  }
  const int32_t total = Sum(Sum(a, b), d);
  if (c.dollyClock < total) c.dollyClock = std::min<int32_t>(Sum(c.dollyClock, 5), total);
  const float q = MoveRate(a, b, d);
  Float3 v = {(float(z.endX) - float(z.startX)) * q, (float(z.endY) - float(z.startY)) * q,
              (float(z.endZ) - float(z.startZ)) * q};
  if (z.startKind == 2 && car != 0) {
    const uint32_t m = frame.Allocate(64), p = frame.Allocate(16), out = frame.Allocate(16);
    GetRaceCarViewFrame(m, car);
    for (uint32_t i = 0; i < 3; ++i) Store<float>(p + 4 * i, v[i]);
    TransformPoint3x4(out, m, p);
    for (uint32_t i = 0; i < 3; ++i) v[i] = F(out + 4 * i) - F(car + kCarPosition + 4 * i);
  }
  const int32_t clock = c.dollyClock, cruise_end = Sum(a, b);
  float f = 0;
  bool moves = true;
  if (clock < b) {
    f = float(clock) / float(b);
  } else if (clock < cruise_end) {
    f = Unit();
  } else if (d > 0) {
    f = Unit() - float(Diff(clock, cruise_end)) / float(d);
  } else {
    moves = false;
  }
  if (moves) {
    for (uint32_t i = 0; i < 3; ++i) c.dolly[i] = float(c.dolly[i]) + v[i] * f;
  }
  for (uint32_t i = 0; i < 3; ++i) c.eye[i] = float(c.dolly[i]);
}

void StepZoneOrbitMove(uint32_t camera) {
  CameraKind4& c = Director(camera);
  if (c.zone == 0) return;
  const CameraZone& z = CourseCameraZone(camera);
  const int32_t a = z.orbitCruise, b = z.orbitAccelerate, d = z.orbitDecelerate;
  if (a == 0) return;
  const int32_t total = Sum(Sum(a, b), d);
  if (InsideMoveWindow(camera, z.orbitStart) && c.orbitClock < total) {
    c.orbitClock = std::min<int32_t>(Sum(c.orbitClock, 5), total);
  }
  // 3: angle 2's change within a half period each way, then of the
  // direction's sign.
  const float half = F(kCameraAngleHalfPeriod), period = F(kCourseWindowFactor) * half, zero = camera_internal::ZeroValue();
  float d2 = float(z.orbitAngleB[1]) - float(z.orbitAngleB[0]);
  d2 = WrapWhile(d2, -period, [half](float x) { return x > half; });
  d2 = WrapWhile(d2, period, [half](float x) { return x < -half; });
  if (z.orbitDirection != 0) {
    d2 = WrapWhile(d2, period, [zero](float x) { return x < zero; });
  } else {
    d2 = WrapWhile(d2, -period, [zero](float x) { return x > zero; });
  }
  const float d1 = float(z.orbitAngleA[1]) - float(z.orbitAngleA[0]);
  // 4: the angles advance by the profile.
  const float q = MoveRate(a, b, d);
  const float g1 = d1 * q, g2 = d2 * q;
  const int32_t clock = c.orbitClock, cruise_end = Sum(a, b);
  float f = 0;
  bool turns = true;
  if (clock < b) {
    f = float(clock) / float(b);
  } else if (clock <= cruise_end) {
    f = Unit();
  } else if (clock < total) {
    f = Unit() - float(Diff(clock, cruise_end)) / float(d);
  } else {
    turns = false;
  }
  if (turns) {
    c.orbitAngles[0] = WrapAngleValue(float(c.orbitAngles[0]) + f * g1);
    c.orbitAngles[1] = WrapAngleValue(float(c.orbitAngles[1]) + f * g2);
  }
  // 5-6: the offset along the two angles, in the car's axes (kind 2), the
  // zone start's (kind 3) or the world's.
  GuestStackFrame frame;
  const uint32_t p = frame.Allocate(16);
  Store<float>(p, zero);
  Store<float>(p + 4, zero);
  Store<float>(p + 8, -float(z.orbitDistance));
  RotateVector2D(std::bit_cast<uint32_t>(float(c.orbitAngles[0])), p + 4, p + 8);
  RotateVector2D(std::bit_cast<uint32_t>(float(c.orbitAngles[1])), p + 8, p);
  const uint32_t car = c.base.ownCar;
  if (z.startKind == 2 && car != 0) {
    RotateVectorByQuaternion(p, car + kCarOrientation, p);
  } else if (z.startKind == 3) {
    RotateVectorByQuaternion(p, camera + offsetof(CameraKind4, carOrientation), p);
  }
  for (uint32_t i = 0; i < 3; ++i) c.eye[i] = float(c.eye[i]) + F(p + 4 * i);
}

void ResetCameraKind4Aim(uint32_t camera) {
  CameraKind4& c = Director(camera);
  const uint32_t car = c.base.ownCar, tracker = c.tracker;
  if (c.zone == 0 || car == 0 || tracker == 0) return;
  const CameraZone& z = CourseCameraZone(camera);
  const float y = HalfOf() * ((F(kAimHeightOffset) + (float(z.aimHeight) + F(tracker + kTrackerHeight))) +
                              F(car + kCarPosition + 4));
  const Float3 aim = {F(car + kCarPosition), y, F(car + kCarPosition + 8)};
  for (uint32_t i = 0; i < 3; ++i) c.direction[i] = aim[i] - float(c.eye[i]);
  const Float3 d = {c.direction[0], c.direction[1], c.direction[2]};
  c.aimDistance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  c.kickCounter = z.kickLength;
  if (z.kickLength == 0) return;
  c.kickHold = z.kickHold;
  const uint32_t k = camera + offsetof(CameraKind4, kickDirection);
  const float zero = camera_internal::ZeroValue();
  Store<float>(k, zero);
  Store<float>(k + 4, zero);
  Store<float>(k + 8, F(kImageMinusOne));
  RotateVector2D(std::bit_cast<uint32_t>(WrapAngleValue(z.kickPitch)), k + 4, k + 8);
  RotateVector2D(std::bit_cast<uint32_t>(WrapAngleValue(z.kickHeading)), k + 8, k);
  if (z.startKind == 2) RotateVectorByQuaternion(k, car + kCarOrientation, k);
}

void BuildWobbleRotation(uint32_t camera, float rate, float amplitude1, float amplitude2, uint32_t out) {
  const CameraKind4& c = Director(camera);
  StepOscillatorList(camera + offsetof(CameraKind4, shakeB), F(kCameraKeyTimeStep) * rate);
  const float half = F(kCameraAngleHalfPeriod), gain = F(kCameraShakeGain), unit = F(kShakeAngleUnit);
  const float a1 = unit * (amplitude1 * (half * (gain * float(c.shakeB.outputs[1]))));
  const float a0 = unit * (amplitude2 * (half * (gain * float(c.shakeB.outputs[0]))));
  RotationOfWrappedAngles(out, a0, a1, camera_internal::ZeroValue());
}

void BuildDistanceShakeRotation(uint32_t camera, float rate, float amplitude1, float amplitude2, float reference,
                                uint32_t out) {
  CameraKind4& c = Director(camera);
  if (reference == camera_internal::ZeroValue()) reference = F(kDefaultReferenceDistance);
  const float blend = c.blendFactors[0];
  const float d = std::fmaf(Unit() - blend, c.span, blend * float(c.blendFactors[1]));
  const float limit = F(kReferenceDistanceFactor) * reference;
  const float r = d > limit ? Unit() : d / limit;
  const float e = EaseSineStep(r);
  StepOscillatorList(camera + offsetof(CameraKind4, shakeA), F(kCameraKeyTimeStep) * rate);
  const float g = F(kShakeAngleUnit) * ((F(kCameraAngleHalfPeriod) * (F(kCameraShakeGain) * e)) * float(c.shakeFadeIn));
  RotationOfWrappedAngles(out, float(c.shakeA.outputs[0]) * (g * amplitude2),
                          (float(c.shakeA.outputs[1]) * g) * amplitude1, camera_internal::ZeroValue());
  c.shakeFadeIn = std::min(std::fmaf(F(kCameraKeyTimeStep), F(kShakeFadeInRate), c.shakeFadeIn), Unit());
}

void WriteDefaultCameraZone() {
  // Program 0's zone: the eye fixed to the car, 2.5 units up and 6 behind;
  // a field of view from 1.1 radians 5 units from the car to 0.8 at 30; a
  // quarter of a point of lead at 40 units; slow wobble and shake; aimed
  // half a unit above the course; the reference point the car. Grid units.
  constexpr float G = kStandInGridScale;
  for (uint32_t i = 0; i < sizeof(CameraZone); i += 4) Store<uint32_t>(kDefaultCameraZone + i, 0);
  CameraZone& z = *GuestRef<CameraZone>(kDefaultCameraZone);
  z.startKind = 2;
  z.startX = 0, z.startY = 2.5f * G, z.startZ = 6 * G;
  z.fieldOfView.yHigh = 0.8f, z.fieldOfView.xHigh = 30 * G, z.fieldOfView.yLow = 1.1f, z.fieldOfView.xLow = 5 * G;
  z.lead.yHigh = 0.25f, z.lead.xHigh = 40 * G;
  z.wobble[0] = 1, z.wobble[1] = 1, z.wobble[2] = 1;
  z.distanceShake[0] = 1, z.distanceShake[1] = 1, z.distanceShake[2] = 1;
  z.aimHeight = 0.5f * G;
  z.referenceMode = 1;
  z.startPosition = -1, z.endPosition = -1;
  for (be<int32_t>* w : {&z.view416, &z.view420, &z.view424, &z.view428, &z.view432, &z.view436, &z.view444}) {
    *w = -2;
  }
}

void WriteDirectorCameraSettings() {
  // The aim on the course's height; the shakes at their keys' own size;
  // the near distance from half a unit (wide views) to four (a 0.2 radian
  // view of a far car), in the render view's units as its own near
  // distance is (the adjustment of the views scales the eye only).
  Store<float>(kAimHeightOffset, 0.0f);
  Store<float>(kCameraShakeGain, 1.0f);
  constexpr float kTable[6][2] = {{1.2f, 0.5f}, {1.0f, 0.5f}, {0.8f, 0.75f}, {0.6f, 1.0f}, {0.4f, 2.0f}, {0.2f, 4.0f}};
  for (uint32_t i = 0; i < 6; ++i) {
    Store<float>(kFieldOfViewTable + 8 * i, kTable[i][0]);
    Store<float>(kFieldOfViewTable + 8 * i + 4, kTable[i][1]);
  }
}

void WriteDirectorCameraConstants() {
  // The shake turns by a tenth of its keys' sway; an aim that changes by a
  // twentieth of a unit vector a frame shakes fully.
  Store<float>(kShakeAngleUnit, 0.1f);
  Store<float>(kDefaultReferenceDistance, 1.0f);
  Store<float>(kReferenceDistanceFactor, 0.05f);
}

void WriteCameraMoveSettings() {
  // Half a turn; the clock's step of 5 a frame, so that a move covers its
  // scripted change.
  Store<float>(kCameraAngleHalfPeriod, 3.14159265f);
  Store<float>(kCameraClockScale, 5.0f);
}

}  // namespace game
