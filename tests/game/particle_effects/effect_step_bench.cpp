// One race frame of the effect system: 20 cars' posts (kinds 4, 7, 7 and 3
// for each car, 6 for every fourth) and one worker step (group B's swap,
// the request halves' swap, the dispatch of every record and group B's
// prepare), as a share of a 1/60 s frame (share_of_frame: 1 is a whole
// frame). Module 7's step and prepare with a full table are measured on
// their own, and so is module 7's draw: the copy of its 2,048 vertices into
// the recording device's vertex space, with its states and constants; so
// are the full steps of modules 12, 4 (with its prepare) and 3, 20 cars'
// rear-wheel streams and module 3's quads; 20 car nodes' emitter calls,
// module 1's step (64 emitters), module 8's (72 emitters, 1,024 particles)
// and module 1's quads (64 records); the render sides of module 8 (prepare,
// swap and update of 1,024 particles), module 3 (prepare of 1,024) and
// module 2 (prepare and copy of 64 full trails); the depth-sorted updates of
// modules 10 (512 puffs) and 12 (1,500 particles), and the runtime library's
// qsort of 1,500 depth entries against std::sort of the same entries;
// module 9's ribbons of 40 groups of 16 nodes and 8 points for one view and
// their draw (40 strips); one view's glow (the occlusion measure and the
// glow quad); 20 glow nodes' sprites (each a measure and both glow models);
// module 11's prepare of 256 prisms.
//
//   build/<preset>/tests/game/particle_effects/game_particle_effects_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <variant>
#include <vector>

#include "console/d3d.h"

#include "console/crt.h"
#include "console/heap.h"
#include "game/effect_modules/billboard_render.h"
#include "game/effect_modules/effect_constants.h"
#include "game/effect_modules/effect_draws.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/graphics_manager.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/target_records.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_slots.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/packet_handlers.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/sky_data.h"
#include "game/render_queue/screen_pass_data.h"
#include "game/support/shared_words.h"
#include "game/effect_modules/module_lock.h"
#include "game/main_loop/static_initialisers.h"
#include "game/math/math_data.h"
#include "game/render_handlers/mesh_data.h"
#include "game/car_dynamics/derived_state.h"
#include "game/particle_effects/car_effect_emitters.h"
#include "game/particle_effects/module10_puffs.h"
#include "game/particle_effects/module11_anchored.h"
#include "game/particle_effects/module7_debris.h"
#include "game/particle_effects/module12_spinning.h"
#include "game/particle_effects/module3_particles.h"
#include "game/particle_effects/module4_flipbook.h"
#include "game/particle_effects/module1_sprites.h"
#include "game/particle_effects/module8_streams.h"
#include "game/particle_effects/effect_glows.h"
#include "game/particle_effects/effect_resources.h"
#include "game/render_handlers/render_objects.h"
#include "geometry_blocks.h"
#include "game/particle_effects/effect_node_lists.h"
#include "game/particle_effects/effect_system.h"
#include "game/particle_effects/effect_constants_trails.h"
#include "game/effect_modules/module6_glow.h"
#include "game/render_queue/render_queue_data.h"
#include "game/particle_effects/node_effect_entries.h"
#include "game/effect_modules/module1_render.h"
#include "game/particle_effects/effect_groups.h"
#include "game/effect_modules/effect_module_entries.h"
#include "game/effect_modules/module3_4_render.h"
#include "game/effect_modules/module2_render.h"
#include "game/effect_modules/module8_render.h"
#include "game/effect_modules/module11_prisms.h"
#include "game/particle_effects/module2_trails.h"
#include "game/particle_effects/effect_node_lists.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/effect_system.h"
#include "game/threads/thread_object.h"
#include "guest_test.h"
#include "rex/graphics/frame_record.h"
#include "rex/memory.h"

namespace {

constexpr uint32_t kSystem = 0x40100000;
constexpr uint32_t kVectors = 0x40100100;
constexpr int kCars = 20;

void SetUpEffects() {
  static const bool ready = [] {
    rex::InitializeGuestMemory();
    vk8test::InstallRoutines(&game::RegisterThreadRoutines);
    vk8test::InstallRoutines(&game::RegisterParticleEffectRoutines);
    game::WriteThreadObjectClassTable();
    game::WriteEffectRequestHandlers();
    game::WriteEffectHelperImageData();
    game::WriteEffectConstantsImageData();
    game::WriteModule10ImageData();
    game::WriteModule11ImageData();
    game::WriteMeshImageData();
    game::WriteMathImageData();
    // Modules 1 and 8 and the node emitters read theirs when group A is built.
    game::WriteEffectModuleImageData();
    game::WriteModule3ImageData();
    game::WriteModule1ImageData();
    game::WriteModule8ImageData();
    game::WriteNodeEmitterImageData();
    game::WriteModule1QuadImageData();
    for (int position : game::kEffectModuleLockPositions) game::InitLock(game::ModuleLockAt(position));
    game::ResetEffectBuffers(kSystem);
    game::CreateEffectSystem(kSystem);
    game::CreateEffectGroupB();
    for (uint32_t i = 0; i < 16; ++i) rex::Store<float>(kVectors + 4 * i, float(i));
    return true;
  }();
  (void)ready;
}

void PostFrame(uint32_t buffer) {
  const uint32_t a = kVectors, b = kVectors + 16, c = kVectors + 32, d = kVectors + 48;
  for (int car = 0; car < kCars; ++car) {
    game::PostEffectKind4(buffer, car, a);
    game::PostEffectKind7(buffer, a, b, c, 0.5f, 0.8f, 1.0f);
    game::PostEffectKind7(buffer, b, a, c, 0.5f, 0.8f, 1.0f);
    game::PostEffectKind3(buffer, car, a, b, 0.1f, 0.2f, 0.3f, d);
    if (car % 4 == 0) game::PostEffectKind6(buffer, a, b, 2.0f, 0.5f, 1.0f);
  }
}

void ShareOfFrame(benchmark::State& state) {
  state.counters["share_of_frame"] =
      benchmark::Counter(1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_EffectFramePostsAndWorkerStep(benchmark::State& state) {
  SetUpEffects();
  const uint32_t buffer = game::EffectWorker()->requestBufferA;
  for (auto _ : state) {
    PostFrame(buffer);
    game::SignalEffectWorker(kSystem);
    game::EffectWorkerFrame();
    benchmark::ClobberMemory();
  }
  ShareOfFrame(state);
}
BENCHMARK(BM_EffectFramePostsAndWorkerStep);

void BM_EffectFramePostsOnly(benchmark::State& state) {
  SetUpEffects();
  const uint32_t buffer = game::EffectWorker()->requestBufferA;
  for (auto _ : state) {
    game::ResetEffectCounts(buffer);
    PostFrame(buffer);
    benchmark::ClobberMemory();
  }
  ShareOfFrame(state);
}
BENCHMARK(BM_EffectFramePostsOnly);

// Module 7's table full (512 live pieces, 20 swirls), stepped once and
// prepared into the game half; the set's address.
uint32_t FillModule7() {
  const uint32_t block = game::EffectWorker()->groupB;
  auto b = rex::GuestRef<game::EffectGroupB>(block);
  const uint32_t set = b->module7Set;
  game::ResetModule7Set(set);
  rex::Store<float>(game::kModule7SwirlDecay, 1.0f);
  for (uint32_t i = 0; i < 16; ++i) rex::Store<float>(kVectors + 64 + 4 * i, 0.0f);
  for (uint32_t i = 0; i < 20; ++i) {
    rex::Store<float>(kVectors + 64, float(i));
    game::SpawnModule7Swirl(set, kVectors + 64, kVectors + 80, 3.0f, 2.0f, 0.5f);
  }
  for (int32_t n = 0; n < game::kModule7DebrisCount; ++n) {
    rex::Store<float>(kVectors + 64, float(n % 20));
    game::SpawnModule7Particles(set, kVectors + 64, kVectors + 80, 1, 0.0f, 1.0f, 0.0f, 1e6f, n % 16, 1 << 30);
  }
  game::PrepareModule7Set(set);
  game::FxModule7Prepare(b->module7Buffers, set);
  return set;
}

// Module 7's step and prepare on the worker with every one of its 512
// pieces live and 20 swirls among them (pieces kept airborne and alive,
// swirls that do not decay).
void BM_Module7StepAndPrepare(benchmark::State& state) {
  SetUpEffects();
  const uint32_t set = FillModule7();
  const uint32_t buffers = rex::GuestRef<game::EffectGroupB>(game::EffectWorker()->groupB)->module7Buffers;
  for (auto _ : state) {
    game::PrepareModule7Set(set);
    game::FxModule7Prepare(buffers, set);
    benchmark::ClobberMemory();
  }
  ShareOfFrame(state);
}
BENCHMARK(BM_Module7StepAndPrepare);

// Module 7's draw on the recording Direct3D stand-in: the graphics manager
// started on it, a draw context whose draw state and shading record are
// filled, module 7's texture bound, and the prepared half swapped to the
// render side as the worker's swap leaves it. The number of vertices drawn.
uint32_t SetUpModule7Draw() {
  SetUpEffects();
  static const uint32_t drawn = [] {
    console::ResetDirect3DForTesting();
    vk8test::InstallRoutines(&console::RegisterDirect3DRoutines);
    vk8test::InstallRoutines(&game::RegisterGraphicsDeviceRoutines);
    vk8test::InstallRoutines(&game::RegisterRenderHandlerRoutines);
    game::WriteTargetClassTables();
    game::WriteGraphicsImageData();
    game::WriteGraphicsViewImageData();
    game::WriteScreenPassImageData();
    game::WriteDrawParamConstants();
    game::WriteSkyImageData();
    game::WriteDrawSlotData();
    if (game::InitGraphicsManager() != 0) return 0u;
    const uint32_t device = game::GraphicsGlobals()->Device;
    constexpr uint32_t kEntry = 0x40110000, kContext = 0x40110010, kShade = 0x40110100, kState = 0x40110400;
    // The registry's entry: its first word the texture record, whose first
    // word is the texture.
    rex::Store<uint32_t>(kEntry, kEntry + 8);
    rex::Store<uint32_t>(kEntry + 8, console::CreateTexture(device, 8, 8, 1, 0, 0, 0x18280186, 0, 3));
    rex::Store<uint32_t>(kEntry + 12, 0);
    game::StoreSharedWord(game::EffectTextureEntryAddress(7), kEntry);
    rex::Store<uint32_t>(kContext, kShade);
    rex::Store<uint32_t>(kContext + 4, kState);
    for (uint32_t i = 0; i < 47; ++i) rex::Store<float>(kShade + 4 * i, 0.5f);
    auto state = rex::GuestRef<game::DrawState>(kState);
    for (uint32_t i = 0; i < 16; ++i) {
      const float unit = (i % 5 == 0) ? 1.0f : 0.0f;
      state->viewProjection[i] = unit;
      state->view[i] = unit;
      state->inverseView[i] = unit;
    }
    rex::Store<uint32_t>(game::kCurrentDrawContext, kContext);
    FillModule7();
    game::FxModule7SwapBuffers(rex::GuestRef<game::EffectGroupB>(game::EffectWorker()->groupB)->module7Buffers);
    return uint32_t(game::EffectModules()->module7.renderCount);
  }();
  return drawn;
}

// FxModule7Draw with the full table's 2,048 vertices: its lock, states,
// constants and the copy into the device's vertex space. The frame record
// is handed on (Present) outside the timing, so it does not grow.
void BM_Module7Draw(benchmark::State& state) {
  const uint32_t drawn = SetUpModule7Draw();
  if (drawn != 4u * uint32_t(game::kModule7DebrisCount)) {
    state.SkipWithError("module 7 did not prepare a full table");
    return;
  }
  const uint32_t device = game::GraphicsGlobals()->Device;
  // One draw first: it must record the whole copy (a refused or skipped
  // draw would make the frame look cheaper than it is).
  console::Present(device);
  game::FxModule7Draw();
  uint32_t recorded = 0;
  for (const auto& command : console::PendingFrame(device)->commands()) {
    if (const auto* draw = std::get_if<rex::graphics::ImmediateDraw>(&command)) recorded += draw->count;
  }
  console::Present(device);
  if (recorded != drawn) {
    state.SkipWithError("module 7's draw did not record its vertices");
    return;
  }
  for (auto _ : state) {
    game::FxModule7Draw();
    state.PauseTiming();
    console::Present(device);
    state.ResumeTiming();
  }
  state.counters["vertices"] = double(drawn);
  ShareOfFrame(state);
}
BENCHMARK(BM_Module7Draw);

// UpdateCarEffects for 20 cars, two of them viewed and all near, each on a
// skidding dusty surface with its burst value up (trails, puffs, bursts and
// the anchor every frame); the request buffer is emptied each frame.
// The set of 20 cars' emitters (the first two viewed) and a cleared pose on
// a flat road; returns the pose.
constexpr uint32_t kEmitterSet = kVectors + 0x400;
uint32_t MakeTwentyCarEmitters() {
  const uint32_t configuration = kVectors + 0x500, setup = kVectors + 0x600, pose = kVectors + 0x800;
  game::WriteCarEffectImageData();
  std::memset(rex::GuestToHost(kEmitterSet), 0, 0x100);
  rex::Store<int32_t>(configuration + game::kSceneCarCountOffset, kCars);
  game::CreateCarEffectEmitters(kEmitterSet, configuration);
  for (int car = 0; car < kCars; ++car) {
    rex::Store<int32_t>(setup + game::kSetupRoleOffset, car < 2 ? 0 : 1);
    rex::Store<int32_t>(setup + game::kSetupEnabledOffset, 1);
    rex::Store<float>(setup + game::kSetupFirstDimensionOffset, 1.5f);
    rex::Store<float>(setup + game::kSetupSecondDimensionOffset, 1.5f);
    game::InitCarEffectEmitter(kEmitterSet, uint32_t(car), setup);
  }
  auto p = rex::GuestRef<game::CarDisplayRecord>(pose);
  std::memset(p.get(), 0, sizeof(game::CarDisplayRecord));
  p->courseNormal[1] = 1.0f;
  return pose;
}

void BM_UpdateCarEffectsTwentyCars(benchmark::State& state) {
  SetUpEffects();
  const uint32_t set = kEmitterSet, pose = MakeTwentyCarEmitters();
  auto p = rex::GuestRef<game::CarDisplayRecord>(pose);
  p->rearCount = 1.0f;
  p->engineSpeed = 7000.0f;
  for (int k = 0; k < 4; ++k) {
    p->wheelWords[k] = k < 2 ? 10 : 2;
    p->wheelDisplay[k] = 1.0f;
    p->springFractions[k] = 0.5f;
  }
  const uint32_t buffer = game::EffectWorker()->requestBufferA;
  for (auto _ : state) {
    game::ResetEffectCounts(buffer);
    for (int car = 0; car < kCars; ++car) {
      p->coursePosition = 100.0f + float(car);
      game::UpdateCarEffects(set, uint32_t(car), pose);
    }
    benchmark::ClobberMemory();
  }
  ShareOfFrame(state);
}
BENCHMARK(BM_UpdateCarEffectsTwentyCars);

// The worker's step of modules 10 and 11 with all 512 puffs and all 256
// anchored particles live (kept alive: their ages held below the limits).
void BM_PuffsAndAnchoredParticlesStep(benchmark::State& state) {
  SetUpEffects();
  auto b = rex::GuestRef<game::EffectGroupB>(game::EffectWorker()->groupB);
  const uint32_t puffs = b->module10Set, anchored = b->module11Set;
  for (uint32_t i = 0; i < 12; ++i) rex::Store<float>(kVectors + 0x100 + 4 * i, 1.0f);
  for (int n = 0; n < game::kModule10PuffCount; ++n) {
    game::SpawnModule10Particle(puffs, kVectors + 0x100, kVectors + 0x110, kVectors + 0x120, 0.5f, 1.0f, 1.0f);
  }
  rex::Store<float>(kVectors + 0x11C, -100.0f);  // a plane far below
  for (int n = 0; n < game::kModule11ParticleCount; ++n) {
    game::SpawnModule11Particles(anchored, n % 32, kVectors + 0x100, kVectors + 0x100, 0.5f, 0.5f, 1.0f,
                                 kVectors + 0x110);
  }
  const uint32_t puff_pool = rex::GuestRef<game::Module10ParticleSet>(puffs)->puffs;
  const uint32_t particle_pool = rex::GuestRef<game::Module11ParticleSet>(anchored)->particles;
  for (auto _ : state) {
    state.PauseTiming();
    for (int n = 0; n < game::kModule10PuffCount; ++n) {
      auto p = rex::GuestRef<game::Module10Particle>(puff_pool + 80 * uint32_t(n));
      p->age = 10;
      p->inUse = 1;
      p->colour[3] = 1.0f;
    }
    for (int n = 0; n < game::kModule11ParticleCount; ++n) {
      auto p = rex::GuestRef<game::Module11Particle>(particle_pool + 160 * uint32_t(n));
      p->age = 5;
      p->life = 25;
      p->inUse = 1;
    }
    state.ResumeTiming();
    game::PrepareModule10Set(puffs);
    game::PrepareModule11Set(anchored);
    benchmark::ClobberMemory();
  }
  ShareOfFrame(state);
}
BENCHMARK(BM_PuffsAndAnchoredParticlesStep);

// Module 12's step with all 1,500 particles live (ages held at 10, lives
// long, so none decays or ends).
void BM_PrepareModule12Set(benchmark::State& state) {
  SetUpEffects();
  game::WriteModule12ImageData();
  const uint32_t set = rex::GuestRef<game::EffectGroupB>(game::EffectWorker()->groupB)->module12Set;
  for (uint32_t i = 0; i < 8; ++i) rex::Store<float>(kVectors + 0x200 + 4 * i, i == 5 ? 0.1f : 0.0f);
  game::ResetModule12Set(set);
  game::SpawnModule12Particles(set, kVectors + 0x200, kVectors + 0x210, 0.5f, 1500.0f / -rex::Load<float>(game::module12::SpawnCountFactor),
                               -1.0f, 1 << 20, 1.0f, 1.0f);
  const uint32_t pool = rex::GuestRef<game::Module12ParticleSet>(set)->particles;
  for (auto _ : state) {
    state.PauseTiming();
    for (int n = 0; n < game::kModule12ParticleCount; ++n) {
      auto p = rex::GuestRef<game::Module12Particle>(pool + 96 * uint32_t(n));
      p->age = 10;
      p->inUse = 1;
    }
    state.ResumeTiming();
    game::PrepareModule12Set(set);
    benchmark::ClobberMemory();
  }
  ShareOfFrame(state);
}
BENCHMARK(BM_PrepareModule12Set);

// Module 4's step and FxModule4Prepare with all 256 flipbooks live (frames
// held at 40).
void BM_PrepareModule4SetAndFxModule4Prepare(benchmark::State& state) {
  SetUpEffects();
  game::WriteModule4ImageData();
  auto b = rex::GuestRef<game::EffectGroupB>(game::EffectWorker()->groupB);
  const uint32_t set = b->module4Set, buffers = b->module4Buffers;
  game::ResetModule4Set(set);
  for (int n = 0; n < game::kModule4ParticleCount; ++n) game::SpawnModule4Particle(set, kVectors, 1.0f, n & 3);
  const uint32_t pool = rex::GuestRef<game::Module4ParticleSet>(set)->particles;
  for (auto _ : state) {
    state.PauseTiming();
    for (int n = 0; n < game::kModule4ParticleCount; ++n) rex::GuestRef<game::Module4Particle>(pool + 80 * uint32_t(n))->frame = 40;
    state.ResumeTiming();
    game::PrepareModule4Set(set);
    game::FxModule4Prepare(buffers, set);
    benchmark::ClobberMemory();
  }
  if (rex::Load<uint32_t>(game::EffectModules()->module4.gameCountRef) != uint32_t(game::kModule4ParticleCount)) {
    state.SkipWithError("module 4 did not prepare every particle");
  }
  ShareOfFrame(state);
}
BENCHMARK(BM_PrepareModule4SetAndFxModule4Prepare);

uint32_t Module3Pool() {
  return rex::GuestRef<game::EffectGroupA>(rex::GuestRef<game::EffectSystem>(kSystem)->groupA)->module3Pool;
}

// Module 3's step with all 1,024 particles live (ages held at 10).
void BM_StepModule3Particles(benchmark::State& state) {
  SetUpEffects();
  game::WriteModule3ImageData();
  const uint32_t pool = Module3Pool();
  game::ResetModule3Particles(pool);
  for (int n = 0; n < game::kModule3ParticleCount; ++n) {
    game::AddModule3Particle(pool, kVectors, kVectors + 16, kVectors, 0, 0.5f, 0.1f, 1.0f, 128);
  }
  const uint32_t array = rex::GuestRef<game::Module3ParticlePool>(pool)->particles;
  for (auto _ : state) {
    state.PauseTiming();
    for (int n = 0; n < game::kModule3ParticleCount; ++n) rex::GuestRef<game::Module3Particle>(array + 96 * uint32_t(n))->age = 10;
    state.ResumeTiming();
    game::StepModule3Particles(pool);
    benchmark::ClobberMemory();
  }
  ShareOfFrame(state);
}
BENCHMARK(BM_StepModule3Particles);

// The rear-wheel stream of 20 cars in pose mode 3, two viewed and all
// near, both rear wheels qualifying: UpdateCarEffects with 16 module-3
// particles a car (the pool emptied before each frame, outside the timing).
void BM_RearWheelParticlesTwentyCars(benchmark::State& state) {
  SetUpEffects();
  game::WriteRearWheelImageData();
  game::WriteModule12ImageData();
  game::WriteModule3ImageData();
  const uint32_t set = kEmitterSet, pose = MakeTwentyCarEmitters();
  auto p = rex::GuestRef<game::CarDisplayRecord>(pose);
  p->engineSpeed = 7000.0f;
  p->pulseRequest = 3;
  const uint32_t buffer = game::EffectWorker()->requestBufferA, pool = Module3Pool();
  for (auto _ : state) {
    state.PauseTiming();
    game::ResetModule3Particles(pool);
    game::ResetEffectCounts(buffer);
    state.ResumeTiming();
    for (int car = 0; car < kCars; ++car) {
      p->coursePosition = 100.0f + float(car);
      game::UpdateCarEffects(set, uint32_t(car), pose);
    }
    benchmark::ClobberMemory();
  }
  if (rex::GuestRef<game::Module3ParticlePool>(pool)->cursor != 16 * kCars) {
    state.SkipWithError("the cars did not stream 16 particles each");
  }
  game::ReleaseEffectEmitters(set);
  ShareOfFrame(state);
}
BENCHMARK(BM_RearWheelParticlesTwentyCars);

// FxModule3Update over 1,024 render records: 4,096 vertices.
void BM_FxModule3Update(benchmark::State& state) {
  SetUpEffects();
  game::WriteModule3QuadImageData();
  const uint32_t buffers = rex::GuestRef<game::EffectGroupA>(rex::GuestRef<game::EffectSystem>(kSystem)->groupA)->module3Buffers;
  game::FxModule3SwapBuffers(buffers);
  auto& s = game::EffectModules()->module3;
  for (uint32_t i = 0; i < 1'024; ++i) {
    auto r = rex::GuestRef<game::Module3RenderRecord>(s.renderBuffer + 64 * i);
    for (int k = 0; k < 4; ++k) {
      r->position[k] = float(i + k);
      r->colour[k] = 0.5f;
    }
    r->size = 0.1f;
    r->stretch = 1.5f;
  }
  rex::Store<uint32_t>(s.renderCountRef, 1'024);
  for (auto _ : state) {
    game::FxModule3Update();
    benchmark::ClobberMemory();
  }
  if (s.vertexCount != 4'096u) state.SkipWithError("module 3 did not build its 4,096 vertices");
  ShareOfFrame(state);
}
BENCHMARK(BM_FxModule3Update);

// --- Modules 1 and 8 and the view nodes' emitters --------------------------

constexpr uint32_t kNodeFrames = 0x40120000;  // 20 NodeEffectFrame
constexpr uint32_t kNodeSlots = 0x40120800;   // 20 x 3 handle words

uint32_t GroupABlock() { return rex::GuestRef<game::EffectSystem>(kSystem)->groupA; }

// Twenty car nodes, each with a mode-1 emitter and a mode-2 pair running:
// per frame each node's update calls (EmitEffectForNodeC and
// EmitEffectForNodeB), as the race's view nodes make them.
void BM_NodeEmitterCallsTwentyCars(benchmark::State& state) {
  SetUpEffects();
  game::ResetEffectGroupA(GroupABlock());
  for (uint32_t car = 0; car < uint32_t(kCars); ++car) {
    auto f = rex::GuestRef<game::NodeEffectFrame>(kNodeFrames + 72 * car);
    for (int k = 0; k < 4; ++k) {
      f->position[k] = k == 3 ? 1.0f : float(car) * 4.0f + float(k);
      f->direction[k] = k == 2 ? -1.0f : 0.0f;
    }
    f->sizeA = 1.0f;
    f->sizeB = 0.5f;
    f->visibility = 1;
    f->owner = 0;
    f->variant = 1;
    f->countBase = 1'000'000;
    const uint32_t slots = kNodeSlots + 12 * car;
    game::EmitEffectForNodeD(slots, kNodeFrames + 72 * car);
    game::EmitRandomEffectForNode(slots + 4, kNodeFrames + 72 * car);
  }
  for (auto _ : state) {
    for (uint32_t car = 0; car < uint32_t(kCars); ++car) {
      const uint32_t slots = kNodeSlots + 12 * car, frame = kNodeFrames + 72 * car;
      game::EmitEffectForNodeC(slots, frame);
      game::EmitEffectForNodeB(slots + 4, frame);
    }
    benchmark::ClobberMemory();
  }
  if (rex::Load<uint32_t>(kNodeSlots + 12 * (kCars - 1) + 8) == 0) state.SkipWithError("the nodes' pairs did not start");
  ShareOfFrame(state);
}
BENCHMARK(BM_NodeEmitterCallsTwentyCars);

// PrepareModule1Set with all 64 emitters running, each with its live
// particle (a life that does not end, so every step walks all of them).
void BM_PrepareModule1Set(benchmark::State& state) {
  SetUpEffects();
  const uint32_t set = rex::GuestRef<game::EffectGroupA>(GroupABlock())->module1Set;
  game::ResetModule1Set(set);
  rex::Store<int32_t>(game::module1::LifeTable, 1 << 30);
  for (uint32_t i = 0; i < 64; ++i) {
    game::StartModule1Emitter(set, kNodeSlots + 4 * i, kVectors, kVectors + 16, 0, 5, 1.0f, 1.0f, 1, 0);
  }
  game::PrepareModule1Set(set);
  for (auto _ : state) {
    game::PrepareModule1Set(set);
    benchmark::ClobberMemory();
  }
  int live = 0;
  for (int i = 0; i < game::kModule1ParticleCount; ++i) {
    live += rex::GuestRef<game::Module1Particle>(rex::GuestRef<game::Module1ParticleSet>(set)->particles + 112 * uint32_t(i))->active;
  }
  if (live != 64) state.SkipWithError("the 64 particles did not stay live");
  game::WriteModule1ImageData();
  game::ResetModule1Set(set);
  ShareOfFrame(state);
}
BENCHMARK(BM_PrepareModule1Set);

// StepModule8System with all 72 emitters emitting into a pool kept nearly
// full (each step frees the particles at their curves' ends; the releases
// search the pool for them).
void BM_StepModule8System(benchmark::State& state) {
  SetUpEffects();
  const uint32_t system = rex::GuestRef<game::EffectGroupA>(GroupABlock())->module8System;
  game::ResetModule8System(system);
  rex::Store<float>(kVectors + 32, 0.0f);
  for (uint32_t pair = 0; pair < 36; ++pair) {
    game::StartModule8EmitterPair(system, kNodeSlots + 8 * pair, kVectors, kVectors + 16, kVectors + 32, 0, 1.0f,
                                  0.5f, 1.0f, 1 << 30, 1, 0);
  }
  for (int k = 0; k < 20; ++k) game::StepModule8System(system);
  for (auto _ : state) {
    game::StepModule8System(system);
    benchmark::ClobberMemory();
  }
  int live = 0;
  for (int i = 0; i < game::kModule8ParticleCount; ++i) {
    live += rex::GuestRef<game::Module8Particle>(rex::GuestRef<game::Module8ParticleSystem>(system)->particles + 112 * uint32_t(i))->active;
  }
  // Each step frees the particles at their curves' ends and refills the
  // pool from the emitters: it stays nearly full.
  if (live < 960) state.SkipWithError("the pool was not kept nearly full");
  game::ResetModule8System(system);
  ShareOfFrame(state);
}
BENCHMARK(BM_StepModule8System);

// FxModule1Update over 64 render records: 256 vertices.
void BM_FxModule1Update(benchmark::State& state) {
  SetUpEffects();
  const uint32_t buffers = rex::GuestRef<game::EffectGroupA>(GroupABlock())->module1Buffers;
  game::FxModule1SwapBuffers(buffers);
  auto& s = game::EffectModules()->module1;
  for (uint32_t i = 0; i < 64; ++i) {
    auto r = rex::GuestRef<game::Module1RenderRecord>(s.renderBuffer + 80 * i);
    for (int k = 0; k < 4; ++k) {
      r->position[k] = float(i + k);
      r->colour[k] = 0.5f;
      r->cell[k] = 0.25f;
    }
    r->size = 0.5f;
    r->angle = 0.1f * float(i);
    r->owner = 1;
    r->visibility = 1;
  }
  rex::Store<uint32_t>(s.renderCountRef, 64);
  for (auto _ : state) {
    game::FxModule1Update(-1);
    benchmark::ClobberMemory();
  }
  if (s.vertexCount != 256u) state.SkipWithError("module 1 did not build its 256 vertices");
  ShareOfFrame(state);
}
BENCHMARK(BM_FxModule1Update);

}  // namespace

BENCHMARK_MAIN();

namespace {

// Module 8's render side with 1,024 live particles: FxModule8Prepare's
// records, the swap, then FxModule8Update's 4,096 vertices.
void BM_FxModule8PrepareAndUpdate(benchmark::State& state) {
  SetUpEffects();
  game::WriteModule8QuadImageData();
  auto a = rex::GuestRef<game::EffectGroupA>(GroupABlock());
  const uint32_t particles = rex::GuestRef<game::Module8ParticleSystem>(a->module8System)->particles;
  for (uint32_t i = 0; i < 1024; ++i) {
    auto p = rex::GuestRef<game::Module8Particle>(particles + 112 * i);
    for (int k = 0; k < 4; ++k) {
      p->position[k] = float(i + k);
      p->colour[k] = 0.5f;
    }
    p->column = int32_t(i % 8);
    p->row = int32_t(i / 8 % 8);
    p->size = 0.5f;
    p->rotation = 0.01f * float(i);
    p->active = 1;
    p->visible = 1;
    p->excludedView = 5;
  }
  for (auto _ : state) {
    game::FxModule8Prepare(a->module8Buffers, a->module8System);
    game::FxModule8SwapBuffers(a->module8Buffers);
    game::FxModule8Update(-1);
    benchmark::ClobberMemory();
  }
  if (game::EffectModules()->module8.vertexCount != 4096u) state.SkipWithError("module 8 did not build 4,096 vertices");
  game::ResetModule8System(a->module8System);
  ShareOfFrame(state);
}
BENCHMARK(BM_FxModule8PrepareAndUpdate);

// FxModule3Prepare over 1,024 live particles.
void BM_FxModule3Prepare(benchmark::State& state) {
  SetUpEffects();
  auto a = rex::GuestRef<game::EffectGroupA>(GroupABlock());
  const uint32_t particles = rex::GuestRef<game::Module3ParticlePool>(a->module3Pool)->particles;
  for (uint32_t i = 0; i < 1024; ++i) {
    auto p = rex::GuestRef<game::Module3Particle>(particles + 96 * i);
    p->frameColumn = int32_t(4 * (i % 4));
    p->frameRow = int32_t(i % 8);
    p->size = 0.5f;
    p->stretch = 1.0f;
    p->inUse = 1;
  }
  for (auto _ : state) {
    game::FxModule3Prepare(a->module3Buffers, a->module3Pool);
    benchmark::ClobberMemory();
  }
  if (rex::Load<uint32_t>(game::EffectModules()->module3.gameCountRef) != 1024u) {
    state.SkipWithError("module 3 did not write 1,024 records");
  }
  game::ResetModule3Particles(a->module3Pool);
  ShareOfFrame(state);
}
BENCHMARK(BM_FxModule3Prepare);

// Module 2 with 64 full trails (128 points each: 16,384 vertices):
// FxModule2Prepare's strips and FxModule2PrepareB's copy into the pending
// set.
void BM_FxModule2PrepareAndPrepareB(benchmark::State& state) {
  SetUpEffects();
  game::WriteModule2StripImageData();
  auto a = rex::GuestRef<game::EffectGroupA>(GroupABlock());
  const uint32_t list = rex::GuestRef<game::Module2TrailSet>(a->module2Set)->list;
  const uint32_t trails = rex::GuestRef<game::Module2TrailList>(list)->trails;
  for (uint32_t k = 0; k < 64; ++k) {
    auto t = rex::GuestRef<game::Module2Trail>(trails + 24 * k);
    t->pointCount = game::kModule2PointCount;
    t->width = 0.1f;
    t->nearFlag = 1;
  }
  for (auto _ : state) {
    game::FxModule2Prepare(a->module2Buffers, a->module2Set);
    game::FxModule2PrepareB();
    benchmark::ClobberMemory();
  }
  const uint32_t pending = game::EffectModules()->module2.stagedSideBlock;
  if (rex::Load<int32_t>(pending + 4 * 63) != 256) state.SkipWithError("module 2 did not copy its last strip");
  game::ResetModule2Set(a->module2Set);
  ShareOfFrame(state);
}
BENCHMARK(BM_FxModule2PrepareAndPrepareB);

// The depth-sorted billboards: a full render half (every particle live at
// scattered depths) prepared and swapped once, then each update projects,
// sorts and expands it through an identity view.
constexpr uint32_t kBillboardContext = 0x40101000, kBillboardState = 0x40101100;
void SetUpBillboards() {
  SetUpEffects();
  static const bool ready = [] {
    vk8test::InstallRoutines(&game::RegisterEffectModuleRoutines);
    game::WriteBillboardQuadImageData();
    rex::GuestRef<game::DrawContext>(kBillboardContext)->drawState = kBillboardState;
    auto view = rex::GuestRef<game::DrawState>(kBillboardState);
    for (int k = 0; k < 16; ++k) view->model[k] = view->view[k] = k % 5 == 0 ? 1.0f : 0.0f;
    rex::Store<uint32_t>(game::kCurrentDrawContext, kBillboardContext);
    auto b = rex::GuestRef<game::EffectGroupB>(game::EffectWorker()->groupB);
    const uint32_t puffs = rex::GuestRef<game::Module10ParticleSet>(b->module10Set)->puffs;
    for (int i = 0; i < game::kModule10PuffCount; ++i) {
      auto p = rex::GuestRef<game::Module10Particle>(puffs + 80 * uint32_t(i));
      p->position[2] = float((i * 7919) % 1000);
      p->size = 1.0f;
      p->inUse = 1;
    }
    const uint32_t pool = rex::GuestRef<game::Module12ParticleSet>(b->module12Set)->particles;
    for (int i = 0; i < game::kModule12ParticleCount; ++i) {
      auto p = rex::GuestRef<game::Module12Particle>(pool + 96 * uint32_t(i));
      p->position[2] = float((i * 7919) % 1000);
      p->size = 1.0f;
      p->inUse = 1;
    }
    game::FxModule10Prepare(b->module10Buffers, b->module10Set);
    game::FxModule12Prepare(b->module12Buffers, b->module12Set);
    game::SwapEffectGroupBBuffers(game::EffectWorker()->groupB);
    return true;
  }();
  (void)ready;
}

void BM_FxModule10Update512(benchmark::State& state) {
  SetUpBillboards();
  const uint32_t tint = kVectors;  // 0, 1, 2, 3
  for (auto _ : state) {
    game::FxModule10Update(tint);
    benchmark::ClobberMemory();
  }
  if (game::EffectModules()->module10.vertexCount != 2'048u) state.SkipWithError("module 10 did not build 2,048 vertices");
  ShareOfFrame(state);
}
BENCHMARK(BM_FxModule10Update512);

void BM_FxModule12Update1500(benchmark::State& state) {
  SetUpBillboards();
  for (auto _ : state) {
    game::FxModule12Update();
    benchmark::ClobberMemory();
  }
  if (game::EffectModules()->module12.vertexCount != 6'000u) state.SkipWithError("module 12 did not build 6,000 vertices");
  ShareOfFrame(state);
}
BENCHMARK(BM_FxModule12Update1500);

// 1,500 sort entries at scattered depths, sorted afresh each iteration:
// the runtime library's qsort through the guest comparator, and std::sort
// of host copies by the same key (the reference).
constexpr uint32_t kSortEntries = 0x40102000;
constexpr int kSortCount = 1'500;
void FillSortEntries() {
  for (int i = 0; i < kSortCount; ++i) {
    auto e = rex::GuestRef<game::BillboardSortEntry>(kSortEntries + 8 * uint32_t(i));
    e->index = i;
    e->depth = float((i * 7919) % 1000);
  }
}
void BM_QsortOfDepthEntries1500(benchmark::State& state) {
  SetUpBillboards();
  for (auto _ : state) {
    state.PauseTiming();
    FillSortEntries();
    state.ResumeTiming();
    console::qsort(kSortEntries, kSortCount, 8, rex::HostRoutineAddress<&game::SortByDepthAscending>());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_QsortOfDepthEntries1500);

void BM_StdSortOfDepthEntries1500(benchmark::State& state) {
  struct Entry {
    int32_t index;
    float depth;
  };
  std::vector<Entry> entries(kSortCount);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kSortCount; ++i) entries[size_t(i)] = {i, float((i * 7919) % 1000)};
    state.ResumeTiming();
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.depth < b.depth; });
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StdSortOfDepthEntries1500);

// Module 9's ribbons for one view: 40 groups of 16 nodes and 8 points, all
// drawn: 40 x 15 bands x 18 = 10,800 vertices per update.
constexpr uint32_t kRibbonHolder = 0x40104000, kRibbonGroups = 0x40104100, kRibbonShape = 0x40104600;
constexpr uint32_t kRibbonPoints = 0x40104700, kRibbonRings = 0x40130000, kRibbonObject = 0x40104010;
void SetUpRibbons() {
  SetUpEffects();
  static const bool ready = [] {
    game::WriteModule8QuadImageData();
    game::FxModule9Create(kRibbonObject, 0);
    rex::Store<uint32_t>(kRibbonHolder, kRibbonHolder + 4);
    rex::Store<uint32_t>(kRibbonHolder + 4, kRibbonGroups);
    auto shape = rex::GuestRef<game::EffectPointSlot>(kRibbonShape);
    shape->points = kRibbonPoints;
    shape->count = 8;
    for (uint32_t j = 0; j < 8; ++j) {
      auto p = rex::GuestRef<game::EffectPoint>(kRibbonPoints + 48 * j);
      p->position[0] = float(j);
      p->position[1] = 0.5f * float(j);
      p->colour[0] = p->colour[1] = p->colour[2] = 0.5f;
    }
    for (uint32_t e = 0; e < 40; ++e) {
      auto g = rex::GuestRef<game::EffectNodeGroup>(kRibbonGroups + 28 * e);
      g->nodes = kRibbonRings + 16 * 96 * e;
      g->state = game::kNodeGroupSeveral;
      g->start = e % 16;
      g->count = 16;
      g->slot = kRibbonShape;
      g->owner = 0;
      for (uint32_t k = 0; k < 16; ++k) {
        auto n = rex::GuestRef<game::EffectNode>(g->nodes + 96 * k);
        for (int i = 0; i < 16; ++i) n->matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
        n->matrix[12] = float(k);
        n->colour[3] = 1.0f - float(k) / 16.0f;
      }
    }
    return true;
  }();
  (void)ready;
}

void BM_FxModule9Update40Groups(benchmark::State& state) {
  SetUpRibbons();
  for (auto _ : state) {
    game::FxModule9Update(0, kRibbonHolder, 0);
    benchmark::ClobberMemory();
  }
  int64_t total = 0;
  for (uint32_t e = 0; e < 40; ++e) total += rex::Load<int32_t>(game::EffectModules()->module9.block + 4 * e);
  if (total != 10'800) state.SkipWithError("module 9 did not build 10,800 vertices");
  ShareOfFrame(state);
}
BENCHMARK(BM_FxModule9Update40Groups);

// FxModule9Draw of those 10,800 vertices (40 strips) on the recording
// Direct3D stand-in: its states, constants and the 40 block copies into the
// device's vertex space. The frame record is handed on outside the timing.
void BM_FxModule9Draw40Groups(benchmark::State& state) {
  if (SetUpModule7Draw() == 0) {
    state.SkipWithError("no graphics manager");
    return;
  }
  SetUpRibbons();
  game::FxModule9Update(0, kRibbonHolder, 0);
  const uint32_t device = game::GraphicsGlobals()->Device;
  console::Present(device);
  game::FxModule9Draw(0);
  uint32_t recorded = 0, strips = 0;
  for (const auto& command : console::PendingFrame(device)->commands()) {
    if (const auto* draw = std::get_if<rex::graphics::ImmediateDraw>(&command)) recorded += draw->count, ++strips;
  }
  console::Present(device);
  if (recorded != 10'800 || strips != 40) {
    state.SkipWithError("module 9's draw did not record its 40 strips");
    return;
  }
  for (auto _ : state) {
    game::FxModule9Draw(0);
    state.PauseTiming();
    console::Present(device);
    state.ResumeTiming();
  }
  ShareOfFrame(state);
}
BENCHMARK(BM_FxModule9Draw40Groups);

// One view's glow (module 6): the point far along the view's direction
// projected, the occlusion measure (two quads, a copy, 64 sample points, a
// copy) and the glow quad, all recorded; the frame is handed on outside the
// timing.
void BM_ViewGlowMeasureAndDraw(benchmark::State& state) {
  if (SetUpModule7Draw() == 0) {
    state.SkipWithError("no graphics manager");
    return;
  }
  constexpr uint32_t kResources = 0x40112000, kBlock = 0x40112100, kDirection = 0x40112400,
                     kParameters = 0x40112410;
  static const bool ready = [] {
    game::WriteTrailGlowImageData();
    rex::Store<uint32_t>(game::kEffect6Resources, game::CreateEffect6Buffers(kResources));
    game::FxModule6Update();
    auto s = rex::GuestRef<game::DrawState>(kBlock);
    for (uint32_t i = 0; i < 16; ++i) {
      s->model[i] = (i % 5 == 0) ? 1.0f : 0.0f;
      s->viewProjection[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    s->viewport.Width = 1280;
    s->viewport.Height = 720;
    for (uint32_t i = 0; i < 4; ++i) rex::Store<float>(kDirection + 4 * i, i == 2 ? 1.0f : 0.0f);
    for (uint32_t i = 0; i < 4; ++i) rex::Store<float>(kParameters + 4 * i, 1.0f);
    return true;
  }();
  (void)ready;
  const uint32_t device = game::GraphicsGlobals()->Device;
  console::Present(device);
  game::PrepareEffectModule6(kDirection, kParameters, 64, 36);
  game::DrawEffectModule6(kBlock);
  uint32_t draws = 0, copies = 0;
  for (const auto& command : console::PendingFrame(device)->commands()) {
    draws += std::holds_alternative<rex::graphics::StreamDraw>(command);
    copies += std::holds_alternative<rex::graphics::ResolveTarget>(command);
  }
  console::Present(device);
  if (draws != 4 || copies != 2) {
    state.SkipWithError("the view's glow did not measure and draw");
    return;
  }
  for (auto _ : state) {
    game::PrepareEffectModule6(kDirection, kParameters, 64, 36);
    game::DrawEffectModule6(kBlock);
    state.PauseTiming();
    console::Present(device);
    state.ResumeTiming();
  }
  ShareOfFrame(state);
}
BENCHMARK(BM_ViewGlowMeasureAndDraw);

// A view's 20 glow nodes (DrawEffectSprites, then EmitModule5Effect): each
// node faces the view (f about 0.99), so each takes the occlusion measure of
// its pulled-back point (two quads, a copy, 64 sample points, a copy) and
// draws both glow models (the sample model's parts, class 1); all recorded,
// the frame handed on outside the timing.
void BM_TwentyGlowNodesSprites(benchmark::State& state) {
  if (SetUpModule7Draw() == 0) {
    state.SkipWithError("no graphics manager");
    return;
  }
  constexpr int kNodes = 20;
  constexpr uint32_t kResources = 0x40116000, kRequests = 0x40116100;
  const uint32_t block = rex::Load<uint32_t>(rex::Load<uint32_t>(game::kCurrentDrawContext) + 4);
  static const bool ready = [&] {
    game::WriteTrailGlowImageData();
    if (rex::Load<uint32_t>(game::kEffect6Resources) == 0) {
      rex::Store<uint32_t>(game::kEffect6Resources, game::CreateEffect6Buffers(kResources));
    }
    // The model as the effect package's member holds it: in a heap block.
    const std::vector<uint8_t> model = vk8test::SampleGeometryBlock().Bytes();
    const uint32_t member = console::OperatorNew(uint32_t(model.size()));
    std::memcpy(rex::GuestToHost(member), model.data(), model.size());
    game::CreateEffectDrawObjects(member, member);
    auto s = rex::GuestRef<game::DrawState>(block);
    for (uint32_t i = 0; i < 16; ++i) s->projection[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    s->viewport.Width = 1280;
    s->viewport.Height = 720;
    // Nodes across the view (the projection is the identity: x within -1 ..
    // 1 is on screen), 5 units ahead: P = (x, 0.1, 5) at the identity
    // placement, red, size 0.5, both models.
    for (int k = 0; k < kNodes; ++k) {
      auto r = rex::GuestRef<game::EffectSpriteRequest>(kRequests + game::kNodeSpriteRequestBytes * uint32_t(k));
      for (uint32_t i = 0; i < 16; ++i) r->matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
      const float p[4] = {-0.95f + 0.1f * float(k), 0.1f, 5.0f, 1.0f}, c[4] = {1.0f, 0.2f, 0.2f, 1.0f};
      for (uint32_t i = 0; i < 4; ++i) r->position[i] = p[i], r->colour[i] = c[i];
      r->size = 0.5f;
      r->flag = 1;
    }
    return true;
  }();
  (void)ready;
  const uint32_t device = game::GraphicsGlobals()->Device;
  const auto draw = [&] {
    game::SetEffectViewTransform(block);
    for (int k = 0; k < kNodes; ++k) game::DrawEffectSprites(kRequests + game::kNodeSpriteRequestBytes * uint32_t(k));
    game::EmitModule5Effect();
  };
  console::Present(device);
  draw();
  uint32_t models = 0, copies = 0;
  for (const auto& command : console::PendingFrame(device)->commands()) {
    models += std::holds_alternative<rex::graphics::IndexedDraw>(command);
    copies += std::holds_alternative<rex::graphics::ResolveTarget>(command);
  }
  console::Present(device);
  // Every node measured (two copies each) and drawing the same draws, of
  // both models.
  const uint32_t parts = game::LoadIndirectWord(game::EffectDrawObjectA()) + game::LoadIndirectWord(game::EffectDrawObjectB());
  if (parts == 0 || copies != 2 * kNodes || models % kNodes != 0 || models < 2 * kNodes) {
    state.SkipWithError("the 20 nodes did not measure and draw both models");
    return;
  }
  for (auto _ : state) {
    draw();
    state.PauseTiming();
    console::Present(device);
    state.ResumeTiming();
  }
  state.counters["model_draws"] = double(models);
  ShareOfFrame(state);
}
BENCHMARK(BM_TwentyGlowNodesSprites);

// A frame of the effect node lists with all 40 groups full (16 nodes a
// ring): each of 40 cells fed once (UpdateEffectFade: the ring is full, so
// nothing is added) and one UpdateEffectNodeList (every node faded, none old
// enough to retire: the nodes are reset to age 0 outside the timing).
void BM_UpdateEffectNodeList40FullGroups(benchmark::State& state) {
  if (SetUpModule7Draw() == 0) {
    state.SkipWithError("no graphics manager");
    return;
  }
  constexpr uint32_t kPair = 0x40114000, kHolder = 0x40114010, kCells = 0x40114100, kMatrix = 0x40114400,
                     kRequest = 0x40114440, kSource = 0x40114500;
  static const bool ready = [] {
    game::WriteTrailGlowImageData();
    game::InitEffectNodeFadeStep();
    rex::Store<uint32_t>(kPair, kHolder);
    rex::Store<uint32_t>(kPair + 4, 0);
    rex::Store<uint32_t>(kHolder, 0);
    game::EffectWorker()->groupC = kPair;
    game::CreateEffectNodeTable(kHolder);
    for (uint32_t i = 0; i < 16; ++i) rex::Store<float>(kMatrix + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    for (uint32_t j = 0; j < 8; ++j) {
      const float f = float(j);
      const float point[10] = {f, f + 1, f + 2, 3, 4, 0, 0.1f, 0.2f, 0.3f, 0.4f};
      for (uint32_t k = 0; k < 10; ++k) rex::Store<float>(kSource + 40 * j + 4 * k, point[k]);
    }
    for (uint32_t c = 0; c < game::kEffectNodeGroupCount; ++c) {
      rex::Store<uint32_t>(kCells + 8 * c, 0);
      rex::Store<uint32_t>(kCells + 8 * c + 4, 0);
      const uint32_t words[4] = {kCells + 8 * c, 0, 8, kSource};
      for (uint32_t k = 0; k < 4; ++k) rex::Store<uint32_t>(kRequest + 4 * k, words[k]);
      game::FindUnusedEffectSlot(kRequest);
    }
    return true;
  }();
  (void)ready;
  const auto feed = [&] {
    for (uint32_t c = 0; c < game::kEffectNodeGroupCount; ++c) {
      const uint32_t words[4] = {kCells + 8 * c, kMatrix, std::bit_cast<uint32_t>(1.0f), 7};
      for (uint32_t k = 0; k < 4; ++k) rex::Store<uint32_t>(kRequest + 4 * k, words[k]);
      game::UpdateEffectFade(kRequest);
    }
  };
  const uint32_t table = rex::Load<uint32_t>(kHolder);
  const auto groups = [&] { return rex::GuestRef<game::EffectNodeTable>(table)->groups; };
  const auto reset_ages = [&] {
    for (uint32_t g = 0; g < game::kEffectNodeGroupCount; ++g) {
      auto group = rex::GuestRef<game::EffectNodeGroup>(groups() + 28 * g);
      for (uint32_t k = 0; k < game::kEffectNodesPerGroup && group->nodes != 0; ++k) {
        auto node = rex::GuestRef<game::EffectNode>(group->nodes + 96 * k);
        node->age = 0;
        node->colour[3] = 1.0f;
      }
    }
  };
  game::UpdateEffectNodeList(kHolder);
  for (int k = 0; k < 17; ++k) feed();
  uint32_t full = 0;
  for (uint32_t g = 0; g < game::kEffectNodeGroupCount; ++g) {
    full += rex::GuestRef<game::EffectNodeGroup>(groups() + 28 * g)->count == game::kEffectNodesPerGroup;
  }
  if (full != game::kEffectNodeGroupCount) {
    state.SkipWithError("the 40 groups are not full");
    return;
  }
  for (auto _ : state) {
    feed();
    game::UpdateEffectNodeList(kHolder);
    state.PauseTiming();
    reset_ages();
    state.ResumeTiming();
  }
  ShareOfFrame(state);
}
BENCHMARK(BM_UpdateEffectNodeList40FullGroups);

// Module 11's prepare with all 256 particles active, each turned by its own
// two angles: 3,072 prism vertices into group B's game half.
void BM_FxModule11Prepare256(benchmark::State& state) {
  SetUpEffects();
  auto b = rex::GuestRef<game::EffectGroupB>(game::EffectWorker()->groupB);
  static const bool ready = [&] {
    game::WriteModule11PrismImageData();
    const uint32_t pool = rex::GuestRef<game::Module11ParticleSet>(b->module11Set)->particles;
    for (int i = 0; i < game::kModule11ParticleCount; ++i) {
      auto p = rex::GuestRef<game::Fx11SimParticle>(pool + 160 * uint32_t(i));
      p->position[0] = float(i);
      p->previousPosition[0] = float(i) + 0.5f;
      p->heading = 0.01f * float(i);
      p->secondAngle = 0.02f * float(i);
      for (int c = 0; c < 4; ++c) p->colour[c] = 0.5f;
      p->inUse = 1;
    }
    return true;
  }();
  (void)ready;
  const uint32_t object = b->module11Buffers, set = b->module11Set;
  for (auto _ : state) {
    game::FxModule11Prepare(object, set);
    benchmark::ClobberMemory();
  }
  auto buffers = rex::GuestRef<game::EffectModuleBuffers>(object);
  if (buffers->count[buffers->index != 0 ? 1 : 0] != 3'072u) state.SkipWithError("module 11 did not write 3,072 vertices");
  ShareOfFrame(state);
}
BENCHMARK(BM_FxModule11Prepare256);

}  // namespace
