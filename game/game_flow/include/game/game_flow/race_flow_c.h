// Race flow C: flow mode 3, the online races (race types 4 and 5). Built like
// race flow B, it services the online manager every frame, keeps the
// player's presence up to date, watches the online state and the network
// and leaves the online session in order before it returns to the front
// end. A player's request to stop does not hold the race: the race keeps
// running under the online race panel (the race pause menu).
//
// Mode-object fields after the 40-entry handler table (+144): the race
// controller (+304), the leave flag (+308, a byte), the leave mode (+312: 1
// nothing to do, 2 leave the online session first, 3 end at once; also the
// panel's answer), the message context (+316: 0 the running race, 2 the
// result screen), the online state (+320), the leave step (+324) and the
// connection-lost flag (+328, a byte).
#pragma once

#include <cstdint>

#include "game/game_flow/flow_stand_ins.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr int32_t kRaceFlowCHandlers = 40;
inline constexpr uint32_t kRaceFlowCControllerOffset = 304;
inline constexpr uint32_t kRaceFlowCLeaveFlagOffset = 308;
inline constexpr uint32_t kRaceFlowCLeaveModeOffset = 312;
inline constexpr uint32_t kRaceFlowCMessageContextOffset = 316;
inline constexpr uint32_t kRaceFlowCOnlineStateOffset = 320;
inline constexpr uint32_t kRaceFlowCLeaveStepOffset = 324;
inline constexpr uint32_t kRaceFlowCConnectionLostOffset = 328;
// The HUD element of the online race.
inline constexpr uint32_t kRaceFlowCHudElementSize = 552;

// Events race flow C posts besides 0, 1 and 3.
enum RaceFlowCEvent : int32_t {
  kRaceCEventLeave = 4,
  kRaceCEventSignIn = 5,
  kRaceCEventLinkLost = 6,
  kRaceCEventInvitation = 7,
  kRaceCEventResultLost = 8,
};

// Mode 3's object (static initialiser position 66), its update and class
// table.
uint32_t RaceFlowCObject();
void ConstructRaceFlowC();
uint32_t UpdateRaceFlowC(uint32_t mode);
uint32_t RaceFlowCClassTable();

// The online check of phases 7 and 13: the online state read into +320; a
// closing state marks the race online-lost in the controller (+764); a lost
// link chooses the next screen, sets the leave flag and mode 2 and posts 6
// (1 returned), else 0.
int32_t CheckOnlineRaceState(uint32_t mode);
// The online race panel's step of phase 13 (the race pause menu).
void UpdateOnlineRacePanel(uint32_t mode);
// The online wait callback (the game object's wait callback word while the
// race loads): the online manager's class slots 3 and 16.
void ServiceOnlineManager();
// Looks up three named entries of the screen element at word +4 of
// `object` and stores them at +8, +12 and +16 (names: game data).
void BindNamedEntries(uint32_t object);

// Phase handlers of its own (the others are race flows A's and B's).
uint32_t ResetRaceFlowC(uint32_t mode, int32_t phase);             // 0
uint32_t StartOnlineRaceLoadTasks(uint32_t mode, int32_t phase);   // 4
uint32_t StartRaceMessages(uint32_t mode, int32_t phase);          // 5
uint32_t StartOnlineRace(uint32_t mode, int32_t phase);            // 6
uint32_t WaitOnlineRaceStart(uint32_t mode, int32_t phase);        // 7
uint32_t MarkLoadingDone(uint32_t mode, int32_t phase);            // 9
uint32_t ShowOnlineRace(uint32_t mode, int32_t phase);             // 11
uint32_t ResumeOnlineRace(uint32_t mode, int32_t phase);           // 12
uint32_t RunOnlineRace(uint32_t mode, int32_t phase);              // 13
uint32_t ClearLeaveFlag(uint32_t mode, int32_t phase);             // 15
uint32_t EndOnlineRace(uint32_t mode, int32_t phase);              // 16
uint32_t FinishOnlineRace(uint32_t mode, int32_t phase);           // 18
uint32_t LeaveOnlineRace(uint32_t mode, int32_t phase);            // 19
uint32_t TearDownRaceC(uint32_t mode, int32_t phase);              // 20
uint32_t SaveRaceModeC(uint32_t mode, int32_t phase);              // 21
uint32_t ReleaseResultMovies(uint32_t mode, int32_t phase);        // 24
uint32_t RunOnlineResultScreen(uint32_t mode, int32_t phase);      // 25
uint32_t OpenOnlineLostMessage(uint32_t mode, int32_t phase);      // 27
uint32_t WaitOnlineLostMessage(uint32_t mode, int32_t phase);      // 28
uint32_t CloseOnlineLostMessage(uint32_t mode, int32_t phase);     // 29
uint32_t OpenConnectionLostMessage(uint32_t mode, int32_t phase);  // 30
uint32_t ChooseNextScreenC(uint32_t mode, int32_t phase);          // 31
uint32_t ShowMessageC(uint32_t mode, int32_t phase);               // 33
uint32_t RunMessageC(uint32_t mode, int32_t phase);                // 34, 37
uint32_t LeaveMessageC(uint32_t mode, int32_t phase);              // 35
uint32_t OpenOnlineStateMessage(uint32_t mode, int32_t phase);     // 36
uint32_t RestoreResultScreenC(uint32_t mode, int32_t phase);       // 38

// Image data: the three entry names BindNamedEntries looks up, after mode
// 3's script entries (15 of 4 bytes) in its entry table's room.
inline constexpr uint32_t kPanelEntryNameRoom = 16;
inline constexpr uint32_t kPanelEntryNames = FlowEntryTableAddress(3) + 0x40;
static_assert(4 * 15 <= 0x40);
static_assert(kPanelEntryNames + 3 * kPanelEntryNameRoom <= FlowScriptAddress(3));
inline constexpr const char* kPanelEntryNameTexts[3] = {"panel_title", "panel_options", "panel_help"};

// Mode 3's script and the entry names (image data, at the mode's script
// tables) and its class table.
void WriteRaceFlowCScript(uint32_t entries, uint32_t script);
void WriteRaceFlowCTables();
void RegisterRaceFlowCRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
