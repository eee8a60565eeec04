// What the race HUD's sources share.
#pragma once

#include <cstdint>

#include "game/race_modes/race_state.h"

namespace game::hud {

// The race state the HUD reads (its own copy of the pointer), 0 while no
// race runs.
inline uint32_t HudRaceState() { return Load<uint32_t>(RaceStateHudPointer()); }

}  // namespace game::hud
