// The game sides of the effect modules, which simulate each module's
// particles, and module 9's node table: what the effect groups, the request
// handlers and the direct entries call of them.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

#include "game/particle_effects/module1_sprites.h"
#include "game/particle_effects/module10_puffs.h"
#include "game/particle_effects/module11_anchored.h"
#include "game/particle_effects/module12_spinning.h"
#include "game/particle_effects/module3_particles.h"
#include "game/particle_effects/module4_flipbook.h"
#include "game/particle_effects/module2_trails.h"
#include "game/particle_effects/module7_debris.h"
#include "game/particle_effects/module8_streams.h"
#include "game/particle_effects/effect_glows.h"
#include "game/particle_effects/effect_node_lists.h"

namespace game {

// Module 1 (group A): module1_sprites.h.

// Module 8 (group A): module8_streams.h.

// Module 2 (group A): module2_trails.h.

// Module 3 (group A): module3_particles.h.

// Module 11 (group B): module11_anchored.h.

// Module 7 (group B): module7_debris.h.

// Module 10 (group B): module10_puffs.h.

// Module 12 (group B): module12_spinning.h.

// Module 4 (group B): module4_flipbook.h.

// Module 9's node table: effect_node_lists.h.

// Module 6's assets: effect_glows.h.

}  // namespace game
