#include "game/race_modes/line_crossing.h"

#include "game/car_classes/car_classes.h"
#include "game/course/course_tracker.h"
#include "game/race/race_car_step.h"
#include "game/race_modes/race_modes_data.h"
#include "game/support/guest.h"

namespace game {

int32_t LineCrossingOffset(uint32_t tracker, uint32_t line, int32_t step, int32_t period, int32_t phase) {
  // The grid must be positive; a caller's period below 1 is taken as 1 (no
  // grid) rather than divided by.
  if (period < 1) period = 1;
  const float zero = Load<float>(kRaceModeZero);
  const float reach = Load<float>(kLineCrossingReach);
  const float lineDistance = Load<float>(line);
  const CourseTracker& t = *GuestRef<CourseTracker>(tracker);
  const float d1 = SignedCourseDistanceValue(float(t.startDistance), lineDistance);
  const float d2 = SignedCourseDistanceValue(float(t.courseDistance), lineDistance);
  const auto magnitude = [zero](float d) { return d < zero ? -d : d; };
  if (magnitude(d1) > reach || magnitude(d2) > reach) return -period;
  if (d2 == d1) return -period;
  if ((d1 < zero && d2 < zero) || (d1 > zero && d2 > zero)) return -period;
  const float diff = d2 - d1;
  if (diff < zero) return -period - 1;
  int32_t a;
  if (diff < Load<float>(kLineCrossingMinimumMove)) {
    a = step >> 1;
  } else {
    a = ConvertFloatToWord(float(step) * (-d1 / diff));
  }
  // Back onto the grid: the remainder of a division toward zero, in 64 bits
  // so that a saturated offset cannot overflow; the word keeps the low 32
  // bits as the console's arithmetic does.
  const int64_t remainder = (int64_t(a) + int64_t(phase)) % int64_t(period);
  return int32_t(uint32_t(int64_t(a) - remainder));
}

float LapSpeedValue(int32_t time, int32_t laps, float length) {
  if (time <= 0) return Load<float>(kRaceModeZero);
  const float distance = float(laps) * length;
  const float scaled = distance * Load<float>(kLapSpeedClockRate);
  return (scaled / float(time)) * Load<float>(kLapSpeedUnitFactor);
}

}  // namespace game
