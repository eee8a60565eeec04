#include "game/particle_effects/effect_game_sides.h"

#include "game/effect_modules/effect_module_state.h"
#include "game/support/guest.h"
#include "game/support/shared_words.h"
#include "game/support/stand_in.h"

namespace game {


void BindEffectModule6Assets(uint32_t key) {
  static StandInOnce once;
  once.Log("effects", "BindEffectModule6Assets: module 6 is not built yet ([fx-modules-b]); only its texture is bound");
  BindEffectModuleTexture(6, key, kEffectScreenTextureGroup);
}
void UnbindEffectModule6Assets() {
  Store<uint32_t>(EffectTextureDataAddress(6), 0);
  StoreSharedWord(EffectTextureEntryAddress(6), 0);
}

}  // namespace game
