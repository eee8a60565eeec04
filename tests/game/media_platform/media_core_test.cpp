// The media core: entry modes, nested starts, failed starts, stopping the
// workers, the tick wait, the message channel, and the real workers running
// their server groups on a test clock.
#include "game/media_platform/media_core.h"

#include <string>
#include <thread>

#include "console/threads.h"
#include "game/media_platform/server_callbacks.h"
#include "game/media_platform/voice_layer.h"
#include "game/media_platform/voice_outputs.h"
#include "media_test.h"

namespace media_test {
namespace {

using namespace game;

class MediaCore : public MediaTest {
 protected:
  MediaCore() { clock_.DriveSleeps(true); }
  void TearDown() override {
    // Workers a failed check left running end on a clock that runs free.
    clock_.RunFree(true);
    MwStopWorkerThreads();
    MediaTest::TearDown();
  }
  // The game's settings in guest memory.
  uint32_t GameSettings() {
    for (uint32_t i = 0; i < 6; ++i) WriteBE<int32_t>(kWords + 4 * i, kMwGameWorkerSettings[i]);
    return kWords;
  }
  uint32_t Handle(uint32_t worker) { return MwCore()->workers[worker].handle; }
  // Finalises with the workers' sleeps ending at once.
  int32_t FinalizeEntry() {
    clock_.RunFree(true);
    const int32_t result = MwFinalizeEntry();
    clock_.RunFree(false);
    return result;
  }

  vk8test::TestClock clock_;
};

TEST_F(MediaCore, EntryModesMakeWorkersOnlyWithModes0And2) {
  struct Case {
    int32_t mode;
    int32_t result;
    uint32_t workers;
    int32_t server_mode;
    int32_t finalize_result;
  };
  const Case cases[] = {{1, 1, 0, 1, 1}, {3, 0, 0, 2, 0}, {7, 0, 0, 2, 0}, {0, 1, 3, 2, 1}, {2, 1, 3, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(MwInitializeEntry(c.mode, GameSettings()), c.result);
    EXPECT_EQ(MwRunningWorkerCount(), c.workers);
    EXPECT_EQ(MwServer()->serverMode, c.server_mode);
    EXPECT_EQ(MwIsInitialized(), c.workers > 0 ? 1 : 0);
    EXPECT_EQ(FinalizeEntry(), c.finalize_result);
    EXPECT_EQ(MwRunningWorkerCount(), 0u);
    EXPECT_EQ(MwServer()->serverMode, kServerModeFinalized);
    EXPECT_EQ(MwIsInitialized(), 0);
  }
}

TEST_F(MediaCore, WorkersTakeTheSettingsOrTheDefaults) {
  struct Case {
    bool game_settings;
    const int32_t* words;
  };
  for (const Case& c : {Case{true, kMwGameWorkerSettings}, Case{false, kMwDefaultWorkerSettings}}) {
    MwInitialize(c.game_settings ? GameSettings() : 0);
    const be<int32_t>* copied = &MwCore()->settings.tickPriority;
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(copied[i], c.words[i]) << i;
    for (uint32_t w = 0; w < kMwWorkerCount; ++w) {
      EXPECT_EQ(console::GetThreadPriority(Handle(w)), c.words[w]) << w;
      EXPECT_NE(MwCore()->workers[w].threadId, 0u);
    }
    // The tick worker's hook and the server lock's hooks are installed.
    EXPECT_EQ(MwServer()->testAndSetHook, rex::HostRoutineAddress<&MwAtomicTestAndSet>());
    EXPECT_NE(MwServer()->enterLockHook, 0u);
    EXPECT_EQ(MwServer()->hostHooks[6].function, rex::HostRoutineAddress<&MwWakeBackgroundWorker>());
    clock_.RunFree(true);
    MwFinalize();
    clock_.RunFree(false);
    EXPECT_EQ(MwServer()->enterLockHook, 0u);
    EXPECT_EQ(MwCore()->coreReferenceCount, 0);
  }
}

TEST_F(MediaCore, ANestedStartOnlyCounts) {
  MwInitialize(0);
  const uint32_t first = Handle(kMwTickWorker);
  MwInitialize(0);
  EXPECT_EQ(MwCore()->initializationCount, 2);
  EXPECT_EQ(Handle(kMwTickWorker), first);
  clock_.RunFree(true);
  MwFinalize();
  EXPECT_EQ(MwRunningWorkerCount(), 3u);
  MwFinalize();
  EXPECT_EQ(MwRunningWorkerCount(), 0u);
  EXPECT_EQ(MwIsInitialized(), 0);
}

// A worker that cannot be created undoes the start; the handles are cleared
// on the way, so the last finalisation closes nothing again.
TEST_F(MediaCore, AFailedStartStopsTheWorkersMadeAndClearsTheirHandles) {
  const char* names[] = {"tick worker", "second tick worker", "background worker"};
  for (uint32_t failing = 0; failing < kMwWorkerCount; ++failing) {
    SCOPED_TRACE(failing);
    log_.Clear();
    console::FailThreadCall(console::ThreadCall::kCreateThread, 1, failing);
    MwInitialize(0);
    EXPECT_EQ(MediaLinesContaining(std::string(names[failing]) + ": the thread could not be created"), 1);
    EXPECT_EQ(MwRunningWorkerCount(), 0u);
    for (uint32_t w = 0; w < kMwWorkerCount; ++w) EXPECT_EQ(MwCore()->workers[w].threadId, 0u);
    EXPECT_EQ(MwCore()->coreReferenceCount, 0);
    EXPECT_EQ(MwIsInitialized(), 1);  // the count stays raised
    MwFinalize();
    EXPECT_EQ(MwIsInitialized(), 0);
    EXPECT_EQ(MediaLinesContaining("did not stop"), 0);
  }
}

TEST_F(MediaCore, WorkersWhoseWaitsTimeOutCountInTheStopResult) {
  for (int32_t stuck = 1; stuck <= 3; ++stuck) {
    SCOPED_TRACE(stuck);
    log_.Clear();
    MwInitialize(0);
    for (int32_t w = 0; w < stuck; ++w) console::TimeOutWaitsOn(Handle(uint32_t(w)), kMwStopWaits);
    clock_.RunFree(true);
    EXPECT_EQ(MwStopWorkerThreads(), -stuck);
    clock_.RunFree(false);
    EXPECT_EQ(MediaLinesContaining("did not stop"), stuck);
    EXPECT_EQ(MwRunningWorkerCount(), 0u);
    // Nothing is left to close at the finalisation.
    MwFinalize();
    console::ResetThreadCallsForTesting();
  }
}

// The tick wait sleeps the time left to the next 1/60 s boundary in whole
// milliseconds, plus one.
TEST_F(MediaCore, TheTickWaitSleepsToJustAfterTheNextBoundary) {
  const uint64_t per_tick = clock_.Frequency() / 60;
  const uint64_t per_ms = clock_.Frequency() / 1000;
  struct Case {
    uint64_t before_boundary;
    uint64_t sleep_ms;
  };
  const Case cases[] = {{per_ms, 2}, {per_ms / 2, 1}, {per_tick, 17}, {per_ms * 3 + 1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before_boundary);
    const uint64_t now = 1000 * per_tick - c.before_boundary;
    clock_.Set(now);
    vk8test::GuestThread waiter([] {
      MwWaitNextTick();
      return 0u;
    });
    clock_.AwaitSleepers(1);
    const std::vector<uint64_t> targets = clock_.WaitTargets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0] - now, c.sleep_ms * per_ms);
    clock_.AdvanceToNextWake();
    waiter.Join();
  }
  EXPECT_EQ(MwCore()->ticksPerTick, int64_t(per_tick));
  EXPECT_EQ(MwCore()->ticksPerMillisecond, int64_t(per_ms));
}

TEST_F(MediaCore, MessagesKeep127Characters) {
  const std::string long_text(200, 'x');
  MwReportStatus("{}", long_text);
  MwFormatMessage(long_text + "y");
  MwLogMessage("short");
  const std::vector<std::string> lines = MediaLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(127, 'x'));
  EXPECT_EQ(lines[1], std::string(127, 'x'));
  EXPECT_EQ(lines[2], "short");
}

// The background worker runs group 6 when resumed and again at once while a
// callback reports work; the tick workers run groups 2 and 4 each tick, and
// the first resumes the background worker.
TEST_F(MediaCore, WorkersRunTheirGroupsAndTheTickWakesTheBackgroundWorker) {
  std::atomic<int> group2{0}, group4{0}, group6{0};
  RegisterServerCallback(2, Counter(group2), 0, 0);
  RegisterServerCallback(4, Counter(group4), 0, 0);
  RegisterServerCallback(6, Counter(group6, [](int call) { return call < 4 ? 1 : 0; }), 0, 0);
  MwInitializeEntry(0, GameSettings());
  // The start resumes the background worker once: four passes, three of
  // which reported work.
  vk8test::AwaitTrue([&] { return group6 >= 4; });
  EXPECT_EQ(group2, 0);
  for (int tick = 1; tick <= 2; ++tick) {
    clock_.AwaitSleepers(2);
    clock_.AdvanceToNextWake();
    vk8test::AwaitTrue([&] { return group2 >= tick && group4 >= tick && group6 >= 4 + tick; });
    clock_.AwaitSleepers(2);
    EXPECT_EQ(group2, tick);
    EXPECT_EQ(group4, tick);
  }
  EXPECT_EQ(FinalizeEntry(), 1);
}

TEST_F(MediaCore, TheWakeRunsTheBackgroundWorkerUntilItTakesTheRequest) {
  std::atomic<int> group6{0};
  RegisterServerCallback(6, Counter(group6), 0, 0);
  MwInitialize(GameSettings());
  vk8test::AwaitTrue([&] { return group6 >= 1; });
  MwWakeBackgroundWorker();
  EXPECT_EQ(MwCore()->backgroundPriorityRequest, 0);
  EXPECT_EQ(console::GetThreadPriority(Handle(kMwBackgroundWorker)), -15);
  EXPECT_EQ(MediaLinesContaining("not taken"), 0);
  clock_.RunFree(true);
  MwFinalize();
}

TEST_F(MediaCore, TheForwardersStartAndStopTheVoiceLayerOnce) {
  EXPECT_EQ(MwForwardA(), 0);
  const uint32_t lock = VoiceLayer()->engineLock;
  EXPECT_NE(lock, 0u);
  EXPECT_EQ(MwForwardA(), 0);
  EXPECT_EQ(VoiceLayer()->engineLock, lock);
  EXPECT_EQ(VoiceLayer()->voiceUsers, 2);
  // The creation flag is the low byte of the value.
  EXPECT_EQ(MwForwardC(0x101), 0);
  EXPECT_EQ(VoiceLayer()->createFlag, 1);
  EXPECT_EQ(MwForwardC(0), 0);
  EXPECT_EQ(VoiceLayer()->createFlag, 0);
  EXPECT_EQ(MwForwardB(), 0);
  EXPECT_EQ(VoiceLayer()->engineLock, lock);
  EXPECT_EQ(MwForwardB(), 0);
  EXPECT_EQ(VoiceLayer()->engineLock, 0u);
}

TEST_F(MediaCore, ASpeakerLevelRequestNeedsARecordWithAName) {
  CreateMiddlewareLock();
  MwDispatchRequest(0, 0, 1, 100);
  WriteBE<uint32_t>(kWords, 0);
  MwDispatchRequest(kWords, 0, 1, 100);
  EXPECT_EQ(MediaLinesContaining("speaker level: no player record"), 1);
  EXPECT_EQ(MediaLinesContaining("speaker level: the player record has no name"), 1);
  // A named record: the output slot in its fourth word gets the level (a
  // slot without a voice only switches its pan off).
  const uint32_t slot = SoundOutputSlotAddress(3);
  EXPECT_EQ(SlotAt(slot)->levelsSet, 0);
  WriteString(kWords, "player");
  WriteBE<uint32_t>(kWords + 12, slot);
  MwDispatchRequest(kWords, 0, 1, 100);
  EXPECT_EQ(SlotAt(slot)->levelsSet, 1);
  DestroyMiddlewareLock();
  EXPECT_EQ(VoiceLayer()->middlewareLock, 0u);
}

}  // namespace
}  // namespace media_test
