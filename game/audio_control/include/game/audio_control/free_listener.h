// The sound outside races (the showcase): the listener from the race audio's
// menu listener object and a sound source at the given position.
#pragma once

#include <cstdint>

namespace game {

// Once a frame with the source's position (x, y, z). Not built yet: it does
// nothing (said once).
void UpdateFreeListenerAudio(uint32_t audio, float x, float y, float z);

}  // namespace game
