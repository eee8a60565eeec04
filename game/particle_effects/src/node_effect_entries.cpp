#include "game/particle_effects/node_effect_entries.h"

#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

namespace {
void NotStarted(const char* what) {
  static StandInOnce once;
  once.Log("effects", "{}: node effect slots are not built yet ([effect-trails-glow]); no effect starts", what);
}
}  // namespace

void FindUnusedEffectSlot(uint32_t request) {
  NotStarted("FindUnusedEffectSlot");
  Store<uint32_t>(Load<uint32_t>(request), 0);
}

void UpdateEffectFade(uint32_t) {}

void ClearEffectListCount(uint32_t request) {
  if (const uint32_t list = Load<uint32_t>(request); list != 0) Store<uint32_t>(list + 4, 0);
}

void AttachLightRequest(uint32_t) {}

void ReleaseEffectNodes() {}

void DrawEffectSprites(uint32_t) {
  static StandInOnce once;
  once.Log("effects", "DrawEffectSprites: the effect modules keep no sprite list yet ([effect-trails-glow]); node sprites are not drawn");
}

}  // namespace game
