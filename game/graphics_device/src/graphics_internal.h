// Shared parts of the graphics manager's sources.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/d3d.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/sprite_groups.h"
#include "game/graphics_device/target_records.h"
#include "game/support/data_area.h"

namespace game::graphics_internal {

// Our data block: the default and saved state tables (default_state.h),
// ReducedTargetC (render_globals.h) and scratch records of the device calls,
// each used by one call at a time on the render thread.
// The scene surface the 3D views draw into, in pixels.
inline constexpr uint32_t kSceneWidth = 1440, kSceneHeight = 800;
inline constexpr uint32_t kSurfaceParameters = kGraphicsDeviceDataBlock + 0x0E00;
// Where device creation leaves the device.
inline constexpr uint32_t kCreatedDevice = kGraphicsDeviceDataBlock + 0x0E10;
// A matrix of four float4 rows for SetVertexShaderConstantF.
inline constexpr uint32_t kScratchMatrix = kGraphicsDeviceDataBlock + 0x0E40;
// Four SpriteVertexPT of a screen quad.
inline constexpr uint32_t kScratchQuad = kGraphicsDeviceDataBlock + 0x0E80;
// A GuestViewport.
inline constexpr uint32_t kScratchViewport = kGraphicsDeviceDataBlock + 0x0ED0;
// A lock result and a level's layout description (16 words) of the read-back.
inline constexpr uint32_t kScratchLock = kGraphicsDeviceDataBlock + 0x0EF0;
inline constexpr uint32_t kScratchTileLayout = kGraphicsDeviceDataBlock + 0x0F00;
static_assert(kReducedTargetCAddress >= kCreatedDevice + 4 && kReducedTargetCAddress + 4 <= kScratchMatrix);

inline uint32_t CurrentDevice() { return GraphicsGlobals()->Device; }

// CreateSurface on the device with the parameters {tile base, 0, 0}.
uint32_t CreateSurfaceAtTile(uint32_t device, uint32_t width, uint32_t height, uint32_t format,
                             uint32_t multisample, uint32_t tile_base);
// ReleaseResource of the word's resource when it is set; clears the word.
void ReleaseResourceWord(be<uint32_t>& word);

// The device's state setters and state slots (device_states.h).
using game::SetDeviceRenderState;
using game::SetDeviceSamplerState;
using game::kAlphaBlendState;
using game::kAlphaTestState;
using game::kColourWriteMaskState;
using game::kCullCounterClockwise;
using game::kCullModeState;
using game::kCullNone;
using game::kDepthFunctionState;
using game::kDepthTestState;
using game::kMagFilterState;
using game::kMinFilterState;
using game::kStencilDepthFailState;
using game::kStencilEnableState;
using game::kStencilFunctionState;
using game::kStencilPassState;

// BeginVertices and EndVertices through the function table, so that host
// replacements see every draw. A reservation of 0 (refused) gets no
// vertices.
inline uint32_t ReserveVertices(uint32_t device, uint32_t primitive, uint32_t count, uint32_t stride) {
  return CallGuest<uint32_t>(console::BeginVerticesAddress(), device, primitive, count, stride);
}
inline void SubmitVertices(uint32_t device) { CallGuest(console::EndVerticesAddress(), device); }

// The virtual operations of the target records.
inline void BindTarget(uint32_t record, uint32_t device, uint32_t slot) {
  CallGuest(VirtualRoutine(record, kTargetBindSlot), record, device, slot);
}
inline void ResolveTarget(uint32_t record) { CallGuest(VirtualRoutine(record, kTargetResolveSlot), record); }
inline uint32_t TargetTextureOf(uint32_t record) {
  return CallGuest<uint32_t>(VirtualRoutine(record, kTargetTextureSlot), record);
}

// Writes a SpriteVertexPT at `at` (or the same first fields of a
// SpriteVertexPTC).
inline void WriteSpriteVertexPT(uint32_t at, float x, float y, float z, float u, float v) {
  auto vertex = GuestRef<SpriteVertexPT>(at);
  vertex->x = x;
  vertex->y = y;
  vertex->z = z;
  vertex->u = u;
  vertex->v = v;
}

// The environment map builder in `cell`; 0 (logged for `routine`) when the
// cell is 0 or holds none.
uint32_t EnvMapBuilderIn(const char* routine, uint32_t cell);
// Whether `face` is a tetrahedron face (0 to 3); logged for `routine` when
// it is not.
bool IsEnvMapFace(const char* routine, uint32_t face);

// One corner of a screen quad: clip x and y, texture u and v.
struct QuadCorner {
  float x, y, u, v;
};
// Writes the four corners at kScratchQuad as SpriteVertexPT with z = c0 and
// draws them as a triangle fan.
void DrawQuadFan(uint32_t device, const std::array<QuadCorner, 4>& corners);
// The full-screen quad of the fixed corners kL, kR, kT, kB, the whole
// texture over it.
std::array<QuadCorner, 4> FixedScreenQuad();
// The quad draws' states: depth test, alpha blend and alpha test off, then
// sampler 0 point-filtered; afterwards sampler 0 linear, then alpha test,
// alpha blend and depth test on.
void BeginScreenQuadStates(uint32_t device);
void EndScreenQuadStates(uint32_t device);

}  // namespace game::graphics_internal
