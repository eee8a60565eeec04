// The free orbit camera (camera 8): its start on the player's view, and its
// step, which orbits the set's own car at the distance, yaw, pitch and
// field of view the first pad steers, turns by itself when its auto-turn
// is on, and writes the first view directly.
// (ScalarKernelRatio is ArcTan2, MathVectorBatch RotateVectorByQuaternion,
// MathSolveG MatrixToEulerAngles.)

#include <bit>
#include <cmath>
#include <cstring>

#include "camera_internal.h"
#include "chase_internal.h"
#include "game/cameras/camera_helpers.h"
#include "game/cameras/course_cameras.h"
#include "game/cameras/player_view.h"
#include "game/cameras/tangent.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/race_car.h"
#include "game/controllers/controller_record.h"
#include "game/course/course_tracker.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

using camera_internal::F;

camera_internal::WarnOnce g_start_note;

// The button word of the controller record and its auto-turn button.
constexpr uint32_t kButtons = 20;
constexpr uint32_t kAutoTurnButton = 0x4000;
// A pad axis inside +-80 counts nothing.
constexpr int32_t kDeadZone = 80;

// The axis field a minus field b of the controller record, each unsigned
// 16-bit, as a signed value; then the dead zone: 0 inside it, else the
// value less the zone's edge.
int32_t Axis(uint32_t record, uint32_t a, uint32_t b) {
  const int32_t value = int32_t(Load<uint16_t>(record + a)) - int32_t(Load<uint16_t>(record + b));
  if (value > kDeadZone) return value - kDeadZone;
  if (value < -kDeadZone) return value + kDeadZone;
  return 0;
}

// (u, v) turned by `angle` with the math's RotateVector2D.
void Turn(GuestStackFrame& frame, float angle, float& u, float& v) {
  const uint32_t pair = frame.Allocate(8);
  Store<float>(pair, u);
  Store<float>(pair + 4, v);
  RotateVector2D(std::bit_cast<uint32_t>(angle), pair, pair + 4);
  u = F(pair);
  v = F(pair + 4);
}

}  // namespace

void StepFreeCamera(uint32_t camera) {
  auto c = GuestRef<CameraKind8>(camera);
  const uint32_t view = c->base.view, car = c->base.ownCar;
  if (view == 0 || car == 0) return;  // no view to write, no car to orbit
  const FreeCameraConstants& k = *GuestRef<FreeCameraConstants>(kFreeCameraConstants);
  const float zero = camera_internal::ZeroValue();
  const float s = F(kCameraAngleScale);
  // 1: the auto-turn switch; only the first pad steers.
  const uint32_t pad = ControllerRecordAddress(0);
  if ((Load<uint32_t>(pad + kButtons) & kAutoTurnButton) != 0) c->autoTurn = c->autoTurn == 0 ? 1 : 0;
  // 2: the five axes, in order.
  if (const int32_t v = Axis(pad, 66, 64); v != 0) c->fieldOfView = std::fmaf(float(v), k.fieldOfViewRate, c->fieldOfView);
  if (const int32_t v = Axis(pad, 68, 70); v != 0) c->distance = float(c->distance) + float(v);
  if (const int32_t v = Axis(pad, 32, 36); v != 0) {
    c->autoTurnSpeed = std::fmaf(float(v), k.turnSpeedRate, c->autoTurnSpeed);
  }
  const int32_t yaw_axis = Axis(pad, 58, 56);
  if (yaw_axis != 0) c->yaw = std::fmaf(float(yaw_axis) * s, k.yawRate, c->yaw);
  if (const int32_t v = Axis(pad, 60, 62); v != 0) c->pitch = std::fmaf(float(v) * s, k.pitchRate, c->pitch);
  // 3: the auto-turn, while the yaw axis rests.
  if (c->autoTurn != 0 && yaw_axis == 0) c->yaw = float(c->yaw) + float(c->autoTurnSpeed) * s;
  // 4-6: one period of yaw each way, the pitch and field-of-view bounds.
  const float period = float(k.yawPeriod) * s;
  if (c->yaw > period) c->yaw = float(c->yaw) - period;
  if (c->yaw < float(k.yawLowest) * s) c->yaw = float(c->yaw) + period;
  const float top = s * F(kImageOneHalf) - float(k.pitchMargin);
  if (c->pitch >= top) c->pitch = top;
  if (c->pitch < zero) c->pitch = zero;
  const float lowest = F(kCameraScaleGlobal);
  if (c->fieldOfView < lowest) c->fieldOfView = lowest;
  if (c->fieldOfView > float(k.fieldOfViewRatio) * lowest) c->fieldOfView = float(k.fieldOfViewRatio) * lowest;

  // 7: the eye: (0, 0, -distance) turned by the pitch in (y, z), by the yaw
  // in (z, x), then by the car's orientation, about the car.
  GuestStackFrame frame;
  const float pitch = WrapAngleValue(c->pitch), yaw = WrapAngleValue(c->yaw);
  float x = zero, y = zero, z = -float(c->distance);
  Turn(frame, pitch, y, z);
  Turn(frame, yaw, z, x);
  const uint32_t offset = frame.Allocate(16);
  Store<float>(offset, x);
  Store<float>(offset + 4, y);
  Store<float>(offset + 8, z);
  RotateVectorByQuaternion(offset, car + offsetof(RaceCar, orientation), offset);
  const uint32_t at = car + offsetof(RaceCar, position);
  const float eye[3] = {F(offset) + F(at), F(offset + 4) + F(at + 4), F(offset + 8) + F(at + 8)};

  // 8: the orientation: the identity turned by 0 in (0, 1), by -pitch in
  // (1, 2) and by the heading from the car to the eye in (2, 0).
  const float heading = ArcTan2(eye[0] - F(at), eye[2] - F(at + 8));
  const uint32_t m = frame.Allocate(48);
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t col = 0; col < 3; ++col) Store<float>(m + 16 * r + 4 * col, r == col ? F(kImageOne) : zero);
  }
  RotateMatrixInPlane(m, WrapAngleValue(zero), 0, 1);
  RotateMatrixInPlane(m, WrapAngleValue(-float(c->pitch)), 1, 2);
  RotateMatrixInPlane(m, WrapAngleValue(heading), 2, 0);
  const uint32_t angles = MatrixToEulerAngles(frame.Allocate(16), m, 4);
  auto t = GuestRef<PlayerView>(view);
  for (uint32_t i = 0; i < 3; ++i) t->angles[i] = F(angles + 4 * i);
  for (uint32_t i = 0; i < 3; ++i) t->eye[i] = eye[i];
  t->fieldOfView = float(c->fieldOfView);
  t->perspectiveScale = F(kImageOne) / ComputeTangent(float(c->fieldOfView) * F(kImageOneHalf));
  t->coursePosition = F(car + chase_internal::kCarCourseDistance);
  t->trackerIndex = Load<int32_t>(car + chase_internal::kCarTrackerIndex);
  uint8_t eye_words[16];
  std::memcpy(eye_words, t->eye, sizeof(eye_words));
  std::memcpy(t->reference, eye_words, sizeof(eye_words));
  t->fieldOfViewCopy = float(t->fieldOfView);
  t->secondCoursePosition = F(car + chase_internal::kCarCourseDistance);
}

void StartFreeCamera(uint32_t camera, uint32_t) {
  const auto c = GuestRef<CameraBase>(camera);
  const uint32_t view = c->view;
  if (view == 0) return;
  auto v = GuestRef<PlayerView>(view);
  v->cameraMode = 1;
  ApplyCameraPreset(8, view);
  // The field of view of the scale's units replaces the preset's; one with
  // no finite perspective scale leaves the preset's (said once).
  const float fov = F(kFreeCameraFieldOfView) * F(kCameraScaleGlobal);
  const float scale = F(kImageOne) / ComputeTangent(F(kImageOneHalf) * fov);
  if (fov > 0.0f && std::isfinite(scale)) {
    v->fieldOfView = fov;
    v->perspectiveScale = scale;
  } else {
    g_start_note.Warn("[camera] camera 8's field of view {} gives no perspective scale; the preset's is kept", fov);
  }
  v->cutFlag = 1;
  v->leaveFlag = 1;
  v->cameraIndex = 8;
  if (const uint32_t second = c->secondView; second != 0) GuestRef<PlayerView>(second)->cameraIndex = -1;
}

void WriteFreeCameraImageData() {
  // Pad counts run to about 175 past the dead zone: a full stick turns the
  // yaw by about 0.09 radians a frame, the pitch by 0.05, the field of view
  // by 0.02 and the auto-turn's speed by 0.002; one turn of yaw (from half a
  // turn back), the pitch held 0.05 below its limit, fields of view from
  // CameraScaleGlobal (1/120) to 240 times it (two radians).
  FreeCameraConstants& k = *GuestRef<FreeCameraConstants>(kFreeCameraConstants);
  k.fieldOfViewRate = 0.0001f;
  k.turnSpeedRate = 0.00001f;
  k.yawRate = 0.0005f;
  k.pitchRate = 0.0003f;
  k.yawPeriod = 6.2831853f;
  k.yawLowest = -3.14159265f;
  k.pitchMargin = 0.05f;
  k.fieldOfViewRatio = 240.0f;
}

}  // namespace game
