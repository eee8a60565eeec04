/*
 * Gives module 11 a draw entry that issues no drawing and only reports itself through a one-time
 * logger.
 */
#include "game/effect_modules/effect_module_entries.h"

#include "game/support/stand_in.h"

namespace game {

namespace {

void ModulesDrawNothing() {
  static StandInOnce once;
  once.Log("effect modules", "module 11's draw does nothing yet ([fx-modules-b])");
}

}  // namespace

void FxModule11Draw() { ModulesDrawNothing(); }

}  // namespace game
