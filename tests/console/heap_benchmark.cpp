// The guest heap against the host's malloc on the same pattern: a working set
// of blocks of mixed sizes, one freed and one allocated per step. The host's
// run comes first; the guest heap's reports its CPU time per step as a ratio
// to the host's ("ratio_to_glibc").
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "block_churn_bench.h"
#include "console/heap.h"
#include "rex/memory.h"

namespace {

double host_ns_per_step = 0;

void HostMalloc(benchmark::State& state) {
  host_ns_per_step = vk8test::ChurnBlocks<void*>(
      state, 16, 1039, [](uint32_t size) { return std::malloc(size); }, [](void* block) { std::free(block); });
}
BENCHMARK(HostMalloc);

void GuestHeap(benchmark::State& state) {
  rex::InitializeGuestMemory();
  const double per_step = vk8test::ChurnBlocks<uint32_t>(
      state, 16, 1039, [](uint32_t size) { return console::malloc(size); },
      [](uint32_t block) { console::free(block); });
  if (host_ns_per_step > 0) state.counters["ratio_to_glibc"] = per_step / host_ns_per_step;
}
BENCHMARK(GuestHeap);

}  // namespace

BENCHMARK_MAIN();
