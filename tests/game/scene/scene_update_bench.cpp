// UpdateResourceNode on a generated scene: 256 ordered nodes of 64 elements
// each, all in the one cell the view stands in, 16 keys on a loop of 100;
// one iteration is one view pass (key evaluation, cell search, base and
// pass lists). Report it as a share of a 60 Hz frame (16.67 ms).
//
//   build/<preset>/tests/game/scene/game_scene_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "console/heap.h"
#include "game/cameras/view_frustum.h"
#include "game/math/math_data.h"
#include "game/scene/scene_nodes.h"
#include "rex/memory.h"
#include "scene_builder.h"

namespace {

struct Scene {
  uint32_t context = 0;
  uint32_t view = 0;
};

uint32_t Place(const std::vector<uint8_t>& bytes) {
  const uint32_t block = console::malloc(uint32_t(bytes.size()));
  std::memcpy(rex::GuestToHost(block), bytes.data(), bytes.size());
  return block;
}

Scene MakeScene() {
  rex::InitializeGuestMemory();
  game::WriteMathImageData();
  game::WriteSceneNodeImageData();
  vk8test::SceneLayout layout;
  std::vector<uint8_t> runs;
  for (uint32_t n = 0; n < 256; ++n) {
    vk8test::SceneNodeSpec node{"node", int32_t(n % 2), float(n) / 256.0f, {}};
    for (uint32_t e = 0; e < 64; ++e) node.spheres.push_back({float(e), 0.0f, float(n), 1.0f});
    layout.nodes.push_back(node);
    layout.ordered_refs.push_back({n, 1});
    runs.insert(runs.end(), {0, 64, 0xFF});
  }
  layout.areas = {{0, 0, 1}};
  layout.cells = {{0, 0}};
  layout.runs = {runs};
  layout.cell_size = 1000.0f;
  const uint32_t description = Place(layout.Bytes());
  const uint32_t items = Place(vk8test::ItemBlock(std::vector<std::vector<uint8_t>>(256, std::vector<uint8_t>(16))));
  if (game::CheckSceneData(items, 0, description, 0, 0, 0) == 0) std::abort();

  Scene s;
  s.context = console::OperatorNew(sizeof(game::ResourceContext));
  game::CreateResourceContext(s.context, 0);
  const uint32_t header = game::GetNodeTableHeader(s.context);
  game::BindSceneDescription(header, description, 0);
  auto c = rex::GuestRef<game::ResourceContext>(s.context);
  for (auto& pair : c->pairs) pair.header = header;
  c->loopLength = 100;

  const uint32_t keys = console::OperatorNew(sizeof(game::KeyTrackSet));
  game::ConstructKeyTrackSet(keys);
  auto k = rex::GuestRef<game::KeyTrackSet>(keys);
  k->keyCount = 16;
  k->keys = console::OperatorNew(16 * game::kSceneKeyBytes);
  std::memset(rex::GuestToHost(k->keys), 0, 16 * game::kSceneKeyBytes);
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t key = k->keys + game::kSceneKeyBytes * i;
    rex::Store<float>(key + 4, 6.25f * float(i));
    rex::Store<uint16_t>(key + 118, uint16_t(i * 4096));
  }
  c->keyTracks = keys;

  s.view = console::malloc(256);
  std::memset(rex::GuestToHost(s.view), 0, 256);
  const uint32_t matrix = s.view + 192;
  for (uint32_t i = 0; i < 16; ++i) rex::Store<float>(matrix + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  auto v = rex::GuestRef<game::ViewFrustum>(s.view);
  v->viewMatrix = matrix;
  v->coursePosition = 37;
  v->x = 10.0f;
  v->z = 10.0f;
  return s;
}

void BM_UpdateResourceNode(benchmark::State& state) {
  static const Scene scene = MakeScene();
  for (auto _ : state) {
    game::UpdateResourceNode(scene.context, 0, 0, scene.view, 0, 0, 0, 1000.0f);
    benchmark::ClobberMemory();
  }
  // The time of one pass as a share of a 60 Hz frame (1 = the whole frame).
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateResourceNode);

}  // namespace

BENCHMARK_MAIN();
