// The front-end leaderboard screen's state machine: a page, the page of the
// user's own row or the user's friends read through the shared stats view
// into the screen's rows, with the wait, notice and question dialogs of the
// front end's dialog layer; and the statistics session sequence (the user's
// own row read, then the live session created; a failed session asks the
// player).
#include "game/online_screens/leaderboard_screen.h"

#include "game/front_end/save_dialog.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/online/live_session.h"
#include "game/online/stats_view.h"
#include "game/online_screens/leaderboard_queries.h"
#include "game/online_screens/online_lobby.h"
#include "game/save_data/progress_block.h"
#include "game/support/call_trace.h"
#include "game/support/guest.h"
#include "game/system_services/system_services.h"
#include "lobby_internal.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// The screen's leaderboard fields by the roles the machine gives them (the
// dialog words are the front-end menu's, which its dialog layer keeps).
struct BoardScreen {
  explicit BoardScreen(uint32_t screen_) : screen(screen_), s(FrontEndAt(screen_)), dialog(screen_) {}
  uint32_t screen;
  FrontEndScreen& s;
  LobbyView dialog;

  be<int32_t>& messageId() { return s.exchangeA; }
  uint8_t& openByte() { return s.menuActionFlag; }
  int32_t shownValue() const { return s.exchangeValue; }
  be<int32_t>& answerFlag() { return s.exchangeB; }
  // The dialog display bytes: the screen's flag bytes +181 to +183, which
  // the dialog layer shares (the page command sets A as it restarts the
  // extra movie; B holds the menu screen while the session sequence runs).
  uint8_t& displayA() { return s.base.extrasHeldA; }
  uint8_t& displayB() { return s.base.inputHeldA; }
  uint8_t& displayC() { return s.base.extrasFrozenA; }
  int32_t answer() const { return s.exchangeIdle; }
  // The board the front end's other code has chosen: its category and course.
  int32_t eventValue() const { return s.savedCategory; }
  int32_t eventBoard() const { return s.spinItem; }
  int32_t totalRows() const { return s.boardRowCount; }
  StatsRecord& ownRow() { return *GuestRef<StatsRecord>(screen + kFrontEndBoardOwnRow); }

  // Changes the look only: kNoText makes Dialog leave its text word alone, so the steps set
  // messageId() themselves before calling this.
  void Look(const char* look) { dialog.Dialog(look, LobbyView::kNoText); }
  void CloseDialog() { Look(kLobbyCloseLook); }
  // A failed read still ends through the closing state, which waits for the notice to go away
  // before it resets the dialog words. The count of rows shown is left as it was.
  void ErrorStep() {
    messageId() = kBoardFailedText;
    Look(kLobbyNoticeLook);
    s.boardState = kBoardScreenClosing;
  }
  // The results shown: `shown` rows, the dialog closed.
  void Results(int32_t shown) {
    s.boardState = kBoardScreenClosing;
    s.listShown = shown;
    CloseDialog();
  }
  // Marks the session sequence as done, whether the session started, was not needed or the player
  // chose to go on without it. SessionErrorClosing is the one way out that leaves the mark unset.
  void SessionFinished() {
    s.boardSessionDone = 1;
    s.boardState = kBoardScreenIdle;
  }
};

uint32_t BusyWord() { return GuestRef<SystemServices>(kSystemServices)->systemUiShowing; }

// Repeats every frame until the dialog layer reports the dialog as shown, and only then sends the
// read for the current mode. The request functions set boardState themselves, so no transition is
// written here for a read that was sent.
void Start(BoardScreen& b) {
  FrontEndScreen& s = b.s;
  b.messageId() = kBoardWaitText;
  if (b.shownValue() != 1) return;
  b.Look(kLobbyWaitLook);
  switch (s.boardMode) {
    case kBoardStoredPageMode:
      RequestLeaderboardPage(b.screen, s.listRecord, s.listCategory, s.listPage);
      break;
    case kBoardOwnPageMode:
      RequestOwnLeaderboardRow(b.screen, s.listRecord, s.listCategory);
      break;
    case kBoardFriendsMode:
      // 0 means that no read is under way, so there is nothing to poll. The wait dialog stays up
      // while NoFriends counts its frames, and the counter must start from 0 for that.
      if (RequestFriendsLeaderboard(b.screen, s.listRecord, s.listCategory) == 0) {
        s.listShown = 0;
        s.boardState = kBoardScreenNoFriends;
        LeaderboardScreenFrameCounter() = 0;
      }
      break;
    default:
      break;
  }
}

// Waits until the dialog is no longer shown, so its text and flags are not reset while it is still
// visible. The category and course chosen at that moment are recorded as seen.
void Closing(BoardScreen& b) {
  if (b.shownValue() != 0) return;
  FrontEndScreen& s = b.s;
  s.seenEventValue = b.eventValue();
  s.seenEventBoard = b.eventBoard();
  b.messageId() = -1;
  b.openByte() = 0;
  b.displayA() = 0;
  s.boardState = kBoardScreenIdle;
}

// A stored page is read first and the user's own row second, so its results appear from
// OwnRowRequested. In own-page mode the row came first and this page is the last read, so the
// results appear here and the mode returns to stored page.
void PageRequested(BoardScreen& b) {
  // The view advances only when it is updated, so each waiting state does this before it reads the
  // view's state.
  UpdateStatsView(kGlobalStatsView);
  FrontEndScreen& s = b.s;
  switch (GetStatsViewState(kGlobalStatsView)) {
    case kStatsViewQueued:
    case kStatsViewPending:
      b.messageId() = kBoardWaitText;
      break;
    case kStatsViewDone:
      if (s.boardMode == kBoardStoredPageMode) {
        RequestOwnLeaderboardRow(b.screen, s.listRecord, s.listCategory);
      } else {
        b.Results(b.totalRows());
        s.boardMode = kBoardStoredPageMode;
      }
      break;
    case kStatsViewFailed:
      b.ErrorStep();
      break;
    default:
      break;
  }
}

// Second read of the stored-page and friends modes, but first read of own-page mode, which needs
// the rank to know which page to ask for.
void OwnRowRequested(BoardScreen& b) {
  UpdateStatsView(kGlobalStatsView);
  FrontEndScreen& s = b.s;
  const int32_t view = GetStatsViewState(kGlobalStatsView);
  if (view == kStatsViewFailed) {
    b.ErrorStep();
    return;
  }
  if (view != kStatsViewDone) return;
  if (s.boardMode == kBoardOwnPageMode) {
    // The page holding the user's rank (rank 0: the first page).
    s.listPage = (b.ownRow().rank - 1) / kBoardPageRows;
    // This reverses the first-rank formula of RequestPage: with R rows to a page, ranks 1 to R lie
    // on page 0 and rank R + 1 on page 1.
    RequestLeaderboardPage(b.screen, s.listRecord, s.listCategory, s.listPage);
  } else if (s.boardMode == kBoardFriendsMode) {
    // The friends array also holds people without a rank, so the number shown is the ranked rows
    // and not the view's total.
    b.Results(CountRankedFriendRows(b.screen));
  } else {
    b.Results(b.totalRows());
    s.boardMode = kBoardStoredPageMode;
  }
}

// The friends rows have arrived; the user's own row is still read before anything is shown, and
// OwnRowRequested then finishes because the mode is still the friends mode.
void FriendsRequested(BoardScreen& b) {
  UpdateStatsView(kGlobalStatsView);
  const int32_t view = GetStatsViewState(kGlobalStatsView);
  if (view == kStatsViewDone) {
    RequestOwnLeaderboardRow(b.screen, b.s.listRecord, b.s.listCategory);
  } else if (view == kStatsViewFailed) {
    b.ErrorStep();
  }
}

// Counts calls, not time. With a limit of 3, the first two calls return and the third resets the
// counter and shows an empty list.
void NoFriends(BoardScreen& b) {
  be<int32_t>& counter = LeaderboardScreenFrameCounter();
  counter = counter + 1;
  if (counter < kBoardNoFriendsFrames) return;
  counter = 0;
  b.Results(0);
}

// Without a Live sign-in, or with either session gate set, there is no session to create and the
// sequence ends at once. Otherwise the own row is read first, for the saved category and the
// course chosen on the screen.
void SessionStart(BoardScreen& b) {
  FrontEndScreen& s = b.s;
  b.displayB() = 1;
  const ProgressBlock& progress = *GuestRef<ProgressBlock>(kProgressBlock);
  if (IsActiveUserOnLive() == 0 || progress.sessionGates[0] != 0 || progress.sessionGates[1] != 0) {
    b.SessionFinished();
    return;
  }
  // The same formula as GetLeaderboardViewId: category word 1 with descriptor 2 gives 1 + 4 + 10 =
  // 15.
  const uint32_t view_id = uint32_t(LeaderboardCategoryWord(progress)) + 4 +
                           5 * uint32_t(OptionDescriptor(b.screen + kFrontEndRecordTables, b.eventBoard()));
  StatsRequestA(kGlobalStatsView, view_id, ActiveUserId(), 1, b.screen + kFrontEndBoardOwnRow,
                b.screen + uint32_t(offsetof(FrontEndScreen, boardRowCount)));
  s.boardState = kBoardScreenSessionRead;
}

void SessionRead(BoardScreen& b) {
  UpdateStatsView(kGlobalStatsView);
  const int32_t view = GetStatsViewState(kGlobalStatsView);
  // A failed read goes on as well: the session does not depend on the row, and waiting for success
  // alone would hold the sequence here.
  if (view != kStatsViewDone && view != kStatsViewFailed) return;
  const uint32_t session = LiveSessionObject();
  ClearLiveSession(session);
  BeginCreateSession(session);
  b.s.boardState = kBoardScreenSessionCreate;
}

void SessionCreate(BoardScreen& b) {
  const uint32_t session = LiveSessionObject();
  UpdateLiveSession(session);
  if (LiveSessionAt(session).state == kSessionStarted) {
    b.SessionFinished();
    return;
  }
  // Not started and not idle means still working, so the next frame looks again. Idle without
  // having started means the creation failed; the session is then closed and the question dialog
  // prepared.
  if (IsLiveSessionIdle(session) == 0) return;
  RequestLiveSessionCommand(session);
  CloseLiveSession(session);
  b.s.boardState = kBoardScreenSessionErrorShown;
  b.dialog.RestartDialogMovie();
  b.openByte() = 1;
}

void SessionErrorShown(BoardScreen& b) {
  if (b.shownValue() != 1) return;
  b.messageId() = kBoardSessionQuestionText;
  b.Look(kLobbyQuestionLook);
  b.s.boardState = kBoardScreenSessionErrorAnswer;
}

void SessionErrorAnswer(BoardScreen& b) {
  if (b.answerFlag() != 1) return;
  // Consumed here, so that this answer cannot be taken for the reply to a later question.
  b.answerFlag() = 0;
  // Any answer but 0 completes the sequence without a session; 0 closes the dialog and leaves
  // boardSessionDone unset.
  if (b.answer() != 0) {
    b.SessionFinished();
  } else {
    b.s.boardState = kBoardScreenSessionErrorClosing;
  }
}

void SessionErrorClosing(BoardScreen& b) {
  if (b.shownValue() != 0) return;
  FrontEndScreen& s = b.s;
  b.displayC() = 0;
  b.displayB() = 0;
  b.openByte() = 0;
  b.displayA() = 0;
  s.boardState = kBoardScreenIdle;
}

}  // namespace

// Allocated in guest memory on the first call, after which the address stays the same. Start
// zeroes the word before NoFriends counts in it.
uint32_t LeaderboardScreenFrameCounterAddress() {
  static const uint32_t word = rex::memory::AllocateGuestData(4);
  return word;
}

be<int32_t>& LeaderboardScreenFrameCounter() { return *GuestRef<be<int32_t>>(LeaderboardScreenFrameCounterAddress()); }

// Runs one step per call: a state set by a handler is acted on at the next call, so a chain of
// reads takes at least one frame for each step.
void UpdateLeaderboardScreen(uint32_t screen) {
  TraceCall("UpdateLeaderboardScreen");
  BoardScreen b(screen);
  switch (b.s.boardState) {
    case kBoardScreenStart: Start(b); break;
    case kBoardScreenClosing: Closing(b); break;
    case kBoardScreenPageRequested: PageRequested(b); break;
    case kBoardScreenOwnRowRequested: OwnRowRequested(b); break;
    case kBoardScreenFriendsRequested: FriendsRequested(b); break;
    case kBoardScreenNoFriends: NoFriends(b); break;
    // Holds the screen while the system's own interface is showing, then gives back display byte A
    // and goes idle.
    case kBoardScreenSystemWait:
      if (BusyWord() == 0) {
        b.displayA() = 0;
        b.s.boardState = kBoardScreenIdle;
      }
      break;
    case kBoardScreenSessionStart: SessionStart(b); break;
    case kBoardScreenSessionRead: SessionRead(b); break;
    case kBoardScreenSessionCreate: SessionCreate(b); break;
    case kBoardScreenSessionErrorShown: SessionErrorShown(b); break;
    case kBoardScreenSessionErrorAnswer: SessionErrorAnswer(b); break;
    case kBoardScreenSessionErrorClosing: SessionErrorClosing(b); break;
    default: break;  // 0 and states above 13
  }
}

}  // namespace game
