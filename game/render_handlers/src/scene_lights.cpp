#include "game/render_handlers/scene_lights.h"

#include "game/support/stand_in.h"

namespace game {

void SetSceneLights(uint32_t, uint32_t, uint8_t) {
  static StandInOnce once;
  once.Log("render handlers", "SetSceneLights: no scene lights loaded");
}

}  // namespace game
