// The level the movie layers derive the movie volume from: the master
// volume (SndGetMasterVolume).
#pragma once

namespace game {

float SndGetGroupLevelForMovie();

}  // namespace game
