// The front end's sign-in and profile step: a small state machine, started
// by a screen command, that makes sure the active user's profile settings
// are read, offering the system sign-in screen first when the user asked
// for it, and then refreshes the record view, the options and the map menu.
#include <cstdint>

#include "game/controllers/controller_record.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end/settings_defaults.h"
#include "game/front_end/unlock_evaluation.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/map_menu.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/save_data/progress_block.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_runtime/movie_handles.h"
#include "outside_calls.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// Moves the sign-in and profile flow on by at most one state per call, keeping its place in the
// screen's profileStep; a state whose condition is not met returns and is tested again on the next
// call. The menu answer leads to the system sign-in screen or straight to the check of the profile
// settings, which are either at hand or requested and polled for. The record view, options and map
// menu are refreshed before the flow goes idle. An idle call does nothing, so another state must
// be set to start it.
enum ProfileStepState : int32_t {
  kStepIdle = 0,
  kStepAwaitMenu = 1,
  kStepMenuAnswered = 2,
  kStepSigninShowing = 3,
  kStepSigninHidden = 4,
  kStepReadPending = 5,
  kStepProfileReady = 6,
};

// The menu item that reports a profile as ready.
constexpr int32_t kProfileReadyItem = 8;
// The map menu's movie: pool slot 16.
constexpr uint32_t kMovieMenuPoolSlot = 16;

SystemServices& Services() { return *GuestRef<SystemServices>(kSystemServices); }
// Asks about the controller mapped to slot 0; the callers take 0 as nobody signed in.
uint32_t SigninState() { return Outside<&GetPlayerSigninState>(kSystemServices, int32_t(SlotController(0))); }

// The record view, the options, the map movie restarted and its screen
// bound again.
void RefreshAfterProfile(uint32_t screen) {
  Outside<&EvaluateUnlocks>(screen + kFrontEndRecordTables);
  Outside<&ApplyOptionSettings>(kProgressBlock);
  Outside<&RestartMovie>(PoolSlot(screen, kMovieMenuPoolSlot));
  InitMovieMenuScreen(MovieMenuScreenObject(), PoolSlot(screen, kMovieMenuPoolSlot), screen + kFrontEndRecordTables);
}

// Goes idle at once, so the refresh runs here and not after a finished menu record. Also clears
// extrasHeldA and menuActionFlag, which an unsuccessful sign-in sets.
void ContinueWithoutProfile(uint32_t screen) {
  FrontEndScreen& s = FrontEndAt(screen);
  s.profileStep = kStepIdle;
  s.base.extrasHeldA = 0;
  s.base.extrasFrozenA = 0;
  s.base.inputHeldA = 0;
  s.menuActionFlag = 0;
  RefreshAfterProfile(screen);
  Services().signInWatch = 1;
}

// Shared by settings found at once and settings read later; the refresh waits until the menu
// record has finished.
void ProfileReady(uint32_t screen) {
  FrontEndAt(screen).profileStep = kStepProfileReady;
  CheckMenuItemAction(screen + kFrontEndMenuRecord, kProfileReadyItem, 0);
  Services().signInWatch = 1;
}

void ProfileCheck(uint32_t screen) {
  if (Outside<&ReadActiveUserProfileSettings>(kSystemServices) != 0) {
    ProfileReady(screen);
  } else {
    Outside<&ReadProfileSettingsForUser>(kSystemServices);
    FrontEndAt(screen).profileStep = kStepReadPending;
  }
  // Runs on both paths, even while the settings read is still pending.
  Outside<&EnumerateAchievements>(kSystemServices);
}

}  // namespace

uint32_t SigninTransitionChild() {
  // Built on the first call only: both texts share one block, the label kSigninTextRoom bytes
  // after the child name.
  static const uint32_t texts = [] {
    const uint32_t at = rex::memory::AllocateGuestData(2 * kSigninTextRoom);
    rex::WriteGuestString(at, kSigninTransitionChildText);
    rex::WriteGuestString(at + kSigninTextRoom, kSigninTransitionLabelText);
    return at;
  }();
  return texts;
}
uint32_t SigninTransitionLabel() { return SigninTransitionChild() + kSigninTextRoom; }

void RunSigninProfileStep(uint32_t screen) {
  FrontEndScreen& s = FrontEndAt(screen);
  const uint32_t transition = screen + kFrontEndTransitionSlot;
  switch (int32_t(s.profileStep)) {
    case kStepAwaitMenu:
      if (s.exchangeValue != 1) return;
      Outside<&GotoNamedObjectLabel>(transition, SigninTransitionChild(), SigninTransitionLabel(), 0u);
      Outside<&PlayNamedObject>(transition, SigninTransitionChild(), 0u);
      s.profileStep = kStepMenuAnswered;
      return;
    case kStepMenuAnswered:
      if (s.exchangeValue != 0) return;
      s.exchangeB = 0;
      if (s.exchangeIdle != 0) {
        Outside<&OpenSigninUi>(kSystemServices, 1u);
        s.menuActionFlag = 0;
        s.profileStep = kStepSigninShowing;
        return;
      }
      if (SigninState() == 0) {
        ContinueWithoutProfile(screen);
      } else {
        ProfileCheck(screen);
      }
      return;
    case kStepSigninShowing:
      // The system screen must first be seen showing; testing only for hidden could pass before it
      // has appeared.
      if (Services().systemUiShowing != 0) s.profileStep = kStepSigninHidden;
      return;
    case kStepSigninHidden:
      if (Services().systemUiShowing != 0) return;
      // Closing the sign-in screen without signing in replays the transition and waits for a new
      // menu answer.
      if (SigninState() == 0) {
        s.base.extrasHeldA = 1;
        s.menuActionFlag = 1;
        Outside<&RestartMovie>(transition);
        s.profileStep = kStepAwaitMenu;
      } else {
        ProfileCheck(screen);
      }
      return;
    case kStepReadPending:
      // Any answer but 1 keeps this state, so the settings are released once, after the request is
      // done.
      if (Outside<&PollProfileSettingsRequest>(kSystemServices) != 1) return;
      Outside<&ReleaseProfileSettings>(kSystemServices);
      ProfileReady(screen);
      Outside<&ResetGameSettings>(kProgressBlock);
      Outside<&EvaluateUnlocks>(screen + kFrontEndRecordTables);
      return;
    case kStepProfileReady:
      if (s.menuRecord.finished == 0) return;
      RefreshAfterProfile(screen);
      s.profileStep = kStepIdle;
      return;
    default:
      return;
  }
}

}  // namespace game
