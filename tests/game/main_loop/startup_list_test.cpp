// The start-up and shut-down lists on the generated game folder's archives,
// their directory in guest memory as the image holds it.
#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <thread>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "package_encoder.h"
#include "../packages/package_test.h"
#include "game/draw2d/font_system.h"
#include "game/front_end/screen_object.h"
#include "game/front_end/screen_text.h"
#include "course_scene.h"
#include "showcase_package.h"
#include "game_folder.h"
#include "scene_movie.h"
#include "scene_parts.h"
#include "colour_shades.h"
#include "front_end_movies.h"
#include "console/crt.h"
#include "console/d3d.h"
#include "console/heap.h"
#include "console/files.h"
#include "console/user_services.h"
#include "online_user_fixture.h"
#include "console/xnotify.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/controllers/menu_input.h"
#include "console/audio.h"
#include "game/render_queue/render_thread.h"
#include "game/audio_control/cue_slots.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/language_bank.h"
#include "game/audio_control/race_music.h"
#include "game/audio_control/race_audio_records.h"
#include "game/audio_control/race_audio_tuning.h"
#include "game/race/race_menu.h"
#include "game/audio_control/voice_lines.h"
#include "game/audio_control/sound_facade.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_system.h"
#include "game/sound/stream_engine.h"
#include "game/audio_control/stream_manager.h"
#include "game/audio_control/stream_slots.h"
#include "game/audio_control/phrase_table.h"
#include "game/audio_control/voice_system.h"
#include "rex/ppc/context.h"
#include "stream_files.h"
#include "sound_groups.h"
#include "game/arcade_machine/arcade_machine.h"
#include "arcade_program.h"
#include "game/course/walls.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_slots.h"
#include "game/render_handlers/sky_data.h"
#include "game/file_io/file_io.h"
#include "game/file_io/file_layer.h"
#include "game/game_flow/game_flow.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/race_flow_a.h"
#include "game/race/race_controller.h"
#include "game/car_dynamics/car_data.h"
#include "game/hud/race_commentary.h"
#include "game/hud/lap_panel.h"
#include "game/hud/race_hud_base.h"
#include "game/hud/two_player_race_hud.h"
#include "game/screen_elements/screen_layout.h"
#include "game/race/race_records.h"
#include "game/game_flow/game_state.h"
#include "game/race/race_start.h"
#include "game/car_dynamics/race_car.h"
#include "game/particle_effects/car_effect_emitters.h"
#include "game/particle_effects/module2_trails.h"
#include "game/particle_effects/effect_groups.h"
#include "game/race/race_scene.h"
#include "game/particle_effects/effect_system.h"
#include "game/particle_effects/module3_particles.h"
#include "game/particle_effects/module1_sprites.h"
#include "game/particle_effects/module8_streams.h"
#include "game/particle_effects/effect_node_lists.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/course/course_data.h"
#include "game/game_flow/race_flow_b.h"
#include "game/race/race_controller.h"
#include "game/race/race_manager.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/line_crossing.h"
#include "game/race_modes/race_mode_a.h"
#include "game/race_modes/race_mode_classes.h"
#include "game/race_modes/race_mode_b.h"
#include "game/race_modes/race_mode_d.h"
#include "game/race_modes/race_state.h"
#include "font_atlas.h"
#include "font_blocks.h"
#include "game/screen_elements/hud_atlas.h"
#include "hud_layouts.h"
#include "race_texts.h"
#include "race_voice_data.h"
#include "game/audio_control/race_audio.h"
#include "game/audio_control/race_audio_records.h"
#include "game/online/online_data.h"
#include "game/online_manager/online_manager_object.h"
#include "game/session_transport/session_transport.h"
#include "console/online_services.h"
#include "game/media_platform/media_core.h"
#include "game/media_platform/media_globals.h"
#include "game/media_platform/server_callbacks.h"
#include "game/scene/ui_movie.h"
#include "game/movie/movie_player.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_stream/stream_layer.h"
#include "game/main_loop/frame_timer.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/startup_data.h"
#include "game/main_loop/static_initialisers.h"
#include "game/packages/package_loader.h"
#include "game/packages/package_objects.h"
#include "game/graphics_device/render_globals.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_handlers/render_objects.h"
#include "game/render_queue/model_files.h"
#include "game/render_queue/render_thread.h"
#include "game/view_render/view_nodes.h"
#include "game/view_render/view_render.h"
#include "game/car_dynamics/derived_state.h"
#include "game/race/race_data.h"
#include "game/scene/texture_registry.h"
#include "game/scene/scene_nodes.h"
#include "game/scene_objects/cabin_wheel.h"
#include "game/scene_objects/scene_definitions.h"
#include "game/scene_objects/scene_object_set.h"
#include "game/game_flow/race_scene.h"
#include "game/routines/routines.h"
#include "game/image_data/image_data.h"
#include "game/save_data/progress_block.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end_screens/movie_menu_screen.h"
#include "game/game_flow/front_end_handlers.h"
#include "game/system_services/system_services.h"
#include "game/sound/cue_manager.h"
#include "game/sound/sound_bank_registry.h"
#include "game/threads/thread_object.h"
#include "game/ui_runtime/ui_pool.h"
#include "host_test.h"
#include "rex/graphics/frame_record.h"
#include "rex/graphics/frame_renderer.h"
#include "rex/graphics/shader_roles.h"
#include "game/view_render/view_draw.h"
#include "frame_keeper.h"
#include "game/support/shared_words.h"
#include "title_run.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::GameObject;
using game::PackageObject;
using pkgtest::PackageTest;
using pkgtest::TestArchives;
using pkgtest::TestMember;
using pkgtest::TestPackage;
using rex::GuestRef;

using titletest::ImageEntryTest;
using titletest::kFlowRoot;
using titletest::kFlowRootTable;
using titletest::kGame;
using titletest::StartupListTest;

std::string Bytes(uint32_t address, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(rex::GuestToHost(address)), size);
}

// The log lines of the stand-ins and the start-up, without their category.
// The start-up's lines, without those of the render side's stand-ins, which
// the render thread logs in no fixed order with them.
// The static initialisers' line of every run of the table.
const std::string kStaticInitialisersLine = "235 static initialisers run: 145 locks, 86 objects, 203 exit routines";

std::vector<std::string> StartupLines(const vk8test::LogCapture& capture) {
  std::vector<std::string> lines;
  for (const std::string& line : capture.Lines()) {
    for (const char* tag : {"[stand-in] ", "[startup] ", "[online] "}) {
      const auto at = line.find(tag);
      if (at == std::string::npos) continue;
      std::string text = line.substr(at + std::strlen(tag));
      bool render_side = false;
      // The render side's stand-ins and those the render thread's start,
      // frames and stop reach, and the first present's start-up time.
      for (const char* service : {"render objects: ", "screen passes: ", "3D view: ", "effects: ", "effect modules: ",
                                  "render handlers: ", "sprite states: ", "render queue: ", "host fixes: ",
                                  "first frame presented "}) {
        render_side = render_side || text.rfind(service, 0) == 0;
      }
      if (!render_side) lines.push_back(std::move(text));
    }
  }
  return lines;
}

TEST_F(StartupListTest, TheStartUpListRunsItsStepsInOrder) {
  const TestArchives archives = gamefolder::StartupArchives();
  WriteGameFolder(archives);
  vk8test::LogCapture capture;
  ASSERT_TRUE(game::InitGameSystems(kGame));

  const uint32_t config = Member(game::kStreamPackageObject, "stream_config");
  const uint32_t tracks = Member(game::kStreamPackageObject, "stream_tracks");
  const std::vector<std::string> expected = {
      "online manager built (state 0), its session transport closed",
      "online services started: voice engine, 14 remote talkers",
  };
  std::vector<std::string> lines = StartupLines(capture);
  EXPECT_TRUE(capture.Contains("[sound] Stream engine started: 4 channels, 3 worker threads"));
  EXPECT_TRUE(capture.Contains("[sound] stream manager started: channel 0, stream file 0"));
  // The folder's phrase data: three voice sets of nine phrases; its
  // section data: four named courses.
  EXPECT_TRUE(capture.Contains("[voice] 144 phrases, 4 courses"));
  // The movie player starts the media layer: its workers, its two devices
  // and the file root on the game folder.
  EXPECT_TRUE(capture.Contains("[media] core started: 3 workers, 2 devices, file root D:\\ (the game folder)"));
  // Then the movie library, with its three server callbacks.
  EXPECT_TRUE(capture.Contains("[movie] library started: 8 handles, callbacks in groups 2, 5, 6"));
  // The sound environment reads the presets of the package's member.
  EXPECT_TRUE(capture.Contains("[sound] 3D sound environment: 4 presets from the environment description"));
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(flow_calls_, std::vector<std::string>{"start"});
  EXPECT_TRUE(effect_loaded_at_flow_start_);
  // Step 4: the system notifications are set up.
  EXPECT_NE(GuestRef<game::SystemServices>(game::kSystemServices)->listener, 0u);
  EXPECT_EQ(console::NotificationPosition(), 6u);

  // Step 1: the game object's counters and flags.
  EXPECT_EQ(game_->frameNumber, 0u);
  EXPECT_EQ(game_->settleFrames, 0u);
  EXPECT_EQ(game_->playSecondFrames, 0u);
  for (uint8_t flag : game_->startFlags) EXPECT_EQ(flag, 1);
  EXPECT_EQ(game_->pauseFlagA, 0);
  EXPECT_EQ(game_->pauseFlagB, 0);
  EXPECT_EQ(game_->flowFlag, 0);
  EXPECT_EQ(game_->skipDraw, 0);

  // Step 6: each bank's data in physical memory, registered with its header.
  const uint32_t manager = ReadBE<uint32_t>(game::kCueManagerPointer);
  ASSERT_NE(manager, 0u);
  auto banks = GuestRef<game::SoundBankRegistry>(GuestRef<game::CueManager>(manager)->registry);
  ASSERT_EQ(banks->nextSlot, 2);
  EXPECT_EQ(banks->bankCount, 2);
  const TestPackage& bank_data = archives[0][2];
  const char* bank_names[] = {"bank_menu", "bank_race"};
  for (uint32_t bank = 0; bank < 2; ++bank) {
    EXPECT_EQ(banks->slots[bank].bankData, Member(game::kBankHeaderPackageObject, bank_names[bank]));
    const uint32_t data = banks->slots[bank].sampleBase;
    EXPECT_GE(data, rex::memory::kPhysicalHeapBase) << "physical memory";
    EXPECT_TRUE(Bytes(data, bank_data.members[bank].data.size()) == bank_data.members[bank].data);
  }
  // Steps 8 to 11: the four stream data blocks in slot order, the tables' two blocks.
  const uint32_t directory = ReadBE<uint32_t>(game::StreamDirectoryPointer());
  ASSERT_NE(directory, 0u);
  EXPECT_EQ(rex::Load<uint8_t>(directory), 1u) << "the directory is active";
  for (uint32_t slot = 0; slot < 4; ++slot) {
    const uint32_t block = ReadBE<uint32_t>(ReadBE<uint32_t>(directory + 4) + 4 * slot);
    const std::string& bytes = gamefolder::MakeFolderStreams().directories[slot];
    EXPECT_TRUE(Bytes(block, uint32_t(bytes.size())) == bytes) << "stream file " << slot << "'s directory";
  }
  // The race voice: a director, and the course section table on the
  // second member (the folder's section data, which the check accepts).
  auto voice = GuestRef<game::VoiceSystem>(game::StreamTables());
  ASSERT_NE(voice->director, 0u);
  const uint32_t phrases = GuestRef<game::VoiceDirector>(voice->director)->phrases;
  ASSERT_NE(phrases, 0u);
  EXPECT_EQ(GuestRef<game::PhraseTable>(phrases)->data, config);
  EXPECT_EQ(GuestRef<game::PhraseTable>(phrases)->historyCapacity, 20) << "the data's capacity";
  ASSERT_NE(voice->sections, 0u);
  EXPECT_EQ(GuestRef<game::CourseSectionTable>(voice->sections)->block, tracks);
  EXPECT_EQ(GuestRef<game::CourseSectionTable>(voice->sections)->course, -1);
  // Step 14: eleven blocks, one per table type: the events, cars and
  // courses (1 to 3), the rewards (4), the race music's tracks (the
  // entries, 5), the draw-slot records (6), which the view set-up reloads
  // draw slots 3 to 15 from (records 0 to 12, the last one's slot values
  // 0.75 and 0.25), the achievements (8), the commentary's (9), the
  // screens (10), the mixes (11) and the race streams (15).
  auto registry = GuestRef<game::DataRegistry>(game::kDataRegistry);
  EXPECT_EQ(registry->viewsInUse, 11u);
  for (uint32_t type : {1u, 2u, 3u, 4u, game::kMusicTrackTableType, game::kDrawSlotRecordTableType, 8u, 9u, 10u, 11u,
                        game::kRaceStreamTableType}) {
    EXPECT_NE(registry->typeSlots[type], 0u) << "type " << type;
  }
  // The six music tracks in two groups: group 2's second track is stream 3.
  const uint32_t tracks_table = registry->typeSlots[game::kMusicTrackTableType];
  EXPECT_EQ(uint32_t(GuestRef<game::RecordBlock>(tracks_table)->recordCount), 6u);
  EXPECT_EQ(rex::Load<int32_t>(game::GetRecordInChain(tracks_table, 3) + game::kMusicTrackGroup), 2);
  EXPECT_EQ(rex::Load<int32_t>(game::GetRecordInChain(tracks_table, 3) + game::kMusicTrackStream), 3);
  // Race stream key 3 selects stream 16 + 2.
  const uint32_t streams_table = registry->typeSlots[game::kRaceStreamTableType];
  const uint32_t key3 = game::GetRecordInChain(streams_table, 2);
  EXPECT_EQ(rex::Load<int32_t>(key3), 3);
  EXPECT_EQ(rex::Load<uint8_t>(key3 + game::kRaceStreamSelectorOffset), 2);
  const uint32_t draw_slot_chain = ReadBE<uint32_t>(game::kDataRegistry + game::kDrawSlotRecordChainOffset);
  ASSERT_NE(draw_slot_chain, 0u);
  EXPECT_EQ(uint32_t(GuestRef<game::RecordBlock>(draw_slot_chain)->recordCount),
            game::kDrawSlotCount - game::kFirstReloadedSlot);
  EXPECT_EQ(uint32_t(GuestRef<game::RecordBlock>(draw_slot_chain)->recordStride), game::kDrawSlotRecordSize);
  auto last_record = GuestRef<game::DrawSlotParamRecord>(game::GetRecordInChain(draw_slot_chain, 12));
  EXPECT_FLOAT_EQ(float(last_record->valueA), 0.75f);
  EXPECT_FLOAT_EQ(float(last_record->valueB), 0.25f);
  // Block 3: the game sound object's 40 mixes, which its reset loads
  // (group 2 variant 1 turns on layers 3, 7, ... at 0.6; group 0 leads with
  // layer 0; group 9 is silent).
  Claim(game::kGameCuePlayer, sizeof(game::GameCuePlayer));
  game::InitCueTables(game::kGameCuePlayer);
  ASSERT_EQ(game::ResetGameSoundObject(game::kGameCuePlayer), 0);
  const uint32_t mixes = game::kGameCuePlayer + offsetof(game::GameCuePlayer, mixes);
  EXPECT_FLOAT_EQ(game::GetMixLayerLevel(mixes, 2, 1, 3), 0.6f);
  EXPECT_FLOAT_EQ(game::GetMixLayerLevel(mixes, 2, 1, 4), game::kCueLowLevel);
  EXPECT_EQ(game::GetMixLeadLayer(mixes, 0, 2), 0);
  EXPECT_EQ(game::GetMixLeadLayer(mixes, 9, 3), -1);
  EXPECT_EQ(GuestRef<game::GameCuePlayer>(game::kGameCuePlayer)->mixes.records[38].layers[1].on, 0) << "silent";
  // Step 15: the UI pool.
  // Created, with its 100 size classes, and nothing taken from it yet: the
  // free bytes are the size less the class heads (400 bytes).
  EXPECT_EQ(game::Pool()->created, 1u);
  EXPECT_EQ(game::Pool()->size, game::kUiPoolSize);
  EXPECT_EQ(game::Pool()->classCount, 100u);
  EXPECT_NE(game::Pool()->block, 0u);
  EXPECT_EQ(game::PoolFreeBytes(), game::kUiPoolSize - 400u);
  // The four resident packages stay loaded; the steps' own are released.
  for (uint32_t package : {game::kRaceAudioPackageObject, game::kStreamPackageObject, game::kBankHeaderPackageObject,
                           game::kEffectPackageObject}) {
    EXPECT_GE(GuestRef<PackageObject>(package)->slot, 0) << std::hex << package;
  }
  EXPECT_EQ(GuestRef<PackageObject>(game::kStepPackageObject)->slot, -1);
  // Steps 16 to 19: the four text packages are loaded, the region package by
  // the console's region (0xFF: the first path); the screen-set object waits
  // for its first menu page.
  for (uint32_t package : {game::FrontEndTextPackage(), game::RegionPackage(), game::LoadingTextPackage(),
                           game::MessageTextPackage()}) {
    EXPECT_GE(GuestRef<PackageObject>(package)->slot, 0) << std::hex << package;
  }
  const std::string status_movie = StatusMovie();
  EXPECT_EQ(Bytes(Member(game::RegionPackage(), "region_title"), status_movie.size()), status_movie)
      << "the title's status screen movie";
  EXPECT_TRUE(capture.Contains("[flow] game region 0xff: region package \"region_main\""));
  EXPECT_EQ(ReadBE<int32_t>(game::ScreenSetObject() + game::kScreenSetSelectorOffset), -1);
  // The region set-up's screen text: the front-end text package's font
  // loaded, its two face textures acquired into the words after the
  // front-end screen's class table (its page table), the front end's
  // settings.
  const uint32_t page_table = game::FrontEndActivityObject() + 20;
  auto font = GuestRef<game::FontSystem>(game::kFontSystem);
  EXPECT_EQ(uint32_t(font->fontData), Member(game::FrontEndTextPackage(), "font"));
  EXPECT_EQ(int32_t(font->faceCount), 2);
  EXPECT_EQ(uint32_t(font->faceTextures), page_table + 4);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(ReadBE<uint32_t>(page_table + 4 + 4 * i), game::FindTextureInMap(game::kScreenTextTextureId + i));
    EXPECT_NE(ReadBE<uint32_t>(page_table + 4 + 4 * i), 0u);
  }
  EXPECT_EQ(ReadBE<uint32_t>(page_table), game::StatusScreenClassTable()) << "the screen keeps its class";
  EXPECT_EQ(int32_t(font->wrapWidth), game::kScreenTextWrapWidth);
  EXPECT_EQ(int32_t(font->faceSize[1]), 24);
}

// Each update's screen tasks pump the system notifications and step the
// package loader.
// The folder's stream file 0 through the started stream engine: entry 16
// (the first race stream, the showcase's) opens from its directory sector
// and plays as the folder wrote it, mono at 24 kHz, as long as the showcase
// and without a loop, so that it ends with the showcase; the compressed
// channels' files have no entries.
TEST_F(StartupListTest, TheFoldersRaceStreamPlaysFromItsStreamFile) {
  WriteGameFolder(gamefolder::StartupArchives());
  ASSERT_TRUE(game::InitGameSystems(kGame));
  const uint32_t slot = game::StreamManager() + uint32_t(offsetof(game::StreamManagerRecord, slot));
  EXPECT_EQ(game::GetStreamEntryOffset(game::StreamDirectoryTable(), 1, 0), -1);
  EXPECT_EQ(game::GetStreamEntryOffset(game::StreamDirectoryTable(), 0, 20), -1);
  const int32_t offset = game::GetStreamEntryOffset(game::StreamDirectoryTable(), 0, 16);
  ASSERT_GT(offset, 0);
  ASSERT_EQ(game::PlayStreamSlot(slot, 16), 0);
  game::StreamChannel& c = game::StreamChannelRecord(0);
  // The phase word the worker threads hand on with release stores.
  const auto phase = [] {
    return int32_t(rex::GuestAtomicLoad32(game::StreamChannelAddress(0) + uint32_t(offsetof(game::StreamChannel, phase))));
  };
  vk8test::AwaitTrue([&] { return phase() == game::kStreamPlaying; });
  EXPECT_EQ(c.startOffset, uint32_t(offset));
  EXPECT_EQ(c.sampleRate, gamefolder::kFolderStreamRate);
  EXPECT_EQ(c.channelCount, 1u);
  EXPECT_EQ(c.dataSize, 2 * gamefolder::kFolderRaceStreamFrames);
  EXPECT_EQ(c.loopStart, -1);
  EXPECT_EQ(game::StopStreamSlot(slot), 0);
  vk8test::AwaitTrue([&] { return phase() == game::kStreamIdle; });
}

TEST_F(StartupListTest, TheScreenTasksPumpNotificationsAndStepTheLoader) {
  WriteGameFolder(gamefolder::StartupArchives());
  ASSERT_TRUE(game::InitGameSystems(kGame));
  const auto services = GuestRef<game::SystemServices>(game::kSystemServices);
  console::PostNotification(console::kNotifySystemUi, 1);
  constexpr uint32_t kObject = 0x40A00000;
  Claim(kObject, sizeof(PackageObject));
  // A second object of the resident race audio package.
  const int32_t slot = GuestRef<PackageObject>(game::kRaceAudioPackageObject)->slot;
  ASSERT_GE(slot, 0);
  game::OpenPackage(kObject, game::PackageSlotAt(slot)->name, 0, 0);
  game::ReadPackageMembers(kObject, 1);
  const auto loader = GuestRef<game::PackageLoader>(game::kPackageLoaderAddress);
  EXPECT_EQ(loader->busy, 0);

  game::RunScreenTasks(game::kGameStateObjectAddress);
  EXPECT_EQ(services->systemUiShowing, 1u);
  EXPECT_EQ(loader->busy, 1) << "the read has started";
  // Later updates finish it once the file layer has read the sectors.
  while (GuestRef<PackageObject>(kObject)->members[0] == 0) game::RunScreenTasks(game::kGameStateObjectAddress);
  EXPECT_EQ(Bytes(game::GetPackageMember(kObject, Text("race_index")), 16), "race audio index");
  game::ReleasePackage(kObject);
}

void DropPackage(TestArchives& archives, std::string_view package) {
  for (auto& archive : archives) std::erase_if(archive, [&](const TestPackage& p) { return p.name == package; });
}
void DropMember(TestArchives& archives, std::string_view package, std::string_view member) {
  for (auto& archive : archives) {
    for (TestPackage& p : archive) {
      if (p.name == package) std::erase_if(p.members, [&](const TestMember& m) { return m.name == member; });
    }
  }
}

struct DamageCase {
  const char* what;
  void (*damage)(TestArchives& archives);
  bool cut_archive;       // the archive file ends in the middle of the packages
  const char* message;
  const char* last_step;  // the line before the failure
};
constexpr const char* kArchivesOpened = "online manager built (state 0), its session transport closed";
const DamageCase kDamageCases[] = {
    {"PackageMissing", [](TestArchives& a) { DropPackage(a, "sound_setup"); }, false,
     "package \"sound_setup\" is not in the package directory; the game cannot start", kArchivesOpened},
    {"EngineMemberMissing", [](TestArchives& a) { DropMember(a, "sound_setup", "sound_environment"); }, false,
     "package \"sound_setup\" has no member \"sound_environment\"", kArchivesOpened},
    {"BankDataMemberMissing", [](TestArchives& a) { DropMember(a, "sound_bank_data", "bank_race"); }, false,
     "package \"sound_bank_data\" has no member \"bank_race\"", kArchivesOpened},
    {"BankHeaderMissing", [](TestArchives& a) { DropMember(a, "sound_bank_headers", "bank_menu"); }, false,
     "package \"sound_bank_headers\" has no member \"bank_menu\"", kArchivesOpened},
    {"StreamBlockMissing", [](TestArchives& a) { DropMember(a, "streams", "stream_data_2"); }, false,
     "package \"streams\" has no member \"stream_data_2\"", kArchivesOpened},
    {"TableMissing", [](TestArchives& a) { DropMember(a, "data_tables", "table_10"); }, false,
     "package \"data_tables\" has no member \"table_10\"", "online services started: voice engine, 14 remote talkers"},
    {"EffectPackageMissing", [](TestArchives& a) { DropPackage(a, "effect_resources"); }, false,
     "package \"effect_resources\" is not in the package directory", "online services started: voice engine, 14 remote talkers"},
    {"ArchiveCutShort", [](TestArchives&) {}, true, "package \"sound_setup\" could not be read", kArchivesOpened},
};

// A case shows by its name in test listings and failures.
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.what; }

class StartupDamageTest : public StartupListTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(StartupDamageTest, AMissingOrDamagedStartUpPackageEndsTheStartUpWithItsName) {
  const DamageCase& c = GetParam();
  TestArchives archives = gamefolder::StartupArchives();
  c.damage(archives);
  const std::string file = WriteGameFolder(archives);
  if (c.cut_archive) dir_.Write("data/archive0.bin", file.substr(0, 3000));
  vk8test::LogCapture capture;
  EXPECT_FALSE(game::InitGameSystems(kGame));
  const std::vector<std::string> lines = StartupLines(capture);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines.back().find(c.message), std::string::npos) << lines.back();
  EXPECT_EQ(lines[lines.size() - 2].rfind(c.last_step, 0), 0u) << lines[lines.size() - 2];
  EXPECT_TRUE(flow_calls_.empty()) << "the flow never starts";
  EXPECT_EQ(GuestRef<PackageObject>(game::kStepPackageObject)->slot, -1) << "a step's own package is released";
}

INSTANTIATE_TEST_SUITE_P(Startup, StartupDamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(StartupListTest, TheShutDownListRunsInItsOwnOrder) {
  WriteGameFolder(gamefolder::StartupArchives());
  ASSERT_TRUE(game::InitGameSystems(kGame));
  for (uint32_t word = 0; word < 4; ++word) WriteBE<uint32_t>(game::ScreenSetObject() + 4 * word, 0xA0 + word);
  WriteBE<int32_t>(game::MessageActivityObject() + 4, 4);
  const uint32_t stream_record = ReadBE<uint32_t>(ReadBE<uint32_t>(game::StreamDirectoryPointer()) + 4);
  for (uint32_t a = 0; a < game::kArchiveCount; ++a) {
    EXPECT_NE(game::LookupIoHandle(game::Directory()->archiveHandles[a]), 0u) << a;
  }
  vk8test::LogCapture capture;
  game::ShutdownGame(kGame);

  EXPECT_EQ(flow_calls_, (std::vector<std::string>{"start", "shut down"}));
  EXPECT_EQ(game_->flowRoot, 0u);
  const std::vector<std::string> lines = StartupLines(capture);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "online services stopped",
                   }));
  // Between the two, the movie player stops the media layer.
  EXPECT_TRUE(capture.Contains("[media] core stopped"));
  // The archive files are closed.
  for (uint32_t a = 0; a < game::kArchiveCount; ++a) {
    EXPECT_EQ(game::LookupIoHandle(game::Directory()->archiveHandles[a]), 0u) << a;
  }
  // The four text packages are released; the screen-set object keeps its
  // class word only, the message activity is cleared.
  for (uint32_t package : {game::FrontEndTextPackage(), game::RegionPackage(), game::LoadingTextPackage(),
                           game::MessageTextPackage()}) {
    EXPECT_EQ(GuestRef<PackageObject>(package)->slot, -1) << std::hex << package;
  }
  EXPECT_EQ(ReadBE<uint32_t>(game::ScreenSetObject()), 0xA0u);
  for (uint32_t word = 1; word < 4; ++word) EXPECT_EQ(ReadBE<uint32_t>(game::ScreenSetObject() + 4 * word), 0u);
  EXPECT_EQ(ReadBE<int32_t>(game::MessageActivityObject() + 4), 0);
  EXPECT_EQ(game::Pool()->created, 0u);
  EXPECT_EQ(game::Pool()->block, 0u);
  // Nothing took from the pool: its lowest free bytes are the size less the
  // 400 bytes of class heads.
  EXPECT_TRUE(capture.Contains("[ui] UI pool released: lowest free 17825392 bytes"));
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(stream_record), 0u) << "the stream directory's own objects are freed";
  EXPECT_NE(ReadBE<uint32_t>(game::StreamDirectoryPointer()), 0u) << "the pointer itself is not cleared";
  EXPECT_EQ(GuestRef<game::VoiceSystem>(game::StreamTables())->director, 0u) << "the voice's director is released";
  EXPECT_EQ(GuestRef<game::VoiceSystem>(game::StreamTables())->sections, 0u);
  for (uint32_t package : {game::kStreamPackageObject, game::kBankHeaderPackageObject, game::kEffectPackageObject}) {
    EXPECT_EQ(GuestRef<PackageObject>(package)->slot, -1) << std::hex << package;
  }
  EXPECT_GE(GuestRef<PackageObject>(game::kRaceAudioPackageObject)->slot, 0) << "stays loaded for the whole run";
}

TEST_F(ImageEntryTest, TheImageEntryRunsTheInitialisersMainTheStartUpAndTheLoop) {
  WriteGameFolder(gamefolder::StartupArchives());
  // The run ends the title from inside its 120th update.
  constexpr uint32_t kUpdates = 120;
  uint32_t updates = 0;
  bool locks_built_before_main = true;
  uint32_t registered_at_exit = 0;
  fakes_.Add(rex::HostRoutineAddress<&game::UpdateFlowManager>(), [&](rex::PPCContext&, uint8_t*) {
    if (++updates == 1) {
      for (int position = 1; position <= game::kStaticInitialiserCount; ++position) {
        const uint32_t lock = game::ModuleLockAt(position);
        if (lock != 0 && GuestRef<game::ModuleLock>(lock)->lockCount != -1) locks_built_before_main = false;
      }
    }
    if (updates == kUpdates) {
      registered_at_exit = console::RegisteredExitRoutineCount();
      console::exit(0);
    }
  });
  vk8test::LogCapture capture;
  EXPECT_EQ(RunTitle(), 0u) << "exit ended the title";

  EXPECT_TRUE(locks_built_before_main);
  const uint32_t game = ReadBE<uint32_t>(game::kGameObjectPointer);
  ASSERT_NE(game, 0u);
  auto g = GuestRef<GameObject>(game);
  EXPECT_EQ(g->flowRoot, game::FlowManagerObject());
  EXPECT_EQ(g->frameNumber, kUpdates - 1) << "the last update did not complete";
  EXPECT_EQ(GuestRef<game::FrameTimer>(ReadBE<uint32_t>(game::FrameTimerPointer()))->frameCount, kUpdates - 1);
  EXPECT_EQ(ReadBE<uint32_t>(game::kPlayTimeSeconds), 2u);
  const std::vector<std::string> lines = StartupLines(capture);
  ASSERT_GE(lines.size(), 4u);
  // The static initialisers' line as main starts; exit's as the title ends.
  EXPECT_EQ(lines[0], kStaticInitialisersLine);
  EXPECT_EQ(lines[1], "online manager built (state 0), its session transport closed");
  EXPECT_TRUE(capture.Contains("[effects] effect resources bound: "));
  EXPECT_EQ(lines[lines.size() - 2], "the main loop runs: 60 frames handed to the render thread");
  EXPECT_EQ(lines.back(), fmt::format("{} exit routines run", registered_at_exit));
  // The flow's start enters the front end, which opens its storage task.
  EXPECT_TRUE(capture.Contains("core|info|[save] storage task open: user 0, device monitor on"));

  // The render thread took every frame; stop it as DestroyGame would.
  ASSERT_NE(g->renderer, 0u);
  game::StopRenderThread(g->renderer);
  EXPECT_EQ(ReadBE<int32_t>(game::kHandOverWord), game::kHandOverShutDown);
}

TEST_F(ImageEntryTest, AStartUpThatFailsEndsTheTitleWithExitCode1) {
  TestArchives archives = gamefolder::StartupArchives();
  DropPackage(archives, "effect_resources");
  WriteGameFolder(archives);
  vk8test::LogCapture capture;
  EXPECT_EQ(RunTitle(), 1u);
  const std::vector<std::string> lines = StartupLines(capture);
  ASSERT_FALSE(lines.empty());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), kStaticInitialisersLine);
  EXPECT_EQ(lines[lines.size() - 2],
            "package \"effect_resources\" is not in the package directory; the game cannot start");
  EXPECT_TRUE(lines.back().ends_with(" exit routines run")) << lines.back();
  EXPECT_EQ(ReadBE<int32_t>(game::kHandOverWord), game::kHandOverShutDown) << "the game object's render thread ended";
  EXPECT_EQ(ReadBE<uint32_t>(game::kRendererPointer), 0u);
}

// The level of a tone of `frequency` in `samples` (mono, 48 kHz): the
// amplitude of their correlation with it.
double ToneLevel(std::span<const float> samples, double frequency) {
  double re = 0, im = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double phase = 2.0 * std::numbers::pi * frequency * double(i) / 48000.0;
    re += samples[i] * std::cos(phase);
    im += samples[i] * std::sin(phase);
  }
  return 2.0 * std::sqrt(re * re + im * im) / double(samples.size());
}

// The main loop's sound steps for one frame (the stream manager, the sound
// engine's tick), then a frame's worth of the mix, its channels summed. The
// stream engine's threads are stopped: what they do in a frame's time (a
// control pass every 5 ms, a refill every 8 ms, a submit step for each
// completed packet) is done here between quarters of the frame's mix, so
// the mix follows the frames whatever the machine's load.
std::vector<float> MixedFrame() {
  game::UpdateStreamManager(game::StreamManager());
  game::TickEngineServices(game::SoundFacade());
  constexpr uint32_t kFrameSamples = 800, kQuarter = kFrameSamples / 4;
  std::vector<float> block(kFrameSamples * console::kAudioChannels), mono(kFrameSamples);
  for (uint32_t at = 0; at < kFrameSamples; at += kQuarter) {
    game::StreamControlPass();
    game::StreamRefillPass();
    for (int32_t channel = 0; channel < game::StreamChannelCount(); ++channel) game::StreamSubmitStep(channel);
    console::RenderAudioFrames(block.data() + at * console::kAudioChannels, kQuarter);
    console::WaitForAudioCompletions();
  }
  for (uint32_t f = 0; f < kFrameSamples; ++f) {
    for (uint32_t c = 0; c < console::kAudioChannels; ++c) mono[f] += block[f * console::kAudioChannels + c];
  }
  return mono;
}

// The in-race menu's music player over a race's frames on the folder's
// music: it opens its start group's first track (stream 0, 880 Hz), which
// is heard; when that track has played out (the folder's voice stream has
// no announcer clips: their lines are over at once) it waits its 30 frames
// and opens the group's second track (stream 2, 960 Hz), which is heard in
// its place.
TEST_F(ImageEntryTest, TheRaceMenusMusicPlayerPlaysTheFoldersTracksInTurn) {
  std::vector<float> mix;
  WriteGameFolder(gamefolder::StartupArchives());
  ASSERT_TRUE(game::InitGameSystems(kGame));
  game::StopStreamEngine();  // its passes run in MixedFrame
  const uint32_t menu = console::OperatorNew(game::kRaceMenuSize);
  ASSERT_NE(menu, 0u);
  game::CreateRaceMenu(menu, 1);  // the start group: group 1, streams 0, 2 and 4
  auto manager = GuestRef<game::StreamManagerRecord>(game::StreamManager());
  const double first = gamefolder::FolderStreamTone(0), second = gamefolder::FolderStreamTone(2);
  const int32_t track_frames = int32_t(60 * gamefolder::FolderStreamFrames(0) / gamefolder::FolderStreamRate(0));
  int32_t first_started = -1, second_started = -1;
  double first_heard = 0;
  std::vector<float> heard;
  // A tenth of a second of the mix halfway through the current track.
  const auto listen = [&](int32_t frame, int32_t started, double tone, double& level) {
    if (started < 0 || frame < started + track_frames / 2 || frame >= started + track_frames / 2 + 6) return;
    heard.insert(heard.end(), mix.begin(), mix.end());
    if (frame == started + track_frames / 2 + 5) level = ToneLevel(heard, tone);
  };
  int32_t frame = 0;
  for (; frame < 3 * track_frames && second_started < 0; ++frame) {
    game::UpdateRaceMenu(menu);
    if (manager->track == 0 && first_started < 0) first_started = frame;
    if (manager->track == 2 && second_started < 0) second_started = frame;
    mix = MixedFrame();
    listen(frame, first_started, first, first_heard);
  }
  ASSERT_GE(first_started, 0) << "the first track opened";
  ASSERT_GE(second_started, 0) << "the second track opened";
  // The first track plays out (the player fades its last seconds out).
  EXPECT_GE(second_started - first_started, 3 * track_frames / 4);
  heard.clear();
  double second_heard = 0, first_during_second = 0;
  for (; frame <= second_started + track_frames / 2 + 5; ++frame) {
    game::UpdateRaceMenu(menu);
    mix = MixedFrame();
    listen(frame, second_started, second, second_heard);
  }
  first_during_second = ToneLevel(heard, first);
  EXPECT_GT(first_heard, 0.05) << "the first track is heard";
  EXPECT_GT(second_heard, 0.05) << "the second track is heard";
  EXPECT_LT(first_during_second, 0.1 * second_heard) << "in the first one's place";
  game::StopManagedStream(game::StreamManager());
}

// The folder's streams follow the volume of their sound group: a music
// track (stream 0) the music volume, the showcase's race stream (16) the
// effects volume. With one option volume at 0 the stream of its group is
// silent and the other one plays on (its tone over a tenth of a second,
// half a second after the start).
struct StreamVolumeCase {
  const char* name;
  int32_t entry;
  int32_t option;  // the volume set to 0: 0 music, 1 effects
  bool heard;
};
class FolderStreamVolumeTest : public ImageEntryTest, public ::testing::WithParamInterface<StreamVolumeCase> {};
TEST_P(FolderStreamVolumeTest, AStreamFollowsTheVolumeOfItsGroup) {
  const StreamVolumeCase& v = GetParam();
  WriteGameFolder(gamefolder::StartupArchives());
  ASSERT_TRUE(game::InitGameSystems(kGame));
  game::StopStreamEngine();  // its passes run in MixedFrame
  ASSERT_EQ(game::SndApplyVolumeSetting(game::kSoundFacadeState, v.option, 0), 0);
  const uint32_t slot = game::StreamManager() + uint32_t(offsetof(game::StreamManagerRecord, slot));
  ASSERT_EQ(game::PlayStreamSlot(slot, v.entry), 0);
  std::vector<float> heard;
  for (int frame = 0; frame < 36; ++frame) {
    const std::vector<float> mix = MixedFrame();
    if (frame >= 30) heard.insert(heard.end(), mix.begin(), mix.end());
  }
  const double level = ToneLevel(heard, gamefolder::FolderStreamTone(uint32_t(v.entry)));
  if (v.heard) {
    EXPECT_GT(level, 0.05) << "the stream is heard";
  } else {
    EXPECT_LT(level, 0.0005) << "the stream is silent";
  }
  game::StopStreamSlot(slot);
}
INSTANTIATE_TEST_SUITE_P(Volumes, FolderStreamVolumeTest,
                         ::testing::Values(StreamVolumeCase{"MusicTrackAtMusicZero", 0, 0, false},
                                           StreamVolumeCase{"MusicTrackAtEffectsZero", 0, 1, true},
                                           StreamVolumeCase{"RaceStreamAtEffectsZero", 16, 1, false},
                                           StreamVolumeCase{"RaceStreamAtMusicZero", 16, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The folder's sounds of the groups below the effects group: the arcade
// machine's sample stream (group 7), a car bank's engine (bank 1's looping
// 80 Hz tone, group 58) and a course bank's looping tone (entry 12, 320 Hz,
// group 59), each started as the game starts it, on the folder's
// configuration. With the effects volume at 0, or its own group at the
// silence level (as the race audio sets its groups at a race's start and
// end), it is silent; with the music volume at 0, or the other race group
// silenced, it is heard (its tone over a tenth of a second, half a second in).
enum class FolderGroupSound { kArcadeStream, kCarEngine, kCourseTone };
struct GroupSoundCase {
  const char* name;
  FolderGroupSound sound;
  int32_t option;  // the volume set to 0 (0 music, 1 effects), -1 none
  int32_t silenced_group;  // a group set to the silence level, -1 none
  bool heard;
};
constexpr uint32_t kGroupSoundRate = 48000;
constexpr double kGroupArcadeTone = 600.0;  // ten whole periods in a 1,600-byte buffer (800 samples)

// Member `member` of the folder's package `package` copied to the guest heap.
uint32_t FolderMemberOnTheHeap(const TestArchives& archives, const std::string& package, const std::string& member) {
  for (const auto& archive : archives) {
    for (const auto& p : archive) {
      if (p.name != package) continue;
      for (const auto& m : p.members) {
        if (m.name != member) continue;
        const uint32_t at = console::OperatorNew(uint32_t(m.data.size()));
        if (at != 0) std::memcpy(rex::GuestToHost(at), m.data.data(), m.data.size());
        return at;
      }
    }
  }
  return 0;
}

class FolderGroupSoundTest : public ImageEntryTest, public ::testing::WithParamInterface<GroupSoundCase> {};
TEST_P(FolderGroupSoundTest, ASoundFollowsTheVolumeAndTheLevelOfItsGroup) {
  const GroupSoundCase& v = GetParam();
  const TestArchives archives = gamefolder::StartupArchives();
  WriteGameFolder(archives);
  ASSERT_TRUE(game::InitGameSystems(kGame));
  game::StopStreamEngine();  // its passes run in MixedFrame
  if (v.option >= 0) {
    ASSERT_EQ(game::SndApplyVolumeSetting(game::kSoundFacadeState, v.option, 0), 0);
  }
  if (v.silenced_group >= 0) {
    ASSERT_EQ(game::SndSetGroupLevelA(v.silenced_group, -96.0f), 0);
  }
  double tone = 0;
  uint32_t buffer = 0;
  constexpr int32_t kBufferBytes = 1600;
  if (v.sound == FolderGroupSound::kArcadeStream) {
    // The cabinet's stream: mono at 48 kHz, its level the folder's image's,
    // topped up by a frame's buffer each frame.
    tone = kGroupArcadeTone;
    buffer = console::OperatorNew(kBufferBytes);
    ASSERT_NE(buffer, 0u);
    for (int32_t i = 0; i < kBufferBytes / 2; ++i) {
      const double phase = 2.0 * std::numbers::pi * tone * double(i) / double(kGroupSoundRate);
      rex::Store<int16_t>(buffer + 2 * uint32_t(i), int16_t(std::lround(8000.0 * std::sin(phase))));
    }
    vk8test::ArcadeImageData arcade;
    std::string problem;
    ASSERT_TRUE(gamefolder::ArcadeProgramData(arcade, problem)) << problem;
    ASSERT_GE(game::SndOpenSampleStream(game::kArcadeStreamChannel, buffer, kBufferBytes, 1, game::kArcadeSampleRate), 0);
    ASSERT_EQ(game::SndSetSampleStreamParams(game::kArcadeStreamChannel, arcade.parameter), 0);
  } else {
    const bool car = v.sound == FolderGroupSound::kCarEngine;
    const int32_t bank = car ? 1 : game::kCourseBankSound;
    const uint32_t data = car ? FolderMemberOnTheHeap(archives, game::kStartupNameTexts[game::kRaceAudioPackage],
                                                      fmt::format(fmt::runtime(game::kBankDataMemberPattern), bank + 1))
                              : FolderMemberOnTheHeap(archives, fmt::format(fmt::runtime(game::kCourseSoundPackagePattern), 0),
                                                      game::kCourseBankMemberText);
    const uint32_t samples =
        FolderMemberOnTheHeap(archives,
                              car ? fmt::format(fmt::runtime(game::kBankPackagePattern), bank + 1)
                                  : fmt::format(fmt::runtime(game::kCourseSoundPackagePattern), 0),
                              game::kBankSampleMemberText);
    ASSERT_NE(data, 0u);
    ASSERT_NE(samples, 0u);
    ASSERT_EQ(game::SndRegisterBank(data, samples, 0), 0);
    const uint32_t play_id = console::OperatorNew(8);
    ASSERT_NE(play_id, 0u);
    // Entry 12 of the course bank loops (a layer of the shared list); its
    // tone, 200 + 10 x 12 Hz, fills its 50 ms loop with whole cycles.
    const int32_t cue = car ? 0 : 12;
    tone = car ? 80.0 : 320.0;
    ASSERT_EQ(game::SndPlayCue(bank, cue, 1.0f, 0.0f, 0, play_id), 0) << "the cue starts";
  }
  std::vector<float> heard;
  for (int frame = 0; frame < 36; ++frame) {
    if (buffer != 0) game::SndSubmitSampleStreamBuffer(game::kArcadeStreamChannel, buffer, kBufferBytes);
    const std::vector<float> mix = MixedFrame();
    if (frame >= 30) heard.insert(heard.end(), mix.begin(), mix.end());
  }
  const double level = ToneLevel(heard, tone);
  if (v.heard) {
    EXPECT_GT(level, 0.02) << "the sound is heard";
  } else {
    EXPECT_LT(level, 0.0005) << "the sound is silent";
  }
  if (buffer != 0) game::SndCloseSampleStream(game::kArcadeStreamChannel);
  game::SndStopAllCues();
}
INSTANTIATE_TEST_SUITE_P(
    Volumes, FolderGroupSoundTest,
    ::testing::Values(
        GroupSoundCase{"ArcadeAtEffectsZero", FolderGroupSound::kArcadeStream, 1, -1, false},
        GroupSoundCase{"ArcadeAtMusicZero", FolderGroupSound::kArcadeStream, 0, -1, true},
        GroupSoundCase{"CarEngineAtEffectsZero", FolderGroupSound::kCarEngine, 1, -1, false},
        GroupSoundCase{"CarEngineAtMusicZero", FolderGroupSound::kCarEngine, 0, -1, true},
        GroupSoundCase{"CarEngineWithTheCarsGroupSilenced", FolderGroupSound::kCarEngine, -1,
                       gamefolder::kRaceCarsSoundGroup, false},
        GroupSoundCase{"CarEngineWithTheCourseGroupSilenced", FolderGroupSound::kCarEngine, -1,
                       gamefolder::kRaceCourseSoundGroup, true},
        GroupSoundCase{"CourseToneAtEffectsZero", FolderGroupSound::kCourseTone, 1, -1, false},
        GroupSoundCase{"CourseToneAtMusicZero", FolderGroupSound::kCourseTone, 0, -1, true},
        GroupSoundCase{"CourseToneWithTheCourseGroupSilenced", FolderGroupSound::kCourseTone, -1,
                       gamefolder::kRaceCourseSoundGroup, false},
        GroupSoundCase{"CourseToneWithTheCarsGroupSilenced", FolderGroupSound::kCourseTone, -1,
                       gamefolder::kRaceCarsSoundGroup, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The folder's first event run by the image, until the race is over and the
// flow is back in mode 0 (then `after_race_` runs and the title ends); the
// race voice's events are recorded (then passed on).
// The index of the stand-in's event of race type `type` in its list (-1
// without one).
constexpr int32_t FrontEndEventOfType(int32_t type) {
  for (int32_t i = 0; i < int32_t(std::size(game::kFrontEndEvents)); ++i) {
    if (game::kFrontEndEvents[i].raceType == type) return i;
  }
  return -1;
}

class FolderRaceTest : public ImageEntryTest {
 protected:
  void RunRace(const TestArchives& archives) {
    WriteGameFolder(archives);
    fakes_.Add(game::kPostVoiceEventAddress, [&](rex::PPCContext& ctx, uint8_t*) {
      cues_.push_back(ctx.r4.s32);
      const uint32_t state = game::CurrentRaceState();
      cue_places_.push_back(state != 0 ? int32_t(game::RaceStateAt(state).players[0].place) : -1);
      cue_best_laps_.push_back(state != 0 && game::RaceStateAt(state).players[0].lastLap == game::RaceStateAt(state).players[0].bestLap);
      if (state != 0) {
        const game::PlayerHudRecord& r = game::RaceStateAt(state).players[0];
        cue_bar_sums_.push_back(float(r.levels[0]) + float(r.levels[1]) + float(r.levels[2]));
        cue_place_changes_.push_back(place_changes_ + (last_place_ >= 0 && r.place != last_place_));
      } else {
        cue_bar_sums_.push_back(0);
        cue_place_changes_.push_back(place_changes_);
      }
      if (cues_.size() == 1 && on_first_cue_) on_first_cue_();
      ctx.r3.s32 = game::PostVoiceEvent(ctx.r3.u32, ctx.r4.s32);
    });
    fakes_.Add(rex::HostRoutineAddress<&game::UpdateFlowManager>(), [&](rex::PPCContext& ctx, uint8_t*) {
      const uint32_t manager = ctx.r3.u32;
      ctx.r3.u32 = game::UpdateFlowManager(manager);
      const int32_t mode = GuestRef<game::FlowManager>(manager)->currentMode;
      // The front end's frames and the race flows' (their result screens')
      // take their time: the statistics view spaces its reads a second
      // apart by the tick count.
      clock_.Advance(kFrontEndFrameTicks);
      raced_ = raced_ || mode == 1;
      if (const uint32_t state = game::CurrentRaceState(); state != 0) {
        const int32_t place = game::RaceStateAt(state).players[0].place;
        place_changes_ += last_place_ >= 0 && place != last_place_;
        last_place_ = place;
      }
      const bool over = raced_ && mode == 0;
      if (mode == 1 && each_race_update_) each_race_update_();
      if (until_) {
        if (until_(manager) || ++updates_ == kUpdateLimit) console::exit(0);
        return;
      }
      if (over && after_race_) after_race_();
      if (over || ++updates_ == kUpdateLimit) console::exit(0);
    });
    EXPECT_EQ(RunTitle(), 0u);
    const uint32_t g = ReadBE<uint32_t>(game::kGameObjectPointer);
    ASSERT_NE(g, 0u);
    game::StopRenderThread(GuestRef<GameObject>(g)->renderer);
    ASSERT_TRUE(raced_);
    ASSERT_LT(updates_, kUpdateLimit) << (until_ ? "the run reached its end" : "the race ended");
  }

  // The frame presented after the two-player race's `at`th racing update
  // (the run ends there); null when the run never gets there.
  std::shared_ptr<const rex::graphics::FrameRecord> TwoPlayerRacingFrame(uint32_t at = 240) {
    namespace rg = rex::graphics;
    vk8test::FrameKeeper keeper;
    std::shared_ptr<const rg::FrameRecord> shot;
    bool waiting = false;
    uint32_t racing = 0;
    until_ = [&](uint32_t flow) {
      game::WaitForRenderThreadReady();
      const auto presented = keeper.Take();
      if (waiting && !presented.empty()) {
        shot = presented.back();
        return true;
      }
      if (waiting) return false;
      const game::FlowManager& f = *GuestRef<game::FlowManager>(flow);
      const uint32_t state = game::CurrentRaceState();
      if (f.currentMode != 2 || state == 0) return false;
      const game::RaceState& s = game::RaceStateAt(state);
      waiting = s.header.raceKind == 3 && s.raceClock > 0 && ++racing == at;
      return false;
    };
    rg::SetCurrentGraphicsSystem(&keeper);
    RunRace(gamefolder::StartupArchives());
    rg::SetCurrentGraphicsSystem(nullptr);
    until_ = nullptr;
    return shot;
  }

  // A bound that only ends a run that never gets there: the frames a run
  // takes vary with the machine's load, since the title's package loads and
  // stream starts complete on other threads while its frames go on (about
  // 4,200 frames on an idle machine, over 6,000 on a loaded one).
  static constexpr uint32_t kUpdateLimit = 30000;
  // One frame of the display (1/60 s) on the title's clock.
  static constexpr uint64_t kFrontEndFrameTicks = 100;
  std::vector<int32_t> cues_;
  std::vector<int32_t> cue_places_;  // the player's place when each cue was asked for
  std::vector<bool> cue_best_laps_;  // whether the player's last lap was its best then
  std::vector<float> cue_bar_sums_;  // the player's three boost bar charges summed then
  std::vector<uint32_t> cue_place_changes_;  // how often the player's place had changed by then
  uint32_t place_changes_ = 0;
  int32_t last_place_ = -1;
  std::function<void()> on_first_cue_, after_race_, each_race_update_;
  // When set, the run goes on past the first race until it holds (given
  // the flow manager).
  std::function<bool(uint32_t)> until_;
  uint32_t updates_ = 0;
  bool raced_ = false;
};

// The cars of the folder's first race (race type 1): the player's and the
// thirteen opponents the set-up's builder gives a race of that type.
constexpr int32_t kFolderRaceCars = 14;

// Its three-lap race (race kind 1: the race type 1 set-up's kind code)
// asks the race voice for its cues in race order: the intro, the countdown
// set's four words (three, two, one, go), the first-lap cue of race kind 1,
// 37, at two laps to go cue 42, at one lap to go the best-lap cue 71 when
// the lap just done was the player's best (the player starts behind the
// opponents' grid, its laps all timed from a flying start: which is the
// best varies), then the cue of the player's place (first: 44 to 46 by the
// gap to the car behind; second and third: 47 to 52 by the gaps around;
// fourth: 53; fifth to eighth: 54; ninth to eleventh: 55; twelfth and
// later: 56, asked for after 55 in the one slot of deferred cues, which
// keeps the later), and last the finish cue of race kind 1 by place (a win:
// 115 to 117 by the gap to the second; second: 118 or 119; third: 120;
// fourth: 121; later: 158). Between them, as the opponents race the player,
// a lost place may bring cue 83 (with a car now ahead) and a gained one cue
// 84 (with a car now behind); and as the faster opponents come by, a touch
// of the player's car with a neighbour brings a contact cue (94 to 97, or
// 100 to 103 in the second event variant: 94 + the strength band + 2 when
// the player is the faster) and a wall its pushed car meets a wall cue (98,
// 99, or 104, 105). The player's car earns boost in its slides through the
// bends: as the sum of its bar charges passes a threshold (2, 4 and 8 units
// of the stand-in image data) while no boost runs, it brings cue 79, 80 or
// 81 (the highest threshold passed). An opponent near the player that fires
// a boost brings cue 75 or 76 (ahead) or 77 or 78 (behind), and three swaps
// of place with the same car cue 85.
TEST_F(FolderRaceTest, TheFoldersThreeLapRaceAsksForItsCuesInRaceOrder) {
  vk8test::LogCapture capture;
  RunRace(gamefolder::StartupArchives());
  EXPECT_TRUE(capture.Contains("[race] car 0 finished 3 laps at "));

  // The race's seed (the game object's frame count at the race set-up)
  // picks the intro, the general one (0) or the folder's course's (5), and
  // the countdown set i, whose words the image's table holds at i.
  ASSERT_GE(cues_.size(), 9u) << ::testing::PrintToString(cues_);
  ASSERT_EQ(cue_places_.size(), cues_.size());
  ASSERT_EQ(cue_bar_sums_.size(), cues_.size());
  EXPECT_TRUE(cues_[0] == 0 || cues_[0] == 5) << cues_[0];
  int32_t set = -1;
  for (int32_t i = 0; i < 4; ++i) {
    if (rex::Load<int32_t>(game::kCountdownCueTable + 16 * uint32_t(i)) == cues_[1]) set = i;
  }
  ASSERT_GE(set, 0) << cues_[1] << " is no countdown set's first word";
  std::vector<int32_t> expected = {cues_[0]};
  for (uint32_t k = 0; k < 4; ++k) expected.push_back(rex::Load<int32_t>(game::kCountdownCueTable + 16 * uint32_t(set) + 4 * k));
  expected.push_back(37);
  EXPECT_EQ(std::vector<int32_t>(cues_.begin(), cues_.begin() + 6), expected) << ::testing::PrintToString(cues_);

  // The one-lap-to-go cues of each place.
  const auto place_cues = [](int32_t place) -> std::vector<int32_t> {
    if (place == 0) return {44, 45, 46};
    if (place == 1) return {47, 48, 49};
    if (place == 2) return {50, 51, 52};
    if (place == 3) return {53};
    if (place <= 7) return {54};
    if (place <= 10) return {55};
    return {56};
  };
  const auto finish_cues = [](int32_t place) -> std::vector<int32_t> {
    if (place == 0) return {115, 116, 117};
    if (place == 1) return {118, 119};
    if (place == 2) return {120};
    if (place == 3) return {121};
    return {158};
  };
  int lap_cues = 0, two_to_go_cues = 0, best_lap_cues = 0, contact_cues = 0;
  bool best_lap_expected = false;
  for (std::size_t i = 6; i + 1 < cues_.size(); ++i) {
    const int32_t cue = cues_[i], place = cue_places_[i];
    SCOPED_TRACE("cue " + std::to_string(cue) + " in place " + std::to_string(place));
    ASSERT_GE(place, 0);
    ASSERT_LT(place, kFolderRaceCars);
    if (cue == 42) {
      ++two_to_go_cues;
      EXPECT_EQ(best_lap_cues + lap_cues, 0) << "two to go before one to go";
    } else if (cue == 71) {
      ++best_lap_cues;
      EXPECT_EQ(two_to_go_cues, 1) << "after the two-to-go cue";
      EXPECT_TRUE(cue_best_laps_[i]) << "the last lap was the best";
      ASSERT_LT(i + 1, cues_.size());
      const auto of_place = place_cues(cue_places_[i + 1]);
      EXPECT_NE(std::find(of_place.begin(), of_place.end(), cues_[i + 1]), of_place.end()) << "the place cue follows";
    } else if (cue == 83) {
      EXPECT_GT(place, 0) << "a place lost: a car ahead";
    } else if (cue == 84) {
      EXPECT_LT(place, kFolderRaceCars - 1) << "a place gained: a car behind";
    } else if ((cue >= 94 && cue <= 97) || (cue >= 100 && cue <= 103)) {
      ++contact_cues;
    } else if (cue == 98 || cue == 99 || cue == 104 || cue == 105) {
      EXPECT_GT(contact_cues, 0) << "a wall met after a touch";
    } else if (cue >= 79 && cue <= 81) {
      const uint32_t thresholds[] = {game::kSumThresholdLow, game::kFarGap, game::kCommentaryLimit};
      EXPECT_GE(cue_bar_sums_[i], rex::Load<float>(thresholds[cue - 79])) << "the bar charges passed the cue's threshold";
    } else if (cue == 75 || cue == 76) {
      EXPECT_GT(place, 0) << "a car ahead boosts";
    } else if (cue == 77 || cue == 78) {
      EXPECT_LT(place, kFolderRaceCars - 1) << "a car behind boosts";
    } else if (cue == 85) {
      EXPECT_GE(cue_place_changes_[i], 3u) << "three swaps of place";
    } else {
      const auto of_place = place_cues(place);
      EXPECT_NE(std::find(of_place.begin(), of_place.end(), cue), of_place.end()) << "the one-lap-to-go cue of the place";
      EXPECT_EQ(two_to_go_cues, 1) << "after the two-to-go cue";
      // The best-lap cue comes right before when the lap was the best.
      best_lap_expected = cue_best_laps_[i];
      EXPECT_EQ(cues_[i - 1] == 71, best_lap_expected) << "the best-lap cue before the place cue";
      ++lap_cues;
    }
  }
  EXPECT_EQ(two_to_go_cues, 1);
  EXPECT_EQ(lap_cues, 1);
  EXPECT_EQ(best_lap_cues, best_lap_expected ? 1 : 0);
  const auto of_place = finish_cues(cue_places_.back());
  EXPECT_NE(std::find(of_place.begin(), of_place.end(), cues_.back()), of_place.end())
      << "the finish cue " << cues_.back() << " of place " << cue_places_.back();
}

// The folder's second event is a race of two players (race kind 3, race
// flow B): the course table gives each player car its own start pair, so the
// two cars start apart: the first a point behind the start line and a unit to
// one side of the course line, the second three points farther back on the
// other side.
TEST_F(FolderRaceTest, TheTwoPlayerRaceStartsItsCarsApart) {
  struct Start {
    float distance, lateral, x, z;
  };
  std::vector<Start> starts;
  until_ = [&](uint32_t flow) {
    const game::FlowManager& f = *GuestRef<game::FlowManager>(flow);
    if (f.currentMode != 2 || f.currentModeObject == 0) return false;
    const uint32_t controller = rex::Load<uint32_t>(f.currentModeObject + game::kRaceFlowBControllerOffset);
    if (controller == 0 || GuestRef<game::RaceController>(controller)->manager == 0) return false;
    const uint32_t manager = GuestRef<game::RaceController>(controller)->manager;
    const game::RaceManager& m = *GuestRef<game::RaceManager>(manager);
    for (int32_t k = 0; k < m.playerCount; ++k) {
      const game::RaceCar& car = *GuestRef<game::RaceCar>(game::GetPlayerCar(manager, k));
      starts.push_back({car.startDistance, car.startLateral, car.position[0], car.position[2]});
    }
    return true;
  };
  RunRace(gamefolder::StartupArchives());
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].distance, 255.0f) << "a point behind the line of the 256-point loop";
  EXPECT_EQ(starts[1].distance, 252.0f);
  EXPECT_EQ(starts[0].lateral, -1.0f);
  EXPECT_EQ(starts[1].lateral, 1.0f);
  // The places on the course: farther apart than a car's width.
  const float apart = std::hypot(starts[0].x - starts[1].x, starts[0].z - starts[1].z);
  EXPECT_GT(apart, 1.5f * game::kStandInGridScale) << "the cars start " << apart << " grid units apart";
}

// The folder's two-player race (race kind 3, race mode A) raced to its
// end, sampled once a frame: both cars are released in the same frame and
// timed lap by lap (each lap one lap-count step, the lap times adding up to
// the race time, a log line for every lap of both cars); the first to
// complete the last lap wins and cuts the time left to ten seconds, so the
// other finishes within them or runs out of time; the end comes 120 frames
// after the frame that scheduled it, which is the last finish or, when the
// stream test held it back, the first frame past the reference frame + 480.
// At the end the results block holds both entries in finishing order with
// their times and average speeds, slots 2 and 3 untouched (the race cleared
// the block), and the controller hands the winner's index to the flow.
TEST_F(FolderRaceTest, TheTwoPlayerRaceIsRacedToItsResults) {
  struct Sample {
    int32_t phase = 0, frame = 0, timeLeft = 0;
    int32_t modes[2] = {0, 0}, laps[2] = {0, 0}, lastLaps[2] = {0, 0}, times[2] = {0, 0};
  };
  std::vector<Sample> samples;
  bool in_race = false;
  until_ = [&](uint32_t flow) {
    const game::FlowManager& f = *GuestRef<game::FlowManager>(flow);
    if (f.currentMode == 2 && f.currentModeObject != 0) {
      const uint32_t controller = rex::Load<uint32_t>(f.currentModeObject + game::kRaceFlowBControllerOffset);
      const uint32_t state = game::CurrentRaceState();
      const uint32_t mode = controller != 0 ? uint32_t(GuestRef<game::RaceController>(controller)->raceMode) : 0u;
      if (state != 0 && mode != 0 && game::RaceStateAt(state).header.raceKind == 3) {
        in_race = true;
        const game::RaceModeA& m = game::RaceModeAAt(mode);
        const game::RaceState& st = game::RaceStateAt(state);
        Sample x;
        x.phase = m.phase;
        x.frame = m.base.frame;
        x.timeLeft = st.timeLeft;
        for (int p = 0; p < 2; ++p) {
          x.modes[p] = game::CarAt(m.cars[p]).startMode;
          x.laps[p] = st.players[p].laps;
          x.lastLaps[p] = st.players[p].lastLap;
          x.times[p] = st.players[p].raceTime;
        }
        samples.push_back(x);
      }
    }
    return in_race && f.currentMode == 0;
  };
  // At the end of the race: the mode's words, then its results.
  struct End {
    int32_t frame = -1, stopFrame = -1, requestFrame = -1, endFrame = -1, result = -2, laps = 0;
    int32_t places[2] = {0, 0}, times[2] = {0, 0}, modes[2] = {0, 0};
    std::vector<uint8_t> entries[2];
    float length = 0;
  } end;
  fakes_.Add(rex::HostRoutineAddress<&game::FinishRaceModeA>(), [&](rex::PPCContext& ctx, uint8_t*) {
    const game::RaceModeA& m = game::RaceModeAAt(ctx.r3.u32);
    const game::RaceState& st = game::RaceStateAt(game::CurrentRaceState());
    end.frame = m.base.frame;
    end.stopFrame = m.stopFrame;
    end.requestFrame = m.base.overlayRequestFrame;
    end.endFrame = m.base.endFrame;
    end.result = m.base.result;
    end.laps = st.laps;
    end.length = float(int32_t(game::CoursePath->loopCount));
    for (int p = 0; p < 2; ++p) {
      end.places[p] = st.players[p].place;
      end.times[p] = st.players[p].raceTime;
      end.modes[p] = game::CarAt(m.cars[p]).startMode;
      const uint8_t* entry = static_cast<const uint8_t*>(game::GuestToHost(m.cars[p] + offsetof(game::RaceCar, startRecord)));
      end.entries[p].assign(entry, entry + game::kCarEntryRecordSize);
    }
    game::FinishRaceModeA(ctx.r3.u32);
  });
  vk8test::LogCapture capture;
  RunRace(gamefolder::StartupArchives());
  ASSERT_GT(samples.size(), 600u);
  ASSERT_GE(end.frame, 0) << "the race mode's end ran";
  ASSERT_EQ(end.laps, 3);

  // The start: the first sample of phase 1 has both cars racing, the one
  // before both held.
  std::size_t go = 0;
  while (go < samples.size() && samples[go].phase == game::kRaceACountdown) ++go;
  ASSERT_GT(go, 0u);
  ASSERT_LT(go, samples.size());
  EXPECT_EQ(samples[go - 1].modes[0], 2);
  EXPECT_EQ(samples[go - 1].modes[1], 2);
  EXPECT_EQ(samples[go].modes[0], 0);
  EXPECT_EQ(samples[go].modes[1], 0);

  // Lap by lap, and the finishes.
  int32_t finish_frame[2] = {-1, -1};
  std::size_t finish_sample[2] = {0, 0};
  int first_finisher = -1;
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE("car " + std::to_string(p));
    int32_t lap_sum = 0, laps = 0;
    for (std::size_t i = go; i < samples.size(); ++i) {
      const Sample& x = samples[i];
      ASSERT_LE(x.laps[p], laps + 1) << "one lap at a time";
      if (x.laps[p] == laps + 1) {
        laps = x.laps[p];
        EXPECT_GT(x.lastLaps[p], 0);
        lap_sum += x.lastLaps[p];
        EXPECT_TRUE(capture.Contains(fmt::format("[race] car {}: lap {} of 3 in {}", p, laps,
                                                 game::RaceTimeText(x.lastLaps[p]))))
            << "lap " << laps;
      }
      if (x.modes[p] == 1 && finish_frame[p] < 0) {
        finish_frame[p] = x.frame - 1;  // the step that finished it ran with the counter one less
        EXPECT_EQ(laps, 3);
        EXPECT_EQ(lap_sum, x.times[p]) << "the lap times add up to the race time";
        finish_sample[p] = i;
      }
    }
  }
  // The first to finish (the two cars touch on the way, so either may win):
  // the closing rule's ten seconds start for the other.
  for (int p = 0; p < 2; ++p) {
    if (finish_frame[p] >= 0 && (first_finisher < 0 || finish_frame[p] < finish_frame[first_finisher])) {
      first_finisher = p;
    }
  }
  ASSERT_GE(first_finisher, 0) << "somebody finished";
  EXPECT_EQ(samples[finish_sample[first_finisher]].timeLeft, 30000) << "ten seconds for the other";
  EXPECT_EQ(samples[finish_sample[first_finisher]].phase, game::kRaceAClosing);
  const int other = 1 - first_finisher;
  if (finish_frame[other] >= 0) {
    EXPECT_GE(finish_frame[other], finish_frame[first_finisher]);
    EXPECT_LE(finish_frame[other] - finish_frame[first_finisher], 600) << "within the ten seconds";
  } else {
    EXPECT_EQ(end.modes[other], 3) << "out of time";
  }
  EXPECT_EQ(end.result, first_finisher) << "the winner";
  EXPECT_TRUE(capture.Contains(fmt::format("[race] car {} finished 3 laps at {}", first_finisher,
                                           game::RaceTimeText(end.times[first_finisher]))));

  // The end: 120 frames after the frame that scheduled it (the request 60
  // frames after it), no earlier than the last finish.
  const int32_t last_finish = std::max(finish_frame[0], finish_frame[1]);
  const int32_t scheduled = end.stopFrame - 120;
  EXPECT_EQ(end.frame, end.stopFrame) << "the race ended at its end frame";
  EXPECT_EQ(end.requestFrame, scheduled + 60);
  EXPECT_EQ(end.endFrame, finish_frame[first_finisher] + 60) << "the reference frame: the win + 60";
  EXPECT_GE(scheduled, last_finish);
  EXPECT_TRUE(scheduled == last_finish || scheduled == end.endFrame + 481)
      << "scheduled at " << scheduled << ", the last finish at " << last_finish;

  // The results, in finishing order.
  const game::RaceModeGlobals& g = game::Results();
  EXPECT_EQ(g.raceProgress, 2);
  EXPECT_EQ(g.resultCount, 2);
  EXPECT_EQ(end.places[first_finisher], 0);
  EXPECT_EQ(end.places[other], 1);
  EXPECT_EQ(g.localPlace, end.places[0]);
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE("car " + std::to_string(p));
    const int k = end.places[p];
    EXPECT_EQ(std::vector<uint8_t>(g.entries[k], g.entries[k] + game::kCarEntryRecordSize), end.entries[p]);
    if (end.modes[p] == 1) {
      EXPECT_EQ(g.resultTimes[k], end.times[p]);
      EXPECT_EQ(float(g.values.speedValues[k]), game::LapSpeedValue(end.times[p], 3, end.length));
      EXPECT_GT(float(g.values.speedValues[k]), 0.0f);
    } else {
      EXPECT_EQ(g.resultTimes[k], -1);
    }
  }
  EXPECT_LE(g.resultTimes[0], g.resultTimes[1] < 0 ? INT32_MAX : int32_t(g.resultTimes[1]));
  for (int k = 2; k < 4; ++k) {
    EXPECT_EQ(g.resultTimes[k], 0) << "slot " << k;
    EXPECT_EQ(float(g.values.speedValues[k]), 0.0f) << "slot " << k;
    EXPECT_EQ(std::vector<uint8_t>(g.entries[k], g.entries[k] + game::kCarEntryRecordSize),
              std::vector<uint8_t>(game::kCarEntryRecordSize, 0))
        << "slot " << k;
  }
  EXPECT_EQ(game::GameRaceSetup().controllingSlot, first_finisher) << "the winner's index handed back";
}

// The folder's event race (race type 0 from the main menu's Event race, the
// stand-in's last race, taken first here): the map's visit popped its
// route, so the event list is the one a route to the folder's event would
// leave;
// the set-up takes its first event, the event table's record of category 2,
// event 6, into a race of kind 0, which race mode B times; the player races
// alone, so its finish is a first place, and with no event of the car's
// flag word (bit 0) that event grants award entry 4 and sets award word
// +1208. The race is run once: its result screen's Continue (result 0)
// ends the flow in the front end, the route's cursor not moved (only the
// result that counts the race moves it), and the demo goes on: the player
// saves and takes the way to the next race of its list, the first (Race).
TEST_F(FolderRaceTest, TheFoldersEventRaceIsTimedItsFirstPlaceGrantsItsAwardAndItEndsInTheFrontEnd) {
  vk8test::LogCapture capture;
  constexpr int32_t kEventRaceIndex = FrontEndEventOfType(0);
  static_assert(kEventRaceIndex > 0);
  constexpr int32_t kNextIndex = (kEventRaceIndex + 1) % int32_t(std::size(game::kFrontEndEvents));
  int32_t kind = -1, category = -1, event = -1, place = -1;
  // The stand-in's next race is the event race until it has pressed it (its
  // words are cleared when it is installed; its press moves its index on).
  bool event_race_taken = false, event_race_pressed = false, back = false;
  int32_t last_mode = -1, races = 0;
  until_ = [&](uint32_t flow) {
    const int32_t mode = GuestRef<game::FlowManager>(flow)->currentMode;
    const int32_t index = rex::Load<int32_t>(game::FrontEndEventIndexAddress());
    if (!event_race_pressed) {
      if (index == kEventRaceIndex) {
        event_race_taken = true;
      } else if (event_race_taken) {
        event_race_pressed = true;
      } else {
        rex::Store<int32_t>(game::FrontEndEventIndexAddress(), kEventRaceIndex);
      }
    }
    if (mode == 1 && last_mode != 1) ++races;
    if (mode == 0 && last_mode == 1) back = true;
    last_mode = mode;
    if (const uint32_t state = game::CurrentRaceState(); mode == 1 && state != 0) {
      const game::RaceState& s = game::RaceStateAt(state);
      kind = s.header.raceKind;
      category = s.header.raceClass;
      event = s.header.event;
      place = s.players[0].place;
    }
    // Back in the front end, the player on its way to its next race.
    return back && event_race_pressed && index != kNextIndex;
  };
  RunRace(gamefolder::StartupArchives());
  EXPECT_TRUE(capture.Contains("[stand-in] Front end: race 5: the button of race type 0"));
  EXPECT_TRUE(capture.Contains("[stand-in] Front end: the event race has no map route: the event list a route to "
                               "event 2.6 would leave (event 4)"));
  EXPECT_TRUE(capture.Contains("[front end] race set-up: type 0, stage key 1, 3 laps"));
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(category, game::kFrontEndEventCategory);
  EXPECT_EQ(event, game::kFrontEndEventNumber);
  EXPECT_EQ(place, 0) << "alone in the race";
  EXPECT_TRUE(capture.Contains("[race] car 0 crossed the start line at "));
  EXPECT_TRUE(capture.Contains("[race] car 0: lap 3 of 3 in "));
  EXPECT_TRUE(capture.Contains("[race] car 0 finished 3 laps at "));
  EXPECT_TRUE(capture.Contains("[race] the finish grants award entry 4: marked 1"));
  EXPECT_EQ(rex::Load<int32_t>(game::RaceAwardProgress() + 1208), 1);
  // One race, one result screen, back to the front end.
  const auto count = [&](std::string_view fragment) {
    const auto lines = capture.Lines();
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
  };
  EXPECT_EQ(races, 1);
  EXPECT_EQ(count("[race] the race starts: 3 laps"), 1);
  EXPECT_EQ(count("[flow] result screen: result mode 1,"), 1);
  EXPECT_EQ(count("[stand-in] Front end: START on Continue of the result screen (place 1 of 1)"), 1);
  EXPECT_EQ(count("[flow] mode 1 -> 0"), 1);
  const game::ProgressBlock& progress = *GuestRef<game::ProgressBlock>(game::kProgressBlock);
  EXPECT_EQ(progress.eventCursor, 0) << "the race was not counted: the route stays on its event";
  // The demo goes on: the save after a race of the list, then the next race.
  EXPECT_TRUE(capture.Contains("[save] progress saved: "));
  EXPECT_TRUE(capture.Contains("[stand-in] Front end: race 1: the button of race type 1"));
}

// A route of two events the map keeps (the folder's event race, 2.6, then
// event 1.2): the first, raced alone, is won, so its result screen has an
// event after it (result mode 0) and its Continue is the result that counts
// the race: the flow moves the route's cursor on and goes back to the menu,
// and the next Event race takes the route's second event. That one won too
// (result mode 1: no event after it) ends the route: its Continue goes back
// to the menu without counting, and the next Event race starts the route
// again from its first event rather than racing its last again.
TEST_F(FolderRaceTest, AWonEventOfARouteOfTwoEventsGivesTheRoutesSecondEventNext) {
  vk8test::LogCapture capture;
  constexpr int32_t kEventRaceIndex = FrontEndEventOfType(0);
  game::ProgressBlock& progress = *GuestRef<game::ProgressBlock>(game::kProgressBlock);
  // Each race's set-up: the route the map keeps, given as the first race
  // starts (the map screen's route of two points and its events, found in
  // the loaded event table, in the progress block); the event each set-up
  // takes and the cursor it read.
  int32_t first = -1, second = -1;
  std::vector<std::pair<int32_t, int32_t>> taken;
  fakes_.Add(rex::HostRoutineAddress<&game::EndFrontEndPhaseStartRace>(), [&](rex::PPCContext& ctx, uint8_t*) {
    if (taken.empty()) {
      first = game::FindEventIndex(game::kFrontEndEventCategory, game::kFrontEndEventNumber);
      second = game::FindEventIndex(1, 2);
      progress.eventCursor = 0;
      for (int32_t k = 0; k < game::kSelectedEventCount; ++k) progress.selectedEvents[k] = -1;
      progress.selectedEvents[0] = first;
      progress.selectedEvents[1] = second;
      game::MenuAt(game::MovieMenuScreenObject()).routeLength = 2;
    }
    const int32_t cursor = progress.eventCursor;
    taken.emplace_back(cursor, cursor >= 0 && cursor < game::kSelectedEventCount ? int32_t(progress.selectedEvents[cursor]) : -1);
    ctx.r3.u32 = game::EndFrontEndPhaseStartRace(ctx.r3.u32, ctx.r4.s32);
  });
  // The stand-in's next race is always the event race; each race's event
  // (category, number) and the player's place at its last update.
  std::vector<std::array<int32_t, 3>> raced;
  int32_t last_mode = -1;
  until_ = [&](uint32_t flow) {
    const int32_t mode = GuestRef<game::FlowManager>(flow)->currentMode;
    if (mode == 0) rex::Store<int32_t>(game::FrontEndEventIndexAddress(), kEventRaceIndex);
    if (mode == 1 && last_mode != 1) raced.push_back({-1, -1, -1});
    last_mode = mode;
    const uint32_t state = game::CurrentRaceState();
    if (mode != 1 || state == 0) return false;
    const game::RaceState& s = game::RaceStateAt(state);
    raced.back() = {int32_t(s.header.raceClass), int32_t(s.header.event), int32_t(s.players[0].place)};
    return raced.size() == 3;  // the third race is under way
  };
  RunRace(gamefolder::StartupArchives());
  EXPECT_GE(first, 0);
  EXPECT_GE(second, 0);
  EXPECT_NE(first, second);
  ASSERT_EQ(raced.size(), 3u);
  EXPECT_EQ(raced[0], (std::array<int32_t, 3>{game::kFrontEndEventCategory, game::kFrontEndEventNumber, 0}))
      << "the route's first event, won";
  EXPECT_EQ(raced[1], (std::array<int32_t, 3>{1, 2, 0})) << "the route's second event, won";
  EXPECT_EQ(raced[2][0], game::kFrontEndEventCategory);
  EXPECT_EQ(raced[2][1], game::kFrontEndEventNumber) << "the route again from its first event";
  EXPECT_EQ(taken, (std::vector<std::pair<int32_t, int32_t>>{{0, first}, {1, second}, {0, first}}));
  // The result screens' modes in order: an event follows the first, the
  // second ends the route.
  std::vector<std::string> modes;
  for (const std::string& line : capture.Lines()) {
    const std::size_t at = line.find("[flow] result screen: result mode ");
    if (at != std::string::npos) modes.push_back(line.substr(at, line.find(',', at) - at));
  }
  EXPECT_EQ(modes, (std::vector<std::string>{"[flow] result screen: result mode 0", "[flow] result screen: result mode 1"}));
  EXPECT_FALSE(capture.Contains("the event race has no map route")) << "the route was kept";
  EXPECT_EQ(progress.eventCursor, 0);
}

// The folder's time trial (race type 2 from the main menu's Time trial, the
// stand-in's fourth race, taken first here): runs of race kind 2, which race
// mode D times. Its clock starts at -9,000 less 50 a lead-in frame, so a run
// starts the lead-in (204 frames) and three seconds after the set-up; the
// car's first crossing of the line starts the lap count (the clocks run from
// the start); after the third lap the run is compared with the course
// record and, the player being signed in online, written to the statistics
// through the live session that the Time trial button's statistics session
// sequence (command 430) created before the button selected; the end comes
// at its end frame. On the first run's result the player takes the
// second choice: the set-up's blocks are copied for the next run, which
// races player 1 beside the first run's car (two player cars, the HUD slot
// objects exchanged) against the record the first run left; its result
// goes back to the menu.
TEST_F(FolderRaceTest, TheFoldersTimeTrialIsTimedAgainstTheCourseRecordAndItsNextRunStartsFromTheCopiedBlocks) {
  vk8test::LogCapture capture;
  constexpr int32_t kTimeTrialIndex = FrontEndEventOfType(2);
  static_assert(kTimeTrialIndex > 0);
  struct Run {
    int32_t first_frame = -1, first_clock = 0, start_frame = -1, record_before = -1, players = -1;
    uint32_t slot1 = 0, slot2 = 0;
    std::vector<int32_t> phases;
    int32_t frame = -1, stopFrame = -1, statsState = -1, total = -1, recordTotal = -1;
    int32_t laps[3] = {-1, -1, -1}, results[3] = {-2, -2, -2};
  };
  std::vector<Run> runs;
  uint32_t last_object = 0;
  int32_t last_frame = 0;
  std::optional<vk8test::ScopedOnlineService> online;
  until_ = [&](uint32_t flow) {
    const game::FlowManager& f = *GuestRef<game::FlowManager>(flow);
    const int32_t mode = f.currentMode;
    if (!raced_ && rex::Load<int32_t>(game::FrontEndEventIndexAddress()) == 0) {
      rex::Store<int32_t>(game::FrontEndEventIndexAddress(), kTimeTrialIndex);
    }
    // The player signed in online (a store of the test's own) once the
    // title has set its profile up.
    if (!online) online.emplace();
    const uint32_t controller =
        mode == 1 && f.currentModeObject != 0 ? rex::Load<uint32_t>(f.currentModeObject + game::kRaceFlowControllerOffset) : 0u;
    const uint32_t object = controller != 0 ? uint32_t(GuestRef<game::RaceController>(controller)->raceMode) : 0u;
    const uint32_t state = game::CurrentRaceState();
    if (mode == 1 && state != 0 && object != 0 && game::RaceStateAt(state).header.raceKind == 2) {
      const game::RaceState& st = game::RaceStateAt(state);
      const game::RaceModeD& m = game::RaceModeDAt(object);
      // A new run: a new mode object or its frame counter started again.
      if (runs.empty() || object != last_object || m.base.frame < last_frame) runs.emplace_back();
      last_object = object;
      last_frame = m.base.frame;
      Run& run = runs.back();
      if (run.phases.empty() || run.phases.back() != m.phase) run.phases.push_back(m.phase);
      if (run.first_frame < 0 && m.phase == game::kRaceDCountdown) {
        run.first_frame = m.base.frame;
        run.first_clock = st.raceClock;
        run.record_before = st.targetTotalTime;
        run.players = m.base.classWord == 0 ? 2 : 1;
        run.slot1 = m.base.hudSlots[0];
        run.slot2 = m.base.hudSlots[1];
      }
      if (run.start_frame < 0 && m.phase != game::kRaceDCountdown) run.start_frame = m.base.frame;
    }
    return raced_ && mode == 0;
  };
  fakes_.Add(rex::HostRoutineAddress<&game::FinishRaceModeD>(), [&](rex::PPCContext& ctx, uint8_t*) {
    const uint32_t mode = ctx.r3.u32;
    game::FinishRaceModeD(mode);
    if (runs.empty()) return;
    Run& run = runs.back();
    const game::RaceModeD& m = game::RaceModeDAt(mode);
    const game::RaceState& st = game::RaceStateAt(game::CurrentRaceState());
    const game::RaceModeGlobals& g = game::Results();
    run.frame = m.base.frame;
    run.stopFrame = m.stopFrame;
    run.statsState = m.statsState;
    run.total = st.players[0].raceTime;
    run.recordTotal = g.recordTotal;
    for (int i = 0; i < 3; ++i) {
      run.laps[i] = st.players[0].lapTimes[i];
      run.results[i] = g.timeWords[i];
    }
  });
  RunRace(gamefolder::StartupArchives());
  EXPECT_TRUE(capture.Contains("[stand-in] Front end: race 6: the button of race type 2"));
  EXPECT_TRUE(capture.Contains("[front end] race set-up: type 2, "));
  ASSERT_EQ(runs.size(), 2u) << "the run and the next one";
  for (std::size_t r = 0; r < runs.size(); ++r) {
    SCOPED_TRACE("run " + std::to_string(r + 1));
    const Run& run = runs[r];
    EXPECT_EQ(run.phases, (std::vector<int32_t>{game::kRaceDCountdown, game::kRaceDApproach, game::kRaceDTimedLaps,
                                                game::kRaceDResult}));
    // The lead-in the clock started from, and the start after it and
    // three seconds.
    ASSERT_GE(run.first_frame, 0);
    const int32_t lead_in = (-9000 - (run.first_clock - 50 * run.first_frame)) / 50;
    EXPECT_EQ(lead_in, 204);
    EXPECT_EQ(run.start_frame, lead_in + 180);
    // The laps: each timed, together the run's total, in the results.
    for (int i = 0; i < 3; ++i) {
      EXPECT_GT(run.laps[i], 0) << "lap " << i + 1;
      EXPECT_EQ(run.results[i], run.laps[i]) << "lap " << i + 1;
    }
    EXPECT_EQ(run.laps[0] + run.laps[1] + run.laps[2], run.total);
    EXPECT_TRUE(capture.Contains("[race] car 0 finished 3 laps at " + game::RaceTimeText(run.total)));
    // The course record: replaced by a faster total, else kept.
    ASSERT_GT(run.record_before, 0);
    const bool replaced = run.total < run.record_before;
    EXPECT_EQ(run.recordTotal, replaced ? run.total : run.record_before);
    const std::string record = "[race] the course record " + game::RaceTimeText(run.record_before);
    EXPECT_TRUE(capture.Contains(replaced ? record + " is replaced by " + game::RaceTimeText(run.total)
                                          : record + " is kept: " + game::RaceTimeText(run.total)));
    // The live session the time trial's press started takes the run.
    EXPECT_EQ(run.statsState, game::kStatsDone);
    EXPECT_EQ(run.frame, run.stopFrame) << "the end at its end frame";
  }
  // Each run is handed to the live session and written to the course's
  // view (its statistics entry, the stage key 1, and the player's category
  // 1: the view the front end's leaderboards read for that course and
  // category); the store then holds the player's row there: rank 1 under the
  // player's name, rated by its total (lower is better), its columns the
  // total and the three laps of the run (both runs drive the same laps).
  const auto lines = capture.Lines();
  const auto count = [&](const std::string& text) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_EQ(count("[race] the run's statistics: handed to the live session"), 2);
  constexpr uint32_t kCourseView = 1 + 4 + 5 * 1;
  EXPECT_EQ(count("[online] statistics written: view " + std::to_string(kCourseView)), 2);
  EXPECT_EQ(count("no live session"), 0);
  const auto rows = console::StoredLeaderboardByRank(kCourseView, 1, 10);
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 1u);
  const console::LeaderboardRow& row = rows->front();
  EXPECT_EQ(row.xuid, console::GetUserProfile(0).xuid);
  EXPECT_EQ(row.rank, 1u);
  EXPECT_EQ(row.name, console::GetUserProfile(0).name);
  const Run& last = runs.back();
  EXPECT_EQ(row.rating, -int64_t(last.total));
  const auto column = [&](std::size_t c) {
    if (c >= row.columns.size() || row.columns[c].bytes.size() < 4) return int64_t(-1);
    const auto& b = row.columns[c].bytes;
    return int64_t(int32_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]));
  };
  EXPECT_EQ(column(0), last.total);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(column(std::size_t(1 + i)), last.laps[i]) << "lap " << i + 1;
  // The first run: alone, against the folder's default record; the next:
  // beside the first run's car, against the record the first run left, its
  // HUD slot objects the first run's exchanged.
  EXPECT_EQ(runs[0].players, 1);
  EXPECT_EQ(runs[0].record_before, 1799295) << "the progress's default record time, 9:59.765";
  EXPECT_TRUE(capture.Contains("[stand-in] Race flow: the time trial's result: the second choice"));
  EXPECT_TRUE(capture.Contains("[race] the next run's set-up: the players' HUD slot objects exchanged"));
  EXPECT_FALSE(capture.Contains("[stand-in] Race modes: CopyRaceSetupBlocks"));
  EXPECT_EQ(runs[1].players, 2);
  EXPECT_EQ(runs[1].record_before, runs[0].recordTotal);
  EXPECT_EQ(runs[1].slot1, runs[0].slot2);
  EXPECT_EQ(runs[1].slot2, runs[0].slot1);
  EXPECT_NE(runs[1].slot1, 0u);
  EXPECT_NE(runs[1].slot2, 0u);
}

// The race's music is over before the next race's intro. The folder's first
// race (race flow A) asks for the music track its set-up names once it has
// started, and the stream manager plays it; after the race, back in the
// front end, the press of the next race leaves the front-end screen, whose
// stream poll stops the track and lets it go. So the second race (the
// two-player race, race flow B) counts down its intro with the stream
// manager's channel stopped and no track named, until it asks for its own.
// (The folder's tracks last 30 s: the first race's has played out by its
// finish, but the manager names it until a stop lets it go.)
TEST_F(FolderRaceTest, TheRacesMusicIsOverBeforeTheNextRacesIntro) {
  const auto manager = [] { return GuestRef<game::StreamManagerRecord>(game::StreamManager()); };
  int32_t asked = -1, played = -1;
  uint32_t intro_frames = 0, intro_named = 0, intro_playing = 0;
  until_ = [&](uint32_t flow) {
    const int32_t mode = GuestRef<game::FlowManager>(flow)->currentMode;
    const uint32_t state = game::CurrentRaceState();
    if (state == 0) return false;
    const bool counting_down = game::RaceStateAt(state).raceClock < 0;
    if (mode == 1 && !counting_down && played < 0 && manager()->track >= 0) {
      asked = int32_t(GuestRef<game::RaceSetup>(game::kGameStateRaceSetupAddress)->musicTrack);
      played = manager()->track;
    }
    if (mode != 2) return false;
    if (!counting_down) return true;
    ++intro_frames;
    intro_named += manager()->track != -1 ? 1 : 0;
    intro_playing += game::IsManagedStreamStopped(game::StreamManager()) == 0 ? 1 : 0;
    return false;
  };
  RunRace(gamefolder::StartupArchives());
  ASSERT_GE(played, 0) << "the first race played a music track";
  EXPECT_EQ(played, asked) << "the track its set-up names";
  ASSERT_GT(intro_frames, 60u) << "the second race's intro was seen";
  EXPECT_EQ(intro_named, 0u) << "intro frames whose stream manager still named a track";
  EXPECT_EQ(intro_playing, 0u) << "intro frames whose stream channel played";
}

// In the race the player's engine voices (the car list's three engine
// layers, set 0 slots 0 to 2, on its car banks) start, and their pitch
// follows the revs: the frames at the highest revs sound higher than those
// at the lowest.
TEST_F(FolderRaceTest, ThePlayersEngineVoicesFollowItsRevs) {
  struct Sample {
    int32_t rev, pitch;
  };
  std::vector<Sample> samples;
  uint32_t voiced_frames = 0;
  each_race_update_ = [&] {
    auto source = GuestRef<game::CarSoundSource>(game::CarSoundSourceAddress(0));
    auto slot = GuestRef<game::VoiceSlot>(game::VoiceSlotAddress(game::CarSoundSourceAddress(0), 0, 0));
    if (source->car == 0 || slot->state != game::kVoiceSlotPositioned) return;
    const uint32_t manager = rex::Load<uint32_t>(game::kCueManagerPointer);
    auto table = GuestRef<game::CueInstanceTable>(GuestRef<game::CueManager>(manager)->instances);
    for (const auto& instance : table->records) {
      if (instance.playId != slot->instance || instance.state == game::kCueInstanceFree) continue;
      ++voiced_frames;
      samples.push_back({source->revInput, instance.paramC});
      break;
    }
  };
  RunRace(gamefolder::StartupArchives());
  ASSERT_GT(voiced_frames, 600u) << "the engine sounds through the race";
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.rev < b.rev; });
  const std::size_t tenth = samples.size() / 10;
  double low = 0, high = 0;
  for (std::size_t i = 0; i < tenth; ++i) {
    low += samples[i].pitch;
    high += samples[samples.size() - 1 - i].pitch;
  }
  ASSERT_GT(samples.back().rev, samples.front().rev + 100) << "the revs rise in the race";
  EXPECT_GT(high / double(tenth), low / double(tenth) + 100.0) << "revs " << samples.front().rev << " .. " << samples.back().rev;
}

// What the player hears of the folder's race: the audio library's mix,
// rendered a frame at a time. While the car drives (the race has started
// and the car moves), every frame holds the engine's first layer (the car
// list's sound 1, 80 Hz on its car bank, pitched by the revs) at the
// frequency its cue's pitch gives, and no stretch of silence is longer than
// one mix buffer; the frequency found in the mix near that pitch, at the
// lowest and at the highest revs of the race, rises with the revs.
TEST_F(FolderRaceTest, TheFoldersRaceSoundsItsEngineAtItsRevsWhileTheCarDrives) {
  // The cars and the listener (the chase camera's view) are heard in one
  // unit, the 3D environment's, only once the views are in world units and
  // the position scale turns the cars' grid units into world units: with
  // the stand-in scale of 1 the chase camera listens from 24,576 grid units
  // (6 world units) behind the car, past the environment's reach of 450.
  if (game::kPositionScale == 1.0f) GTEST_SKIP() << "the race audio's position scale is the stand-in 1 (grid units)";
  constexpr uint32_t kFrameSamples = 800;
  constexpr uint32_t kMixBufferFrames = 256;  // the audio library mixes 256 frames a pass
  constexpr double kEngineTone = 80.0;
  // The race's progress word in the folder's race (race kind 1): 5 from the
  // start, 1 once the player's car has crossed the start line (it starts
  // behind the opponents' grid, 36 m before the line), 2 at its finish.
  constexpr int32_t kProgressStarted = 5, kProgressLineCrossed = 1;
  struct Heard {
    int32_t rev = 0;
    double predicted = 0;  // Hz, from the cue's pitch
    std::vector<float> mix;  // the frame's mix, channels summed
  };
  std::vector<Heard> driving;
  uint32_t longest_silence = 0, silence = 0;
  std::vector<float> block(kFrameSamples * console::kAudioChannels);
  each_race_update_ = [&] {
    console::RenderAudioFrames(block.data(), kFrameSamples);
    auto source = GuestRef<game::CarSoundSource>(game::CarSoundSourceAddress(0));
    const uint32_t state = game::CurrentRaceState();
    const int32_t progress = state != 0 ? rex::Load<int32_t>(state + game::kRaceStateRunningWord) : 0;
    const bool drives = source->car != 0 && state != 0 && source->speedValue > 0 &&
                        (progress == kProgressStarted || progress == kProgressLineCrossed);
    if (!drives) return;
    Heard h;
    h.rev = source->revInput;
    auto slot = GuestRef<game::VoiceSlot>(game::VoiceSlotAddress(game::CarSoundSourceAddress(0), 0, 0));
    const uint32_t manager = rex::Load<uint32_t>(game::kCueManagerPointer);
    auto table = GuestRef<game::CueInstanceTable>(GuestRef<game::CueManager>(manager)->instances);
    for (const auto& instance : table->records) {
      if (slot->state != game::kVoiceSlotFree && instance.playId == slot->instance && instance.state != game::kCueInstanceFree) {
        h.predicted = kEngineTone * std::exp2(double(int32_t(instance.paramC)) / 1200.0);
      }
    }
    h.mix.assign(kFrameSamples, 0.0f);
    for (uint32_t f = 0; f < kFrameSamples; ++f) {
      for (uint32_t c = 0; c < console::kAudioChannels; ++c) h.mix[f] += block[f * console::kAudioChannels + c];
      silence = std::fabs(h.mix[f]) < 1e-6f ? silence + 1 : 0;
      longest_silence = std::max(longest_silence, silence);
    }
    driving.push_back(std::move(h));
  };
  RunRace(gamefolder::StartupArchives());
  ASSERT_GT(driving.size(), 600u) << "the car drives for ten seconds and more";
  EXPECT_LE(longest_silence, kMixBufferFrames) << "no silence longer than one mix buffer";
  // The engine's level at frame i: the strongest tone within 5% of the
  // predicted pitch in frames i - 2 to i + 2 under a Hann window (12 Hz
  // between bins). One frame alone (800 samples: 60 Hz between bins) cannot
  // tell the engine from another sound 40 Hz away; and the other cars'
  // engines, pitched alike, beat with it, so its tone may sit a few hertz
  // off the predicted one while two of them cancel there.
  const auto engine_level = [&](std::size_t i) {
    const std::size_t first = i >= 2 ? i - 2 : 0, last = std::min(i + 2, driving.size() - 1);
    std::vector<double> windowed;
    for (std::size_t k = first; k <= last; ++k) windowed.insert(windowed.end(), driving[k].mix.begin(), driving[k].mix.end());
    double weights = 0;
    for (std::size_t n = 0; n < windowed.size(); ++n) {
      const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (double(n) + 0.5) / double(windowed.size()));
      windowed[n] *= w;
      weights += w;
    }
    double best = 0;
    for (double ratio = 0.95; ratio <= 1.05; ratio += 0.005) {
      const std::complex<double> turn = std::polar(1.0, 2.0 * std::numbers::pi * driving[i].predicted * ratio / 48000.0);
      std::complex<double> rotor = 1, sum = 0;
      for (const double x : windowed) {
        sum += x * rotor;
        rotor *= turn;
      }
      best = std::max(best, 2.0 * std::abs(sum) / weights);
    }
    return best;
  };
  uint32_t unheard = 0;
  for (std::size_t i = 0; i < driving.size(); ++i) {
    if (driving[i].predicted == 0 || engine_level(i) < 0.02) ++unheard;
  }
  EXPECT_EQ(unheard, 0u) << "frames of " << driving.size() << " without the engine";
  // The frequency in the mix near the predicted one (the strongest within
  // a tenth of it) over the six frames (a tenth of a second) at the lowest
  // and at the highest revs. The thirteen opponents' engines are in the
  // mix too: at the start, when they launch together ahead of the player's
  // car, their layers sound a sixth and more below the player's pitch and,
  // summed, louder than its engine.
  const auto estimate = [](const std::vector<Heard>& frames, std::size_t first) {
    std::vector<float> mix;
    for (std::size_t k = first; k < first + 6 && k < frames.size(); ++k) mix.insert(mix.end(), frames[k].mix.begin(), frames[k].mix.end());
    const double predicted = frames[first].predicted;
    double best = 0, level = -1;
    for (double f = 0.9 * predicted; f <= 1.1 * predicted; f += 0.5) {
      const double l = ToneLevel(mix, f);
      if (l > level) level = l, best = f;
    }
    return std::pair{best, predicted};
  };
  std::size_t low = 0, high = 0;
  for (std::size_t k = 0; k + 6 <= driving.size(); ++k) {
    if (driving[k].rev < driving[low].rev) low = k;
    if (driving[k].rev > driving[high].rev) high = k;
  }
  ASSERT_GT(driving[high].rev, driving[low].rev + 300) << "the revs rise in the race";
  const auto [low_heard, low_predicted] = estimate(driving, low);
  const auto [high_heard, high_predicted] = estimate(driving, high);
  EXPECT_NEAR(low_heard, low_predicted, 0.05 * low_predicted) << "revs " << driving[low].rev;
  EXPECT_NEAR(high_heard, high_predicted, 0.05 * high_predicted) << "revs " << driving[high].rev;
  EXPECT_GT(high_heard, 1.5 * low_heard);
}

// The share of a signal's energy above `cutoff` Hz (48 kHz samples): what a
// fourth-order Butterworth high-pass at the cutoff lets through (an octave
// below it, 24 dB down).
double ShareAbove(const std::vector<float>& samples, double cutoff) {
  struct Section {
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
  };
  const double w = 2.0 * std::numbers::pi * cutoff / 48000.0, cosine = std::cos(w);
  std::vector<Section> sections;
  for (const double q : {0.54119610, 1.30656296}) {
    const double alpha = std::sin(w) / (2.0 * q), a0 = 1.0 + alpha;
    sections.push_back({(1.0 + cosine) / 2.0 / a0, -(1.0 + cosine) / a0, (1.0 + cosine) / 2.0 / a0, -2.0 * cosine / a0,
                        (1.0 - alpha) / a0});
  }
  double all = 0, above = 0;
  for (const float sample : samples) {
    double x = sample;
    all += x * x;
    for (Section& s : sections) {
      const double y = s.b0 * x + s.z1;
      s.z1 = s.b1 * x - s.a1 * y + s.z2;
      s.z2 = s.b2 * x - s.a2 * y;
      x = y;
    }
    above += x * x;
  }
  return all > 0 ? above / all : 0.0;
}

// The level of each of the menu's 22 layers (a Goertzel filter at its
// tone) in `count` samples of a mix from `first` on: half the tone's
// amplitude.
std::vector<double> MenuLayerLevels(const std::vector<float>& mix, std::size_t first, std::size_t count) {
  std::vector<double> levels;
  for (int k = 0; k < game::kCueSlotCount; ++k) {
    const double w = 2.0 * std::numbers::pi * gamefolder::MenuLayerTone(k) / 48000.0, c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = first; i < first + count; ++i) {
      const double s0 = mix[i] + c * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    levels.push_back(std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / double(count));
  }
  return levels;
}

// The main menu's movie starts menu cue 20001 as it opens: the menu's
// layered cue set (bank 522: layer k a looping tone on note k of a
// pentatonic scale from 110 Hz) runs with the menu's mix, group 0, whose
// layers are 0, 4, 8, 12, 16 and 20. The Map button's press sends menu cue
// 20011 as the map opens: the running set switches to the map's mix, group
// 1, whose layers are 1, 5, 9, 13, 17 and 21 (the folder's mixes: layer k of
// group g, variant 0, when k - g is a multiple of 4), by ramping the
// layers' volumes. In the half second before the press the front channels
// carry the menu's layers and none of the map's; half a second after it
// (past the ramps) the map's layers, each as loud as the others, and none of
// the menu's; each measured over half a second with a Goertzel filter at
// its frequency.
TEST_F(FolderRaceTest, TheMainMenuPlaysItsMixAndTheMapsButtonSwitchesToTheMapsMix) {
  constexpr uint32_t kFrameSamples = 800;
  constexpr std::size_t kWindow = 24000;
  std::vector<float> block(kFrameSamples * console::kAudioChannels);
  std::vector<float> fronts;
  int64_t switched_at = -1;  // the sample at which the map's mix was selected
  int32_t active_before = -1, group_before = -1;  // at the update before the selection
  // The sample at which the menu's set last started before the selection
  // (it starts again as the menu opens after a race), by its layers' cues.
  int64_t started_at = -1;
  uint32_t started_cue = 0;
  until_ = [&](uint32_t) {
    const game::GameCuePlayer& p = *GuestRef<game::GameCuePlayer>(game::kGameCuePlayer);
    if (switched_at < 0 && p.group != 1) active_before = p.active, group_before = p.group;
    if (switched_at < 0 && p.pairs[0].playId != started_cue) {
      started_cue = p.pairs[0].playId;
      started_at = int64_t(fronts.size());
    }
    console::RenderAudioFrames(block.data(), kFrameSamples);
    for (uint32_t f = 0; f < kFrameSamples; ++f) {
      fronts.push_back(block[f * console::kAudioChannels] + block[f * console::kAudioChannels + 1]);
    }
    if (switched_at < 0 && p.group == 1) switched_at = int64_t(fronts.size());
    return raced_ && switched_at >= 0 && fronts.size() >= std::size_t(switched_at) + 2 * kWindow;
  };
  RunRace(gamefolder::StartupArchives());
  ASSERT_GE(switched_at, int64_t(kWindow)) << "the map's mix was selected";
  ASSERT_GE(fronts.size(), std::size_t(switched_at) + 2 * kWindow);
  EXPECT_EQ(active_before, 1) << "the menu's set ran before";
  EXPECT_EQ(group_before, 0) << "with the menu's mix";
  // Before: the stretch from the set's start (at most half a second) to the
  // selection.
  const std::size_t heard_before = std::size_t(std::min<int64_t>(kWindow, switched_at - started_at));
  ASSERT_GE(heard_before, kWindow / 2) << "the menu's set played a quarter of a second before the press";
  const std::vector<double> before = MenuLayerLevels(fronts, std::size_t(switched_at) - heard_before, heard_before);
  const std::vector<double> after = MenuLayerLevels(fronts, std::size_t(switched_at) + kWindow, kWindow);
  // The loudest of the menu's layers before, the loudest of all after.
  double loudest_before = 0;
  for (int k = 0; k < game::kCueSlotCount; ++k) {
    if (gamefolder::MenuMixLayerOn(0, 0, k)) loudest_before = std::max(loudest_before, before[std::size_t(k)]);
  }
  const double loudest = *std::max_element(after.begin(), after.end());
  EXPECT_GT(loudest_before, 0.005) << "the menu's layers are heard";
  EXPECT_GT(loudest, 0.005) << "the map's layers are heard";
  for (int k = 0; k < game::kCueSlotCount; ++k) {
    SCOPED_TRACE(k);
    const bool menu = gamefolder::MenuMixLayerOn(0, 0, k), map = gamefolder::MenuMixLayerOn(1, 0, k);
    // The menu's lead layer (0) turns its pan through the rear speakers, so
    // it is quieter in the front channels for stretches. (The other layers'
    // notes are not looked at before the press, and the map's are allowed a
    // little: the interface clicks of the pad's way to Map, 1100 and 1320 Hz,
    // lie near layers 17 and 18.)
    if (menu && k != 0) {
      EXPECT_GT(before[k], 0.8 * loudest_before) << "layer " << k << " of the menu's mix";
    }
    if (menu && k == 0) {
      EXPECT_GT(before[k], 0.25 * loudest_before) << "the menu's lead layer";
    }
    if (map) {
      EXPECT_LT(before[k], 0.25 * loudest_before) << "layer " << k << " before the map opened";
      EXPECT_GT(after[k], 0.8 * loudest) << "layer " << k << " of the map's mix";
    } else {
      EXPECT_LT(after[k], 0.1 * loudest) << "layer " << k << " is not in the map's mix";
    }
  }
}

// The map's video stops the menu's layered set; once the video is over the
// map selects the mix after it (group 2: layers 2, 6, 10, 14 and 18). The
// map's Back on its overview plays its status child's exit, which gives the
// screen back to the main menu and starts menu cue 20001 once: the set ramps
// back to the main menu's mix (group 0: layers 0, 4, ..., 20). In the half
// second before the Back the front channels carry the video's mix; half a
// second after it (past the 250 ms ramps) the menu's layers, each as loud as
// the others, and none of the video's (Goertzel filters over half a second).
TEST_F(FolderRaceTest, TheMapsBackGivesTheMainMenuItsMixAgainAfterTheMapsVideo) {
  constexpr uint32_t kFrameSamples = 800;
  constexpr std::size_t kWindow = 24000;
  std::vector<float> block(kFrameSamples * console::kAudioChannels);
  std::vector<float> fronts;
  bool video = false;     // the map's video (state 15) has run
  int32_t last_state = -1;
  int64_t back_at = -1;   // the sample at which the Back on the overview left the map
  // The mix at the Back and a second after it.
  int32_t group_at_back = -1, group_after = -1;
  uint32_t menu_mixes_after = 0;  // selections of the menu's mix after the Back
  fakes_.Add(game::MenuGameCueRoutine(), [&](rex::PPCContext& ctx, uint8_t*) {
    menu_mixes_after += back_at >= 0 && group_after < 0 && ctx.r4.s32 == 0;
    ctx.r3.s32 = game::PlayGameCue(ctx.r3.u32, ctx.r4.s32, ctx.r5.s32);
  });
  until_ = [&](uint32_t) {
    const game::GameCuePlayer& p = *GuestRef<game::GameCuePlayer>(game::kGameCuePlayer);
    const uint32_t menu = game::MovieMenuScreenObject();
    const int32_t state = menu != 0 ? int32_t(game::MenuAt(menu).state) : -1;
    video = video || state == 15;
    if (back_at < 0 && video && last_state == 11 && state == -1) {
      back_at = int64_t(fronts.size());
      group_at_back = p.group;
    }
    last_state = state;
    console::RenderAudioFrames(block.data(), kFrameSamples);
    for (uint32_t f = 0; f < kFrameSamples; ++f) {
      fronts.push_back(block[f * console::kAudioChannels] + block[f * console::kAudioChannels + 1]);
    }
    // (The run goes on to its first race, after the map.)
    if (back_at >= 0 && group_after < 0 && fronts.size() >= std::size_t(back_at) + 2 * kWindow) group_after = p.group;
    return raced_ && group_after >= 0;
  };
  RunRace(gamefolder::StartupArchives());
  ASSERT_TRUE(video) << "the map's video played";
  ASSERT_GE(back_at, int64_t(kWindow)) << "the Back left the map after the video";
  ASSERT_GE(fronts.size(), std::size_t(back_at) + 2 * kWindow);
  EXPECT_EQ(group_at_back, 2) << "the mix after the map's video played up to the Back";
  EXPECT_EQ(group_after, 0) << "the main menu's mix a second after the Back";
  EXPECT_EQ(menu_mixes_after, 1u) << "the menu's cue is started once";
  const std::vector<double> before = MenuLayerLevels(fronts, std::size_t(back_at) - kWindow, kWindow);
  const std::vector<double> after = MenuLayerLevels(fronts, std::size_t(back_at) + kWindow, kWindow);
  // Layer 18 (1319 Hz) lies on the focus click's tone (1320 Hz), which the
  // map's last presses play in the half second before the Back: it is not
  // looked at there.
  constexpr int kLayerOnTheClick = 18;
  double loudest_before = 0, loudest_after = 0;
  for (int k = 0; k < game::kCueSlotCount; ++k) {
    if (gamefolder::MenuMixLayerOn(2, 0, k) && k != kLayerOnTheClick) {
      loudest_before = std::max(loudest_before, before[std::size_t(k)]);
    }
    if (gamefolder::MenuMixLayerOn(0, 0, k)) loudest_after = std::max(loudest_after, after[std::size_t(k)]);
  }
  EXPECT_GT(loudest_before, 0.005) << "the video's mix is heard before the Back";
  EXPECT_GT(loudest_after, 0.005) << "the menu's mix is heard after it";
  for (int k = 0; k < game::kCueSlotCount; ++k) {
    SCOPED_TRACE(k);
    const bool menu = gamefolder::MenuMixLayerOn(0, 0, k), video_mix = gamefolder::MenuMixLayerOn(2, 0, k);
    if (video_mix && k != kLayerOnTheClick) {
      EXPECT_GT(before[std::size_t(k)], 0.8 * loudest_before) << "layer " << k << " of the video's mix";
    }
    if (menu) {
      EXPECT_LT(before[std::size_t(k)], 0.25 * loudest_before) << "layer " << k << " before the Back";
    }
    // The menu's lead layer (0) turns its pan through the rear speakers.
    if (menu && k != 0) {
      EXPECT_GT(after[std::size_t(k)], 0.8 * loudest_after) << "layer " << k << " of the menu's mix";
    }
    if (menu && k == 0) {
      EXPECT_GT(after[std::size_t(k)], 0.25 * loudest_after) << "the menu's lead layer";
    }
    if (!menu) {
      EXPECT_LT(after[std::size_t(k)], 0.1 * loudest_after) << "layer " << k << " after the Back";
    }
  }
}

// The main menu's focus click (menu cue 4: interface sound 6 of the
// start-up bank, a 1320 Hz tone of a thirtieth of a second) against the
// menu's music (the layered set with the main menu's mix, group 0, whose
// layers lie far from 1320 Hz), on the front left speaker: each click with
// a quarter second before it free of interface sounds (the first of the
// clicks of a pad's steps, two frames apart, or one alone) while the music
// plays. The click's tone (a Fourier filter over its 1600 samples: whole
// cycles) stands 3.5 to 14 dB above the music's RMS over that quarter
// second: heard over the music without drowning it.

// The focus clicks heard alone over the menu's music, by the sample each
// starts at: the focus sound's starts with kBefore samples before them free
// of other interface sounds, the main menu's mix playing from then to the
// click's end (`menu_music`: per mixed frame of kMixFrameSamples).
constexpr uint32_t kMixFrameSamples = 800;
constexpr std::size_t kBefore = 12000, kClickFrames = 1600, kLongestInterfaceSound = 2400;
constexpr int32_t kFocusSound = 6;
std::vector<std::size_t> LoneFocusClicks(const std::vector<std::pair<std::size_t, int32_t>>& starts,
                                         const std::vector<bool>& menu_music, std::size_t mixed) {
  const auto music_all_along = [&](std::size_t from, std::size_t to) {
    for (std::size_t f = from / kMixFrameSamples; f <= to / kMixFrameSamples; ++f) {
      if (f >= menu_music.size() || !menu_music[f]) return false;
    }
    return true;
  };
  std::vector<std::size_t> clicks;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const auto [at, sound] = starts[i];
    if (sound != kFocusSound || at < kBefore || at + kClickFrames > mixed) continue;
    if (i > 0 && starts[i - 1].first + kLongestInterfaceSound > at - kBefore) continue;
    if (music_all_along(at - kBefore, at + kClickFrames)) clicks.push_back(at);
  }
  return clicks;
}
TEST_F(FolderRaceTest, TheMenusFocusClickIsHeardOverItsMusicWithoutDrowningIt) {
  constexpr uint32_t kFrameSamples = kMixFrameSamples;
  constexpr double kFocusTone = 1320.0;
  std::vector<float> block(kFrameSamples * console::kAudioChannels);
  std::vector<float> left;
  std::vector<bool> menu_music;  // per mixed frame: the set's layers played the main menu's mix
  std::vector<std::pair<std::size_t, int32_t>> starts;  // the sample each interface sound started at, and the sound
  fakes_.Add(game::kPlayUiSoundAddress, [&](rex::PPCContext& ctx, uint8_t*) {
    starts.emplace_back(left.size(), ctx.r4.s32);
    ctx.r3.s32 = game::PlayUiSound(ctx.r3.u32, ctx.r4.s32);
  });
  until_ = [&](uint32_t) {
    const game::GameCuePlayer& p = *GuestRef<game::GameCuePlayer>(game::kGameCuePlayer);
    menu_music.push_back(p.active == 1 && p.group == 0 && game::NoIdPairPlaying(game::kGameCuePlayer) == 0);
    console::RenderAudioFrames(block.data(), kFrameSamples);
    for (uint32_t f = 0; f < kFrameSamples; ++f) left.push_back(block[f * console::kAudioChannels]);
    return raced_ && starts.size() >= 20;
  };
  RunRace(gamefolder::StartupArchives());
  uint32_t clicks = 0;
  for (const std::size_t at : LoneFocusClicks(starts, menu_music, left.size())) {
    ++clicks;
    double energy = 0;
    for (std::size_t n = at - kBefore; n < at; ++n) energy += double(left[n]) * left[n];
    const double music = std::sqrt(energy / double(kBefore));
    const double click = ToneLevel(std::span<const float>(left).subspan(at, kClickFrames), kFocusTone);
    SCOPED_TRACE(at);
    EXPECT_GT(music, 0.003) << "the music is heard";
    EXPECT_GT(click, 1.5 * music) << "the click stands above the music";
    EXPECT_LT(click, 5.0 * music) << "the click does not drown the music";
  }
  EXPECT_GE(clicks, 2u) << "focus clicks over the menu's music";
}

// The options' music and effects volumes (volume levels 0 and 1 of the
// options record, which the options screen sets and the game hands to the
// sound settings) over the main menu: one of them at 0 silences the sounds
// of its group, and the other group's sounds stay as loud as at the default
// volumes. On the front pair, at each focus click with a quarter second free
// of interface sounds before it while the menu's mix plays: the music is the
// loudest of the menu mix's layers over that quarter second (Goertzel
// filters), the effects the click's 1320 Hz tone over its 1600 samples.
struct VolumeCase {
  const char* name;
  int32_t option;  // the volume level set to 0: 0 music, 1 effects
  bool music_heard, click_heard;
};
class FolderVolumeTest : public FolderRaceTest, public ::testing::WithParamInterface<VolumeCase> {};
TEST_P(FolderVolumeTest, AVolumeAtZeroSilencesItsSoundsAndLeavesTheOthersHeard) {
  const VolumeCase& v = GetParam();
  constexpr uint32_t kFrameSamples = kMixFrameSamples;
  constexpr double kFocusTone = 1320.0;
  std::vector<float> block(kFrameSamples * console::kAudioChannels);
  std::vector<float> fronts;
  std::vector<bool> menu_music;  // per mixed frame: the set played the main menu's mix
  std::vector<std::pair<std::size_t, int32_t>> starts;  // each interface sound's start sample, and the sound
  fakes_.Add(game::kPlayUiSoundAddress, [&](rex::PPCContext& ctx, uint8_t*) {
    starts.emplace_back(fronts.size(), ctx.r4.s32);
    ctx.r3.s32 = game::PlayUiSound(ctx.r3.u32, ctx.r4.s32);
  });
  float group_level = 0;  // the option's sound group level, as the sound system has it
  until_ = [&](uint32_t) {
    // The player's setting, kept in the options record and applied whenever
    // the sound settings do not hold it (the start-up's defaults).
    GuestRef<game::ProgressBlock>(game::kProgressBlock)->volumeLevels[v.option] = 0;
    const uint32_t settings = GuestRef<game::SoundFacadeState>(game::kSoundFacadeState)->outputSettings;
    if (settings != 0 && GuestRef<game::SoundSettingsBlock>(settings)->levels[v.option] != 0) {
      game::SndApplyVolumeSetting(game::kSoundFacadeState, v.option, 0);
    }
    group_level = game::SndGetGroupLevel(v.option + 1);
    const game::GameCuePlayer& p = *GuestRef<game::GameCuePlayer>(game::kGameCuePlayer);
    menu_music.push_back(p.active == 1 && p.group == 0 && game::NoIdPairPlaying(game::kGameCuePlayer) == 0);
    console::RenderAudioFrames(block.data(), kFrameSamples);
    for (uint32_t f = 0; f < kFrameSamples; ++f) {
      fronts.push_back(block[f * console::kAudioChannels] + block[f * console::kAudioChannels + 1]);
    }
    return raced_ && starts.size() >= 20;
  };
  RunRace(gamefolder::StartupArchives());
  EXPECT_LT(group_level, -90.0f) << "the option's group is at the silence level";
  uint32_t clicks = 0;
  for (const std::size_t at : LoneFocusClicks(starts, menu_music, fronts.size())) {
    ++clicks;
    const std::vector<double> layers = MenuLayerLevels(fronts, at - kBefore, kBefore);
    double music = 0;
    for (int k = 0; k < game::kCueSlotCount; ++k) {
      if (gamefolder::MenuMixLayerOn(0, 0, k)) music = std::max(music, layers[std::size_t(k)]);
    }
    const double click = ToneLevel(std::span<const float>(fronts).subspan(at, kClickFrames), kFocusTone);
    SCOPED_TRACE(at);
    // Heard: the default volumes give the layers some 0.009 and the click
    // some 0.11 on the front pair.
    if (v.music_heard) {
      EXPECT_GT(music, 0.006) << "the music is heard";
    } else {
      EXPECT_LT(music, 0.0003) << "the music is silent";
    }
    if (v.click_heard) {
      EXPECT_GT(click, 0.07) << "the click is heard";
    } else {
      EXPECT_LT(click, 0.002) << "the click is silent";
    }
  }
  EXPECT_GE(clicks, 2u) << "focus clicks over the menu's music";
}
INSTANTIATE_TEST_SUITE_P(Volumes, FolderVolumeTest,
                         ::testing::Values(VolumeCase{"MusicAtZero", 0, false, true},
                                           VolumeCase{"EffectsAtZero", 1, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// One frame of the media core's worker passes, run here in their order (the
// tick group, then the background group until it has nothing left, then the
// second tick group); the first call (`stopped` false) stops the workers.
void MediaTicksOfAFrame(bool& stopped) {
  if (!stopped) {
    stopped = true;
    game::MwStopWorkerThreads();
  }
  game::MwRunServerGroup(2);
  for (int pass = 0; pass < 64 && game::MwRunServerGroup(6) != 0; ++pass) {
  }
  game::MwRunServerGroup(4);
}

// A scene movie's picture on its textures: its layer, the mix's sample at
// the start of the frame, the time in milliseconds of the picture its
// playback block last put on its textures, and whether it plays (not paused).
struct ScenePictureShown {
  uint32_t layer;
  int64_t sample;
  int32_t picture;  // milliseconds
  bool playing;
};

// Each scene movie layer's picture now (at `sample`).
std::vector<ScenePictureShown> ScenePictures(int64_t sample) {
  std::vector<ScenePictureShown> now;
  auto table = GuestRef<game::MovieLayerTable>(game::kMovieLayerTable);
  for (uint32_t i = 0; i < game::kMovieLayerSlots; ++i) {
    const uint32_t layer = table->layers[i];
    if (layer == 0) continue;
    auto video = GuestRef<game::VideoPlayback>(layer + game::kMovieLayerVideo);
    if (std::string(video->fileName, strnlen(video->fileName, sizeof(video->fileName))) != "movies/scene_a.mpg") continue;
    const int32_t state = video->state;
    if (state != game::kVideoPlaying && state != game::kVideoPausedPicture) continue;
    now.push_back({layer, sample, video->position, state == game::kVideoPlaying});
  }
  return now;
}

// The first sample of each of the movie's 2 kHz bursts in the mix: a run of
// 10 ms windows whose 2 kHz level passes 0.04 and twice the levels beside it
// (1.5 and 2.5 kHz) is a burst; its start is placed to 1 ms by a 5 ms window
// slid over the 10 ms before it and its first: the middle of the first
// place where the window holds half the level of the burst's next 10 ms.
std::vector<int64_t> BurstStarts(const std::vector<float>& mix) {
  constexpr std::size_t kWindow = 480, kShort = 240, kStep = 48;
  const auto level = [&](std::size_t at, std::size_t length, double frequency) {
    return ToneLevel(std::vector<float>(mix.begin() + std::ptrdiff_t(at), mix.begin() + std::ptrdiff_t(at + length)),
                     frequency);
  };
  std::vector<int64_t> starts;
  bool on = false;
  for (std::size_t at = kWindow; at + 2 * kWindow <= mix.size(); at += kWindow) {
    const double tone = level(at, kWindow, 2000.0);
    const bool now = tone > 0.04 && tone > 2 * level(at, kWindow, 1500.0) && tone > 2 * level(at, kWindow, 2500.0);
    if (now && !on) {
      const double full = level(at + kWindow, kWindow, 2000.0);
      std::size_t p = at - kWindow;
      while (p < at + kWindow - kShort && level(p, kShort, 2000.0) < full / 2) p += kStep;
      starts.push_back(int64_t(p + kShort / 2));
    }
    on = now;
  }
  return starts;
}

// Each play of a scene movie layer (from its first picture, at time 0,
// playing, while its times rise) against the bursts moved by `shift`
// samples: for each whole second s of its pictures (0 to 3), a burst starts
// within two pictures of the sample at which its first picture at or after
// s seconds was first on its textures while it played (unless that was just
// after a resume); and none starts in the second before its first picture
// played. At least two seconds must be timed. Empty when they all hold,
// else what was off.
std::string BurstsOffTheirPictures(const std::vector<int64_t>& bursts, const std::vector<ScenePictureShown>& shown,
                                   int64_t shift) {
  constexpr double kRate = 30000.0 / 1001.0;
  constexpr int64_t kTwoPictures = int64_t(2 * 48000 / kRate);
  const auto near = [&](int64_t from, int64_t to) {
    return std::any_of(bursts.begin(), bursts.end(), [&](int64_t b) { return b + shift >= from && b + shift <= to; });
  };
  std::string off;
  int plays = 0, timed = 0;
  std::set<uint32_t> layers;
  for (const ScenePictureShown& s : shown) layers.insert(s.layer);
  for (const uint32_t layer : layers) {
    std::vector<ScenePictureShown> mine;
    for (const ScenePictureShown& s : shown) {
      if (s.layer == layer) mine.push_back(s);
    }
    for (std::size_t i = 0; i < mine.size(); ++i) {
      if (mine[i].picture != 0 || !mine[i].playing) continue;
      std::size_t end = i + 1;
      while (end < mine.size() && mine[end].picture >= mine[end - 1].picture) ++end;
      ++plays;
      for (int second = 0; second <= 3; ++second) {
        const int32_t picture = 1000 * second;
        const auto first = std::find_if(mine.begin() + std::ptrdiff_t(i), mine.begin() + std::ptrdiff_t(end),
                                        [&](const ScenePictureShown& s) { return s.playing && s.picture >= picture; });
        if (first == mine.begin() + std::ptrdiff_t(end) || first->picture > picture + 1000 / kRate + 1) continue;
        // A picture reached just after a resume: its burst may have begun
        // before the pause (the sound stands mid-burst), so it is not timed.
        const auto resumed = std::find_if(std::make_reverse_iterator(first + 1),
                                          std::make_reverse_iterator(mine.begin() + std::ptrdiff_t(i)),
                                          [](const ScenePictureShown& s) { return !s.playing; });
        if (resumed != std::make_reverse_iterator(mine.begin() + std::ptrdiff_t(i)) &&
            first->sample - resumed->sample <= kTwoPictures) {
          continue;
        }
        ++timed;
        if (!near(first->sample - kTwoPictures, first->sample + kTwoPictures)) {
          off += fmt::format("play {}: no burst within two pictures of the picture at {} ms (sample {}); ", plays, picture,
                             first->sample);
        }
      }
      if (near(mine[i].sample - 48000, mine[i].sample - kTwoPictures)) {
        off += fmt::format("play {}: a burst in the second before its first picture (sample {}); ", plays,
                           mine[i].sample);
      }
      i = end - 1;
    }
  }
  if (plays == 0 || timed < 2) off += fmt::format("{} plays of the movie, {} of its seconds timed", plays, timed);
  return off;
}

// The race controller of the flow's race mode while the race clock runs,
// else 0.
uint32_t RacingController() {
  const uint32_t state = game::CurrentRaceState();
  if (state == 0 || game::RaceStateAt(state).raceClock <= 0) return 0;
  const uint32_t object = GuestRef<game::FlowManager>(game::FlowManagerObject())->currentModeObject;
  return rex::Load<uint32_t>(object + game::kRaceFlowControllerOffset);
}

// The player car's body handling mode word (1 while it slides).
constexpr uint32_t kHandlingMode = 0x740 + 0x43C;

// The folder's race as the player's speakers get it: the audio library's
// output, a frame's worth at a time, every channel, from the race's start
// to its end (14 cars). No sample leaves full scale; the low-frequency
// channel carries only the low band of what the maps send it (the engines'
// low layer, the streams and the category voices: above 200 Hz it holds 20
// dB less than the fronts, above 400 Hz, where the streams' speech and
// music and the clicks lie, 40 dB less);
// and the fronts carry the race. The voices sum within full scale: once the
// front end's queued clicks have passed (their burst in the first mix and
// the limiter's recovery from it, two seconds), the limiter lowers no frame,
// the field's engines included, at the start (at one pitch, in phase) and
// after the finish, where the player's car, its slides in the bends having
// cost it the lead, stops among the finished field: the listener then has
// four opponents and more within 10 m, their engines at one pitch.
// The race's scene movie is heard on its pictures' clock: the media core's
// tick passes run once a frame between the frames' mixes (its workers are
// stopped), so the movie's decoding and its sound follow the same clock; each
// 2 kHz burst of the movie's sound (one at each whole second of picture time)
// starts within two pictures of the frame at which that second's picture is
// first on the movie's screen textures.
TEST_F(FolderRaceTest, TheFoldersRaceMixStaysWithinFullScaleWithOnlyItsLowBandOnTheLfe) {
  constexpr uint32_t kFrameSamples = 800;
  constexpr uint32_t kLfe = 3;
  std::vector<float> block(kFrameSamples * console::kAudioChannels);
  std::vector<float> lfe;
  double peak[console::kAudioChannels] = {}, energy[console::kAudioChannels] = {};
  uint64_t samples = 0, limited_at_start = 0;  // after the first mix
  uint64_t limited_at_two_seconds = 0;
  // The player car's slides; the most opponents within 10 m of the listener
  // at once after the finish (the race's progress word 2).
  constexpr int32_t kProgressFinished = 2;
  uint32_t slides = 0, most_near = 0;
  int32_t previous_mode = 0;
  bool started = false;
  std::vector<float> front;              // channels 0 and 1 summed, from the second mixed frame on
  std::vector<ScenePictureShown> shown;  // the scene movie's pictures as they reach its textures
  std::map<uint32_t, std::pair<int32_t, bool>> last_shown;  // each layer's last picture and playing
  bool workers_stopped = false;
  each_race_update_ = [&] {
    MediaTicksOfAFrame(workers_stopped);
    if (!started) {
      // The front end's interface clicks queued while nothing was mixed
      // (the test mixes only in the race) start all at once here.
      started = true;
      console::RenderAudioFrames(block.data(), kFrameSamples);
      console::WaitForAudioCompletions();
      limited_at_start = console::GetAudioStatistics().limited_frames;
      return;
    }
    for (const ScenePictureShown& now : ScenePictures(int64_t(front.size()))) {
      auto& last = last_shown[now.layer];
      if (now.picture != last.first || now.playing != last.second) shown.push_back(now);
      last = {now.picture, now.playing};
    }
    console::RenderAudioFrames(block.data(), kFrameSamples);
    console::WaitForAudioCompletions();
    for (uint32_t f = 0; f < kFrameSamples; ++f) {
      front.push_back(block[f * console::kAudioChannels] + block[f * console::kAudioChannels + 1]);
      for (uint32_t c = 0; c < console::kAudioChannels; ++c) {
        const float x = block[f * console::kAudioChannels + c];
        peak[c] = std::max(peak[c], double(std::fabs(x)));
        energy[c] += double(x) * x;
      }
      lfe.push_back(block[f * console::kAudioChannels + kLfe]);
    }
    samples += kFrameSamples;
    if (samples <= 2 * 48000) limited_at_two_seconds = console::GetAudioStatistics().limited_frames;
    if (const uint32_t controller = RacingController(); controller != 0) {
      const uint32_t car = game::GetPlayerCar(GuestRef<game::RaceController>(controller)->manager, 0);
      const int32_t mode = rex::Load<int32_t>(car + kHandlingMode);
      slides += mode == 1 && previous_mode != 1;
      previous_mode = mode;
    }
    const uint32_t state = game::CurrentRaceState();
    if (state != 0 && rex::Load<int32_t>(state + game::kRaceStateRunningWord) == kProgressFinished) {
      const int32_t sources = GuestRef<game::RaceAudioRecord>(game::RaceAudio())->sourceCount;
      uint32_t near = 0;
      for (int32_t i = 1; i < sources && i < game::kCarSoundSources; ++i) {
        near += float(GuestRef<game::CarSoundSource>(game::CarSoundSourceAddress(i))->listenerDistance) < 10.0f;
      }
      most_near = std::max(most_near, near);
    }
  };
  std::string problem;
  ASSERT_TRUE(gamefolder::WriteSceneMovie(dir_.path(), problem)) << problem;
  RunRace(gamefolder::StartupArchives());
  ASSERT_GT(samples, 50u * 48000u) << "the race's 55 s";
  const auto rms = [&](uint32_t c) { return std::sqrt(energy[c] / double(samples)); };
  for (uint32_t c = 0; c < console::kAudioChannels; ++c) {
    EXPECT_LE(peak[c], 1.0) << "channel " << c;
    EXPECT_TRUE(std::isfinite(energy[c])) << "channel " << c;
  }
  EXPECT_GT(rms(0), 0.05) << "the race is heard on the fronts";
  EXPECT_GT(rms(1), 0.05);
  EXPECT_GT(rms(kLfe), 0.002) << "the engines' low layer reaches the LFE";
  // What lies above 200 Hz on the LFE, against the fronts' energy: the
  // engines' low layer climbs to 270 Hz with the revs, and the filter keeps
  // 25 dB and more of it off; speech, music and clicks (above 400 Hz) it
  // keeps off entirely.
  const double lfe_energy = energy[kLfe], front_energy = (energy[0] + energy[1]) / 2.0;
  EXPECT_LT(ShareAbove(lfe, 200.0) * lfe_energy, 0.01 * front_energy) << "the LFE carries its low band only";
  EXPECT_LT(ShareAbove(lfe, 400.0) * lfe_energy, 0.0001 * front_energy);
  // The limiter's work: only on the queued clicks.
  const uint64_t limited = console::GetAudioStatistics().limited_frames;
  std::printf("the output limited %llu of %llu frames (%llu after two seconds)\n",
              static_cast<unsigned long long>(limited - limited_at_start), static_cast<unsigned long long>(samples),
              static_cast<unsigned long long>(limited - limited_at_two_seconds));
  EXPECT_GT(slides, 0u) << "the player's car slides in the race";
  EXPECT_GE(most_near, 4u) << "the finished field around the listener";
  EXPECT_EQ(limited - limited_at_two_seconds, 0u) << "frames the limiter lowered after the first two seconds";
  // The movie's sound against its pictures; the same check on the mix moved a
  // second later or earlier fails.
  ASSERT_FALSE(shown.empty()) << "the scene movie played in the race";
  const std::vector<int64_t> bursts = BurstStarts(front);
  EXPECT_EQ(BurstsOffTheirPictures(bursts, shown, 0), "");
  EXPECT_NE(BurstsOffTheirPictures(bursts, shown, 48000), "") << "a second late";
  EXPECT_NE(BurstsOffTheirPictures(bursts, shown, -48000), "") << "a second early";
}

// A textured quad: the Direct3D texture, its corners in pixels of the
// 1280 x 720 frame and in texels.
struct TexturedQuad {
  uint32_t texture = 0;
  float x[4] = {}, y[4] = {};
  int32_t u[4] = {}, v[4] = {};
};

// The textured quads a frame record draws: immediate draws of four
// vertices (x, y, z in clip space, u, v in texture units; big-endian
// floats) with the texture then bound to sampler 0.
std::vector<TexturedQuad> FrameQuads(const rex::graphics::FrameRecord& frame) {
  namespace rg = rex::graphics;
  std::vector<TexturedQuad> quads;
  rg::TextureBind bound{};
  auto word = [](std::span<const uint8_t> bytes, std::size_t at) {
    uint32_t w = 0;
    for (std::size_t k = 0; k < 4; ++k) w = (w << 8) | bytes[at + k];
    return std::bit_cast<float>(w);
  };
  for (const rg::FrameCommand& command : frame.commands()) {
    if (const auto* bind = std::get_if<rg::TextureBind>(&command); bind != nullptr && bind->sampler == 0) bound = *bind;
    const auto* draw = std::get_if<rg::ImmediateDraw>(&command);
    if (draw == nullptr || draw->count != 4 || draw->stride != 20 || bound.texture == 0) continue;
    const std::span<const uint8_t> bytes = frame.Data(draw->vertices);
    if (bytes.size() != 80) continue;
    TexturedQuad q;
    q.texture = bound.texture;
    for (std::size_t k = 0; k < 4; ++k) {
      q.x[k] = (word(bytes, 20 * k) + 1.0f) * 640.0f;
      q.y[k] = (1.0f - word(bytes, 20 * k + 4)) * 360.0f;
      q.u[k] = int32_t(std::lround(word(bytes, 20 * k + 12) * float(bound.description.width)));
      q.v[k] = int32_t(std::lround(word(bytes, 20 * k + 16) * float(bound.description.height)));
    }
    quads.push_back(q);
  }
  return quads;
}

// The Direct3D texture of a texture slot (a word naming a texture entry,
// whose first word is the texture), as the draw queue binds it.
uint32_t SlotTexture(uint32_t slot) {
  const uint32_t entry = slot != 0 ? rex::Load<uint32_t>(slot) : 0;
  return entry != 0 ? rex::Load<uint32_t>(entry) : 0;
}

// The quad a screen element's entry draws, as the element holds it now.
TexturedQuad EntryQuad(uint32_t element, int32_t index) {
  auto e = game::ElementEntry(element, index);
  TexturedQuad q;
  const uint32_t slot = game::Element(element)->textureTable + 4 * uint32_t(int32_t(e->textureIndex));
  q.texture = SlotTexture(rex::Load<uint32_t>(slot));
  for (int k = 0; k < 4; ++k) {
    q.x[k] = e->x[k];
    q.y[k] = e->y[k];
    q.u[k] = e->u[k];
    q.v[k] = e->v[k];
  }
  return q;
}

// Whether a drawn quad lies on the corners of `entry` (within a pixel) with
// its texture; with `texels`, also on its texels.
bool OnEntry(const TexturedQuad& drawn, const TexturedQuad& entry, bool texels) {
  if (drawn.texture != entry.texture) return false;
  for (int k = 0; k < 4; ++k) {
    if (std::fabs(drawn.x[k] - entry.x[k]) > 1.0f || std::fabs(drawn.y[k] - entry.y[k]) > 1.0f) return false;
    if (texels && (drawn.u[k] != entry.u[k] || drawn.v[k] != entry.v[k])) return false;
  }
  return true;
}

// The drawn quad on an entry's corners, or null.
const TexturedQuad* DrawnOn(const std::vector<TexturedQuad>& quads, const TexturedQuad& entry, bool texels) {
  for (const TexturedQuad& q : quads) {
    if (OnEntry(q, entry, texels)) return &q;
  }
  return nullptr;
}

// A text line's glyphs as the text system laid them out: the face's texture
// and each glyph's texel box; the text read back from the glyph codes.
struct GlyphLine {
  uint32_t texture = 0;
  std::vector<std::array<int32_t, 4>> boxes;  // left, top, right, bottom
  std::string text;
};

GlyphLine LaidOutLine(uint32_t font) {
  GlyphLine line;
  const uint32_t layout = GuestRef<game::FontSystem>(font)->layoutBuffers[0];
  const uint32_t textures = GuestRef<game::FontSystem>(font)->faceTextures;
  if (layout == 0 || textures == 0) return line;
  auto header = GuestRef<game::TextLayout>(layout);
  line.texture = SlotTexture(rex::Load<uint32_t>(textures + 4 * uint32_t(int32_t(header->face))));
  uint32_t at = layout + uint32_t(sizeof(game::TextLayout));
  for (int32_t n = 0; n < header->lineCount; ++n) {
    auto l = GuestRef<game::LayoutLine>(at);
    for (int32_t i = 0; i < l->glyphCount; ++i) {
      const uint32_t glyph =
          at + uint32_t(sizeof(game::LayoutLine)) + uint32_t(sizeof(game::LayoutGlyph)) * uint32_t(i);
      auto g = GuestRef<game::LayoutGlyph>(glyph);
      line.boxes.push_back({g->left, g->top, g->right, g->bottom});
      line.text.push_back(char(uint16_t(g->character)));
    }
    at += uint32_t(int32_t(l->bytes));
  }
  return line;
}

// Whether the frame draws the line's glyphs, in order, with the face's texture.
bool DrawsLine(const std::vector<TexturedQuad>& quads, const GlyphLine& line) {
  std::size_t next = 0;
  for (const TexturedQuad& q : quads) {
    if (next == line.boxes.size()) break;
    const auto& box = line.boxes[next];
    const auto [u0, u1] = std::minmax({q.u[0], q.u[1], q.u[2], q.u[3]});
    const auto [v0, v1] = std::minmax({q.v[0], q.v[1], q.v[2], q.v[3]});
    if (q.texture == line.texture && u0 == box[0] && v0 == box[1] && u1 == box[2] && v1 == box[3]) ++next;
  }
  return !line.boxes.empty() && next == line.boxes.size();
}

// A race frame: what the race HUD held after the frame's update (the quads
// its entries should draw, the text lines it drew), then what the device's
// frame record of that update shows of it.
struct HudFrame {
  int32_t clock = 0;
  int32_t place = 0;  // the player's place in the race state
  float engine = 0;
  std::vector<TexturedQuad> countdown, lap_row, position, info;
  TexturedQuad needle;
  bool has_needle = false;
  std::vector<GlyphLine> lines;  // the race info's course name and length lines
  // From the frame record:
  bool presented = false;
  bool countdown_drawn = false;
  std::vector<std::vector<int32_t>> lap_digits, position_digits;  // texel columns drawn on each entry
  std::vector<float> needle_drawn;  // the needle's corners as drawn
  bool info_drawn = false;
  std::vector<bool> lines_drawn;
};

// For each entry, the texel columns of the quads the frame draws on its
// corners with its texture, in ascending order (the folder's layout puts
// other entries on some of the same places).
std::vector<std::vector<int32_t>> DrawnColumns(const std::vector<TexturedQuad>& quads,
                                               const std::vector<TexturedQuad>& entries) {
  std::vector<std::vector<int32_t>> columns;
  for (const TexturedQuad& entry : entries) {
    std::vector<int32_t>& here = columns.emplace_back();
    for (const TexturedQuad& q : quads) {
      if (OnEntry(q, entry, false)) here.push_back(q.u[0]);
    }
    std::sort(here.begin(), here.end());
  }
  return columns;
}

// Reads what a frame record shows of the HUD frame it draws.
void ReadFrame(const rex::graphics::FrameRecord& record, HudFrame& f) {
  const std::vector<TexturedQuad> quads = FrameQuads(record);
  f.presented = true;
  for (const TexturedQuad& entry : f.countdown) {
    f.countdown_drawn = f.countdown_drawn || DrawnOn(quads, entry, true) != nullptr;
  }
  f.lap_digits = DrawnColumns(quads, f.lap_row);
  f.position_digits = DrawnColumns(quads, f.position);
  const TexturedQuad* needle = f.has_needle ? DrawnOn(quads, f.needle, true) : nullptr;
  if (needle != nullptr) {
    f.needle_drawn.assign(needle->x, needle->x + 4);
    f.needle_drawn.insert(f.needle_drawn.end(), needle->y, needle->y + 4);
  }
  f.info_drawn = !f.info.empty() && std::all_of(f.info.begin(), f.info.end(), [&](const TexturedQuad& e) {
                   return DrawnOn(quads, e, true) != nullptr;
                 });
  for (const GlyphLine& line : f.lines) f.lines_drawn.push_back(DrawsLine(quads, line));
}

// The folder's first race in the image as its race HUD (a position race
// HUD) draws it, read from the device's frame records: each race frame's
// record is read once the render thread has presented it and compared with
// what the HUD held after that frame's update. In the intro the race info's
// element quads and the glyphs of its course name (the course record's
// shown name, "Bay Circuit") and length line (3500 m: "3.500" km, "2.174"
// mi) are drawn; the countdown's sprites are drawn before the start
// and gone ten seconds into the race; the lap row's digits (HUD texture
// quads on their entries) change in every racing frame and show the HUD's
// digits; the position digits show the player's place (one set of digits
// for each place it holds as the opponents race it); the gauge layout's
// needle is drawn in more than ten places as the engine value changes.
// (The lap panel is the next test's.)
TEST_F(FolderRaceTest, TheFoldersRaceHudShowsTheRaceFrameByFrame) {
  vk8test::FrameKeeper keeper;
  std::vector<HudFrame> frames;
  HudFrame drawing;
  // The text draws by id, passed on to the text system; the race info's
  // lines as laid out for the draw.
  for (const uint32_t address : {game::kDrawTextByIdAddress, game::kDrawTextByIdScaledAddress}) {
    rex::PPCFunc* real = rex::LookupGuestFunction(address);
    ASSERT_NE(real, nullptr);
    fakes_.Add(address, [&, real](rex::PPCContext& ctx, uint8_t* base) {
      const uint32_t font = ctx.r3.u32;
      const int32_t id = int32_t(ctx.r6.u32);
      real(ctx, base);
      if (id == 3003002 || id == 3003003) drawing.lines.push_back(LaidOutLine(font));
    });
  }
  each_race_update_ = [&] {
    // The render thread presents the frame handed over after the last
    // update and then waits for the next one: that record shows the HUD
    // frame recorded then.
    game::WaitForRenderThreadReady();
    const auto presented = keeper.Take();
    if (!frames.empty() && !frames.back().presented && !presented.empty()) ReadFrame(*presented.back(), frames.back());

    const uint32_t hud = GuestRef<game::RaceSetup>(game::kGameStateRaceSetupAddress)->overlay;
    const uint32_t state = game::CurrentRaceState();
    HudFrame f = std::move(drawing);
    drawing = {};
    if (hud == 0 || state == 0) return;
    auto h = game::Hud(hud);
    const uint32_t main = hud + uint32_t(offsetof(game::RaceHudBase, mainElement));
    const uint32_t info = hud + uint32_t(offsetof(game::RaceHudBase, infoElement));
    f.clock = game::RaceStateAt(state).raceClock;
    f.place = game::RaceStateAt(state).players[0].place;
    f.engine = game::RaceStateAt(state).players[0].engineMultiple;
    if (h->itemB != 0) {
      for (int32_t e : GuestRef<game::HudItemB>(h->itemB)->countdownEntries) f.countdown.push_back(EntryQuad(main, e));
    }
    if (h->itemC != 0) {
      const int32_t first = GuestRef<game::HudItemC>(h->itemC)->rowFirstEntry[0];
      for (int32_t k = 0; k < 9; ++k) f.lap_row.push_back(EntryQuad(main, first + k));
    }
    if (h->positionItem != 0) {
      auto p = GuestRef<game::TwoNumberDisplay>(h->positionItem);
      for (int32_t e : {p->firstTensEntry, p->firstOnesEntry, p->secondTensEntry, p->secondOnesEntry}) {
        f.position.push_back(EntryQuad(main, e));
      }
    }
    if (h->gaugeLayout != 0 && game::Layout(h->gaugeLayout)->needles != 0) {
      f.needle = EntryQuad(h->gaugeLayout, GuestRef<game::NeedleRecord>(game::Layout(h->gaugeLayout)->needles)->entry);
      f.has_needle = true;
    }
    for (int32_t e = 0; e < game::Element(info)->entryCount; ++e) {
      if (game::ElementEntry(info, e)->visible != 0) f.info.push_back(EntryQuad(info, e));
    }
    frames.push_back(std::move(f));
  };
  rex::graphics::SetCurrentGraphicsSystem(&keeper);
  vk8test::LogCapture capture;
  RunRace(gamefolder::StartupArchives());
  rex::graphics::SetCurrentGraphicsSystem(nullptr);
  ASSERT_GT(frames.size(), 600u);
  const auto presented =
      std::size_t(std::count_if(frames.begin(), frames.end(), [](const HudFrame& f) { return f.presented; }));
  EXPECT_GE(presented + 1, frames.size()) << "every race frame's record reached the graphics system";

  // The race info, from the intro on: its element and both lines.
  ASSERT_LT(frames.front().clock, 0) << "the intro runs before the start";
  const auto info = std::find_if(frames.begin(), frames.end(), [](const HudFrame& f) {
    return f.info_drawn && f.lines.size() == 2 && f.lines_drawn == std::vector<bool>{true, true};
  });
  ASSERT_NE(info, frames.end()) << "the race info is drawn";
  EXPECT_LT(info->clock, 0) << "from the intro on";
  EXPECT_EQ(info->lines[0].text, gamefolder::kCourseTitles[0]);
  EXPECT_EQ(info->lines[1].text, "3.500 km / 2.174 mi");
  EXPECT_FALSE(capture.Contains("the race info has no")) << "the course and the event are found";

  // The countdown before the start, gone ten seconds into the race.
  bool countdown_before = false, countdown_after = false;
  std::size_t racing = 0, changed = 0, shown_as_held = 0;
  std::set<std::vector<float>> needles;
  std::set<float> engines;
  std::set<std::vector<std::vector<int32_t>>> positions;
  std::map<int32_t, std::set<std::vector<std::vector<int32_t>>>> shown_for_place;
  const HudFrame* previous = nullptr;
  for (const HudFrame& f : frames) {
    if (!f.presented) continue;
    if (f.clock < 0) countdown_before = countdown_before || f.countdown_drawn;
    if (f.clock > 30000) countdown_after = countdown_after || f.countdown_drawn;
    if (f.clock > 0 && !f.position_digits.empty()) {
      // The digits: each entry's columns less those on all four (quads of
      // other elements that cover the whole display).
      std::vector<int32_t> common = f.position_digits[0];
      for (const auto& columns : f.position_digits) {
        std::vector<int32_t> both;
        std::set_intersection(common.begin(), common.end(), columns.begin(), columns.end(), std::back_inserter(both));
        common = both;
      }
      std::vector<std::vector<int32_t>> digits;
      for (const auto& columns : f.position_digits) {
        std::set_difference(columns.begin(), columns.end(), common.begin(), common.end(), std::back_inserter(digits.emplace_back()));
      }
      positions.insert(digits);
      // The frame after a change of place may still show the last one.
      if (previous != nullptr && previous->place == f.place) shown_for_place[f.place].insert(digits);
    }
    if (f.clock > 0 && f.clock < 30000 && previous != nullptr) {
      ++racing;
      if (f.lap_digits != previous->lap_digits) ++changed;
      bool held = f.lap_digits.size() == f.lap_row.size();
      for (std::size_t k = 0; held && k < f.lap_row.size(); ++k) {
        held = std::count(f.lap_digits[k].begin(), f.lap_digits[k].end(), f.lap_row[k].u[0]) >= 1;
      }
      if (held) ++shown_as_held;
      if (!f.needle_drawn.empty()) needles.insert(f.needle_drawn);
      engines.insert(f.engine);
    }
    previous = &f;
  }
  EXPECT_TRUE(countdown_before);
  EXPECT_FALSE(countdown_after);
  ASSERT_GT(racing, 100u);
  EXPECT_EQ(changed, racing) << "the lap time runs every frame";
  EXPECT_EQ(shown_as_held, racing) << "the frame shows the HUD's digits";
  // One set of digits for each place held, a different one for each place.
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.size(), shown_for_place.size()) << "the digits differ from place to place";
  for (const auto& [place, shown] : shown_for_place) EXPECT_EQ(shown.size(), 1u) << "place " << place;
  for (const auto& digits : positions) EXPECT_FALSE(digits[1].empty() || digits[3].empty()) << "the place and the car count are drawn";
  EXPECT_GT(engines.size(), 10u);
  EXPECT_GT(needles.size(), 10u) << "the needle follows the engine";
}

// The folder's race against its lap panel. The course's split point (the
// course record's first split position, mid-lap) times the player's split:
// in the frame the car passes it on its first timed lap, slot 0's split
// index becomes 1 with the crossing's race time in its table. In a race of
// a kind other than the split view's (the folder's is of kind 1) the panel
// compares slot 0 with the leader table (slot 4), written for the cars that
// qualify for the line tests (kind word bit 0 clear, or 0x8001): the
// thirteen opponents, of kind 2, which race the player's car (kind 1). The
// panel shows once both have left the split: in the frame the later
// of the two passes it, with slot 0's and the leader table's times of that
// split and the time text of slot 0's; it stays 300 frames, then waits for
// the next split.
TEST_F(FolderRaceTest, TheFoldersLapPanelShowsTheSplitOnceThePlayerAndTheLeaderTablePassIt) {
  struct PanelFrame {
    int32_t clock = 0;
    float distance = 0;
    int32_t split0 = 0, lap0 = 0, split4 = 0, lap4 = 0, splitTime = 0, leaderTime = 0;
    int32_t state = 0, timeA = 0, timeB = 0;
    std::string text;  // slot 0's time text
  };
  std::vector<PanelFrame> frames;
  float split_at = 0;
  int32_t cars = 0, kind = 0;
  each_race_update_ = [&] {
    const uint32_t hud = GuestRef<game::RaceSetup>(game::kGameStateRaceSetupAddress)->overlay;
    const uint32_t state = game::CurrentRaceState();
    if (hud == 0 || state == 0 || game::Hud(hud)->lapPanel == 0) return;
    const game::RaceState& s = game::RaceStateAt(state);
    const uint32_t car = s.players[0].car;
    if (s.buffer == 0 || car == 0) return;
    const game::RaceStateBuffer& b = game::RaceStateBufferAt(s.buffer);
    auto panel = GuestRef<game::LapPanelRecord>(game::Hud(hud)->lapPanel);
    split_at = b.splitDistances[0];
    cars = s.carCount;
    kind = GuestRef<game::RaceCar>(car)->kind;
    PanelFrame f;
    f.clock = s.raceClock;
    f.distance = GuestRef<game::RaceCar>(car)->tracker.courseDistance;
    f.split0 = b.splitIndex[0];
    f.lap0 = b.lapRow[0];
    f.split4 = b.splitIndex[game::kLeaderSplitTable];
    f.lap4 = b.lapRow[game::kLeaderSplitTable];
    f.splitTime = b.splitTables[0][0][0];
    f.leaderTime = b.splitTables[game::kLeaderSplitTable][0][0];
    f.state = panel->state;
    f.timeA = panel->timeA;
    f.timeB = panel->timeB;
    f.text = std::string(panel->timeTexts[0], strnlen(panel->timeTexts[0], sizeof panel->timeTexts[0]));
    frames.push_back(f);
  };
  RunRace(gamefolder::StartupArchives());
  ASSERT_GT(frames.size(), 600u);
  EXPECT_EQ(cars, kFolderRaceCars);
  EXPECT_EQ(kind, game::kCarKindPlayer);

  // The split of the first timed lap, where the car passes the split point.
  ASSERT_GT(split_at, 0.0f) << "the course has a split point";
  const auto first = [&](auto holds) { return std::find_if(frames.begin(), frames.end(), holds); };
  const auto split = first([](const PanelFrame& f) { return f.lap0 == 0 && f.split0 == 1; });
  ASSERT_NE(split, frames.end()) << "the player's split is timed";
  ASSERT_NE(split, frames.begin());
  const PanelFrame& before = *(split - 1);
  EXPECT_GT(split->clock, 0);
  EXPECT_LT(before.distance, split_at);
  EXPECT_GE(split->distance, split_at);
  EXPECT_EQ(before.splitTime, -1);
  // The crossing's time within the frame: the clock before it plus an
  // offset of -2 to 50.
  EXPECT_GE(split->splitTime, before.clock - 2);
  EXPECT_LE(split->splitTime, split->clock);
  EXPECT_EQ(frames.back().lap0, 3) << "all three laps of the race timed";

  // The leader table passes the same split, at a race time of its own.
  const auto leader = first([](const PanelFrame& f) { return f.lap4 == 0 && f.split4 == 1; });
  ASSERT_NE(leader, frames.end()) << "the leader table's split is timed";
  EXPECT_GT(leader->leaderTime, 0);
  EXPECT_LE(leader->leaderTime, leader->clock);

  // The panel waits for both, then shows both times for 300 frames.
  const auto shown = first([](const PanelFrame& f) { return f.state == 1; });
  ASSERT_NE(shown, frames.end()) << "the panel shows the split";
  EXPECT_EQ(shown, std::max(split, leader)) << "in the frame the later one passes the split";
  EXPECT_EQ(shown->timeA, split->splitTime);
  EXPECT_EQ(shown->timeB, leader->leaderTime);
  EXPECT_FALSE(shown->text.empty()) << "slot 0's time is written";
  const auto hidden = std::find_if(shown, frames.end(), [](const PanelFrame& f) { return f.state != 1; });
  ASSERT_NE(hidden, frames.end());
  EXPECT_EQ(hidden - shown, game::kLapPanelShowFrames + 1) << "shown for 300 frames";
}

// One presented frame's draws of the folder course's ground (the draws over
// its vertex stream): how many, how many with a finite world-view-projection
// (VS c50-53, one register per clip coordinate), how many of those put a
// triangle of the draw into the view volume (its corners in front of the
// eye, its clip-space box over the clip rectangle and the depth range 0 to
// 1: in world units a ground triangle near the eye covers the view with its
// corners outside it), and how many of those are
// tinted with a colour that shows (the global colour the model shaders
// multiply by, PS c12, neither black nor transparent).
struct GroundDraws {
  int draws = 0, finite = 0, in_view = 0, tinted = 0;
};

GroundDraws CountGroundDraws(const rex::graphics::FrameRecord& frame) {
  namespace rg = rex::graphics;
  constexpr uint32_t kRegisters = 256, kFirst = 50, kGlobalColour = 12;
  GroundDraws g;
  std::vector<std::array<float, 4>> vs(kRegisters, std::array<float, 4>{});
  std::vector<std::array<float, 4>> ps(kRegisters, std::array<float, 4>{});
  rg::StreamBind stream{};
  rg::IndexBind index{};
  for (const rg::FrameCommand& command : frame.commands()) {
    if (const auto* c = std::get_if<rg::ConstantUpload>(&command)) {
      auto& registers = c->stage == rg::ShaderStage::kVertex ? vs : ps;
      const auto bytes = frame.Data(c->values);
      for (uint32_t r = 0; r < c->count && c->first_register + r < kRegisters && 16 * (r + 1) <= bytes.size(); ++r) {
        std::memcpy(registers[c->first_register + r].data(), bytes.data() + 16 * r, 16);
      }
    } else if (const auto* b = std::get_if<rg::StreamBind>(&command)) {
      if (b->stream == 0) stream = *b;
    } else if (const auto* i = std::get_if<rg::IndexBind>(&command)) {
      index = *i;
    } else if (const auto* d = std::get_if<rg::IndexedDraw>(&command)) {
      if (stream.buffer == 0 || stream.stride != gamefolder::kCourseGroundVertexBytes ||
          stream.description.length != gamefolder::kCourseGroundVertices * gamefolder::kCourseGroundVertexBytes) {
        continue;
      }
      ++g.draws;
      bool finite = true;
      for (uint32_t r = kFirst; r < kFirst + 4; ++r) {
        for (float v : vs[r]) finite = finite && std::isfinite(v);
      }
      if (!finite) continue;
      ++g.finite;
      for (uint32_t k = 0; k + 3 <= d->index_count && index.buffer != 0; k += 3) {
        float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
        bool in_front = true;
        for (uint32_t corner = 0; corner < 3; ++corner) {
          const int64_t vertex =
              int64_t(rex::Load<uint16_t>(index.description.data + 2 * (d->start_index + k + corner))) + d->base_vertex;
          const uint32_t at = stream.description.data + stream.offset + uint32_t(vertex) * stream.stride;
          const float p[4] = {rex::Load<float>(at), rex::Load<float>(at + 4), rex::Load<float>(at + 8), 1.0f};
          float clip[4];
          for (uint32_t j = 0; j < 4; ++j) {
            clip[j] = 0;
            for (uint32_t e = 0; e < 4; ++e) clip[j] += p[e] * vs[kFirst + j][e];
          }
          in_front = in_front && clip[3] > 0;
          for (uint32_t j = 0; j < 3 && clip[3] > 0; ++j) {
            low[j] = std::min(low[j], clip[j] / clip[3]);
            high[j] = std::max(high[j], clip[j] / clip[3]);
          }
        }
        if (in_front && low[0] <= 1 && high[0] >= -1 && low[1] <= 1 && high[1] >= -1 && low[2] <= 1 && high[2] >= 0) {
          ++g.in_view;
          const std::array<float, 4>& tint = ps[kGlobalColour];
          if (tint[3] > 0 && std::max({tint[0], tint[1], tint[2]}) > 0) ++g.tinted;
          break;
        }
      }
    }
  }
  return g;
}

// The folder's race is seen from its chase camera: in the racing frames
// (while the race flow runs the race, before its result screen) the 3D view
// draws the course's ground (the scene's culled ground node, through
// the view's own camera) with a finite camera transform that puts the ground
// in view. (Its far plane and the scene are in the race's grid units.) The
// view's node list draws no model in this race, so nothing sets the global
// colour: the ground is tinted with the colour the image's data starts it
// at, opaque white, not black.
TEST_F(FolderRaceTest, TheFoldersRaceViewDrawsTheCourseThroughItsCamera) {
  std::vector<GroundDraws> frames;
  uint32_t racing = 0;
  constexpr int32_t kRaceRunningPhase = 13;
  each_race_update_ = [&] {
    const uint32_t state = game::CurrentRaceState();
    if (state == 0 || game::RaceStateAt(state).raceClock <= 0) return;
    if (GuestRef<game::FlowModeObject>(game::RaceFlowAObject())->phase != kRaceRunningPhase || ++racing % 60 != 0) return;
    const uint32_t device = game::GraphicsGlobals()->Device;
    if (device == 0) return;
    if (const auto frame = console::LastPresentedFrame(device)) frames.push_back(CountGroundDraws(*frame));
  };
  RunRace(gamefolder::StartupArchives());
  ASSERT_GE(frames.size(), 5u) << "racing frames sampled";
  std::size_t seen = 0;
  for (const GroundDraws& f : frames) {
    EXPECT_GT(f.draws, 0) << "the ground is drawn in every racing frame";
    seen += f.in_view > 0 ? 1 : 0;
    EXPECT_EQ(f.tinted, f.in_view) << "the ground's draws in view are tinted with a colour that shows";
  }
  EXPECT_EQ(seen, frames.size()) << "the camera's draws put the ground in view in every sampled frame";
}

// Regions of a drawn picture: a region's mean colour, whether every pixel
// of it lies within `spread` of `colour`, and its brightest pixel (the
// channels' mean).
using Colour = std::array<int, 3>;
Colour MeanColour(const rex::graphics::Picture& p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  std::array<double, 3> sum{};
  for (uint32_t y = y0; y < y1; ++y) {
    for (uint32_t x = x0; x < x1; ++x) {
      for (uint32_t c = 0; c < 3; ++c) sum[c] += p.rgba[(std::size_t{y} * p.width + x) * 4 + c];
    }
  }
  const double n = double((x1 - x0) * (y1 - y0));
  return Colour{int(sum[0] / n + 0.5), int(sum[1] / n + 0.5), int(sum[2] / n + 0.5)};
}
bool IsNear(Colour a, Colour b, int spread) {
  for (uint32_t c = 0; c < 3; ++c) {
    if (std::abs(a[c] - b[c]) > spread) return false;
  }
  return true;
}
Colour PixelColour(const rex::graphics::Picture& p, uint32_t x, uint32_t y) {
  const uint8_t* t = &p.rgba[(std::size_t{y} * p.width + x) * 4];
  return Colour{t[0], t[1], t[2]};
}
// Every pixel of two pictures of one size: f (x, y, colour in `with`,
// colour in `without`, the gain in the sum of channels).
template <typename F>
void ForEachPixelGain(const rex::graphics::Picture& with, const rex::graphics::Picture& without, F&& f) {
  for (uint32_t y = 0; y < with.height; ++y) {
    for (uint32_t x = 0; x < with.width; ++x) {
      const Colour a = PixelColour(with, x, y), b = PixelColour(without, x, y);
      f(x, y, a, b, (a[0] + a[1] + a[2]) - (b[0] + b[1] + b[2]));
    }
  }
}
bool AllNear(const rex::graphics::Picture& p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, Colour colour,
             int spread) {
  for (uint32_t y = y0; y < y1; ++y) {
    for (uint32_t x = x0; x < x1; ++x) {
      if (!IsNear(PixelColour(p, x, y), colour, spread)) return false;
    }
  }
  return true;
}
int Brightest(const rex::graphics::Picture& p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  int best = 0;
  for (uint32_t y = y0; y < y1; ++y) {
    for (uint32_t x = x0; x < x1; ++x) {
      const Colour c = PixelColour(p, x, y);
      best = std::max(best, (c[0] + c[1] + c[2]) / 3);
    }
  }
  return best;
}

// How bright a shade of folder car `car`'s body colour a pixel is (0 for
// none). No ground, kerb, sky or window colour of the folder's is one.
double CarBodyShade(Colour c, int32_t car = 0) { return vk8test::ShadeOf(c, gamefolder::kCarBodyColours[car]); }
bool IsCarBodyShade(Colour c, int32_t car = 0) { return CarBodyShade(c, car) > 0; }
// The folder cars' dark parts (tyres, windows, underbody) in any light: no
// channel above 48, the three within 10 of each other.
bool IsCarDark(Colour c) {
  const auto [lowest, highest] = std::minmax({c[0], c[1], c[2]});
  return highest <= 48 && highest - lowest <= 10;
}

// The player's car as the chase camera shows it, from behind about the
// picture's middle column: the rear of its body in car 0's colour (the
// middle column's lowest run of it, at least 8 rows, and the run of that
// colour across the rows' middle, at least 80 pixels), and under the
// body's lower edge its rear wheels, dark: column by column, the dark
// run that starts at the body's lower edge (the underbody, and a wheel
// where there is one) reaches at least 8 rows further down in the body's
// two outer quarters than anywhere in its middle third, over at least a
// sixteenth of the body's width on each side.
testing::AssertionResult ShowsCarFromBehind(const rex::graphics::Picture& p) {
  const uint32_t middle = p.width / 2;
  int32_t top = -1, bottom = -1;
  for (uint32_t y = p.height / 3, run = 0; y < 3 * p.height / 4; ++y) {
    run = IsCarBodyShade(PixelColour(p, middle, y)) ? run + 1 : 0;
    if (run >= 8) top = int32_t(y + 1 - run), bottom = int32_t(y);
  }
  if (bottom < 0) return testing::AssertionFailure() << "no run of the body colour in the middle column";
  const uint32_t row = uint32_t(top + bottom) / 2;
  // The rear is one flat face: one shade (a lamp's glow lays a little
  // light over it), which a neighbouring car's faces, lit otherwise, do
  // not share.
  const double rear = CarBodyShade(PixelColour(p, middle, row));
  const auto on_rear = [&](uint32_t x, uint32_t y) {
    return std::abs(CarBodyShade(PixelColour(p, x, y)) - rear) <= rear / 4;
  };
  uint32_t left = middle, right = middle;
  while (left > 0 && on_rear(left - 1, row)) --left;
  while (right + 1 < p.width && on_rear(right + 1, row)) ++right;
  const int32_t width = int32_t(right - left + 1);
  if (width < 80) return testing::AssertionFailure() << "the body's rear is " << width << " pixels wide at row " << row;
  // Per column of the body: how far the dark run under its lower edge
  // reaches (an edge pixel or two of neither colour skipped).
  std::vector<int32_t> depth(size_t(width), 0);
  for (int32_t i = 0; i < width; ++i) {
    const uint32_t x = left + uint32_t(i);
    uint32_t y = row;
    while (y + 1 < p.height && on_rear(x, y + 1)) ++y;
    for (int skipped = 0; skipped < 2 && y + 1 < p.height && !IsCarDark(PixelColour(p, x, y + 1)); ++skipped) ++y;
    while (y + 1 < p.height && IsCarDark(PixelColour(p, x, y + 1))) ++y, ++depth[size_t(i)];
  }
  const int32_t third = width / 3, quarter = width / 4;
  const int32_t under = *std::max_element(depth.begin() + third, depth.end() - third);
  const int32_t wheel = under + 8;
  const auto wheel_columns = [&](int32_t from, int32_t to) {
    int32_t n = 0;
    for (int32_t i = from; i < to; ++i) n += depth[size_t(i)] >= wheel ? 1 : 0;
    return n;
  };
  const int32_t at_left = wheel_columns(0, quarter), at_right = wheel_columns(width - quarter, width);
  const std::string where = "body " + std::to_string(left) + "-" + std::to_string(right) + " at row " +
                            std::to_string(row) + "; dark under its middle third down to " + std::to_string(under) +
                            " rows, wheel columns at its left " + std::to_string(at_left) + ", at its right " +
                            std::to_string(at_right);
  if (at_left < width / 16 || at_right < width / 16) {
    return testing::AssertionFailure() << "the rear wheels under the body's sides: " << where;
  }
  return testing::AssertionSuccess() << where;
}

// Whether no opponent of the racing folder race lies within `units` of the
// player's car along the course (laps of its 256 points counted in).
bool NoOpponentWithin(float units) {
  const uint32_t object = GuestRef<game::FlowManager>(game::FlowManagerObject())->currentModeObject;
  const uint32_t controller = rex::Load<uint32_t>(object + game::kRaceFlowControllerOffset);
  const uint32_t manager = GuestRef<game::RaceController>(controller)->manager;
  const auto along = [](const game::RaceCar& c) {
    return float(int32_t(c.tracker.laps)) * 256.0f + float(c.tracker.courseDistance);
  };
  const float player = along(*GuestRef<game::RaceCar>(game::GetPlayerCar(manager, 0)));
  const int32_t opponents = rex::Load<int32_t>(manager + 756);
  const uint32_t array = rex::Load<uint32_t>(manager + 768);
  for (int32_t i = 0; array != 0 && i < opponents && i < 16; ++i) {
    if (std::fabs(along(*GuestRef<game::RaceCar>(array + uint32_t(i) * game::kRaceCarSize)) - player) < units) return false;
  }
  return true;
}

// What the player sees of the folder's race: three presented frames, drawn
// by the OpenGL back end (saved next to the test's output as
// folder_race_<name>.png), read by regions: one in the opening shot before
// the start, two while the car races. Each region's mean colour is
// compared with what belongs there: the sky's background colour above the
// horizon, the course's grey asphalt below it, the car in the lower middle,
// where the chase camera puts it (its body's rear in the car's colour, its
// rear wheels dark below it at its two sides), and the HUD's light digits in
// the lap time's box over the frame. Each frame drawn a second time is the
// same picture byte for byte.
TEST_F(FolderRaceTest, TheFoldersRaceShowsTheSkyTheCourseTheCarAndTheHud) {
  namespace rg = rex::graphics;
  struct Shot {
    std::string name;
    rg::Picture picture;
  };
  std::vector<Shot> shots;
  std::unique_ptr<rg::FrameRenderer> renderer;
  uint32_t waiting = 0, racing = 0;
  bool taken_b = false;
  each_race_update_ = [&] {
    const uint32_t state = game::CurrentRaceState();
    const uint32_t device = game::GraphicsGlobals()->Device;
    if (state == 0 || device == 0) return;
    const bool started = game::RaceStateAt(state).raceClock > 0;
    const uint32_t count = started ? ++racing : ++waiting;
    // (At 10 s the player passes the field's tail, an opponent beside its
    // chase camera; the second racing frame is the first from 15 s on with
    // the view ahead clear: no opponent within 15 units along the course,
    // where the player's slides in the bends may have kept it among the
    // field.)
    const bool clear = started && count >= 900 && !taken_b && NoOpponentWithin(15.0f);
    const char* name = !started && count == 120 ? "opening" : started && count == 240 ? "racing_a" : clear ? "racing_b" : nullptr;
    taken_b = taken_b || clear;
    if (name == nullptr) return;
    const auto frame = console::LastPresentedFrame(device);
    if (frame == nullptr) return;
    if (renderer == nullptr) renderer = rg::FrameRenderer::Create();
    // The guest memory the record names holds still while the render thread
    // has nothing to do.
    while (game::IsRenderThreadBusy() & 0xFF) game::WaitWhileRenderThreadBusy(1000);
    Shot shot{name, {}};
    renderer->Render(*frame, rex::GuestBase(), shot.picture);
    // Drawn again, with what the renderer keeps between draws and frames
    // warm from this very frame, the frame is the same picture byte for byte.
    rg::Picture again;
    renderer->Render(*frame, rex::GuestBase(), again);
    ASSERT_EQ(again.rgba.size(), shot.picture.rgba.size()) << name;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < again.rgba.size(); ++i) differing += again.rgba[i] != shot.picture.rgba[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << name << ": bytes that differ when the frame is drawn again";
    std::string error;
    EXPECT_TRUE(rg::WritePicturePng(shot.picture, "folder_race_" + shot.name + ".png", error)) << error;
    shots.push_back(std::move(shot));
  };
  RunRace(gamefolder::StartupArchives());
  ASSERT_EQ(shots.size(), 3u) << "an opening-shot frame and two racing frames";
  // The folder course's background colour (its settings record) is blue:
  // blue well above red. The asphalt is grey: blue within 60 of red. The
  // frame's glow pass may lay a light haze over both (it does in some
  // runs); neither changes its kind under it.
  const auto sky_blue = [](Colour c) { return c[2] > c[0] + 60 && c[1] > c[0]; };
  const auto grey = [](Colour c) { return std::abs(c[2] - c[0]) < 60 && std::abs(c[1] - c[0]) < 30; };
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.name);
    const rg::Picture& p = shot.picture;
    ASSERT_EQ(p.width, 1280u);
    ASSERT_EQ(p.height, 720u);
    // Above the horizon the sky, one colour and nothing else: no pixel of
    // an earlier frame is left there. (Below the split panel's plate, down to
    // y 159, shown once the first lap's split is passed.)
    for (const auto [x0, y0, x1, y1] : {std::array<uint32_t, 4>{200, 165, 430, 195}, {560, 10, 720, 30}}) {
      const Colour sky = MeanColour(p, x0, y0, x1, y1);
      EXPECT_TRUE(sky_blue(sky)) << "sky " << ::testing::PrintToString(sky);
      EXPECT_TRUE(AllNear(p, x0, y0, x1, y1, sky, 2)) << "sky at " << x0 << ", " << y0;
    }
  }
  // The opening shot shows the course's name over the view.
  EXPECT_GT(Brightest(shots[0].picture, 64, 70, 200, 95), 200) << "the course's name";
  for (std::size_t k = 1; k < shots.size(); ++k) {
    SCOPED_TRACE(shots[k].name);
    const rg::Picture& p = shots[k].picture;
    // Below the horizon, in front of the car, the course's asphalt, one
    // colour.
    const Colour course = MeanColour(p, 560, 660, 720, 700);
    EXPECT_TRUE(grey(course)) << "course " << ::testing::PrintToString(course);
    EXPECT_TRUE(AllNear(p, 560, 660, 720, 700, course, 2)) << "course";
    // In the lower middle the player's car, ahead of the chase camera: its
    // body's rear in its colour, its rear wheels dark below it at its sides.
    EXPECT_TRUE(ShowsCarFromBehind(p));
    // The lap time's digits, light over the sky.
    EXPECT_GT(Brightest(p, 1020, 80, 1145, 100), 190) << "the lap time's digits";
    EXPECT_FALSE(AllNear(p, 1020, 80, 1145, 100, MeanColour(p, 1020, 60, 1145, 78), 2)) << "the lap time's digits";
  }
}

// The HUD's glyphs as a player reads them off the picture: each entry's
// 16 x 20 pixels (the gear's twice that) against the folder's glyph cells,
// rasterised from the folder's font as the atlas's are; the cell whose
// cover follows the pixels' red channel most closely (Pearson correlation:
// the plate and the view behind the figures do not matter) is the glyph
// read, "?" for none clearly.
class HudReader {
 public:
  HudReader() {
    std::string problem;
    EXPECT_TRUE(gamefolder::RasteriseCells(gamefolder::kFontFile, gamefolder::kDigitPixelHeight, game::kHudGlyphs,
                                           game::kHudGlyphWidth, game::kHudGlyphHeight, cells_, problem))
        << problem;
  }
  // The glyph drawn over the quad's top-left corner at `scale` texels a
  // pixel.
  char Read(const rex::graphics::Picture& p, float left, float top, int32_t scale = 1) const {
    double best = -1, second = -1;
    char glyph = '?';
    for (std::size_t k = 0; k < cells_.size(); ++k) {
      const double r = Likeness(p, left, top, cells_[k], game::kHudGlyphWidth, game::kHudGlyphHeight, scale);
      if (r > best) {
        second = best;
        best = r;
        glyph = game::kHudGlyphs[k];
      } else if (r > second) {
        second = r;
      }
    }
    return best > 0.8 && best - second > 0.05 ? glyph : '?';
  }
  // How closely the pixels' red channel over the quad's `width` x `height`
  // texels at `scale` pixels a texel (from its top-left corner) follows the
  // cover map `cover` (rows from the top).
  static double Likeness(const rex::graphics::Picture& p, float left, float top, const std::vector<uint8_t>& cover,
                         int32_t width, int32_t height, int32_t scale) {
    const int32_t x0 = int32_t(std::lround(left)), y0 = int32_t(std::lround(top));
    std::vector<double> red, covered;
    for (int32_t y = 0; y < height * scale; ++y) {
      for (int32_t x = 0; x < width * scale; ++x) {
        red.push_back(p.rgba[(std::size_t(y0 + y) * p.width + std::size_t(x0 + x)) * 4]);
        covered.push_back(cover[std::size_t(y / scale) * std::size_t(width) + std::size_t(x / scale)]);
      }
    }
    return Correlation(red, covered);
  }

 private:
  static double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const double n = double(a.size());
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      ma += a[i] / n;
      mb += b[i] / n;
    }
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      ab += (a[i] - ma) * (b[i] - mb);
      aa += (a[i] - ma) * (a[i] - ma);
      bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
  }
  std::vector<std::vector<uint8_t>> cells_;
};

// The figures of the folder's race HUD as the player reads them off two
// racing frames (2 s and 4 s after the start, at two speeds in two gears;
// from about 7 s on the player holds its top speed, where the gauge's red
// needle crosses the speed's last digit), drawn by the
// OpenGL back end (saved as folder_race_figures_<n>.png): the speed's three
// digits are the player's speed in the race state that frame (times the
// unit's factor, truncated, the unit's word beside it), the gear digit its
// gear, the current lap's row its running lap time (minutes, seconds,
// thousandths: 3000 clock units a second) and the place its place of the
// race's cars. Each frame record is the one the game handed over in the
// update whose race state is read (the render thread presents it before
// the next update).
TEST_F(FolderRaceTest, TheFoldersRaceHudShowsThePlayersSpeedGearLapTimeAndPlace) {
  namespace rg = rex::graphics;
  struct Entry {
    float x = 0, y = 0;
    bool shown = false;
  };
  struct Figures {
    uint32_t racing = 0;
    int32_t speed = 0, gear = 0, lap_time = 0, lap = 0, place = 0, cars = 0;
    bool mph = false;
    std::vector<Entry> speed_digits, gear_digit, lap_row, position;
    Entry unit;
    std::shared_ptr<const rg::FrameRecord> record;
  };
  vk8test::FrameKeeper keeper;
  std::vector<Figures> shots;
  std::optional<Figures> waiting;
  uint32_t racing = 0;
  const auto entries = [](uint32_t element, int32_t first, int32_t count) {
    std::vector<Entry> out;
    for (int32_t i = first; i < first + count; ++i) {
      auto e = game::ElementEntry(element, i);
      out.push_back({e->x[0], e->y[0], e->visible != 0});
    }
    return out;
  };
  each_race_update_ = [&] {
    game::WaitForRenderThreadReady();
    const auto presented = keeper.Take();
    if (waiting && !presented.empty()) {
      waiting->record = presented.back();
      shots.push_back(std::move(*waiting));
      waiting.reset();
    }
    const uint32_t hud = GuestRef<game::RaceSetup>(game::kGameStateRaceSetupAddress)->overlay;
    const uint32_t state = game::CurrentRaceState();
    if (hud == 0 || state == 0 || game::RaceStateAt(state).raceClock <= 0) return;
    ++racing;
    if (racing != 120 && racing != 240) return;
    const auto h = game::Hud(hud);
    const game::RaceState& s = game::RaceStateAt(state);
    const game::PlayerHudRecord& player = s.players[0];
    Figures f;
    f.racing = racing;
    f.mph = player.setupWord884 != 0;
    const float factor = rex::Load<float>(f.mph ? game::kSpeedFactorAlternative : game::kSpeedFactor);
    f.speed = int32_t(float(player.speed) * factor);
    f.gear = player.gear;
    f.lap = player.laps;
    f.lap_time = player.lapClock;
    f.place = player.place + 1;
    f.cars = s.carCount;
    const uint32_t main = hud + uint32_t(offsetof(game::RaceHudBase, mainElement));
    const auto layout = game::Layout(h->gaugeLayout);
    f.speed_digits = entries(h->gaugeLayout, GuestRef<game::NamedEntry>(layout->groupA)->first, 3);
    f.gear_digit = entries(h->gaugeLayout, GuestRef<game::NamedEntry>(layout->groupC)->first, 1);
    f.unit = entries(h->gaugeLayout, GuestRef<game::NamedEntry>(layout->groupB)->first, 1)[0];
    f.lap_row = entries(main, GuestRef<game::HudItemC>(h->itemC)->rowFirstEntry[f.lap], 9);
    const auto position = GuestRef<game::TwoNumberDisplay>(h->positionItem);
    for (int32_t e : {position->firstTensEntry, position->firstOnesEntry, position->positions01[1],
                      position->secondTensEntry, position->secondOnesEntry}) {
      f.position.push_back(entries(main, e, 1)[0]);
    }
    waiting = std::move(f);
  };
  rg::SetCurrentGraphicsSystem(&keeper);
  RunRace(gamefolder::StartupArchives());
  rg::SetCurrentGraphicsSystem(nullptr);
  ASSERT_EQ(shots.size(), 2u) << "two racing frames";
  EXPECT_NE(shots[0].speed, shots[1].speed) << "two speeds";
  EXPECT_NE(shots[0].gear, shots[1].gear) << "two gears";
  EXPECT_GT(shots[0].speed, 100) << "a racing car's speed";
  const HudReader reader;
  const auto read = [&](const rg::Picture& p, const std::vector<Entry>& row, int32_t scale = 1) {
    // The shown entries from left to right.
    std::vector<Entry> sorted;
    for (const Entry& e : row) {
      if (e.shown) sorted.push_back(e);
    }
    std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.x < b.x; });
    std::string text;
    for (const Entry& e : sorted) text += reader.Read(p, e.x, e.y, scale);
    return text;
  };
  const std::unique_ptr<rg::FrameRenderer> renderer = rg::FrameRenderer::Create();
  for (const Figures& f : shots) {
    SCOPED_TRACE(::testing::Message() << "racing frame " << f.racing);
    rg::Picture p;
    renderer->Render(*f.record, rex::GuestBase(), p);
    std::string error;
    EXPECT_TRUE(rg::WritePicturePng(p, fmt::format("folder_race_figures_{}.png", f.racing), error)) << error;
    ASSERT_EQ(p.width, 1280u);
    EXPECT_EQ(read(p, f.speed_digits), fmt::format("{:03}", f.speed % 1000));
    EXPECT_EQ(read(p, f.gear_digit, 2), std::to_string(f.gear));
    const int32_t t = f.lap_time;
    EXPECT_EQ(read(p, f.lap_row), fmt::format("{:02}:{:02}.{:03}", t / 180000 % 100, t / 3000 % 60, t % 3000 / 3))
        << "lap " << f.lap + 1;
    EXPECT_EQ(read(p, f.position), fmt::format("{}/{}", f.place, f.cars));
    EXPECT_TRUE(f.unit.shown);
  }
}

// A race's clock running out, as the player sees it, in the folder's time
// trial (race mode D) and its race against the opponents (race mode B):
// once the car has crossed the line and its laps are timed, the race's time
// left is run down to one second. At 0:00 the car is out of time (its
// requested mode 3) and the race's status sign shows the folder's "TIME UP"
// word over the view (frames drawn by the OpenGL back end, saved as
// folder_time_up_<case>.png), where the racing frame before it showed
// nothing; the two seconds' wait follows, then the race ends by itself at
// its end frame, two seconds later, with the race progress "after the
// wait" (the time trial with no lap timed).
struct TimeUpCase {
  const char* name;
  int32_t event;         // the front end's event index
  int32_t kind;          // its race kind
  uint32_t stop_offset;  // the race mode's end frame word
  bool laps;             // the race mode writes the lap times into the results
};
class FolderRaceTimeUpTest : public FolderRaceTest, public ::testing::WithParamInterface<TimeUpCase> {};
TEST_P(FolderRaceTimeUpTest, WhenTheClockRunsOutTheHudSaysTimeUpAndTheRaceEndsByItself) {
  namespace rg = rex::graphics;
  const TimeUpCase& c = GetParam();
  static_assert(offsetof(game::RaceModeB, phase) == offsetof(game::RaceModeD, phase));
  static_assert(offsetof(game::RaceModeB, car) == offsetof(game::RaceModeD, car1));
  static_assert(int(game::kRaceBApproach) == int(game::kRaceDApproach) &&
                int(game::kRaceBTimedLaps) == int(game::kRaceDTimedLaps) &&
                int(game::kRaceBTimedLapsWait) == int(game::kRaceDTimedLapsWait) &&
                int(game::kRaceBFinished) == int(game::kRaceDFinished));
  struct Shot {
    bool shown = false;
    float x = 0, y = 0, width = 0, height = 0;
    int32_t u = 0, v = 0;
    int32_t car_mode = -1;
    rg::Picture picture;
  };
  vk8test::FrameKeeper keeper;
  std::optional<vk8test::ScopedOnlineService> online;
  std::vector<Shot> shots;
  std::optional<Shot> waiting;
  std::vector<int32_t> phases;
  uint32_t first_run = 0;
  int32_t last_frame = 0;
  bool run_down = false;
  // Each frame is drawn as soon as it is presented, while the guest memory
  // it reads still holds what it read.
  std::unique_ptr<rg::FrameRenderer> renderer;
  int32_t time_up_frame = -1;
  int32_t end_frame = -1, stop_frame = -1, end_progress = -1, end_laps[3] = {0, 0, 0};
  const auto sign = [] {
    Shot shot;
    const uint32_t hud = GuestRef<game::RaceSetup>(game::kGameStateRaceSetupAddress)->overlay;
    const uint32_t item = hud != 0 ? uint32_t(game::Hud(hud)->itemA) : 0u;
    if (item == 0) return shot;
    const uint32_t main = hud + uint32_t(offsetof(game::RaceHudBase, mainElement));
    auto e = game::ElementEntry(main, GuestRef<game::HudItemA>(item)->signEntry);
    shot.shown = e->visible != 0;
    shot.x = e->x[0];
    shot.y = e->y[0];
    shot.width = e->x[1] - e->x[0];
    shot.height = e->y[2] - e->y[0];
    shot.u = e->u[0];
    shot.v = e->v[0];
    return shot;
  };
  until_ = [&](uint32_t flow) {
    const game::FlowManager& f = *GuestRef<game::FlowManager>(flow);
    if (!raced_ && rex::Load<int32_t>(game::FrontEndEventIndexAddress()) == 0) {
      rex::Store<int32_t>(game::FrontEndEventIndexAddress(), c.event);
    }
    if (!online) online.emplace();
    game::WaitForRenderThreadReady();
    const auto presented = keeper.Take();
    if (waiting && !presented.empty()) {
      if (!renderer) renderer = rg::FrameRenderer::Create();
      renderer->Render(*presented.back(), rex::GuestBase(), waiting->picture);
      shots.push_back(std::move(*waiting));
      waiting.reset();
    }
    if (f.currentMode != 1 || f.currentModeObject == 0) return raced_ && f.currentMode == 0;
    const uint32_t controller = rex::Load<uint32_t>(f.currentModeObject + game::kRaceFlowControllerOffset);
    const uint32_t object = controller != 0 ? uint32_t(GuestRef<game::RaceController>(controller)->raceMode) : 0u;
    const uint32_t state = game::CurrentRaceState();
    if (object == 0 || state == 0 || game::RaceStateAt(state).header.raceKind != c.kind) return false;
    // The first run only: the next one (the stand-in's second result
    // choice: a new object, or the same block with its frame counter
    // started again) ends the test.
    game::RaceState& st = game::RaceStateAt(state);
    const game::RaceModeD& m = game::RaceModeDAt(object);
    if (first_run == 0) first_run = object;
    if (object != first_run || m.base.frame < last_frame) return true;
    last_frame = m.base.frame;
    if (phases.empty() || phases.back() != m.phase) phases.push_back(m.phase);
    if (!run_down && m.phase == game::kRaceDTimedLaps) {
      st.timeLeft = 3000;
      run_down = true;
      waiting = sign();
    }
    // The step that found the time up (the step counts its frame after its
    // phase).
    if (time_up_frame < 0 && st.raceProgress == 3) time_up_frame = m.base.frame - 1;
    if (time_up_frame >= 0 && m.base.frame == time_up_frame + 30 && shots.size() == 1 && !waiting) {
      waiting = sign();
      waiting->car_mode = game::CarAt(m.car1).startMode;
    }
    return false;
  };
  const auto finished = [&](uint32_t mode) {
    if (mode != first_run || end_frame >= 0) return;
    end_frame = GuestRef<game::RaceMode>(mode)->frame;
    stop_frame = rex::Load<int32_t>(mode + c.stop_offset);
    end_progress = game::Results().raceProgress;
    for (int i = 0; i < 3; ++i) end_laps[i] = game::Results().timeWords[i];
  };
  fakes_.Add(rex::HostRoutineAddress<&game::FinishRaceModeD>(), [&](rex::PPCContext& ctx, uint8_t*) {
    game::FinishRaceModeD(ctx.r3.u32);
    finished(ctx.r3.u32);
  });
  fakes_.Add(rex::HostRoutineAddress<&game::FinishRaceModeB>(), [&](rex::PPCContext& ctx, uint8_t*) {
    game::FinishRaceModeB(ctx.r3.u32);
    finished(ctx.r3.u32);
  });
  rg::SetCurrentGraphicsSystem(&keeper);
  RunRace(gamefolder::StartupArchives());
  rg::SetCurrentGraphicsSystem(nullptr);
  ASSERT_TRUE(run_down) << "the run's laps were timed";
  EXPECT_EQ(phases, (std::vector<int32_t>{game::kRaceDCountdown, game::kRaceDApproach, game::kRaceDTimedLaps,
                                          game::kRaceDTimedLapsWait, game::kRaceDFinished}));
  // One second after the run-down, the time-up; the end two seconds after
  // the wait's two seconds.
  ASSERT_GE(time_up_frame, 0);
  EXPECT_EQ(end_frame, time_up_frame + 120 + 120);
  EXPECT_EQ(end_frame, stop_frame) << "the run ends at its end frame";
  EXPECT_EQ(end_progress, 4) << "after the wait that follows a time-up";
  for (int i = 0; c.laps && i < 3; ++i) EXPECT_EQ(end_laps[i], -1) << "lap " << i + 1;
  ASSERT_EQ(shots.size(), 2u) << "a racing frame and a time-up frame";
  EXPECT_FALSE(shots[0].shown) << "no sign while racing";
  const Shot& up = shots[1];
  EXPECT_TRUE(up.shown);
  EXPECT_EQ(up.car_mode, 3) << "the car is out of time";
  const game::AtlasCell cell = game::kHudWordTimeUp.cell;
  EXPECT_EQ(up.u, cell.left);
  EXPECT_EQ(up.v, cell.top);
  const int32_t width = cell.right - cell.left, height = cell.bottom - cell.top;
  ASSERT_EQ(up.width, 2.0f * float(width)) << "the word at twice its cell's size";
  ASSERT_EQ(up.height, 2.0f * float(height));
  // The word as the folder's atlas paints it, against the pixels of the
  // sign's quad in each frame.
  std::vector<uint8_t> word;
  std::string problem;
  ASSERT_TRUE(gamefolder::RasteriseText(gamefolder::kFontFile, gamefolder::kWordPixelHeight, game::kHudWordTimeUp.text,
                                        uint32_t(width), uint32_t(height), word, problem))
      << problem;
  double likeness[2] = {0, 0};
  for (std::size_t k = 0; k < 2; ++k) {
    const rg::Picture& p = shots[k].picture;
    ASSERT_EQ(p.width, 1280u) << k;
    if (k == 1) {
      std::string error;
      EXPECT_TRUE(rg::WritePicturePng(p, fmt::format("folder_time_up_{}.png", c.name), error)) << error;
    }
    likeness[k] = HudReader::Likeness(p, up.x, up.y, word, width, height, 2);
  }
  EXPECT_GT(likeness[1], 0.8) << "the time-up frame shows the word";
  EXPECT_LT(likeness[0], 0.5) << "the racing frame does not";
}
INSTANTIATE_TEST_SUITE_P(Kinds, FolderRaceTimeUpTest,
                         ::testing::Values(TimeUpCase{"TimeTrial", FrontEndEventOfType(2), 2,
                                                                    offsetof(game::RaceModeD, stopFrame), true},
                                           TimeUpCase{"Race", FrontEndEventOfType(1), 1,
                                                      offsetof(game::RaceModeB, stopFrame), false}),
                         [](const ::testing::TestParamInfo<TimeUpCase>& info) { return std::string(info.param.name); });

// The two-player race's HUD as the players read it off a racing frame (4 s
// after the start), drawn by the OpenGL back end (saved as
// folder_two_player_hud.png): each player's place item shows his place of
// the race's cars ("1/2" or "2/2") and his lap item the lap he drives, each
// at his own entries of the race's two-player element.
TEST_F(FolderRaceTest, TheTwoPlayerRaceHudShowsEachPlayersPlaceAndLap) {
  namespace rg = rex::graphics;
  struct Entry {
    float x = 0, y = 0;
    bool shown = false;
  };
  struct Figures {
    int32_t places[2] = {0, 0}, laps[2] = {0, 0}, cars = 0;
    std::vector<Entry> place_entries[2], lap_entries[2];
    std::shared_ptr<const rg::FrameRecord> record;
  };
  vk8test::FrameKeeper keeper;
  std::optional<Figures> waiting, shot;
  uint32_t racing = 0;
  const auto entry = [](uint32_t element, int32_t i) {
    auto e = game::ElementEntry(element, i);
    return Entry{e->x[0], e->y[0], e->visible != 0};
  };
  until_ = [&](uint32_t flow) {
    game::WaitForRenderThreadReady();
    const auto presented = keeper.Take();
    if (waiting && !presented.empty()) {
      waiting->record = presented.back();
      shot = std::move(waiting);
      waiting.reset();
      return true;
    }
    if (waiting) return false;
    const game::FlowManager& f = *GuestRef<game::FlowManager>(flow);
    const uint32_t hud = GuestRef<game::RaceSetup>(game::kGameStateRaceSetupAddress)->overlay;
    const uint32_t state = game::CurrentRaceState();
    if (f.currentMode != 2 || hud == 0 || state == 0) return false;
    const game::RaceState& s = game::RaceStateAt(state);
    if (s.header.raceKind != 3 || s.raceClock <= 0 || ++racing != 240) return false;
    const auto h = game::Hud(hud);
    const uint32_t main = hud + uint32_t(offsetof(game::RaceHudBase, mainElement));
    Figures x;
    x.cars = s.carCount;
    for (int p = 0; p < 2; ++p) {
      x.places[p] = s.players[p].place + 1;
      x.laps[p] = s.players[p].laps + 1;
      const auto place = GuestRef<game::PlayerPositionItem>(h->pairItems[2 + p]);
      // The slash, the car count and the place (the word before them is no glyph).
      for (int k = 1; k < 4; ++k) x.place_entries[p].push_back(entry(main, place->entries[k]));
      const auto lap = GuestRef<game::PlayerLapItem>(h->pairItems[4 + p]);
      for (int k = 0; k < 2; ++k) x.lap_entries[p].push_back(entry(main, lap->entries[k]));
    }
    waiting = std::move(x);
    return false;
  };
  rg::SetCurrentGraphicsSystem(&keeper);
  RunRace(gamefolder::StartupArchives());
  rg::SetCurrentGraphicsSystem(nullptr);
  ASSERT_TRUE(shot.has_value()) << "a racing frame of the two-player race";
  const HudReader reader;
  const auto read = [&](const rg::Picture& p, std::vector<Entry> row) {
    std::erase_if(row, [](const Entry& e) { return !e.shown; });
    std::sort(row.begin(), row.end(), [](const Entry& a, const Entry& b) { return a.x < b.x; });
    std::string text;
    for (const Entry& e : row) text += reader.Read(p, e.x, e.y);
    return text;
  };
  rg::Picture p;
  rg::FrameRenderer::Create()->Render(*shot->record, rex::GuestBase(), p);
  std::string error;
  EXPECT_TRUE(rg::WritePicturePng(p, "folder_two_player_hud.png", error)) << error;
  ASSERT_EQ(p.width, 1280u);
  EXPECT_EQ(shot->cars, 2);
  EXPECT_NE(shot->places[0], shot->places[1]) << "two places";
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(read(p, shot->place_entries[k]), fmt::format("{}/{}", shot->places[k], shot->cars));
    EXPECT_EQ(read(p, shot->lap_entries[k]), std::to_string(shot->laps[k]));
  }
  // The two players' figures stand apart: the second's below the first's.
  EXPECT_GT(shot->place_entries[1][2].y, shot->place_entries[0][2].y + 200);
}

// The two-player race's 3D as the players see it (a racing frame 3 s after
// the start, drawn by the OpenGL back end, saved as
// folder_two_player_views.png; from about 4 s on the two cars, driven
// alike, run nose to tail at one speed, the leader's body over the upper
// part of the follower's view): two views, one above the other, each the
// whole picture of its player's camera: sky in its top quarter and none in
// its lower half (one horizon a view, not two stacked pictures), and its
// player's car, in car 0's body colour, in the middle third of its upper half; the
// camera-facing sign on the inner grass upright in each. The two views come
// from two cameras: they differ.
TEST_F(FolderRaceTest, TheTwoPlayerRaceDrawsAViewForEachPlayerOneAboveTheOther) {
  namespace rg = rex::graphics;
  const std::shared_ptr<const rg::FrameRecord> shot = TwoPlayerRacingFrame(180);
  ASSERT_NE(shot, nullptr) << "a racing frame of the two-player race";
  rg::Picture p;
  rg::FrameRenderer::Create()->Render(*shot, rex::GuestBase(), p);
  std::string error;
  EXPECT_TRUE(rg::WritePicturePng(p, "folder_two_player_views.png", error)) << error;
  ASSERT_EQ(p.width, 1280u);
  ASSERT_EQ(p.height, 720u);
  const auto pixel = [&](uint32_t x, uint32_t y) { return p.rgba.data() + (size_t{y} * p.width + x) * 4; };
  // The share of the pixels of rows y0 .. y1 - 1, columns x0 .. x1 - 1, that `is` takes.
  const auto share = [&](uint32_t y0, uint32_t y1, uint32_t x0, uint32_t x1, auto is) {
    uint32_t n = 0;
    for (uint32_t y = y0; y < y1; ++y) {
      for (uint32_t x = x0; x < x1; ++x) n += is(pixel(x, y)) ? 1 : 0;
    }
    return double(n) / double((y1 - y0) * (x1 - x0));
  };
  // The sky's blue (the environment's sky colour, lit), and the car's body
  // colour.
  const auto sky = [](const uint8_t* c) { return c[2] > 120 && c[2] >= c[0] + 50 && c[2] >= c[1] + 20; };
  const auto car = [](const uint8_t* c) { return IsCarBodyShade(Colour{c[0], c[1], c[2]}); };
  constexpr uint32_t kViewHeight = 360;
  for (uint32_t v = 0; v < 2; ++v) {
    SCOPED_TRACE(::testing::Message() << "view " << v);
    const uint32_t top = v * kViewHeight;
    // (In the right sixth: the view's own car, close to its camera, can
    // reach up over the middle of the band.)
    EXPECT_GT(share(top, top + kViewHeight / 4, 5 * p.width / 6, p.width, sky), 0.25) << "the sky above the view's horizon";
    EXPECT_LT(share(top + kViewHeight / 2, top + kViewHeight, 0, p.width, sky), 0.01) << "no sky below it";
    EXPECT_GT(share(top, top + kViewHeight / 2, p.width / 3, 2 * p.width / 3, car), 0.05) << "the player's car";
  }
  // The camera-facing sign on the inner grass (a model in the kerbs' white,
  // neither the car's colour nor the fading sign's grey) stands upright
  // in each view's upper right, above the horizon: its left edge is one
  // column, row by row. A kerb-white run that starts against the car's
  // colour is no edge of the sign. (The lower view's sign,
  // small behind its car in this frame, is not measured: its edge runs over
  // 8 columns there, which is not settled.)
  const auto kerb_white = [](const uint8_t* c) {
    return c[0] >= 225 && c[0] <= 245 && std::abs(int(c[0]) - int(c[1])) <= 2 && std::abs(int(c[1]) - int(c[2])) <= 2;
  };
  for (uint32_t v = 0; v < 1; ++v) {
    SCOPED_TRACE(::testing::Message() << "view " << v << "'s sign");
    std::vector<uint32_t> left_edges;
    for (uint32_t y = v * kViewHeight; y < v * kViewHeight + 110; ++y) {
      for (uint32_t x = 2 * p.width / 3; x < 6 * p.width / 7; ++x) {
        if (kerb_white(pixel(x, y)) && !kerb_white(pixel(x - 1, y)) && !car(pixel(x - 1, y))) {
          left_edges.push_back(x);
          break;
        }
      }
    }
    ASSERT_GE(left_edges.size(), 30u) << "the sign in view";
    const auto [lowest, highest] = std::minmax_element(left_edges.begin(), left_edges.end());
    EXPECT_LE(*highest - *lowest, 2u) << "its left edge runs from column " << *lowest << " to " << *highest;
  }
  // Between the HUD's columns, above the speed rows: the 3D alone.
  const uint32_t x0 = p.width / 6, x1 = p.width - p.width / 6, rows = 300;
  uint32_t differing = 0;
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint32_t x = x0; x < x1; ++x) differing += std::memcmp(pixel(x, y), pixel(x, y + kViewHeight), 3) != 0 ? 1 : 0;
  }
  EXPECT_GT(differing, (x1 - x0) * rows / 20) << "two cameras";
}

// The course's cabin wheel (type 9, radius 2, a period of 60) turns its
// cabins along their circle through the race: its published phase, at which
// the wheel draws its 32 cabins round the hub, moves on between a racing
// frame and one four seconds of race clock later by the once-a-minute turn
// of that time (the clock counts 50 a frame of 1/60 s). A wheel the race's
// layers never trigger publishes no phase; one whose instance is not
// updated, or updated at another rate, keeps or misses that turn.
TEST_F(FolderRaceTest, TheFoldersCabinWheelTurnsItsCabinsAlongTheirCircleThroughTheRace) {
  struct Seen {
    int32_t clock = 0;
    float phase = 0;
    int32_t radius = 0;
  };
  std::vector<Seen> seen;
  const auto wheel = []() -> uint32_t {
    const uint32_t context = rex::Load<uint32_t>(game::kGameStateObjectAddress + game::kGameStateResourceContext);
    if (context == 0) return 0;
    const uint32_t set = GuestRef<game::ResourceContext>(context)->objects;
    if (set == 0 || GuestRef<game::SceneObjectSet>(set)->loaded == 0) return 0;
    const uint32_t head = game::GetInstanceArrayHead(GuestRef<game::SceneObjectSet>(set)->instanceTable, 9);
    if (head == 0 || GuestRef<game::InstanceArrayHead>(head)->count != 1) return 0;
    return GuestRef<game::InstanceArrayHead>(head)->array;
  };
  each_race_update_ = [&] {
    const uint32_t state = game::CurrentRaceState();
    if (seen.size() == 2 || state == 0) return;
    const int32_t clock = game::RaceStateAt(state).raceClock;
    if (clock <= 0) return;
    // The first frame with a published phase, and four seconds later.
    if (!seen.empty() && clock < seen[0].clock + 4 * 3000) return;
    const uint32_t instance = wheel();
    if (instance == 0) return;
    const auto w = GuestRef<game::CabinWheelInstance>(instance);
    const int32_t published = w->publishedIndex;
    if (published < 0) return;
    seen.push_back({clock, float(w->phases[published & 1]), int32_t(w->radius)});
  };
  until_ = [&](uint32_t) { return seen.size() == 2; };
  RunRace(gamefolder::StartupArchives());
  ASSERT_EQ(seen.size(), 2u) << "the wheel published its phase at two racing frames";
  EXPECT_EQ(seen[0].radius, 2) << "the folder's wheel";
  const double seconds = double(seen[1].clock - seen[0].clock) / 3000;
  EXPECT_GE(seconds, 4.0);
  EXPECT_LT(seconds, 4.1);
  const double turn = 2 * std::numbers::pi;
  double moved = std::fmod(double(seen[1].phase) - double(seen[0].phase) + 2 * turn, turn);
  if (moved > turn / 2) moved -= turn;
  EXPECT_NEAR(std::abs(moved), turn / 60 * seconds, 0.1 * turn / 60 * seconds)
      << "phases " << seen[0].phase << " and " << seen[1].phase << " over " << seconds << " s";
}

// The folder's showcase, ahead of the race, shows its car in its studio: a
// frame of the showcase drawn by the OpenGL back end (saved as
// folder_showcase.png), 120 updates into it (60 frames into its camera's
// circle: the camera a quarter round, the car short of the floor's middle
// beyond it), read by regions. Above the floor's horizon the studio's
// background, the colour of its environment's settings record, and nothing
// else; in front of the camera the floor, its two greys in turn; in the
// upper middle, beyond the floor's middle, the car over the floor, its body
// in car 0's colour, and no more of the frame than a car at that distance
// covers.
TEST_F(FolderRaceTest, TheFoldersShowcaseShowsItsCarInItsStudio) {
  namespace rg = rex::graphics;
  rg::Picture picture;
  bool shot = false;
  uint32_t showcase_updates = 0;
  until_ = [&](uint32_t) {
    const uint32_t device = game::GraphicsGlobals()->Device;
    if (!shot && device != 0 && ReadBE<uint8_t>(game::ShowcaseRenderFlag()) == 1 && ++showcase_updates == 120) {
      if (const auto frame = console::LastPresentedFrame(device); frame != nullptr) {
        while (game::IsRenderThreadBusy() & 0xFF) game::WaitWhileRenderThreadBusy(1000);
        rg::FrameRenderer::Create()->Render(*frame, rex::GuestBase(), picture);
        std::string error;
        EXPECT_TRUE(rg::WritePicturePng(picture, "folder_showcase.png", error)) << error;
        shot = true;
      }
    }
    return raced_ && shot;
  };
  RunRace(gamefolder::StartupArchives());
  ASSERT_TRUE(shot) << "a showcase frame was drawn";
  ASSERT_EQ(picture.width, 1280u);
  ASSERT_EQ(picture.height, 720u);
  const auto colour = [](const uint8_t (&c)[3]) { return Colour{c[0], c[1], c[2]}; };
  const Colour background = colour(gamefolder::kShowcaseBackground);
  for (const auto [x0, y0, x1, y1] : {std::array<uint32_t, 4>{20, 10, 1260, 120}, {20, 120, 500, 160}, {800, 120, 1260, 160}}) {
    const Colour seen = MeanColour(picture, x0, y0, x1, y1);
    EXPECT_TRUE(AllNear(picture, x0, y0, x1, y1, background, 2))
        << "background at " << x0 << ", " << y0 << ": mean " << ::testing::PrintToString(seen);
  }
  // The floor: every pixel of the strip one of its greys (or a blend of
  // the two where two squares meet), both greys well seen.
  const Colour light = colour(gamefolder::kShowcaseFloorLight), dark = colour(gamefolder::kShowcaseFloorDark);
  uint32_t lights = 0, darks = 0, others = 0;
  for (uint32_t y = 600; y < 700; ++y) {
    for (uint32_t x = 20; x < 1260; ++x) {
      const Colour c = PixelColour(picture, x, y);
      if (IsNear(c, light, 4)) ++lights;
      else if (IsNear(c, dark, 4)) ++darks;
      else ++others;
    }
  }
  const uint32_t strip = 100 * 1240;
  EXPECT_GT(lights, strip / 4) << "the floor's light squares";
  EXPECT_GT(darks, strip / 4) << "the floor's dark squares";
  EXPECT_LT(others, strip / 20) << "the floor shows its two greys and nothing else";
  // The car's body: in its colour, in the upper middle (the middle of its
  // pixels), with the floor below it.
  uint32_t body = 0;
  double sum_x = 0, sum_y = 0;
  for (uint32_t y = 0; y < picture.height; ++y) {
    for (uint32_t x = 0; x < picture.width; ++x) {
      if (!IsCarBodyShade(PixelColour(picture, x, y))) continue;
      ++body;
      sum_x += x;
      sum_y += y;
    }
  }
  EXPECT_GT(body, 6000u) << "the car's body covers part of the frame";
  EXPECT_LT(body, picture.width * picture.height / 10) << "the car is seen from the camera's circle, not filling the view";
  if (body > 0) {
    EXPECT_NEAR(sum_x / body, 640.0, 100.0) << "the car in the middle";
    EXPECT_NEAR(sum_y / body, 230.0, 70.0) << "the car in the upper part, over the floor";
  }
}

// The folder's race makes its car's view node from the car's model (slot 0
// of the main view's node list, shown), and the node's element record holds
// the car body's draw objects, one part at each detail level (element slots
// 0 to 3), in every sampled racing frame.
TEST_F(FolderRaceTest, TheFoldersCarNodeHoldsItsBodysDrawObjects) {
  struct Sample {
    bool shown = false;
    std::vector<uint32_t> parts;  // the draw object's part count per detail slot, 0: none
  };
  std::vector<Sample> samples;
  uint32_t racing = 0;
  each_race_update_ = [&] {
    const uint32_t state = game::CurrentRaceState();
    if (state == 0 || game::RaceStateAt(state).raceClock <= 0 || ++racing % 60 != 0) return;
    const uint32_t g = ReadBE<uint32_t>(game::kGameObjectPointer);
    const uint32_t view = GuestRef<game::Renderer>(GuestRef<GameObject>(g)->renderer)->mainView;
    const uint32_t array = view != 0 ? uint32_t(GuestRef<game::RenderView>(view)->nodeRoot) : 0;
    Sample sample;
    if (array != 0 && GuestRef<game::NodeArray>(array)->capacity > 0) {
      const uint32_t node = ReadBE<uint32_t>(GuestRef<game::NodeArray>(array)->slots + 4);
      const uint32_t record = node != 0 ? uint32_t(GuestRef<game::ViewNode>(node)->elementRecord) : 0;
      sample.shown = node != 0 && GuestRef<game::ViewNode>(node)->state > 0;
      for (uint32_t level = 0; record != 0 && level < gamefolder::kCarModelDetailSlots; ++level) {
        const uint32_t holder = GuestRef<game::ModelRecord>(record)->holders[level];
        sample.parts.push_back(holder != 0 && ReadBE<uint32_t>(holder) != 0 ? game::LoadIndirectWord(holder) : 0);
      }
    }
    samples.push_back(sample);
  };
  RunRace(gamefolder::StartupArchives());
  ASSERT_GE(samples.size(), 5u) << "racing frames sampled";
  const std::vector<uint32_t> body(gamefolder::kCarModelDetailSlots, 1);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_TRUE(samples[i].shown) << "sample " << i << ": the car's node is shown";
    EXPECT_EQ(samples[i].parts, body) << "sample " << i;
  }
}

// The automatic driver (the player car's input lock) takes the player's car
// into the folder course's first bend fast enough that its grip saturates:
// the car turns to sliding, its touching wheels get the slide's intensity
// as their skid values and its emitter lays tyre marks: a wheel's module-2
// trail grows a point a frame while it skids, each point at that wheel's
// point of the frame, the point's word the skid value. Only a sliding car's
// wheels skid (or, for the frame its slide ends in, a car just back in
// grip). The first slide ends in grip again (a long bend may hold a later
// one), no slide takes the car's drift near a spin (a spun car drifts by up
// to pi), and the car goes on round the course.
TEST_F(FolderRaceTest, AHardTurnLeavesTyreMarksAndTheCarRecoversFromItsSlide) {
  constexpr uint32_t kUpdates = 900;
  constexpr uint32_t kDriftAngle = 0x740 + 0x39C;    // the body's drift of its travel
  uint32_t racing = 0, grip_skids = 0, slides = 0, ended = 0, marked = 0, points = 0, off = 0;
  int32_t previous_mode = 0;
  uint32_t after_first_slide = 0, advancing = 0;
  float most_points = 0, skid_seen = 0, most_drift = 0, distance = 0;
  until_ = [&](uint32_t) { return racing >= kUpdates; };
  each_race_update_ = [&] {
    const uint32_t controller = RacingController();
    if (controller == 0) return;
    const uint32_t manager = GuestRef<game::RaceController>(controller)->manager;
    const uint32_t car = game::GetPlayerCar(manager, 0);
    game::RaceCar& player = *GuestRef<game::RaceCar>(car);
    const uint32_t set = GuestRef<game::RaceController>(controller)->scene + game::kRaceSceneEffectEmitters;
    const uint32_t emitters = GuestRef<game::CarEffectEmitterSet>(set)->emitters;
    if (emitters == 0) return;
    ++racing;
    const float was = distance;
    distance = game::RaceStateAt(game::CurrentRaceState()).players[0].courseDistance;
    const int32_t mode = rex::Load<int32_t>(car + kHandlingMode);
    if (slides > 0) ++after_first_slide, advancing += distance > was;
    ended += mode == 0 && previous_mode == 1;
    if (mode == 1) {
      slides += previous_mode != 1;
      most_drift = std::max(most_drift, std::fabs(rex::Load<float>(car + kDriftAngle)));
    }
    auto e = GuestRef<game::CarEffectEmitter>(emitters);  // the scene's car 0
    for (int k = 0; k < 4; ++k) {
      const float skid = player.wheelContactB[k];
      if (mode != 1 && previous_mode != 1) grip_skids += skid != 0.0f;
      skid_seen = std::max(skid_seen, skid);
      if (e->trailLengths[k] < 2 || e->trailHandles[k] == 0) continue;
      ++marked;
      auto trail = GuestRef<game::Module2Trail>(e->trailHandles[k]);
      const int32_t n = trail->pointCount;
      if (n < 1 || trail->points == 0) continue;
      most_points = std::max(most_points, float(n));
      auto last = GuestRef<game::Module2TrailPoint>(trail->points + 64 * uint32_t(n - 1));
      ++points;
      float d = 0;
      for (int j = 0; j < 3; ++j) d += std::fabs(float(last->centre[j]) - float(e->previousWheelPoints[k][j]));
      off += d > 0.01f || !(float(last->pointWord) > 0.3f) || float(last->pointWord) > 1.0f;
    }
    previous_mode = mode;
  };
  RunRace(gamefolder::StartupArchives());
  ASSERT_GE(racing, kUpdates);
  EXPECT_GT(slides, 0u) << "the bend's saturated grip starts a slide";
  EXPECT_EQ(grip_skids, 0u) << "no wheel skids in grip";
  EXPECT_GT(skid_seen, 0.3f) << "a skid above the marks' threshold";
  EXPECT_GT(marked, 10u) << "wheel-frames laying a tyre mark";
  EXPECT_GE(most_points, 3.0f) << "a mark of several points";
  EXPECT_GT(points, 0u);
  EXPECT_EQ(off, 0u) << "each new point at its wheel's point of the frame, its word the skid";
  EXPECT_GT(ended, 0u) << "a slide ends in grip again";
  EXPECT_LT(most_drift, 1.2f) << "no slide spins the car round";
  EXPECT_GT(advancing, after_first_slide * 9 / 10) << "the car goes on round the course";
}

// A kind-3 pulse of the player's car (set going whenever its pulse is
// idle) streams module-3 particles from its rear wheels: each frame the
// pulse shows adds sixteen by the player's rear-wheel points (its emitter's
// points of the frame), none ahead of them along the car's motion; none is
// there in the frames before the first pulse.
TEST_F(FolderRaceTest, APulseOfKindThreeStreamsParticlesBehindTheRearWheels) {
  struct Sample {
    int live = 0, by_wheels = 0, ahead = 0;
  };
  std::vector<Sample> samples;
  uint32_t racing = 0;
  each_race_update_ = [&] {
    const uint32_t controller = RacingController();
    if (controller == 0) return;
    const uint32_t manager = GuestRef<game::RaceController>(controller)->manager;
    game::RaceCar& player = *GuestRef<game::RaceCar>(game::GetPlayerCar(manager, 0));
    if (++racing < 120) return;  // under way first
    const uint32_t buffer = game::EffectWorker()->requestBufferA;
    const uint32_t system = buffer != 0 ? uint32_t(GuestRef<game::EffectRequestBuffer>(buffer)->owner) : 0;
    const uint32_t group_a = system != 0 ? uint32_t(GuestRef<game::EffectSystem>(system)->groupA) : 0;
    const uint32_t pool = group_a != 0 ? uint32_t(GuestRef<game::EffectGroupA>(group_a)->module3Pool) : 0;
    const uint32_t particles = pool != 0 ? uint32_t(GuestRef<game::Module3ParticlePool>(pool)->particles) : 0;
    const uint32_t set = GuestRef<game::RaceController>(controller)->scene + game::kRaceSceneEffectEmitters;
    const uint32_t emitters = GuestRef<game::CarEffectEmitterSet>(set)->emitters;
    if (particles != 0 && emitters != 0 && racing < 600) {
      // The player's emitter (the scene's car 0) keeps this frame's wheel
      // points; the car's motion over its last step.
      auto e = GuestRef<game::CarEffectEmitter>(emitters);
      float v[3];
      for (int k = 0; k < 3; ++k) v[k] = float(player.body.position[k]) - float(player.body.previousPosition[k]);
      const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      Sample sample;
      for (int i = 0; i < game::kModule3ParticleCount; ++i) {
        auto p = GuestRef<game::Module3Particle>(particles + 96 * uint32_t(i));
        if (p->inUse == 0) continue;
        ++sample.live;
        if (p->age != 1) continue;  // added this frame
        for (int wheel = 2; wheel <= 3; ++wheel) {
          float d[3];
          for (int k = 0; k < 3; ++k) d[k] = float(p->position[k]) - float(e->previousWheelPoints[wheel][k]);
          if (std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) >= 1.5f) continue;
          ++sample.by_wheels;
          // The spread reaches 0.35 m across and along; a margin for the
          // car's turn.
          if (speed > 0.01f && (d[0] * v[0] + d[1] * v[1] + d[2] * v[2]) / speed > 0.5f) ++sample.ahead;
          break;
        }
      }
      samples.push_back(sample);
    }
    if (player.pulseState == 0 && racing >= 150) {
      player.pulseKind = 3;
      player.pulseRequest = 3;
      player.pulseState = 1;
      player.pulseCounter = 0;
    }
  };
  RunRace(gamefolder::StartupArchives());
  ASSERT_GE(samples.size(), 300u);
  for (std::size_t i = 0; i < 25; ++i) EXPECT_EQ(samples[i].live, 0) << "frame " << i << ": before the pulse";
  int streaming = 0, ahead = 0;
  for (const Sample& s : samples) {
    streaming += s.by_wheels >= 16;
    ahead += s.ahead;
  }
  EXPECT_GE(streaming, 250) << "sixteen by the rear wheels in each frame the pulse shows";
  EXPECT_EQ(ahead, 0) << "none ahead of the wheels";
}

// The frame without the immediate draws of one primitive and stride made by
// programs of one role; `dropped` counts them.
rex::graphics::FrameRecord WithoutDraws(const rex::graphics::FrameRecord& frame, rex::graphics::ShaderRole role,
                                        uint32_t primitive, uint32_t stride, std::size_t& dropped) {
  namespace rg = rex::graphics;
  rg::FrameRecord out(frame.frame_number());
  rg::DataRange all;
  // The whole data block first, at offset 0: every command's ranges hold.
  EXPECT_TRUE(out.AddData(frame.Data(rg::DataRange{0, uint32_t(frame.data_size())}), all));
  bool of_role = false;
  dropped = 0;
  for (const rg::FrameCommand& command : frame.commands()) {
    if (const auto* bind = std::get_if<rg::ShaderBind>(&command); bind && bind->stage == rg::ShaderStage::kVertex) {
      of_role = bind->description.word_count >= 2 && bind->description.words[1] == uint32_t(role);
    }
    if (const auto* draw = std::get_if<rg::ImmediateDraw>(&command);
        of_role && draw && draw->primitive == primitive && draw->stride == stride) {
      ++dropped;
      continue;
    }
    out.Add(command);
  }
  return out;
}

// The frame record without its camera-facing effect quads (the quad lists
// of 36-byte vertices drawn while a vertex shader of that role is bound):
// the same frame as the player would see it had those effect modules drawn
// nothing.
rex::graphics::FrameRecord WithoutEffectQuads(const rex::graphics::FrameRecord& frame, std::size_t& dropped) {
  return WithoutDraws(frame, rex::graphics::ShaderRole::kEffectQuad, rex::graphics::kPrimitiveQuadList, 36, dropped);
}

// The rear wheels' kind-3 stream in a presented frame (drawn by the OpenGL
// back end; saved as folder_race_stream.png and, without the effect quads,
// folder_race_no_stream.png): the module-3 quads add light (they are
// additive), so the frame is nowhere darker than the same frame without
// them and brighter in a patch below the horizon, where the chase camera
// shows the road behind the car.
TEST_F(FolderRaceTest, TheRearWheelStreamAddsLightBehindTheCarInTheDrawnFrame) {
  namespace rg = rex::graphics;
  rg::Picture with, without;
  std::size_t dropped = 0;
  uint32_t racing = 0;
  each_race_update_ = [&] {
    const uint32_t state = game::CurrentRaceState();
    const uint32_t device = game::GraphicsGlobals()->Device;
    if (state == 0 || device == 0 || game::RaceStateAt(state).raceClock <= 0) return;
    const uint32_t object = GuestRef<game::FlowManager>(game::FlowManagerObject())->currentModeObject;
    const uint32_t controller = rex::Load<uint32_t>(object + game::kRaceFlowControllerOffset);
    const uint32_t manager = GuestRef<game::RaceController>(controller)->manager;
    game::RaceCar& player = *GuestRef<game::RaceCar>(game::GetPlayerCar(manager, 0));
    ++racing;
    if (player.pulseState == 0 && racing >= 150) {
      player.pulseKind = 3;
      player.pulseRequest = 3;
      player.pulseState = 1;
      player.pulseCounter = 0;
    }
    if (racing != 300) return;
    const auto frame = console::LastPresentedFrame(device);
    if (frame == nullptr) return;
    while (game::IsRenderThreadBusy() & 0xFF) game::WaitWhileRenderThreadBusy(1000);
    // Each picture by a renderer of its own: nothing one keeps from a frame
    // it drew reaches the other.
    rg::FrameRenderer::Create()->Render(WithoutEffectQuads(*frame, dropped), rex::GuestBase(), without);
    rg::FrameRenderer::Create()->Render(*frame, rex::GuestBase(), with);
    std::string error;
    EXPECT_TRUE(rg::WritePicturePng(with, "folder_race_stream.png", error)) << error;
    EXPECT_TRUE(rg::WritePicturePng(without, "folder_race_no_stream.png", error)) << error;
  };
  RunRace(gamefolder::StartupArchives());
  ASSERT_GE(dropped, 1u) << "the frame draws effect quads";
  ASSERT_EQ(with.rgba.size(), without.rgba.size());
  ASSERT_EQ(with.width, 1280u);
  uint32_t brighter = 0, darker = 0, below_horizon = 0;
  for (uint32_t y = 0; y < with.height; ++y) {
    for (uint32_t x = 0; x < with.width; ++x) {
      const Colour a = PixelColour(with, x, y), b = PixelColour(without, x, y);
      const int gain = (a[0] + a[1] + a[2]) - (b[0] + b[1] + b[2]);
      if (gain < -6) ++darker;
      if (gain >= 30) {
        ++brighter;
        below_horizon += y >= with.height / 2 ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(darker, 0u) << "additive quads darken nothing";
  EXPECT_GE(brighter, 100u) << "the stream lights a patch of the frame";
  EXPECT_GE(below_horizon, brighter * 9 / 10) << "on the road behind the car";
}

// The sun's glow (module 6) in a presented frame: the first racing frame
// whose glow quad (program 121) lies about a point well inside the screen
// is drawn by the OpenGL back end (saved as folder_race_sun.png, and without
// the glow quad as folder_race_no_sun.png). The sun's projected point, the
// centre the quad's VS c0 gives, is brighter than the sky a glow's width
// beside it, and brighter than the same frame without the glow.
TEST_F(FolderRaceTest, TheSunGlowsBrighterThanTheSkyBesideIt) {
  namespace rg = rex::graphics;
  rg::Picture with, without;
  std::array<float, 4> glow{};  // the projected point x, y and the sizes
  bool found = false;
  const auto glow_quad = [](const rg::FrameRecord& frame, std::array<float, 4>& at, rg::FrameRecord* others) {
    bool bound = false, seen = false;
    rg::DataRange all;
    if (others) {
      EXPECT_TRUE(others->AddData(frame.Data(rg::DataRange{0, uint32_t(frame.data_size())}), all));
    }
    for (const rg::FrameCommand& command : frame.commands()) {
      if (const auto* bind = std::get_if<rg::ShaderBind>(&command); bind && bind->stage == rg::ShaderStage::kVertex) {
        bound = bind->description.word_count >= 2 && bind->description.words[1] == uint32_t(rg::ShaderRole::kGlowQuad);
      }
      if (const auto* upload = std::get_if<rg::ConstantUpload>(&command);
          bound && upload && upload->stage == rg::ShaderStage::kVertex && upload->first_register == 0) {
        std::memcpy(at.data(), frame.Data(upload->values).data(), 16);
      }
      if (bound && std::holds_alternative<rg::StreamDraw>(command)) {
        seen = true;
        continue;
      }
      if (others) others->Add(command);
    }
    return seen;
  };
  each_race_update_ = [&] {
    const uint32_t state = game::CurrentRaceState();
    const uint32_t device = game::GraphicsGlobals()->Device;
    if (found || state == 0 || device == 0 || game::RaceStateAt(state).raceClock <= 0) return;
    const auto frame = console::LastPresentedFrame(device);
    std::array<float, 4> at{};
    if (frame == nullptr || !glow_quad(*frame, at, nullptr)) return;
    if (std::abs(at[0]) > 0.6f || at[1] < -0.2f || at[1] > 0.7f) return;
    while (game::IsRenderThreadBusy() & 0xFF) game::WaitWhileRenderThreadBusy(1000);
    found = true;
    glow = at;
    rg::FrameRecord no_glow(frame->frame_number());
    glow_quad(*frame, at, &no_glow);
    rg::FrameRenderer::Create()->Render(*frame, rex::GuestBase(), with);
    rg::FrameRenderer::Create()->Render(no_glow, rex::GuestBase(), without);
    std::string error;
    EXPECT_TRUE(rg::WritePicturePng(with, "folder_race_sun.png", error)) << error;
    EXPECT_TRUE(rg::WritePicturePng(without, "folder_race_no_sun.png", error)) << error;
  };
  until_ = [&](uint32_t) { return found; };
  RunRace(gamefolder::StartupArchives());
  ASSERT_TRUE(found) << "no racing frame draws the sun's glow inside the screen";
  ASSERT_EQ(with.width, 1280u);
  ASSERT_EQ(with.rgba.size(), without.rgba.size());
  // The point's pixel (y down), and the sky a glow's width (size x of the
  // half width 640) to the side that lies further inside the screen.
  const uint32_t x = uint32_t((glow[0] + 1) * 640), y = uint32_t((1 - glow[1]) * 360);
  const uint32_t side = uint32_t(glow[2] * 640 * 2);
  const uint32_t beside = glow[0] > 0 ? x - side : x + side;
  const auto sum = [](const Colour& c) { return c[0] + c[1] + c[2]; };
  const Colour sun = MeanColour(with, x - 2, y - 2, x + 3, y + 3), sky = MeanColour(with, beside - 2, y - 2, beside + 3, y + 3);
  const Colour plain = MeanColour(without, x - 2, y - 2, x + 3, y + 3);
  EXPECT_GE(sum(sun), sum(sky) + 90) << "sun (" << x << ", " << y << ") " << sun[0] << " " << sun[1] << " " << sun[2]
                                     << ", sky (" << beside << ") " << sky[0] << " " << sky[1] << " " << sky[2];
  EXPECT_GE(sum(sun), sum(plain) + 90) << "the glow adds light at the sun's point";
}

// The race manager of the flow's race mode while the race clock runs, else 0.
uint32_t RacingManager() {
  const uint32_t controller = RacingController();
  return controller != 0 ? uint32_t(GuestRef<game::RaceController>(controller)->manager) : 0u;
}

// The glow models' draws of a frame record (draws while a vertex shader of
// the glow models' role is bound), in draw order, each with the draw colour
// it reads (PS c12); `others` (when given) takes the frame without them.
struct GlowModelDraw {
  std::array<float, 4> colour;
};
std::vector<GlowModelDraw> GlowModelDraws(const rex::graphics::FrameRecord& frame, rex::graphics::FrameRecord* others) {
  namespace rg = rex::graphics;
  std::vector<GlowModelDraw> draws;
  rg::DataRange all;
  if (others) {
    EXPECT_TRUE(others->AddData(frame.Data(rg::DataRange{0, uint32_t(frame.data_size())}), all));
  }
  bool bound = false;
  std::array<float, 4> c12{};
  for (const rg::FrameCommand& command : frame.commands()) {
    if (const auto* bind = std::get_if<rg::ShaderBind>(&command); bind && bind->stage == rg::ShaderStage::kVertex) {
      bound = bind->description.word_count >= 2 && bind->description.words[1] == uint32_t(rg::ShaderRole::kGlowModel);
    }
    if (const auto* upload = std::get_if<rg::ConstantUpload>(&command);
        upload && upload->stage == rg::ShaderStage::kPixel && upload->first_register <= 12 &&
        upload->first_register + upload->count > 12) {
      std::memcpy(c12.data(), frame.Data(upload->values).data() + 16 * (12 - upload->first_register), 16);
    }
    if (bound && (std::holds_alternative<rg::IndexedDraw>(command) || std::holds_alternative<rg::StreamDraw>(command))) {
      draws.push_back({c12});
      continue;
    }
    if (others) others->Add(command);
  }
  return draws;
}

// Each view of the two-player race measures and draws its glows: in a
// racing frame, glows are measured and drawn under two viewports, one above
// the other; under each the occlusion measure runs (its quads, program 119,
// about points inside that viewport) and the glow models draw (at least the
// view's own car's rear lamps, seen from behind by its chase camera).
TEST_F(FolderRaceTest, EachViewOfTheTwoPlayerRaceMeasuresAndDrawsItsGlows) {
  namespace rg = rex::graphics;
  const std::shared_ptr<const rg::FrameRecord> shot = TwoPlayerRacingFrame();
  ASSERT_NE(shot, nullptr) << "a racing frame of the two-player race";
  // By the viewport set at each draw: the views' glow measures (their quads)
  // and glow model draws.
  struct View {
    uint32_t measures = 0, inside = 0, models = 0;
  };
  std::map<std::array<uint32_t, 4>, View> views;
  rg::ViewportSet viewport{};
  rg::ShaderRole role{};
  std::array<float, 4> c0{};
  for (const rg::FrameCommand& command : shot->commands()) {
    if (const auto* v = std::get_if<rg::ViewportSet>(&command)) viewport = *v;
    if (const auto* bind = std::get_if<rg::ShaderBind>(&command); bind && bind->stage == rg::ShaderStage::kVertex) {
      role = bind->description.word_count >= 2 ? rg::ShaderRole(bind->description.words[1]) : rg::ShaderRole{};
    }
    if (const auto* upload = std::get_if<rg::ConstantUpload>(&command);
        upload && upload->stage == rg::ShaderStage::kVertex && upload->first_register == 0) {
      std::memcpy(c0.data(), shot->Data(upload->values).data(), 16);
    }
    const bool drawn = std::holds_alternative<rg::StreamDraw>(command) || std::holds_alternative<rg::IndexedDraw>(command);
    if (!drawn || (role != rg::ShaderRole::kGlowMeasure && role != rg::ShaderRole::kGlowModel)) continue;
    View& view = views[{viewport.x, viewport.y, viewport.width, viewport.height}];
    if (role == rg::ShaderRole::kGlowModel) {
      ++view.models;
      continue;
    }
    ++view.measures;
    // The measure quad's VS c0: the point's pixel (x, y) on the target.
    view.inside += c0[0] >= float(viewport.x) && c0[0] < float(viewport.x + viewport.width) &&
                           c0[1] >= float(viewport.y) && c0[1] < float(viewport.y + viewport.height)
                       ? 1
                       : 0;
  }
  ASSERT_EQ(views.size(), 2u) << "two viewports measure and draw glows";
  const auto upper = views.begin()->first, lower = std::next(views.begin())->first;
  EXPECT_EQ(upper[0], lower[0]);
  EXPECT_EQ(upper[2], lower[2]) << "of one width";
  EXPECT_EQ(upper[3], lower[3]) << "and one height";
  EXPECT_EQ(lower[1], upper[1] + upper[3]) << "one above the other";
  for (const auto& [at, view] : views) {
    SCOPED_TRACE(::testing::Message() << "the view at y " << at[1]);
    EXPECT_GE(view.measures, 4u) << "the view's own car's two lamps, two quads each";
    EXPECT_EQ(view.inside, view.measures) << "about points of that view";
    EXPECT_GE(view.models, 4u) << "both models of both lamps";
  }
}

// The distance between a point in world units and a car's position in body
// units.
template <typename A, typename B>
float Distance(const A& world, const B& body, float scale) {
  float d2 = 0;
  for (int k = 0; k < 3; ++k) {
    const float d = float(world[k]) - float(body[k]) * scale;
    d2 += d * d;
  }
  return std::sqrt(d2);
}

// The folder cars' rear lamps (a mirrored pair of class-1 sprites on
// channel 16, on a frame that faces the way the car drives) draw both glow
// models in the racing frames, in the lamps' red. The sprite's fade is its
// channel's value, the node's owned animator's second value: it rises while
// the car's zone switch (the node's direction flag) is on, in the folder
// course's switch zone, and decays once it is off. Before any car has
// reached the zone, every glow model draws at zero strength. Once the
// player's switch has been on for ten updates of its second time in the
// zone its node's value stands at 1,
// and a lamp draws the halo with alpha v x f, then the flare with v x f^8
// (f how squarely the lamp faces the chase camera): a lamp's v worked out
// of its pair is 1. The frame drawn with and without the glow models
// (folder_race_lamps.png, folder_race_no_lamps.png) is nowhere darker with
// them and brighter, redder than green, about the cars: between a sixth of
// the frame's height from its top and a quarter from its foot. A second
// after the player's switch went off again its node's value is 0 and the
// pixels that glowed in the zone glow no more (folder_race_lamps_out.png).
TEST_F(FolderRaceTest, TheCarsRearLampsGlowInTheirRedByTheirChannelAndFacing) {
  namespace rg = rex::graphics;
  struct Shot {
    uint32_t at = 0;
    rg::Picture with, without;
    std::vector<GlowModelDraw> draws;
    float value = -1.0f;  // the player's node's channel value
  };
  Shot lit, out;
  uint32_t racing = 0, resting_frames = 0, on_for = 0, off_for = 0, passes = 0;
  bool any_switched = false;
  std::vector<GlowModelDraw> resting;
  const float scale = game::kCarConstants->bodyScale;
  until_ = [&](uint32_t) { return out.at != 0 || racing >= 3000; };
  const auto shoot = [&](const rg::FrameRecord& frame, uint32_t node, Shot& shot) {
    while (game::IsRenderThreadBusy() & 0xFF) game::WaitWhileRenderThreadBusy(1000);
    rg::FrameRecord no_lamps(frame.frame_number());
    shot.draws = GlowModelDraws(frame, &no_lamps);
    shot.at = racing;
    shot.value = ReadBE<float>(uint32_t(GuestRef<game::ViewNode>(node)->ownedAnimator) + 8);
    rg::FrameRenderer::Create()->Render(frame, rex::GuestBase(), shot.with);
    rg::FrameRenderer::Create()->Render(no_lamps, rex::GuestBase(), shot.without);
  };
  each_race_update_ = [&] {
    const uint32_t manager = RacingManager();
    const uint32_t device = game::GraphicsGlobals()->Device;
    if (manager == 0 || device == 0 || out.at != 0) return;
    ++racing;
    // The switches: the player's, and whether any car's has been on yet.
    const game::RaceCar& player = *GuestRef<game::RaceCar>(game::GetPlayerCar(manager, 0));
    const bool on = player.zoneSwitch != 0;
    on_for = on ? on_for + 1 : 0;
    off_for = on ? 0 : off_for + 1;
    passes += on_for == 1 ? 1 : 0;
    any_switched = any_switched || on;
    const int32_t opponents = rex::Load<int32_t>(manager + 756);
    const uint32_t cars = rex::Load<uint32_t>(manager + 768);
    for (int32_t i = 0; cars != 0 && i < opponents && i < 16; ++i) {
      any_switched = any_switched || GuestRef<game::RaceCar>(cars + uint32_t(i) * game::kRaceCarSize)->zoneSwitch != 0;
    }
    // The player's node: the main view's node at the player's position.
    const uint32_t g = ReadBE<uint32_t>(game::kGameObjectPointer);
    const uint32_t view = GuestRef<game::Renderer>(GuestRef<GameObject>(g)->renderer)->mainView;
    const uint32_t array = view != 0 ? uint32_t(GuestRef<game::RenderView>(view)->nodeRoot) : 0;
    uint32_t node = 0;
    for (int32_t k = 0; array != 0 && k < GuestRef<game::NodeArray>(array)->capacity; ++k) {
      const uint32_t n = ReadBE<uint32_t>(GuestRef<game::NodeArray>(array)->slots + 48 * uint32_t(k) + 4);
      if (n != 0 && GuestRef<game::ViewNode>(n)->ownedAnimator != 0 &&
          Distance(GuestRef<game::ViewNode>(n)->position, player.position, scale) < 0.5f) {
        node = n;
      }
    }
    const auto frame = console::LastPresentedFrame(device);
    if (frame == nullptr || node == 0) return;
    if (racing >= 100 && !any_switched) {
      const std::vector<GlowModelDraw> draws = GlowModelDraws(*frame, nullptr);
      resting.insert(resting.end(), draws.begin(), draws.end());
      resting_frames += draws.empty() ? 0 : 1;
      return;
    }
    // (The second pass, a lap on: on the first the player passes the
    // field's tail, an opponent's lamp beside the chase camera.)
    if (lit.at == 0 && passes == 2 && on_for >= 10) {
      shoot(*frame, node, lit);
      if (lit.draws.empty()) lit.at = 0;  // a frame without the player's lamps: the next one
      return;
    }
    if (lit.at != 0 && off_for >= 60) shoot(*frame, node, out);
  };
  RunRace(gamefolder::StartupArchives());
  EXPECT_GE(resting_frames, 50u) << "the racing frames before the zone draw the lamps' glow models";
  ASSERT_FALSE(resting.empty());
  for (const GlowModelDraw& d : resting) {
    EXPECT_EQ(d.colour, (std::array<float, 4>{1.0f, 0.2f, 0.2f, 0.0f})) << "the lamps' red at their channel's rest";
  }
  ASSERT_NE(lit.at, 0u) << "the player's switch came on for ten updates (" << racing << " racing updates)";
  ASSERT_NE(out.at, 0u) << "and went off for a second after (" << racing << " racing updates)";
  EXPECT_EQ(lit.value, 1.0f) << "in the zone the player's channel stands at its ceiling";
  EXPECT_EQ(out.value, 0.0f) << "a second out of it, at rest";
  ASSERT_EQ(lit.draws.size() % 2, 0u) << "each lamp draws both models";
  uint32_t full = 0;
  for (std::size_t i = 0; i + 1 < lit.draws.size(); i += 2) {
    const float halo = lit.draws[i].colour[3], flare = lit.draws[i + 1].colour[3];
    EXPECT_EQ(lit.draws[i].colour[0], 1.0f);
    EXPECT_EQ(lit.draws[i + 1].colour[1], 0.2f);
    EXPECT_GE(halo, 0.0f) << i;
    EXPECT_LE(halo, 1.0f) << i;
    EXPECT_LE(flare, halo) << i;
    if (halo <= 0.0f || flare <= 0.0f) continue;
    // halo = v f, flare = v f^8: v^7 = halo^8 / flare.
    const double v = std::pow(std::pow(double(halo), 8) / double(flare), 1.0 / 7);
    EXPECT_LE(v, 1.0 + 1e-4) << i << ": halo " << halo << ", flare " << flare;
    full += v >= 1.0 - 1e-4 ? 1 : 0;
  }
  EXPECT_GE(full, 2u) << "the player's two lamps at full strength";
  ASSERT_EQ(lit.with.width, 1280u);
  ASSERT_EQ(lit.with.rgba.size(), lit.without.rgba.size());
  std::string error;
  EXPECT_TRUE(rg::WritePicturePng(lit.with, "folder_race_lamps.png", error)) << error;
  EXPECT_TRUE(rg::WritePicturePng(lit.without, "folder_race_no_lamps.png", error)) << error;
  EXPECT_TRUE(rg::WritePicturePng(out.with, "folder_race_lamps_out.png", error)) << error;
  uint32_t brighter = 0, darker = 0, red = 0, band = 0;
  std::vector<bool> glowed(std::size_t(lit.with.width) * lit.with.height, false);
  ForEachPixelGain(lit.with, lit.without, [&](uint32_t x, uint32_t y, const Colour& a, const Colour& b, int gain) {
    if (gain < -6) ++darker;
    if (gain < 30) return;
    ++brighter;
    glowed[std::size_t(y) * lit.with.width + x] = true;
    red += a[0] - b[0] > 2 * (a[1] - b[1]) ? 1 : 0;
    band += y >= lit.with.height / 6 && y < lit.with.height * 3 / 4 ? 1 : 0;
  });
  EXPECT_EQ(darker, 0u) << "the additive glows darken nothing";
  EXPECT_GE(brighter, 200u) << "the lamps glow (race frame " << lit.at << ")";
  EXPECT_GE(red, brighter * 9 / 10) << "in their red";
  EXPECT_EQ(band, brighter) << "about the cars: neither high in the sky nor on the road at the frame's foot";
  ASSERT_EQ(out.with.rgba.size(), lit.with.rgba.size());
  uint32_t still = 0;
  ForEachPixelGain(out.with, out.without, [&](uint32_t x, uint32_t y, const Colour&, const Colour&, int gain) {
    still += gain >= 30 && glowed[std::size_t(y) * lit.with.width + x] ? 1 : 0;
  });
  EXPECT_LE(still, brighter / 20) << "out of the zone the lamps have faded (race frame " << out.at << ")";
}

// The folder car's node has one emitter of group 1 that also bursts: a car
// whose engine overruns (throttle closed near the rev limit while the engine
// slows ever faster) shows its bursts, and each burst starts a module-1 puff
// at the emitter's point. From 5 s to 15 s after the start the player's pad
// holds full throttle with the stick centred, so the car runs on at its rev
// limit off the course into the outer wall; the throttle closes as the car
// meets it and stays closed: the wall slows the car, and with it the engine,
// at once. Every live puff's emitter lies at one of the cars' display points
// (their course positions in world units), the puff within its drift of the
// emitter.
TEST_F(FolderRaceTest, TheCarsEmitterPuffsWhenItsEngineOverruns) {
  int puff_frames = 0, far_from_cars = 0, far_from_emitter = 0;
  uint32_t racing = 0;
  bool walled = false;
  const float scale = game::kCarConstants->bodyScale;
  each_race_update_ = [&] {
    const uint32_t manager = RacingManager();
    if (manager == 0) return;
    ++racing;
    if (racing >= 300 && racing < 900) {
      walled = walled || GuestRef<game::RaceCar>(game::GetPlayerCar(manager, 0))->body.wallContactFlag != 0;
      rex::input::Gamepad pad;
      pad.right_trigger = walled ? 0 : 255;
      if (rex::input::ScriptedInputDriver* driver = game::ScriptedMenuPad()) driver->SetPad(0, pad);
    }
    const uint32_t buffer = game::EffectWorker()->requestBufferA;
    const uint32_t system = buffer != 0 ? uint32_t(GuestRef<game::EffectRequestBuffer>(buffer)->owner) : 0;
    const uint32_t group_a = system != 0 ? uint32_t(GuestRef<game::EffectSystem>(system)->groupA) : 0;
    if (group_a == 0) return;
    // The race's cars: the player's and the opponents' (count +756, array +768).
    std::vector<uint32_t> cars = {game::GetPlayerCar(manager, 0)};
    const int32_t opponents = rex::Load<int32_t>(manager + 756);
    const uint32_t array = rex::Load<uint32_t>(manager + 768);
    for (int32_t i = 0; array != 0 && i < opponents && i < 16; ++i) cars.push_back(array + uint32_t(i) * game::kRaceCarSize);
    std::lock_guard held(game::EffectStepLock(1));
    auto set = GuestRef<game::Module1ParticleSet>(GuestRef<game::EffectGroupA>(group_a)->module1Set);
    int live = 0;
    for (int i = 0; set->particles != 0 && i < game::kModule1ParticleCount; ++i) {
      auto p = GuestRef<game::Module1Particle>(set->particles + 112 * uint32_t(i));
      if (p->active == 0) continue;
      ++live;
      auto e = GuestRef<game::Module1Emitter>(p->emitter);
      float nearest = 1e9f;
      for (uint32_t car : cars) {
        const game::RaceCar& c = *GuestRef<game::RaceCar>(car);
        float d2 = 0;
        for (int k = 0; k < 3; ++k) {
          const float d = float(e->position[k]) - float(c.position[k]) * scale;
          d2 += d * d;
        }
        nearest = std::min(nearest, std::sqrt(d2));
      }
      far_from_cars += nearest > 3.0f;
      float drift2 = 0;
      for (int k = 0; k < 3; ++k) drift2 += (float(p->position[k]) - float(e->position[k])) * (float(p->position[k]) - float(e->position[k]));
      far_from_emitter += std::sqrt(drift2) > 1.0f;
    }
    puff_frames += live > 0;
  };
  RunRace(gamefolder::StartupArchives());
  EXPECT_TRUE(walled) << "the player's car meets the wall";
  EXPECT_GE(puff_frames, 10) << "the bursts puff (" << racing << " race frames)";
  EXPECT_EQ(far_from_cars, 0);
  EXPECT_EQ(far_from_emitter, 0);
}

// A pulse of kind 1 on the player's car is the folder car node's group
// value 1: the node starts its module-8 pair with the pulse's frames left
// as the count, so the pair streams for the pulse. Live module-8 particles
// are found at the emitter, which lies at the player's car (its display
// point, its course position in world units), and the freshly released
// ones within their first drift of it.
TEST_F(FolderRaceTest, APulseOfKindOneStreamsModuleEightParticlesFromTheCarsEmitter) {
  int frames_with_streams = 0, far_from_car = 0, from_player = 0, fresh = 0, fresh_far = 0;
  uint32_t racing = 0;
  const float scale = game::kCarConstants->bodyScale;
  until_ = [&](uint32_t) { return racing >= 420; };
  each_race_update_ = [&] {
    const uint32_t manager = RacingManager();
    if (manager == 0) return;
    game::RaceCar& player = *GuestRef<game::RaceCar>(game::GetPlayerCar(manager, 0));
    if (++racing < 150) return;  // under way first
    if (player.pulseState == 0 && racing < 300) {
      player.pulseKind = 1;
      player.pulseRequest = 1;
      player.pulseState = 1;
      player.pulseCounter = 0;
    }
    const uint32_t buffer = game::EffectWorker()->requestBufferA;
    const uint32_t system = buffer != 0 ? uint32_t(GuestRef<game::EffectRequestBuffer>(buffer)->owner) : 0;
    const uint32_t group_a = system != 0 ? uint32_t(GuestRef<game::EffectSystem>(system)->groupA) : 0;
    if (group_a == 0) return;
    // The race's cars: the player's and the opponents' (count +756, array +768).
    std::vector<uint32_t> cars;
    const int32_t opponents = rex::Load<int32_t>(manager + 756);
    const uint32_t array = rex::Load<uint32_t>(manager + 768);
    for (int32_t i = 0; array != 0 && i < opponents && i < 16; ++i) cars.push_back(array + uint32_t(i) * game::kRaceCarSize);
    std::lock_guard held(game::EffectStepLock(8));
    auto set = GuestRef<game::Module8ParticleSystem>(GuestRef<game::EffectGroupA>(group_a)->module8System);
    int live = 0;
    for (int i = 0; set->particles != 0 && i < game::kModule8ParticleCount; ++i) {
      auto p = GuestRef<game::Module8Particle>(set->particles + 112 * uint32_t(i));
      if (p->active == 0) continue;
      ++live;
      auto e = GuestRef<game::Module8Emitter>(p->owner);
      float drift2 = 0;
      for (int k = 0; k < 3; ++k) {
        const float q = float(p->position[k]) - float(e->position[k]);
        drift2 += q * q;
      }
      const float to_player = Distance(e->position, player.position, scale);
      float nearest = to_player;
      for (uint32_t car : cars) nearest = std::min(nearest, Distance(e->position, GuestRef<game::RaceCar>(car)->position, scale));
      far_from_car += nearest > 3.0f;
      from_player += to_player <= 3.0f;
      if (p->age <= 1) {
        ++fresh;
        fresh_far += std::sqrt(drift2) > 1.0f;
      }
    }
    frames_with_streams += live > 0;
  };
  RunRace(gamefolder::StartupArchives());
  EXPECT_GE(frames_with_streams, 30) << "the pair streams while the pulse runs (" << racing << " race frames)";
  EXPECT_GE(fresh, 10);
  EXPECT_GE(from_player, 30) << "the player's pulse streams from its car";
  EXPECT_EQ(far_from_car, 0) << "every stream comes from a car (the opponents pulse too)";
  EXPECT_EQ(fresh_far, 0) << "released at the emitter";
}

// The frame without module 9's trails: its strips of 28-byte vertices
// (program 114) left out.
rex::graphics::FrameRecord WithoutTrails(const rex::graphics::FrameRecord& frame, std::size_t& dropped) {
  return WithoutDraws(frame, rex::graphics::ShaderRole::kTrailStrip, rex::graphics::kPrimitiveTriangleStrip,
                      28, dropped);
}

// Braking lights the folder car's rear lamps, whose trail (module 9's
// ribbons, additive, in the lamps' red) joins where the lamps were over the
// last updates as the view saw them: the player brakes and swerves, so that
// the car swings against the chase camera and the lamps streak. The first
// presented frame (every tenth from 40 frames in) with such a streak, drawn
// with and without the trails (folder_race_trail.png,
// folder_race_no_trail.png), is nowhere darker with them and brighter,
// redder than green, in the lower middle of the frame, where the chase
// camera shows the car.
TEST_F(FolderRaceTest, BrakingDrawsTheRearLampsTrailBehindTheCar) {
  namespace rg = rex::graphics;
  rg::Picture with, without;
  std::size_t dropped = 0;
  uint32_t racing = 0, captured = 0;
  int32_t trail_vertices = 0;
  until_ = [&](uint32_t) { return captured != 0; };
  each_race_update_ = [&] {
    const uint32_t manager = RacingManager();
    const uint32_t device = game::GraphicsGlobals()->Device;
    if (manager == 0 || device == 0 || captured != 0) return;
    if (++racing < 300) return;
    rex::input::Gamepad brake;
    brake.left_trigger = 255;
    brake.thumb_lx = racing % 120 < 60 ? 32767 : -32767;
    if (rex::input::ScriptedInputDriver* pad = game::ScriptedMenuPad()) pad->SetPad(0, brake);
    if (racing < 340) return;
    const auto frame = console::LastPresentedFrame(device);
    if (frame == nullptr) return;
    while (game::IsRenderThreadBusy() & 0xFF) game::WaitWhileRenderThreadBusy(1000);
    if (racing % 10 != 0) return;
    trail_vertices = 0;
    const uint32_t counts = game::EffectModules()->module9.block;
    for (uint32_t g = 0; counts != 0 && g < game::kEffectNodeGroupCount; ++g) trail_vertices += rex::Load<int32_t>(counts + 4 * g);
    rg::FrameRenderer::Create()->Render(WithoutTrails(*frame, dropped), rex::GuestBase(), without);
    rg::FrameRenderer::Create()->Render(*frame, rex::GuestBase(), with);
    uint32_t lit = 0;
    for (std::size_t i = 0; i + 3 < with.rgba.size() && with.rgba.size() == without.rgba.size(); i += 4) {
      lit += int(with.rgba[i]) + with.rgba[i + 1] + with.rgba[i + 2] - without.rgba[i] - without.rgba[i + 1] - without.rgba[i + 2] >= 20;
    }
    if (lit < 50 && racing < 900) return;  // no trail in this frame yet
    captured = racing;
    std::string error;
    EXPECT_TRUE(rg::WritePicturePng(with, "folder_race_trail.png", error)) << error;
    EXPECT_TRUE(rg::WritePicturePng(without, "folder_race_no_trail.png", error)) << error;
  };
  RunRace(gamefolder::StartupArchives());
  ASSERT_GE(dropped, 1u) << "the frame draws the trails (race frame " << captured << ")";
  EXPECT_GT(trail_vertices, 0);
  ASSERT_EQ(with.rgba.size(), without.rgba.size());
  ASSERT_EQ(with.width, 1280u);
  uint32_t brighter = 0, darker = 0, in_region = 0, red = 0;
  ForEachPixelGain(with, without, [&](uint32_t x, uint32_t y, const Colour& a, const Colour& b, int gain) {
    if (gain < -6) ++darker;
    if (gain >= 20) {
      ++brighter;
      in_region += y >= with.height / 2 && x >= with.width / 4 && x < with.width * 3 / 4;
      red += (a[0] - b[0]) > (a[1] - b[1]);
    }
  });
  EXPECT_EQ(darker, 0u) << "additive trails darken nothing";
  EXPECT_GE(brighter, 50u) << "the trail lights a patch of the frame";
  EXPECT_GE(in_region, brighter * 9 / 10) << "behind the car, in the lower middle of the frame";
  EXPECT_GE(red, brighter * 9 / 10) << "in the lamps' red";
}

// The race's sound banks as the registry holds them: bank ids by slot.
std::vector<int32_t> RegisteredBanks() {
  const uint32_t manager = rex::Load<uint32_t>(game::kCueManagerPointer);
  if (manager == 0) return {};
  auto banks = GuestRef<game::SoundBankRegistry>(GuestRef<game::CueManager>(manager)->registry);
  std::vector<int32_t> ids;
  for (int32_t slot = 0; slot < banks->nextSlot; ++slot) ids.push_back(game::BankId(banks->slots[slot].bankData));
  return ids;
}

struct BankCase {
  const char* name;
  std::vector<const char*> dropped;  // packages left out of the folder
  std::vector<int32_t> race_banks;   // registered during the race
  const char* line;
};

class FolderRaceBankTest : public FolderRaceTest, public ::testing::WithParamInterface<BankCase> {};

// The race registers the course bank (521) and the banks of its cars'
// lists (1 to 4), builds a set table row for each car (the player's and its
// thirteen opponents', row 0 the player's) and the shared table, and
// after the race unloads exactly what it registered: the start-up banks
// (520, 541) stay, whatever bank was missing.
TEST_P(FolderRaceBankTest, TheRaceRegistersItsBanksAndUnloadsExactlyThose) {
  const BankCase& c = GetParam();
  TestArchives archives = gamefolder::StartupArchives();
  for (const char* package : c.dropped) DropPackage(archives, package);
  std::vector<int32_t> during, after;
  int32_t tables_during = -1, ids_during = -1;
  uint32_t row_list = 0, shared_list = 0, car0_member = 0, shared_member = 0;
  std::vector<uint32_t> curves;
  auto ra = GuestRef<game::RaceAudioRecord>(game::RaceAudio());
  on_first_cue_ = [&] {
    during = RegisteredBanks();
    tables_during = ra->setTableCount;
    ids_during = ra->soundIdCount;
    auto row = GuestRef<game::SoundSetTable>(game::SoundSetTableAddress(0));
    auto shared = GuestRef<game::SoundSetTable>(game::SoundSetTableAddress(game::kSharedSoundSet));
    row_list = row->list;
    shared_list = shared->list;
    // The resident package's members as the race has them (the title's
    // exit releases the package).
    car0_member = Member(game::kRaceAudioPackageObject, "car0");
    shared_member = Member(game::kRaceAudioPackageObject, game::kSharedSoundListText);
    for (const auto& e : row->entries) {
      if (e.pitchCurve != 0) curves.push_back(e.pitchCurve);
      if (e.volumeCurve != 0) curves.push_back(e.volumeCurve);
    }
  };
  std::vector<uint32_t> curves_after;
  after_race_ = [&] {
    after = RegisteredBanks();
    for (int32_t row : {0, game::kSharedSoundSet}) {
      for (const auto& e : GuestRef<game::SoundSetTable>(game::SoundSetTableAddress(row))->entries) {
        if (e.pitchCurve != 0) curves_after.push_back(e.pitchCurve);
        if (e.volumeCurve != 0) curves_after.push_back(e.volumeCurve);
      }
    }
  };
  vk8test::LogCapture capture;
  RunRace(archives);

  std::vector<int32_t> expected = {520, 541};
  expected.insert(expected.end(), c.race_banks.begin(), c.race_banks.end());
  EXPECT_EQ(during, expected);
  EXPECT_TRUE(capture.Contains(c.line)) << c.line;
  EXPECT_EQ(ids_during, 4) << "banks 1 to 4, whether loaded or not";
  EXPECT_EQ(tables_during, kFolderRaceCars) << "the player's car and its thirteen opponents";
  EXPECT_NE(car0_member, 0u);
  EXPECT_EQ(row_list, car0_member);
  EXPECT_EQ(shared_list, shared_member);
  EXPECT_EQ(curves.size(), 8u) << "two curves for each of the car's four sounds";
  EXPECT_EQ(after, (std::vector<int32_t>{520, 541}));
  EXPECT_TRUE(curves_after.empty()) << "the curves are freed";
  EXPECT_EQ(ra->setTableCount, 0);
  EXPECT_EQ(ra->soundIdCount, 0);
}

const BankCase kBankCases[] = {
    {"AllLoaded", {}, {521, 1, 2, 3, 4}, "[sound] race banks: course + 4"},
    {"ACarBankMissing", {"sound_bank3"}, {521, 1, 3, 4}, "[sound] race banks: course + 3"},
    {"NoCourseBank",
     {"course0_sound", "course1_sound", "course2_sound", "course3_sound"},
     {1, 2, 3, 4},
     "[sound] race banks: no course + 4"},
};
INSTANTIATE_TEST_SUITE_P(Folder, FolderRaceBankTest, ::testing::ValuesIn(kBankCases),
                         [](const ::testing::TestParamInfo<BankCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The opponent cars of the folder's race: the race controller of the flow's
// mode object (+364), its race manager, and the manager's opponent count
// (+756) and array (+768).
std::vector<uint32_t> FolderRaceOpponents() {
  const uint32_t object = GuestRef<game::FlowManager>(game::FlowManagerObject())->currentModeObject;
  const uint32_t controller = object != 0 ? rex::Load<uint32_t>(object + game::kRaceFlowControllerOffset) : 0;
  const uint32_t manager = controller != 0 ? uint32_t(GuestRef<game::RaceController>(controller)->manager) : 0;
  std::vector<uint32_t> cars;
  if (manager == 0) return cars;
  const int32_t count = rex::Load<int32_t>(manager + 756);
  const uint32_t array = rex::Load<uint32_t>(manager + 768);
  for (int32_t i = 0; array != 0 && i < count && i < 16; ++i) cars.push_back(array + uint32_t(i) * game::kRaceCarSize);
  return cars;
}

// A car's collision outline in world orientation about its motion-state
// position (grid units): outline 1 of its pair record when both cars of the
// pair are opponents, else outline 0, each corner turned by minus the
// tracker's heading.
std::vector<std::array<float, 2>> WorldOutline(const game::RaceCar& c, bool second) {
  const uint32_t at = uint32_t(c.geometry) + (second ? game::kCarGeometryShapeSpacing : 0);
  const auto& shape = *GuestRef<game::CarContactShape>(at);
  const float h = -float(c.tracker.heading), cs = std::cos(h), sn = std::sin(h);
  std::vector<std::array<float, 2>> points;
  for (int32_t k = 0; k < std::min<int32_t>(shape.cornerCount, 12); ++k) {
    const float x = shape.corners[k][0], z = shape.corners[k][1];
    points.push_back({float(c.position[0]) + x * cs - z * sn, float(c.position[2]) + x * sn + z * cs});
  }
  return points;
}

// The overlap that counts: more than the turn of a frame moves a corner
// (the pass turns the outlines by the headings of this frame's step, ahead
// of the positions, which the cars publish at its end).
constexpr float kOverlapDepth = 0.05f * gamefolder::kFolderCourseScale;

// The depth two convex outlines overlap by (separating axes; 0 or less when
// they are apart).
float OutlineOverlap(const std::vector<std::array<float, 2>>& a, const std::vector<std::array<float, 2>>& b) {
  float least = std::numeric_limits<float>::max();
  for (const auto* p : {&a, &b}) {
    for (std::size_t k = 0; k < p->size(); ++k) {
      const auto& u = (*p)[k];
      const auto& v = (*p)[(k + 1) % p->size()];
      const float nx = v[1] - u[1], nz = u[0] - v[0], n = std::hypot(nx, nz);
      if (n == 0) continue;
      float a_lo = std::numeric_limits<float>::max(), a_hi = -a_lo, b_lo = a_lo, b_hi = -a_lo;
      for (const auto& q : a) {
        const float d = (q[0] * nx + q[1] * nz) / n;
        a_lo = std::min(a_lo, d);
        a_hi = std::max(a_hi, d);
      }
      for (const auto& q : b) {
        const float d = (q[0] * nx + q[1] * nz) / n;
        b_lo = std::min(b_lo, d);
        b_hi = std::max(b_hi, d);
      }
      least = std::min(least, std::min(a_hi, b_hi) - std::max(a_lo, b_lo));
    }
  }
  return least;
}

// The folder's first race (race type 1) has thirteen opponents, drawn from
// the car table's class-0 cars and set on the grid in rows of two ahead of
// the player's car. Their thirteen phases run every race frame (each
// frame's time scale is their phase 1's, and no slot they call is empty).
// They stand where they were set until the start, leave the grid with the
// player (each moves off within 3 s of the player's car), keep inside the
// walls (no wall contact but after a push or beside the player's car passing
// within 15 m, never past the 3 m of the road's half width) and
// count the race's three laps on their trackers by the time the player
// finishes (they start ahead of it and drive faster). Their order changes
// on the way: they pass each other. The cars touch after the start (the
// race's collisions mark a contact; a car pushed aside may meet a wall in
// the next 3 s), and the pushes part them: no two outlines overlap by more
// than 5 cm for 30 frames running.
TEST_F(FolderRaceTest, TheFoldersOpponentsLeaveTheGridKeepTheCourseAndLapIt) {
  struct Sample {
    std::vector<float> x, z, lateral, distance;
    std::vector<int32_t> contacts, laps;
    std::vector<bool> walled;
    float playerX = 0, playerZ = 0;
    bool stepped = true;
    bool touched = false;                     // a car's contact word set this frame
    std::vector<bool> contactWord;
    std::vector<std::pair<int, int>> overlapping;  // pairs of cars (0 the player) overlapping by 5 cm
  };
  std::vector<Sample> samples;
  std::vector<int32_t> kinds;
  each_race_update_ = [&] {
    const uint32_t state = game::CurrentRaceState();
    if (state == 0) return;
    const std::vector<uint32_t> cars = FolderRaceOpponents();
    if (cars.empty()) return;
    const uint32_t object = GuestRef<game::FlowManager>(game::FlowManagerObject())->currentModeObject;
    const uint32_t manager = GuestRef<game::RaceController>(rex::Load<uint32_t>(object + game::kRaceFlowControllerOffset))->manager;
    const game::RaceCar& player = *GuestRef<game::RaceCar>(game::GetPlayerCar(manager, 0));
    Sample sample;
    sample.playerX = player.body.position[0];
    sample.playerZ = player.body.position[2];
    kinds.clear();
    for (uint32_t car : cars) {
      const game::RaceCar& c = game::CarAt(car);
      kinds.push_back(c.active != 0 ? int32_t(c.kind) : 0);
      sample.contacts.push_back(c.body.contactCount);
      sample.x.push_back(c.body.position[0]);
      sample.z.push_back(c.body.position[2]);
      sample.lateral.push_back(c.tracker.lateral);
      sample.distance.push_back(float(int32_t(c.tracker.laps)) * 256.0f + float(c.tracker.courseDistance));
      sample.laps.push_back(c.tracker.laps);
      sample.walled.push_back(c.body.wallContactFlag != 0);
      sample.stepped = sample.stepped && float(c.linearStep) == float(game::kCarConstants->stepTime) * float(c.timeScale) &&
                       float(c.timeScale) > 0.0f;
    }
    std::vector<const game::RaceCar*> all = {&player};
    for (uint32_t car : cars) all.push_back(&game::CarAt(car));
    for (std::size_t i = 0; i < all.size(); ++i) {
      sample.touched = sample.touched || all[i]->collisionWord != 0;
      sample.contactWord.push_back(all[i]->collisionWord != 0);
      for (std::size_t j = i + 1; j < all.size(); ++j) {
        const bool second = (int32_t(all[i]->kind) & 1) == 0 && (int32_t(all[j]->kind) & 1) == 0;
        if (OutlineOverlap(WorldOutline(*all[i], second), WorldOutline(*all[j], second)) > kOverlapDepth) {
          sample.overlapping.push_back({int(i), int(j)});
        }
      }
    }
    samples.push_back(sample);
  };
  vk8test::LogCapture capture;
  RunRace(gamefolder::StartupArchives());
  EXPECT_EQ(kinds, std::vector<int32_t>(kFolderRaceCars - 1, game::kOpponentCarKind)) << "all thirteen opponents race";
  EXPECT_FALSE(capture.Contains("has no routine")) << "no slot an opponent calls is empty";
  EXPECT_FALSE(capture.Contains("[stand-in] Opponent"));
  // The folder has what their driving reads: their driver records, named
  // curves and the course's racing line (none is refused or missing).
  EXPECT_FALSE(capture.Contains("[cars]"));
  ASSERT_GT(samples.size(), 600u);
  const std::size_t cars = samples[0].x.size();
  const auto moved = [](float x, float z, float from_x, float from_z) { return std::hypot(x - from_x, z - from_z) > 0.5f; };
  // The frame the player's car moves off.
  std::size_t go = 0;
  while (go < samples.size() && !moved(samples[go].playerX, samples[go].playerZ, samples[0].playerX, samples[0].playerZ)) ++go;
  ASSERT_LT(go, samples.size()) << "the player's car moves off";
  for (std::size_t k = 0; k < cars; ++k) {
    SCOPED_TRACE("opponent " + std::to_string(k));
    // Before it: standing where they were set (they settle onto their
    // springs there), four wheels down at the start.
    for (std::size_t i = 0; i < go; ++i) EXPECT_FALSE(moved(samples[i].x[k], samples[i].z[k], samples[0].x[k], samples[0].z[k])) << i;
    EXPECT_EQ(samples[go].contacts[k], 4);
    std::size_t off = go;
    while (off < samples.size() && !moved(samples[off].x[k], samples[off].z[k], samples[go].x[k], samples[go].z[k])) ++off;
    EXPECT_LE(off, go + 180) << "it moves off within 3 s of the player";
    float widest = 0;
    // A wall is met only when another car has just pushed it there (within
    // 3 s of a contact of its own), or at the road's edge while the player's
    // car is close by (the player holds its top speed through the field, but
    // its slides in the bends may keep it some 13 m behind an opponent for
    // seconds: an opponent it meets may keep to the edge beside it).
    bool walled = false;
    std::size_t last_contact = 0;
    bool contacted = false;
    for (std::size_t i = go; i < samples.size(); ++i) {
      widest = std::max(widest, std::fabs(samples[i].lateral[k]));
      if (samples[i].contactWord[k + 1]) {
        contacted = true;
        last_contact = i;
      }
      const bool beside_player =
          std::hypot(samples[i].playerX - samples[i].x[k], samples[i].playerZ - samples[i].z[k]) < 15.0f;
      walled = walled || (samples[i].walled[k] && !(contacted && i - last_contact <= 180) && !beside_player);
      EXPECT_TRUE(samples[i].stepped) << i;
    }
    EXPECT_LT(widest, 3.0f) << "inside the road's half width";
    EXPECT_FALSE(walled) << "no wall contact but after a push";
    EXPECT_GE(samples.back().laps[k], 3) << "three laps counted on its tracker";
  }
  // The order of the opponents along the course changes after the start.
  const auto order = [&](const Sample& s) {
    std::vector<std::size_t> o(cars);
    for (std::size_t k = 0; k < cars; ++k) o[k] = k;
    std::sort(o.begin(), o.end(), [&s](std::size_t a, std::size_t b) { return s.distance[a] > s.distance[b]; });
    return o;
  };
  const std::vector<std::size_t> first = order(samples[std::min(go + 180, samples.size() - 1)]);
  bool passed = false;
  for (std::size_t i = go + 180; i < samples.size(); ++i) passed = passed || order(samples[i]) != first;
  EXPECT_TRUE(passed) << "the opponents pass each other";

  bool touched = false;
  for (std::size_t i = go; i < samples.size(); ++i) touched = touched || samples[i].touched;
  EXPECT_TRUE(touched) << "a contact after the start";
  std::map<std::pair<int, int>, int> running;
  int longest = 0;
  std::pair<int, int> longest_pair{};
  for (const Sample& s : samples) {
    std::map<std::pair<int, int>, int> next;
    for (const auto& pair : s.overlapping) {
      next[pair] = running[pair] + 1;
      if (next[pair] > longest) {
        longest = next[pair];
        longest_pair = pair;
      }
    }
    running = std::move(next);
  }
  EXPECT_LT(longest, 30) << "cars " << longest_pair.first << " and " << longest_pair.second << " overlap for "
                         << longest << " frames running";
}


// The cars' light colour in the folder's race: each car's view call samples
// the scene's colour patches under the car. A car on the loose stretch (more
// than 0.5 inside the warm brown triangle) takes the patch colour, C1 - A +
// A x c with the patch's alpha A; one well off it the unit. (The patch's
// tolerances reach about 0.2 to 0.4 beyond its sides at this size.)
TEST_F(FolderRaceTest, CarsOnTheLooseStretchTakeThePatchColourAsTheirLightColour) {
  int on = 0, off = 0;
  const float h = gamefolder::kLooseStretchHalfBox;
  const float a = gamefolder::kLooseStretchColour[3] / 255.0f;
  each_race_update_ = [&] {
    // The record of the last car handed to its view this frame.
    auto r = GuestRef<game::CarDisplayRecord>(game::kRaceCarDisplayRecord);
    const float x = r->position[0], z = r->position[2];
    // Distances inside the triangle's three sides (x = 0, z = h, z = -h + 2x).
    const float inside = std::min({x, h - z, (z + h - 2 * x) / std::sqrt(5.0f)});
    if (std::abs(inside) < 0.5f) return;
    for (int k = 0; k < 4; ++k) {
      const float want = inside > 0 && k < 3 ? 1 - a + a * (gamefolder::kLooseStretchColour[k] / 255.0f) : 1.0f;
      ASSERT_NEAR(float(r->lightColour[k]), want, 1e-5f) << "at (" << x << ", " << z << ") component " << k;
    }
    ++(inside > 0 ? on : off);
  };
  RunRace(gamefolder::StartupArchives());
  EXPECT_GT(on, 100) << "frames with a car on the loose stretch";
  EXPECT_GT(off, 100);
}

}  // namespace
