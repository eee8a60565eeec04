// The effect system's entries that the 3D view's draw calls. The effect
// modules they feed are not built yet: each does the least its callers
// need and says so once.
#pragma once

#include <cstdint>

#include "game/particle_effects/effect_node_lists.h"
#include "game/particle_effects/effect_resources.h"

namespace game {

// SetEffectLightData (SetEffectViewTransform): effect_resources.h.
// Effect module 5's draw.
void EmitModule5Effect();
// ReleaseEffectGroupObject (the trails of camera slot k): effect_node_lists.h.
// Effect module 6's preparation from a draw record's three vectors and two
// values, and its draw with a camera's ViewProjection.
void PrepareEffectModule6(uint32_t a, uint32_t b, float c, float d);
void DrawEffectModule6(uint32_t projection);

}  // namespace game
