// The shake block's two springs, the trackside camera's range test and the
// small operations the camera classes share: the initialisations that take
// over the view block, the activations that prepare the player's views, the
// reset of a view's parameters and the clearing of a camera's links.

#include <cmath>

#include "camera_internal.h"
#include "game/car_dynamics/race_car.h"
#include "game/cameras/camera_helpers.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/player_view.h"
#include "game/cameras/race_cameras.h"
#include "game/view_render/view_projection.h"

namespace game {

namespace {

using camera_internal::F;
using camera_internal::kCarPosition;

// The spring fields of the shake block: timer, offset, velocity.
constexpr uint32_t kSpringB = offsetof(CameraShake, value16);
constexpr uint32_t kSpringA = offsetof(CameraShake, value32);
constexpr uint32_t kCarTriggerA = offsetof(RaceCar, landingStrength);
constexpr uint32_t kCarTriggerB = offsetof(RaceCar, impactPeak);
constexpr uint32_t kCarMountOffset = offsetof(RaceCar, valueFC8);
// The trackside camera's anchor record: its position and enable word.
constexpr uint32_t kAnchorPointer = 36;
constexpr uint32_t kAnchorEnable = 52;
// CameraKind0 (the set): the shake block's address, a byte, the mount
// offset and the oscillator list.
constexpr uint32_t kSetShakeWord = 44, kSetByte256 = 256, kSetMount = 32;
// CameraKind2: its trackside table and current anchor.
constexpr uint32_t kTracksideTableWord = 32;

// One frame of a damped spring at `spring` (timer, offset, velocity).
void StepSpring(uint32_t spring, float drag) {
  const float zero = camera_internal::ZeroValue();
  float t = Load<float>(spring), x = Load<float>(spring + 4), v = Load<float>(spring + 8);
  if (t > zero) {
    t = t - F(kSpringTimeStep);
    if (t < zero) t = zero;
    x = x + v;
    v = std::fmaf(-x, F(kSpringStiffness), v);
    float m = std::fabs(v * F(kSpringDamping));
    if (m > F(kImageOne)) m = std::sqrt(m);
    const float vm = v * m;
    v = std::fmaf(-vm, drag, v);
    Store<float>(spring + 8, v);
  } else {
    x = zero;
  }
  Store<float>(spring, t);
  Store<float>(spring + 4, x);
}

// The view's parameter words: +416 = 0, the seven from +420 to +444 = -2.
void ResetParameters(uint32_t view) {
  auto v = GuestRef<PlayerView>(view);
  v->displayWords[0] = 0;
  for (uint32_t i = 1; i <= 7; ++i) v->displayWords[i] = -2;
}

// The first view as a camera that starts to drive it: its switches and
// camera index, its parameters, the near distance.
void DriveView(uint32_t view, int32_t mode, int32_t index) {
  auto v = GuestRef<PlayerView>(view);
  v->cameraMode = mode;
  v->mountRunning = 1;
  v->cutFlag = 1;
  v->cameraIndex = index;
  ResetParameters(view);
}

}  // namespace

void StepMotionSpringA(uint32_t shake) {
  const uint32_t car = Load<uint32_t>(shake + offsetof(CameraShake, car));
  const float zero = camera_internal::ZeroValue();
  const uint32_t spring = shake + kSpringA;
  const float g = car != 0 ? F(car + kCarTriggerA) : zero;
  if (g != zero && !(Load<float>(spring) > zero)) {
    Store<float>(spring + 4, zero);
    Store<float>(spring, F(kSpringALength));
    Store<float>(spring + 8, F(kSpringAKick) * std::fmaf(g, F(kSpringAGain), F(kSpringABase)));
  }
  StepSpring(spring, F(kSpringADrag));
}

void StepMotionSpringB(uint32_t shake) {
  const uint32_t car = Load<uint32_t>(shake + offsetof(CameraShake, car));
  const float zero = camera_internal::ZeroValue();
  const uint32_t spring = shake + kSpringB;
  float g = zero;
  if (car != 0) {
    g = F(car + kCarTriggerB);
    Store<float>(car + kCarTriggerB, 0.0f);
  }
  const float high = F(kSpringBHigh), low = F(kSpringBLow);
  if ((g > high || g < low) && !(Load<float>(spring) > zero)) {
    Store<float>(spring + 4, zero);
    Store<float>(spring, F(kSpringBLength));
    float a = (std::fabs(g) - high) * F(kSpringBScale);
    if (a > F(kImageOne)) a = F(kImageOne);
    a = std::fmaf(a, F(kSpringBGain), F(kSpringBBase));
    Store<float>(spring + 8, g > zero ? a * F(kSpringBForward) : a * F(kSpringBBackward));
  }
  StepSpring(spring, F(kSpringBDrag));
}

uint32_t TestCarNearAnchor(uint32_t camera) {
  const uint32_t anchor = Load<uint32_t>(camera + kAnchorPointer);
  if (anchor == 0 || Load<int32_t>(anchor + kAnchorEnable) == 0) return 0;
  const uint32_t car = GuestRef<CameraBase>(camera)->ownCar;
  if (car == 0) return 0;
  const float dx = F(car + kCarPosition) - F(anchor), dy = F(car + kCarPosition + 4) - F(anchor + 4),
              dz = F(car + kCarPosition + 8) - F(anchor + 8);
  const float d = std::sqrt(std::fmaf(dz, dz, std::fmaf(dy, dy, dx * dx)));
  return F(kCameraAnchorRange) > d ? 1 : 0;
}

void InitCameraWithMotion(uint32_t camera, uint32_t block) {
  CopyCameraBaseFields(camera, block);
  Store<uint32_t>(camera + kSetShakeWord, Load<uint32_t>(block + offsetof(ViewBlock, shakeBlock)));
  Store<uint8_t>(camera + kSetByte256, 0);
}

void InitCameraWithData(uint32_t camera, uint32_t block) {
  CopyCameraBaseFields(camera, block);
  const uint32_t data = Load<uint32_t>(block + offsetof(ViewBlock, dataBlock));
  Store<uint32_t>(camera + kTracksideTableWord, data != 0 ? data + GuestRef<CameraDataBlock>(data)->tracksideTable : 0);
  Store<uint32_t>(camera + kAnchorPointer, 0);
}

void InitCameraBase(uint32_t camera, uint32_t block) { CopyCameraBaseFields(camera, block); }

void ActivateSetCamera(uint32_t camera, uint32_t) {
  const auto c = GuestRef<CameraBase>(camera);
  const uint32_t view = c->view, second = c->secondView;
  if (view != 0) {
    DriveView(view, 0, 0);
    GuestRef<PlayerView>(view)->nearDistance = F(kViewNear);
  }
  if (second != 0) {
    GuestRef<PlayerView>(second)->cameraIndex = 0;
    ResetParameters(second);
  }
  if (const uint32_t car = c->ownCar; car != 0) {
    for (uint32_t i = 0; i < 3; ++i) Store<float>(camera + kSetMount + 4 * i, F(car + kCarMountOffset + 4 * i));
  }
  ResetAngleKeyTable(camera + offsetof(CameraSet, oscillators));
}

void ActivateTrackingCamera(uint32_t camera, uint32_t) {
  const auto c = GuestRef<CameraBase>(camera);
  const uint32_t view = c->view, second = c->secondView;
  if (view != 0) DriveView(view, 1, 1);
  if (second != 0) {
    GuestRef<PlayerView>(second)->cameraIndex = -1;
    ResetParameters(second);
  }
  if (view != 0) GuestRef<PlayerView>(view)->nearDistance = F(kViewNear);
}

void ResetViewParameters(uint32_t camera) {
  if (const uint32_t view = GuestRef<CameraBase>(camera)->view; view != 0) ResetParameters(view);
}

void WriteCameraMotionImageData() {
  // The springs step by a sixtieth of a second and run for about a second
  // (spring A) and three quarters of one (spring B); stiffness 0.15 a frame
  // gives a period of about 16 frames, the drag settles it within the run.
  // A landing of strength g kicks spring A by 0.002 (g + 1); an impact
  // beyond +-2 kicks spring B by up to 0.025, forward or back.
  Store<float>(kSpringTimeStep, 1.0f / 60.0f);
  Store<float>(kSpringStiffness, 0.15f);
  Store<float>(kSpringDamping, 4.0f);
  Store<float>(kSpringADrag, 0.08f);
  Store<float>(kSpringBDrag, 0.1f);
  Store<float>(kSpringALength, 1.0f);
  Store<float>(kSpringAKick, 0.002f);
  Store<float>(kSpringAGain, 1.0f);
  Store<float>(kSpringABase, 1.0f);
  Store<float>(kSpringBLength, 0.75f);
  Store<float>(kSpringBHigh, 2.0f);
  Store<float>(kSpringBLow, -2.0f);
  Store<float>(kSpringBScale, 0.1f);
  Store<float>(kSpringBGain, 0.02f);
  Store<float>(kSpringBBase, 0.005f);
  Store<float>(kSpringBForward, 1.0f);
  Store<float>(kSpringBBackward, -1.0f);
  Store<float>(kCameraAnchorRange, 50.0f);
}

}  // namespace game
