#include "game/render_handlers/target_clears.h"

#include "console/d3d.h"
#include "game/graphics_device/render_globals.h"
#include "game/math/math_data.h"

namespace game {

void ClearTargetsAndDepth(uint32_t colour, uint32_t, uint32_t stencil, float depth) {
  const float stored = float(double(Load<float>(kImageOne)) - double(depth));
  console::Clear(GraphicsGlobals()->Device, 0, 0, console::kClearColourTargets | console::kClearDepth |
                 console::kClearStencil, colour, stored, stencil, 0);
}

}  // namespace game
