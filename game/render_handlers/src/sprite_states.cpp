#include "game/render_handlers/sprite_states.h"

#include <atomic>
#include <cmath>
#include <cstddef>

#include "console/d3d.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/sprite_groups.h"
#include "game/math/math_data.h"
#include "game/support/stand_in.h"
#include "rex/memory/guest_heap.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

void BeginSpriteGroupState(uint32_t declaration, uint32_t program) {
  const uint32_t device = GraphicsGlobals()->Device;
  BindDeclarationAndProgram(device, declaration, program);
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true)) {
    LogStandInCall("sprite states", "BeginSpriteGroupState: no group sampler, blend or alpha-test states set");
  }
  int32_t width = 0, height = 0;
  if (const uint32_t extent = GraphicsGlobals()->TargetExtent; extent != 0) {
    width = int32_t(uint32_t(GuestRef<TargetExtent>(extent)->width));
    height = int32_t(uint32_t(GuestRef<TargetExtent>(extent)->height));
  }
  const float unit = Load<float>(kImageOne), span_x = Load<float>(kClipSpanX);
  const float x_offset = unit / float(width), y_offset = Load<float>(kTexelSpanY) / float(height);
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

void BeginSpriteGroupStateA(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { BeginSpriteGroupState(1, 2); }
void BeginSpriteGroupStateB(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { BeginSpriteGroupState(56, 1); }
void BeginSpriteGroupStateC(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { BeginSpriteGroupState(1, 6); }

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

void DrawSpriteGroup1(uint32_t points, uint32_t count, uint32_t colour) {
  const uint32_t device = GraphicsGlobals()->Device;
  SetColourConstant(device, colour, Load<float>(kColourByteScale));
  BindDeclarationAndProgram(device, 0, 0);
  const uint32_t space = CallGuest<uint32_t>(console::BeginVerticesAddress(), device, console::kPrimitiveLineStrip,
                                             count, uint32_t(sizeof(SpriteVertexP)));
  if (space != 0) {
    const float unit = Load<float>(kImageOne), to_clip_x = Load<float>(kPixelToClipX),
                to_clip_y = Load<float>(kPixelToClipY), depth_scale = Load<float>(kDepthUnitScale);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t point = points + 6 * i;
      const float x = float(Load<int16_t>(point)), y = float(Load<int16_t>(point + 2)),
                  z = float(Load<int16_t>(point + 4));
      auto v = GuestRef<SpriteVertexP>(space + uint32_t(sizeof(SpriteVertexP)) * i);
      v->x = std::fmaf(x, to_clip_x, -unit);
      v->y = -std::fmaf(y, to_clip_y, -unit);
      v->z = z * depth_scale;
      v->w = unit;
    }
  }
  CallGuest(console::EndVerticesAddress(), device);
}

}  // namespace game
