// Input recorders: stores of recorded controller bytes. The game-state
// object holds five of 134,232 bytes and builds and destroys them. This
// build has no recorder store yet: construction leaves the zeroed recorder
// as it is and destruction releases nothing (there is nothing to release).
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t kInputRecorderSize = 134232;

// Returns the recorder.
uint32_t ConstructInputRecorder(uint32_t recorder);
void DestroyInputRecorder(uint32_t recorder);

}  // namespace game
