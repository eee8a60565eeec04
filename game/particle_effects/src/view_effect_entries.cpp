/*
 * Holds one text constant, private to this source through the unnamed namespace.
 */
#include "game/particle_effects/view_effect_entries.h"

#include "game/support/stand_in.h"

namespace game {

namespace {
constexpr const char* kEffects = "effects";
}




}  // namespace game
