/*
 * Supplies a tick counter, its frequency, the times derived from them, and sleeps. Without a
 * source the host's steady clock counts nanoseconds; with one set, counter, frequency and file
 * time come from it, and so do sleeps if it drives them.
 */
#include "rex/clock.h"

#include <atomic>
#include <algorithm>
#include <chrono>
#include <thread>

namespace rex::clock {
namespace {

constexpr uint64_t kHostFrequency = 1'000'000'000;
std::atomic<ClockSource*> g_source{nullptr};

}  // namespace

uint64_t QueryCounter() {
  if (auto* s = g_source.load(std::memory_order_acquire)) return s->Counter();
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

uint64_t QueryFrequency() {
  if (auto* s = g_source.load(std::memory_order_acquire)) return s->Frequency();
  return kHostFrequency;
}

uint64_t MonotonicNanoseconds() {
  const uint64_t counter = QueryCounter();
  const uint64_t frequency = QueryFrequency();
  if (frequency == 0) return 0;
  // The product needs 128 bits: at the host's frequency it would outgrow 64 bits after about 18
  // seconds.
  return uint64_t((unsigned __int128)counter * 1'000'000'000 / frequency);
}

uint64_t MonotonicMilliseconds() { return MonotonicNanoseconds() / 1'000'000; }

uint64_t SystemFileTime() {
  // File times count units of 100 ns, hence the division.
  if (g_source.load(std::memory_order_acquire) != nullptr) return kTestClockFileTime + MonotonicNanoseconds() / 100;
  // 1601 to 1970: 11,644,473,600 seconds.
  constexpr uint64_t kUnixEpochFileTime = 116'444'736'000'000'000ull;
  const auto since_unix = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return kUnixEpochFileTime + uint64_t(since_unix.count()) / 100;
}

void ClockSource::WaitUntil(uint64_t counter) {
  // The counter is read again after each sleep, because the source need not advance in step with
  // the host's time.
  for (uint64_t now = Counter(); now < counter; now = Counter()) {
    const uint64_t frequency = Frequency();
    const uint64_t ticks = counter - now;
    // Whole nanoseconds, at least one.
    constexpr uint64_t kNs = 1'000'000'000;
    // Whole seconds and the rest are converted apart to keep the products small: 2,500 ticks at
    // 1,000 Hz give 2 s plus 500,000,000 ns. The minimum of 1 ns keeps a short remainder from
    // rounding to no sleep.
    const uint64_t ns =
        frequency == 0 ? 1 : std::max<uint64_t>(1, ticks / frequency * kNs + ticks % frequency * kNs / frequency);
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
  }
}

void SleepFor(uint64_t ticks) {
  auto* s = g_source.load(std::memory_order_acquire);
  // A source that does not drive sleeps only sets the length of a tick; the thread then really
  // sleeps below.
  if (s && s->DrivesSleeps()) {
    s->WaitUntil(s->Counter() + ticks);
    return;
  }
  const uint64_t frequency = s ? s->Frequency() : kHostFrequency;
  if (frequency == 0) return;
  constexpr uint64_t kNs = 1'000'000'000;
  std::this_thread::sleep_for(std::chrono::nanoseconds(ticks / frequency * kNs + ticks % frequency * kNs / frequency));
}

void SetClockSourceForTesting(ClockSource* source) { g_source.store(source, std::memory_order_release); }

}  // namespace rex::clock
