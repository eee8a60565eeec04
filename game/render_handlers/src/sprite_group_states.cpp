/*
 * Binds what a sprite group draws with and puts fixed states back when the group ends. The begin
 * functions differ only in the declaration and shader indices they pass on; each also writes four
 * floats derived from the target's extent. State changes go through handler addresses read from
 * the device object itself. WriteRenderHandlersImageData stores two of the constants that the
 * scale is computed from, so it has to run before the first group begins.
 */
#include "game/render_handlers/sprite_group_states.h"

#include <cstddef>

#include "console/d3d.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/render_globals.h"
#include "game/math/math_data.h"
#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

uint32_t Device() { return GraphicsGlobals()->Device; }

// State n through the device's handler tables (ids 4n).
void SetState(uint32_t state, uint32_t value) {
  const uint32_t device = Device();
  // The table holds four-byte guest addresses, so state 24 is found 96 bytes into it.
  CallGuest(Load<uint32_t>(device + uint32_t(offsetof(console::GraphicsDevice, RenderStateHandlers)) + 4 * state),
            device, value);
}
void SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) {
  const uint32_t device = Device();
  CallGuest(Load<uint32_t>(device + uint32_t(offsetof(console::GraphicsDevice, SamplerStateHandlers)) + 4 * state),
            device, sampler, value);
}

// One index picks both shaders, so the pixel and vertex arrays must stay parallel. Entries are
// four-byte addresses: declaration 56 lies at byte 224.
void BindDeclarationAndShaders(uint32_t declaration, uint32_t pair) {
  const uint32_t device = Device();
  auto globals = GraphicsGlobals();
  const uint32_t declarations = GuestRef<VertexDeclarationSet>(globals->VertexDeclarations)->Declarations;
  auto shaders = GuestRef<ShaderProgramSet>(globals->ShaderPrograms);
  console::SetVertexDeclaration(device, Load<uint32_t>(declarations + 4 * declaration));
  console::SetPixelShader(device, Load<uint32_t>(shaders->PixelShaders + 4 * pair));
  console::SetVertexShader(device, Load<uint32_t>(shaders->VertexShaders + 4 * pair));
}

void WriteSpriteTexelScale() {
  auto extent = GuestRef<TargetExtent>(GraphicsGlobals()->TargetExtent);
  const float w = float(int32_t(extent->width));
  const float h = float(int32_t(extent->height));
  // For a 1280 x 720 target and constants 1, -1 and 2 the four floats are 0.00078125, about
  // -0.00139, 0.0015625 and about -0.00278.
  const float x = Load<float>(kImageOne) / w;
  const float y = Load<float>(kTexelSpanY) / h;
  const float span = Load<float>(kClipSpanX);
  Store<float>(kSpriteTexelScale, x);
  Store<float>(kSpriteTexelScale + 4, y);
  Store<float>(kSpriteTexelScale + 8, span * x);
  Store<float>(kSpriteTexelScale + 12, span * y);
}

void BeginGroup(uint32_t declaration, uint32_t pair) {
  BindDeclarationAndShaders(declaration, pair);
  static StandInOnce once;
  once.Log("sprite groups", "BeginSpriteGroupState: the group's sampler and blend states are not set");
  WriteSpriteTexelScale();
}

// Two separate numberings share this enum: the alpha and blend entries index the render state
// handlers, the address and filter entries the sampler state handlers. Passing one to the other
// setter calls an unrelated handler.
enum : uint32_t {
  kAlphaTestEnable = 24,
  kAlphaReference = 25,
  kAlphaFunction = 26,
  kAlphaBlendEnable = 15,
  kSourceBlend = 18,
  kDestinationBlend = 19,
  kBlendOperation = 20,
  kAddressU = 0,
  kAddressV = 1,
  kMagnificationFilter = 4,
  kMinificationFilter = 5,
};

}  // namespace

void BeginSpriteGroupStateA(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { BeginGroup(1, 2); }
void BeginSpriteGroupStateB(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { BeginGroup(56, 1); }
void BeginSpriteGroupStateC(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { BeginGroup(1, 6); }

void EndSpriteGroupStateB() { RestoreSpriteRenderStates(); }

// Unlike the B variant, this also unbinds the textures of samplers 0 to 2.
void EndSpriteGroupStateA() {
  RestoreSpriteRenderStates();
  for (uint32_t sampler = 0; sampler < 3; ++sampler) console::SetTexture(Device(), sampler, 0);
}

// Writes fixed values and not the ones in force before the group, so groups cannot be nested. Of
// the samplers only number 0 is touched.
void RestoreSpriteRenderStates() {
  SetState(kAlphaTestEnable, 1);
  SetState(kAlphaReference, 0);
  SetState(kAlphaFunction, 4);  // greater
  SetState(kAlphaBlendEnable, 1);
  SetState(kSourceBlend, 6);       // source alpha
  SetState(kDestinationBlend, 7);  // inverse source alpha
  SetState(kBlendOperation, 0);    // add
  SetSamplerState(0, kAddressU, 2);  // clamp
  SetSamplerState(0, kAddressV, 2);
  SetSamplerState(0, kMagnificationFilter, 1);  // linear
  SetSamplerState(0, kMinificationFilter, 1);
}

void WriteRenderHandlersImageData() {
  // The negative value gives the y offset and y scale the opposite sign to x.
  Store<float>(kTexelSpanY, -1.0f);
  Store<float>(kClipSpanX, 2.0f);
}

}  // namespace game
