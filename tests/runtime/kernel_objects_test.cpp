/*
 * Exercises the kernel objects from host code: handles in the object table, events, semaphores,
 * waits on one or several objects, and guest threads that are suspended, resumed and ended. Tests
 * of plain object state poll with a zero timeout, so a wait reports the state at once. The
 * threaded ones order their steps with atomics, AwaitTrue and the objects themselves instead of
 * sleeping. A successful wait consumes an auto-reset event or a semaphore count, so the order of
 * the waits within a test matters.
 */
#include <atomic>
#include <thread>

#include "guest_test.h"
#include "rex/memory/guest_heap.h"
#include "rex/system/object_table.h"
#include "rex/system/xthread.h"

namespace {

using rex::system::kStatusSuccess;
using rex::system::kStatusTimeout;
using rex::system::kStatusWait0;
using rex::system::object_ref;
using rex::system::ObjectTable;
using rex::system::XEvent;
using rex::system::XObject;
using rex::system::XSemaphore;
using rex::system::XThread;
using vk8test::GuestMemoryTest;
using vk8test::AwaitTrue;
using vk8test::GuestThread;

// A zero timeout makes a wait return at once, with success or kStatusTimeout; the null timeout
// used further down waits without a limit.
constexpr int64_t kPoll = 0;


class KernelObjects : public GuestMemoryTest {};

TEST_F(KernelObjects, HandlesAreCheckedAndNotReusedAtOnce) {
  auto& table = ObjectTable::Get();
  object_ref<XEvent> event(new XEvent(true, false));
  const uint32_t a = table.AddHandle(event.get());
  // A second handle to the same object gets its own value, and closing one leaves the other open.
  const uint32_t b = table.AddHandle(event.get());
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a % 4, 0u);
  EXPECT_EQ(table.LookupHandle(a).get(), event.get());
  EXPECT_FALSE(table.LookupHandle<XSemaphore>(a, XObject::Type::kSemaphore)) << "wrong type";
  EXPECT_TRUE(table.RemoveHandle(a));
  EXPECT_FALSE(table.RemoveHandle(a)) << "closed twice";
  EXPECT_FALSE(table.LookupHandle(a));
  EXPECT_FALSE(table.LookupHandle(0));
  // The slot of a is free by now, yet its value must not come back at once, or a stale copy of a
  // would name the new entry.
  const uint32_t c = table.AddHandle(event.get());
  EXPECT_NE(c, a);
  table.RemoveHandle(b);
  table.RemoveHandle(c);
}

TEST_F(KernelObjects, EventsResetByKind) {
  // The first argument selects manual reset, the second the initial state, so both events start
  // set and differ only in what a wait does to them.
  object_ref<XEvent> manual(new XEvent(true, true));
  object_ref<XEvent> automatic(new XEvent(false, true));
  EXPECT_EQ(manual->Wait(0, 0, 0, &kPoll), kStatusSuccess);
  EXPECT_EQ(manual->Wait(0, 0, 0, &kPoll), kStatusSuccess) << "a manual-reset event stays set";
  EXPECT_EQ(automatic->Wait(0, 0, 0, &kPoll), kStatusSuccess);
  EXPECT_EQ(automatic->Wait(0, 0, 0, &kPoll), kStatusTimeout) << "an auto-reset event resets on a wait";
  manual->Reset();
  EXPECT_EQ(manual->Wait(0, 0, 0, &kPoll), kStatusTimeout);
}

TEST_F(KernelObjects, SemaphoreCountsWaitsAndKeepsItsMaximum) {
  object_ref<XSemaphore> semaphore(new XSemaphore(1, 2));
  int32_t previous = -1;
  EXPECT_EQ(semaphore->Signal(1, &previous), kStatusSuccess);
  EXPECT_EQ(previous, 1);
  // The count is 2 of 2, so one more is refused and the count stays as it was; previous is still
  // written. The two waits below succeed and the third times out, which shows that nothing was
  // added.
  EXPECT_EQ(semaphore->Signal(1, &previous), rex::system::kStatusSemaphoreLimitExceeded);
  EXPECT_EQ(previous, 2);
  EXPECT_EQ(semaphore->Wait(0, 0, 0, &kPoll), kStatusSuccess);
  EXPECT_EQ(semaphore->Wait(0, 0, 0, &kPoll), kStatusSuccess);
  EXPECT_EQ(semaphore->Wait(0, 0, 0, &kPoll), kStatusTimeout);
}

TEST_F(KernelObjects, WaitAnyNamesTheFirstSignalledAndWaitAllTakesEveryOne) {
  object_ref<XEvent> unset(new XEvent(false, false));
  object_ref<XSemaphore> one(new XSemaphore(1, 1));
  object_ref<XEvent> set(new XEvent(false, true));
  XObject* list[] = {unset.get(), one.get(), set.get()};
  // Index 0 is unset, so the semaphore at index 1 satisfies the wait and loses its only count. The
  // event at index 2 is left alone, which is why the same call then returns index 2.
  EXPECT_EQ(XObject::WaitMultiple(list, false, &kPoll), kStatusWait0 + 1);
  EXPECT_EQ(XObject::WaitMultiple(list, false, &kPoll), kStatusWait0 + 2);

  one->Signal(1, nullptr);
  set->Set();
  // A wait for all that times out must take nothing: setting just the missing event afterwards is
  // enough for the next one to succeed.
  EXPECT_EQ(XObject::WaitMultiple(list, true, &kPoll), kStatusTimeout) << "one is still unset";
  unset->Set();
  EXPECT_EQ(XObject::WaitMultiple(list, true, &kPoll), kStatusWait0);
  EXPECT_EQ(XObject::WaitMultiple(list, false, &kPoll), kStatusTimeout) << "every signal was taken";
}

TEST_F(KernelObjects, AWaitEndsWhenAnotherThreadSignals) {
  object_ref<XEvent> event(new XEvent(false, false));
  std::thread setter([&] { event->Set(); });
  // Either thread may come first: an auto-reset event that is set early stays set until a wait
  // takes it.
  EXPECT_EQ(event->Wait(0, 0, 0, nullptr), kStatusSuccess);
  setter.join();
}

TEST_F(KernelObjects, ThreadRunsItsRoutineOnItsOwnContextAndStack) {
  std::atomic<bool> ran{false};
  // These plain variables need no atomics, because the test reads them only after its wait on the
  // thread has returned.
  rex::PPCContext* seen_context = nullptr;
  uint32_t seen_stack = 0;
  uint32_t seen_argument = 0;
  const uint32_t routine = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    seen_context = &rex::CurrentContext();
    seen_stack = ctx.r1.u32;
    seen_argument = ctx.r3.u32;
    ran = true;
    // Register r3 carries start_context on entry and the result on return, so 77 becomes the
    // thread's exit code.
    ctx.r3.u64 = 77;
  });
  // A thread created suspended starts with a suspend count of 1, which the first Resume reports as
  // the previous count before letting it run.
  XThread* thread = XThread::Create({.start_address = routine, .start_context = 0x1234, .suspended = true});
  ASSERT_NE(thread, nullptr);
  EXPECT_FALSE(ran.load()) << "created suspended";
  uint32_t previous = 99;
  EXPECT_EQ(thread->Resume(&previous), kStatusSuccess);
  EXPECT_EQ(previous, 1u);
  EXPECT_EQ(thread->Wait(0, 0, 0, nullptr), kStatusSuccess);
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(thread->HasEnded());
  EXPECT_EQ(thread->exit_code(), 77u);
  EXPECT_EQ(seen_context, &thread->context());
  EXPECT_EQ(seen_argument, 0x1234u);
  // stack_base() is the low end of the stack; the pointer seen in r1 must lie strictly between it
  // and base plus size.
  EXPECT_GT(seen_stack, thread->stack_base());
  EXPECT_LT(seen_stack, thread->stack_base() + thread->stack_size());
  EXPECT_EQ(thread->stack_size(), XThread::kDefaultStackSize);
  EXPECT_NE(thread->thread_id(), rex::system::CurrentThreadId());
  thread->Release();
}

TEST_F(KernelObjects, ThreadFailsCleanlyWithoutAStack) {
  // Only the next stack allocation fails, and Create below uses it up; the start address is never
  // run.
  rex::memory::StackHeap().FailNextAllocationsForTesting(1);
  vk8test::LogCapture log;
  EXPECT_EQ(XThread::Create({.start_address = 0x8F0FFFF0}), nullptr);
  EXPECT_TRUE(log.Contains("no guest stack"));
}

TEST_F(KernelObjects, ExitEndsTheThreadWithItsCode) {
  std::atomic<bool> after_exit{false};
  GuestThread thread([&]() -> uint32_t {
    // Exit does not return to the routine, so neither the store nor the return value 0 below takes
    // effect, and Join sees 5.
    XThread::Exit(5);
    after_exit = true;
    return 0;
  });
  EXPECT_EQ(thread.Join(), 5u);
  EXPECT_FALSE(after_exit.load());
}

TEST_F(KernelObjects, SuspendAndResumeReportThePreviousCount) {
  std::atomic<bool> release{false};
  GuestThread worker([&]() -> uint32_t {
    AwaitTrue([&] { return release.load(); });
    return 0;
  });
  XThread& thread = worker.thread();
  uint32_t counts[5];
  // The count goes 0, 1, 2, 1, 0 and each call reports the value it found: 0, 1, 2, 1. The fifth
  // call, a Resume at 0, reports 0 and does not go below it.
  thread.Suspend(&counts[0]);
  thread.Suspend(&counts[1]);
  thread.Resume(&counts[2]);
  thread.Resume(&counts[3]);
  thread.Resume(&counts[4]);
  EXPECT_EQ(counts[0], 0u);
  EXPECT_EQ(counts[1], 1u);
  EXPECT_EQ(counts[2], 2u);
  EXPECT_EQ(counts[3], 1u);
  EXPECT_EQ(counts[4], 0u);
  release = true;
  worker.Join();
  EXPECT_EQ(thread.Suspend(nullptr), rex::system::kStatusThreadIsTerminating);
}

TEST_F(KernelObjects, ThreadSuspendedByAnotherStopsAtItsNextKernelCall) {
  std::atomic<int> stage{0};
  object_ref<XSemaphore> go(new XSemaphore(0, 1));
  GuestThread worker([&]() -> uint32_t {
    stage = 1;
    go->Wait(0, 0, 0, nullptr);  // suspended meanwhile: held once the wait is over
    stage = 2;
    return 0;
  });
  AwaitTrue([&] { return stage.load() == 1; });
  worker.thread().Suspend(nullptr);
  go->Signal(1, nullptr);
  // The worker is held either at the start of its wait (the suspend came
  // first) or right after taking the count; give it every chance to run on.
  for (int i = 0; i < 10000; ++i) {
    int32_t count = -1;
    // Signalling with 0 reads the count without changing it. Zero means the worker has taken the
    // count and is held after its wait; if it is held before the wait, the count stays 1 and the
    // loop runs to its end.
    go->Signal(0, &count);
    if (count == 0) break;
    std::this_thread::yield();
  }
  EXPECT_EQ(stage.load(), 1);
  uint32_t previous = 0;
  worker.thread().Resume(&previous);
  EXPECT_EQ(previous, 1u);
  worker.Join();
  EXPECT_EQ(stage.load(), 2);
  int32_t count = -1;
  go->Signal(0, &count);
  EXPECT_EQ(count, 0);  // the worker took the count once resumed
}

TEST_F(KernelObjects, AResumeThatOvertakesASelfSuspendIsNotLost) {
  std::atomic<bool> ready{false};
  std::atomic<bool> resumed{false};
  GuestThread worker([&]() -> uint32_t {
    ready = true;
    // Waiting here until the Resume has been made fixes the order: the Resume finds a count of 0
    // and has to be remembered for the Suspend that follows.
    AwaitTrue([&] { return resumed.load(); });
    uint32_t previous = 99;
    XThread::GetCurrentThread()->Suspend(&previous);  // must not stop: the resume came first
    return previous;
  });
  AwaitTrue([&] { return ready.load(); });
  uint32_t previous = 99;
  worker.thread().Resume(&previous);
  EXPECT_EQ(previous, 0u);
  resumed = true;
  // A negative timeout is relative to now.
  const int64_t limit = -300'000'000;  // 30 s in 100-ns units: only a lost resume gets near it
  EXPECT_EQ(worker.thread().Wait(0, 0, 0, &limit), kStatusSuccess);
  EXPECT_EQ(worker.Join(), 0u);
}

TEST_F(KernelObjects, SelfSuspendWaitsForAResume) {
  std::atomic<int> stage{0};
  GuestThread worker([&]() -> uint32_t {
    stage = 1;
    XThread::GetCurrentThread()->Suspend(nullptr);
    stage = 2;
    return 0;
  });
  uint32_t previous = 0;
  // Resume only once the thread holds itself suspended (count 1).
  AwaitTrue([&] {
    if (stage.load() != 1) return false;
    // Suspend goes first so that the Resume after it never meets a count of 0, which would be kept
    // and cancel the worker's own Suspend. The pair leaves the count unchanged, so it can be
    // repeated until previous is 1.
    worker.thread().Suspend(&previous);  // count 1 -> 2 when it has suspended itself
    worker.thread().Resume(nullptr);
    return previous == 1;
  });
  EXPECT_EQ(stage.load(), 1);
  worker.thread().Resume(&previous);
  EXPECT_EQ(previous, 1u);
  worker.Join();
  EXPECT_EQ(stage.load(), 2);
}

TEST_F(KernelObjects, ProcessorIsRecorded) {
  GuestThread worker([] { return 0u; }, /*suspended=*/true);
  // The worker is still suspended here, so the processor can be set and read back before its
  // routine has run.
  EXPECT_EQ(worker.thread().SetProcessor(4), 0u);
  EXPECT_EQ(worker.thread().processor(), 4u);
}

}  // namespace
