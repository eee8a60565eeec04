// The race stream's reader of the race-stream table: a block registered as
// that table, looked up by key (the race start's) and its selector byte
// read, the stream then asked of the stream manager's slot (without a
// stream directory the entry's start is not found, so nothing plays).
// Input: the key, then the block.
#include <cstring>

#include "console/content.h"
#include "fuzz_support.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/language_bank.h"
#include "game/audio_control/stream_manager.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kBlock = 0x40000000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
  vk8test::InstallRoutines(&console::RegisterContentRoutines);
  game::WriteDataTableClassTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::InputReader in(data, size);
  const int32_t key = int32_t(in.U32());
  const std::string_view block_bytes = in.Rest();
  vk8fuzz::GuardedRange block(kBlock, block_bytes);
  ConstructDataRegistry(kDataRegistry);
  if (block.size() >= 16) {
    Store<uint8_t>(kBlock + 1, uint8_t(kRaceStreamTableType));
    RegisterDataBlock(kDataRegistry, kBlock, block.size());
  }
  const uint32_t manager = StreamManager();
  vk8fuzz::ZeroGuest(manager, sizeof(StreamManagerRecord));
  Store<int32_t>(manager + uint32_t(offsetof(StreamManagerRecord, slot)) + 4, -1);  // no stream channel
  const int32_t result = StartRaceStream(manager, key);
  VK8_FUZZ_CHECK(result == 0 || result == -1);
  return 0;
}
