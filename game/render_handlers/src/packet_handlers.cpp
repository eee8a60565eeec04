/*
 * Links the renderer to its callers: three small entry points pass their arguments unchanged to
 * other render routines, and a registration routine binds guest addresses to host functions.
 * Registration covers sprite group draws 1 to 8, then hands the same builder to the resource map
 * and sky texture modules so that they add their own routines.
 */
#include "game/render_handlers/packet_handlers.h"

#include <array>
#include <cstring>

#include "game/math/math.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_handlers/shading_constants.h"
#include "game/render_handlers/sky_textures.h"
#include "game/render_handlers/screen_primitives.h"

namespace game {

void AdvanceAnimationClock(float step) { StepAnimationClock(step); }

void ExecSetGlobalColourCommand(uint32_t colour) { SetGlobalColour(colour); }
void ExecDrawCommandB(float a, float b) { SetMeshParamFactors(a, b); }

void RegisterRenderHandlerRoutines(rex::FunctionTableBuilder& builder) {
  // The number given to DrawSpriteGroupAddress must match the function beside it, or guest calls
  // for one group would run another's draw.
  builder.Add(DrawSpriteGroupAddress(1), &rex::GuestAdapter<&DrawSpriteGroup1>);
  builder.Add(DrawSpriteGroupAddress(2), &rex::GuestAdapter<&DrawSpriteGroup2>);
  builder.Add(DrawSpriteGroupAddress(3), &rex::GuestAdapter<&DrawSpriteGroup3>);
  builder.Add(DrawSpriteGroupAddress(4), &rex::GuestAdapter<&DrawSpriteGroup4>);
  builder.Add(DrawSpriteGroupAddress(5), &rex::GuestAdapter<&DrawSpriteGroup5>);
  builder.Add(DrawSpriteGroupAddress(6), &rex::GuestAdapter<&DrawSpriteGroup6>);
  builder.Add(DrawSpriteGroupAddress(7), &rex::GuestAdapter<&DrawSpriteGroup7>);
  builder.Add(DrawSpriteGroupAddress(8), &rex::GuestAdapter<&DrawSpriteGroup8>);
  RegisterResourceMapRoutines(builder);
  RegisterSkyTextureRoutines(builder);
}

}  // namespace game
