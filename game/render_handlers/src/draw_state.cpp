/*
 * Writes matrices, projection parameters and shading values into DrawState and ShadeRecord records
 * held in guest memory and named by 32-bit guest addresses. Setters that change the model or
 * projection inputs raise a flag instead of doing all the dependent work: matricesChanged after a
 * model change, projectionChanged after P2 or P3. SetDrawTransform consumes projectionChanged when
 * it rebuilds the projection.
 */
#include "game/render_handlers/draw_state.h"

#include <cstring>

#include "console/d3d.h"
#include "game/graphics_device/render_globals.h"
#include "game/math/math.h"
#include "game/render_handlers/target_clears.h"
#include "handler_internal.h"

namespace game {

namespace {

using handler_internal::kMatrixBytes;

rex::GuestRef<DrawState> State(uint32_t draw_state) { return GuestRef<DrawState>(draw_state); }
rex::GuestRef<ShadeRecord> Shade(uint32_t shade) { return GuestRef<ShadeRecord>(shade); }

// A matrix moves as four 16-byte rows, the floats in stored order.
void CopyMatrix(uint32_t to, uint32_t from) { std::memmove(GuestToHost(to), GuestToHost(from), kMatrixBytes); }

using handler_internal::Field;

void StoreThree(be<float>* field, float a, float b, float c) {
  field[0] = a;
  field[1] = b;
  field[2] = c;
}
using handler_internal::StoreThreeAt;

}  // namespace

void SetCurrentDrawContext(uint32_t context) { Store<uint32_t>(kCurrentDrawContext, context); }

void ApplyDrawContextViewport(uint32_t draw_state) {
  console::SetViewport(GraphicsGlobals()->Device, Field(draw_state, offsetof(DrawState, viewport)));
}

// Only the view is replaced. modelView, viewProjection and the planes keep their old values until
// the calls that derive them run, so set the view first.
void SetDrawMatrixA(uint32_t draw_state, uint32_t matrix) {
  CopyMatrix(Field(draw_state, offsetof(DrawState, view)), matrix);
}

void CopyDrawMatrix(uint32_t draw_state, uint32_t matrix) {
  CopyMatrix(Field(draw_state, offsetof(DrawState, projection)), matrix);
  // A projection supplied whole cancels a pending rebuild; otherwise the next SetDrawTransform
  // would overwrite it with one built from P0 to P3.
  if (State(draw_state)->projectionChanged != 0) State(draw_state)->projectionChanged = 0;
}

// There is room for one saved pair, so a second save replaces the first.
void SetModelDrawParamsA(uint32_t draw_state) {
  CopyMatrix(Field(draw_state, offsetof(DrawState, savedModel)), Field(draw_state, offsetof(DrawState, model)));
  CopyMatrix(Field(draw_state, offsetof(DrawState, savedModelView)),
             Field(draw_state, offsetof(DrawState, modelView)));
}

// modelView is restored by copy, not recomputed, so it matches the view only if the view has not
// changed since the save.
void SetModelDrawParamsB(uint32_t draw_state) {
  CopyMatrix(Field(draw_state, offsetof(DrawState, model)), Field(draw_state, offsetof(DrawState, savedModel)));
  CopyMatrix(Field(draw_state, offsetof(DrawState, modelView)),
             Field(draw_state, offsetof(DrawState, savedModelView)));
  State(draw_state)->matricesChanged = 1;
}

void TransformModelMatrix(uint32_t draw_state, uint32_t matrix) {
  const uint32_t model = Field(draw_state, offsetof(DrawState, model));
  // model is both an operand and the destination, and modelView must be derived afterwards, from
  // the updated model.
  MultiplyMatrix4x4(model, matrix, model);
  MultiplyMatrix4x4(Field(draw_state, offsetof(DrawState, modelView)), model,
                    Field(draw_state, offsetof(DrawState, view)));
  State(draw_state)->matricesChanged = 1;
}

// The projection matrix stays stale until SetDrawTransform sees the flag.
void SetDrawProjectionP2(uint32_t draw_state, float value) {
  State(draw_state)->P2 = value;
  State(draw_state)->projectionChanged = 1;
}

void SetDrawProjectionP3(uint32_t draw_state, float value) {
  State(draw_state)->P3 = value;
  State(draw_state)->projectionChanged = 1;
}

// The three-value setters leave the field's fourth float as InitShadeRecord set it.
void SetShadeVectorD(uint32_t shade, float a, float b, float c) { StoreThree(Shade(shade)->vectorD, a, b, c); }
void SetShadeParamC(uint32_t shade, float a, float b, float c) { StoreThree(Shade(shade)->paramC, a, b, c); }
void SetShadeParamB(uint32_t shade, float a, float b, float c) { StoreThree(Shade(shade)->paramB, a, b, c); }
void SetShadeVectorC(uint32_t shade, float a, float b, float c) { StoreThree(Shade(shade)->vectorC, a, b, c); }

// The slot is not checked: slot n lies 16n bytes after slot 0.
void SetShadeSlotA(uint32_t shade, uint32_t slot, float a, float b, float c) {
  StoreThreeAt(Field(shade, offsetof(ShadeRecord, slotA)) + 16 * slot, a, b, c);
}
void SetShadeSlotB(uint32_t shade, uint32_t slot, float a, float b, float c) {
  StoreThreeAt(Field(shade, offsetof(ShadeRecord, slotB)) + 16 * slot, a, b, c);
}

void SetShadeParamA(uint32_t shade, float a, float b, float c, float d) {
  auto s = Shade(shade);
  StoreThree(s->paramA, a, b, c);
  s->paramA[3] = d;
}

void SetShadeParamD(uint32_t shade, float a, float b) {
  Shade(shade)->paramD[0] = a;
  Shade(shade)->paramD[1] = b;
}

// clearColour is already a packed word, built by SetShadeParamG or the InitShadeRecord default.
void ClearToShadeColour(uint32_t shade) {
  ClearTargetsAndDepth(Shade(shade)->clearColour, 0, 0, ScreenUnit());
}

}  // namespace game
