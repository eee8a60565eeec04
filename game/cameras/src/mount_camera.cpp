// The selectable mount camera (camera 3): the eye fixed on its car at one of
// the mount table's offsets, turned by the mount's angles and by a shake
// that grows with the car's motion. Its start takes the mount, the
// subject's extra offset and camera preset 3 (ResetOscillatorList is the
// key table's reset ResetAngleKeyTable; SetViewFloat84 is SetViewParamB).

#include <cmath>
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

camera_internal::WarnOnce g_mount_past_table;

MountCamera& Mount(uint32_t camera) { return *GuestRef<MountCamera>(camera); }

// The car's name (at its +36) equals `name` (terminators included).
bool CarNamed(uint32_t car, const char* name) {
  const uint32_t at = Load<uint32_t>(car + 36);
  if (at == 0) return false;
  for (uint32_t i = 0;; ++i) {
    const char c = char(Load<uint8_t>(at + i));
    if (c != name[i]) return false;
    if (c == 0) return true;
  }
}

}  // namespace

void ActivateCameraKind3(uint32_t camera, uint32_t parameter) {
  MountCamera& c = Mount(camera);
  const uint32_t view = c.base.view, second = c.base.secondView;
  const float zero = Zero();
  int32_t q = Load<int32_t>(parameter);
  if (q < 0 || uint32_t(q) >= kCameraMountCount) {
    g_mount_past_table.Warn("[camera] mount {} is past the mount table ({} mounts); mount 0 is used", q,
                            kCameraMountCount);
    q = 0;
  }
  // 1-4: the mount, its keys, the view's mode word, no extra offset.
  const uint32_t mount = kCameraKind3Table + uint32_t(q) * sizeof(CameraMountRecord);
  const CameraMountRecord& r = *GuestRef<CameraMountRecord>(mount);
  c.mount = mount;
  ResetAngleKeyTable(camera + kKind3OscillatorsOffset);
  if (view != 0) GuestRef<PlayerView>(view)->cameraMode = int32_t(r.mode);
  c.extraOffset = zero;
  // 5: the two named subjects move mounts 0 and 1.
  const MountSubjectSettings& s = *GuestRef<MountSubjectSettings>(kMountSubjectSettings);
  if (const uint32_t subject = CameraCar(camera); subject != 0 && q <= 1) {
    if (CarNamed(subject, s.nameA)) {
      c.extraOffset = float(s.extraOffsetA[q]);
    } else if (CarNamed(subject, s.nameB)) {
      c.extraOffset = float(s.extraOffsetB[q]);
    }
  }
  if (view != 0) {
    // 6-7: the view's switches and display words, preset 3.
    auto v = GuestRef<PlayerView>(view);
    v->mountRunning = 1;
    v->displayWords[0] = 0;
    for (uint32_t i : {1u, 2u, 3u, 4u, 5u, 7u, 6u}) v->displayWords[i] = -2;
    ApplyCameraPreset(3, view);
  }
  // 8: where the subject is now.
  if (const uint32_t subject = CameraCar(camera); subject != 0) {
    for (uint32_t i = 0; i < 3; ++i) c.position[i] = F(subject + camera_internal::kCarPosition + 4 * i);
  }
  if (view != 0) {
    // 9-11: the mount's field of view, the near distance, the cut and the
    // request word of camera 3 with this mount.
    auto v = GuestRef<PlayerView>(view);
    v->fieldOfView = float(r.fieldOfView);
    v->perspectiveScale = F(kImageOne) / ComputeTangent(F(kImageOneHalf) * float(r.fieldOfView));
    SetViewParamB(view, s.nearDistance);
    v->cutFlag = 1;
    v->cameraIndex = (q + 1) * 65536 + 3;
  }
  // 12-13.
  c.largestMotion = zero;
  if (second != 0) GuestRef<PlayerView>(second)->cameraIndex = -1;
}

void UpdateCameraKind3(uint32_t camera) {
  MountCamera& c = Mount(camera);
  const uint32_t view = c.base.view, mount = c.mount;
  uint32_t car = CameraCar(camera);
  if (view == 0 || mount == 0 || car == 0) return;  // not started, or no car to ride
  const CameraMountRecord& r = *GuestRef<CameraMountRecord>(mount);
  const MountedCameraConstants& k = *GuestRef<MountedCameraConstants>(kMountedCameraConstants);
  const float zero = Zero(), one = F(kImageOne);
  GuestStackFrame frame;
  // 1: the eye on the car.
  const Float3 p = PointOnCar(frame, car, {r.offset[0], r.offset[1], float(r.offset[2]) + float(c.extraOffset)});
  // 2-3: the shake, when the mount has one and the car is on the ground.
  float sx = zero, sy = zero, w = zero;
  car = CameraCar(camera);
  const int32_t state = car != 0 ? Load<int32_t>(car + kCarShakeWord) : -1;
  if (r.shake != 0 && car != 0 && (state == 0 || state == 1)) {
    const Float3 m = Load3(car + kCarMotion);
    const float s = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    const float low = F(kMountMotionLow);
    const float g = s - low;
    if (g >= zero) {
      w = g / (F(kMountMotionHigh) - low);
      if (w > one) w = one;
      if (w > c.largestMotion) c.largestMotion = w;
    } else {
      w = zero;
    }
    StepOscillatorList(camera + kKind3OscillatorsOffset, k.keyRateGain * (F(kMountKeyStep) * F(kCameraKeyTimeStep) * w));
    const float a = F(kEaseSineScale) * (F(kMountAmplitudeGain) * (k.shakeSpeedBias + w));
    sx = k.pitchShake * (float(c.keys.outputs[0]) * a);
    sy = k.yawShake * (float(c.keys.outputs[1]) * a);
  }
  // 4-5: the mount's turn with the shake, then the car's orientation.
  const uint32_t local = frame.Allocate(64), q = frame.Allocate(64), world = frame.Allocate(64),
                 angles = frame.Allocate(16);
  IdentityMatrix3(local, zero, one);
  const float lift = GuestRef<ChaseCameraConstants>(kChaseCameraConstants)->pitchLift;
  RotateMatrixInPlane(local, WrapAngleValue(r.angles[2]), 0, 1);
  RotateMatrixInPlane(local, WrapAngleValue((float(r.angles[0]) + sx) - lift), 1, 2);
  RotateMatrixInPlane(local, WrapAngleValue(float(r.angles[1]) + sy), 2, 0);
  car = CameraCar(camera);
  QuaternionToMatrix(q, car + kCarOrientation);
  MultiplyMatrix3x3(world, q, local);
  // 6-12: the view.
  auto v = GuestRef<PlayerView>(view);
  v->cameraMode = int32_t(r.mode);
  v->mountRunning = 1;
  for (uint32_t i = 0; i < 3; ++i) c.position[i] = p[i];
  MatrixToEulerAngles(angles, world, 4);
  for (uint32_t i = 0; i < 3; ++i) {
    v->angles[i] = F(angles + 4 * i);
    v->eye[i] = p[i];
  }
  car = CameraCar(camera);
  v->coursePosition = F(car + kCarCourseDistance);
  v->trackerIndex = Load<int32_t>(car + kCarTrackerIndex);
  uint8_t eye[16];
  std::memcpy(eye, v->eye, sizeof(eye));
  std::memcpy(v->reference, eye, sizeof(eye));
  v->fieldOfViewCopy = float(v->fieldOfView);
  v->secondCoursePosition = F(CameraCar(camera) + kCarCourseDistance);
}

void SelectCameraSubject(uint32_t camera, uint32_t index) { GuestRef<CameraBase>(camera)->targetIndex = int32_t(index); }

void WriteMountCameraSettings() {
  // Four mounts, in the course's position units: the bonnet (0.9 up, 0.5
  // ahead), the roof (1.6 up), the front bumper (0.4 up, 2 ahead, shaking)
  // and behind the rear wheel looking back (0.5 up, 1.5 behind, half a turn,
  // shaking). Their fields of view are about one radian. The shake keys
  // step by up to a hundredth of their rates a frame (k1524 0.01); the
  // shake is pi x 0.1 x (0.1 + motion) times the keys' sway. The near
  // distance is a tenth of a unit; the subject names are none of the
  // folder's cars (no extra offsets in its race).
  constexpr float G = kStandInGridScale;
  struct Mount {
    float x, y, z, ax, ay, az, fov;
    int16_t mode;
    uint16_t shake;
  };
  constexpr Mount kMounts[kCameraMountCount] = {{0, 0.9f * G, -0.5f * G, 0, 0, 0, 1.0f, 0, 0},
                                                {0, 1.6f * G, 0, 0.05f, 0, 0, 1.1f, 0, 0},
                                                {0, 0.4f * G, -2.0f * G, 0, 0, 0, 1.0f, 1, 1},
                                                {0, 0.5f * G, 1.5f * G, 0, 3.14159265f, 0, 1.2f, 1, 1}};
  for (uint32_t i = 0; i < kCameraMountCount; ++i) {
    CameraMountRecord& r = *GuestRef<CameraMountRecord>(kCameraKind3Table + i * sizeof(CameraMountRecord));
    const Mount& m = kMounts[i];
    r.offset[0] = m.x, r.offset[1] = m.y, r.offset[2] = m.z;
    r.angles[0] = m.ax, r.angles[1] = m.ay, r.angles[2] = m.az;
    r.fieldOfView = m.fov;
    r.mode = m.mode;
    r.shake = m.shake;
  }
  Store<float>(kCameraKeyTimeStep, 1.0f);
  Store<float>(kMountKeyStep, 1.0f);
  Store<float>(kMountAmplitudeGain, 0.1f);
}

void WriteMountCameraImageData() {
  constexpr float G = kStandInGridScale;
  MountSubjectSettings& s = *GuestRef<MountSubjectSettings>(kMountSubjectSettings);
  s.nearDistance = 0.1f * G;
  s.extraOffsetA[0] = 0.3f * G, s.extraOffsetA[1] = 0.2f * G;
  s.extraOffsetB[0] = -0.3f * G, s.extraOffsetB[1] = -0.2f * G;
  std::memset(s.nameA, 0, sizeof(s.nameA));
  std::memset(s.nameB, 0, sizeof(s.nameB));
  std::memcpy(s.nameA, "long_van", 8);
  std::memcpy(s.nameB, "short_kart", 10);
}

}  // namespace game
