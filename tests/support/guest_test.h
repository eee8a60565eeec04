// Shared test support: guest memory fixture, big-endian writers, fake
// routines at guest addresses, calls through the function table, guest
// threads running host code, a controllable clock and log capture.
//
// Fixtures are free to use guest addresses 0x40000000-0x4FFFFFFF: no heap,
// stack or data region of the runtime lies there.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "rex/clock.h"
#include "rex/memory.h"
#include "rex/ppc/context.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"
#include "rex/system/xthread.h"

namespace spdlog::sinks {
class sink;
}

namespace vk8test {

using FakeRoutine = std::function<void(rex::PPCContext&, uint8_t*)>;

// Registers host lambdas as routines at guest addresses. Every registration
// is undone (the earlier routine restored) when the object goes away.
class FakeRoutines {
 public:
  FakeRoutines() = default;
  FakeRoutines(const FakeRoutines&) = delete;
  FakeRoutines& operator=(const FakeRoutines&) = delete;
  ~FakeRoutines();

  // Registers the routine at an address; returns the address.
  uint32_t Add(uint32_t guest_address, FakeRoutine routine);
  // Registers the routine at a fresh address of the host routine range.
  uint32_t AddAnywhere(FakeRoutine routine);
  void Clear();

 private:
  struct Entry {
    uint32_t address;
    rex::PPCFunc* previous;
    int slot;
  };
  std::vector<Entry> entries_;
};

// Installs the routines a subsystem registers (its Register...Routines) into
// the process's function table.
void InstallRoutines(void (*register_routines)(rex::FunctionTableBuilder&));

// Guest memory fixture: the process's one guest space, with every range the
// test writes through it zeroed again afterwards. The general heap and the
// physical heap are emptied (and read as zero) after every test, and their
// injected allocation failures dropped.
class GuestMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  uint8_t* base() const { return base_; }

  template <typename T> void WriteBE(uint32_t address, T value) {
    Claim(address, sizeof(T));
    rex::Store<T>(base_, address, value);
  }
  template <typename T> T ReadBE(uint32_t address) const { return rex::Load<T>(base_, address); }
  // Consecutive big-endian floats.
  void PutFloats(uint32_t address, std::initializer_list<float> values) {
    for (float v : values) {
      WriteBE<float>(address, v);
      address += 4;
    }
  }
  template <std::size_t N> std::array<float, N> GetFloats(uint32_t address) const {
    std::array<float, N> values;
    for (std::size_t i = 0; i < N; ++i) values[i] = ReadBE<float>(address + 4 * uint32_t(i));
    return values;
  }
  void WriteBytes(uint32_t address, const void* data, std::size_t size);
  void WriteString(uint32_t address, std::string_view text);
  // Marks a range as used by the test so that it is zeroed at tear-down.
  void Claim(uint32_t address, std::size_t size);
  template <typename T> rex::GuestRef<T> Record(uint32_t address) {
    Claim(address, sizeof(T));
    return rex::GuestRef<T>(address);
  }

  FakeRoutines fakes_;
  rex::PPCContext ctx_{};

 private:
  uint8_t* base_ = nullptr;
  std::vector<std::pair<uint32_t, std::size_t>> claimed_;
};

// A guest thread (own context, guest stack) that runs a host body as its
// start routine; the body's result is the thread's exit code. The thread
// starts at once unless `suspended`; the destructor resumes it while it is
// held suspended and waits for its end.
class GuestThread {
 public:
  explicit GuestThread(std::function<uint32_t()> body, bool suspended = false);
  GuestThread(const GuestThread&) = delete;
  GuestThread& operator=(const GuestThread&) = delete;
  ~GuestThread();

  rex::system::XThread& thread() { return *thread_; }
  // Waits for the end; returns the exit code.
  uint32_t Join();

 private:
  FakeRoutines routine_;
  rex::system::XThread* thread_ = nullptr;
};

// Spins, yielding, until the condition holds (for states another thread is
// about to reach; never a measure of time). A condition that has not held
// within `limit` never will: the test program stops there naming the place
// of the wait, not at the test runner's time-out with nothing to go on.
inline constexpr std::chrono::seconds kAwaitLimit{120};
// For the end of a whole program run, which takes minutes under the
// sanitizers on a loaded machine.
inline constexpr std::chrono::seconds kProgramRunLimit{1200};
template <typename F>
void AwaitTrue(F condition, std::chrono::seconds limit = kAwaitLimit, const char* file = __builtin_FILE(),
               int line = __builtin_LINE()) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "%s:%d: the awaited condition did not hold within %lld s\n", file, line,
                   static_cast<long long>(limit.count()));
      std::abort();
    }
    std::this_thread::yield();
  }
}

// The kernel's id of the calling host thread.
int HostThreadId();
// True when the host thread `tid` of this process ran on a processor for
// less than a tenth of `window`: a thread that spins, yielding or not, runs
// whenever a processor is free for it, while one that waits runs only for
// its wake-ups. The thread's own run time is measured, not its state: on a
// busy machine a woken waiter may stay runnable for long before it runs, but
// the load never makes it run longer.
bool HostThreadSleeps(int tid, std::chrono::milliseconds window = std::chrono::milliseconds(100));

// A clock that moves only when told to: by hand, or by a fixed step after
// every reading (for code that reads the clock as it works). Installed for
// its lifetime; it may be read from any thread. Once told to drive sleeps,
// threads that sleep on the counter (rex::clock::SleepFor) wake when the
// test has moved it far enough; otherwise they sleep on the host clock.
class TestClock : public rex::clock::ClockSource {
 public:
  explicit TestClock(uint64_t frequency = 50'000'000, uint64_t start = 1'000'000);
  ~TestClock() override;
  uint64_t Counter() override { return counter_.fetch_add(step_); }
  uint64_t Frequency() override { return frequency_; }
  bool DrivesSleeps() const override { return drives_sleeps_.load(); }
  void WaitUntil(uint64_t counter) override;
  void DriveSleeps(bool on) { drives_sleeps_ = on; }
  void Advance(uint64_t ticks);
  void Set(uint64_t counter);
  void AdvanceOnEveryRead(uint64_t ticks) { step_ = ticks; }

  // The counters that sleeping threads wait for (beyond the clock's
  // reading), earliest first.
  std::vector<uint64_t> WaitTargets();
  // Returns once at least `count` threads sleep on the clock.
  void AwaitSleepers(std::size_t count);
  // Waits for a sleeper, moves the clock to the earliest target and returns
  // it: that sleeper (and any with the same target) wakes.
  uint64_t AdvanceToNextWake();
  // While on, every sleep ends at once, the clock moving to its target (for
  // shutting threads down that sleep on the clock).
  void RunFree(bool on);

 private:
  uint64_t frequency_;
  std::atomic<uint64_t> counter_;
  std::atomic<uint64_t> step_{0};
  std::atomic<bool> drives_sleeps_{false};
  std::mutex mutex_;
  std::condition_variable moved_;
  std::multiset<uint64_t> targets_;
  bool free_ = false;
};

// Captures formatted log lines of every category for its lifetime. Lines and
// Clear first wait for lines still on their way (asynchronous logging).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  // Lines as "category|level|message".
  std::vector<std::string> Lines() const;
  bool Contains(std::string_view fragment) const;
  void Clear();

 private:
  std::shared_ptr<spdlog::sinks::sink> sink_;
};

}  // namespace vk8test
