/*
 * Accepts a timer and a duration and does nothing with either.
 */
#include "game/screen_elements/element_timer.h"

namespace game {

void StepElementTimer(uint32_t timer, uint32_t duration) {
  (void)timer;
  (void)duration;
}

}  // namespace game
