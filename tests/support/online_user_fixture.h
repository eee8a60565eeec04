// Fixture for tests of the game's online services: guest memory, the user
// services at their start, an online service store of the test's own (user
// 0 signed in online, the active controller 0) and the console's online
// stand-ins back at their start before and after each test.
#pragma once

#include "console/online_service.h"
#include "console/online_services.h"
#include "console/online_stats.h"
#include "game/controllers/controller_record.h"
#include "host_test.h"
#include "user_services_fixture.h"

namespace vk8test {

class OnlineUserTest : public UserServicesTest {
 protected:
  void SetUp() override {
    UserServicesTest::SetUp();
    console::ResetOnlineServices();
    console::ResetOnlineStats();
    Claim(game::kPadClaimTable, 4);
    game::PadClaimEntry(0) = 0;
    ASSERT_TRUE(console::OpenOnlineServiceAt(dir_.path() / "service.sqlite", "service.sqlite"));
    own_ = console::GetUserProfile(0).xuid;
  }
  void TearDown() override {
    console::CloseOnlineService();
    console::ResetOnlineStats();
    console::ResetOnlineServices();
    UserServicesTest::TearDown();
  }
  // The active user signed out (no user online).
  static void SignOut() { SetSignin(0, console::kNotSignedIn); }

  TempDir dir_;
  uint64_t own_ = 0;
};

}  // namespace vk8test
