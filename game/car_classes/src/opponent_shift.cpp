// The opponent's lateral shifts between its two lateral frames, and where a
// lateral position lies between the racing line and the road edge.

#include <cmath>

#include "game/car_classes/opponent_car.h"
#include "game/course/path_object.h"
#include "game/support/stack_frame.h"
#include "opponent_internal.h"

namespace game {

using namespace opponent_internal;

namespace {

constexpr int32_t kAllWheels = 4;
constexpr int32_t kRacingLineFrame = 0;
constexpr int32_t kCourseLineFrame = 1;

// The lower (+16) and upper (+14) edge widths of course point n, as floats.
struct EdgeWidths {
  float lower, upper;
};
EdgeWidths EdgeWidthsAt(int32_t n) {
  GuestStackFrame stack;
  const uint32_t widths = stack.Allocate(4);
  GetPathPointAttributes(CoursePathAddress(), n, widths, widths + 2);
  return {float(Load<int16_t>(widths)), float(Load<int16_t>(widths + 2))};
}

}  // namespace

// Returns how far x lies from the racing line toward the road edge on its side: 0 on the line, at
// most the unit above it, at least negativeEdge below. With a scaled line offset of 2, a scaled
// upper width of 9, a unit of 1 and a trim of 0.5, an x of 4.75 gives d = 2.75, v = 5.5 and a
// ratio of 0.5.
float GetOpponentRoadRatio(uint32_t car, int32_t point, float x) {
  const RaceCar& c = CarAt(car);
  const OpponentConstants& k = Opp();
  const float zero = CarK().zero, unit = CarK().unit;
  const float w = LineOffset(c, point);
  const float d = std::fma(-w, float(k.lineScale), x);
  const EdgeWidths e = EdgeWidthsAt(point);
  float r;
  if (d < zero) {
    const float t = std::fma(e.lower, float(k.widthScale), -unit);
    const float v = std::fma(w, float(k.lineScale), t) - float(k.widthTrim);
    r = d / v;
    if (r < float(k.negativeEdge)) r = k.negativeEdge;
    // When the line itself lies beyond the trimmed edge, v is negative and the quotient turns
    // positive: d = -1 over v = -2 gives 0.5, which becomes 0.
    if (r > zero) r = zero;
  } else {
    const float t = std::fma(e.upper, float(k.widthScale), -unit);
    const float v = std::fma(-w, float(k.lineScale), t) - float(k.widthTrim);
    r = d / v;
    if (r > unit) r = unit;
    if (r < zero) r = zero;
  }
  return r;
}

void StartOpponentShift(uint32_t car, int32_t mode) {
  RaceCar& c = CarAt(car);
  if (c.classWord == 0) return;
  const OpponentConstants& k = Opp();
  OpponentDriveState& d = DriveOf(c);
  const int32_t point = c.body.courseIndex;
  if (mode == kRacingLineFrame) {
    // A repeated request leaves a running shift alone, while the course-line mode below starts
    // again toward the current laneTarget each time.
    if (d.lineMode == kRacingLineFrame) return;
    d.lineMode = kRacingLineFrame;
    // The course-line position to metres, and on into the racing-line frame.
    float v = CallSlotFor<float>(car, kOpponentSlotCourseToMetres, point, float(d.courseLateral));
    v = CallSlotFor<float>(car, kOpponentSlotMetresToRacing, point, v);
    d.racingLateral = v;
    // The line is 0 in this frame, so the whole change is the position negated. StepOpponentShift
    // expects a total here but a per-step amount in the course-line frame.
    d.transitionChange = -v;
    d.wanderTarget = CarK().zero;
    const float time = float(k.baseShiftTime) + std::fabs(float(k.widthTrim) * v);
    d.transitionLength = time;
    d.transitionLeft = time;
  } else if (mode == kCourseLineFrame) {
    if (d.lineMode != kCourseLineFrame) {
      d.lineMode = kCourseLineFrame;
      float v = CallSlotFor<float>(car, kOpponentSlotRacingToMetres, point, float(d.racingLateral));
      v = CallSlotFor<float>(car, kOpponentSlotMetresToCourse, point, v);
      d.courseLateral = v;
    }
    const float change = float(d.laneTarget) - float(d.courseLateral);
    d.transitionLeft = float(k.baseShiftTime) + std::fabs(change);
    // With a change of 3, a base time of 2 and a frameStep of 0.02, the time is 5 and the amount
    // per step 0.012, so 250 steps cover the 3.
    d.transitionChange = float(k.frameStep) * (change / float(d.transitionLeft));
  }
  d.holdWord = 1;
}

// Moves a running shift on by one step. Time and position advance only with all four wheels down,
// so a shift waits while a wheel is off the ground and then resumes.
void StepOpponentShift(uint32_t car) {
  RaceCar& c = CarAt(car);
  const OpponentConstants& k = Opp();
  const float zero = CarK().zero;
  OpponentDriveState& d = DriveOf(c);
  const bool down = int32_t(c.body.contactCount) == kAllWheels;
  const int32_t state = d.lineMode;
  if (state != kRacingLineFrame && state != kCourseLineFrame) return;
  if (state == kCourseLineFrame) {
    d.wanderTarget = zero;
    d.racingLateral = zero;
  }
  float left = d.transitionLeft;
  if (!(left > zero)) {
    // No shift runs: the idle time counts down, to zero at most.
    float idle = float(d.wanderTimer) - float(k.frameStep);
    if (idle < zero) idle = zero;
    d.wanderTimer = idle;
    return;
  }
  if (state == kRacingLineFrame) {
    // Eased: the speed rises over the first half of the duration and falls
    // over the second.
    const float length = d.transitionLength, change = d.transitionChange;
    const float half = float(k.halfFactor) * length;
    // The smaller of the time gone and the time left. With a halfFactor of 0.5, a length of 2 and
    // 1.5 left, it is 0.5 and x is 0.5, half the peak speed. On the first step it is 0, so u is 0
    // and only time passes.
    const float into = half < left ? length - left : left;
    const float x = into / half;
    const float u = x * (float(k.rampFactor) * (change / length));
    if (down) {
      left = left - float(k.frameStep);
      d.racingLateral = float(d.racingLateral) + u;
    }
    const float value = d.racingLateral, target = d.wanderTarget;
    // The sign of u tells from which side the target is approached, so a step that reaches or
    // passes it ends the shift exactly there.
    if ((u > zero && !(value < target)) || (u < zero && !(value > target))) {
      left = zero;
      d.racingLateral = target;
    }
    if (!(left > zero)) {
      d.racingLateral = d.wanderTarget;
      left = zero;
    }
  } else {
    const float change = d.transitionChange;
    if (down) {
      left = left - float(k.frameStep);
      d.courseLateral = float(d.courseLateral) + change;
    }
    const float value = d.courseLateral, target = d.laneTarget;
    if ((change > zero && !(value < target)) || (change < zero && !(value > target))) {
      left = zero;
      d.courseLateral = target;
    }
    // The time left may be stored a little below zero here; the next step's test takes that as
    // finished.
    if (!(left > zero)) d.courseLateral = d.laneTarget;
  }
  d.transitionLeft = left;
}

}  // namespace game
