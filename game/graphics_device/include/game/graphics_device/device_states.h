// Render and sampler states of the device, set through the device's handler
// tables (so that every state goes through the routine the table names), and
// the state slots and values the render side sets by number.
// Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/d3d.h"
#include "rex/graphics/device_states.h"
#include "game/support/guest.h"

namespace game {

// Render state `state` and sampler state `state` of `sampler`.
inline void SetDeviceRenderState(uint32_t device, uint32_t state, uint32_t value) {
  CallGuest(Load<uint32_t>(device + offsetof(console::GraphicsDevice, RenderStateHandlers) + 4 * state), device,
            value);
}
inline void SetDeviceSamplerState(uint32_t device, uint32_t sampler, uint32_t state, uint32_t value) {
  CallGuest(Load<uint32_t>(device + offsetof(console::GraphicsDevice, SamplerStateHandlers) + 4 * state), device,
            sampler, value);
}

// The render-state and sampler-state slots and value codes the render side
// sets by number: the device's vocabulary (rex/graphics/device_states.h).
using namespace rex::graphics::device_state_names;

// Writes float4 register `reg` of the pixel-shader constants into the
// device's constant copy and marks it changed, as SetPixelShaderConstantF
// does; the next draw uploads it.
void SetPixelConstant(uint32_t device, uint32_t reg, float x, float y, float z, float w);
// The same for the vertex-shader constants.
void SetVertexConstant(uint32_t device, uint32_t reg, float x, float y, float z, float w);

}  // namespace game
