// The view nodes' per-frame work for a race field of 20 kind-0 nodes, each
// with three parts, an animator, two light items and two emitters: the
// visible list of one pass with its sort (DrawViewStep), and the write
// half's preparation of every node (slot 6, the animators stepped), for one
// camera and for four. The counter frame_share is one frame's time as a
// share of a 60 Hz frame (16.67 ms). The whole per-view 3D draw
// (DrawView3D) of four cameras over that field on the recording Direct3D
// stand-in, with the graphics manager and its passes. Then the per-view
// pipeline's steps: the pending state's apply step, the frame's scene step
// with 32 scene ids, and the effect pass of four views (module calls
// counted, not run).
//
//   build/<preset>/tests/game/view_render/game_view_render_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/d3d.h"
#include "console/heap.h"
#include "game/common/common.h"
#include "game/effect_modules/module_lock.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/graphics_manager.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/target_records.h"
#include "game/main_loop/static_initialisers.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_slots.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/sky_data.h"
#include "game/render_queue/render_queue_data.h"
#include "game/render_queue/screen_pass_data.h"
#include "game/scene/scene_nodes.h"
#include "game/threads/thread_object.h"
#include "game/view_render/inset_view.h"
#include "game/math/math_data.h"
#include "game/render_handlers/packet_handlers.h"
#include "game/render_queue/render_thread.h"
#include "game/view_render/node_helpers.h"
#include "game/view_render/node_parts.h"
#include "game/view_render/part_animators.h"
#include "game/view_render/view_nodes.h"
#include "game/view_render/view_render.h"
#include "game/view_render/view_frame.h"
#include "game/view_render/view_pipeline.h"
#include "game/scene_objects/scene_id_table.h"
#include "game/view_render/view_projection.h"
#include "game/view_render/scene_shading.h"
#include "game/particle_effects/effect_groups.h"
#include "game/particle_effects/effect_system.h"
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
    game::RegisterRenderQueueRoutines(builder);
    game::RegisterRenderHandlerRoutines(builder);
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
  game::WriteOwnedAnimatorImageData();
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


// --- The whole per-view 3D draw ------------------------------------------------

struct DrawnView {
  uint32_t device = 0, frame = 0, state = 0, array = 0;
};

// The graphics manager started on the recording device; a view whose draw
// state has a scene node (no scene objects), four cameras laid out and
// looking down -z with the field's nodes in front, and the field's node
// array as its node list.
DrawnView MakeDrawnView() {
  static const Field field = MakeField();
  DrawnView v;
  console::ResetDirect3DForTesting();
  rex::FunctionTableBuilder builder;
  console::RegisterDirect3DRoutines(builder);
  game::RegisterGraphicsDeviceRoutines(builder);
  game::RegisterThreadRoutines(builder);
  game::RegisterCommonRoutines(builder);
  game::RegisterParticleEffectRoutines(builder);
  if (!rex::InstallFunctionTable(builder.Build().data())) std::abort();
  for (int position : game::kEffectModuleLockPositions) game::InitLock(game::ModuleLockAt(position));
  game::WriteTargetClassTables();
  game::WriteGraphicsImageData();
  game::WriteGraphicsViewImageData();
  game::WriteScreenPassImageData();
  game::WriteDrawParamConstants();
  game::WriteSkyImageData();
  game::WriteDrawSlotData();
  game::WriteSceneShadingImageData();
  game::WriteViewImageData();
  game::WriteInsetImageData();
  game::WriteRenderQueueImageData();
  game::WriteRenderQueueClassTables();
  game::WriteThreadObjectClassTable();
  if (game::InitGraphicsManager() != 0) return v;
  v.device = game::GraphicsGlobals()->Device;
  const uint32_t view = game::CreateView(console::OperatorNew(game::kRenderViewBytes), 0);
  v.frame = rex::GuestRef<game::RenderView>(view)->sets[0];
  v.state = rex::GuestRef<game::RenderView>(view)->sceneContext;
  v.array = field.array;
  auto s = rex::GuestRef<game::ViewDrawState>(v.state);
  s->targetCount = 4;
  s->flagWord = 7;
  s->scene = console::OperatorNew(sizeof(game::ResourceContext));
  std::memset(rex::GuestToHost(s->scene), 0, sizeof(game::ResourceContext));
  s->nodeList = field.array;
  auto f = rex::GuestRef<game::ViewFrame>(v.frame);
  f->settings.viewCount = 4;
  f->targetState = 2;  // lay the four viewports out on the first draw
  for (uint32_t k = 0; k < 4; ++k) {
    rex::Store<int32_t>(v.frame + 64 + 544 * k + 4, -1);  // no focus object
    const uint32_t c = game::GetSceneCamera(v.state, rex::Load<uint32_t>(game::kCameraIds + 4 * k));
    for (uint32_t i = 0; i < 16; ++i) rex::Store<float>(c + 256 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    const float lens[4] = {1.0f, 16.0f / 9.0f, 0.5f, 5000.0f};
    for (uint32_t i = 0; i < 4; ++i) rex::Store<float>(c + 712 + 4 * i, lens[i]);
  }
  return v;
}

// DrawView3D of four cameras over the 20 nodes: the node lists, the nodes'
// preparation and draws, the scene steps, the effect pass, the screen
// passes. The frame record is handed on (Present) outside the timing, so
// it does not grow. Skipped when the draw does not run or lists no node.
void BM_DrawView3D(benchmark::State& state) {
  static const DrawnView v = MakeDrawnView();
  if (v.device == 0) {
    state.SkipWithError("the graphics manager did not start");
    return;
  }
  if (game::DrawView3D(v.frame, 1, 0) != 1 || rex::GuestRef<game::NodeArray>(v.array)->activeCount == 0) {
    state.SkipWithError("the view was not drawn or saw no node");
    return;
  }
  console::Present(v.device);
  for (auto _ : state) {
    game::DrawView3D(v.frame, 1, 0);
    state.PauseTiming();
    console::Present(v.device);
    state.ResumeTiming();
  }
  state.counters["listed_nodes"] = double(rex::GuestRef<game::NodeArray>(v.array)->activeCount);
  FrameShare(state);
}
BENCHMARK(BM_DrawView3D);

// --- The per-view pipeline steps --------------------------------------------------

struct Pipeline {
  uint32_t frame, state, position, record;
};

// A frame of four views with its own draw state, every pending change
// raised, 32 id entries, the effect pair and a view record selecting kind 0.
Pipeline MakePipeline() {
  rex::InitializeGuestMemory();
  InstallViewRoutines();
  game::WriteMathImageData();
  game::WriteSceneShadingImageData();
  game::WriteViewImageData();
  Pipeline p;
  p.state = game::ConstructViewDrawState(console::OperatorNew(sizeof(game::ViewDrawState)));
  p.frame = console::OperatorNew(sizeof(game::ViewFrame));
  std::memset(rex::GuestToHost(p.frame), 0, sizeof(game::ViewFrame));
  auto f = rex::GuestRef<game::ViewFrame>(p.frame);
  f->drawState = p.state;
  f->pending = console::OperatorNew(sizeof(game::ViewPendingState));
  std::memset(rex::GuestToHost(f->pending), 0, sizeof(game::ViewPendingState));
  f->idEntries = console::OperatorNew(game::kFrameIdEntryCount * game::kFrameIdEntryBytes);
  std::memset(rex::GuestToHost(f->idEntries), 1, game::kFrameIdEntryCount * game::kFrameIdEntryBytes);
  f->settings.viewCount = 4;
  f->settings.idEntryCount = 32;
  p.position = p.state + uint32_t(offsetof(game::ViewDrawState, viewPosition));
  p.record = p.frame + uint32_t(offsetof(game::ViewFrame, records));
  return p;
}

// Every pending change raised, as a frame of four moving cameras has them.
void RaisePending(uint32_t pending) {
  auto q = rex::GuestRef<game::ViewPendingState>(pending);
  std::memset(&q->primaryMatrixFlags[0], 1, 14);
  for (uint32_t i = 0; i < 5; ++i) {
    for (uint32_t m = 0; m < 16; ++m) q->primaryMatrices[i][m] = m % 5 == 0 ? 1.0f : 0.0f;
    q->projections[i][0] = 1.0f;
    q->projections[i][1] = 16.0f / 9.0f;
    q->projections[i][2] = 0.5f;
    q->projections[i][3] = 5000.0f;
  }
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t m = 0; m < 16; ++m) q->targetMatrices[i][m] = m % 5 == 0 ? 1.0f : 0.0f;
  }
}

// ApplyViewFrameState with five primary matrices, four target matrices and
// five projections to apply (no target rebuild: that is a device's work).
void BM_ApplyViewFrameState(benchmark::State& state) {
  static const Pipeline p = MakePipeline();
  const uint32_t pending = rex::GuestRef<game::ViewFrame>(p.frame)->pending;
  for (auto _ : state) {
    RaisePending(pending);
    game::ApplyViewFrameState(p.frame);
    benchmark::ClobberMemory();
  }
  FrameShare(state);
}
BENCHMARK(BM_ApplyViewFrameState);

// UpdateFrameScene's status block of 32 ids (FillSceneIdStatus) and the
// frame's step without a scene (the node event and the effect pause bytes;
// the scene object set's own update is not included).
void BM_UpdateFrameScene(benchmark::State& state) {
  static const Pipeline p = MakePipeline();
  const uint32_t status = console::OperatorNew(game::kSceneIdStatusBlockBytes);
  const uint32_t record = console::OperatorNew(8);
  std::memset(rex::GuestToHost(record), 0, 8);
  for (auto _ : state) {
    game::FillSceneIdStatus(p.frame, status);
    game::UpdateFrameScene(p.frame, record, 1);
    benchmark::ClobberMemory();
  }
  FrameShare(state);
  console::OperatorDelete(record);
  console::OperatorDelete(status);
}
BENCHMARK(BM_UpdateFrameScene);

// The effect pass of four views with the worker running, the module calls
// counted instead of run (the modules' own work is theirs).
void CountEffectCall(const game::ViewEffectCall&, void* context) { ++*static_cast<uint32_t*>(context); }
void BM_DrawViewEffects(benchmark::State& state) {
  static const Pipeline p = MakePipeline();
  game::EffectWorker()->stateWord = game::kEffectWorkerRunning;
  uint32_t calls = 0;
  for (auto _ : state) {
    for (uint32_t k = 0; k < 4; ++k) game::DrawViewEffectsWith(p.position, k, 0, p.record + 544 * k, &CountEffectCall, &calls);
    benchmark::ClobberMemory();
  }
  game::EffectWorker()->stateWord = 0;
  benchmark::DoNotOptimize(calls);
  FrameShare(state);
}
BENCHMARK(BM_DrawViewEffects);

}  // namespace

BENCHMARK_MAIN();
