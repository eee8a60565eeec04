// The race music player's reader of the music-track table: a block
// registered as that table, the player built from it, stepped through its
// groups, tracks and orders, its texts read, and destroyed.
// Input: the progress word, eight availability bytes, the start setting,
// then the block.
#include <cstring>

#include "console/content.h"
#include "fuzz_support.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/race_music.h"
#include "game/audio_control/stream_manager.h"
#include "game/audio_control/voice_lines.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/save_data/progress_block.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kBlock = 0x40000000;
// The two addresses lie 0x1000000 bytes apart, which is the room the block has before it would
// reach the player.
constexpr uint32_t kPlayer = 0x41000000;

}  // namespace

// libFuzzer calls this once before the first input, so the installed routines and class tables are
// shared by every run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
  vk8test::InstallRoutines(&game::RegisterRaceMusicRoutines);
  vk8test::InstallRoutines(&game::RegisterVoiceLineRoutines);
  vk8test::InstallRoutines(&console::RegisterContentRoutines);
  game::WriteDataTableClassTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::InputReader in(data, size);
  // Guest memory outlives a run, so these areas are cleared first to keep an input's result
  // independent of earlier ones. The availability bytes are stored into the cleared list, so the
  // order matters.
  vk8fuzz::ZeroGuest(kPlayer, 0x100);
  vk8fuzz::ZeroGuest(kProgressBlock, kProgressBlockSize);
  vk8fuzz::ZeroGuest(kAddOnContentList, sizeof(AddOnContentList));
  Store<int32_t>(kMusicProgressWord, int32_t(in.U32()));
  for (uint32_t i = 0; i < 8; ++i) Store<uint8_t>(kAddOnContentList + offsetof(AddOnContentList, descriptorPresent) + i, in.U8());
  const int32_t setting = int32_t(in.U32());
  // The fields before it take 4 + 8 + 4 = 16 bytes, so an input needs 32 bytes before its block is
  // long enough to be registered below.
  const std::string_view block_bytes = in.Rest();
  vk8fuzz::GuardedRange block(kBlock, block_bytes);
  ConstructDataRegistry(kDataRegistry);
  // A shorter block is not registered, and the player is then built from a registry without it.
  // The type byte is overwritten so that any input counts as this table.
  if (block.size() >= 16) {
    Store<uint8_t>(kBlock + 1, uint8_t(kMusicTrackTableType));
    RegisterDataBlock(kDataRegistry, kBlock, block.size());
  }

  ConstructRaceMusicPlayer(kPlayer);
  const RaceMusicPlayer& p = *GuestRef<RaceMusicPlayer>(kPlayer);
  VK8_FUZZ_CHECK(p.trackCount >= 0 && p.groupCount >= 0 && p.groupCount <= kMusicGroupLimit);
  // A group or index of -1 passes as no selection. Otherwise the group is checked before its size
  // is loaded: group 2 reads the word at groupSizes + 8.
  const auto in_range = [&] {
    if (p.currentGroup == -1 || p.currentIndex == -1) return true;
    return p.currentGroup >= 0 && p.currentGroup < p.groupCount && p.currentIndex >= 0 &&
           p.currentIndex < Load<int32_t>(p.groupSizes + 4 * uint32_t(int32_t(p.currentGroup)));
  };
  SetMusicStartGroup(kPlayer, setting);
  // Twelve steps make two rounds of the six calls, so the second round starts from the state
  // ShuffleAllTracks left.
  for (int step = 0; step < 12; ++step) {
    switch (step % 6) {
      case 0: AdvanceMusicTrack(kPlayer); break;
      case 1: SelectPreviousTrack(kPlayer); break;
      case 2: SelectNextGroup(kPlayer); break;
      case 3: ToggleGroupShuffle(kPlayer); break;
      case 4: SelectPreviousGroup(kPlayer); break;
      default: ShuffleAllTracks(kPlayer); break;
    }
    if (p.shuffleAll == 0) VK8_FUZZ_CHECK(in_range());
    (void)GetTrackTitleTextId(kPlayer, -1, -1);
    (void)GetGroupNameTextId(kPlayer, -1);
  }
  DeleteRaceMusicPlayer(kPlayer, 0);
  return 0;
}
