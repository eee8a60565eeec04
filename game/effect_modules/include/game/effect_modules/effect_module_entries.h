// The render-side entries of the particle and billboard effect modules that
// the command interpreter and the render thread call.
//
// The quad draws of modules 4, 7, 8, 10 and 12 are built (effect_draws.h),
// module 3's update (module3_4_render.cpp) and module 1's (module1_update.cpp); the other updates and draws do nothing yet (the first call says so in the
// log, "[stand-in]"), and module 6 lives in module6_glow.h. Render
// thread only.
#pragma once

#include <cstdint>

#include "game/effect_modules/effect_draws.h"
#include "game/effect_modules/module6_glow.h"
#include "game/particle_effects/effect_glows.h"

namespace game {

inline constexpr uint32_t kEffect6ResourcesBytes = sizeof(Effect6Resources);

// Updates take -1 for "every particle" or the arguments given. Module 1's
// leaves out the records owned by the view given (-1: those owned by no
// view) and those not visible; it writes at most 256 vertices.
void FxModule1Update(int32_t view);
void FxModule1Draw();
void FxModule2Draw();
void FxModule3Update();
void FxModule3Draw();
void FxModule4Update();
void FxModule8Update(int32_t which);

// BindEffect5Texture: effect_glows.h.
void FxModule9Update(uint32_t group, uint32_t node_list, uint32_t flag);
void FxModule10Update(uint32_t constants);
void FxModule11Draw();
void FxModule12Update();

}  // namespace game
