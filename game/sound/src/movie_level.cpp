#include "game/sound/movie_level.h"

namespace game {

float SndGetGroupLevelForMovie() { return kFullMovieLevel; }

}  // namespace game
