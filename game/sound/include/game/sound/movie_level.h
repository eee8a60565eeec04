// The sound level the movie layers derive the movie volume from. This build
// has no sound groups yet: the level is the full level.
#pragma once

namespace game {

inline constexpr float kFullMovieLevel = 1.0f;
float SndGetGroupLevelForMovie();

}  // namespace game
