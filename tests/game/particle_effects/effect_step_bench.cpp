// One race frame of the effect system: 20 cars' posts (kinds 4, 7, 7 and 3
// for each car, 6 for every fourth) and one worker step (group B's swap,
// the request halves' swap, the dispatch of every record and group B's
// prepare), as a share of a 1/60 s frame (share_of_frame: 1 is a whole
// frame). Module 7's step and prepare with a full table are measured on
// their own; the other module game sides are least versions: later effect
// modules add their work here.
//
//   build/<preset>/tests/game/particle_effects/game_particle_effects_bench
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/effect_modules/effect_constants.h"
#include "game/effect_modules/module_lock.h"
#include "game/main_loop/static_initialisers.h"
#include "game/math/math_data.h"
#include "game/render_handlers/mesh_data.h"
#include "game/car_dynamics/derived_state.h"
#include "game/particle_effects/car_effect_emitters.h"
#include "game/particle_effects/module10_puffs.h"
#include "game/particle_effects/module11_anchored.h"
#include "game/particle_effects/module7_debris.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/effect_system.h"
#include "game/threads/thread_object.h"
#include "guest_test.h"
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

// Module 7's step and prepare on the worker with every one of its 512
// pieces live and 20 swirls among them (pieces kept airborne and alive).
void BM_Module7StepAndPrepare(benchmark::State& state) {
  SetUpEffects();
  const uint32_t block = game::EffectWorker()->groupB;
  auto b = rex::GuestRef<game::EffectGroupB>(block);
  const uint32_t set = b->module7Set;
  game::ResetModule7Set(set);
  // Swirls that do not decay, so that all 20 stay live.
  rex::Store<float>(game::kModule7SwirlDecay, 1.0f);
  for (uint32_t i = 0; i < 16; ++i) rex::Store<float>(kVectors + 64 + 4 * i, 0.0f);
  for (uint32_t i = 0; i < 20; ++i) {
    rex::Store<float>(kVectors + 64, float(i));
    game::SpawnModule7Swirl(set, kVectors + 64, kVectors + 80, 3.0f, 2.0f, 0.5f);
  }
  auto spawn = [&] {
    for (int32_t n = 0; n < game::kModule7DebrisCount; ++n) {
      rex::Store<float>(kVectors + 64, float(n % 20));
      game::SpawnModule7Particles(set, kVectors + 64, kVectors + 80, 1, 0.0f, 1.0f, 0.0f, 1e6f, n % 16, 1 << 30);
    }
  };
  spawn();
  for (auto _ : state) {
    game::PrepareModule7Set(set);
    game::FxModule7Prepare(b->module7Buffers, set);
    benchmark::ClobberMemory();
  }
  ShareOfFrame(state);
}
BENCHMARK(BM_Module7StepAndPrepare);

// UpdateCarEffects for 20 cars, two of them viewed and all near, each on a
// skidding dusty surface with its burst value up (trails, puffs, bursts and
// the anchor every frame); the request buffer is emptied each frame.
void BM_UpdateCarEffectsTwentyCars(benchmark::State& state) {
  SetUpEffects();
  const uint32_t set = kVectors + 0x400, configuration = kVectors + 0x500, setup = kVectors + 0x600;
  const uint32_t pose = kVectors + 0x800;
  game::WriteCarEffectImageData();
  std::memset(rex::GuestToHost(set), 0, 0x100);
  rex::Store<int32_t>(configuration + game::kSceneCarCountOffset, kCars);
  game::CreateCarEffectEmitters(set, configuration);
  for (int car = 0; car < kCars; ++car) {
    rex::Store<int32_t>(setup + game::kSetupRoleOffset, car < 2 ? 0 : 1);
    rex::Store<int32_t>(setup + game::kSetupEnabledOffset, 1);
    rex::Store<float>(setup + game::kSetupFirstDimensionOffset, 1.5f);
    rex::Store<float>(setup + game::kSetupSecondDimensionOffset, 1.5f);
    game::InitCarEffectEmitter(set, uint32_t(car), setup);
  }
  auto p = rex::GuestRef<game::CarDisplayRecord>(pose);
  std::memset(p.get(), 0, sizeof(game::CarDisplayRecord));
  p->courseNormal[1] = 1.0f;
  p->rearCount = 1.0f;
  p->engineSpeed = 1.0f;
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

}  // namespace

BENCHMARK_MAIN();
