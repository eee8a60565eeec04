/*
 * Fills the screen filter's parameter block from a command and draws the full-screen pass that
 * uses such a block. ExecParameterBlockCommand always writes the one global block, whereas
 * DrawScreenFilterPass takes the address of the block to use. The pass does not look at Enabled,
 * so that choice is left to its caller.
 */
#include "game/graphics_device/screen_filter.h"

#include <array>
#include <cstring>

#include "console/d3d.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/render_globals.h"
#include "game/math/math_data.h"
#include "graphics_internal.h"

namespace game {

namespace gi = graphics_internal;

namespace {

constexpr uint32_t kVectorCount = 7;
constexpr uint32_t kFilterProgram = 88;

}  // namespace

// A negative mode loads the seven vectors, mode 1 copies the default block, and other modes just
// clear Enabled and keep the constants. The vector addresses are read only for a negative mode.
void ExecParameterBlockCommand(int32_t mode, uint8_t first_selector, uint8_t second_selector, uint32_t vector0,
                               uint32_t vector1, uint32_t vector2, uint32_t vector3, uint32_t vector4,
                               uint32_t vector5, uint32_t vector6) {
  auto block = GuestRef<ScreenFilterParameters>(kScreenFilterParameters);
  block->Enabled = (mode < 0 || mode == 1) ? 1 : 0;
  if (mode < 0) {
    const std::array<uint32_t, kVectorCount> vectors = {vector0, vector1, vector2, vector3,
                                                        vector4, vector5, vector6};
    const float scale_x = Load<float>(kFilterScaleX), scale_y = Load<float>(kFilterScaleY);
    // All x, then all y, then all z: a vector may lie inside the block.
    for (uint32_t c = 0; c < 3; ++c) {
      // The second and third components share scale_y; the fourth component of each row is not
      // written.
      const float scale = c == 0 ? scale_x : scale_y;
      for (uint32_t k = 0; k < kVectorCount; ++k) block->Constants[k][c] = Load<float>(vectors[k] + 4 * c) * scale;
    }
    const float c0 = Load<float>(kImageZero), c1 = Load<float>(kImageOne);
    // The two selectors work in opposite senses: both zero gives c1 and c0, both nonzero gives c0
    // and c1.
    block->Constants[7][0] = first_selector != 0 ? c0 : c1;
    block->Constants[7][1] = second_selector != 0 ? c1 : c0;
  } else if (mode == 1) {
    // Copies the entire block, so Enabled too ends up with the default block's value.
    std::memmove(GuestToHost(kScreenFilterParameters), GuestToHost(kDefaultScreenFilterParameters),
                 sizeof(ScreenFilterParameters));
  }
}

void DrawScreenFilterPass(uint32_t block) {
  auto g = GraphicsGlobals();
  const uint32_t device = g->Device;
  gi::BeginScreenQuadStates(device);
  console::SetTexture(device, 0, gi::TargetTextureOf(g->ComposedFrameTarget));
  const std::array<gi::QuadCorner, 4> quad = gi::FixedScreenQuad();
  BindDeclarationAndProgram(device, 1, kFilterProgram);
  // Eight registers: the seven vectors, then the row with the two selector values.
  console::SetPixelShaderConstantF(device, 0, block + offsetof(ScreenFilterParameters, Constants), 8);
  gi::DrawQuadFan(device, quad);
  gi::EndScreenQuadStates(device);
}

}  // namespace game
