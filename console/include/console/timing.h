// The performance counter and sleeping.
#pragma once

#include <cstdint>

namespace console {

// Ticks per second of the performance counter.
uint64_t QueryPerformanceFrequency();
// The performance counter: the host's monotonic clock (rex::clock), which
// tests replace with a clock of their own.
uint64_t QueryPerformanceCounter();
// Milliseconds on the same clock, 32-bit and wrapping.
uint32_t GetTickCount();
// Writes the time of day (rex::clock::SystemFileTime, a 64-bit count of
// 100-nanosecond units) as one big-endian 64-bit value at `file_time`.
void GetSystemTimeAsFileTime(uint32_t file_time);
// Gives up the processor: 0 lets other threads run, kInfinite never returns.
// A guest thread that another thread suspended stops here.
void Sleep(uint32_t milliseconds);
// Sleeps until the performance counter has moved `milliseconds` on: on the
// host clock the same as Sleep, on a clock that a test installed to drive
// sleeps until the test has moved it that far.
void SleepOnCounter(uint32_t milliseconds);

}  // namespace console
