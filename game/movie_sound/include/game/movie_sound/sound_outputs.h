// The sound outputs' service as far as the file readers' waiting stops call
// it: least so far (no sound output is built yet; says "[stand-in]" once).
#pragma once

#include <cstdint>

namespace game {

// Under the library lock: one service step of every sound output in use.
void RunSoundOutputServiceLocked();

}  // namespace game
