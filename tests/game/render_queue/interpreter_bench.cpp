// Replay of a 1 MiB queue of small packets whose handlers do nothing but
// set a word, against a memcpy of the same bytes.
//
//   build/<preset>/tests/game/render_queue/game_render_queue_bench

#include <benchmark/benchmark.h>

#include <cstring>

#include "console/heap.h"
#include "game/render_queue/command_queue.h"
#include "game/render_queue/interpreter.h"
#include "rex/memory.h"

namespace {

constexpr uint32_t kSlot = 0x40200000;

// Group-parameter packets (4 and 8 byte payloads) and no-operation packets
// (empty), in runs of like types: the hooks still run at every change.
uint32_t FillQueue() {
  rex::InitializeGuestMemory();
  static const uint32_t slot = game::CreateCommandQueue(kSlot, game::kCommandQueueCapacity, 0, 0, 0);
  auto q = rex::GuestRef<game::CommandQueue>(rex::Load<uint32_t>(slot));
  game::ResetCommandQueue(slot);
  constexpr struct {
    uint32_t type, bytes;
  } kPackets[] = {{24, 4}, {25, 4}, {26, 8}, {27, 4}, {5, 0}, {5, 0}, {71, 0}};
  for (std::size_t i = 0;; ++i) {
    const auto& p = kPackets[i % std::size(kPackets)];
    if (uint32_t(q->write) - uint32_t(q->data) + game::PacketBytes(p.bytes) > game::kCommandQueueCapacity) break;
    const uint32_t payload = game::BeginCommandPacket(slot, p.type);
    std::memset(rex::GuestToHost(payload), 0, p.bytes);
    game::EndCommandPacket(slot, payload + p.bytes);
  }
  return slot;
}

void BM_ReplayQueue(benchmark::State& state) {
  const uint32_t slot = FillQueue();
  const uint32_t queue = rex::Load<uint32_t>(slot);
  auto q = rex::GuestRef<game::CommandQueue>(queue);
  const uint32_t bytes = q->end - q->data;
  for (auto _ : state) {
    game::InterpretCommandQueue(queue);
    q->write = uint32_t(q->end);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_ReplayQueue);

void BM_CopyQueueBytes(benchmark::State& state) {
  const uint32_t slot = FillQueue();
  auto q = rex::GuestRef<game::CommandQueue>(rex::Load<uint32_t>(slot));
  const uint32_t bytes = q->end - q->data;
  static uint8_t target[game::kCommandQueueCapacity];
  for (auto _ : state) {
    std::memcpy(target, rex::GuestToHost(q->data), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_CopyQueueBytes);

}  // namespace

BENCHMARK_MAIN();
