// The player car's direct steering: the steer angle from the steering byte,
// the grip and slide handling that set the yaw step term and the slide
// angle, and the count of full rotations against the course.

#include <cmath>

#include "car_internal.h"
#include "drive_fields.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/car_records.h"
#include "game/car_dynamics/derived_state.h"
#include "game/car_dynamics/drivetrain.h"
#include "game/course/path_object.h"
#include "game/math/math.h"

namespace game {

using namespace car_internal;
using namespace drive_fields;

namespace {

constexpr int32_t kGripMode = 0;
constexpr int32_t kSlideMode = 1;
constexpr int32_t kSlideLookAheadPoints = 2;
// A steering byte of at most this magnitude lets a slide end on a small drift.
constexpr int32_t kSteeringHeld = 100;
// The quadrant bits: against the course or not, on either side of it.
constexpr int32_t kAllQuadrants = 15;

// The drivetrain record's steer values (car +0x108C).
constexpr uint32_t kSpeedSteerScale = kDrivetrainRecord + 0x18;

int8_t SteeringByte(uint32_t control) { return int8_t(Load<uint8_t>(control)); }

// Whether the drivetrain block's yaw rule value (+0x10) selects the
// follow-factor form.
bool FollowsYaw(uint32_t car) {
  return Load<float>(Load<uint32_t>(car + kDriveBlock) + 0x10) > float(DriveK().yawGain);
}

void EndSlide(uint32_t car) {
  S32(car + kHandlingMode) = kGripMode;
  F32(car + kEngineOutput) = Constants().unit;
}

}  // namespace

void StartRequestedSlide(uint32_t car) {
  if (S32(car + kHandlingMode) != kGripMode || S32(car + kSlideRequest) == 0) return;
  S32(car + kHandlingMode) = kSlideMode;
  // Taken: once the slide has ended, only a fresh request starts another.
  S32(car + kSlideRequest) = 0;
}

void StepSteeringAndSlide(uint32_t car, uint32_t control) {
  StepSteeringFromControl(car, control);
  const int32_t mode = S32(car + kHandlingMode);
  if (mode == kGripMode) {
    StepGripHandling(car);
  } else if (mode == kSlideMode) {
    StepSlideHandling(car, control);
  }

  const int32_t now = S32(car + kHandlingMode);
  if (now == kGripMode) {
    S32(car + kRotationEvent) = 0;
    S32(car + kYawDirection) = 0;
    S32(car + kCourseSide) = 0;
    S32(car + kQuadrantsSeen) = 0;
    S32(car + kQuadrant) = 0;
  } else if (now == kSlideMode) {
    // A full rotation: all four quadrants seen while the yaw keeps its sign,
    // then a change of quadrant.
    const int32_t old = S32(car + kYawDirection);
    const int32_t direction = float(F32(car + kYawStep)) > float(Constants().zero) ? 1 : -1;
    S32(car + kYawDirection) = direction;
    if (direction * old < 0) S32(car + kQuadrantsSeen) = 0;
    const int32_t n = TruncateToWord(F32(car + kCoursePosition));
    const float off = WrapAngleDifference(F32(car + kHeading), GetPathPointHeading(CourseLine.address(), n));
    const int32_t side = off > 0 ? 1 : -1;
    S32(car + kCourseSide) = side;
    const bool full = S32(car + kQuadrantsSeen) == kAllQuadrants;
    const bool against = S32(car + kAgainstCourse) != 0;
    const int32_t b = against ? (side == 1 ? 1 : 2) : (side == 1 ? 4 : 8);
    S32(car + kQuadrantsSeen) = S32(car + kQuadrantsSeen) | b;
    S32(car + kRotationEvent) = 0;
    if (full && b != S32(car + kQuadrant)) {
      S32(car + kRotationEvent) = 1;
      S32(car + kQuadrantsSeen) = 0;
    }
    S32(car + kQuadrant) = b;
  } else {
    S32(car + kRotationEvent) = 0;
    S32(car + kQuadrant) = 0;
  }
  UpdateBoostGauge(car);
}

void StepGripHandling(uint32_t car) {
  const DrivetrainConstants& d = DriveK();
  if (S16(car + kFrontPairContact) != 0) {
    const float y = F32(car + kYawStep);
    const float diff = WrapAngleDifference(F32(car + kSteerAngle), y);
    F32(car + kYawStep) = FollowsYaw(car) ? Fused(float(F32(car + kYawFollow)) * diff, d.yawGain, y) : y + diff;
  }
  F32(car + kSlideIntensity) = Constants().zero;
  F32(car + kSlideAngle) = float(d.slideFade) * float(F32(car + kSlideAngle));
  if (S32(car + kGripSaturated) == 0) {
    S32(car + kSlideRequest) = 0;
  } else if (S32(car + kSlideRequest) == 0 && float(F32(car + kForwardSpeed)) > float(d.slideSpeed)) {
    S32(car + kSlideRequest) = 1;
  }
  if (S16(car + kWallContact) != 0) S32(car + kSlideRequest) = 1;
}

void StepSlideHandling(uint32_t car, uint32_t control) {
  const CarConstants& k = Constants();
  const DrivetrainConstants& d = DriveK();
  const float zero = k.zero, one = k.unit;
  // The car data's slide values (the car's CarSpecEntry).
  const CarSpecEntry& entry = *GuestRef<CarSpecEntry>(Load<uint32_t>(car + kBodyCarSpec));
  const float throttleYaw = entry.spec.throttleYawGain;
  const float a = F32(car + kSteerAngle);
  const float r = F32(car + kDriftAngle);
  const float speed = F32(car + kForwardSpeed);
  float y = F32(car + kYawStep);

  // 1. Yaw from steering.
  if (S16(car + kFrontPairContact) != 0) {
    const bool counter = r < 0 ? a > 0 : a < 0;
    if (counter) {
      y = FollowsYaw(car) ? Fused(float(F32(car + kYawFollow)) * a, d.counterSteerYaw, y) : Fused(a, d.directYaw, y);
    } else {
      y = Fused((float(F32(car + kYawFollow)) * float(entry.slideSteerGain)) * a, d.yawGain, y);
    }
  }
  // 2. Throttle yaw against the drift.
  if (S32(car + kContactCount) >= 2) {
    const float u = ((y * throttleYaw) * float(d.yawGain)) * float(F32(car + kThrottleRamp));
    const bool opposite = y < 0 ? r > 0 : r < 0;
    if (std::fabs(r) < float(d.driftLimit) && opposite) y = y + u;
  }
  // 3. Clamp.
  if (!(y < float(d.yawUpper))) y = d.yawUpper;
  if (!(y > float(d.yawLower))) y = d.yawLower;
  F32(car + kYawStep) = y;

  // 4, 5. The slide angle toward the course ahead.
  const float course = CourseLookAheadAngle(car, kSlideLookAheadPoints);
  const float e = WrapAngleDifference(course, F32(car + kGroundDrift));
  if (S32(car + kContactCount) == 0) {
    F32(car + kSlideAngle) = zero;
  } else {
    const float blend = entry.slideBlend;
    float f;
    if (throttleYaw > zero) {
      float m = std::fabs(r);
      if (!(m < float(d.driftLimit))) m = d.driftLimit;
      const float kk = float(d.driftOutput) * m;
      f = Fused(blend, kk, one - blend);
      F32(car + kEngineOutput) = (float(d.outputBase) - kk) + float(d.outputOffset);
    } else {
      const float kk = float(d.outputBase) * (float(F32(car + kBodyLoadRatio)) + one);
      f = Fused(kk, blend, one - blend);
      F32(car + kEngineOutput) = one;
    }
    F32(car + kSlideAngle) = ((f * float(entry.slideGain)) * e) * float(d.yawGain);
  }

  // 6. Ending the slide.
  if (S32(car + kGripSaturated) == 0) {
    const float scale = F32(car + kSpeedSteerScale);
    const int32_t steering = SteeringByte(control);
    const int32_t magnitude = steering < 0 ? -steering : steering;
    if (std::fabs(y) < scale * float(d.directYaw) && speed > float(d.straighteningSpeed)) EndSlide(car);
    if (magnitude <= kSteeringHeld && std::fabs(r) < scale) EndSlide(car);
    if (speed < float(d.slideSpeed)) EndSlide(car);
  }
  if (speed < float(d.minimumSlideSpeed)) EndSlide(car);

  // 7. The slide intensity.
  float b = std::fabs(r);
  if (!(b < float(d.foldAngle))) b = float(d.foldBase) - b;
  const float q = float(d.driftScale) * float(entry.driftReference);
  const float v = float(d.intensityOffset) + (b - q) / q;
  float weight;
  if (speed > float(d.fullWeightSpeed)) {
    weight = one;
  } else if (float(d.zeroWeightSpeed) > speed) {
    weight = zero;
  } else {
    weight = Fused(speed, d.weightSlope, d.outputOffset);
  }
  float intensity = weight * v;
  if (intensity < zero) intensity = zero;
  if (intensity > one) intensity = one;
  F32(car + kSlideIntensity) = intensity;
}

}  // namespace game
