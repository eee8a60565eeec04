// Race captures (from the capture buffer, save data or a package member)
// read into the game-state object: the reader either accepts the capture
// whole or changes nothing of the set-up block; it never reads past the
// input (which lies between guard bands) and frees what it allocates.
// Input: the capture's bytes.
#include <cstddef>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/race_capture.h"
#include "game/hud/coded_streams.h"
#include "rex/memory/guest_heap.h"

namespace {

constexpr uint32_t kInput = 0x41400000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  game::WriteStreamCodeImageData();
  game::WriteStreamCoderClassTable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  if (size > 0x100000) return 0;
  vk8fuzz::ZeroGuest(kGameStateObjectAddress, sizeof(GameStateObject));
  ConstructGameStateObject(kGameStateObjectAddress);
  std::vector<uint8_t> before(kGameRaceSetupSize);
  std::memcpy(before.data(), rex::GuestToHost(kGameStateRaceSetupAddress), before.size());
  const std::size_t heap_blocks = rex::memory::GeneralHeap().LiveBlocks();
  vk8fuzz::GuardedRange input(kInput, data, size);
  const int32_t result = ReadRaceCapture(kInput, uint32_t(size));
  VK8_FUZZ_CHECK(result == 0 || (result >= -8 && result <= -2));
  if (result != 0) {
    VK8_FUZZ_CHECK(std::memcmp(before.data(), rex::GuestToHost(kGameStateRaceSetupAddress), before.size()) == 0);
  }
  VK8_FUZZ_CHECK(rex::memory::GeneralHeap().LiveBlocks() == heap_blocks);
  return 0;
}
