// The active player's rich presence and the numeric user properties
// published with it. Each setter does nothing unless the active player is
// signed in to the online service and some user is; then it sets its
// contexts and properties for the active player's user index and the
// presence context (0x8001) last.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace game {

inline constexpr uint32_t kPresenceContext = 0x8001;
// The property value words: one per property id, keeping the last value.
inline constexpr uint32_t kPresencePropertyWords = kOnlineServicesDataBlock + 0x900;
// The word of property 0x10000013 + n (n = 0 .. 6).
inline constexpr uint32_t PresencePropertyWord(uint32_t id) { return kPresencePropertyWords + 4 * (id - 0x10000013); }

// Context 5 = a, property 0x10000013 = b, presence 1.
void SetPresence1WithContext5(int32_t a, int32_t b);
// Context 2 = a, presence 4.
void SetPresence4WithContext2(int32_t a);
// Context 2 = a, presence 5.
void SetPresence5WithContext2(int32_t a);
// a > 0: property 0x10000019 = a, presence 3; else presence 9 only.
void SetPresence3WithProperty19(int32_t a);
// Context 6 = a, presence 7.
void SetPresence7WithContext6(int32_t a);
void SetPresence10();
// Properties 0x10000014 = a, 0x10000015 = b, 0x10000018 = c, 0x10000016 = d,
// 0x10000017 = e; presence 11 when c <= 0, else 2.
void SetPresenceWithProperty14(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);

}  // namespace game
