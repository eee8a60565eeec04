// Fixture for tests of the console's user services: guest memory and the
// services' stand-in state put back to its start (the local player signed
// in on slot 0, screens accepting at once) before and after each test.
#pragma once

#include <utility>
#include <vector>

#include "console/user_services.h"
#include "console/xnotify.h"
#include "guest_test.h"

namespace vk8test {

// A notification: identifier, parameter.
using Notice = std::pair<uint32_t, uint32_t>;
using Notices = std::vector<Notice>;

class UserServicesTest : public GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    console::ResetUserServices();
  }
  void TearDown() override {
    console::ResetUserServices();
    GuestMemoryTest::TearDown();
  }

  // Changes one slot of the stand-in.
  template <typename Change> static void EditUser(uint32_t user, Change change) {
    console::UserProfile p = console::GetUserProfile(user);
    change(p);
    console::SetUserProfile(user, p);
  }
  static void SetSignin(uint32_t user, uint32_t state) {
    EditUser(user, [&](console::UserProfile& p) { p.signin_state = state; });
  }
  // A player signed in on a slot with a name and an identifier.
  static void SignInPlayer(uint32_t user, uint32_t state, const char* name, uint64_t xuid) {
    EditUser(user, [&](console::UserProfile& p) {
      p.signin_state = state;
      p.name = name;
      p.xuid = xuid;
    });
  }

  // Takes every notification waiting at a listener.
  Notices Drain(uint32_t listener) {
    constexpr uint32_t kId = 0x4FFFFF00, kParameter = 0x4FFFFF04;
    Claim(kId, 8);
    Notices taken;
    while (console::XNotifyGetNext(listener, 0, kId, kParameter) != 0) {
      taken.emplace_back(ReadBE<uint32_t>(kId), ReadBE<uint32_t>(kParameter));
    }
    return taken;
  }
};

}  // namespace vk8test
