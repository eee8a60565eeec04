// The camera set's construction and destruction, its camera classes and the
// base fields every camera shares.

#include <array>
#include <span>

#include "console/heap.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/race_cameras.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/course/area_map.h"
#include "game/course/course_data.h"
#include "game/course/course_tracker.h"

namespace game {

namespace {

// Sets the phase of all sixteen entries of an oscillator list to K0.
void ClearOscillatorPhases(uint32_t list) {
  const float zero = Load<float>(kCameraZero);
  for (uint32_t e = 0; e < 16; ++e) {
    Store<float>(list + offsetof(OscillatorList, entries) + e * sizeof(OscillatorEntry), zero);
  }
}


// The embedded cameras by index, and the order in which their class word
// goes back to the base class when the set is destroyed.
constexpr std::array<uint32_t, kCameraCount> kCameraOffsets = {
    0, offsetof(CameraSet, camera1), offsetof(CameraSet, camera2), offsetof(CameraSet, camera3),
    offsetof(CameraSet, camera4), offsetof(CameraSet, camera5), offsetof(CameraSet, camera6),
    offsetof(CameraSet, camera7), offsetof(CameraSet, camera8), offsetof(CameraSet, camera9)};
constexpr uint32_t kBaseReturnOrder[] = {6, 5, 4, 3, 2, 8, 7, 9};

}  // namespace

uint32_t ConstructCameraKind1(uint32_t camera) {
  Store<uint32_t>(camera, kCameraKind1ClassTable);
  ResetCourseTrackerEntry(camera + kTrackerOffset);
  ResetAngleTriple(camera + kChaseAnglesOffset);
  ClearAreaHitList(camera + kAreaHitListOffset);
  return camera;
}

uint32_t ConstructCameraKind4(uint32_t camera) {
  Store<uint32_t>(camera, kCameraKind4ClassTable);
  ClearOscillatorPhases(camera + kKind4OscillatorsA);
  ClearOscillatorPhases(camera + kKind4OscillatorsB);
  ResetAngleTriple(camera + kKind4AnglesOffset);
  const float zero = Load<float>(kCameraZero);
  Store<float>(camera + kKind4Value608, zero);
  Store<float>(camera + kKind4Value612, zero);
  return camera;
}

uint32_t ConstructPoseCamera(uint32_t camera) {
  Store<uint32_t>(camera, kCameraKind5ClassTable);
  Store<uint32_t>(camera + kKind5WordOffset, 0);
  ClearOscillatorPhases(camera + kKind5OscillatorsA);
  ClearOscillatorPhases(camera + kKind5OscillatorsB);
  return camera;
}

uint32_t ConstructCameraKind6(uint32_t camera) {
  Store<uint32_t>(camera, kCameraKind6ClassTable);
  ResetAngleTriple(camera + kKind6AnglesA);
  ResetAngleTriple(camera + kKind6AnglesB);
  ClearOscillatorPhases(camera + kKind6OscillatorsA);
  ClearOscillatorPhases(camera + kKind6OscillatorsB);
  ResetAngleTriple(camera + kKind6AnglesC);
  return camera;
}

uint32_t CreateCameraSet(uint32_t set) {
  Store<uint32_t>(set, kCameraSetClassTable);
  ClearOscillatorPhases(set + offsetof(CameraSet, oscillators));
  ConstructCameraKind1(set + offsetof(CameraSet, camera1));
  Store<uint32_t>(set + offsetof(CameraSet, camera9), kCameraKind7ClassTable);
  Store<uint32_t>(set + offsetof(CameraSet, camera7), kCameraKind7ClassTable);

  const uint32_t free_camera = set + offsetof(CameraSet, camera8);
  auto k8 = GuestRef<CameraKind8>(free_camera);
  const float scale = Load<float>(kCameraScaleGlobal);
  k8->base.classTable = kCameraKind8ClassTable;
  k8->distance = Load<float>(kFreeCameraDistance);
  k8->yaw = scale * Load<float>(kCameraZero);
  k8->pitch = scale * Load<float>(kFreeCameraPitch);
  k8->fieldOfView = scale * Load<float>(kFreeCameraFieldOfView);
  k8->autoTurn = 1;
  k8->autoTurnSpeed = Load<float>(kFreeCameraTurnSpeed);
  k8->word56 = 1;

  const uint32_t trackside = set + offsetof(CameraSet, camera2);
  Store<uint32_t>(trackside, kCameraKind2ClassTable);
  Store<uint32_t>(trackside + kKind2WordOffset, 0);
  ClearOscillatorPhases(trackside + kKind2OscillatorsOffset);
  const uint32_t mount = set + offsetof(CameraSet, camera3);
  Store<uint32_t>(mount, kCameraKind3ClassTable);
  ClearOscillatorPhases(mount + kKind3OscillatorsOffset);

  ConstructCameraKind4(set + offsetof(CameraSet, camera4));
  ConstructPoseCamera(set + offsetof(CameraSet, camera5));
  ConstructCameraKind6(set + offsetof(CameraSet, camera6));
  for (uint32_t k = 0; k < kPerCarCameraCount; ++k) {
    ConstructCameraKind1(set + offsetof(CameraSet, perCar) + k * kTrackingCameraSize);
  }
  auto s = GuestRef<CameraSet>(set);
  for (uint32_t k = 0; k < kCameraCount; ++k) s->cameras[k] = set + kCameraOffsets[k];
  for (uint32_t k = 0; k < kPerCarCameraCount; ++k) {
    s->perCarCameras[k] = set + offsetof(CameraSet, perCar) + k * kTrackingCameraSize;
  }
  return set;
}

void DestroyCameraKind1(uint32_t camera) {
  Store<uint32_t>(camera, kCameraKind1ClassTable);
  // The hit list and the tracker have nothing to release.
  Store<uint32_t>(camera, kCameraBaseClassTable);
}

uint32_t DeleteTrackingCamera(uint32_t camera, uint32_t flags) {
  DestroyCameraKind1(camera);
  if ((flags & 1) != 0) console::OperatorDelete(camera);
  return camera;
}

uint32_t DeleteCameraBase(uint32_t camera, uint32_t flags) {
  Store<uint32_t>(camera, kCameraBaseClassTable);
  if ((flags & 1) != 0) console::OperatorDelete(camera);
  return camera;
}

void ReleaseCameraSet(uint32_t set) {
  for (uint32_t k = kPerCarCameraCount; k-- > 0;) {
    DestroyCameraKind1(set + offsetof(CameraSet, perCar) + k * kTrackingCameraSize);
  }
  for (uint32_t index : kBaseReturnOrder) Store<uint32_t>(set + kCameraOffsets[index], kCameraBaseClassTable);
  DestroyCameraKind1(set + offsetof(CameraSet, camera1));
  Store<uint32_t>(set, kCameraBaseClassTable);
}

uint32_t GetCameraTargetCar(uint32_t camera) {
  auto c = GuestRef<CameraBase>(camera);
  const int32_t index = c->targetIndex;
  if (index == -1) return c->ownCar;
  // An index the array does not have names no car.
  if (c->cars == 0 || index < 0 || index >= c->carCount) return 0;
  return Load<uint32_t>(c->cars + 4 * uint32_t(index));
}

void CopyCameraBaseFields(uint32_t camera, uint32_t block) {
  for (uint32_t i = 0; i < 7; ++i) Store<uint32_t>(camera + 4 + 4 * i, Load<uint32_t>(block + 4 * i));
}

void InitCameraShake(uint32_t shake, uint32_t car) {
  auto k = GuestRef<CameraShake>(shake);
  const float zero = Load<float>(kCameraZero);
  k->car = car;
  k->intensity = zero;
  k->offsets[0] = zero;
  k->offsets[1] = zero;
  k->value16 = zero;
  k->value24 = zero;
  k->value32 = zero;
  k->value40 = zero;
  k->seed = 0;
  k->counter = 0;
}

// S = 1/120: the free camera's 120 of it is one radian of view.
void WriteCameraScaleGlobal() { Store<float>(kCameraScaleGlobal, 1.0f / 120.0f); }

void ResetCameraGlobalTo1000() { Store<int32_t>(kCameraTimer1000, kCameraTimerStart); }

void WriteCameraImageData() {
  // The free camera starts 6 units behind its car, looking down by 36 of
  // S (0.3 radians), turning by 0.02 a frame.
  Store<float>(kFreeCameraDistance, 6.0f);
  Store<float>(kFreeCameraPitch, 36.0f);
  Store<float>(kFreeCameraTurnSpeed, 0.02f);
  // The views are in world units: the cameras' grid units times the grid
  // step (K = Q); their reference point is cut to whole grid units (G1 = G,
  // G2 = Q). The shake starts above a speed of 20 and is full
  // at 70; its offsets stay below a hundredth of a radian. The spot camera's
  // keys advance by one step; a car 200 points behind its best position is
  // behind; placements keep half a unit above the course. The opening shot
  // turns to shot 10 one second (3,000 race-clock counts) before the start
  // and to shot 11 at the start.
  Store<float>(kViewOutputScale, kStandInGridStep);
  Store<float>(kReferenceGridScale, kStandInGridScale);
  Store<float>(kReferenceGridStep, kStandInGridStep);
  Store<float>(kShakeSpeedOffset, 20.0f);
  Store<float>(kShakeGain, 0.02f);
  Store<float>(kShakeScaleA, 5.0e-10f);
  Store<float>(kShakeScaleB, 5.0e-10f);
  Store<float>(kSpotKeyStep, 1.0f);
  Store<float>(kBehindThreshold, -200.0f);
  Store<float>(kCoursePlacementMargin, 0.5f);
  Store<float>(kOpeningShotEarly, -3000.0f);
  Store<float>(kOpeningShotLate, 0.0f);
  // The angle keys: slow sways of a few hundredths of a radian.
  constexpr float rates[8] = {0.011f, 0.017f, 0.023f, 0.029f, 0.031f, 0.037f, 0.041f, 0.043f};
  constexpr float amplitudes[8] = {0.02f, 0.015f, 0.01f, 0.015f, 0.008f, 0.006f, 0.005f, 0.004f};
  for (uint32_t k = 0; k < 8; ++k) {
    Store<float>(kAngleKeyRates + 4 * k, rates[k]);
    Store<float>(kAngleKeyAmplitudes + 4 * k, amplitudes[k]);
  }
  WriteCameraDataImageData();
  WriteCameraMotionImageData();
  // The shot start: a car of 4 by 2 units when its record gives no size,
  // half a unit of margin and clearance, eyes nearer than 0.25 stay.
  Store<float>(kShotLengthMargin, 0.5f);
  Store<float>(kShotHalfLength, 2.0f);
  Store<float>(kShotHalfWidth, 1.0f);
  Store<float>(kShotClearance, 0.5f);
  Store<float>(kShotSmallestRadius, 0.25f);
  Store<int32_t>(kOpeningShotIndex, 0);
  // The shot step: turns under a thousandth of a radian are not applied; a
  // zero diagonal of the car frame reads as a millionth; follow mode keeps
  // 95% of the target offset a frame and lifts the eye a tenth of the way
  // to half a unit above its height; the sway weighs a quarter at rest.
  Store<float>(kShotSmallestTurn, 0.001f);
  Store<float>(kShotFrameDiagonal, 1.0e-6f);
  Store<float>(kShotSwayUnit, 1.0f);
  Store<float>(kShotFollowDamping, 0.95f);
  Store<float>(kShotFollowMargin, 0.5f);
  Store<float>(kShotFollowRise, 0.1f);
  Store<float>(kShotBlendBase, 0.25f);
  Store<float>(kShotSwayTimeScale, 1.0f);
  Store<float>(kCameraAngleScale, 1.0f);
}

}  // namespace game
