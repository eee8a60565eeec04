/*
 * Both functions ignore their arguments and do nothing, so calling them leaves the HUD unchanged.
 */
#include "game/hud/hud_steps.h"

namespace game {

void UpdateHudByMode(uint32_t hud, int32_t mode) {
  (void)hud;
  (void)mode;
}
void LayoutHudText(uint32_t hud) { (void)hud; }

}  // namespace game
