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
// operations called).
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
    players[i] = game::HandleAt(handle)->player;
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

}  // namespace

BENCHMARK_MAIN();
