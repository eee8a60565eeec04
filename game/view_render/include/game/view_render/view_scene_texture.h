// ViewSceneTexture: the texture object word that the per-view 3D draw sets
// before it draws a view's meshes (0 when the view supplies none); the mesh
// material set-up binds it to a fixed sampler. A word of the image's
// globals, beside the current draw context.
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t ViewSceneTexture = 0x824EE9C0;

}  // namespace game
