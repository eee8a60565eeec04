// Benchmarks over a test fixture: the fixture is built (its Build()) before
// the benchmarks run and torn down (its Finish()) after them, before the
// program's static objects go; `frame_share` reports one iteration's time
// as a share of a 1/60 s frame.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>

namespace vk8test {

// Seconds per iteration times 60: the share of a 1/60 s frame.
inline void ReportFrameShare(benchmark::State& state) {
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The benchmark program's main: `current` points at the built fixture while
// the benchmarks run.
template <typename Fixture>
int RunFixtureBenchmarks(int argc, char** argv, Fixture*& current) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  auto fixture = std::make_unique<Fixture>();
  fixture->Build();
  current = fixture.get();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fixture->Finish();
  current = nullptr;
  return 0;
}

}  // namespace vk8test
