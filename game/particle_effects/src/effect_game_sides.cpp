#include "game/particle_effects/effect_game_sides.h"

#include "game/effect_modules/effect_module_state.h"
#include "game/support/guest.h"
#include "game/support/shared_words.h"

namespace game {



}  // namespace game
