// What the car dynamics sources share: the constants, the car's parts as
// guest records and a few single-precision steps.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/race_car.h"
#include "game/support/float_words.h"

namespace game::car_internal {

inline const CarConstants& Constants() { return *kCarConstants; }

// a x b + c as one rounding, as the console's multiply-add.
inline float Fused(float a, float b, float c) { return std::fma(a, b, c); }

// A length or angle cut to the motion grid: scaled by the grid scale,
// truncated to a word (saturating, NaN to the lowest word) and scaled back by
// the grid step.
inline float CutToGrid(float x) {
  const CarConstants& k = Constants();
  return float(TruncateToWord(x * float(k.courseScale))) * float(k.bodyScale);
}

// The stand-in values of the body motion and course contact constants.
void WriteCarMotionConstants();

// The orientation rows (three rows of four floats, 16 bytes apart, at
// `matrix`) of the angles (a0, a1, a2) = (pitch, heading, roll): the identity
// turned by -a2 in columns 0-1, -a0 in columns 1-2 and -a1 in columns 2-0,
// each wrapped. The fourth float of each row is zero.
void BuildOrientationRows(uint32_t matrix, const float angles[3]);

// Addresses of a car's parts.
inline uint32_t TrackerOf(uint32_t car) { return VK8_CAR_FIELD(car, tracker); }
inline uint32_t BodyOf(uint32_t car) { return VK8_CAR_FIELD(car, body); }
inline uint32_t HitListOf(uint32_t car) { return VK8_CAR_FIELD(car, hitList); }

// The CarSpec the car's entry (+0xF10) names.
inline const CarSpec& SpecOf(const RaceCar& c) { return GuestRef<CarSpecEntry>(c.spec)->spec; }

// Word +4 of the CarSpec record the body is bound to (the drive flags).
inline int32_t DriveFlagsOf(const RaceCar& c) { return Load<int32_t>(c.body.spec + 4); }

// Axis-order code of the car's angle triples.
inline constexpr int32_t kCarAngleOrder = 4;
// Progress units per course point.
inline constexpr int32_t kProgressPerPoint = 102;
// The control word's throttle notch and brake level bit fields.
inline constexpr uint32_t kThrottleBits = 7u << kControlNotchShift;
inline constexpr uint32_t kBrakeBits = 7u << kControlLevelShift;
// The jump phases of the body's zone latch.
inline constexpr int16_t kJumpArmed = 1;
inline constexpr int16_t kJumpCounting = 2;
// A car's wheel count: "all wheels touch".
inline constexpr int32_t kAllWheels = 4;

// ---- The power unit's block ----
inline constexpr int32_t kCurveSamples = 20;     // samples 1 to 20; sample 0 is never read
inline constexpr int32_t kGearRatios = 8;        // the ratio table
inline constexpr int32_t kShiftPointGears = 7;   // up-shift speeds of gears 0 to 6
inline constexpr int32_t kMaximumNotch = 7;

inline const PowerBlock& BlockOf(const PowerUnit& p) { return *GuestRef<PowerBlock>(p.block); }
// The ratio of a gear index, read inside the ratio table.
inline float GearRatio(const PowerBlock& s, int32_t gear) {
  return s.gearRatios[gear < 0 ? 0 : (gear >= kGearRatios ? kGearRatios - 1 : gear)];
}
// The float at block +0x90 + 4 x gear: the up-shift speed of gears 0 to 6;
// the gearbox also reads gears 7 and 8 there (the down-shift speed and the
// word after it). Any other index is read as the nearest of these.
inline float UpShiftSpeed(const PowerUnit& p, int32_t gear) {
  const int32_t g = gear < 0 ? 0 : (gear > kGearRatios ? kGearRatios : gear);
  return Load<float>(p.block + uint32_t(offsetof(PowerBlock, upShiftSpeeds)) + 4 * uint32_t(g));
}
inline uint32_t PowerUnitOf(uint32_t car) { return VK8_CAR_FIELD(car, powerUnit); }

// ---- Gear shifts ----
inline constexpr int32_t kShiftSteps = 12;
// A shift in state 3 ends once its timer is down to this.
inline constexpr int32_t kShiftSettleSteps = 10;
// The chosen gear clamped to the ratio table (a gear count outside 1 to 8
// is read as the nearest count it holds); a change starts a shift.
inline void ClampAndStartShift(PowerUnit& p, int32_t g0, int32_t gear) {
  int32_t count = BlockOf(p).gearCount;
  count = count < 1 ? 1 : (count > kGearRatios ? kGearRatios : count);
  if (gear > count - 1) gear = count - 1;
  if (gear < 0) gear = 0;
  if (gear != g0) {
    p.gear = gear;
    p.shiftState = g0 > gear ? 2 : 1;
    p.clutch = Constants().zero;
    p.shiftTimer = kShiftSteps;
  }
}
// One step of a running shift's timer: at 0 the clutch couples, at the
// settle count an engaged shift (state 3) ends.
inline void CountDownShift(PowerUnit& p) {
  const int32_t timer = p.shiftTimer - 1;
  p.shiftTimer = timer;
  if (timer <= 0) {
    p.clutch = Constants().unit;
    p.shiftState = 0;
  } else if (timer <= kShiftSettleSteps && p.shiftState == 3) {
    p.shiftState = 0;
  }
}

// The car's pose in the course frame from its body: the position (the body
// position less R, y and z negated, times the course scale) and the
// orientation quaternion of (-pitch, heading, roll).
void StoreCoursePose(uint32_t car);
// The wheel height values +0x1648..+0x1654 from wheel set A (records 0 and 1,
// 2 and 3 change places).
void StoreWheelHeights(RaceCar& c);

// The course section index of a course position from the section table at
// `table` (word 0: the count in bits 0-3, a reverse marker in bits 4-7;
// thresholds from +4); `current` when word 0 is not above 0.
int32_t CourseSectionIndex(uint32_t table, float position, int32_t current);
// The view record fields that the body-state step and FillCarViewRecord
// both write: offsets, dimensions, section, forward velocity, rows, jump
// phase, envelope and the course words.
void FillSharedViewFields(uint32_t car);

// The active cars that a pass over the field collects: 4 player cars and 16
// opponents at most. A 21st is left out (the first time with a log line),
// never written past the list.
inline constexpr int32_t kActiveCarCapacity = 20;
struct ActiveCars {
  std::array<uint32_t, kActiveCarCapacity> cars{};
  int32_t count = 0;
  void Add(uint32_t car);
  // Each car of `count` back to back at `array` whose active word is set.
  void AddArray(int32_t count, uint32_t array);
  // Each car of the `count` car addresses at `list` whose active word is set.
  void AddList(int32_t count, uint32_t list);
  uint32_t operator[](int32_t i) const { return cars[std::size_t(i)]; }
};

// A 3 x 3 row matrix to the identity; the fourth word of each row untouched.
inline void SetIdentity(RowMatrix3& m, float zero, float unit) {
  for (int r = 0; r < 3; ++r) {
    for (int col = 0; col < 3; ++col) m.m[r][col] = r == col ? unit : zero;
  }
}

}  // namespace game::car_internal
