#include "game/front_end/save_dialog.h"

#include <fmt/format.h>

#include "game/achievements/achievement_table.h"
#include "game/controllers/controller_record.h"
#include "game/front_end/screen_object.h"
#include "game/support/call_trace.h"
#include "game/support/stand_in.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"

namespace game {

namespace {

// The first state of each operation that starts a flow.
constexpr int32_t kStateIdle = 0;
constexpr int32_t kStateMenuRequest = 1;
constexpr int32_t kStateOpen = 2;
constexpr int32_t kStateSelector = 9;
constexpr int32_t kStateSelectorClosed = 10;
constexpr int32_t kStateSignin = 24;

constexpr int32_t kOperationSignin = 18;
constexpr int32_t kOperationMessageList = 22;
constexpr int32_t kOutcomeRefused = 1;

rex::GuestRef<SaveDialogRecord> Record(uint32_t record) { return rex::GuestRef<SaveDialogRecord>(record); }
ScreenObject& Owner(const SaveDialogRecord& r) { return *rex::GuestRef<ScreenObject>(r.ownerScreen); }

bool SomeoneSignedIn() { return GetPlayerSigninState(kSystemServices, SlotController(0)) != 0; }
bool SystemUiBusy() { return GuestRef<SystemServices>(kSystemServices)->systemUiShowing != 0; }

// The state of an open dialog: the movie starts again and the screen's
// extras are held.
void OpenDialog(SaveDialogRecord& r, bool hold_input) {
  r.state = kStateOpen;
  RestartMovie(r.dialogMovie);
  if (hold_input) {
    Owner(r).inputHeldA = 1;
  } else {
    Owner(r).extrasHeldA = 1;
  }
}

// The device selector with no minimum free size; when it does not open the
// runner treats it as closed with no new device.
void OpenSelector(SaveDialogRecord& r) {
  r.state = kStateSelector;
  if (OpenDeviceSelectorUi(kSystemServices, 0) != 0) r.state = kStateSelectorClosed;
}

int32_t ListWord(uint32_t record, int word) {
  const int32_t n = Record(record)->listLeft;
  if (n < 0 || n >= kDialogListEntries) return 0;
  return int32_t(uint32_t(GuestRef<AchievementTable>(kAchievementTable)->pending[n].words[word]));
}

}  // namespace

void InitSaveDialogRecord(uint32_t record, uint32_t dialogMovie, uint32_t ownerScreen) {
  TraceCall("InitSaveDialogRecord");
  auto r = Record(record);
  r->ownerScreen = ownerScreen;
  r->dialogMovie = dialogMovie;
  r->state = kStateIdle;
  r->operation = 0;
  r->outcome = 0;
  r->finished = 1;
  r->recordTables = 0;
  r->deviceLost = 0;
  r->saveInUse = 0;
}

uint32_t CheckMenuItemAction(uint32_t record, int32_t operation, int32_t slot) {
  TraceCall(fmt::format("CheckMenuItemAction({}, {})", operation, slot));
  SaveDialogRecord& r = *Record(record);
  r.tipMessage = -1;
  if (operation != kOperationSignin && !SomeoneSignedIn() && !SystemUiBusy()) {
    r.outcome = kOutcomeRefused;
    r.finished = 1;
    return 0;
  }
  r.previousOutcome = r.outcome;
  r.operation = operation;
  r.slot = slot;
  r.saveInUse = 0;
  r.outcome = 0;
  r.finished = 0;
  switch (operation) {
    case 2: case 3: case 4: case 6: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 19:
    case 21:
      OpenDialog(r, false);
      return 1;
    case 7:
      r.state = kStateMenuRequest;
      Owner(r).inputHeldA = 1;
      return 1;
    case 8:
      Owner(r).inputHeldA = 1;
      OpenSelector(r);
      return 1;
    case 17:
      Owner(r).extrasHeldA = 1;
      OpenSelector(r);
      return 1;
    case kOperationSignin:
      r.state = kStateSignin;
      RestartMovie(r.dialogMovie);
      Owner(r).inputHeldA = 1;
      return 1;
    case kOperationMessageList:
      r.listLeft = int32_t(SubmitAchievementWrites(kAchievementTable));
      if (r.listLeft == 0) {
        r.finished = 1;
        return 0;
      }
      OpenDialog(r, true);
      return 1;
    default:  // 5, 20 and operations outside 2 to 22: nothing further
      return 1;
  }
}

int32_t GetDialogListValueA(uint32_t record) { return ListWord(record, 2); }
int32_t GetDialogListValueB(uint32_t record) { return ListWord(record, 3); }

void RunSaveDataDialog(uint32_t record, int32_t, int32_t, uint32_t, uint32_t, uint32_t dialogOpen) {
  TraceCall("RunSaveDataDialog");
  static StandInOnce said;
  SaveDialogRecord& r = *Record(record);
  if (r.finished != 0) return;
  said.Log("Front end", "the save-data dialog runner is not built yet ([save-dialog]): a started flow closes at once");
  // The close of a flow: idle, the dialog shut and the screen's holds let go.
  r.state = kStateIdle;
  Store<uint8_t>(dialogOpen, 0);
  ScreenObject& owner = Owner(r);
  owner.extrasHeldA = 0;
  owner.extrasFrozenA = 0;
  owner.inputHeldA = 0;
  r.finished = 1;
}

}  // namespace game
