// The two-player race HUD (race flow B's, 404 bytes): the race HUD base and
// the two players' records. While the race state's view word (+748) is 0 it
// shows, for each of the two players, a badge, the race position, the lap, a
// text line and a meter on the main element, and places both cars on the
// sprite set ordered by their positions; otherwise the one-view items for the
// viewed player. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/hud/race_hud_base.h"
#include "game/screen_elements/hud_widgets.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// --- Records -------------------------------------------------------------------------

struct TwoPlayerRaceHud {
  RaceHudBase base;
  be<uint32_t> firstRecord;   // race state + 824
  be<uint32_t> secondRecord;  // race state + 1076
};
static_assert(offsetof(TwoPlayerRaceHud, firstRecord) == 396);
static_assert(offsetof(TwoPlayerRaceHud, secondRecord) == 400);
static_assert(sizeof(TwoPlayerRaceHud) == 404);

// The per-player items; each ends with its player index (0 or 1), which
// picks the entry name it binds by.
struct PlayerBadgeItem {
  be<uint32_t> classTable;
  be<uint32_t> element;
  be<int32_t> entry;
  be<int32_t> player;
};
static_assert(sizeof(PlayerBadgeItem) == 16);
struct PlayerPositionItem {
  be<uint32_t> classTable;
  be<uint32_t> element;
  be<int32_t> entries[4];  // position 3 the place's digit, 2 the count's
  be<int32_t> player;
};
static_assert(offsetof(PlayerPositionItem, player) == 24);
static_assert(sizeof(PlayerPositionItem) == 28);
struct PlayerLapItem {
  be<uint32_t> classTable;
  be<uint32_t> element;
  be<int32_t> entries[2];  // position 1 the lap's digit
  be<int32_t> player;
};
static_assert(offsetof(PlayerLapItem, player) == 16);
static_assert(sizeof(PlayerLapItem) == 20);
// The text item is a race board with the player index after it.
struct PlayerTextItem {
  RaceBoard board;
  be<int32_t> player;
};
static_assert(offsetof(PlayerTextItem, player) == kPlayerRaceBoardWord);
static_assert(sizeof(PlayerTextItem) == 1288);
// The meter items are MeterItems whose side is the player index.

// --- Guest addresses -------------------------------------------------------------------

inline constexpr uint32_t kPlayerBadgeClassTable = 0x82003610;
inline constexpr uint32_t kPlayerPositionClassTable = 0x820035C8;
inline constexpr uint32_t kPlayerLapClassTable = 0x820035F0;
inline constexpr uint32_t kPlayerTextClassTable = 0x82003648;
inline constexpr uint32_t kPlayerItemClassTables[] = {kPlayerBadgeClassTable, kPlayerPositionClassTable,
                                                      kPlayerLapClassTable, kPlayerTextClassTable};
// Entry names: [0] for player index non-zero, [1] for zero (the meters'
// are kMeterItemNames, the other way round).
inline constexpr uint32_t kPlayerBadgeNames[2] = {0x8200361C, 0x82003630};
inline constexpr uint32_t kPlayerPositionNames[2] = {0x820035D4, 0x820035E0};
inline constexpr uint32_t kPlayerLapNames[2] = {0x820035FC, 0x82003604};
inline constexpr uint32_t kPlayerTextNames[2] = {0x82003654, 0x82003660};
inline constexpr uint32_t kPlayerItemNamesFirst = kPlayerPositionNames[0];
inline constexpr uint32_t kPlayerItemNamesEnd = kPlayerTextNames[1] + 12;
// The meter markers' latch bytes, one per player.
inline constexpr uint32_t kPlayerMeterLatches = 0x823AFCC0;

inline constexpr uint32_t kCreatePlayerBadgeItemsAddress = 0x821067D8;
inline constexpr uint32_t kCreatePlayerPositionItemsAddress = 0x821065B8;
inline constexpr uint32_t kCreatePlayerLapItemsAddress = 0x82106628;
inline constexpr uint32_t kCreatePlayerTextItemsAddress = 0x82106848;
inline constexpr uint32_t kCreatePlayerMeterItemsAddress = 0x82106740;
inline constexpr uint32_t kBindPlayerBadgeItemAddress = 0x82106560;
inline constexpr uint32_t kBindPlayerPositionItemAddress = 0x82105D38;
inline constexpr uint32_t kBindPlayerLapItemAddress = 0x82105E68;
inline constexpr uint32_t kBindPlayerTextItemAddress = 0x82106698;
inline constexpr uint32_t kUpdatePlayerBadgeItemsAddress = 0x82105AB0;
inline constexpr uint32_t kUpdatePlayerPositionItemsAddress = 0x82105DA8;
inline constexpr uint32_t kUpdatePlayerLapItemsAddress = 0x82105EC8;
inline constexpr uint32_t kUpdatePlayerTextItemsAddress = 0x82105F68;
inline constexpr uint32_t kUpdatePlayerMeterItemsAddress = 0x82106040;
inline constexpr uint32_t kReleasePlayerBadgeItemsAddress = 0x82105B50;
inline constexpr uint32_t kReleasePlayerPositionItemsAddress = 0x82105E10;
inline constexpr uint32_t kReleasePlayerLapItemsAddress = 0x82105F10;
inline constexpr uint32_t kReleasePlayerTextItemsAddress = 0x82105FE8;
inline constexpr uint32_t kReleasePlayerMeterItemsAddress = 0x821061E0;
inline constexpr uint32_t kResetTwoPlayerRaceHudAddress = 0x821068B8;
inline constexpr uint32_t kUpdateTwoPlayerRaceHudAddress = 0x82106238;
inline constexpr uint32_t kDrawTwoPlayerRaceHudAddress = 0x821063B0;
inline constexpr uint32_t kReleaseTwoPlayerRaceHudAddress = 0x82106478;
inline constexpr uint32_t kLayOutTwoPlayerRaceHudAddress = 0x82105C88;
inline constexpr uint32_t kUpdateLapTimeListAddress = 0x82105BA8;

// --- The item pairs --------------------------------------------------------------------

// Each builds the kind's item for player 0, then player 1, into its pair of
// members, and attaches it to the main element with the player index; the
// meters then take their unit picture (the record's unit flag) and their
// transmission picture. A failed allocation leaves its member 0.
void CreatePlayerBadgeItems(uint32_t hud);
void CreatePlayerPositionItems(uint32_t hud);
void CreatePlayerLapItems(uint32_t hud);
void CreatePlayerTextItems(uint32_t hud);
void CreatePlayerMeterItems(uint32_t hud);
// The entry index of the player's name and its successors.
void BindPlayerBadgeItem(uint32_t item);
void BindPlayerPositionItem(uint32_t item);
void BindPlayerLapItem(uint32_t item);
void BindPlayerTextItem(uint32_t item);
// Per frame, from the two player records: the badges' end-of-race picture or
// blink, the positions of the car count, the laps of the race's laps, the
// cars' text lines, the meters (needle, speed, gear, the latched blinking
// marker).
void UpdatePlayerBadgeItems(uint32_t hud);
void UpdatePlayerPositionItems(uint32_t hud);
void UpdatePlayerLapItems(uint32_t hud);
void UpdatePlayerTextItems(uint32_t hud);
void UpdatePlayerMeterItems(uint32_t hud);
// Frees the pair (operator delete, no class call) and clears both members.
void ReleasePlayerBadgeItems(uint32_t hud);
void ReleasePlayerPositionItems(uint32_t hud);
void ReleasePlayerLapItems(uint32_t hud);
void ReleasePlayerTextItems(uint32_t hud);
void ReleasePlayerMeterItems(uint32_t hud);

// --- The class --------------------------------------------------------------------------

// Methods (class table 0x82005460: 0 set-up, 1 layout, 2 reset, 3 update,
// 4 draw, 5 release); each returns 0. The release frees the set the reset
// built, whatever the view word says by then.
int32_t ResetTwoPlayerRaceHud(uint32_t hud);
int32_t UpdateTwoPlayerRaceHud(uint32_t hud);
int32_t DrawTwoPlayerRaceHud(uint32_t hud);
int32_t ReleaseTwoPlayerRaceHud(uint32_t hud);
// The two cars' markers: the leading player in slot 1 (the second player on
// equal positions).
int32_t LayOutTwoPlayerRaceHud(uint32_t hud);
// The viewed player's lap times on the lap time list.
void UpdateLapTimeList(uint32_t hud);

void WritePlayerItemClassTables();
void WritePlayerItemNames();
void RegisterTwoPlayerRaceHudRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
