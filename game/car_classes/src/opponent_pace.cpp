// The opponent's pace factor and its random boost requests (its driver
// record), the curves they sample, the scoring of the lane choice's options,
// and the chained identifier test.

#include <cmath>

#include <spdlog/spdlog.h>

#include "game/car_classes/opponent_car.h"
#include "game/car_classes/player_car.h"
#include "game/course/path_object.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "opponent_internal.h"

namespace game {

using namespace opponent_internal;

namespace {

constexpr int32_t kCountdownStart = 180;
constexpr int32_t kHighestLevel = 3;
constexpr int32_t kRowsPerStage = 4;
constexpr uint32_t kPercent = 100;
constexpr int32_t kLateStage = 3;
constexpr int32_t kLateStageLap = 2;
// The own car's hold length (in steps) of boost level k at +0xF84 + 4 (k - 1).
constexpr uint32_t kLevelDurations = 0xF84;
constexpr int32_t kSettlingMode = 2;

void LogOnce(OnceFlag& flag, const char* what) {
  if (!flag.First()) return;
  if (auto* log = CoreLogger()) log->warn("[cars] {}", what);
}

// A car of the driver record, or the own car in its place when the record
// names none (logged once).
uint32_t CarOrOwn(uint32_t car, uint32_t own) {
  if (car != 0) return car;
  static OnceFlag logged;
  LogOnce(logged, "a driver record names no car to measure against; the own car stands in");
  return own;
}

float CurveWeight(uint32_t curve) {
  const uint32_t record = Load<uint32_t>(curve);
  return record != 0 ? Load<float>(record + kScoreCurveWeight) : float(CarK().zero);
}

}  // namespace

float SampleScoreCurve(uint32_t curve, float x) {
  const uint32_t t = Load<uint32_t>(curve);
  const float zero = CarK().zero;
  if (t == 0) {
    static OnceFlag logged;
    LogOnce(logged, "a score curve that was not found samples as zero");
    return zero;
  }
  const auto at = [t](int32_t i) { return Load<float>(t + 4 * uint32_t(i)); };
  int32_t n = TruncateToWord(x);
  if (x < zero) {
    if (n < -14) return at(1);
    const float here = at(16 + n);
    return std::fma(at(15 + n) - here, float(n) - x, here);
  }
  if (!(n < 15)) return at(31);
  // Only an x that is not a number truncates below zero here: it samples
  // from 0 and gives a value that is not a number.
  if (n < 0) n = 0;
  const float here = at(16 + n);
  return std::fma(at(17 + n) - here, x - float(n), here);
}

float StepOpponentPace(uint32_t record) {
  DriverProfile& p = *GuestRef<DriverProfile>(record);
  const OpponentConstants& k = Opp();
  const float zero = CarK().zero, unit = CarK().unit;
  const uint32_t own = p.ownCar;
  if (own == 0) {
    // An empty record (its driver was not in the driver table): the car
    // keeps the unit pace and requests no boosts.
    static OnceFlag logged;
    LogOnce(logged, "a driver record without its own car keeps the unit pace");
    return unit;
  }
  RaceCar& c = CarAt(own);
  const RaceCar& r = CarAt(CarOrOwn(p.referenceCar, own));

  // 1, 2. The request bits cleared; the countdown runs.
  uint32_t control = uint32_t(c.control) & ~kControlSwitchBits;
  c.control = control;
  if (p.countdown > 0) p.countdown = p.countdown - 1;

  // 3. The urge, from the progress gap to the reference car.
  p.urge = float(k.urgeDecay) * float(p.urge);
  const float dp = float(int32_t(uint32_t(int32_t(c.body.progress)) - uint32_t(int32_t(r.body.progress))));
  const float dl = float(c.body.lateralScaled) - float(r.body.lateralScaled);
  const float at = float(k.urgeScale) * dp;
  p.urge = float(p.urge) + SampleScoreCurve(record + uint32_t(offsetof(DriverProfile, urgeCurve)), at);
  if (r.pulseState != 0) p.urge = float(p.urge) + SampleScoreCurve(record + uint32_t(offsetof(DriverProfile, boostCurve)), at);

  if (p.requestState != 0) {
    // 4. A request or a cool-down runs down.
    p.hold = float(p.hold) - float(k.holdStep);
    if (!(float(p.hold) > zero)) {
      p.hold = zero;
      p.requestState = 0;
    }
  } else if (p.requestsLeft > 0 && !(float(p.urge) < float(k.requestThreshold)) && c.body.drive.biasActive == 0 &&
             int32_t(c.body.contactCount) == 4) {
    // 5. An attempt, unless the car is close behind the reference car.
    p.countdown = kCountdownStart;
    const bool close = float(k.behindProgressLower) < dp && dp < zero && float(k.behindLateralLower) < dl &&
                       dl < float(k.behindLateralUpper);
    if (!close) {
      // 6. The levels from the urge level down, each with a roll.
      const int32_t level = std::min(int32_t(p.urgeLevel) + 1, kHighestLevel);
      p.urgeLevel = level;
      int32_t stage = c.tracker.laps;
      const float loop = float(int32_t(CourseLine->loopCount));
      if (stage == kLateStageLap && float(c.tracker.courseDistance) > float(k.lapTwoFraction) * loop) stage = kLateStage;
      bool granted = false;
      for (int32_t tried = level; tried >= 1 && !granted; --tried) {
        if (p.urgeLevel < tried) continue;
        const uint32_t roll = NextCarRandom(c) % kPercent;
        const float sampled =
            SampleScoreCurve(record + uint32_t(offsetof(DriverProfile, chanceCurve)), float(kRowsPerStage * stage + tried));
        const int32_t chance = sampled == sampled ? TruncateToWord(sampled) : 0;
        if (int32_t(roll) > chance) continue;
        granted = true;
        p.urgeLevel = level - tried;
        p.requestState = tried;
        p.requestsLeft = p.requestsLeft - 1;
        const int32_t duration = Load<int32_t>(own + kLevelDurations + 4 * uint32_t(tried - 1));
        p.hold = std::fma(float(duration), float(k.holdStep), float(k.holdBase));
        control = (control & ~kControlSwitchBits) | (uint32_t(tried) << kControlSwitchShift);
        c.control = control;
        p.urge = zero;
      }
      if (!granted) {
        p.hold = k.holdBase;
        p.requestState = -1;
        p.urge = zero;
      }
    }
  }

  // 8. The pace factor from the gap between the two gap cars.
  const float scale = k.gapScale;
  const float first = float(int32_t(CarAt(CarOrOwn(p.firstGapCar, own)).body.progress));
  const float second = float(int32_t(CarAt(CarOrOwn(p.secondGapCar, own)).body.progress));
  const float gap = std::fma(first, scale, -(second * scale));
  float f = unit;
  if (gap > zero) {
    if (gap > float(p.farAheadGap)) {
      f = p.aheadPace;
    } else if (gap > float(p.aheadRampGap)) {
      f = std::fma(gap - float(p.aheadRampGap), float(p.aheadSlope), unit);
    }
  } else {
    if (gap < float(p.farBehindGap)) {
      f = p.behindPace;
    } else if (gap < float(p.behindRampGap)) {
      f = std::fma(gap - float(p.behindRampGap), float(p.behindSlope), unit);
    }
  }

  // 9. A running boost blend mixes the boost pace in.
  if (float(p.blendTimer) > zero && int32_t(r.startMode) != kSettlingMode) {
    float timer = float(p.blendTimer) - float(k.holdStep);
    if (timer < zero) timer = zero;
    p.blendTimer = timer;
    if (timer > float(k.holdBase)) return p.boostPace;
    const float t = float(k.blendScale) * timer;
    return std::fma(float(p.basePace) * (unit - t), f, t * float(p.boostPace));
  }
  return float(p.basePace) * f;
}

float ScoreCandidate(uint32_t choice, uint32_t situation, int32_t k) {
  const LaneChoiceState& s = *GuestRef<LaneChoiceState>(choice);
  const LaneChoiceInput& in = *GuestRef<LaneChoiceInput>(situation);
  const OpponentConstants& c = Opp();
  const float zero = CarK().zero, unit = CarK().unit;
  const auto curve = [choice](int i) { return choice + 4 * uint32_t(i); };
  const float p = s.options[k].value;
  float acc = zero;
  for (int j = 0; j < kLaneNeighbours; ++j) {
    const int32_t kind = in.codes[j];
    if (kind <= 0) continue;
    float b = in.gaps[j];
    if (in.filterAhead != 0 && (kind == 2 || kind == 3 || kind == 14 || kind == 15)) b = zero;
    const float a = in.laterals[j];
    float d = p - a;
    if (float(c.attributeWindowLow) < b && b < float(c.attributeWindowHigh)) {
      const float bound = in.lateral;
      if (a > bound) {
        if (d > zero) d = zero;
      } else if (a < bound) {
        if (d < zero) d = zero;
      }
    }
    const float weight = kind > 11 ? unit : CurveWeight(curve(0));
    acc = std::fma(weight * SampleScoreCurve(curve(1), d), SampleScoreCurve(curve(0), b), acc);
  }
  const bool weighted = in.curveFlag != 0;
  const float first = weighted ? CurveWeight(curve(2)) : unit;
  acc = std::fma(first, SampleScoreCurve(curve(2), p - float(in.racingLine)), acc);
  const float second = weighted ? CurveWeight(curve(3)) : unit;
  return std::fma(second, SampleScoreCurve(curve(3), p - float(in.lateral)), acc);
}

uint32_t HasChainedId(uint32_t object, int32_t value) {
  constexpr uint32_t kIdentifier = 0x08, kChained = 0x38, kChainedIdSlot = 0x1C / 4;
  const uint32_t own = Load<int32_t>(object + kIdentifier) == value ? 1u : 0u;
  const uint32_t chained = Load<uint32_t>(object + kChained);
  if (chained == 0) return own;
  return (CallGuest<uint32_t>(VirtualRoutine(chained, kChainedIdSlot), chained, value) & 0xFFu) | own;
}

}  // namespace game
