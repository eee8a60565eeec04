// The race HUD's lap counter, until the lap panel takes its place: each
// racing frame fills text slot 0 with "n/N" and draws the font's lap text
// ("LAP " and slot 0) at the top right. Game thread only.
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

// The lap shown for the race controller's first player car: its course
// tracker's lap count plus one, within 1 to kRaceHudLapTotal (1 without a
// car).
int32_t RaceHudLap(uint32_t controller);
// Draws the lap counter of the race controller's race.
void UpdateRaceHud(uint32_t controller);

}  // namespace game
