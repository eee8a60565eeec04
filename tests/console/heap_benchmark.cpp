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

std::vector<uint32_t> Sizes() {
  std::mt19937 random(7);
  std::vector<uint32_t> sizes(4096);
  for (auto& size : sizes) size = 16 + random() % 1024;
  return sizes;
}

void GuestHeap(benchmark::State& state) {
  rex::InitializeGuestMemory();
  const auto sizes = Sizes();
  std::vector<uint32_t> live(kLiveBlocks);
  for (std::size_t i = 0; i < kLiveBlocks; ++i) live[i] = console::malloc(sizes[i]);
  std::size_t step = 0;
  for (auto _ : state) {
    const std::size_t slot = (step * 7919) % kLiveBlocks;
    console::free(live[slot]);
    live[slot] = console::malloc(sizes[step % sizes.size()]);
    benchmark::DoNotOptimize(live[slot]);
    ++step;
  }
  for (uint32_t block : live) console::free(block);
}
BENCHMARK(GuestHeap);

void HostMalloc(benchmark::State& state) {
  const auto sizes = Sizes();
  std::vector<void*> live(kLiveBlocks);
  for (std::size_t i = 0; i < kLiveBlocks; ++i) live[i] = std::malloc(sizes[i]);
  std::size_t step = 0;
  for (auto _ : state) {
    const std::size_t slot = (step * 7919) % kLiveBlocks;
    std::free(live[slot]);
    live[slot] = std::malloc(sizes[step % sizes.size()]);
    benchmark::DoNotOptimize(live[slot]);
    ++step;
  }
  for (void* block : live) std::free(block);
}
BENCHMARK(HostMalloc);

}  // namespace

BENCHMARK_MAIN();
