// The front-end flow: flow mode 0, current from start-up until a race is
// chosen and again after every race. Its object is a flow mode object with
// 84 phase handlers and a few fields of its own; its update steps the front
// end's four activities by phase, between the online manager's two steps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/game_flow/flow_mode.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr int32_t kFrontEndFlowHandlers = 84;

struct FrontEndFlowObject {
  FlowModeObject head;
  be<uint32_t> handlers[kFrontEndFlowHandlers];
  be<uint32_t> menuSoundBank;   // the front end's language sound-bank word
  be<uint32_t> showcaseScene;   // the showcase scene, 0 when none
  be<uint32_t> raceController;  // a race played inside the front end, 0 when none
  be<int32_t> menuStatus;       // the main menu's last status answer
  be<int32_t> playMode;         // the main menu's last play-mode answer
  be<int32_t> onlineState;      // the online manager's state word as last read
  uint8_t presenceA;
  uint8_t presenceB;
  uint8_t entryFlagsCleared;
  uint8_t unused507;
};
static_assert(offsetof(FrontEndFlowObject, handlers) == kFlowHandlerTableOffset);
static_assert(offsetof(FrontEndFlowObject, menuSoundBank) == 480);
static_assert(offsetof(FrontEndFlowObject, raceController) == 488);
static_assert(offsetof(FrontEndFlowObject, onlineState) == 500);
static_assert(offsetof(FrontEndFlowObject, presenceA) == 504);
static_assert(offsetof(FrontEndFlowObject, entryFlagsCleared) == 506);
static_assert(sizeof(FrontEndFlowObject) == 508);

// The capture record the front end and the race flows share: +12 the
// buffer (array new), +16 its size.
struct CaptureRecordFields {
  uint8_t unused0[12];
  be<uint32_t> buffer;
  be<uint32_t> size;
};
static_assert(offsetof(CaptureRecordFields, buffer) == 12);
inline constexpr uint32_t kCaptureBufferBytes = 524288;

// The main menu's selection record: a reload of the menu's screen set runs
// (busy), play mode 2 or 4 chosen, the wanted and the loaded screen key.
struct FrontEndSelectionRecord {
  uint8_t busy;
  uint8_t playModeChosen;
  uint8_t unused2[2];
  be<int32_t> wantedScreenKey;
  be<int32_t> loadedScreenKey;
};
static_assert(sizeof(FrontEndSelectionRecord) == 12);

uint32_t FrontEndFlowObjectAddress();
// The front end's menu phases (its opening and its poll): the menu screen
// is on show.
bool FrontEndPhaseShowsMenu();
uint32_t FrontEndFlowClassTable();
// A word of our own: a routine () run at the start of each front-end
// update (the stand-in menu player), 0 for none.
uint32_t FrontEndMenuPlayerHook();
uint32_t FrontEndSelectionRecordAddress();
// The storage task record mode 0's enter opens.
uint32_t FrontEndStorageTaskRecord();

// Static initialiser: class, script tables, empty ring, the 84 handlers.
void ConstructFrontEndFlow();
// Operations: enter (phase 0, empty stack, the storage task opened) and the
// per-frame update (returns 0).
uint32_t EnterFrontEndFlow(uint32_t mode);
uint32_t UpdateFrontEndFlow(uint32_t mode);

// Small routines of the file that handlers and other flows share.
int32_t ReadScreenResultWord(uint32_t object);  // word +260
void SetScreenFinishByte(uint32_t object);      // byte +248 = 1
int32_t GetFrontEndStorageResult();
uint32_t EmptyFrontEndRoutine(uint32_t mode, int32_t phase);

void WriteFrontEndFlowTables();
void RegisterFrontEndFlowRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
