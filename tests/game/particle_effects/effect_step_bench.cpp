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

#include "game/effect_modules/effect_constants.h"
#include "game/effect_modules/module_lock.h"
#include "game/main_loop/static_initialisers.h"
#include "game/math/math_data.h"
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

}  // namespace

BENCHMARK_MAIN();
