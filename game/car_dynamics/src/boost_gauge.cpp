// The boost gauge: a sliding car's gain into the banked or pending gauge,
// the transfer gauge flowing one unit a step into the banked gauge, the
// three bar charges and the total with its count of full bars.

#include "car_internal.h"
#include "drive_fields.h"
#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/drivetrain.h"

namespace game {

using namespace car_internal;
using namespace drive_fields;

namespace {

// Runs the boost gauge of one car for one step. UpdateBoostGauge works out a gain, adds it to the
// banked or pending gauge, feeds the transfer gauge into the banked one and then updates the bars,
// the total and the bar count. It calls BoostGainSpeedFactor, which scales the gain by speed and
// may also raise the pending flag that steers the later steps. All state lives in the car's own
// fields, so the order of the steps decides what each one sees.
constexpr uint32_t kNoGain = 1u << 0;
constexpr uint32_t kInvertRest = 1u << 1;
constexpr int32_t kBars = 3;
constexpr int32_t kUnitsPerBar = 100;
constexpr int32_t kGaugeMotor = 1;
constexpr int32_t kGaugeFrames = 5;

// Where this step's gain goes.
enum Target { kToBanked = 0, kToPending = 1, kPendingToTransfer = 2, kFillBanked = 3 };

float Capped(float v, float cap) { return v < cap ? v : cap; }

be<float>& Bar(uint32_t car, int32_t i) { return F32(car + kBarCharges + 4 * uint32_t(i)); }

}  // namespace

// The factor is flat below the low breakpoint, follows one line to the middle one and a second to
// the top one, and is one above that. It may set the pending flag, so the caller clears that flag
// first.
float BoostGainSpeedFactor(uint32_t car) {
  const float one = Constants().unit, zero = Constants().zero;
  const float v = F32(car + kForwardSpeed);
  const float low = F32(car + kLowBreakpoint), lowFactor = F32(car + kLowFactor);
  const float middle = F32(car + kMiddleBreakpoint), middleFactor = F32(car + kMiddleFactor);
  if (low > v) return lowFactor;
  if (v < middle) {
    const float d = v - low;
    return Fused(middleFactor - lowFactor, float(F32(car + kLowSlope)) * (d > zero ? d : zero), lowFactor);
  }
  float r = one;
  if (!(v > float(F32(car + kTopBreakpoint)))) {
    const float d = v - middle;
    r = Fused(float(F32(car + kHighSlope)) * (d > zero ? d : zero), one - middleFactor, middleFactor);
  }
  // Reached only from the middle breakpoint up, as both slower ranges have returned by now; a
  // slower car with a returning boost leaves the flag clear.
  if (S32(car + kBoostState) == kBoostReturning) S32(car + kPendingFlag) = 1;
  return r;
}

void UpdateBoostGauge(uint32_t car) {
  const DrivetrainConstants& d = DriveK();
  const float zero = Constants().zero, one = Constants().unit;
  const float maximum = d.gaugeMaximum, full = d.fullBar;
  const uint32_t flags = uint32_t(int32_t(S32(car + kStartFlags)));
  const int32_t state = S32(car + kBoostState);

  // 1, 2. The gain: a sliding car while no boost runs (or the reverse with
  // start flag bit 1).
  int32_t on = 0;
  if ((flags & kNoGain) == 0 && S32(car + kHandlingMode) == 1) {
    on = BoostRestingOrReturning(state) ? 1 : 0;
    if ((flags & kInvertRest) != 0) on = 1 - on;
  }
  // Has to come before the gain: the speed factor on the next line may set the flag again, and
  // step 3 reads it.
  S32(car + kPendingFlag) = 0;
  const float gain = on == 1 ? float(F32(car + kGainPerStep)) * BoostGainSpeedFactor(car) : zero;

  // 3. The target.
  const int32_t parked = float(F32(car + kPendingGauge)) > zero ? kPendingToTransfer : kToBanked;
  int32_t target;
  if (S32(car + kFillToMaximum) == 1) {
    target = kFillBanked;
  } else if ((flags & kInvertRest) != 0) {
    target = !BoostRestingOrReturning(state) ? kToPending : parked;
  } else {
    // Without the flag, any pending amount left from earlier steps is handed to the transfer gauge
    // in one go.
    target = S32(car + kPendingFlag) != 0 ? kToPending : parked;
  }

  // 4. Apply.
  switch (target) {
    case kToBanked:
      F32(car + kBankedGauge) = Capped(float(F32(car + kBankedGauge)) + gain, maximum);
      break;
    case kToPending:
      F32(car + kPendingGauge) = Capped(float(F32(car + kPendingGauge)) + gain, maximum);
      break;
    case kPendingToTransfer: {
      const float a = Capped(float(F32(car + kPendingGauge)) + gain, maximum);
      // Transfer is held to what the banked gauge can still take, and the excess is lost. With a
      // maximum of 300, 250 banked, 20 in transfer and 60 arriving, the sum of 80 is cut to 50.
      float room = maximum - float(F32(car + kBankedGauge));
      if (room < zero) room = zero;
      F32(car + kTransferGauge) = Capped(float(F32(car + kTransferGauge)) + a, room);
      F32(car + kPendingGauge) = zero;
      break;
    }
    default:
      F32(car + kBankedGauge) = maximum;
      break;
  }

  // 5. A vibration while the gain is held back.
  if (S32(car + kPendingFlag) != 0 && S32(car + kFillToMaximum) == 0) {
    CallGuest(VirtualRoutine(car, CarSlotIndex(kCarSlotPostEvent)), car, kGaugeMotor, kGaugeFrames,
              float(d.gaugeVibration));
  }

  // 6. The transfer: first the bars of a fired level, then a unit a step.
  float moved = zero;
  if (float(F32(car + kTransferGauge)) > zero) {
    const int32_t fired = S32(car + kLevelFired);
    for (int32_t i = 0; i < fired && i < kBars; ++i) {
      const float charge = Bar(car, i);
      if (full > charge) {
        // Banked gains what transfer loses, so their sum holds. A shortfall larger than the
        // transfer gauge turns that gauge negative, and the code after the loop takes the
        // difference back out of banked.
        const float f = full - charge;
        F32(car + kBankedGauge) = float(F32(car + kBankedGauge)) + f;
        F32(car + kTransferGauge) = float(F32(car + kTransferGauge)) - f;
        Bar(car, i) = full;
      }
    }
    const float x = F32(car + kTransferGauge);
    if (one > x) {
      moved = x;
      F32(car + kBankedGauge) = float(F32(car + kBankedGauge)) + x;
      F32(car + kTransferGauge) = zero;
    } else {
      moved = one;
      F32(car + kTransferGauge) = x - one;
      F32(car + kBankedGauge) = float(F32(car + kBankedGauge)) + one;
    }
  }

  // 7. The bars.
  if (BoostRestingOrReturning(state)) {
    // Outside a boost the bars are rebuilt from banked, first bar first: with a full bar of 100,
    // 250 gives 100, 100 and 50.
    float x = F32(car + kBankedGauge);
    x = x > zero ? x : zero;
    for (int32_t i = 0; i < kBars; ++i) {
      Bar(car, i) = x < full ? x : full;
      const float rest = x - full;
      x = rest > zero ? rest : zero;
    }
  } else if (moved > zero) {
    // During a boost only bars from the level's index up can grow. At level 1, with a full bar of
    // 100 and bar 1 at 99.5, one moved unit is split into 0.5 for bar 1 and 0.5 for bar 2.
    const int32_t level = S32(car + kBoostLevel);
    if (level == 1) {
      const float room = full - float(Bar(car, 1));
      if (!(room < moved)) {
        Bar(car, 1) = float(Bar(car, 1)) + moved;
      } else {
        Bar(car, 1) = float(Bar(car, 1)) + room;
        Bar(car, 2) = Capped(float(Bar(car, 2)) + (moved - room), full);
      }
    } else if (level == 2) {
      Bar(car, 2) = Capped(float(Bar(car, 2)) + moved, full);
    }
  }

  // 8. The total and the full bars.
  float t = (float(F32(car + kPendingGauge)) + float(F32(car + kBankedGauge))) + float(F32(car + kTransferGauge));
  F32(car + kGaugeTotal) = t;
  t = Capped(t, maximum);
  F32(car + kGaugeTotal) = t;
  // Truncation and integer division both drop the remainder, so a total of 299.9 counts as two
  // bars.
  S32(car + kBarCount) = TruncateToWord(t) / kUnitsPerBar;
}

}  // namespace game
