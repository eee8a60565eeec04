// The render-side entries of the particle and billboard effect modules that
// the command interpreter and the render thread call.
//
// The quad draws of modules 1, 3, 4, 7, 8, 10 and 12 (effect_draws.h), the
// updates of modules 1, 3 and 8 (module1_update.cpp, module3_4_render.cpp,
// module8_render.h), module 2's strips (module2_render.h), module 11's
// prisms (module11_prisms.h); module 6 lives in module6_glow.h. Render
// thread only.
#pragma once

#include <cstdint>

#include "game/effect_modules/effect_draws.h"
#include "game/effect_modules/module2_render.h"
#include "game/effect_modules/module6_glow.h"
#include "game/effect_modules/module11_prisms.h"
#include "game/effect_modules/module8_render.h"
#include "game/particle_effects/effect_glows.h"

namespace game {

inline constexpr uint32_t kEffect6ResourcesBytes = sizeof(Effect6Resources);

// Updates take -1 for "every particle" or the arguments given. Module 1's
// leaves out the records owned by the view given (-1: those owned by no
// view) and those not visible; it writes at most 256 vertices.
void FxModule1Update(int32_t view);
// Module 8's, likewise, for the viewer given (-1: every visible record but
// those owned by -1); at most 4,096 vertices.
void FxModule8Update(int32_t viewer);
void FxModule3Update();
void FxModule4Update();

// BindEffect5Texture: effect_glows.h.
// Module 9's ribbons for one view: every group of the node list drawn in
// that view (state 2, two nodes or more) becomes one strip run in the vertex
// array, its count in the count table; the other counts are 0. The first
// argument is not used. Stops at the array's 25,600 vertices.
void FxModule9Update(uint32_t unused, uint32_t node_list, uint32_t view);
void FxModule10Update(uint32_t constants);
void FxModule12Update();

}  // namespace game
