// The value map (the display-object map of the script context) against
// std::map<uint32_t, std::array<uint32_t, 6>> on the same work: 1,000 keys
// inserted (every other one with the end as its hint), each found, then
// each erased. The host's run comes first; the value map's reports its CPU
// time per round as a ratio to it ("ratio_to_std_map").
#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include "block_churn_bench.h"
#include "game/support/stack_frame.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_runtime/ui_pool.h"
#include "rex/memory.h"

namespace {

constexpr int kKeys = 1000;
// Set by StdMap and read by ValueMap. It stays 0 when the host's run is left out, and no ratio is
// reported then.
double host_ns_per_round = 0;

// The fixed seed gives both runs the same keys in the same order. Multiplying by an odd number
// modulo 2^32 maps different inputs to different results, so the 1,000 keys stay distinct while
// spreading over the whole range.
std::vector<uint32_t> Keys() {
  std::vector<uint32_t> keys(kKeys);
  std::iota(keys.begin(), keys.end(), 1u);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
  for (auto& k : keys) k *= 2654435761u;
  return keys;
}

void StdMap(benchmark::State& state) {
  const std::vector<uint32_t> keys = Keys();
  int rounds = 0;
  const double start = vk8test::ThreadCpuNs();
  for (auto _ : state) {
    std::map<uint32_t, std::array<uint32_t, 6>> map;
    for (int i = 0; i < kKeys; ++i) {
      if (i % 2 == 0) {
        map.emplace(keys[i], std::array<uint32_t, 6>{});
      } else {
        // The end is the right hint only for a key above all those present, so with shuffled keys
        // it is usually wrong and the cost of a failed hint is measured too.
        map.emplace_hint(map.end(), keys[i], std::array<uint32_t, 6>{});
      }
    }
    for (uint32_t k : keys) benchmark::DoNotOptimize(map.find(k));
    for (uint32_t k : keys) map.erase(map.find(k));
    ++rounds;
  }
  host_ns_per_round = (vk8test::ThreadCpuNs() - start) / rounds;
}
BENCHMARK(StdMap);

void ValueMap(benchmark::State& state) {
  rex::InitializeGuestMemory();
  game::InitPool(game::kUiPoolSize);
  const std::vector<uint32_t> keys = Keys();
  game::GuestStackFrame frame;
  const uint32_t map = frame.Allocate(12);
  // One key word and 24 bytes of value, the same size as the six words in the host's map.
  const uint32_t pair = frame.Allocate(28);
  const uint32_t it = frame.Allocate(8);
  const uint32_t result = frame.Allocate(12);
  const uint32_t key = frame.Allocate(4);
  for (uint32_t w = 0; w < 28; w += 4) rex::Store<uint32_t>(pair + w, 0);
  // Constructed once, before the clock starts. Each round erases all its keys, so the next finds
  // the map empty again.
  game::TreeConstruct41(map);
  int rounds = 0;
  const double start = vk8test::ThreadCpuNs();
  for (auto _ : state) {
    for (int i = 0; i < kKeys; ++i) {
      rex::Store<uint32_t>(pair, keys[i]);
      if (i % 2 == 0) {
        game::ValueMapInsert(result, map, pair);
      } else {
        // Builds the map's end iterator by hand: the map's address, then the node address kept at
        // map + 4.
        rex::Store<uint32_t>(it, map);
        rex::Store<uint32_t>(it + 4, rex::Load<uint32_t>(map + 4));
        game::ValueMapInsertHint(result, map, it, pair);
      }
    }
    for (uint32_t k : keys) {
      rex::Store<uint32_t>(key, k);
      benchmark::DoNotOptimize(game::ValueMapFind(it, map, key));
    }
    for (uint32_t k : keys) {
      rex::Store<uint32_t>(key, k);
      game::ValueMapFind(it, map, key);
      // The iterator serves as both the position to erase and the place for the result, and the
      // next find overwrites it.
      game::ValueMapErase(it, map, it);
    }
    ++rounds;
  }
  const double per_round = (vk8test::ThreadCpuNs() - start) / rounds;
  if (host_ns_per_round > 0) state.counters["ratio_to_std_map"] = per_round / host_ns_per_round;
  game::ShutdownPool();
}
BENCHMARK(ValueMap);

}  // namespace

BENCHMARK_MAIN();
