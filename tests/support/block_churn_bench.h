// The allocator benchmarks' pattern: a working set of 1024 blocks of mixed
// sizes, one freed and one allocated per step, timed in the thread's CPU
// time so that the benchmarks can report ratios to the host's malloc.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <random>
#include <vector>

namespace vk8test {

inline double ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Runs the pattern with sizes from `min_size` to `max_size` bytes; returns
// the CPU time per step.
template <typename Block, typename Allocate, typename Free>
double ChurnBlocks(benchmark::State& state, uint32_t min_size, uint32_t max_size, Allocate allocate, Free free) {
  constexpr std::size_t kLiveBlocks = 1024;
  std::mt19937 random(7);
  std::vector<uint32_t> sizes(4096);
  for (auto& size : sizes) size = min_size + random() % (max_size - min_size + 1);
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

}  // namespace vk8test
