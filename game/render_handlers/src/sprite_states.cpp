#include "game/render_handlers/sprite_states.h"

#include "console/d3d.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/render_globals.h"
#include "game/math/math_data.h"
#include "game/render_handlers/screen_primitives.h"
#include "game/support/stand_in.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

void BeginSpriteGroupState(uint32_t declaration, uint32_t program, uint32_t p0, uint32_t p1, uint32_t p2,
                           uint32_t p3, uint32_t p4) {
  BindDeclarationAndProgram(GraphicsGlobals()->Device, declaration, program);
  SetSpriteGroupStates(p0, p1, p2, p3, p4);
  const ScreenSize size = CurrentScreenSize();
  const float unit = Load<float>(kImageOne), span_x = Load<float>(kClipSpanX);
  const float x_offset = unit / float(size.width), y_offset = Load<float>(kTexelSpanY) / float(size.height);
  auto scale = GuestRef<SpriteTexelScale>(SpriteTexelScaleAddress());
  scale->xOffset = x_offset;
  scale->yOffset = y_offset;
  scale->xScale = span_x * x_offset;
  scale->yScale = span_x * y_offset;
}

enum : uint32_t {
  kAlphaBlendEnable = 15,
  kSourceBlend = 18,
  kDestinationBlend = 19,
  kBlendOperation = 20,
  kAlphaTestEnable = 24,
  kAlphaReference = 25,
  kAlphaFunction = 26,
  kAddressU = 0,
  kAddressV = 1,
  kMagnificationFilter = 4,
  kMinificationFilter = 5,
};

}  // namespace

uint32_t SpriteTexelScaleAddress() {
  static const uint32_t address = rex::memory::AllocateGuestData(sizeof(SpriteTexelScale));
  return address;
}

void SetSpriteGroupStates(uint32_t wrap_u, uint32_t wrap_v, uint32_t, uint32_t, uint32_t) {
  const uint32_t device = GraphicsGlobals()->Device;
  SetDeviceSamplerState(device, 0, kAddressU, wrap_u == 0 ? kAddressClamp : kAddressWrap);
  SetDeviceSamplerState(device, 0, kAddressV, wrap_v == 0 ? kAddressClamp : kAddressWrap);
  static StandInOnce once;
  once.Log("sprite states", "SetSpriteGroupStates: group filter, blend and alpha-test modes not applied");
}

void BeginSpriteGroupStateA(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4) {
  BeginSpriteGroupState(1, 2, p0, p1, p2, p3, p4);
}
void BeginSpriteGroupStateB(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4) {
  BeginSpriteGroupState(56, 1, p0, p1, p2, p3, p4);
}
void BeginSpriteGroupStateC(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4) {
  BeginSpriteGroupState(1, 6, p0, p1, p2, p3, p4);
}

void EndSpriteGroupStateB() { RestoreSpriteRenderStates(); }

void EndSpriteGroupStateA() {
  RestoreSpriteRenderStates();
  const uint32_t device = GraphicsGlobals()->Device;
  for (uint32_t sampler = 0; sampler < 3; ++sampler) console::SetTexture(device, sampler, 0);
}

void RestoreSpriteRenderStates() {
  const uint32_t device = GraphicsGlobals()->Device;
  SetDeviceRenderState(device, kAlphaTestEnable, 1);
  SetDeviceRenderState(device, kAlphaReference, 0);
  SetDeviceRenderState(device, kAlphaFunction, 4);  // greater
  SetDeviceRenderState(device, kAlphaBlendEnable, 1);
  SetDeviceRenderState(device, kSourceBlend, 6);       // source alpha
  SetDeviceRenderState(device, kDestinationBlend, 7);  // inverse source alpha
  SetDeviceRenderState(device, kBlendOperation, 0);    // add
  SetDeviceSamplerState(device, 0, kAddressU, 2);  // clamp
  SetDeviceSamplerState(device, 0, kAddressV, 2);
  SetDeviceSamplerState(device, 0, kMagnificationFilter, 1);  // linear
  SetDeviceSamplerState(device, 0, kMinificationFilter, 1);
}

}  // namespace game
