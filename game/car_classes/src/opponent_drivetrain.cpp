// The opponent's drivetrain step and its full-throttle operation.

#include "game/car_classes/opponent_car.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/drivetrain.h"
#include "opponent_internal.h"

namespace game {

using namespace opponent_internal;

namespace {

constexpr uint32_t kFullThrottleField = 0x00E00000u;

}  // namespace

void SetFullThrottle(uint32_t car) {
  RaceCar& c = CarAt(car);
  c.control = uint32_t(c.control) | kFullThrottleField;
}

void StepOpponentDrivetrain(uint32_t car) {
  RaceCar& c = CarAt(car);
  CarBody& body = c.body;
  const float zero = CarK().zero;
  const uint32_t unit = VK8_CAR_FIELD(car, powerUnit), control = VK8_CAR_FIELD(car, control);

  // 1 - 5. The power unit from the opponent's own inputs: the limit check
  // (the start launch), the engine, the gear from the shift bits
  // (SelectOpponentGear, also named StepPowerUnitAlt), the throttle and the
  // brakes (UpdateBrakes, also named UpdatePowerUnitFromSpeed).
  UpdateStartLaunch(car);
  StepPowerUnit(unit, body.driftAngle, body.speed, body.driveContact);
  const uint32_t word = c.control;
  SelectOpponentGear(unit, int32_t((word & kControlShiftUp) != 0), int32_t((word & kControlShiftDown) != 0),
                     body.contactCount);
  UpdateThrottleFromControls(car, control);
  UpdateBrakes(car, control);

  // 6 - 8. The drive force into the body with the drive contact; the drive
  // blend value; at rest with no throttle, the brake held on.
  PowerUnit& p = c.powerUnit;
  if (body.driveContact != 0) body.driveForce = float(body.driveForce) + float(p.driveTorque);
  body.value370 = Opp().drivetrainReset;
  if (float(p.brakeRamp) == zero && int32_t(c.mode) != kCarModePreStart && float(p.throttleRamp) == zero) {
    p.brakeRamp = CarK().unit;
  }
}

}  // namespace game
