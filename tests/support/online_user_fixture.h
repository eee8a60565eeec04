// Fixture for tests of the game's online services: guest memory, the user
// services at their start, an online service store of the test's own (user
// 0 signed in online, the active controller 0) and the console's online
// stand-ins back at their start before and after each test.
#pragma once

#include "console/online_service.h"
#include "console/online_services.h"
#include "console/online_stats.h"
#include <optional>
#include <vector>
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
  // A row in the online service's store: rating, then 32-bit columns 1, 2,
  // ... with the values.
  static void Row(uint32_t view, uint64_t xuid, int64_t rating, std::vector<uint32_t> columns) {
    std::vector<console::StatsColumnValue> values;
    for (uint32_t c : columns) {
      console::StatsColumnValue v;
      v.type = 1;
      v.bytes = {uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 0, 0, 0, 0};
      values.push_back(v);
    }
    ASSERT_TRUE(console::StoreStatsRow(view, xuid, rating, values, nullptr));
  }

  TempDir dir_;
  uint64_t own_ = 0;
};

}  // namespace vk8test

namespace vk8test {

// An online service store of a test's own for as long as this lives (user
// 0 signed in online), and the values its user published.
class ScopedOnlineService {
 public:
  ScopedOnlineService() {
    console::OpenOnlineServiceAt(dir_.path() / "service.sqlite", "service.sqlite");
    xuid_ = console::GetUserProfile(0).xuid;
  }
  ~ScopedOnlineService() { console::CloseOnlineService(); }
  ScopedOnlineService(const ScopedOnlineService&) = delete;
  ScopedOnlineService& operator=(const ScopedOnlineService&) = delete;
  std::optional<uint32_t> Context(uint32_t id) const { return console::StoredUserContext(xuid_, id); }
  std::optional<int32_t> Property(uint32_t id) const {
    auto bytes = console::StoredUserProperty(xuid_, id);
    if (!bytes || bytes->size() != 4) return std::nullopt;
    return int32_t(uint32_t((*bytes)[0]) << 24 | uint32_t((*bytes)[1]) << 16 | uint32_t((*bytes)[2]) << 8 | (*bytes)[3]);
  }
  std::optional<uint32_t> Presence() const { return Context(0x8001); }

 private:
  TempDir dir_;
  uint64_t xuid_ = 0;
};

}  // namespace vk8test
