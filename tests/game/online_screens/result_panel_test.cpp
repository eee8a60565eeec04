// The online result screen's leaderboard panel: each mode's sequence of row
// requests with the stats view's answers to the rows shown, the
// qualification byte and the dialog looks; closing the display; the system
// wait; the session sequence; and a page read back from the store.
#include "game/online_screens/result_panel.h"

#include <cstring>
#include <string>
#include <vector>

#include "game/front_end/save_dialog.h"
#include "game/online/live_session.h"
#include "game/online_screens/online_lobby.h"
#include "game/online/stats_view.h"
#include "game/online_screens/leaderboard_queries.h"
#include "game/online_screens/result_screen.h"
#include "game/race/entry_record.h"
#include "game/save_data/progress_block.h"
#include "game/race_modes/race_globals.h"
#include "game/support/class_table.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "lobby_fixture.h"

namespace {

using namespace game;

constexpr uint64_t kMsTicks = 50'000;

class ResultPanel : public lobbytest::LobbyTest {
 protected:
  static constexpr uint32_t kResult = 0x40680000;
  static constexpr uint32_t kView = kGlobalStatsView;

  void SetUp() override {
    LobbyTest::SetUp();
    vk8test::InstallRoutines(&RegisterSaveDialogRoutines);
    vk8test::InstallRoutines(&RegisterOnlineScreensRoutines);
    Claim(kResult, kOnlineResultScreenSize);
    Claim(kRaceModeGlobalsAddress, sizeof(RaceModeGlobals));
    Claim(kOnlineResultImageData, kResultPanelImageDataEnd - kOnlineResultImageData);
    WriteOnlineResultImageData();
    // Course 0 has descriptor 7: board 0 with base 0 is view 39.
    Tables({{.key = 36, .value = 1}}, {{.descriptor = 7}, {.descriptor = 11}});
    LoadRecordTables(kResult + kResultBoardTables, kDataRegistry);
    StatsViewAt(kView).handle = kNoStatsHandle;
    OpenStatsViewForOnlineScreen(kResult);
    PanelFrameCounter() = 0;
    clock_.Advance(2000 * kMsTicks);
    // The dialog child's looks and the main movie's restarts, in order.
    fakes_.Add(rex::HostRoutineAddress<&GotoNamedObjectLabel>(), [this](rex::PPCContext& c, uint8_t*) {
      looks_.push_back(std::string(rex::GuestStringView(c.r5.u32)));
    });
    fakes_.Add(rex::HostRoutineAddress<&PlayNamedObject>(), [](rex::PPCContext&, uint8_t*) {});
    fakes_.Add(rex::HostRoutineAddress<&RestartMovie>(), [this](rex::PPCContext& c, uint8_t*) {
      if (c.r3.u32 == kResult + offsetof(OnlineResultScreen, mainMovie)) looks_.push_back("restart");
    });
  }
  void TearDown() override {
    CloseStatsViewForOnlineScreen(kResult);
    ReleaseRecordTables(kResult + kResultBoardTables);
    LobbyTest::TearDown();
  }
  static OnlineResultScreen& R() { return ResultScreenAt(kResult); }
  static ResultBoardPanel& P() { return R().panel; }
  static StatsView& V() { return StatsViewAt(kView); }

  // What the queued request reads: its rows by name and its first rank.
  static std::string Requested() {
    const StatsRequest& q = V().request;
    const uint32_t into = q.records;
    const auto at = [](std::size_t offset) { return kResult + kResultBoardPanel + uint32_t(offset); };
    if (into == at(offsetof(ResultBoardPanel, ownRow))) return "own";
    if (into == at(offsetof(ResultBoardPanel, topRow))) return "top";
    if (into == at(offsetof(ResultBoardPanel, cutoffRow))) return "cutoff";
    if (into == at(offsetof(ResultBoardPanel, pageRows))) return "page " + std::to_string(uint32_t(q.firstRank));
    if (into == at(offsetof(ResultBoardPanel, windowRows))) return "window " + std::to_string(uint32_t(q.firstRank));
    return "?";
  }

  std::vector<std::string> looks_;
  vk8test::TestClock clock_{50'000'000};
};

// One mode's run: the stats view answers each request in turn (3 done, 4
// failed), filling the own row's rank, the cutoff row and the total rows as
// the view would; the run ends when the panel closes its display.
struct ModeCase {
  const char* what;
  int32_t mode, page;
  int32_t ownRank;
  std::vector<int32_t> answers;  // per request; 3 when the list runs out
  int32_t total;
  int32_t cutoffRank, cutoffSum, ownValue;
  // Expected.
  std::vector<std::string> requests;
  int32_t shown, endMode, endPage, qualified;
  int32_t message;
  std::vector<std::string> looks;
};

TEST_F(ResultPanel, EachModeRunsItsRequestsAndShowsTheRows) {
  const int32_t kWaitText = 6029001, kFailText = 20053002;
  const std::vector<ModeCase> cases = {
      // Mode 0: the stored page, then the own row, then every row.
      {"stored page 2", 0, 2, 35, {}, 57, 0, 0, 0, {"page 21", "own"}, 57, 0, 2, -1, kWaitText, {"wait", "close"}},
      // Mode 1: the own row, then the page holding it.
      {"own rank 10", 1, 5, 10, {}, 57, 0, 0, 0, {"own", "page 1"}, 57, 0, 0, -1, kWaitText, {"wait", "close"}},
      {"own rank 20", 1, 0, 20, {}, 57, 0, 0, 0, {"own", "page 11"}, 57, 0, 1, -1, kWaitText, {"wait", "close"}},
      {"own rank 11", 1, 0, 11, {}, 57, 0, 0, 0, {"own", "page 11"}, 57, 0, 1, -1, kWaitText, {"wait", "close"}},
      {"no own rank", 1, 3, 0, {}, 57, 0, 0, 0, {"own", "page 1"}, 57, 0, 0, -1, kWaitText, {"wait", "close"}},
      // A failed page read: the notice, back to the stored page.
      {"page read fails", 0, 1, 0, {4}, 57, 0, 0, 0, {"page 11"}, 0, 0, 1, -1, kFailText, {"wait", "notice"}},
      {"own row fails", 1, 0, 0, {4}, 57, 0, 0, 0, {"own"}, 0, 1, 0, -1, kFailText, {"wait", "notice"}},
      // Mode 3: cutoff row, own row with the check, top row, window.
      // Rank 100 qualifies without the cutoff row (whose sum would fail it).
      {"rank 100", 3, 0, 100, {}, 500, 100, 10, 900, {"cutoff", "own", "top", "window 99"}, 500, 0, 0, 1, kWaitText,
       {"wait", "close"}},
      // Rank 101 against the cutoff row's sum of its three columns.
      {"rank 101 faster", 3, 0, 101, {}, 500, 100, 901, 900, {"cutoff", "own", "top", "window 100"}, 500, 0, 0, 1,
       kWaitText, {"wait", "close"}},
      {"rank 101 slower", 3, 0, 101, {}, 500, 100, 900, 900, {"cutoff", "own", "top", "window 100"}, 500, 0, 0, 0,
       kWaitText, {"wait", "close"}},
      // Under 100 rows and no rank: qualified (the cutoff read failed).
      {"short board", 3, 0, 0, {4, 3}, 40, 0, 0, 900, {"cutoff", "own", "top", "window 2"}, 40, 0, 0, 1, kWaitText,
       {"wait", "close"}},
      {"long board no cutoff", 3, 0, 0, {3, 3}, 150, 0, 0, 900, {"cutoff", "own", "top", "window 2"}, 150, 0, 0, 0,
       kWaitText, {"wait", "close"}},
      // A failed own row in mode 3 goes on only when the check passes.
      {"own fails, qualified", 3, 0, 0, {3, 4}, 40, 0, 0, 900, {"cutoff", "own", "top", "window 2"}, 40, 0, 0, 1,
       kWaitText, {"wait", "close"}},
      {"own fails, not qualified", 3, 0, 0, {3, 4}, 150, 100, 10, 900, {"cutoff", "own"}, 0, 3, 0, 0, kFailText,
       {"wait", "notice"}},
      // A failed window read still shows the rows (modes 3 and 4).
      {"window fails", 3, 0, 57, {3, 3, 3, 4}, 80, 100, 0, 0, {"cutoff", "own", "top", "window 56"}, 80, 0, 0, 1,
       kWaitText, {"wait", "close"}},
      // Mode 4: own row, top row, window; a failed own row still goes on.
      {"neighbourhood", 4, 0, 7, {}, 30, 0, 0, 0, {"own", "top", "window 6"}, 30, 0, 0, -1, kWaitText, {"wait", "close"}},
      {"neighbourhood fails", 4, 0, 0, {4, 4, 4}, 30, 0, 0, 0, {"own", "top", "window 2"}, 0, 0, 0, -1, kWaitText,
       {"wait", "close"}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.what);
    looks_.clear();
    CreateStatsView(kView);
    P().mode = c.mode;
    P().pageIndex = c.page;
    P().board = 0;
    P().base = 0;
    P().shownCount = 0;
    P().totalRows = 0;
    P().qualified = 0xFF;
    P().ownRow = StatsRecord{};
    P().cutoffRow = StatsRecord{};
    P().state = kPanelStart;
    Results().localPlace = 2;
    Results().resultTimes[2] = c.ownValue;
    R().dialogShown = 0;
    R().dialogMessageId = -1;
    // The panel waits for the dialog to be shown.
    UpdateOnlineLeaderboardPanel(kResult);
    EXPECT_EQ(P().state, kPanelStart);
    EXPECT_EQ(R().dialogMessageId, kWaitText);
    EXPECT_TRUE(looks_.empty());
    R().dialogShown = 1;
    std::vector<std::string> requests;
    std::size_t answered = 0;
    for (int frame = 0; frame < 40 && P().state != 2; ++frame) {
      UpdateOnlineLeaderboardPanel(kResult);
      if (V().state != kStatsViewQueued) continue;
      const std::string what = Requested();
      requests.push_back(what);
      // While the read waits (held queued) the panel keeps its state.
      const int32_t waiting = P().state;
      V().busy = 1;
      UpdateOnlineLeaderboardPanel(kResult);
      EXPECT_EQ(P().state, waiting);
      V().busy = 0;
      const int32_t answer = answered < c.answers.size() ? c.answers[answered] : kStatsViewDone;
      ++answered;
      if (answer == kStatsViewDone) {
        if (what == "own") P().ownRow.rank = c.ownRank;
        if (what == "cutoff") {
          P().cutoffRow.rank = c.cutoffRank;
          P().cutoffRow.column2 = c.cutoffSum / 2;
          P().cutoffRow.column3 = c.cutoffSum - c.cutoffSum / 2 - 1;
          P().cutoffRow.column4 = 1;
        }
        P().totalRows = c.total;
      } else if (what == "own") {
        P().ownRow.rank = 0;
      }
      V().state = answer;
    }
    EXPECT_EQ(P().state, 2);
    EXPECT_EQ(requests, c.requests);
    EXPECT_EQ(P().shownCount, c.shown);
    EXPECT_EQ(P().mode, c.endMode);
    EXPECT_EQ(P().pageIndex, c.endPage);
    // -1: the mode never writes the qualification byte.
    EXPECT_EQ(P().qualified, c.qualified >= 0 ? c.qualified : 0xFF);
    EXPECT_EQ(R().dialogMessageId, c.message);
    EXPECT_EQ(looks_, c.looks);
  }
}

TEST_F(ResultPanel, FriendsShowTheRankedFriendRowsAndNoFriendsPause61Frames) {
  // No friends: shown count 0 after a pause of 61 frames.
  console::SetFriends(0, {});
  P().mode = kPanelFriends;
  P().state = kPanelStart;
  P().shownCount = 9;
  R().dialogShown = 1;
  UpdateOnlineLeaderboardPanel(kResult);
  EXPECT_EQ(P().state, 8);
  EXPECT_EQ(P().shownCount, 0);
  for (int frame = 1; frame < 61; ++frame) {
    UpdateOnlineLeaderboardPanel(kResult);
    ASSERT_EQ(P().state, 8) << frame;
  }
  UpdateOnlineLeaderboardPanel(kResult);
  EXPECT_EQ(P().state, 2);
  EXPECT_EQ(PanelFrameCounter(), 0);
  EXPECT_EQ(looks_, (std::vector<std::string>{"wait", "close"}));

  // Two friends, one of them ranked, and the user ranked: two rows shown.
  constexpr uint64_t kFriendA = 0x0009000000000A0A, kFriendB = 0x0009000000000B0B;
  console::SetFriends(0, {{kFriendA, "a", 0}, {kFriendB, "b", 0}});
  Row(39, kFriendA, 500, {1});
  Row(39, own_, 400, {1});
  looks_.clear();
  CreateStatsView(kView);
  P().mode = kPanelFriends;
  P().state = kPanelStart;
  for (int frame = 0; frame < 20 && P().state != 2; ++frame) {
    clock_.Advance(1001 * kMsTicks);
    UpdateOnlineLeaderboardPanel(kResult);
  }
  EXPECT_EQ(P().state, 2);
  EXPECT_EQ(P().mode, kPanelFriends);
  EXPECT_EQ(P().shownCount, 2);
  EXPECT_EQ(P().ownRow.rank, 2);
}

TEST_F(ResultPanel, ClosingTheDisplayCopiesTheBoardAndMovesTheFlowOn) {
  struct Case {
    int32_t flowStep, screenState;
    int32_t wantedStep, wantedState;
  };
  const Case cases[] = {{5, 5, 6, 5}, {14, 11, 0, 4}, {3, 7, 3, 7}, {0, 5, 0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flowStep);
    looks_.clear();
    P().state = 2;
    P().base = 3;
    P().board = 1;
    P().lastBase = -1;
    P().lastBoard = -1;
    R().flowStep = c.flowStep;
    R().screenState = c.screenState;
    R().dialogDisplayA = R().dialogDisplayB = 1;
    R().dialogOpen = 1;
    R().dialogMessageId = 6029001;
    // The player confirms while the dialog is still shown: closed again.
    R().dialogShown = 1;
    R().answerFlag = 1;
    UpdateOnlineLeaderboardPanel(kResult);
    EXPECT_EQ(R().answerFlag, 0);
    EXPECT_EQ(looks_, (std::vector<std::string>{"close"}));
    EXPECT_EQ(P().state, 2);
    EXPECT_EQ(R().flowStep, c.flowStep);
    R().dialogShown = 0;
    UpdateOnlineLeaderboardPanel(kResult);
    EXPECT_EQ(P().state, 0);
    EXPECT_EQ(P().lastBase, 3);
    EXPECT_EQ(P().lastBoard, 1);
    EXPECT_EQ(R().dialogDisplayA, 0);
    EXPECT_EQ(R().dialogDisplayB, 0);
    EXPECT_EQ(R().dialogOpen, 0);
    EXPECT_EQ(R().dialogMessageId, -1);
    EXPECT_EQ(R().flowStep, c.wantedStep);
    EXPECT_EQ(R().screenState, c.wantedState);
  }
}

TEST_F(ResultPanel, TheSystemWaitEndsWhenTheSystemInterfaceCloses) {
  auto& services = *GuestRef<SystemServices>(kSystemServices);
  services.systemUiShowing = 1;
  P().state = kPanelSystemWait;
  R().dialogDisplayA = R().dialogDisplayB = 1;
  UpdateOnlineLeaderboardPanel(kResult);
  EXPECT_EQ(P().state, kPanelSystemWait);
  EXPECT_EQ(R().dialogDisplayB, 1);
  services.systemUiShowing = 0;
  UpdateOnlineLeaderboardPanel(kResult);
  EXPECT_EQ(P().state, 0);
  EXPECT_EQ(R().dialogDisplayA, 0);
  EXPECT_EQ(R().dialogDisplayB, 0);
}

TEST_F(ResultPanel, TheSessionSequenceHandsBackOrAsksAfterAFailedSession) {
  LiveSession& s = LiveSessionAt(P().session);
  const auto start = [&] {
    looks_.clear();
    P().state = kPanelSessionStart;
    R().screenState = 11;
    R().dialogDisplayA = R().dialogDisplayB = R().dialogDisplayC = 0;
    R().dialogOpen = 0;
  };
  // Not permitted (not signed in online): handed back at once, no session.
  SignOut();
  start();
  s.state = 0;
  UpdateOnlineLeaderboardPanel(kResult);
  EXPECT_EQ(P().state, 0);
  EXPECT_EQ(R().screenState, 10);
  EXPECT_EQ(s.state, 0);
  SetSignin(0, console::kSignedInOnline);

  // The session starts (state 9): handed back.
  start();
  UpdateOnlineLeaderboardPanel(kResult);
  EXPECT_EQ(P().state, 11);
  EXPECT_EQ(R().dialogDisplayB, 1);
  EXPECT_EQ(s.state, kSessionCreatePending);
  s.pending = 0;
  s.state = kSessionStarted;
  UpdateOnlineLeaderboardPanel(kResult);
  EXPECT_EQ(P().state, 0);
  EXPECT_EQ(R().screenState, 10);
  EXPECT_EQ(R().dialogDisplayB, 0);

  // The session fails: the question; a no leaves the screen to state 5, a
  // yes keeps the session state's hand-back (11 becomes 10).
  for (int32_t answer : {0, 1}) {
    SCOPED_TRACE(answer);
    start();
    UpdateOnlineLeaderboardPanel(kResult);
    s.pending = 0;
    s.state = kSessionCreateFailed;
    UpdateOnlineLeaderboardPanel(kResult);
    EXPECT_EQ(P().state, 12);
    EXPECT_EQ(R().dialogOpen, 1);
    R().dialogShown = 0;
    UpdateOnlineLeaderboardPanel(kResult);
    EXPECT_EQ(P().state, 12);
    R().dialogShown = 1;
    UpdateOnlineLeaderboardPanel(kResult);
    EXPECT_EQ(P().state, 13);
    EXPECT_EQ(R().dialogMessageId, kTextSessionQuestion);
    UpdateOnlineLeaderboardPanel(kResult);
    EXPECT_EQ(P().state, 13);
    R().answer = answer;
    R().answerFlag = 1;
    UpdateOnlineLeaderboardPanel(kResult);
    EXPECT_EQ(P().state, 14);
    EXPECT_EQ(R().answerFlag, 0);
    EXPECT_EQ(R().screenState, answer == 0 ? 5 : 11);
    UpdateOnlineLeaderboardPanel(kResult);
    EXPECT_EQ(P().state, 14);
    R().dialogShown = 0;
    R().dialogDisplayA = R().dialogDisplayB = R().dialogDisplayC = 1;
    UpdateOnlineLeaderboardPanel(kResult);
    EXPECT_EQ(P().state, 0);
    EXPECT_EQ(R().screenState, answer == 0 ? 5 : 10);
    EXPECT_EQ(R().dialogOpen, 0);
    EXPECT_EQ(R().dialogDisplayA + R().dialogDisplayB + R().dialogDisplayC, 0);
    EXPECT_EQ(looks_, (std::vector<std::string>{"restart", "question", "close"}));
  }
}

TEST_F(ResultPanel, ThePageOfTheOwnRowComesBackFromTheStoreInRankOrder) {
  // Three players on view 39; the user is second.
  constexpr uint64_t kFirst = 0x0009000000001001, kThird = 0x0009000000001003;
  Row(39, kFirst, 900, {1});
  Row(39, own_, 800, {1});
  Row(39, kThird, 700, {1});
  P().mode = kPanelOwnPage;
  P().state = kPanelStart;
  R().dialogShown = 1;
  for (int frame = 0; frame < 20 && P().state != 2; ++frame) {
    clock_.Advance(1001 * kMsTicks);
    UpdateOnlineLeaderboardPanel(kResult);
  }
  ASSERT_EQ(P().state, 2);
  EXPECT_EQ(P().ownRow.rank, 2);
  EXPECT_EQ(P().shownCount, 3);
  EXPECT_EQ(P().pageIndex, 0);
  const uint64_t order[] = {kFirst, own_, kThird};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(P().pageRows[k].rank, k + 1);
    EXPECT_EQ(uint64_t(P().pageRows[k].userId), order[k]);
  }
}

TEST_F(ResultPanel, AShortBoardFromTheStoreQualifiesTheUserAndShowsTheNeighbourhood) {
  // Five players on view 39, the user fourth; no row ranked 100.
  for (uint64_t r = 1; r <= 5; ++r) {
    Row(39, r == 4 ? own_ : 0x0009000000002000 + r, int64_t(1000 - 100 * r), {1});
  }
  P().mode = kPanelQualification;
  P().state = kPanelStart;
  P().qualified = 0;
  R().dialogShown = 1;
  Results().localPlace = 0;
  Results().resultTimes[0] = 250000;
  for (int frame = 0; frame < 40 && P().state != 2; ++frame) {
    clock_.Advance(1001 * kMsTicks);
    UpdateOnlineLeaderboardPanel(kResult);
  }
  ASSERT_EQ(P().state, 2);
  EXPECT_EQ(P().qualified, 1);
  EXPECT_EQ(P().cutoffRow.rank, 0);
  EXPECT_EQ(P().ownRow.rank, 4);
  EXPECT_EQ(P().topRow.rank, 1);
  // The window: ranks 3 to 5 around the user.
  EXPECT_EQ(P().windowRows[0].rank, 3);
  EXPECT_EQ(uint64_t(P().windowRows[1].userId), own_);
  EXPECT_EQ(P().windowRows[2].rank, 5);
  EXPECT_EQ(P().shownCount, 5);
  EXPECT_EQ(P().mode, kPanelStoredPage);
}

// After an online lap the screen's entry takes the local car's class (its
// entry's class key; the entry's first word is its package name address)
// as the panel's category and the course as its board; Leaderboard (the
// movie's events 400 with mode 0 and 401 with page 0) then pages that
// course's view: the store's rows there, the player's among them, in rank
// order; the rows of the car's class on another course stay out.
TEST_F(ResultPanel, AfterAnOnlineLapLeaderboardPagesTheCourseViewOfTheLocalCarsClass) {
  // Course record 1 (descriptor 11), the local car of class 2: view 2 + 4 + 5 x 11.
  constexpr uint32_t kCourseView = 61, kOtherCourseView = 41;
  constexpr uint64_t kRival = 0x0009000000003001, kElsewhere = 0x0009000000003002;
  Row(kCourseView, kRival, -30000, {30000});
  Row(kCourseView, own_, -33000, {33000});
  Row(kOtherCourseView, kElsewhere, -20000, {20000});
  Progress().stageKey = 11;
  RaceModeGlobals& g = Results();
  std::memset(&g, 0, sizeof(g));
  g.resultCount = 2;
  g.localPlace = 1;
  g.resultTimes[0] = 30000;
  g.resultTimes[1] = 33000;
  const uint32_t entries = kRaceModeGlobalsAddress + uint32_t(offsetof(RaceModeGlobals, entries));
  for (uint32_t k = 0; k < 2; ++k) {
    game::Store<uint32_t>(entries + 140 * k + kEntryPackageName, 0x82100000 + 16 * k);
    game::Store<int32_t>(entries + 140 * k + kEntryClassKey, int32_t(k + 1));
  }
  // The screen entered as the game flow does (its tables and view again).
  CloseStatsViewForOnlineScreen(kResult);
  ReleaseRecordTables(kResult + kResultBoardTables);
  EnterOnlineResultScreen(kResult);
  EXPECT_EQ(R().entryValueA, 2);
  EXPECT_EQ(P().base, 2);
  EXPECT_EQ(P().board, 1);
  EXPECT_EQ(GetOnlineLeaderboardViewId(kResult, P().board, P().base), kCourseView);
  constexpr uint32_t kLink = 0x406E0000;
  Claim(kLink, sizeof(ScreenMovieListener));
  GuestRef<ScreenMovieListener>(kLink)->owner = kResult;
  OnResultScreenEvent(kLink, 400, 0);
  OnResultScreenEvent(kLink, 401, 0);
  EXPECT_EQ(P().state, kPanelStart);
  R().dialogShown = 1;
  for (int frame = 0; frame < 20 && P().state != 2; ++frame) {
    clock_.Advance(1001 * kMsTicks);
    UpdateOnlineLeaderboardPanel(kResult);
  }
  ASSERT_EQ(P().state, 2);
  EXPECT_EQ(P().shownCount, 2);
  EXPECT_EQ(P().ownRow.rank, 2);
  const uint64_t order[] = {kRival, own_};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(P().pageRows[k].rank, k + 1);
    EXPECT_EQ(uint64_t(P().pageRows[k].userId), order[k]);
  }
  EXPECT_EQ(P().pageRows[2].rank, 0) << "no third row";
}

}  // namespace
