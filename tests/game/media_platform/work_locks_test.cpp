// Locks in caller memory and request workers: sizes and alignment, posting,
// busy workers, serial wrap, polls, flushes, destruction, processor
// requests.
#include "game/media_platform/work_locks.h"

#include <condition_variable>
#include <mutex>

#include "console/threads.h"
#include "game/media_platform/media_core.h"
#include "media_test.h"

namespace media_test {
namespace {

using namespace game;

// A gate a request waits at until the test opens it.
class Gate {
 public:
  // The flag is set under the mutex and stays set, so a request that reaches the gate after this
  // call passes straight through.
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wake-ups and a gate opened before the wait began.
    opened_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Fixture for one worker whose record lives in guest memory. Requests run on another thread, so
// what they record is kept behind mutex_ or in an atomic.
class WorkLocks : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    AcquireWorkerModuleLock();
  }
  void TearDown() override {
    // DestroyWorkerThread clears the record, so its first word reads 0 when a test has already
    // destroyed the worker, and it is not destroyed twice. This comes before the module lock is
    // released.
    if (worker_ != 0 && ReadBE<int32_t>(worker_) == 1) DestroyWorkerThread(worker_);
    ReleaseWorkerModuleLock();
    MediaTest::TearDown();
  }
  uint32_t MakeWorker() {
    // The odd start address makes creation round up: the record begins at kBuffers + 4, so tests
    // must use the returned address.
    worker_ = CreateWorkerThread(kBuffers + 1, kRequestWorkerMinimumSize);
    return worker_;
  }
  RequestWorker& W() { return *GuestRef<RequestWorker>(worker_); }
  // A request that counts its runs and the threads it ran on.
  uint32_t Request(Gate* gate = nullptr) {
    // The gate is captured by pointer, so a test has to open it and see the request end before its
    // local Gate goes out of scope.
    return fakes_.AddAnywhere([this, gate](rex::PPCContext& ctx, uint8_t*) {
      {
        // This scope gives mutex_ back before the gate is waited at; otherwise Arguments() would
        // block for as long as a request is held.
        std::lock_guard lock(mutex_);
        arguments_.push_back(ctx.r3.u32);
        threads_.push_back(std::this_thread::get_id());
      }
      // Set after the argument is recorded and before the gate. It is not reset, so AwaitStarted
      // can tell only a test's first request.
      started_ = true;
      if (gate) gate->Wait();
    });
  }
  // Polls until the gated request runs: a pulse the worker missed (it was
  // not waiting yet) is given again by each poll.
  void AwaitStarted(int32_t serial) {
    vk8test::AwaitTrue([&] {
      // The result is dropped, since the call is made for its pulse; started_ decides when to
      // stop.
      IsWorkerRequestDone(worker_, serial);
      return started_.load();
    });
  }
  // Polls until the request has run (each poll pulses the worker again).
  void AwaitDone(int32_t serial) {
    vk8test::AwaitTrue([&] { return IsWorkerRequestDone(worker_, serial) == 1; });
  }
  std::vector<uint32_t> Arguments() {
    // Returns a copy made under the mutex, because a request may be appending on the worker's
    // thread.
    std::lock_guard lock(mutex_);
    return arguments_;
  }

  uint32_t worker_ = 0;
  std::mutex mutex_;
  std::vector<uint32_t> arguments_;
  std::vector<std::thread::id> threads_;
  std::atomic<bool> started_{false};
};

TEST_F(WorkLocks, ALockNeeds32BytesAndStartsAtAMultipleOf4) {
  EXPECT_EQ(CreateWorkLock(kBuffers + 1, 31), 0u);
  EXPECT_EQ(MediaLinesContaining("smaller than 32 bytes"), 1);
  EXPECT_EQ(CreateWorkLock(0, 32), 0u);
  EXPECT_EQ(MediaLinesContaining("no work memory"), 1);
  // The minimum leaves room for rounding: from offset 1 the lock moves to 4, and the seven words
  // checked below end at 32, inside the area's end at 33.
  const uint32_t lock = CreateWorkLock(kBuffers + 1, 32);
  EXPECT_EQ(lock, kBuffers + 4);
  // Recursive: the owner enters twice and leaves twice.
  EnterWorkLock(lock);
  EnterWorkLock(lock);
  // The word at offset 20 counts nested entries; the one at 24 is zero again once both are left.
  EXPECT_EQ(ReadBE<int32_t>(lock + 20), 2);
  LeaveWorkLock(lock);
  LeaveWorkLock(lock);
  EXPECT_EQ(ReadBE<uint32_t>(lock + 24), 0u);
  DestroyWorkLock(lock);
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(ReadBE<uint32_t>(lock + 4 * i), 0u);
  DestroyWorkLock(0);
  EXPECT_EQ(MediaLinesContaining("no lock to destroy"), 1);
}

TEST_F(WorkLocks, AWorkerNeeds92BytesAndRunsOnceCreated) {
  EXPECT_EQ(CreateWorkerThread(kBuffers, 91), 0u);
  EXPECT_EQ(MediaLinesContaining("smaller than 92 bytes"), 1);
  EXPECT_EQ(CreateWorkerThread(0, 92), 0u);
  ASSERT_EQ(MakeWorker(), kBuffers + 4);
  EXPECT_EQ(W().valid, 1);
  EXPECT_EQ(W().started, 1);
  EXPECT_NE(W().thread, 0u);
  // The worker's lock lies inside its own record, already aligned, so it takes no separate memory
  // and goes when the record goes.
  EXPECT_EQ(W().lock, worker_ + offsetof(RequestWorker, lockWork));
  // -1 means no processor has been applied yet.
  EXPECT_EQ(W().currentProcessor, -1);
  EXPECT_EQ(W().requestedPriority, W().currentPriority);
  EXPECT_EQ(W().serial, 0);
}

TEST_F(WorkLocks, AFailedThreadCreationUndoesTheWorker) {
  console::FailThreadCall(console::ThreadCall::kCreateThread);
  EXPECT_EQ(CreateWorkerThread(kBuffers, 92), 0u);
  EXPECT_EQ(MediaLinesContaining("the thread could not be created"), 1);
  // Creation had passed the size check, so all 22 words must read zero again for the memory to
  // count as holding no worker.
  for (uint32_t i = 0; i < 88; i += 4) EXPECT_EQ(ReadBE<uint32_t>(kBuffers + i), 0u) << i;
}

TEST_F(WorkLocks, ABusyWorkerRefusesASecondRequest) {
  MakeWorker();
  Gate gate;
  const uint32_t held = Request(&gate);
  const uint32_t other = Request();
  const int32_t first = SignalWorker(worker_, held, 0x11);
  EXPECT_EQ(first, 1);
  // The request must be running at its gate, so that the second signal meets a busy worker.
  AwaitStarted(first);
  // Emptied here so that the next check shows the refusal is silent: busy is an ordinary answer,
  // not a reported error.
  log_.Clear();
  EXPECT_EQ(SignalWorker(worker_, other, 0x22), -1);
  EXPECT_TRUE(MediaLines().empty());
  EXPECT_EQ(W().requestFunction, held);
  EXPECT_EQ(W().requestArgument, 0x11u);
  EXPECT_EQ(IsWorkerRequestDone(worker_, first), 0);
  gate.Open();
  AwaitDone(first);
  // The serial is 2, not 3: the refused request used none up.
  EXPECT_EQ(SignalWorker(worker_, other, 0x22), 2);
  AwaitDone(2);
  EXPECT_EQ(Arguments(), (std::vector<uint32_t>{0x11, 0x22}));
}

TEST_F(WorkLocks, SerialsWrapFrom2147483646To1) {
  MakeWorker();
  const uint32_t request = Request();
  // Set just below the wrap: the next serial is 0x7FFFFFFE and the one after it 1. Serials thus
  // stay positive and cannot be confused with the -1 of a refusal.
  W().serial = 0x7FFFFFFD;
  EXPECT_EQ(SignalWorker(worker_, request, 1), 0x7FFFFFFE);
  // Without this wait the next signal could find the worker busy and return -1.
  AwaitDone(0x7FFFFFFE);
  EXPECT_EQ(SignalWorker(worker_, request, 2), 1);
  AwaitDone(1);
}

TEST_F(WorkLocks, AnOlderSerialIsDoneWhileANewerOneIsPending) {
  MakeWorker();
  Gate gate;
  const int32_t first = SignalWorker(worker_, Request(), 1);
  AwaitDone(first);
  const int32_t second = SignalWorker(worker_, Request(&gate), 2);
  EXPECT_EQ(IsWorkerRequestDone(worker_, first), 1);
  // Holds whether or not the worker has taken the request yet, because the closed gate keeps it
  // from finishing.
  EXPECT_EQ(IsWorkerRequestDone(worker_, second), 0);
  gate.Open();
  AwaitDone(second);
}

TEST_F(WorkLocks, AFlushDuringTheRunWaitsForItsEnd) {
  MakeWorker();
  Gate gate;
  const int32_t serial = SignalWorker(worker_, Request(&gate), 7);
  // Makes sure the worker has taken the request, so the flush has a run to wait for.
  AwaitStarted(serial);
  std::atomic<bool> flushed{false};
  vk8test::GuestThread flusher([&] {
    FlushWorkerRequestLocked(worker_, serial);
    flushed = true;
    return 0u;
  });
  EXPECT_FALSE(flushed.load());
  gate.Open();
  flusher.Join();
  EXPECT_TRUE(flushed.load());
  EXPECT_EQ(W().pending, 0);
  // One run in all: the flush waited for the worker's run and did not repeat it.
  EXPECT_EQ(Arguments().size(), 1u);
}

// A request the worker has not taken (its lock is held here) runs on the
// flushing thread, once.
TEST_F(WorkLocks, AFlushRunsARequestTheWorkerHasNotTaken) {
  MakeWorker();
  // Holding the lock keeps the worker from taking the request. The lock is recursive, so calls
  // made on this thread can still enter it.
  EnterWorkLock(W().lock);
  const int32_t serial = SignalWorker(worker_, Request(), 9);
  FlushWorkerRequest(worker_, serial);
  // Checked before the lock is released: the worker then finds nothing left to take.
  EXPECT_EQ(W().pending, 0);
  LeaveWorkLock(W().lock);
  EXPECT_EQ(IsWorkerRequestDone(worker_, serial), 1);
  ASSERT_EQ(threads_.size(), 1u);
  EXPECT_EQ(threads_[0], std::this_thread::get_id());
}

TEST_F(WorkLocks, DestroyingAWorkerRunsItsPendingRequestFirst) {
  MakeWorker();
  Gate gate;
  AwaitStarted(SignalWorker(worker_, Request(&gate), 5));
  std::atomic<bool> destroyed{false};
  vk8test::GuestThread destroyer([&] {
    DestroyWorkerThread(worker_);
    destroyed = true;
    return 0u;
  });
  // The gate is still closed, so destruction cannot have finished, however far the other thread
  // has got.
  EXPECT_FALSE(destroyed.load());
  gate.Open();
  destroyer.Join();
  EXPECT_EQ(Arguments(), std::vector<uint32_t>{5});
  for (uint32_t i = 0; i < 88; i += 4) EXPECT_EQ(ReadBE<uint32_t>(worker_ + i), 0u) << i;
  log_.Clear();
  DestroyWorkerThread(0);
  EXPECT_EQ(MediaLinesContaining("request worker: no worker"), 1);
}

// Hardware threads are 0 to 5: a refused request is never recorded as
// applied and is tried again at each wake-up.
TEST_F(WorkLocks, ARefusedProcessorIsTriedAgainAndNeverRecorded) {
  MakeWorker();
  SetWorkerProcessor(worker_, 9);
  EXPECT_EQ(W().requestedProcessor, 9);
  // The worker applies the processor when it wakes, so a finished request shows that 9 was tried
  // before currentProcessor is read.
  AwaitDone(SignalWorker(worker_, Request(), 1));
  EXPECT_EQ(W().currentProcessor, -1);
  SetWorkerProcessor(worker_, 3);
  AwaitDone(SignalWorker(worker_, Request(), 2));
  EXPECT_EQ(W().currentProcessor, 3);
}

TEST_F(WorkLocks, NullAndInvalidWorkersAreReported) {
  EXPECT_EQ(SignalWorker(0, 0, 0), -1);
  EXPECT_EQ(IsWorkerRequestDone(0, 1), 0);
  FlushWorkerRequest(0, 1);
  SetWorkerPriority(0, 1);
  SetWorkerProcessor(0, 1);
  // One line for each of the five calls above.
  EXPECT_EQ(MediaLinesContaining("request worker: no worker"), 5);
  // Not null, but no worker was created here, so the calls get past the null check and fail on the
  // valid flag.
  const uint32_t cleared = kBuffers + 0x1000;
  EXPECT_EQ(SignalWorker(cleared, 0, 0), -1);
  EXPECT_EQ(IsWorkerRequestDone(cleared, 1), 0);
  EXPECT_EQ(MediaLinesContaining("not valid"), 2);
}

TEST_F(WorkLocks, APriorityIsAppliedWhenItChanges) {
  MakeWorker();
  SetWorkerPriority(worker_, 2);
  // Checked without any signal: unlike the processor, a priority does not wait for the worker to
  // wake.
  EXPECT_EQ(console::GetThreadPriority(W().thread), 2);
  EXPECT_EQ(W().currentPriority, 2);
  // A priority the platform refuses leaves the current one.
  SetWorkerPriority(worker_, 7);
  // The refused value stays as the request, so the two fields differ until a priority is accepted.
  EXPECT_EQ(W().requestedPriority, 7);
  EXPECT_EQ(W().currentPriority, 2);
}

}  // namespace
}  // namespace media_test
