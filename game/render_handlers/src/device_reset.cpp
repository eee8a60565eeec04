/*
 * Puts the device back to a neutral drawing state and loads the shading constants for sprites. The
 * full reset clears the shaders, textures and sampler states and then the index buffer; the shader
 * and sampler part can also be called alone. SetSpriteShading builds its rows in temporary guest
 * memory, hands the light direction on and uploads the same block to both shader stages.
 */
#include "game/render_handlers/device_reset.h"

#include <bit>

#include "console/d3d.h"
#include "game/graphics_device/default_state.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/render_globals.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/shading_constants.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"
#include "handler_internal.h"

namespace game {

namespace {

// Sampler-state handlers and the values of the reset, in call order.
struct SamplerReset {
  uint32_t state;
  uint32_t value;
};
constexpr SamplerReset kSamplerResets[] = {
    {0, 2}, {1, 2}, {2, 2},  // clamp on the three axes
    {4, 1}, {5, 1},          // linear magnification and minification
    {6, 2}, {7, 0},          // mip filter, LOD bias bits 0
    {8, 0}, {9, 2},          // maximum mip level, maximum anisotropy
};

constexpr uint32_t kSpriteSamplers = 8;
// The saved-state entry of the LOD bias: four times its handler number.
constexpr uint32_t kLodBiasEntry = 4 * console::kSamplerMipLodBias;
constexpr uint32_t kShadingRows = 7;

using handler_internal::Device;

}  // namespace

void ResetDeviceDrawState() {
  ResetShadersAndSamplers();
  console::SetIndices(Device(), 0);
}

void ResetShadersAndSamplers() {
  // The shaders are unbound directly on the device below, so the recorded pair must stop naming
  // one.
  Store<int32_t>(kCurrentShaderPair, -1);
  const uint32_t device = Device();
  console::SetPixelShader(device, 0);
  console::SetVertexShader(device, 0);
  // Samplers from this count upward keep their textures and states.
  const uint32_t count = GuestRef<DrawParamBlock>(kDrawParamBlock)->SamplerCount;
  for (uint32_t sampler = 0; sampler < count; ++sampler) {
    console::SetTexture(device, sampler, 0);
    for (const SamplerReset& r : kSamplerResets) SetDeviceSamplerState(device, sampler, r.state, r.value);
    console::SetTexture(device, sampler, 0);
  }
}

void SetSpriteShading() {
  // The current context and its shade record must be set before this call, as neither address is
  // tested.
  const uint32_t context = Load<uint32_t>(kCurrentDrawContext);
  const uint32_t shade = GuestRef<DrawContext>(context)->shade;
  auto r = GuestRef<ShadeRecord>(shade);
  const float zero = Load<float>(ZeroConstant);
  GuestStackFrame frame;
  const uint32_t block = frame.Allocate(16 * kShadingRows);
  // Rows 1, 2, 5 and 6 and the fourth component of each row are never filled later, so they reach
  // the shaders as zero.
  for (uint32_t i = 0; i < 4 * kShadingRows; ++i) Store<float>(block + 4 * i, zero);
  auto row = [&](uint32_t n, const be<float>* field) {
    for (uint32_t c = 0; c < 3; ++c) Store<float>(block + 16 * n + 4 * c, field[c]);
  };
  row(4, r->paramF);
  row(0, r->paramC);
  row(3, r->paramB);
  SetLightDirection(0, block + 16 * 4);
  SetModelLightDirection(block + 16 * 4);
  const uint32_t device = Device();
  console::SetVertexShaderConstantF(device, 0, block, kShadingRows);
  console::SetPixelShaderConstantF(device, 0, block, kShadingRows);
  // Sampler states are passed as words, so the bias travels as its float bits and is not converted
  // to an integer.
  const uint32_t bias = std::bit_cast<uint32_t>(Load<float>(kSpriteLodBias));
  // The saved entry gets the same bias as the device, so the two agree.
  SetSavedSamplerState(kLodBiasEntry, bias);
  for (uint32_t sampler = 0; sampler < kSpriteSamplers; ++sampler) {
    SetDeviceSamplerState(device, sampler, console::kSamplerMipLodBias, bias);
  }
}

}  // namespace game
