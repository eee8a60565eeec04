// What the race frame calls of the race HUD object and of the overlay
// element. The HUD is not built yet: these do nothing.
#pragma once

#include <cstdint>

namespace game {

void UpdateHudByMode(uint32_t hud, int32_t mode);
void StepRaceHudLayer(uint32_t element);
void DrawRaceHudLayer(uint32_t element);
// Lays out the HUD object's texts at the race's start.
void LayoutHudText(uint32_t hud);

}  // namespace game
