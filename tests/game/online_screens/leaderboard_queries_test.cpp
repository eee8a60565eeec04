/*
 * Checks how the front-end screen and the online result screen ask one shared statistics view for
 * leaderboard rows. A request function works out the view id, the first rank or the list of users,
 * and the destination inside the screen, then queues this in the view and records its kind in the
 * screen's state. Updating the view afterwards carries the request out against the stored rows and
 * fills the destination. Opening a screen has to come before its requests, as it resets the board
 * fields, and closing it frees the friends rows that a request allocated.
 */
#include "game/online_screens/leaderboard_queries.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/heap.h"
#include "console/online_stats.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/online/live_session.h"
#include "game/online/stats_view.h"
#include "game/online_screens/online_lobby.h"
#include "lobby_fixture.h"

namespace {

using namespace game;

constexpr uint64_t kMsTicks = 50'000;  // the test clock's ticks per millisecond
constexpr uint64_t kFriendA = 0x0009000000000A0A, kFriendB = 0x0009000000000B0B;

// The two screens over one option-table fixture: course 0 has descriptor
// 7, course 1 descriptor 11, so board 1 with base 2 is view 2 + 4 + 55.
class BoardQueries : public lobbytest::LobbyTest {
 protected:
  static constexpr uint32_t kScreen = 0x40600000;  // a front-end screen
  static constexpr uint32_t kResult = 0x40680000;  // an online result screen
  static constexpr uint32_t kResultBytes = 3592;
  static constexpr uint32_t kView = kGlobalStatsView;

  // The option tables have to be filled before the record tables are loaded, since the view ids
  // expected below depend on the course descriptors in them.
  void SetUp() override {
    LobbyTest::SetUp();
    Claim(kScreen, sizeof(FrontEndScreen));
    Claim(kResult, kResultBytes);
    Tables({{.key = 36, .value = 1}}, {{.descriptor = 7}, {.descriptor = 11}});
    LoadRecordTables(kScreen + kFrontEndRecordTables, kDataRegistry);
    LoadRecordTables(kResult + kResultBoardTables, kDataRegistry);
    StatsViewAt(kView).handle = kNoStatsHandle;
    clock_.Advance(2000 * kMsTicks);
  }
  // Undoes the setup in reverse: the screens' views are closed first, then the record tables go,
  // and the base fixture is torn down last.
  void TearDown() override {
    CloseStatsViewForScreen(kScreen);
    CloseStatsViewForOnlineScreen(kResult);
    ReleaseRecordTables(kScreen + kFrontEndRecordTables);
    ReleaseRecordTables(kResult + kResultBoardTables);
    LobbyTest::TearDown();
  }
  static FrontEndScreen& S() { return FrontEndAt(kScreen); }
  static ResultBoardPanel& P() { return ResultBoardPanelOf(kResult); }
  static StatsRequest& Request() { return StatsViewAt(kView).request; }
  static be<uint32_t>& FrontEndFriends() { return *GuestRef<be<uint32_t>>(kScreen + kFrontEndBoardFriendsRows); }
  static StatsRecord& Row(uint32_t rows, uint32_t k) { return *GuestRef<StatsRecord>(rows + k * kStatsRecordBytes); }
  // A row of the store: its rating and column 1.
  static void Stored(uint32_t view_id, uint64_t xuid, int64_t rating) {
    // One column of type 1 whose first four bytes are a big-endian 1; the remaining bytes stay
    // zero.
    std::vector<console::StatsColumnValue> values(1);
    values[0].type = 1;
    values[0].bytes = {0, 0, 0, 1, 0, 0, 0, 0};
    // A failed assertion returns from this helper alone. The failure is recorded, but the calling
    // test goes on.
    ASSERT_TRUE(console::StoreStatsRow(view_id, xuid, rating, values, nullptr));
  }
  // Steps the shared view until it is done or failed, a second apart.
  int32_t Run() {
    // Bounded to four rounds of two updates, so a view that gets stuck yields a wrong state
    // instead of an endless loop. A view that is already done returns at once, so a new request
    // has to be queued before this is called.
    for (int i = 0; i < 4 && StatsViewAt(kView).state != kStatsViewDone && StatsViewAt(kView).state != kStatsViewFailed; ++i) {
      clock_.Advance(1001 * kMsTicks);
      UpdateStatsView(kView);
      UpdateStatsView(kView);
    }
    return StatsViewAt(kView).state;
  }
  vk8test::TestClock clock_{50'000'000};
};

TEST_F(BoardQueries, EachRowRequestAsksTheViewForItsRanksIntoItsRowsAndSetsItsState) {
  // The expected summary address is that of the board's total row count, which lies in the screen
  // itself and not next to the rows.
  const uint32_t fe_summary = kScreen + uint32_t(offsetof(FrontEndScreen, boardRowCount));
  const uint32_t panel = kResult + kResultBoardPanel;
  const uint32_t result_summary = panel + uint32_t(offsetof(ResultBoardPanel, totalRows));
  // What one request should leave in the view. The pivot is a flag here, 1 when the rows are read
  // around the active user, in which case the first rank is 0.
  struct Case {
    const char* what;
    std::function<void()> request;
    uint32_t viewId, firstRank, pivot, rows, into, summary;
    std::function<int32_t()> state;
    int32_t wanted;
  };
  // Both screens number their states separately: an own row is state 4 on the front end and 6 on
  // the result panel, where 4 belongs to the top row. Each case therefore brings its own reader.
  const auto fe_state = [] { return int32_t(S().boardState); };
  const auto result_state = [] { return int32_t(P().state); };
  const std::vector<Case> cases = {
      // Page p reads ranks 10p + 1 to 10p + 10.
      {"front-end page 0", [] { RequestLeaderboardPage(kScreen, 0, 0, 0); }, 39, 1, 0, 10, kScreen + kFrontEndBoardPageRows, fe_summary, fe_state, 3},
      {"front-end page 3", [] { RequestLeaderboardPage(kScreen, 1, 2, 3); }, 61, 31, 0, 10, kScreen + kFrontEndBoardPageRows, fe_summary, fe_state, 3},
      {"front-end own row", [] { RequestOwnLeaderboardRow(kScreen, 1, 2); }, 61, 0, 1, 1, kScreen + kFrontEndBoardOwnRow, fe_summary, fe_state, 4},
      {"result page 3", [] { RequestOnlineLeaderboardPage(kResult, 0, 1, 3); }, 40, 31, 0, 10, panel + uint32_t(offsetof(ResultBoardPanel, pageRows)), result_summary, result_state, 3},
      {"result own row", [] { RequestOnlineOwnLeaderboardRow(kResult, 1, 0); }, 59, 0, 1, 1, panel + uint32_t(offsetof(ResultBoardPanel, ownRow)), result_summary, result_state, 6},
      // The window: three rows from rank - 1, never above rank 2.
      {"window of rank 1", [] { RequestLeaderboardWindow(kResult, 0, 0, 1); }, 39, 2, 0, 3, panel + uint32_t(offsetof(ResultBoardPanel, windowRows)), result_summary, result_state, 3},
      {"window of rank 2", [] { RequestLeaderboardWindow(kResult, 0, 0, 2); }, 39, 2, 0, 3, panel + uint32_t(offsetof(ResultBoardPanel, windowRows)), result_summary, result_state, 3},
      {"window of rank 3", [] { RequestLeaderboardWindow(kResult, 0, 0, 3); }, 39, 2, 0, 3, panel + uint32_t(offsetof(ResultBoardPanel, windowRows)), result_summary, result_state, 3},
      {"window of rank 4", [] { RequestLeaderboardWindow(kResult, 0, 0, 4); }, 39, 3, 0, 3, panel + uint32_t(offsetof(ResultBoardPanel, windowRows)), result_summary, result_state, 3},
      {"window of rank 57", [] { RequestLeaderboardWindow(kResult, 0, 0, 57); }, 39, 56, 0, 3, panel + uint32_t(offsetof(ResultBoardPanel, windowRows)), result_summary, result_state, 3},
      {"top row", [] { RequestLeaderboardTopRow(kResult, 1, 2); }, 61, 1, 0, 1, panel + uint32_t(offsetof(ResultBoardPanel, topRow)), result_summary, result_state, 4},
      {"cutoff row", [] { RequestLeaderboardCutoffRow(kResult, 1, 2); }, 61, 100, 0, 1, panel + uint32_t(offsetof(ResultBoardPanel, cutoffRow)), result_summary, result_state, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new view and zeroed states keep one case's request from passing for the next one's.
    // Nothing is run here, so the checks see the request exactly as it was queued.
    CreateStatsView(kView);
    S().boardState = 0;
    P().state = 0;
    c.request();
    EXPECT_EQ(StatsViewAt(kView).state, kStatsViewQueued);
    EXPECT_EQ(Request().kind, 0);
    // In these cases board 0 starts at view 39 and board 1 at 59, with the base added: board 1
    // with base 2 is 61, board 0 with base 1 is 40.
    EXPECT_EQ(uint32_t(Request().viewId), c.viewId);
    // For the window this is the larger of 2 and rank - 1, so ranks 1, 2 and 3 all start at 2,
    // rank 4 at 3 and rank 57 at 56. Rank 1 has its own request, the top row.
    EXPECT_EQ(uint32_t(Request().firstRank), c.firstRank);
    // An own row is read around the active user.
    EXPECT_EQ(uint64_t(Request().pivot), c.pivot != 0 ? own_ : 0u);
    EXPECT_EQ(uint32_t(Request().rowCount), c.rows);
    EXPECT_EQ(uint32_t(Request().records), c.into);
    EXPECT_EQ(uint32_t(Request().summary), c.summary);
    EXPECT_EQ(c.state(), c.wanted);
  }
}

TEST_F(BoardQueries, ThePageRowsAndTheWindowComeBackFromTheStoreInRankOrder) {
  // Twelve players on view 39, rated 1200 down to 100: rank r is player r.
  for (uint64_t r = 1; r <= 12; ++r) Stored(39, 0x0009000000001000 + r, int64_t(1300 - 100 * r));
  // Both screens use the same view, so the rows are read for one screen at a time: open, request,
  // run, check.
  OpenStatsViewForScreen(kScreen);
  RequestLeaderboardPage(kScreen, 0, 0, 0);
  ASSERT_EQ(Run(), kStatsViewDone);
  for (uint32_t k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Row(kScreen + kFrontEndBoardPageRows, k).rank, int32_t(k + 1));
    EXPECT_EQ(Row(kScreen + kFrontEndBoardPageRows, k).userId, 0x0009000000001000 + k + 1);
  }
  // The total of the board, not the number of rows delivered: the page holds ten of the twelve.
  EXPECT_EQ(S().boardRowCount, 12);
  // The window around rank 7 is ranks 6 to 8; its old ranks are cleared first.
  OpenStatsViewForOnlineScreen(kResult);
  // Stale ranks, to show that the request clears them before any update has run. Until the answer
  // comes, a screen finds rank 0 and no leftover row.
  for (StatsRecord& r : P().windowRows) r.rank = 99;
  RequestLeaderboardWindow(kResult, 0, 0, 7);
  for (const StatsRecord& r : P().windowRows) EXPECT_EQ(r.rank, 0);
  ASSERT_EQ(Run(), kStatsViewDone);
  EXPECT_EQ(P().windowRows[0].rank, 6);
  EXPECT_EQ(P().windowRows[2].rank, 8);
  EXPECT_EQ(P().totalRows, 12);
}

TEST_F(BoardQueries, TheFriendsRequestReadsTheFriendsThenTheUserAndCountsTheRankedRows) {
  OpenStatsViewForScreen(kScreen);
  // No friends: nothing is asked and nothing changes.
  console::SetFriends(0, {});
  // Values that a successful request would change to 5 and 2, so finding them again shows that the
  // early return left the screen alone.
  S().boardState = 1;
  S().boardMode = 0;
  EXPECT_EQ(RequestFriendsLeaderboard(kScreen, 0, 0), 0);
  EXPECT_EQ(StatsViewAt(kView).state, kStatsViewIdle);
  EXPECT_EQ(FrontEndFriends(), 0u);
  EXPECT_EQ(S().boardState, 1);
  EXPECT_EQ(S().boardMode, 0);
  EXPECT_EQ(CountRankedFriendRows(kScreen), 0);

  // Two friends, A with a row and B without; the user has one.
  console::SetFriends(0, {{kFriendA, "a", 0}, {kFriendB, "b", 0}});
  // Friend B gets no stored row on purpose. Its record stays without a rank and must be left out
  // of the count, which makes 2 of the 3 rows.
  Stored(39, kFriendA, 500);
  Stored(39, own_, 900);
  ASSERT_EQ(RequestFriendsLeaderboard(kScreen, 0, 0), 1);
  EXPECT_EQ(S().boardState, 5);
  EXPECT_EQ(S().boardMode, 2);
  const uint32_t rows = FrontEndFriends();
  ASSERT_NE(rows, 0u);
  // Two friends and the user. The array's element count is the number of users asked for, and the
  // user comes last in the list.
  EXPECT_EQ(console::ArrayElementCount(rows), 3u);
  EXPECT_EQ(Request().kind, 1);
  EXPECT_EQ(uint32_t(Request().userCount), 3u);
  EXPECT_EQ(uint64_t(Request().userIds[0]), kFriendA);
  EXPECT_EQ(uint64_t(Request().userIds[1]), kFriendB);
  EXPECT_EQ(uint64_t(Request().userIds[2]), own_);
  EXPECT_EQ(uint32_t(Request().records), rows);
  ASSERT_EQ(Run(), kStatsViewDone);
  EXPECT_EQ(CountRankedFriendRows(kScreen), 2);

  // The result screen's friends request: its own state 7 and rows.
  OpenStatsViewForOnlineScreen(kResult);
  // The same users on the other screen. The rows go into an array whose reference the panel holds,
  // apart from the front end's.
  ASSERT_EQ(RequestOnlineFriendsLeaderboard(kResult, 0, 0), 1);
  EXPECT_EQ(P().state, 7);
  EXPECT_EQ(P().mode, 2);
  EXPECT_NE(uint32_t(P().friendsRows), 0u);
  EXPECT_EQ(uint32_t(Request().records), uint32_t(P().friendsRows));
  ASSERT_EQ(Run(), kStatsViewDone);
  EXPECT_EQ(CountOnlineRankedFriendRows(kResult), 2);

  // A friend more since the request: the count stays within the rows held.
  console::SetFriends(0, {{kFriendA, "a", 0}, {kFriendB, "b", 0}, {0x0009000000000C0C, "c", 0}});
  EXPECT_EQ(CountOnlineRankedFriendRows(kResult), 2);
}

TEST_F(BoardQueries, OpeningClearsTheBoardWordsAndClosingFreesBothScreensRows) {
  S().listShown = 5;
  S().listPage = 2;
  S().boardState = 3;
  S().boardClearedA = 7;
  S().boardClearedB = 7;
  S().friendRows = 0x1234;  // a stale reference: open drops it unfreed
  OpenStatsViewForScreen(kScreen);
  EXPECT_EQ(uint32_t(S().boardView), kView);
  EXPECT_EQ(S().listShown, 0);
  EXPECT_EQ(S().listPage, 0);
  EXPECT_EQ(S().boardState, 0);
  EXPECT_EQ(S().boardClearedA, 0);
  EXPECT_EQ(S().boardClearedB, 0);
  // -1 rather than 0, because 0 is a valid board; a cleared field must not look like one already
  // seen.
  EXPECT_EQ(S().seenEventValue, -1);
  EXPECT_EQ(S().seenEventBoard, -1);
  EXPECT_EQ(uint32_t(S().friendRows), 0u);
  EXPECT_EQ(uint32_t(S().boardSession), LiveSessionObject());

  // Leftovers of an earlier visit. Opening has to reset them, or an old top or cutoff row would be
  // shown until the new answers arrive.
  P().topRow.rank = 4;
  P().cutoffRow.rank = 4;
  P().lastBase = 3;
  P().live = 1;
  OpenStatsViewForOnlineScreen(kResult);
  EXPECT_EQ(uint32_t(P().view), kView);
  EXPECT_EQ(P().topRow.rank, 0);
  EXPECT_EQ(P().cutoffRow.rank, 0);
  // Base 0 and board 0 are real choices, so -1 is needed here to make the first one differ from
  // the last.
  EXPECT_EQ(P().lastBase, -1);
  EXPECT_EQ(P().lastBoard, -1);
  EXPECT_EQ(P().live, 0);
  EXPECT_EQ(uint32_t(P().session), LiveSessionObject());

  // Close frees the screen's friends rows and the lobby's.
  console::SetFriends(0, {{kFriendA, "a", 0}});
  ASSERT_EQ(RequestFriendsLeaderboard(kScreen, 0, 0), 1);
  // A real allocation this time, because closing frees it. It is made after the open, which would
  // have dropped the reference without freeing it.
  S().friendRows = console::OperatorNewArray(48);
  CloseStatsViewForScreen(kScreen);
  // The references must read zero after the close: TearDown closes both screens once more, and a
  // reference left behind would be freed twice.
  EXPECT_EQ(FrontEndFriends(), 0u);
  EXPECT_EQ(uint32_t(S().friendRows), 0u);
  // The view was closed along with the first screen, so it is set up again before the result
  // screen queues a request in it.
  CreateStatsView(kView);
  ASSERT_EQ(RequestOnlineFriendsLeaderboard(kResult, 0, 0), 1);
  CloseStatsViewForOnlineScreen(kResult);
  EXPECT_EQ(uint32_t(P().friendsRows), 0u);
}

}  // namespace
