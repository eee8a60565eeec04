// The parts of the race set-up block that a second local player takes over
// after a kind-2 race (words and a 140-byte entry). The race mode that
// defines them is not built: the copy keeps nothing (logged once).
#pragma once

#include <cstdint>

namespace game {

void CopyRaceSetupBlocks(uint32_t race_setup);

}  // namespace game
