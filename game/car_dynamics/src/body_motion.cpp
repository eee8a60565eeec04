// The body motion step: orientation and position advanced by whole grid
// steps, the orientation rows rebuilt from the angles; and the drift angles
// and wrong-way flags of the body against the course. Directions are
// ArcTan2 (the two-argument arctangent ScalarKernelRatio).

#include <cstring>

#include "car_internal.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/car_motion.h"
#include "game/course/path_object.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace car_internal;

namespace {

// Body offsets without a field of their own.
constexpr uint32_t kPreviousPosition = 0x01C;
constexpr uint32_t kTravelDrift = 0x320;
constexpr uint32_t kTravelHeading = 0x33C;
constexpr uint32_t kPreviousTravelHeading = 0x340;
constexpr uint32_t kCourseHeightGap = 0x34C;
// Car offsets of the scaled rates.
constexpr uint32_t kScaledRates = 0x16D0;  // x, yaw step, z
constexpr uint32_t kYawStepLead = 0x16E0;
// Fewer wheels down than this hold the angles and damp the rates.
constexpr int32_t kSteadyContacts = 3;

float Absolute(float v) { return v < 0.0f ? -v : v; }

// Holds an angle inside its limits: the upper one first, then the lower one
// tested on the new value. NaN is left alone.
float Limit(float angle, float upper, float lower) {
  if (angle > upper) angle = WrapAngleValue(upper);
  if (angle < lower) angle = WrapAngleValue(lower);
  return angle;
}

}  // namespace

void StepCarBodyMotion(uint32_t car) {
  RaceCar& c = CarAt(car);
  CarBody& b = c.body;
  const CarConstants& k = Constants();
  const CarMotionConstants& m = *kCarMotionConstants;
  const uint32_t body = BodyOf(car);
  // 1. The orientation at the start of the step, bytes as they are.
  std::memcpy(&b.secondAngles, &b.angles, sizeof(EulerAngles));
  // 2. Scaled rates and the angle steps.
  const float scale = c.timeScale, inverse = c.inverseTimeScale, angularStep = c.angularStep;
  float w[3], l[3];
  for (uint32_t i = 0; i < 3; ++i) {
    w[i] = b.angularVelocity[i];
    Store<float>(car + kScaledRates + 4 * i, w[i] * inverse);
    l[i] = w[i] * angularStep;
  }
  // 3. The yaw step, and its lead on the scaled yaw rate.
  const float t = WrapAngleValue(b.value2FC);
  const float yaw = WrapAngleValue(scale * t);
  Store<float>(car + kYawStepLead, WrapAngleValue(yaw - Load<float>(car + kScaledRates + 4)));
  Store<float>(car + kScaledRates + 4, yaw);
  // 4. The increments, cut to the grid.
  Vector3 d;
  d.x = CutToGrid(WrapAngleValue(l[0]));
  d.y = CutToGrid(WrapAngleValue(l[1] + yaw));
  d.z = CutToGrid(WrapAngleValue(l[2]));
  // 5. The new orientation.
  {
    GuestStackFrame frame;
    const uint32_t out = frame.Allocate(16);
    Vector3 current;
    current.x = b.angles.angle[0];
    current.y = b.angles.angle[1];
    current.z = b.angles.angle[2];
    RotateOrientationAngles(current, out, d);
    for (uint32_t i = 0; i < 3; ++i) b.angles.angle[i] = WrapAngleValue(Load<float>(out + 4 * i));
    b.angles.order = 0;
  }
  // 6. Few wheels down: the angles held, the pitch and roll rates damped.
  if (int32_t(b.contactCount) < kSteadyContacts) {
    b.angles.angle[0] = Limit(b.angles.angle[0], m.pitchUpperLimit, m.pitchLowerLimit);
    b.angles.angle[2] = Limit(b.angles.angle[2], m.rollUpperLimit, m.rollLowerLimit);
    b.angularVelocity[0] = w[0] * float(m.pitchRateDamping);
    b.angularVelocity[2] = w[2] * float(m.rollRateDamping);
    b.value2FC = float(b.value2FC) * float(m.pitchRateDamping);
  }
  // 7. The position at the start of the step.
  for (uint32_t i = 0; i < 3; ++i) Store<float>(body + kPreviousPosition + 4 * i, b.position[i]);
  // 8. The position step, cut to the grid.
  float v[3], step[3];
  const float linearStep = c.linearStep;
  for (uint32_t i = 0; i < 3; ++i) {
    v[i] = b.worldVelocity[i];
    step[i] = CutToGrid(v[i] * linearStep);
    c.scaledVelocity[i] = scale * v[i];
  }
  if (int32_t(c.mode) == kCarModePreStart) {
    b.position[1] = float(b.position[1]) + step[1];
    b.worldVelocity[0] = k.zero;
    b.worldVelocity[2] = k.zero;
  } else {
    for (uint32_t i = 0; i < 3; ++i) b.position[i] = float(b.position[i]) + step[i];
  }
  // 9. The travel heading.
  Store<float>(body + kPreviousTravelHeading, Load<float>(body + kTravelHeading));
  Store<float>(body + kTravelHeading, ArcTan2(b.worldVelocity[2], b.worldVelocity[0]));
  // 10. The orientation rows from the angles, the position as row 3.
  {
    GuestStackFrame frame;
    const uint32_t r = frame.Allocate(48);
    const float angles[3] = {b.angles.angle[0], b.angles.angle[1], b.angles.angle[2]};
    BuildOrientationRows(r, angles);
    const uint32_t rows = body + uint32_t(offsetof(CarBody, frame));
    for (uint32_t word = 0; word < 12; ++word) Store<uint32_t>(rows + 4 * word, Load<uint32_t>(r + 4 * word));
  }
  for (uint32_t i = 0; i < 3; ++i) b.frame[3][i] = float(b.position[i]);
  // 11. The up axis: the second column of the rows.
  for (uint32_t i = 0; i < 3; ++i) {
    const float u = b.frame[i][1];
    b.upAxis[i] = u;
    b.upScaled[i] = u * float(k.upOffset);
  }
}

void UpdateBodyDriftAndHeading(uint32_t car) {
  RaceCar& c = CarAt(car);
  CarBody& b = c.body;
  const CarMotionConstants& m = *kCarMotionConstants;
  const uint32_t body = BodyOf(car);
  // 1. The drift of the ground-frame velocity.
  Store<float>(body + kTravelDrift, ArcTan2(b.groundVelocity[0], b.groundVelocity[2]));
  // 2. The world velocity in the ground frame, x and z.
  const RowMatrix3& a = b.tiltMatrix;
  const float wx = b.worldVelocity[0], wy = b.worldVelocity[1], wz = b.worldVelocity[2];
  const float lx = Fused(a.m[0][0], wx, Fused(a.m[2][0], wz, float(a.m[1][0]) * wy));
  const float lz = Fused(a.m[1][2], wy, Fused(a.m[2][2], wz, float(a.m[0][2]) * wx));
  b.headingReference = ArcTan2(lz, lx);
  // 3. The course heading under the car.
  const float h = GetPathPointHeading(CourseLine.address(), TruncateToWord(c.tracker.courseDistance));
  // 4, 5. Travel and heading against the course.
  const float threshold = m.wrongWayThreshold;
  const float travel = Absolute(WrapAngleDifference(ArcTan2(-lx, lz), h));
  b.backwardFlag = int16_t(travel > threshold ? 1 : 0);
  const float heading = Absolute(WrapAngleDifference(b.angles.angle[1], h));
  b.holdWord = heading > threshold ? 1 : 0;
  // 6. The course height in body units less the body height.
  Store<float>(body + kCourseHeightGap, Fused(c.tracker.height, m.heightConversion, -float(b.position[1])));
}

void ForwardBodyDriftAndHeading(uint32_t car) { UpdateBodyDriftAndHeading(car); }

}  // namespace game
