// The stand-in modes on the flow manager with our image's scripts: the front
// end's events in turn, and a race mode's load, race and return.
#include <cstdint>
#include <string>
#include <vector>

#include "flow_test.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/game_state.h"
#include "game/packages/package_globals.h"
#include "game/race/race_controller.h"
#include "game/race/race_data.h"
#include "game/save_data/progress_block.h"
#include "game/system_services/system_services.h"

namespace {

using game::FlowManager;
using game::FlowModeObjectAddress;
using game::GameStateObject;
using game::kGameStateObjectAddress;
using rex::GuestRef;

constexpr uint32_t kController = 0x40000000;
constexpr uint32_t kControllerTable = 0x40001000;

class StandInFlowTest : public flowtest::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    Claim(kGameStateObjectAddress, sizeof(GameStateObject));
    Claim(game::kGameFlowImageData, game::kGameFlowImageDataEnd - game::kGameFlowImageData);
    Claim(game::kProgressBlock, game::kProgressBlockSize);
    Claim(game::kPackageDataBlock, game::kOwnDataBlockSize);
    Claim(game::kPackageLoaderDataBlock, game::kOwnDataBlockSize);
    Claim(game::kSystemServicesDataBlock, game::kOwnDataBlockSize);
    Claim(kController, 0x2000);
    Claim(game::kRaceDataBlock, game::kOwnDataBlockSize);
    vk8test::InstallRoutines(&game::RegisterRaceRoutines);
    game::WriteRaceClassTables();
    game::WriteRaceGlobals();
    game::WriteGameFlowData();
    game::WriteFlowScriptImageData();
    for (int32_t mode = 0; mode < game::kFlowModeCount; ++mode) game::ConstructStandInFlowMode(mode);
    game::ConstructGameStateObject(kGameStateObjectAddress);
    manager_ = game::FlowManagerObject();
    game::InitFlowManager(manager_);
  }
  FlowManager& Manager() { return *GuestRef<FlowManager>(manager_); }
  GameStateObject& State() { return *GuestRef<GameStateObject>(kGameStateObjectAddress); }
  // One game update as the frame update makes it.
  void Frame() {
    game::UpdateFlowManager(manager_);
    game::RunScreenTasks(kGameStateObjectAddress);
  }

  uint32_t manager_ = 0;
};

TEST_F(StandInFlowTest, TheFrontEndOffersItsEventsInTurn) {
  struct Step {
    int32_t event;
    int32_t race_type;
    int32_t mode;
  };
  for (const Step& step : {Step{1, 0, 1}, Step{2, 3, 2}, Step{1, 0, 1}}) {
    Manager().requestedMode = 0;
    Manager().currentMode = 0;
    Manager().currentModeObject = FlowModeObjectAddress(0);
    game::EnterFlowMode(FlowModeObjectAddress(0));
    game::UpdateFlowManager(manager_);
    EXPECT_EQ(State().raceSetup.event.eventKey, step.event);
    EXPECT_EQ(int32_t(State().raceSetup.event.raceKind), step.race_type);
    EXPECT_EQ(rex::Load<int32_t>(game::kProgressBlock + game::kProgressRaceTypeOffset), step.race_type);
    EXPECT_EQ(Manager().currentMode, step.mode);
    EXPECT_EQ(Manager().currentModeObject, FlowModeObjectAddress(step.mode));
  }
}

TEST_F(StandInFlowTest, ARaceModeLoadsRacesAndReturnsToTheFrontEnd) {
  vk8test::LogCapture log;
  Frame();  // mode 0 requests mode 1
  ASSERT_EQ(Manager().currentMode, 1);
  const uint32_t race_mode = FlowModeObjectAddress(1);

  // The race chain (nothing to load: no packages named) ends in a few
  // frames; then the race is created.
  Frame();
  EXPECT_EQ(State().chainSelector, game::kRaceChain);
  int frames = 0;
  while (rex::Load<uint32_t>(race_mode + game::kRaceModeControllerOffset) == 0 && frames < 10) {
    Frame();
    ++frames;
  }
  const uint32_t created = rex::Load<uint32_t>(race_mode + game::kRaceModeControllerOffset);
  ASSERT_NE(created, 0u) << "no race after " << frames << " frames";
  EXPECT_NE(State().releaseRoutine, 0u);

  // In its place a race of our own that is over on its third step.
  rex::CallGuest<uint32_t>(rex::Load<uint32_t>(rex::Load<uint32_t>(created)), created, 1u);
  std::vector<std::string> calls;
  int steps = 0;
  WriteBE<uint32_t>(kController, kControllerTable);
  WriteBE<uint32_t>(kControllerTable, fakes_.AddAnywhere([&calls](rex::PPCContext& ctx, uint8_t*) {
    calls.push_back(ctx.r4.u32 == 1 ? "delete 1" : "delete");
  }));
  WriteBE<uint32_t>(kControllerTable + 8, fakes_.AddAnywhere([&calls, &steps](rex::PPCContext& ctx, uint8_t*) {
    calls.push_back("step");
    ctx.r3.u64 = ++steps == 3 ? 1 : 0;
  }));
  WriteBE<uint32_t>(race_mode + game::kRaceModeControllerOffset, kController);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"step", "step", "step", "delete 1"}));
  EXPECT_EQ(rex::Load<uint32_t>(race_mode + game::kRaceModeControllerOffset), 0u);
  EXPECT_EQ(State().releaseRoutine, 0u);  // released on the way back
  EXPECT_EQ(Manager().currentMode, 0);
  EXPECT_TRUE(log.Contains("[flow] mode 0 -> 1"));
  EXPECT_TRUE(log.Contains("[flow] mode 1 -> 0"));

  // The front end's next event is the two-player race: mode 2.
  Frame();
  EXPECT_EQ(Manager().currentMode, 2);
}

}  // namespace
