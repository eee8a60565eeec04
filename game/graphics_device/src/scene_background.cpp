/*
 * Fills the viewport with one colour through a four-vertex fan, then lets the caller put the
 * touched states back. DrawSceneBackground changes six render states and SetSceneRenderStateA
 * returns those same six to their captured defaults, so the second belongs after the first. Both
 * do nothing to the device when the graphics globals hold none.
 */
#include "game/graphics_device/scene_background.h"

#include "console/d3d.h"
#include "game/graphics_device/default_state.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/render_globals.h"
#include "game/math/math_data.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// Five floats of four bytes each: position x, y, z and two more components.
constexpr uint32_t kQuadVertexBytes = 20;

// The default value of render state `state`, as the start-up captured it.
uint32_t DefaultOf(uint32_t state) { return GetSavedRenderState(4 * state); }

}  // namespace

void DrawSceneBackground(uint32_t colour, float value) {
  // The values are stored before the device check, so they are updated even when nothing can be
  // drawn.
  for (uint32_t i = 0; i < kSceneBackgroundValueCount; ++i) Store<float>(kSceneBackgroundValues + 4 * i, value);
  const uint32_t device = GraphicsGlobals()->Device;
  if (device == 0) return;
  SetDeviceRenderState(device, kDepthTestState, 1);
  SetDeviceRenderState(device, kDepthFunctionState, DefaultOf(kDepthFunctionState));
  // The quad is tested against the depth already there but writes none, so it leaves the depth
  // buffer unchanged.
  SetDeviceRenderState(device, kDepthWriteState, 0);
  SetDeviceRenderState(device, kCullModeState, kCullNone);
  SetDeviceRenderState(device, kAlphaBlendState, 0);
  SetDeviceRenderState(device, kAlphaTestState, 0);
  BindDeclarationAndProgram(device, kSceneBackgroundDeclaration, kSceneBackgroundProgram);
  const float unit = Load<float>(kImageOne), far = Load<float>(kImageZero);
  // Takes one byte of the colour, with alpha in the top byte, to the range 0 to 1. For 0x80FF0000,
  // red is 255 / 255 = 1 and alpha is 128 / 255, about 0.502.
  const auto channel = [&](uint32_t shift) { return float((colour >> shift) & 0xFF) / 255.0f; };
  SetPixelConstant(device, 0, channel(16), channel(8), channel(0), channel(24));
  // The viewport's four corners in clip space, at the far end of the depth
  // range (the clears leave the depth there).
  GuestStackFrame frame;
  const uint32_t quad = frame.Allocate(4 * kQuadVertexBytes);
  // The corners run around the edge, as a triangle fan needs; a zigzag order would make the two
  // triangles overlap and leave part of the viewport bare.
  const float corners[4][2] = {{-unit, -unit}, {-unit, unit}, {unit, unit}, {unit, -unit}};
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t at = quad + kQuadVertexBytes * i;
    const float words[5] = {corners[i][0], corners[i][1], far, far, far};
    for (uint32_t w = 0; w < 5; ++w) Store<float>(at + 4 * w, words[w]);
  }
  console::DrawVertices(device, console::kPrimitiveTriangleFan, 4, quad, kQuadVertexBytes);
}

void SetSceneRenderStateA() {
  const uint32_t device = GraphicsGlobals()->Device;
  if (device == 0) return;
  // This list has to match the states DrawSceneBackground sets; a state added there but not here
  // would stay changed after the background.
  for (uint32_t state : {kDepthTestState, kDepthFunctionState, kDepthWriteState, kCullModeState, kAlphaBlendState,
                         kAlphaTestState}) {
    SetDeviceRenderState(device, state, DefaultOf(state));
  }
}

}  // namespace game
