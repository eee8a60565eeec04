#include "game/online_screens/leaderboard_screen.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "console/online_services.h"
#include "console/user_services.h"
#include "console/online_stats.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/online/live_session.h"
#include "game/online/stats_view.h"
#include "game/online_screens/leaderboard_queries.h"
#include "game/online_screens/online_lobby.h"
#include "game/save_data/progress_block.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "lobby_fixture.h"

namespace {

using namespace game;

constexpr uint64_t kMsTicks = 50'000;  // the test clock's ticks per millisecond
constexpr uint64_t kFriendA = 0x0009000000000A0A, kFriendB = 0x0009000000000B0B;
constexpr uint64_t kPlayer = 0x0009000000001000;  // player p is kPlayer + p

// The leaderboard screen on a front-end screen object whose option tables
// have course 0 (descriptor 7) and course 1 (descriptor 11): board 1 with
// base b reads view b + 4 + 55. The test plays the dialog layer: the dialog
// shows (shown value 1) when a case starts, and goes (shown value 0) one
// frame after the screen puts its close or notice look on.
class BoardScreen : public lobbytest::LobbyTest {
 protected:
  static constexpr uint32_t kScreen = 0x40600000;
  static constexpr uint32_t kDialogMovie = 0x40680000;

  void SetUp() override {
    LobbyTest::SetUp();
    Claim(kScreen, sizeof(FrontEndScreen));
    Claim(kSystemServices, sizeof(SystemServices));
    Claim(kProgressBlock, sizeof(ProgressBlock));
    Claim(kGlobalLiveSession, sizeof(LiveSession));
    Claim(kGlobalStatsView, sizeof(StatsView));
    Claim(LeaderboardScreenFrameCounterAddress(), 4);
    vk8test::InstallRoutines(&RegisterSaveDialogRoutines);
    ConstructLiveSession(kGlobalLiveSession);
    Tables({{.key = 36, .value = 1}}, {{.descriptor = 7}, {.descriptor = 11}});
    LoadRecordTables(kScreen + kFrontEndRecordTables, kDataRegistry);
    StatsViewAt(kGlobalStatsView).handle = kNoStatsHandle;
    S().menuRecord.dialogMovie = kDialogMovie;
    OpenStatsViewForScreen(kScreen);
    clock_.Advance(2000 * kMsTicks);
    fakes_.Add(rex::HostRoutineAddress<&GotoNamedObjectLabel>(), [this](rex::PPCContext& c, uint8_t*) {
      looks_.push_back(Text(c.r5.u32));
    });
    fakes_.Add(rex::HostRoutineAddress<&PlayNamedObject>(), [](rex::PPCContext&, uint8_t*) {});
    fakes_.Add(rex::HostRoutineAddress<&RestartMovie>(), [this](rex::PPCContext& c, uint8_t*) {
      looks_.push_back(fmt::format("Restart {:#x}", c.r3.u32));
    });
  }
  void TearDown() override {
    console::HoldSessionRequests(false);
    CloseLiveSession(kGlobalLiveSession);
    CloseStatsViewForScreen(kScreen);
    ReleaseRecordTables(kScreen + kFrontEndRecordTables);
    LobbyTest::TearDown();
  }
  static std::string Text(uint32_t a) { return reinterpret_cast<const char*>(rex::GuestToHost(a)); }
  static FrontEndScreen& S() { return FrontEndAt(kScreen); }
  static ProgressBlock& Progress() { return *GuestRef<ProgressBlock>(kProgressBlock); }
  static StatsRecord& PageRow(uint32_t k) { return *GuestRef<StatsRecord>(kScreen + kFrontEndBoardPageRows + k * kStatsRecordBytes); }
  static StatsRecord& OwnRow() { return *GuestRef<StatsRecord>(kScreen + kFrontEndBoardOwnRow); }
  // Players 1 to n on view `view`, rated so that player p has rank p; the
  // user takes rank `own` among them (0: the user has no row).
  void Board(uint32_t view, int32_t n, int32_t own) {
    for (int32_t p = 1; p <= n; ++p) {
      const uint64_t xuid = p == own ? own_ : kPlayer + uint64_t(p);
      Row(view, xuid, int64_t(10000 - 100 * p), {uint32_t(p)});
    }
  }

  struct Run {
    std::vector<int32_t> states;    // every state passed through, in order
    std::vector<std::string> looks;  // the dialog looks put on, in order
    int32_t framesIn6 = 0;
    int32_t messageAtClosing = 0;   // the message id when state 2 was reached
  };
  // Frames of the machine from `state` with the dialog on screen until it
  // is back at 0 (or 400 frames); `before` runs before each frame.
  Run Drive(int32_t state, const std::function<void(int32_t)>& before = nullptr) {
    Run run;
    looks_.clear();
    S().exchangeValue = 1;
    S().boardState = state;
    run.states.push_back(state);
    for (int frame = 0; frame < 400 && S().boardState != 0; ++frame) {
      if (before) before(S().boardState);
      const std::size_t seen_looks = looks_.size();
      clock_.Advance(1001 * kMsTicks);
      if (S().boardState == kBoardScreenNoFriends) ++run.framesIn6;
      UpdateLeaderboardScreen(kScreen);
      if (S().boardState != run.states.back()) {
        run.states.push_back(S().boardState);
        if (S().boardState == kBoardScreenClosing) run.messageAtClosing = S().exchangeA;
      }
      for (std::size_t k = seen_looks; k < looks_.size(); ++k) {
        if (looks_[k] == kLobbyCloseLook || looks_[k] == kLobbyNoticeLook) S().exchangeValue = 0;
      }
    }
    run.looks = looks_;
    return run;
  }

  std::vector<std::string> looks_;
  vk8test::TestClock clock_{50'000'000};
};

// Each mode's reads in their order, the rows they leave, the page and count
// shown and the words the display's close sets; with the user at ranks that
// move the page (10 is the first page's last, 11 the second's first, 0 none).
TEST_F(BoardScreen, EachModeReadsItsRowsInOrderAndShowsThem) {
  struct Case {
    const char* what;
    int32_t base, mode, page;
    int32_t players, own;
    std::vector<std::pair<uint64_t, int64_t>> friends;  // friend, rating on the board (0 none)
    std::vector<int32_t> states;
    int32_t wantedPage, shown, firstRank, ownRank, modeAfter;
    std::vector<std::string> looks;
  };
  const std::vector<std::string> shown_looks = {kLobbyWaitLook, kLobbyCloseLook};
  const std::vector<Case> cases = {
      // Mode 0: the stored page (ranks 21 to 25 of 25), then the own row.
      {"stored page 2", 0, 0, 2, 25, 23, {}, {1, 3, 4, 2, 0}, 2, 25, 21, 23, 0, shown_looks},
      // Mode 1: the own row, then its page; the mode becomes 0.
      {"own rank 10", 1, 1, 5, 12, 10, {}, {1, 4, 3, 2, 0}, 0, 12, 1, 10, 0, shown_looks},
      {"own rank 11", 2, 1, 5, 12, 11, {}, {1, 4, 3, 2, 0}, 1, 12, 11, 11, 0, shown_looks},
      {"own rank 20", 3, 1, 0, 25, 20, {}, {1, 4, 3, 2, 0}, 1, 25, 11, 20, 0, shown_looks},
      {"no own rank", 4, 1, 5, 12, 0, {}, {1, 4, 3, 2, 0}, 0, 12, 1, 0, 0, shown_looks},
      // Mode 2: the friends and the user, then the own row; the count is
      // the ranked rows among them (friend B has no row).
      {"friends", 5, 2, 3, 6, 4, {{kFriendA, 9950}, {kFriendB, 0}}, {1, 5, 4, 2, 0}, 3, 2, 1, 5, 2, shown_looks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t view = uint32_t(c.base) + 4 + 55;
    Board(view, c.players, c.own);
    std::vector<console::FriendEntry> friends;
    for (const auto& [xuid, rating] : c.friends) {
      friends.push_back({xuid, "friend", 0});
      if (rating != 0) Row(view, xuid, rating, {99});
    }
    console::SetFriends(0, friends);
    for (uint32_t k = 0; k < 10; ++k) PageRow(k).rank = -1;
    S().listRecord = 1;
    S().listCategory = c.base;
    S().boardMode = c.mode;
    S().listPage = c.page;
    S().spinItem = 1;
    S().savedCategory = 40 + c.base;
    S().menuActionFlag = 1;
    S().base.extrasHeldA = 1;
    const Run run = Drive(kBoardScreenStart);
    EXPECT_EQ(run.states, c.states);
    EXPECT_EQ(run.looks, c.looks);
    EXPECT_EQ(S().listPage, c.wantedPage);
    EXPECT_EQ(S().listShown, c.shown);
    EXPECT_EQ(S().boardMode, c.modeAfter);
    EXPECT_EQ(OwnRow().rank, c.ownRank);
    if (c.own != 0) {
      EXPECT_EQ(OwnRow().userId, own_);
      EXPECT_EQ(std::string(OwnRow().gamerName, strnlen(OwnRow().gamerName, sizeof(OwnRow().gamerName))),
                console::GetUserProfile(0).name);
    }
    if (c.mode != 2) {
      EXPECT_EQ(PageRow(0).rank, c.firstRank);
      // The page's rows in rank order, from the store: player p at rank p.
      for (uint32_t k = 0; k < 10; ++k) {
        const int32_t rank = c.firstRank + int32_t(k);
        if (rank > c.players) break;
        EXPECT_EQ(PageRow(k).rank, rank) << k;
        EXPECT_EQ(PageRow(k).userId, rank == c.own ? own_ : kPlayer + uint64_t(rank)) << k;
        // The store's name of the user (the signed-in profile); none for the others.
        EXPECT_EQ(std::string(PageRow(k).gamerName, strnlen(PageRow(k).gamerName, sizeof(PageRow(k).gamerName))),
                  rank == c.own ? console::GetUserProfile(0).name : std::string()) << k;
      }
    } else {
      // Friends mode leaves the page rows alone.
      EXPECT_EQ(PageRow(0).rank, -1);
    }
    // The display's close: the board seen, the dialog words put back.
    EXPECT_EQ(S().seenEventValue, 40 + c.base);
    EXPECT_EQ(S().seenEventBoard, 1);
    EXPECT_EQ(S().exchangeA, -1);
    EXPECT_EQ(S().menuActionFlag, 0);
    EXPECT_EQ(S().base.extrasHeldA, 0);
  }
}

// Without friends the notice stays 61 frames, then the results show no rows;
// a mode the screen does not know waits in state 1; the start waits for the
// dialog; state 0 and states past 13 do nothing; state 7 waits for the
// system screen.
TEST_F(BoardScreen, TheWaitingStatesMoveOnlyWhenTheirWordSaysSo) {
  console::SetFriends(0, {});
  S().boardMode = 2;
  S().listShown = 9;
  Run run = Drive(kBoardScreenStart);
  EXPECT_EQ(run.states, (std::vector<int32_t>{1, 6, 2, 0}));
  EXPECT_EQ(run.framesIn6, 61);
  EXPECT_EQ(S().listShown, 0);
  EXPECT_EQ(LeaderboardScreenFrameCounter(), 0);
  EXPECT_EQ(run.looks, (std::vector<std::string>{kLobbyWaitLook, kLobbyCloseLook}));
  EXPECT_EQ(StatsViewAt(kGlobalStatsView).state, kStatsViewIdle);

  S().boardMode = 5;
  S().exchangeValue = 1;
  S().boardState = kBoardScreenStart;
  for (int f = 0; f < 5; ++f) UpdateLeaderboardScreen(kScreen);
  EXPECT_EQ(S().boardState, kBoardScreenStart);
  EXPECT_EQ(StatsViewAt(kGlobalStatsView).state, kStatsViewIdle);

  // The start posts the wait text at once but asks nothing before the dialog shows.
  S().boardMode = 0;
  S().exchangeValue = 0;
  S().exchangeA = -1;
  UpdateLeaderboardScreen(kScreen);
  EXPECT_EQ(S().boardState, kBoardScreenStart);
  EXPECT_EQ(S().exchangeA, kBoardWaitText);
  EXPECT_EQ(StatsViewAt(kGlobalStatsView).state, kStatsViewIdle);
  S().exchangeValue = 1;
  UpdateLeaderboardScreen(kScreen);
  EXPECT_EQ(S().boardState, kBoardScreenPageRequested);
  EXPECT_EQ(StatsViewAt(kGlobalStatsView).state, kStatsViewQueued);

  for (int32_t idle : {0, 14, 99, -1}) {
    SCOPED_TRACE(idle);
    S().boardState = idle;
    S().exchangeA = 5;
    S().base.extrasHeldA = 1;
    UpdateLeaderboardScreen(kScreen);
    EXPECT_EQ(S().boardState, idle);
    EXPECT_EQ(S().exchangeA, 5);
    EXPECT_EQ(S().base.extrasHeldA, 1);
  }

  auto& services = *GuestRef<SystemServices>(kSystemServices);
  services.systemUiShowing = 1;
  S().boardState = kBoardScreenSystemWait;
  UpdateLeaderboardScreen(kScreen);
  EXPECT_EQ(S().boardState, kBoardScreenSystemWait);
  EXPECT_EQ(S().base.extrasHeldA, 1);
  services.systemUiShowing = 0;
  UpdateLeaderboardScreen(kScreen);
  EXPECT_EQ(S().boardState, kBoardScreenIdle);
  EXPECT_EQ(S().base.extrasHeldA, 0);
}

// A read that fails (the user signed out while it runs) opens the notice
// with 6045016 instead of the results, and the display closes as usual
// once the player has dismissed it.
TEST_F(BoardScreen, AFailedReadOpensTheNoticeInsteadOfTheResults) {
  struct Case {
    const char* what;
    int32_t mode;
    int32_t failIn;  // the state whose read fails
    std::vector<int32_t> states;
  };
  const Case cases[] = {
      {"page read of mode 0", 0, 3, {1, 3, 2, 0}},
      {"own row of mode 0", 0, 4, {1, 3, 4, 2, 0}},
      {"own row of mode 1", 1, 4, {1, 4, 2, 0}},
      {"page of mode 1", 1, 3, {1, 4, 3, 2, 0}},
      {"friends read", 2, 5, {1, 5, 2, 0}},
      {"own row of mode 2", 2, 4, {1, 5, 4, 2, 0}},
  };
  Board(59, 12, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetSignin(0, console::kSignedInOnline);
    console::SetFriends(0, {{kFriendA, "a", 0}});
    S().listRecord = 1;
    S().listCategory = 0;
    S().listPage = 0;
    S().listShown = 7;
    S().boardMode = c.mode;
    const Run run = Drive(kBoardScreenStart, [&](int32_t state) {
      if (state == c.failIn) SignOut();
    });
    EXPECT_EQ(run.states, c.states);
    EXPECT_EQ(run.messageAtClosing, kBoardFailedText);
    EXPECT_EQ(run.looks, (std::vector<std::string>{kLobbyWaitLook, kLobbyNoticeLook}));
    EXPECT_EQ(S().listShown, 7) << "no results shown";
    EXPECT_EQ(S().exchangeA, -1);
  }
}

// The statistics session sequence: it runs only for a user on the online
// service with both gate words 0 (else it ends at once and touches neither
// the view nor the session); it reads the user's own row of the category's
// view of the event board, creates the session and ends when it has
// started; a session that fails asks the player, whose yes ends the
// sequence and whose no closes the dialog.
TEST_F(BoardScreen, TheSessionSequenceReadsTheOwnRowThenStartsTheSessionOrAsks) {
  struct Case {
    const char* what;
    bool online;
    int32_t gateA, gateB;
    bool createFails;
    int32_t answer;
    std::vector<int32_t> states;
    bool read;
    uint8_t done;
    uint8_t displayB;
  };
  const Case cases[] = {
      {"not on the online service", false, 0, 0, false, 0, {8, 0}, false, 1, 1},
      {"gate A", true, 1, 0, false, 0, {8, 0}, false, 1, 1},
      {"gate B", true, 0, -1, false, 0, {8, 0}, false, 1, 1},
      {"the session starts", true, 0, 0, false, 0, {8, 9, 10, 0}, true, 1, 1},
      {"it fails, yes", true, 0, 0, true, 1, {8, 9, 10, 11, 12, 0}, true, 1, 1},
      {"it fails, no", true, 0, 0, true, 0, {8, 9, 10, 11, 12, 13, 0}, true, 0, 0},
  };
  // The category 3 view of course 1: 3 + 4 + 55; the user at rank 2.
  Board(62, 4, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console::ResetOnlineServices();
    SetSignin(0, c.online ? console::kSignedInOnline : console::kSignedInLocally);
    CreateStatsView(kGlobalStatsView);
    ClearLiveSession(kGlobalLiveSession);
    if (c.createFails) console::SetSessionCallResult(console::SessionCall::kCreate, 1627, 0);
    Progress().sessionGates[0] = c.gateA;
    Progress().sessionGates[1] = c.gateB;
    Progress().rewardCounters[6] = 3;  // the leaderboard category word
    S().spinItem = 1;
    S().boardSessionDone = 0;
    S().base.inputHeldA = 0;
    S().base.extrasFrozenA = 1;
    S().menuActionFlag = 0;
    OwnRow().rank = 0;
    S().exchangeB = 0;
    const Run run = Drive(kBoardScreenSessionStart, [&](int32_t state) {
      if (state == kBoardScreenSessionErrorAnswer) {
        S().exchangeB = 1;
        S().exchangeIdle = c.answer;
      }
      if (state == kBoardScreenSessionErrorClosing) S().exchangeValue = 0;
    });
    EXPECT_EQ(run.states, c.states);
    EXPECT_EQ(S().boardSessionDone, c.done);
    EXPECT_EQ(S().base.inputHeldA, c.displayB);
    if (!c.read) {
      EXPECT_EQ(StatsViewAt(kGlobalStatsView).state, kStatsViewIdle);
      EXPECT_TRUE(console::SessionCalls().empty());
      continue;
    }
    const StatsRequest& r = StatsViewAt(kGlobalStatsView).request;
    EXPECT_EQ(uint32_t(r.viewId), 62u);
    EXPECT_EQ(uint64_t(r.pivot), own_);
    EXPECT_EQ(uint32_t(r.rowCount), 1u);
    EXPECT_EQ(OwnRow().rank, 2);
    ASSERT_FALSE(console::SessionCalls().empty());
    EXPECT_EQ(console::SessionCalls().front().call, console::SessionCall::kCreate);
    if (!c.createFails) {
      EXPECT_EQ(LiveSessionAt(kGlobalLiveSession).state, kSessionStarted);
      EXPECT_TRUE(run.looks.empty());
      continue;
    }
    // The failed session: the dialog movie restarted and opened, the question asked.
    EXPECT_EQ(run.looks, (std::vector<std::string>{fmt::format("Restart {:#x}", kDialogMovie), kLobbyQuestionLook}));
    EXPECT_EQ(S().exchangeA, kBoardSessionQuestionText);
    EXPECT_EQ(S().exchangeB, 0);
    EXPECT_EQ(S().menuActionFlag, c.answer != 0 ? 1 : 0);
    EXPECT_EQ(S().base.extrasFrozenA, c.answer != 0 ? 1 : 0);
  }
}

}  // namespace
