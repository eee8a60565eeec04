// The server callbacks and the per-frame service of the movie handles: which
// callback services the handles, the suspension and the hooks, the handles
// left out, the status steps (start through the outputs, the file's open,
// the end of the sound, the failures), the deferred stop, and two service
// runs on two threads with an interface operation waiting on a third.
#include "game/movie_stream/stream_service.h"

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/media_platform/server_callbacks.h"
#include "game/movie/movie_handle.h"
#include "game/movie/movie_service_steps.h"
#include "game/movie/movie_stages.h"
#include "game/movie/video_decode_context.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_sound/file_queues.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_stream/reader_glue.h"
#include "stream_test.h"

namespace {

using namespace streamtest;
using movie_test::kParams;

class StreamService : public StreamLayer {
 protected:
  void SetUp() override {
    StreamLayer::SetUp();
    StartLibrary();
    GameParams();
    GiveWorkMemory(0);
    handle_ = MovieCreateHandle(kParams);
    ASSERT_NE(handle_, 0u);
    stream_ = H().streamObject;
    // Recording stage handlers in place of the library's.
    const uint32_t list = StageList({0, 1, 2, 6});
    for (int32_t k : {0, 1, 2, 6}) StageOf(stream_, k).handlerTable = Load<uint32_t>(list + 4 * uint32_t(k));
    StreamAt(stream_).pendingWork = 0;
    for (const uint32_t hook : {0u, 1u, 2u}) {
      hooks_[hook] = fakes_.AddAnywhere([this, hook](rex::PPCContext& ctx, uint8_t*) {
        hook_calls_.push_back(int(hook));
        ctx.r3.u64 = 0;
      });
    }
    MovieContext()->preServiceHook = hooks_[0];
    MovieContext()->postServiceHook = hooks_[1];
    MovieContext()->idleServiceHook = hooks_[2];
  }
  void TearDown() override {
    MovieLibFinalize();
    StreamLayer::TearDown();
  }
  MovieHandle& H() { return HandleAt(handle_); }
  // Slot 2 (the step) of a stage runs `body`.
  void Handler(int32_t stage, std::function<void()> body) {
    const uint32_t table = StageOf(stream_, stage).handlerTable;
    Store<uint32_t>(table + 4 * kStageSlotStep, fakes_.AddAnywhere([body](rex::PPCContext& ctx, uint8_t*) {
      body();
      ctx.r3.u64 = 0;
    }));
  }
  // Work for the stream step: it clears pendingWork when it runs.
  void GiveWork() { StreamAt(stream_).pendingWork = 1; }
  bool Serviced() const { return StreamAt(stream_).pendingWork == 0; }

  uint32_t handle_ = 0;
  uint32_t stream_ = 0;
  uint32_t hooks_[3] = {};
  std::vector<int> hook_calls_;
};

TEST_F(StreamService, TheServiceModeChoosesTheCallbackThatServices) {
  for (const int32_t mode : {1, 0, 2}) {
    MovieContext()->serviceMode = mode;
    GiveWork();
    EXPECT_EQ(DecodeServerCallback(0), 0) << mode;
    EXPECT_EQ(Serviced(), mode != 1) << mode;
    GiveWork();
    ControlServerCallback(0);
    EXPECT_EQ(Serviced(), mode == 1) << mode;
  }
  // The deferred stops run in the control callback in either mode.
  for (const int32_t mode : {1, 0}) {
    MovieContext()->serviceMode = mode;
    H().status = 2;
    H().supplyEnded = 1;
    ControlServerCallback(0);
    EXPECT_EQ(H().status, 0) << mode << ": stopped";
    H().supplyEnded = 0;
  }
  EXPECT_EQ(Streams()->servicedHandle, handle_);
  // The idle callback counts display ticks.
  const int32_t ticks = Streams()->tickRecord[0];
  IdleServerCallback(0);
  IdleServerCallback(0);
  EXPECT_EQ(Streams()->tickRecord[0], ticks + 2);
  EXPECT_EQ(Streams()->idleCounter, 2);
}

TEST_F(StreamService, ASuspendedServiceRunsOnlyItsHooks) {
  SetServiceSuspended(1);
  GiveWork();
  EXPECT_EQ(RunStreamService(), 0);
  EXPECT_FALSE(Serviced());
  EXPECT_EQ(hook_calls_, (std::vector<int>{0, 1, 2}));
  // With a hold set, the idle hook waits too.
  hook_calls_.clear();
  SetServiceHold(0, 1);
  EXPECT_EQ(RunStreamService(), 0);
  EXPECT_EQ(hook_calls_, (std::vector<int>{0, 1}));
  EXPECT_FALSE(Serviced()) << "a hold keeps the handles unserviced as well";
  SetServiceHold(0, 0);
  SetServiceSuspended(0);
  // Running: a handle with work left reports it, and the idle hook waits.
  hook_calls_.clear();
  StreamAt(stream_).streamState = 2;
  Handler(2, [this] { StreamAt(stream_).pendingWork = 1; });
  EXPECT_EQ(RunStreamService(), 1);
  EXPECT_EQ(hook_calls_, (std::vector<int>{0, 1}));
  // A run in progress elsewhere: this one does nothing at all.
  hook_calls_.clear();
  MovieContext()->serviceBusy = 1;
  EXPECT_EQ(RunStreamService(), 0);
  EXPECT_TRUE(hook_calls_.empty());
}

TEST_F(StreamService, HandlesLeftOutOfTheService) {
  struct Case {
    const char* what;
    int32_t state;
    int32_t in_service;
    int32_t stop_pending;
  };
  for (const Case& c : {Case{"not open", 0, 0, 0}, Case{"in service", 1, 1, 0}, Case{"stop pending", 1, 0, 1}}) {
    H().state = c.state;
    SetHandleInService(handle_, c.in_service);
    H().supplyEnded = c.stop_pending;
    GiveWork();
    EXPECT_EQ(ServiceHandleLocked(handle_), 0) << c.what;
    EXPECT_FALSE(Serviced()) << c.what;
  }
  H().state = 1;
  SetHandleInService(handle_, 0);
  H().supplyEnded = 0;
  log_.Clear();
  EXPECT_EQ(ServiceHandleIfReady(0), 0);
  EXPECT_EQ(DebugLinesContaining("no handle"), 1);
}

// The status step by status: 0 gets none, 3 and 4 only the failure check, 1
// and 2 theirs.
TEST_F(StreamService, TheStatusStepFollowsTheStatus) {
  H().status = 0;
  GiveWork();
  EXPECT_EQ(ServiceHandle(handle_), 0);
  EXPECT_TRUE(Serviced());
  EXPECT_EQ(H().statusStepRan, 0);
  EXPECT_EQ(GetHandleInService(handle_), 0);
  // Status 3 with a failed reader becomes 4; 4 stays 4 without a failure.
  GuestRef<FileReader>(H().readerOutput)->status = 4;
  H().status = 3;
  ServiceHandle(handle_);
  EXPECT_EQ(H().statusStepRan, 1);
  EXPECT_EQ(H().status, 4);
  GuestRef<FileReader>(H().readerOutput)->status = 1;
  ServiceHandle(handle_);
  EXPECT_EQ(H().status, 4);
  // A failed sound player (its file queue) fails the handle too.
  H().status = 2;
  GuestRef<FileQueue>(H().fileReader)->state = 3;
  ServiceHandle(handle_);
  EXPECT_EQ(H().status, 4);
  GuestRef<FileQueue>(H().fileReader)->state = 0;

  // Status 1 with a stream in standby that is asked to play: the stream step
  // starts it, and the status becomes 2 in the same step.
  H().status = 1;
  StreamHandle& s = StreamAt(stream_);
  s.streamState = 3;
  s.requestedState = 4;
  GiveWork();
  EXPECT_EQ(ServiceHandle(handle_), 0);
  EXPECT_EQ(s.streamState, 4);
  EXPECT_EQ(H().status, 2);
  // Status 1 with a stream in standby: the start step asks it to play, and
  // with the play option flag option 49 is set.
  H().status = 1;
  s.streamState = 3;
  s.requestedState = 3;
  H().outputStart[0] = 1;
  SetHandleSlotWord(stream_, 49, 0);
  ServiceHandle(handle_);
  EXPECT_EQ(s.requestedState, 4);
  EXPECT_EQ(s.pendingWork, 1);
  EXPECT_EQ(GetHandleSlotWord(stream_, 49), 1);
  EXPECT_EQ(H().status, 1) << "not playing yet";
  EXPECT_EQ(ServiceHandle(handle_), 0);
  EXPECT_EQ(H().status, 2);
}

TEST_F(StreamService, ThePlayingStepEndsTheSoundAndFinishes) {
  H().status = 2;
  StreamHandle& s = StreamAt(stream_);
  s.streamState = 4;
  // The sound player still has a file queued: the end waits.
  H().outputStart[1] = 1;
  GuestRef<FileQueue>(H().fileReader)->count = 1;
  ServicePlayingHandle(handle_);
  EXPECT_EQ(H().outputStart[1], 1);
  EXPECT_EQ(GetTrackCompleted(stream_, 0), 0);
  // Once no file is left, the source is complete.
  GuestRef<FileQueue>(H().fileReader)->count = 0;
  ServicePlayingHandle(handle_);
  EXPECT_EQ(H().outputStart[1], 0);
  EXPECT_EQ(GetTrackCompleted(stream_, 0), 1);
  EXPECT_EQ(H().status, 2);
  // A finished stream ends the handle, unless a stop is pending.
  s.streamState = 6;
  H().supplyEnded = 1;
  ServicePlayingHandle(handle_);
  EXPECT_EQ(H().status, 2);
  H().supplyEnded = 0;
  ServicePlayingHandle(handle_);
  EXPECT_EQ(H().status, 3);
  // The end step: a reader that read its whole file completes the source.
  SetTrackCompleted(stream_, 0, 0);
  s.streamState = 4;
  GuestRef<FileReader>(H().readerOutput)->status = 3;
  H().outputStart[0] = 1;
  ServicePlayingHandle(handle_);
  EXPECT_EQ(GetTrackCompleted(stream_, 0), 0) << "not with the play option flag";
  H().outputStart[0] = 0;
  ServicePlayingHandle(handle_);
  EXPECT_EQ(GetTrackCompleted(stream_, 0), 1);
}

TEST_F(StreamService, TheFileIsOpenedWhenTheReaderIsFree) {
  Claim(kScratch + 0x200, 64);
  rex::WriteGuestString(kScratch + 0x200, "movies/scene_a.mpg");
  H().fileName = kScratch + 0x200;
  H().openArgs[0] = 5;
  H().openArgs[1] = 0;
  H().openArgs[2] = 40;
  H().openRequested = 1;
  H().status = 1;
  FileReader& r = *GuestRef<FileReader>(H().readerOutput);
  // A data source whose class's before-open operation (slot 1) notes the
  // source it was given and the reader's file name at that moment.
  const uint32_t source = kScratch + 0x300, source_class = kScratch + 0x340;
  Claim(source, 4);
  Claim(source_class, 8);
  WriteBE<uint32_t>(source, source_class);
  std::vector<std::pair<uint32_t, uint32_t>> before_open;
  WriteBE<uint32_t>(source_class + 4, fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    before_open.emplace_back(ctx.r3.u32, uint32_t(r.fileName));
  }));
  H().sourceObject = source;
  r.status = 2;
  EXPECT_EQ(OpenHandleStream(handle_), -1);
  ServiceStartingHandle(handle_);
  EXPECT_EQ(H().openRequested, 1) << "the next step tries again";
  EXPECT_EQ(r.fileName, 0u);
  EXPECT_TRUE(before_open.empty()) << "a busy reader opens nothing";
  r.status = 1;
  ServiceStartingHandle(handle_);
  EXPECT_EQ(H().openRequested, 0);
  EXPECT_EQ(before_open, (std::vector<std::pair<uint32_t, uint32_t>>{{source, 0u}}))
      << "the source is told once, before the reader has the file";
  EXPECT_EQ(r.fileName, kScratch + 0x200);
  EXPECT_EQ(r.openArgument, 5);
  EXPECT_EQ(r.sizeSectors, 40);
  EXPECT_EQ(r.status, 2) << "reading";
  EXPECT_EQ(IsReaderSettled(handle_), 0) << "its open is requested";
}

// The library's own stage tables: the read ring's bytes go through the
// demultiplexer stage; once the reader has read the whole file the end
// passes on, and the handle goes from starting through playing to finished.
TEST_F(StreamService, TheLibrarysStagesCarryTheFileToTheEnd) {
  for (int32_t k : {0, 1, 2, 6}) {
    StageOf(stream_, k).handlerTable = Load<uint32_t>(kMovieStageHandlerList + 4 * uint32_t(k));
  }
  const uint32_t ring = H().filePlayer;
  auto put = [&](int32_t bytes) {
    const uint32_t span = kScratch + 0x40;
    TakeRegion(ring, 0, bytes, span);
    ASSERT_EQ(Load<int32_t>(span + 4), bytes);
    // Zero bytes, whatever an earlier test left in the ring's memory.
    for (int32_t i = 0; i < bytes; ++i) Store<uint8_t>(Load<uint32_t>(span) + uint32_t(i), 0);
    PutRegion(ring, 1, span);
  };
  // A frame: the game's poll (which refreshes the clocks) and the service.
  auto serve = [&] {
    MovieLibPoll(0);
    IdleServerCallback(0);
    for (int i = 0; i < 50 && RunStreamService() != 0;) ++i;
  };
  // A start makes the read ring the handle's input source.
  H().inputSource = ring;
  ASSERT_EQ(MovieSetupStreamTable(handle_), 0);
  EXPECT_EQ(TrackOf(stream_, 0).block.input.source.chunkBuffer, ring) << "the read ring is the input track";
  H().status = 1;
  ASSERT_EQ(StartPlayback(stream_), 0);
  put(5000);
  serve();
  EXPECT_EQ(StreamAt(stream_).streamState, 2) << "the first frame prepares";
  // The stream started: the video decoder was primed for the pictures
  // decoded while it prepares.
  ASSERT_NE(VideoDecodeContextOf(stream_), 0u);
  EXPECT_EQ(GuestRef<VideoDecodeContext>(VideoDecodeContextOf(stream_))->decodeLevel, 2);
  EXPECT_EQ(GetTrackBytesConsumed(stream_, 0), 0);
  serve();
  // The bytes start no unit of a system stream: the demultiplexer skips
  // them but keeps the last three (a start code may begin there).
  EXPECT_EQ(GetTrackBytesConsumed(stream_, 0), 4997);
  EXPECT_EQ(GetAvailable(ring, 1), 3);
  EXPECT_EQ(StreamAt(stream_).streamState, 2) << "preparing until the end has passed";
  put(3000);
  serve();
  EXPECT_EQ(GetTrackBytesConsumed(stream_, 0), 7997);
  EXPECT_EQ(H().status, 1);
  // The whole file was read: the end step completes the source, the end
  // reaches the video sink, and playback starts and finishes.
  GuestRef<FileReader>(H().readerOutput)->status = 3;
  H().status = 2;
  serve();
  EXPECT_EQ(StreamAt(stream_).streamState, 6);
  EXPECT_EQ(H().status, 3);

  // The last three bytes start no unit and no more come: the stream ends
  // with them unread, its output tracks ended.
  EXPECT_EQ(GetTrackBytesConsumed(stream_, 0), 7997);
  EXPECT_EQ(GetTrackEndOfData(stream_, 1), 1);
  EXPECT_EQ(StageOf(stream_, 6).endSeen, 1);
  EXPECT_EQ(GetHandleSlotWord(stream_, 5), 0) << "no video came through";
}

// Two service runs on two threads (the control and the decode callback's
// share) and an interface operation holding the server off on a third: the
// handle's stream step never runs twice at once, and every shared word is
// reached under the locks or as a shared word.
TEST_F(StreamService, TwoServiceThreadsNeverServiceOneHandleAtOnce) {
  StreamAt(stream_).streamState = 2;
  GiveWork();
  std::atomic<int> inside{0};
  std::atomic<int> steps{0};
  std::atomic<bool> overlap{false};
  Handler(1, [&] {
    if (inside.fetch_add(1) != 0) overlap = true;
    StreamAt(stream_).pendingWork = 1;
    steps.fetch_add(1);
    inside.fetch_sub(1);
  });
  std::atomic<bool> stop{false};
  auto service = [&](bool control) {
    return [&, control]() -> uint32_t {
      while (!stop.load()) {
        if (control) {
          MovieContext()->serviceMode == 1 ? ControlServerCallback(0) : RunStreamService();
        } else {
          DecodeServerCallback(0);
        }
      }
      return 0;
    };
  };
  MovieContext()->serviceMode = 0;
  // The recording hooks are not for two threads.
  MovieContext()->preServiceHook = 0;
  MovieContext()->postServiceHook = 0;
  MovieContext()->idleServiceHook = 0;
  // The platform's atomic test-and-set and its server lock, as its start
  // installs them.
  MwSetTestAndSetHook(rex::HostRoutineAddress<&MwAtomicTestAndSet>());
  InstallServerLockHooks();
  vk8test::TestClock clock;
  clock.DriveSleeps(true);
  clock.RunFree(true);
  {
    vk8test::GuestThread control(service(true));
    vk8test::GuestThread decode(service(false));
    vk8test::GuestThread idle([&]() -> uint32_t {
      while (!stop.load()) IdleServerCallback(0);
      return 0;
    });
    vk8test::AwaitTrue([&] { return steps.load() >= 200; });
    // The interface waits whole frames while a step runs (the test clock's
    // frames pass at once).
    for (int i = 0; i < 50; ++i) SyncHandleService(handle_);
    stop = true;
  }
  EXPECT_FALSE(overlap.load());
  EXPECT_GE(steps.load(), 200);
  EXPECT_EQ(GetHandleInService(handle_), 0);
  EXPECT_EQ(GetServiceHold(), 0);
}

}  // namespace
