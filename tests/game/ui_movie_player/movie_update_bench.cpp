// One advance (one frame step: the walk, the frame commands, the queued
// action blocks) of the generated folder's main menu, and of a built movie
// of 200 display objects (a root placing 20 sprites of 9 children each,
// every object queueing a short action block). Reports the share of a
// 1/60 s frame one advance takes ("frame_share").
#include <benchmark/benchmark.h>

#include "front_end_movies.h"
#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/movie_numbering.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_resource.h"
#include "game/ui_movie_player/update_pass.h"
#include "game/ui_runtime/display_object_table.h"
#include "game/ui_runtime/movie_handles.h"
#include "game/ui_runtime/movie_host.h"
#include "game/ui_runtime/ui_pool.h"
#include "rex/memory.h"
#include "script_runtime_setup.h"
#include "ui_movie_builder.h"

namespace {

using vk8test::UiMovieBuilder;

constexpr uint32_t kHandle = 0x41000000;

std::vector<uint8_t> TwoHundredObjects() {
  UiMovieBuilder b;
  b.Name("crowd");
  const uint32_t root = b.Sprite(20), group = b.Sprite(9), leaf = b.Sprite(1);
  const uint32_t at = b.Matrix(1, 0, 0, 1, 4, 4);
  const int work = b.ActionBlock({0, 0, 0, uint8_t(game::kOpPlay), 0, 0, 0, uint8_t(game::kOpNop), 0, 0, 0, 0});
  std::vector<UiMovieBuilder::Command> groups, leaves;
  for (uint32_t i = 0; i < 20; ++i) groups.push_back(UiMovieBuilder::PlaceMatrix(i, group, -1, at));
  for (uint32_t i = 0; i < 9; ++i) leaves.push_back(UiMovieBuilder::PlaceMatrix(i, leaf, -1, at));
  groups.push_back(UiMovieBuilder::FrameAction(work));
  leaves.push_back(UiMovieBuilder::FrameAction(work));
  b.Frame(root, groups);
  b.Frame(root, groups);
  b.Frame(group, leaves);
  b.Frame(group, leaves);
  b.Frame(leaf, {UiMovieBuilder::FrameAction(work)});
  b.Frame(leaf, {UiMovieBuilder::FrameAction(work)});
  b.Root(root);
  return b.Build();
}

void Advance(benchmark::State& state, std::vector<uint8_t> bytes) {
  rex::InitializeGuestMemory();
  vk8test::InstallScriptRuntime();
  vk8test::WriteUiMoviePlayerData();
  game::InitPool(game::kUiPoolSize);
  game::InitUiMovieHandle(kHandle);
  const uint32_t resource = UiMovieBuilder::Place(bytes);
  if (game::InstantiateMovie(kHandle, resource, 0, 0, 0, 0, 0) == 0) {
    state.SkipWithError("the movie was refused");
    return;
  }
  const uint32_t player = game::UiHandleAt(kHandle)->player;
  game::AdvanceMoviePlayer(player, game::MatrixConstantK());  // the first step creates the tree
  for (auto _ : state) game::AdvanceMoviePlayer(player, game::MatrixConstantK());
  state.counters["frame_share"] = benchmark::Counter(double(state.iterations()) / 60.0,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  game::ReleaseUiMovieHandle(kHandle);
  game::ShutdownPool();
}

void FolderMainMenu(benchmark::State& state) {
  for (const auto& m : FrontEndMovieMembers()) {
    if (m.name == kMainMenuMember) return Advance(state, std::vector<uint8_t>(m.data.begin(), m.data.end()));
  }
  state.SkipWithError("no main menu in the folder");
}
BENCHMARK(FolderMainMenu);

void TwoHundredObjectMovie(benchmark::State& state) { Advance(state, TwoHundredObjects()); }
BENCHMARK(TwoHundredObjectMovie);

}  // namespace

BENCHMARK_MAIN();
