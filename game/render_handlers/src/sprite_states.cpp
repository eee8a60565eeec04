/*
 * Sets the device up for drawing a sprite group and returns it to fixed defaults afterwards. A
 * begin variant chooses a vertex declaration and a program, and the shared helper then applies the
 * caller's sampler, blend and alpha choices and writes the texel scale into a guest block. Nothing
 * is saved at the start, so ending an inner group would not bring back an outer group's states.
 */
#include "game/render_handlers/sprite_states.h"

#include "console/d3d.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/render_globals.h"
#include "game/math/math_data.h"
#include "game/render_handlers/screen_primitives.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// The five parameters go to SetSpriteGroupStates in order: wrap u, wrap v, filter, blend mode,
// alpha mode.
void BeginSpriteGroupState(uint32_t declaration, uint32_t program, uint32_t p0, uint32_t p1, uint32_t p2,
                           uint32_t p3, uint32_t p4) {
  BindDeclarationAndProgram(GraphicsGlobals()->Device, declaration, program);
  SetSpriteGroupStates(p0, p1, p2, p3, p4);
  const ScreenSize size = CurrentScreenSize();
  const float unit = Load<float>(kImageOne), span_x = Load<float>(kClipSpanX);
  // A 640 x 480 screen with constants 1, -1 and 2 gives offsets 0.0015625 and about -0.00208, and
  // scales of twice that. The constants are read from guest memory and must have been written by
  // then.
  const float x_offset = unit / float(size.width), y_offset = Load<float>(kTexelSpanY) / float(size.height);
  auto scale = GuestRef<SpriteTexelScale>(SpriteTexelScaleAddress());
  scale->xOffset = x_offset;
  scale->yOffset = y_offset;
  scale->xScale = span_x * x_offset;
  scale->yScale = span_x * y_offset;
}


}  // namespace

uint32_t SpriteTexelScaleAddress() {
  // Allocated on the first call and kept, so every caller gets the same address and it may be
  // cached.
  static const uint32_t address = rex::memory::AllocateGuestData(sizeof(SpriteTexelScale));
  return address;
}

// Affects sampler 0 only. A mode outside its range leaves the device as it was, so the outcome
// then depends on whatever was set earlier.
void SetSpriteGroupStates(uint32_t wrap_u, uint32_t wrap_v, uint32_t filter, uint32_t blend_mode,
                          uint32_t alpha_mode) {
  const uint32_t device = GraphicsGlobals()->Device;
  SetDeviceSamplerState(device, 0, kAddressUState, wrap_u == 0 ? kAddressClamp : kAddressWrap);
  SetDeviceSamplerState(device, 0, kAddressVState, wrap_v == 0 ? kAddressClamp : kAddressWrap);
  // Any non-zero filter selects 1, the linear filter, for both directions.
  SetDeviceSamplerState(device, 0, kMagFilterState, filter != 0 ? 1 : 0);
  SetDeviceSamplerState(device, 0, kMinFilterState, filter != 0 ? 1 : 0);
  // Blend modes: {source factor, destination factor, operation}; 4 turns
  // blending off and leaves the factors, 5 and above touch nothing.
  struct Blend {
    uint32_t source, destination, operation;
  };
  // Rows 0 and 1 differ only in the operation. Row 2 is the blending that
  // RestoreSpriteRenderStates sets: source alpha, inverse source alpha, add.
  constexpr Blend kBlends[4] = {{6, 1, 0}, {6, 1, 1}, {6, 7, 0}, {0, 6, 0}};
  // The test also keeps the table index in range.
  if (blend_mode < 4) {
    const Blend& b = kBlends[blend_mode];
    SetDeviceRenderState(device, kAlphaBlendState, 1);
    SetDeviceRenderState(device, kSourceBlendState, b.source);
    SetDeviceRenderState(device, kDestinationBlendState, b.destination);
    SetDeviceRenderState(device, kBlendOperationState, b.operation);
  } else if (blend_mode == 4) {
    SetDeviceRenderState(device, kAlphaBlendState, 0);
  }
  // Alpha modes: 0 off, 1 alpha above 0, 2 alpha 255 only; 3 and above
  // touch nothing.
  if (alpha_mode == 0) {
    // Reference and function keep their old values, which have no effect while the test is off.
    SetDeviceRenderState(device, kAlphaTestState, 0);
  } else if (alpha_mode <= 2) {
    SetDeviceRenderState(device, kAlphaTestState, 1);
    // Mode 1 compares greater than 0, so alpha 1 passes and 0 fails. Mode 2 compares greater or
    // equal to 255, so 254 fails.
    SetDeviceRenderState(device, kAlphaReferenceState, alpha_mode == 1 ? 0 : 255);
    SetDeviceRenderState(device, kAlphaFunctionState, alpha_mode == 1 ? 4 : 6);  // greater, greater or equal
  }
}

void BeginSpriteGroupStateA(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4) {
  BeginSpriteGroupState(1, 2, p0, p1, p2, p3, p4);
}
void BeginSpriteGroupStateB(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4) {
  BeginSpriteGroupState(56, 1, p0, p1, p2, p3, p4);
}
void BeginSpriteGroupStateC(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4) {
  // Same declaration as the A variant, with another program.
  BeginSpriteGroupState(1, 6, p0, p1, p2, p3, p4);
}

void EndSpriteGroupStateB() { RestoreSpriteRenderStates(); }

// Samplers 0 to 2 are unbound here as well, so their textures are no longer held by the device
// when they are released or rewritten.
void EndSpriteGroupStateA() {
  RestoreSpriteRenderStates();
  const uint32_t device = GraphicsGlobals()->Device;
  for (uint32_t sampler = 0; sampler < 3; ++sampler) console::SetTexture(device, sampler, 0);
}

// The alpha test stays on with reference 0, so fully transparent pixels are dropped even after a
// group that turned the test off.
void RestoreSpriteRenderStates() {
  const uint32_t device = GraphicsGlobals()->Device;
  SetDeviceRenderState(device, kAlphaTestState, 1);
  SetDeviceRenderState(device, kAlphaReferenceState, 0);
  SetDeviceRenderState(device, kAlphaFunctionState, 4);  // greater
  SetDeviceRenderState(device, kAlphaBlendState, 1);
  SetDeviceRenderState(device, kSourceBlendState, 6);       // source alpha
  SetDeviceRenderState(device, kDestinationBlendState, 7);  // inverse source alpha
  SetDeviceRenderState(device, kBlendOperationState, 0);    // add
  SetDeviceSamplerState(device, 0, kAddressUState, 2);  // clamp
  SetDeviceSamplerState(device, 0, kAddressVState, 2);
  SetDeviceSamplerState(device, 0, kMagFilterState, 1);  // linear
  SetDeviceSamplerState(device, 0, kMinFilterState, 1);
}

}  // namespace game
