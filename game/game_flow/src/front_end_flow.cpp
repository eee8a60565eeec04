/*
 * Sets up the flow mode that runs the menus and steps it once a frame. ConstructFrontEndFlow fills
 * the object with its class table, entry table, script and handler routines; EnterFrontEndFlow
 * later puts it back at phase 0. UpdateFrontEndFlow runs the event step first and then picks the
 * activities to step from the phase as it stands afterwards, with the online manager stepped
 * before and after that work. The class table has to be both written to guest memory and
 * registered with the function table builder.
 */
#include "game/game_flow/front_end_flow.h"

#include "game/front_end/screen_object.h"

#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/front_end_handlers.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/race_flow_a.h"
#include "game/game_flow/scripted_driver.h"
#include "game/online_manager/online_manager.h"
#include "game/save_data/storage_task.h"
#include "game/support/class_table.h"
#include "game/system_services/system_services.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// The first two are indexes into the manager's virtual table, while the third is a byte offset
// into the manager object.
constexpr uint32_t kOnlineManagerStepIn = 3;
constexpr uint32_t kOnlineManagerStepOut = 16;
constexpr uint32_t kOnlineManagerSession = 20;
constexpr uint32_t kScreenResultWord = 260;
constexpr uint32_t kScreenFinishByte = 248;

// The position is the meaning: WriteFrontEndFlowTables writes these to guest memory in this order,
// so moving an entry changes which routine a slot reaches.
constexpr ClassSlot kFrontEndFlowSlots[kFlowModeSlotCount] = {
    MakeClassSlot<&EnterFrontEndFlow>(), MakeClassSlot<&UpdateFrontEndFlow>(), MakeClassSlot<&ExitFlowMode>(),
    MakeClassSlot<&RunFlowCommand>(), MakeClassSlot<&DispatchFlowPhaseHandler>()};
// These are registered so that they have guest addresses, but they are not part of the table
// written to memory.
constexpr ClassSlot kFrontEndFlowRoutines[] = {MakeClassSlot<&ConstructFrontEndFlow>(), MakeClassSlot<&EmptyFrontEndRoutine>(),
                                           MakeClassSlot<&ReadScreenResultWord>(), MakeClassSlot<&SetScreenFinishByte>(),
                                           MakeClassSlot<&GetFrontEndStorageResult>()};

// Folds two tests into one value: a manager whose word 96 is zero counts as no manager. The
// address is tested first, so OnlineManagerGet96 is not called on 0.
uint32_t FrontEndOnlineManager() {
  const uint32_t manager = GameStateRecord().onlineManager;
  return manager != 0 && OnlineManagerGet96(manager) != 0 ? manager : 0;
}

// Which activities a phase steps (in the order front-end activity, loading
// activity, screen-set object, message activity; phase 4 steps the screen
// set before the loading activity).
struct FrontEndActivities {
  bool frontEnd, loading, screenSet, message;
};
// Phase 12 has no case and lies outside 15 to 29, so it steps the front-end, screen-set and
// message activities; phase 20 steps loading and message. Phase 4 has the flags of phase 0, as its
// different order is handled by UpdateFrontEndFlow.
FrontEndActivities FrontEndPhaseActivities(int32_t phase) {
  switch (phase) {
    case 0: case 2: return {false, true, true, false};
    case 1: return {true, false, true, false};
    case 3: return {false, false, true, false};
    case 4: return {false, true, true, false};
    case 7: case 8: case 9: return {false, true, false, true};
    default: break;
  }
  if (phase >= 15 && phase <= 29) return {false, true, false, true};
  // 5, 6, 10 to 14, 30 and above and negative phases.
  return {true, false, true, true};
}

}  // namespace

bool FrontEndPhaseShowsMenu() {
  const int32_t phase = GuestRef<FlowModeObject>(FrontEndFlowObjectAddress())->phase;
  return phase == 12 || phase == 30;
}

uint32_t FrontEndFlowObjectAddress() { return FlowModeObjectAddress(0); }

// Holds a guest routine address or 0. The static makes the first call allocate the word and later
// calls return the same address.
uint32_t FrontEndMenuPlayerHook() {
  static const uint32_t word = rex::memory::AllocateGuestData(4);
  return word;
}

// This reserves four bytes a slot and writes no routines; WriteFrontEndFlowTables fills them in.
uint32_t FrontEndFlowClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kFlowModeSlotCount);
  return table;
}

uint32_t FrontEndSelectionRecordAddress() {
  static const uint32_t record = rex::memory::AllocateGuestData(sizeof(FrontEndSelectionRecord));
  return record;
}

uint32_t FrontEndStorageTaskRecord() { return StorageTaskObject(); }

void ConstructFrontEndFlow() {
  const uint32_t object = FrontEndFlowObjectAddress();
  auto m = GuestRef<FrontEndFlowObject>(object);
  m->head.classTable = FrontEndFlowClassTable();
  m->head.entryTable = FlowEntryTableAddress(0);
  m->head.script = FlowScriptAddress(0);
  m->head.readIndex = 0;
  m->head.writeIndex = 0;
  for (int32_t n = 0; n < kFrontEndFlowHandlers; ++n) m->handlers[n] = FrontEndHandlerRoutine(n);
  // The player's own pad drives the menus unless the play is scripted.
  if (ScriptedPlay()) {
    InstallStandInMenuPlayer();
  } else {
    // Zero makes UpdateFrontEndFlow skip its player call.
    Store<uint32_t>(FrontEndMenuPlayerHook(), 0);
  }
}

// Starts the storage task as well as resetting the phase, so its result belongs to this entry into
// the menus. The phase stack is emptied too, which leaves no earlier phase to return to.
uint32_t EnterFrontEndFlow(uint32_t mode) {
  auto m = GuestRef<FlowModeObject>(mode);
  m->phaseChanged = 1;
  m->framesInPhase = 0;
  StartStorageTask(FrontEndStorageTaskRecord(), 0);
  m->phase = 0;
  m->framesInPhase = 0;
  m->stackCount = 0;
  return 0;
}

uint32_t UpdateFrontEndFlow(uint32_t mode) {
  LetGoScriptedDriverPads();
  if (const uint32_t player = Load<uint32_t>(FrontEndMenuPlayerHook()); player != 0) CallGuest(player);
  if (const uint32_t manager = FrontEndOnlineManager(); manager != 0) {
    CallGuest(VirtualRoutine(manager, kOnlineManagerStepIn), manager);
  }
  RunFlowEventStep(mode);
  // Read after the event step, so the activities match the phase that step leaves behind.
  const int32_t phase = GuestRef<FlowModeObject>(mode)->phase;
  const FrontEndActivities a = FrontEndPhaseActivities(phase);
  if (a.frontEnd) RunFrontEndActivity(FrontEndActivityObject());
  // The two screen-set lines exclude each other, so the activity runs once a frame: before loading
  // in phase 4, after it elsewhere.
  if (phase == 4) RunScreenSetActivity(ScreenSetObject());
  if (a.loading) RunActivityLifecycle(LoadingActivityObject());
  if (a.screenSet && phase != 4) RunScreenSetActivity(ScreenSetObject());
  if (a.message) RunMessageActivity(MessageActivityObject());
  const auto& system = *GuestRef<SystemServices>(kSystemServices);
  if (system.liveConnected == 0 && system.liveConnectionChanged == 1) {
    // Uses the plain manager address, so the session byte is cleared even when word 96 is zero.
    if (const uint32_t manager = GameStateRecord().onlineManager; manager != 0) {
      Store<uint8_t>(manager + kOnlineManagerSession, 0);
    }
  }
  // Looked up again because the work above may have changed the manager's state; the earlier
  // answer is not reused.
  if (const uint32_t manager = FrontEndOnlineManager(); manager != 0) {
    CallGuest(VirtualRoutine(manager, kOnlineManagerStepOut), manager);
  }
  return 0;
}

int32_t ReadScreenResultWord(uint32_t object) { return Load<int32_t>(object + kScreenResultWord); }

void SetScreenFinishByte(uint32_t object) { Store<uint8_t>(object + kScreenFinishByte, 1); }

int32_t GetFrontEndStorageResult() { return GetStorageTaskResult(FrontEndStorageTaskRecord()); }

// Fills the handler numbers that have no work of their own.
uint32_t EmptyFrontEndRoutine(uint32_t, int32_t) { return 0; }

void WriteFrontEndFlowTables() { WriteClassTable(FrontEndFlowClassTable(), kFrontEndFlowSlots); }

void RegisterFrontEndFlowRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kFrontEndFlowSlots);
  RegisterClassTable(builder, kFrontEndFlowRoutines);
  RegisterFrontEndHandlerRoutines(builder);
}

}  // namespace game
