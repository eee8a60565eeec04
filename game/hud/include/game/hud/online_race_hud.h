// The online race HUD (race flow C's, 552 bytes): the race HUD base with a
// leader board of the first three cars' player names (names wider than the
// board scroll), a message line fed by the online manager's notice queue (a
// notice stays 180 frames; one more waits and cuts the shown one to 60), an
// end-of-race fade and the result table (the first car's time, the others'
// differences to it), and the course map page of the one-view race. Game
// thread only.
//
// The text routines under the names their callers know them by:
// DrawTextSlotTimed is DrawTextByIdScaled, DrawTextSlotB DrawTickerText,
// DrawTextSlotVector DrawTextStringScaled and DrawTextSlotVectorB
// DrawTextStringScrolling; of the element base, SetupElementQuads is
// PlaceMapMarker, SetItemRowsShowByte SetLapTableVisible, ShowRowTimeDigits
// SetLapTimeValue, SetItemRowShowByte SetLapRowVisible,
// UpdateElementSpriteFloats UpdateRaceBoardSlot, BuildElementFromTables
// ShowRaceBoardBadge, SetupElementSpriteTable SetTwoNumbers and
// DrawElementGroup DrawElementRect.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/hud/race_hud_base.h"
#include "game/online_manager/online_manager.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// --- The record ------------------------------------------------------------------------

inline constexpr int32_t kLeaderBoardRows = 3;
inline constexpr uint32_t kOnlineTextBytes = 16;

// A message of the line: the online manager's notice (kind 1 joined, 2 left,
// 3 dropped out; then 16 bytes of zero-ended text).
using OnlineMessage = OnlineEvent;

struct OnlineRaceHud {
  RaceHudBase base;
  be<uint32_t> leaderNames[kLeaderBoardRows];  // name text of the row's car, 0 = row empty
  uint8_t leaderFlags[kLeaderBoardRows];       // the player record's flag byte
  uint8_t unused411;
  be<float> leaderScroll[kLeaderBoardRows];    // the name's scroll value
  OnlineMessage current;
  OnlineMessage waiting;
  uint8_t waitingHeld;   // 1 while a waiting message is held
  uint8_t messageShown;  // 1 while the current message is shown
  uint8_t unused466[2];
  be<int32_t> messageFrames;  // frames left for the current message
  be<int32_t> titleText;      // the result table's title (course row word +20)
  be<uint32_t> fadeCleared[16];
  be<int32_t> fadeState;      // 0 racing, 1 waiting, 2 fading in, 3 shown
  be<int32_t> fadeLevel;      // 0 to 255
  be<int32_t> fadeStart;      // clock ticks at the start of the fade state
};
static_assert(offsetof(OnlineRaceHud, leaderNames) == 396);
static_assert(offsetof(OnlineRaceHud, leaderFlags) == 408);
static_assert(offsetof(OnlineRaceHud, leaderScroll) == 412);
static_assert(offsetof(OnlineRaceHud, current) == 424);
static_assert(offsetof(OnlineRaceHud, current.name) == 428);
static_assert(offsetof(OnlineRaceHud, waiting) == 444);
static_assert(offsetof(OnlineRaceHud, waitingHeld) == 464);
static_assert(offsetof(OnlineRaceHud, messageShown) == 465);
static_assert(offsetof(OnlineRaceHud, messageFrames) == 468);
static_assert(offsetof(OnlineRaceHud, titleText) == 472);
static_assert(offsetof(OnlineRaceHud, fadeCleared) == 476);
static_assert(offsetof(OnlineRaceHud, fadeState) == 540);
static_assert(offsetof(OnlineRaceHud, fadeLevel) == 544);
static_assert(offsetof(OnlineRaceHud, fadeStart) == 548);
static_assert(sizeof(OnlineRaceHud) == 552);

// --- Guest addresses -------------------------------------------------------------------

inline constexpr uint32_t kLayOutOnlineRaceHudAddress = 0x82106ED0;
inline constexpr uint32_t kUpdateOnlineLapTimeRowsAddress = 0x82106FC8;
inline constexpr uint32_t kUpdateOnlineEntrantListAddress = 0x82107128;
inline constexpr uint32_t kGetCarPlayerNameAddress = 0x821071E0;
inline constexpr uint32_t kGetCarPlayerFlagAddress = 0x821072E8;
inline constexpr uint32_t kRefreshLeaderBoardAddress = 0x821073F0;
inline constexpr uint32_t kDrawLeaderBoardAddress = 0x821074B0;
inline constexpr uint32_t kDrawOnlineRaceMessageAddress = 0x82107710;
inline constexpr uint32_t kResetRaceEndFadeAddress = 0x821077E8;
inline constexpr uint32_t kStepRaceEndFadeAddress = 0x82107878;
inline constexpr uint32_t kResetOnlineRaceHudAddress = 0x82107F48;
inline constexpr uint32_t kUpdateOnlineRaceHudAddress = 0x82108348;
inline constexpr uint32_t kDrawOnlineRaceHudAddress = 0x82108068;
inline constexpr uint32_t kReleaseOnlineRaceHudAddress = 0x82108110;
inline constexpr uint32_t kUpdateOnlineMessagesAddress = 0x82108228;
inline constexpr uint32_t kPopOnlineMessageAddress = 0x821081B8;
inline constexpr uint32_t kDrawOnlineResultsAddress = 0x82107910;
inline constexpr uint32_t kDrawOnlineMapPageAddress = 0x82107CD0;

// The lap rows' shown latch (a global byte that survives resets).
inline constexpr uint32_t kOnlineLapRowsLatch = 0x823AFD04;
// The leader board rows' label text ids (three words).
inline constexpr uint32_t kLeaderBoardLabels = 0x823415A8;
// The race modes' finishing time words of the players (three units a
// millisecond) are the results block's result times.

// Image data: the leader board's flag, label and name positions (f32), the
// message line's x (its y is the image's 0x820036B0, shared with the inset
// view), the result table's two time formats, its rectangles' extents and
// text positions.
inline constexpr uint32_t kLeaderFlagY = 0x82003684;
inline constexpr uint32_t kLeaderFlagX = 0x82003688;
inline constexpr uint32_t kLeaderShadowY = 0x8200368C;
inline constexpr uint32_t kLeaderTextY = 0x82003690;
inline constexpr uint32_t kLeaderLabelX = 0x82003694;
inline constexpr uint32_t kLeaderNameShadowX = 0x82003698;
inline constexpr uint32_t kLeaderNameX = 0x8200369C;
inline constexpr uint32_t kLeaderImageDataFirst = kLeaderFlagY;
inline constexpr uint32_t kLeaderImageDataEnd = kLeaderNameX + 4;
inline constexpr uint32_t kLeaderLabelShadowX = 0x82001D40;  // shared (2)
inline constexpr uint32_t kLeaderShadowAlpha = 0x82000DD0;   // the image's 0.5
inline constexpr uint32_t kLeaderRowStep = 0x82003360;       // shared with the countdown (-48)
inline constexpr uint32_t kMessageX = 0x820036AC;
inline constexpr uint32_t kMessageY = 0x820036B0;
inline constexpr uint32_t kResultDifferenceFormat = 0x820036C8;  // seconds, thousandths
inline constexpr uint32_t kResultTimeFormat = 0x820036D8;        // minutes, seconds, thousandths
inline constexpr uint32_t kResultFormatBytes = 16;
inline constexpr uint32_t kResultScreenWidth = 0x82002E40;
inline constexpr uint32_t kResultScreenHeight = 0x82002E44;
inline constexpr uint32_t kResultBarTop = 0x82003560;  // shared with the pause menu (374)
inline constexpr uint32_t kResultBarLeft = 0x820036F0;
inline constexpr uint32_t kResultBarBottom = 0x820036F4;
inline constexpr uint32_t kResultAlphaScale = 0x82001A5C;  // shared (1 / 255)
// Our positions of the result table's texts: title x, y; row base y; label,
// time, flag and name x; and the map page's fourth label x.
inline constexpr uint32_t kResultTitleX = 0x820036F8;
inline constexpr uint32_t kResultTitleY = 0x820036FC;
inline constexpr uint32_t kResultRowY = 0x82003700;
inline constexpr uint32_t kResultLabelX = 0x82003704;
inline constexpr uint32_t kResultTimeX = 0x82003708;
inline constexpr uint32_t kResultFlagX = 0x8200370C;
inline constexpr uint32_t kResultNameX = 0x82003710;
inline constexpr uint32_t kMapPageLastLabelX = 0x82003714;
inline constexpr uint32_t kOnlineTextsFirst = kResultDifferenceFormat;
inline constexpr uint32_t kOnlineTextsEnd = kMapPageLastLabelX + 4;

// Text ids.
inline constexpr int32_t kOnlineFlagText = 3062001;
inline constexpr int32_t kOnlineNameText = 5001002;
inline constexpr int32_t kOnlineFlaggedNameText = 11003004;
inline constexpr int32_t kResultRowLabelFirst = 10001005;
inline constexpr int32_t kMessageTexts[3] = {13001039, 13001040, 13001038};  // kinds 1, 2, 3

// --- The helpers -------------------------------------------------------------------------

// Slot 1: a marker per car of the race order on the sprite set: the viewed
// car in slot 1 (style 0), the others from slot 2 on (style 3 for the first,
// 4 after), an absent car's hidden marker in the next slot without using it.
int32_t LayOutOnlineRaceHud(uint32_t hud);
// The first player's three lap time rows while the view is on his car; the
// rows hidden once when it moves to another car. With the race state's view
// word 0, the lap time list's own update.
void UpdateOnlineLapTimeRows(uint32_t hud);
// The entrant list from the player-order car table and the viewed player.
void UpdateOnlineEntrantList(uint32_t hud);
// The car's online player record: the local player's (or, for role 2, the
// remote record its role index names) for the car in player order 0, remote
// record i - 1 for car i. A car not in the table, or an index outside the 14
// remote records, gives 0 (name) and 0 (flag).
uint32_t GetCarPlayerName(uint32_t hud, uint32_t car);
uint32_t GetCarPlayerFlag(uint32_t hud, uint32_t car);
// Rows 0 to 2 from the first three cars of the race order; a new name's
// scroll restarts.
void RefreshLeaderBoard(uint32_t hud);
// Each row with a name: the flag, the label (shadow and text) and the name
// (shadow and text, scrolled; a name drawn wider than 210 moves on by one).
void DrawLeaderBoard(uint32_t hud);
// The current message, while shown, as the text of its kind.
void DrawOnlineRaceMessage(uint32_t hud);
// Clears the fade and takes the result title from the course's row.
void ResetRaceEndFade(uint32_t hud);
// Racing -> (race over) waiting 120 frames -> fading in 4 a frame -> shown;
// the state.
int32_t StepRaceEndFade(uint32_t hud);

// --- The class ---------------------------------------------------------------------------

// Methods (class table 0x820064BC: 0 set-up, 1 layout, 2 reset, 3 update,
// 4 draw, 5 release); reset, update and release return 0. The release frees
// the item set the reset built, whatever the view word says by then.
int32_t ResetOnlineRaceHud(uint32_t hud);
int32_t UpdateOnlineRaceHud(uint32_t hud);
void DrawOnlineRaceHud(uint32_t hud);
int32_t ReleaseOnlineRaceHud(uint32_t hud);
// The message line's timing and its intake from the online manager's queue.
void UpdateOnlineMessages(uint32_t hud);
// Takes the oldest record of the queue into `out` (20 bytes): 1, or -1 when
// the queue is empty. A queue whose read index or capacity is out of range
// reads as empty (logged once).
int32_t PopOnlineMessage(uint32_t queue, uint32_t out);
// From the fade's state 2 on: the backing rectangles, the title and each
// finished player's label, time (the first) or difference, flag and name.
void DrawOnlineResults(uint32_t hud);
// The course map element, the view number, the viewed player and four labels.
void DrawOnlineMapPage(uint32_t hud);

void WriteOnlineRaceHudClassTable();
// Image data stand-ins by range.
void WriteLeaderBoardImageData();
void WriteMessageX();
void WriteOnlineHudTexts();
void WriteResultScreenSize();
void WriteLeaderBoardLabels();
void RegisterOnlineRaceHudRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
