// The effect system and its worker thread, on the real thread: each test
// waits for the very state (counter, state word) that it then checks.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "effect_test.h"
#include "rex/memory/guest_heap.h"

namespace {

using vk8test::AwaitTrue;
using vk8test::GuestThread;

// Runs the effect worker on a real thread against one effect system at a fixed guest address,
// built before each test and torn down after it. Control passes through two shared words: the
// state word (0 stopped, 2 running, 3 finishing) and the frame counter, which signals raise and
// the worker takes back to 0. A typical test starts the worker through StartRunning, posts
// requests into buffer A, signals a race frame and waits for the counter or a handler's count.
// Step and request totals come from the log line written when the worker stops, so they are read
// after a suspend or not at all.
constexpr uint32_t kSystem = 0x40060000;

class EffectWorkerTest : public vk8test::EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    Claim(kSystem, sizeof(game::EffectSystem));
    game::ResetEffectBuffers(kSystem);
    game::CreateEffectSystem(kSystem);
  }
  void TearDown() override {
    // The suspend comes first so that the destroy finds a stopped worker. Some tests have already
    // suspended or destroyed the system themselves, so both calls must also accept that state.
    game::SuspendEffectWorker(kSystem);
    game::DestroyEffectSystem(kSystem);
    EffectTest::TearDown();
  }

  static uint32_t CounterAddress() {
    return game::EffectWorkerStateAddress() + offsetof(game::EffectWorkerState, frameCounter);
  }
  // Read anew on each call, because a second create frees the buffers of the first and an address
  // kept from before would be stale.
  uint32_t RequestBufferA() const { return game::EffectWorker()->requestBufferA; }

  // Resumes the worker and completes its two opening hand-shakes; returns
  // with the worker waiting for its first race frame (counter 0).
  void StartRunning() {
    // A suspend's last signals may be left in the counter: cleared while no
    // worker runs, so that the hand-shakes below go step by step.
    ASSERT_EQ(State(), game::kEffectWorkerStopped);
    game::StoreSharedWord(CounterAddress(), 0);
    ASSERT_EQ(game::ResumeEffectWorker(kSystem), 1u);
    // The worker adds 1 itself on entering a hand-shake, so state 2 with counter 1 means that it
    // is waiting in the first one.
    AwaitTrue([] { return State() == game::kEffectWorkerRunning && Counter() == 1; });
    game::SignalEffectWorker(kSystem);  // 1 -> 2: the first hand-shake ends, the second adds 1
    // The counter already stood at 2 when the signal returned, so a 1 read here comes from the
    // second hand-shake and not from the first.
    AwaitTrue([] { return Counter() == 1; });
    game::SignalEffectWorker(kSystem);
    AwaitTrue([] { return Counter() == 0; });
  }

  // A kind-15 handler that counts its calls (on the worker thread).
  void CountKind15() {
    SetHandler(15, [this](rex::PPCContext&, uint8_t*) { calls_.fetch_add(1); });
  }
  void Post15() {
    const uint32_t position = 0x40061000;
    PutFloats(position, {1, 2, 3, 1});
    game::PostEffectKind15(RequestBufferA(), position, 0.5f, 2);
  }

  // The worker's stop line: steps, requests, dropped.
  static std::array<int, 3> StopLine(const vk8test::LogCapture& log) {
    // Starts at -1 so that a missing stop line cannot pass for a worker that stopped after 0
    // steps.
    std::array<int, 3> values{-1, -1, -1};
    for (const std::string& line : log.Lines()) {
      // The loop does not stop at a match: if the worker stopped more than once during the
      // capture, the last line's numbers stand.
      const auto at = line.find("[effects] worker stopped after ");
      if (at != std::string::npos) {
        std::sscanf(line.c_str() + at, "[effects] worker stopped after %d steps, %d requests, %d dropped", &values[0],
                    &values[1], &values[2]);
      }
    }
    return values;
  }
  // The suspend's own signals may end the worker's wait before it sees the
  // stop flag: the stop can give one step more than the race frames did.
  static void ExpectSteps(const vk8test::LogCapture& log, int frames) {
    // With 2 frames, 2 or 3 steps pass; a missing stop line gives -1 and fails.
    const int steps = StopLine(log)[0];
    EXPECT_TRUE(steps == frames || steps == frames + 1) << steps << " steps for " << frames << " frames";
  }

  // Atomic because the worker thread adds to it while the test thread polls it. TearDown stops the
  // worker before this member goes away, so the handler's captured pointer stays good.
  std::atomic<int> calls_{0};
};

TEST_F(EffectWorkerTest, CreateBuildsBuffersAndGroupsAndASecondCreateFreesTheFirst) {
  auto s = rex::GuestRef<game::EffectSystem>(kSystem);
  auto w = game::EffectWorker();
  EXPECT_NE(s->groupA, 0u);
  EXPECT_NE(s->workerThread, 0u);
  EXPECT_NE(w->requestBufferA, 0u);
  EXPECT_NE(w->requestBufferB, 0u);
  EXPECT_NE(w->groupC, 0u);
  EXPECT_EQ(w->groupB, 0u) << "group B belongs to the worker";
  EXPECT_EQ(State(), game::kEffectWorkerStopped);
  EXPECT_EQ(rex::GuestRef<game::EffectRequestBuffer>(w->requestBufferA)->owner, kSystem);
  auto& heap = rex::memory::GeneralHeap();
  // Counted after the first create: if the second one kept any old block beside its new ones, both
  // totals would rise.
  const auto blocks = heap.LiveBlocks();
  const auto bytes = heap.BytesInUse();
  game::CreateEffectSystem(kSystem);
  EXPECT_EQ(heap.LiveBlocks(), blocks);
  EXPECT_EQ(heap.BytesInUse(), bytes);
  game::DestroyEffectSystem(kSystem);
  EXPECT_EQ(s->groupA, 0u);
  EXPECT_EQ(s->workerThread, 0u);
  EXPECT_EQ(w->requestBufferA, 0u);
  EXPECT_EQ(w->requestBufferB, 0u);
  EXPECT_EQ(w->groupC, 0u);
  // Less than, not equal to a starting value, since the heap was not counted before SetUp's
  // create.
  EXPECT_LT(heap.LiveBlocks(), blocks);
}

TEST_F(EffectWorkerTest, AWorkerWithoutRaceFramesStaysInItsFirstHandShakeAndTakesNoStep) {
  vk8test::LogCapture log;
  game::StoreSharedWord(CounterAddress(), 0);
  ASSERT_EQ(game::ResumeEffectWorker(kSystem), 1u);
  AwaitTrue([] { return State() == game::kEffectWorkerRunning && Counter() == 1; });
  EXPECT_NE(game::EffectWorker()->groupB, 0u) << "group B is built before the state reads 2";
  // Nobody completes the hand-shake here, so the suspend must itself get the waiting worker out
  // before it can return 1.
  EXPECT_EQ(game::SuspendEffectWorker(kSystem), 1u);
  EXPECT_EQ(State(), game::kEffectWorkerStopped);
  EXPECT_EQ(game::EffectWorker()->groupB, 0u);
  EXPECT_FALSE(game::EffectStopRequested());
  EXPECT_TRUE(log.Contains("[effects] worker stopped after 0 steps, 0 requests, 0 dropped"));
}

TEST_F(EffectWorkerTest, SignalsPiledUpWhileStoppedCompleteTheFirstHandShakeAtOnce) {
  game::StoreSharedWord(CounterAddress(), 0);
  // With no worker to take them the signals simply add up, which gives the 3 checked next.
  for (int i = 0; i < 3; ++i) game::SignalEffectWorker(kSystem);
  ASSERT_EQ(Counter(), 3u);
  ASSERT_EQ(game::ResumeEffectWorker(kSystem), 1u);
  // 3 -> 4 (its own increment) -> 0 -> 1: the second hand-shake waits.
  AwaitTrue([] { return Counter() == 1; });
  EXPECT_EQ(State(), game::kEffectWorkerRunning);
  game::SignalEffectWorker(kSystem);
  AwaitTrue([] { return Counter() == 0; });
}

TEST_F(EffectWorkerTest, EachRaceFrameGivesOneStepThatDispatchesWhatWasPosted) {
  vk8test::LogCapture log;
  CountKind15();
  StartRunning();
  Post15();
  Post15();
  game::SignalEffectWorker(kSystem);
  // The calls are awaited first because the counter returns to 0 when the worker takes the signal,
  // before it has dispatched the requests.
  AwaitTrue([this] { return calls_.load() == 2; });
  AwaitTrue([] { return Counter() == 0; });
  // Since kind 4 is walked first, the third kind-15 call proves that it has been handled too, and
  // the suspend cannot cut it off from the count of 4.
  game::PostEffectKind4(RequestBufferA(), 2, 0x40061000);  // walked before the third kind 15
  Post15();
  game::SignalEffectWorker(kSystem);
  AwaitTrue([this] { return calls_.load() == 3; });
  EXPECT_EQ(game::SuspendEffectWorker(kSystem), 1u);
  ExpectSteps(log, 2);
  EXPECT_EQ(StopLine(log)[1], 4);
  EXPECT_EQ(StopLine(log)[2], 0);
  EXPECT_TRUE(log.Contains("4 requests, 0 dropped; by kind: 4: 1, 15: 3")) << "the line counts the requests by kind";
}

TEST_F(EffectWorkerTest, TwoSignalsBeforeTheWorkerWakesGiveOneStep) {
  vk8test::LogCapture log;
  StartRunning();
  // The worker takes a signal and then waits for module 11's lock, held here.
  const uint32_t module11 = game::ModuleLockAt(game::kModule11LockPosition);
  // Taken while the worker waits for a frame, so that its next step is sure to stop at this lock.
  game::EnterLock(module11);
  game::SignalEffectWorker(kSystem);
  AwaitTrue([] { return Counter() == 0; });
  // Both signals arrive while the worker is held inside its first step. They raise the counter
  // from 0 to 2, and the worker later takes the whole 2 as one frame: three signals, two steps.
  game::SignalEffectWorker(kSystem);
  game::SignalEffectWorker(kSystem);
  game::LeaveLock(module11);
  AwaitTrue([] { return Counter() == 0; });
  EXPECT_EQ(game::SuspendEffectWorker(kSystem), 1u);
  ExpectSteps(log, 2);
}

TEST_F(EffectWorkerTest, ResumeAndSuspendOutsideTheirStatesDoNothing) {
  EXPECT_EQ(game::SuspendEffectWorker(kSystem), 0u) << "state 0";
  const uint32_t state_word = game::EffectWorkerStateAddress() + offsetof(game::EffectWorkerState, stateWord);
  // These states are written by hand with no thread behind them, so a suspend that tried to wait
  // for the worker would not come back.
  for (uint32_t state : {game::kEffectWorkerStarting, game::kEffectWorkerFinishing}) {
    SCOPED_TRACE(state);
    game::StoreSharedWord(state_word, state);
    EXPECT_EQ(game::SuspendEffectWorker(kSystem), 0u);
    EXPECT_EQ(game::ResumeEffectWorker(kSystem), 0u);
    EXPECT_EQ(State(), state);
    EXPECT_FALSE(game::EffectStopRequested());
    // A counter still at 0 shows that the refused suspend sent no signals, and the zero thread
    // handle below that the refused resume made no thread.
    EXPECT_EQ(Counter(), 0u);
    EXPECT_EQ(rex::GuestRef<game::ThreadObject>(rex::GuestRef<game::EffectSystem>(kSystem)->workerThread)->threadHandle,
              0u);
  }
  // StartRunning requires the stopped state, so the hand-written one has to be undone first.
  game::StoreSharedWord(state_word, game::kEffectWorkerStopped);
  StartRunning();
  EXPECT_EQ(game::ResumeEffectWorker(kSystem), 0u) << "state 2";
}

TEST_F(EffectWorkerTest, TwoResumesAtOnceStartOneThread) {
  std::atomic<uint32_t> started{0};
  game::StoreSharedWord(CounterAddress(), 0);
  {
    // Each resume returns 1 if it started the worker and 0 if not, so the sum tells how many
    // starts took place; two threads would give 2.
    GuestThread a([&] { return started.fetch_add(game::ResumeEffectWorker(kSystem)); });
    GuestThread b([&] { return started.fetch_add(game::ResumeEffectWorker(kSystem)); });
  }
  EXPECT_EQ(started.load(), 1u);
  AwaitTrue([] { return State() == game::kEffectWorkerRunning && Counter() == 1; });
  EXPECT_EQ(game::SuspendEffectWorker(kSystem), 1u);
  EXPECT_EQ(State(), game::kEffectWorkerStopped);
}

TEST_F(EffectWorkerTest, AFinishingWorkerKeepsGroupBWhileTheRenderSideIsBusy) {
  // A step's handler tells which host thread the worker is.
  std::atomic<int> worker{0};
  // The id is atomic as it is written on the worker thread and polled here; it stays 0 until the
  // handler has run once.
  SetHandler(15, [&worker](rex::PPCContext&, uint8_t*) { worker = vk8test::HostThreadId(); });
  StartRunning();
  Post15();
  game::SignalEffectWorker(kSystem);
  AwaitTrue([&] { return worker.load() != 0 && Counter() == 0; });
  EXPECT_TRUE(vk8test::HostThreadSleeps(worker)) << "the worker sleeps until the next race frame";
  ASSERT_TRUE(game::EnterEffectDrawing());
  // Starts at 2, which a suspend does not return, so the final check for 1 cannot pass on a value
  // left from the start.
  std::atomic<uint32_t> stopped{2};
  std::atomic<int> suspender{0};
  {
    // The suspend needs a thread of its own: it blocks until the worker has stopped, and the
    // worker waits for this thread to leave its draw. Called from here, it would wait for itself.
    GuestThread suspend([&] {
      suspender = vk8test::HostThreadId();
      stopped = game::SuspendEffectWorker(kSystem);
      return 0u;
    });
    AwaitTrue([] { return State() == game::kEffectWorkerFinishing; });
    // The render side stays in its draw well past the few steps the worker
    // and the suspend would need to finish: group B must outlast it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(State(), game::kEffectWorkerFinishing);
    EXPECT_NE(game::EffectWorker()->groupB, 0u);
    EXPECT_TRUE(vk8test::HostThreadSleeps(worker)) << "the worker sleeps until the render side leaves";
    EXPECT_TRUE(vk8test::HostThreadSleeps(suspender)) << "the suspend sleeps until the worker has stopped";
    EXPECT_EQ(game::SuspendEffectWorker(kSystem), 0u) << "state 3";
    EXPECT_EQ(game::ResumeEffectWorker(kSystem), 0u) << "state 3";
    // A refused entry must not count as a draw: the single leave below has to be enough to let the
    // worker finish.
    EXPECT_FALSE(game::EnterEffectDrawing()) << "the render side draws only while the state reads 2";
    EXPECT_EQ(State(), game::kEffectWorkerFinishing);
    EXPECT_NE(game::EffectWorker()->groupB, 0u);
    // Must come before the block ends, as the suspending thread cannot finish until the render
    // side has left.
    game::LeaveEffectDrawing();
  }
  EXPECT_EQ(stopped.load(), 1u);
  EXPECT_EQ(State(), game::kEffectWorkerStopped);
  EXPECT_EQ(game::EffectWorker()->groupB, 0u);
  // A new start builds a new group B.
  StartRunning();
  EXPECT_NE(game::EffectWorker()->groupB, 0u);
}

TEST_F(EffectWorkerTest, DestroyStopsAWorkerThatIsStillRunning) {
  vk8test::LogCapture log;
  StartRunning();
  game::DestroyEffectSystem(kSystem);
  EXPECT_EQ(State(), game::kEffectWorkerStopped);
  EXPECT_EQ(game::EffectWorker()->groupB, 0u);
  EXPECT_TRUE(log.Contains("DestroyEffectSystem: the worker is still running (state 2); stopping it first"));
}

TEST_F(EffectWorkerTest, AFailedStartLeavesTheStateStoppedForTheNextTry) {
  vk8test::LogCapture log;
  auto thread = rex::GuestRef<game::EffectSystem>(kSystem)->workerThread;
  const uint32_t table = 0x40062000;
  // The whole class table is copied so that just the start slot can be replaced and the thread
  // object's other calls work as before. Slots are 4 bytes, big-endian.
  for (uint32_t i = 0; i < game::kThreadObjectSlotCount; ++i) {
    WriteBE<uint32_t>(table + 4 * i, ReadBE<uint32_t>(game::ThreadObjectClassTable() + 4 * i));
  }
  WriteBE<uint32_t>(table + 4 * game::kThreadObjectStartSlot,
                    fakes_.AddAnywhere([](rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 1; }));
  rex::GuestRef<game::ThreadObject>(thread)->classTable = table;
  EXPECT_EQ(game::ResumeEffectWorker(kSystem), 0u);
  EXPECT_EQ(State(), game::kEffectWorkerStopped);
  EXPECT_TRUE(log.Contains("the effect worker thread could not be started"));
  // The same thread object gets its real table back, so the start below also shows that the failed
  // try left the object usable.
  rex::GuestRef<game::ThreadObject>(thread)->classTable = game::ThreadObjectClassTable();
  StartRunning();
}

}  // namespace
