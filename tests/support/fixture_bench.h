// Benchmarks over a test fixture: the fixture is built (its Build()) before
// the benchmarks run and torn down (its Finish()) after them, before the
// program's static objects go; `frame_share` reports one iteration's time
// as a share of a 1/60 s frame.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace vk8test {

// Seconds per iteration times 60: the share of a 1/60 s frame.
inline void ReportFrameShare(benchmark::State& state) {
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The timed loop of a race's frames: `warm_up` frames first (untimed), then
// `problem()` says what the run found wrong (empty for nothing); then one
// `frames.Frame()` an iteration, and whenever `over()` holds the race is set
// up again (`frames.Start()`) outside the timing. The frame share is
// reported, and the problem as the run's error.
template <typename Frames, typename Problem, typename Over>
void RunRaceFrames(benchmark::State& state, Frames& frames, int warm_up, Problem problem, Over over) {
  for (int f = 0; f < warm_up; ++f) frames.Frame();
  const std::string found = problem();
  for (auto _ : state) {
    frames.Frame();
    benchmark::ClobberMemory();
    if (over()) {
      state.PauseTiming();
      frames.Start();
      state.ResumeTiming();
    }
  }
  ReportFrameShare(state);
  if (!found.empty()) state.SkipWithError(found.c_str());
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
