// The game flow as the game run drives it: the flow root (FlowManager),
// which runs one of the four flow modes per update and switches between
// them, the GameStateObject with its screen tasks, and the flow's
// activities with their text packages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_mode.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/screen_tasks.h"
#include "rex/ppc/function_table.h"

namespace game {

// The flow root: a global record of the image's data.
struct FlowManager {
  be<uint32_t> classTable;
  be<int32_t> currentMode;
  be<int32_t> requestedMode;      // a different number switches at the end of the update
  uint8_t flag;                   // cleared at start
  uint8_t unused00D[3];
  be<uint32_t> currentModeObject;  // 0 after shut-down
  be<uint32_t> randomSeed;         // the race flows' seed; the manager never touches it
  be<uint32_t> frameCounter;       // updates counted while the game object's byte +16 is 0
};
static_assert(offsetof(FlowManager, requestedMode) == 8);
static_assert(offsetof(FlowManager, flag) == 12);
static_assert(offsetof(FlowManager, currentModeObject) == 16);
static_assert(offsetof(FlowManager, randomSeed) == 20);
static_assert(offsetof(FlowManager, frameCounter) == 24);
static_assert(sizeof(FlowManager) == 28);

// Slots of the FlowManager class table.
enum FlowManagerSlot : uint32_t {
  kFlowManagerStartSlot = 0,
  kFlowManagerUpdateSlot = 1,
  kFlowManagerShutdownSlot = 2,
  kFlowManagerSlotCount = 3,
};

// The game-state object's word +219408: the address of the current scene
// code text (0: none).
inline constexpr uint32_t kGameStateSceneCode = 219408;

// Guest addresses of the flow's global objects.
uint32_t FlowManagerObject();
uint32_t FlowManagerClassTable();

// The flow root's operations (reached through its class table): start
// (mode 0 current and entered), one update (the current mode's update, the
// frame count, then a requested switch: exit, then enter) and shut-down (the
// current mode exits).
uint32_t InitFlowManager(uint32_t manager);
uint32_t UpdateFlowManager(uint32_t manager);
void ReleaseFlowChild(uint32_t manager);
// Makes `mode` current and requested; its mode object, 0 above mode 3.
uint32_t SelectFlowMode(uint32_t manager, uint32_t mode);
// Switches when the requested mode differs from the current one. A request
// above mode 3 is refused (logged) and withdrawn.
void SwitchFlowModeIfRequested(uint32_t manager);
// Word +8 of any object = value (on the manager: the mode request).
void SetObjectWord8(uint32_t object, uint32_t value);
// Stores 0 into word +8 of the object.
void ClearObjectWord8(uint32_t object);

// Writes the flow's class tables (the FlowManager's, the modes', the
// activities') and the manager's class pointer.
void WriteGameFlowData();
void RegisterGameFlowRoutines(rex::FunctionTableBuilder& builder);

// The static initialisers of the four flow mode objects (positions 63 to
// 66): each runs its mode's constructor and registers the exit routine that
// stores the object's class table again.
void FrontEndFlowInitialiser();
void RaceFlowAInitialiser();
void RaceFlowBInitialiser();
void RaceFlowCInitialiser();
void FrontEndFlowExitRoutine();
void RaceFlowAExitRoutine();
void RaceFlowBExitRoutine();
void RaceFlowCExitRoutine();

}  // namespace game
