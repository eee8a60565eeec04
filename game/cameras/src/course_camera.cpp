// The course camera's pieces (camera 4): the reset of its angles, the fixed
// path targets, the lead point along the course, the eased blend, the span
// between its directions and the kick, each on the camera's current
// parameter block; its activation on the player's view; the clamped linear
// map they share. The time base is ZoneKey (DirectorTimeA), the script index
// PreviousCameraIndex; EaseSine is EaseSineStep and ScaleVectorToUnit is
// NormalizeVector3Into.

#include <algorithm>
#include <cmath>

#include "camera_internal.h"
#include "chase_internal.h"
#include "game/car_classes/car_classes.h"
#include "game/cameras/camera_helpers.h"
#include "game/cameras/course_cameras.h"
#include "game/cameras/player_view.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/race_modes/race_state.h"
#include "game/support/stack_frame.h"
#include "game/view_render/view_projection.h"

namespace game {

namespace {

using camera_internal::F;
using camera_internal::Float3;

camera_internal::WarnOnce g_window_note;

constexpr uint32_t kCarLateral = offsetof(RaceCar, tracker) + offsetof(CourseTracker, lateral);
// A window whose period cannot lift the time into it stops wrapping after
// this many periods.
constexpr int kWindowWrapLimit = 1024;

CameraKind4& Camera4(uint32_t camera) { return *GuestRef<CameraKind4>(camera); }
const CourseCameraConstants& Constants() { return *GuestRef<CourseCameraConstants>(kCourseCameraConstants); }

// now - start brought up by whole periods (+648 x KW) while it lies below
// K0.
float WindowElapsed(const CameraKind4& c, float start, float now) {
  const float zero = chase_internal::Zero();
  const float period = float(c.window) * F(kCourseWindowFactor);
  float elapsed = now - start;
  for (int wraps = 0; elapsed < zero; ++wraps) {
    if (wraps == kWindowWrapLimit) {
      g_window_note.Warn("[camera] course camera window of {} does not reach the start key {} from {}; the time "
                         "stays below it",
                         period, start, now);
      break;
    }
    elapsed = elapsed + period;
  }
  return elapsed;
}

// (1 - e) a + e b, each product rounded.
float Blend(float a, float b, float e) { return (F(kImageOne) - e) * a + e * b; }

}  // namespace

float EvaluateRampRecord(uint32_t record, float x) {
  const RampRecord& r = *GuestRef<RampRecord>(record);
  const float x_low = r.xLow, x_high = r.xHigh, y_low = r.yLow, y_high = r.yHigh;
  if (x <= x_low) return y_low;
  if (x >= x_high) return y_high;
  const float t = (x - x_low) / (x_high - x_low);
  return std::fmaf(t, y_high - y_low, y_low);
}

bool InsideMoveWindow(uint32_t camera, float start) {
  const CameraKind4& c = Camera4(camera);
  const float now = F(kZoneKey);
  return (c.startGating != 0 && now >= start) || WindowElapsed(c, start, now) <= float(c.window);
}

void ResetCourseCameraAngles(uint32_t camera) {
  CameraKind4& c = Camera4(camera);
  if (c.zone == 0) return;
  const CameraZone& z = CourseCameraZone(camera);
  c.orbitClock = 0;
  c.orbitAngles[0] = WrapAngleValue(z.orbitAngleA[0]);
  c.orbitAngles[1] = WrapAngleValue(z.orbitAngleB[0]);
  if (const uint32_t car = c.base.ownCar; car != 0) {
    for (uint32_t i = 0; i < 4; ++i) {
      Store<uint32_t>(camera + offsetof(CameraKind4, carOrientation) + 4 * i,
                      Load<uint32_t>(car + offsetof(RaceCar, orientation) + 4 * i));
    }
  }
}

void SetupCoursePathTarget(uint32_t camera) {
  const CameraKind4& c = Camera4(camera);
  const int32_t mode = c.pathTargetMode;
  const uint32_t car = c.base.ownCar;
  if ((mode != 1 && mode != 2) || car == 0) return;
  const CourseCameraConstants& k = Constants();
  const float zero = chase_internal::Zero();
  if (mode == 1) {
    const uint32_t a = CoursePathTargetA;
    const float d = std::max(F(car + chase_internal::kCarCourseDistance), zero);
    const float lateral = F(car + kCarLateral) - float(k.targetALateral);
    InterpolatePathValue(kCourseLineAddress, lateral, d, a + offsetof(CameraZone, startX),
                         a + offsetof(CameraZone, startY), a + offsetof(CameraZone, startZ), 0);
    // The car's height replaces the course line's.
    GuestRef<CameraZone>(a)->startY = F(car + offsetof(RaceCar, position) + 4);
    GuestRef<CameraZone>(a)->startKind = 3;
    return;
  }
  const uint32_t b = CoursePathTargetB;
  const uint32_t state = Load<uint32_t>(RaceStateHudPointer());
  const float distance = state != 0 ? float(GuestRef<RaceState>(state)->courseCameraDistance) : zero;
  const float d = std::max(distance, zero);
  InterpolatePathValue(kCourseLineAddress, k.targetBLateral, d, b + offsetof(CameraZone, startX),
                       b + offsetof(CameraZone, startY), b + offsetof(CameraZone, startZ), 0);
  CameraZone& z = *GuestRef<CameraZone>(b);
  z.startY = float(z.startY) + float(k.targetBHeight);
  z.hasEnd = 0;
  z.dollyAccelerate = 450;
  z.dollyDecelerate = 450;
  z.dollyStart = distance - float(k.targetBLead);
  z.endKind = 0;
  z.endX = z.startX, z.endY = z.startY, z.endZ = z.startZ;
  z.dollyKeepsPosition = 0;
  InterpolatePathValue(kCourseLineAddress, k.targetBEndLateral, d, b + offsetof(CameraZone, endX),
                       b + offsetof(CameraZone, endY), b + offsetof(CameraZone, endZ), 0);
  z.endY = float(z.endY) + float(k.targetBEndHeight);
}

void PlaceCourseCameraPoint(uint32_t out, uint32_t camera) {
  CameraKind4& c = Camera4(camera);
  const float zero = chase_internal::Zero();
  if (c.tracker == 0 || c.zone == 0) {
    // Not placed on a car yet: no lead.
    for (uint32_t i = 0; i < 3; ++i) Store<float>(out + 4 * i, zero);
    return;
  }
  GuestStackFrame frame;
  const uint32_t m = frame.Allocate(4);
  Store<float>(m, EvaluateRampRecord(c.zone + offsetof(CameraZone, lead), c.aimDistance));
  PlaceTrackerOnCourse(out, c.tracker, m);
  float ratio = F(kCoursePointScale) / F(CourseCameraScaleDivisor);
  if (ratio > F(kImageOne)) ratio = F(kImageOne);
  c.pointScale = ratio;
  const float scale = F(kImageOneHalf) * ratio;
  for (uint32_t i = 0; i < 3; ++i) Store<float>(out + 4 * i, F(out + 4 * i) * scale);
}

void StepCourseCameraBlend(uint32_t camera) {
  CameraKind4& c = Camera4(camera);
  if (c.zone == 0) return;
  const CameraZone& z = CourseCameraZone(camera);
  const float zero = chase_internal::Zero();
  const int32_t length = z.blendLength;
  if (length == 0) {
    c.blendEase = zero;
    return;
  }
  const float now = F(kZoneKey), start = z.blendStart;
  const float elapsed = WindowElapsed(c, start, now);
  if ((c.startGating != 0 && start > now) || elapsed > float(c.window)) {
    c.blendEase = zero;
    c.blendCounter = 0;
    c.directionCounter = 0;
    return;
  }
  if (c.blendCounter == 0) c.blendStartValue = float(c.fieldOfView);
  if (length < 0) {
    c.blendCounter = -1;
    c.fieldOfView = float(c.blendStartValue);
  } else {
    if (c.blendCounter < length) c.blendCounter = int32_t(std::min<int64_t>(int64_t(c.blendCounter) + 5, length));
    const float e = EaseSineStep(float(int32_t(c.blendCounter)) / float(length));
    c.blendEase = e;
    c.fieldOfView = Blend(c.fieldOfView, z.blendFieldOfView, e);
  }
  const int32_t direction_length = z.directionBlendLength;
  if (c.directionCounter < direction_length) {
    c.directionCounter = int32_t(std::min<int64_t>(int64_t(c.directionCounter) + 5, direction_length));
    const float e = EaseSineStep(float(int32_t(c.directionCounter)) / float(direction_length));
    c.blendEase = e;
    for (uint32_t i = 0; i < 3; ++i) {
      const float t = c.targetDirection[i];
      c.direction[i] = t + (F(kImageOne) - e) * (float(c.direction[i]) - t);
    }
  } else {
    for (uint32_t i = 0; i < 3; ++i) c.direction[i] = float(c.targetDirection[i]);
  }
}

void UpdateCourseCameraSpan(uint32_t camera) {
  CameraKind4& c = Camera4(camera);
  GuestStackFrame frame;
  const uint32_t a = frame.Allocate(16), b = frame.Allocate(16);
  NormalizeVector3Into(a, camera + offsetof(CameraKind4, direction));
  NormalizeVector3Into(b, camera + offsetof(CameraKind4, targetDirection));
  const float dx = F(a) - F(b), dy = F(a + 4) - F(b + 4), dz = F(a + 8) - F(b + 8);
  c.span = F(CameraSpanScale) * std::sqrt(dx * dx + dy * dy + dz * dz);
}

void StepCourseCameraKick(uint32_t camera) {
  CameraKind4& c = Camera4(camera);
  if (c.zone == 0) return;
  const CameraZone& z = CourseCameraZone(camera);
  const float zero = chase_internal::Zero(), one = F(kImageOne);
  if (c.kickCounter == 0) {
    c.kickEase = zero;
    return;
  }
  // The kick runs without the window test once the time has reached its
  // start, while the intro gates it.
  if (InsideMoveWindow(camera, z.kickStart)) {
    // The counters are 32-bit words: they wrap as the console's do.
    if (float(int32_t(c.kickHold)) > zero) {
      c.kickHold = int32_t(uint32_t(int32_t(c.kickHold)) - 5u);
    } else {
      c.kickCounter = int32_t(uint32_t(int32_t(c.kickCounter)) - 5u);
      if (c.kickCounter < 0) c.kickCounter = 0;
    }
  }
  const float e = EaseSineStep(float(int32_t(c.kickCounter)) / float(int32_t(z.kickLength)));
  c.kickEase = e;
  Float3 n = {c.direction[0], c.direction[1], c.direction[2]};
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (float& v : n) v = length > zero ? v / length : zero;
  for (uint32_t i = 0; i < 3; ++i) c.direction[i] = e * float(c.kickDirection[i]) + (one - e) * n[i];
  c.kickRoll = float(z.kickFactor) * e;
  c.fieldOfView = Blend(c.fieldOfView, z.kickFieldOfView, e);
}

void ActivateCourseCamera(uint32_t camera) {
  CameraKind4& c = Camera4(camera);
  const uint32_t view = c.base.view;
  if (view == 0) return;
  auto v = GuestRef<PlayerView>(view);
  v->cameraMode = 1;
  v->mountRunning = 0;
  ApplyCameraPreset(4, view);
  if (Load<int32_t>(kPreviousCameraIndex) == 0) SetViewParamB(view, F(kViewNear));
  c.zoneStarted = 1;
  v->cutFlag = 1;
  v->leaveFlag = 1;
  v->cameraIndex = 4;
  if (const uint32_t second = c.base.secondView; second != 0) GuestRef<PlayerView>(second)->cameraIndex = -1;
  // Before its first block the camera has no parameters to give.
  if (c.zone == 0) return;
  const CameraZone& z = CourseCameraZone(camera);
  CopyViewParameters(view, {z.view420, z.view416, z.view424, z.view428, z.view432, z.view436, z.view444, z.view448});
}

void WriteCourseCameraImageData() {
  // Target A's eye stands on the car's own line; target B's two points stand
  // 8 units either side of the course line, 3 units up, and its move starts
  // 30 points before the race state's distance. Grid units.
  constexpr float G = kStandInGridScale;
  CourseCameraConstants& k = *GuestRef<CourseCameraConstants>(kCourseCameraConstants);
  k.targetALateral = 0;
  k.targetBLateral = 8 * G;
  k.targetBHeight = 3 * G;
  k.targetBLead = 30;
  k.targetBEndLateral = -8 * G;
  k.targetBEndHeight = 3 * G;
}

void WriteCoursePathTargets() {
  // Two whole zones: a field of view from 0.9 radians near the car to 0.4 at
  // 40 units; no lead; a 3 s blend of the field of view to 0.6 from the
  // start of the window; an orbit of 8 units turning a quarter turn about
  // the eye. The display words are "not given".
  constexpr float G = kStandInGridScale;
  for (uint32_t at : {CoursePathTargetA, CoursePathTargetB}) {
    for (uint32_t i = 0; i < sizeof(CameraZone); i += 4) Store<uint32_t>(at + i, 0);
    CameraZone& z = *GuestRef<CameraZone>(at);
    z.startKind = 3;
    z.startY = 3 * G;
    z.fieldOfView.yHigh = 0.4f, z.fieldOfView.xHigh = 40 * G, z.fieldOfView.yLow = 0.9f, z.fieldOfView.xLow = 4 * G;
    z.lead.xHigh = 1;
    z.blendLength = 900;
    z.directionBlendLength = 60;
    z.blendFieldOfView = 0.6f;
    z.orbitCruise = 600;
    z.orbitAccelerate = 150;
    z.orbitDecelerate = 150;
    z.orbitDistance = 8 * G;
    z.orbitAngleA[0] = 0.2f, z.orbitAngleA[1] = 0.2f;
    z.orbitAngleB[0] = 0, z.orbitAngleB[1] = 1.5707963f;
    z.startPosition = -1, z.endPosition = -1;
    for (be<int32_t>* w : {&z.view416, &z.view420, &z.view424, &z.view428, &z.view432, &z.view436, &z.view444}) {
      *w = -2;
    }
  }
}

void WriteCameraSpanScale() { Store<float>(CameraSpanScale, 1.0f); }

// The point scale's ratio is 1: the lead's full half.
void WriteCoursePointScale() { Store<float>(kCoursePointScale, 1.0f); }
void WriteCourseCameraScaleDivisor() { Store<float>(CourseCameraScaleDivisor, 1.0f); }

}  // namespace game
