// The line-crossing time of a car within the frame just simulated, on the
// race clock's grid, and the average-speed value of a lap.
#pragma once

#include <cstdint>

namespace game {

// tracker: a course tracker (its distance now and one frame earlier); line:
// the address of the line's float course distance; step: the frame's length
// on the race clock; period: the grid; phase: the race clock modulo the
// period. The crossing's offset from the clock (0 up to step), -period when
// the line was not crossed, -period - 1 when it was crossed backwards.
int32_t LineCrossingOffset(uint32_t tracker, uint32_t line, int32_t step, int32_t period, int32_t phase);
// The average-speed value of `laps` laps of `length` in `time` counts; K0
// for a time of 0 or less.
float LapSpeedValue(int32_t time, int32_t laps, float length);

}  // namespace game
