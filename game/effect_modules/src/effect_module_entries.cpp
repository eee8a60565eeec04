#include "game/effect_modules/effect_module_entries.h"

#include "game/support/stand_in.h"

namespace game {

namespace {

void ModulesDrawNothing() {
  static StandInOnce once;
  once.Log("effect modules", "the updates of modules 4, 9, 10 and 12 and module 11's draw do nothing yet ([fx-modules-b])");
}

}  // namespace

void FxModule4Update() { ModulesDrawNothing(); }
void FxModule9Update(uint32_t, uint32_t, uint32_t) { ModulesDrawNothing(); }
void FxModule10Update(uint32_t) { ModulesDrawNothing(); }
void FxModule11Draw() { ModulesDrawNothing(); }
void FxModule12Update() { ModulesDrawNothing(); }

}  // namespace game
