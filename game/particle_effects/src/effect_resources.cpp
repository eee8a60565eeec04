#include "game/particle_effects/effect_resources.h"

#include "game/support/stand_in.h"

namespace game {

void BindEffectResources(uint32_t package) { LogStandInCall("Effect resources", "bind package {:08X}", package); }

void ForwardGameViewHandle() { LogStandInCall("Effect resources", "release"); }

}  // namespace game
