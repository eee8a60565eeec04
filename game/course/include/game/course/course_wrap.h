// Bringing a course value into a range by whole periods (a loop's length, a
// lap). The loops add or subtract one period at a time, as the game does for
// values within a few periods of the range; beyond, the value's exact
// remainder by the period stands in for the steps, so that course data or a
// position far out of range costs no more than a few steps. A step that no
// longer changes the value (an infinite value) ends the loop, and a value that
// is not a number passes through unchanged.
#pragma once

#include <cmath>

namespace game {

namespace course_wrap_detail {

// Values more than this many periods outside the range take the remainder.
inline constexpr float kStepLimit = 64.0f;

// `x` moved into [low, low + period) by its exact remainder, for a finite x
// that is far outside [low, high].
inline float Remainder(float x, float low, float high, float period) {
  if (!std::isfinite(x)) return x;
  const float reach = kStepLimit * period;
  if (x >= low - reach && x <= high + reach) return x;
  double r = std::fmod(double(x) - double(low), double(period));
  if (r < 0) r += double(period);
  return float(double(low) + r);
}

// Steps down while x is above the range (at or above `high` for a half-open
// range), then up while it is below `low`.
template <bool kClosed> inline float Step(float x, float low, float high, float period) {
  while (kClosed ? x > high : x >= high) {
    const float next = x - period;
    if (next == x) return x;
    x = next;
  }
  while (x < low) {
    const float next = x + period;
    if (next == x) return x;
    x = next;
  }
  return x;
}

}  // namespace course_wrap_detail

// x brought into [low, high) (high = low + period in exact arithmetic). The
// caller decides what a period that is not positive gives.
inline float WrapHalfOpen(float x, float low, float high, float period) {
  using namespace course_wrap_detail;
  return Step<false>(Remainder(x, low, high, period), low, high, period);
}

// x brought into [low, high], both ends included.
inline float WrapClosed(float x, float low, float high, float period) {
  using namespace course_wrap_detail;
  return Step<true>(Remainder(x, low, high, period), low, high, period);
}

}  // namespace game
