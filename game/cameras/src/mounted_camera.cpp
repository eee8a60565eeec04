// The car-mounted camera (camera 0, the set itself): the eye at the car's
// mounting point, turned with the car, shaken with speed and turned round
// while the driver looks back; a second point above the car feeds the
// secondary view. Vectors are turned by the car's quaternion with
// RotateVectorByQuaternion (the math's MathVectorBatch).

#include <cstring>

#include "camera_internal.h"
#include "chase_internal.h"
#include "game/cameras/camera_helpers.h"
#include "game/cameras/chase_cameras.h"
#include "game/cameras/player_view.h"
#include "game/cameras/race_cameras.h"
#include "game/cameras/tangent.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/course/course_data.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace chase_internal;
using camera_internal::F;

namespace {

const MountedCameraConstants& MountedK() { return *GuestRef<MountedCameraConstants>(kMountedCameraConstants); }
const ChaseCameraConstants& SharedK() { return *GuestRef<ChaseCameraConstants>(kChaseCameraConstants); }

// The set's camera-0 fields: the mount offset of the frame, the shake
// block, the angle key table with its two outputs, the look-back byte.
constexpr uint32_t kMountOffset = offsetof(CameraSet, takeOverPoint);
constexpr uint32_t kShakeBlock = 44;
constexpr uint32_t kKeyTable = offsetof(CameraSet, oscillators);
constexpr uint32_t kKeyOutputs = kKeyTable + offsetof(OscillatorList, outputs);
constexpr uint32_t kLookBackByte = 256;
static_assert(kMountOffset == 32 && kKeyTable == 48 && kKeyOutputs == 244);

// The view's course fields from the car, the reference point a copy of
// `eye_view`'s 16 eye bytes and the field-of-view copy its +80.
void WriteViewCourseFields(uint32_t view, uint32_t car, uint32_t eye_view) {
  auto v = GuestRef<PlayerView>(view);
  v->coursePosition = F(car + kCarCourseDistance);
  v->trackerIndex = Load<int32_t>(car + kCarTrackerIndex);
  uint8_t eye[16];
  std::memcpy(eye, GuestRef<PlayerView>(eye_view)->eye, sizeof(eye));
  std::memcpy(v->reference, eye, sizeof(eye));
  v->fieldOfViewCopy = float(GuestRef<PlayerView>(eye_view)->fieldOfView);
  v->secondCoursePosition = F(car + kCarCourseDistance);
}

}  // namespace

Float3 chase_internal::PointOnCar(GuestStackFrame& frame, uint32_t car, const Float3& local) {
  const uint32_t v = frame.Allocate(16);
  Store3(v, local);
  Store<float>(v + 12, Zero());
  RotateVectorByQuaternion(v, car + kCarOrientation, v);
  const Float3 p = Load3(car + camera_internal::kCarPosition), r = Load3(v);
  return {p[0] + r[0], p[1] + r[1], p[2] + r[2]};
}

void UpdateMountedCamera(uint32_t camera) {
  const MountedCameraConstants& k = MountedK();
  const ChaseCameraConstants& shared = SharedK();
  const CameraBase& b = *GuestRef<CameraBase>(camera);
  const uint32_t view = b.view, second = b.secondView, car = b.ownCar;
  if (view == 0 || car == 0) return;  // a set without a view or car has nothing to film
  const bool mode0 = b.viewMode == 0;
  const float zero = Zero(), one = F(kImageOne), half = F(kImageOneHalf);
  GuestStackFrame frame;
  const uint32_t angles = frame.Allocate(16), local = frame.Allocate(64), q = frame.Allocate(64),
                 world = frame.Allocate(64);
  // 1: the angle record.
  ResetAngleTriple(angles);
  // 2-3: the mount offset of this frame; looking back moves it back.
  Float3 mount = Load3(car + kCarMountPoint);
  mount[1] = mount[1] + F(car + kCarMountHeight);
  if (LookingBack(car) && mode0) {
    mount[2] = mount[2] - shared.lookBackLength * F(car + kCarMountLength);
  } else {
    mount[2] = mount[2] + F(car + kCarMountLength);
  }
  Store3(camera + kMountOffset, mount);
  // 4: each change of the look-back state cuts the view.
  if (Load<uint8_t>(camera + kLookBackByte) == 0) {
    if (LookingBack(car)) GuestRef<PlayerView>(view)->cutFlag = 1;
  } else if (!LookingBack(car)) {
    GuestRef<PlayerView>(view)->cutFlag = 1;
  }
  Store<uint8_t>(camera + kLookBackByte, LookingBack(car) ? 1 : 0);
  // 5: the two mounting points in the world.
  Float3 eye = PointOnCar(frame, car, mount);
  const Float3 second_eye = PointOnCar(frame, car, {zero, shared.raceKind3Back, zero});
  // 6: the shake with speed.
  float pitch_shake = zero, yaw_shake = zero;
  const float speed = F(car + kCarSpeed);
  if (mode0 && speed > zero) {
    StepOscillatorList(camera + kKeyTable, k.keyRateGain * (speed * speed));
    const float m = k.shakeScale * (speed + k.shakeSpeedBias);
    pitch_shake = k.pitchShake * m * F(camera + kKeyOutputs);
    yaw_shake = k.yawShake * m * F(camera + kKeyOutputs + 4);
  }
  // 7: the local turn: look-back, base pitch with its shake, yaw shake.
  IdentityMatrix3(local, zero, one);
  if (mode0 && LookingBack(car)) RotateMatrixInPlane(local, WrapAngleValue(F(kEaseSineScale)), 2, 0);
  RotateMatrixInPlane(local, WrapAngleValue(k.basePitch + pitch_shake), 1, 2);
  RotateMatrixInPlane(local, WrapAngleValue(yaw_shake), 2, 0);
  // 8: with the car's orientation.
  QuaternionToMatrix(q, car + kCarOrientation);
  MultiplyMatrix3x3(world, q, local);
  MatrixToEulerAngles(angles, world, 4);
  // 9-10: the shake block's spring offsets.
  const uint32_t shake = Load<uint32_t>(camera + kShakeBlock);
  Store<float>(angles + 8, WrapAngleValue(F(angles + 8) + shared.shakeYaw * F(shake + kShakeOffsetB) * k.rollFactor));
  if (Load<int32_t>(car + kCarMountedFlag) != 0) {
    Store<float>(angles, WrapAngleValue(F(angles) + shared.shakePitch * F(shake + kShakeOffsetA) * k.pitchFactor));
  }
  // 11: the main view's angles.
  auto v = GuestRef<PlayerView>(view);
  for (uint32_t i = 0; i < 3; ++i) v->angles[i] = F(angles + 4 * i);
  // 12: the eye above the wheels.
  const float floor = WheelSum(car) * shared.quarter + shared.clearance;
  if (floor > eye[1]) eye[1] = floor;
  // 13: the field of view.
  float fov = F(car + kCarFieldOfViewBase) + k.fieldOfViewBias;
  if (camera_internal::RaceKind() == 3 && mode0) fov = fov * half;
  v->fieldOfView = k.basePitch * fov;
  // 14: the main view.
  for (uint32_t i = 0; i < 3; ++i) v->eye[i] = eye[i];
  v->perspectiveScale = one / ComputeTangent(half * float(v->fieldOfView));
  WriteViewCourseFields(view, car, view);
  // 15: the secondary view from the second point, pitched by its setting.
  if (second == 0) return;
  IdentityMatrix3(local, zero, one);
  RotateMatrixInPlane(local, WrapAngleValue(shared.secondPitchFactor * F(kMountedSecondPitch)), 1, 2);
  QuaternionToMatrix(q, car + kCarOrientation);
  MultiplyMatrix3x3(world, q, local);
  MatrixToEulerAngles(angles, world, 4);
  auto s = GuestRef<PlayerView>(second);
  for (uint32_t i = 0; i < 3; ++i) {
    s->angles[i] = F(angles + 4 * i);
    s->eye[i] = second_eye[i];
  }
  s->fieldOfView = F(kMountedSecondFieldOfView) * k.secondFieldOfViewFactor;
  s->perspectiveScale = one / ComputeTangent(float(s->fieldOfView) * half);
  WriteViewCourseFields(second, car, view);
}

void WriteMountedCameraImageData() {
  // The shake keys turn faster with the square of the speed (a hundredth
  // of it) and shake by 0.001 x (speed + 0.1) of their sway; the view
  // pitches down by 0.05, which is also the field of view's factor:
  // 0.05 x (base + 20), one radian for a base of 0. The shake springs add
  // half their offsets to the roll and pitch. A trackside record's field of
  // view is in view units.
  MountedCameraConstants& k = *GuestRef<MountedCameraConstants>(kMountedCameraConstants);
  k.keyRateGain = 0.01f;
  k.shakeSpeedBias = 0.1f;
  k.shakeScale = 0.001f;
  k.pitchShake = 1.0f;
  k.yawShake = 1.0f;
  k.basePitch = 0.05f;
  k.rollFactor = 0.5f;
  k.pitchFactor = 0.5f;
  k.fieldOfViewBias = 20.0f;
  k.secondFieldOfViewFactor = 1.0f;
  k.recordFieldOfView = 1.0f;
}

void WriteMountedCameraSettings() {
  // The secondary view: one radian wide, pitched down by a tenth.
  Store<float>(kMountedSecondFieldOfView, 1.0f);
  Store<float>(kMountedSecondPitch, 0.1f);
}

}  // namespace game
