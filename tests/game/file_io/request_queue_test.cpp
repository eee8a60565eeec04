/*
 * Drives the request queue and its worker thread: order of running, ids, completion, record reuse,
 * and stopping and starting the layer. A test queues requests, often with the worker held so that
 * several wait together, then releases it and compares what the recorder routine or the result
 * words received. Each request takes a record from a fixed pool and gives it back only after its
 * completion, so a test that counts free records or path buffers first waits for the worker to be
 * idle. The queue, the pool and the device watch live in the layer's globals and are shared by all
 * tests here.
 */
#include <algorithm>
#include <functional>
#include <thread>

#include "console/files.h"
#include "console/handles.h"
#include "console/status.h"
#include "file_io_test.h"
#include "game/support/guest.h"
#include "rex/memory/guest_heap.h"

namespace {

using namespace game;
using namespace file_io_test;

using RequestQueue = FileIoTest;

GuestRef<FileLayerGlobals> Globals() { return GuestRef<FileLayerGlobals>(kFileLayerGlobals); }

// Compared with kRequestPoolSize to show that no record leaked. The worker frees a record after
// completing it, so a count taken straight after a completion may be one short.
uint32_t FreeRecords() {
  return uint32_t(std::count_if(std::begin(Globals()->requestPool), std::end(Globals()->requestPool),
                                [](const FileRequest& r) { return r.type == kIoRequestFree; }));
}

TEST_F(RequestQueue, RequestsRunByPriorityThenInArrivalOrder) {
  // Without the hold, the worker would start on the first request before the more urgent ones
  // arrive.
  HoldWorker();
  const uint32_t recorder = Recorder();
  // Lower numbers run first, and the repeated 5 and 3 test arrival order. The expected run is -2,
  // 3, 3, 4, 5, 5, 254.
  const int32_t priorities[] = {5, 3, 5, -2, 4, 3, 254};
  std::vector<std::pair<int32_t, int32_t>> queued;  // priority, id
  for (int32_t priority : priorities) queued.emplace_back(priority, Queue(kIoRequestNoOp, priority, recorder, 0));
  ReleaseWorker();
  vk8test::AwaitTrue([&] { return Completions().size() == std::size(priorities); });

  // The comparison looks at the priority alone; a stable sort then keeps equal priorities in the
  // order they were queued.
  std::stable_sort(queued.begin(), queued.end(), [](auto& a, auto& b) { return a.first < b.first; });
  const auto completions = Completions();
  for (std::size_t i = 0; i < queued.size(); ++i) EXPECT_EQ(completions[i].id, queued[i].second) << i;
}

TEST_F(RequestQueue, APriorityOf255IsRefusedAndItsRecordFreed) {
  const uint32_t recorder = Recorder();
  EXPECT_EQ(Queue(kIoRequestNoOp, kQueueTailPriority, recorder, 0), -1);
  EXPECT_EQ(Queue(kIoRequestNoOp, 300, recorder, 0), -1);
  EXPECT_EQ(FreeRecords(), kRequestPoolSize);
  const uint32_t word = ResultWord();
  // One below the refused value is still accepted, which fixes the limit exactly.
  EXPECT_EQ(AwaitResult(Queue(kIoRequestNoOp, 254, 0, word), word), 0);
  EXPECT_TRUE(Completions().empty()) << "a refused request is never completed";
}

TEST_F(RequestQueue, IdsStartAgainAtOneAfterTheLargest) {
  // The counter holds the last id given out. Holding the worker takes one more id, and the next
  // must be 1, since valid ids are above zero.
  Globals()->queue.idCounter = 0x7FFFFFFE;
  HoldWorker();
  EXPECT_EQ(Queue(kIoRequestNoOp, 5, 0, 0), 1) << "the held request took 0x7FFFFFFF";
  EXPECT_EQ(Queue(kIoRequestNoOp, 5, 0, 0), 2);
}

// A completion routine takes precedence over the result word. The word receives the status only
// when there is no routine, and with neither the status goes nowhere.
TEST_F(RequestQueue, CompletionGoesToTheRoutineOrTheResultWord) {
  struct Case {
    uint8_t type;  // a size request without a file fails; a no-op succeeds
    bool routine;
    bool word;
    int32_t status;
  };
  const Case cases[] = {
      {kIoRequestSize, true, false, kIoBadArgument},
      {kIoRequestNoOp, true, true, 0},
      {kIoRequestSize, false, true, kIoBadArgument},
      {kIoRequestNoOp, false, true, 0},
      {kIoRequestSize, false, false, kIoBadArgument},
  };
  for (const Case& c : cases) {
    const uint32_t word = ResultWord();
    const std::size_t before = Completions().size();
    const int32_t id = Queue(c.type, 5, c.routine ? Recorder() : 0, c.word ? word : 0);
    ASSERT_GT(id, 0);
    // Waits on the id because two of the outcomes, a routine and neither target, leave the result
    // word untouched.
    vk8test::AwaitTrue([&] { return IsIoRequestPending(id) == 0; });
    const auto completions = Completions();
    if (c.routine) {
      ASSERT_EQ(completions.size(), before + 1);
      EXPECT_EQ(completions.back().id, id);
      EXPECT_EQ(completions.back().status, c.status);
      EXPECT_EQ(completions.back().user, c.word ? word : 0u);
      EXPECT_EQ(ReadBE<int32_t>(word), 0x5A5A5A5A) << "with a routine the user word is only passed on";
    } else {
      // 0x5A5A5A5A is what the word held beforehand, so finding it again means that nothing was
      // written.
      EXPECT_EQ(ReadBE<int32_t>(word), c.word ? c.status : 0x5A5A5A5A);
    }
  }
  // The worker frees each record right after its completion.
  AwaitWorkerIdle();
  EXPECT_EQ(FreeRecords(), kRequestPoolSize);
}

TEST_F(RequestQueue, ARequestIsPendingUntilItsCompletionHasReturned) {
  // Set on the worker's thread and read on the test's, hence atomic; -1 means that the routine has
  // not run yet.
  std::atomic<int32_t> inside{-1};
  const uint32_t routine = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    // The first argument is the id of the request being completed, which must still count as
    // pending here.
    inside = IsIoRequestPending(ctx.r3.s32);
    ctx.r3.u64 = 0;
  });
  const int32_t id = Queue(kIoRequestNoOp, 5, routine, 0);
  vk8test::AwaitTrue([&] { return inside.load() != -1; });
  EXPECT_EQ(inside.load(), 1);
  vk8test::AwaitTrue([&] { return IsIoRequestPending(id) == 0; });
  EXPECT_EQ(IsIoRequestPending(0), 0);
  EXPECT_EQ(IsIoRequestPending(-3), 0);
}

// The routine's return value matters only after a failure: 1 runs the handler again and leads to a
// second completion, 0 accepts the status.
TEST_F(RequestQueue, ACompletionAnsweringOneRunsAFailedRequestAgain) {
  std::atomic<int> calls{0};
  std::vector<int32_t> statuses(3);
  const uint32_t routine = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    const int call = calls++;
    statuses[call] = ctx.r4.s32;
    ctx.r3.u64 = call == 0 ? 1 : 0;  // again once, then accept
  });
  AwaitDone(Queue(kIoRequestSize, 5, routine, 0));
  EXPECT_EQ(calls.load(), 2);
  EXPECT_EQ(statuses[0], kIoBadArgument);
  EXPECT_EQ(statuses[1], kIoBadArgument) << "the handler ran again";

  // Starting the count again makes the routine answer 1 to the no-op too, so a single call shows
  // that this answer was ignored.
  calls = 0;
  AwaitDone(Queue(kIoRequestNoOp, 5, routine, 0));
  EXPECT_EQ(calls.load(), 1) << "a success is not run again whatever the answer";
}

TEST_F(RequestQueue, WakeUpsAreNotLost) {
  // Each request is queued while the worker may be on its way to sleep.
  for (int i = 0; i < 300; ++i) {
    // Waiting for each result empties the queue before the next round, giving the worker a chance
    // to go to sleep every time. A lost wake-up would leave the request unanswered.
    const uint32_t word = ResultWord();
    ASSERT_EQ(AwaitResult(Queue(kIoRequestNoOp, 5, 0, word), word), 0) << i;
  }
}

TEST_F(RequestQueue, AFullPoolMakesTheBuilderGiveUp) {
  HoldWorker();
  // Counts from 1 because the request that holds the worker already occupies one record.
  for (uint32_t i = 1; i < kRequestPoolSize; ++i) ASSERT_GT(Queue(kIoRequestNoOp, 5, 0, 0), 0) << i;
  MakeFile("f.bin", 10);
  // A direct open needs no request record, so it works with the pool full and the worker held.
  const int32_t file = OpenFile(Text("game:\\f.bin"), kIoAccessRead, 3, 5, 0);
  EXPECT_EQ(SeekFileAsync(file, 0, kSeekFromStart, 0, 0), kIoNoFreeRequest) << "after about two seconds";
  ReleaseWorker();
  const uint32_t word = ResultWord();
  EXPECT_EQ(AwaitResult(SeekFileAsync(file, 4, kSeekFromStart, 0, word), word), 4) << "records come back";
}

TEST_F(RequestQueue, PathRequestsKeepACopyOfTheirText) {
  MakeFile("a.bin", 10);
  HoldWorker();
  const uint32_t path = Text("game:\\a.bin");
  const uint32_t word = ResultWord();
  const int32_t id = OpenFileRequest(path, kIoAccessRead, 3, 5, 0, Recorder(), word);
  // Changes the caller's text while the request waits. No x.bin exists, so an open that read this
  // text now would fail.
  WriteString(path, "game:\\x.bin");
  ReleaseWorker();
  AwaitDone(id);
  EXPECT_GT(Completions().back().status, 0) << "the open used the text as it was";
  AwaitWorkerIdle();
  ExpectPathBuffersFree();
}

TEST_F(RequestQueue, FreeingARecordReturnsWhatItHolds) {
  // Which parameters own a path buffer depends on the request type. Freeing must return exactly
  // those, as a read's third parameter, for example, is not the record's to give back.
  struct Case {
    uint8_t type;
    std::vector<int> taken;     // parameters (1-6) holding path buffers
    std::vector<int> returned;  // those that come back
  };
  const Case cases[] = {
      {kIoRequestOpen, {3}, {3}},
      {kIoRequestFindFirst, {3}, {3}},
      {20, {3}, {3}},
      {24, {4, 5}, {4, 5}},
      {27, {3, 4}, {3, 4}},
      {kIoRequestRead, {3}, {}},
      {kIoRequestFindNext, {3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    const uint32_t request = AllocIoRequest(c.type);
    auto record = GuestRef<FileRequest>(request);
    // Lets the cases name parameters by number; parameter p is at index p - 1.
    rex::be<uint32_t>* params[] = {&record->param1, &record->param2, &record->param3,
                                   &record->param4, &record->param5, &record->param6};
    for (int p : c.taken) *params[p - 1] = TakePathBuffer();
    FreeIoRequest(request);
    EXPECT_EQ(record->type, kIoRequestFree);
    for (int p : c.taken) {
      const bool back = std::find(c.returned.begin(), c.returned.end(), p) != c.returned.end();
      // A returned buffer also leaves its parameter at zero, while one that was not returned keeps
      // its address.
      EXPECT_EQ(*params[p - 1] == 0u, back) << "param" << p;
      // Buffers the record did not own are given back here, so that the check below finds them all
      // free.
      if (!back) ReturnPathBuffer(*params[p - 1]);
    }
    ExpectPathBuffersFree();
  }

  // A tree step closes the searches of every level up to its depth.
  MakeFile("d/x.bin", 1);
  const uint32_t request = AllocIoRequest(kIoRequestDeleteTree);
  auto record = GuestRef<FileRequest>(request);
  record->param3 = TakePathBuffer();
  record->param1 = TakePathBuffer();
  // Depth 1 covers levels 0 and 1. The first parameter's buffer has one search handle per level: a
  // real one for level 0, and 0xFFFFFFFF for level 1, where none is open.
  record->progress = 1;
  Claim(kRecords, sizeof(console::FindData));
  const uint32_t search = console::FindFirstFile(Text("game:\\d\\*"), kRecords);
  ASSERT_NE(search, console::kInvalidHandleValue);
  Store<uint32_t>(record->param1, search);
  Store<uint32_t>(record->param1 + 4, 0xFFFFFFFF);
  FreeIoRequest(request);
  EXPECT_EQ(console::CloseHandle(search), 0u) << "already closed";
  ExpectPathBuffersFree();
}

TEST_F(RequestQueue, ADisconnectedDeviceReportsTheWatchedDevicesRemovalOnce) {
  auto watch = GuestRef<DeviceWatch>(kDeviceWatch);
  EXPECT_EQ(watch->listenerCreated, 1u);
  EXPECT_NE(watch->listener, 0u);
  watch->watchedDevice = 1;  // the update device
  watch->armedCount = 1;
  watch->removalCallback = Recorder();
  watch->removalUser = 0x77;
  // The first path is on a device that is not watched, the second sets off the callback, and the
  // third finds the watch already disarmed.
  const uint32_t paths[] = {Text("game:\\f.bin"), Text("update:\\f.bin"), Text("update:\\f.bin")};
  for (uint32_t path : paths) {
    // Armed anew for each open, as each one uses up a failure.
    console::FailFileCall(console::FileCall::kCreateFile, console::kErrorDeviceNotConnected);
    EXPECT_EQ(OpenFile(path, kIoAccessRead, 3, 5, 0), IoSystemError(console::kErrorDeviceNotConnected));
  }
  const auto calls = Completions();
  ASSERT_EQ(calls.size(), 1u) << "only the watched device, and only once";
  EXPECT_EQ(calls[0].id, 1) << "the device";
  EXPECT_EQ(calls[0].status, 0x77) << "the removal user word";
  EXPECT_EQ(watch->armedCount, -1);
  watch->removalCallback = 0;  // the watch outlives the test's routines
}

// ---- state ----------------------------------------------------------------------------

TEST_F(RequestQueue, EveryCheckingOperationAnswersTheLayersState) {
  MakeFile("f.bin", 10);
  const int32_t file = OpenFile(Text("game:\\f.bin"), kIoAccessRead, 3, 5, 0);
  ASSERT_GT(file, 0);
  const uint32_t path = Text("game:\\f.bin");
  const uint32_t callback = Recorder();
  const uint32_t info = kRecords;
  Claim(info, sizeof(FileInfoRecord));
  // Each call would otherwise do real work or give its own error, so one shared answer shows that
  // the layer's state is checked first.
  const std::function<int32_t()> operations[] = {
      [&] { return OpenFile(path, kIoAccessRead, 3, 5, 0); },
      [&] { return CloseFile(file); },
      [&] { return GetFileSizeNow(file); },
      [&] { return OpenFileRequest(path, kIoAccessRead, 3, 5, 0, callback, 0); },
      [&] { return ReadFileAsync(file, kData, 4, callback, 0); },
      [&] { return WriteFileAsync(file, kData, 4, callback, 0); },
      [&] { return SeekFileAsync(file, 0, 0, callback, 0); },
      [&] { return CloseFileAsync(file, callback, 0); },
      [&] { return GetFileSizeAsync(file, callback, 0); },
      [&] { return FindFirstFileAsync(path, info, callback, 0); },
      [&] { return GetFileInfo(path, info); },
      [&] { return CreateDirectoryAtPath(Text("game:\\d")); },
      [&] { return IsIoRequestPending(1); },
  };
  StopFileIo();
  for (const auto& operation : operations) EXPECT_EQ(operation(), kIoStopped);
  StopFileIo();  // a second stop does nothing

  // The start itself returns the system error, while later operations answer kIoStartFailed until
  // a start succeeds.
  rex::memory::StackHeap().FailNextAllocationsForTesting(1);
  EXPECT_EQ(StartFileIo(), int32_t(console::kErrorNotEnoughMemory)) << "the worker's stack";
  EXPECT_EQ(FileLayerState(), kIoStartFailed);
  for (const auto& operation : operations) EXPECT_EQ(operation(), kIoStartFailed);
  EXPECT_TRUE(Completions().empty());

  EXPECT_EQ(StartFileIo(), 0) << "a later start tries again";
  EXPECT_EQ(StartFileIo(), 0) << "and a start of a running layer does nothing";
  EXPECT_EQ(OpenFile(path, kIoAccessRead, 3, 5, 0), 1) << "the open-file table is new";
}

TEST_F(RequestQueue, StopRunsWhatIsQueuedBeforeItAndDropsTheRest) {
  HoldWorker();
  const uint32_t recorder = Recorder();
  Queue(kIoRequestNoOp, 5, recorder, 1);
  const int32_t last = Queue(kIoRequestNoOp, 9, recorder, 2);
  // Stopping waits for the worker, which is still held, so it needs a thread of its own.
  std::thread stopper([] { StopFileIo(); });
  // The quit request takes the next id.
  vk8test::AwaitTrue([&] { return IsIoRequestPending(last + 1) == 1; });
  // Releasing before the quit request is queued could let the priority-9 request run first. Once
  // queued, the quit runs after priority 5 and ahead of 9.
  ReleaseWorker();
  stopper.join();
  const auto completions = Completions();
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].user, 1u) << "the priority-9 request never ran";
  EXPECT_EQ(FileLayerState(), kIoStopped);
  // Dropped requests give their records back too, although they are never completed.
  EXPECT_EQ(FreeRecords(), kRequestPoolSize);
}

}  // namespace
