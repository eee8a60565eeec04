#include "game/effect_modules/effect_module_entries.h"

#include "game/support/stand_in.h"

namespace game {

namespace {

void ModulesDrawNothing() {
  static StandInOnce once;
  once.Log("effect modules", "module 9's update and module 11's draw do nothing yet ([fx-modules-b])");
}

}  // namespace

void FxModule9Update(uint32_t, uint32_t, uint32_t) { ModulesDrawNothing(); }
void FxModule11Draw() { ModulesDrawNothing(); }

}  // namespace game
