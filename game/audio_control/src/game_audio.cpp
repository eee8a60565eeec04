#include "game/audio_control/game_audio.h"

#include "console/heap.h"
#include "game/audio_control/sound_facade.h"
#include "game/audio_control/stream_manager.h"
#include "game/support/guest.h"
#include "game/support/stand_in.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// StreamTables (8 bytes) at 16, then the StreamDirectory pointer (the first
// 16 bytes are not used).
uint32_t Globals() {
  static const uint32_t block = rex::memory::AllocateGuestData(32);
  return block;
}

}  // namespace

uint32_t SoundFacade() { return kSoundFacadeState; }
uint32_t StreamManager() {
  static const uint32_t manager = [] {
    const uint32_t record = rex::memory::AllocateGuestData(sizeof(StreamManagerRecord));
    ConstructStreamManager(record);
    return record;
  }();
  return manager;
}
uint32_t StreamTables() { return Globals() + 16; }
uint32_t StreamDirectoryPointer() { return Globals() + 24; }

void StartConfiguration(uint32_t tables, uint32_t first_block, uint32_t second_block) {
  Store<uint32_t>(tables, first_block);
  Store<uint32_t>(tables + 4, second_block);
  LogStandInCall("Stream tables", "start with blocks {:08X} and {:08X}", first_block, second_block);
}

void StopStreamTables(uint32_t tables) {
  Store<uint32_t>(tables, 0);
  Store<uint32_t>(tables + 4, 0);
  LogStandInCall("Stream tables", "stop");
}

}  // namespace game
