#include "game/audio_control/free_listener.h"

#include "game/support/stand_in.h"

namespace game {

namespace {
StandInOnce g_free_listener_note;
}  // namespace

void UpdateFreeListenerAudio(uint32_t, float, float, float) {
  g_free_listener_note.Log("race audio", "UpdateFreeListenerAudio: the sound outside races is not built");
}

}  // namespace game
