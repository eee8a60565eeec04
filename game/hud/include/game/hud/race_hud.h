// The race HUD, as far as this build has it: the lap counter and the fade
// overlay. The race HUD object keeps a FadeOverlay, as the HUD screens do:
// built with the object and started from black, so that each race opens
// with a fade of a second. Each racing frame steps the fade, fills text
// slot 0 with "n/N", draws the font's lap text ("LAP " and slot 0) at the
// top right and then the overlay over it. The HUD element classes, their
// layouts and widgets are not built yet. Game thread only.
#pragma once

#include <cstdint>

namespace game {

// The font text of the lap counter: "LAP " followed by text slot 0.
inline constexpr int32_t kLapTextId = 4001;
// The laps shown as the race's length until the race records carry it.
inline constexpr int32_t kRaceHudLapTotal = 3;
// Where the counter's right edge and top lie on the 1280 x 720 screen.
inline constexpr float kLapCounterX = 1220.0f;
inline constexpr float kLapCounterY = 40.0f;

// The race HUD object's FadeOverlay.
inline constexpr uint32_t kRaceHudFadeOffset = 56;

// Builds the fade of a new race HUD object (zeroed): initialised, then
// started from black.
void BuildRaceHud(uint32_t hud);

// The lap shown for the race controller's first player car: its course
// tracker's lap count plus one, within 1 to kRaceHudLapTotal (1 without a
// car).
int32_t RaceHudLap(uint32_t controller);
// Draws the lap counter of the race controller's race.
void UpdateRaceHud(uint32_t controller);

}  // namespace game
