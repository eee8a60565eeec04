// The opponent's base scale: the timed change that the two switch bits of
// its control word start, and the pulse that each start launches.

#include <algorithm>

#include "game/car_classes/opponent_car.h"
#include "game/car_classes/player_car.h"
#include "opponent_internal.h"

namespace game {

using namespace opponent_internal;

namespace {

enum Phase : int32_t { kIdle = 0, kRamp = 1, kHold = 2, kRecovery = 3 };
constexpr int32_t kScalePulseStart = 115;
constexpr int32_t kScalePulseRestart = 49;
constexpr int32_t kScalePulseSquareEnd = 100;
constexpr int32_t kScalePulseRiseEnd = 110;
constexpr int32_t kScalePulseFlat = 5;
constexpr int32_t kScaleLevels = 3;

// Car offsets of the per-switch-value tables (value n at + 4 (n - 1)).
constexpr uint32_t kTargetLevels = 0xF78;
constexpr uint32_t kHoldLengths = 0xF84;
constexpr uint32_t kRecoveryLengths = 0xF90;
constexpr uint32_t kRampSteps = 0x1754;
constexpr uint32_t kRecoveryFactors = 0x1768;
// The hold timers and their decrements (timer k at + 4k), the recovery step
// and the offset at the start of the recovery.
constexpr uint32_t kHoldTimers = 0x1730;
constexpr uint32_t kHoldDecrements = 0x173C;
constexpr uint32_t kRecoveryStep = 0x1748;
constexpr uint32_t kRecoveryOffset = 0x174C;

// Entry n (1..3) of a table; a value outside reads the nearest entry.
float ScaleLevelFloat(uint32_t car, uint32_t table, int32_t n) {
  return Load<float>(car + table + 4 * uint32_t(std::clamp(n, 1, kScaleLevels) - 1));
}
int32_t ScaleLevelWord(uint32_t car, uint32_t table, int32_t n) {
  return Load<int32_t>(car + table + 4 * uint32_t(std::clamp(n, 1, kScaleLevels) - 1));
}

void Activate(uint32_t car, RaceCar& c, int32_t m) {
  const float start = Opp().holdTimerStart;
  c.acceptedKind = m;
  c.pulseCounter = 0;
  c.pulseCoolDown = 0;
  c.pulseCopyHold = 0;
  c.pulseState = kRamp;
  c.pulseKind = m;
  for (int32_t k = 0; k < m && k < kScaleLevels; ++k) {
    Store<float>(car + kHoldTimers + 4 * uint32_t(k), start);
    Store<float>(car + kHoldDecrements + 4 * uint32_t(k), start / float(ScaleLevelWord(car, kHoldLengths, m)));
  }
}

// The hold timers of the active value: true when all have run out.
bool RunHoldTimers(uint32_t car, RaceCar& c) {
  const OpponentConstants& k = Opp();
  const int32_t n = c.pulseKind;
  int32_t ended = 0;
  for (int32_t i = 0; i < n && i < kScaleLevels; ++i) {
    const uint32_t timer = car + kHoldTimers + 4 * uint32_t(i);
    Store<float>(timer, Load<float>(timer) - Load<float>(car + kHoldDecrements + 4 * uint32_t(i)));
    if (!(Load<float>(timer) > float(k.holdTimerEnd))) {
      Store<float>(timer, CarK().zero);
      ++ended;
    }
  }
  c.pulseCounter = c.pulseCounter + 1;
  return ended == n;
}

}  // namespace

void UpdateOpponentBaseScale(uint32_t car) {
  RaceCar& c = CarAt(car);
  const OpponentConstants& k = Opp();
  const float zero = CarK().zero, unit = CarK().unit;

  // 1, 2. The phase's step.
  c.acceptedKind = 0;
  float offset = zero;
  bool finishing = false;
  const int32_t s = int32_t((uint32_t(c.control) & kControlSwitchBits) >> kControlSwitchShift);
  switch (int32_t(c.pulseState)) {
    case kIdle:
      if (s >= 1) {
        c.pulseValue = c.specPulse.pulseStart;
        Activate(car, c, s);
      } else {
        c.pulseValue = unit;
      }
      break;
    case kRamp: {
      const int32_t n = c.pulseKind;
      c.pulseValue = float(c.pulseValue) + ScaleLevelFloat(car, kRampSteps, n);
      const float target = ScaleLevelFloat(car, kTargetLevels, n);
      if (float(c.pulseValue) > target) {
        c.pulseValue = target;
        c.pulseState = kHold;
      }
      finishing = RunHoldTimers(car, c);
      break;
    }
    case kHold:
      finishing = RunHoldTimers(car, c);
      break;
    case kRecovery:
      c.pulseValue = float(c.pulseValue) + Load<float>(car + kRecoveryStep);
      c.pulseCoolDown = c.pulseCoolDown + 1;
      if (!(float(c.pulseValue) - unit > float(k.recoveryEndMargin))) {
        c.pulseValue = unit;
        c.pulseState = kIdle;
        c.pulseKind = 0;
      }
      if (s >= 1) Activate(car, c, s);
      break;
    default:
      break;
  }

  // 3. The offset term of the current phase.
  const int32_t phase = c.pulseState, n = c.pulseKind;
  if (phase == kRamp || phase == kHold) {
    const float speed = c.body.speed;
    if (!(speed > float(k.offsetReference))) offset = float(k.offsetGain) * (float(k.offsetReference) - speed);
  } else if (phase == kRecovery) {
    offset = (ScaleLevelFloat(car, kRecoveryFactors, n) * (float(c.pulseValue) - unit)) * Load<float>(car + kRecoveryOffset);
  }

  // 4. The hold over: the recovery to the rest level in its length of steps.
  if (finishing) {
    Store<float>(car + kRecoveryOffset, offset);
    c.pulseState = kRecovery;
    c.envelopeTimer = 0;
    Store<float>(car + kRecoveryStep, (unit - float(c.pulseValue)) / float(ScaleLevelWord(car, kRecoveryLengths, n)));
  }

  // 5. The base scale, at most the cap.
  const float sum = float(c.pulseValue) + offset;
  c.driveFactor = sum < float(k.baseScaleCap) ? sum : float(k.baseScaleCap);

  // 6. The pulse: restarted by an activation once it is low.
  if (c.acceptedKind != 0 && c.envelopeTimer <= kScalePulseRestart) c.envelopeTimer = kScalePulseStart;
  const int32_t left = c.envelopeTimer;
  if (left <= 0) {
    c.envelopeOutput = zero;
    c.envelopeTimer = 0;
  } else {
    float w;
    if (left <= kScalePulseSquareEnd) {
      const float t = float(k.pulseGains[0]) * float(left);
      w = t * t;
    } else {
      w = float(k.pulseGains[1]) * float(left < kScalePulseRiseEnd ? kScalePulseFlat : kScalePulseStart - left);
    }
    c.envelopeOutput = float(k.pulseGains[2]) * (float(int32_t(c.pulseKind)) * w);
    c.envelopeTimer = left - 1;
  }
}

}  // namespace game
