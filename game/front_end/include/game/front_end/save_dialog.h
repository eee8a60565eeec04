// The save-data dialog record that a front-end screen owns, and the small
// routines around its runner: binding a record to its screen, starting an
// operation on it (after a sign-in check) and reading the message-list entry
// its list position names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

struct SaveDialogRecord {
  be<int32_t> state;            // +0: step of the flow, 0 idle
  be<int32_t> operation;        // +4: the requested operation, 2 to 22
  be<uint32_t> ownerScreen;     // +8: the screen whose flags the dialog holds
  be<uint32_t> dialogMovie;     // +12: the dialog's movie handle
  be<int32_t> outcome;          // +16: 1, 3 or 4 when a flow closes
  be<int32_t> followUp;         // +20: the view shown once a re-opened dialog is open
  be<int32_t> slot;             // +24: save slot, -1 none
  uint8_t finished;             // +28: 1 while idle
  uint8_t pad29[3];
  be<int32_t> waitCounter;      // +32
  be<int32_t> listLeft;         // +36: message-list entries not yet shown
  uint8_t deviceLost;           // +40: set by the device watch
  uint8_t pad41[3];
  be<int32_t> tipMessage;       // +44: the tip's text id, -1 none
  be<uint32_t> recordTables;    // +48: the record-table set
  be<int32_t> previousOutcome;  // +52
  be<int32_t> saveInUse;        // +56: save data went through this dialog
};
static_assert(offsetof(SaveDialogRecord, ownerScreen) == 8);
static_assert(offsetof(SaveDialogRecord, finished) == 28);
static_assert(offsetof(SaveDialogRecord, listLeft) == 36);
static_assert(offsetof(SaveDialogRecord, deviceLost) == 40);
static_assert(offsetof(SaveDialogRecord, tipMessage) == 44);
static_assert(offsetof(SaveDialogRecord, recordTables) == 48);
static_assert(offsetof(SaveDialogRecord, saveInUse) == 56);
static_assert(sizeof(SaveDialogRecord) == 60);

// Entries of the message list (the achievement table's submitted entries).
inline constexpr int32_t kDialogListEntries = 36;

// Binds the record to its dialog movie and owner screen and leaves it idle
// (also named InitFrontEndMenuRecord, the front-end screen's menu record).
void InitSaveDialogRecord(uint32_t record, uint32_t dialogMovie, uint32_t ownerScreen);
// Starts `operation` on the record with `slot`: 1 when started (or nothing
// to start), 0 when refused (nobody signed in and no system screen pending,
// or operation 22 with no list entry submitted).
uint32_t CheckMenuItemAction(uint32_t record, int32_t operation, int32_t slot);
// 1 when the active user is signed in to the online service (sign-in state
// 2), else 0.
uint32_t IsActiveUserOnLive();
// The third (A) or fourth (B) word of the message-list entry `listLeft`
// names; 0 when it names none.
int32_t GetDialogListValueA(uint32_t record);
int32_t GetDialogListValueB(uint32_t record);
// The first word of that entry (the save-data word of the menu's current
// item); 0 when it names none.
int32_t GetMenuItemSaveWord(uint32_t record);

// The runner: one state of the record's flow per call of the owner screen's
// frame. `dialogStatus` is 1 once the dialog is ready for its next view and
// 0 once it is at rest; `selectedButton` the answer chosen (0 or not 0);
// `reply` the guest address of the screen's answer word (1: answered; the
// runner clears it when it takes the answer), `messageId` that of the
// screen's message word (the text the dialog shows) and `dialogOpen` that of
// the screen's dialog-open byte.
void RunSaveDataDialog(uint32_t record, int32_t dialogStatus, int32_t selectedButton, uint32_t reply,
                       uint32_t messageId, uint32_t dialogOpen);

// The dialog movie's object (DialogChild) and its twelve views, each a frame
// label of that object, by role.
enum DialogName : uint32_t {
  DialogChild,
  BusyView,          // an operation runs
  BusyTipView,       // a save or load with a tip runs
  BusyAltView,       // operations 19 and 20 run
  NoticeView,        // a one-answer notice
  NoticeAltView,     // the notice of message 9004004
  QuestionView,      // a two-answer question
  QuestionAltView,   // the other two-answer question
  ConfirmView,       // the question of follow-up 2
  DeviceLostView,    // the storage device went: continue, or choose another
  DeviceResultView,  // after a device choice
  ListView,          // one entry of the message list
  CloseView,         // the dialog closes
  kDialogNameCount,
};
// Game data: the names, in the system services' image data block between
// the save layer's texts and the online constants.
inline constexpr uint32_t kSaveDialogImageData = kSystemServicesImageData + 0x600;
inline constexpr uint32_t kDialogNameRoom = 16;
inline constexpr uint32_t DialogNameAddress(DialogName name) { return kSaveDialogImageData + kDialogNameRoom * name; }
inline constexpr uint32_t kSaveDialogImageDataEnd = kSaveDialogImageData + kDialogNameRoom * kDialogNameCount;
inline constexpr const char* kDialogNameTexts[kDialogNameCount] = {
    "dialog",   "busy",         "busy_tip",      "busy_alt",    "notice",      "notice_alt", "question",
    "question_alt", "confirm",  "device_lost",   "device_result", "list",      "close",
};
// The text id of the first of the six tips.
inline constexpr int32_t kFirstTipMessage = 23003001;
inline constexpr int32_t kTipCount = 6;
void WriteSaveDialogImageData();
// The routines the runner reaches through the function table (so that each
// of its calls can be followed).
void RegisterSaveDialogRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
