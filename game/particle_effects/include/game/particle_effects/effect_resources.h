// The effect resources: the named texts and textures of the effect-resource
// package, handed to the renderer's game view.
//
// This build has no effect system yet: both calls are logged and keep nothing.
#pragma once

#include <cstdint>

namespace game {

// Looks up the effect resources in the loaded package and passes them on.
void BindEffectResources(uint32_t package);
// Passes the game object's renderer to the release of the effect draw objects.
void ForwardGameViewHandle();

}  // namespace game
