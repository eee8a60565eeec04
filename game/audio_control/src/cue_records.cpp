/*
 * Turns a player's stream command into a music stop request.
 */
#include "game/audio_control/cue_records.h"

#include "game/audio_control/race_music.h"

namespace game {

void StreamCommandG(uint32_t player) { RequestMusicStop(player); }

}  // namespace game
