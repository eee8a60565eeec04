#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/controllers/controllers.h"
#include "game/controllers/menu_input.h"
#include "game/game_flow/game_flow.h"
#include "game/main_loop/frame_timer.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/render_queue/render_thread.h"
#include "game/save_data/progress_block.h"
#include "game/support/shared_words.h"
#include "guest_test.h"

namespace {

using game::GameObject;
using vk8test::GuestMemoryTest;
using vk8test::TestClock;

constexpr uint32_t kGameRunGame = 0x40000000;
constexpr uint32_t kGameRunFlowRoot = 0x40000100;
constexpr uint32_t kGameRunFlowRootTable = 0x40000110;

// What the flow root's per-frame update saw.
struct SeenUpdate {
  uint8_t skipDraw;
  uint32_t settleFrames;
};

// The game run's loop on a game object of its own, with a flow root whose
// per-frame update moves the clock by a planned number of ticks. No render
// thread runs: each step finds it ready to take its frame.
class GameRunTest : public GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterControllerRoutines);
    Claim(game::kControllerRecords, game::kControllerRecordSize * 4);
    Claim(game::kMenuInputRepeat, sizeof(game::MenuInputRepeat));
    WriteBE<uint32_t>(game::kTicksPerFrame, 0);
    WriteBE<uint8_t>(game::kTicksPerFrameComputed, 0);
    WriteBE<uint32_t>(game::kPlayTimeSeconds, 0);
    WriteBE<int32_t>(game::kHandOverWord, 0);
    WriteBE<int32_t>(game::kRenderBusyCount, 0);
    WriteBE<uint32_t>(game::LoopControlPointer(), 0);
    WriteBE<uint32_t>(game::FrameTimerPointer(), 0);

    const uint32_t update = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      EXPECT_EQ(ctx.r3.u32, kGameRunFlowRoot);
      seen_.push_back({game_->skipDraw, game_->settleFrames});
      if (on_update_) on_update_();
      if (!advances_.empty()) {
        clock_->Advance(advances_.front());
        advances_.pop_front();
      }
    });
    WriteBE<uint32_t>(kGameRunFlowRoot, kGameRunFlowRootTable);
    WriteBE<uint32_t>(kGameRunFlowRootTable + 4 * game::kFlowManagerUpdateSlot, update);

    game_ = Record<GameObject>(kGameRunGame);
    game_->flowRoot = kGameRunFlowRoot;
    game::CreateLoopObjects();
    game::InitMenuInputRepeat(game::kMenuInputRepeat, game::kMenuRepeatDelay, game::kMenuRepeatInterval);
    for (int slot = 0; slot < 4; ++slot) {
      game::InitControllerRecord(game::ControllerRecordAddress(slot), slot, game::kRecordRepeatDelay,
                                 game::kRecordRepeatInterval);
    }
  }
  void TearDown() override {
    game::ReleaseLoopObjects();
    GuestMemoryTest::TearDown();
  }

  // One main-loop step; returns the number of updates it ran.
  uint32_t Step(std::deque<uint64_t> advances = {}) {
    advances_ = std::move(advances);
    WriteBE<int32_t>(game::kHandOverWord, game::kHandOverReady);
    const uint32_t before = game_->frameNumber;
    EXPECT_EQ(game::RunFrame(kGameRunGame), 0u);
    EXPECT_EQ(ReadBE<int32_t>(game::kHandOverWord), game::kHandOverFrameGiven) << "the step handed its frame over";
    return game_->frameNumber - before;
  }
  uint32_t LoopSteps() const { return rex::GuestRef<game::FrameTimer>(ReadBE<uint32_t>(game::FrameTimerPointer()))->frameCount; }

  // Replaces the clock (the frequency is read on the first step only).
  void UseClock(uint64_t frequency) {
    clock_.reset();
    clock_ = std::make_unique<TestClock>(frequency, 1'000'000);
  }

  std::unique_ptr<TestClock> clock_ = std::make_unique<TestClock>(6000, 1'000'000);  // T = 100: A = 10, B = 1
  rex::GuestRef<GameObject> game_{0};
  std::deque<uint64_t> advances_;
  std::vector<SeenUpdate> seen_;
  std::function<void()> on_update_;
};

TEST_F(GameRunTest, CatchUpUpdatesRunOnlyWhileTheStepIsPastItsDeadlines) {
  struct Case {
    const char* what;
    std::deque<uint64_t> advances;  // ticks each update of the step takes
    uint32_t updates;
  };
  const Case cases[] = {
      {"within the slot", {50}, 1},
      {"exactly T + T/10 behind: the test is strictly greater", {110}, 1},
      {"one tick past T + T/10", {111}, 2},
      {"past 2T + T/10 after the first catch-up", {111, 100}, 3},
      {"exactly 2T + T/10 after the first catch-up", {111, 99}, 2},
      {"past 3T + T/10 after the second", {111, 100, 100}, 4},
      {"far behind: three catch-ups, the rest is lost", {10'000}, 4},
  };
  for (const Case& c : cases) {
    seen_.clear();
    EXPECT_EQ(Step(c.advances), c.updates) << c.what;
    ASSERT_EQ(seen_.size(), c.updates) << c.what;
    for (std::size_t i = 0; i < seen_.size(); ++i) {
      EXPECT_EQ(seen_[i].skipDraw, i == 0 ? 0 : 1) << c.what << ": only the first update draws";
    }
    EXPECT_EQ(game_->skipDraw, c.updates > 1 ? 1 : 0) << c.what;
    // The next step starts from a new frameStartTicks: lost time is not made up.
    EXPECT_EQ(Step({0}), 1u) << c.what;
    EXPECT_EQ(game_->skipDraw, 0) << c.what << ": the drawn update sets it back";
  }
}

TEST_F(GameRunTest, TicksPerFrameComeFromTheLowWordOfTheFrequencyOnce) {
  struct Case {
    uint64_t frequency;
    std::deque<uint64_t> advances;
    uint32_t updates;
  };
  const Case cases[] = {
      {(uint64_t{1} << 32) + 600, {11}, 1},  // T = 10: 11 is exactly T + T/10
      {(uint64_t{1} << 32) + 600, {12}, 2},
      {59, {0}, 1},                          // T = 0: every budget and deadline is 0
      {59, {1}, 4},                          // one tick past the start: three catch-ups
  };
  for (const Case& c : cases) {
    UseClock(c.frequency);
    WriteBE<uint8_t>(game::kTicksPerFrameComputed, 0);
    seen_.clear();
    EXPECT_EQ(Step(c.advances), c.updates) << "frequency " << c.frequency;
    EXPECT_EQ(ReadBE<uint32_t>(game::kTicksPerFrame), uint32_t(c.frequency) / 60);
  }
}

TEST_F(GameRunTest, TheFrequencyIsReadOnlyOnTheFirstStep) {
  Step();
  EXPECT_EQ(ReadBE<uint32_t>(game::kTicksPerFrame), 100u);
  UseClock(600'000);
  EXPECT_EQ(Step({111}), 2u) << "still paced at T = 100";
  EXPECT_EQ(ReadBE<uint32_t>(game::kTicksPerFrame), 100u);
}

TEST_F(GameRunTest, FrameCountersCountStepsAndUpdates) {
  const std::deque<uint64_t> steps[] = {{0}, {111}, {10'000}, {50}, {111, 100}};
  uint32_t updates = 0;
  for (const auto& advances : steps) updates += Step(advances);
  EXPECT_EQ(LoopSteps(), 5u) << "one per step, whatever the catch-ups";
  EXPECT_EQ(game_->frameNumber, updates);
  EXPECT_EQ(updates, 1u + 2u + 4u + 1u + 3u);
}

TEST_F(GameRunTest, PlayTimeGainsOneSecondEverySixtyUpdates) {
  struct Case {
    uint32_t updates;
    uint32_t seconds;
    uint32_t remainder;
  };
  const Case cases[] = {{59, 0, 59}, {60, 1, 0}, {119, 1, 59}, {120, 2, 0}, {181, 3, 1}};
  for (const Case& c : cases) {
    WriteBE<uint32_t>(game::kPlayTimeSeconds, 0);
    game_->playSecondFrames = 0;
    for (uint32_t i = 0; i < c.updates; ++i) {
      // Drawn and catch-up updates count alike.
      EXPECT_EQ(game::UpdateFrame(kGameRunGame, i % 3 == 0 ? 0 : 1, 0), 0u);
    }
    EXPECT_EQ(ReadBE<uint32_t>(game::kPlayTimeSeconds), c.seconds) << c.updates << " updates";
    EXPECT_EQ(game_->playSecondFrames, c.remainder) << c.updates << " updates";
  }
}

TEST_F(GameRunTest, SettleFramesCountDownOncePerStepToZero) {
  on_update_ = [this] {
    if (seen_.size() == 1) game_->settleFrames = 2;
  };
  Step();
  Step();
  Step();
  Step();
  ASSERT_EQ(seen_.size(), 4u);
  EXPECT_EQ(seen_[1].settleFrames, 1u) << "2 written during a step reads 1 in the next";
  EXPECT_EQ(seen_[2].settleFrames, 0u);
  EXPECT_EQ(seen_[3].settleFrames, 0u) << "it never goes below 0";
  EXPECT_EQ(game_->settleFrames, 0u);
}

TEST_F(GameRunTest, UpdatesWaitForTheRenderThreadOnlyWithinTheirBudget) {
  struct Case {
    const char* what;
    int32_t busy;
    uint32_t draw;
    uint32_t budget;
  };
  // A fast clock: the update sleeps for the budget's ticks left between
  // two looks at the clock, microseconds here.
  UseClock(50'000'000);
  constexpr uint64_t kTicksPerRead = 7;
  const Case cases[] = {
      {"render thread idle: no wait", 0, 1, 1000},
      {"drawing: the drawn update waits out its budget", 1, 1, 1000},
      {"drawing: a catch-up update waits too", 1, 0, 300},
      {"drawing, budget used up already", 1, 1, 0},
  };
  for (const Case& c : cases) {
    WriteBE<int32_t>(game::kRenderBusyCount, c.busy);
    game_->frameStartTicks = uint32_t(clock_->Counter());
    clock_->AdvanceOnEveryRead(kTicksPerRead);
    EXPECT_EQ(game::UpdateFrame(kGameRunGame, c.draw, c.budget), 0u) << c.what;
    clock_->AdvanceOnEveryRead(0);
    const uint32_t waited = game_->frameTicks - game_->updateTicks;
    if (c.busy == 0) {
      EXPECT_EQ(waited, kTicksPerRead) << c.what << ": the next read ends the update";
    } else {
      EXPECT_GT(game_->frameTicks, c.budget) << c.what;
      EXPECT_LE(game_->frameTicks, std::max(c.budget, uint32_t(game_->updateTicks)) + 2 * kTicksPerRead) << c.what;
    }
  }
}

// While the render thread draws, the drawn update sleeps (it does not poll
// the busy count) and its frame ends only once the render thread has
// finished: the frame count moves after the render side leaves.
TEST_F(GameRunTest, AnUpdateSleepsWhileTheRenderThreadDrawsAndEndsItsFrameAfterIt) {
  WriteBE<int32_t>(game::kRenderBusyCount, 1);
  game_->frameStartTicks = uint32_t(clock_->Counter());  // the clock stands still: the budget is never spent
  const uint32_t frames = game_->frameNumber;
  std::atomic<int> updater{0};
  on_update_ = [&] { updater = vk8test::HostThreadId(); };
  vk8test::GuestThread update([] { return game::UpdateFrame(kGameRunGame, 1, 1000); });
  vk8test::AwaitTrue([&] { return updater.load() != 0; });
  EXPECT_TRUE(vk8test::HostThreadSleeps(updater)) << "the update sleeps while the render thread draws";
  EXPECT_EQ(game_->frameNumber, frames) << "its frame is not over before the render thread's";
  game::StoreSharedWord(game::kRenderBusyCount, 0);
  EXPECT_EQ(update.Join(), 0u);
  EXPECT_EQ(game_->frameNumber, frames + 1);
}

}  // namespace
