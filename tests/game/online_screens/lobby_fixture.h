// Fixture of the online screens' tests: a real online manager (with its
// transport) as the game-state object builds it, and the option tables
// bound from item (first table) and stage (second table) blocks whose
// fields the online screens read.
#pragma once

#include <vector>

#include "front_end_tables.h"
#include "game/front_end/record_tables.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/game_flow/game_state.h"
#include "game/online_screens/online_lobby.h"
#include "game/system_services/system_services.h"
#include "game/online_screens/screen_data_records.h"
#include "online_manager_fixture.h"
#include "online_user_fixture.h"

namespace lobbytest {

// A first-table record: key, value, class, selection bytes A and B.
struct Option {
  int32_t key = 0, value = 0, classWord = 1, selectionA = 0, selectionB = 0;
};
// A second-table record: descriptor number, word S and the map floats.
struct Course {
  int32_t descriptor = 0, wordS = 0;
  float map[4] = {0.0f, 0.0f, 1.0f, 0.0f};
};

class LobbyTest : public fetest::FrontEndTablesTestOn<vk8test::OnlineManagerTestOn<vk8test::OnlineUserTest>> {
 protected:
  static constexpr uint32_t kTables = kSet;

  // The manager built and a front-end screen at `screen` bound to it as the
  // lobby's states find it: the lobby's globals, the system services (on
  // the online service) and the game state's manager word claimed.
  void BuildOnScreen(uint32_t screen) {
    Claim(screen, sizeof(game::FrontEndScreen));
    Claim(game::LobbyGlobalsBlock(), sizeof(game::LobbyGlobals));
    Claim(game::kSystemServices, sizeof(game::SystemServices));
    Claim(game::kGameStateObjectAddress + offsetof(game::GameStateObject, onlineManager), 4);
    Build();
    game::FrontEndScreen& s = game::FrontEndAt(screen);
    s.onlineManager = manager_;
    s.exchangeA = -1;
    s.exchangeIdle = -1;
    rex::GuestRef<game::SystemServices>(game::kSystemServices)->liveConnected = 1;
  }

  void Tables(const std::vector<Option>& options, const std::vector<Course>& courses) {
    vk8test::TableBlockBuilder items(uint8_t(game::kItemTableKind), 1, 188);
    items.Column("key", game::kColumnInt32, 24).Column("value", game::kColumnInt32, 28);
    items.Column("class", game::kColumnInt32, 32).Column("a", game::kColumnInt8, 44).Column("b", game::kColumnInt8, 45);
    for (const Option& o : options) items.Record({o.key, o.value, o.classWord, o.selectionA, o.selectionB});
    vk8test::TableBlockBuilder stages(uint8_t(game::kStageTableKind), 2, 640);
    stages.Column("descriptor", game::kColumnInt32, 52).Column("s", game::kColumnInt32, 8);
    for (int f = 0; f < 4; ++f) stages.Column("f" + std::to_string(f), game::kColumnInt32, 36 + 4 * uint32_t(f));
    for (const Course& c : courses) {
      stages.Record({c.descriptor, c.wordS, fetest::Bits(c.map[0]), fetest::Bits(c.map[1]), fetest::Bits(c.map[2]),
                     fetest::Bits(c.map[3])});
    }
    Register(items);
    Register(stages);
    Load();
  }
};

}  // namespace lobbytest
