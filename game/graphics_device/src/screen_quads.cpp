// Screen quads: the triangle fans over a whole target that the frame steps,
// the screen filter and packet 64 draw.
#include <array>

#include "console/d3d.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/frame_present.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/sprite_groups.h"
#include "game/math/math_data.h"
#include "graphics_internal.h"

namespace game {

namespace gi = graphics_internal;

namespace {

constexpr uint32_t kScreenQuadDeclaration = 1;
constexpr uint32_t kScreenQuadProgram = 85;
constexpr uint32_t kCopyQuadProgram = 86;

}  // namespace

namespace graphics_internal {

// Draws four corners as one fan on the states, texture and program already bound. The vertices go
// to a single shared scratch area that each call overwrites, so its contents must not be relied on
// after the next quad.
void DrawQuadFan(uint32_t device, const std::array<QuadCorner, 4>& corners) {
  const float z = Load<float>(kImageZero);
  for (uint32_t i = 0; i < 4; ++i) {
    const QuadCorner& c = corners[i];
    WriteSpriteVertexPT(kScratchQuad + uint32_t(sizeof(SpriteVertexPT)) * i, c.x, c.y, z, c.u, c.v);
  }
  console::DrawVertices(device, console::kPrimitiveTriangleFan, 4, kScratchQuad, sizeof(SpriteVertexPT));
}

// Goes around the edge from bottom left through top left and top right to bottom right, the order
// DrawQuadFan needs. The v coordinate is c0 at the top and c1 at the bottom.
std::array<QuadCorner, 4> FixedScreenQuad() {
  const float c0 = Load<float>(kImageZero), c1 = Load<float>(kImageOne);
  const float left = Load<float>(kScreenQuadLeft), right = Load<float>(kScreenQuadRight);
  const float top = Load<float>(kScreenQuadTop), bottom = Load<float>(kScreenQuadBottom);
  return {{{left, bottom, c0, c1}, {left, top, c0, c0}, {right, top, c1, c0}, {right, bottom, c1, c1}}};
}

// Turns off depth test, blending and alpha test, so the quad replaces the pixels it covers, and
// changes the filters of sampler 0, where the callers here put their source texture. Each call
// needs a matching EndScreenQuadStates.
void BeginScreenQuadStates(uint32_t device) {
  SetDeviceRenderState(device, kDepthTestState, 0);
  SetDeviceRenderState(device, kAlphaBlendState, 0);
  SetDeviceRenderState(device, kAlphaTestState, 0);
  SetDeviceSamplerState(device, 0, kMagFilterState, 0);
  SetDeviceSamplerState(device, 0, kMinFilterState, 0);
}

// Sets all five states to 1 rather than to what they were before, so a quad drawn while one of
// them was off leaves it on.
void EndScreenQuadStates(uint32_t device) {
  SetDeviceSamplerState(device, 0, kMagFilterState, 1);
  SetDeviceSamplerState(device, 0, kMinFilterState, 1);
  SetDeviceRenderState(device, kAlphaTestState, 1);
  SetDeviceRenderState(device, kAlphaBlendState, 1);
  SetDeviceRenderState(device, kDepthTestState, 1);
}

}  // namespace graphics_internal

// DisplayTarget is both the target bound for drawing and the source of the texture on sampler 0.
// The target is bound first, then states, texture and program, and the states are put back after
// the draw.
void ExecFullscreenQuadCommand() {
  auto g = GraphicsGlobals();
  const uint32_t device = g->Device, display = g->DisplayTarget;
  gi::BindTarget(display, device, 0);
  gi::BeginScreenQuadStates(device);
  console::SetTexture(device, 0, gi::TargetTextureOf(display));
  const std::array<gi::QuadCorner, 4> quad = gi::FixedScreenQuad();
  BindDeclarationAndProgram(device, kScreenQuadDeclaration, kScreenQuadProgram);
  gi::DrawQuadFan(device, quad);
  gi::EndScreenQuadStates(device);
}

// Draws a quad over the whole target, optionally mirrored left to right. It binds no texture and
// leaves the sampler filters alone, so the caller must have set up whatever the program samples.
// Width and height must not be 0, since both are divisors.
void DrawCopyQuad(uint32_t device, uint32_t width, uint32_t height, uint32_t, uint32_t, uint32_t mirror) {
  const float c0 = Load<float>(kImageZero), c1 = Load<float>(kImageOne), cm = Load<float>(kClipMinusOne);
  const float shift = Load<float>(kCopyQuadPixelShift);
  // Shifts the quad left and up by a fraction of a pixel. Clip space is 2 units wide, so a pixel
  // spans 2 / width; a shift of 1 at width 1280 gives a = 0.00078125, which is half a pixel.
  const float a = shift * (c1 / float(width)), b = shift * (c1 / float(height));
  // Only the low byte counts, so 0x100 does not mirror. Mirroring swaps the u coordinates and
  // leaves the corners in place, which keeps the winding of the fan.
  const bool mirrored = (mirror & 0xFF) != 0;
  const float u_left = mirrored ? c1 : c0, u_right = mirrored ? c0 : c1;
  const std::array<gi::QuadCorner, 4> quad = {{{cm - a, b - c1, u_left, c1},
                                               {cm - a, b + c1, u_left, c0},
                                               {c1 - a, b + c1, u_right, c0},
                                               {c1 - a, b - c1, u_right, c1}}};
  // The shaders and states go to the manager's device, the rest to `device`.
  const uint32_t own_device = gi::CurrentDevice();
  console::SetVertexDeclaration(device, VertexDeclarationAt(kScreenQuadDeclaration));
  console::SetPixelShader(own_device, PixelShaderAt(kCopyQuadProgram));
  console::SetVertexShader(own_device, VertexShaderAt(kCopyQuadProgram));
  // Two constant vectors, loaded at registers 0 and 1 of the pixel shader.
  console::SetPixelShaderConstantF(device, 0, kCopyQuadConstants, 2);
  gi::SetDeviceRenderState(own_device, gi::kAlphaTestState, 0);
  gi::SetDeviceRenderState(own_device, gi::kAlphaBlendState, 0);
  gi::SetDeviceRenderState(own_device, gi::kDepthTestState, 0);
  gi::DrawQuadFan(device, quad);
  // Leaves the three states on whatever their earlier values, in the reverse of the order they
  // were turned off.
  gi::SetDeviceRenderState(own_device, gi::kDepthTestState, 1);
  gi::SetDeviceRenderState(own_device, gi::kAlphaBlendState, 1);
  gi::SetDeviceRenderState(own_device, gi::kAlphaTestState, 1);
}

}  // namespace game
