// The result screen's personal statistics: the read of the active user's
// own row of the title's rating view, the best personal rank kept in the
// progress block, the dialog around the read, and the screen's statistics
// set-up and tear-down. Also the image data of the result screen.
#include <cmath>
#include <cstring>

#include "game/game_flow/game_state.h"
#include "game/online_screens/online_result_screen.h"
#include "game/session_transport/session_stats.h"
#include "game/system_services/system_services.h"
#include "lobby_internal.h"

namespace game {

namespace {

// Closing the personal statistics dialog hands a screen the callbacks
// stopped (flow step 5) back to screen state 5 and the flow to idle.
void HandBackFromFlowStep5(OnlineResultScreen& r) {
  // The guard lets step 2 of StepPersonalStats call this twice in one pass: the first call sets
  // flowStep to 0 and the second does nothing.
  if (r.flowStep != 5) return;
  r.screenState = 5;
  r.flowStep = 0;
}

void CompletePersonalStats(uint32_t screen) {
  OnlineResultScreen& r = ResultScreenAt(screen);
  // The total is valid only once the view reports done, which both callers check first.
  r.boardTotal = int32_t(uint32_t(r.requestTotal.totalRows));
  r.personalStatsStep = 2;
  CloseResultDialog(screen);
}

void WriteName(uint32_t at, const char* name) {
  // Clearing the whole slot supplies the terminating zero, since the copy below leaves it out. A
  // name must therefore be shorter than kResultNameRoom.
  std::memset(GuestToHost(at), 0, kResultNameRoom);
  std::memcpy(GuestToHost(at), name, std::strlen(name));
}

}  // namespace

void ShowResultDialogLook(uint32_t screen, uint32_t look) {
  const uint32_t handle = screen + offsetof(OnlineResultScreen, mainMovie);
  // The look is an index into the name table that WriteOnlineResultImageData fills, so that
  // function must have run before. Look 2, for instance, starts 2 * kResultNameRoom bytes in.
  MovieApplyChildPathA(handle, kResultDialogChildName, kResultDialogLookNames + look * kResultNameRoom);
  MovieApplyChildB(handle, kResultDialogChildName);
}
void ShowResultBusy(uint32_t screen) { ShowResultDialogLook(screen, kLookWait); }
void CloseResultDialog(uint32_t screen) { ShowResultDialogLook(screen, kLookClose); }

void InitResultScreenStats(uint32_t screen) {
  OnlineResultScreen& r = ResultScreenAt(screen);
  r.personalView = kGlobalStatsView;
  r.onlineManager = GameStateRecord().onlineManager;
  r.setUpWord = 0;
  r.boardTotal = 0;
  r.personalStatsStep = 0;
  CreateStatsView(kGlobalStatsView);
  r.statsWrite = SharedStatsWriteState();
}

void RequestPersonalStats(uint32_t screen) {
  OnlineResultScreen& r = ResultScreenAt(screen);
  // Row and total are addresses inside the screen object itself, so the object must stay in place
  // until the read has finished.
  const uint32_t row = screen + offsetof(OnlineResultScreen, requestRow);
  const uint32_t total = screen + offsetof(OnlineResultScreen, requestTotal);
  StatsRequestC(r.personalView, GetActiveUserXuid(kSystemServices), 1, row, total);
  r.personalStatsStep = 4;
}

// Advances the read by at most one step per call, so it has to be called repeatedly. Step 1 waits
// for the dialog and starts the request, step 4 follows it to success or failure, and step 2 waits
// for the dialog to go away before returning to 0. Step 3 follows a read too, but leaves the best
// rank untouched.
void StepPersonalStats(uint32_t screen) {
  OnlineResultScreen& r = ResultScreenAt(screen);
  const uint32_t view = r.personalView;
  switch (int32_t(r.personalStatsStep)) {
    case 1:
      r.dialogMessageId = kTextStatsWait;
      if (r.dialogShown == 1) {
        ShowResultBusy(screen);
        RequestPersonalStats(screen);
      }
      break;
    case 2:
      if (r.answerFlag == 1) {
        r.answerFlag = 0;
        CloseResultDialog(screen);
        HandBackFromFlowStep5(r);
      }
      // Tested separately from the answer, so a dialog that disappears without one still resets
      // the step and hands the flow back.
      if (r.dialogShown == 0) {
        r.personalStatsStep = 0;
        r.dialogDisplayA = 0;
        r.dialogDisplayB = 0;
        r.dialogOpen = 0;
        r.dialogMessageId = -1;
        HandBackFromFlowStep5(r);
      }
      break;
    case 3: {
      if (view == 0) break;
      UpdateStatsView(view);
      const int32_t status = StatsViewAt(view).state;
      if (status == kStatsViewQueued || status == kStatsViewPending) {
        r.dialogMessageId = kTextStatsWait;
      } else if (status == kStatsViewDone) {
        CompletePersonalStats(screen);
      }
      break;
    }
    case 4: {
      if (view == 0) break;
      UpdateStatsView(view);
      const int32_t status = StatsViewAt(view).state;
      if (status == kStatsViewDone) {
        const int32_t rank = r.requestRow.rank;
        be<int32_t>& best = BestPersonalRank(Progress());
        // A best of 0 means no rank is stored yet, and lower is better. With 120 stored, a rank of
        // 45 replaces it, a later 80 does not, and a rank of 0 is ignored.
        if (rank > 0 && (best == 0 || best > rank)) best = rank;
        CompletePersonalStats(screen);
      } else if (status == kStatsViewFailed) {
        r.dialogMessageId = kTextStatsFailed;
        ShowResultDialogLook(screen, kLookNotice);
        // The notice stays up, and step 2 then handles its answer as it does after a successful
        // read.
        r.personalStatsStep = 2;
      }
      break;
    }
    case 5:
      if (GuestRef<SystemServices>(kSystemServices)->systemUiShowing == 0) {
        r.personalStatsStep = 0;
        r.dialogDisplayA = 0;
        r.dialogDisplayB = 0;
      }
      break;
    default:
      break;
  }
}

void DestroyResultScreenStatsView(uint32_t screen) {
  if (const uint32_t view = ResultScreenAt(screen).personalView; view != 0) DestroyStatsView(view);
}

void WriteOnlineResultImageData() {
  OnlineResultConstants& c = ResultConstants();
  c.pointsStart = 0.0f;
  // PlaceWinnings rounds up from this fraction onward: 12.4 gives 12, while 12.5 gives 13.
  c.roundingThreshold = 0.5f;
  // Indexed by the number of places less one, up to the last entry. With four places
  // CapRatingStakes uses 0.5, lowering the top stakes until the highest is at most half the pot or
  // all are equal.
  constexpr float kShareLimits[kRatedPlaces] = {1.0f, 0.8f, 0.6f, 0.5f, 0.4f, 0.35f, 0.3f, 0.3f};
  for (int32_t k = 0; k < kRatedPlaces; ++k) c.shareLimits[k] = kShareLimits[k];
  c.statsTimerStep = 1;
  c.statsTimerLimit = 60;
  // Metres driven to kilometres; 10,000, 5,000 and 1,000 km.
  c.distanceScale = 0.001f;
  c.distanceLimits[0] = 10000.0f;
  c.distanceLimits[1] = 5000.0f;
  c.distanceLimits[2] = 1000.0f;
  WriteName(kResultDialogChildName, "Dialog");
  // The order matters, because a look's position here is the index ShowResultDialogLook uses.
  const char* const looks[kResultDialogLooks] = {"notice", "question", "question2", "wait", "close"};
  for (uint32_t i = 0; i < kResultDialogLooks; ++i) WriteName(kResultDialogLookNames + i * kResultNameRoom, looks[i]);
}

}  // namespace game
