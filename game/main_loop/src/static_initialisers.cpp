/*
 * Builds the guest table of static initialisers that the console start-up is given, and makes the
 * routines behind it callable. A position in the table belongs to a module lock, to another global
 * object, or to nothing, in which case its slot holds 0. Lock routines are generated from
 * templates, one pair for each lock, while the other objects are listed by hand with their
 * positions. WriteObjectInitialiserTable has to fill the table before the start-up walks it, and
 * the routines it names must be registered as well. The counting functions read the finished table
 * back for the log.
 */
#include "game/main_loop/static_initialisers.h"

#include <array>
#include <utility>

#include "console/crt.h"
#include "game/audio_control/cue_slots.h"
#include "game/cameras/camera_globals.h"
#include "game/audio_control/race_audio_records.h"
#include "game/controllers/controller_record.h"
#include "game/course/course_data.h"
#include "game/course/course_tracker.h"
#include "game/front_end/menu_cues.h"
#include "game/graphics_state/graphics_state.h"
#include "game/main_loop/startup_data.h"
#include "game/packages/package_objects.h"
#include "game/particle_effects/effect_node_lists.h"
#include "game/race/entry_list.h"
#include "game/audio_control/sound_facade.h"
#include "game/audio_control/stream_manager.h"
#include "game/audio_control/stream_slots.h"
#include "game/audio_control/voice_lines.h"
#include "game/common/common.h"
#include "game/data_tables/data_registry.h"
#include "game/draw2d/font_system.h"
#include "game/front_end/settings_defaults.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/race_flow_b.h"
#include "game/game_flow/race_flow_c.h"
#include "game/game_flow/front_end_flow.h"
#include "game/game_flow/game_flow.h"
#include "game/game_flow/game_state.h"
#include "game/online/live_session.h"
#include "game/online/stats_view.h"
#include "game/online_manager/online_manager_object.h"
#include "game/online_screens/peer_records.h"
#include "game/race/race_records.h"
#include "game/race_modes/race_mode_c.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_queue/render_thread.h"
#include "game/render_queue/text_labels.h"
#include "game/save_data/online_transfer.h"
#include "game/save_data/progress_record.h"
#include "game/save_data/save_data.h"
#include "game/scene/texture_registry.h"
#include "game/scene_objects/scene_records.h"
#include "game/session_transport/session_transport.h"
#include "game/sound/stream_engine.h"
#include "game/support/class_table.h"
#include "game/support/guest.h"
#include "game/support/log.h"
#include "game/view_render/view_defaults.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// Collects the lock positions in ascending order at compile time. If positions 2, 5 and 6 were the
// locks, the result would be {2, 5, 6}, and the place of a position in this array is the index of
// its lock, its initialiser and its exit routine.
constexpr std::array<int, kModuleLockCount> LockPositions() {
  std::array<int, kModuleLockCount> positions{};
  std::size_t count = 0;
  for (int position = 1; position <= kStaticInitialiserCount; ++position) {
    // The bound on count keeps the write inside the array if there are more lock positions than
    // kModuleLockCount. The surplus is dropped here and is caught by the separate count below.
    if (IsModuleLockPosition(position) && count < positions.size()) positions[count++] = position;
  }
  return positions;
}
constexpr std::array<int, kModuleLockCount> kLockPositions = LockPositions();

// Counts without a limit, unlike LockPositions, so that a surplus of lock positions shows up as a
// different number.
constexpr int CountLockPositions() {
  int count = 0;
  for (int position = 1; position <= kStaticInitialiserCount; ++position) count += IsModuleLockPosition(position);
  return count;
}
// With too few lock positions the end of kLockPositions would hold zeros, and with too many some
// locks would have no index. Equality rules out both.
static_assert(CountLockPositions() == kModuleLockCount);
// Each position listed for the effect module has to be a lock position, because ModuleLockAt would
// give 0 for one that is not.
static_assert([] {
  for (int position : kEffectModuleLockPositions) {
    if (!IsModuleLockPosition(position)) return false;
  }
  return true;
}());
// The guest areas lie one after another: the initialiser table with 4 bytes a slot, the locks,
// then the main-loop packages. A larger table or lock count that would run into the next area
// stops the build.
static_assert(kObjectInitialiserTable + 4 * kObjectInitialiserSlots <= kModuleLocks);
static_assert(kModuleLocks + sizeof(ModuleLock) * kModuleLockCount <= kMainLoopPackages);

// The index of a lock position among the lock positions, or -1.
int LockIndex(int position) {
  // The positions are distinct, so at most one entry matches. With locks at 2, 5 and 6, position 5
  // gives 1 and position 3 gives -1.
  for (int i = 0; i < kModuleLockCount; ++i) {
    if (kLockPositions[i] == position) return i;
  }
  return -1;
}

// Locks are stored without gaps, in the order of their positions. If a lock took 32 bytes, index 3
// would lie 96 bytes after kModuleLocks.
constexpr uint32_t LockAddress(std::size_t index) { return kModuleLocks + uint32_t(sizeof(ModuleLock) * index); }

// ModuleLockExitRoutine: the lock's destructor is empty.
template <std::size_t Index> void ModuleLockExitRoutine() { NoOp(); }

// ModuleLockInitialiser: builds the lock, then registers its exit routine.
template <std::size_t Index> void ModuleLockInitialiser() {
  // The index is a template argument because an initialiser is called without arguments: each lock
  // needs a routine of its own that already knows its address.
  InitLock(LockAddress(Index));
  console::atexit(rex::HostRoutineAddress<&ModuleLockExitRoutine<Index>>());
}

template <std::size_t... I> constexpr std::array<ClassSlot, sizeof...(I)> InitialiserSlots(std::index_sequence<I...>) {
  return {MakeClassSlot<&ModuleLockInitialiser<I>>()...};
}
// Same order as InitialiserSlots, which lets one lock index select the matching pair from both
// arrays.
template <std::size_t... I> constexpr std::array<ClassSlot, sizeof...(I)> ExitSlots(std::index_sequence<I...>) {
  return {MakeClassSlot<&ModuleLockExitRoutine<I>>()...};
}
// The index sequence has kModuleLockCount entries, so a change of that count resizes both arrays
// and creates the routines they need.
constexpr auto kInitialiserSlots = InitialiserSlots(std::make_index_sequence<kModuleLockCount>());
constexpr auto kExitSlots = ExitSlots(std::make_index_sequence<kModuleLockCount>());

// EmptyExitRoutine: the destructor of an object that needs no construction
// is empty; EmptyExitInitialiser only registers it.
template <int Position> void EmptyExitRoutine() {}
template <int Position> void EmptyExitInitialiser() {
  // Position is not used in the body; it only gives each object a separate initialiser and exit
  // routine, and so separate addresses in the table.
  console::atexit(rex::HostRoutineAddress<&EmptyExitRoutine<Position>>());
}
// Puts all initialisers first and all exit routines after them. Three positions would give
// initialisers in elements 0 to 2 and exit routines in 3 to 5. The array is used for registration
// only, so nothing depends on finding a pair by index.
template <std::size_t... I> constexpr auto EmptyExitSlots(std::index_sequence<I...>) {
  return std::array<ClassSlot, 2 * sizeof...(I)>{MakeClassSlot<&EmptyExitInitialiser<kEmptyExitPositions[I]>>()...,
                                                 MakeClassSlot<&EmptyExitRoutine<kEmptyExitPositions[I]>>()...};
}
constexpr auto kEmptyExitSlots = EmptyExitSlots(std::make_index_sequence<std::size(kEmptyExitPositions)>());
template <std::size_t I> constexpr std::pair<int, uint32_t (*)()> EmptyExitEntry() {
  return {kEmptyExitPositions[I], &rex::HostRoutineAddress<&EmptyExitInitialiser<kEmptyExitPositions[I]>>};
}

// The frame-timing record's words (as the render thread's).
constexpr uint32_t kFrameTimingWords = 16;

// Fills the record with its defaults and registers no exit routine. If nothing has asked for the
// record yet, this call also allocates it.
void GameFrameTimingInitialiser() { FillRecordDefaults(GameFrameTimingRecord()); }

// The order matters: entry i belongs to kResidentPackagePositions[i] and to the routines
// instantiated with i. Reordering one list alone would attach a package to the position of
// another.
constexpr uint32_t kResidentPackages[] = {kRaceAudioPackageObject, kStreamPackageObject, kBankHeaderPackageObject,
                                          kEffectPackageObject};
// Compares the lengths only; a different order in the two lists would still compile.
static_assert(std::size(kResidentPackages) == std::size(kResidentPackagePositions));
// ShutdownGame also calls ReleasePackage for the stream, bank header and effect packages. It makes
// no such call for the race audio package, so for that one the release is left to this routine.
template <int Index> void ResidentPackageExitRoutine() { ReleasePackage(kResidentPackages[Index]); }
template <int Index> void ResidentPackageInitialiser() {
  // Nothing is built here, since the packages are opened later by InitGameSystems. The initialiser
  // only arranges for the release at exit.
  console::atexit(rex::HostRoutineAddress<&ResidentPackageExitRoutine<Index>>());
}
// Written out by hand, so a fifth resident package needs a new element here, another initialiser
// among the owned routines and another entry in the object list.
constexpr ClassSlot kResidentPackageExits[] = {
    MakeClassSlot<&ResidentPackageExitRoutine<0>>(), MakeClassSlot<&ResidentPackageExitRoutine<1>>(),
    MakeClassSlot<&ResidentPackageExitRoutine<2>>(), MakeClassSlot<&ResidentPackageExitRoutine<3>>()};

// Initialisers and exit routines of the owners' that no owner registers.
constexpr ClassSlot kOwnedRoutines[] = {
    MakeClassSlot<&ProgressBlockInitialiser>(),    MakeClassSlot<&ProgressBlockExitRoutine>(),
    MakeClassSlot<&RecordTimeArraysInitialiser>(), MakeClassSlot<&RecordTimeArraysExitRoutine>(),
    MakeClassSlot<&FrontEndFlowInitialiser>(),     MakeClassSlot<&FrontEndFlowExitRoutine>(),
    MakeClassSlot<&RaceFlowAInitialiser>(),        MakeClassSlot<&RaceFlowAExitRoutine>(),
    MakeClassSlot<&RaceFlowBInitialiser>(),        MakeClassSlot<&RaceFlowBExitRoutine>(),
    MakeClassSlot<&RaceFlowCInitialiser>(),        MakeClassSlot<&RaceFlowCExitRoutine>(),
    MakeClassSlot<&GameFrameTimingInitialiser>(),
    MakeClassSlot<&ResidentPackageInitialiser<0>>(), MakeClassSlot<&ResidentPackageInitialiser<1>>(),
    MakeClassSlot<&ResidentPackageInitialiser<2>>(), MakeClassSlot<&ResidentPackageInitialiser<3>>(),
    MakeClassSlot<&CarSoundSourcesInitialiser>(),  MakeClassSlot<&CarSoundSourcesExitRoutine>(),
    MakeClassSlot<&SoundSetTablesInitialiser>(),
    MakeClassSlot<&RaceEntryListInitialiser>(),    MakeClassSlot<&RaceEntryListExitRoutine>(),
    MakeClassSlot<&ControllerRecordsInitialiser>(), MakeClassSlot<&ControllerRecordsExitRoutine>(),
    MakeClassSlot<&InterfaceSoundVoiceAInitialiser>(), MakeClassSlot<&InterfaceSoundVoiceBInitialiser>(),
    MakeClassSlot<&InterfaceSoundVoiceExitRoutine>(),
    MakeClassSlot<&GraphicsStateNodeInitialiser>(), MakeClassSlot<&GraphicsListHeadInitialiser>(),
    MakeClassSlot<&GlobalStreamSlotInitialiser>(), MakeClassSlot<&GlobalStreamSlotExitRoutine>(),
    MakeClassSlot<&TextModuleWordsInitialiser>(), MakeClassSlot<&TextModuleWordsExitRoutine>(),
    MakeClassSlot<&SoundByteObjectAInitialiser>(), MakeClassSlot<&SoundByteObjectBInitialiser>(),
    MakeClassSlot<&SoundByteObjectExitRoutine>(),  MakeClassSlot<&TextureHandlerWordsInitialiser>(),
    MakeClassSlot<&OnlineScreenRecordInitialiser>(),
};

// The global objects other than the locks, by position (their routines are
// registered by their subsystems or above).
constexpr std::pair<int, uint32_t (*)()> kObjectInitialisers[] = {
    {kSoundFacadePosition, &rex::HostRoutineAddress<&SoundFacadeInitialiser>},
    EmptyExitEntry<0>(),
    {kStreamManagerPosition, &rex::HostRoutineAddress<&StreamManagerInitialiser>},
    EmptyExitEntry<1>(),
    EmptyExitEntry<2>(),
    EmptyExitEntry<3>(),
    {kCarSoundSourcesPosition, &rex::HostRoutineAddress<&CarSoundSourcesInitialiser>},
    {kGlobalStreamSlotPosition, &rex::HostRoutineAddress<&GlobalStreamSlotInitialiser>},
    {kTextModuleWordsPosition, &rex::HostRoutineAddress<&TextModuleWordsInitialiser>},
    {kSoundByteObjectPositions[0], &rex::HostRoutineAddress<&SoundByteObjectAInitialiser>},
    {kSoundByteObjectPositions[1], &rex::HostRoutineAddress<&SoundByteObjectBInitialiser>},
    {kTextureHandlerWordsPosition, &rex::HostRoutineAddress<&TextureHandlerWordsInitialiser>},
    {kSoundSetTablesPosition, &rex::HostRoutineAddress<&SoundSetTablesInitialiser>},
    {kRaceEntryListPosition, &rex::HostRoutineAddress<&RaceEntryListInitialiser>},
    {kRecordTimeArraysPosition, &rex::HostRoutineAddress<&RecordTimeArraysInitialiser>},
    {kGameFrameTimingPosition, &rex::HostRoutineAddress<&GameFrameTimingInitialiser>},
    {kControllerRecordsPosition, &rex::HostRoutineAddress<&ControllerRecordsInitialiser>},
    {kResidentPackagePositions[0], &rex::HostRoutineAddress<&ResidentPackageInitialiser<0>>},
    {kResidentPackagePositions[1], &rex::HostRoutineAddress<&ResidentPackageInitialiser<1>>},
    {kResidentPackagePositions[2], &rex::HostRoutineAddress<&ResidentPackageInitialiser<2>>},
    {kResidentPackagePositions[3], &rex::HostRoutineAddress<&ResidentPackageInitialiser<3>>},
    {kFlowPackagePositions[0], [] { return FlowPackageInitialiserAt(0); }},
    {kFlowPackagePositions[1], [] { return FlowPackageInitialiserAt(1); }},
    {kFlowPackagePositions[2], [] { return FlowPackageInitialiserAt(2); }},
    {kFlowPackagePositions[3], [] { return FlowPackageInitialiserAt(3); }},
    {kInterfaceSoundVoiceAPosition, &rex::HostRoutineAddress<&InterfaceSoundVoiceAInitialiser>},
    {kInterfaceSoundVoiceBPosition, &rex::HostRoutineAddress<&InterfaceSoundVoiceBInitialiser>},
    {kCourseLinePosition, &rex::HostRoutineAddress<&CourseLineInitialiser>},
    {kGlobalCourseTrackerPosition, &rex::HostRoutineAddress<&GlobalCourseTrackerInitialiser>},
    {kCourseAreaMapPosition, &rex::HostRoutineAddress<&CourseAreaMapInitialiser>},
    {kGraphicsStateNodePosition, &rex::HostRoutineAddress<&GraphicsStateNodeInitialiser>},
    {kGraphicsListHeadPosition, &rex::HostRoutineAddress<&GraphicsListHeadInitialiser>},
    EmptyExitEntry<4>(),
    EmptyExitEntry<5>(),
    EmptyExitEntry<6>(),
    {kProgressBlockPosition, &rex::HostRoutineAddress<&ProgressBlockInitialiser>},
    {kStorageFlagsPosition, &rex::HostRoutineAddress<&StorageFlagsInitialiser>},
    {kContentRequestBlocksPosition, &rex::HostRoutineAddress<&OnlineTransferInitialiser>},
    {kDataRegistryPosition, &rex::HostRoutineAddress<&DataRegistryInitialiser>},
    {kStatsViewPosition, &rex::HostRoutineAddress<&StatsViewInitialiser>},
    {kLiveSessionPosition, &rex::HostRoutineAddress<&LiveSessionInitialiser>},
    {kStatsWriteParamsPosition, &rex::HostRoutineAddress<&StatsWriteParamsInitialiser>},
    {kOnlineCounterRecordsPosition, &rex::HostRoutineAddress<&OnlineCounterRecordsInitialiser>},
    {kRenderFrameStatisticsPosition, &rex::HostRoutineAddress<&RenderFrameStatisticsInitialiser>},
    {kViewDefaultsPosition, &rex::HostRoutineAddress<&RunViewDefaultsInitialiser>},
    {kTextureRegistryPosition, &rex::HostRoutineAddress<&ConstructTextureRegistryGlobal>},
    {kResourceGroupRecordPosition, &rex::HostRoutineAddress<&ResourceGroupRecordInitialiser>},
    {kFontSystemPosition, &rex::HostRoutineAddress<&FontSystemInitialiser>},
    {kTextureTablePosition, &rex::HostRoutineAddress<&TextureTableInitialiser>},
    {kTextLabelsPosition, &rex::HostRoutineAddress<&ConstructTextLabels>},
    {kFlowModePositions[0], &rex::HostRoutineAddress<&FrontEndFlowInitialiser>},
    {kFlowModePositions[1], &rex::HostRoutineAddress<&RaceFlowAInitialiser>},
    {kFlowModePositions[2], &rex::HostRoutineAddress<&RaceFlowBInitialiser>},
    {kFlowModePositions[3], &rex::HostRoutineAddress<&RaceFlowCInitialiser>},
    {kFlowActivityPositions[0], &rex::HostRoutineAddress<&ConstructFrontEndActivity>},
    {kFlowActivityPositions[1], &rex::HostRoutineAddress<&ScreenSetInitialiser>},
    {kFlowActivityPositions[2], &rex::HostRoutineAddress<&ConstructLoadingActivity>},
    {kFlowActivityPositions[3], &rex::HostRoutineAddress<&ConstructMessageActivity>},
    {kScreenActivityPosition, &rex::HostRoutineAddress<&ConstructScreenActivity>},
    {kGameStatePosition, &rex::HostRoutineAddress<&GameStateObjectInitialiser>},
    {kRaceMenuScreenPositions[0], &rex::HostRoutineAddress<&RaceMenuScreenAInitialiser>},
    {kRaceMenuScreenPositions[1], &rex::HostRoutineAddress<&RaceMenuScreenBInitialiser>},
    {kFrontEndVoicePlayerPosition, &rex::HostRoutineAddress<&FrontEndVoicePlayerInitialiser>},
    {kGameCuePlayerPosition, &rex::HostRoutineAddress<&GameCuePlayerInitialiser>},
    {kStreamEngineRecordsPosition, &rex::HostRoutineAddress<&StreamEngineRecordsInitialiser>},
    {kFieldDescriptorTablePosition, &rex::HostRoutineAddress<&InitFieldDescriptorTable>},
    {kFieldDescriptorEndPosition, &rex::HostRoutineAddress<&RecordFieldTableEnd>},
    {kRaceModeStateTablePosition, &rex::HostRoutineAddress<&InitRaceModeStateTable>},
    {kCameraValuePositions[0], [] { return CameraValueInitialiserAt(0); }},
    {kCameraValuePositions[1], [] { return CameraValueInitialiserAt(1); }},
    {kCameraValuePositions[2], [] { return CameraValueInitialiserAt(2); }},
    {kCameraValuePositions[3], [] { return CameraValueInitialiserAt(3); }},
    {kCameraValuePositions[4], [] { return CameraValueInitialiserAt(4); }},
    {kCameraValuePositions[5], [] { return CameraValueInitialiserAt(5); }},
    {kCameraPresetTablePosition, &rex::HostRoutineAddress<&InitCameraPresetTable>},
    {kCameraRowTablePosition, &rex::HostRoutineAddress<&InitCameraRowTable>},
    {kCameraPairRecordPositions[0], [] { return CameraPairInitialiserAt(0); }},
    {kCameraPairRecordPositions[1], [] { return CameraPairInitialiserAt(1); }},
    {kCameraPairRecordPositions[2], [] { return CameraPairInitialiserAt(2); }},
    {kCameraPairRecordPositions[3], [] { return CameraPairInitialiserAt(3); }},
    {kCameraHitListPosition, &rex::HostRoutineAddress<&InitCameraHitListHeader>},
    {kViewColourEntriesPosition, &rex::HostRoutineAddress<&InitViewColourEntries>},
    {kEffectNodeFadeStepPosition, &rex::HostRoutineAddress<&InitEffectNodeFadeStep>},
    {kOnlineScreenRecordPosition, &rex::HostRoutineAddress<&OnlineScreenRecordInitialiser>},
    {kTransportScreenBlockPosition, &rex::HostRoutineAddress<&TransportScreenBlockInitialiser>},
    {kFlowElementListPosition, &rex::HostRoutineAddress<&FlowElementListInitialiser>},
};

}  // namespace

// Gives the guest address of the lock at a position, or 0 when the position belongs to another
// object or to nothing. Callers have to tell that 0 from an address.
uint32_t ModuleLockAt(int position) {
  const int index = LockIndex(position);
  return index < 0 ? 0 : LockAddress(std::size_t(index));
}

// Locks are looked up first, so an object listed at a lock position would never be reached. The
// result is the guest address of the initialiser, and 0 marks a position that has none.
uint32_t StaticInitialiserAt(int position) {
  const int index = LockIndex(position);
  if (index >= 0) return kInitialiserSlots[std::size_t(index)].address();
  // A linear search in which the first match wins: a second entry with the same position would be
  // ignored without a message. The order of the list has no effect on the order in which
  // initialisers stand in the table.
  for (const auto& [at, initialiser] : kObjectInitialisers) {
    // Calls the stored function to obtain the initialiser's address; the initialiser itself does
    // not run here.
    if (at == position) return initialiser();
  }
  return 0;
}

// Covers the locks only. The exit routines of other objects are not found here, and their
// positions give 0.
uint32_t ModuleLockExitRoutineAt(int position) {
  const int index = LockIndex(position);
  return index < 0 ? 0 : kExitSlots[std::size_t(index)].address();
}

// Position p is stored at byte offset 4 * p, so position 3 lands at offset 12. Slot 0 and the last
// slot are not initialisers and are set to 0, while positions without an initialiser get 0 from
// StaticInitialiserAt.
void WriteObjectInitialiserTable() {
  Store<uint32_t>(kObjectInitialiserTable, 0);
  for (int position = 1; position <= kStaticInitialiserCount; ++position) {
    Store<uint32_t>(kObjectInitialiserTable + 4 * uint32_t(position), StaticInitialiserAt(position));
  }
  // The last slot is addressed through kObjectInitialiserSlots, the same count that
  // ImageEntryPoint passes to the start-up, so the closing zero is inside the range it is given.
  Store<uint32_t>(kObjectInitialiserTable + 4 * (kObjectInitialiserSlots - 1), 0);
}

// An address in the initialiser table, or one passed to atexit, needs a routine registered for it.
// A new entry in kObjectInitialisers therefore also needs its routine in one of these tables or in
// the registration of its own subsystem.
void RegisterStaticInitialiserRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kInitialiserSlots);
  RegisterClassTable(builder, kExitSlots);
  RegisterClassTable(builder, kEmptyExitSlots);
  RegisterClassTable(builder, kOwnedRoutines);
  // The resident exit routines have a table of their own because ResidentPackageExitRoutineAt
  // indexes it; their initialisers are among the owned routines.
  RegisterClassTable(builder, kResidentPackageExits);
  RegisterFlowPackageRoutines(builder);
}

uint32_t GameFrameTimingRecord() {
  // Allocated on the first call and kept for the whole run: 16 words of 4 bytes, 64 bytes in all.
  // Later calls return the same address.
  static const uint32_t record = rex::memory::AllocateGuestData(4 * kFrameTimingWords);
  return record;
}

// The index is not checked and must be from 0 to 3, in the order of kResidentPackages.
uint32_t ResidentPackageExitRoutineAt(int index) { return kResidentPackageExits[index].address(); }

// Counts from the guest table and not from the lists above, so the numbers describe what was
// really written. Before WriteObjectInitialiserTable has run they would mean nothing.
StaticInitialiserCounts CountStaticInitialisers() {
  StaticInitialiserCounts counts;
  for (int position = 1; position <= kStaticInitialiserCount; ++position) {
    const uint32_t slot = Load<uint32_t>(kObjectInitialiserTable + 4 * uint32_t(position));
    // Slots holding 0 or all ones are not counted as initialisers.
    if (slot == 0 || slot == 0xFFFFFFFFu) continue;
    // The conditional picks the counter itself, not a copy, so the increment reaches the chosen
    // field. A lock at position 1, nothing at 2 and an object at 3 give one lock and one object.
    ++(IsModuleLockPosition(position) ? counts.locks : counts.objects);
  }
  return counts;
}

// Called at the start of main. The first number logged is the count of positions, empty ones
// included, so it can be larger than locks and objects together.
void LogStaticInitialisersRun() {
  const StaticInitialiserCounts counts = CountStaticInitialisers();
  if (auto* log = CoreLogger()) {
    log->info("[startup] {} static initialisers run: {} locks, {} objects, {} exit routines", kStaticInitialiserCount,
              counts.locks, counts.objects, console::ExitRoutinesOfObjectInitializers());
  }
}

// ImageEntryPoint installs this as the exit observer before the start-up begins. The number comes
// from the caller, and without a core logger the call does nothing.
void LogExitRoutinesRun(uint32_t routines_run) {
  if (auto* log = CoreLogger()) log->info("[startup] {} exit routines run", routines_run);
}

}  // namespace game
