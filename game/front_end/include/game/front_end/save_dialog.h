// The save-data dialog record that a front-end screen owns, and the small
// routines around its runner: binding a record to its screen, starting an
// operation on it (after a sign-in check) and reading the message-list entry
// its list position names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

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

// Binds the record to its dialog movie and owner screen and leaves it idle.
void InitSaveDialogRecord(uint32_t record, uint32_t dialogMovie, uint32_t ownerScreen);
// Starts `operation` on the record with `slot`: 1 when started (or nothing
// to start), 0 when refused (nobody signed in and no system screen pending,
// or operation 22 with no list entry submitted).
uint32_t CheckMenuItemAction(uint32_t record, int32_t operation, int32_t slot);
// The third (A) or fourth (B) word of the message-list entry `listLeft`
// names; 0 when it names none.
int32_t GetDialogListValueA(uint32_t record);
int32_t GetDialogListValueB(uint32_t record);

// [stand-in] The runner, one step per frame of the owner screen: not built;
// a started flow closes at once.
void RunSaveDataDialog(uint32_t record, int32_t dialogStatus, int32_t selectedButton, uint32_t reply,
                       uint32_t messageId, uint32_t dialogOpen);

}  // namespace game
