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
  int calls = 0;
};
PresenceRecord& CurrentPresence();

// Presence context 10.
void SetPresence10();
// Context 6, presence 7.
void SetPresence7WithContext6();
// The five properties; presence context 2 when c > 0, else 11.
void SetPresenceWithProperty14(uint32_t a, uint32_t b, int32_t c, uint32_t d, uint32_t e);

}  // namespace game
