// The online lobby's state machine.
#include "game/front_end/record_tables.h"
#include "game/front_end/save_dialog.h"
#include "game/game_flow/game_state.h"
#include "game/online/stats_view.h"
#include "game/online_manager/online_lists.h"
#include "game/online_manager/online_sessions.h"
#include "game/online_screens/screen_data_records.h"
#include "game/save_data/progress_block.h"
#include "game/support/call_trace.h"
#include "game/support/class_table.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "lobby_internal.h"

namespace game {

namespace {

SystemServices& MachineServices() { return *GuestRef<SystemServices>(kSystemServices); }

// The lobby's tests of the front-end menu's dialog state.
bool DialogShown(LobbyView& v) { return v.dialogState() == 1; }
// Not the opposite of DialogShown: any dialogState other than 0 or 1 satisfies neither test, so a
// waiting state simply tries again on the next call.
bool DialogGone(LobbyView& v) { return v.dialogState() == 0; }

// A page of ten rows of the rating view.
void RequestPage(LobbyView& v) {
  // Ranks count from 1 and pages from 0: page 0 asks for ranks 1 to 10, page 3 for 31 to 40.
  StatsRequestForUsersC(kGlobalStatsView, uint32_t(int32_t(v.boardPage()) * 10 + 1), 10,
                      v.screen + uint32_t(offsetof(FrontEndScreen, pageRows)),
                      v.screen + uint32_t(offsetof(FrontEndScreen, boardRowCount)));
}

// Puts the dialog words, flags and movie slots back to a neutral state, relabels the main movie
// for the game type, then hands over to state 44, which picks the next route.
void CloseDown(LobbyView& v) {
  FrontEndScreen& s = v.s;
  v.dialogAux() = 0;
  v.dialogRequest() = 0;
  v.setupPending() = 0;
  v.lobbyBusy() = 0;
  v.screenFlagD() = 0;
  for (auto& slot : s.pool) {
    if (slot.player != 0) slot.busy = 0;  // the slot's pending word
  }
  // The main movie is put back into its embedded slot further down, so this sweep has to come
  // first or it would wipe that handle.
  for (auto& handle : s.base.movieSlots) handle = 0;
  v.screenFlagA() = 0;
  v.setupPending() = 0;
  v.lobbyBusy() = 0;
  v.screenFlagD() = 0;
  v.screenFlagE() = 0;
  v.dialogTextId() = -1;
  v.dialogState() = 0;
  // -1 differs from 0, the one answer value that state 24 tests for.
  v.dialogAnswer() = -1;
  v.dialogAux() = 0;
  v.dialogRequest() = 0;
  MovieGotoFrame(v.mainMovie());
  s.base.movieSlots[kScreenEmbeddedMovieSlot] = v.mainMovie();
  const char* look = v.standard() ? kLobbyStandardLook : kLobbyRankedLook;
  MovieApplyChildPathA(v.mainMovie(), LobbyName(kLobbyMainChild), LobbyName(look));
  MovieApplyChildB(v.mainMovie(), LobbyName(kLobbyMainChild));
  MovieSetFloatB(v.mainMovie());
  s.lobbyState = 44;
}

// Sends the first of the two requests each board mode needs; LeaderboardContinue sends the second.
// Mode 0 reads the page and then the user's own row, mode 1 the own row and then the page holding
// it, mode 2 the friends' rows and then the own row.
void LeaderboardStart(LobbyView& v) {
  v.Wait(LobbyView::kNoText);
  switch (v.boardMode()) {
    case 0:
      RequestPage(v);
      v.s.lobbyState = 39;
      break;
    case 1:
      RequestLobbyOwnRow(v.screen);
      v.s.lobbyState = 40;
      break;
    case 2:
      // Set before the request so that the branch below can replace it: a return of 0 shows no
      // rows and goes to the timed wait of state 42 instead of polling.
      v.s.lobbyState = 41;
      if (RequestLobbyFriendsRows(v.screen) == 0) {
        v.boardRowsShown() = 0;
        v.s.lobbyState = 42;
        Lobby().boardCounter = 0;
      }
      break;
    default: break;
  }
}

// Serves states 39, 40 and 41. The same state can be a first or a second step, so mode and state
// are tested together: mode 0 runs 39, 40, 4; mode 1 runs 40, 39, 4; mode 2 runs 41, 40, 4. A poll
// result of 1 moves on, 2 posts the failure text, and other values keep waiting.
void LeaderboardContinue(LobbyView& v) {
  const int32_t r = PollLobbyStats(v.screen);
  if (r == 2) {
    v.dialogTextId() = kTextBoardFailed;
    return;
  }
  if (r != 1) return;
  const int32_t mode = v.boardMode(), state = v.s.lobbyState;
  if (mode == 0 && state == 39) {
    RequestLobbyOwnRow(v.screen);
    v.s.lobbyState = 40;
  } else if (mode == 1 && state == 40) {
    const int32_t rank = v.s.ownRow.rank;
    // Rank 10 gives page 0, rank 11 page 1 and rank 37 page 3, which RequestPage turns into ranks
    // 31 to 40. Rank 0 opens the first page.
    v.boardPage() = rank != 0 ? (rank - 1) / 10 : 0;
    RequestPage(v);
    v.s.lobbyState = 39;
  } else if (mode == 2 && state == 41) {
    RequestLobbyOwnRow(v.screen);
    v.s.lobbyState = 40;
  } else {
    v.boardRowsShown() = v.s.boardRowCount;
    // boardRowCount is filled by the page request, so friends mode replaces it with its own count.
    if (mode == 2) v.boardRowsShown() = CountLobbyRankedFriendRows(v.screen);
    // boardPage now points at the user's page, so falling back to mode 0 makes later requests
    // follow boardPage instead of jumping to the own row again.
    if (mode == 1) v.boardMode() = 0;
    v.CloseLook();
    v.s.lobbyState = 4;
  }
}

// Leaves dialogTextId, dialogState and dialogAnswer alone, unlike CloseDown.
void ClearDialogFlags(LobbyView& v) {
  v.dialogAux() = 0;
  v.dialogRequest() = 0;
  v.setupPending() = 0;
  v.lobbyBusy() = 0;
  v.screenFlagD() = 0;
}

}  // namespace

// Runs one step per call. The switch uses the state read on entry, so a newly set lobbyState acts
// on the next call. Dialog steps mostly come in pairs: one state waits for the dialog to be shown
// and posts its look, the next waits for it to go.
void RunOnlineLobbyScreen(uint32_t screen) {
  TraceCall("RunOnlineLobbyScreen");
  LobbyView v(screen);
  FrontEndScreen& s = v.s;
  const int32_t state = s.lobbyState;
  if (state == 0) return;
  // While the live connection is down the machine holds its state and resumes there later; only
  // state 1 still runs.
  if (state != 1 && MachineServices().liveConnected == 0) return;
  const uint32_t manager = v.managerAddress();
  // Refreshed before the switch because state 34 decides on this copy.
  if (manager != 0) s.onlineStateCopy = OnlineManagerAt(manager).base.state;
  // The states that drive the manager need one.
  if (manager == 0 && state >= 5 && state <= 35 && state != 23 && state != 25 && state != 27 && state != 31) {
    // States 23, 25, 27 and 31 are let through because they only post a dialog and move on.
    return;
  }
  switch (state) {
    case 1:
      if (v.menuItemDone() == 0) return;
      if (IsActiveUserOnLive() != 0) {
        RequestLobbyOwnRow(screen);
        v.lobbyBusy() = 1;
        s.lobbyState = 2;
      } else {
        v.ResetMainMovie();
        s.lobbyState = 0;
      }
      return;
    case 2:
      switch (PollLobbyStats(screen)) {
        case 1:
          // The local manager was read on entry and may be out of date here, so the lines below
          // use s.onlineManager.
          s.onlineManager = GuestRef<GameStateObject>(kGameStateObjectAddress)->onlineManager;
          if (s.onlineManager != 0) ActivateOnline(s.onlineManager);
          AllocateScreenArray(screen);
          v.lobbyBusy() = 0;
          SetNetStateFromScreen(screen);
          // The lobby starts out of any session (first, or after leaving
          // one): the list of the left session's players is not shown.
          ClearOnlinePlayerList(screen + kFrontEndOnlineRecord);
          s.lobbyState = 3;
          return;
        case 2:
          v.ResetMainMovie();
          v.lobbyBusy() = 0;
          s.lobbyState = 0;
          return;
        default: return;
      }
    case 4:
      if (DialogGone(v)) v.BackToIdle();
      return;
    case 5:
      switch (PollLobbyStats(screen)) {
        case 1:
          ScheduleSessionRequestB(manager, kLobbySessionEntries);
          s.lobbyState = 7;
          return;
        case 2:
          v.dialogTextId() = kTextSearchFailed;
          s.resultCount = 0;
          return;
        default: return;
      }
    case 6:
      if (!DialogShown(v)) return;
      // A standard game schedules its search at once. Otherwise the own row is requested first,
      // and state 5 schedules the search when that read succeeds. States 14 and 17 split the same
      // way, through 13 and 16.
      if (v.standard()) {
        ScheduleSessionRequestC(manager, kLobbySessionEntries);
        s.lobbyState = 7;
      } else {
        RequestLobbyOwnRow(screen);
        s.lobbyState = 5;
      }
      v.Wait(kTextQuickSearching);
      return;
    case 7: PollSessionSchedule(screen); return;
    case 8: PollSearchJoin(screen); return;
    case 9:
      if (!DialogShown(v)) return;
      ScheduleSessionRequestA(manager, kLobbySessionEntries);
      v.Wait(kTextCustomSearching);
      s.lobbyState = 10;
      return;
    case 10: PollSessionSearch(screen); return;
    case 11: ShowSessionList(screen); return;
    case 12: UpdateSessionEntriesFromQos(screen); return;
    case 13:
      switch (PollLobbyStats(screen)) {
        case 1:
          OnlineRequestForward(manager, s.selectedEntry);
          s.lobbyState = 15;
          return;
        case 2: v.dialogTextId() = kTextJoinFailed; return;
        default: return;
      }
    case 14:
      if (!DialogShown(v)) return;
      v.Wait(LobbyView::kNoText);
      v.dialogTextId() = -1;
      if (v.standard()) {
        OnlineRequestForward(manager, s.selectedEntry);
        s.stepFailed = 0;
        s.lobbyState = 15;
      } else {
        RequestLobbyOwnRow(screen);
        s.lobbyState = 13;
      }
      return;
    case 15: PollSelectedJoin(screen); return;
    case 16:
      switch (PollLobbyStats(screen)) {
        case 1:
          PublishUserPresenceA(manager);
          s.lobbyState = 18;
          return;
        case 2: v.dialogTextId() = kTextCreateFailed; return;
        default: return;
      }
    case 17:
      if (!DialogShown(v)) return;
      if (v.standard()) {
        PublishUserPresenceA(manager);
        s.stepFailed = 0;
        s.lobbyState = 18;
      } else {
        RequestLobbyOwnRow(screen);
        s.lobbyState = 16;
      }
      v.Wait(kTextCreating);
      return;
    case 18: PollSessionCreate(screen); return;
    case 22: RunInSessionLobby(screen); return;
    case 23:
      if (!DialogShown(v)) return;
      v.Dialog(kLobbyQuestionLook, kTextStartQuestion);
      s.lobbyState = 24;
      return;
    case 24:
      if (!DialogGone(v)) return;
      v.dialogAux() = 0;
      v.dialogRequest() = 0;
      // Answer 0 drops the flags and returns to the session lobby. Any other answer starts the QoS
      // listen and then the race, leaving those flags as they are.
      if (v.dialogAnswer() == 0) {
        v.setupPending() = 0;
        v.lobbyBusy() = 0;
        v.screenFlagD() = 0;
      } else if (manager != 0) {
        if (v.standard()) {
          StartQosListen(manager, 9, 4096, 0, 0);
        } else {
          StartQosListen(manager, 18, 0, 0, 0);
        }
        StartSessionRaceOf(manager);
      }
      s.lobbyState = 22;
      return;
    case 25:
      if (!DialogShown(v)) return;
      v.Notice(kTextHostLeft);
      s.lobbyState = 26;
      return;
    case 26:
      if (!DialogGone(v)) return;
      ClearDialogFlags(v);
      s.lobbyState = 22;
      return;
    case 27:
      if (!DialogShown(v)) return;
      v.Notice(kTextSessionOver);
      s.lobbyState = 28;
      return;
    case 28:
      if (!DialogGone(v)) return;
      v.dialogAux() = 0;
      v.dialogRequest() = 0;
      if (manager != 0) LeaveLobbySession(screen);
      return;
    case 29:
      EndOnlineSession(manager);
      s.lobbyState = 3;
      return;
    case 30:
      BeginLeaveSession(manager);
      s.lobbyState = 3;
      return;
    case 31:
      if (!DialogShown(v)) return;
      v.Notice(LobbyView::kNoText);
      s.lobbyState = 32;
      return;
    case 32:
      if (DialogGone(v)) CloseDown(v);
      return;
    case 33: LeaveLobbySession(screen); return;
    case 34: {
      // Waits here until the manager's state, copied at the top of this call, is 0, 4 or 5.
      const int32_t copy = s.onlineStateCopy;
      if (copy == 0 || copy == 4 || copy == 5) s.lobbyState = 44;
      return;
    }
    case 35: PollLobbyLeave(screen); return;
    case 36:
      if (!DialogShown(v)) return;
      v.Notice(LobbyView::kNoText);
      s.lobbyState = 37;
      return;
    case 37:
      if (!DialogGone(v)) return;
      // A lighter exit than state 32: only the flags are cleared and the movies stay as they are,
      // though both end in state 44.
      ClearDialogFlags(v);
      s.lobbyState = 44;
      return;
    case 38:
      // Posted again on each call until the dialog is shown; LeaderboardStart then moves to the
      // state that matches the board mode.
      v.dialogTextId() = kTextBoardWait;
      if (DialogShown(v)) LeaderboardStart(v);
      return;
    case 39:
    case 40:
    case 41: LeaderboardContinue(v); return;
    case 42:
      Lobby().boardCounter = Lobby().boardCounter + 1;
      if (Lobby().boardCounter >= kBoardNoticeFrames) {
        // Zeroed on the way out so the next wait counts its full number of calls.
        Lobby().boardCounter = 0;
        v.CloseLook();
        s.lobbyState = 4;
      }
      return;
    case 43:
      if (MachineServices().systemUiShowing == 0) {
        v.lobbyBusy() = 0;
        s.lobbyState = 3;
      }
      return;
    case 44: {
      // flowByte works as a one-time signal: it is read here and cleared below, so the record
      // notices of state 45 run once per signal. Without it the lobby reloads the own row and goes
      // through state 2.
      const bool flag = manager != 0 && OnlineManagerAt(manager).base.flowByte != 0;
      if (flag) {
        v.lobbyBusy() = 1;
        FillRecordTextC(v.optionTables());
        s.lobbyState = 45;
      } else {
        RequestLobbyOwnRow(screen);
        v.lobbyBusy() = 1;
        s.lobbyState = 2;
      }
      if (manager != 0) OnlineManagerAt(manager).base.flowByte = 0;
      return;
    }
    case 45:
      if (NoticeCount(v.optionTables()) != 0) return;
      ReleaseRecordBuffer(v.optionTables());
      BuildRecordListView(v.optionTables());
      // Item 7 is tried only when item 22 returns 0 and settingsWordM is set. State 46 follows in
      // every case.
      if (CheckMenuItemAction(v.screen + kFrontEndMenuRecord, 22, 0) != 0) {
        v.dialogRequest() = 1;
      } else if (Progress().settingsWordM != 0) {
        CheckMenuItemAction(v.screen + kFrontEndMenuRecord, 7, 0);
        v.lobbyBusy() = 1;
      }
      s.lobbyState = 46;
      return;
    case 46:
      if (v.menuItemDone() == 0) return;
      // State 2 polls this request, so it must be sent before the state changes.
      RequestLobbyOwnRow(screen);
      v.lobbyBusy() = 1;
      s.lobbyState = 2;
      return;
    default: return;  // 3, 19 to 21, above 46: nothing
  }
}

}  // namespace game
