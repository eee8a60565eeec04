// Fixture of the controller tests: scripted pads behind the console's
// controller calls, the controller layer's routines in the function table,
// its image data written, and its globals zeroed after each test.
#pragma once

#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/controllers/controllers.h"
#include "game/controllers/game_actions.h"
#include "game/controllers/menu_input.h"
#include "game/controllers/pad_reading.h"
#include "guest_test.h"
#include "scripted_pads.h"

namespace vk8test {

using rex::input::Gamepad;
namespace pad = rex::input::button;

// The fixture over any guest-memory fixture `Base`.
template <typename Base> class ControllersFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    this->Claim(game::kControllerDataBase, game::kControllerDataEnd - game::kControllerDataBase);
    this->Claim(game::kControllerImageData, game::kControllerImageDataEnd - game::kControllerImageData);
    this->Claim(game::kPadClaimTable, 4);
    this->Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
    rex::FunctionTableBuilder builder;
    game::RegisterControllerRoutines(builder);
    for (const rex::PPCFuncMapping& m : builder.Build()) {
      if (m.host) this->fakes_.Add(uint32_t(m.guest), m.host);
    }
    game::WriteControllerClassTable();
    game::WriteControllerTables();
  }

  static uint32_t RecordAt(int slot) { return game::ControllerRecordAddress(slot); }
  static game::ControllerRecord& Record(int slot) { return *rex::GuestRef<game::ControllerRecord>(RecordAt(slot)); }
  static game::PadChannel& Channel(int slot) { return Record(slot).channel; }
  static game::PadState& Pad(int n) { return game::ThePadStateTable()->pads[n]; }
  static int8_t Claimed(int slot) { return game::PadClaimEntry(slot); }

  // The game object's set-up of the menu input and the four records.
  void InitInput() {
    game::InitMenuInputRepeat(game::kMenuInputRepeat, 10, 5);
    for (int slot = 0; slot < 4; ++slot) game::InitControllerRecord(RecordAt(slot), slot, 30, 7);
  }
  // The input steps of one game update, in the frame loop's order.
  void Update() {
    game::UpdateMenuInput(game::kMenuInputRepeat);
    game::UpdatePads();
    for (int slot = 0; slot < 4; ++slot) game::UpdateControllerRecord(game::ChannelOf(RecordAt(slot)));
  }

  ScriptedPads pads_;
};

using ControllersTest = ControllersFixture<GuestMemoryTest>;

}  // namespace vk8test
