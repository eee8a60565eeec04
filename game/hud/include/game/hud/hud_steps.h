// What the race frame calls of the race HUD object and of the overlay
// element. The race HUD layer's step and draw are the race HUD base's
// (race_hud_base.h); the others do nothing yet.
#pragma once

#include <cstdint>

#include "game/hud/race_hud_base.h"

namespace game {

void UpdateHudByMode(uint32_t hud, int32_t mode);
// Lays out the HUD object's texts at the race's start.
void LayoutHudText(uint32_t hud);

}  // namespace game
