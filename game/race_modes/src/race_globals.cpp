/*
 * Zeroes the entire results record, so no earlier race's values remain.
 */
#include "game/race_modes/race_globals.h"

#include <cstring>

namespace game {

void ClearRaceModeGlobals() { std::memset(&Results(), 0, sizeof(RaceModeGlobals)); }

}  // namespace game
