// The leaderboard queries of the two screens that show leaderboards (the
// front-end screen and the online result screen): opening and closing the
// shared stats view for a screen, the leaderboard view id of a board, and
// the row requests (a page of ten, the user's own row, the user's friends,
// a three-row window around the user, the first row and the row ranked
// 100). Each request hands its arguments to the stats view and moves the
// screen's leaderboard state to the state that waits for it. Game thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/online/stats_record.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kBoardPageRows = 10;
inline constexpr int32_t kBoardWindowRows = 3;
// The rank of the row a cutoff request reads.
inline constexpr uint32_t kBoardCutoffRank = 100;

// The leaderboard panel of the online result screen: its fields from +2504
// of the screen object (the page rows and the rows after them at the
// offsets the result screen's row tables use, the words before them).
struct ResultBoardPanel {
  be<uint32_t> friendsRows;       // +2504: heap rows, one per friend and the user; 0 none
  be<int32_t> totalRows;          // +2508: the stats view's summary: the rows of the board,
  be<int32_t> copiedRows;         //        then the rows copied
  be<uint32_t> session;           // +2516: the shared live session
  be<int32_t> pageIndex;          // +2520
  be<int32_t> shownCount;
  be<int32_t> base;               // the descriptor list base (the leaderboard category)
  be<int32_t> board;              // a course record of the option tables' second table
  be<int32_t> state;              // +2536: the panel's state
  be<int32_t> mode;
  be<int32_t> selectedRow;        // +2544: 1-based row of the page, 0 none
  be<int32_t> lastBase;
  be<int32_t> lastBoard;
  uint8_t qualified;              // +2556: the user counts as within the first 100
  uint8_t live;                   // +2557: the active user is on the online service
  uint8_t unused2558[6];
  be<uint32_t> view;              // +2564: the shared stats view
  StatsRecord pageRows[kBoardPageRows];   // +2568
  StatsRecord topRow;                     // +3208
  StatsRecord ownRow;                     // +3272
  StatsRecord cutoffRow;                  // +3336
  StatsRecord windowRows[kBoardWindowRows];  // +3400
};
inline constexpr uint32_t kResultBoardPanel = 2504;
static_assert(kResultBoardPanel + offsetof(ResultBoardPanel, state) == 2536);
static_assert(kResultBoardPanel + offsetof(ResultBoardPanel, view) == 2564);
static_assert(kResultBoardPanel + offsetof(ResultBoardPanel, pageRows) == 2568);
static_assert(kResultBoardPanel + offsetof(ResultBoardPanel, topRow) == 3208);
static_assert(kResultBoardPanel + offsetof(ResultBoardPanel, ownRow) == 3272);
static_assert(kResultBoardPanel + offsetof(ResultBoardPanel, cutoffRow) == 3336);
static_assert(kResultBoardPanel + offsetof(ResultBoardPanel, windowRows) == 3400);
static_assert(kResultBoardPanel + sizeof(ResultBoardPanel) == 3592);
// The option tables of the online result screen.
inline constexpr uint32_t kResultBoardTables = 2176;
inline ResultBoardPanel& ResultBoardPanelOf(uint32_t screen) {
  return *GuestRef<ResultBoardPanel>(screen + kResultBoardPanel);
}

// The front-end screen's leaderboard rows: page rows 1 to 10 of the
// screen's own 64-byte list and its own row (entry 11, whose rank the
// screen's answer 7 is), the friends rows reference the list's paged word
// names. (Its state, mode, page, shown count, base, board, view and
// session words are FrontEndScreen's.)
inline constexpr uint32_t kFrontEndBoardPageRows = 14200;
inline constexpr uint32_t kFrontEndBoardOwnRow = 14840;
inline constexpr uint32_t kFrontEndBoardFriendsRows = 14904;

// The leaderboard states the requests set.
inline constexpr int32_t kBoardPageState = 3;
inline constexpr int32_t kFrontEndBoardOwnState = 4, kFrontEndBoardFriendsState = 5;
inline constexpr int32_t kResultBoardOwnState = 6, kResultBoardFriendsState = 7;
inline constexpr int32_t kResultBoardWindowState = 3, kResultBoardTopState = 4, kResultBoardCutoffState = 5;
inline constexpr int32_t kBoardFriendsMode = 2;

// Front-end screen.
void OpenStatsViewForScreen(uint32_t screen);
void CloseStatsViewForScreen(uint32_t screen);
// GetLeaderboardViewId (screen, board, base) is declared with the lobby.
void RequestLeaderboardPage(uint32_t screen, int32_t board, int32_t base, int32_t page);
void RequestOwnLeaderboardRow(uint32_t screen, int32_t board, int32_t base);
int32_t RequestFriendsLeaderboard(uint32_t screen, int32_t board, int32_t base);
int32_t CountRankedFriendRows(uint32_t screen);

// Online result screen.
void OpenStatsViewForOnlineScreen(uint32_t screen);
void CloseStatsViewForOnlineScreen(uint32_t screen);
uint32_t GetOnlineLeaderboardViewId(uint32_t screen, int32_t board, int32_t base);
void RequestOnlineLeaderboardPage(uint32_t screen, int32_t board, int32_t base, int32_t page);
void RequestOnlineOwnLeaderboardRow(uint32_t screen, int32_t board, int32_t base);
int32_t RequestOnlineFriendsLeaderboard(uint32_t screen, int32_t board, int32_t base);
int32_t CountOnlineRankedFriendRows(uint32_t screen);
void RequestLeaderboardWindow(uint32_t screen, int32_t board, int32_t base, int32_t userRank);
void RequestLeaderboardTopRow(uint32_t screen, int32_t board, int32_t base);
void RequestLeaderboardCutoffRow(uint32_t screen, int32_t board, int32_t base);

}  // namespace game
