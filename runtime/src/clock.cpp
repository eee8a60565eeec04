#include "rex/clock.h"

#include <atomic>
#include <chrono>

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

void SetClockSourceForTesting(ClockSource* source) { g_source.store(source, std::memory_order_release); }

}  // namespace rex::clock
