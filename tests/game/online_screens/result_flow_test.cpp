// The result screen's flow of dialogs, saving, session and statistics
// write, stepped directly on the screen record: a table of (flow step,
// inputs) to (next step, screen state, message, dialog, calls) for the
// dialog steps; the save and the session command over the save driver's
// calls (faked: the upload's result codes) and the Live session wrapper's
// state word; the statistics write of every place into the test store with
// its wait timer.
#include "game/online_screens/result_flow.h"

#include <string>
#include <vector>

#include "game/online/live_session.h"
#include "game/save_data/save_driver.h"
#include "game/online_screens/result_panel.h"
#include "result_screen_fixture.h"

namespace {

using namespace game;
using resultscreentest::kLocalId;

constexpr int32_t kUnchangedState = 99;
constexpr int32_t kUnchangedMessage = 77;

class Flow : public resultscreentest::Ratings {
 protected:
  void SetUp() override {
    Ratings::SetUp();
    fakes_.Add(rex::HostRoutineAddress<&RestartMovie>(), [this](rex::PPCContext& c, uint8_t*) {
      if (c.r3.u32 == kScreen + offsetof(OnlineResultScreen, mainMovie)) ++restarts_;
    });
    fakes_.Add(rex::HostRoutineAddress<&PrepareSaveDataBuffers>(), [this](rex::PPCContext& c, uint8_t*) {
      prepared_.push_back({c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32});
    });
    fakes_.Add(rex::HostRoutineAddress<&ProcessSaveData>(),
               [this](rex::PPCContext& c, uint8_t*) { c.r3.u64 = save_result_; });
    fakes_.Add(rex::HostRoutineAddress<&ReleaseReaderObject>(), [this](rex::PPCContext& c, uint8_t*) {
      if (c.r3.u32 == SaveDriverObject() + offsetof(SaveDriver, stream)) ++releases_;
    });
    ConstructLiveSession(LiveSessionObject());
    ResetScreen();
  }
  // A screen record with its references, no dialog, the flow idle.
  void ResetScreen() {
    std::memset(GuestToHost(kScreen), 0, kOnlineResultScreenSize);
    R().onlineManager = manager_;
    R().statsWrite = SharedStatsWriteState();
    R().panel.session = LiveSessionObject();
    Permit(true);
    GameStateRecord().twoPlayer = 0;
    Progress().rivalMode = 0;
    *GuestRef<be<float>>(ResultStatsTimer()) = kStatsTimerStart;
    R().resultMode = 3;
    R().screenState = kUnchangedState;
    R().dialogMessageId = kUnchangedMessage;
    R().answer = -1;
  }
  void TearDown() override {
    GameStateRecord().twoPlayer = 0;
    Progress().rivalMode = 0;
    Ratings::TearDown();
  }
  void Permit(bool on) { SetSignin(0, on ? console::kSignedInOnline : console::kSignedInLocally); }
  static LiveSession& S() { return LiveSessionAt(LiveSessionObject()); }
  static float Timer() { return *GuestRef<be<float>>(ResultStatsTimer()); }
  static void Step() { StepResultScreenFlow(kScreen); }
  std::size_t LogLines(const std::string& fragment) const {
    std::size_t n = 0;
    for (const std::string& line : log_.Lines()) n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
  }
  // A race of `players` unrated players (the local player first, then
  // remote record 0), rated, and the flow's statistics write started with
  // the dialog on screen: the flow then waits at step 16.
  void WriteRated(int32_t players, bool session) {
    LocalRating(1000, 0);
    std::vector<int32_t> places = {-1};
    if (players > 1) {
      AddRemote(0, 1000);
      places.push_back(0);
    }
    Places(places);
    if (session) OpenSession();
    PrepareOnlineRatings(kScreen);
    R().flowStep = 15;
    R().dialogOpen = 1;
    R().dialogShown = 1;
    Step();
    ASSERT_EQ(R().flowStep, 16);
  }
  static std::vector<std::string> LookOf(const char* look) { return {std::string("Dialog:") + look, "play Dialog"}; }

  int restarts_ = 0;
  int releases_ = 0;
  uint32_t save_result_ = kSaveNoResult;
  std::vector<std::vector<uint32_t>> prepared_;
  vk8test::LogCapture log_;
};

// The dialog steps: (step, inputs) to (step, screen state, message, dialog
// open byte, main movie restarts, looks) and what else the step does.
TEST_F(Flow, TheDialogStepsMoveOnAsThePlayerAnswers) {
  enum Leave { kNoLeave, kHostLeave, kClientLeave };
  struct Case {
    const char* what;
    int32_t step;
    int32_t mode = 3;
    uint8_t open = 1;
    int32_t shown = 0, answer = -1;
    bool host = false;
    int32_t sessionActive = 0;
    bool wordB = false;  // the second local player
    int32_t wordC = 0;   // the rival word
    uint8_t byteP = 0, byteR = 1, qualified = 0;
    int32_t managerState = 1;
    // After.
    int32_t next = 0, state = kUnchangedState, message = kUnchangedMessage;
    uint8_t openAfter = 1;
    int restarts = 0;
    const char* look = "";
    Leave leave = kNoLeave;
    int32_t panelMode = -1;  // the panel opened in this mode (-1: not opened)
    int32_t saveByte = -1;   // -1: not written
  };
  const Case cases[] = {
      {.what = "1 opens the dialog and waits", .step = 1, .open = 0, .next = 1, .restarts = 1},
      {.what = "1 asks once the dialog shows", .step = 1, .shown = 1, .next = 2, .message = 10009001,
       .look = "question"},
      {.what = "1 online, a client", .step = 1, .mode = 9, .shown = 1, .next = 2, .message = 10007011,
       .look = "question"},
      {.what = "1 online, the host", .step = 1, .mode = 9, .shown = 1, .host = true, .next = 2, .message = 6045010,
       .look = "question"},
      {.what = "2 yes waits for the dialog to close", .step = 2, .shown = 1, .answer = 1, .next = 2},
      {.what = "2 yes", .step = 2, .answer = 1, .next = 18, .state = 15},
      {.what = "2 yes online as the host begins the leave", .step = 2, .mode = 9, .answer = 1, .host = true,
       .next = 3, .leave = kHostLeave},
      {.what = "2 yes online, a client still in session", .step = 2, .mode = 9, .answer = 1, .sessionActive = 1,
       .next = 18, .state = 15, .leave = kClientLeave},
      {.what = "2 yes online, a client out of session", .step = 2, .mode = 9, .answer = 1, .next = 18, .state = 15},
      {.what = "2 no moves on while the dialog shows", .step = 2, .shown = 1, .answer = 0, .next = 18, .state = 5},
      {.what = "2 no online", .step = 2, .mode = 9, .shown = 1, .answer = 0, .next = 18, .state = 17},
      {.what = "2 no answer yet", .step = 2, .answer = -1, .next = 2},
      {.what = "2 another answer", .step = 2, .answer = 5, .next = 2},
      {.what = "3 busy: the closed dialog's byte clears", .step = 3, .managerState = 1, .next = 3, .openAfter = 0},
      {.what = "3 settled, dialog closed", .step = 3, .managerState = 0, .next = 0, .state = 15, .openAfter = 0},
      {.what = "3 settled, dialog still shown", .step = 3, .shown = 1, .managerState = 0, .next = 3, .state = 15},
      {.what = "4 opens the board", .step = 4, .open = 0, .next = 5, .restarts = 1, .panelMode = 3},
      {.what = "4 byte P opens the dialog", .step = 4, .open = 0, .byteP = 1, .next = 4, .restarts = 1},
      {.what = "4 byte P: the session notice", .step = 4, .shown = 1, .byteP = 1, .next = 18, .state = 4,
       .message = 20053006, .look = "notice"},
      {.what = "4 word B 1: no board", .step = 4, .shown = 1, .wordB = true, .next = 0, .state = 4,
       .openAfter = 0},
      {.what = "4 word C 2: no board", .step = 4, .shown = 1, .wordC = 2, .next = 0, .state = 4, .openAfter = 0},
      {.what = "4 word C 1 opens the board", .step = 4, .wordC = 1, .next = 5, .restarts = 1, .panelMode = 3},
      {.what = "6 no session write: nothing to save", .step = 6, .open = 0, .byteR = 0, .next = 0, .state = 4,
       .openAfter = 0},
      {.what = "6 opens the dialog", .step = 6, .open = 0, .next = 6, .restarts = 1},
      {.what = "6 not on the board: the session command", .step = 6, .shown = 1, .next = 12},
      {.what = "6 on the board: the save question", .step = 6, .shown = 1, .qualified = 1, .next = 7,
       .message = 10003001, .look = "question2"},
      {.what = "7 yes saves", .step = 7, .answer = 1, .next = 8, .restarts = 1, .saveByte = 1},
      {.what = "7 no goes to the command", .step = 7, .answer = 0, .next = 12, .restarts = 1, .saveByte = 0},
      {.what = "7 yes waits for the dialog", .step = 7, .shown = 1, .answer = 1, .next = 7},
      {.what = "11 waits for the notice", .step = 11, .shown = 1, .next = 11},
      {.what = "11 then the command", .step = 11, .next = 12, .restarts = 1},
      {.what = "17 the closing notice", .step = 17, .shown = 1, .next = 18, .message = 6045005, .look = "notice"},
      {.what = "18 waits for the notice", .step = 18, .shown = 1, .next = 18},
      {.what = "18 closes", .step = 18, .next = 0, .openAfter = 0},
      {.what = "18 with no dialog open waits", .step = 18, .open = 0, .next = 18, .openAfter = 0},
      {.what = "5 is the board's", .step = 5, .shown = 1, .next = 5},
      {.what = "14 is the board's", .step = 14, .shown = 1, .next = 14},
      {.what = "19 is no step", .step = 19, .shown = 1, .next = 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetScreen();
    R().flowStep = c.step;
    R().resultMode = c.mode;
    R().dialogOpen = c.open;
    R().dialogDisplayA = c.open;
    R().dialogDisplayB = c.open;
    R().dialogShown = c.shown;
    R().answer = c.answer;
    R().answerFlag = 1;
    R().sessionActive = c.sessionActive;
    R().panel.qualified = c.qualified;
    T().hosting = c.host ? 1 : 0;
    GameStateRecord().twoPlayer = c.wordB ? 1 : 0;
    Progress().rivalMode = c.wordC;
    Results().statsWritten = c.byteP;
    Results().saveByte = 0xEE;
    S().statsWriteIssued = c.byteR;
    B().state = c.managerState;
    B().subState = 0;
    Looks();
    restarts_ = 0;
    Step();
    EXPECT_EQ(R().flowStep, c.next);
    EXPECT_EQ(R().screenState, c.state);
    EXPECT_EQ(R().dialogMessageId, c.message);
    EXPECT_EQ(R().dialogOpen, c.openAfter);
    EXPECT_EQ(restarts_, c.restarts);
    EXPECT_EQ(Looks(), std::string(c.look).empty() ? std::vector<std::string>{} : LookOf(c.look));
    if (std::string(c.look) == "question" || std::string(c.look) == "question2") {
      EXPECT_EQ(R().questionValue, 1);
      EXPECT_EQ(R().answer, -1);
    }
    if (std::string(c.look) == "notice") {
      EXPECT_EQ(R().messageFlag, 1);
    }
    if (c.next == 0 && c.step != 0) {
      EXPECT_EQ(R().dialogDisplayA, 0) << "closed";
      EXPECT_EQ(R().dialogDisplayB, 0) << "closed";
    }
    EXPECT_EQ(B().subState, c.leave == kHostLeave ? 7 : 0);
    EXPECT_EQ(B().state, c.leave == kClientLeave ? 3 : c.managerState);
    if (c.panelMode >= 0) {
      EXPECT_EQ(R().panel.state, 1);
      EXPECT_EQ(R().panel.mode, c.panelMode);
      EXPECT_EQ(R().panel.pageIndex, 0);
      EXPECT_EQ(R().answerFlag, 0);
      EXPECT_EQ(R().answer, -1);
      EXPECT_EQ(R().dialogDisplayB, 1);
    } else {
      EXPECT_EQ(R().panel.state, 0);
    }
    EXPECT_EQ(int32_t(Results().saveByte), c.saveByte < 0 ? 0xEE : c.saveByte);
  }
}

// The save: step 8 waits for the dialog, hands the board's view id and the
// active user to the save driver and asks for the upload; step 9 waits for
// the upload's end, then starts the session's statistics chain with the
// race's block (or shows the failed-save notice); step 10 waits for the
// wrapper: 15 goes on to the command, a settled (failed) state shows the
// notice, anything else waits.
TEST_F(Flow, TheSaveUploadsAndStartsTheSessionOrShowsItsNotice) {
  R().panel.board = 3;
  R().panel.base = 40;
  R().flowStep = 8;
  R().dialogOpen = 1;
  R().dialogShown = 2;
  Step();
  EXPECT_EQ(R().flowStep, 8) << "waits for a shown value of 1";
  EXPECT_TRUE(prepared_.empty());
  R().dialogShown = 1;
  Step();
  ASSERT_EQ(prepared_.size(), 1u);
  EXPECT_EQ(prepared_[0], (std::vector<uint32_t>{SaveDriverObject(), 2, 5, 0}));
  const SaveDriver& d = *GuestRef<SaveDriver>(SaveDriverObject());
  EXPECT_EQ(d.transferId, GetOnlineLeaderboardViewId(kScreen, 3, 40));
  EXPECT_EQ(d.transferUser, 0u) << "controller 0's user";
  EXPECT_EQ(Looks(), LookOf("wait"));
  EXPECT_EQ(R().dialogMessageId, 10004001);
  EXPECT_EQ(R().flowStep, 9);
  // Every result but the upload's end waits.
  for (uint32_t result : {0u, 12u, 13u, 18u, 21u, 23u}) {
    save_result_ = result;
    Step();
    EXPECT_EQ(R().flowStep, 9) << result;
  }
  EXPECT_EQ(releases_, 0);
  // Uploaded: the reader released, the save byte set and the session's
  // chain started with the race's statistics block (its view id first).
  std::memset(Results().statsRecord, 0, sizeof(Results().statsRecord));
  game::Store<int32_t>(kRaceModeGlobalsAddress + offsetof(RaceModeGlobals, statsRecord), 1234);
  S().statsWriteIssued = 1;
  save_result_ = kSaveUploaded;
  Step();
  EXPECT_EQ(releases_, 1);
  EXPECT_EQ(Results().saveByte, 1);
  EXPECT_EQ(S().params.viewId, 1234) << "the race's block copied into the session";
  EXPECT_EQ(S().statsWriteIssued, 0);
  EXPECT_EQ(R().flowStep, 10);

  // Step 10 by the wrapper's state.
  struct Case {
    int32_t sessionState;
    int32_t next;
    int32_t message;
  } const waits[] = {{kSessionWritten, 12, kUnchangedMessage},
                     {kSessionWriteFailed, 11, 20053003},
                     {kSessionReadFailed, 11, 20053003},
                     {kSessionWritePending, 10, kUnchangedMessage},
                     {kSessionRead, 10, kUnchangedMessage}};
  for (const Case& c : waits) {
    SCOPED_TRACE(c.sessionState);
    R().flowStep = 10;
    R().dialogMessageId = kUnchangedMessage;
    S().pending = 0;
    S().state = c.sessionState;
    Looks();
    Step();
    EXPECT_EQ(R().flowStep, c.next);
    EXPECT_EQ(R().dialogMessageId, c.message);
    EXPECT_EQ(Looks(), c.next == 11 ? LookOf("notice") : std::vector<std::string>{});
  }

  // A failed upload: the notice, then step 11.
  R().flowStep = 9;
  save_result_ = kSaveUploadFailed;
  Step();
  EXPECT_EQ(releases_, 2);
  EXPECT_EQ(R().flowStep, 11);
  EXPECT_EQ(R().dialogMessageId, 20053003);
  EXPECT_EQ(Looks(), LookOf("notice"));

  // Without a Live connection the save is refused with the notice.
  R().flowStep = 8;
  R().dialogShown = 1;
  Permit(false);
  Step();
  EXPECT_EQ(prepared_.size(), 1u) << "no second save";
  EXPECT_EQ(R().flowStep, 18);
  EXPECT_EQ(R().screenState, 4);
  EXPECT_EQ(R().dialogMessageId, 20053003);
}

// The session command: step 12 waits for the dialog, issues the wrapper's
// end chain and waits (the wrapper's state moves on); step 13 takes the
// wrapper's end (24, not settled) to the board in mode 4 without a restart,
// and a settled (failed) wrapper to the notice; the wrapper is closed either
// way.
TEST_F(Flow, TheSessionCommandEndsTheSessionThenShowsTheBoard) {
  R().flowStep = 12;
  R().dialogOpen = 0;
  S().state = kSessionWritten;
  S().handle = 0x1234;
  Step();
  EXPECT_EQ(R().flowStep, 12);
  EXPECT_EQ(restarts_, 1) << "the dialog opens";
  EXPECT_EQ(S().state, kSessionWritten) << "no command yet";
  R().dialogShown = 1;
  Step();
  EXPECT_NE(S().state, kSessionWritten) << "the end chain ran";
  EXPECT_EQ(R().flowStep, 13);
  EXPECT_EQ(R().dialogMessageId, 20058001);
  EXPECT_EQ(Looks(), LookOf("wait"));

  struct Case {
    int32_t sessionState;
    int32_t next, state, panelMode;
  } const cases[] = {{kSessionDeleted, 14, kUnchangedState, 4},
                     {kSessionDeleteFailed, 18, 4, -1},
                     {kSessionEndFailed, 18, 4, -1},
                     {kSessionDeletePending, 13, kUnchangedState, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sessionState);
    R().flowStep = 13;
    R().screenState = kUnchangedState;
    R().panel.state = 0;
    S().pending = 0;
    S().state = c.sessionState;
    S().handle = 0x1234;
    restarts_ = 0;
    Step();
    EXPECT_EQ(R().flowStep, c.next);
    EXPECT_EQ(R().screenState, c.state);
    EXPECT_EQ(restarts_, 0);
    EXPECT_EQ(S().handle, c.next == 13 ? 0x1234u : kNoSessionHandle) << "closed once decided";
    if (c.panelMode >= 0) {
      EXPECT_EQ(R().panel.state, 1);
      EXPECT_EQ(R().panel.mode, c.panelMode);
    } else {
      EXPECT_EQ(R().panel.state, 0);
    }
    if (c.next == 18) {
      EXPECT_EQ(R().dialogMessageId, 20053006);
    }
  }

  // Without a Live connection the command is refused.
  R().flowStep = 12;
  R().dialogShown = 1;
  S().state = kSessionWritten;
  Permit(false);
  Step();
  EXPECT_EQ(S().state, kSessionWritten);
  EXPECT_EQ(R().flowStep, 18);
  EXPECT_EQ(R().dialogMessageId, 20053006);
}

// Two players of a ranked session, both unrated at 1000: stakes 100, a pot
// of 200; the winner takes 10 / 18 of it (111), the runner-up 8 / 18 (89),
// each a new player's 1000. Step 15 writes every place into the store; step
// 16 decides only at the timer's 60th frame, once the session has settled.
TEST_F(Flow, TheStatisticsWriteRatesEveryPlaceAndWaitsForItsTimer) {
  LocalRating(1000, 0);
  AddRemote(0, 1000);
  Places({-1, 0});
  OpenSession();
  PrepareOnlineRatings(kScreen);
  ASSERT_EQ(R().pot, 200);
  R().flowStep = 15;
  R().dialogOpen = 0;
  Step();
  EXPECT_EQ(R().flowStep, 15) << "waits for the dialog";
  EXPECT_FALSE(WrittenRow(kLocalId).found);
  R().dialogShown = 1;
  Step();
  EXPECT_EQ(R().flowStep, 16);
  EXPECT_EQ(R().dialogMessageId, 6045014);
  EXPECT_EQ(Looks(), LookOf("wait"));
  EXPECT_EQ(WrittenRow(kLocalId).rating, 2011);
  EXPECT_EQ(WrittenRow(0x900).rating, 1989);
  // The session settles (online state 0): the poll reports 3 from the first
  // frame, but nothing is decided before the 60th.
  B().state = 0;
  for (int frame = 1; frame < 60; ++frame) {
    Step();
    ASSERT_EQ(R().flowStep, 16) << frame;
  }
  EXPECT_EQ(Timer(), 59.0f);
  Step();
  EXPECT_EQ(R().flowStep, 18);
  EXPECT_EQ(R().screenState, 4);
  EXPECT_EQ(R().statsWriteResult, 1);
  EXPECT_EQ(Looks(), LookOf("close"));
  EXPECT_EQ(Timer(), kStatsTimerStart) << "the next write starts afresh";
  EXPECT_EQ(LogLines("[online] results: place 1 of 2, statistics written (4 views)"), 1u);
}

// A race of one: "place 1 of 1, statistics written (2 views)". While the
// session is still running the written state (1) waits past the timer.
TEST_F(Flow, ARaceOfOneWritesItsTwoViewsOnceTheSessionSettles) {
  ASSERT_NO_FATAL_FAILURE(WriteRated(1, true));
  B().state = 1;
  for (int frame = 0; frame < 70; ++frame) Step();
  EXPECT_EQ(R().flowStep, 16) << "written, the session still running";
  B().state = 4;
  Step();
  EXPECT_EQ(R().flowStep, 18);
  EXPECT_EQ(LogLines("[online] results: place 1 of 1, statistics written (2 views)"), 1u);
}

// A write that fails (no console session) shows its notice after the timer
// and keeps the failure; a refused session writes nothing.
TEST_F(Flow, AFailedOrRefusedWriteShowsItsNotice) {
  ASSERT_NO_FATAL_FAILURE(WriteRated(2, false));
  B().state = 0;
  for (int frame = 0; frame < 60; ++frame) Step();
  EXPECT_EQ(R().flowStep, 18);
  EXPECT_EQ(R().statsWriteResult, 2);
  EXPECT_EQ(R().dialogMessageId, 6045015);
  EXPECT_EQ(R().screenState, 4);
  EXPECT_EQ(Timer(), kStatsTimerStart);
  EXPECT_EQ(LogLines("[online] results: place 1 of 2, the statistics write failed"), 1u);

  OpenSession();
  Permit(false);
  R().flowStep = 15;
  R().statsWriteResult = 0;
  Step();
  EXPECT_EQ(R().flowStep, 18);
  EXPECT_EQ(R().statsWriteResult, 2);
  EXPECT_EQ(R().dialogMessageId, 6045015);
  EXPECT_FALSE(WrittenRow(kLocalId).found) << "nothing written";
}

}  // namespace
