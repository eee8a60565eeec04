// Per-call cost of the hottest math kernels against a plain scalar reference
// of the same steps and against the C library.
//
//   build/<preset>/tests/game/math/game_math_bench

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>

#include "game/math/math.h"
#include "game/math/math_data.h"
#include "math_reference.h"
#include "rex/memory.h"

namespace {

// A matrix takes 64 (0x40) bytes, so the three records lie end to end without overlapping, and the
// two result words follow at 0xC0 and 0xC4.
constexpr uint32_t kA = 0x40100000;
constexpr uint32_t kB = 0x40100040;
constexpr uint32_t kOut = 0x40100080;
constexpr uint32_t kSine = 0x401000C0;
constexpr uint32_t kCosine = 0x401000C4;

// The benchmarks wrap their index with i & (kInputs - 1), which works only for a power of two:
// 1023 stays 1023 and 1024 becomes 0.
constexpr std::size_t kInputs = 1024;  // a power of two

struct Inputs {
  std::array<float, kInputs> angles;
  std::array<float, kInputs> y, x;
};

// Built once on first use from a fixed seed, so a kernel, its reference and the C library run over
// the same values in the same order. The angles stay within one turn, which keeps the scalar sine
// reference out of its branch for angles beyond 128.
const Inputs& BenchInputs() {
  static const Inputs inputs = [] {
    Inputs in;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> angle(-std::numbers::pi_v<float>, std::numbers::pi_v<float>);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    for (std::size_t i = 0; i < kInputs; ++i) {
      in.angles[i] = angle(rng);
      in.y[i] = coordinate(rng);
      in.x[i] = coordinate(rng);
    }
    return in;
  }();
  return inputs;
}

// The fixed seed gives both matrix benchmarks the same operands.
void PutMatrices() {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> value(-4.0f, 4.0f);
  mathref::Matrix a, b;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      a[i][j] = value(rng);
      b[i][j] = value(rng);
    }
  }
  mathref::StoreMatrix(kA, a);
  mathref::StoreMatrix(kB, b);
}

void BM_MultiplyMatrix4x4(benchmark::State& state) {
  PutMatrices();
  for (auto _ : state) {
    game::MultiplyMatrix4x4(kOut, kA, kB);
    // The product goes to memory that the loop does not read back. The clobber makes the compiler
    // treat that memory as observed, so the stores stay in each pass.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MultiplyMatrix4x4);

void BM_MultiplyMatrix4x4_ScalarReference(benchmark::State& state) {
  PutMatrices();
  for (auto _ : state) {
    // Loading and storing are timed too, because the kernel also works from memory to memory. With
    // false the reference skips the switch of the floating-point mode and its cost.
    mathref::StoreMatrix(kOut, mathref::MultiplyMatrices(mathref::LoadMatrix(kA), mathref::LoadMatrix(kB), false));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MultiplyMatrix4x4_ScalarReference);

void BM_SinCosSeries(benchmark::State& state) {
  const auto& in = BenchInputs();
  std::size_t i = 0;
  for (auto _ : state) {
    game::SinCosSeries(in.angles[i++ & (kInputs - 1)], kSine, kCosine);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SinCosSeries);

void BM_SinCosSeries_ScalarReference(benchmark::State& state) {
  const auto& in = BenchInputs();
  std::size_t i = 0;
  for (auto _ : state) {
    float s, c;
    mathref::SinCosSeries(in.angles[i++ & (kInputs - 1)], s, c, false);
    // The kernel writes its results to guest memory, so the reference pays for the same two
    // stores.
    rex::Store<float>(kCosine, c);
    rex::Store<float>(kSine, s);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SinCosSeries_ScalarReference);

void BM_sinf(benchmark::State& state) {
  const auto& in = BenchInputs();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(std::sin(in.angles[i++ & (kInputs - 1)]));
}
BENCHMARK(BM_sinf);

void BM_sincosf(benchmark::State& state) {
  const auto& in = BenchInputs();
  std::size_t i = 0;
  for (auto _ : state) {
    float s, c;
    sincosf(in.angles[i++ & (kInputs - 1)], &s, &c);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_sincosf);

void BM_ArcTan2(benchmark::State& state) {
  const auto& in = BenchInputs();
  std::size_t i = 0;
  for (auto _ : state) {
    // The index advances once per pass, so y and x come from the same slot.
    const std::size_t n = i++ & (kInputs - 1);
    benchmark::DoNotOptimize(game::ArcTan2(in.y[n], in.x[n]));
  }
}
BENCHMARK(BM_ArcTan2);

void BM_ArcTan2_ScalarReference(benchmark::State& state) {
  const auto& in = BenchInputs();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t n = i++ & (kInputs - 1);
    benchmark::DoNotOptimize(mathref::ArcTan2(in.y[n], in.x[n]));
  }
}
BENCHMARK(BM_ArcTan2_ScalarReference);

void BM_atan2f(benchmark::State& state) {
  const auto& in = BenchInputs();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t n = i++ & (kInputs - 1);
    benchmark::DoNotOptimize(std::atan2(in.y[n], in.x[n]));
  }
}
BENCHMARK(BM_atan2f);

}  // namespace

int main(int argc, char** argv) {
  // Guest memory has to exist before the image data is written into it, and the data has to be
  // there before any benchmark runs: the scalar sine reference loads its period and coefficients
  // from guest memory.
  rex::InitializeGuestMemory();
  game::WriteMathImageData();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
