// The draw context of a command queue and the two records it ties together:
// the DrawState (matrices, projection parameters and viewport of a view) and
// the ShadeRecord (lighting and shading parameters). The render thread makes
// one context current before it replays a queue; packet handlers, model
// draws and the view code change the records through the setters here.
//
// Render thread, except the projection setters, which the view code also
// calls on the game thread. No setter checks its record or index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/d3d.h"
#include "game/support/guest.h"

namespace game {

struct DrawContext {
  be<uint32_t> shade;      // ShadeRecord
  be<uint32_t> drawState;  // DrawState
};
static_assert(sizeof(DrawContext) == 8);

// Matrices are 16 floats, row after row; points are row vectors.
struct DrawState {
  be<float> model[16];                   // model matrix of the object being drawn
  be<float> modelView[16];               // model x view
  be<float> savedModel[16];              // kept by SetModelDrawParamsA
  be<float> savedModelView[16];
  be<float> view[16];                    // written by packet 56
  be<float> inverseView[16];             // the draw transform's
  be<float> projection[16];              // installed by CopyDrawMatrix
  be<float> viewProjection[16];          // the draw transform's
  be<float> previousViewProjection[16];  // the draw transform's
  be<float> viewPlanes[16];              // four frustum side planes, view space
  be<float> worldPlanes[16];             // the same in world space
  uint8_t matricesChanged;               // 1 after the model matrices changed
  uint8_t pad0[3];
  be<uint32_t> projectionChanged;        // 1 after a projection parameter changed
  be<float> P0, P1, P2, P3;              // projection parameters; P1 the aspect ratio
  console::GuestViewport viewport;       // X, Y, Width, Height: the queue's target rectangle
};
static_assert(offsetof(DrawState, model) == 0);
static_assert(offsetof(DrawState, modelView) == 64);
static_assert(offsetof(DrawState, savedModel) == 128);
static_assert(offsetof(DrawState, savedModelView) == 192);
static_assert(offsetof(DrawState, view) == 256);
static_assert(offsetof(DrawState, inverseView) == 320);
static_assert(offsetof(DrawState, projection) == 384);
static_assert(offsetof(DrawState, viewProjection) == 448);
static_assert(offsetof(DrawState, previousViewProjection) == 512);
static_assert(offsetof(DrawState, viewPlanes) == 576);
static_assert(offsetof(DrawState, worldPlanes) == 640);
static_assert(offsetof(DrawState, matricesChanged) == 704);
static_assert(offsetof(DrawState, projectionChanged) == 708);
static_assert(offsetof(DrawState, P0) == 712);
static_assert(offsetof(DrawState, P3) == 724);
static_assert(offsetof(DrawState, viewport) == 728);
static_assert(sizeof(DrawState) == 752);

// Every field of up to three floats, and every slot, takes 16 bytes.
struct ShadeRecord {
  be<float> vectorD[4];
  be<float> paramC[4];
  be<float> paramB[4];
  be<float> slotA[2][4];
  be<float> vectorC[4];
  be<float> paramF[4];
  be<float> slotB[2][4];
  be<float> paramE[4];
  be<float> paramA[4];
  be<float> paramD[2];
  be<uint32_t> clearColour;  // ARGB, read by ClearToShadeColour
};
static_assert(offsetof(ShadeRecord, paramC) == 16);
static_assert(offsetof(ShadeRecord, paramB) == 32);
static_assert(offsetof(ShadeRecord, slotA) == 48);
static_assert(offsetof(ShadeRecord, vectorC) == 80);
static_assert(offsetof(ShadeRecord, paramF) == 96);
static_assert(offsetof(ShadeRecord, slotB) == 112);
static_assert(offsetof(ShadeRecord, paramE) == 144);
static_assert(offsetof(ShadeRecord, paramA) == 160);
static_assert(offsetof(ShadeRecord, paramD) == 176);
static_assert(offsetof(ShadeRecord, clearColour) == 184);
static_assert(sizeof(ShadeRecord) == 188);

// The current draw context: the DrawContext of the queue being replayed.
inline constexpr uint32_t kCurrentDrawContext = 0x824EE9C4;

void SetCurrentDrawContext(uint32_t context);
// SetViewport with the DrawState's viewport record.
void ApplyDrawContextViewport(uint32_t draw_state);

void SetDrawMatrixA(uint32_t draw_state, uint32_t matrix);  // view := matrix
// projection := matrix; a set projectionChanged becomes 0.
void CopyDrawMatrix(uint32_t draw_state, uint32_t matrix);
// Keeps model and modelView; B puts them back and sets matricesChanged.
void SetModelDrawParamsA(uint32_t draw_state);
void SetModelDrawParamsB(uint32_t draw_state);
// model := matrix x model; modelView := model x view; matricesChanged := 1.
void TransformModelMatrix(uint32_t draw_state, uint32_t matrix);
// Also named SetDrawColorA and SetDrawColorB.
void SetDrawProjectionP2(uint32_t draw_state, float value);
void SetDrawProjectionP3(uint32_t draw_state, float value);

void SetShadeVectorD(uint32_t shade, float a, float b, float c);
void SetShadeParamC(uint32_t shade, float a, float b, float c);
void SetShadeParamB(uint32_t shade, float a, float b, float c);
void SetShadeVectorC(uint32_t shade, float a, float b, float c);
// Slot 0 or 1.
void SetShadeSlotA(uint32_t shade, uint32_t slot, float a, float b, float c);
void SetShadeSlotB(uint32_t shade, uint32_t slot, float a, float b, float c);
void SetShadeParamA(uint32_t shade, float a, float b, float c, float d);
void SetShadeParamD(uint32_t shade, float a, float b);
// Clears the colour targets to the record's clear colour, the stencil to 0
// and the depth to 0. The inset view calls it ApplyNodeFloatState.
void ClearToShadeColour(uint32_t shade);

}  // namespace game
