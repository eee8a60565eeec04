// The screen-pass manager: one record made at graphics start-up that holds
// every post-processing member (the fades, the four per-view exposure
// passes, the five pass groups) and the overlay mesh; the quad helpers of
// the full-screen passes; the exposure pass and the overlay mesh pass.
// Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kPassManagerBytes = 60;
// PassManagerInstance: the manager's pointer, set when it is made.
inline constexpr uint32_t kPassManagerInstance = 0x82509A38;

inline constexpr uint32_t kExposurePassCount = 4;
inline constexpr uint32_t kPassGroupCount = 5;

// The manager's members; 0 where an allocation failed.
struct PassManager {
  be<uint32_t> colourFade;                          // ColourFade
  be<uint32_t> blurFade;                            // BlurFade
  be<uint32_t> exposurePasses[kExposurePassCount];  // ExposurePass of view 0 to 3
  // Pass groups 1 to 5: ConstantFilterPass, GlowPass, ViewCompositePass,
  // TexturedLayerPass, TintedDiscMesh.
  be<uint32_t> passGroups[kPassGroupCount];
};
static_assert(offsetof(PassManager, exposurePasses) == 8);
static_assert(offsetof(PassManager, passGroups) == 24);
static_assert(sizeof(PassManager) == 44 && sizeof(PassManager) <= kPassManagerBytes);

// Pass group `group` (1 to 5) of the manager; 0 without a manager.
inline uint32_t PassGroupOf(uint32_t manager, uint32_t group) {
  return manager != 0 ? uint32_t(GuestRef<PassManager>(manager)->passGroups[group - 1]) : 0u;
}

// Builds every member in the block (0 for a failed allocation), the overlay
// mesh in OverlayMeshInstance, and stores the block in PassManagerInstance.
uint32_t CreatePassManager(uint32_t block);

// Writes x, y, z of the quad's four vertices (left-top, right-top,
// right-bottom, left-bottom) from the device viewport, shifted by half a
// pixel.
void BuildQuadPositions(uint32_t lt, uint32_t rt, uint32_t rb, uint32_t lb);
// Writes u and v at the four pointers: the whole texture for a null
// rectangle, otherwise the pixel rectangle (x, y, w, h, s32) scaled.
void BuildQuadTexCoords(uint32_t lt, uint32_t rt, uint32_t rb, uint32_t lb, uint32_t rect);

// ExposurePass: the per-view reduction to one adapted texel and the
// composite of the view with it.
struct ExposurePass {
  be<float> compositeBlock[24];  // pixel c0 to c5 of the composite
  be<float> q2, q3, q4;
  be<float> firstTapsH[8];   // (offset, Z) pairs
  be<float> firstTapsV[8];   // (Z, offset) pairs
  be<float> secondTapsH[8];
  be<float> secondTapsV[8];
  be<float> a0, a1, a2, a3;
  be<uint32_t> reduced80x45;
  be<uint32_t> reduced10x6;
  be<uint32_t> adaptation[2];
  be<uint32_t> history[6];
  be<int32_t> ringIndex;  // r
  be<int32_t> pairIndex;  // p
  uint8_t firstUse;
  uint8_t pad[3];
};
static_assert(offsetof(ExposurePass, q2) == 96);
static_assert(offsetof(ExposurePass, a0) == 236);
static_assert(offsetof(ExposurePass, reduced80x45) == 252);
static_assert(offsetof(ExposurePass, ringIndex) == 292);
static_assert(sizeof(ExposurePass) == 304);

inline constexpr uint32_t kReducedFormat = 0x18280186;
inline constexpr uint32_t kHalfFloatFormat = 0x1A22AB60;

uint32_t InitExposurePass(uint32_t record);
// Five parameters: a0, a1, q2, q3, q4. The view index is not read. A record
// lacking a target draws nothing (logged once).
void DrawExposurePass(uint32_t record, uint32_t view, uint32_t params);
void ReleaseExposureTargets(uint32_t record);

// OverlayMesh: a holder of the DrawListNode of the overlay disc.
uint32_t CreateOverlayMesh(uint32_t holder);
// White with an alpha from the clamped radial value.
uint32_t OverlayVertexColour(float v);
// The overlay over the view rectangle (x, y, w, h, s32) with seven floats;
// the first argument is not read. The camera screen passes call it
// RunFadePassDraw; also named GetPassOutput.
void DrawOverlayMeshPass(uint32_t unused, float f1, float f2, float f3, float f4, float f5, float f6, float f7,
                         uint32_t rect);
void DrawOverlayMesh(uint32_t holder, float f1, float f2, float f3, float f4, float f5, float f6, float f7,
                     uint32_t rect);

// Releases every member and the overlay mesh, not the block.
void DestroyPassManager(uint32_t manager);

// The meshes' colour callbacks (OverlayVertexColour, TintedDiscAlpha).
void RegisterScreenPassRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
