// The flow's tear-down of the race HUD object's three embedded screen
// elements. Game thread only.
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t kDestroyRaceHudElementsAddress = 0x821155C0;

// Named entries, then sprite buffers, of the course map element, the info
// element and the main element, in that order. The front end's handlers call
// it ReleaseHudElement.
void DestroyRaceHudElements(uint32_t hud);

}  // namespace game
