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
  // Whether sleeps on the counter (SleepFor) wait for this clock to move;
  // otherwise they last as long on the host clock.
  virtual bool DrivesSleeps() const { return false; }
  // Returns once the counter has reached `counter` (for a clock that drives
  // sleeps). This one sleeps on the host clock for the ticks still to go
  // and looks again; a test's clock waits for the test to move it.
  virtual void WaitUntil(uint64_t counter);
};

// Ticks of the performance counter and ticks per second (1 GHz on the host
// clock).
uint64_t QueryCounter();
uint64_t QueryFrequency();
// The counter in nanoseconds and in whole milliseconds.
uint64_t MonotonicNanoseconds();
uint64_t MonotonicMilliseconds();
// The time of day as a FILETIME (100-nanosecond units since 1 January 1601,
// UTC): the host's time, or with a test's clock installed a fixed day
// (kTestClockFileTime) plus that clock's counter, so tests choose it.
uint64_t SystemFileTime();
inline constexpr uint64_t kTestClockFileTime = 133'485'408'000'000'000ull;  // 2024-01-01 00:00 UTC

// Sleeps `ticks` of the performance counter: on the host clock, or until a
// clock that a test installed has moved that far when it drives sleeps (a
// test clock that does not: as long on the host clock).
void SleepFor(uint64_t ticks);

// Replaces the host clock; null restores it.
void SetClockSourceForTesting(ClockSource* source);

}  // namespace rex::clock
