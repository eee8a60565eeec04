// The scene object set's per-frame work on a 2000-record description: the
// set update (instance updates, stamp, movie step) and one step of the first
// layer of each of the four pairs, the followed position moving on by 10 per
// frame around a cycle of 20000. Records of types 0, 2, 3, 5, 7, 34 and 36
// (two of them movie triggers), windows of 200, so some 20 records are live
// in each layer. The model draws are recorded stand-ins and the movie layer
// does not open (both lie outside the set's own work). The counter
// frame_share is one frame's time as a share of a 60 Hz frame (16.67 ms).
//
//   build/<preset>/tests/game/scene_objects/game_scene_objects_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "console/heap.h"
#include "game/cameras/view_frustum.h"
#include "game/scene_objects/scene_id_table.h"
#include "game/scene_objects/scene_object_set.h"
#include "rex/memory.h"
#include "scene_call_recorder.h"
#include "scene_objects_setup.h"
#include "scene_records_builder.h"

namespace {

constexpr int32_t kRecords = 2000;
constexpr int32_t kCycleLength = 20000;

uint32_t Zeroed(uint32_t size) {
  const uint32_t block = console::malloc(size);
  if (block == 0) std::abort();
  std::memset(rex::GuestToHost(block), 0, size);
  return block;
}

std::vector<vk8test::SceneRecordDraft> Records() {
  constexpr uint16_t kTypes[] = {0, 2, 3, 5, 7, 34, 3, 0};
  std::vector<vk8test::SceneRecordDraft> records;
  for (int32_t i = 0; i < kRecords; ++i) {
    vk8test::SceneRecordDraft r;
    r.type = i < 2 ? 36 : kTypes[i % 8];
    r.window_start = (i * 10) % kCycleLength;
    r.window_length = 200;
    r.model = uint32_t(i % 64);
    r.position[0] = float(i);
    if (i % 3 == 0) r.Rotation(0.1f, 0.2f, 0.3f);
    if (r.type == 5) r.Field(0x40000, {4}).Field(0x3800, {2});
    if (r.type == 34) r.Field(0x40000, {5}).Field(0x3800, {0, 0, 2, 4}).Field(0x700, {50});
    if (r.type == 7) r.Field(0xE00000, {uint32_t(i % 7)});
    records.push_back(r);
  }
  return records;
}

struct Scene {
  uint32_t set, status, clock;
};

Scene& Start() {
  static Scene scene = [] {
    rex::InitializeGuestMemory();
    vk8test::PrepareSceneObjects();
    static vk8test::SceneCallRecorder recorder(0);
    Scene s{Zeroed(sizeof(game::SceneObjectSet)), Zeroed(game::kSceneIdStatusBlockBytes),
            Zeroed(sizeof(game::ViewFrustum))};
    game::CreateSceneObjectSet(s.set);
    const std::vector<uint8_t> bytes = vk8test::SceneDescriptionBytes(Records());
    const uint32_t description = console::malloc(uint32_t(bytes.size()));
    std::memcpy(rex::GuestToHost(description), bytes.data(), bytes.size());
    const uint32_t environment = Zeroed(8);
    if (game::LoadSceneObjectSet(s.set, description, kCycleLength, environment) != 1) std::abort();
    game::ResetSceneObjectSet(s.set, 1, 0, 0);
    return s;
  }();
  return scene;
}

void BM_SceneObjectFrame(benchmark::State& state) {
  Scene& s = Start();
  int32_t position = 0;
  for (auto _ : state) {
    game::UpdateSceneObjectSet(s.set, 0, s.status, 1.0f / 60.0f);
    auto c = rex::GuestRef<game::ViewFrustum>(s.clock);
    position += 10;
    c->cycle = position / kCycleLength;
    c->coursePosition = position % kCycleLength;
    for (uint32_t pair = 0; pair < game::kSceneLayerPairs; ++pair) game::RestartSceneLayerPair(s.set, pair, s.clock, 0);
  }
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SceneObjectFrame);

}  // namespace

BENCHMARK_MAIN();
