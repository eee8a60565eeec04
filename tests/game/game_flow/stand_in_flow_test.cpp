// The front end with the stand-in menu player on the flow manager with our
// image's scripts: the events in turn and the front end's loads at each
// visit.
#include <cstdint>
#include <string>
#include <vector>

#include "flow_test.h"
#include "game/front_end/screen_object.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/race_flow_a.h"
#include "game/game_flow/load_chains.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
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


class StandInFlowTest : public flowtest::FlowModesTest {
 protected:
  void SetUp() override {
    FlowModesTest::SetUp();
    Claim(game::FrontEndActivityObject(), 0x200);
    game::ConstructFrontEndActivity();
  }
  // One game update as the frame update makes it (the countdown counted
  // down first).
  void Frame() {
    auto game_object = GuestRef<game::GameObject>(kGame);
    if (game_object->settleFrames != 0) game_object->settleFrames = game_object->settleFrames - 1;
    game::UpdateFlowManager(manager_);
    game::RunScreenTasks(kGameStateObjectAddress);
  }
  // Frames until the flow runs another mode than `from` (at most 60);
  // the frames it took.
  int FramesUntilModeLeaves(int32_t from) {
    int frames = 0;
    while (Manager().currentMode == from && frames < 60) {
      Frame();
      ++frames;
    }
    return frames;
  }
  game::ActivityObject& ScreenSet() { return *GuestRef<game::ActivityObject>(game::ScreenSetObject()); }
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
    FramesUntilModeLeaves(0);
    EXPECT_EQ(State().raceSetup.event.eventKey, step.event);
    EXPECT_EQ(int32_t(State().raceSetup.event.raceKind), step.race_type);
    EXPECT_EQ(rex::Load<int32_t>(game::kProgressBlock + game::kProgressRaceTypeOffset), step.race_type);
    EXPECT_EQ(Manager().currentMode, step.mode);
    EXPECT_EQ(Manager().currentModeObject, FlowModeObjectAddress(step.mode));
  }
}

// The first visit starts the title and the screen-set object, whose start
// loads the front end's packages (chain 0 with the invitation's key) a task
// a frame; once loaded the title ends and the menu opens; the player's
// confirmation finishes it, the screens close (the front-end release runs)
// and the race is requested. A return starts the loading screen and the
// screen set together: chain 0 loads again behind the loading screen, which
// finishes once the set is in.
TEST_F(StandInFlowTest, EachVisitLoadsTheFrontEndThroughTheScreenSet) {
  vk8test::LogCapture log;
  auto& loading = *GuestRef<game::ActivityObject>(game::LoadingActivityObject());
  Frame();  // phase 0: the countdown is 0
  Frame();  // phase 6: the title and the screen set are asked to start
  EXPECT_EQ(GuestRef<game::FlowModeObject>(FlowModeObjectAddress(0))->phase, 6);
  EXPECT_EQ(GuestRef<game::ActivityObject>(game::FrontEndActivityObject())->state, 1);
  EXPECT_EQ(ScreenSet().state, 1);
  Frame();  // init: the invitation's load starts chain 0
  EXPECT_EQ(ScreenSet().state, 2);
  EXPECT_EQ(State().chainSelector, 0);
  EXPECT_EQ(rex::ReadGuestString(State().screenKey), game::kFlowNameTexts[game::kInvitationKeyName]);
  EXPECT_NE(State().currentScreenTask, 0u) << "one task a frame";
  EXPECT_EQ(loading.state, 0) << "a first start shows no loading screen";
  const int frames = FramesUntilModeLeaves(0);
  EXPECT_GT(frames, 5) << "the chain's tasks, a frame each";
  EXPECT_EQ(Manager().currentMode, 1);
  EXPECT_TRUE(log.Contains("[flow] chain 0 done"));
  EXPECT_EQ(ScreenSet().state, 0) << "finished by the race request";
  EXPECT_EQ(State().releaseRoutine, 0u) << "the front-end release ran";
  for (const auto& package : State().packageObjects) EXPECT_EQ(package.slot, -1);

  // Back in the front end: the loading screen runs while chain 0 loads.
  log.Clear();
  Manager().requestedMode = 0;
  Manager().currentMode = 0;
  Manager().currentModeObject = FlowModeObjectAddress(0);
  game::EnterFlowMode(FlowModeObjectAddress(0));
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(GuestRef<game::FlowModeObject>(FlowModeObjectAddress(0))->phase, 2);
  EXPECT_NE(loading.state, 0) << "the loading screen shows";
  EXPECT_EQ(ScreenSet().state, 2) << "chain 0 loads";
  EXPECT_GT(FramesUntilModeLeaves(0), 5);
  EXPECT_TRUE(log.Contains("[flow] chain 0 done"));
  EXPECT_EQ(loading.state, 0);
  EXPECT_EQ(Manager().currentMode, 2) << "the player's next event";
}

}  // namespace
