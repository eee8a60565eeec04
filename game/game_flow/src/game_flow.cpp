/*
 * Runs one flow mode at a time through a manager object in guest memory, calling the mode's enter,
 * update and exit routines through its class table. A mode change is a request: something writes
 * requestedMode, and the next manager update carries it out after the running mode has had its
 * turn. WriteGameFlowData puts the class tables into guest memory and RegisterGameFlowRoutines
 * registers the routines with the function table builder. The initialisers at the end construct
 * the four mode objects and register an exit routine for each.
 */
#include "game/game_flow/game_flow.h"

#include <spdlog/spdlog.h>

#include "console/crt.h"

#include "game/game_flow/flow_screens.h"
#include "game/game_flow/load_chains.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/front_end_flow.h"
#include "game/game_flow/race_flow_a.h"
#include "game/game_flow/race_flow_b.h"
#include "game/game_flow/race_flow_c.h"
#include "game/game_flow/showcase_scene.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/support/class_table.h"
#include "game/support/guest.h"
#include "game/support/log.h"
#include "game/support/stand_in.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// The flow's global objects, each in a room of its own.
enum FlowObject : uint32_t {
  kFlowManagerRoom,
  kFlowManagerTable,
  kFlowObjectCount,
};
// Bytes per room. The manager must fit in 32 bytes, because its class table starts right behind
// it.
constexpr uint32_t kFlowObjectRoom = 32;

// The block is allocated on the first call and kept, so the addresses stay the same from then on.
// With two rooms it is 64 bytes: the manager at block + 0, the table at block + 32.
uint32_t FlowObjectAddress(FlowObject which) {
  static const uint32_t block = rex::memory::AllocateGuestData(kFlowObjectRoom * kFlowObjectCount);
  return block + kFlowObjectRoom * which;
}

FlowManager& FlowManagerAt(uint32_t manager) { return *GuestRef<FlowManager>(manager); }

// The order sets the slot numbers: 0 initialises, 1 updates, 2 releases. The same array is both
// written to guest memory and registered, which keeps the two in step.
constexpr ClassSlot kFlowManagerSlots[kFlowManagerSlotCount] = {
    MakeClassSlot<&InitFlowManager>(), MakeClassSlot<&UpdateFlowManager>(), MakeClassSlot<&ReleaseFlowChild>()};

}  // namespace

uint32_t FlowManagerObject() { return FlowObjectAddress(kFlowManagerRoom); }
uint32_t FlowManagerClassTable() { return FlowObjectAddress(kFlowManagerTable); }

uint32_t InitFlowManager(uint32_t manager) {
  FlowManager& m = FlowManagerAt(manager);
  m.frameCounter = 0;
  m.flag = 0;
  Store<uint32_t>(ScreenSetObject() + kScreenSetSelectorOffset, 0);
  // Equal values mean that no switch is pending, so the first update stays in mode 0 unless a
  // request arrives.
  m.requestedMode = 0;
  m.currentMode = 0;
  const uint32_t front_end = FlowModeObjectAddress(0);
  m.currentModeObject = front_end;
  if (auto* log = CoreLogger()) log->info("[flow] start: mode 0");
  return CallGuest<uint32_t>(VirtualRoutine(front_end, kFlowModeEnterSlot), front_end);
}

uint32_t UpdateFlowManager(uint32_t manager) {
  // After shut-down there is no mode to update.
  const uint32_t mode = FlowManagerAt(manager).currentModeObject;
  if (mode != 0) CallGuest<uint32_t>(VirtualRoutine(mode, kFlowModeUpdateSlot), mode);
  const uint32_t game = Load<uint32_t>(kGameObjectPointer);
  // The counter stands still while pauseFlagB is set, but the mode is still updated and switches
  // still happen. With no game object it counts on.
  if (game == 0 || GuestRef<GameObject>(game)->pauseFlagB == 0) {
    FlowManagerAt(manager).frameCounter = FlowManagerAt(manager).frameCounter + 1;
  }
  // Comes last so that a mode which requests a change in its own update has returned before its
  // exit routine runs.
  SwitchFlowModeIfRequested(manager);
  return 0;
}

// Leaves the current mode without entering another. Clearing the pointer makes a second call do
// nothing and stops further mode updates.
void ReleaseFlowChild(uint32_t manager) {
  FlowManager& m = FlowManagerAt(manager);
  const uint32_t mode = m.currentModeObject;
  if (mode == 0) return;
  CallGuest<uint32_t>(VirtualRoutine(mode, kFlowModeExitSlot), mode);
  m.currentModeObject = 0;
}

// Marks the mode as both requested and current and returns its object, or 0 when out of range. It
// leaves currentModeObject to the caller and runs no enter or exit routine.
uint32_t SelectFlowMode(uint32_t manager, uint32_t mode) {
  FlowManager& m = FlowManagerAt(manager);
  m.requestedMode = int32_t(mode);
  m.currentMode = int32_t(mode);
  return mode < uint32_t(kFlowModeCount) ? FlowModeObjectAddress(int32_t(mode)) : 0;
}

void SwitchFlowModeIfRequested(uint32_t manager) {
  FlowManager& m = FlowManagerAt(manager);
  const int32_t current = m.currentMode;
  const int32_t requested = m.requestedMode;
  if (requested == current) return;
  // The unsigned comparison also catches negative numbers: -1 becomes 0xFFFFFFFF.
  if (uint32_t(requested) >= uint32_t(kFlowModeCount)) {
    // Switching would leave no mode to run.
    if (auto* log = CoreLogger()) log->warn("[flow] mode {} requested: there is no such mode; mode {} stays", requested, current);
    // Dropping the request keeps the warning from repeating on every update.
    m.requestedMode = current;
    return;
  }
  const uint32_t old_mode = m.currentModeObject;
  // The old mode exits while currentMode still holds its number. A request it writes here is lost,
  // since SelectFlowMode then overwrites both fields with the number read earlier.
  if (old_mode != 0) CallGuest<uint32_t>(VirtualRoutine(old_mode, kFlowModeExitSlot), old_mode);
  const uint32_t new_mode = SelectFlowMode(manager, uint32_t(requested));
  m.currentModeObject = new_mode;
  if (auto* log = CoreLogger()) log->info("[flow] mode {} -> {}", current, requested);
  // Entered last, when the manager already describes the new mode. A different mode requested from
  // inside this call waits for the next update.
  CallGuest<uint32_t>(VirtualRoutine(new_mode, kFlowModeEnterSlot), new_mode);
}

// The 8 is a byte offset, so this is the third 32-bit word of the object.
void SetObjectWord8(uint32_t object, uint32_t value) { Store<uint32_t>(object + 8, value); }
void ClearObjectWord8(uint32_t object) { Store<uint32_t>(object + 8, 0); }

void WriteGameFlowData() {
  WriteClassTable(FlowManagerClassTable(), kFlowManagerSlots);
  // The object's first word holds its class table address, which is where virtual calls start.
  Store<uint32_t>(FlowManagerObject(), FlowManagerClassTable());
  WriteFlowModeBaseClassTable();
  WriteFrontEndFlowTables();
  WriteRaceFlowTables();
  WriteRaceFlowBTables();
  WriteRaceFlowCTables();
  WriteFlowActivityClassTables();
  WriteFlowScreenClassTables();
  WriteShowcaseClassTables();
}

void RegisterGameFlowRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kFlowManagerSlots);
  RegisterFlowModeRoutines(builder);
  RegisterGameStateRoutines(builder);
  RegisterFlowStandInRoutines(builder);
  RegisterFrontEndFlowRoutines(builder);
  RegisterRaceFlowRoutines(builder);
  RegisterRaceFlowBRoutines(builder);
  RegisterRaceFlowCRoutines(builder);
  RegisterFlowActivityRoutines(builder);
  RegisterFlowScreenRoutines(builder);
  RegisterLoadChainRoutines(builder);
  RegisterShowcaseRoutines(builder);
}

namespace {

// Points a mode object back at the given class table; nothing else in the object changes.
void RestoreFlowModeClass(int32_t mode, uint32_t class_table) {
  GuestRef<FlowModeObject>(FlowModeObjectAddress(mode))->classTable = class_table;
}

}  // namespace

void FrontEndFlowInitialiser() {
  ConstructFrontEndFlow();
  console::atexit(rex::HostRoutineAddress<&FrontEndFlowExitRoutine>());
}
void RaceFlowAInitialiser() {
  ConstructRaceFlowA();
  console::atexit(rex::HostRoutineAddress<&RaceFlowAExitRoutine>());
}
void RaceFlowBInitialiser() {
  ConstructRaceFlowB();
  console::atexit(rex::HostRoutineAddress<&RaceFlowBExitRoutine>());
}
void RaceFlowCInitialiser() {
  ConstructRaceFlowC();
  console::atexit(rex::HostRoutineAddress<&RaceFlowCExitRoutine>());
}
// The numbers 0 to 3 here must match the mode numbers that FlowModeObjectAddress takes.
void FrontEndFlowExitRoutine() { RestoreFlowModeClass(0, FrontEndFlowClassTable()); }
void RaceFlowAExitRoutine() { RestoreFlowModeClass(1, RaceFlowAClassTable()); }
void RaceFlowBExitRoutine() { RestoreFlowModeClass(2, RaceFlowBClassTable()); }
void RaceFlowCExitRoutine() { RestoreFlowModeClass(3, RaceFlowCClassTable()); }

}  // namespace game
