#include "game/online/presence.h"

#include "game/support/stand_in.h"

namespace game {

namespace {
StandInOnce g_presence_note;
PresenceRecord& Keep() {
  g_presence_note.Log("Online presence", "kept, not sent (no online layer yet: [online-stats])");
  PresenceRecord& p = CurrentPresence();
  ++p.calls;
  return p;
}
}  // namespace

PresenceRecord& CurrentPresence() {
  static PresenceRecord record;
  return record;
}

void SetPresence10() { Keep().context = 10; }

void SetPresence7WithContext6() {
  PresenceRecord& p = Keep();
  p.context = 6;
  p.presence = 7;
}

void SetPresence1WithContext5(uint32_t value, uint32_t property) {
  PresenceRecord& p = Keep();
  p.context = 5;
  p.contextValue = value;
  p.playerProperty = property;
  p.presence = 1;
}

void SetPresence3WithProperty19() {
  PresenceRecord& p = Keep();
  p.property19 = 1;
  p.presence = 3;
}

void SetPresence4WithContext2(uint32_t value) {
  PresenceRecord& p = Keep();
  p.context = 2;
  p.contextValue = value;
  p.presence = 4;
}

void SetPresence5WithContext2(uint32_t user) {
  PresenceRecord& p = Keep();
  p.context = 2;
  p.contextValue = user;
  p.presence = 5;
}

void SetPresenceWithProperty14(uint32_t a, uint32_t b, int32_t c, uint32_t d, uint32_t e) {
  PresenceRecord& p = Keep();
  p.properties[0] = a;
  p.properties[1] = b;
  p.properties[2] = uint32_t(c);
  p.properties[3] = d;
  p.properties[4] = e;
  p.context = c > 0 ? 2 : 11;
}

}  // namespace game
