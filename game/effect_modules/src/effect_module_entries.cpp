#include "game/effect_modules/effect_module_entries.h"

#include "game/support/stand_in.h"

namespace game {

namespace {

void ModulesDrawNothing() {
  static StandInOnce once;
  once.Log("effect modules", "module updates and draws do nothing yet ([fx-modules-a], [fx-modules-b])");
}

}  // namespace

void FxModule1Draw() { ModulesDrawNothing(); }
void FxModule2Draw() { ModulesDrawNothing(); }
void FxModule3Draw() { ModulesDrawNothing(); }
void FxModule4Update() { ModulesDrawNothing(); }
void FxModule8Update(int32_t) { ModulesDrawNothing(); }
void FxModule9Update(uint32_t, uint32_t, uint32_t) { ModulesDrawNothing(); }
void FxModule10Update(uint32_t) { ModulesDrawNothing(); }
void FxModule11Draw() { ModulesDrawNothing(); }
void FxModule12Update() { ModulesDrawNothing(); }


}  // namespace game
