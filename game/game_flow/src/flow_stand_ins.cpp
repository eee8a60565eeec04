#include "game/game_flow/flow_stand_ins.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include <spdlog/spdlog.h>

#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_mode.h"
#include "game/game_flow/game_flow.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/screen_tasks.h"
#include "game/main_loop/startup_data.h"
#include "game/packages/package_objects.h"
#include "game/race/race_controller.h"
#include "game/race/race_records.h"
#include "game/race_modes/race_state.h"
#include "game/save_data/progress_block.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/stand_in.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr int32_t kFrontEndEventCount = int32_t(std::size(kFrontEndEvents));
constexpr uint32_t kRaceTypeTwoPlayers = 3;

// Scripts: per phase a section of labels (0xC0 + event) and commands.
struct ScriptSection {
  int32_t phase;
  std::vector<uint8_t> bytes;
};
const std::vector<ScriptSection>& ScriptOf(int32_t mode) {
  static const std::vector<ScriptSection> front_end = {
      {0, {0xC0, 0xF0, uint8_t(kFrontEndRaceRequestPhase)}},
  };
  static const std::vector<ScriptSection> race = {
      {0, {0xC0, 0xF0, uint8_t(kRaceLoadPhase)}},
      {kRaceLoadPhase, {0xC1, 0xF7, uint8_t(kRaceLoadPollCommand), 0xC3, 0xF0, uint8_t(kRaceRunPhase)}},
      {kRaceRunPhase, {0xC1, 0xF7, uint8_t(kRaceStepCommand), 0xC3, 0xF0, uint8_t(kRaceReturnPhase)}},
  };
  static const std::vector<ScriptSection> none;
  return mode == 0 ? front_end : mode == 1 || mode == 2 ? race : none;
}

// The race modes' class table: the shared operations with an exit of their
// own (the other modes use the shared table).
constexpr ClassSlot kRaceExitSlot = MakeClassSlot<&ExitRaceFlow>();

constexpr ClassSlot kHandlerSlots[] = {
    MakeClassSlot<&FrontEndRequestRace>(), MakeClassSlot<&RaceStartLoad>(), MakeClassSlot<&RacePollLoad>(),
    MakeClassSlot<&RaceCreate>(),          MakeClassSlot<&RaceStep>(),      MakeClassSlot<&RaceReturn>(),
    MakeClassSlot<&EmptyFlowHandler>()};
constexpr ClassSlot kTaskSlots[] = {MakeClassSlot<&RaceTaskLoadCars>(), MakeClassSlot<&RaceTaskLoadEffects>(),
                                    MakeClassSlot<&RaceTaskFinish>(), MakeClassSlot<&ReleaseRaceLoads>()};
constexpr ClassSlot kInitialiserSlots[] = {MakeClassSlot<&ConstructFrontEndFlow>(), MakeClassSlot<&ConstructRaceFlowA>(),
                                           MakeClassSlot<&ConstructRaceFlowB>(), MakeClassSlot<&ConstructRaceFlowC>()};

uint32_t RaceClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kFlowModeSlotCount);
  return table;
}

uint32_t ClassTableOf(int32_t mode) { return mode == 1 || mode == 2 ? RaceClassTable() : FlowModeBaseClassTable(); }

template <auto Fn> uint32_t Routine() { return rex::HostRoutineAddress<Fn>(); }

uint32_t Controller(uint32_t mode) { return Load<uint32_t>(mode + kRaceModeControllerOffset); }

// Deletes the race controller the mode holds.
void DeleteRace(uint32_t mode) {
  const uint32_t controller = Controller(mode);
  if (controller == 0) return;
  CallGuest<uint32_t>(VirtualRoutine(controller, kRaceControllerDeleteSlot), controller, 1u);
  Store<uint32_t>(mode + kRaceModeControllerOffset, 0);
  DestroyRaceState();
}

// Requests the package named at `name` when the directory has it.
void RequestIfNamed(uint32_t object, uint32_t name) {
  if (name != 0) RequestNamedPackage(object, name);
}

// Requests what the collected requests need as load set k's size, begins
// the set over `arena` from the given object indices and loads it.
void LoadAsSet(uint32_t object, int32_t set, int32_t arena, int32_t first_package, int32_t first_member) {
  GameStateObject& s = *GuestRef<GameStateObject>(object);
  CollectRequestedPackages();
  s.loadSetSizes[set] = PlanPackageLoads();
  LoadSet& k = s.loadSets[set];
  k.firstPackage = first_package;
  k.firstSingleMember = first_member;
  if (s.loadSetSizes[set] != 0) {
    BeginLoadSet(object, set, arena);
  } else {
    k.arena = arena;
  }
  LoadRequestedPackages(object, set);
}

StandInOnce g_race_note;

}  // namespace

void ConstructStandInFlowMode(int32_t mode) {
  const uint32_t object = FlowModeObjectAddress(mode);
  if (object == 0) return;
  FlowModeObject& m = *GuestRef<FlowModeObject>(object);
  m.classTable = ClassTableOf(mode);
  m.entryTable = FlowEntryTableAddress(mode);
  m.script = FlowScriptAddress(mode);
  m.readIndex = 0;
  m.writeIndex = 0;
  const uint32_t handlers = kFlowModeLimits[mode].handlers;
  for (uint32_t n = 0; n < handlers; ++n) {
    Store<uint32_t>(object + kFlowHandlerTableOffset + 4 * n, Routine<&EmptyFlowHandler>());
  }
  auto set_handler = [object](int32_t n, uint32_t routine) {
    Store<uint32_t>(object + kFlowHandlerTableOffset + 4 * uint32_t(n), routine);
  };
  if (mode == 0) {
    set_handler(kFrontEndRaceRequestPhase, Routine<&FrontEndRequestRace>());
    Store<int32_t>(object + kFrontEndEventIndexOffset, 0);
    Store<uint32_t>(object + kFrontEndLoadedOffset, 0);
  } else if (mode == 1 || mode == 2) {
    set_handler(kRaceLoadPhase, Routine<&RaceStartLoad>());
    set_handler(kRaceLoadPollCommand, Routine<&RacePollLoad>());
    set_handler(kRaceRunPhase, Routine<&RaceCreate>());
    set_handler(kRaceStepCommand, Routine<&RaceStep>());
    set_handler(kRaceReturnPhase, Routine<&RaceReturn>());
    Store<uint32_t>(object + kRaceModeControllerOffset, 0);
  }
}

void ConstructFrontEndFlow() { ConstructStandInFlowMode(0); }
void ConstructRaceFlowA() { ConstructStandInFlowMode(1); }
void ConstructRaceFlowB() { ConstructStandInFlowMode(2); }
void ConstructRaceFlowC() { ConstructStandInFlowMode(3); }

uint32_t FrontEndRequestRace(uint32_t mode, int32_t) {
  // The front end's packages load once, at the first visit, as an accepted
  // invitation loads them; they go again before each race.
  if (Load<uint32_t>(mode + kFrontEndLoadedOffset) == 0) {
    Store<uint32_t>(mode + kFrontEndLoadedOffset, 1);
    GameStateObject& state = *GuestRef<GameStateObject>(kGameStateObjectAddress);
    state.chainSelector = 0;
    state.screenKey = FlowNameAddress(kInvitationKeyName);
    StartScreenTasks(kGameStateObjectAddress, 0);
  }
  RunScreenReleaseRoutine(kGameStateObjectAddress);
  const int32_t index = Load<int32_t>(mode + kFrontEndEventIndexOffset);
  const FrontEndEvent event = kFrontEndEvents[index >= 0 && index < kFrontEndEventCount ? index : 0];
  Store<int32_t>(mode + kFrontEndEventIndexOffset, (index + 1) % kFrontEndEventCount);

  // The event record first (it names the course), then the course record
  // and the players' cars for the race kind.
  RaceSetup& setup = *GuestRef<RaceSetup>(kGameStateRaceSetupAddress);
  setup.event.eventKey = event.key;
  setup.event.raceKind = 0;
  for (auto& player : setup.players) player.words[kEntryCarKey / 4] = uint32_t(kFrontEndCarKey);
  SetupRaceEntriesFromRecords(kGameStateRaceSetupAddress);
  setup.course.courseKey = setup.event.courseNumber;
  setup.event.raceKind = uint32_t(event.raceType);
  SetupRaceEntriesFromRecords(kGameStateRaceSetupAddress);
  Store<int32_t>(kProgressBlock + kProgressRaceTypeOffset, event.raceType);
  LogStandInCall("Front end", "event {}: race type {}", event.key, event.raceType);
  SetObjectWord8(FlowManagerObject(), uint32_t(event.raceType) == kRaceTypeTwoPlayers ? 2 : 1);
  return 0;
}

uint32_t RaceStartLoad(uint32_t, int32_t) {
  GuestRef<GameStateObject>(kGameStateObjectAddress)->chainSelector = kRaceChain;
  StartScreenTasks(kGameStateObjectAddress, 1);
  return 0;
}

uint32_t RacePollLoad(uint32_t mode, int32_t) {
  if (ScreenTasksBusy(kGameStateObjectAddress) == 0) PostFlowEvent(mode, kFlowEventStepDone);
  return 0;
}

uint32_t RaceCreate(uint32_t mode, int32_t) {
  g_race_note.Log("Race flow", "the in-race menu is not created; only the race state and the race controller");
  CreateRaceState();
  const uint32_t kind = GuestRef<RaceSetup>(kGameStateRaceSetupAddress)->event.raceKind;
  const uint32_t controller = CreateRaceController(kind);
  Store<uint32_t>(mode + kRaceModeControllerOffset, controller);
  if (controller == 0) {
    if (auto* log = CoreLogger()) log->error("[flow] no race controller for race kind {}; the race is over", kind);
    return 0;
  }
  CallGuest(VirtualRoutine(controller, kRaceControllerSetupSlot), controller, kGameStateRaceSetupAddress);
  return 0;
}

uint32_t RaceStep(uint32_t mode, int32_t) {
  const uint32_t controller = Controller(mode);
  const bool over = controller == 0 ||
                    CallGuest<int32_t>(VirtualRoutine(controller, kRaceControllerUpdateSlot), controller) != 0;
  if (!over) return 0;
  DeleteRace(mode);
  PostFlowEvent(mode, kFlowEventStepDone);
  return 0;
}

uint32_t RaceReturn(uint32_t, int32_t) {
  RunScreenReleaseRoutine(kGameStateObjectAddress);
  SetObjectWord8(FlowManagerObject(), 0);
  return 0;
}

uint32_t EmptyFlowHandler(uint32_t, int32_t) { return 0; }

uint32_t ExitRaceFlow(uint32_t mode) {
  if (Controller(mode) != 0) {
    DeleteRace(mode);
    RunScreenReleaseRoutine(kGameStateObjectAddress);
  }
  return 0;
}

uint32_t RaceChainHead() { return Routine<&RaceTaskLoadCars>(); }

void RaceTaskLoadCars(uint32_t object) {
  GameStateObject& s = *GuestRef<GameStateObject>(object);
  // The sets and arenas this chain is about to reuse.
  ReleaseLoadSet(object, kRaceEffectsLoadSet);
  ReleaseLoadSet(object, kRaceCarLoadSet);
  ReleaseLoadArena(GameLoadArenaAddress(object, kRaceEffectsArena), 0);
  ReleaseLoadArena(GameLoadArenaAddress(object, kRaceCarArena), 0);
  ClearPackageRequests();
  const RaceSetup& setup = s.raceSetup;
  const uint32_t kind = setup.event.raceKind;
  const int32_t players = kind == 3 || (kind == 2 && s.twoPlayer != 0) ? 2 : 1;
  for (int32_t p = 0; p < players; ++p) {
    RequestIfNamed(object, setup.players[p].words[kEntryPackageName / 4]);
    RequestIfNamed(object, setup.players[p].words[kEntrySecondPackageName / 4]);
  }
  LoadAsSet(object, kRaceCarLoadSet, kRaceCarArena, 0, 0);
  s.currentScreenTask = Routine<&RaceTaskLoadEffects>();
}

void RaceTaskLoadEffects(uint32_t object) {
  GameStateObject& s = *GuestRef<GameStateObject>(object);
  ClearPackageRequests();
  RequestNamedPackage(object, StartupNameAddress(kEffectPackage));
  const LoadSet& cars = s.loadSets[kRaceCarLoadSet];
  LoadAsSet(object, kRaceEffectsLoadSet, kRaceEffectsArena, cars.packageEnd, cars.singleMemberEnd);
  s.currentScreenTask = Routine<&RaceTaskFinish>();
}

void RaceTaskFinish(uint32_t object) {
  GameStateObject& s = *GuestRef<GameStateObject>(object);
  s.currentScreenTask = 0;
  s.releaseRoutine = Routine<&ReleaseRaceLoads>();
}

void ReleaseRaceLoads(uint32_t object) {
  ReleaseLoadSet(object, kRaceEffectsLoadSet);
  ReleaseLoadSet(object, kRaceCarLoadSet);
  ReleaseLoadArena(GameLoadArenaAddress(object, kRaceEffectsArena), 0);
  ReleaseLoadArena(GameLoadArenaAddress(object, kRaceCarArena), 0);
  GuestRef<GameStateObject>(object)->releaseRoutine = 0;
}

void WriteFlowScriptImageData() {
  for (int32_t mode = 0; mode < kFlowModeCount; ++mode) {
    const uint32_t entries = FlowEntryTableAddress(mode);
    const uint32_t script = FlowScriptAddress(mode);
    std::memset(GuestToHost(entries), 0, kFlowScriptRoom);
    uint32_t offset = 0;
    for (const ScriptSection& section : ScriptOf(mode)) {
      std::memcpy(GuestToHost(script + offset), section.bytes.data(), section.bytes.size());
      Store<uint16_t>(entries + 4 * uint32_t(section.phase), uint16_t(offset));
      offset += uint32_t(section.bytes.size());
      Store<uint16_t>(entries + 4 * uint32_t(section.phase) + 2, uint16_t(offset));
    }
  }
}

void WriteFlowStandInTables() {
  const uint32_t base = FlowModeBaseClassTable();
  for (uint32_t slot = 0; slot < kFlowModeSlotCount; ++slot) {
    Store<uint32_t>(RaceClassTable() + 4 * slot, Load<uint32_t>(base + 4 * slot));
  }
  Store<uint32_t>(RaceClassTable() + 4 * kFlowModeExitSlot, kRaceExitSlot.address());
}

void RegisterFlowStandInRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, {&kRaceExitSlot, 1});
  RegisterClassTable(builder, kHandlerSlots);
  RegisterClassTable(builder, kTaskSlots);
  RegisterClassTable(builder, kInitialiserSlots);
}

}  // namespace game
