// UpdateMovie handing a 1280 x 720 picture every frame: the handle update
// and picture description, the three plane copies into the back set (1280 x
// 720 and two 640 x 360 planes, row by row from the decoder's pitch) and the
// three queued pixel updates. Report it as a share of a 60 Hz frame
// (16.67 ms).
//
//   build/<preset>/tests/game/movie/game_movie_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "console/heap.h"
#include "game/movie/movie_stages.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/media_platform/server_callbacks.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_queue/render_thread.h"
#include "game/media_platform/media_core.h"
#include "game/movie/movie_globals.h"
#include "game/movie/movie_library.h"
#include "game/movie/movie_picture.h"
#include "game/movie/movie_player.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_stream/least_stream_object.h"
#include "game/movie_stream/stream_layer.h"
#include "game/render_queue/command_queue.h"
#include "game/render_queue/render_queue_data.h"
#include "game/routines/routines.h"
#include "game/scene/scene_nodes.h"
#include "game/scene/texture_registry.h"
#include "game/view_render/view_render.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace {

// Guest address of the hand-built objects: the renderer at +0, the game object at +0x1000 and the
// view at +0x2000.
constexpr uint32_t kArea = 0x40000000;
constexpr int32_t kWidth = 1280, kHeight = 720;

// Everything before the state loop is untimed set-up, which the benchmark library may repeat as it
// calls this function with different iteration counts. The loop times all three of its calls, so
// queueing the picture and emptying the command queue count in the result along with UpdateMovie.
void UpdateMovieWithAPictureEachFrame(benchmark::State& state) {
  // Has to come first, since the tables, objects and buffers below all live in guest memory.
  rex::InitializeGuestMemory();
  if (!rex::InstallFunctionTable(game::GameFunctionTable().data())) std::abort();
  game::WriteRenderQueueClassTables();
  game::WriteViewRenderClassTables();
  game::WriteDrawParamConstants();
  game::WriteTextureRegistryClassTable();
  game::WriteResourceMapClassTable();
  game::CreateResourceGroup(game::kTextureRegistry);
  game::ConstructResourceMap(game::kTextureTable);
  if (game::InitResourceMap(64) != 1) std::abort();
  const uint32_t renderer = kArea, object = kArea + 0x1000, view_memory = kArea + 0x2000;
  // One clear covers all three objects: 0x2000 bytes for the renderer and game object, then the
  // view's own size.
  std::memset(rex::GuestToHost(kArea), 0, 0x2000 + game::kRenderViewBytes);
  const uint32_t view = game::CreateView(view_memory, 0);
  rex::GuestRef<game::Renderer>(renderer)->mainView = view;
  rex::GuestRef<game::GameObject>(object)->renderer = renderer;
  // Completes the chain from the global pointer to the game object, its renderer and the main
  // view.
  rex::Store<uint32_t>(game::kGameObjectPointer, object);
  game::WriteMediaPlatformData();
  game::WriteMovieImageData();
  game::WriteMovieStageTables();
  game::WriteMovieSoundData();
  game::WriteMovieStreamData();
  game::MwInitializeEntry(1, 0);
  game::MovieLibInitialize(game::kMovieLibInitParamsAddress);

  const uint32_t name = console::malloc(64);
  rex::WriteGuestString(name, "movies/bench.mpg");
  const uint32_t block = console::malloc(sizeof(game::VideoPlayback));
  game::OpenMovieSilent(block, name);
  auto b = rex::GuestRef<game::VideoPlayback>(block);
  game::PlayMovie(block);
  // The handle number is read from the playback block, so the movie must be opened first.
  game::MovieHandle& h = game::HandleAt(b->handle);
  // Both states are written directly, because no movie data is run through the stream here.
  h.status = 2;
  rex::GuestRef<game::StreamHandle>(h.streamObject)->streamState = 4;
  // One decoded picture, handed out again every frame.
  const uint32_t record = console::malloc(8 + sizeof(game::MoviePicture));
  // The picture starts 8 bytes into its record, behind the record's in-use word.
  const uint32_t picture = record + 8;
  const uint32_t frame = console::malloc(kWidth * kHeight * 2);
  // Fills 1,382,400 bytes: 921,600 of luma and two chroma planes of 230,400 each.
  for (uint32_t i = 0; i < uint32_t(kWidth * kHeight * 3 / 2); ++i) rex::Store<uint8_t>(frame + i, uint8_t(i * 7));
  // Fields not set below read as zero.
  std::memset(rex::GuestToHost(picture), 0, sizeof(game::MoviePicture));
  game::MoviePicture& p = *rex::GuestRef<game::MoviePicture>(picture);
  p.width = kWidth;
  p.height = kHeight;
  p.codingType = 1;
  p.frameAddress = frame;
  p.gameWords[1] = 1000;
  p.info14 = 3;
  // The loop reads index afresh each frame, as its low bit selects the layer0 queue to empty:
  // index 5 gives entry 1.
  auto v = rex::GuestRef<game::RenderView>(view);
  for (auto _ : state) {
    game::QueueStreamPicture(h.streamObject, picture, 0);
    game::UpdateMovie(block);
    // The render thread's replay empties the queue each frame.
    game::ResetCommandQueue(v->layer0[v->index & 1]);
  }
  benchmark::DoNotOptimize(b->backBuffer);
}
// In microseconds a 60 Hz frame is about 16,670, so a result of 500 would be 3% of it.
BENCHMARK(UpdateMovieWithAPictureEachFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
