// The model shaders' constant registers and the render globals behind
// them: light directions and the eye position (VS/PS 7 to 11), the shared
// constant block (VS/PS 12 to 16), the matrix constant table (VS 42 to 73,
// PS 58 to 61), the texture-animation constant and the material clock that
// drives it. Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/render_handlers/draw_params.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// Globals of our data block. Matrices are 16-byte aligned, as the matrix
// routines write them.
struct ShadingGlobals {
  be<float> lightDirections[3][4];   // w = 0
  be<float> eyePosition[4];          // world space, w = 1
  be<float> modelLightDirection[4];  // w = 0
  be<float> projectorMatrixB[16];    // projector A's is the draw-parameter matrix
  be<float> matrixTable[8][16];      // VS 42 to 73
  be<float> objectVectors[4][4];     // VS/PS 8 to 11
  be<float> work[3][16];             // products of the upload
  be<float> cycle[8];                // LoadCycleVertexConstants' two registers
};
static_assert(offsetof(ShadingGlobals, projectorMatrixB) % 16 == 0 && offsetof(ShadingGlobals, work) % 16 == 0);
static_assert(sizeof(ShadingGlobals) % 16 == 0);
inline constexpr uint32_t kShadingGlobals = kRenderHandlersDataBlock + 0x2500;

// The scatter constants (VS/PS 17 to 22) as last computed: six float4
// rows; the w components of rows 17 to 19 are never written.
inline constexpr uint32_t kScatterRegister = 17;
inline constexpr uint32_t kScatterRegisters = 6;
inline constexpr uint32_t kScatterConstantBlock = kRenderHandlersDataBlock + 0x9A00;
inline constexpr uint32_t kScatterScratch = kScatterConstantBlock + 16 * kScatterRegisters;
static_assert(kScatterScratch + 16 <= kRenderHandlersDataBlock + 0x9A80);

// The shared constant block: five float4 (registers 12 to 16) in the mesh
// shading floats from the tint colour on: 12 the global colour, 14 the
// projector A tint, 15 the projector B colour, 16 x and y the projector B
// range.
inline constexpr uint32_t kSharedConstantBlock = kMeshShadeParams + 20;
inline constexpr uint32_t kSharedConstantRegisters = 5;
// Register 16 lies just past the mesh shading floats; the screen
// primitives' constants follow at +0x400.
static_assert(kSharedConstantBlock + 16 * kSharedConstantRegisters <= kRenderHandlersImageData + 0x400);
static_assert(kSharedConstantBlock + 16 * kSharedConstantRegisters <= SharedMaterialVector);

// When the current draw state's matrices changed: the light directions and
// eye in object space, PS 12, and the matrix constant table; clears the
// mark.
void UploadViewConstants();
// At the start of model drawing (ResetMeshDrawState): sampler count 0, no
// current shader pair, the eye position (VS/PS 7), the view-to-world
// transpose (VS 62-65), the shared block (VS/PS 12-16), then the
// scattering constants.
void UploadEyeConstants();
// The scattering constants (UploadScatteringConstants), VS and PS 17 to 22
// from the ScatteringParams of the draw parameters and its SunColour L:
// with S = A + B and r = 1 / S.y, 17 the extinction -(k S), 18 L's colour
// times the intensity, 19 L's colour, 20 L's direction in view space (w
// the params' +4 term), 21 M r (w 1 + g), 22 N r (1 - g^2) (w 2g). L
// follows the model light direction first (SetSunDirection). With S.y = 0
// the xyz of 21 and 22 are 0; without a SunColour its colour and direction
// count as 0; without params nothing is uploaded.
void UploadScatterConstants();

void SetLightDirection(int32_t index, uint32_t v);  // three floats; index 0 to 2
void SetModelLightDirection(uint32_t v);
// Register 12 of the shared block and VS/PS 12 := four floats at c.
void SetGlobalColour(uint32_t c);
void SetProjectorBRange(uint32_t v);   // two floats
void SetProjectorBMatrix(uint32_t m);  // sixteen floats

// The material clock (MaterialClock, unsigned ticks). For a period p the
// tick span is f = TicksPerSecond x p and k its truncated low 32 bits; a
// span of 0 ticks counts as the whole clock.
// LoopPhase (GetCyclePhase, LoadFontTables): (clock mod k) / f, 0 for a
// period inside the window.
float LoopPhase(float period);
// GetSteppedCycleValue (SteppedPhase): fmod((clock / k) x step, the wrap
// length); the neutral value for a period inside the window.
float GetSteppedCycleValue(float step, float period);
// StepAnimationClock (AdvanceMaterialClock): clock -= trunc(t x step rate).
void StepAnimationClock(float t);
// UploadTextureAnimation (SetScrollVertexConstant): VS `reg` := the two
// phases of a seven-float animation record, looped below the loop mode,
// stepped from it on.
void UploadTextureAnimation(uint32_t record, uint32_t reg);

// The material clock modulo the integer tick span of a period (the whole
// clock for a span of 0), without the window test.
uint32_t MaterialClockRemainder(float period);

// Two vertex registers from eight floats, the fourth replaced by
// LoopPhase of itself.
void LoadCycleVertexConstants(uint32_t params, uint32_t reg);
// VS `reg` x := the envelope of four floats (period, rise end, slope,
// floor) at the clock's phase: rising to the full value up to the rise
// end, falling after it, lifted by the floor.
void SetPulseVertexConstant(uint32_t params, uint32_t reg);

// The DrawState of the current draw context, 0 when there is none.
uint32_t CurrentDrawState();

}  // namespace game
