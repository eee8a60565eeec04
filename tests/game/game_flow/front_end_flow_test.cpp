// The front-end flow's mode-0 object: which activities its update steps in
// which phase and in what order, the online manager's two steps around them
// (the second skipped once its state word has dropped to 0), the Live
// connection loss, and the enter that keeps the event ring and opens the
// front end's storage task once; our mode-0 script with recording handlers.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "flow_test.h"
#include "game/front_end/screen_object.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/front_end_flow.h"
#include "game/game_flow/game_flow.h"
#include "game/main_loop/game_run.h"
#include "game/online_manager/online_manager_object.h"
#include "game/save_data/storage_task.h"
#include "game/system_services/system_services.h"

namespace {

using rex::GuestRef;
using rex::Load;
using rex::Store;

constexpr uint32_t kTables = 0x40E00000;
constexpr uint32_t kEmptyEntries = 0x40E01000;
constexpr uint32_t kManager = 0x40E02000;
constexpr uint32_t kManagerTable = 0x40E03000;

class FrontEndFlowTest : public flowtest::FlowModesTest {
 protected:
  void SetUp() override {
    FlowModesTest::SetUp();
    Claim(game::FrontEndStorageTaskRecord(), game::kStorageTaskSize);
    mode_ = game::FrontEndFlowObjectAddress();
    // Each activity runs on a class table whose update records its name.
    RecordActivitySteps(kTables);
    // No script: the event steps run no command.
    Claim(kEmptyEntries, 0x100);
    GuestRef<game::FlowModeObject>(mode_)->entryTable = kEmptyEntries;
  }
  // The activities' updates one update of the mode at `phase` ran, in order.
  std::vector<std::string> UpdateAt(int32_t phase) { return UpdateModeAt(mode_, &game::UpdateFrontEndFlow, phase); }
  void AddOnlineManager(uint32_t state) { AddRecordedOnlineManager(kManager, kManagerTable, state); }

  uint32_t mode_ = 0;
};

TEST_F(FrontEndFlowTest, EachPhaseStepsItsActivitiesInOrder) {
  const std::vector<std::string> menus = {"front end 3", "screen set 3", "message 3"};
  const std::vector<std::string> loading = {"loading 3", "message 3"};
  struct Case {
    int32_t phase;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {-1, menus},
      {0, {"loading 3", "screen set 3"}},
      {1, {"front end 3", "screen set 3"}},
      {2, {"loading 3", "screen set 3"}},
      {3, {"screen set 3"}},
      {4, {"screen set 3", "loading 3"}},  // the screen set first
      {5, menus},
      {7, loading},
      {10, menus},
      {15, loading},
      {29, loading},
      {30, menus},
      {31, menus},
      {40, menus},
  };
  for (const Case& c : cases) EXPECT_EQ(UpdateAt(c.phase), c.steps) << "phase " << c.phase;
  EXPECT_EQ(GuestRef<game::FlowModeObject>(mode_)->framesInPhase, uint32_t(std::size(cases)))
      << "each update's event step counts a frame";
}

TEST_F(FrontEndFlowTest, TheOnlineManagerStepsAroundTheFrameWhileItsStateStaysNonZero) {
  AddOnlineManager(5);
  EXPECT_EQ(UpdateAt(3), (std::vector<std::string>{"online in", "screen set 3", "online out"}));
  // The screen set's update drops the state word to 0: no step out.
  WriteBE<uint32_t>(kTables + 0x80 + 4 * 3, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
    calls_.push_back("screen set 3");
    WriteBE<uint32_t>(kManager + game::kOnlineManagerStateOffset, 0);
    ctx.r3.u64 = 0;
  }));
  EXPECT_EQ(UpdateAt(3), (std::vector<std::string>{"online in", "screen set 3"}));
  // Offline from the start: neither step.
  EXPECT_EQ(UpdateAt(3), (std::vector<std::string>{"screen set 3"}));
}

TEST_F(FrontEndFlowTest, ALostLiveConnectionClearsTheManagersSessionByte) {
  AddOnlineManager(0);
  auto& system = *GuestRef<game::SystemServices>(game::kSystemServices);
  struct Case {
    uint32_t connected, changed;
    uint8_t byte;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{1, 1, 1}, Case{0, 0, 1}}) {
    Store<uint8_t>(kManager + 20, 1);
    system.liveConnected = c.connected;
    system.liveConnectionChanged = c.changed;
    UpdateAt(3);
    EXPECT_EQ(Load<uint8_t>(kManager + 20), c.byte) << c.connected << " " << c.changed;
  }
}

TEST_F(FrontEndFlowTest, EnterRestartsAtPhaseZeroKeepsTheRingAndOpensTheStorageTaskOnce) {
  auto m = GuestRef<game::FlowModeObject>(mode_);
  m->phase = 12;
  m->stackCount = 3;
  m->framesInPhase = 40;
  game::PostFlowEvent(mode_, 7);
  const uint32_t read = m->readIndex, write = m->writeIndex;
  EXPECT_EQ(game::EnterFrontEndFlow(mode_), 0u);
  EXPECT_EQ(m->phase, 0);
  EXPECT_EQ(m->stackCount, 0u);
  EXPECT_EQ(m->framesInPhase, 0u);
  EXPECT_EQ(m->phaseChanged, 1);
  EXPECT_EQ(m->readIndex, read);
  EXPECT_EQ(m->writeIndex, write);
  EXPECT_EQ(m->ring[read & 15], 7) << "drained by the next visit's first event step";

  const uint32_t record = game::FrontEndStorageTaskRecord();
  auto task = GuestRef<game::StorageTask>(record);
  EXPECT_EQ(task->open, 1);
  EXPECT_EQ(task->status, 1u);
  EXPECT_EQ(task->user, 0u);
  // While the task is open a second enter changes nothing in it.
  task->status = 0;
  task->kind = 4;
  task->result = -3;
  game::EnterFrontEndFlow(mode_);
  EXPECT_EQ(task->status, 0u);
  EXPECT_EQ(task->kind, 4u);
  EXPECT_EQ(game::GetFrontEndStorageResult(), -3);
}

TEST_F(FrontEndFlowTest, TheConstructorFillsTheHandlerTableAndKeepsTheFieldsOfTheMode) {
  auto f = GuestRef<game::FrontEndFlowObject>(mode_);
  f->showcaseScene = 0x1234;
  f->playMode = 4;
  game::ConstructFrontEndFlow();
  EXPECT_EQ(f->head.classTable, game::FrontEndFlowClassTable());
  EXPECT_EQ(f->head.readIndex, 0u);
  EXPECT_EQ(f->showcaseScene, 0x1234u);
  EXPECT_EQ(f->playMode, 4);
  for (int32_t n = 0; n < game::kFrontEndFlowHandlers; ++n) EXPECT_NE(uint32_t(f->handlers[n]), 0u) << n;
  EXPECT_EQ(Load<uint32_t>(game::FrontEndFlowClassTable() + 4 * game::kFlowModeUpdateSlot),
            rex::HostRoutineAddress<&game::UpdateFrontEndFlow>());
  // The screen routines of the file.
  Claim(kManager, 0x200);
  WriteBE<int32_t>(kManager + 260, -9);
  EXPECT_EQ(game::ReadScreenResultWord(kManager), -9);
  game::SetScreenFinishByte(kManager);
  EXPECT_EQ(Load<uint8_t>(kManager + 248), 1);
}

// The menu player hook that each front-end update calls first: the stand-in
// menu player in scripted play, none when the player's own pad plays; a
// second construction follows the setting again.
TEST_F(FrontEndFlowTest, TheMenuPlayerIsTheStandInOnlyInScriptedPlay) {
  for (bool scripted : {false, true, false}) {
    game::SetScriptedPlay(scripted);
    game::ConstructFrontEndFlow();
    EXPECT_EQ(Load<uint32_t>(game::FrontEndMenuPlayerHook()),
              scripted ? rex::HostRoutineAddress<&game::RunStandInMenuPlayer>() : 0u)
        << scripted;
  }
  game::SetScriptedPlay(true);
}


// Our mode-0 script on the flow manager, every handler of mode 0 a recorder
// of its number. The handlers the script waits on post what theirs post once
// done: the chain waits (26, 38, 50, 53, 62) start their chain on the
// phase's first polled frame and end it on the next; the countdown waits
// (44, 47, 65, 71, 79) post 5 once the countdown is 0, which 16, 64, 70 and
// 80 set to 2; 1 posts 3 on the first start, 4 after; the menu (18) posts,
// a visit each, the showcase's screen key (6), play mode 1 (7) and the
// confirmed race (5); the showcase (35) ends at once, the race (59) is over
// on its third frame; 80 requests race flow A.
class FrontEndScriptTest : public flowtest::FlowModesTest {
 protected:
  void SetUp() override {
    FlowModesTest::SetUp();
    mode_ = game::FrontEndFlowObjectAddress();
    auto front_end = GuestRef<game::FrontEndFlowObject>(mode_);
    for (int32_t n = 0; n < game::kFrontEndFlowHandlers; ++n) {
      front_end->handlers[n] = fakes_.AddAnywhere([this, n](rex::PPCContext&, uint8_t*) { Handle(n); });
    }
  }
  void Handle(int32_t n) {
    runs_.push_back(n);
    auto& countdown = GuestRef<game::GameObject>(kGame)->settleFrames;
    const uint32_t frames = GuestRef<game::FlowModeObject>(mode_)->framesInPhase;
    auto post = [this](int32_t event) { game::PostFlowEvent(mode_, event); };
    static const std::map<int32_t, int32_t> kChains = {{26, 5}, {38, 7}, {50, 8}, {53, 9}, {62, 10}};
    if (const auto chain = kChains.find(n); chain != kChains.end()) {
      if (frames == 1) chains_.push_back(chain->second);
      if (frames == 2) post(5);
      return;
    }
    switch (n) {
      case 44: case 47: case 65: case 71: case 79:
        if (countdown == 0) post(5);
        break;
      case 16: case 64: case 70:
        countdown = 2;
        if (n == 16) post(5);
        break;
      case 80:
        countdown = 2;
        game::SetObjectWord8(game::FlowManagerObject(), 1);
        break;
      case 1:
        post(first_start_ ? 3 : 4);
        first_start_ = false;
        break;
      case 18:
        post(menu_[std::min<std::size_t>(visit_++, std::size(menu_) - 1)]);
        break;
      case 59:
        if (++race_frames_ == 3) post(13);
        break;
      case 4: case 10: case 32: case 35: case 41: case 68:
        post(5);
        break;
      default:
        break;
    }
  }
  // Frames while mode 0 runs (at most 400): its handlers' runs, each run of
  // a polled handler once.
  std::vector<int32_t> RunsUntilTheModeLeaves() {
    runs_.clear();
    for (int frames = 0; Manager().currentMode == 0 && frames < 400; ++frames) ScriptFrame();
    std::vector<int32_t> runs = runs_;
    runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
    return runs;
  }
  void EnterFrontEnd() {
    Manager().requestedMode = 0;
    Manager().currentMode = 0;
    Manager().currentModeObject = mode_;
    game::EnterFlowMode(mode_);
  }

  uint32_t mode_ = 0;
  std::vector<int32_t> runs_, chains_;
  bool first_start_ = true;
  static constexpr int32_t menu_[] = {6, 7, 5};
  std::size_t visit_ = 0;
  int race_frames_ = 0;
};

TEST_F(FrontEndScriptTest, TheFirstStartTheShowcaseTheAttractRaceARaceRequestAndAReturn) {
  EnterFrontEnd();
  const std::vector<int32_t> first = {
      // First start: the title, the screen set, the title's end, the menu's
      // opening.
      44, 6, 1, 3, 4, 12, 16, 17, 30, 18,
      // The showcase: chain 5, the loading screen's end, the build and
      // start, the run and end, chain 7, the loading screen's end.
      25, 26, 15, 32, 31, 34, 17, 35, 36, 28, 38, 8, 41, 30, 18,
      // The attract race: the sound bank, chain 8, the preparation, chain 9,
      // the binding and start, the run, its finish, the countdown, the
      // deletes, the main page's selector and the menu screen, the loading
      // screen's end, the messages and the clean-up, the countdown, the
      // release, chain 10, the menu's opening.
      19, 50, 52, 11, 53, 54, 55, 14, 59, 64, 13, 65, 66, 3, 67, 1, 68, 69, 70, 7, 71, 72, 3, 62, 12, 16, 17, 30, 18,
      // The confirmed race: the sound bank, the screens' close, the request.
      19, 24, 79, 80};
  EXPECT_EQ(RunsUntilTheModeLeaves(), first);
  EXPECT_EQ(Manager().currentMode, 1);
  EXPECT_EQ(chains_, (std::vector<int32_t>{5, 7, 8, 9, 10})) << "each chain started once";
  EXPECT_EQ(race_frames_, 3) << "the race stepped until it was over";

  // The return from the race: the loading screen and the screen set, the
  // countdown, the loading screen's end once the set is in, the menu, the
  // next race.
  EnterFrontEnd();
  EXPECT_EQ(RunsUntilTheModeLeaves(), (std::vector<int32_t>{44, 6, 1, 27, 47, 2, 10, 12, 16, 17, 30, 18, 19, 24, 79, 80}));
  EXPECT_EQ(Manager().currentMode, 1);
  EXPECT_EQ(chains_.size(), 5u) << "a return starts no chain of its own";
}

}  // namespace
