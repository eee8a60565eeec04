// The screen-task runner: chains of recording tasks, the loader idle test,
// the two wait modes, the auto-release flag and the release routine; and the
// race chain's loads as load sets 7 and 11.
#include <cstdint>
#include <string>
#include <vector>

#include "../packages/package_test.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/game_flow.h"
#include "game/game_flow/load_chains.h"
#include "game/main_loop/startup_data.h"
#include "game/packages/package_globals.h"
#include "game/system_services/system_services.h"

namespace {

using game::GameStateObject;
using game::kGameStateObjectAddress;
using rex::GuestRef;

constexpr uint32_t kScreenTasksS = kGameStateObjectAddress;

class ScreenTaskTest : public pkgtest::PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    Claim(kScreenTasksS, sizeof(GameStateObject));
    Claim(game::kSystemServicesDataBlock, game::kOwnDataBlockSize);
    vk8test::InstallRoutines(&game::RegisterGameFlowRoutines);
    vk8test::InstallRoutines(&game::RegisterSystemServicesRoutines);
    WriteDirectory({});
    game::OpenArchiveFiles();
    game::ConstructGameStateObject(kScreenTasksS);
    // A chain of three tasks: A names B, B names C, C ends the chain and
    // leaves the release routine R, which clears itself.
    release_ = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      calls_.push_back("R");
      GuestRef<GameStateObject>(ctx.r3.u32)->releaseRoutine = 0;
    });
    task_c_ = Task("C", [this](GameStateObject& s) {
      s.currentScreenTask = 0;
      s.releaseRoutine = release_;
    });
    task_b_ = Task("B", [this](GameStateObject& s) { s.currentScreenTask = task_c_; });
    task_a_ = Task("A", [this](GameStateObject& s) { s.currentScreenTask = task_b_; });
  }
  uint32_t Task(std::string name, std::function<void(GameStateObject&)> step) {
    return fakes_.AddAnywhere([this, name, step](rex::PPCContext& ctx, uint8_t*) {
      calls_.push_back(name);
      step(*GuestRef<GameStateObject>(ctx.r3.u32));
    });
  }
  GameStateObject& State() { return *GuestRef<GameStateObject>(kScreenTasksS); }
  game::PackageLoader& Loader() { return *GuestRef<game::PackageLoader>(game::kPackageLoaderAddress); }
  game::DecompressionQueue& Queue() { return *GuestRef<game::DecompressionQueue>(game::kDecompressionQueueAddress); }
  // Starts the chain at A the way a selector without a chain of this build
  // leaves the current task: written by hand.
  void StartAtA(uint32_t wait_mode) {
    State().chainSelector = 11;
    State().currentScreenTask = task_a_;
    game::StartScreenTasks(kScreenTasksS, wait_mode);
  }

  std::vector<std::string> calls_;
  uint32_t release_ = 0, task_a_ = 0, task_b_ = 0, task_c_ = 0;
};

TEST_F(ScreenTaskTest, WaitModeOneRunsOneTaskPerCallWhileTheLoaderIsIdle) {
  StartAtA(1);
  EXPECT_TRUE(calls_.empty());  // nothing runs inside StartScreenTasks
  EXPECT_EQ(State().waitMode, 1);
  EXPECT_EQ(game::ScreenTasksBusy(kScreenTasksS), 1u);
  game::RunScreenTasks(kScreenTasksS);
  EXPECT_EQ(calls_, std::vector<std::string>{"A"});
  // A busy loader holds the chain back.
  Loader().busy = 1;
  game::RunScreenTasks(kScreenTasksS);
  EXPECT_EQ(calls_.size(), 1u);
  EXPECT_EQ(game::ScreenTasksBusy(kScreenTasksS), 1u);
  Loader().busy = 0;
  game::RunScreenTasks(kScreenTasksS);
  game::RunScreenTasks(kScreenTasksS);
  EXPECT_EQ(calls_, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(game::ScreenTasksBusy(kScreenTasksS), 0u);
  EXPECT_EQ(State().releaseRoutine, release_);
  // The release routine runs once however often it is asked for.
  game::RunScreenReleaseRoutine(kScreenTasksS);
  game::RunScreenReleaseRoutine(kScreenTasksS);
  EXPECT_EQ(calls_, (std::vector<std::string>{"A", "B", "C", "R"}));
}

TEST_F(ScreenTaskTest, WaitModeZeroRunsTheChainToItsEnd) {
  StartAtA(0);
  EXPECT_EQ(calls_, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(State().currentScreenTask, 0u);
  EXPECT_EQ(game::ScreenTasksBusy(kScreenTasksS), 0u);
}

TEST_F(ScreenTaskTest, AutoReleaseRunsTheReleaseRoutineWhenTheChainEnds) {
  State().autoRelease = 1;
  StartAtA(1);
  for (int i = 0; i < 3; ++i) game::RunScreenTasks(kScreenTasksS);
  EXPECT_EQ(calls_, (std::vector<std::string>{"A", "B", "C", "R"}));
  EXPECT_EQ(State().autoRelease, 0);
  EXPECT_EQ(State().releaseRoutine, 0u);
}

TEST_F(ScreenTaskTest, AWaitingTaskEndsWaitModeZero) {
  vk8test::LogCapture log;
  const uint32_t waiting = Task("W", [](GameStateObject&) {});
  State().chainSelector = 11;
  State().currentScreenTask = waiting;
  game::StartScreenTasks(kScreenTasksS, 0);
  EXPECT_EQ(calls_, std::vector<std::string>{"W"});
  EXPECT_EQ(State().currentScreenTask, waiting);
  EXPECT_TRUE(log.Contains("waits; the chain goes on one task per frame"));
}

TEST_F(ScreenTaskTest, TheLoaderIsIdleOnlyWithNothingQueuedReadOrUnpacked) {
  struct Case {
    const char* what;
    void (*make_busy)(game::PackageLoader&, game::DecompressionQueue&);
  };
  const Case cases[] = {
      {"a read in flight", [](game::PackageLoader& l, game::DecompressionQueue&) { l.busy = 1; }},
      {"a read queued", [](game::PackageLoader& l, game::DecompressionQueue&) { l.writeIndex = 1; }},
      {"a package to unpack", [](game::PackageLoader&, game::DecompressionQueue& q) { q.writeIndex = 1; }},
  };
  EXPECT_TRUE(game::IsPackageLoaderIdle());
  EXPECT_EQ(game::ScreenTasksBusy(kScreenTasksS), 0u);
  for (const Case& c : cases) {
    c.make_busy(Loader(), Queue());
    EXPECT_FALSE(game::IsPackageLoaderIdle()) << c.what;
    EXPECT_EQ(game::ScreenTasksBusy(kScreenTasksS), 1u) << c.what;
    Loader().busy = 0;
    Loader().writeIndex = 0;
    Queue().writeIndex = 0;
  }
}

TEST_F(ScreenTaskTest, SelectorsChooseTheirChainHeads) {
  for (int32_t selector = 0; selector <= 10; ++selector) {
    State().currentScreenTask = 0;
    State().chainSelector = selector;
    game::StartScreenTasks(kScreenTasksS, 1);
    EXPECT_EQ(State().currentScreenTask, game::LoadChainHead(selector)) << selector;
    EXPECT_NE(State().currentScreenTask, 0u) << selector;
  }
  // The three race selectors start the same chain.
  EXPECT_EQ(game::LoadChainHead(2), game::LoadChainHead(1));
  EXPECT_EQ(game::LoadChainHead(3), game::LoadChainHead(1));
  // A selector above 10 leaves the current task as it was.
  State().currentScreenTask = task_b_;
  State().chainSelector = 11;
  game::StartScreenTasks(kScreenTasksS, 1);
  EXPECT_EQ(State().currentScreenTask, task_b_);
  State().chainSelector = -1;
  game::StartScreenTasks(kScreenTasksS, 1);
  EXPECT_EQ(State().currentScreenTask, task_b_);
}

}  // namespace
