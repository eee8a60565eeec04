/*
 * Answers the movie level query with the master volume alone.
 */
#include "game/sound/movie_level.h"

#include "game/sound/sound_system.h"

namespace game {

float SndGetGroupLevelForMovie() { return SndGetMasterVolume(); }

}  // namespace game
