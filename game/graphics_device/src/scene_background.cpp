#include "game/graphics_device/scene_background.h"

#include "game/support/stand_in.h"

namespace game {

void DrawSceneBackground(uint32_t, float) {
  static StandInOnce once;
  once.Log("graphics", "DrawSceneBackground: the scene background is not drawn yet");
}

void SetSceneRenderStateA() {
  static StandInOnce once;
  once.Log("graphics", "SetSceneRenderStateA: the scene draw's state preset is not built");
}

}  // namespace game
