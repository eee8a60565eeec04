// The 3D view's scene background and the render states of the scene draw
// that follows it. The background's shaders and geometry and the scene
// state preset are not built yet: both say so once and change nothing.
#pragma once

#include <cstdint>

namespace game {

void DrawSceneBackground(uint32_t argument, float value);
void SetSceneRenderStateA();

}  // namespace game
