// Input recorders: stores of recorded controller bytes. The game-state
// object holds five of 134,232 bytes and builds and destroys them. This
// build has no recorder store yet: construction leaves the zeroed recorder
// as it is and destruction releases nothing (there is nothing to release).
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t kInputRecorderSize = 134232;

// Word +8 of the recorder block = the address of controller record n (the
// player whose input it records).
void BindRecorderController(uint32_t object, int32_t n);

// Returns the recorder.
uint32_t ConstructInputRecorder(uint32_t recorder);
void DestroyInputRecorder(uint32_t recorder);

}  // namespace game
