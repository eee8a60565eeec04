// The body of a network-driven car rebuilt from its motion state, so that
// everything the game reads of a simulated car (pose, velocity, controls,
// steering, display values, course section, view record) is there for it
// too; and the steer angle from the steering byte of a control word.

#include <bit>
#include <cmath>

#include "car_internal.h"
#include "game/car_classes/published_motion.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/derived_state.h"
#include "game/math/math.h"

namespace game {

using namespace car_internal;

namespace {

// The steering byte a heading change stands for.
constexpr int8_t kFullSteer = 127;

// A section table's count of thresholds: four bits, so at most 15 are read.
constexpr int32_t kSectionCountMask = 0x0F;
constexpr int32_t kSectionReverseMask = 0xF0;

// Bits of `bits` set to 7 << shift when `value` is above the threshold,
// else cleared. Not a number is not above.
uint32_t SetLevel(uint32_t word, uint32_t bits, float value, float threshold) {
  return value > threshold ? word | bits : word & ~bits;
}

}  // namespace

namespace car_internal {

int32_t CourseSectionIndex(uint32_t table, float position, int32_t current) {
  const int32_t header = Load<int32_t>(table);
  if (header <= 0) return current;
  const int32_t count = header & kSectionCountMask;
  const int32_t n = TruncateToWord(position);
  int32_t i = 0;
  while (i < count && !(n < Load<int32_t>(table + 4 + 4 * uint32_t(i)))) ++i;
  return (header & kSectionReverseMask) != 0 ? count - i : i;
}

void FillSharedViewFields(uint32_t car) {
  RaceCar& c = CarAt(car);
  const CarBody& body = c.body;
  CarViewRecord& v = c.view;
  for (int i = 0; i < 3; ++i) v.displayOffset[i] = c.displayOffset[i];
  v.dimensions[0] = c.specGeometry.bodyLength;
  v.dimensions[1] = c.specGeometry.bodyWidth;
  v.dimensions[2] = c.specGeometry.bodyHeight;
  v.dimensions[3] = c.specGeometry.referenceHeightRatio;
  v.values[0] = c.specGeometry.further[2];
  v.values[1] = c.specGeometry.further[3];
  v.section = c.zoneIndex;
  v.forwardVelocity = body.localVelocity[2];
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) v.rows[row][col] = body.frame[row][col];
  }
  v.jumpPhase = int32_t(int16_t(uint16_t(body.zoneLatch)));
  v.envelope = Load<uint32_t>(VK8_CAR_FIELD(car, envelopeOutput));
  v.courseFlags = uint32_t(int32_t(c.courseFlags));
  v.lineBit = uint32_t(int32_t(c.lineBits)) & 1;
  v.zoneHeader = Load<uint32_t>(c.zoneRecord);
}

}  // namespace car_internal

void SyncBodyFromMotionState(uint32_t car) {
  RaceCar& c = CarAt(car);
  CarBody& body = c.body;
  const CarConstants& k = Constants();
  const CarStateConstants& d = *kCarStateConstants;
  const float zero = k.zero, one = k.unit, q = k.bodyScale, speedUnit = d.speedUnit;

  // 1. Throttle and brake levels from the received values: all or nothing.
  uint32_t word = SetLevel(c.control, kThrottleBits, c.controlLevels[0], d.controlThreshold);
  c.control = word;
  word = SetLevel(word, kBrakeBits, c.controlLevels[1], d.controlThreshold);
  c.control = word;

  // 2 - 4. The pose moves to the motion state; the velocity is the move.
  for (int i = 0; i < 3; ++i) body.previousPosition[i] = body.position[i];
  const float p[3] = {float(c.position[0]) * q, -(float(c.position[1]) * q), -(float(c.position[2]) * q)};
  for (int i = 0; i < 3; ++i) body.position[i] = p[i] + float(body.referencePoint[i]);
  for (int i = 0; i < 3; ++i) {
    body.worldVelocity[i] = (float(body.position[i]) - float(body.previousPosition[i])) * float(d.displacementRate);
  }

  // 5. The angles of the quaternion, pitch turned over.
  QuaternionToEulerAngles(VK8_CAR_FIELD(car, body.angles), VK8_CAR_FIELD(car, orientation), kCarAngleOrder);
  body.angles.angle[0] = WrapAngleValue(-float(body.angles.angle[0]));
  const float heading = body.angles.angle[1];

  // 6 - 8. Speeds, the local velocity in the car's frame, the drift angle.
  // The motion velocity is read in the published unit on all three axes (a
  // remote car keeps its velocity in course units a step), so that the body
  // speed is a simulated car's at the same velocity.
  const PublishedVelocity v(c);
  const float vx = v.v[0], vy = v.v[1], vz = v.v[2];
  const float s = std::sqrt(Fused(vz, vz, Fused(vx, vx, vy * vy)));
  for (int i = 0; i < 3; ++i) body.localVelocity[i] = body.worldVelocity[i];
  body.speed = s * speedUnit;
  body.speedScaled = float(k.secondSpeedScale) * float(body.speed);
  RotateVector2D(std::bit_cast<uint32_t>(heading), VK8_CAR_FIELD(car, body.localVelocity[2]),
                 VK8_CAR_FIELD(car, body.localVelocity[0]));
  body.driftAngle = -ArcTan2(body.localVelocity[0], body.localVelocity[2]);
  for (int i = 0; i < 3; ++i) c.scaledVelocity[i] = v.v[i] * speedUnit;

  // 9, 10. A steering byte from the heading change, then the angles kept.
  const float turn = WrapAngleValue(heading - float(body.secondAngles.angle[1]));
  int8_t steer = 0;
  if (turn < float(d.lowerYawThreshold)) {
    steer = kFullSteer;
  } else if (turn > float(d.upperYawThreshold)) {
    steer = -kFullSteer;
  }
  const uint32_t control = VK8_CAR_FIELD(car, control);
  Store<uint8_t>(control, uint8_t(steer));
  body.secondAngles = body.angles;

  // 11, 12. Steering and the display values of the power unit.
  StepSteeringFromControl(car, control);
  c.publishedValue = float(c.startRecordValue) * float(c.wheelsA.steerAngle);
  c.publishedEngineMultiple = c.powerUnit.engineSpeedMultiple;
  c.engineSpeedMultiple = c.powerUnit.engineSpeedMultiple;
  const int32_t gear = int32_t(uint32_t(int32_t(c.powerUnit.gear)) + 1);
  c.publishedGear = gear;
  c.gearDisplay = gear;

  // 13. The level display of the running pulse kind.
  const int32_t kind = c.pulseKind;
  if (kind > 0) {
    const float factor = Load<float>(VK8_CAR_FIELD(car, inverseBandHigh) + 4 * uint32_t(kind));
    const float r = (float(c.pulseValue) - one) * factor;
    c.pulseProgress = r < one ? r : one;
  } else {
    c.pulseProgress = zero;
  }

  // 14 - 17.
  c.scaledForward = float(body.localVelocity[2]) * (float(c.linearStep) / float(c.rearModelMountHeight));
  c.contactValue = c.contactFlag == 1 ? one : zero;
  for (int n = 0; n < 4; ++n) {
    c.wheelContactB[n] = c.contactValue;
    c.wheelContact[n] = c.contactValue;
  }
  if (c.mode != kCarModePreStart) c.pulseStateCopy = c.pulseState;
  c.headingCopy = heading;

  // 18. The brake display rises while braking and falls back otherwise.
  if (((uint32_t(c.control) & kBrakeBits) >> kControlLevelShift) != 0) {
    c.baseValues[1] = one;
    const float level = float(c.baseValues[0]) + float(d.brakeRise);
    c.baseValues[0] = level < one ? level : one;
  } else {
    c.baseValues[1] = zero;
    const float x = c.baseValues[0];
    const float level = x - Fused(x, d.brakeFall, d.brakeFallFloor);
    c.baseValues[0] = level > zero ? level : zero;
  }

  // 19, 20.
  c.zoneIndex = CourseSectionIndex(c.zoneRecord, c.tracker.courseDistance, c.zoneIndex);
  FillSharedViewFields(car);
}

void StepSteeringFromControl(uint32_t car, uint32_t control) {
  RaceCar& c = CarAt(car);
  DrivetrainRecord& dr = c.drivetrain;
  const CarConstants& k = Constants();
  const CarStateConstants& d = *kCarStateConstants;
  const float s = float(int8_t(Load<uint8_t>(control)));
  const float a = std::fabs(s);
  const float negativeLimit = float(d.steerScale) * (float(dr.steerGain[0]) * a);
  const float positiveLimit = float(d.steerScale) * (a * float(dr.steerGain[1]));
  dr.steerLimit[0] = negativeLimit;
  dr.steerLimit[1] = positiveLimit;
  CarBody& body = c.body;
  float g = body.steerAngle;
  if (s == 0.0f) {
    g = float(d.steerDecay) * g;
  } else if (s < 0.0f) {
    g = float(dr.steerRate[0]) + g;
    if (!(g < negativeLimit)) g = negativeLimit;
  } else {
    g = float(dr.steerRate[1]) + g;
    if (!(g > positiveLimit)) g = positiveLimit;
  }
  body.steerAngle = g;
  if (negativeLimit != 0.0f) {
    const float f = std::fabs(g / float(dr.steerGain[0]));
    dr.steerFraction = f > float(k.unit) ? float(k.unit) : f;
  } else {
    dr.steerFraction = k.zero;
  }
}

}  // namespace game
