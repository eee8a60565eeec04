#include "game/particle_effects/node_effect_entries.h"

#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

namespace {
void NotStarted(const char* what) {
  static StandInOnce once;
  once.Log("effects", "{}: node effects are not simulated yet ([node-emitters]); no effect starts", what);
}
}  // namespace

void EmitEffectForNodeA(uint32_t) {}
void EmitEffectForNodeB(uint32_t, uint32_t) {}
void EmitEffectForNodeC(uint32_t, uint32_t) {}
void EmitEffectForNodeD(uint32_t, uint32_t) { NotStarted("EmitEffectForNodeD"); }
void EmitEffectForNodeE(uint32_t) {}
void EmitRandomEffectForNode(uint32_t, uint32_t) { NotStarted("EmitRandomEffectForNode"); }

void AttachLightRequest(uint32_t) {}

void DrawEffectSprites(uint32_t) {
  static StandInOnce once;
  once.Log("effects", "DrawEffectSprites: the effect modules keep no sprite list yet ([effect-trails-glow]); node sprites are not drawn");
}

}  // namespace game
