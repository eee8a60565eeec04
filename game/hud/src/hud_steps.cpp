#include "game/hud/hud_steps.h"

namespace game {

void UpdateHudByMode(uint32_t hud, int32_t mode) {
  (void)hud;
  (void)mode;
}
void StepRaceHudLayer(uint32_t element) { (void)element; }
void DrawRaceHudLayer(uint32_t element) { (void)element; }
void LayoutHudText(uint32_t hud) { (void)hud; }

}  // namespace game
