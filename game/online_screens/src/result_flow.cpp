// The online result screen's flow: the leave question of an online race,
// the board after the race, the save and the Live session's command chain,
// the statistics write of every place and the closing notice, with the four
// looks of the dialog child.
#include "game/online_screens/result_flow.h"

#include <cstddef>

#include "game/achievements/achievement_table.h"
#include "game/controllers/controller_record.h"
#include "game/online/live_session.h"
#include "game/online_manager/online_manager.h"
#include "game/online_screens/leaderboard_queries.h"
#include "game/online_screens/online_result_screen.h"
#include "game/online_screens/result_panel.h"
#include "game/race_modes/race_globals.h"
#include "game/save_data/save_driver.h"
#include "game/session_transport/session_stats.h"
#include "game/session_transport/session_transport.h"
#include "game/support/log.h"
#include "lobby_internal.h"
#include "rex/memory/guest_heap.h"
#include <spdlog/spdlog.h>

namespace game {

namespace {

// The wrapper's start of its statistics chain, as the flow names it.
constexpr auto& StartLiveSession = SubmitLiveSessionStats;

OnlineResultScreen& Screen(uint32_t screen) { return ResultScreenAt(screen); }
uint32_t MainMovie(uint32_t screen) { return screen + offsetof(OnlineResultScreen, mainMovie); }

bool SessionPermitted() { return SessionPermissionWord() != 0; }

// A missing manager or transport counts as not hosting, so the leave question then uses the
// client's text and path.
bool Hosting(const OnlineResultScreen& r) {
  const uint32_t manager = r.onlineManager;
  const uint32_t transport = manager != 0 ? uint32_t(OnlineManagerAt(manager).base.transport) : 0;
  return transport != 0 && SessionTransportAt(transport).hosting != 0;
}

// The panel's session wrapper; a screen without one runs no session step
// (the wrapper reads as idle, never written).
uint32_t Session(const OnlineResultScreen& r) { return r.panel.session; }
// No session reads as idle, so a step that waits for the session ends instead of hanging.
bool SessionIdle(uint32_t session) { return session == 0 || IsLiveSessionIdle(session) != 0; }
int32_t SessionState(uint32_t session) { return session != 0 ? int32_t(LiveSessionAt(session).state) : 0; }

void OpenDialog(uint32_t screen) {
  OnlineResultScreen& r = Screen(screen);
  // Steps call this each time they run; only the first call restarts the movie, and later ones
  // leave the running dialog alone.
  if (r.dialogOpen != 0) return;
  MovieGotoFrame(MainMovie(screen));
  r.dialogOpen = 1;
  r.dialogDisplayB = 1;
}

// Ends the flow as well as the dialog; the screen state is left as the step before set it.
void Close(OnlineResultScreen& r) {
  r.dialogOpen = 0;
  r.dialogDisplayA = 0;
  r.dialogDisplayB = 0;
  r.flowStep = kFlowIdle;
}

// The screen state is already 4 while the notice is up; the flow's last step waits until the
// dialog is gone. ShowResultMessage comes first and the text id after it, as in the other notices.
void Fail(uint32_t screen, int32_t message) {
  ShowResultMessage(screen, 1);
  OnlineResultScreen& r = Screen(screen);
  r.dialogMessageId = message;
  r.screenState = 4;
  r.flowStep = kFlowNoticeClose;
}

void OpenPanel(uint32_t screen, int32_t mode, bool restart) {
  OnlineResultScreen& r = Screen(screen);
  r.panel.state = 1;
  r.panel.mode = mode;
  r.panel.pageIndex = 0;
  r.dialogDisplayB = 1;
  // Left out when the dialog is already running, as after the session command.
  if (restart) MovieGotoFrame(MainMovie(screen));
  r.dialogOpen = 1;
  r.answerFlag = 0;
  r.answer = -1;
}

be<float>& Timer() { return *GuestRef<be<float>>(ResultStatsTimer()); }

// The local place and the race's places, as the log shows them; the
// results keep 16 places, a place outside them is none.
void LogStatsOutcome(const OnlineResultScreen& r, bool written) {
  auto* log = CoreLogger();
  if (log == nullptr) return;
  const int32_t place = Results().localPlace;
  const int32_t places = Results().resultCount;
  const bool placed = place >= 0 && place < kMaxResults;
  const uint32_t players = r.statsWrite != 0 ? uint32_t(GuestRef<StatsWriteState>(r.statsWrite)->screenWord) : 0;
  if (written) {
    // Places count from 0 and are logged from 1: place 2 shows as 3, and a place outside the
    // results shows as 0.
    log->info("[online] results: place {} of {}, statistics written ({} views)", placed ? place + 1 : 0, places,
              players * kStatsViewsPerPlayer);
  } else {
    log->info("[online] results: place {} of {}, the statistics write failed", placed ? place + 1 : 0, places);
  }
}

void SaveStart(uint32_t screen) {
  OnlineResultScreen& r = Screen(screen);
  // Nothing starts until the movie reports its dialog on screen, so the step is simply run again.
  if (r.dialogShown != 1) return;
  if (!SessionPermitted()) return Fail(screen, kTextSaveFailed);
  SaveDriver& d = *GuestRef<SaveDriver>(SaveDriverObject());
  // The board and user are set before the buffers are prepared, since that call is not given them.
  d.transferId = GetOnlineLeaderboardViewId(screen, r.panel.board, r.panel.base);
  // The slot is read as a signed byte and sign-extended: 0xFF becomes 0xFFFFFFFF, not 255.
  d.transferUser = uint32_t(int32_t(int8_t(SlotController(0))));
  CallThroughTable<&PrepareSaveDataBuffers>(SaveDriverObject(), kFlowSaveMode, kFlowSaveOperation, 0u);
  ShowResultBusy(screen);
  r.dialogMessageId = kTextSaving;
  r.flowStep = kFlowSaving;
}

void Saving(uint32_t screen) {
  OnlineResultScreen& r = Screen(screen);
  const uint32_t result = CallThroughTable<&ProcessSaveData>(SaveDriverObject());
  // The save advances by one call per step; any result but these two means it is still going on.
  if (result != kSaveUploaded && result != kSaveUploadFailed) return;
  // The stream is released on success and failure alike, before the flow moves on.
  CallThroughTable<&ReleaseReaderObject>(SaveDriverObject() + uint32_t(offsetof(SaveDriver, stream)));
  if (result == kSaveUploaded) {
    Results().saveByte = 1;
    if (const uint32_t session = Session(r); session != 0) {
      StartLiveSession(session, kRaceModeGlobalsAddress + uint32_t(offsetof(RaceModeGlobals, statsRecord)));
    }
    r.flowStep = kFlowSessionStart;
  } else {
    ShowResultMessage(screen, 1);
    r.dialogMessageId = kTextSaveFailed;
    r.flowStep = kFlowSaveNotice;
  }
}

void StatsWait(uint32_t screen) {
  OnlineResultScreen& r = Screen(screen);
  const OnlineResultConstants& c = ResultConstants();
  // The write is polled on each step, but its outcome is not acted on until the timer reaches its
  // limit, so the busy dialog stays up for a minimum time however quickly the write ends.
  Timer() = float(Timer()) + float(int32_t(c.statsTimerStep));
  const uint32_t state = PollStatsWriteState(screen);
  if (float(Timer()) < float(int32_t(c.statsTimerLimit))) return;
  if (state == kStatsStateFailed) {
    // Reset at both ends so that the next write waits its full time again.
    Timer() = kStatsTimerStart;
    r.statsWriteResult = 2;
    LogStatsOutcome(r, false);
    Fail(screen, kTextStatsWriteFailed);
  } else if (state >= kStatsStateAbandoned) {
    // The failed state is tested first; other states from kStatsStateAbandoned upward end the wait
    // with result 1, and lower ones keep waiting.
    Timer() = kStatsTimerStart;
    r.statsWriteResult = 1;
    LogStatsOutcome(r, true);
    CloseResultDialog(screen);
    r.screenState = 4;
    r.flowStep = kFlowNoticeClose;
  }
}

}  // namespace

uint32_t ResultStatsTimer() {
  // One timer in guest memory for all screens, made on first use.
  static const uint32_t timer = [] {
    const uint32_t at = rex::memory::AllocateGuestData(sizeof(float));
    *GuestRef<be<float>>(at) = kStatsTimerStart;
    return at;
  }();
  return timer;
}

void ShowResultMessage(uint32_t screen, int32_t flag) {
  Screen(screen).messageFlag = flag;
  ShowResultDialogLook(screen, kLookNotice);
}

void ShowResultQuestion(uint32_t screen, int32_t value, int32_t variant) {
  OnlineResultScreen& r = Screen(screen);
  r.questionValue = value;
  // Clears an earlier answer before the question appears. -1 is neither yes nor no, so the answer
  // steps keep waiting.
  r.answer = -1;
  ShowResultDialogLook(screen, variant == 0 ? kLookQuestion : kLookSecondQuestion);
}

// Runs one step per call and never blocks: a step that must wait returns and is entered again next
// time. It is driven by the words the movie sets through OnResultScreenEvent, above all
// dialogShown and answer.
void StepResultScreenFlow(uint32_t screen) {
  OnlineResultScreen& r = Screen(screen);
  const bool online = r.resultMode == 9;
  switch (int32_t(r.flowStep)) {
    case kFlowLeaveQuestion:
      OpenDialog(screen);
      if (r.dialogShown == 0) return;
      ShowResultQuestion(screen, 1, 0);
      // Outside mode 9 the question is neutral; in mode 9 a host gets a different text from a
      // client.
      r.dialogMessageId = !online ? kTextLeaveQuestion : Hosting(r) ? kTextLeaveQuestionHost : kTextLeaveQuestionClient;
      r.flowStep = kFlowLeaveAnswer;
      return;
    case kFlowLeaveAnswer:
      if (r.answer == 1) {
        // After a yes the leaving waits until the dialog has gone from the screen.
        if (r.dialogShown != 0) return;
        if (online) {
          if (Hosting(r)) {
            // A host waits in the next step until the online activity ends; a client leaves and
            // goes straight to state 15.
            LeaveOnlineSessionForScreen(screen);
            r.flowStep = kFlowLeaving;
            return;
          }
          if (r.sessionActive == 1) LeaveOnlineSessionForScreen(screen);
        }
        r.screenState = 15;
        r.flowStep = kFlowNoticeClose;
      } else if (r.answer == 0) {
        r.screenState = online ? 17 : 5;
        r.flowStep = kFlowNoticeClose;
      }
      return;
    case kFlowLeaving:
      // The dialog and the online activity may end in either order. State 15 is set once the
      // activity is over, but the flow ends only when the dialog is closed too.
      if (r.dialogOpen == 1 && r.dialogShown == 0) r.dialogOpen = 0;
      if (IsOnlineActivityBusy(screen) == 0) {
        r.screenState = 15;
        if (r.dialogOpen == 0) Close(r);
      }
      return;
    case kFlowBoardCheck:
      if (GameStateWordC() != 2 && GameStateWordB() == 0) {
        // With no statistics written yet the board opens; otherwise the session notice is shown.
        if (Results().statsWritten == 0) {
          OpenPanel(screen, kPanelModeBoard, true);
          r.flowStep = kFlowBoardPanel;
          return;
        }
        OpenDialog(screen);
        if (r.dialogShown == 0) return;
        ShowResultMessage(screen, 1);
        r.dialogMessageId = kTextSessionFailed;
        r.screenState = 4;
        r.flowStep = kFlowNoticeClose;
      } else {
        r.screenState = 4;
        Close(r);
      }
      return;
    case kFlowSaveCheck: {
      const uint32_t session = Session(r);
      // Without a session or an issued write there is nothing to save, and the flow ends without
      // opening a dialog.
      if (session == 0 || IsStatsWriteIssued(session) == 0) {
        r.screenState = 4;
        r.flowStep = kFlowIdle;
        return;
      }
      OpenDialog(screen);
      if (r.dialogShown == 0) return;
      // A result that does not qualify skips the save question and goes on with the dialog already
      // open.
      if (r.panel.qualified == 0) {
        r.flowStep = kFlowSessionCommand;
        return;
      }
      ShowResultQuestion(screen, 1, 1);
      r.dialogMessageId = kTextSaveQuestion;
      r.flowStep = kFlowSaveAnswer;
      return;
    }
    case kFlowSaveAnswer:
      // Both are needed: the dialog gone and a real answer, since -1 stands until the player
      // chooses.
      if (r.dialogShown != 0 || (r.answer != 0 && r.answer != 1)) return;
      r.flowStep = r.answer == 1 ? kFlowSaveStart : kFlowSessionCommand;
      // The dialog still counts as open, so OpenDialog in a later step would not restart the
      // movie; it is restarted here.
      MovieGotoFrame(MainMovie(screen));
      Results().saveByte = r.answer == 1 ? 1 : 0;
      return;
    case kFlowSaveStart:
      return SaveStart(screen);
    case kFlowSaving:
      return Saving(screen);
    case kFlowSessionStart: {
      const uint32_t session = Session(r);
      // The session is advanced before its state is read, otherwise the test would see the last
      // step's state.
      if (session != 0) UpdateLiveSession(session);
      if (SessionState(session) == kSessionWritten) {
        r.flowStep = kFlowSessionCommand;
      } else if (SessionIdle(session)) {
        // Idle without the written state means the save did not get through; a session still busy
        // is left for the next call.
        ShowResultMessage(screen, 1);
        r.dialogMessageId = kTextSaveFailed;
        r.flowStep = kFlowSaveNotice;
      }
      return;
    }
    case kFlowSaveNotice:
      if (r.dialogShown != 0) return;
      r.flowStep = kFlowSessionCommand;
      MovieGotoFrame(MainMovie(screen));
      return;
    case kFlowSessionCommand:
      OpenDialog(screen);
      if (r.dialogShown == 0) return;
      if (!SessionPermitted()) return Fail(screen, kTextSessionFailed);
      if (const uint32_t session = Session(r); session != 0) RequestLiveSessionCommand(session);
      ShowResultBusy(screen);
      r.dialogMessageId = kTextSessionCommandWait;
      r.flowStep = kFlowSessionCommandWait;
      return;
    case kFlowSessionCommandWait: {
      const uint32_t session = Session(r);
      if (session != 0) UpdateLiveSession(session);
      if (!SessionIdle(session)) {
        // A busy session is waited for until it reaches the deleted state, which is success here:
        // it is closed and the board opens. A session gone idle before that is closed and reported
        // as failed.
        if (SessionState(session) != kSessionDeleted) return;
        CloseLiveSession(session);
        OpenPanel(screen, kPanelModeSessionBoard, false);
        r.flowStep = kFlowSessionPanel;
        return;
      }
      if (session != 0) CloseLiveSession(session);
      return Fail(screen, kTextSessionFailed);
    }
    case kFlowStatsStart:
      OpenDialog(screen);
      if (r.dialogShown == 0) return;
      if (!SessionPermitted()) {
        // A missing permission gives the same result 2 as a failed write, so the movie's query
        // 1104 sees no difference.
        r.statsWriteResult = 2;
        return Fail(screen, kTextStatsWriteFailed);
      }
      ShowResultBusy(screen);
      r.dialogMessageId = kTextStatsWriting;
      // Submitted once, as the flow leaves this step at once and only polls afterwards.
      SubmitResultStats(screen);
      r.flowStep = kFlowStatsWait;
      return;
    case kFlowStatsWait:
      return StatsWait(screen);
    case kFlowClosingNotice:
      OpenDialog(screen);
      if (r.dialogShown == 0) return;
      ShowResultMessage(screen, 1);
      r.dialogMessageId = kTextClosingNotice;
      r.flowStep = kFlowNoticeClose;
      return;
    case kFlowNoticeClose:
      // Waits for the movie to report the dialog gone; closing earlier would clear its words while
      // it is still shown.
      if (r.dialogOpen == 1 && r.dialogShown == 0) Close(r);
      return;
    default:
      return;
  }
}

}  // namespace game
