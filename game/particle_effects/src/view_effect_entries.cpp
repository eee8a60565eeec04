#include "game/particle_effects/view_effect_entries.h"

#include "game/support/stand_in.h"

namespace game {

namespace {
constexpr const char* kEffects = "effects";
}

void EmitModule5Effect() {
  static StandInOnce once;
  once.Log(kEffects, "EmitModule5Effect: effect module 5 draws nothing yet ([effect-trails-glow])");
}

void PrepareEffectModule6(uint32_t, uint32_t, float, float) {
  static StandInOnce once;
  once.Log(kEffects, "PrepareEffectModule6: effect module 6 is not built yet ([effect-trails-glow])");
}

void DrawEffectModule6(uint32_t) {
  static StandInOnce once;
  once.Log(kEffects, "DrawEffectModule6: effect module 6 draws nothing yet ([effect-trails-glow])");
}

}  // namespace game
