#include "game/particle_effects/effect_game_sides.h"

#include <cstring>

#include "game/effect_modules/effect_module_state.h"
#include "game/support/guest.h"
#include "game/support/shared_words.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

void NotBuilt() {
  static StandInOnce once;
  once.Log("effects", "module game sides are not built yet for modules 1 and 8 ([node-emitters]): they simulate and spawn nothing");
}

uint32_t ClearWords(uint32_t object) {
  if (object != 0) std::memset(GuestToHost(object), 0, kEffectGameSideBytes);
  return object;
}

}  // namespace

uint32_t ConstructModule1Set(uint32_t set) { return ClearWords(set); }
void InitModule1Set(uint32_t) { NotBuilt(); }
void ResetModule1Set(uint32_t) { NotBuilt(); }
void PrepareModule1Set(uint32_t) { NotBuilt(); }
void ReleaseModule1Set(uint32_t) {}
void DestroyModule1Set(uint32_t) {}
void StartModule1Emitter(uint32_t, uint32_t handle_slot, uint32_t, uint32_t, int32_t, int32_t, float, float, uint32_t,
                         uint32_t) {
  NotBuilt();
  // No emitter was free: the slot says so.
  if (handle_slot != 0) Store<uint32_t>(handle_slot, 0);
}
void UpdateModule1Emitter(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { NotBuilt(); }
void StopModule1Emitter(uint32_t, uint32_t) { NotBuilt(); }

uint32_t ClearModule8System(uint32_t system) { return ClearWords(system); }
void InitModule8System(uint32_t) { NotBuilt(); }
void ResetModule8System(uint32_t) { NotBuilt(); }
void StepModule8System(uint32_t) { NotBuilt(); }
void ReleaseModule8System(uint32_t) {}
void DestroyModule8System(uint32_t) {}
void StartModule8EmitterPair(uint32_t, uint32_t handles, uint32_t, uint32_t, uint32_t, int32_t, float, float, float,
                             int32_t, uint32_t, uint32_t) {
  NotBuilt();
  if (handles != 0) {
    Store<uint32_t>(handles, 0);
    Store<uint32_t>(handles + 4, 0);
  }
}
void UpdateModule8EmitterPair(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { NotBuilt(); }
void StopModule8EmitterPair(uint32_t, uint32_t) { NotBuilt(); }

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
