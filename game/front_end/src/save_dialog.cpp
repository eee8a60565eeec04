/*
 * Drives the save, load, device, sign-in and message-list dialogs as a state machine whose state
 * lives in a SaveDialogRecord in guest memory. CheckMenuItemAction stores the operation and its
 * first state, and each call of RunSaveDataDialog then carries out one step of the current state.
 * A step looks at the dialog movie's status, the selected button and the reply word, may advance
 * the save driver once, and leaves behind the next state, a message id and the dialog-open byte.
 * Views are shown by sending the movie's dialog child to a named label. InitSaveDialogRecord has
 * to come first, because the movie and the owner screen are taken from the record.
 */
#include "game/front_end/save_dialog.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <initializer_list>

#include "console/user_services.h"
#include "game/achievements/achievement_table.h"
#include "game/audio_control/voice_lines.h"
#include "game/controllers/controller_record.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/screen_object.h"
#include "game/online/online_data.h"
#include "game/save_data/add_on_content_list.h"
#include "game/save_data/progress_block.h"
#include "game/save_data/progress_record.h"
#include "game/save_data/save_data_area.h"
#include "game/save_data/save_driver.h"
#include "game/save_data/storage_task.h"
#include "game/support/call_trace.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_movie_player/movie_input.h"
#include "rex/memory/guest_heap.h"

namespace game {

// Stops the build when the address ranges no longer follow one another; an end may touch the next
// start, but not pass it.
static_assert(kSaveTextsEnd <= kSaveDialogImageData && kSaveDialogImageDataEnd <= kOnlineImageData);

namespace {

// The routines the runner reaches outside the front end go through the
// function table.
template <auto Fn, typename... A> auto Call(A... args) { return CallThroughTable<Fn>(args...); }

// The first state of each operation that starts a flow.
constexpr int32_t kStateIdle = 0;
// Only operation 7 starts here: the device is tested before the dialog movie is started, so with a
// device present the save begins without a dialog.
constexpr int32_t kStateMenuRequest = 1;
// Run also writes some of these states as plain numbers (2, 9, 10 and 24), so a renumbering has to
// be carried over there.
constexpr int32_t kStateOpen = 2;
constexpr int32_t kStateSelector = 9;
constexpr int32_t kStateSelectorClosed = 10;
constexpr int32_t kStateSignin = 24;

constexpr int32_t kOperationSignin = 18;
constexpr int32_t kOperationMessageList = 22;
// The runner stores the same value 1 when the player leaves through the closing question and when
// a failed transfer's notice is answered.
constexpr int32_t kOutcomeRefused = 1;

rex::GuestRef<SaveDialogRecord> Record(uint32_t record) { return rex::GuestRef<SaveDialogRecord>(record); }
// Forms a reference without testing the address, so ownerScreen must name a live screen object
// before any flow starts or ends.
ScreenObject& Owner(const SaveDialogRecord& r) { return *rex::GuestRef<ScreenObject>(r.ownerScreen); }

// Any nonzero sign-in state counts, local or online; IsActiveUserOnLive is the stricter test.
bool SomeoneSignedIn() { return GetPlayerSigninState(kSystemServices, SlotController(0)) != 0; }
bool SystemUiBusy() { return GuestRef<SystemServices>(kSystemServices)->systemUiShowing != 0; }

// The state of an open dialog: the movie starts again and the screen's
// extras are held.
void OpenDialog(SaveDialogRecord& r, bool hold_input) {
  // State 2 shows nothing yet: it waits until the restarted movie reports status 1. Finish drops
  // both holds, so it need not know which one was taken here.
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
  // A nonzero return means there is no selector to wait for, so SelectorClosed takes over at the
  // next step and looks at the device as it stands.
  if (OpenDeviceSelectorUi(kSystemServices, 0) != 0) r.state = kStateSelectorClosed;
}

// Reads one word of the pending entry now on display. An index outside the table gives 0; listLeft
// of -1, for example, reads nothing.
int32_t ListWord(uint32_t record, int word) {
  const int32_t n = Record(record)->listLeft;
  if (n < 0 || n >= kDialogListEntries) return 0;
  return int32_t(uint32_t(GuestRef<AchievementTable>(kAchievementTable)->pending[n].words[word]));
}

}  // namespace

// Puts the record at rest: state 0 with finished at 1 means that no flow is running until
// CheckMenuItemAction clears finished. Slot, list count and follow-up are not set here, as the
// flows fill them before use.
void InitSaveDialogRecord(uint32_t record, uint32_t dialogMovie, uint32_t ownerScreen) {
  TraceCall("InitSaveDialogRecord");
  auto r = Record(record);
  r->ownerScreen = ownerScreen;
  r->dialogMovie = dialogMovie;
  r->state = kStateIdle;
  r->operation = 0;
  r->outcome = 0;
  r->finished = 1;
  // With 0 here FileReset skips rebuilding the record list and just closes the dialog.
  r->recordTables = 0;
  r->deviceLost = 0;
  r->saveInUse = 0;
}

// Returns 1 when the request is taken and 0 when it is refused or the message list is empty; in
// both 0 cases finished is 1, so a caller that waits for finished does not hang.
uint32_t CheckMenuItemAction(uint32_t record, int32_t operation, int32_t slot) {
  TraceCall(fmt::format("CheckMenuItemAction({}, {})", operation, slot));
  SaveDialogRecord& r = *Record(record);
  r.tipMessage = -1;
  // Without a signed-in player a request is refused, except the sign-in operation itself. While
  // the system's own UI is showing the request is let through. A refusal leaves the earlier
  // operation, slot and state in the record.
  if (operation != kOperationSignin && !SomeoneSignedIn() && !SystemUiBusy()) {
    r.outcome = kOutcomeRefused;
    r.finished = 1;
    return 0;
  }
  // Has to be copied before outcome is cleared below, because operation 4 picks its question by
  // it: after operation 2 ended with outcome 3, operation 4 shows 9004012 instead of 9004011.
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
      // Here listLeft is a count; state 2 lowers it by one to make it the index of the first entry
      // shown. A count of 0 ends the request before any movie is started or input is held.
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

uint32_t IsActiveUserOnLive() {
  // A player who is signed in only locally gives 0.
  return Call<&GetPlayerSigninState>(kSystemServices, int32_t(SlotController(0))) == console::kSignedInOnline ? 1 : 0;
}

int32_t GetDialogListValueA(uint32_t record) { return ListWord(record, 2); }
int32_t GetDialogListValueB(uint32_t record) { return ListWord(record, 3); }
int32_t GetMenuItemSaveWord(uint32_t record) { return ListWord(record, 0); }

namespace {

// The routines the runner calls, each through the function table.
constexpr ClassSlot kDialogCalls[] = {
    MakeClassSlot<&ProcessSaveData>(),          MakeClassSlot<&PrepareSaveDataBuffers>(),
    MakeClassSlot<&ReleaseReaderObject>(),      MakeClassSlot<&CheckStorageDevice>(),
    MakeClassSlot<&UpdateSaveDataFlags>(),      MakeClassSlot<&OpenDeviceSelectorUi>(),
    MakeClassSlot<&PollDeviceSelectorRequest>(), MakeClassSlot<&OpenSigninUi>(),
    MakeClassSlot<&GetPlayerSigninState>(),     MakeClassSlot<&GotoNamedObjectLabel>(),
    MakeClassSlot<&PlayNamedObject>(),          MakeClassSlot<&RestartMovie>(),
    MakeClassSlot<&PostMovieInputCode>(),       MakeClassSlot<&StopVoiceLine>(),
    MakeClassSlot<&ResetSaveRecordA>(),         MakeClassSlot<&ResetSaveRecordB>(),
    MakeClassSlot<&SaveDataFileStep>(),         MakeClassSlot<&PollAchievementWrites>(),
    MakeClassSlot<&BuildVisibleList>(),         MakeClassSlot<&GetFrameRandom>(),
};


// Show leaves the message word untouched for this value, so an id stored in an earlier step
// survives until its view appears.
constexpr int32_t kNoMessage = -1;
// The states the runner names.
enum DialogState : int32_t {
  // Notices lead to the question of state 6, where a nonzero button leaves the flow and button 0
  // restarts the menu's own save or load.
  kStateNotice = 4,
  kStateClosing = 5,
  kStateQuestion = 6,
  kStateReopenLost = 7,
  kStateDeviceQuestion = 8,
  kStateQuestionAnswer = 11,
  kStateConfirmed = 12,
  kStateResult = 13,
  kStateMenuFlow = 14,
  // The record's followUp, 0 to 6, picks the view that is shown once the movie is open again.
  kStateReopening = 15,
  kStateQuestionAfterReopen = 17,
  // A second selector round: its end leads to the device result view instead of back to the
  // operation.
  kStateSelectorB = 19,
  kStateSelectorBClosed = 20,
  kStateDeviceResultOpen = 21,
  kStateDeviceResult = 22,
  kStateDeviceResultAnswer = 23,
  kStateSigninAnswer = 25,
  kStateSigninShowing = 26,
  kStateSigninClosed = 27,
  kStateTipFlow = 28,
  kStateTransfer = 29,
  kStateFileReset = 31,
  kStateList = 32,
  kStateListClosed = 33,
};
// State 31's wait before the user save file's first step.
constexpr int32_t kFileResetWait = 61;
// The owner screen's movie slots restarted after a lost device.
constexpr uint32_t kProgressScreenSlot = 8;
constexpr uint32_t kSlotScreenSlot = 15;
// Key code 99 (down) posted with the activate code while the device is gone.
constexpr uint32_t kActivateCode = 0;
constexpr uint32_t kDeviceGoneKey = 99;

uint32_t Driver() { return SaveDriverObject(); }
SaveDriver& DriverRecord() { return *GuestRef<SaveDriver>(Driver()); }

// The progress save's step that writes the progress into its stream (mode
// 0, the save's first state): the play time saved is the one of that step,
// kept for the log in a word of our own.
constexpr uint32_t kProgressMode = 0;
constexpr uint32_t kProgressSaveWriteState = 5;
uint32_t SavedPlayTimeWord() {
  // The static makes the allocation happen once, at the first call, so all dialog records share
  // this word.
  static const uint32_t word = rex::memory::AllocateGuestData(4);
  return word;
}
SystemServices& Services() { return *GuestRef<SystemServices>(kSystemServices); }

// The slot summary a slot names (none outside the summaries).
const SaveSlotSummary* Summary(int32_t slot) {
  // The slot value -1, meaning no slot chosen, also lands here: it then counts as empty and as 0
  // KB in the two helpers below.
  if (slot < 0 || slot >= kSaveSlotSummaryCount) return nullptr;
  return &DriverRecord().slotSummaries[slot];
}
bool SlotEmpty(int32_t slot) {
  const SaveSlotSummary* s = Summary(slot);
  return s == nullptr || s->kind == -1;
}
int32_t SlotSizeKB(int32_t slot) {
  const SaveSlotSummary* s = Summary(slot);
  return s == nullptr ? 0 : int32_t(s->sizeKB);
}

// The confirmed attempt back to its first attempt.
int32_t FirstAttempt(int32_t operation) {
  // Used when a confirmed attempt fails, is declined or moves to another device, so that the flow
  // does not carry an old confirmation along. Operation 16, for example, becomes 15. First
  // attempts map to themselves, so a second call changes nothing.
  switch (operation) {
    case 4: return 2;
    case 6: return 3;
    case 10: return 9;
    case 12: return 11;
    case 14: return 13;
    case 16: return 15;
    default: return operation;
  }
}

// Holds what one call works on. The record is a reference into guest memory, and reply, messageId
// and dialogOpen are guest addresses, which is why const methods can still change them.
// dialogStatus and selectedButton are copies from the start of the step, so showing a view does
// not alter what later tests in the same step see.
struct Step {
  uint32_t record;
  SaveDialogRecord& r;
  int32_t dialogStatus;
  int32_t selectedButton;
  uint32_t reply;
  uint32_t messageId;
  uint32_t dialogOpen;

  int32_t op() const { return r.operation; }
  // Reads the operation as it is now; after r.operation has been changed, later tests in the same
  // step see the new value.
  bool Op(std::initializer_list<int32_t> ops) const {
    for (int32_t o : ops) {
      if (o == r.operation) return true;
    }
    return false;
  }
  void Message(int32_t id) const { Store<int32_t>(messageId, id); }
  // Stores the message, if there is one, then moves the dialog child to the view's label and only
  // then plays it, so that it runs from that label.
  void Show(DialogName view, int32_t message = kNoMessage) const {
    if (message != kNoMessage) Message(message);
    Call<&GotoNamedObjectLabel>(uint32_t(r.dialogMovie), DialogNameAddress(DialogChild), DialogNameAddress(view), 0u);
    Call<&PlayNamedObject>(uint32_t(r.dialogMovie), DialogNameAddress(DialogChild), 0u);
  }
  // A result that ends the driver's work: the view, the next state, the
  // driver's reader let go.
  void ShowReleased(DialogName view, int32_t message, int32_t next) const {
    Show(view, message);
    r.state = next;
    Release();
  }
  // Mode 0 is the progress save, while 1 and 2 are the two sets of slots. Kinds 2 and 4 are the
  // first attempt of a save and a load, 1 and 3 the confirmed ones, and 5 and 6 the transfers. The
  // argument is 1 for the menu's own flow and 0 elsewhere. This only prepares the driver; the work
  // is done by later polls.
  void Start(uint32_t mode, uint32_t kind, uint32_t argument) const {
    Call<&PrepareSaveDataBuffers>(Driver(), mode, kind, argument);
  }
  // The menu's own save (operation 7) or load (8) with the dialog closed;
  // other operations start nothing.
  void StartMenuFlow() const {
    if (op() != 7 && op() != 8) return;
    r.state = kStateMenuFlow;
    // Operation 7 gives Start(0, 2, 1) and operation 8 gives Start(0, 4, 1); MenuFlowResult polls
    // both.
    Start(0, op() == 7 ? 2 : 4, 1);
  }
  // The stream is a member inside the driver, so its guest address is the driver's address plus
  // the member's offset.
  void Release() const { Call<&ReleaseReaderObject>(Driver() + uint32_t(offsetof(SaveDriver, stream))); }
  void RestartDialog() const { Call<&RestartMovie>(uint32_t(r.dialogMovie)); }
  // Restarts the movie but shows no view, as the movie is not open yet; Reopening does that from
  // followUp. A message id stored before or after this call stays in place until then.
  void Reopen(int32_t follow_up, bool release) const {
    r.state = kStateReopening;
    if (release) Release();
    RestartDialog();
    Store<uint8_t>(dialogOpen, 1);
    r.followUp = follow_up;
  }
  // Ends a flow and drops every hold it may have taken. Operation, outcome and saveInUse stay as
  // they are, so the result can still be read and Idle can go on watching the device.
  void Finish() const {
    r.state = 0;
    Store<uint8_t>(dialogOpen, 0);
    ScreenObject& owner = Owner(r);
    owner.extrasHeldA = 0;
    owner.extrasFrozenA = 0;
    owner.inputHeldA = 0;
    r.finished = 1;
  }
  // Read afresh each time, so that a device chosen in the middle of a flow is the one tested next.
  uint32_t Device() const { return Services().storageDevice; }
  bool DevicePresent() const { return Call<&CheckStorageDevice>(0u, int32_t(Device())) != 0; }
  bool SystemBusy() const { return Services().systemUiShowing != 0; }
  // May replace the state set earlier in the same step, which is why callers run it last. An open
  // dialog can show the lost-device view at once; a closed one is restarted first and waits in
  // state 7.
  void DeviceWatch() const {
    if (DevicePresent()) return;
    r.deviceLost = 1;
    if (Load<uint8_t>(dialogOpen) != 0) {
      Show(DeviceLostView);
      r.state = kStateDeviceQuestion;
    } else {
      RestartDialog();
      Store<uint8_t>(dialogOpen, 1);
      r.state = kStateReopenLost;
    }
  }
  void RestartScreenMovie() const {
    if (r.deviceLost == 0) return;
    // The flag is used up even when the operation has no screen movie to restart, so one lost
    // device causes at most one restart.
    r.deviceLost = 0;
    uint32_t slot;
    if (Op({2, 3})) {
      slot = kProgressScreenSlot;
    } else if (Op({9, 11, 13, 15})) {
      slot = kSlotScreenSlot;
    } else {
      return;
    }
    if (const uint32_t handle = Owner(r).movieSlots[slot]; handle != 0) Call<&RestartMovie>(handle);
  }
  // The remainder is taken unsigned, so the result lies between kFirstTipMessage and
  // kFirstTipMessage + kTipCount - 1.
  void Tip() const { r.tipMessage = kFirstTipMessage + int32_t(Call<&GetFrameRandom>() % uint32_t(kTipCount)); }
  // Taking the reply clears it, so a second test in the same step would answer false; states test
  // it once and then branch on the button.
  bool OnReply() const {
    if (Load<int32_t>(reply) != 1) return false;
    Store<int32_t>(reply, 0);
    return true;
  }
  // The status is tested first, so a reply that comes while the dialog is still moving stays in
  // its word for a later step.
  bool OnReplyAtRest() const { return dialogStatus == 0 && OnReply(); }
  uint32_t Poll() const {
    // Has to be read before ProcessSaveData, which can move the driver on to another state; read
    // afterwards, the writing step would go unnoticed. Each poll advances the driver, so a step
    // calls Poll once and keeps the code.
    const bool writes = DriverRecord().mode == kProgressMode && DriverRecord().state == kProgressSaveWriteState;
    const uint32_t code = Call<&ProcessSaveData>(Driver());
    if (writes) Store<uint32_t>(SavedPlayTimeWord(), Load<uint32_t>(kPlayTimeSeconds));
    // Logging comes before the caller acts on the code, because the caller may change the
    // operation these two tests depend on.
    SayProgressResult(code);
    SaySlotResult(code);
    return code;
  }
  // A slot save's or load's final code (operations 9 to 16), said in the
  // log with the slot and the bytes of its file: the written slot's number
  // (the storage task's prepared entry) and the bytes written, or the
  // loaded slot's number (its table entry) and the bytes read.
  void SaySlotResult(uint32_t code) const {
    if (op() < 9 || op() > 16 || (code != kSaveSaved && code != kSaveLoaded)) return;
    auto* log = CoreLogger();
    if (log == nullptr) return;
    const StorageTask& t = *GuestRef<StorageTask>(StorageTaskObject());
    // Matches the driver modes: operation 15 starts mode 1 and is logged as set 1, operation 13
    // starts mode 2 and is logged as set 2.
    const int set = Op({11, 12, 15, 16}) ? 1 : 2;
    if (code == kSaveSaved) {
      log->info("[save] race saved in slot {} of set {}: {} bytes", int32_t(t.preparedSlot.slotNumber), set,
                uint32_t(t.dataSize));
      return;
    }
    const int32_t position = t.slotPosition;
    // A position outside the table only drops the log line; the load itself goes on as usual.
    if (position < 0 || position >= int32_t(kSaveSlotCount)) return;
    log->info("[save] race loaded from slot {}: {} bytes", int32_t(t.slots[position].slotNumber), uint32_t(t.dataSize));
  }
  // The final codes of the progress operations (2 to 8), said in the log.
  void SayProgressResult(uint32_t code) const {
    if (op() < 2 || op() > 8) return;
    auto* log = CoreLogger();
    if (log == nullptr) return;
    switch (code) {
      case kSaveNone: log->info("[save] no progress save on device {}: the defaults stay", Device()); return;
      case kSaveSaved:
        log->info("[save] progress saved: {} bytes, play time {} s", kProgressRecordSaveSize, Load<uint32_t>(SavedPlayTimeWord()));
        return;
      case kSaveLoaded: log->info("[save] progress loaded: play time {} s", Load<uint32_t>(kPlayTimeSeconds)); return;
      case kSaveDamaged:
      case kSaveLoadFailed: log->warn("[save] the progress save is damaged (code {}): the defaults stay", code); return;
      default: return;
    }
  }
  // The message-list entry `listLeft` names; none outside the table.
  bool ShowListEntry() const {
    // On an index outside the table the dialog closes and false is returned, so the caller must
    // not put its own state over kStateListClosed.
    const int32_t n = r.listLeft;
    if (n < 0 || n >= kDialogListEntries) {
      Show(CloseView);
      r.state = kStateListClosed;
      return false;
    }
    Show(ListView, int32_t(uint32_t(GuestRef<AchievementTable>(kAchievementTable)->pending[n].words[0])));
    return true;
  }

  void Idle() const;
  void Open() const;
  void OpenByOperation() const;
  bool EndedOnTheDevice(uint32_t code) const;
  void FirstResult() const;
  void Completed(bool menu_operation, int32_t message, bool load) const;
  void ConfirmedResult() const;
  void MenuFlowResult() const;
  void Reopening() const;
  void TipFlowResult() const;
  void TransferResult() const;
  void SelectorClosed() const;
  void QuestionAnswer() const;
  void FileReset() const;
  void Run() const;
};

// Works only between flows, once a save or load has set saveInUse. If a signed-in player's device
// is gone, each live movie of the owner screen gets the activate code and then the device-gone
// key. The codes are sent again at every idle step until the device is back or saveInUse is
// cleared.
void Step::Idle() const {
  if (r.saveInUse != 1) return;
  if (Call<&GetPlayerSigninState>(kSystemServices, int32_t(SlotController(0))) == 0) return;
  if (DevicePresent()) return;
  ScreenObject& owner = Owner(r);
  for (uint32_t slot = 0; slot < kScreenMovieSlots; ++slot) {
    if (const uint32_t handle = owner.movieSlots[slot]; handle != 0) {
      Call<&PostMovieInputCode>(handle, kActivateCode);
      // The activation may have changed the slot.
      if (const uint32_t again = owner.movieSlots[slot]; again != 0) Call<&PostMovieInputCode>(again, kDeviceGoneKey);
    }
  }
}

// Space test of operations 14 and 16: with no slot the save fits in the
// free space and a slot is free; with one, it fits in the free space and the
// slot's own.
bool SaveFits(const SaveDialogRecord& r) {
  // With 300 KB needed, 250 KB free and a chosen slot of 100 KB, the test is 300 - 100 = 200,
  // which fits. With no slot chosen the full 300 KB would be compared and fail.
  const SaveDriver& d = DriverRecord();
  const int32_t needed = d.sizeKB;
  const int32_t free_kb = int32_t(uint32_t(d.freeKB));
  if (r.slot == -1) return needed <= free_kb && d.firstFreeSlot != -1;
  return needed - SlotSizeKB(r.slot) <= free_kb;
}

void Step::Open() const {
  const bool present = DevicePresent();
  // The driver's space figures are consulted only for operations 14 and 16; other operations
  // always count as fitting.
  const bool fits = !Op({14, 16}) || SaveFits(r);
  if (!present || !fits) Call<&StopVoiceLine>(MenuStreamPlayer());
  // Nothing is started until the movie is open. Meanwhile the device is watched, except for
  // operations 19 to 22, which go on without that test.
  if (dialogStatus != 1) {
    if (!Op({19, 20, 21, 22})) DeviceWatch();
    return;
  }
  OpenByOperation();
}

void Step::OpenByOperation() const {
  // A save or load of the Operations table: its start, view and next state.
  auto begin = [&](uint32_t mode, uint32_t kind, DialogName view, int32_t message, int32_t next, bool tip) {
    // The driver is prepared here and first polled in the next state, so the busy view is already
    // showing when a result arrives.
    Start(mode, kind, 0);
    if (tip) Tip();
    Show(view, message);
    r.state = next;
  };
  // Operations 14 and 16: the save's room and its slot.
  auto slot_save = [&](int32_t alt_question, int32_t question, int32_t empty_notice, int32_t notice_operation) {
    // The free space is tested before the slot. A new save with 500 KB needed and 400 KB free
    // gives notice 9004014, and operation 14 falls back to 13. If there is room, a missing slot
    // number leads to the alternative question, an occupied slot to the question about that slot,
    // and an empty one to a notice.
    const SaveDriver& d = DriverRecord();
    const int32_t free_kb = int32_t(uint32_t(d.freeKB));
    // Staying at kNoMessage means that a question was asked and the operation must remain the
    // confirmed one.
    int32_t notice = kNoMessage;
    if (r.slot == -1) {
      if (int32_t(d.sizeKB) > free_kb) {
        notice = 9004014;
      } else if (d.firstFreeSlot == -1) {
        notice = 9052003;
      } else {
        Show(QuestionAltView, alt_question);
        r.state = kStateQuestionAnswer;
      }
    } else if (int32_t(d.sizeKB) - SlotSizeKB(r.slot) > free_kb) {
      notice = 9004014;
    } else if (!SlotEmpty(r.slot)) {
      Show(QuestionView, question);
      r.state = kStateQuestionAnswer;
    } else {
      notice = empty_notice;
    }
    if (notice != kNoMessage) {
      Show(NoticeView, notice);
      r.operation = notice_operation;
      r.state = kStateNotice;
    }
  };
  switch (op()) {
    // Both run the same first attempt; FirstResult tells them apart on codes 6 and 10.
    case 2: case 5: begin(0, 2, BusyView, 9004003, 3, false); return;
    case 3: begin(0, 4, BusyView, 9004003, 3, false); return;
    case 9: begin(2, 4, BusyTipView, 9004003, kStateTipFlow, true); return;
    case 11: begin(1, 4, BusyTipView, 9004003, kStateTipFlow, true); return;
    case 13: begin(2, 2, BusyTipView, 9004003, kStateTipFlow, true); return;
    case 15: begin(1, 2, BusyTipView, 9004003, kStateTipFlow, true); return;
    case 19: begin(2, 6, BusyAltView, 20008001, kStateTransfer, false); return;
    case 20: begin(2, 5, BusyAltView, 9004003, kStateTransfer, false); return;
    case 4:
      if (r.previousOutcome == 3) {
        Show(QuestionAltView, 9004012);
      } else {
        Show(QuestionView, 9004011);
      }
      r.state = kStateQuestionAnswer;
      return;
    case 6:
      Show(QuestionView, 9004017);
      r.state = kStateQuestionAnswer;
      return;
    case 10:
    case 12: {
      const bool ten = op() == 10;
      // A load has nothing to read from an empty slot, so a notice is shown and the operation goes
      // back to its first attempt.
      if (SlotEmpty(r.slot)) {
        Show(NoticeView, ten ? 9004023 : 9004033);
        r.operation = ten ? 9 : 11;
        r.state = kStateNotice;
      } else {
        Show(QuestionView, ten ? 9004027 : 9004037);
        r.state = kStateQuestionAnswer;
      }
      return;
    }
    case 14: slot_save(9004026, 9004025, 9004023, 13); return;
    case 16: slot_save(9004036, 9004035, 9004033, 15); return;
    case 21:
      Show(BusyView, 3061001);
      Call<&ResetSaveRecordA>(kAddOnContentList, int32_t(SlotController(0)));
      Call<&ResetSaveRecordB>(kAddOnContentList);
      // Must be cleared before state 31 is entered, or the count left by an earlier run would skip
      // the wait.
      r.waitCounter = 0;
      r.state = kStateFileReset;
      return;
    case 22:
      // Turns the count into an index: with 3 pending entries, 2 is shown first, then 1, then 0.
      r.listLeft = r.listLeft - 1;
      if (ShowListEntry()) r.state = kStateList;
      return;
    default:  // 7, 8, 17, 18 and operations outside the table
      return;
  }
}

// State 3: the first attempt of a progress save or load.
// Codes 1, 2 and 11 of the first attempts (states 3 and 28): the device
// went, the operation failed, the device failed.
bool Step::EndedOnTheDevice(uint32_t code) const {
  switch (code) {
    case 1: ShowReleased(DeviceLostView, kNoMessage, kStateDeviceQuestion); return true;
    case 2: ShowReleased(NoticeView, 9004006, kStateNotice); return true;
    case 11: ShowReleased(NoticeAltView, 9004004, kStateDeviceQuestion); return true;
    default: return false;
  }
}

void Step::FirstResult() const {
  const uint32_t code = Poll();
  if (EndedOnTheDevice(code)) return;
  switch (code) {
    case 4: ShowReleased(NoticeView, 9004014, kStateNotice); return;
    case 5: ShowReleased(NoticeView, 9004007, kStateNotice); return;
    case 6:
      // Operation 2 closes with outcome 3, which later changes operation 4's question. Operation 3
      // shows a notice. Operation 5 goes straight on to the confirmed save without asking.
      if (op() == 2) {
        r.outcome = 3;
        Show(CloseView);
        r.saveInUse = 1;
        r.state = kStateClosing;
      } else if (op() == 3) {
        Show(NoticeView, 9004021);
        r.state = kStateNotice;
      } else if (op() == 5) {
        Start(0, 1, 0);
        Message(9004013);
        r.state = kStateConfirmed;
      }
      Release();
      return;
    case 8: ShowReleased(NoticeView, 9004042, kStateNotice); return;
    case 10:
      RestartScreenMovie();
      // Operation 5 asks first and keeps the driver's reader; operations 2 and 3 let it go, close,
      // and set saveInUse so that Idle watches the device.
      if (op() == 5) {
        Show(QuestionView, 9004011);
        r.state = kStateQuestionAnswer;
      } else {
        ShowReleased(CloseView, kNoMessage, kStateClosing);
        r.saveInUse = 1;
      }
      return;
    default:  // 3, 7, 9 and others: the work goes on
      return;
  }
}

// Codes 13 (saved) and 16 (loaded) of a confirmed attempt: the menu's own
// operation closes the dialog, any other shows its result (outcome 4; a
// load's outcome is 4 either way).
void Step::Completed(bool menu_operation, int32_t message, bool load) const {
  if (menu_operation) {
    r.state = kStateClosing;
    Show(CloseView);
    // Raised already here, before the movie has closed; the holds on the owner screen are dropped
    // later by Finish in state 5.
    r.finished = 1;
  } else {
    r.state = kStateResult;
    Show(NoticeView, message);
  }
  // Operation 7 is the one case that leaves the outcome alone, so it stays at the 0 set when the
  // request began.
  if (!menu_operation || load) r.outcome = 4;
  Release();
}

// State 12: the confirmed attempt.
void Step::ConfirmedResult() const {
  switch (Poll()) {
    case 5:
      ShowReleased(NoticeView, kNoMessage, kStateNotice);
      // The view goes up without a message and each operation adds its own. The chain tests the
      // operation before changing it, so 10 becomes 9 and no further branch runs.
      if (op() == 6) {
        r.operation = 3;
        Message(9004007);
      } else if (op() == 8) {
        Message(9004007);
      } else if (op() == 10) {
        r.operation = 9;
        Message(9004023);
      } else if (op() == 12) {
        r.operation = 11;
        Message(9004033);
      }
      return;
    case 13: Completed(op() == 7, 9004016, false); return;
    case 14:
      // A failed save falls back to its first attempt: 4 to 2, 14 to 13 and 16 to 15. Operation 7
      // stays as it is and can be started again from the question.
      if (Op({4, 14, 16})) r.operation = FirstAttempt(op());
      ShowReleased(NoticeView, 9004015, kStateNotice);
      return;
    case 16: Completed(op() == 8, 9004020, true); return;
    case 17:
      if (Op({6, 10, 12})) r.operation = FirstAttempt(op());
      ShowReleased(NoticeView, 9004019, kStateNotice);
      return;
    default:
      return;
  }
}

// State 14: the menu's own save or load (operations 7 and 8) with the
// dialog closed; every end re-opens it.
void Step::MenuFlowResult() const {
  // Cleared before the poll, so code 6 passes follow-up 0 to Reopen and sets the real course
  // afterwards.
  r.followUp = 0;
  switch (Poll()) {
    case 1: Reopen(1, true); return;
    case 2: Reopen(0, true); Message(9004006); return;
    case 3: Reopen(5, true); Message(9004028); return;
    case 4: Reopen(2, true); return;
    case 5: Reopen(0, true); Message(9004007); return;
    case 6:
      Reopen(r.followUp, true);
      // A load is sent on to the device result view through follow-up 4. A save becomes operation
      // 5, and state 2 replaces the re-opening state, so Open waits for the movie and runs the
      // first attempt with the dialog showing.
      if (op() == 8) {
        r.followUp = 4;
      } else {
        r.operation = 5;
        r.state = 2;
      }
      return;
    case 8: Message(9004042); Reopen(0, true); return;
    case 10: Reopen(3, true); return;
    case 11: Reopen(6, true); Message(9004004); return;
    default:
      return;
  }
}

// State 15: the re-opened dialog shows the view of its follow-up.
void Step::Reopening() const {
  if (dialogStatus == 1) {
    switch (int32_t(r.followUp)) {
      case 0: Show(NoticeView); r.state = kStateNotice; break;
      case 1: Show(DeviceLostView); r.state = kStateDeviceQuestion; break;
      case 2: Show(ConfirmView); r.state = kStateQuestion; break;
      case 3:
        Show(BusyView);
        // Goes on with the confirmed kind, 3 for the load and 1 for the save, and keeps the menu's
        // argument of 1.
        if (op() == 8) {
          Message(9004031);
          Start(0, 3, 1);
        } else {
          Message(9004029);
          Start(0, 1, 1);
        }
        r.state = kStateConfirmed;
        break;
      case 4:
        Show(DeviceResultView);
        r.state = kStateDeviceResult;
        return;
      case 5: Show(QuestionView); r.state = kStateQuestionAfterReopen; break;
      case 6: Show(NoticeAltView); r.state = kStateDeviceQuestion; break;
      default: break;
    }
  }
  // Follow-up 4 is also used when the selector closed with no device; watching here would replace
  // its result view with the lost-device question.
  if (r.followUp != 4) DeviceWatch();
}

// State 28: the first attempt of a slot save or load (with a tip).
void Step::TipFlowResult() const {
  const uint32_t code = Poll();
  if (EndedOnTheDevice(code)) return;
  switch (code) {
    case 10:
      Release();
      RestartScreenMovie();
      // A slot save closes in any case. A load closes only if there is at least one slot summary
      // to choose from, and otherwise shows a notice that nothing can be picked.
      if (DriverRecord().slotSummaryCount > 0 || Op({13, 15})) {
        Show(CloseView);
        r.state = kStateClosing;
      } else {
        Message(op() == 11 ? 9004034 : 9004024);
        Show(NoticeView);
        r.state = kStateNotice;
      }
      if (Op({9, 11})) r.saveInUse = 1;
      return;
    default: return;
  }
}

// State 29: an upload or download (operations 19 and 20).
void Step::TransferResult() const {
  switch (Poll()) {
    case 19:
    case 22:
      Release();
      Show(CloseView);
      r.outcome = 4;
      r.state = kStateClosing;
      return;
    case 20:
      Release();
      [[fallthrough]];
    case 23:
      ShowReleased(NoticeView, 9004019, kStateNotice);
      return;
    default: return;
  }
}

// State 10: the device selector has closed.
void Step::SelectorClosed() const {
  // Polled once more, and then the step waits until the system UI is gone, so the device is not
  // judged while the selector is still up.
  Call<&PollDeviceSelectorRequest>(kSystemServices);
  if (SystemBusy()) return;
  const bool present = DevicePresent();
  if (!present && op() == 8) {
    r.state = kStateReopening;
    RestartDialog();
    Store<uint8_t>(dialogOpen, 1);
    r.followUp = 4;
    return;
  }
  // Operation 17 is only the choice of a device, so it finishes with or without one.
  if (op() == 17) {
    if (present) Call<&UpdateSaveDataFlags>(Driver(), Device());
    Finish();
    return;
  }
  if (!present) {
    DeviceWatch();
    return;
  }
  // The driver learns of the new device before any work starts on it.
  Call<&UpdateSaveDataFlags>(Driver(), Device());
  // What was confirmed on the old device does not carry over: operation 14 starts again as 13 in
  // state 2, while 7 and 8 restart with the dialog closed.
  r.operation = FirstAttempt(op());
  if (Op({2, 3, 5, 9, 11, 13, 15})) {
    r.state = 2;
    RestartDialog();
  } else {
    StartMenuFlow();
  }
}

// State 11: the answer to the question before a confirmed attempt.
void Step::QuestionAnswer() const {
  if (OnReply()) {
    // Button 0 declines: the flow asks the closing question and the operation returns to its first
    // attempt. Any other button starts the confirmed attempt.
    if (selectedButton == 0) {
      Show(QuestionView);
      r.state = kStateQuestion;
      if (Op({4, 5, 14, 16})) {
        Message(9004002);
      } else if (Op({6, 10, 12})) {
        Message(9004022);
      }
      if (Op({4, 6, 10, 12, 14, 16})) r.operation = FirstAttempt(op());
    } else {
      Show(BusyView);
      r.state = kStateConfirmed;
      switch (op()) {
        case 4: case 5: Start(0, 1, 0); Message(9004013); break;
        case 6: Message(9004018); Start(0, 3, 0); break;
        case 10: case 12: case 14: case 16: {
          Message(op() == 10 || op() == 12 ? 9004018 : 9004013);
          // Stored before Start, so that the chosen slot is in place when the driver is prepared.
          DriverRecord().selectedSummary = r.slot;
          // Operation 10 gives mode 2, kind 3 and operation 16 gives mode 1, kind 1.
          const uint32_t mode = op() == 10 || op() == 14 ? 2 : 1;
          const uint32_t kind = op() == 10 || op() == 12 ? 3 : 1;
          Start(mode, kind, 0);
          break;
        }
        default: break;
      }
    }
  }
  // Runs with or without a reply and comes last, so a missing device wins over the state just set.
  DeviceWatch();
}

// State 31: the user save file's reset and write, after a wait.
void Step::FileReset() const {
  // The count runs from 0 to 60, so 61 steps only wait and the file's first step comes in the
  // 62nd.
  if (r.waitCounter < kFileResetWait) {
    r.waitCounter = r.waitCounter + 1;
    return;
  }
  // Called again at each step until it returns 1; the busy view stays up meanwhile.
  if (Call<&SaveDataFileStep>(kAddOnContentList) != 1) return;
  if (const uint32_t set = r.recordTables; set != 0) {
    Call<&BuildVisibleList>(set, 1u);
    // Tested after the list is rebuilt, so the count is the new one. With nothing in the last
    // group a notice is shown, and the closing state then waits for the dialog to go.
    if (GuestRef<RecordTableSet>(set)->visibleGroupCounts[kVisibleGroupCount - 1] <= 0) {
      Show(NoticeView, 3061002);
      r.state = kStateClosing;
      return;
    }
  }
  Show(CloseView);
  r.state = kStateClosing;
}

void Step::Run() const {
  switch (int32_t(r.state)) {
    case 0: Idle(); return;
    case 1:
      if (op() != 7) return;
      if (DevicePresent()) {
        StartMenuFlow();
      } else {
        Reopen(5, true);
        Message(9004028);
      }
      return;
    case 2: Open(); return;
    case 3: FirstResult(); return;
    case kStateNotice:
      if (OnReply()) {
        Show(QuestionView);
        r.state = kStateQuestion;
        // The message depends on the kind of work: one for the saves, another for the loads.
        // Transfers ask nothing: the close view replaces the question shown just above.
        if (Op({2, 5, 7, 13, 14, 15, 16})) {
          Message(9004002);
        } else if (Op({3, 8, 9, 10, 11, 12})) {
          Message(9004022);
        } else if (Op({19, 20})) {
          Show(CloseView);
          r.outcome = 1;
          r.state = kStateClosing;
        }
      }
      if (!Op({19, 20})) DeviceWatch();
      return;
    case kStateClosing:
      if (dialogStatus != 0) return;
      // Drops a reply left over from the closing view, which the next flow would otherwise take as
      // its own.
      Store<int32_t>(reply, 0);
      Finish();
      return;
    case kStateQuestion:
      if (!OnReply()) return;
      if (selectedButton != 0) {
        Show(CloseView);
        // Leaving this way also turns off Idle's device watch.
        r.saveInUse = 0;
        r.outcome = 1;
        r.state = kStateClosing;
      } else {
        StartMenuFlow();
      }
      return;
    case kStateReopenLost:
      if (dialogStatus != 1) return;
      ShowReleased(DeviceLostView, kNoMessage, kStateDeviceQuestion);
      return;
    case kStateDeviceQuestion:
      if (!OnReply()) return;
      if (selectedButton == 0) {
        Show(QuestionView);
        r.state = kStateQuestion;
        if (op() >= 2 && op() <= 16) Message(Op({3, 6, 8, 9, 10, 11, 12}) ? 9004022 : 9004002);
      } else {
        Show(CloseView);
        r.state = 9;
        if (Call<&OpenDeviceSelectorUi>(kSystemServices, 0u) != 0) r.state = 10;
      }
      return;
    case 9:
      // The selector counts as up once the system UI shows and the dialog has closed; state 10
      // then waits for it to go. The poll covers a request that ends without that being seen.
      if (SystemBusy() && dialogStatus == 0) {
        r.state = 10;
      } else if (Call<&PollDeviceSelectorRequest>(kSystemServices) != 0) {
        r.state = 10;
      }
      return;
    case 10: SelectorClosed(); return;
    case kStateQuestionAnswer: QuestionAnswer(); return;
    case kStateConfirmed: ConfirmedResult(); return;
    case kStateResult:
      if (OnReplyAtRest()) Finish();
      return;
    case kStateMenuFlow: MenuFlowResult(); return;
    case kStateReopening: Reopening(); return;
    case kStateQuestionAfterReopen:
      if (!OnReply()) return;
      if (selectedButton == 0) {
        Show(QuestionView, 9004002);
        r.state = kStateQuestion;
      } else {
        Show(BusyView, 9004029);
        Start(0, 1, 1);
        r.state = kStateConfirmed;
      }
      return;
    case 18:
      if (!OnReplyAtRest()) return;
      r.state = kStateSelectorB;
      Store<uint8_t>(dialogOpen, 0);
      if (Call<&OpenDeviceSelectorUi>(kSystemServices, 0u) != 0) r.state = kStateSelectorBClosed;
      return;
    case kStateSelectorB:
      if (SystemBusy()) {
        r.state = kStateSelectorBClosed;
      } else if (Call<&PollDeviceSelectorRequest>(kSystemServices) != 0) {
        r.state = kStateSelectorBClosed;
      }
      return;
    case kStateSelectorBClosed:
      Call<&PollDeviceSelectorRequest>(kSystemServices);
      if (SystemBusy()) return;
      Call<&UpdateSaveDataFlags>(Driver(), Device());
      r.state = kStateDeviceResultOpen;
      RestartDialog();
      Store<uint8_t>(dialogOpen, 1);
      return;
    case kStateDeviceResultOpen:
      if (dialogStatus != 1) return;
      Show(DeviceResultView);
      r.state = kStateDeviceResult;
      return;
    case kStateDeviceResult:
      if (!OnReply()) return;
      r.state = kStateDeviceResultAnswer;
      Show(QuestionAltView, 9004012);
      return;
    case kStateDeviceResultAnswer:
      if (!OnReplyAtRest()) return;
      if (selectedButton == 0) {
        Finish();
      } else {
        // Starts the progress save over as operation 5, through state 2, because the movie has to
        // open again before a view can be shown.
        r.operation = 5;
        r.state = 2;
        RestartDialog();
      }
      return;
    case 24:
      if (dialogStatus != 1) return;
      Show(QuestionAltView, 20021003);
      r.state = kStateSigninAnswer;
      return;
    case kStateSigninAnswer:
      if (!OnReplyAtRest()) return;
      if (selectedButton == 0) {
        Finish();
      } else {
        Call<&OpenSigninUi>(kSystemServices, 2u);
        r.state = kStateSigninShowing;
        Store<uint8_t>(dialogOpen, 0);
      }
      return;
    case kStateSigninShowing:
      // The sign-in UI must be seen showing before state 27 waits for it to go; with the second
      // wait alone, a UI that had not come up yet would look closed.
      if (SystemBusy() && dialogStatus == 0) r.state = kStateSigninClosed;
      return;
    case kStateSigninClosed:
      if (SystemBusy()) return;
      Call<&UpdateSaveDataFlags>(Driver(), Device());
      Finish();
      return;
    case kStateTipFlow: TipFlowResult(); return;
    case kStateTransfer: TransferResult(); return;
    case kStateFileReset: FileReset(); return;
    case kStateList:
      // Polled at each step, before the reply is tested, so the writes go on while a message is
      // being read.
      Call<&PollAchievementWrites>(kAchievementTable);
      if (!OnReply()) return;
      // Index 0 is the last entry, so its reply closes the dialog instead of lowering the index to
      // -1.
      if (r.listLeft == 0) {
        Show(CloseView);
        r.state = kStateListClosed;
      } else {
        r.listLeft = r.listLeft - 1;
        ShowListEntry();
      }
      return;
    case kStateListClosed:
      if (dialogStatus != 0) return;
      if (Progress().menuRequestFlag != 0) {
        // Goes on directly to the menu's save: the record is armed anew for operation 7, and
        // Finish is left to that flow.
        CheckMenuItemAction(record, 7, 0);
      } else {
        Finish();
      }
      return;
    default:  // 16, 30 and states outside the table
      DeviceWatch();
      return;
  }
}

}  // namespace

// Performs one step and returns, so it has to be called repeatedly until the record's finished is
// 1. The last three arguments are guest addresses: reply and messageId name 32-bit words,
// dialogOpen a byte.
void RunSaveDataDialog(uint32_t record, int32_t dialogStatus, int32_t selectedButton, uint32_t reply,
                       uint32_t messageId, uint32_t dialogOpen) {
  TraceCall("RunSaveDataDialog");
  Step{record, *Record(record), dialogStatus, selectedButton, reply, messageId, dialogOpen}.Run();
}

void WriteSaveDialogImageData() {
  // Has to run before the first view is shown, since views are found by the text at these
  // addresses. The texts must stand in the order of the DialogName values.
  for (uint32_t n = 0; n < kDialogNameCount; ++n) {
    rex::WriteGuestString(DialogNameAddress(DialogName(n)), kDialogNameTexts[n]);
  }
}

// Enters the routines of kDialogCalls in the function table; a routine newly reached through Call
// needs its entry in that list.
void RegisterSaveDialogRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kDialogCalls); }

}  // namespace game
