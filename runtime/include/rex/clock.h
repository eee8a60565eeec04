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
  // Returns once the counter has reached `counter`. This one sleeps on the
  // host clock for the ticks still to go and looks again; a test's clock
  // waits for the test to move it.
  virtual void WaitUntil(uint64_t counter);
};

// Ticks of the performance counter and ticks per second (1 GHz on the host
// clock).
uint64_t QueryCounter();
uint64_t QueryFrequency();

// Returns once the performance counter has reached `counter`: a sleep on
// the host clock, a wait for the test on a clock that a test installed.
void WaitUntil(uint64_t counter);

// Replaces the host clock; null restores it.
void SetClockSourceForTesting(ClockSource* source);

}  // namespace rex::clock
