// Records the online front-end screens share with the flows: selection
// records, screen-list records and online-screen records, and the online
// menu screen's calls the flows make. This build has no online screens
// yet: their calls keep nothing and say so once in the log.
#pragma once

#include <cstdint>

#include "game/online_screens/leaderboard_screen.h"
#include "game/online_screens/online_lobby.h"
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

// The online screen's panel update from a record (not built: keeps nothing,
// said once in the log), and the online screen object it updates.
// The race flows' result screen descriptor: ten words cleared, +4 = 2.
void ClearOnlineScreenState(uint32_t record);
// The result screen's set-up from a descriptor, and the release of its
// resources (the online result screen is not built: the set-up binds its
// statistics view, write state and online manager only; logged once).
void InitOnlineResultScreen(uint32_t screen, uint32_t descriptor, uint32_t flags);
void CheckStorageTaskForScreen(uint32_t screen);
uint32_t OnlineScreenObject();
void UpdateOnlineScreenPanel(uint32_t screen, uint32_t record);

}  // namespace game

