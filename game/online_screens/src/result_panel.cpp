// The leaderboard panel of the online result screen: one step per frame by
// panel state, over the panel fields of the screen, the shared stats view
// and the shared live session.
#include "game/online_screens/result_panel.h"

#include <spdlog/spdlog.h>

#include "game/front_end/save_dialog.h"
#include "game/game_flow/game_state.h"
#include "game/online/live_session.h"
#include "game/online/stats_view.h"
#include "game/online_screens/leaderboard_queries.h"
#include "game/race_modes/race_globals.h"
#include "game/save_data/progress_block.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/system_services/system_services.h"
#include "lobby_internal.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

OnceFlag g_panel_no_own_value;

// The storage is allocated on the first call and kept in a function-local static, so later calls
// reach the same guest memory. It is 4 bytes long, which leaves room for offset 0 only.
be<int32_t>& PanelWord(uint32_t bytes_from) {
  static const uint32_t words = rex::memory::AllocateGuestData(4);
  return *GuestRef<be<int32_t>>(words + bytes_from);
}

// Built afresh for one call of UpdateOnlineLeaderboardPanel. It holds only the screen address and
// references into the screen record, so whatever must last until the next frame has to be written
// through r or p.
struct PanelStep {
  explicit PanelStep(uint32_t screen_) : screen(screen_), r(ResultScreenAt(screen_)), p(r.panel) {}
  uint32_t screen;
  OnlineResultScreen& r;
  ResultBoardPanel& p;

  uint32_t mainMovie() const { return screen + uint32_t(offsetof(OnlineResultScreen, mainMovie)); }
  int32_t viewState() const { return GetStatsViewState(p.view); }
  // The waiting states step the view before they read its state: nothing
  // else steps the shared view while the result screen runs, and a read the
  // view never starts would keep the panel waiting for ever.
  int32_t polledViewState() const {
    UpdateStatsView(p.view);
    return viewState();
  }
  void look(uint32_t which) const { ShowResultDialogLook(screen, which); }

  // The steps that call these request helpers return without writing p.state themselves, so the
  // move to the next waiting state rests with the request routine.
  void pageRequest() const { RequestOnlineLeaderboardPage(screen, p.board, p.base, p.pageIndex); }
  void ownRowRequest() const { RequestOnlineOwnLeaderboardRow(screen, p.board, p.base); }
  void topRowRequest() const { RequestLeaderboardTopRow(screen, p.board, p.base); }
  // The window is placed by p.ownRow.rank as it stands at the call, so the own row has to be read
  // before this.
  void windowRequest() const { RequestLeaderboardWindow(screen, p.board, p.base, p.ownRow.rank); }
  void cutoffRequest() const { RequestLeaderboardCutoffRow(screen, p.board, p.base); }

  // The rows are shown: every row of the board, the mode back to the stored page.
  void results() const {
    p.shownCount = p.totalRows;
    p.mode = kPanelStoredPage;
    // State 2 waits until the dialog is gone before the panel becomes idle, so the close look has
    // to be asked for along with it.
    p.state = 2;
    look(kLookClose);
  }
  // Leaves the notice on screen; state 2 closes it once the user's answer arrives.
  void errorStep() const {
    r.dialogMessageId = kTextStatsFailed;
    look(kLookNotice);
    p.state = 2;
  }
  // Ends the session steps and returns control to the screen. Screen state 10 finishes the whole
  // result screen with code 1 as soon as flowStep is 0.
  void handBack() const {
    r.screenState = 10;
    r.dialogOpen = 0;
    r.dialogDisplayC = 0;
    r.dialogDisplayB = 0;
    r.dialogDisplayA = 0;
    p.state = 0;
  }

  // The user's own value: the local player's result in the race-mode
  // globals' table of results; none when the local place is outside it.
  bool ownValue(int32_t& value) const {
    const int32_t place = Results().localPlace;
    if (place < 0 || place >= kMaxResults) {
      if (g_panel_no_own_value.First()) {
        if (auto* log = CoreLogger()) {
          log->warn("[online] leaderboard panel: local place {} has no result; the user does not qualify", place);
        }
      }
      return false;
    }
    value = Results().resultTimes[place];
    return true;
  }

  // Within the first 100: by the own rank, by a short board when the cutoff
  // row has no rank, else by the cutoff row's three columns against the
  // user's own value.
  void qualify() const {
    const int32_t rank = p.ownRow.rank;
    // A ranked user is decided here without looking at the cutoff row: rank 37 qualifies at once,
    // while rank 0 counts as no rank and falls through to the tests below.
    if (rank >= 1 && rank <= int32_t(kBoardCutoffRank)) {
      p.qualified = 1;
      return;
    }
    const StatsRecord& cut = p.cutoffRow;
    if (cut.rank <= 0) {
      p.qualified = p.totalRows < int32_t(kBoardCutoffRank) ? 1 : 0;
      return;
    }
    int32_t own = 0;
    if (!ownValue(own)) {
      p.qualified = 0;
      return;
    }
    // The columns are added as unsigned so that an overflow wraps instead of being undefined. The
    // comparison is strict: columns 30000, 31000 and 29500 give 90500, so an own value of 90000
    // qualifies and 90500 does not.
    const int32_t sum = int32_t(uint32_t(cut.column2) + uint32_t(cut.column3) + uint32_t(cut.column4));
    p.qualified = sum > own ? 1 : 0;
  }

  void step() const;
};

// Each case makes at most one move and returns, so a new state is first acted on in the next call.
// The stored page reads its rows and then the own row; the own page reads the own row first,
// because its rank selects the page. A state without a case, such as the idle 0, does nothing.
void PanelStep::step() const {
  switch (int32_t(p.state)) {
    case 1:
      r.dialogMessageId = kTextStatsWait;
      // No request goes out until the dialog is fully shown; until then only the message id is
      // renewed on each call.
      if (r.dialogShown != 1) return;
      look(kLookWait);
      switch (int32_t(p.mode)) {
        case kPanelStoredPage: pageRequest(); return;
        case kPanelOwnPage: ownRowRequest(); return;
        case kPanelFriends:
          // A return of 0 means there is nothing to wait for in the view, so the panel shows zero
          // rows and goes to the timed pause of state 8. The counter is cleared here so that the
          // pause starts from 0.
          if (RequestOnlineFriendsLeaderboard(screen, p.board, p.base) == 0) {
            p.shownCount = 0;
            p.state = 8;
            PanelFrameCounter() = 0;
          }
          return;
        case kPanelQualification: cutoffRequest(); return;
        case kPanelNeighbourhood: ownRowRequest(); return;
        default: return;
      }
    case 2:
      // The answer is consumed before the close look is asked for, so the same answer cannot be
      // taken twice.
      if (r.answerFlag == 1) {
        r.answerFlag = 0;
        look(kLookClose);
      }
      if (r.dialogShown != 0) return;
      p.state = 0;
      r.dialogDisplayA = 0;
      r.dialogDisplayB = 0;
      p.lastBase = p.base;
      p.lastBoard = p.board;
      r.dialogOpen = 0;
      r.dialogMessageId = -1;
      // Two flow steps wait for the panel to finish: 5 moves on to 6, and 14 ends the flow and
      // puts the screen in state 4, where the awards are applied.
      if (r.flowStep == 5) {
        r.flowStep = 6;
      } else if (r.flowStep == 14) {
        r.flowStep = 0;
        r.screenState = 4;
      }
      return;
    case 3:
      UpdateStatsView(p.view);
      switch (viewState()) {
        case kStatsViewQueued:
        case kStatsViewPending: r.dialogMessageId = kTextStatsWait; return;
        case kStatsViewDone:
          // The stored page still lacks the own row at this point; the other modes have what they
          // need and show their rows.
          if (p.mode == kPanelStoredPage) {
            ownRowRequest();
          } else {
            results();
          }
          return;
        case kStatsViewFailed:
          // A failed window read still shows the rows the panel has.
          if (p.mode == kPanelQualification || p.mode == kPanelNeighbourhood) {
            results();
          } else {
            r.dialogMessageId = kTextStatsFailed;
            look(kLookNotice);
            p.state = 2;
            p.mode = kPanelStoredPage;
          }
          return;
        default: return;
      }
    case 4: {
      const int32_t v = polledViewState();
      if (v == kStatsViewDone || v == kStatsViewFailed) windowRequest();
      return;
    }
    case 5: {
      const int32_t v = polledViewState();
      if (v == kStatsViewDone) {
        p.qualified = 0;
      } else if (v == kStatsViewFailed) {
        p.qualified = 1;
      } else {
        return;
      }
      // Both outcomes go on to the own-row read; only a view that is still working keeps the panel
      // in this state.
      ownRowRequest();
      return;
    }
    case 6: {
      const int32_t v = polledViewState();
      if (v == kStatsViewDone) {
        switch (int32_t(p.mode)) {
          case kPanelQualification:
            qualify();
            topRowRequest();
            return;
          case kPanelNeighbourhood: topRowRequest(); return;
          case kPanelOwnPage:
            // Ranks count from 1 and pages from 0: rank 1 and rank kBoardPageRows both fall on
            // page 0, and the next rank opens page 1.
            p.pageIndex = (p.ownRow.rank - 1) / kBoardPageRows;
            pageRequest();
            return;
          case kPanelFriends:
            p.state = 2;
            p.shownCount = CountOnlineRankedFriendRows(screen);
            look(kLookClose);
            return;
          default: results(); return;
        }
      }
      if (v == kStatsViewFailed) {
        // A failed own-row read is not final in this mode, because qualify() can still decide from
        // the cutoff row or the board's length. Only a user who does not qualify gets the error
        // notice.
        if (p.mode == kPanelQualification) {
          qualify();
          if (p.qualified == 1) {
            topRowRequest();
          } else {
            errorStep();
          }
        } else if (p.mode == kPanelNeighbourhood) {
          topRowRequest();
        } else {
          errorStep();
        }
      }
      return;
    }
    case 7: {
      const int32_t v = polledViewState();
      if (v == kStatsViewDone) {
        ownRowRequest();
      } else if (v == kStatsViewFailed) {
        errorStep();
      }
      return;
    }
    case 8:
      PanelFrameCounter() = PanelFrameCounter() + 1;
      // The counter is raised before this test, so the pause takes kNoFriendsPauseFrames calls,
      // counting the one that ends it.
      if (PanelFrameCounter() < kNoFriendsPauseFrames) return;
      PanelFrameCounter() = 0;
      p.state = 2;
      look(kLookClose);
      return;
    case 9:
      if (GuestRef<SystemServices>(kSystemServices)->systemUiShowing != 0) return;
      r.dialogDisplayB = 0;
      r.dialogDisplayA = 0;
      p.state = 0;
      return;
    case 10:
      r.dialogDisplayB = 1;
      if (SessionPermissionWord() != 1) {
        handBack();
        return;
      }
      ClearLiveSession(p.session);
      BeginCreateSession(p.session);
      p.state = 11;
      return;
    case 11:
      UpdateLiveSession(p.session);
      if (LiveSessionAt(p.session).state == kSessionStarted) {
        handBack();
        return;
      }
      // The started state was ruled out just above, so an idle session here means the creation
      // ended without success. The session is closed and the user is asked how to go on.
      if (IsLiveSessionIdle(p.session) == 0) return;
      RequestLiveSessionCommand(p.session);
      CloseLiveSession(p.session);
      p.state = 12;
      MovieGotoFrame(mainMovie());
      r.dialogOpen = 1;
      return;
    case 12:
      if (r.dialogShown != 1) return;
      r.dialogMessageId = kTextSessionQuestion;
      look(kLookQuestion);
      p.state = 13;
      return;
    case 13:
      if (r.answerFlag != 1) return;
      r.answerFlag = 0;
      // Answer 0 sends the screen back to state 5. Any other answer leaves the screen state alone,
      // and state 14 then turns a screen state of 11 into 10, which finishes the screen.
      if (r.answer == 0) r.screenState = 5;
      p.state = 14;
      look(kLookClose);
      return;
    case 14:
      if (r.dialogShown != 0) return;
      if (r.screenState == 11) r.screenState = 10;
      r.dialogOpen = 0;
      r.dialogDisplayC = 0;
      r.dialogDisplayB = 0;
      r.dialogDisplayA = 0;
      p.state = 0;
      return;
    default: return;
  }
}

}  // namespace

be<int32_t>& PanelFrameCounter() { return PanelWord(0); }
int32_t GameStateWordB() { return GameStateRecord().twoPlayer; }
int32_t GameStateWordC() { return Progress().rivalMode; }

int32_t SessionPermissionWord() { return int32_t(IsActiveUserOnLive()); }

void UpdateOnlineLeaderboardPanel(uint32_t screen) { PanelStep(screen).step(); }

}  // namespace game
