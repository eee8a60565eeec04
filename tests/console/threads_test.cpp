/*
 * Drives the console's thread, event, semaphore, wait and timing calls from the host and checks
 * the results a guest program would see. Lambdas registered with fakes_ play the guest routines,
 * and the address this returns goes to CreateThread. Values come back through big-endian words in
 * guest memory or through atomics, since the routines run on other threads. Handles passed to Keep
 * are closed when the fixture goes. A thread made suspended has to be resumed before a wait
 * without limit on it can end.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include "console/status.h"
#include "console/threads.h"
#include "console/timing.h"
#include "guest_test.h"
#include "rex/memory/guest_heap.h"

namespace {

using vk8test::GuestMemoryTest;

// Start of the handle array for multiple waits. Entries are four bytes apart, so the third lies at
// 0x40004008, clear of kWord.
constexpr uint32_t kHandles = 0x40004000;
// A scratch word that takes a thread id, a semaphore's previous count or a worker's own handle,
// depending on the test.
constexpr uint32_t kWord = 0x40004100;

class ConsoleThreads : public GuestMemoryTest {
 protected:
  // Closing a zero handle just returns 0, so a failed creation passed to Keep does not upset the
  // teardown.
  void TearDown() override {
    for (uint32_t handle : open_) console::CloseHandle(handle);
    GuestMemoryTest::TearDown();
  }
  // Returns the handle unchanged so that a creation call can be wrapped in place. A handle the
  // test closes itself must not be kept, or it would be closed twice.
  uint32_t Keep(uint32_t handle) {
    open_.push_back(handle);
    return handle;
  }
  std::vector<uint32_t> open_;
};

TEST_F(ConsoleThreads, CreateThreadRunsTheRoutineWithItsParameterOnceResumed) {
  std::atomic<uint32_t> seen_parameter{0};
  const uint32_t routine = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) { seen_parameter = ctx.r3.u32; });
  Claim(kWord, 4);
  // The id goes to kWord while the thread is still suspended, so it can be checked before the
  // routine has run.
  const uint32_t thread = Keep(console::CreateThread(0, 0, routine, 0xABCD, console::kCreateSuspended, kWord));
  ASSERT_NE(thread, 0u);
  EXPECT_NE(ReadBE<uint32_t>(kWord), 0u) << "the thread id is written";
  // A thread handle becomes signalled only when the thread ends, so a poll with a zero limit times
  // out here.
  EXPECT_EQ(console::WaitForSingleObject(thread, 0), console::kWaitTimeout);
  EXPECT_EQ(seen_parameter.load(), 0u) << "held until resumed";
  // The result is the suspend count before the call: 1 for a thread created suspended, which drops
  // to 0 and lets it run.
  EXPECT_EQ(console::ResumeThread(thread), 1u);
  EXPECT_EQ(console::WaitForSingleObject(thread, console::kInfinite), console::kWaitObject0);
  EXPECT_EQ(seen_parameter.load(), 0xABCDu);

  // Without the suspended flag the thread starts by itself, and a zero id address means that no id
  // is wanted.
  const uint32_t at_once = Keep(console::CreateThread(0, 0x18000, routine, 7, 0, 0));
  EXPECT_EQ(console::WaitForSingleObject(at_once, console::kInfinite), console::kWaitObject0);
  EXPECT_EQ(seen_parameter.load(), 7u);
}

TEST_F(ConsoleThreads, CreateThreadReportsFailureWithZero) {
  // Makes the next stack allocation fail, so the creation below has no guest stack to give its
  // thread.
  rex::memory::StackHeap().FailNextAllocationsForTesting(1);
  const uint32_t routine = fakes_.AddAnywhere([](rex::PPCContext&, uint8_t*) {});
  // A nonzero pattern shows that the failed call left the word alone; a zero could have been
  // written by it.
  WriteBE<uint32_t>(kWord, 0xAAAAAAAA);
  EXPECT_EQ(console::CreateThread(0, 0, routine, 0, console::kCreateSuspended, kWord), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(kWord), 0xAAAAAAAAu) << "no thread id written";
}

TEST_F(ConsoleThreads, XSetThreadProcessorReturnsThePreviousProcessor) {
  const uint32_t routine = fakes_.AddAnywhere([](rex::PPCContext&, uint8_t*) {});
  const uint32_t thread = Keep(console::CreateThread(0, 0, routine, 0, console::kCreateSuspended, 0));
  // Each accepted call returns the processor set before it: 0 for a new thread, then 2. Processor
  // 5 is accepted and 6 is refused.
  EXPECT_EQ(console::XSetThreadProcessor(thread, 2), 0u);
  EXPECT_EQ(console::XSetThreadProcessor(thread, 5), 2u);
  EXPECT_EQ(console::XSetThreadProcessor(thread, 6), console::kThreadCallFailed);
  console::ResumeThread(thread);
  console::WaitForSingleObject(thread, console::kInfinite);
}

TEST_F(ConsoleThreads, BadHandlesGiveFailureResults) {
  const uint32_t event = Keep(console::CreateEvent(0, 1, 0, 0));
  const uint32_t semaphore = Keep(console::CreateSemaphore(0, 0, 1, 0));
  // Not passed to Keep, because it is closed at once to give a stale handle.
  const uint32_t closed = console::CreateEvent(0, 1, 0, 0);
  ASSERT_EQ(console::CloseHandle(closed), 1u);
  // Three kinds of bad handle: null, already closed, and a number no call here returned.
  for (uint32_t bad : {0u, closed, 0x12345678u}) {
    EXPECT_EQ(console::ResumeThread(bad), console::kThreadCallFailed);
    EXPECT_EQ(console::SuspendThread(bad), console::kThreadCallFailed);
    EXPECT_EQ(console::XSetThreadProcessor(bad, 1), console::kThreadCallFailed);
    EXPECT_EQ(console::WaitForSingleObject(bad, 0), console::kWaitFailed);
    EXPECT_EQ(console::SetEvent(bad), 0u);
    EXPECT_EQ(console::ReleaseSemaphore(bad, 1, 0), 0u);
    EXPECT_EQ(console::CloseHandle(bad), 0u);
  }
  // A handle of another kind is a bad handle too.
  EXPECT_EQ(console::ResumeThread(event), console::kThreadCallFailed);
  EXPECT_EQ(console::SetEvent(semaphore), 0u);
  EXPECT_EQ(console::ReleaseSemaphore(event, 1, 0), 0u);
}

TEST_F(ConsoleThreads, WaitForMultipleObjectsReadsTheHandlesFromGuestMemory) {
  // The second argument selects manual reset and the third the initial state. This event resets
  // itself and starts unset; the next one stays set until it is reset.
  const uint32_t unset = Keep(console::CreateEvent(0, 0, 0, 0));
  const uint32_t set = Keep(console::CreateEvent(0, 1, 1, 0));
  const uint32_t counted = Keep(console::CreateSemaphore(0, 1, 4, 0));
  WriteBE<uint32_t>(kHandles, unset);
  WriteBE<uint32_t>(kHandles + 4, set);
  WriteBE<uint32_t>(kHandles + 8, counted);

  // With the third argument 0 any one object will do, and the result carries its index: entry 0 is
  // unset, so entry 1 answers. The semaphore's count of 1 is not touched.
  EXPECT_EQ(console::WaitForMultipleObjects(3, kHandles, 0, 0), console::kWaitObject0 + 1);
  // Waiting for all fails while entry 0 is unset, and must take nothing from the others: the
  // semaphore's single count is still needed by the next successful wait.
  EXPECT_EQ(console::WaitForMultipleObjects(3, kHandles, 1, 0), console::kWaitTimeout);
  console::SetEvent(unset);
  EXPECT_EQ(console::WaitForMultipleObjects(3, kHandles, 1, 0), console::kWaitObject0);
  EXPECT_EQ(console::WaitForMultipleObjects(1, kHandles + 8, 0, 0), console::kWaitTimeout) << "its count was taken";

  // Zero handles and 65 are both refused, as a wait takes from 1 to 64 objects.
  EXPECT_EQ(console::WaitForMultipleObjects(0, kHandles, 0, 0), console::kWaitFailed);
  EXPECT_EQ(console::WaitForMultipleObjects(65, kHandles, 0, 0), console::kWaitFailed);
  // Entries 1 and 2 now hold the same handle. The call fails although that event is set and any
  // one object would do.
  WriteBE<uint32_t>(kHandles + 8, set);
  EXPECT_EQ(console::WaitForMultipleObjects(3, kHandles, 0, 0), console::kWaitFailed) << "a handle twice";
  WriteBE<uint32_t>(kHandles + 8, 0);
  EXPECT_EQ(console::WaitForMultipleObjects(3, kHandles, 0, 0), console::kWaitFailed) << "a bad handle";
}

TEST_F(ConsoleThreads, EventsAndSemaphores) {
  const uint32_t manual = Keep(console::CreateEvent(0, 1, 0, 0));
  const uint32_t automatic = Keep(console::CreateEvent(0, 0, 1, 0));
  // The first wait succeeds and resets the event, so the second times out. The manual event below
  // satisfies both of its waits until ResetEvent.
  EXPECT_EQ(console::WaitForSingleObject(automatic, 0), console::kWaitObject0);
  EXPECT_EQ(console::WaitForSingleObject(automatic, 0), console::kWaitTimeout);
  EXPECT_EQ(console::SetEvent(manual), 1u);
  EXPECT_EQ(console::WaitForSingleObject(manual, 0), console::kWaitObject0);
  EXPECT_EQ(console::WaitForSingleObject(manual, 0), console::kWaitObject0);
  EXPECT_EQ(console::ResetEvent(manual), 1u);
  EXPECT_EQ(console::WaitForSingleObject(manual, 0), console::kWaitTimeout);

  struct Bad {
    int32_t initial, maximum;
  };
  // A negative initial count, a maximum of zero and an initial count above the maximum are each
  // refused with a zero handle.
  for (const auto& c : {Bad{-1, 1}, Bad{0, 0}, Bad{2, 1}}) {
    EXPECT_EQ(console::CreateSemaphore(0, c.initial, c.maximum, 0), 0u) << c.initial << "/" << c.maximum;
  }
  const uint32_t semaphore = Keep(console::CreateSemaphore(0, 0, 2, 0));
  // The previous count is stored at kWord: 0 here, leaving 1. Releasing 2 more would make 3, past
  // the maximum of 2, so nothing is added. The next release stores 1 and leaves 2, which the first
  // two waits below use up.
  EXPECT_EQ(console::ReleaseSemaphore(semaphore, 1, kWord), 1u);
  EXPECT_EQ(ReadBE<int32_t>(kWord), 0);
  EXPECT_EQ(console::ReleaseSemaphore(semaphore, 2, kWord), 0u) << "past the maximum";
  EXPECT_EQ(console::ReleaseSemaphore(semaphore, 1, kWord), 1u);
  EXPECT_EQ(ReadBE<int32_t>(kWord), 1);
  EXPECT_EQ(console::WaitForSingleObject(semaphore, 0), console::kWaitObject0);
  EXPECT_EQ(console::WaitForSingleObject(semaphore, 0), console::kWaitObject0);
  EXPECT_EQ(console::WaitForSingleObject(semaphore, 0), console::kWaitTimeout);
}

TEST_F(ConsoleThreads, AWorkerThatSuspendsItselfIsWokenByResume) {
  // The pattern of a worker that goes idle: it releases a semaphore, then
  // suspends itself; the producer resumes it. Whichever comes first, the
  // worker runs on.
  const uint32_t busy = Keep(console::CreateSemaphore(0, 0, 1, 0));
  std::atomic<int> rounds{0};
  const uint32_t worker_handle = kWord;
  const uint32_t routine = fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) {
    for (int i = 0; i < 200; ++i) {
      console::ReleaseSemaphore(busy, 1, 0);
      // The handle is read from guest memory because the routine is registered before its thread
      // exists.
      console::SuspendThread(rex::Load<uint32_t>(worker_handle));
      ++rounds;
    }
  });
  const uint32_t thread = Keep(console::CreateThread(0, 0, routine, 0, console::kCreateSuspended, 0));
  // The handle has to be in place before the resume, since the worker reads it in its first round.
  WriteBE<uint32_t>(worker_handle, thread);
  console::ResumeThread(thread);
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(console::WaitForSingleObject(busy, console::kInfinite), console::kWaitObject0);
    // This can run before the worker has reached its suspend. The resume must then be remembered,
    // so that the coming suspend returns instead of stopping the worker for good.
    console::ResumeThread(thread);
  }
  // No semaphore wait follows the last resume, so this limited wait is what shows that it took
  // effect.
  EXPECT_EQ(console::WaitForSingleObject(thread, 30000), console::kWaitObject0) << "a resume was lost";
  EXPECT_EQ(rounds.load(), 200);
}

TEST_F(ConsoleThreads, PerformanceCounterComesFromTheRuntimeClock) {
  // The clock starts at 1,000,000 ticks and runs at 50 million a second; it moves only through
  // Advance, so exact readings can be expected.
  vk8test::TestClock clock(50'000'000, 1'000'000);
  EXPECT_EQ(console::QueryPerformanceFrequency(), 50'000'000u);
  EXPECT_EQ(console::QueryPerformanceCounter(), 1'000'000u);
  clock.Advance(25);
  EXPECT_EQ(console::QueryPerformanceCounter(), 1'000'025u);
}

// A pulse wakes the threads waiting at that moment (an auto-reset event one
// of them per pulse) and leaves the event not signalled, so a wait that
// begins afterwards is not woken. The waiters may not be waiting yet at a
// pulse: the test pulses until they have woken.
TEST_F(ConsoleThreads, APulseWakesOnlyTheThreadsWaitingThen) {
  for (const uint32_t manual : {1u, 0u}) {
    SCOPED_TRACE(manual);
    const uint32_t event = Keep(console::CreateEvent(0, manual, 0, 0));
    // With nobody waiting the pulse is not stored, so the poll that follows times out.
    EXPECT_EQ(console::PulseEvent(event), 1u);
    EXPECT_EQ(console::WaitForSingleObject(event, 0), console::kWaitTimeout) << "nobody waited";
    std::atomic<int> woken{0};
    const uint32_t routine = fakes_.AddAnywhere([&, event](rex::PPCContext&, uint8_t*) {
      if (console::WaitForSingleObject(event, console::kInfinite) == console::kWaitObject0) ++woken;
    });
    const uint32_t a = Keep(console::CreateThread(0, 0, routine, 0, 0, 0));
    const uint32_t b = Keep(console::CreateThread(0, 0, routine, 0, 0, 0));
    int pulses = 0;
    while (woken < 2) {
      ASSERT_EQ(console::PulseEvent(event), 1u);
      ++pulses;
      // Woken can lag behind the pulses, as some find no waiter and a woken thread may not have
      // counted itself yet, hence an upper bound. A manual-reset pulse may wake both threads at
      // once, so the bound does not apply to it.
      if (!manual) {
        EXPECT_LE(woken.load(), pulses) << "an auto-reset pulse wakes one thread";
      }
      EXPECT_EQ(console::WaitForSingleObject(event, 0), console::kWaitTimeout) << "left not signalled";
      std::this_thread::yield();
    }
    // Both routines must have returned before woken, which they hold by reference, goes out of
    // scope.
    EXPECT_EQ(console::WaitForSingleObject(a, console::kInfinite), console::kWaitObject0);
    EXPECT_EQ(console::WaitForSingleObject(b, console::kInfinite), console::kWaitObject0);
  }
  EXPECT_EQ(console::PulseEvent(0x1234), 0u);
}

TEST_F(ConsoleThreads, PrioritiesAndInjectedFailuresForTests) {
  const uint32_t routine = fakes_.AddAnywhere([](rex::PPCContext&, uint8_t*) {});
  const uint32_t thread = Keep(console::CreateThread(0, 0, routine, 0, console::kCreateSuspended, 0));
  EXPECT_EQ(console::GetThreadPriority(thread), 0);
  EXPECT_EQ(console::SetThreadPriority(thread, -15), 1u);
  EXPECT_EQ(console::GetThreadPriority(thread), -15);
  // Zero and negative numbers are valid priorities, so failure has its own value, and the last
  // error gives the reason.
  EXPECT_EQ(console::GetThreadPriority(0x1234), console::kThreadPriorityErrorReturn);
  EXPECT_EQ(console::GetLastError(), console::kErrorInvalidHandle);
  // The second creation from now fails, once.
  console::FailThreadCall(console::ThreadCall::kCreateThread, 1, 1);
  // The skip count starts after the injection, so the thread made earlier does not count: this
  // creation succeeds, the next returns 0 and the third succeeds again.
  const uint32_t before = Keep(console::CreateThread(0, 0, routine, 0, console::kCreateSuspended, 0));
  EXPECT_NE(before, 0u);
  EXPECT_EQ(console::CreateThread(0, 0, routine, 0, console::kCreateSuspended, 0), 0u);
  const uint32_t after = Keep(console::CreateThread(0, 0, routine, 0, console::kCreateSuspended, 0));
  EXPECT_NE(after, 0u);
  // Waits on a handle report a time-out twice, whatever ended them.
  const uint32_t event = Keep(console::CreateEvent(0, 1, 1, 0));
  // The event is set and stays set, so any time-out below comes from the injection. The unlimited
  // wait in between does not use up one of the two.
  console::TimeOutWaitsOn(event, 2);
  EXPECT_EQ(console::WaitForSingleObject(event, 5), console::kWaitTimeout);
  EXPECT_EQ(console::WaitForSingleObject(event, console::kInfinite), console::kWaitObject0) << "only limited waits";
  EXPECT_EQ(console::WaitForSingleObject(event, 5), console::kWaitTimeout);
  EXPECT_EQ(console::WaitForSingleObject(event, 5), console::kWaitObject0);
  // Drops what was injected, so that it cannot affect the waits below or later tests.
  console::ResetThreadCallsForTesting();
  // Every thread made runs to its end before the fixture goes.
  for (const uint32_t made : {thread, before, after}) {
    // The checks above do not stop the test, so a failed creation can still leave a zero here.
    if (made == 0) continue;
    console::ResumeThread(made);
    EXPECT_EQ(console::WaitForSingleObject(made, console::kInfinite), console::kWaitObject0);
  }
}

// A sleep on the counter ends when the test's clock has moved that far.
TEST_F(ConsoleThreads, ASleepOnTheCounterFollowsTheTestClock) {
  vk8test::TestClock clock(50'000'000, 1'000'000);
  clock.DriveSleeps(true);
  std::atomic<bool> awake{false};
  vk8test::GuestThread sleeper([&] {
    console::SleepOnCounter(3);
    awake = true;
    return 0u;
  });
  // The sleep must have fixed its target before the clock moves; otherwise it would start from a
  // later reading and end later.
  clock.AwaitSleepers(1);
  // One millisecond is 50,000 ticks at this rate, so 3 ms from 1,000,000 ends at 1,150,000.
  EXPECT_EQ(clock.WaitTargets(), std::vector<uint64_t>{1'000'000 + 3 * 50'000});
  // Moves the clock to 1,100,000, still 50,000 ticks short of the target; the next step covers the
  // rest.
  clock.Advance(2 * 50'000);
  EXPECT_FALSE(awake.load());
  EXPECT_EQ(clock.AdvanceToNextWake(), 1'150'000u);
  sleeper.Join();
  EXPECT_TRUE(awake.load());
}

}  // namespace
