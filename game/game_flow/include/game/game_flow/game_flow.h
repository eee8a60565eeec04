// The game flow as the game run drives it: the flow root (FlowManager), the
// GameStateObject with its screen tasks, and the flow's region and text
// tables.
//
// This build has no flow modes, screens or text tables yet: the flow root
// runs no mode, the game-state object's start-up only opens the package
// archives, and the other start-up and shut-down calls are logged and keep
// nothing.
#pragma once

#include <cstdint>

#include "game/game_flow/game_state.h"
#include "rex/ppc/function_table.h"

namespace game {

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
uint32_t RegionTextObject();     // start-up step 16
uint32_t RegionTextTable();      // step 17
uint32_t FlowRecord();           // step 18
uint32_t FlowTextTable();        // step 19

// The flow root's operations (reached through its class table).
void StartFlowManager(uint32_t manager);
void UpdateFlowManager(uint32_t manager);
void ShutdownFlowManager(uint32_t manager);

// Opens the package archives (OpenArchiveFiles).
void InitGameStateObject(uint32_t object);
void RunScreenTasks(uint32_t object);
void ShutdownScreenTasks(uint32_t object);

void InitRegionSettings(uint32_t object);
void LoadRegionTextTable(uint32_t object);
void ClearFlowRecord(uint32_t record);
void LoadFlowTextTable(uint32_t object);
void UnloadFlowTextTablesA(uint32_t object);
void UnloadFlowTextTablesB(uint32_t object);
void UnloadFlowTextTablesC(uint32_t object);

// Requests the package named by the text at `name` (RequestPackage) when
// `name` is not 0; `object` is not read.
void LookupFlowTextEntry(uint32_t object, uint32_t name);

// Writes the FlowManager class table and the object's class pointer.
void WriteGameFlowData();
void RegisterGameFlowRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
