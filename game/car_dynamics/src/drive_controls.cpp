// From the control word to the power unit: the throttle, the gearbox with
// its shift sequence, the standing-start launch, and the automatic driver
// that writes the control word of a car the program drives.

#include <cmath>

#include "car_internal.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/course/path_object.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace car_internal;

namespace {

// The automatic up-shift needs this upshift gate (all wheels in contact).
constexpr int32_t kUpShiftGate = 4;
constexpr int32_t kDriveLookAheadPoints = 18;
// The car's event operation (slot +0x50): channel 1, the rev event and the
// launch end.
constexpr int32_t kLaunchChannel = 1;
constexpr int32_t kRevEventCount = 5;
constexpr int32_t kLaunchEndCount = 30;

int32_t ControlBits(uint32_t word, int shift) { return int32_t((word >> shift) & 7u); }

// Whether the gear below g, at its engine speed for the engine-side wheel
// speed, lies clear of g's up-shift speed and gives more torque than the
// engine speed w: the automatic box's torque down-shift.
bool AutoBoxLowerGearPulls(uint32_t unit, const PowerUnit& p, int32_t g, float w) {
  const CarConstants& k = Constants();
  const PowerBlock& s = BlockOf(p);
  const float lower =
      Fused(GearRatio(s, g - 1) * float(s.finalRatio) * float(p.engineWheelSpeed), k.rateToSpeed, s.idleSpeed);
  return lower < UpShiftSpeed(p, g) - float(k.sampleSpacing) && SampleTorqueCurve(unit, lower) > SampleTorqueCurve(unit, w);
}

void PostLaunchEvent(uint32_t car, int32_t count) {
  CallGuest(VirtualRoutine(car, CarSlotIndex(kCarSlotPostEvent)), car, kLaunchChannel, count,
            float(Constants().steeringLimit));
}

}  // namespace

void UpdateThrottleFromControls(uint32_t car, uint32_t control) {
  PowerUnit& p = CarAt(car).powerUnit;
  const CarConstants& k = Constants();
  const int32_t n = ControlBits(Load<uint32_t>(control), kControlNotchShift);
  p.throttleTarget = float(n) * float(k.throttleNotchScale);
  float output;
  if (n > 0) {
    // The ramp climbs a step at a time and drops to a lower target at once.
    float ramp = float(p.throttleRamp) + float(k.throttleRampStep);
    if (ramp > float(p.throttleTarget)) ramp = p.throttleTarget;
    p.throttleRamp = ramp;
    output = p.shiftState == 1 ? float(k.zero) : ramp;
  } else if (p.shiftState == 2) {
    // Released while shifting down: a ramp step on the last output, up to
    // full, before it is squared.
    const float up = float(p.throttleOutput) + float(k.throttleRampStep);
    output = up < float(k.unit) ? up : float(k.unit);
  } else {
    p.throttleRamp = k.zero;
    output = k.zero;
  }
  p.throttleOutput = output * output;
}

void StepGearbox(uint32_t unit, int32_t up, int32_t down, int32_t gate) {
  PowerUnit& p = *GuestRef<PowerUnit>(unit);
  const PowerBlock& s = BlockOf(p);
  const CarConstants& k = Constants();
  const int32_t g0 = p.gear;
  const float w = p.engineSpeed;

  if (p.shiftState != 0) {
    // Shifting: the clutch closes once the speeds match, the shift ends with
    // the timer. On the grid a pending shift ends at once.
    if (p.modeCopy == kCarModePreStart) {
      p.shiftState = 0;
      return;
    }
    const float match =
        (float(p.wheelSideSpeed) - float(p.engineWheelSpeed)) / (float(k.stepTime) * float(p.speedScale));
    auto engage = [&] {
      p.clutch = k.unit;
      p.shiftState = 3;
    };
    if (std::fabs(match) < float(k.matchBand)) engage();
    if (p.shiftState == 1) {
      if (match > float(k.upShiftMatchLevel)) engage();
    } else if (match < float(k.matchBand)) {
      engage();
    }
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
  } else if (float(p.clutch) > float(k.zero) && float(p.throttleRamp) > float(k.driveThreshold)) {
    const float downShift = s.downShiftSpeed;
    bool changed = false;
    if (w >= UpShiftSpeed(p, g0)) {
      if (gate == kUpShiftGate && float(p.speedMismatch) > float(k.upShiftMismatchLevel)) {
        gear = g0 + 1;
        changed = true;
      }
    } else if (w <= downShift) {
      gear = g0 - 1;
      changed = true;
    } else if (g0 > 0 && AutoBoxLowerGearPulls(unit, p, g0, w)) {
      gear = g0 - 1;
      changed = true;
    }
    // With the clutch coupled, a change may go one gear further down.
    if (changed && float(p.coupling) > float(k.couplingScale)) {
      if (w <= downShift) {
        gear = gear - 1;
      } else if (gear > 0 && AutoBoxLowerGearPulls(unit, p, gear, w)) {
        gear = gear - 1;
      }
    }
  }

  ClampAndStartShift(p, g0, gear);
}

void UpdateStartLaunch(uint32_t car) {
  RaceCar& c = CarAt(car);
  PowerUnit& p = c.powerUnit;
  const CarConstants& k = Constants();
  const float zero = k.zero, one = k.unit;
  const float w = p.engineSpeed;
  const float first = UpShiftSpeed(p, 0);
  const float margin = k.launchMargin, window = k.rampWindow;

  // 1. Revs near the first up-shift speed on the grid.
  if (c.mode == kCarModePreStart && w - (first - margin) > margin) PostLaunchEvent(car, kRevEventCount);

  // 2. The start.
  if (c.previousMode == kCarModePreStart && c.mode == kCarModeRacing) {
    if (w > first - window) {
      const float over = w - (first - window);
      const float length = float(k.rampTimeScale) * (float(k.coursePointScale) * (over < window ? over : window));
      p.launchLength = length;
      p.launchTimeLeft = length;
    }
    c.launchGrade = 0;
    const float x = w - (first - margin);
    if (p.gear == 0 && x >= zero && x <= margin) {
      const float scaled = x * float(k.coursePointScale);
      const float m = scaled < one ? scaled : one;
      const float factor = float(k.brakeShapingFactor) * (one + m);
      const float v = float(k.launchSpeedScale) * (float(p.engineWheelSpeed) * factor);
      CarBody& body = c.body;
      body.speed = v;
      body.localVelocity[2] = v;
      const float lx = body.localVelocity[0], ly = body.localVelocity[1];
      for (int j = 0; j < 3; ++j) {
        body.worldVelocity[j] = Fused(v, body.frame[2][j], Fused(ly, body.frame[1][j], lx * float(body.frame[0][j])));
      }
      p.launchTimeLeft = float(p.launchTimeLeft) * (one - factor);
      if (factor > zero) c.launchGrade = factor < one ? 1 : 2;
    }
  }

  // 3. The coupling ramp, ended early once the wheels outrun the engine.
  const float left = p.launchTimeLeft;
  if (left > zero) {
    p.launchTimeLeft = left - float(k.stepTime);
    p.coupling = one - left / float(p.launchLength);
    if (float(p.launchTimeLeft) < zero) {
      p.launchTimeLeft = zero;
      p.coupling = one;
    }
    if (float(p.speedMismatch) > zero) {
      p.launchTimeLeft = zero;
      p.coupling = one;
      PostLaunchEvent(car, kLaunchEndCount);
    }
  }
}

float CourseLookAheadAngle(uint32_t car, int32_t distance) {
  const RaceCar& c = CarAt(car);
  const CarBody& body = c.body;
  const float scale = Constants().coursePointScale;
  const int32_t n = body.backwardFlag != 0 ? -distance : distance;
  const uint32_t path = CourseLine.address();
  const float at = WrapPathPosition(path, float(n) + float(c.tracker.courseDistance));
  GuestStackFrame stack;
  const uint32_t point = stack.Allocate(16);
  InterpolatePathValue(path, c.tracker.lateral, at, point, point + 4, point + 8, c.lineBits & 1);
  const float dx = Fused(scale, Load<float>(point), -float(body.position[0]));
  const float dy = Fused(-scale, Load<float>(point + 4), -float(body.position[1]));
  const float dz = Fused(-scale, Load<float>(point + 8), -float(body.position[2]));
  const auto& rows = body.courseFrame.m;
  const float across = Fused(rows[0][2], dz, Fused(rows[0][1], dy, float(rows[0][0]) * dx));
  const float along = Fused(rows[2][2], dz, Fused(rows[2][1], dy, float(rows[2][0]) * dx));
  return ArcTan2(along, across);
}

void AutoDriveControls(uint32_t car, uint32_t control) {
  RaceCar& c = CarAt(car);
  CarBody& body = c.body;
  const CarConstants& k = Constants();
  const float zero = k.zero;

  // Steer toward the course point ahead, on a line pulled toward the middle.
  body.backwardFlag = 0;
  const float lateral = c.tracker.lateral;
  c.tracker.lateral = lateral * float(k.negativeLoadScale);
  float d = WrapAngleDifference(CourseLookAheadAngle(car, kDriveLookAheadPoints), body.headingReference);
  c.tracker.lateral = lateral;
  if (std::fabs(d) > float(k.steeringLimit)) d = d > zero ? float(k.steeringLimit) : float(k.negativeSteeringLimit);

  uint32_t word = Load<uint32_t>(control);
  const int8_t steering = int8_t(word >> kControlSteeringShift);
  uint8_t byte;
  if (d > zero) {
    byte = steering > 0 ? 0 : uint8_t(TruncateToWord(float(k.positiveErrorGain) * d));
  } else {
    byte = steering < 0 ? 0 : uint8_t(TruncateToWord(float(k.negativeErrorGain) * std::fabs(d)));
  }
  word = (word & 0x00FFFFFFu) | (uint32_t(byte) << kControlSteeringShift);

  // Throttle notch 1, second level 0; then the speed bands.
  word = (word & ~(0x3Fu << kControlLevelShift)) | (1u << kControlNotchShift);
  const float speed = body.speed;
  if (speed > float(k.coastSpeed)) {
    word &= ~(7u << kControlNotchShift);
    if (speed > float(k.brakeSpeed)) {
      word |= (uint32_t(TruncateToWord(speed - float(k.brakeOffset))) & 7u) << kControlLevelShift;
    }
  }
  if (speed < float(k.creepSpeed)) {
    const float over = speed - float(k.creepOffset);
    const uint32_t band = uint32_t(TruncateToWord(over > zero ? over : zero)) & 7u;
    word = (word & ~(7u << kControlNotchShift)) | (((5u - band) & 7u) << kControlNotchShift);
  }
  Store<uint32_t>(control, word);
}

}  // namespace game
