// The drawn-frame benchmarks' profile: one benchmark per stretch of a frame
// record (the renderer waits for the GL work at the end of each stretch:
// the draws into one target with one program, a copy into a texture, the
// read-back), named by a profiled frame drawn before they are registered.
// Each benchmark's time is its stretch's wall time in a frame;
// share_of_frame is that over the profiled frame's, cpu_frame_share the
// stretch's CPU time over all the process's threads as a share of a 60 Hz
// frame (16.67 ms), fragments the fragment shader runs the driver counts in
// the stretch (beside the target's size in the name: a pass drawn larger
// than its target, or many times over, shows).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "rex/graphics/frame_record.h"
#include "rex/graphics/frame_renderer.h"
#include "rex/memory.h"

namespace vk8test {

inline constexpr double kSixtiethSecond = 1.0 / 60.0;

inline double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// FNV-1a over a picture's bytes: two builds that draw a frame alike give it
// the same value, so a renderer change meant to leave every pixel as it was
// shows when it does not.
inline uint32_t PictureHash(const rex::graphics::Picture& picture) {
  uint32_t hash = 2166136261u;
  for (const uint8_t byte : picture.rgba) hash = (hash ^ byte) * 16777619u;
  return hash;
}

// Registers `prefix`/<n>:<stretch> (<commands>) for each stretch of `record`
// as `renderer` draws it; both must outlive the benchmarks.
inline void RegisterFrameStretches(const std::string& prefix, rex::graphics::FrameRenderer& renderer,
                                   const rex::graphics::FrameRecord& record) {
  namespace rg = rex::graphics;
  rg::Picture picture;
  renderer.Render(record, rex::GuestBase(), picture);  // uploads the textures once
  renderer.SetProfiling(true);
  renderer.Render(record, rex::GuestBase(), picture);
  const std::vector<rg::PassCost> stretches = renderer.pass_costs();
  renderer.SetProfiling(false);
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    const std::string name = fmt::format("{}/{:02}:{} ({})", prefix, i, stretches[i].name, stretches[i].commands);
    benchmark::RegisterBenchmark(name.c_str(),
                                 [&renderer, &record, i](benchmark::State& state) {
                                   renderer.SetProfiling(true);
                                   rg::Picture drawn;
                                   double cpu = 0, share = 0, fragments = 0;
                                   for (auto _ : state) {
                                     renderer.Render(record, rex::GuestBase(), drawn);
                                     const std::vector<rg::PassCost>& costs = renderer.pass_costs();
                                     if (i >= costs.size()) {
                                       state.SkipWithError("the frame's stretches changed");
                                       break;
                                     }
                                     double frame = 0;
                                     for (const rg::PassCost& cost : costs) frame += cost.wall_seconds;
                                     state.SetIterationTime(costs[i].wall_seconds);
                                     cpu += costs[i].cpu_seconds;
                                     fragments += double(costs[i].fragments);
                                     share += costs[i].wall_seconds / std::max(frame, 1e-9);
                                   }
                                   renderer.SetProfiling(false);
                                   const double n = double(std::max<int64_t>(state.iterations(), 1));
                                   state.counters["share_of_frame"] = share / n;
                                   state.counters["cpu_frame_share"] = cpu / n / kSixtiethSecond;
                                   state.counters["fragments"] = fragments / n;
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(8);
  }
}

}  // namespace vk8test
