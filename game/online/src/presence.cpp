/*
 * Publishes what the active user is doing as contexts and properties of the console's user
 * service. Each setter first asks for the user to publish for and does nothing when there is none.
 * It then writes the details that go with the state and sets the presence value last, so that
 * value is not published ahead of its details.
 */
#include "game/online/presence.h"

#include <spdlog/spdlog.h>

#include "console/xuser.h"
#include "game/online/live_session.h"
#include "game/support/guest.h"
#include "game/support/log.h"
#include "game/system_services/system_services.h"

namespace game {

namespace {

// The user index to publish for, or -1 when nothing is published.
int32_t PresenceUser() {
  // Two conditions must hold: an active user is signed in, and some user is signed in to the
  // online service.
  const int32_t user = QueryActiveUserSignin(0);
  if (user < 0 || AnyUserSignedInToLive() == 0) return -1;
  return user;
}

void Context(int32_t user, uint32_t id, int32_t value) { console::XUserSetContext(uint32_t(user), id, uint32_t(value)); }

// The call takes the address of the value, so it is first stored in the guest word belonging to
// this property id; 4 is its size in bytes.
void Property(int32_t user, uint32_t id, int32_t value) {
  const uint32_t word = PresencePropertyWord(id);
  Store<int32_t>(word, value);
  console::XUserSetProperty(uint32_t(user), id, 4, word);
}

void Presence(int32_t user, int32_t value) {
  Context(user, kPresenceContext, value);
  if (auto* log = CoreLogger()) log->debug("[online] presence {}", value);
}

}  // namespace

void SetPresence1WithContext5(int32_t a, int32_t b) {
  const int32_t user = PresenceUser();
  if (user < 0) return;
  Context(user, 5, a);
  Property(user, 0x10000013, b);
  Presence(user, 1);
}

void SetPresence4WithContext2(int32_t a) {
  const int32_t user = PresenceUser();
  if (user < 0) return;
  Context(user, 2, a);
  Presence(user, 4);
}

void SetPresence5WithContext2(int32_t a) {
  const int32_t user = PresenceUser();
  if (user < 0) return;
  Context(user, 2, a);
  Presence(user, 5);
}

void SetPresence3WithProperty19(int32_t a) {
  const int32_t user = PresenceUser();
  if (user < 0) return;
  if (a > 0) {
    Property(user, 0x10000019, a);
    Presence(user, 3);
  } else {
    // With a value of zero or less the property keeps what it had, and state 9 is published
    // instead of 3.
    Presence(user, 9);
  }
}

void SetPresence7WithContext6(int32_t a) {
  const int32_t user = PresenceUser();
  if (user < 0) return;
  Context(user, 6, a);
  Presence(user, 7);
}

void SetPresence10() {
  const int32_t user = PresenceUser();
  if (user < 0) return;
  Presence(user, 10);
}

void SetPresenceWithProperty14(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
  const int32_t user = PresenceUser();
  if (user < 0) return;
  Property(user, 0x10000014, a);
  Property(user, 0x10000015, b);
  Property(user, 0x10000018, c);
  Property(user, 0x10000016, d);
  Property(user, 0x10000017, e);
  // The third argument also picks the state: 0 gives 11, 1 gives 2.
  Presence(user, c <= 0 ? 11 : 2);
}

}  // namespace game
