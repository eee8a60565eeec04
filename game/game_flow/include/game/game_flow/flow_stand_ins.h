// [stand-in] The four flow modes until the front end and the race flows are
// built: mode objects on the shared operations, with scripts of our image
// and handlers that carry the least race driver.
//
// Mode 0 (front end): on entering phase 1 it loads the front end's packages
// (chain 0, with the invitation's screen key) at its first visit and releases
// them again (before each race); it takes the next event of its
// list (event 1, race type 0; event 2, race type 3; again from the start),
// fills the race set-up from the data tables, stores the race type into the
// progress block and requests mode 1 (race type 0) or mode 2 (race type 3).
// Modes 1 and 2: start chain 1 and poll it; then create the race
// controller, set it up and step it until it reports the race over; then
// delete it, run the chain's release routine and request mode 0. Mode 3
// does nothing.
//
// Chain 1 loads the set-up's car packages as load set 7, then the effects'
// package as load set 11, and leaves a release routine for both.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"
#include "rex/ppc/function_table.h"

namespace game {

// Image data: each mode's script entry table and script.
inline constexpr uint32_t kFlowScriptRoom = 0x100;
inline constexpr uint32_t FlowEntryTableAddress(int32_t mode) { return kGameFlowImageData + kFlowScriptRoom * uint32_t(mode); }
inline constexpr uint32_t FlowScriptAddress(int32_t mode) { return FlowEntryTableAddress(mode) + 0x80; }
inline constexpr uint32_t kGameFlowImageDataEnd = kGameFlowImageData + 4 * kFlowScriptRoom;

// Handlers of the stand-in modes (phase or command numbers).
inline constexpr int32_t kFrontEndRaceRequestPhase = 1;
inline constexpr int32_t kRaceLoadPhase = 1;
inline constexpr int32_t kRaceLoadPollCommand = 2;
inline constexpr int32_t kRaceRunPhase = 3;
inline constexpr int32_t kRaceStepCommand = 4;
inline constexpr int32_t kRaceReturnPhase = 5;
// The event a race mode's handlers post when their step is done.
inline constexpr int32_t kFlowEventStepDone = 3;

// Mode fields after the handler tables: the front end's position in its
// event list, the race modes' race controller.
inline constexpr uint32_t kFrontEndEventIndexOffset = 144 + 4 * 84;
inline constexpr uint32_t kRaceModeControllerOffset = 144 + 4 * 55;
// The front end's word: 1 once its packages have been loaded (chain 0).
inline constexpr uint32_t kFrontEndLoadedOffset = kFrontEndEventIndexOffset + 4;

// The load sets and arenas of chain 1.
inline constexpr int32_t kRaceCarLoadSet = 7;
inline constexpr int32_t kRaceEffectsLoadSet = 11;
inline constexpr int32_t kRaceCarArena = 3;
inline constexpr int32_t kRaceEffectsArena = 4;

// The events the front end offers in turn.
struct FrontEndEvent {
  int32_t key;
  int32_t raceType;
};
inline constexpr FrontEndEvent kFrontEndEvents[] = {{1, 0}, {2, 3}};
// The car of the players' entries (a key of the car table).
inline constexpr int32_t kFrontEndCarKey = 100;

// The mode objects' static initialisers (positions 63 to 66).
void ConstructFrontEndFlow();
void ConstructRaceFlowA();
void ConstructRaceFlowB();
void ConstructRaceFlowC();
// Builds mode object `mode` (0 to 3) as its initialiser does.
void ConstructStandInFlowMode(int32_t mode);

// Handlers.
uint32_t FrontEndRequestRace(uint32_t mode, int32_t phase);
uint32_t RaceStartLoad(uint32_t mode, int32_t phase);
uint32_t RacePollLoad(uint32_t mode, int32_t phase);
uint32_t RaceCreate(uint32_t mode, int32_t phase);
uint32_t RaceStep(uint32_t mode, int32_t phase);
uint32_t RaceReturn(uint32_t mode, int32_t phase);
uint32_t EmptyFlowHandler(uint32_t mode, int32_t phase);
// The race modes' exit: a race still held is deleted and its loads released.
uint32_t ExitRaceFlow(uint32_t mode);

// Chain 1's tasks and its release routine.
uint32_t RaceChainHead();
void RaceTaskLoadCars(uint32_t object);
void RaceTaskLoadEffects(uint32_t object);
void RaceTaskFinish(uint32_t object);
void ReleaseRaceLoads(uint32_t object);

// The scripts (image data) and the class tables (routine tables).
void WriteFlowScriptImageData();
void WriteFlowStandInTables();
void RegisterFlowStandInRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
