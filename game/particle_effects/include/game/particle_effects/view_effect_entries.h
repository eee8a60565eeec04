// The effect system's entries that the 3D view's draw calls. The effect
// modules they feed are not built yet: each does the least its callers
// need and says so once.
#pragma once

#include <cstdint>

#include "game/particle_effects/effect_glows.h"
#include "game/particle_effects/effect_node_lists.h"
#include "game/particle_effects/effect_resources.h"

namespace game {

// SetEffectLightData (SetEffectViewTransform): effect_resources.h.
// ReleaseEffectGroupObject (the trails of camera slot k): effect_node_lists.h.
// Modules 5 and 6 (EmitModule5Effect, PrepareEffectModule6,
// DrawEffectModule6): effect_glows.h.

}  // namespace game
