// The host's monotonic clock as the performance counter of the guest, with a
// hook through which tests drive time by hand.
#pragma once

#include <cstdint>

namespace rex::clock {

class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual uint64_t Counter() = 0;
  virtual uint64_t Frequency() = 0;
};

// Ticks of the performance counter and ticks per second (1 GHz on the host
// clock).
uint64_t QueryCounter();
uint64_t QueryFrequency();
// The counter in nanoseconds and in whole milliseconds.
uint64_t MonotonicNanoseconds();
uint64_t MonotonicMilliseconds();

// Replaces the host clock; null restores it.
void SetClockSourceForTesting(ClockSource* source);

}  // namespace rex::clock
