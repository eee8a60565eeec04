#include "game/game_flow/game_flow.h"

#include "game/front_end/screen_text.h"
#include "game/packages/package_directory.h"
#include "game/packages/package_globals.h"
#include "game/packages/package_loader.h"
#include "game/packages/package_objects.h"
#include "game/support/class_table.h"
#include "game/support/guest.h"
#include "game/support/stand_in.h"
#include "game/system_services/system_services.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// The objects of the flow, 16 bytes each (their layouts come with the flow).
enum FlowObject : uint32_t {
  kFlowManager,
  kFlowManagerTable,
  kRegionText,
  kRegionTextTable,
  kFlowRecord,
  kFlowTextTable,
  kFlowObjectCount,
};
constexpr uint32_t kFlowObjectSize = 16;

uint32_t FlowObjectAddress(FlowObject which) {
  static const uint32_t block = rex::memory::AllocateGuestData(kFlowObjectSize * kFlowObjectCount);
  return block + kFlowObjectSize * which;
}

constexpr ClassSlot kFlowManagerSlots[kFlowManagerSlotCount] = {
    MakeClassSlot<&StartFlowManager>(), MakeClassSlot<&UpdateFlowManager>(), MakeClassSlot<&ShutdownFlowManager>()};

}  // namespace

uint32_t FlowManagerObject() { return FlowObjectAddress(kFlowManager); }
uint32_t FlowManagerClassTable() { return FlowObjectAddress(kFlowManagerTable); }
uint32_t RegionTextObject() { return FlowObjectAddress(kRegionText); }
uint32_t RegionTextTable() { return FlowObjectAddress(kRegionTextTable); }
uint32_t FlowRecord() { return FlowObjectAddress(kFlowRecord); }
uint32_t FlowTextTable() { return FlowObjectAddress(kFlowTextTable); }

void LookupFlowTextEntry(uint32_t, uint32_t name) {
  if (name != 0) RequestPackage(name);
}

void StartFlowManager(uint32_t) { LogStandInCall("Flow root", "start"); }
void UpdateFlowManager(uint32_t) {}
void ShutdownFlowManager(uint32_t) { LogStandInCall("Flow root", "shut down"); }

void InitGameStateObject(uint32_t) {
  LogStandInCall("Game-state object",
                 "start: only the package archives are opened and the system notifications set up");
  OpenArchiveFiles();
  InitSystemNotifications(kSystemServices);
}
// Of the screen tasks, only the per-update work others rely on: the system
// notifications are pumped and the package loader takes its step.
void RunScreenTasks(uint32_t) {
  PumpSystemNotifications(kSystemServices);
  UpdatePackageLoader(kPackageLoaderAddress);
}
void ShutdownScreenTasks(uint32_t) {
  LogStandInCall("Game-state object",
                 "stop the screen tasks: only the notification position is reset and the archives closed");
  InitSystemNotifications(kSystemServices);
  CloseArchiveFiles();
}

// Of the region set-up, only the screen text: the font and its face
// textures, from a font package of their own.
void InitRegionSettings(uint32_t) {
  LogStandInCall("Flow tables", "region settings: only the screen text, from the font package");
  LoadScreenTextPackage();
}
void LoadRegionTextTable(uint32_t) { LogStandInCall("Flow tables", "load the region text table"); }
void ClearFlowRecord(uint32_t) { LogStandInCall("Flow tables", "clear the flow record"); }
void LoadFlowTextTable(uint32_t) { LogStandInCall("Flow tables", "load the flow text table"); }
void UnloadFlowTextTablesA(uint32_t) {
  LogStandInCall("Flow tables", "unload the region tables: only the font package is released");
  ReleaseScreenTextPackage();
}
void UnloadFlowTextTablesB(uint32_t) { LogStandInCall("Flow tables", "unload the flow text table"); }
void UnloadFlowTextTablesC(uint32_t) { LogStandInCall("Flow tables", "unload the region text table"); }

void WriteGameFlowData() {
  WriteClassTable(FlowManagerClassTable(), kFlowManagerSlots);
  Store<uint32_t>(FlowManagerObject(), FlowManagerClassTable());
}

void RegisterGameFlowRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kFlowManagerSlots);
}

}  // namespace game
