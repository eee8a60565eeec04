#include "game/hud/input_recorder.h"

namespace game {

// The recorder stays as the loader cleared it: this build has no store to
// set up, and so nothing to release.
uint32_t ConstructInputRecorder(uint32_t recorder) { return recorder; }

void DestroyInputRecorder(uint32_t) {}

}  // namespace game
