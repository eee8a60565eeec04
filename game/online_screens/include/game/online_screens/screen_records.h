// Records the online front-end screens share with the flows: selection
// records, screen-list records and online-screen records, and the online
// menu screen's calls the flows make.
#pragma once

#include <cstdint>

#include "game/online_screens/leaderboard_screen.h"
#include "game/online_screens/online_lobby.h"
#include "game/online_screens/result_screen.h"
#include "game/online_screens/screen_data_records.h"

namespace game {

// Ten words from +0 = 0, then +4 = 1.
void ClearOnlineScreenStateB(uint32_t record);

}  // namespace game

namespace game {

// The text-set record: its words from +4 to +176 cleared.
void ClearScreenListStateB(uint32_t record);

}  // namespace game

namespace game {

// The race flows' result screen descriptor: ten words cleared, +4 = 2.
void ClearOnlineScreenState(uint32_t record);

}  // namespace game

