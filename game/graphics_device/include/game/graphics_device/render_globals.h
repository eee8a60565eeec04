// The graphics manager's render globals: one block at its guest address that
// holds the device, the fixed render targets and the owners of every
// long-lived render object. Only the render thread writes it; the game's
// start-up reads Device once on the main thread, after the render thread has
// finished its start-up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/d3d.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kGraphicsManagerGlobalsAddress = 0x824F0378;

inline constexpr uint32_t kManagedTargetCount = 16;
inline constexpr uint32_t kBoundTargetSlots = 4;

// One entry of the keyed managed-target table; key 0 marks a free entry.
struct ManagedTargetEntry {
  be<uint32_t> record;  // ManagedTarget
  be<uint32_t> key;
};
static_assert(sizeof(ManagedTargetEntry) == 8);

struct GraphicsManagerGlobals {
  be<uint32_t> Device;                                   // the graphics device, 0 when there is none
  be<uint32_t> TargetExtent;                             // the TargetExtent record
  be<uint32_t> DefaultStateGuard;                        // bit 0: DefaultRenderStateTable is built
  be<uint32_t> RenderObjectSlots;                        // the render-object slot table in use
  ManagedTargetEntry ManagedTargets[kManagedTargetCount];
  be<uint32_t> BoundTargets[kBoundTargetSlots];          // the record last bound to slot 0..3
  be<uint32_t> SelectedManagedTarget;                    // address of the selected ManagedTargets entry, or 0
  be<uint32_t> ShaderPrograms;                           // the ShaderProgramSet in use
  console::DevicePresentParameters PresentParameters;    // copy of the device creation parameters
  be<uint32_t> CurrentColourTarget;
  be<uint32_t> CurrentDepthTarget;
  be<uint32_t> SceneTarget;                              // TargetTexture 1440 x 800
  be<uint32_t> FrameTarget;                              // TargetTexture 1280 x 720
  // ReducedTargetA and B: also named the GlowTargetList.
  be<uint32_t> ReducedTargetA;                           // TargetTexture 320 x 180
  be<uint32_t> ReducedTargetB;                           // TargetTexture 320 x 90
  be<uint32_t> SceneDepthSurface;                        // TargetSurface 1280 x 720, depth format
  be<uint32_t> DisplayTarget;                            // CaptureTarget 1280 x 720
  be<uint32_t> ComposedFrameTarget;                      // TargetTexture 1280 x 720 (SharedPassTarget)
  be<uint32_t> FrameTimer;                               // FrameTimerRecord
  be<uint32_t> ShaderProgramOwner;
  be<uint32_t> VertexDeclarationOwner;
  be<uint32_t> RenderObjectSlotOwner;
  be<uint32_t> PassManagerOwner;
  be<uint32_t> EnvMapDeclaration;
  be<uint32_t> EnvMapStripBuffer;
  be<int32_t> EnvMapBuilderCount;
  be<float> EnvMapFaceViews[4][16];
  be<float> EnvMapFaceProjections[4][16];
  be<float> EnvMapCubeFaceTransforms[6][16];
  be<uint32_t> VertexDeclarations;                       // the VertexDeclarationSet in use
};
static_assert(offsetof(GraphicsManagerGlobals, Device) == 0x00);
static_assert(offsetof(GraphicsManagerGlobals, TargetExtent) == 0x04);
static_assert(offsetof(GraphicsManagerGlobals, DefaultStateGuard) == 0x08);
static_assert(offsetof(GraphicsManagerGlobals, RenderObjectSlots) == 0x0C);
static_assert(offsetof(GraphicsManagerGlobals, ManagedTargets) == 0x10);
static_assert(offsetof(GraphicsManagerGlobals, BoundTargets) == 0x90);
static_assert(offsetof(GraphicsManagerGlobals, SelectedManagedTarget) == 0xA0);
static_assert(offsetof(GraphicsManagerGlobals, ShaderPrograms) == 0xA4);
static_assert(offsetof(GraphicsManagerGlobals, PresentParameters) == 0xA8);
static_assert(offsetof(GraphicsManagerGlobals, CurrentColourTarget) == 0x124);
static_assert(offsetof(GraphicsManagerGlobals, CurrentDepthTarget) == 0x128);
static_assert(offsetof(GraphicsManagerGlobals, SceneTarget) == 0x12C);
static_assert(offsetof(GraphicsManagerGlobals, FrameTarget) == 0x130);
static_assert(offsetof(GraphicsManagerGlobals, ReducedTargetA) == 0x134);
static_assert(offsetof(GraphicsManagerGlobals, ReducedTargetB) == 0x138);
static_assert(offsetof(GraphicsManagerGlobals, SceneDepthSurface) == 0x13C);
static_assert(offsetof(GraphicsManagerGlobals, DisplayTarget) == 0x140);
static_assert(offsetof(GraphicsManagerGlobals, ComposedFrameTarget) == 0x144);
static_assert(offsetof(GraphicsManagerGlobals, FrameTimer) == 0x148);
static_assert(offsetof(GraphicsManagerGlobals, ShaderProgramOwner) == 0x14C);
static_assert(offsetof(GraphicsManagerGlobals, VertexDeclarationOwner) == 0x150);
static_assert(offsetof(GraphicsManagerGlobals, RenderObjectSlotOwner) == 0x154);
static_assert(offsetof(GraphicsManagerGlobals, PassManagerOwner) == 0x158);
static_assert(offsetof(GraphicsManagerGlobals, EnvMapDeclaration) == 0x15C);
static_assert(offsetof(GraphicsManagerGlobals, EnvMapStripBuffer) == 0x160);
static_assert(offsetof(GraphicsManagerGlobals, EnvMapBuilderCount) == 0x164);
static_assert(offsetof(GraphicsManagerGlobals, EnvMapFaceViews) == 0x168);
static_assert(offsetof(GraphicsManagerGlobals, EnvMapFaceProjections) == 0x268);
static_assert(offsetof(GraphicsManagerGlobals, EnvMapCubeFaceTransforms) == 0x368);
static_assert(offsetof(GraphicsManagerGlobals, VertexDeclarations) == 0x4E8);
static_assert(sizeof(GraphicsManagerGlobals) == 0x4EC);

inline rex::GuestRef<GraphicsManagerGlobals> GraphicsGlobals() {
  return GuestRef<GraphicsManagerGlobals>(kGraphicsManagerGlobalsAddress);
}
inline constexpr uint32_t kDeviceAddress = kGraphicsManagerGlobalsAddress + 0x00;
inline constexpr uint32_t kRenderObjectSlotsAddress = kGraphicsManagerGlobalsAddress + 0x0C;
inline constexpr uint32_t ManagedTargetEntryAddress(uint32_t index) {
  return kGraphicsManagerGlobalsAddress + 0x10 + 8 * index;
}

// ReducedTargetC: the 160 x 90 TargetTexture that three and four views
// take their glow in (entry 2 and above of GetReducedTarget), a global of
// our data block so that GraphicsManagerGlobals keeps its layout.
inline constexpr uint32_t kReducedTargetCAddress = kGraphicsDeviceDataBlock + 0x0E20;
inline rex::GuestRef<be<uint32_t>> ReducedTargetC() { return GuestRef<be<uint32_t>>(kReducedTargetCAddress); }

// The target-extent record (heap): the size of the colour target last bound,
// the back-buffer size and the scene-target size, in pixels.
struct TargetExtent {
  be<uint32_t> width;         // word 0
  be<uint32_t> height;        // word 1
  be<uint32_t> backBufferWidth;
  be<uint32_t> backBufferHeight;
  be<uint32_t> sceneWidth;
  be<uint32_t> sceneHeight;
};
static_assert(sizeof(TargetExtent) == 24);

// Format words of the fixed targets.
inline constexpr uint32_t kBackBufferFormat = 0x28280186;
inline constexpr uint32_t kTargetTextureFormat = 0x18280186;
inline constexpr uint32_t kDepthStencilFormat = 0x1A220197;
inline constexpr uint32_t kCaptureTextureFormat = 0x28280106;

// The word the pointer points to, or 0 for a null pointer (nothing is read).
uint32_t LoadWordIfSet(uint32_t pointer);
// The word at +8 of the object.
uint32_t LoadIndirectWord8(uint32_t object);
// Returns -1; the image sink of the target read-back.
int32_t ReturnMinusOne();

}  // namespace game
