#include "game/audio_control/game_audio.h"

#include "console/heap.h"
#include "game/audio_control/sound_facade.h"
#include "game/audio_control/stream_manager.h"
#include "game/audio_control/voice_system.h"
#include "game/support/guest.h"
#include "game/support/stand_in.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// The StreamDirectory pointer at 24 (the first 24 bytes are not used).
uint32_t Globals() {
  static const uint32_t block = rex::memory::AllocateGuestData(32);
  return block;
}

}  // namespace

uint32_t SoundFacade() { return kSoundFacadeState; }
// Its room; the static initialiser at kStreamManagerPosition builds it.
uint32_t StreamManager() {
  static const uint32_t manager = rex::memory::AllocateGuestData(sizeof(StreamManagerRecord));
  return manager;
}
uint32_t StreamTables() { return kVoiceSystemAddress; }
uint32_t StreamDirectoryPointer() { return Globals() + 24; }

}  // namespace game
