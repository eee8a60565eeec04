// The gear selection of cars that are not driven by a local player: a
// remote car's power unit from the speeds its network record gives, and a
// program-driven car's gearbox.

#include <cmath>

#include "car_internal.h"
#include "drive_fields.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/drivetrain.h"

namespace game {

using namespace car_internal;
using namespace drive_fields;

namespace {


// The engine speed in gear g at road speed v: ratio x final drive x v, times
// the conversion, plus the idle speed.
float EngineSpeedInGear(const PowerBlock& s, int32_t g, float v) {
  return Fused(GearRatio(s, g) * float(s.finalRatio) * v, Constants().rateToSpeed, s.idleSpeed);
}

// Whether gear g - 1 at engine speed `lower` lies clear of g's up-shift
// speed and gives more torque than engine speed e.
bool LowerGearPulls(uint32_t unit, const PowerUnit& p, int32_t g, float lower, float e) {
  return UpShiftSpeed(p, g) - float(Constants().sampleSpacing) > lower &&
         SampleTorqueCurve(unit, lower) > SampleTorqueCurve(unit, e);
}

}  // namespace

void StepRemotePowerUnit(uint32_t unit, float a, float b) {
  PowerUnit& p = *GuestRef<PowerUnit>(unit);
  const PowerBlock& s = BlockOf(p);
  const DrivetrainConstants& d = DriveK();
  const int32_t g0 = p.gear;
  const float v = a * float(d.remoteSpeed);
  p.wheelSideSpeed = v;
  p.forwardWheelSpeed = float(d.remoteSpeed) * b;
  const float e = EngineSpeedInGear(s, g0, v);
  int32_t gear = g0;
  if (p.shiftState != 0) {
    if (p.modeCopy == kCarModePreStart) {
      p.shiftState = 0;
    } else {
      CountDownShift(p);
    }
  } else {
    const float t = UpShiftSpeed(p, g0);
    if (!(e < t)) {
      gear = g0 + 1;
    } else if (g0 > 0 && LowerGearPulls(unit, p, g0, EngineSpeedInGear(s, g0 - 1, v), e)) {
      gear = g0 - 1;
    }
    if (gear == g0 && !(e > float(s.downShiftSpeed))) gear = g0 - 1;
  }
  ClampAndStartShift(p, g0, gear);
  p.engineSpeed = EngineSpeedInGear(s, p.gear, v);
  p.engineSpeedMultiple = float(s.speedMultiplier) * float(p.engineSpeed);
}

void SelectOpponentGear(uint32_t unit, int32_t up, int32_t down, int32_t contact) {
  PowerUnit& p = *GuestRef<PowerUnit>(unit);
  const PowerBlock& s = BlockOf(p);
  const CarConstants& k = Constants();
  const DrivetrainConstants& d = DriveK();
  const int32_t g0 = p.gear;
  const float e = p.engineSpeed;

  if (p.shiftState != 0) {
    if (p.modeCopy == kCarModePreStart) {
      p.shiftState = 0;
      return;
    }
    const float mismatch = (float(p.wheelSideSpeed) - float(p.engineWheelSpeed)) /
                           (float(d.clutchMismatchScale) * float(p.speedScale));
    auto engage = [&] {
      p.clutch = k.unit;
      p.shiftState = 3;
    };
    if (std::fabs(mismatch) < float(d.mismatchTolerance)) engage();
    if (p.shiftState == 1 ? mismatch > float(d.upShiftMismatch) : mismatch < float(d.mismatchTolerance)) engage();
    CountDownShift(p);
    return;
  }

  int32_t gear = g0;
  if (p.manual != 0) {
    if (up != 0) {
      gear = g0 + 1;
    } else if (down != 0) {
      gear = g0 - 1;
    }
  } else if (float(p.clutch) > float(k.zero)) {
    if (float(p.throttleRamp) > float(d.shiftThrottle) && !(e < UpShiftSpeed(p, g0)) && contact == kAllWheels &&
        float(p.speedMismatch) > float(d.upShiftLoad) && float(p.coupling) > float(d.upShiftOutput)) {
      gear = g0 + 1;
    }
    if (gear == g0) {
      if (!(e > float(s.downShiftSpeed))) {
        gear = g0 - 1;
      } else if (g0 > 0 && LowerGearPulls(unit, p, g0, EngineSpeedInGear(s, g0 - 1, p.engineWheelSpeed), e)) {
        gear = g0 - 1;
      }
    }
  }
  ClampAndStartShift(p, g0, gear);
}

}  // namespace game
