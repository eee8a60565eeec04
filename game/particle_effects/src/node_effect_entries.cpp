#include "game/particle_effects/node_effect_entries.h"

#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

namespace {
void NotStarted(const char* what) {
  static StandInOnce once;
  once.Log("effects", "{}: node effects are not simulated yet; no effect starts", what);
}
}  // namespace

void EmitEffectForNodeA(uint32_t) {}
void EmitEffectForNodeB(uint32_t, uint32_t) {}
void EmitEffectForNodeC(uint32_t, uint32_t) {}
void EmitEffectForNodeD(uint32_t, uint32_t) { NotStarted("EmitEffectForNodeD"); }
void EmitEffectForNodeE(uint32_t) {}
void EmitRandomEffectForNode(uint32_t, uint32_t) { NotStarted("EmitRandomEffectForNode"); }

void FindUnusedEffectSlot(uint32_t request) {
  NotStarted("FindUnusedEffectSlot");
  Store<uint32_t>(Load<uint32_t>(request), 0);
}

void UpdateEffectFade(uint32_t) {}
void ClearEffectListCount(uint32_t) {}

}  // namespace game
