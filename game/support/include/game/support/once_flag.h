// Once-only switches for log lines of calls made every frame. Every switch
// joins one process-wide list, so a test harness can arm them all again before
// each case: no case then depends on which cases ran before it.
#pragma once

#include <atomic>

namespace game {

class OnceFlag {
 public:
  OnceFlag() noexcept;
  OnceFlag(const OnceFlag&) = delete;
  OnceFlag& operator=(const OnceFlag&) = delete;

  // True for the first caller only (until the switches are armed again).
  bool First() noexcept { return !done_.exchange(true, std::memory_order_relaxed); }

  // Arms every switch made so far.
  static void ResetAll() noexcept;

 private:
  std::atomic<bool> done_{false};
  OnceFlag* next_ = nullptr;
};

}  // namespace game
