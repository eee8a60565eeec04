// The chase camera: it follows its car at an offset from the car's data,
// turns after the car's heading through springs, follows the course's slope
// with a rate-limited pitch, keeps the eye a clearance above the ground under
// its own course tracker and off the course's walls; and its view output.

#include <cmath>

#include "camera_internal.h"
#include "chase_internal.h"
#include "game/cameras/chase_cameras.h"
#include "game/cameras/player_view.h"
#include "game/cameras/rotations.h"
#include "game/cameras/tangent.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/course/area_map.h"
#include "game/course/course_tracker.h"
#include "game/course/walls.h"
#include "game/math/math.h"
#include "game/course/course_data.h"
#include "game/math/math_data.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace chase_internal;
using camera_internal::F;

namespace {

const ChaseCameraConstants& K() { return *GuestRef<ChaseCameraConstants>(kChaseCameraConstants); }
ChaseCamera& Chase(uint32_t camera) { return *GuestRef<ChaseCamera>(camera); }

// The eye at the camera's pitch and the heading h: the rest offset turned
// up by the pitch (its height then goes to *lift), then about the vertical
// by h, from the chase point.
Float3 EyeAt(GuestStackFrame& frame, const ChaseCamera& c, float h, float* lift) {
  Float3 e = {c.restOffset[0], c.restOffset[1], c.restOffset[2]};
  Rotate2D(frame, WrapAngleValue(c.pitch), e[1], e[2]);
  *lift = e[1];
  Rotate2D(frame, h, e[2], e[0]);
  for (int i = 0; i < 3; ++i) e[i] = e[i] + float(c.chasePoint[i]);
  return e;
}

}  // namespace

void InitCameraKind1(uint32_t camera, uint32_t block) {
  CopyCameraBaseFields(camera, block);
  ChaseCamera& c = Chase(camera);
  c.shake = Load<uint32_t>(block + offsetof(ViewBlock, shakeBlock));
  c.lookingBack = 0;
  ResetCameraKind1(camera);
}

void ResetCameraKind1(uint32_t camera) {
  ChaseCamera& c = Chase(camera);
  const ChaseCameraConstants& k = K();
  const uint32_t car = CameraCar(camera);
  if (car == 0) return;  // a set without a car: nothing to chase
  const float zero = Zero();
  // 1-2: the rest offset from the car's view record.
  Float3 o = Load3(car + kCarChaseOffset);
  o[1] = (F(car + kCarChaseRise) + o[1]) + F(car + kCarChaseHeight);
  o[2] = F(car + kCarChaseBack) + o[2];
  if (camera_internal::RaceKind() == 3 && c.base.viewMode == 0) {
    o[1] = o[1] - k.raceKind3Lower;
    o[2] = o[2] + k.raceKind3Back;
  }
  for (int i = 0; i < 3; ++i) c.restOffset[i] = o[i];
  // 3-4: the eye at the offset, no push.
  const Float3 p = Load3(CameraCar(camera) + camera_internal::kCarPosition);
  for (int i = 0; i < 3; ++i) {
    c.eye[i] = o[i] + p[i];
    c.previousEye[i] = float(c.eye[i]);
    c.push[i] = zero;
  }
  // 5: the offset's length and elevation.
  c.restLength = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
  c.restElevation = ArcTan2(o[1], o[2]);
  c.restElevationCopy = ArcTan2(o[1], o[2]);
  // 6: the chase point at the car.
  for (int i = 0; i < 3; ++i) c.chasePoint[i] = p[i];
  c.pitch = zero;
  c.pitchFollow = 0;
  // 7: the tracker where the car's is.
  const uint32_t t = CameraCar(camera) + kCarTrackerAt;
  ResetTrackerFields(camera + kTrackerOffset, F(t + 0), F(t + 12), F(t + 4), F(t + 16));
  // 8: springs and drift at rest.
  c.delay = zero, c.springA = zero, c.springB = zero, c.springC = zero, c.value672 = zero, c.drift = zero;
  c.value676 = F(kImageOne);
  c.pitchStepUp = k.firstPitchStep;
  c.pitchStepDown = k.firstPitchStep;
  // 9: the tracker's path line.
  Store<uint8_t>(camera + kTrackerOffset + kTrackerLineByte, Load<int32_t>(CameraCar(camera) + kCarPathLine) != 0);
}

void TrackCameraKind1(uint32_t camera) {
  ChaseCamera& c = Chase(camera);
  const ChaseCameraConstants& k = K();
  uint32_t car = CameraCar(camera);
  if (car == 0) return;
  const float zero = Zero(), one = F(kImageOne), half = F(kImageOneHalf);
  GuestStackFrame frame;
  const uint32_t angles = frame.Allocate(16), solve = frame.Allocate(48);
  // 1: the car's angles.
  // QuaternionToEulerAngles is the batch call other code names ApplyVectorBatch.
  QuaternionToEulerAngles(angles, car + kCarOrientation, 4);
  const float h0 = F(angles + 4);
  // 2: the delay counts down.
  c.delay = float(c.delay) - k.delayStep;
  if (float(c.delay) < zero) c.delay = zero;
  // 3: the speed weight.
  car = CameraCar(camera);
  const Float3 velocity = Load3(car + kCarGroundVelocity);
  const float v = std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
  const float d = v - k.speedThreshold;
  float w = zero;
  if (!(d < zero)) w = std::min(float(k.speedWeightGain) * d, one);
  float g = w - float(c.delay);
  if (g < zero) g = zero;
  // 4: the springs.
  const float f = F(car + kCarHeadingLag) * g;
  c.springC = float(c.springC) + (f * k.springTargetC - float(c.springC)) * k.springRateC;
  c.springB = float(c.springB) + (f * k.springTargetB - float(c.springB)) * k.springRateAB;
  c.springA = float(c.springA) + (f * k.springTargetA - float(c.springA)) * k.springRateAB;
  // 5: the drift.
  float a = F(CameraCar(camera) + kCarDriftAngle);
  if (a > k.driftFoldHigh) {
    a = k.driftTurnHigh - a;
  } else if (a < k.driftFoldLow) {
    a = k.driftTurnLow - a;
  }
  float s = a * g - float(c.drift);
  s = std::clamp(s, float(k.driftStepMin), float(k.driftStepMax));
  c.drift = float(c.drift) + s;
  // 6: the heading, and the local vector V turned by it.
  const float h = WrapAngleValue(h0 + (float(c.springB) + float(c.springC)) + k.quarter * float(c.drift));
  Store<float>(angles + 4, h);
  Float3 lead = {zero, zero, zero};
  Rotate2D(frame, h, lead[2], lead[0]);
  // 7: the wheels' sum.
  car = CameraCar(camera);
  const float s4 = WheelSum(car);
  // 8: the chase point.
  Float3 p = Load3(car + camera_internal::kCarPosition);
  float rise = (p[1] + k.quarter * s4) * half - p[1];
  rise = std::clamp(rise, float(k.riseLow), float(k.riseLimit));
  p[1] = p[1] + k.riseLimit * SinWrapped(k.riseFrequency * rise);
  const Float3 r0 = Load3(car + kCarFrameRows), r1 = Load3(car + kCarFrameRows + 16), r2 = Load3(car + kCarFrameRows + 32);
  const float m = F(car + kCarChaseRatio) * F(car + kCarChaseHeight);
  for (int i = 0; i < 3; ++i) {
    const float u = r1[i] + zero * (r0[i] + r2[i]);
    p[i] = p[i] + m * u + lead[i];
    c.chasePoint[i] = p[i];
  }
  // 9: the slope's pitch.
  if (Load<int16_t>(CameraCar(camera) + kCarJumpLatch) >= 2) {
    c.pitchFollow = -1;
  } else {
    Float3 t = Load3(CameraCar(camera) + kCarCourseDirection);
    Rotate2D(frame, WrapAngleValue(-h), t[2], t[0]);
    const float slope = ArcTan2(t[1], t[2]);
    const float target = slope > zero ? slope * k.quarter : slope * k.slopeDownFactor;
    float dp = target - float(c.pitch);
    if (c.pitchFollow == -1) {
      c.pitchFollow = 1;
      c.pitchRising = dp > zero ? 1 : 0;
    }
    const float up = c.pitchStepUp, down = c.pitchStepDown;
    if (-down < dp && dp < up) {
      c.pitchFollow = 0;
    } else if ((dp > zero ? 1 : 0) != c.pitchRising) {
      c.pitchFollow = 0;
    }
    dp = std::clamp(dp, -down, up);
    c.pitch = float(c.pitch) + dp;
    c.pitchStepUp = k.pitchStep;
    c.pitchStepDown = k.pitchStep;
  }
  // 10: the eye.
  float lift = zero;
  Float3 e = EyeAt(frame, c, h, &lift);
  // 11: the ground clearance, by raising the pitch.
  const float floor = F(camera + kTrackerOffset + kTrackerGround) + k.clearance;
  if (floor > e[1]) {
    float t = (floor - e[1] + lift) / float(c.restLength);
    if (t > one) t = one;
    c.pitch = float(c.restElevation) - ArcSin(t);  // ArcSin: MathKernelK elsewhere
    e = EyeAt(frame, c, h, &lift);
  }
  // 12: the tracker follows the eye.
  Store<float>(camera + kTrackerOffset, e[0]);
  Store<float>(camera + kTrackerOffset + 4, e[2]);
  RelocateTrackerOnLine(camera + kTrackerOffset);
  // 13: the area tree for the walls.
  const uint32_t flags = Load<uint32_t>(CameraCar(camera) + kCarCourseFlags);
  if (flags & 2) {
    const float x = F(camera + kTrackerOffset + kTrackerValue104);
    const bool wide = (flags & 4) != 0;
    const uint32_t selector = Load<uint32_t>(camera + kChaseTreeSelector);
    if (selector != 0 && x > (wide ? k.treeLeaveWide : k.treeLeave)) Store<uint32_t>(camera + kChaseTreeSelector, 0);
    if (Load<uint32_t>(camera + kChaseTreeSelector) == 0 && x < (wide ? k.treeEnterWide : k.treeEnter)) {
      Store<uint32_t>(camera + kChaseTreeSelector, 1);
    }
  }
  // 14: the push.
  for (int i = 0; i < 3; ++i) e[i] = e[i] + float(c.push[i]);
  // 15: the walls.
  car = CameraCar(camera);
  QueryCourseAreaMap(camera + kAreaHitListOffset, e[0], e[2], Load<int32_t>(car + kCarAreaSelector),
                     Load<uint32_t>(car + kCarAreaTree));
  const uint32_t end = solve, correction = solve + 16, previous = solve + 32;
  Store3(end, e);
  Store3(previous, Load3(camera + offsetof(ChaseCamera, previousEye)));
  Store3(correction, {zero, zero, zero});
  // ResolveAreaMove: SolvePathPlanarPoint elsewhere.
  if (ResolveAreaMove(camera + kAreaHitListOffset, end, previous, correction, k.wallMargin) != 0) {
    const Float3 cv = Load3(correction);
    for (int i = 0; i < 3; ++i) {
      e[i] = e[i] + cv[i];
      c.push[i] = float(c.push[i]) + cv[i];
    }
  } else {
    for (int i = 0; i < 3; ++i) c.push[i] = float(c.push[i]) * k.pushDecay;
  }
  // 16: the eye, kept for the next frame.
  for (int i = 0; i < 3; ++i) {
    c.eye[i] = e[i];
    c.previousEye[i] = e[i];
  }
  // 17: the view's orientation.
  for (int i = 0; i < 3; ++i) c.angles[i] = F(angles + 4 * i);
  c.angleOrder = 4;
  const uint32_t shake = c.shake;
  c.angles[1] = WrapAngleValue(float(c.angles[1]) + F(shake + kShakeOffsetB) * k.shakeYaw);
  car = CameraCar(camera);
  if (LookingBack(car) && c.base.viewMode == 0) {
    c.angles[0] = WrapAngleValue(float(c.angles[0]) + k.pitchStep);
  } else {
    const float pitch = std::max(float(c.pitch) - k.pitchLift, float(k.pitchFloor));
    c.angles[0] = WrapAngleValue(pitch + F(shake + kShakeOffsetA) * k.shakePitch);
  }
  c.angles[2] = WrapAngleValue(zero);
}

void UpdateCameraKind1(uint32_t camera) {
  ChaseCamera& c = Chase(camera);
  const ChaseCameraConstants& k = K();
  const uint32_t view = c.base.view, second = c.base.secondView, player = c.base.ownCar;
  uint32_t car = CameraCar(camera);
  if (view == 0 || car == 0 || player == 0) return;
  const float zero = Zero(), one = F(kImageOne), half = F(kImageOneHalf);
  // 1: a change of the look-back state cuts the view.
  const bool was = c.lookingBack != 0;
  if (LookingBack(car) != was) GuestRef<PlayerView>(view)->cutFlag = 1;
  c.lookingBack = LookingBack(CameraCar(camera)) ? 1 : 0;
  // 2-3: the orientation, turned round while looking back.
  GuestStackFrame frame;
  const uint32_t local = frame.Allocate(64), world = frame.Allocate(64), angles = frame.Allocate(16),
                 offset = frame.Allocate(16);
  IdentityMatrix3(local, zero, one);
  const bool back = c.base.viewMode == 0 && LookingBack(CameraCar(camera));
  if (back) RotateMatrixInPlane(local, WrapAngleValue(k.lookBackTurn), 2, 0);
  BuildRotationFromEulerOrder(world, camera + offsetof(ChaseCamera, angles));
  MultiplyMatrix3x3(world, world, local);
  MatrixToEulerAngles(angles, world, 4);
  auto v = GuestRef<PlayerView>(view);
  for (uint32_t i = 0; i < 3; ++i) v->angles[i] = F(angles + 4 * i);
  // 4: the eye: the tracked one, or the player's car's mounting point.
  Float3 eye = Load3(camera + offsetof(ChaseCamera, eye));
  if (back) {
    Store<float>(offset, F(player + kCarMountPoint));
    Store<float>(offset + 4, F(player + kCarMountPoint + 4) + F(player + kCarMountHeight));
    Store<float>(offset + 8, F(player + kCarMountPoint + 8) - k.lookBackLength * F(player + kCarMountLength));
    Store<float>(offset + 12, zero);
    RotateVectorByQuaternion(offset, player + kCarOrientation, offset);
    const Float3 at = Load3(player + camera_internal::kCarPosition), turned = Load3(offset);
    for (int i = 0; i < 3; ++i) eye[i] = at[i] + turned[i];
    const float floor = WheelSum(CameraCar(camera)) * k.quarter + k.clearance;
    if (floor > eye[1]) eye[1] = floor;
  }
  // 5: the secondary eye.
  car = CameraCar(camera);
  Store<float>(offset, zero);
  Store<float>(offset + 4, F(car + kCarChaseHeight) * k.secondEyeHeight);
  Store<float>(offset + 8, k.secondEyeForward);
  Store<float>(offset + 12, zero);
  RotateVectorByQuaternion(offset, player + kCarOrientation, offset);
  Float3 second_eye = Load3(car + camera_internal::kCarPosition);
  for (int i = 0; i < 3; ++i) second_eye[i] = second_eye[i] + F(offset + 4 * i);
  // 6: the field of view.
  float fov = F(player + kCarFieldOfViewBase) * half + k.fieldOfViewBias;
  if (camera_internal::RaceKind() == 3 && c.base.viewMode == 0) fov = fov * half;
  // 7: the main view.
  car = CameraCar(camera);
  for (uint32_t i = 0; i < 3; ++i) v->eye[i] = eye[i];
  v->fieldOfView = k.pitchStep * fov;
  v->perspectiveScale = one / ComputeTangent(float(v->fieldOfView) * half);
  v->coursePosition = F(car + kCarCourseDistance);
  v->trackerIndex = Load<int32_t>(car + kCarTrackerIndex);
  for (uint32_t i = 0; i < 3; ++i) v->reference[i] = F(car + camera_internal::kCarPosition + 4 * i);
  v->fieldOfViewCopy = float(v->fieldOfView);
  v->secondCoursePosition = F(car + kCarCourseDistance);
  // 8: the secondary view: the car's orientation pitched by the setting.
  if (second == 0) return;
  IdentityMatrix3(local, zero, one);
  RotateMatrixInPlane(local, WrapAngleValue(k.secondPitchFactor * F(kChaseSecondPitch)), 1, 2);
  QuaternionToMatrix(world, CameraCar(camera) + kCarOrientation);
  MultiplyMatrix3x3(world, world, local);
  MatrixToEulerAngles(angles, world, 4);
  auto s = GuestRef<PlayerView>(second);
  for (uint32_t i = 0; i < 3; ++i) {
    s->angles[i] = F(angles + 4 * i);
    s->eye[i] = second_eye[i];
  }
}

}  // namespace game

namespace game {

void WriteChaseCameraImageData() {
  // Lengths in the course's position units (kStandInGridScale a world
  // unit). The springs close 5% (heading lag) and 8% of their gap a frame:
  // settled in about a second; the car's speed weighs in from 1 to 5 units
  // a second. The pitch follows the slope by at most 0.05 rad (3 degrees) a
  // frame (0.1 right after a reset), up slopes at a quarter, down slopes at
  // a half; the eye stays half a unit above the ground and a quarter unit
  // off the walls. The pitch follows the slope of the course's normal, a
  // right angle on level ground (a quarter of it: pi / 8); the view's angle
  // is the pitch less pi / 8 + 0.1, at least -0.5: on level ground -0.1,
  // which the views' adjustment hands over as looking 0.1 rad down. Its
  // field of view is 0.05 x (the car's base / 2 + 20): one radian for a base
  // of 0. Looking back turns half a turn from a point twice the mount's
  // length adjustment back.
  constexpr float G = kStandInGridScale;
  constexpr float kPi = 3.14159265f;
  ChaseCameraConstants& k = *GuestRef<ChaseCameraConstants>(kChaseCameraConstants);
  k.raceKind3Lower = 0.5f * G;
  k.raceKind3Back = 1.0f * G;
  k.firstPitchStep = 0.1f;
  k.delayStep = 1.0f / 60.0f;
  k.speedThreshold = 1.0f;
  k.speedWeightGain = 0.25f;
  k.springTargetB = 0.15f;
  k.springTargetC = 0.1f;
  k.springRateAB = 0.05f;
  k.springTargetA = 0.2f;
  k.springRateC = 0.08f;
  k.driftFoldHigh = kPi / 2;
  k.driftTurnHigh = kPi;
  k.driftFoldLow = -kPi / 2;
  k.driftTurnLow = -kPi;
  k.driftStepMax = 0.01f;
  k.driftStepMin = -0.01f;
  k.quarter = 0.25f;
  k.riseLimit = 0.5f * G;
  k.riseLow = -0.5f * G;
  k.riseFrequency = (kPi / 2) / (0.5f * G);
  k.slopeDownFactor = 0.5f;
  k.pitchStep = 0.05f;
  k.clearance = 0.5f * G;
  k.treeLeave = 12.0f;
  k.treeLeaveWide = 13.0f;
  k.treeEnter = 4.0f;
  k.treeEnterWide = 3.0f;
  k.wallMargin = 0.25f * G;
  k.pushDecay = 0.9f;
  k.shakeYaw = 1.0f;
  k.pitchLift = kPi / 8 + 0.1f;
  k.pitchFloor = -0.5f;
  k.shakePitch = 1.0f;
  k.lookBackTurn = kPi;
  k.lookBackLength = 2.0f;
  k.secondEyeHeight = 1.5f;
  k.secondEyeForward = -0.5f * G;
  k.fieldOfViewBias = 20.0f;
  k.secondPitchFactor = 1.0f;
}

void WriteChaseCameraSettings() { Store<float>(kChaseSecondPitch, 0.1f); }

}  // namespace game
