// The guest heap against the host's malloc on the same pattern: a working set
// of blocks of mixed sizes, one freed and one allocated per step.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "console/heap.h"
#include "rex/memory.h"

namespace {

constexpr std::size_t kLiveBlocks = 1024;

template <typename Block, typename Allocate, typename Free>
void ReplaceBlocks(benchmark::State& state, Allocate allocate, Free free) {
  std::mt19937 random(7);
  std::vector<uint32_t> sizes(4096);
  for (auto& size : sizes) size = 16 + random() % 1024;
  std::vector<Block> live(kLiveBlocks);
  for (std::size_t i = 0; i < kLiveBlocks; ++i) live[i] = allocate(sizes[i]);
  std::size_t step = 0;
  for (auto _ : state) {
    const std::size_t slot = (step * 7919) % kLiveBlocks;
    free(live[slot]);
    live[slot] = allocate(sizes[step % sizes.size()]);
    benchmark::DoNotOptimize(live[slot]);
    ++step;
  }
  for (Block block : live) free(block);
}

void GuestHeap(benchmark::State& state) {
  rex::InitializeGuestMemory();
  ReplaceBlocks<uint32_t>(state, [](uint32_t size) { return console::malloc(size); },
                          [](uint32_t block) { console::free(block); });
}
BENCHMARK(GuestHeap);

void HostMalloc(benchmark::State& state) {
  ReplaceBlocks<void*>(state, [](uint32_t size) { return std::malloc(size); }, [](void* block) { std::free(block); });
}
BENCHMARK(HostMalloc);

}  // namespace

BENCHMARK_MAIN();
