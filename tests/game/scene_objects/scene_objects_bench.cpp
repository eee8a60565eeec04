// The scene object set's per-frame work on a 2000-record description: the
// set update (instance updates, stamp, movie step) and one step of the first
// layer of each of the four pairs, the followed position moving on by 10 per
// frame around a cycle of 20000. Records of types 0, 2, 3, 5, 7, 34 and 36
// (two of them movie triggers), windows of 200, so some 20 records are live
// in each layer. The model draws are recorded stand-ins and the movie layer
// does not open (both lie outside the set's own work). The counter
// frame_share is one frame's time as a share of a 60 Hz frame (16.67 ms).
//
// BM_NewTypesFrame: 32 records each of types 1, 19, 16, 18 (eight flashes
// each), 23 (no state linked: ranked, drawing nothing), 32 and 35, windows
// that never close, all in view: the set update, one step of pair 0's first
// layer and the draws of its active entries (recorded model draws and
// effect posts, emptied every frame). Read against BM_SceneObjectFrame of
// the same run.
//
// BM_AnimatedTypesFrame: 16 records each of the animated types 17 (five
// parts), 21 (two sub-models), 9 (a wheel of 32 cabins), 33 (a time trigger
// 5 positions in: one post per hold) and 6, on an animation table of two
// clips (121 and 61 frames), windows that never close, all in view: the set
// update (clip sampling and matrices), one step of pair 0's first layer and
// the draws of its active entries, as BM_NewTypesFrame; read against it and
// BM_SceneObjectFrame of the same run.
//
//   build/<preset>/tests/game/scene_objects/game_scene_objects_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "console/heap.h"
#include "game/cameras/view_frustum.h"
#include "game/scene/scene_nodes.h"
#include "game/scene_objects/scene_id_table.h"
#include "game/scene_objects/scene_layer.h"
#include "game/scene_objects/scene_object_set.h"
#include "rex/memory.h"
#include "scene_call_recorder.h"
#include "scene_clips.h"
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

// The set's update, then the followed position 10 further round the cycle.
void UpdateAndMoveOn(uint32_t set, uint32_t status, uint32_t clock, int32_t& position) {
  game::UpdateSceneObjectSet(set, 0, status, 1.0f / 60.0f);
  auto c = rex::GuestRef<game::ViewFrustum>(clock);
  position += 10;
  c->cycle = position / kCycleLength;
  c->coursePosition = position % kCycleLength;
}

void BM_SceneObjectFrame(benchmark::State& state) {
  Scene& s = Start();
  int32_t position = 0;
  for (auto _ : state) {
    UpdateAndMoveOn(s.set, s.status, s.clock, position);
    for (uint32_t pair = 0; pair < game::kSceneLayerPairs; ++pair) game::RestartSceneLayerPair(s.set, pair, s.clock, 0);
  }
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SceneObjectFrame);

std::vector<vk8test::SceneRecordDraft> NewTypeRecords() {
  constexpr uint16_t kTypes[] = {1, 19, 16, 18, 23, 32, 35};
  std::vector<vk8test::SceneRecordDraft> records;
  for (int32_t i = 0; i < 32 * int32_t(std::size(kTypes)); ++i) {
    vk8test::SceneRecordDraft r;
    r.type = kTypes[i % std::size(kTypes)];
    r.model = uint32_t(i % 8);
    r.position[0] = float(i % 16) - 8;
    r.position[2] = -20 - float(i % 10);
    if (i % 3 == 0) r.Rotation(0.1f, 0.2f, 0.3f);
    if (r.type == 19) {
      r.window_length = kCycleLength;
      r.Field(0x700, {0, 5000}).Field(0xE00000, {0, 255});
    }
    if (r.type == 16) r.Field(0x3800, {1, 3, 1, 3});
    if (r.type == 18) r.Field(0xE00000, {8, 30, 80, 20});
    if (r.type == 35) r.Field(0xE00000, {200, 100, 0, 1020, 20, 30, 50});
    records.push_back(r);
  }
  return records;
}

struct TypedScene {
  uint32_t set, status, clock, models;
};

TypedScene& StartTyped() {
  static TypedScene scene = [] {
    Start();  // the memory and the classes
    TypedScene s{Zeroed(sizeof(game::SceneObjectSet)), Zeroed(game::kSceneIdStatusBlockBytes),
                 Zeroed(sizeof(game::ViewFrustum)), 0};
    game::CreateSceneObjectSet(s.set);
    // A view volume with an identity view matrix: the records lie ahead.
    game::BuildViewFrustum(s.clock, 1.5f, 1.0f, 1.0f, 1000.0f);
    const uint32_t matrix = Zeroed(64);
    for (uint32_t i = 0; i < 4; ++i) rex::Store<float>(matrix + 20 * i, 1.0f);
    rex::GuestRef<game::ViewFrustum>(s.clock)->viewMatrix = matrix;
    const std::vector<uint8_t> bytes = vk8test::SceneDescriptionBytes(NewTypeRecords());
    const uint32_t description = console::malloc(uint32_t(bytes.size()));
    std::memcpy(rex::GuestToHost(description), bytes.data(), bytes.size());
    const uint32_t environment = Zeroed(8);
    if (game::LoadSceneObjectSet(s.set, description, kCycleLength, environment) != 1) std::abort();
    // The model list the rankings read: eight entries, each with a sphere
    // of radius 1 about its origin, ranking within 100.
    const uint32_t nodes = Zeroed(64 * 8), sphere = Zeroed(16);
    rex::Store<float>(sphere + 12, 1.0f);
    for (uint32_t n = 0; n < 8; ++n) {
      auto entry = rex::GuestRef<game::SceneNodeRecord>(nodes + 64 * n);
      entry->elements = sphere;
      entry->radius = 100.0f;
    }
    s.models = Zeroed(sizeof(game::NodeTableHeader));
    rex::GuestRef<game::NodeTableHeader>(s.models)->nodes = nodes;
    rex::GuestRef<game::SceneObjectSet>(s.set)->contextMember = s.models;
    game::ResetSceneObjectSet(s.set, 1, 0, 0);
    return s;
  }();
  return scene;
}

void BM_NewTypesFrame(benchmark::State& state) {
  TypedScene& s = StartTyped();
  vk8test::SceneCallRecorder recorder(0);
  int32_t position = 0;
  uint64_t draws = 0, posts = 0;
  for (auto _ : state) {
    UpdateAndMoveOn(s.set, s.status, s.clock, position);
    game::RestartSceneLayerPair(s.set, 0, s.clock, 0);
    const uint32_t layer = rex::GuestRef<game::SceneObjectSet>(s.set)->layers;
    const uint32_t list = rex::GuestRef<game::SceneLayer>(layer)->activeList;
    for (uint32_t e = 0; list != 0 && e < game::kActiveListEntries && rex::Load<uint32_t>(list + 8 * e) != 0; ++e) {
      game::CallSceneEntryMethod(layer, e, 0x40F00000, s.clock, 0, 1);
    }
    draws += recorder.draws.size();
    posts += recorder.posts.size();
    recorder.draws.clear();
    recorder.posts.clear();
  }
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["draws_per_frame"] = double(draws) / double(state.iterations());
  state.counters["posts_per_frame"] = double(posts) / double(state.iterations());
}
BENCHMARK(BM_NewTypesFrame);

std::vector<vk8test::SceneRecordDraft> AnimatedTypeRecords() {
  constexpr uint16_t kTypes[] = {17, 21, 9, 33, 6};
  std::vector<vk8test::SceneRecordDraft> records;
  for (int32_t i = 0; i < 16 * int32_t(std::size(kTypes)); ++i) {
    vk8test::SceneRecordDraft r;
    r.type = kTypes[i % std::size(kTypes)];
    r.model = uint32_t(i % 8);
    r.position[0] = float(i % 16) - 8;
    r.position[2] = -20 - float(i % 10);
    const uint32_t clip = uint32_t(i % 2);
    if (r.type == 17) r.Field(0xE0, {clip}).Field(0x40000, {3}).Field(0x700, {0}).Field(0xE00000, {10, 5, 100, 3, 0, 0, 1});
    if (r.type == 21) {
      r.Field(0xE0, {clip}).Field(0x3800, {0, 0, 100}).Field(0x1C000, {1, 2}).Field(0x80000, {0}).Field(0xE00000, {0, 1});
    }
    if (r.type == 9) r.Rotation(0, 1.5707964f, 0).Field(0x1C000, {1, 2, 3, 4, 5}).Field(0xE00000, {3, 60});
    if (r.type == 33) r.Field(0x700, {5}).Field(0x80000, {0}).Field(0xE00000, {60, 12, 30, 1020});
    if (r.type == 6) r.Field(0xE0, {clip}).Field(0x3800, {0, 0, 100}).Field(0x700, {0});
    records.push_back(r);
  }
  return records;
}

// A clip of n frames, bobbing and turning once about y.
std::vector<uint8_t> BenchClip(int32_t n) {
  std::vector<vk8test::SceneClipFrame> frames(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    frames[size_t(k)].translation[1] = 0.01f * float(k % 30);
    frames[size_t(k)].angles[1] = uint16_t(65536 * k / n);
  }
  return vk8test::SceneClipBytes(frames);
}

TypedScene& StartAnimated() {
  static TypedScene scene = [] {
    TypedScene& typed = StartTyped();  // the memory, the classes and the model list
    TypedScene s{Zeroed(sizeof(game::SceneObjectSet)), Zeroed(game::kSceneIdStatusBlockBytes), typed.clock, typed.models};
    game::CreateSceneObjectSet(s.set);
    const std::vector<uint8_t> bytes = vk8test::SceneDescriptionBytes(AnimatedTypeRecords());
    const uint32_t description = console::malloc(uint32_t(bytes.size()));
    std::memcpy(rex::GuestToHost(description), bytes.data(), bytes.size());
    // The environment's resource context holds the animation table.
    const std::vector<uint8_t> table = vk8test::AnimationTableBytes({BenchClip(121), BenchClip(61)});
    const uint32_t clips = console::malloc(uint32_t(table.size()));
    std::memcpy(rex::GuestToHost(clips), table.data(), table.size());
    const uint32_t context = Zeroed(sizeof(game::ResourceContext)), environment = Zeroed(8);
    game::BindDataBlockCursor(context + uint32_t(offsetof(game::ResourceContext, aux)), clips);
    rex::Store<uint32_t>(environment, context);
    if (game::LoadSceneObjectSet(s.set, description, kCycleLength, environment) != 1) std::abort();
    rex::GuestRef<game::SceneObjectSet>(s.set)->contextMember = s.models;
    game::ResetSceneObjectSet(s.set, 1, 0, 0);
    return s;
  }();
  return scene;
}

void BM_AnimatedTypesFrame(benchmark::State& state) {
  TypedScene& s = StartAnimated();
  vk8test::SceneCallRecorder recorder(0);
  int32_t position = 0;
  uint64_t draws = 0, posts = 0;
  for (auto _ : state) {
    UpdateAndMoveOn(s.set, s.status, s.clock, position);
    game::RestartSceneLayerPair(s.set, 0, s.clock, 0);
    const uint32_t layer = rex::GuestRef<game::SceneObjectSet>(s.set)->layers;
    const uint32_t list = rex::GuestRef<game::SceneLayer>(layer)->activeList;
    for (uint32_t e = 0; list != 0 && e < game::kActiveListEntries && rex::Load<uint32_t>(list + 8 * e) != 0; ++e) {
      game::CallSceneEntryMethod(layer, e, 0x40F00000, s.clock, 0, 1);
    }
    draws += recorder.draws.size();
    posts += recorder.posts.size();
    recorder.draws.clear();
    recorder.posts.clear();
  }
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["draws_per_frame"] = double(draws) / double(state.iterations());
  state.counters["posts_per_frame"] = double(posts) / double(state.iterations());
}
BENCHMARK(BM_AnimatedTypesFrame);

}  // namespace

BENCHMARK_MAIN();
