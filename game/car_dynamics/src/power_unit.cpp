// The power unit: the torque curve, the engine step with its engine brake,
// clutch coupling, limiter and idle floor, the over-run event and the load
// filter.

#include <algorithm>
#include <cmath>

#include "car_internal.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/math/math.h"

namespace game {

using namespace car_internal;

float SampleTorqueCurve(uint32_t unit, float e) {
  const PowerUnit& p = *GuestRef<PowerUnit>(unit);
  const PowerBlock& s = BlockOf(p);
  const CarConstants& k = Constants();
  const float scale = p.speedScale;
  const float x = (float(k.unit) / scale) * e;
  const float spacing = k.sampleSpacing;
  // The first sample position at or above x; past the last one, the last.
  int32_t i = 0;
  float position = float(kCurveSamples) * spacing;
  for (int32_t n = 0; n < kCurveSamples; ++n) {
    const float at = float(n + 1) * spacing;
    if (!(at < x)) {
      i = n;
      position = at;
      break;
    }
    i = n + 1;
  }
  const float lower = i >= 1 ? float(s.curve[i]) : float(k.zero);
  // Beyond the last position the curve holds its last sample.
  const float upper = s.curve[i < kCurveSamples ? i + 1 : kCurveSamples];
  const float t = (lower - upper) * (position - x);
  return Fused(t, k.inverseSpacing, upper) * scale;
}

void UpdateOverrunEvent(uint32_t unit, float e0) {
  PowerUnit& p = *GuestRef<PowerUnit>(unit);
  const PowerBlock& s = BlockOf(p);
  const CarConstants& k = Constants();
  const float zero = k.zero;
  p.overRevFlag = 0;
  if (!(float(p.throttleOutput) < float(k.overrunThrottle))) {
    // The throttle is open: pending events are dropped.
    p.overRevCounter = 0;
    p.overRevValues[1] = zero;
    p.overRevValues[0] = zero;
  } else if (float(p.engineSpeed) > Fused(s.revLimitFraction, p.speedScale, -float(k.overrunMargin)) &&
             p.shiftState != 1) {
    const float drop = e0 - float(p.engineSpeed);
    if (zero > drop) {
      p.overRevValues[1] = zero;
      p.overRevValues[0] = zero;
    } else {
      const float d = drop - float(p.overRevValues[1]);
      const float rise = d > zero ? d : zero;
      p.overRevValues[0] = float(p.overRevValues[0]) + rise;
      if (float(p.overRevValues[0]) > float(k.overrunTrigger)) {
        p.overRevValues[0] = zero;
        p.overRevCounter = p.overRevCounter + 7;
      }
      p.overRevValues[1] = drop;
    }
  }
  if (p.overRevCounter > 0) {
    const int32_t count = p.overRevCounter - 1;
    p.overRevCounter = count;
    if ((count & 7) == 0) p.overRevFlag = 1;
  }
}

void StepPowerUnit(uint32_t unit, float angle, float speed, int32_t contact) {
  PowerUnit& p = *GuestRef<PowerUnit>(unit);
  const PowerBlock& s = BlockOf(p);
  const CarConstants& k = Constants();
  const float zero = k.zero, one = k.unit;
  const float w = p.engineSpeed;
  const float limit = float(s.revLimitFraction) * float(p.speedScale);
  const float idle = s.idleSpeed, inertia = s.engineInertia, finalRatio = s.finalRatio;
  const float ratio = GearRatio(s, p.gear);

  // 1. Curve torque; none at or above the rev limit.
  const float curve = SampleTorqueCurve(unit, w);
  p.netTorque = curve;
  p.curveTorque = curve;
  if (w >= limit) p.netTorque = zero;

  // 2. Engine brake: none while stopped, or driven below the limit.
  float brake;
  if (!(w > zero)) {
    brake = zero;
  } else if (float(p.throttleOutput) >= float(k.driveThreshold) && w < limit) {
    brake = zero;
  } else {
    brake = -((w - idle) * float(s.engineBrake) * float(k.brakeScale));
    const float shaping = k.brakeShapingFactor;
    if (speed < float(k.matchBand)) {
      const float open = Fused(-float(p.clutch), shaping, one);
      brake = Fused(open, shaping, float(k.brakeSpeedFactor) * speed) * brake;
    }
    const float flip = float(p.coupling) > float(k.couplingFlipLevel) ? one : float(k.coursePointScale);
    if (speed > flip && std::fabs(angle) > float(k.flipBand)) brake = -brake;
  }
  p.brakeTorque = brake;

  // 3, 4. Net and wheel torque.
  p.netTorque = Fused(p.throttleOutput, p.netTorque, brake);
  p.wheelTorque = ratio * (float(p.netTorque) * finalRatio);
  p.scaledWheelTorque = float(p.wheelTorque) * float(k.wheelTorqueScale);

  // 5, 6. The engine turns free, coupled to the wheels, or declutched.
  const float free = (w - idle) * float(k.speedToRate);
  if (float(p.clutch) > float(k.clutchThreshold)) {
    p.driveTorque = p.scaledWheelTorque;
    if (contact == 0) {
      p.driveTorque = zero;
      p.engineRateChange = float(p.netTorque) / (float(k.freeSpinInertia) + inertia);
      p.engineRate = Fused(k.stepTime, p.engineRateChange, free);
    } else {
      const float c = float(k.couplingScale) * float(p.coupling) * float(p.clutch);
      const float v = float(p.wheelSideSpeed) * finalRatio * ratio;
      const float own = (one - c) * float(p.netTorque) / inertia;
      p.engineRateChange = Fused(float(k.couplingStiffness) * (v - float(p.engineRate)), c, own);
      p.engineRate = Fused(k.stepTime, p.engineRateChange, p.engineRate);
      p.driveTorque = float(p.scaledWheelTorque) * float(p.clutch);
    }
  } else {
    p.driveTorque = zero;
    if (p.modeCopy == kCarModePreStart) {
      const float m = float(p.netTorque) > zero ? float(k.gridInertiaPositive) : float(k.gridInertiaOther);
      p.engineRateChange = float(p.netTorque) / (m * inertia);
    } else {
      p.engineRateChange = float(p.netTorque) / inertia;
    }
    p.engineRate = Fused(k.stepTime, p.engineRateChange, free);
  }
  p.engineSpeed = Fused(p.engineRate, k.rateToSpeed, idle);

  // 7. The wheel speed the engine gives, and the mismatch with the wheels.
  p.engineWheelSpeed = float(p.engineRate) / (finalRatio * ratio);
  p.speedMismatch = float(k.mismatchScale) * (float(p.wheelSideSpeed) - float(p.engineWheelSpeed));

  // 8, 9. Rev limiter and idle floor (the rate may lag the floor).
  if (float(p.engineSpeed) > limit) {
    p.engineSpeed = limit;
    p.engineRate = (limit - idle) * float(k.speedToRate);
  }
  if (float(p.engineSpeed) < idle) p.engineSpeed = idle;

  // 10 - 12.
  UpdateOverrunEvent(unit, w);
  p.engineSpeedMultiple = float(s.speedMultiplier) * float(p.engineSpeed);
  p.shiftPointFlag = 0;
  if (!(float(p.engineSpeed) < UpShiftSpeed(p, std::min<int32_t>(p.gear, kShiftPointGears - 1)))) {
    p.shiftPointFlag = 1;
  }
}

void UpdatePowerUnitLoad(uint32_t unit, int32_t notch) {
  PowerUnit& p = *GuestRef<PowerUnit>(unit);
  const CarConstants& k = Constants();
  const float zero = k.zero, one = k.unit;
  // While shifting the notch counts as released for the deficit.
  const int32_t m = p.shiftState != 0 ? 0 : notch;
  if (notch > 0) {
    const float hold = float(p.holdCount) + one;
    p.holdCount = hold < float(k.holdCap) ? hold : float(k.holdCap);
  } else {
    p.holdCount = zero;
  }

  const float torque = SampleTorqueCurve(unit, p.engineSpeed);
  const float x = Fused(-float(kMaximumNotch - m), k.notchDeficitScale, torque);
  const float maximum = p.curveMaximum;
  float g;
  if (x > zero) {
    const float q = x / maximum;
    const float r = q < one ? q : one;
    const float gap = one - r;
    g = Fused(-gap, gap, one);
  } else {
    g = float(k.negativeLoadScale) * (x / maximum);
  }
  // The hold gain is the rotation helper's doubling constant.
  const float h = Fused(p.holdCount, k.throttleNotchScale, -float(k.brakeShapingFactor)) * kQuaternionDoubling;
  const float mixed = float(k.loadMix) * g;
  float t = h > zero ? Fused(k.gridInertiaOther, h, mixed) : Fused(k.negativeHoldSlope, h, mixed);
  if (t > zero) t = t * float(p.loadGain);

  // A second-order filter toward t, damped by the load mix.
  float r = Fused(t - float(p.loadLevel), k.filterStiffness, p.loadRate);
  r = Fused(-r, k.loadMix, r);
  p.loadRate = r;
  p.loadLevel = float(p.loadLevel) + r;
}

}  // namespace game
