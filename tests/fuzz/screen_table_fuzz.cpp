// The load requests' readers of the screen table: one block registered as
// the screen table, a screen key, then the screen-table requests (names
// kept in the game-state object), the screen-record requests and the
// screen-record course set-up.
// Input: the key's length byte and text, then the block.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/language.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/load_chains.h"
#include "game/game_flow/load_planners.h"
#include "game/game_flow/race_scene.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kBlock = 0x40000000;
constexpr uint32_t kKeyText = 0x41000000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
  game::WriteDataTableClassTables();
  game::WriteLanguageData();
  game::WriteLoadNames();
  game::WriteRaceSceneImageData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::InputReader in(data, size);
  const std::string key(in.Bytes(in.U8() % 40));
  vk8fuzz::ZeroGuest(kKeyText, 64);
  std::memcpy(GuestToHost(kKeyText), key.data(), strnlen(key.data(), key.size()));
  vk8fuzz::ZeroGuest(kGameStateObjectAddress, sizeof(GameStateObject));
  GameStateObject& state = *GuestRef<GameStateObject>(kGameStateObjectAddress);
  state.screenKey = kKeyText;

  const std::string_view block_bytes = in.Rest();
  vk8fuzz::GuardedRange block(kBlock, block_bytes);
  ConstructDataRegistry(kDataRegistry);
  if (block.size() >= 16) {
    Store<uint8_t>(kBlock + 1, uint8_t(kScreenTableType));
    RegisterDataBlock(kDataRegistry, kBlock, block.size());
  }
  RequestScreenTablePackages(kGameStateObjectAddress);
  VK8_FUZZ_CHECK(state.screenTableNameCount >= 0 && state.screenTableNameCount <= kGameScreenTableNames);
  for (int32_t i = 0; i < state.screenTableNameCount; ++i) {
    VK8_FUZZ_CHECK(strnlen(state.screenTableNames[i], kGameScreenTableNameSize) < kGameScreenTableNameSize);
  }
  RequestScreenRecordPackages(kGameStateObjectAddress);
  SetUpScreenRecordCourse(kGameStateObjectAddress);
  VK8_FUZZ_CHECK(strnlen(state.courseName, kGameCourseNameSize) < kGameCourseNameSize);
  return 0;
}
