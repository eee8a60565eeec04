// Render and sampler states of the device, set through the device's handler
// tables (so that every state goes through the routine the table names), and
// the state slots and values the render side sets by number.
// Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/d3d.h"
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

// Render-state slots.
inline constexpr uint32_t kDepthTestState = 10;
inline constexpr uint32_t kDepthFunctionState = 11;
inline constexpr uint32_t kDepthWriteState = 12;
inline constexpr uint32_t kCullModeState = 14;
inline constexpr uint32_t kAlphaBlendState = 15;
inline constexpr uint32_t kAlphaTestState = 24;
inline constexpr uint32_t kStencilEnableState = 27;
inline constexpr uint32_t kStencilDepthFailState = 30;
inline constexpr uint32_t kStencilPassState = 31;
inline constexpr uint32_t kStencilFunctionState = 32;
inline constexpr uint32_t kClipPlaneEnableState = 43;
inline constexpr uint32_t kSlopeScaledDepthBiasState = 51;  // a float, as its bit pattern
inline constexpr uint32_t kColourWriteMaskState = 53;
// Sampler-state slots.
inline constexpr uint32_t kAddressUState = 0;
inline constexpr uint32_t kAddressVState = 1;
inline constexpr uint32_t kMagFilterState = 4;
inline constexpr uint32_t kMinFilterState = 5;
// Cull-mode values: none, counter-clockwise faces.
inline constexpr uint32_t kCullNone = 0;
inline constexpr uint32_t kCullCounterClockwise = 6;
// Address-mode values.
inline constexpr uint32_t kAddressWrap = 0;
inline constexpr uint32_t kAddressClamp = 2;

// Writes float4 register `reg` of the pixel-shader constants into the
// device's constant copy and marks it changed, as SetPixelShaderConstantF
// does; the next draw uploads it.
void SetPixelConstant(uint32_t device, uint32_t reg, float x, float y, float z, float w);
// The same for the vertex-shader constants.
void SetVertexConstant(uint32_t device, uint32_t reg, float x, float y, float z, float w);

}  // namespace game
