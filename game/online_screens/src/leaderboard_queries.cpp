/*
 * Sends leaderboard reads to the one shared statistics view on behalf of two screens, the
 * front-end screen and the result screen's board panel. FrontEndFields and ResultFields reduce
 * either layout to a BoardFields, so that the page, own-row and friends requests are written once.
 * A request only starts a read and sets the screen's state word; the rows are used after a later
 * poll finds the view done. The opening routine must run before the requests and the closing one
 * after them, because the screen owns its friends rows in between.
 */
#include "game/online_screens/leaderboard_queries.h"

#include <cstddef>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/front_end/record_tables.h"
#include "game/online/live_session.h"
#include "game/online/stats_view.h"
#include "game/support/call_trace.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "lobby_internal.h"

namespace game {

namespace {

// One flag serves both screens, so a shortage is logged once and not once for each board.
OnceFlag g_rows_logged;

// One screen's leaderboard fields as the requests use them: its option
// tables, the rows the requests fill, the friends rows reference, the stats
// view's summary (total rows, then the rows copied), the state and mode
// words and the states its own-row and friends requests set.
struct BoardFields {
  uint32_t tables;
  uint32_t pageRows;
  uint32_t ownRow;
  // A reference into guest memory, as are state and mode below: assigning through BoardFields
  // changes the screen itself, even through a const BoardFields.
  be<uint32_t>& friendsRows;
  uint32_t summary;
  be<int32_t>& state;
  be<int32_t>& mode;
  int32_t ownState;
  int32_t friendsState;
};

BoardFields FrontEndFields(uint32_t screen) {
  FrontEndScreen& s = FrontEndAt(screen);
  // The initialisers are positional and several neighbours share a type, so they must follow the
  // member order of BoardFields: a swap would compile and send rows to the wrong place.
  return {screen + kFrontEndRecordTables,
          screen + kFrontEndBoardPageRows,
          screen + kFrontEndBoardOwnRow,
          *GuestRef<be<uint32_t>>(screen + kFrontEndBoardFriendsRows),
          screen + uint32_t(offsetof(FrontEndScreen, boardRowCount)),
          s.boardState,
          s.boardMode,
          kFrontEndBoardOwnState,
          kFrontEndBoardFriendsState};
}

BoardFields ResultFields(uint32_t screen) {
  ResultBoardPanel& p = ResultBoardPanelOf(screen);
  const uint32_t panel = screen + kResultBoardPanel;
  return {screen + kResultBoardTables,
          panel + uint32_t(offsetof(ResultBoardPanel, pageRows)),
          panel + uint32_t(offsetof(ResultBoardPanel, ownRow)),
          p.friendsRows,
          panel + uint32_t(offsetof(ResultBoardPanel, totalRows)),
          p.state,
          p.mode,
          kResultBoardOwnState,
          kResultBoardFriendsState};
}

// Descriptor numbers lie five view ids apart and the base is added on top: base 2 with descriptor
// 3 gives 2 + 4 + 15 = 21. The board is a record index, which OptionDescriptor turns into the
// descriptor number.
uint32_t ViewIdOf(uint32_t tables, int32_t board, int32_t base) {
  return uint32_t(base) + 4 + 5 * uint32_t(OptionDescriptor(tables, board));
}

// The friends rows array (its row count kept before its first row), freed.
void FreeFriendsRows(be<uint32_t>& rows) {
  if (rows == 0) return;
  console::DeleteArrayWithCount(rows);
  rows = 0;
}

// Ranks `count` rows from `first_rank` into `rows`.
void RequestRanks(const BoardFields& f, uint32_t view_id, uint32_t first_rank, uint32_t count, uint32_t rows) {
  StatsRequestB(kGlobalStatsView, view_id, first_rank, count, rows, f.summary);
}

// Pages count from 0 but ranks from 1: with R rows to a page, page 0 starts at rank 1 and page 2
// at rank 2R + 1.
void RequestPage(const BoardFields& f, int32_t board, int32_t base, int32_t page) {
  RequestRanks(f, ViewIdOf(f.tables, board, base), uint32_t(page) * kBoardPageRows + 1, kBoardPageRows, f.pageRows);
  f.state = kBoardPageState;
}

void RequestOwnRow(const BoardFields& f, int32_t board, int32_t base) {
  StatsRequestA(kGlobalStatsView, ViewIdOf(f.tables, board, base), ActiveUserId(), 1, f.ownRow, f.summary);
  f.state = f.ownState;
}

// Answers 1 once the read is requested. On 0 (no friends, or no memory) state and mode are
// unchanged, so the caller has to choose the next state itself.
int32_t RequestFriends(const BoardFields& f, int32_t board, int32_t base) {
  const FriendsRead friends;
  if (friends.count <= 0) return 0;
  // One row more than there are friends: IdsWithUser adds the user as the last id.
  const uint32_t n = uint32_t(friends.count) + 1;
  const uint32_t ids = friends.IdsWithUser();
  if (ids == 0) return 0;
  // The old rows go before the new array is made, so if that allocation fails the reference is
  // already 0 and CountRanked answers 0.
  FreeFriendsRows(f.friendsRows);
  const uint32_t rows = console::NewArrayWithCount(kStatsRecordBytes, n);
  if (rows == 0) {
    // No rows to write into: the stats view is never handed an empty reference.
    if (g_rows_logged.First()) {
      if (auto* log = CoreLogger()) log->warn("[online] no room for {} friends' leaderboard rows: the request is skipped", n);
    }
    console::OperatorDelete(ids);
    return 0;
  }
  for (uint32_t k = 0; k < n; ++k) InitStatsRecord(rows + k * kStatsRecordBytes);
  f.friendsRows = rows;
  StatsRequestForUsers(kGlobalStatsView, ViewIdOf(f.tables, board, base), ids, n, rows, f.summary);
  console::OperatorDelete(ids);
  f.state = f.friendsState;
  f.mode = kBoardFriendsMode;
  return 1;
}

// The friend rows (the user's included) with a rank, within the rows the
// array holds (the friends list may have grown since the request).
int32_t CountRanked(const BoardFields& f) {
  const FriendsRead friends;
  if (friends.count <= 0 || f.friendsRows == 0) return 0;
  const uint32_t held = console::ArrayElementCount(f.friendsRows);
  // With 5 friends at the request the array holds 6 rows; if the list has since grown to 8, the 9
  // rows wanted are cut to 6.
  const uint32_t n = uint32_t(friends.count) + 1 < held ? uint32_t(friends.count) + 1 : held;
  int32_t ranked = 0;
  for (uint32_t k = 0; k < n; ++k) {
    if (GuestRef<StatsRecord>(f.friendsRows + k * kStatsRecordBytes)->rank != 0) ++ranked;
  }
  return ranked;
}

}  // namespace

// The row references are zeroed here, not freed, so an earlier opening must have been closed first
// or its arrays are lost.
void OpenStatsViewForScreen(uint32_t screen) {
  TraceCall("OpenStatsViewForScreen");
  FrontEndScreen& s = FrontEndAt(screen);
  s.boardView = kGlobalStatsView;
  s.listShown = 0;
  s.listPage = 0;
  s.boardState = 0;
  *GuestRef<be<uint32_t>>(screen + kFrontEndBoardFriendsRows) = 0;
  s.boardClearedA = 0;
  s.boardClearedB = 0;
  s.seenEventValue = -1;
  s.seenEventBoard = -1;
  CreateStatsView(kGlobalStatsView);
  s.friendRows = 0;
  s.boardSession = LiveSessionObject();
}

void CloseStatsViewForScreen(uint32_t screen) {
  TraceCall("CloseStatsViewForScreen");
  FrontEndScreen& s = FrontEndAt(screen);
  FreeFriendsRows(*GuestRef<be<uint32_t>>(screen + kFrontEndBoardFriendsRows));
  // RequestLobbyFriendsRows allocates this array without a count in front of it, hence the plain
  // array release instead of FreeFriendsRows.
  if (s.friendRows != 0) {
    console::OperatorDeleteArray(s.friendRows);
    s.friendRows = 0;
  }
  DestroyStatsView(kGlobalStatsView);
}

uint32_t GetLeaderboardViewId(uint32_t screen, int32_t board, int32_t base) {
  return ViewIdOf(screen + kFrontEndRecordTables, board, base);
}

void RequestLeaderboardPage(uint32_t screen, int32_t board, int32_t base, int32_t page) {
  RequestPage(FrontEndFields(screen), board, base, page);
}

void RequestOwnLeaderboardRow(uint32_t screen, int32_t board, int32_t base) {
  RequestOwnRow(FrontEndFields(screen), board, base);
}

int32_t RequestFriendsLeaderboard(uint32_t screen, int32_t board, int32_t base) {
  return RequestFriends(FrontEndFields(screen), board, base);
}

int32_t CountRankedFriendRows(uint32_t screen) { return CountRanked(FrontEndFields(screen)); }

// Rank 0 marks a row as empty, so the panel starts without a top, own, cutoff or window row. As on
// the front-end screen, friendsRows is reset without a release.
void OpenStatsViewForOnlineScreen(uint32_t screen) {
  ResultBoardPanel& p = ResultBoardPanelOf(screen);
  p.view = kGlobalStatsView;
  p.shownCount = 0;
  p.pageIndex = 0;
  p.state = 0;
  p.friendsRows = 0;
  p.selectedRow = 0;
  p.lastBase = -1;
  p.lastBoard = -1;
  p.live = 0;
  CreateStatsView(kGlobalStatsView);
  p.topRow.rank = 0;
  p.ownRow.rank = 0;
  p.cutoffRow.rank = 0;
  for (StatsRecord& r : p.windowRows) r.rank = 0;
  p.session = LiveSessionObject();
}

void CloseStatsViewForOnlineScreen(uint32_t screen) {
  FreeFriendsRows(ResultBoardPanelOf(screen).friendsRows);
  DestroyStatsView(kGlobalStatsView);
}

uint32_t GetOnlineLeaderboardViewId(uint32_t screen, int32_t board, int32_t base) {
  return ViewIdOf(screen + kResultBoardTables, board, base);
}

void RequestOnlineLeaderboardPage(uint32_t screen, int32_t board, int32_t base, int32_t page) {
  RequestPage(ResultFields(screen), board, base, page);
}

void RequestOnlineOwnLeaderboardRow(uint32_t screen, int32_t board, int32_t base) {
  RequestOwnRow(ResultFields(screen), board, base);
}

int32_t RequestOnlineFriendsLeaderboard(uint32_t screen, int32_t board, int32_t base) {
  return RequestFriends(ResultFields(screen), board, base);
}

int32_t CountOnlineRankedFriendRows(uint32_t screen) { return CountRanked(ResultFields(screen)); }

// A user at rank 10 gets a window from rank 9 and one at rank 4 from rank 3; ranks 0 to 3 all
// start at 2, since rank 1 has a request of its own in RequestLeaderboardTopRow.
void RequestLeaderboardWindow(uint32_t screen, int32_t board, int32_t base, int32_t userRank) {
  ResultBoardPanel& p = ResultBoardPanelOf(screen);
  // Cleared before the request, so a row that receives no data counts as empty and does not keep
  // its previous rank.
  for (StatsRecord& r : p.windowRows) r.rank = 0;
  // Three rows centred on the user, the first row no higher than rank 2.
  const uint32_t first = userRank >= 4 ? uint32_t(userRank - 1) : 2;
  const BoardFields f = ResultFields(screen);
  RequestRanks(f, ViewIdOf(f.tables, board, base), first, kBoardWindowRows,
               screen + kResultBoardPanel + uint32_t(offsetof(ResultBoardPanel, windowRows)));
  p.state = kResultBoardWindowState;
}

void RequestLeaderboardTopRow(uint32_t screen, int32_t board, int32_t base) {
  const BoardFields f = ResultFields(screen);
  RequestRanks(f, ViewIdOf(f.tables, board, base), 1, 1, screen + kResultBoardPanel + uint32_t(offsetof(ResultBoardPanel, topRow)));
  f.state = kResultBoardTopState;
}

void RequestLeaderboardCutoffRow(uint32_t screen, int32_t board, int32_t base) {
  const BoardFields f = ResultFields(screen);
  RequestRanks(f, ViewIdOf(f.tables, board, base), kBoardCutoffRank, 1,
               screen + kResultBoardPanel + uint32_t(offsetof(ResultBoardPanel, cutoffRow)));
  f.state = kResultBoardCutoffState;
}

}  // namespace game
