#include "game/particle_effects/effect_assets.h"

#include "game/support/stand_in.h"

namespace game {

namespace {
StandInOnce g_effect_assets_note;
}  // namespace

void BindEffectAssets() { g_effect_assets_note.Log("Effect assets", "the effect modules are not built: nothing is bound"); }
void UnbindEffectAssets() { g_effect_assets_note.Log("Effect assets", "the effect modules are not built: nothing is bound"); }

}  // namespace game
