// The pose camera (camera 5, the spot camera): its placement on its spot
// (its activation), its timed move along the spot's flight and its view
// output, which copies the camera's field of view, eye, orientation and
// values into the player's view with its spot's view parameters
// (WriteSpotCameraView). MatrixFromEulerRecord is BuildRotationFromEulerOrder,
// AdvanceAngleKeyTable StepOscillatorList.

#include <array>
#include <cmath>

#include "camera_internal.h"
#include "chase_internal.h"
#include "game/cameras/camera_helpers.h"
#include "game/cameras/course_cameras.h"
#include "game/cameras/chase_cameras.h"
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
#include "game/support/stack_frame.h"
#include "game/view_render/view_projection.h"

namespace game {

namespace {

using camera_internal::F;

camera_internal::WarnOnce g_field_of_view_note, g_placement_note;

CameraKind5& Camera5(uint32_t camera) { return *GuestRef<CameraKind5>(camera); }
float Unit() { return F(kImageOne); }
float Half() { return F(kImageOneHalf); }
float RecordUnit() { return GuestRef<MountedCameraConstants>(kMountedCameraConstants)->recordFieldOfView; }

// a + (b - a) p for three floats.
std::array<float, 3> Between(const be<float> (&a)[3], const be<float> (&b)[3], float p) {
  std::array<float, 3> out{};
  for (uint32_t i = 0; i < 3; ++i) out[i] = float(a[i]) + (float(b[i]) - float(a[i])) * p;
  return out;
}

// The move's progress p and speed v at clock t for the spot's times: a hold,
// a constant acceleration, a steady stretch, a constant deceleration; sums
// of the times wrap as 32-bit words.
struct MoveState {
  float p, v;
};
MoveState SpotMove(int32_t t, const be<int32_t> (&times)[4]) {
  const int32_t d0 = times[0], d1 = times[1], d2 = times[2], d3 = times[3];
  const float z = camera_internal::ZeroValue(), u = Unit(), h = Half();
  const float f1 = float(d1), f2 = float(d2), f3 = float(d3);
  const float total = h * (f1 + f3) + f2;
  const auto sum = [](int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); };
  const auto diff = [](int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); };
  const int32_t e1 = sum(d0, d1), e2 = sum(e1, d2), e3 = sum(e2, d3);
  if (t <= d0) return {z, z};
  if (t <= e1) {
    const float s = float(diff(t, d0)) / f1;
    return {h * (f1 / total) * (s * s), s};
  }
  if (t <= e2) {
    const float w = float(diff(t, e1));
    return {(h * f1 + (w / f2) * f2) / total, u};
  }
  if (t <= e3) {
    const float s = float(diff(t, e2)) / f3;
    const float back = u - s;
    return {(h * (f1 + f3 * (u - back * back)) + f2) / total, u - s};
  }
  return {u, z};
}

}  // namespace

void ApplyPoseCameraView(uint32_t camera) {
  const CameraKind5& c = Camera5(camera);
  const uint32_t view = c.base.view;
  if (view == 0) return;
  // 1-2: a field of view whose perspective scale is not a number the view
  // can use leaves the view as it was.
  const float unit = GuestRef<MountedCameraConstants>(kMountedCameraConstants)->recordFieldOfView;
  const float field_of_view = float(c.fieldOfView) * unit;
  const float scale = F(kImageOne) / ComputeTangent(field_of_view * F(kImageOneHalf));
  if (!(field_of_view > 0.0f) || !std::isfinite(scale)) {
    g_field_of_view_note.Warn("[camera] spot camera field of view {} gives no perspective scale; the view is kept",
                              field_of_view);
    return;
  }
  auto v = GuestRef<PlayerView>(view);
  v->fieldOfView = field_of_view;
  v->perspectiveScale = scale;
  // 3-5: the eye, the orientation's angles (order code 4), the vector and
  // the values.
  for (uint32_t i = 0; i < 3; ++i) v->eye[i] = float(c.eye[i]);
  GuestStackFrame frame;
  const uint32_t angles = MatrixToEulerAngles(frame.Allocate(16), camera + offsetof(CameraKind5, orientation), 4);
  for (uint32_t i = 0; i < 3; ++i) v->angles[i] = F(angles + 4 * i);
  for (uint32_t i = 0; i < 3; ++i) v->reference[i] = float(c.reference[i]);
  v->coursePosition = float(c.courseDistance);
  v->trackerIndex = int32_t(c.lap);
  v->fieldOfViewCopy = float(c.fieldOfView) * unit;
  v->secondCoursePosition = float(c.value540);
  // 6: the spot's view parameters (none before a spot).
  if (c.spot == 0) return;
  const CameraSpotRecord& r = *GuestRef<CameraSpotRecord>(c.spot);
  CopyViewParameters(view, {r.view420, r.view416, r.view424, r.view428, r.view432, r.view436, r.view444, r.view448});
}

void PlaceSpotCamera(uint32_t camera) {
  CameraKind5& c = Camera5(camera);
  const uint32_t view = c.base.view;
  if (view == 0) return;
  auto v = GuestRef<PlayerView>(view);
  v->cameraMode = 1;
  v->mountRunning = 0;
  c.started = 1;
  ApplyCameraPreset(5, view);
  if (c.spot != 0) {
    const CameraSpotRecord& r = *GuestRef<CameraSpotRecord>(c.spot);
    const float fov = RecordUnit() * float(r.fieldOfView);
    const float scale = Unit() / ComputeTangent(Half() * fov);
    if (!(fov > 0.0f) || !std::isfinite(scale)) {
      g_placement_note.Warn("[camera] spot field of view {} gives no perspective scale; the placement keeps the view",
                            fov);
    } else {
      for (uint32_t i = 0; i < 3; ++i) v->eye[i] = float(r.start[i]);
      v->fieldOfView = fov;
      v->perspectiveScale = scale;
      // The spot's start look-at words, read as the placement's angles.
      SetViewAngles(view, r.lookStart[0], r.lookStart[1], r.lookStart[2], 4);
      SetViewParamB(view, F(kViewNear));
    }
  }
  v->cutFlag = 1;
  v->leaveFlag = 1;
  v->cameraIndex = 5;
  if (const uint32_t second = c.base.secondView; second != 0) GuestRef<PlayerView>(second)->cameraIndex = -1;
  if (c.spot == 0) return;
  const CameraSpotRecord& r = *GuestRef<CameraSpotRecord>(c.spot);
  CopyViewParameters(view, {r.view420, r.view416, r.view424, r.view428, r.view432, r.view436, r.view444, r.view448});
  v->displayWords[6] = 0;
}

void StepSpotCameraMove(uint32_t camera) {
  CameraKind5& c = Camera5(camera);
  const uint32_t car = c.base.ownCar;
  if (c.started == 0 || c.spot == 0 || car == 0) return;  // no spot, or no car to follow
  const CameraSpotRecord& r = *GuestRef<CameraSpotRecord>(c.spot);
  const float zero = camera_internal::ZeroValue(), u = Unit();
  // 1-4: the clock, the progress and speed, the shake's gain.
  c.clock = int32_t(uint32_t(int32_t(c.clock)) + 5u);
  const MoveState m = SpotMove(c.clock, r.times);
  const float rest = F(kSpotShakeAtRest);
  const float gain = rest + (u - rest) * m.v;
  // 5-8: the field of view, the position, the look along the flight.
  c.fieldOfView = float(r.fieldOfView) + (float(r.fieldOfViewEnd) - float(r.fieldOfView)) * m.p;
  const auto position = Between(r.start, r.end, m.p);
  const auto look = Between(r.lookStart, r.lookEnd, m.p);
  for (uint32_t i = 0; i < 3; ++i) c.eye[i] = position[i];
  GuestStackFrame frame;
  const uint32_t angles = frame.Allocate(16), l = frame.Allocate(64), s = frame.Allocate(64), ls = frame.Allocate(64),
                 turn = frame.Allocate(64);
  DirectionToEulerRecord(angles, look[0] - position[0], look[1] - position[1], look[2] - position[2]);
  BuildRotationFromEulerOrder(l, angles);
  // 9: the shake from the two key tables.
  const float half = F(kCameraAngleHalfPeriod), scale = F(kSpotShakeAngleScale), step = F(kCameraKeyTimeStep);
  StepOscillatorList(camera + offsetof(CameraKind5, keysA), step * float(r.shakeRate));
  const float a0 = ((float(r.shakeFactors[1]) * float(c.keysA.outputs[0])) * half) * gain * scale;
  const float a1 = (half * (float(r.shakeFactors[0]) * float(c.keysA.outputs[1]))) * gain * scale;
  StepOscillatorList(camera + offsetof(CameraKind5, keysB), step * float(r.shakeRate));
  const float a2 = (half * (float(r.shakeFactors[2]) * float(c.keysB.outputs[0]))) * gain * scale;
  RotationOfWrappedAngles(s, a0, a1, a2);
  MultiplyMatrix3x3(ls, l, s);
  // 10: the spot's fixed angles.
  RotationOfWrappedAngles(turn, r.angles[0], r.angles[1], r.angles[2]);
  MultiplyMatrix3x3(camera + offsetof(CameraKind5, orientation), ls, turn);
  // 11-13: the reference point, the course distance, the lap.
  if (float(r.reference[0]) == zero) {
    const uint32_t view = c.base.view;
    for (uint32_t i = 0; i < 3; ++i) c.reference[i] = view != 0 ? float(GuestRef<PlayerView>(view)->eye[i]) : position[i];
  } else {
    for (uint32_t i = 0; i < 3; ++i) c.reference[i] = float(camera_internal::TruncateToIndex(r.reference[i]));
  }
  c.courseDistance = float(r.courseDistance) == zero ? F(car + chase_internal::kCarCourseDistance) : float(r.courseDistance);
  c.lap = int32_t(uint32_t(Load<int32_t>(car + chase_internal::kCarTrackerIndex)) + 1u);
  // 14: the camera's course position along the course from its last.
  EvaluatePathFrame(kCourseLineAddress, position[0], position[2], camera_internal::TruncateToIndex(c.coursePosition),
                    frame.Allocate(4), camera + offsetof(CameraKind5, coursePosition));
}

// At rest the shake keeps a quarter of its strength; a tenth of the keys'
// sway turns the view.
void WriteSpotCameraSettings() { Store<float>(kSpotShakeAtRest, 0.25f); }
void WriteSpotCameraConstants() { Store<float>(kSpotShakeAngleScale, 0.1f); }

}  // namespace game
