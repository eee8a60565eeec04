// Fixture of the system services tests: the console's user services at their
// start, player 1's controller record built (following claims, no controller
// claimed yet), the services' language query in the function table, their
// data written, and every global they touch zeroed after each test.
#pragma once

#include <cstring>
#include <string>

#include "console/user_services.h"
#include "game/achievements/achievement_table.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/save_data/add_on_content_list.h"
#include "game/system_services/system_services.h"
#include "user_services_fixture.h"

namespace vk8test {

class SystemServicesTest : public UserServicesTest {
 protected:
  static constexpr uint32_t kS = game::kSystemServices;

  void SetUp() override {
    UserServicesTest::SetUp();
    Claim(game::kSystemServicesDataBase, game::kSystemServicesDataEnd - game::kSystemServicesDataBase);
    Claim(game::kProfileSettingIds, game::kSystemServicesImageDataEnd - game::kProfileSettingIds);
    Claim(game::kAchievementTable, sizeof(game::AchievementTable));
    Claim(game::kAddOnContentList, sizeof(game::AddOnContentList));
    Claim(game::kControllerDataBase, game::kControllerDataEnd - game::kControllerDataBase);
    Claim(game::kPadClaimTable, 4);
    Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
    InstallServiceRoutines();
    game::WriteSystemServicesData();
    game::InitControllerRecord(game::ControllerRecordAddress(0), 0, 30, 7);
  }

  // The services' routines in the function table until the test ends.
  void InstallServiceRoutines() {
    rex::FunctionTableBuilder builder;
    game::RegisterSystemServicesRoutines(builder);
    for (const rex::PPCFuncMapping& m : builder.Build()) {
      if (m.host) fakes_.Add(uint32_t(m.guest), m.host);
    }
  }

  static game::SystemServices& S() { return *rex::GuestRef<game::SystemServices>(kS); }
  static game::PadChannel& Player1() {
    return rex::GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(0))->channel;
  }
  // Player 1 follows claims and holds this controller (-1 none).
  static void SetActive(int8_t controller) { game::PadClaimEntry(0) = controller; }
  static std::string Name(const char (&field)[game::kGamerNameSize]) {
    return std::string(field, strnlen(field, game::kGamerNameSize));
  }
};

}  // namespace vk8test
