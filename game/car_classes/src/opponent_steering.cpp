// The opponent's physics inputs: its steering toward the target heading, the
// grip force of its touching wheels and its throttle.

#include <cmath>

#include "game/car_classes/opponent_car.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/car_records.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"
#include "opponent_internal.h"

namespace game {

using namespace opponent_internal;

namespace {

// Body offsets: the steer yaw (the velocity turn of the force step), the
// contact force of each touching wheel and the large-error flag.
constexpr uint32_t kSteerYaw = 0x300;
constexpr uint32_t kOpponentContactForce = 0x390;
constexpr uint32_t kLargeErrorFlag = 0x3A0;
// The CarSpecEntry's drift scale.
constexpr uint32_t kOpponentDriftScale = 0x08;
constexpr int32_t kSteadyWheels = 3;
constexpr uint32_t kThrottleAndBrake = 0x3Fu << kControlLevelShift;
constexpr uint32_t kThrottleField = 7u << kControlNotchShift;
constexpr uint32_t kFullThrottle = 7u << kControlNotchShift;

// v as a row vector times the matrix at m (rows 16 bytes apart): the
// products of each component accumulated in row order, each step rounded.
void RowTimes(const float v[3], uint32_t m, float out[3]) {
  for (uint32_t j = 0; j < 3; ++j) {
    float s = v[0] * Load<float>(m + 4 * j);
    s = std::fma(v[1], Load<float>(m + 16 + 4 * j), s);
    out[j] = std::fma(v[2], Load<float>(m + 32 + 4 * j), s);
  }
}

}  // namespace

void SteerOpponentToHeading(uint32_t car) {
  RaceCar& c = CarAt(car);
  const OpponentConstants& k = Opp();
  OpponentDriveState& d = DriveOf(c);
  CarBody& body = c.body;
  const uint32_t bodyAddress = VK8_CAR_FIELD(car, body);

  // 1 - 4. The heading error, within the turn limit, smoothed.
  const float h = CallSlotFor<float>(car, kOpponentSlotTargetHeading);
  d.targetHeading = h;
  float e = WrapAngleDifference(h, d.headingReference);
  const float scale = float(c.timeScale) * float(c.zoneFactor);
  const float upper = float(c.drivetrain.steerGain[0]) * scale;
  if (upper < e) {
    e = upper;
  } else {
    const float lower = float(c.drivetrain.steerGain[1]) * scale;
    if (lower > e) e = lower;
  }
  const float step = WrapAngleDifference(e, d.steeringValue);
  d.steeringValue = std::fma(step, float(k.halfFactor), float(d.steeringValue));

  // 5. The steer angle against the direction of travel.
  const float travel = ArcTan2(body.localVelocity[0], body.localVelocity[2]);
  body.steerAngle = -travel;

  // 6. With three or more wheels down the drive yaw follows.
  const bool steady = int32_t(body.contactCount) >= kSteadyWheels;
  if (steady) d.headingReference = FoldOnce(float(d.steeringValue) + float(d.headingReference));

  // 7, 8. The yaw step toward the drive yaw, with the extra yaw term.
  const float t = FoldOnce(WrapAngleValue(float(body.angles.angle[1]) + float(k.headingOffset)));
  const float g = WrapAngleDifference(d.headingReference, t);
  body.value2FC = float(k.yawGain) * g;
  body.value2FC = FoldOnce(std::fma(float(d.headingBias), float(k.yawGain), float(body.value2FC)));

  // 9. The velocity turn toward the drive yaw.
  const float r = WrapAngleDifference(d.headingReference, body.headingReference);
  Store<float>(bodyAddress + kSteerYaw, r * (steady ? float(k.yawGain) : float(k.frameStep)));
}

void ApplyOpponentGripForce(uint32_t car) {
  RaceCar& c = CarAt(car);
  const OpponentConstants& k = Opp();
  const float zero = CarK().zero, unit = CarK().unit;
  CarBody& body = c.body;
  const uint32_t bodyAddress = VK8_CAR_FIELD(car, body);

  // 1 - 3. The size of the heading error, the display value, the mass that
  // brakes.
  float e = DriveOf(c).steeringValue;
  if (e < zero) e = -e;
  if (!(e < float(k.headingOffset))) e = float(k.halfTurn) - e;
  const float drift = Load<float>(uint32_t(c.spec) + kOpponentDriftScale);
  float q = float(k.displayBase) + e / (float(k.smallErrorLimit) * drift);
  if (!(q > zero)) q = zero;
  if (q > unit) q = unit;
  c.contactValue = q;
  float m;
  if (e < float(k.smallErrorLimit)) {
    Store<uint32_t>(bodyAddress + kLargeErrorFlag, 0);
    c.contactValue = zero;
    m = (float(k.errorScale) * e) * float(body.mass);
  } else {
    Store<uint32_t>(bodyAddress + kLargeErrorFlag, 1);
    m = body.mass;
  }
  float force = float(k.forceScale) * m;
  const float speed = body.speed;
  if (speed < float(k.lowSpeedLimit)) force = (float(k.lowSpeedFactor) * speed) * force;

  // 5 - 9. Against the direction of travel, into the body's frame.
  const float travel = ArcTan2(body.localVelocity[0], body.localVelocity[2]);
  body.driftAngle = -travel;
  const float v[3] = {zero, zero, -(force * float(c.gripFactor))};
  GuestStackFrame stack;
  const uint32_t turn = stack.Allocate(48);
  for (uint32_t row = 0; row < 3; ++row) {
    for (uint32_t col = 0; col < 4; ++col) Store<float>(turn + 16 * row + 4 * col, row == col ? unit : zero);
  }
  RotateMatrixInPlane(turn, WrapAngleValue(-travel), 2, 0);
  float g[3];
  RowTimes(v, turn, g);
  for (uint32_t i = 0; i < 3; ++i) Store<float>(bodyAddress + kOpponentContactForce + 4 * i, g[i]);
  float out[3];
  RowTimes(g, VK8_CAR_FIELD(car, body.matrixD), out);
  for (uint32_t i = 0; i < 3; ++i) Store<float>(bodyAddress + kOpponentContactForce + 4 * i, out[i]);
}

void UpdateOpponentThrottle(uint32_t car) {
  RaceCar& c = CarAt(car);
  const OpponentConstants& k = Opp();
  const float demand = DriveOf(c).curvatureDemand;
  const float limit = c.drivetrain.steerGain[0];
  uint32_t word = uint32_t(c.control) & ~kThrottleAndBrake;
  c.control = word;
  if (demand < (limit * float(c.zoneFactor)) * float(c.timeScale)) word |= kFullThrottle;
  c.control = word;
  if (!(demand < float(k.demandLimitFactor) * (limit * float(c.timeScale)))) {
    CallSlot(car, kOpponentSlotFullThrottle);
  }
  word = c.control;
  if (float(c.body.speed) < float(k.launchSpeed) && (word & kThrottleField) == 0) {
    c.control = (word & ~kThrottleAndBrake) | kFullThrottle;
  }
}

}  // namespace game
