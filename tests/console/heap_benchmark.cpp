// The guest heap against the host's malloc on the same pattern: a working set
// of blocks of mixed sizes, one freed and one allocated per step. The host's
// run comes first; the guest heap's reports its CPU time per step as a ratio
// to the host's ("ratio_to_glibc").
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "console/heap.h"
#include "rex/memory.h"

namespace {

constexpr std::size_t kLiveBlocks = 1024;
double host_ns_per_step = 0;

double ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Returns the thread's CPU time per step.
template <typename Block, typename Allocate, typename Free>
double ReplaceBlocks(benchmark::State& state, Allocate allocate, Free free) {
  std::mt19937 random(7);
  std::vector<uint32_t> sizes(4096);
  for (auto& size : sizes) size = 16 + random() % 1024;
  std::vector<Block> live(kLiveBlocks);
  for (std::size_t i = 0; i < kLiveBlocks; ++i) live[i] = allocate(sizes[i]);
  std::size_t step = 0;
  const double start = ThreadCpuNs();
  for (auto _ : state) {
    const std::size_t slot = (step * 7919) % kLiveBlocks;
    free(live[slot]);
    live[slot] = allocate(sizes[step % sizes.size()]);
    benchmark::DoNotOptimize(live[slot]);
    ++step;
  }
  const double per_step = (ThreadCpuNs() - start) / double(step == 0 ? 1 : step);
  for (Block block : live) free(block);
  return per_step;
}

void HostMalloc(benchmark::State& state) {
  host_ns_per_step =
      ReplaceBlocks<void*>(state, [](uint32_t size) { return std::malloc(size); }, [](void* block) { std::free(block); });
}
BENCHMARK(HostMalloc);

void GuestHeap(benchmark::State& state) {
  rex::InitializeGuestMemory();
  const double per_step = ReplaceBlocks<uint32_t>(state, [](uint32_t size) { return console::malloc(size); },
                                                  [](uint32_t block) { console::free(block); });
  if (host_ns_per_step > 0) state.counters["ratio_to_glibc"] = per_step / host_ns_per_step;
}
BENCHMARK(GuestHeap);

}  // namespace

BENCHMARK_MAIN();
