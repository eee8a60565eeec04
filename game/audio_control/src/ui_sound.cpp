/*
 * Offers two routines to the guest function table: one sets a pair of words to 0 and -1, the other
 * logs a requested sound and plays nothing.
 */
#include "game/audio_control/ui_sound.h"

#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

StandInOnce g_ui_sound_note;

}  // namespace

// Writes eight bytes at pair.
void InitIdPair(uint32_t pair) {
  Store<int32_t>(pair, 0);
  Store<int32_t>(pair + 4, -1);
}

void PlayUiSound(uint32_t handle, int32_t sound) {
  (void)handle;
  g_ui_sound_note.Log("UI sound", "sound {}: the cue table is not built: nothing is played", sound);
}

void RegisterUiSoundRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kInitIdPairAddress, &rex::GuestAdapter<&InitIdPair>);
  builder.Add(kPlayUiSoundAddress, &rex::GuestAdapter<&PlayUiSound>);
}

}  // namespace game
