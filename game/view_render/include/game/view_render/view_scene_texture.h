// ViewSceneTexture: the texture object word that the per-view 3D draw sets
// before it draws a view's meshes (0 when the view supplies none); the mesh
// material set-up binds it to a fixed sampler. This build has no per-view 3D
// draw, so nothing sets it and it stays 0.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace game {

inline constexpr uint32_t ViewSceneTexture = kViewRenderDataBlock + 0xF000;

}  // namespace game
