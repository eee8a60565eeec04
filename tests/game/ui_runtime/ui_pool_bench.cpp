// The UI pool against the host's malloc on the same pattern: a working set
// of 1024 blocks of mixed sizes (16 to 1024 bytes), one freed and one
// allocated per step. The host's run comes first; the pool's reports its CPU
// time per step as a ratio to the host's ("ratio_to_glibc").
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "block_churn_bench.h"
#include "game/ui_runtime/ui_pool.h"
#include "rex/memory.h"

namespace {

double host_ns_per_step = 0;

void HostMalloc(benchmark::State& state) {
  host_ns_per_step = vk8test::ChurnBlocks<void*>(
      state, 16, 1024, [](uint32_t size) { return std::malloc(size); }, [](void* block) { std::free(block); });
}
BENCHMARK(HostMalloc);

void UiPoolAllocFree(benchmark::State& state) {
  rex::InitializeGuestMemory();
  game::InitPool(game::kUiPoolSize);
  const double per_step = vk8test::ChurnBlocks<uint32_t>(
      state, 16, 1024, [](uint32_t size) { return game::PoolAlloc(size); },
      [](uint32_t block) { game::PoolFree(block); });
  if (host_ns_per_step > 0) state.counters["ratio_to_glibc"] = per_step / host_ns_per_step;
  game::ShutdownPool();
}
BENCHMARK(UiPoolAllocFree);

}  // namespace

BENCHMARK_MAIN();
