// Shared steps of the screen passes: the device, shader pairs, target
// operations, quad draws and the one-time log of a pass that lacks a member.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "console/d3d.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/target_records.h"
#include "game/render_queue/screen_pass_data.h"
#include "game/support/once_flag.h"

namespace game::screen_passes {

inline constexpr uint32_t kTriangleFan = 5;
inline constexpr uint32_t kTriangleStrip = 6;
inline constexpr uint32_t kTexturedDeclaration = 1;
inline constexpr uint32_t kColouredDeclaration = 55;

inline uint32_t Device() { return GraphicsGlobals()->Device; }
inline void RenderState(uint32_t state, uint32_t value) { SetDeviceRenderState(Device(), state, value); }
inline void SamplerState(uint32_t sampler, uint32_t state, uint32_t value) {
  SetDeviceSamplerState(Device(), sampler, state, value);
}
inline void SamplerFilter(uint32_t sampler, uint32_t filter) {
  SamplerState(sampler, kMagFilterState, filter);
  SamplerState(sampler, kMinFilterState, filter);
}
// Pixel shader n and vertex shader n of the program set.
inline void BindShaderPair(uint32_t pair) {
  console::SetPixelShader(Device(), PixelShaderAt(pair));
  console::SetVertexShader(Device(), VertexShaderAt(pair));
}
inline void BindDeclaration(uint32_t declaration) {
  console::SetVertexDeclaration(Device(), VertexDeclarationAt(declaration));
}

// The target records' operations 1 to 4.
inline void BindTargetRecord(uint32_t record) {
  CallGuest(VirtualRoutine(record, kTargetBindSlot), record, Device(), 0u);
}
inline void ReleaseTargetRecord(uint32_t record) { CallGuest(VirtualRoutine(record, kTargetReleaseSlot), record); }
inline void ResolveTargetRecord(uint32_t record) { CallGuest(VirtualRoutine(record, kTargetResolveSlot), record); }
inline uint32_t TextureOfTarget(uint32_t record) {
  return CallGuest<uint32_t>(VirtualRoutine(record, kTargetTextureSlot), record);
}

// The quad at kPassScratchQuad as a fan.
inline void DrawScratchQuad() { console::DrawVerticesUP(Device(), kTriangleFan, 4, kPassScratchQuad, 20); }
// The bound quad buffer as a strip.
inline void DrawBoundQuad() { console::DrawStreamVertices(Device(), kTriangleStrip, 0, 4); }

// Float4 constants through the scratch block (one call of the device).
void UploadVertexConstants(uint32_t start, const float* values, uint32_t registers);
void UploadPixelConstants(uint32_t start, const float* values, uint32_t registers);

// False when `word` (a member, target or buffer) is 0: the pass skips its
// draws and says so once.
bool PassHas(OnceFlag& said, std::string_view pass, std::string_view what, uint32_t word);

// Truncation toward zero to s32, NaN to the smallest value, saturating.
int32_t TruncateToInt32(float value);
// The ARGB word of four channel values (the low byte of each truncated value).
uint32_t PackFadeColour(float a, float r, float g, float b);

}  // namespace game::screen_passes
