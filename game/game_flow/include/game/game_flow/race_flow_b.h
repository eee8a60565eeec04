// Race flow B: flow mode 2, the two-player race (race type 3). It runs the
// race as race flow A does (and lists many of A's handlers), but watches
// both players' controllers: a missing or disconnected second player holds
// the race, and the race menu knows which player asked for the hold.
//
// Mode-object fields after the 55-entry handler table (+144): the race
// controller (+364), the race-finished flag (+368), the message context
// (+372: 0 the running race, 1 the held race, 2 the result screen) and the
// holding player (+376: 0 or 1).
#pragma once

#include <cstdint>

#include "game/game_flow/race_flow_a.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kRaceFlowBControllerOffset = 364;
inline constexpr uint32_t kRaceFlowBFinishedOffset = 368;
inline constexpr uint32_t kRaceFlowBMessageContextOffset = 372;
inline constexpr uint32_t kRaceFlowBHoldingPlayerOffset = 376;
// The HUD element of the two-player race.
inline constexpr uint32_t kRaceFlowBHudElementSize = 404;

// Events race flow B posts besides 0, 1 and 3.
enum RaceFlowBEvent : int32_t {
  kRaceBEventHold = 4,
  kRaceBEventSignIn = 5,
  kRaceBEventInvitation = 6,
  kRaceBEventNoRecord = 7,
  kRaceBEventMenuFirst = 8,
  kRaceBEventMenuSecond = 9,
  kRaceBEventMenuPage = 10,
  kRaceBEventResultButton = 12,
  kRaceBEventConnectionLost = 13,
};

// Mode 2's object (static initialiser position 65), its update and class
// table.
uint32_t RaceFlowBObject();
void ConstructRaceFlowB();
uint32_t UpdateRaceFlowB(uint32_t mode);
uint32_t RaceFlowBClassTable();

// Phase handlers of its own (the others are race flow A's).
uint32_t SetRaceFlowPresenceB(uint32_t mode, int32_t phase);     // 0
uint32_t StartRaceLoadTasksB(uint32_t mode, int32_t phase);      // 4
uint32_t LoadRaceMenuMovieB(uint32_t mode, int32_t phase);       // 5
uint32_t CreateRaceB(uint32_t mode, int32_t phase);              // 9
uint32_t RunRaceB(uint32_t mode, int32_t phase);                 // 13
uint32_t FinishRaceB(uint32_t mode, int32_t phase);              // 15
uint32_t WaitCountdownForResultB(uint32_t mode, int32_t phase);  // 16
uint32_t HoldRaceForMenuB(uint32_t mode, int32_t phase);         // 18
uint32_t RunRaceMenuB(uint32_t mode, int32_t phase);             // 19
uint32_t QuitRaceB(uint32_t mode, int32_t phase);                // 21
uint32_t EndRaceEarlyB(uint32_t mode, int32_t phase);            // 24
uint32_t TearDownRaceB(uint32_t mode, int32_t phase);            // 26
uint32_t RestartRaceB(uint32_t mode, int32_t phase);             // 30
uint32_t RunHeldRaceB(uint32_t mode, int32_t phase);             // 34
uint32_t CaptureFinishedRaceB(uint32_t mode, int32_t phase);     // 39
uint32_t RunResultScreenB(uint32_t mode, int32_t phase);         // 44
uint32_t WaitConnectionMessageB(uint32_t mode, int32_t phase);   // 47
uint32_t ChooseAfterResultB(uint32_t mode, int32_t phase);       // 49
uint32_t ShowMessageB(uint32_t mode, int32_t phase);             // 51
uint32_t RunMessageB(uint32_t mode, int32_t phase);              // 52
uint32_t LeaveMessageB(uint32_t mode, int32_t phase);            // 53

// The result record of the two-player race: the race kind, the record
// row, words +0 and +72 of the active player's entry, the first race-mode
// record word and the active user's name.
void FillTwoPlayerResultRecord();

// Mode 2's script (image data, at the mode's script tables) and its class
// table.
void WriteRaceFlowBScript(uint32_t entries, uint32_t script);
void WriteRaceFlowBTables();
void RegisterRaceFlowBRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
