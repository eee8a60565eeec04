// Fixture of the game-flow tests: the flow's routines installed, the four
// global mode objects zeroed after every test, and a record of the calls
// that recording routines make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/game_flow/flow_mode.h"
#include "game/game_flow/game_flow.h"
#include "guest_test.h"

namespace flowtest {

class FlowTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    vk8test::GuestMemoryTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterGameFlowRoutines);
    game::WriteFlowModeBaseClassTable();
    for (int32_t mode = 0; mode < game::kFlowModeCount; ++mode) Claim(game::FlowModeObjectAddress(mode), 1024);
    Claim(game::FlowManagerObject(), sizeof(game::FlowManager));
    Claim(game::ScreenSetObject(), 32);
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
