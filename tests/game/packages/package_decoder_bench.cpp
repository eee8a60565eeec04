// Unpacking speed of compressed packages: a generated 4 MB package (about
// half literals, half matches) decoded in place as the loader lays it out,
// against LZ4's decoder on the same 4 MB (the reference: `ratio_to_lz4` is the
// package decoder's thread CPU time per 4 MB over LZ4's, measured in the same
// run; LZ4 runs first) and a plain memcpy (the bound of any LZ decoder).
//
//   build/<preset>/tests/game/packages/game_packages_bench

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <time.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/packages/package_loader.h"
#include "package_encoder.h"
#include "rex/memory.h"

namespace {

constexpr uint32_t kState = 0x40000000;
constexpr uint32_t kBuffer = 0x40100000;
constexpr std::size_t kPackageSize = 4 << 20;

struct Package {
  std::string data;
  std::string tokens;
  uint32_t source;  // where the tokens lie in the buffer
};

const Package& BenchPackage() {
  static const Package package = [] {
    Package p;
    p.data = vk8test::MixedData(kPackageSize, 42);
    p.tokens = vk8test::EncodeTokens(p.data);
    const uint32_t sectors_bytes = uint32_t((p.tokens.size() + 2047) / 2048 * 2048);
    const uint32_t extent = uint32_t(p.data.size()) + vk8test::InPlaceMargin(p.tokens, p.data.size());
    const uint32_t lead = extent > sectors_bytes ? extent - sectors_bytes : 0;
    p.source = kBuffer + (lead + 2047) / 2048 * 2048 + sectors_bytes - uint32_t(p.tokens.size());
    return p;
  }();
  return package;
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// LZ4's CPU time per 4 MB in this run; 0 until its benchmark ran.
double g_lz4_seconds_per_package = 0.0;

void BM_Lz4Decode4MB(benchmark::State& state) {
  const Package& p = BenchPackage();
  const auto bound = std::size_t(LZ4_compressBound(int(kPackageSize)));
  std::vector<char> packed(bound);
  const int packed_size =
      LZ4_compress_default(p.data.data(), packed.data(), int(kPackageSize), int(packed.size()));
  std::vector<char> out(kPackageSize);
  double seconds = 0.0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    const int n = LZ4_decompress_safe(packed.data(), out.data(), packed_size, int(kPackageSize));
    seconds += ThreadSeconds() - start;
    benchmark::DoNotOptimize(n);
  }
  if (std::memcmp(out.data(), p.data.data(), kPackageSize) != 0) {
    state.SkipWithError("LZ4's output differs from the data");
  }
  g_lz4_seconds_per_package = seconds / double(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPackageSize));
  state.counters["ratio"] = double(packed_size) / double(kPackageSize);
}
BENCHMARK(BM_Lz4Decode4MB)->Unit(benchmark::kMillisecond);

void BM_DecodePackage(benchmark::State& state) {
  rex::InitializeGuestMemory();
  const Package& p = BenchPackage();
  auto s = rex::GuestRef<game::DecompressionState>(kState);
  double seconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(rex::GuestToHost(p.source), p.tokens.data(), p.tokens.size());
    s->sourceEnd = p.source + uint32_t(p.tokens.size());
    s->sourceCursor = p.source;
    s->destinationStart = kBuffer;
    s->destinationCursor = kBuffer;
    state.ResumeTiming();
    const double start = ThreadSeconds();
    const auto status = game::DecompressWithBudget(kState, game::kDecodeWithoutBudget);
    seconds += ThreadSeconds() - start;
    benchmark::DoNotOptimize(status);
  }
  if (std::memcmp(rex::GuestToHost(kBuffer), p.data.data(), p.data.size()) != 0) {
    state.SkipWithError("the decoded package differs from its data");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPackageSize));
  state.counters["ratio"] = double(p.tokens.size()) / double(p.data.size());
  if (g_lz4_seconds_per_package > 0.0) {
    state.counters["ratio_to_lz4"] =
        seconds / double(state.iterations()) / g_lz4_seconds_per_package;
  }
}
BENCHMARK(BM_DecodePackage)->Unit(benchmark::kMillisecond);

void BM_Memcpy4MB(benchmark::State& state) {
  rex::InitializeGuestMemory();
  const Package& p = BenchPackage();
  uint8_t* to = rex::GuestToHost(kBuffer);
  for (auto _ : state) {
    std::memcpy(to, p.data.data(), kPackageSize);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPackageSize));
}
BENCHMARK(BM_Memcpy4MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
