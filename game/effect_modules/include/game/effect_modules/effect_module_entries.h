// The render-side entries of the particle and billboard effect modules that
// the command interpreter and the render thread call.
//
// The quad draws of modules 4, 7, 8, 10 and 12 are built (effect_draws.h),
// module 3's update (module3_4_render.cpp) and module 1's (module1_update.cpp); the other updates and draws do nothing yet (the first call says so in the
// log, "[stand-in]"), and module 6's resources are an empty object. Render
// thread only.
#pragma once

#include <cstdint>

#include "game/effect_modules/effect_draws.h"

namespace game {

inline constexpr uint32_t kEffect6ResourcesBytes = 16;

// Module 6's resources in the empty object; returns it.
uint32_t CreateEffect6Buffers(uint32_t resources);
void ReleaseEffect6Buffers(uint32_t resources);
void FxModule6Update();
void ExecReleaseEffect6Command();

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

// Binds effect module 5's texture to `sampler`. Without the module there
// is no texture: the sampler is left as it is (logged once, "[stand-in]").
void BindEffect5Texture(uint32_t sampler);
void FxModule9Update(uint32_t group, uint32_t node_list, uint32_t flag);
void FxModule10Update(uint32_t constants);
void FxModule11Draw();
void FxModule12Update();

}  // namespace game
