#include "game/particle_effects/node_effect_entries.h"

#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

void AttachLightRequest(uint32_t) {}

void DrawEffectSprites(uint32_t) {
  static StandInOnce once;
  once.Log("effects", "DrawEffectSprites: the effect modules keep no sprite list yet ([effect-trails-glow]); node sprites are not drawn");
}

}  // namespace game
