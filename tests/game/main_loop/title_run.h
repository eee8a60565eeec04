// The title's start-up on the generated game folder's archives, run in the
// test's process: StartupListTest sets up what the start-up list reads
// (their directory in guest memory as the image holds it, the stand-ins'
// globals, a flow root of fakes at kFlowRoot); ImageEntryTest adds the
// image's routines and data, so that the image's entry point runs the whole
// title on a title thread with a still test clock.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <numbers>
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
#include "host_test.h"
#include "package_encoder.h"
#include "../packages/package_test.h"
#include "game/movie/movie_stages.h"
#include "game/draw2d/font_system.h"
#include "game/front_end/screen_object.h"
#include "game/front_end/screen_text.h"
#include "game/game_flow/flow_stand_ins.h"
#include "course_scene.h"
#include "game_folder.h"
#include "console/crt.h"
#include "rex/input/input_system.h"
#include "rex/input/scripted_input_driver.h"
#include "console/d3d.h"
#include "console/heap.h"
#include "console/files.h"
#include "console/user_services.h"
#include "console/xnotify.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/controllers/menu_input.h"
#include "console/audio.h"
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
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_slots.h"
#include "game/render_handlers/sky_data.h"
#include "game/file_io/file_io.h"
#include "game/file_io/file_layer.h"
#include "game/game_flow/game_flow.h"
#include "game/game_flow/race_flow_a.h"
#include "game/race/race_controller.h"
#include "game/car_dynamics/car_data.h"
#include "game/hud/race_commentary.h"
#include "game/hud/lap_panel.h"
#include "game/hud/race_hud_base.h"
#include "game/screen_elements/screen_layout.h"
#include "game/race/race_records.h"
#include "game/race/race_start.h"
#include "game/car_dynamics/race_car.h"
#include "game/course/course_data.h"
#include "game/game_flow/race_flow_b.h"
#include "game/race/race_controller.h"
#include "game/race/race_manager.h"
#include "game/race_modes/race_state.h"
#include "font_blocks.h"
#include "race_texts.h"
#include "game/audio_control/race_audio.h"
#include "game/audio_control/race_audio_records.h"
#include "game/online/online_data.h"
#include "game/online_manager/online_manager_object.h"
#include "game/session_transport/session_transport.h"
#include "console/online_services.h"
#include "game/media_platform/media_globals.h"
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
#include "game/scene/texture_registry.h"
#include "game/routines/routines.h"
#include "game/image_data/image_data.h"
#include "game/save_data/progress_block.h"
#include "game/system_services/system_services.h"
#include "game/sound/cue_manager.h"
#include "game/sound/sound_bank_registry.h"
#include "game/threads/thread_object.h"
#include "game/ui_runtime/ui_pool.h"
#include "host_test.h"
#include "rex/graphics/frame_record.h"
#include "rex/graphics/frame_renderer.h"
#include "game/view_render/view_draw.h"
#include "frame_keeper.h"
#include "game/support/shared_words.h"
#include "rex/memory/guest_heap.h"

namespace titletest {

using game::GameObject;
using game::PackageObject;
using pkgtest::PackageTest;
using pkgtest::TestArchives;
using rex::GuestRef;

constexpr uint32_t kGame = 0x40900000;
constexpr uint32_t kFlowRoot = 0x40900100;
constexpr uint32_t kFlowRootTable = 0x40900110;

class StartupListTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    for (auto routines : {&game::RegisterFileIoRoutines, &game::RegisterPackageLoaderRoutines,
                          &game::RegisterDataTableRoutines, &game::RegisterThreadRoutines,
                          &game::RegisterRenderQueueRoutines, &game::RegisterSystemServicesRoutines,
                          &game::RegisterOnlineManagerRoutines, &game::RegisterSessionTransportRoutines,
                          &game::RegisterStreamEngineRoutines, &game::RegisterMediaPlatformRoutines}) {
      vk8test::InstallRoutines(routines);
    }
    // The media layer that the movie player's start brings up.
    Claim(game::kMediaPlatformDataBlock, game::kOwnDataBlockSize);
    game::WriteMediaPlatformData();
    Claim(game::kMovieImageData, game::kMovieImageDataEnd - game::kMovieImageData);
    game::WriteMovieImageData();
    game::WriteMovieStageTables();
    // The movie stream layer and sound player: their routines, tables,
    // state and option defaults.
    vk8test::InstallRoutines(&game::RegisterMovieStreamRoutines);
    vk8test::InstallRoutines(&game::RegisterMovieSoundRoutines);
    for (uint32_t block : {game::kMovieStreamDataBlock, game::kMovieSoundDataBlock, game::kStreamBufferDataBlock}) {
      Claim(block, game::kOwnDataBlockSize);
    }
    game::WriteMovieSoundData();
    Claim(game::kStreamImageData, game::kStreamImageDataEnd - game::kStreamImageData);
    game::WriteStreamLayerImageData();
    game::WriteOnlineManagerClassTable();
    game::WriteSessionTransportClassTables();
    // The online services start afresh in each case.
    Claim(game::kOnlineStartedAddress, 4);
    console::ResetOnlineServices();
    Claim(game::kGameStateObjectAddress, sizeof(game::GameStateObject));
    game::WriteDataTableClassTables();
    game::WriteLanguageData();
    game::WriteFileIoData();
    Claim(game::kMainLoopDataBase, game::kOwnDataBlockSize);
    Claim(game::kGameObjectPointer, 4);
    Claim(game::kTextureRegistry, sizeof(game::ResourceMap));
    Claim(game::kTextureGroupRegistry, sizeof(game::TextureGroupRegistry));
    Claim(game::kMainLoopImageData, game::kMainLoopImageDataEnd - game::kMainLoopImageData);
    game::WriteStartupNames();
    Claim(game::kDataRegistry, sizeof(game::DataRegistry));
    game::ConstructDataRegistry(game::kDataRegistry);  // built before main
    Claim(game::kSoundDataBlock, game::kOwnDataBlockSize);  // the sound system's globals
    Claim(game::kAudioControlDataBlock, game::kOwnDataBlockSize);
    Claim(game::kSoundImageData, game::kImageDataBlockSize);
    game::WriteSoundImageData();
    game::WriteAudioControlImageData();
    game::WriteStreamFileTables();
    game::InitSoundFacadeGlobals(game::SoundFacade());  // built before main
    Claim(game::StreamManager(), sizeof(game::StreamManagerRecord));
    game::ConstructStreamManager(game::StreamManager());  // built before main
    console::UseManualAudioClock(true);
    // The flow's activities (built before main), their text packages and
    // names, and the font.
    vk8test::InstallRoutines(&game::RegisterGameFlowRoutines);
    vk8test::InstallRoutines(&game::RegisterScreenObjectRoutines);
    Claim(game::kFlowNames, game::kFlowNamesEnd - game::kFlowNames);
    game::WriteFlowNames();
    game::WriteScreenObjectClassTables();
    game::WriteFlowActivityClassTables();
    Claim(game::FrontEndActivityObject(), game::MessageScreenObject() + 0x200 - game::FrontEndActivityObject());
    Claim(game::ScreenSetObject(), game::kScreenSetObjectSize);
    Claim(game::FrontEndTextPackage(), 4 * sizeof(game::PackageObject));
    game::ConstructFrontEndActivity();
    game::ConstructLoadingActivity();
    game::ConstructMessageActivity();
    Claim(game::kFontSystem, sizeof(game::FontSystem));
    Claim(game::kSystemServicesDataBase, game::kSystemServicesDataEnd - game::kSystemServicesDataBase);
    console::ResetFileSystemForTesting();
    console::ResetUserServices();  // the notification listeners of earlier tests go
    ASSERT_TRUE(console::MountFileDevice("game", dir_.path()));

    const uint32_t start = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      flow_calls_.push_back("start");
      EXPECT_EQ(ctx.r3.u32, kFlowRoot);
      // The flow starts last, after the effect resources are bound.
      effect_loaded_at_flow_start_ = GuestRef<PackageObject>(game::kEffectPackageObject)->slot >= 0;
    });
    const uint32_t update = fakes_.AddAnywhere([this](rex::PPCContext&, uint8_t*) { flow_calls_.push_back("update"); });
    const uint32_t shutdown =
        fakes_.AddAnywhere([this](rex::PPCContext&, uint8_t*) { flow_calls_.push_back("shut down"); });
    WriteBE<uint32_t>(kFlowRoot, kFlowRootTable);
    WriteBE<uint32_t>(kFlowRootTable + 4 * game::kFlowManagerStartSlot, start);
    WriteBE<uint32_t>(kFlowRootTable + 4 * game::kFlowManagerUpdateSlot, update);
    WriteBE<uint32_t>(kFlowRootTable + 4 * game::kFlowManagerShutdownSlot, shutdown);
    Claim(game::kPoolDescriptorAddress, sizeof(game::PoolDescriptor));
    game_ = Record<GameObject>(kGame);
    std::memset(&*game_, 0xEE, sizeof(GameObject));
    game_->flowRoot = kFlowRoot;
    game_->renderer = 0;
  }
  void TearDown() override {
    // A start-up that was not shut down leaves the media workers running.
    game::StopMoviePlayer();
    game::SoundShutdown();
    console::XAudioShutDownEntry();
    game::ShutdownPool();
    game::CloseArchiveFiles();
    game::StopFileIo();
    console::ResetFileSystemForTesting();
    console::ResetUserServices();
    PackageTest::TearDown();
  }

  // Writes the directory and the archive files; returns archive 0.
  std::string WriteGameFolder(const TestArchives& archives) {
    const auto files = WriteDirectory(archives, gamefolder::kArchivePaths);
    for (uint32_t a = 0; a < game::kArchiveCount; ++a) {
      dir_.Write("data/archive" + std::to_string(a) + ".bin", files[a]);
    }
    for (uint32_t f = 0; f < 4; ++f) dir_.Write(gamefolder::FolderStreamPath(f), gamefolder::MakeFolderStreams().files[f]);
    return files[0];
  }
  uint32_t Member(uint32_t package, const char* name) { return game::GetPackageMember(package, Text(name)); }

  vk8test::TempDir dir_;
  GuestRef<GameObject> game_{0};
  std::vector<std::string> flow_calls_;
  bool effect_loaded_at_flow_start_ = false;
};

class ImageEntryTest : public StartupListTest {
 protected:
  void SetUp() override {
    StartupListTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterGameRoutines);
    game::WriteImageData();
    Claim(game::kControllerRecords, game::kControllerRecordSize * 4);
    Claim(game::kMenuInputRepeat, sizeof(game::MenuInputRepeat));
    Claim(game::kProgressBlock, game::kProgressBlockSize);
    for (uint32_t word : {game::kHandOverWord, game::kRenderBusyCount, game::kRendererPointer,
                          game::LoopControlPointer(), game::FrameTimerPointer()}) {
      WriteBE<uint32_t>(word, 0);
    }
    // The program's input system without host devices but the keyboard's
    // pad (pad 0, connected, no key down), which every run of the program
    // has: a race is held while player 1's pad is missing. The stand-in
    // menu player's scripted pad is added in front of it. One for the whole
    // test program (the player keeps its pad in it).
    static rex::input::InputSystem* const input = [] {
      rex::input::InputSystem* system = rex::input::CreateDefaultInputSystem(true).release();
      auto keyboard = std::make_unique<rex::input::ScriptedInputDriver>();
      keyboard->SetPad(0, rex::input::Gamepad{});
      system->AddDriver(std::move(keyboard));
      return system;
    }();
    rex::input::SetCurrentInputSystem(input);
    // The title plays the scripted demo: the stand-in menu player and the
    // automatic driver.
    game::SetScriptedPlay(true);
  }
  void TearDown() override {
    rex::input::SetCurrentInputSystem(nullptr);
    StartupListTest::TearDown();
  }
  // A user data folder, as every run of the program has: the saves' storage
  // device is there (without one the front end's save dialog, once save
  // data is in use, takes the device for removed).
  vk8test::TempDir user_dir_;
  vk8test::ScopedDataRoots user_roots_{{{}, user_dir_.path(), {}, {}}};
  // Runs the image's entry point on a title thread; the title's exit code.
  static uint32_t RunTitle() {
    vk8test::GuestThread title([] {
      rex::CallGuest(game::kImageEntryPoint);
      return 99u;
    });
    return title.Join();
  }

  vk8test::TestClock clock_{6000, 1'000'000};  // still: every step runs one update
};

}  // namespace titletest
