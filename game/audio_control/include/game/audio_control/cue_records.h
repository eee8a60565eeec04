// The stream tables' command entry the front end's race runs when the
// sign-in changes during a race that may be held: the in-race menu's music
// player is stopped as the race is left for the sign-in.
#pragma once

#include <cstdint>

namespace game {

// The stop command on a music player (its command 2, in the playing
// states; RequestMusicStop).
void StreamCommandG(uint32_t player);

}  // namespace game
