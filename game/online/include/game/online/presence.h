// The online presence of the signed-in user: the presence number, its
// context and the properties the menus set.
//
// [stand-in] The online layer is not built: the calls keep what they would
// send in a record of ours (logged once) and send nothing.
#pragma once

#include <cstdint>

namespace game {

struct PresenceRecord {
  int32_t presence = 0;
  int32_t context = 0;       // the context the last call set (the value set with it for contexts 2 and 6)
  uint32_t properties[5] = {};  // 0x10000014, 0x10000015, 0x10000018, 0x10000016, 0x10000017
  uint32_t contextValue = 0;    // the value the last call gave its context (contexts 2 and 5)
  uint32_t playerProperty = 0;  // property 0x10000013
  uint32_t property19 = 0;      // 1 once property 0x10000019 is set
  int calls = 0;
};
PresenceRecord& CurrentPresence();

// Presence context 10.
void SetPresence10();
// Context 6, presence 7.
void SetPresence7WithContext6();
// Context 5 = value, property 0x10000013 = property value, presence 1.
void SetPresence1WithContext5(uint32_t value, uint32_t property);
// Property 0x10000019 and presence 3.
void SetPresence3WithProperty19();
// Context 2 = value, presence 4.
void SetPresence4WithContext2(uint32_t value);
// Context 2 and presence 5 for the user.
void SetPresence5WithContext2(uint32_t user);
// The five properties; presence context 2 when c > 0, else 11.
void SetPresenceWithProperty14(uint32_t a, uint32_t b, int32_t c, uint32_t d, uint32_t e);

}  // namespace game
