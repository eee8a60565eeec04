// Render-target records. A TargetTexture couples a texture (what shaders
// sample) with a render-memory colour surface of the same size (what the
// device renders into); a CaptureTarget captures the device's current colour
// target and resolves into two textures in turn; a TargetSurface is a bare
// render-memory surface. The two classes are reached through their class
// tables (slots below), which live in guest memory.
// Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// Also named RenderTargetRecord.
struct TargetTexture {
  be<uint32_t> classTable;
  be<uint32_t> texture;        // 0 when absent
  be<uint32_t> surface;        // render-memory colour surface, 0 when absent
  be<uint32_t> width;          // as requested
  be<uint32_t> height;
  be<int32_t> boundSlot;       // render-target slot last bound to; -1 after construction
  be<uint32_t> textureFormat;
  be<uint32_t> surfaceFormat;
};
static_assert(sizeof(TargetTexture) == 32);
static_assert(offsetof(TargetTexture, texture) == 4);
static_assert(offsetof(TargetTexture, boundSlot) == 20);

struct CaptureTarget {
  TargetTexture base;            // its texture and surface stay 0
  be<uint32_t> textures[2];
  be<uint32_t> capturedSurface;  // the device's colour target 0 as last captured (a reference)
  be<uint32_t> currentIndex;     // 0 or 1: the current entry of textures
};
static_assert(sizeof(CaptureTarget) == 48);
static_assert(offsetof(CaptureTarget, textures) == 32);
static_assert(offsetof(CaptureTarget, currentIndex) == 44);

struct TargetSurface {
  be<uint32_t> surface;
  be<uint32_t> width;
  be<uint32_t> height;
};
static_assert(sizeof(TargetSurface) == 12);

// Class-table slots of both classes.
inline constexpr uint32_t kTargetDestroySlot = 0;  // (record, flags): bit 0 frees the record
inline constexpr uint32_t kTargetBindSlot = 1;     // (record, device, slot)
inline constexpr uint32_t kTargetReleaseSlot = 2;  // (record)
inline constexpr uint32_t kTargetResolveSlot = 3;  // (record)
inline constexpr uint32_t kTargetTextureSlot = 4;  // (record) -> texture
inline constexpr uint32_t kTargetEmptySlot = 5;    // does nothing
inline constexpr uint32_t kTargetClassSlots = 6;

// Creation: 0 when there is no device or no memory. CreateTargetTexture is
// also named CreateRenderTargetRecord.
uint32_t CreateTargetTexture(uint32_t width, uint32_t height, uint32_t format, uint32_t tile_base,
                             uint8_t multisample);
uint32_t ConstructTargetTexture(uint32_t record, uint32_t width, uint32_t height, uint32_t surface_format,
                                uint32_t texture_format, uint32_t tile_base, uint8_t multisample);
void DestructTargetTexture(uint32_t record);
void DeleteTargetTexture(uint32_t record, uint32_t flags);
// The two further words are not used.
uint32_t CreateCaptureTarget(uint32_t width, uint32_t height, uint32_t unused_a, uint32_t unused_b);
uint32_t ConstructCaptureTarget(uint32_t record, uint32_t width, uint32_t height, uint32_t texture_format);
void DestructCaptureTarget(uint32_t record);
void DeleteCaptureTarget(uint32_t record, uint32_t flags);
uint32_t CreateTargetSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t tile_base,
                             uint8_t multisample);
uint32_t ConstructTargetSurface(uint32_t record, uint32_t width, uint32_t height, uint32_t format,
                                uint32_t tile_base, uint8_t multisample);
void DestroyTargetSurface(uint32_t record, uint32_t flags);

// Binding: BoundTargets[slot] and boundSlot become the record, the surface
// is set as render target `slot`, and the target extent takes the record's
// size.
void BindTargetSurface(uint32_t record, uint32_t device, uint32_t slot, uint32_t surface);
void BindTargetTexture(uint32_t record, uint32_t device, uint32_t slot);
void BindCaptureTarget(uint32_t record, uint32_t device, uint32_t slot);
// Resolve from boundSlot (0 when it is not 0-3) into the texture (the
// current texture of a CaptureTarget).
void ResolveTargetTexture(uint32_t record);
void ResolveCaptureTarget(uint32_t record);
// The word after the class identity of any object: a TargetTexture's texture.
uint32_t GetObjectWord4(uint32_t object);
uint32_t GetCaptureTexture(uint32_t record);
void EmptyTargetOperation(uint32_t record);
// Takes a new reference to the device's colour target 0 and flips currentIndex.
void RecaptureDisplaySurface(uint32_t record, uint32_t device);
// The control packet (device, 0, 64, 64), then Present.
void PresentCaptureTarget(uint32_t record, uint32_t device);
// Destroys and frees the object through its slot 0 (nothing for 0).
void ReleaseTargetObject(uint32_t object);

// Render-memory tiles (80 x 16 pixels at 4 bytes) of a surface (also named
// ComputeEdramTiles).
uint32_t GetSurfaceTileCount(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample);
uint32_t ComputeSurfaceTiles(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample);

// Writes both class tables at their guest addresses.
void WriteTargetClassTables();
void RegisterTargetRecordRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
