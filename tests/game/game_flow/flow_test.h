// Fixture of the game-flow tests: the flow's routines installed, the four
// global mode objects zeroed after every test, and a record of the calls
// that recording routines make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/front_end/screen_object.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_mode.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/game_flow.h"
#include "guest_test.h"

namespace flowtest {

// The flow's routines and class tables (the screens' and the activities'),
// and a fresh game-state object, for the tests of the activities and
// screens; the caller's fixture claims the objects first.
inline void InstallFlowClasses() {
  vk8test::InstallRoutines(&game::RegisterGameFlowRoutines);
  vk8test::InstallRoutines(&game::RegisterScreenObjectRoutines);
  game::WriteScreenObjectClassTables();
  game::WriteFlowActivityClassTables();
  game::ConstructGameStateObject(game::kGameStateObjectAddress);
}

class FlowTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    vk8test::GuestMemoryTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterGameFlowRoutines);
    game::WriteFlowModeBaseClassTable();
    for (int32_t mode = 0; mode < game::kFlowModeCount; ++mode) Claim(game::FlowModeObjectAddress(mode), 1024);
    Claim(game::FlowManagerObject(), sizeof(game::FlowManager));
    Claim(game::ScreenSetObject(), game::kScreenSetObjectSize);
  }

  // A routine at a fresh address that appends `name` (and, for handlers,
  // the number it was run with) to the call record.
  uint32_t Recorder(std::string name) {
    return fakes_.AddAnywhere([this, name](rex::PPCContext& ctx, uint8_t*) {
      calls_.push_back(name);
      ctx.r3.u64 = 0;
    });
  }

  std::vector<std::string> calls_;
};

}  // namespace flowtest
