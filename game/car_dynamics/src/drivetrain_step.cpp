// The player car's drivetrain pipeline, its brakes with heat, glow and lamp,
// and the two load ratios.

#include <cmath>

#include "car_internal.h"
#include "drive_fields.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/drivetrain.h"

namespace game {

using namespace car_internal;
using namespace drive_fields;

namespace {

// Levels of the three-bit brake field. With a level scale of 1/7, level 7 asks for full braking
// and level 3 for about 0.43.
constexpr uint32_t kHardBrake = 7;
constexpr uint32_t kSoftBrake = 3;

// Reads the word afresh on each call, so it sees what the automatic driver or the stopped mode has
// just written. The result is 0 to 7.
int32_t ControlField(uint32_t control, int shift) { return int32_t((Load<uint32_t>(control) >> shift) & 7u); }

// v within zero..one: the greater of v and zero, then the lesser of that
// and one.
float ClampUnit(float v, float zero, float one) {
  const float low = v > zero ? v : zero;
  return low < one ? low : one;
}

// min(|x|, limit) / limit with the sign of x.
float SignedRatio(float x, float limit) {
  // The limit must be above zero, since a zero limit would divide zero by zero. With limit 4, x =
  // -1 gives -0.25 and x = -9 gives -1.
  float m = x < 0 ? -x : x;
  if (!(m < limit)) m = limit;
  const float r = m / limit;
  return x < 0 ? -r : r;
}

}  // namespace

// Runs one step in a fixed order: the control word is settled first, then launch, power unit,
// gearbox, throttle and brakes read it or the state left by the call before.
void StepCarDrivetrain(uint32_t car) {
  const uint32_t control = car + kControlWord;
  const uint32_t unit = car + kPowerUnit;
  // Comes before the stopped-mode test, so a stopped car's brake level replaces whatever the
  // automatic driver chose.
  if (S32(car + kInputLock) != 0) AutoDriveControls(car, control);
  if (S32(car + kCarMode) == kCarModeStopped) {
    // Both fields are cleared before the new level is ORed in; otherwise old brake bits would
    // merge with it, as 4 and 3 would make 7.
    uint32_t w = Load<uint32_t>(control) & ~kThrottleBits & ~kBrakeBits;
    // The speed keeps its sign here, so a car rolling backward also counts as slow and gets the
    // hard brake.
    const bool slow = float(Constants().unit) > float(F32(car + kForwardSpeed));
    w |= (slow ? kHardBrake : kSoftBrake) << kControlLevelShift;
    Store<uint32_t>(control, w);
  }
  // The launch may set the coupling, which the automatic gearbox tests further down.
  UpdateStartLaunch(car);
  StepPowerUnit(unit, F32(car + kDriftAngle), F32(car + kForwardSpeed), S32(car + kDriveContact));
  {
    const uint32_t w = Load<uint32_t>(control);
    // The automatic box tests the throttle ramp before UpdateThrottleFromControls advances it. The
    // throttle in turn sees the shift state this call leaves, and state 1 cuts its output to zero
    // in the same step.
    StepGearbox(unit, int32_t((w & kControlShiftUp) != 0), int32_t((w & kControlShiftDown) != 0),
                S32(car + kContactCount));
  }
  UpdateThrottleFromControls(car, control);
  UpdateBrakes(car, control);
  UpdatePowerUnitLoad(unit, ControlField(control, kControlNotchShift));
  // Without drive contact the torque never reaches the car's force.
  if (S32(car + kDriveContact) != 0) {
    F32(car + kDriveForce) = float(F32(car + kDriveForce)) + float(CarAt(car).powerUnit.driveTorque);
  }
  ComputeLoadRatios(car);
  StartRequestedSlide(car);
  StepSteeringAndSlide(car, control);
}

void UpdateBrakes(uint32_t car, uint32_t control) {
  const CarConstants& k = Constants();
  const DrivetrainConstants& d = DriveK();
  const float zero = k.zero, one = k.unit;
  PowerUnit& p = CarAt(car).powerUnit;

  // 1. The ramp climbs toward the target and drops to a lower one at once.
  const int32_t n = ControlField(control, kControlLevelShift);
  p.brakeTarget = float(n) * float(d.brakeLevelScale);
  float ratio = zero;
  if (n == 0) {
    p.brakeRamp = zero;
  } else {
    const float v = float(p.brakeRamp) + float(d.brakeRise);
    // Level 3 targets about 0.429, so with a rise of 0.125 the ramp goes 0.125, 0.25, 0.375,
    // 0.429.
    p.brakeRamp = float(p.brakeTarget) > v ? v : float(p.brakeTarget);
    // Measured against the requested level, not full braking, so a light brake also reaches one.
    // The division is sound because n is at least 1 here.
    ratio = float(p.brakeRamp) / float(p.brakeTarget);
  }

  // 2. The force, against the longitudinal velocity, with a wheel down.
  if (S32(car + kContactCount) != 0) {
    // Below speed one the force shrinks with the speed: at 0.25 it is a quarter. This keeps a
    // nearly halted car from being pushed at full strength one way and then the other.
    float s = F32(car + kForwardSpeed);
    if (s < 0) s = -s;
    s = s < one ? s : one;
    s = s > zero ? s : zero;
    const float f = (float(p.brakeRamp) * float(BlockOf(p).brakeStrength)) * s;
    float force = float(d.brakeForce) * f;
    if (float(F32(car + kLocalVelocity + 8)) > zero) force = -force;
    p.brakeForce = force;
    F32(car + kDriveForce) = float(F32(car + kDriveForce)) + force;
  }

  // 3. Heat: braking at speed heats, the speed and the heat itself cool.
  const float vx = F32(car + kLocalVelocity), vy = F32(car + kLocalVelocity + 4), vz = F32(car + kLocalVelocity + 8);
  const float v = float(std::sqrt(double(Fused(vz, vz, Fused(vx, vx, vy * vy)))));
  float q = zero;
  if (!(float(d.heatSpeedThreshold) > v)) {
    const float e = v - float(d.heatSpeedOffset);
    // With offset 10, range 40 and scale 0.025, speed 30 gives 0.5 and speeds from 50 up give one.
    q = e > float(d.heatSpeedRange) ? one : e * float(d.heatSpeedScale);
  }
  if (ratio > zero) F32(car + kBrakeHeat) = Fused(q * ratio, d.heating, F32(car + kBrakeHeat));
  const float heat = F32(car + kBrakeHeat);
  float h = zero;
  // At or below 0.25 heat this factor stays zero and nothing cools; at heat 0.5 it is (0.5 - 0.25)
  // x 2 = 0.5.
  if (!(float(d.coolingThreshold) > heat)) {
    const float e = heat - float(d.coolingThreshold);
    h = e > float(d.coolingRange) ? one : e * float(d.coolingScale);
  }
  float cooling = (float(d.baseCooling) + Fused(q * q, d.airCooling, q)) * h;
  if (heat > float(d.hotThreshold)) cooling = cooling + float(d.hotCooling);
  F32(car + kBrakeHeat) = heat - cooling;

  // 4. Glow.
  const float g = ClampUnit((float(F32(car + kBrakeHeat)) - float(d.glowOffset)) * float(d.glowScale), zero, one);
  F32(car + kGlowFirst) = float(d.glowFirst) * g;
  F32(car + kGlowSecond) = float(d.glowSecond) * g;

  // 5. The lamp: on while braking, its level rising at once and falling
  // gradually.
  if (float(p.brakeRamp) == zero) {
    F32(car + kLampFlag) = zero;
    const float x = F32(car + kLampLevel);
    // The fixed part of the fall brings the level to zero in a finite number of steps; a
    // proportional fall alone would only approach it. From 1 it drops by 0.1875 to 0.8125.
    const float fallen = x - Fused(x, d.lampFall, d.lampFallOffset);
    F32(car + kLampLevel) = fallen > zero ? fallen : zero;
  } else {
    F32(car + kLampFlag) = one;
    const float risen = float(F32(car + kLampLevel)) + float(d.lampRise);
    F32(car + kLampLevel) = risen < one ? risen : one;
  }
}

void ComputeLoadRatios(uint32_t car) {
  const float m = F32(car + kMass);
  const float load = Load<float>(Load<uint32_t>(car + kDriveBlock) + 0x14);
  // Mass is a factor of both the limit and the loads below, so it cancels out of any ratio that is
  // not capped.
  const float limit = (load * m) * float(DriveK().loadLimit);
  const float leverX = F32(car + kFirstWheelLever), leverY = F32(car + kFirstWheelLever + 4),
              leverZ = F32(car + kFirstWheelLever + 8);
  // With mass 2, block load 10 and loadLimit 0.5 the limit is 10. Acceleration 4 with levers y 0.5
  // and z 1 gives x = -4, a ratio of -0.4. The z lever, like x below, must not be zero.
  const float x = -((m * float(F32(car + kLongitudinalAcceleration))) * leverY) / leverZ;
  const float longitudinal = SignedRatio(x, limit);
  F32(car + kBodyLoadRatio) = longitudinal;
  F32(car + kLongitudinalRatio) = longitudinal;
  const float y = -((leverY * m) * float(F32(car + kLateralAcceleration))) / leverX;
  F32(car + kLateralRatio) = SignedRatio(y, limit);
}

}  // namespace game
