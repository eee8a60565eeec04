// The view nodes' per-frame work for a race field of 20 kind-0 nodes, each
// with three parts, an animator, two light items and two emitters: the
// visible list of one pass with its sort (DrawViewStep), and the write
// half's preparation of every node (slot 6, the animators stepped), for one
// camera and for four. The counter frame_share is one frame's time as a
// share of a 60 Hz frame (16.67 ms). The 3D draw's device work (DrawView3D
// on the recording device) is not part of these.
//
//   build/<preset>/tests/game/view_render/game_view_render_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/heap.h"
#include "game/math/math_data.h"
#include "game/view_render/node_helpers.h"
#include "game/view_render/node_parts.h"
#include "game/view_render/part_animators.h"
#include "game/view_render/view_nodes.h"
#include "game/view_render/view_render.h"
#include "model_files.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace {

constexpr uint32_t kNodes = 20;

struct Field {
  uint32_t array, projection, file;
};

// The function table with the 3D view's routines, once.
void InstallViewRoutines() {
  static const bool installed = [] {
    rex::FunctionTableBuilder builder;
    game::RegisterViewRenderRoutines(builder);
    if (!rex::InstallFunctionTable(builder.Build().data())) std::abort();
    return true;
  }();
  (void)installed;
}

Field MakeField() {
  rex::InitializeGuestMemory();
  InstallViewRoutines();
  game::WriteViewRenderClassTables();
  game::WriteMathImageData();
  game::WritePartAnimatorImageData();
  game::WriteViewNodeImageData();
  game::WriteNodeFadeStart();
  game::WriteNodeKind3Radius();
  game::WriteNodeParamScale();
  game::WriteColourRampImageData();
  game::WriteColourSlopes();
  vk8test::ModelFile f;
  f.kind = 0;
  f.table1 = {{{1, 0x40}}};
  f.table2 = {{{1, 0x03}}};
  std::vector<uint8_t> bytes = f.Bytes();
  // Three spinning parts under matrix 0.
  const uint32_t parts = uint32_t(bytes.size());
  bytes.resize(bytes.size() + 4 + 3 * 72);
  const auto put = [&](uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (24 - 8 * i));
  };
  put(92, parts);
  put(parts, 3);
  for (uint32_t i = 0; i < 3; ++i) {
    bytes[parts + 4 + 72 * i + 1] = uint8_t(20 + i);
    bytes[parts + 4 + 72 * i + 4] = 4;
    bytes[parts + 4 + 72 * i + 61] = 8;
  }
  Field field;
  field.file = console::OperatorNew(uint32_t(bytes.size()));
  std::memcpy(rex::GuestToHost(field.file), bytes.data(), bytes.size());
  field.array = console::OperatorNew(sizeof(game::NodeArray));
  game::InitNodeArray(field.array);
  game::SetNodeListMode(field.array, 1, 0);
  if (game::CreateNodeArray(field.array, kNodes, 4) != 1) std::abort();
  const uint32_t parameters = console::OperatorNew(48);
  std::memset(rex::GuestToHost(parameters), 0, 48);
  auto a = rex::GuestRef<game::NodeArray>(field.array);
  for (uint32_t i = 0; i < kNodes; ++i) {
    if (game::CreateViewNode(field.array, i, field.file, 0, parameters) != 1) std::abort();
    const uint32_t node = rex::Load<uint32_t>(a->slots + 48 * i + 4);
    auto n = rex::GuestRef<game::ViewNode>(node);
    n->state = 1;
    n->position[0] = float(int(i % 5) - 2) * 4.0f;
    n->position[2] = -10.0f - 6.0f * float(i);
    // Both halves drawable and placed.
    for (uint32_t h = 0; h < 2; ++h) {
      const uint32_t half = node + 16 + 3984 * h;
      rex::Store<uint8_t>(half + 3977, 0);
      std::memmove(rex::GuestToHost(half + 48), rex::GuestToHost(node + 8000), 16);
    }
  }
  // The camera: identity view, field of view 1, aspect 16/9.
  field.projection = console::OperatorNew(768);
  std::memset(rex::GuestToHost(field.projection), 0, 768);
  for (uint32_t i = 0; i < 4; ++i) rex::Store<float>(field.projection + 256 + 20 * i, 1.0f);
  rex::Store<float>(field.projection + 712, 1.0f);
  rex::Store<float>(field.projection + 716, 16.0f / 9.0f);
  return field;
}

void FrameShare(benchmark::State& state) {
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_VisibleListAndSort(benchmark::State& state) {
  static const Field field = MakeField();
  for (auto _ : state) {
    game::DrawViewStep(field.array, field.projection, 0, 0, 0, 0, 0, 400.0f, 1.0f);
    benchmark::ClobberMemory();
  }
  FrameShare(state);
}
BENCHMARK(BM_VisibleListAndSort);

// The node work of one frame with `cameras` cameras: the per-frame animator
// step, then per camera the visible list and the preparation of every listed
// node.
void BM_NodeFrame(benchmark::State& state) {
  static const Field field = MakeField();
  const uint32_t cameras = uint32_t(state.range(0));
  auto a = rex::GuestRef<game::NodeArray>(field.array);
  for (auto _ : state) {
    game::UpdateViewNodeB(field.array);
    for (uint32_t k = 0; k < cameras; ++k) {
      game::DrawViewStep(field.array, field.projection, 0, 0, 0, 0, k, 400.0f, 1.0f);
      for (int32_t i = 0; i < a->activeCount; ++i) {
        const uint32_t node = rex::Load<uint32_t>(rex::Load<uint32_t>(a->activeList + 4 * uint32_t(i)) + 4);
        game::CallGuest(game::VirtualRoutine(node, game::kNodePrepareSlot), node, field.projection, 0u);
      }
    }
    benchmark::ClobberMemory();
  }
  FrameShare(state);
}
BENCHMARK(BM_NodeFrame)->Arg(1)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
