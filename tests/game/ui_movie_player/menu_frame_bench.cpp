// One front-end menu frame: the generated folder's two movies (the main
// movie's title, the main menu's four buttons and labels) each advanced one
// frame step and drawn with their default renderer and drawer into the 2D
// queue (the font's glyph sprites of the folder's texts), every iteration
// into an emptied queue. Reports the share of a 1/60 s frame one menu frame
// takes ("frame_share"), without and with the pad step the screens take
// between the advance and the draw (a navigate, down and up in turn, so the
// focus moves and its handlers run, and a key a frame), and as the menu
// screen's UpdateScreenMovies runs it (the two movies in the screen's slots
// 10 and 11, each advanced, given the pad and drawn; the screen's class
// operations called); and the front-end screen object's own per-frame step
// (RunFrontEndScreen: the sound object's update, the text step values, the
// online screens', sign-in's, menu's and arcade corner's steps, the online
// record's copy) and one bound command (the binding table the build writes,
// the command bound last, so the step scans the whole table), each as its
// share of the 1/60 s frame.
//
//   build/<preset>/tests/game/ui_movie_player/menu_frame_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "../draw2d/draw2d_bench.h"
#include "font_blocks.h"
#include "front_end_movies.h"
#include "game/controllers/controller_record.h"
#include "game/front_end/screen_object.h"
#include "game/front_end/screen_text.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_build.h"
#include "game/front_end_screens/screen_commands.h"
#include "game/save_data/progress_block.h"
#include "game/ui_movie_player/movie_input.h"
#include "game/ui_movie_player/draw_pass.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_resource.h"
#include "game/ui_movie_player/update_pass.h"
#include "game/ui_runtime/movie_handles.h"
#include "game/ui_runtime/ui_pool.h"
#include "script_runtime_setup.h"
#include "ui_movie_builder.h"

namespace {

constexpr uint32_t kHandles = 0x41000000;  // the two UI movie handles
constexpr uint32_t kFaceTextures = 0x41000100;
constexpr uint32_t kScreen = 0x41000200;  // the menu screen's screen object

enum class Step { kMovies, kMoviesWithPad, kScreenUpdate };

void MenuFrame(benchmark::State& state, Step step) {
  const bool pad = step != Step::kMovies;
  const uint32_t layer1 = vk8bench::Start2dBench();
  vk8test::InstallScriptRuntime();
  vk8test::WriteUiMoviePlayerData();
  game::InitPool(game::kUiPoolSize);
  // The folder's texts on two faces of the screen text's sizes.
  vk8test::FontContent content;
  content.faces = {vk8test::UniformAsciiFace(16, game::kScreenTextFaceSizes[0]),
                   vk8test::UniformAsciiFace(12, game::kScreenTextFaceSizes[1])};
  content.texts = FrontEndMovieTexts();
  if (vk8bench::LoadBenchFont(content) != 0) return state.SkipWithError("the font was refused");
  const uint32_t font = game::GetFontSystem();
  auto f = rex::GuestRef<game::FontSystem>(font);
  for (uint32_t face = 0; face < 2; ++face) f->faceSize[face] = game::kScreenTextFaceSizes[face];
  std::memset(rex::GuestToHost(kFaceTextures), 0, 16);
  f->faceTextures = kFaceTextures;

  std::vector<std::vector<uint8_t>> movies;
  for (const auto& m : FrontEndMovieMembers()) movies.emplace_back(m.data.begin(), m.data.end());
  uint32_t players[2] = {};
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t handle = kHandles + game::kUiMovieHandleSize * i;
    game::InitUiMovieHandle(handle);
    if (game::InstantiateMovie(handle, vk8test::UiMovieBuilder::Place(movies[i]), 0, 0, 0, 0, 0) == 0) {
      return state.SkipWithError("a movie was refused");
    }
    players[i] = game::UiHandleAt(handle)->player;
    game::AdvanceMoviePlayer(players[i], game::MatrixConstantK());  // the first step creates the tree
  }
  game::WriteScreenObjectClassTables();
  vk8test::InstallRoutines(&game::RegisterScreenObjectRoutines);
  game::InitScreenObject(kScreen);
  for (uint32_t i = 0; i < 2; ++i) {
    rex::GuestRef<game::ScreenObject>(kScreen)->movieSlots[game::kScreenEmbeddedMovieSlot + i] =
        kHandles + game::kUiMovieHandleSize * i;
  }
  const uint32_t record = game::ControllerRecordAddress(0);
  uint32_t frame = 0;
  for (auto _ : state) {
    game::ResetCommandQueue(layer1);
    const uint32_t direction = (++frame & 1) != 0 ? game::record_button::kDpadDown : game::record_button::kDpadUp;
    rex::Store<uint32_t>(record + game::kPadFirstButtonWord, pad ? game::record_button::kY : 0u);
    rex::Store<uint32_t>(record + game::kPadSecondButtonWord, pad ? direction : 0u);
    if (step == Step::kScreenUpdate) {
      benchmark::DoNotOptimize(game::UpdateScreenMovies(kScreen));
      benchmark::ClobberMemory();
      continue;
    }
    for (uint32_t i = 0; i < 2; ++i) {
      game::AdvanceMoviePlayer(players[i], game::MatrixConstantK());
      if (pad) game::PostGamepadToMovie(kHandles + game::kUiMovieHandleSize * i);
      game::DrawMovie(players[i], 0, 0);
    }
    benchmark::ClobberMemory();
  }
  // The glyph sprites (packet 16) of the last frame: the five texts' letters.
  uint32_t sprites = 0;
  const auto q = rex::GuestRef<game::CommandQueue>(rex::Load<uint32_t>(layer1));
  for (uint32_t p = q->data; p < q->end; p += uint32_t(game::PacketBytes(rex::Load<uint32_t>(p + 4)))) {
    sprites += rex::Load<uint32_t>(p) == 16 ? 1 : 0;
  }
  state.counters["glyphs"] = double(sprites);
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (uint32_t i = 0; i < 2; ++i) game::ReleaseUiMovieHandle(kHandles + game::kUiMovieHandleSize * i);
  game::ReleaseFontSystemBuffers(font);
  game::ShutdownPool();
}
void MenuFrameWithoutPad(benchmark::State& state) { MenuFrame(state, Step::kMovies); }
BENCHMARK(MenuFrameWithoutPad);
void MenuFrameWithPad(benchmark::State& state) { MenuFrame(state, Step::kMoviesWithPad); }
BENCHMARK(MenuFrameWithPad);
void MenuScreenUpdate(benchmark::State& state) { MenuFrame(state, Step::kScreenUpdate); }
BENCHMARK(MenuScreenUpdate);

constexpr uint32_t kFrontEndScreen = 0x41100000;

enum class ScreenStep { kFrame, kBoundCommand };

void FrontEndScreenStep(benchmark::State& state, ScreenStep step) {
  vk8bench::Start2dBench();
  vk8test::InstallRoutines(&game::RegisterFrontEndScreenRoutines);
  std::memset(rex::GuestToHost(kFrontEndScreen), 0, sizeof(game::FrontEndScreen));
  auto& s = game::FrontEndAt(kFrontEndScreen);
  // The build's command bindings and a host record of pool slot 0.
  for (uint32_t i = 0; i < game::kCommandBindingCount; ++i) {
    const game::Binding& b = game::kCommandBindings[i];
    s.commandIds[i] = b.id;
    s.commandTargets[i] = (b.base == game::BindingBase::kScreen ? kFrontEndScreen : game::kProgressBlock) + b.offset;
  }
  s.hosts[0].handle = game::PoolSlot(kFrontEndScreen, 0);
  s.hosts[0].owner = kFrontEndScreen;
  const uint32_t host = kFrontEndScreen + offsetof(game::FrontEndScreen, hosts);
  const int32_t last_id = game::kCommandBindings[game::kCommandBindingCount - 1].id;
  int32_t argument = 0;
  for (auto _ : state) {
    if (step == ScreenStep::kFrame) {
      benchmark::DoNotOptimize(game::RunFrontEndScreen(kFrontEndScreen));
    } else {
      game::HandleScreenCommand(host, last_id, ++argument);
    }
    benchmark::ClobberMemory();
  }
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void FrontEndScreenFrame(benchmark::State& state) { FrontEndScreenStep(state, ScreenStep::kFrame); }
BENCHMARK(FrontEndScreenFrame);
void FrontEndBoundCommand(benchmark::State& state) { FrontEndScreenStep(state, ScreenStep::kBoundCommand); }
BENCHMARK(FrontEndBoundCommand);

}  // namespace

BENCHMARK_MAIN();
