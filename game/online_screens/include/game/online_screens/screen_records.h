// Records the online front-end screens share with the flows: selection
// records, screen-list records and online-screen records, and the online
// menu screen's calls the flows make. This build has no online screens
// yet: their calls keep nothing and say so once in the log.
#pragma once

#include <cstdint>

namespace game {

// +4 = 5, 14 words from +8 = 0; +0 untouched.
void InitSelectionRecord14(uint32_t record);
// +4 = 1, +8 = +12 = 0, 13 words from +16 and 28 words from +68 = 0;
// +0 untouched.
void ClearScreenListState(uint32_t record);
// Ten words from +0 = 0, then +4 = 1.
void ClearOnlineScreenStateB(uint32_t record);
// The online menu screen's call and its network record word.
uint32_t OnlineScreenHelperC(uint32_t screen, uint32_t value);
uint32_t GetNetRecordWord96(uint32_t screen);

}  // namespace game

namespace game {

// The online-screen record: its words after the class word cleared (the
// online screens keep the rest of it, which this build does not have).
inline constexpr uint32_t kOnlineScreenRecordClearedWords = 10;
void ClearOnlineScreenRecord(uint32_t record);
// The text-set record: its words from +4 to +176 cleared.
void ClearScreenListStateB(uint32_t record);

}  // namespace game

namespace game {

// The online screen's panel update from a record (not built: keeps nothing,
// said once in the log), and the online screen object it updates.
// The race flows' result screen descriptor: ten words cleared, +4 = 2.
void ClearOnlineScreenState(uint32_t record);
// The result screen's set-up from a descriptor, and the release of its
// resources (the online result screen is not built: both keep nothing,
// logged once).
void InitOnlineResultScreen(uint32_t screen, uint32_t descriptor, uint32_t flags);
void CheckStorageTaskForScreen(uint32_t screen);
uint32_t OnlineScreenObject();
void UpdateOnlineScreenPanel(uint32_t screen, uint32_t record);

}  // namespace game

namespace game {

// [stand-in] The online screens' steps and set-ups on the front end's
// screen object (the online screens are not built): each keeps nothing,
// records its call in the call trace and says so once in the log.
void RunOnlineLobbyScreen(uint32_t screen);
void UpdateLeaderboardScreen(uint32_t screen);
void OpenStatsViewForScreen(uint32_t screen);
void CloseStatsViewForScreen(uint32_t screen);
void AllocateScreenArray(uint32_t screen);
void SetNetStateFromScreen(uint32_t screen);
void BuildOnlinePlayerList(uint32_t record, uint32_t manager, uint32_t tables, uint32_t mode);
void BeginOnlineScreen(uint32_t screen);

}  // namespace game
