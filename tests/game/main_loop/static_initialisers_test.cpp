/*
 * These tests check the table of routines that run before main, and the exit routines those
 * initialisers register. The fixture claims guest memory, registers routines and writes the table;
 * a test then points the console runtime at it and runs it on a guest thread that ends with exit.
 * Most tests put junk where an initialiser stores, run the table, look at memory on the guest
 * thread before exit, and look again after joining it. Guest memory, the runtime's table setting
 * and its list of exit routines are the state they share. Positions are numbered from 1 and serve
 * directly as slot indexes, and several tests depend on one position running before another.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <tuple>
#include <mutex>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "console/crt.h"
#include "console/heap.h"
#include "game/audio_control/cue_slots.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/race_audio_records.h"
#include "game/audio_control/sound_facade.h"
#include "game/audio_control/stream_manager.h"
#include "game/audio_control/stream_slots.h"
#include "game/audio_control/voice_lines.h"
#include "game/cameras/camera_globals.h"
#include "game/common/common.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/course/area_map.h"
#include "game/course/course_data.h"
#include "game/course/course_tracker.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/draw2d/font_system.h"
#include "game/effect_modules/module_lock.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/screen_object.h"
#include "game/front_end/settings_defaults.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/front_end_flow.h"
#include "game/game_flow/game_flow.h"
#include "game/game_flow/race_flow_a.h"
#include "game/game_flow/race_flow_b.h"
#include "game/game_flow/race_flow_c.h"
#include "game/graphics_state/graphics_state.h"
#include "game/image_data/image_data.h"
#include "game/main_loop/startup_data.h"
#include "game/main_loop/static_initialisers.h"
#include "game/online/live_session.h"
#include "game/online/stats_view.h"
#include "game/online_manager/online_manager_object.h"
#include "game/online_screens/peer_records.h"
#include "game/online_screens/screen_data_records.h"
#include "game/packages/package_objects.h"
#include "game/particle_effects/effect_node_lists.h"
#include "game/race/entry_list.h"
#include "game/race/race_data.h"
#include "game/race/race_records.h"
#include "game/race_modes/race_mode_c.h"
#include "game/race_modes/race_modes_data.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_queue/render_thread.h"
#include "game/render_queue/text_labels.h"
#include "game/routines/routines.h"
#include "game/save_data/online_transfer.h"
#include "game/save_data/progress_record.h"
#include "game/save_data/save_data.h"
#include "game/save_data/storage_task.h"
#include "game/scene/texture_registry.h"
#include "game/scene_objects/scene_records.h"
#include "game/screen_elements/screen_element.h"
#include "game/session_transport/session_transport.h"
#include "game/sound/stream_engine.h"
#include "game/view_render/view_defaults.h"
#include "guest_test.h"

namespace {

using game::kModuleLockCount;
using game::kObjectInitialiserSlots;
using game::kObjectInitialiserTable;
using game::kStaticInitialiserCount;
using vk8test::AwaitTrue;
using vk8test::GuestMemoryTest;
using vk8test::GuestThread;

// Base fixture for the tests that need only part of the game registered. It keeps no fields of its
// own: everything lives in guest memory at fixed addresses, so a test reads results back through
// those addresses once the table has run.
class StaticInitialisersTest : public GuestMemoryTest {
 protected:
  // The base SetUp comes first because routine registration and Claim work on the guest
  // environment it prepares. An initialiser added to the table that stores to some other global
  // needs that global claimed here or in the test that looks at it.
  void SetUp() override {
    GuestMemoryTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterStaticInitialiserRoutines);
    vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
    vk8test::InstallRoutines(&game::RegisterRenderQueueRoutines);
    vk8test::InstallRoutines(&game::RegisterSceneRoutines);
    vk8test::InstallRoutines(&game::RegisterDraw2dRoutines);
    vk8test::InstallRoutines(&game::RegisterGameFlowRoutines);
    game::WriteDataTableClassTables();
    Claim(game::kFontSystem, sizeof(game::FontSystem));
    Claim(game::kGameStateObjectAddress, sizeof(game::GameStateObject));
    // One 1024-byte area is claimed per flow mode, at the address the mode's own lookup gives, so
    // the modes need not lie next to each other.
    for (int32_t mode = 0; mode < game::kFlowModeCount; ++mode) Claim(game::FlowModeObjectAddress(mode), 1024);
    Claim(game::kTextureRegistry, sizeof(game::ResourceMap));
    Claim(game::kFrameStatisticsBlock, 4 * game::kFrameStatisticsWords);
    Claim(kObjectInitialiserTable, 4 * kObjectInitialiserSlots);
    Claim(game::kModuleLocks, sizeof(game::ModuleLock) * kModuleLockCount);
    Claim(game::kDataRegistry, sizeof(game::DataRegistry));
    // A single claim spans from the front-end activity to 0x200 bytes past the start of the
    // message screen, taking in whatever lies between. The size is an address difference, so it
    // holds only while the message screen lies above the activity; the other way round the
    // unsigned subtraction would wrap.
    Claim(game::FrontEndActivityObject(), game::MessageScreenObject() + 0x200 - game::FrontEndActivityObject());
    Claim(game::ScreenSetObject(), game::kScreenSetObjectSize);
    // One claim of twice the screen size covers screens A and B, which relies on B directly
    // following A. The next claim does the same for the four packages that begin at the front-end
    // text package.
    Claim(game::RaceMenuScreenA(), 2 * game::kSelectionScreenSize);
    Claim(game::FrontEndTextPackage(), 4 * sizeof(game::PackageObject));
    // The table goes in last, into the memory claimed for it a few lines up; writing it before
    // that claim would store to an address the test does not yet own.
    game::WriteObjectInitialiserTable();
  }
  void TearDown() override {
    // The table setting belongs to the console runtime and not to the fixture, so it is emptied
    // here. Otherwise a later test could inherit an address that was only valid in this one's
    // guest memory.
    console::SetStaticInitializerTables({});
    GuestMemoryTest::TearDown();
  }
  // Reads one table entry, a 4-byte big-endian routine address; zero means that nothing is
  // installed there. The index is the position itself: position 166 is read at byte 664 of the
  // table.
  uint32_t Slot(uint32_t index) const { return ReadBE<uint32_t>(kObjectInitialiserTable + 4 * index); }
  // Every position other than a lock's that holds an initialiser, with it.
  static std::vector<std::pair<int, uint32_t>> ObjectRows() {
    using rex::HostRoutineAddress;
    // Most rows name their routine outright, so comparing them with the table is an independent
    // check of the position. A row that asks StaticInitialiserAt instead, like the frame-timing
    // one, can only show that table and lookup agree. A new object initialiser needs a row here,
    // or the sweep over all positions reports an entry it did not expect.
    std::vector<std::pair<int, uint32_t>> rows = {
        {game::kCameraValuePositions[0], HostRoutineAddress<&game::InitCameraValue<0>>()},
        {game::kCameraValuePositions[1], HostRoutineAddress<&game::InitCameraValue<1>>()},
        {game::kCameraValuePositions[2], HostRoutineAddress<&game::InitCameraValue<2>>()},
        {game::kCameraValuePositions[3], HostRoutineAddress<&game::InitCameraValue<3>>()},
        {game::kCameraValuePositions[4], HostRoutineAddress<&game::InitCameraValue<4>>()},
        {game::kCameraValuePositions[5], HostRoutineAddress<&game::InitCameraValue<5>>()},
        {game::kSoundFacadePosition, HostRoutineAddress<&game::SoundFacadeInitialiser>()},
        {game::kStreamManagerPosition, HostRoutineAddress<&game::StreamManagerInitialiser>()},
        {game::kCarSoundSourcesPosition, HostRoutineAddress<&game::CarSoundSourcesInitialiser>()},
        {game::kGlobalStreamSlotPosition, HostRoutineAddress<&game::GlobalStreamSlotInitialiser>()},
        {game::kTextModuleWordsPosition, HostRoutineAddress<&game::TextModuleWordsInitialiser>()},
        {game::kSoundByteObjectPositions[0], HostRoutineAddress<&game::SoundByteObjectAInitialiser>()},
        {game::kSoundByteObjectPositions[1], HostRoutineAddress<&game::SoundByteObjectBInitialiser>()},
        {game::kTextureHandlerWordsPosition, HostRoutineAddress<&game::TextureHandlerWordsInitialiser>()},
        {game::kSoundSetTablesPosition, HostRoutineAddress<&game::SoundSetTablesInitialiser>()},
        {game::kRaceEntryListPosition, HostRoutineAddress<&game::RaceEntryListInitialiser>()},
        {game::kRecordTimeArraysPosition, HostRoutineAddress<&game::RecordTimeArraysInitialiser>()},
        {game::kGameFrameTimingPosition, game::StaticInitialiserAt(game::kGameFrameTimingPosition)},
        {game::kControllerRecordsPosition, HostRoutineAddress<&game::ControllerRecordsInitialiser>()},
        {game::kInterfaceSoundVoiceAPosition, HostRoutineAddress<&game::InterfaceSoundVoiceAInitialiser>()},
        {game::kInterfaceSoundVoiceBPosition, HostRoutineAddress<&game::InterfaceSoundVoiceBInitialiser>()},
        {game::kCourseLinePosition, HostRoutineAddress<&game::CourseLineInitialiser>()},
        {game::kGlobalCourseTrackerPosition, HostRoutineAddress<&game::GlobalCourseTrackerInitialiser>()},
        {game::kCourseAreaMapPosition, HostRoutineAddress<&game::CourseAreaMapInitialiser>()},
        {game::kGraphicsStateNodePosition, HostRoutineAddress<&game::GraphicsStateNodeInitialiser>()},
        {game::kGraphicsListHeadPosition, HostRoutineAddress<&game::GraphicsListHeadInitialiser>()},
        {game::kFlowModePositions[0], HostRoutineAddress<&game::FrontEndFlowInitialiser>()},
        {game::kFlowModePositions[1], HostRoutineAddress<&game::RaceFlowAInitialiser>()},
        {game::kFlowModePositions[2], HostRoutineAddress<&game::RaceFlowBInitialiser>()},
        {game::kFlowModePositions[3], HostRoutineAddress<&game::RaceFlowCInitialiser>()},
        {game::kFlowActivityPositions[0], HostRoutineAddress<&game::ConstructFrontEndActivity>()},
        {game::kFlowActivityPositions[1], HostRoutineAddress<&game::ScreenSetInitialiser>()},
        {game::kFlowActivityPositions[2], HostRoutineAddress<&game::ConstructLoadingActivity>()},
        {game::kFlowActivityPositions[3], HostRoutineAddress<&game::ConstructMessageActivity>()},
        {game::kGameStatePosition, HostRoutineAddress<&game::GameStateObjectInitialiser>()},
        {game::kRaceMenuScreenPositions[0], HostRoutineAddress<&game::RaceMenuScreenAInitialiser>()},
        {game::kRaceMenuScreenPositions[1], HostRoutineAddress<&game::RaceMenuScreenBInitialiser>()},
        {game::kOnlineCounterRecordsPosition, HostRoutineAddress<&game::OnlineCounterRecordsInitialiser>()},
        {game::kDataRegistryPosition, HostRoutineAddress<&game::DataRegistryInitialiser>()},
        {game::kFieldDescriptorTablePosition, HostRoutineAddress<&game::InitFieldDescriptorTable>()},
        {game::kFieldDescriptorEndPosition, HostRoutineAddress<&game::RecordFieldTableEnd>()},
        {game::kRenderFrameStatisticsPosition, HostRoutineAddress<&game::RenderFrameStatisticsInitialiser>()},
        {game::kViewDefaultsPosition, HostRoutineAddress<&game::RunViewDefaultsInitialiser>()},
        {game::kTextureRegistryPosition, HostRoutineAddress<&game::ConstructTextureRegistryGlobal>()},
        {game::kFontSystemPosition, HostRoutineAddress<&game::FontSystemInitialiser>()},
        {game::kFrontEndVoicePlayerPosition, HostRoutineAddress<&game::FrontEndVoicePlayerInitialiser>()},
        {game::kGameCuePlayerPosition, HostRoutineAddress<&game::GameCuePlayerInitialiser>()},
        {game::kProgressBlockPosition, HostRoutineAddress<&game::ProgressBlockInitialiser>()},
        {game::kStatsWriteParamsPosition, HostRoutineAddress<&game::StatsWriteParamsInitialiser>()},
        {game::kStreamEngineRecordsPosition, HostRoutineAddress<&game::StreamEngineRecordsInitialiser>()},
        {game::kTextureTablePosition, HostRoutineAddress<&game::TextureTableInitialiser>()},
        {game::kTextLabelsPosition, HostRoutineAddress<&game::ConstructTextLabels>()},
        {game::kStatsViewPosition, HostRoutineAddress<&game::StatsViewInitialiser>()},
        {game::kRaceModeStateTablePosition, HostRoutineAddress<&game::InitRaceModeStateTable>()},
        {game::kCameraPresetTablePosition, HostRoutineAddress<&game::InitCameraPresetTable>()},
        {game::kCameraRowTablePosition, HostRoutineAddress<&game::InitCameraRowTable>()},
        {game::kCameraPairRecordPositions[0], HostRoutineAddress<&game::InitCameraPairRecord<0>>()},
        {game::kCameraPairRecordPositions[1], HostRoutineAddress<&game::InitCameraPairRecord<1>>()},
        {game::kCameraPairRecordPositions[2], HostRoutineAddress<&game::InitCameraPairRecord<2>>()},
        {game::kCameraPairRecordPositions[3], HostRoutineAddress<&game::InitCameraPairRecord<3>>()},
        {game::kCameraHitListPosition, HostRoutineAddress<&game::InitCameraHitListHeader>()},
        {game::kViewColourEntriesPosition, HostRoutineAddress<&game::InitViewColourEntries>()},
        {game::kEffectNodeFadeStepPosition, HostRoutineAddress<&game::InitEffectNodeFadeStep>()},
        {game::kOnlineScreenRecordPosition, HostRoutineAddress<&game::OnlineScreenRecordInitialiser>()},
        {game::kTransportScreenBlockPosition, HostRoutineAddress<&game::TransportScreenBlockInitialiser>()},
        {game::kFlowElementListPosition, HostRoutineAddress<&game::FlowElementListInitialiser>()},
        {game::kResourceGroupRecordPosition, HostRoutineAddress<&game::ResourceGroupRecordInitialiser>()},
        {game::kScreenActivityPosition, HostRoutineAddress<&game::ConstructScreenActivity>()},
        {game::kLiveSessionPosition, HostRoutineAddress<&game::LiveSessionInitialiser>()},
        {game::kStorageFlagsPosition, HostRoutineAddress<&game::StorageFlagsInitialiser>()},
        {game::kContentRequestBlocksPosition, HostRoutineAddress<&game::OnlineTransferInitialiser>()},
    };
    // These positions take their routine from the lookup, so their rows mainly record that the
    // position is in use and is not a lock's.
    for (int position : game::kEmptyExitPositions) rows.emplace_back(position, game::StaticInitialiserAt(position));
    for (int position : game::kResidentPackagePositions) {
      rows.emplace_back(position, game::StaticInitialiserAt(position));
    }
    // The index i pairs a package's position with its initialiser, so both sequences must keep the
    // same order. The resulting list is grouped by kind and is not sorted by position; callers
    // that need an order or a membership test build their own container.
    for (int i = 0; i < 4; ++i) rows.emplace_back(game::kFlowPackagePositions[i], game::FlowPackageInitialiserAt(i));
    return rows;
  }
  // Collects the lock positions in ascending order, which is also the order the table runs in. The
  // exit-order test reverses this list to get its expectation, so the sorting matters.
  static std::vector<int> LockPositions() {
    std::vector<int> positions;
    // Positions are 1-based and the last one is included; slot 0 is an empty guard entry and is
    // never asked about here.
    for (int position = 1; position <= kStaticInitialiserCount; ++position) {
      if (game::IsModuleLockPosition(position)) positions.push_back(position);
    }
    return positions;
  }
  // Runs the object initialiser table as the process start-up does, on a
  // guest thread, then exit (which runs the exit routines).
  void RunInitialisersThenExit() {
    // The count covers all slots, including the empty first and last ones, so a run must step over
    // null entries.
    console::SetStaticInitializerTables(
        {.object_table = kObjectInitialiserTable, .object_count = kObjectInitialiserSlots});
    // The body has no return statement because exit ends the guest thread. Code that must see the
    // objects between start-up and exit therefore cannot use this helper and has to start a thread
    // of its own, as several tests below do.
    GuestThread thread([&]() -> uint32_t {
      // Zero means that the run completed. EXPECT is used rather than ASSERT so that exit, and
      // with it the exit routines, still runs after a failure.
      EXPECT_EQ(console::RunStaticInitializers(1), 0);
      console::exit(0);
    });
    thread.Join();
  }
};

// Checks the table's contents without running it. Named spot checks come first; then a sweep
// proves that a slot is filled exactly when its position is a lock's or is listed in ObjectRows.
TEST_F(StaticInitialisersTest, TheTableHoldsTheLockInitialisersAndTheObjectsBuiltSoFarAndNothingElse) {
  EXPECT_EQ(LockPositions().size(), std::size_t(kModuleLockCount));
  // The first and last slots stay empty, so the real entries lie strictly between two null words.
  EXPECT_EQ(Slot(0), 0u);
  EXPECT_EQ(Slot(kObjectInitialiserSlots - 1), 0u);
  EXPECT_EQ(Slot(game::kDataRegistryPosition), rex::HostRoutineAddress<&game::DataRegistryInitialiser>());
  EXPECT_EQ(Slot(game::kRenderFrameStatisticsPosition),
            rex::HostRoutineAddress<&game::RenderFrameStatisticsInitialiser>());
  EXPECT_FALSE(game::IsModuleLockPosition(game::kDataRegistryPosition));
  EXPECT_EQ(Slot(game::kTextureTablePosition), rex::HostRoutineAddress<&game::TextureTableInitialiser>());
  EXPECT_EQ(Slot(game::kTextureRegistryPosition), rex::HostRoutineAddress<&game::ConstructTextureRegistryGlobal>());
  EXPECT_FALSE(game::IsModuleLockPosition(game::kTextureRegistryPosition));
  EXPECT_EQ(Slot(game::kTextLabelsPosition), rex::HostRoutineAddress<&game::ConstructTextLabels>());
  EXPECT_FALSE(game::IsModuleLockPosition(game::kRenderFrameStatisticsPosition));
  EXPECT_FALSE(game::IsModuleLockPosition(game::kTextureTablePosition));
  EXPECT_FALSE(game::IsModuleLockPosition(game::kTextLabelsPosition));
  EXPECT_EQ(Slot(game::kSoundFacadePosition), rex::HostRoutineAddress<&game::SoundFacadeInitialiser>());
  EXPECT_FALSE(game::IsModuleLockPosition(game::kSoundFacadePosition));
  EXPECT_EQ(Slot(game::kFontSystemPosition), rex::HostRoutineAddress<&game::FontSystemInitialiser>());
  EXPECT_FALSE(game::IsModuleLockPosition(game::kFontSystemPosition));
  EXPECT_EQ(Slot(game::kGameStatePosition), rex::HostRoutineAddress<&game::GameStateObjectInitialiser>());
  EXPECT_EQ(Slot(game::kFlowModePositions[0]), rex::HostRoutineAddress<&game::FrontEndFlowInitialiser>());
  EXPECT_EQ(Slot(game::kFlowModePositions[1]), rex::HostRoutineAddress<&game::RaceFlowAInitialiser>());
  EXPECT_EQ(Slot(game::kFlowModePositions[2]), rex::HostRoutineAddress<&game::RaceFlowBInitialiser>());
  EXPECT_EQ(Slot(game::kFlowModePositions[3]), rex::HostRoutineAddress<&game::RaceFlowCInitialiser>());
  EXPECT_EQ(Slot(game::kFieldDescriptorTablePosition), rex::HostRoutineAddress<&game::InitFieldDescriptorTable>());
  EXPECT_EQ(Slot(game::kFieldDescriptorEndPosition), rex::HostRoutineAddress<&game::RecordFieldTableEnd>());
  EXPECT_EQ(Slot(game::kFlowActivityPositions[0]), rex::HostRoutineAddress<&game::ConstructFrontEndActivity>());
  EXPECT_EQ(Slot(game::kFlowActivityPositions[1]), rex::HostRoutineAddress<&game::ScreenSetInitialiser>());
  EXPECT_EQ(Slot(game::kFlowActivityPositions[2]), rex::HostRoutineAddress<&game::ConstructLoadingActivity>());
  EXPECT_EQ(Slot(game::kFlowActivityPositions[3]), rex::HostRoutineAddress<&game::ConstructMessageActivity>());
  EXPECT_EQ(Slot(game::kRaceMenuScreenPositions[0]), rex::HostRoutineAddress<&game::RaceMenuScreenAInitialiser>());
  EXPECT_EQ(Slot(game::kRaceMenuScreenPositions[1]), rex::HostRoutineAddress<&game::RaceMenuScreenBInitialiser>());
  EXPECT_EQ(Slot(game::kFrontEndVoicePlayerPosition), rex::HostRoutineAddress<&game::FrontEndVoicePlayerInitialiser>());
  EXPECT_EQ(Slot(game::kViewDefaultsPosition), rex::HostRoutineAddress<&game::RunViewDefaultsInitialiser>());
  EXPECT_FALSE(game::IsModuleLockPosition(game::kViewDefaultsPosition));
  EXPECT_EQ(Slot(game::kGameCuePlayerPosition), rex::HostRoutineAddress<&game::GameCuePlayerInitialiser>());
  EXPECT_EQ(Slot(game::kStreamManagerPosition), rex::HostRoutineAddress<&game::StreamManagerInitialiser>());
  // Gathers the listed positions while checking each row, so that the sweep below can tell an
  // expected entry from a stray one.
  std::set<int> objects;
  for (const auto& [position, initialiser] : ObjectRows()) {
    EXPECT_EQ(Slot(uint32_t(position)), initialiser) << "position " << position;
    EXPECT_FALSE(game::IsModuleLockPosition(position)) << "position " << position;
    objects.insert(position);
  }
  std::set<uint32_t> routines, locks;
  for (int position = 1; position <= kStaticInitialiserCount; ++position) {
    const bool lock = game::IsModuleLockPosition(position);
    const bool object = objects.count(position) != 0;
    // The comparison works in both directions: a listed position with an empty slot fails, and so
    // does a filled slot that neither a lock nor a row accounts for.
    EXPECT_EQ(Slot(uint32_t(position)) != 0, lock || object) << "position " << position;
    // ModuleLockAt must answer 0 for any position that is not a lock's, which lets callers use its
    // result as a test as well as an address.
    EXPECT_EQ(game::ModuleLockAt(position) != 0, lock) << "position " << position;
    // Object positions were compared with their routines above, so the rest of the loop deals with
    // locks alone.
    if (!lock) continue;
    EXPECT_EQ(Slot(uint32_t(position)), game::StaticInitialiserAt(position));
    EXPECT_NE(rex::LookupGuestFunction(Slot(uint32_t(position))), nullptr) << "position " << position;
    // The sets drop duplicates. If two lock positions shared a routine or a lock object, the set
    // would end up smaller than the lock count and the checks after the loop would fail.
    routines.insert(Slot(uint32_t(position)));
    locks.insert(game::ModuleLockAt(position));
  }
  EXPECT_EQ(routines.size(), std::size_t(kModuleLockCount)) << "each lock has its own initialiser";
  EXPECT_EQ(locks.size(), std::size_t(kModuleLockCount)) << "each lock is its own object";
  // Probes the edges of the predicate: 0 and 236 lie just outside the range 1 to 235 and must be
  // refused rather than misread, while 2, 218 and 235 sit beside or at the ends of the valid
  // range. Of the ten only 1, 196 and 217 are locks.
  for (int position : {0, 1, 2, 77, 196, 217, 218, 232, 235, 236}) {
    EXPECT_EQ(game::IsModuleLockPosition(position), position == 1 || position == 196 || position == 217)
        << "position " << position;
  }
}

// The table run as the process start-up runs it, with every routine of the
// game registered and the image data written, as the program has them.
class WholeTableTest : public StaticInitialisersTest {
 protected:
  // The order lets the full set of routines and the image data come on top of the base fixture's
  // memory. Tests put down their junk after this, so a word the image data also holds starts as
  // junk and only an initialiser's store can change it.
  void SetUp() override {
    StaticInitialisersTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterGameRoutines);
    game::WriteImageData();
  }
};

// The positions (other than the locks') whose object has an exit routine.
constexpr int kPositionsWithExitRoutines[] = {
    2, 3, 4, 7, 10, 14, 34, 42, 45, 46, 47, 63, 64, 65, 66, 72, 77, 78, 79, 80, 81, 87, 88, 89, 90, 91, 92, 93, 94,
    96, 98, 100, 103, 105, 106, 141, 146, 153, 155, 157, 162, 163, 164, 165, 166, 169, 181, 182, 183, 190, 192, 193, 194, 195,
    218, 224, 226, 227};
// Used to predict how many exit routines a run registers: 58 listed positions here plus one for
// each of the 145 locks gives 203. An object that gains or loses an exit routine must be added to
// or removed from the list above.
constexpr uint32_t kObjectExitRoutines = uint32_t(std::size(kPositionsWithExitRoutines));

// One row per global object: what it holds after the start-up's run of the
// table and what its exit routine leaves. The words are filled with junk
// first, so that each check sees the initialiser's own store.
struct ObjectRow {
  // The 1-based place in the table. The test uses it only to label a failure; nothing is looked up
  // by it.
  int position;
  // A readable name for the failure trace, since a single test covers all the rows.
  const char* object;
  // Called on the test's own thread before the table runs. It may be an empty function but not a
  // null one, because it is called without a check.
  std::function<void()> fill;       // junk where the initialiser writes
  // Called on the guest thread between the table's run and exit. Besides checking, some rows
  // change the object here, for example by storing a false class pointer, so that the exit
  // routine's effect can be seen afterwards.
  std::function<void()> built;      // checked after the table's run
  // Null means only that there is nothing to look at after exit. It does not mean that the
  // position has no exit routine: 10, 155, 162 and 165 register one and still pass null.
  std::function<void()> destroyed;  // checked after exit, or null
};

// All rows share one run of the table and one exit. That keeps the test quick and also shows that
// no initialiser disturbs another's words. Lambdas that capture by reference use the locals
// declared here, so the rows cannot outlive this function.
TEST_F(WholeTableTest, EachObjectHoldsItsWordsAfterStartUpAndItsExitRoutineUndoesIt) {
  using game::ProgressTable;
  using game::StorageState;
  // The record-time arrays are a member of the larger progress table, so their address is the
  // table's plus the member's offset. The whole table is claimed below, not just this part.
  const uint32_t extras = game::kProgressTable + offsetof(ProgressTable, extras);
  auto storage = Record<StorageState>(game::kStorageStateAddress);
  auto transfer = Record<game::OnlineTransfer>(game::kOnlineTransferAddress);
  auto params = Record<game::StatsWriteParams>(game::kGlobalStatsWriteParams);
  auto view = Record<game::StatsView>(game::kGlobalStatsView);
  auto session = Record<game::LiveSession>(game::kGlobalLiveSession);
  auto progress = Record<game::ProgressBlock>(game::kProgressBlock);
  Claim(game::kProgressTable, sizeof(ProgressTable));
  Claim(game::kProgressRecord, sizeof(game::ProgressRecord));
  auto entries = Record<game::RaceEntryList>(game::kRaceEntryListAddress);
  auto map = Record<game::CourseAreaMap>(game::kCourseAreaMapAddress);
  const uint32_t timing = game::GameFrameTimingRecord();
  const uint32_t node = game::GraphicsStateNodeObject();
  const uint32_t head = game::GraphicsListHeadObject();
  Claim(game::kControllerRecords, game::kControllerRecordSize * 4);
  Claim(timing, 64);
  std::vector<ObjectRow> rows = {
      {game::kRaceEntryListPosition, "RaceEntryList",
       [&] { std::memset(rex::GuestToHost(game::kRaceEntryListAddress), 0x44, sizeof(game::RaceEntryList)); },
       [&] {
         // Three sampled entries stand for the whole array. The initialiser clears the first word
         // of an entry and sets its slot to -1; the second word keeping 0x44444444 shows that it
         // does not clear whole entries.
         for (int i : {0, 7, 15}) {
           EXPECT_EQ(entries->entries[i].words[0], 0u) << i;
           EXPECT_EQ(entries->slots[i], -1) << i;
           EXPECT_EQ(entries->entries[i].words[1], 0x44444444u) << "only the first word, " << i;
         }
         EXPECT_EQ(entries->seed, 0x44444444u);
       },
       nullptr},
      {game::kGameFrameTimingPosition, "the game thread's frame-timing record",
       [&] { std::memset(rex::GuestToHost(timing), 0xAA, 64); },
       [&] {
         // Offsets 4 and 48 are words 1 and 12, and hold the same 696 and 5 that the render
         // thread's record gets in a later test. Word 0 keeps its junk, so the record is not
         // cleared as a whole.
         EXPECT_EQ(ReadBE<uint32_t>(timing + 4), 696u);
         EXPECT_EQ(ReadBE<uint32_t>(timing + 48), 5u);
         EXPECT_EQ(ReadBE<uint32_t>(timing), 0xAAAAAAAAu);
       },
       nullptr},
      {game::kControllerRecordsPosition, "the four ControllerRecords",
       [&] { std::memset(rex::GuestToHost(game::kControllerRecords), 0x33, game::kControllerRecordSize * 4); },
       [&] {
         for (int slot = 0; slot < 4; ++slot) {
           const uint32_t record = game::ControllerRecordAddress(slot);
           EXPECT_EQ(ReadBE<uint32_t>(record), game::kControllerRecordClassTable) << slot;
           EXPECT_EQ(ReadBE<uint32_t>(record + 4), 0x33333333u) << "only the class pointer, " << slot;
           // Overwriting the class pointer makes the check after exit meaningful: without it the
           // right value would already be in place and an exit routine that did nothing would
           // still pass.
           WriteBE<uint32_t>(record, 0x1234);  // a derived class's, say
         }
       },
       [&] {
         for (int slot = 0; slot < 4; ++slot) {
           EXPECT_EQ(ReadBE<uint32_t>(game::ControllerRecordAddress(slot)), game::kControllerRecordClassTable) << slot;
         }
       }},
      {game::kCourseAreaMapPosition, "CourseAreaMap",
       [&] { std::memset(rex::GuestToHost(game::kCourseAreaMapAddress), 0x22, 60 + 4 * 128 + 4); },
       [&] {
         // 128 words from the sixteenth: the slots; the words around them are
         // constant data.
         for (int i : {0, 64, 127}) EXPECT_EQ(map->slots[i], -1) << i;
         // The words at byte 56 and byte 572 (60 + 4 * 128) sit on either side of the 128 slots.
         // Both keeping 0x22222222 shows that the fill with -1 neither starts early nor runs one
         // slot too far.
         EXPECT_EQ(ReadBE<uint32_t>(game::kCourseAreaMapAddress + 56), 0x22222222u);
         EXPECT_EQ(ReadBE<uint32_t>(game::kCourseAreaMapAddress + 60 + 4 * 128), 0x22222222u);
         map->base.classTable = 0x1234;
         // Both tree headers get default values, so that the destructor run at exit works on empty
         // trees rather than on whatever the headers held.
         map->base.treeA = game::AreaTreeHeader{};
         map->base.treeB = game::AreaTreeHeader{};
       },
       [&] { EXPECT_EQ(map->base.classTable, game::kAreaMapBaseClassTable) << "the base destructor's store last"; }},
      {game::kGraphicsStateNodePosition, "the graphics-state library's node",
       [&] { std::memset(rex::GuestToHost(node), 0x11, sizeof(game::GraphicsStateNode)); },
       [&] {
         // 108 in bits 7 to 13, bit 22; the head (231) is linked in word 1.
         EXPECT_EQ(ReadBE<uint32_t>(node + 8), (108u << 7) | (1u << 22));
         EXPECT_EQ(ReadBE<uint32_t>(node), 0u);
         // This link is written by the list head's initialiser. The node's own initialiser clears
         // word 1, so the head has to run after the node; in the opposite order the link would be
         // wiped and this would read 0.
         EXPECT_EQ(ReadBE<uint32_t>(node + 4), head);
         EXPECT_EQ(ReadBE<uint32_t>(node + 32), 0u);
       },
       nullptr},
      {game::kGraphicsListHeadPosition, "the graphics-state library's list head",
       [&] { std::memset(rex::GuestToHost(head), 0x11, sizeof(game::GraphicsListHead)); },
       [&] {
         EXPECT_EQ(ReadBE<uint32_t>(head), 0x80000000u);
         EXPECT_EQ(ReadBE<uint32_t>(head + 8), 0u);
         // The other half of the pair: the head points back to the node at byte 16 while the node
         // points to the head at byte 4.
         EXPECT_EQ(ReadBE<uint32_t>(head + 16), node);
       },
       nullptr},
      {game::kTransportScreenBlockPosition, "the transport layer's screen data block",
       [&] { std::memset(rex::GuestToHost(game::TransportScreenBlock()), 0x6B, game::kTransportScreenBlockSize); },
       [&] {
         // Cleared: words 0-6 and 10, bytes 168-503 and 504-2519; kept: words 7-9, 11 and 41.
         const uint32_t b = game::TransportScreenBlock();
         // The sampled words mark the ends of the cleared ranges. Word 42 is byte 168 and word 125
         // is byte 500, the first and last of one range; word 126 is byte 504 and word 629 is byte
         // 2516, the first and last of the next.
         for (uint32_t w : {0u, 6u, 10u, 42u, 125u, 126u, 629u}) EXPECT_EQ(ReadBE<uint32_t>(b + 4 * w), 0u) << w;
         // Word 41 is byte 164, directly before the cleared range that begins at 168, so a range
         // starting one word early would be caught here.
         for (uint32_t w : {7u, 9u, 11u, 41u}) EXPECT_EQ(ReadBE<uint32_t>(b + 4 * w), 0x6B6B6B6Bu) << w;
       },
       nullptr},
      {game::kFlowElementListPosition, "the flow's screen-element list",
       [&] {
         // This object is zeroed rather than filled with junk because it holds buffer pointers
         // that the exit routine deals with. Only the two words that the initialiser is checked
         // for, at 48 and 52, get a junk value of 9.
         std::memset(rex::GuestToHost(game::FlowElementListObject()), 0, sizeof(game::FlowElementList));
         WriteBE<uint32_t>(game::FlowElementListObject() + 48, 9);
         WriteBE<uint32_t>(game::FlowElementListObject() + 52, 9);
       },
       [&] {
         EXPECT_EQ(ReadBE<uint32_t>(game::FlowElementListObject() + 48), 0u);
         EXPECT_EQ(ReadBE<int32_t>(game::FlowElementListObject() + 52), -1);
         // The list holds buffers of its own at exit.
         auto e = rex::GuestRef<game::ScreenElement>(game::FlowElementListObject());
         // Real heap blocks are attached so that the exit routine has something to give up. The
         // pointers must come from the guest allocator, since it is guest code that disposes of
         // them.
         e->baseQuads = console::OperatorNewArray(64);
         e->perEntryWords = console::OperatorNewArray(4);
       },
       [&] {
         auto e = rex::GuestRef<game::ScreenElement>(game::FlowElementListObject());
         EXPECT_EQ(uint32_t(e->baseQuads), 0u);
         EXPECT_EQ(uint32_t(e->perEntryWords), 0u);
         // This pointer was never set and stays zero, so the exit routine also has to cope with an
         // element that has only some of its buffers.
         EXPECT_EQ(uint32_t(e->namedEntries), 0u);
       }},
      {game::kResourceGroupRecordPosition, "the scene module's second resource-group record",
       [&] { std::memset(rex::GuestToHost(game::ResourceGroupRecordObject()), 0x27, sizeof(game::ResourceMap)); },
       [&] {
         // Constant data: nothing writes it before main.
         EXPECT_EQ(ReadBE<uint32_t>(game::ResourceGroupRecordObject()), 0x27272727u);
       },
       [&] {
         // Its members' destructors are empty: the exit frees and clears
         // nothing (the registry's own exit releases the registry only).
         const auto* bytes = static_cast<const uint8_t*>(rex::GuestToHost(game::ResourceGroupRecordObject()));
         // Checks each byte of the record. The ASSERT leaves only this lambda, so the first
         // changed byte stops this row's check without producing hundreds of failures, and the
         // remaining rows are still examined.
         for (std::size_t i = 0; i < sizeof(game::ResourceMap); ++i) ASSERT_EQ(bytes[i], 0x27) << i;
       }},
      {game::kScreenActivityPosition, "the flow's fifth activity object",
       [&] { std::memset(rex::GuestToHost(game::ScreenActivityObject()), 0x31, sizeof(game::ScreenActivity)); },
       [&] {
         const auto a = rex::GuestRef<game::ScreenActivity>(game::ScreenActivityObject());
         EXPECT_EQ(uint32_t(a->screen.classTable), game::ScreenBaseClassTable());
         // A sample from the movie slots, which must be cleared by start-up because the whole
         // activity was filled with 0x31.
         EXPECT_EQ(uint32_t(a->screen.movieSlots[20]), 0u);
         EXPECT_EQ(a->screen.resultReady, 0);
         EXPECT_EQ(uint32_t(a->handle.player), 0u) << "the UI-runtime member is built";
         EXPECT_EQ(uint32_t(a->handle.defaultImageTable), 0u);
         EXPECT_EQ(uint32_t(a->listener.classTable), game::ScreenActivityListenerClass());
         // The listener class answers through the listeners' shared slots.
         EXPECT_EQ(ReadBE<uint32_t>(game::ScreenActivityListenerClass() + 4 * game::kListenerPlayCueSlot),
                   rex::HostRoutineAddress<&game::ScreenListenerPlayCue>());
         // A class of the screen's own, as a flow would give it, to see the exit put the base back.
         a->screen.classTable = game::StatusScreenClassTable();
       },
       [&] {
         const auto a = rex::GuestRef<game::ScreenActivity>(game::ScreenActivityObject());
         // The listener needs no false class pointer. After start-up it held the activity's own
         // listener class, so finding the element base's table here can only be the work of the
         // exit routine.
         EXPECT_EQ(uint32_t(a->listener.classTable), game::ElementBaseClassTable());
         EXPECT_EQ(uint32_t(a->screen.classTable), game::ScreenBaseClassTable());
       }},
      {game::kOnlineScreenRecordPosition, "the online screens' player list",
       [&] { std::memset(rex::GuestToHost(game::PeerRecordObject()), 0x4D, game::kOnlinePlayerListSize); },
       [&] {
         // A cleared list of its kind: no players, no names, no states; the
         // voice status ages keep what they held.
         const auto l = rex::GuestRef<game::OnlinePlayerList>(game::PeerRecordObject());
         // The kind word is what marks the cleared block as a list of this type; the checks that
         // follow sample one field from each group that has to be empty.
         EXPECT_EQ(uint32_t(l->head.kind), game::kOnlinePlayerListKind);
         EXPECT_EQ(int32_t(l->playerCount), 0);
         EXPECT_EQ(uint32_t(l->nameRef[0]), 0u);
         EXPECT_EQ(uint64_t(l->playerId[15]), 0u);
         EXPECT_EQ(int32_t(l->playerState[7]), 0);
         // The ages are read as a raw word and must still hold the 0x4D fill, which shows that the
         // list is cleared field by field and not with one memset over its whole size.
         EXPECT_EQ(ReadBE<uint32_t>(game::PeerRecordObject() + offsetof(game::OnlinePlayerList, voiceAge)), 0x4D4D4D4Du);
       },
       nullptr},
      {game::kEffectNodeFadeStepPosition, "the effect nodes' fade step",
       [&] {},
       [&] {
         // The trail tuning value 1 times its factor 1/14: a trail's node
         // fades out over its 14 updates.
         EXPECT_EQ(game::EffectNodeFadeStep(), 1.0f / 14.0f);
       },
       nullptr},
      {game::kViewColourEntriesPosition, "ViewColourEntries",
       [&] {
         // Junk everywhere but entry 0's colour word, which is still zero
         // when its entry is packed.
         std::memset(rex::GuestToHost(game::ViewColourEntries() + 4), 0x5A, 12 * 8 - 4);
       },
       [&] {
         // Levels 0, 1/8, ... 3/4 and 1 as greys; 1.0 and the level after.
         const uint32_t greys[] = {0xFF000000u, 0xFF202020u, 0xFF404040u, 0xFF606060u,
                                   0xFF808080u, 0xFF9F9F9Fu, 0xFFBFBFBFu, 0xFFFFFFFFu};
         // An entry is 12 bytes: the packed colour, 1.0 and the level. A grey byte is the level
         // times 255, rounded: 1/8 gives 31.875 and so 0x20, 5/8 gives 159.375 and so 0x9F, and
         // 3/4 gives 191.25 and so 0xBF. The alpha byte is 0xFF throughout.
         for (uint32_t i = 0; i < 8; ++i) {
           const uint32_t entry = game::ViewColourEntries() + 12 * i;
           EXPECT_EQ(ReadBE<uint32_t>(entry), greys[i]) << i;
           EXPECT_EQ(ReadBE<float>(entry + 4), 1.0f) << i;
           EXPECT_EQ(ReadBE<float>(entry + 8), game::kViewColourConstants[i].level) << i;
         }
       },
       nullptr},
      {game::kCameraPresetTablePosition, "CameraPresetTable",
       [&] { std::memset(rex::GuestToHost(game::CameraPresetTable), 0x3F, 10 * game::kCameraPresetSize); },
       [&] {
         // The fields of view are the presets' sixty degrees (the value the
         // cameras were tuned with); preset 9 is all zero; the other words
         // keep the image's (the junk here).
         for (uint32_t i = 0; i < 9; ++i) {
           EXPECT_EQ(ReadBE<float>(game::CameraPresetTable + game::kCameraPresetSize * i), 1.04719755f) << i;
           // The word straight after the field of view keeps the junk, so the initialiser writes
           // single fields of presets 0 to 8 and leaves the others alone.
           EXPECT_EQ(ReadBE<uint32_t>(game::CameraPresetTable + game::kCameraPresetSize * i + 4), 0x3F3F3F3Fu) << i;
         }
         // Preset 9 is checked word by word over its full size. The fill was 0x3F, so the zeros
         // must have been stored by the initialiser.
         for (uint32_t w = 0; w < game::kCameraPresetSize; w += 4) {
           EXPECT_EQ(ReadBE<uint32_t>(game::CameraPresetTable + 9 * game::kCameraPresetSize + w), 0u) << w;
         }
       },
       nullptr},
      {game::kRaceModeStateTablePosition, "RaceModeStateTable",
       [&] { std::memset(rex::GuestToHost(game::RaceModeStateTable), 0x66, 8 * game::kRaceCPhaseCount); },
       [&] {
         // Entry n is race mode C's handler of phase n, with a this adjustment of 0.
         const uint32_t handlers[] = {
             rex::HostRoutineAddress<&game::RaceCCountdownPhase>(), rex::HostRoutineAddress<&game::RaceCApproachPhase>(),
             rex::HostRoutineAddress<&game::RaceCTimedLapsPhase>(), rex::HostRoutineAddress<&game::RaceCResultPhase>(),
             rex::HostRoutineAddress<&game::RaceCTimedLapsWaitPhase>(), rex::HostRoutineAddress<&game::RaceCApproachWaitPhase>(),
             rex::HostRoutineAddress<&game::RaceCHoldPhase>()};
         // An entry is a pair of words, 8 bytes in all: the routine's address and then the
         // adjustment. The handlers array has seven entries in phase order, so kRaceCPhaseCount
         // must not exceed seven, and an added phase needs a matching line in the array.
         for (uint32_t n = 0; n < game::kRaceCPhaseCount; ++n) {
           EXPECT_EQ(ReadBE<uint32_t>(game::RaceModeStateTable + 8 * n), handlers[n]) << n;
           EXPECT_EQ(ReadBE<uint32_t>(game::RaceModeStateTable + 8 * n + 4), 0u) << n;
         }
       },
       nullptr},
      {game::kRecordTimeArraysPosition, "RecordTimeArrays",
       [&] { std::memset(rex::GuestToHost(extras), 0x55, sizeof(game::RecordExtrasBlock)); },
       [&] {
         auto e = rex::GuestRef<game::RecordExtrasBlock>(extras);
         // Samples the start, the middle and index 149 of both tables rather than all of their
         // entries.
         for (int i : {0, 77, 149}) {
           EXPECT_EQ(e->tableA[i], 0u) << i;
           EXPECT_EQ(e->tableB[i], 0u) << i;
         }
         EXPECT_EQ(e->words[0], 0u);
         EXPECT_EQ(e->words[5], 0u);
       },
       nullptr},
      {game::kProgressBlockPosition, "ProgressBlock",
       [&] {
         // Only the two fields that are checked get junk here. The values 7 and 5 differ from the
         // defaults 90 and -1 expected after the run.
         progress->volumeLevels[2] = 7;
         progress->selectedEvents[0] = 5;
       },
       [&] {
         EXPECT_EQ(progress->volumeLevels[2], 90) << "the defaults, before any save is read";
         EXPECT_EQ(progress->selectedEvents[0], -1);
         // A false class pointer again: the record's first word must be changed now, or the check
         // after exit would pass on the value that start-up left there.
         WriteBE<uint32_t>(game::kProgressRecord, 0x1234);  // a derived class's, say
       },
       [&] { EXPECT_EQ(ReadBE<uint32_t>(game::kProgressRecord), game::kProgressRecordClassTable); }},
      {game::kStatsWriteParamsPosition, "the race modes' online wrapper record",
       [&] { std::memset(rex::GuestToHost(game::kGlobalStatsWriteParams), 0x66, game::kStatsWriteParamsSize); },
       [&] {
         EXPECT_EQ(params->viewId, -1);
         EXPECT_EQ(ReadBE<uint32_t>(game::kGlobalStatsWriteParams + 4), 0u);
         // Looks at the last word of the record, so a clear that stopped short of the full size
         // would show up as 0x66666666.
         EXPECT_EQ(ReadBE<uint32_t>(game::kGlobalStatsWriteParams + game::kStatsWriteParamsSize - 4), 0u);
       },
       nullptr},
      {game::kStatsViewPosition, "StatsView",
       [&] { view->state = 9; },
       [&] {
         EXPECT_EQ(view->state, 0);
         EXPECT_EQ(view->handle, game::kNoStatsHandle);
       },
       [&] { EXPECT_EQ(view->handle, game::kNoStatsHandle); }},
      {game::kLiveSessionPosition, "the global online wrapper",
       [&] {
         session->handle = 0;
         session->state = 9;
       },
       [&] {
         EXPECT_EQ(session->handle, game::kNoSessionHandle);
         EXPECT_EQ(session->state, 0);
       },
       nullptr},
      {game::kStorageFlagsPosition, "the storage byte-flag record",
       [&] { std::memset(rex::GuestToHost(game::kStorageStateAddress), 0x77, 16); },
       [&] {
         const uint8_t* bytes = rex::GuestToHost(game::kStorageStateAddress);
         // The initialiser writes three groups of three bytes: 0 to 2 become 0, 4 to 6 become 1
         // and 12 to 14 become 0. The bytes marked 0x77 must survive, including the fourth byte
         // after each group, so a store of a whole word instead of three bytes would fail.
         const uint8_t expected[16] = {0, 0, 0, 0x77, 1, 1, 1, 0x77, 0x77, 0x77, 0x77, 0x77, 0, 0, 0, 0x77};
         for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
         // Reads the same memory through the structure, which ties the raw byte table above to the
         // field's place in StorageState.
         EXPECT_EQ(storage->deviceReattached[2], 1);
       },
       nullptr},
      {game::kContentRequestBlocksPosition, "the content request blocks",
       [&] { transfer->pathSize = 3; transfer->busy = 1; },
       [&] {
         // The size goes from the junk 3 to 512 and busy from 1 to 0, so both stores are visible.
         EXPECT_EQ(transfer->pathSize, 512u);
         EXPECT_EQ(transfer->busy, 0u);
       },
       nullptr},
  };
  // The stream slot record (10): channel words -1, the third 0.
  const uint32_t slot = game::GlobalStreamSlotRecord();
  rows.push_back({game::kGlobalStreamSlotPosition, "a stream slot record",
                  [slot] { std::memset(rex::GuestToHost(slot), 0x66, sizeof(game::StreamSlot)); },
                  [this, slot] {
                    EXPECT_EQ(ReadBE<int32_t>(slot), -1);
                    EXPECT_EQ(ReadBE<int32_t>(slot + 4), -1);
                    EXPECT_EQ(ReadBE<uint32_t>(slot + 8), 0u);
                    // The raw reads cover the first three words; the remaining fields are checked
                    // by name through the structure. All of them started as 0x66 bytes.
                    const auto s = rex::GuestRef<game::StreamSlot>(slot);
                    EXPECT_EQ(s->entryIndex, -1);
                    EXPECT_EQ(s->fileIndex, -1);
                    EXPECT_EQ(s->spare, -1);
                  },
                  nullptr});
  // The camera module's row table and pair records: degrees times radians
  // per degree, in the rows' pattern; its hit-list header cleared, its hit
  // slots kept.
  {
    constexpr float kRadians = 0.0174532925f;
    // Angles in radians, made by the same kind of float product the table is expected to hold: 15
    // degrees is about 0.262, 30 about 0.524 and 90 about 1.571. The later comparisons are exact,
    // so writing these as rounded literals could break them.
    const float k = 0.0f, i1 = 15 * kRadians, m = 90 * kRadians, o = 30 * kRadians, p = -30 * kRadians;
    rows.push_back({game::kCameraRowTablePosition, "the camera row table",
                    [] { std::memset(rex::GuestToHost(game::CameraRowTable()), 0x3C, 320); },
                    [this, k, i1, m, o, p] {
                      for (uint32_t row = 0; row < 10; ++row) {
                        // Only the second float differs from row to row: row 0 has 0, row 1 has 15
                        // degrees, then even rows have 30 and odd rows -30. Row 4 thus expects
                        // about 0.524 and row 5 about -0.524.
                        const float second = row == 0 ? k : row == 1 ? i1 : row % 2 == 0 ? o : p;
                        const uint32_t at = game::CameraRowTable() + 32 * row;
                        EXPECT_EQ(ReadBE<float>(at), k) << row;
                        EXPECT_EQ(ReadBE<float>(at + 4), second) << row;
                        EXPECT_EQ(ReadBE<float>(at + 8), k) << row;
                        EXPECT_EQ(ReadBE<float>(at + 12), m) << row;
                        // A row is 32 bytes, of which the first 16 are written. The word at byte
                        // 16 keeping 0x3C3C3C3C shows where the stores end.
                        EXPECT_EQ(ReadBE<uint32_t>(at + 16), 0x3C3C3C3Cu) << "the row's other words are not written";
                      }
                    },
                    nullptr});
    // Degrees, in the order of the four record positions. A record holds its two values at bytes 0
    // and 8 with a word after each that is not written, so the first record expects about 0.1745
    // at byte 0 and about 0.3491 at byte 8.
    const float pairs[4][2] = {{10, 20}, {45, 60}, {5, 80}, {12, 24}};
    for (int r = 0; r < 4; ++r) {
      const uint32_t at = game::CameraPairRecord(r);
      // The expected values are computed here and copied into the lambda, since the loop variables
      // are gone by the time it runs.
      const float first = pairs[r][0] * kRadians, second = pairs[r][1] * kRadians;
      rows.push_back({game::kCameraPairRecordPositions[r], "a camera pair record",
                      [at] { std::memset(rex::GuestToHost(at), 0x3C, 16); },
                      [this, at, first, second] {
                        EXPECT_EQ(ReadBE<float>(at), first);
                        EXPECT_EQ(ReadBE<uint32_t>(at + 4), 0x3C3C3C3Cu);
                        EXPECT_EQ(ReadBE<float>(at + 8), second);
                        EXPECT_EQ(ReadBE<uint32_t>(at + 12), 0x3C3C3C3Cu);
                      },
                      nullptr});
    }
    const uint32_t header = game::CameraHitListHeader();
    rows.push_back({game::kCameraHitListPosition, "the camera module's hit-list header",
                    [header] { std::memset(rex::GuestToHost(header), 0x3C, sizeof(game::AreaHitList)); },
                    [this, header] {
                      EXPECT_EQ(ReadBE<uint32_t>(header), 0u);
                      EXPECT_EQ(ReadBE<uint32_t>(header + 12), 0u);
                      // The hit slots come after the cleared header and must keep the fill; an
                      // initialiser that wiped the whole structure would fail here.
                      EXPECT_EQ(ReadBE<uint32_t>(header + offsetof(game::AreaHitList, hits)), 0x3C3C3C3Cu);
                    },
                    nullptr});
  }
  // The six camera values: metres times the grid's units per metre.
  {
    // Indexed together with the camera positions and addresses, so the order must match theirs and
    // there must be a figure for each position. Every product is positive provided the scale is,
    // so the junk value -7 cannot be mistaken for a result.
    const float metres[] = {50, 10, 30, 5, 40, 5};
    for (std::size_t i = 0; i < std::size(game::kCameraValuePositions); ++i) {
      const uint32_t at = game::kCameraValueAddresses[i];
      const float expected = metres[i] * game::kStandInGridScale;
      rows.push_back({game::kCameraValuePositions[i], "a camera value",
                      [this, at] { WriteBE<float>(at, -7.0f); },
                      [this, at, expected] { EXPECT_EQ(ReadBE<float>(at), expected); },
                      nullptr});
    }
  }
  // The words that are only set to 0: the text module's five (155) and the
  // texture handlers' two (219).
  for (const auto& [position, first, count] :
       {std::tuple{game::kTextModuleWordsPosition, game::TextModuleWords(), 5u},
        std::tuple{game::kTextureHandlerWordsPosition, game::TextureHandlerWords(), 2u}}) {
    // Plain copies are taken because structured bindings cannot be captured by lambdas before
    // C++20, and because the bindings end with each turn of the loop. The identifier-pair loop
    // below copies its address for the same reasons.
    const uint32_t at = first, words = count;
    rows.push_back({position, "words set to 0",
                    [at, words] { std::memset(rex::GuestToHost(at), 0x77, 4 * words); },
                    [this, at, words] {
                      for (uint32_t i = 0; i < words; ++i) EXPECT_EQ(ReadBE<uint32_t>(at + 4 * i), 0u) << i;
                    },
                    nullptr});
  }
  // PlayMenuCue's two identifier pairs (162 and 165): 0 and -1.
  for (const auto& [position, pair] : {std::pair{game::kInterfaceSoundVoiceAPosition, game::InterfaceSoundVoiceA()},
                                       std::pair{game::kInterfaceSoundVoiceBPosition, game::InterfaceSoundVoiceB()}}) {
    const uint32_t at = pair;
    rows.push_back({position, "an identifier pair of PlayMenuCue",
                    [this, at] {
                      // Both words get 9, a value that neither 0 nor -1 could be confused with.
                      WriteBE<uint32_t>(at, 9);
                      WriteBE<uint32_t>(at + 4, 9);
                    },
                    [this, at] {
                      EXPECT_EQ(ReadBE<uint32_t>(at), 0u);
                      EXPECT_EQ(ReadBE<int32_t>(at + 4), -1);
                    },
                    nullptr});
  }
  // All the junk is in place before the table runs even once. Filling row by row between
  // initialisers is not possible, since the run covers the whole table in one call.
  for (const ObjectRow& row : rows) row.fill();
  console::SetStaticInitializerTables(
      {.object_table = kObjectInitialiserTable, .object_count = kObjectInitialiserSlots});
  GuestThread thread([&]() -> uint32_t {
    EXPECT_EQ(console::RunStaticInitializers(1), 0);
    // This has to happen on the guest thread, after the run and before exit, because exit destroys
    // the objects and does not come back. The trace names the row, as the failing line alone would
    // not say which object was meant.
    for (const ObjectRow& row : rows) {
      SCOPED_TRACE(testing::Message() << "position " << row.position << ", " << row.object);
      row.built();
    }
    console::exit(0);
  });
  thread.Join();
  for (const ObjectRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "position " << row.position << ", " << row.object << " at exit");
    // An empty std::function throws when called, so rows without a check after exit are skipped
    // here.
    if (row.destroyed) row.destroyed();
  }
}

// The resident packages (78 to 81) and the flow's text packages (91 to 94)
// are not opened before main; at exit each is released, and one that the
// shut-down already released (slot -1) is left alone.
TEST_F(WholeTableTest, ThePackageObjectsAreReleasedAtExitAndAReleasedOneIsLeftAlone) {
  // The order fixes the indexes used below: 0 to 3 are the resident packages, with the bank header
  // package at 2, and 4 to 7 are the flow's text packages.
  std::vector<uint32_t> packages = {game::kRaceAudioPackageObject, game::kStreamPackageObject,
                                    game::kBankHeaderPackageObject, game::kEffectPackageObject};
  for (auto package : {game::FrontEndTextPackage, game::RegionPackage, game::LoadingTextPackage,
                       game::MessageTextPackage}) {
    packages.push_back(package());
  }
  std::vector<uint32_t> blocks;
  for (uint32_t package : packages) {
    Claim(package, sizeof(game::PackageObject));
    // Every package gets a heap block of its own, so that after exit the block's presence or
    // absence shows whether that one package was released.
    blocks.push_back(console::malloc(64));
  }
  const std::size_t released = 2;  // the bank header package
  console::SetStaticInitializerTables(
      {.object_table = kObjectInitialiserTable, .object_count = kObjectInitialiserSlots});
  GuestThread thread([&]() -> uint32_t {
    EXPECT_EQ(console::RunStaticInitializers(1), 0);
    // As a run would leave them: loaded into heap blocks, one released.
    for (std::size_t i = 0; i < packages.size(); ++i) {
      auto p = rex::GuestRef<game::PackageObject>(packages[i]);
      p->slot = i == released ? -1 : int32_t(i);
      p->arena = 0;
      p->rawAllocation = blocks[i];
    }
    console::exit(0);
  });
  thread.Join();
  for (std::size_t i = 0; i < packages.size(); ++i) {
    EXPECT_EQ(rex::GuestRef<game::PackageObject>(packages[i])->slot, -1) << i;
    // The block must still be allocated for index 2 and must be gone for the other seven. Slots
    // alone could not show this, since all eight end at -1.
    EXPECT_EQ(console::HeapBytesFrom(blocks[i]) != 0, i == released) << i;
  }
}

// The two arrays of subsystem 22 are walked element by element with the
// empty constructor: 64 slots of 32 bytes of each of the 18 sources, then 32
// of each of the 21 set tables.
TEST_F(WholeTableTest, TheAudioArraysAreConstructedElementByElementFirstToLast) {
  std::vector<uint32_t> elements;
  // The no-op constructor is replaced by one that records r3, which carries the first argument
  // under the PowerPC calling convention and here is the element's address. The vector is written
  // on the guest thread and read only after it has been joined.
  fakes_.Add(rex::HostRoutineAddress<&game::NoOp>(), [&](rex::PPCContext& ctx, uint8_t*) {
    elements.push_back(uint32_t(ctx.r3.u32));
  });
  RunInitialisersThenExit();
  // Builds the full sequence: 18 * 64 = 1152 addresses for the sources, then 21 * 32 = 672 for the
  // set tables, 1824 in all. Comparing whole vectors checks count, order and the 32-byte stride
  // together, and would also catch a call to the no-op from any other initialiser or exit routine.
  std::vector<uint32_t> expected;
  for (int32_t i = 0; i < game::kCarSoundSources; ++i) {
    for (uint32_t k = 0; k < 64; ++k) expected.push_back(game::CarSoundSourceAddress(i) + 32 * k);
  }
  for (int32_t row = 0; row < game::kSoundSetTables; ++row) {
    for (uint32_t k = 0; k < 32; ++k) expected.push_back(game::SoundSetTableAddress(row) + 32 * k);
  }
  EXPECT_EQ(elements, expected);
}

// Calls the two routines directly, without the table, to try more values than the one used at
// start-up.
TEST_F(StaticInitialisersTest, TheGraphicsStateNodeKeepsSevenBitsOfItsValueAndTheHeadLinksTheNode) {
  const uint32_t node = game::GraphicsStateNodeObject();
  const uint32_t head = game::GraphicsListHeadObject();
  for (uint32_t value : {0u, 108u, 0x7Fu, 0xFFu, 0x12345u}) {
    std::memset(rex::GuestToHost(node), 0x5A, sizeof(game::GraphicsStateNode));
    game::InitGraphicsStateNode(node, value);
    // Only the low seven bits of the value are stored, from bit 7 up, next to the constant bit 22.
    // For 0xFF that gives 0x3F80 | 0x400000 = 0x403F80, the same as for 0x7F; 0x12345 keeps 0x45
    // and gives 0x402280.
    EXPECT_EQ(rex::Load<uint32_t>(node + 8), ((value & 0x7F) << 7) | 0x400000u) << value;
    for (uint32_t word : {0u, 1u, 3u, 8u}) EXPECT_EQ(rex::Load<uint32_t>(node + 4 * word), 0u) << value;
  }
  std::memset(rex::GuestToHost(head), 0x5A, sizeof(game::GraphicsListHead));
  // Linking the head also writes into the node, so the node must have been initialised first. The
  // check on node + 4 below reads that second store.
  game::InitListHead(head, node);
  EXPECT_EQ(rex::Load<uint32_t>(head), 0x80000000u);
  EXPECT_EQ(rex::Load<uint32_t>(head + 12), 0u);
  EXPECT_EQ(rex::Load<uint32_t>(head + 16), node);
  EXPECT_EQ(rex::Load<uint32_t>(node + 4), head);
  // Two different values are used so that an accessor reading its neighbour's word would be
  // noticed.
  rex::Store<uint32_t>(node + 16, 0x11111111);
  rex::Store<uint32_t>(node + 20, 0x22222222);
  EXPECT_EQ(game::GetWordAt16(node), 0x11111111u);
  EXPECT_EQ(game::GetWordAt20(node), 0x22222222u);
  EXPECT_EQ(game::ReturnZeroStub(), 0u);
}

// ResetGameSettings (166) reads the DataRegistry (106): built by then, its
// item table slot is empty and the record times keep their values; run
// before the registry's constructor it would see the junk and reset them.
TEST_F(WholeTableTest, TheProgressDefaultsSeeTheBuiltRegistry) {
  Claim(game::kProgressTable, sizeof(game::ProgressTable));
  auto table = Record<game::ProgressTable>(game::kProgressTable);
  // A recognisable record time at index 149. A reset of the times would replace it, so finding it
  // intact after the run shows that the reset path was not taken.
  table->times.bestB[149] = 0x11111111;
  // A nonzero word makes the slot look occupied until the registry's initialiser clears it, which
  // is what makes the order of the two positions visible.
  WriteBE<uint32_t>(game::RegistryTypeSlot(game::kDataRegistry, game::kItemTableKind), 0x40000000);
  RunInitialisersThenExit();
  EXPECT_EQ(ReadBE<uint32_t>(game::RegistryTypeSlot(game::kDataRegistry, game::kItemTableKind)), 0u);
  EXPECT_EQ(table->times.bestB[149], 0x11111111u);
}

// The start-up line counts what the table holds and what was registered.
TEST_F(WholeTableTest, TheStartUpLineCountsTheLocksTheObjectsAndTheExitRoutines) {
  // The capture has to exist before the run, because both start-up and exit write their lines
  // while the guest thread is alive.
  vk8test::LogCapture log;
  uint32_t registered = 0;
  console::SetStaticInitializerTables(
      {.object_table = kObjectInitialiserTable, .object_count = kObjectInitialiserSlots});
  GuestThread thread([&]() -> uint32_t {
    // The count is taken as a difference, so that exit routines registered before this run do not
    // distort it.
    const uint32_t before = console::RegisteredExitRoutineCount();
    EXPECT_EQ(console::RunStaticInitializers(1), 0);
    registered = console::RegisteredExitRoutineCount() - before;
    // The runtime keeps its own count of what the object table's run registered; it has to agree
    // with the difference measured from outside.
    EXPECT_EQ(console::ExitRoutinesOfObjectInitializers(), registered);
    // Logged after the run, when the counts are final, and before exit, which never returns to
    // this lambda. The observer is likewise set before exit so that it can report how many
    // routines ran.
    game::LogStaticInitialisersRun();
    console::SetExitObserver(&game::LogExitRoutinesRun);
    console::exit(0);
  });
  thread.Join();
  // The observer is a setting of the console runtime, not of this test, and would otherwise stay
  // active for whichever test exits next.
  console::SetExitObserver(nullptr);
  const int objects = int(ObjectRows().size());
  EXPECT_TRUE(log.Contains(fmt::format("[startup] 235 static initialisers run: 145 locks, {} objects, {} exit routines",
                                       objects, registered)));
  // The number that ran at exit must equal the number registered: none skipped and none run twice.
  EXPECT_TRUE(log.Contains(fmt::format("[startup] {} exit routines run", registered)));
  // Each lock and each object with an exit routine registers exactly one.
  EXPECT_EQ(registered, uint32_t(kModuleLockCount) + kObjectExitRoutines);
}

TEST_F(WholeTableTest, EveryInitialiserAndEveryExitRoutineIsARegisteredRoutine) {
  // An address in the table is of no use unless a routine is registered for it, so each row's
  // address is looked up before the table is run.
  for (const auto& [position, initialiser] : ObjectRows()) {
    EXPECT_NE(rex::LookupGuestFunction(initialiser), nullptr) << "position " << position;
  }
  // Nothing the initialisers or their exit routines call is missing.
  vk8test::LogCapture log;
  // The run goes through exit too, so routines that are only called while objects are destroyed
  // are covered as well as those called at start-up.
  RunInitialisersThenExit();
  EXPECT_FALSE(log.Contains("has no routine"));
}

TEST_F(StaticInitialisersTest, RunningTheTableInitialisesEveryLock) {
  for (int position : LockPositions()) {
    // A junk count is stored first, so that the -1 found afterwards must have been written during
    // the run.
    WriteBE<int32_t>(game::ModuleLockAt(position) + offsetof(game::ModuleLock, lockCount), 0x55555555);
  }
  RunInitialisersThenExit();
  for (int position : LockPositions()) {
    auto lock = rex::GuestRef<game::ModuleLock>(game::ModuleLockAt(position));
    // The reads take place after exit, so they also show that the locks' exit routines leave them
    // in the free state: a count of -1 and no owner.
    EXPECT_EQ(lock->lockCount, -1) << "position " << position;
    EXPECT_EQ(lock->owningThread, 0u) << "position " << position;
  }
}

TEST_F(StaticInitialisersTest, TheDataRegistryIsBuiltBeforeMainAndItsExitRoutinePutsTheClassTablesBack) {
  auto registry = Record<game::DataRegistry>(game::kDataRegistry);
  // Junk in the fields that the constructor sets; 77 and 3 must both become 0.
  registry->classTable = 0;
  registry->usedBytes = 77;
  registry->viewsInUse = 3;
  // Counts how often the thread body got as far as its exit call. The value 1 afterwards proves
  // that the checks inside really ran.
  std::atomic<int> exits_seen{0};
  console::SetStaticInitializerTables(
      {.object_table = kObjectInitialiserTable, .object_count = kObjectInitialiserSlots});
  GuestThread thread([&]() -> uint32_t {
    EXPECT_EQ(console::RunStaticInitializers(1), 0);
    EXPECT_EQ(registry->classTable, game::kDataRegistryClassTable);
    for (const auto& view : registry->views) EXPECT_EQ(view.classTable, game::kRecordBlockClassTable);
    EXPECT_EQ(registry->usedBytes, 0u);
    EXPECT_EQ(registry->viewsInUse, 0u);
    // The run changes the class tables; the exit routine puts them back.
    registry->classTable = 1;
    for (auto& view : registry->views) view.classTable = 2;
    ++exits_seen;
    console::exit(0);
  });
  thread.Join();
  EXPECT_EQ(exits_seen, 1);
  EXPECT_EQ(registry->classTable, game::kDataRegistryClassTable);
  for (const auto& view : registry->views) EXPECT_EQ(view.classTable, game::kRecordBlockClassTable);
}

// The stream manager is built before main: its slot bound to stream file
// 0 (named from the file tables the image data holds before any initialiser
// runs), no track, its class; its exit routine stores the class back.
TEST_F(StaticInitialisersTest, TheStreamManagerIsBuiltBeforeMainAndItsExitRoutinePutsItsClassBack) {
  // The base fixture does not register these routines, so this test adds the stream manager's own
  // before running the table.
  vk8test::InstallRoutines(&game::RegisterStreamManagerRoutines);
  // One claim reaches from the name table to 0x100 bytes past the start of the names, which
  // depends on the table lying below them. The area is zeroed before the image data is written;
  // doing it afterwards would wipe the names.
  Claim(game::kStreamFileNameTable, game::kStreamFileNames + 0x100 - game::kStreamFileNameTable);
  std::memset(rex::GuestToHost(game::kStreamFileNameTable), 0, game::kStreamFileNames + 0x100 - game::kStreamFileNameTable);
  game::WriteImageData();
  Claim(game::kStreamManagerClass, 4);
  auto m = Record<game::StreamManagerRecord>(game::StreamManager());
  std::memset(rex::GuestToHost(game::StreamManager()), 0, sizeof(game::StreamManagerRecord));
  console::SetStaticInitializerTables(
      {.object_table = kObjectInitialiserTable, .object_count = kObjectInitialiserSlots});
  GuestThread thread([&]() -> uint32_t {
    EXPECT_EQ(console::RunStaticInitializers(1), 0);
    EXPECT_EQ(m->classTable, game::kStreamManagerClass);
    EXPECT_EQ(m->track, -1);
    EXPECT_EQ(m->pendingTrack, -1);
    EXPECT_EQ(float(m->level), game::kStreamFullLevel);
    EXPECT_EQ(m->slot.channel, 0);
    // Shows that the slot was bound to the first file's name and not merely cleared, which depends
    // on the image data having been written before the run.
    EXPECT_STREQ(m->slot.fileName, game::kStreamFileNameTexts[0]);
    m->classTable = 0x1234;  // a derived class's table, say
    console::exit(0);
  });
  thread.Join();
  EXPECT_EQ(m->classTable, game::kStreamManagerClass) << "the exit routine";
}

TEST_F(StaticInitialisersTest, TheFontSystemGetsItsBuffersBeforeMainAndLosesThemAtExit) {
  auto font = Record<game::FontSystem>(game::kFontSystem);
  // A false font pointer, so that the 0 seen after start-up is the initialiser's own store.
  font->fontData = 0x1234;
  uint32_t buffers[3] = {};
  console::SetStaticInitializerTables(
      {.object_table = kObjectInitialiserTable, .object_count = kObjectInitialiserSlots});
  GuestThread thread([&]() -> uint32_t {
    EXPECT_EQ(console::RunStaticInitializers(1), 0);
    EXPECT_EQ(font->fontData, 0u) << "no font until one is loaded";
    EXPECT_EQ(font->scroll1Text, -1);
    for (uint32_t i = 0; i < 3; ++i) {
      // The addresses are kept in a local array because exit clears the fields, and the heap has
      // to be asked about the blocks after that.
      buffers[i] = font->layoutBuffers[i];
      // At least the requested size is demanded, not exactly that size, because an allocator may
      // round a request up.
      EXPECT_GE(console::HeapBytesFrom(buffers[i]), game::kLayoutBufferBytes) << i;
    }
    console::exit(0);
  });
  thread.Join();
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(font->layoutBuffers[i], 0u) << i;
    // A cleared field alone would not show that the memory was returned, so the heap is asked too:
    // 0 bytes means that no live block is left at the saved address.
    EXPECT_EQ(console::HeapBytesFrom(buffers[i]), 0u) << i;
  }
}

TEST_F(StaticInitialisersTest, TheFlowModesAndTheGameStateObjectAreBuiltBeforeMain) {
  auto state = Record<game::GameStateObject>(game::kGameStateObjectAddress);
  // Only one package slot and the screen task get junk; the loops below still check every member
  // for -1. They read after exit, so the exit routines must leave these values as they were.
  state->packageObjects[5].slot = 3;
  state->currentScreenTask = 0x1234;
  RunInitialisersThenExit();
  for (const auto& package : state->packageObjects) EXPECT_EQ(package.slot, -1);
  for (const auto& member : state->singleMemberObjects) EXPECT_EQ(member.member, -1);
  EXPECT_EQ(state->currentScreenTask, 0u);
  for (int32_t mode = 0; mode < game::kFlowModeCount; ++mode) {
    const auto object = rex::GuestRef<game::FlowModeObject>(game::FlowModeObjectAddress(mode));
    // Reads the modes after exit as well. Here only a nonzero class pointer is required, because
    // each mode has a class of its own.
    EXPECT_NE(object->classTable, 0u) << mode;
    // Mode 1 is race flow A, with its script of its own.
    EXPECT_EQ(object->entryTable, mode == 1 ? game::kRaceFlowEntryTable : game::FlowEntryTableAddress(mode)) << mode;
    EXPECT_EQ(object->script, mode == 1 ? game::kRaceFlowScript : game::FlowScriptAddress(mode)) << mode;
  }
}

TEST_F(StaticInitialisersTest, TheFlowActivitiesAndScreensAreBuiltBeforeMainAndPutBackAtExit) {
  const uint32_t set = game::ScreenSetObject();
  const uint32_t menu = game::RaceMenuScreenB();
  console::SetStaticInitializerTables(
      {.object_table = kObjectInitialiserTable, .object_count = kObjectInitialiserSlots});
  uint32_t set_class = 0;
  GuestThread thread([&]() -> uint32_t {
    EXPECT_EQ(console::RunStaticInitializers(1), 0);
    set_class = ReadBE<uint32_t>(set);
    EXPECT_EQ(set_class, game::ScreenSetClassTable());
    // While the program runs, the embedded screen must carry a derived class, so the base class
    // table would be wrong here. After exit the same word has to hold exactly that base table.
    EXPECT_NE(ReadBE<uint32_t>(set + game::kScreenSetMenuScreen), game::ScreenBaseClassTable());
    EXPECT_EQ(ReadBE<uint32_t>(set + game::kScreenSetSelection + 4), 5u) << "the selection record";
    EXPECT_NE(ReadBE<uint32_t>(menu), 0u);
    EXPECT_EQ(ReadBE<uint32_t>(game::FrontEndActivityObject() + 20), game::StatusScreenClassTable());
    EXPECT_NE(ReadBE<uint32_t>(game::MessageActivityObject()), 0u);
    EXPECT_EQ(rex::GuestRef<game::PackageObject>(game::MessageTextPackage())->slot, -1);
    console::exit(0);
  });
  thread.Join();
  // In C++ a base destructor stores the base's own class table before its body runs, so after
  // complete destruction the word holds the outermost base's table. Finding the base tables here
  // therefore shows that the destructors of the activities and their embedded screens ran through
  // to the base.
  EXPECT_EQ(ReadBE<uint32_t>(set), game::ActivityBaseClassTable());
  EXPECT_EQ(ReadBE<uint32_t>(set + game::kScreenSetMenuScreen), game::ScreenBaseClassTable());
  EXPECT_EQ(ReadBE<uint32_t>(set + game::kScreenSetResultScreen), game::ScreenBaseClassTable());
  EXPECT_EQ(ReadBE<uint32_t>(menu), game::ScreenBaseClassTable());
  EXPECT_EQ(ReadBE<uint32_t>(game::FrontEndActivityObject()), game::ActivityBaseClassTable());
  EXPECT_EQ(ReadBE<uint32_t>(game::LoadingActivityObject()), game::ActivityBaseClassTable());
  EXPECT_EQ(ReadBE<uint32_t>(game::MessageActivityObject()), game::ActivityBaseClassTable());
}

TEST_F(StaticInitialisersTest, TheTextureRegistryIsBuiltEmptyBeforeMainAndReleasedAtExit) {
  auto registry = Record<game::ResourceMap>(game::kTextureRegistry);
  registry->classWord = 0x55;
  console::SetStaticInitializerTables(
      {.object_table = kObjectInitialiserTable, .object_count = kObjectInitialiserSlots});
  GuestThread thread([&]() -> uint32_t {
    EXPECT_EQ(console::RunStaticInitializers(1), 0);
    EXPECT_EQ(registry->classWord, game::kTextureRegistryClassTable);
    EXPECT_EQ(registry->pool.capacity, 0u);
    // A lookup in the registry before it has been given storage must answer 0 rather than walk an
    // index that is not there.
    EXPECT_EQ(game::FindTextureInMap(5), 0u);
    // Gives the registry real storage, so that the exit routine has something to release. Without
    // this call the null pointers checked below would already be in place.
    EXPECT_EQ(game::SetUpResourceMap(game::kTextureRegistry, 4), 1u);  // as the start-up does
    console::exit(0);
  });
  thread.Join();
  EXPECT_EQ(registry->index.nodes, 0u) << "the exit routine released the storage";
  EXPECT_EQ(registry->pool.elements, 0u);
}

TEST_F(StaticInitialisersTest, TheRenderThreadsFrameTimingRecordGetsItsDefaultsBeforeMain) {
  // Every word starts as the value 0xAA, which is none of the defaults, so a word that the
  // initialiser leaves alone can be told from one that it writes.
  for (uint32_t word = 0; word < game::kFrameStatisticsWords; ++word) {
    WriteBE<uint32_t>(game::kFrameStatisticsBlock + 4 * word, 0xAA);
  }
  RunInitialisersThenExit();
  // Pairs of word index and value. Word 1 lies at byte 4 and word 12 at byte 48, the two places
  // checked in the game thread's record as well.
  const std::vector<std::pair<uint32_t, uint32_t>> defaults = {{1, 696}, {2, 4}, {3, 1280}, {5, 128}, {12, 5}};
  for (uint32_t word = 0; word < game::kFrameStatisticsWords; ++word) {
    uint32_t expected = 0xAA;
    for (const auto& [at, value] : defaults) {
      if (at == word) expected = value;
    }
    // Words without a default must keep 0xAA, so a store to a wrong or an additional word fails
    // even if the five defaults are right.
    EXPECT_EQ(ReadBE<uint32_t>(game::kFrameStatisticsBlock + 4 * word), expected) << "word " << word;
  }
}

TEST_F(StaticInitialisersTest, EachLockRegistersItsOwnExitRoutineAndExitRunsThemLastFirst) {
  // Guards the vector, since the replacement routines append to it from the guest thread.
  std::mutex mutex;
  std::vector<int> destroyed;
  for (int position : LockPositions()) {
    // Each lock's exit routine is replaced by one that notes its position, captured by value
    // because the loop variable changes. The replacements must be in place before the run; the
    // locks' real teardown does not take place in this test.
    fakes_.Add(game::ModuleLockExitRoutineAt(position), [&, position](rex::PPCContext&, uint8_t*) {
      std::lock_guard lock(mutex);
      destroyed.push_back(position);
    });
  }
  RunInitialisersThenExit();
  std::vector<int> expected = LockPositions();
  // Routines run in the reverse of the order they were registered in, so the ascending list is
  // turned round: position 1, first in the table, comes last. Comparing whole vectors also shows
  // that none is missed or run twice.
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(destroyed, expected);
}

TEST_F(StaticInitialisersTest, EffectModuleLocksCanBeEnteredFromAnyThread) {
  // The run is needed to initialise the locks. They are then used after exit, which works because
  // the exit routines leave them free, with a count of -1.
  RunInitialisersThenExit();
  for (int position : game::kEffectModuleLockPositions) {
    const uint32_t lock = game::ModuleLockAt(position);
    // Fresh flags for each lock. Both threads refer to them, so the two joins have to come before
    // the end of this turn of the loop.
    std::atomic<bool> second_inside{false};
    std::atomic<bool> release_first{false};
    GuestThread first([&]() -> uint32_t {
      game::EnterLock(lock);
      AwaitTrue([&] { return release_first.load(); });
      // Checked while the first thread still holds the lock: the second one, which by then is
      // waiting, must not have got in.
      EXPECT_FALSE(second_inside.load()) << "position " << position;
      game::LeaveLock(lock);
      return 0;
    });
    // The lock's words change under the two threads: read them atomically.
    const auto word = [lock](std::size_t offset) { return rex::GuestAtomicLoad32(lock + uint32_t(offset)); };
    // Waiting for an owner makes sure that the first thread has the lock before the second is
    // started. Otherwise the second could enter first and the test would prove nothing.
    AwaitTrue([&] { return word(offsetof(game::ModuleLock, owningThread)) != 0u; });
    GuestThread second([&]() -> uint32_t {
      game::EnterLock(lock);
      second_inside = true;
      game::LeaveLock(lock);
      return 0;
    });
    // The second thread waits on the held lock until the first leaves it.
    AwaitTrue([&] { return int32_t(word(offsetof(game::ModuleLock, lockCount))) == 1; });
    release_first = true;
    first.Join();
    second.Join();
    EXPECT_TRUE(second_inside.load());
    // Back at -1, so each enter, including the one that had to wait, was matched by a leave.
    EXPECT_EQ(rex::GuestRef<game::ModuleLock>(lock)->lockCount, -1) << "position " << position;
  }
}

}  // namespace
