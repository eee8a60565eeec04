// The front-end flow's mode-0 object: which activities its update steps in
// which phase and in what order, the online manager's two steps around them
// (the second skipped once its state word has dropped to 0), the Live
// connection loss, and the enter that keeps the event ring and opens the
// front end's storage task once.
#include <cstdint>
#include <string>
#include <vector>

#include "flow_test.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/front_end_flow.h"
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

}  // namespace
