/*
 * Lets tests run host code at guest addresses and control the runtime's process-wide state. Each
 * fake routine occupies one slot of a fixed pool, and the function table points at that slot's
 * trampoline; a guest thread's body travels the same way, so it uses up a slot too. The fixture
 * records the ranges a test writes and zeroes them at tear-down. The clock and the log capture
 * install themselves on construction and come out on destruction. Sleepers and the test meet on
 * the clock's single mutex and condition variable.
 */
#include "guest_test.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "rex/logging.h"
#include "rex/memory/guest_heap.h"

namespace vk8test {

namespace {

// Host routines for fakes: a fixed pool of trampolines, each forwarding to a
// slot holding a std::function.
constexpr int kFakeSlots = 256;
// Trampolines read their slot without the mutex. A slot must therefore be filled before its
// trampoline is registered, and unregistered before it is freed, with no call still running in it.
std::array<FakeRoutine, kFakeSlots> g_fake_slots;
std::array<bool, kFakeSlots> g_fake_used{};
std::mutex g_fake_mutex;

// The table holds plain function pointers, which cannot carry a lambda's captures. The slot number
// is part of the type instead: Trampoline<3> calls g_fake_slots[3].
template <int N> void Trampoline(rex::PPCContext& ctx, uint8_t* base) { g_fake_slots[N](ctx, base); }

template <int... N> constexpr std::array<rex::PPCFunc*, kFakeSlots> MakeTrampolines(std::integer_sequence<int, N...>) {
  return {&Trampoline<N>...};
}
constexpr auto kTrampolines = MakeTrampolines(std::make_integer_sequence<int, kFakeSlots>{});

// Hands out the lowest free slot. With all 256 taken the test is marked failed and -1 comes back,
// which callers must check before indexing.
int TakeSlot(FakeRoutine routine) {
  std::lock_guard lock(g_fake_mutex);
  for (int i = 0; i < kFakeSlots; ++i) {
    if (!g_fake_used[i]) {
      g_fake_used[i] = true;
      g_fake_slots[i] = std::move(routine);
      return i;
    }
  }
  ADD_FAILURE() << "out of fake routine slots";
  return -1;
}

// Clearing the slot destroys the routine's captures while the mutex is held, so a capture's
// destructor must not add or clear fakes itself.
void FreeSlot(int slot) {
  std::lock_guard lock(g_fake_mutex);
  g_fake_slots[slot] = nullptr;
  g_fake_used[slot] = false;
}

}  // namespace

FakeRoutines::~FakeRoutines() { Clear(); }

uint32_t FakeRoutines::Add(uint32_t guest_address, FakeRoutine routine) {
  int slot = TakeSlot(std::move(routine));
  if (slot < 0) return 0;
  // Read before the trampoline goes in, since afterwards the lookup could no longer give the
  // routine to restore.
  rex::PPCFunc* previous = rex::LookupGuestFunction(guest_address);
  if (!rex::SetGuestFunction(guest_address, kTrampolines[slot])) {
    ADD_FAILURE() << "cannot register a fake routine at " << std::hex << guest_address;
    FreeSlot(slot);
    return 0;
  }
  entries_.push_back({guest_address, previous, slot});
  return guest_address;
}

uint32_t FakeRoutines::AddAnywhere(FakeRoutine routine) {
  return Add(rex::AllocateHostRoutineAddress(), std::move(routine));
}

void FakeRoutines::Clear() {
  // Newest first, for addresses faked twice. If B was added over A, B's entry holds A's trampoline
  // and A's holds the original; undoing A first would leave A's trampoline registered with its
  // slot already freed.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    rex::SetGuestFunction(it->address, it->previous);
    FreeSlot(it->slot);
  }
  entries_.clear();
}

void InstallRoutines(void (*register_routines)(rex::FunctionTableBuilder&)) {
  rex::FunctionTableBuilder builder;
  register_routines(builder);
  // A failed ASSERT leaves only this function, so the caller goes on unless it checks for a fatal
  // failure.
  ASSERT_TRUE(rex::InstallFunctionTable(builder.Build().data()));
}

void GuestMemoryTest::SetUp() {
  base_ = rex::InitializeGuestMemory();
  ctx_ = rex::PPCContext{};
  ctx_.fpscr.InitHost();
}

void GuestMemoryTest::TearDown() {
  fakes_.Clear();
  // A range may cross 0xE0000000 or wrap past the top: zero it stretch by
  // stretch.
  for (auto [address, size] : claimed_) {
    while (size > 0) {
      // If 0x20 bytes were claimed at 0xFFFFFFF0 and the run stops at the top, 0x10 bytes are
      // cleared, the 32-bit address wraps to 0 and the other 0x10 are cleared there.
      const std::size_t run = std::size_t(std::min<uint64_t>(size, rex::ContiguousGuestBytes(address)));
      std::memset(rex::GuestToHost(base_, address), 0, run);
      address += uint32_t(run);
      size -= run;
    }
  }
  claimed_.clear();
  rex::memory::GeneralHeap().ResetForTesting();
  rex::memory::PhysicalHeap().ResetForTesting();
}

void GuestMemoryTest::Claim(uint32_t address, std::size_t size) { claimed_.emplace_back(address, size); }

// Copies in one piece, so the range must be contiguous in host memory.
void GuestMemoryTest::WriteBytes(uint32_t address, const void* data, std::size_t size) {
  Claim(address, size);
  if (size != 0) std::memcpy(rex::GuestToHost(base_, address), data, size);  // an empty vector's data may be null
}

void GuestMemoryTest::WriteString(uint32_t address, std::string_view text) {
  Claim(address, text.size() + 1);
  rex::WriteGuestString(address, text);
}

GuestThread::GuestThread(std::function<uint32_t()> body, bool suspended) {
  // The body's result is put in r3, the PowerPC return register. The lambda lives in routine_,
  // which must outlast the thread.
  const uint32_t start = routine_.AddAnywhere([body = std::move(body)](rex::PPCContext& ctx, uint8_t*) {
    ctx.r3.u64 = body();
  });
  thread_ = rex::system::XThread::Create({.start_address = start, .suspended = suspended});
  if (!thread_) ADD_FAILURE() << "the guest thread could not be created";
}

int HostThreadId() { return int(::syscall(SYS_gettid)); }

namespace {

// The time the host thread `tid` of this process has run on a processor, in
// nanoseconds (the first field of its schedstat), or -1 when unreadable.
int64_t HostThreadRunTime(int tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/schedstat");
  int64_t run = -1;
  if (!(stat >> run)) return -1;
  return run;
}

}  // namespace

bool HostThreadSleeps(int tid, std::chrono::milliseconds window) {
  const auto start = std::chrono::steady_clock::now();
  const int64_t run_before = HostThreadRunTime(tid);
  std::this_thread::sleep_for(window);
  const int64_t run_after = HostThreadRunTime(tid);
  const int64_t elapsed =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  // A thread that ended during the window reads as -1 the second time, which is below the first
  // reading and lands here too.
  if (run_before < 0 || run_after < run_before) {
    ADD_FAILURE() << "the run time of thread " << tid << " cannot be read";
    return false;
  }
  // Uses the measured time, as the sleep may overrun the window. Over 100 ms, 4 ms of running
  // gives 40 < 100 and counts as asleep; 10 ms gives 100 < 100 and does not.
  return 10 * (run_after - run_before) < elapsed;
}

GuestThread::~GuestThread() {
  if (!thread_) return;
  // A thread a test left suspended must not hold the test up for ever.
  uint32_t previous = 0;
  do {
    // A thread suspended twice reports 2, then 1, and the loop ends after the second call.
    thread_->Resume(&previous);
  } while (previous > 1);
  // Waiting comes before the release and before routine_ is destroyed after this body, so the
  // start routine stays registered while the thread runs.
  Join();
  thread_->Release();
}

// Gives 0 when the thread was never created, so an exit code of 0 alone does not show that the
// body ran.
uint32_t GuestThread::Join() {
  if (!thread_) return 0;
  thread_->Wait(0, 0, 0, nullptr);
  return thread_->exit_code();
}

TestClock::TestClock(uint64_t frequency, uint64_t start) : frequency_(frequency), counter_(start) {
  rex::clock::SetClockSourceForTesting(this);
}

// Sets no source rather than an earlier one, so the lifetimes of two test clocks must not overlap.
TestClock::~TestClock() { rex::clock::SetClockSourceForTesting(nullptr); }

void TestClock::WaitUntil(uint64_t counter) {
  std::unique_lock lock(mutex_);
  // Several threads may wait for the same counter. Keeping the iterator lets each erase its own
  // entry and leave the equal ones.
  const auto at = targets_.insert(counter);
  // Tells AwaitSleepers and AdvanceToNextWake that a new sleeper has arrived.
  moved_.notify_all();
  moved_.wait(lock, [&] { return free_ || counter_.load() >= counter; });
  // Only a free-running sleeper can get here early. It moves the clock forward to its target,
  // never back.
  if (counter_.load() < counter) counter_.store(counter);
  targets_.erase(at);
  moved_.notify_all();
}

void TestClock::Advance(uint64_t ticks) {
  // The counter is atomic, yet the mutex is needed: without it the change could fall between a
  // sleeper's check and its wait, and the notification would be lost.
  std::lock_guard lock(mutex_);
  counter_ += ticks;
  moved_.notify_all();
}

void TestClock::Set(uint64_t counter) {
  std::lock_guard lock(mutex_);
  counter_ = counter;
  moved_.notify_all();
}

// Sleepers whose target the clock has reached are on their way out: they
// count no more.
std::vector<uint64_t> TestClock::WaitTargets() {
  std::lock_guard lock(mutex_);
  // Strictly beyond the reading: at 100, targets 100, 150 and 150 give 150 and 150.
  return {targets_.upper_bound(counter_.load()), targets_.end()};
}

void TestClock::AwaitSleepers(std::size_t count) {
  std::unique_lock lock(mutex_);
  moved_.wait(lock, [&] {
    return std::size_t(std::distance(targets_.upper_bound(counter_.load()), targets_.end())) >= count;
  });
}

uint64_t TestClock::AdvanceToNextWake() {
  std::unique_lock lock(mutex_);
  moved_.wait(lock, [&] { return targets_.upper_bound(counter_.load()) != targets_.end(); });
  // With the clock at 1000 and targets 1500, 1500 and 2000, this picks 1500. The next call picks
  // 2000 even if the woken threads have not yet erased their entries, since equal targets are
  // passed over.
  const uint64_t target = *targets_.upper_bound(counter_.load());
  counter_.store(target);
  moved_.notify_all();
  return target;
}

void TestClock::RunFree(bool on) {
  std::lock_guard lock(mutex_);
  free_ = on;
  moved_.notify_all();
}

namespace {
class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 protected:
  // base_sink calls this with mutex_ already held, so it must not lock again. The line is built
  // from the raw message, so no logger pattern affects it.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::string line(msg.logger_name.begin(), msg.logger_name.end());
    line += '|';
    auto level = spdlog::level::to_string_view(msg.level);
    line.append(level.begin(), level.end());
    line += '|';
    line.append(msg.payload.begin(), msg.payload.end());
    lines_.push_back(std::move(line));
  }
  void flush_() override {}

 private:
  std::vector<std::string> lines_;
};
}  // namespace

// Lines logged before the capture, still on their way, are not its own.
LogCapture::LogCapture() : sink_(std::make_shared<CaptureSink>()) {
  rex::FlushLogging();
  rex::AddSink(sink_);
}
LogCapture::~LogCapture() { rex::RemoveSink(sink_); }
std::vector<std::string> LogCapture::Lines() const {
  rex::FlushLogging();
  return static_cast<CaptureSink&>(*sink_).Lines();
}
void LogCapture::Clear() {
  rex::FlushLogging();
  static_cast<CaptureSink&>(*sink_).Clear();
}
// Searches the whole line, so a fragment may include the separators, as in "|error|".
bool LogCapture::Contains(std::string_view fragment) const {
  for (auto& line : Lines()) {
    if (line.find(fragment) != std::string::npos) return true;
  }
  return false;
}

}  // namespace vk8test
