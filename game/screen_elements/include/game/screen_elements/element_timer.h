// A screen element's timer (at element +56).
#pragma once

#include <cstdint>

namespace game {

// Starts the timer for `duration` (in thirds of a millisecond). The element
// timers are not built yet: does nothing.
void StepElementTimer(uint32_t timer, uint32_t duration);

}  // namespace game
