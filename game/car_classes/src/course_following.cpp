// The opponent's course following: the conversions between metres and its
// two lateral frames, the target heading ten points ahead, the curvature
// scan, the lateral wander and the heading-bias manoeuvre.

#include <cmath>
#include <cstdlib>

#include "game/car_classes/car_classes.h"
#include "game/car_classes/opponent_car.h"
#include "game/course/path_object.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"
#include "opponent_internal.h"

namespace game {

using namespace opponent_internal;

namespace {

constexpr int32_t kAheadPoints = 10;
constexpr int32_t kBiasSteps = 3;
// The body's travel heading (atan2 of the world velocity's z and x).
constexpr uint32_t kTravelHeading = 0x33C;

struct Widths {
  float lower, upper;  // attributes +16 and +14, as floats
};
Widths WidthsAt(int32_t point) {
  GuestStackFrame stack;
  const uint32_t w = stack.Allocate(4);
  GetPathPointAttributes(CoursePathAddress(), point, w, w + 2);
  return {float(Load<int16_t>(w)), float(Load<int16_t>(w + 2))};
}

// One draw of the car's random word: the new word's top 24 bits.
float Draw(RaceCar& c) { return float(NextCarRandom(c) >> 8); }

}  // namespace

float MetresToCourseLateral(uint32_t, int32_t point, float metres) {
  const OpponentConstants& k = Opp();
  const float zero = CarK().zero;
  const Widths w = WidthsAt(point);
  const float a = metres >= zero ? w.upper : w.lower;
  const float width = a * float(k.widthScale) - float(k.widthTrim);
  if (width > zero) return metres / width;
  return metres >= zero ? float(CarK().unit) : float(k.negativeEdge);
}

float CourseLateralToMetres(uint32_t, int32_t point, float x) {
  const OpponentConstants& k = Opp();
  const float zero = CarK().zero;
  const Widths w = WidthsAt(point);
  const float a = x >= zero ? w.upper : w.lower;
  const float width = a * float(k.widthScale) - float(k.widthTrim);
  return width < zero ? zero : x * width;
}

float RacingLateralToMetres(uint32_t car, int32_t point, float x) {
  const OpponentConstants& k = Opp();
  const float zero = CarK().zero, unit = CarK().unit;
  const Widths w = WidthsAt(point);
  const float t = LineOffset(CarAt(car), point) * float(k.lineScale);
  const float a = x < zero ? (w.lower * float(k.widthScale) - unit) + t : (w.upper * float(k.widthScale) - unit) - t;
  float g = a - float(k.widthTrim);
  if (g < zero) g = zero;
  return g * x + t;
}

int32_t OffsetCourseIndex(uint32_t, int32_t point, int32_t delta) {
  return WrapPathPointIndex(CoursePathAddress(), int32_t(uint32_t(point) + uint32_t(delta)));
}

float ComputeTargetHeading(uint32_t car) {
  RaceCar& c = CarAt(car);
  const OpponentConstants& k = Opp();
  const float zero = CarK().zero, unit = CarK().unit;
  const uint32_t path = CoursePathAddress();
  const OpponentDriveState& d = DriveOf(c);

  // 1, 2. The fraction of the point and the two points ten ahead.
  const float distance = c.tracker.courseDistance;
  const float t = distance - float(TruncateToWord(distance));
  const int32_t i = CallSlotFor<int32_t>(car, kOpponentSlotOffsetIndex, int32_t(c.body.courseIndex), kAheadPoints);
  const int32_t j = WrapPathPointIndex(path, int32_t(uint32_t(i) + 1u));

  // 3. The lateral offset there, metres.
  const bool racing = d.lineMode == 0;
  const float x = racing ? float(d.racingLateral) : float(d.courseLateral);
  const Widths wi = WidthsAt(i), wj = WidthsAt(j);
  const bool lower = x < zero;
  const int32_t ai = int32_t(lower ? wi.lower : wi.upper), aj = int32_t(lower ? wj.lower : wj.upper);
  const float a = float(ai) + float(aj - ai) * t;
  float lateral;
  if (racing) {
    const float oi = LineOffset(c, i), oj = LineOffset(c, j);
    const float line = (oi + (oj - oi) * t) * float(k.lineScale);
    const float scaled = a * float(k.widthScale) - unit;
    float g = (lower ? scaled + line : scaled - line) - float(k.widthTrim);
    if (g < zero) g = zero;
    lateral = x * g + line;
  } else {
    lateral = x * (a * float(k.widthScale) - float(k.widthTrim));
  }

  // 4, 5. The course line's point and heading between the two points.
  GuestStackFrame stack;
  const uint32_t pa = stack.Allocate(12), pb = stack.Allocate(12);
  SamplePathLine(path, float(i), pa, pa + 4, pa + 8, 0);
  SamplePathLine(path, float(j), pb, pb + 4, pb + 8, 0);
  float p[3];
  for (uint32_t n = 0; n < 3; ++n) {
    const float u = Load<float>(pa + 4 * n), v = Load<float>(pb + 4 * n);
    p[n] = u + t * (v - u);
  }
  const float hi = GetPathPointHeading(path, i), hj = GetPathPointHeading(path, j);
  const float dh = WrapAngleValue(hj - hi);
  const float h = WrapAngleValue(hi + dh * t);

  // 6 - 8. The target in body units, relative to the car.
  // The cosine and sine of h (MathKernelD, MathKernelF).
  const float cosine = CosWrapped(h), sine = SinWrapped(h), s = k.widthScale;
  const float tx = cosine * lateral + s * p[0];
  const float ty = -(s * p[1]);
  const float tz = sine * lateral - s * p[2];
  const float r[3] = {tx - s * float(c.tracker.x), ty + s * float(c.tracker.height), tz + s * float(c.tracker.z)};

  // 9, 10. Its direction against the orientation rows.
  const RowMatrix3& m = c.body.matrixA;
  const float along = r[0] * float(m.m[0][2]) + r[1] * float(m.m[1][2]) + r[2] * float(m.m[2][2]);
  const float across = r[0] * float(m.m[0][0]) + r[1] * float(m.m[1][0]) + r[2] * float(m.m[2][0]);
  return ArcTan2(along, across);
}

void ScanCourseCurvature(uint32_t car) {
  RaceCar& c = CarAt(car);
  const OpponentConstants& k = Opp();
  const float zero = CarK().zero;
  const uint32_t path = CoursePathAddress();
  OpponentDriveState& d = DriveOf(c);

  // 1. The look-ahead distance from the speed.
  float look = c.body.speed;
  if (look > float(k.lookAheadMaximum)) look = k.lookAheadMaximum;
  if (look < float(k.lookAheadMinimum)) look = k.lookAheadMinimum;
  d.lookAhead = look;

  // 2, 3. From the travel heading toward the target heading.
  const float travel = Load<float>(VK8_CAR_FIELD(car, body) + kTravelHeading);
  const float first = WrapAngleDifference(d.targetHeading, travel);
  float previous = FoldOnce(travel + first);
  float negative = zero, positive = zero, sharpest = zero;
  if (first < zero) {
    negative = first;
  } else {
    positive = first;
  }
  float total = std::fabs(first);

  // 4, 5. The headings of the points over the look-ahead distance, from a
  // little behind the car. A step of a course point that is not positive
  // covers no distance: the scan then takes no step.
  const bool racing = d.lineMode == 0;
  int32_t point = WrapPathPointIndex(
      path, int32_t(uint32_t(int32_t(c.body.courseIndex)) - uint32_t(TruncateToWord(look * float(k.lookBackFactor)))));
  float remaining = look;
  const float step_length = k.lineScale;
  while (step_length > zero && remaining > zero) {
    float heading, step;
    if (racing) {
      heading = FoldOnce(float(k.lineAngleScale) * float(-int32_t(LineHeadingCode(c, point))) + float(k.headingOffset));
      step = FoldOnce(WrapAngleDifference(previous, heading));
    } else {
      heading = FoldOnce(GetPathPointHeading(path, point) + float(k.headingOffset));
      step = FoldOnce(previous - heading);
    }
    if (step < zero) {
      negative = negative + step;
    } else {
      positive = positive + step;
    }
    total = total + std::fabs(step);
    if (std::fabs(step) > sharpest) sharpest = step;
    previous = heading;
    point = WrapPathPointIndex(path, int32_t(uint32_t(point) + 1u));
    remaining = remaining - step_length;
  }

  // 6.
  d.negativeTurn = negative;
  d.positiveTurn = positive;
  d.totalTurn = total;
  d.sharpestTurn = sharpest;
  d.curvatureDemand = float(k.frameStep) * total;
}

void UpdateLaneWander(uint32_t car) {
  RaceCar& c = CarAt(car);
  const OpponentConstants& k = Opp();
  const float zero = CarK().zero, unit = CarK().unit;
  OpponentDriveState& d = DriveOf(c);
  d.holdWord = 0;
  if (c.classWord != 0) CallSlot(car, kOpponentSlotLaneChoice);
  if (d.holdWord != 0) return;
  if (float(d.wanderTimer) > zero || float(d.transitionLeft) > zero) return;
  if (d.lineMode != 0) {
    CallSlotFor<void>(car, kOpponentSlotStartShift, int32_t(0));
    return;
  }
  // A new wander target in the racing-line frame, reached in a unit of
  // time; the next after a random interval.
  const float r1 = Draw(c);
  d.transitionLength = unit;
  d.transitionLeft = unit;
  d.wanderTarget = r1 * float(k.wanderScale) - float(k.wanderOffset);
  d.transitionChange = float(d.wanderTarget) - float(d.racingLateral);
  const float r2 = Draw(c);
  d.wanderTimer = r2 * float(k.fractionScale) + unit;
}

void StartHeadingBias(uint32_t car) {
  RaceCar& c = CarAt(car);
  OpponentDriveState& d = DriveOf(c);
  if (d.biasActive != 0 || int32_t(c.body.contactCount) != 4) return;
  const OpponentConstants& k = Opp();
  const float zero = CarK().zero, unit = CarK().unit;
  const uint32_t path = CoursePathAddress();

  // 2 - 4. The turn of the course over three steps of the speed, halved.
  float p = float(int32_t(c.body.courseIndex));
  float previous = GetPathPointHeading(path, c.body.courseIndex);
  float sum = zero;
  int32_t point = c.body.courseIndex;
  for (int n = 0; n < kBiasSteps; ++n) {
    p = p + float(c.body.speed);
    point = WrapPathPointIndex(path, TruncateToWord(p));
    const float h = GetPathPointHeading(path, point);
    sum = sum + WrapAngleDifference(h, previous) * float(k.halfFactor);
    previous = h;
  }
  d.biasAmplitude = sum;
  d.biasEndIndex = point;

  // 5, 6. A random share of it, over a random duration.
  const float f = (Draw(c) * float(k.fractionScale)) * float(k.biasAmplitudeScale) + unit;
  d.biasAmplitude = (f - float(k.biasAmplitudeOffset)) * sum;
  const float r2 = Draw(c);
  d.biasElapsed = zero;
  d.biasActive = 1;
  d.biasDuration = (r2 * float(k.fractionScale) + float(k.biasDurationBase)) - float(k.halfFactor);
}

void StepHeadingBias(uint32_t car) {
  RaceCar& c = CarAt(car);
  OpponentDriveState& d = DriveOf(c);
  if (d.biasActive == 0) return;
  const OpponentConstants& k = Opp();
  const float zero = CarK().zero;

  // 2 - 4. A triangle: up to the amplitude at half the duration, back down.
  const float half = float(k.halfFactor) * float(d.biasDuration);
  float elapsed = d.biasElapsed;
  const float amplitude = d.biasAmplitude;
  const float bias = elapsed < half ? (elapsed / half) * amplitude : amplitude - ((elapsed - half) / half) * amplitude;
  d.headingBias = bias;

  // 5 - 7. It ends after its duration or at its end point (compared across
  // the start line), its last value kept in the heading reference.
  elapsed = elapsed + float(k.frameStep);
  d.biasElapsed = elapsed;
  bool done = !(elapsed < float(d.biasDuration));
  const float past = SignedCourseDistanceValue(float(int32_t(c.body.courseIndex)), float(int32_t(d.biasEndIndex)));
  if (TruncateToWord(past) >= 0) done = true;
  if (done) {
    d.headingBias = zero;
    d.headingReference = float(d.headingReference) + bias;
    d.biasActive = 0;
  }
}

void RunHeadingBias(uint32_t car) {
  StartHeadingBias(car);
  StepHeadingBias(car);
}

}  // namespace game
