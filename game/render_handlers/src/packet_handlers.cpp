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

namespace {

using rex::HostRoutineAddress;

}  // namespace

void AdvanceAnimationClock(float step) { StepAnimationClock(step); }

uint32_t DrawSpriteGroupAddress(uint32_t n) {
  static const std::array<uint32_t, 8> addresses = {
      HostRoutineAddress<&DrawSpriteGroup1>(), HostRoutineAddress<&DrawSpriteGroup2>(),
      HostRoutineAddress<&DrawSpriteGroup3>(), HostRoutineAddress<&DrawSpriteGroup4>(),
      HostRoutineAddress<&DrawSpriteGroup5>(), HostRoutineAddress<&DrawSpriteGroup6>(),
      HostRoutineAddress<&DrawSpriteGroup7>(), HostRoutineAddress<&DrawSpriteGroup8>()};
  return addresses[(n - 1) & 7];
}

void ExecSetGlobalColourCommand(uint32_t colour) { SetGlobalColour(colour); }
void ExecDrawCommandB(float a, float b) { SetMeshParamFactors(a, b); }

void RegisterRenderHandlerRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(HostRoutineAddress<&DrawSpriteGroup1>(), &rex::GuestAdapter<&DrawSpriteGroup1>);
  builder.Add(HostRoutineAddress<&DrawSpriteGroup2>(), &rex::GuestAdapter<&DrawSpriteGroup2>);
  builder.Add(HostRoutineAddress<&DrawSpriteGroup3>(), &rex::GuestAdapter<&DrawSpriteGroup3>);
  builder.Add(HostRoutineAddress<&DrawSpriteGroup4>(), &rex::GuestAdapter<&DrawSpriteGroup4>);
  builder.Add(HostRoutineAddress<&DrawSpriteGroup5>(), &rex::GuestAdapter<&DrawSpriteGroup5>);
  builder.Add(HostRoutineAddress<&DrawSpriteGroup6>(), &rex::GuestAdapter<&DrawSpriteGroup6>);
  builder.Add(HostRoutineAddress<&DrawSpriteGroup7>(), &rex::GuestAdapter<&DrawSpriteGroup7>);
  builder.Add(HostRoutineAddress<&DrawSpriteGroup8>(), &rex::GuestAdapter<&DrawSpriteGroup8>);
  RegisterResourceMapRoutines(builder);
  RegisterSkyTextureRoutines(builder);
}

}  // namespace game
