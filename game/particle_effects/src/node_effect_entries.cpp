/*
 * Accepts a light request's word, ignores it and changes no state.
 */
#include "game/particle_effects/node_effect_entries.h"

#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

void AttachLightRequest(uint32_t) {}


}  // namespace game
