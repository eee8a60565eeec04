/*
 * Derives the guest's time and sleep calls from the shared clock. Both sleeps check for a suspend
 * request before and after pausing, so one made during the pause is seen before the caller goes
 * on.
 */
#include "console/timing.h"

#include <chrono>
#include <thread>

#include "console/status.h"
#include "rex/clock.h"
#include "rex/memory.h"
#include "rex/system/xthread.h"

namespace console {

uint64_t QueryPerformanceFrequency() { return rex::clock::QueryFrequency(); }

uint64_t QueryPerformanceCounter() { return rex::clock::QueryCounter(); }

uint32_t GetTickCount() {
  const uint64_t frequency = rex::clock::QueryFrequency();
  if (frequency == 0) return 0;
  // The 128-bit product cannot overflow; the cast wraps the result after 2^32 ms, about 49.7 days.
  return uint32_t(static_cast<unsigned __int128>(rex::clock::QueryCounter()) * 1000u / frequency);
}

void GetSystemTimeAsFileTime(uint32_t file_time) { rex::Store<uint64_t>(file_time, rex::clock::SystemFileTime()); }

void Sleep(uint32_t milliseconds) {
  rex::system::XThread::CheckSuspend();
  if (milliseconds == 0) {
    std::this_thread::yield();
  } else {
    // An infinite sleep starts over each time its long pause runs out, so it never returns.
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    } while (milliseconds == kInfinite);
  }
  rex::system::XThread::CheckSuspend();
}

void SleepOnCounter(uint32_t milliseconds) {
  rex::system::XThread::CheckSuspend();
  const uint64_t frequency = rex::clock::QueryFrequency();
  // Splitting the frequency keeps the products small without losing the remainder: 1234567 Hz for
  // 10 ms gives 12340 + 5 = 12345 ticks.
  rex::clock::SleepFor(frequency / 1000 * milliseconds + frequency % 1000 * milliseconds / 1000);
  rex::system::XThread::CheckSuspend();
}

}  // namespace console
