// The setters of the draw parameters and mesh shading floats.
#include <cmath>
#include <cstring>

#include "game/render_handlers/cull_view.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_slots.h"
#include "game/render_handlers/packet_handlers.h"
#include "game/render_handlers/render_constants.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"
#include "handler_internal.h"

namespace game {

namespace {

using handler_internal::DrawParams;
using handler_internal::Shading;
using handler_internal::F;

// P1 := A x S, P2 := B x S.
void UpdateProducts() {
  // The products are stored, so each setter that changes a factor or the scale has to call this
  // afterwards.
  auto m = Shading();
  m->product1 = float(m->factorA) * float(m->scale);
  m->product2 = float(m->factorB) * float(m->scale);
}

}  // namespace

// Sets the four tint components to 1.
void WriteMeshTintImageData() {
  for (uint32_t i = 0; i < 4; ++i) Store<float>(kMeshTintColour + 4 * i, 1.0f);
}

void ExecSetDrawParamWords(uint32_t a, uint32_t b, uint32_t c) {
  auto p = DrawParams();
  p->materialWords[0] = a;
  p->materialWords[1] = b;
  p->materialWords[2] = c;
}

void SetDrawParamWordA(uint32_t word) { DrawParams()->wordA = word; }
void SetDrawParamWordB(uint32_t word) { DrawParams()->wordB = word; }

// The 64 bytes are copied raw, so the floats keep their guest byte order.
void SetMeshParamMatrix(uint32_t matrix) {
  std::memmove(GuestToHost(kDrawParamBlock + offsetof(DrawParamBlock, matrix)), GuestToHost(matrix), 64);
}

void SetMeshParamScalar(float value) { Shading()->scalar = value; }

void ResetMeshDrawParams() {
  SetDrawParamWordB(0);
  SetMeshParamScalar(F(ZeroConstant));
}

void SetMeshParamScale(float scale) {
  Shading()->scale = scale;
  UpdateProducts();
}

// Each factor becomes value x scale - 1; with a scale of 2, 0.75 would give 0.5. The products
// follow at once.
void SetMeshParamFactors(float a, float b) {
  const float scale = F(kMeshFactorScale), one = F(UnitConstant);
  Shading()->factorA = std::fmaf(a, scale, -one);
  Shading()->factorB = std::fmaf(b, scale, -one);
  UpdateProducts();
}

// Stores the inverted colour times its fourth component: a channel of 0.25 with weight 0.5 gives
// 0.375. The fourth result is 1, not the weight.
void SetMeshFadeColour(uint32_t colour) {
  const float one = F(UnitConstant), weight = Load<float>(colour + 12);
  auto m = Shading();
  for (uint32_t k = 0; k < 3; ++k) m->fade[k] = (one - Load<float>(colour + 4 * k)) * weight;
  m->fade[3] = one;
}

void SetMeshParamVector(uint32_t vector) {
  for (uint32_t k = 0; k < 3; ++k) Shading()->vector[k] = Load<float>(vector + 4 * k);
}

void SetSharedMaterialX(float x) { Store<float>(SharedMaterialVector, x); }

// DrawObjectPart tests part spheres only while this flag is non-zero.
void SetPartCulling(uint8_t flag) { Store<uint8_t>(kMeshDrawMode, flag); }

void SetEffectTexture(uint32_t texture) { DrawParams()->textureWord = texture; }

void SetEffectParams(float x, float y) {
  DrawParams()->pair[0] = x;
  DrawParams()->pair[1] = y;
}

// Republishes a record already in the slot table. The table must exist and the index must lie
// inside it, as neither is checked here.
void ApplyDrawSlot(uint32_t index) {
  SetLightSlot(index, DrawParams()->drawSlotTable + uint32_t(sizeof(LightRecord)) * index);
}

// Publishes only the first three slots, after clearing the slot flags.
void DrawMeshBatchSimple() {
  DrawParams()->slotFlags = 0;
  for (uint32_t slot = 0; slot < 3; ++slot) ApplyDrawSlot(slot);
}

// The word holds alpha in its top byte, then red, green and blue. 0x80FF4000 gives red 255, green
// 64, blue 0 and alpha 128, each times the colour scale.
void SetTintColourWord(uint32_t colour) {
  const float scale = F(ColourScale);
  GuestStackFrame frame;
  const uint32_t record = frame.Allocate(16);
  const uint32_t shifts[4] = {16, 8, 0, 24};  // R, G, B, A
  for (uint32_t k = 0; k < 4; ++k) Store<float>(record + 4 * k, float((colour >> shifts[k]) & 0xFF) * scale);
  ExecSetGlobalColourCommand(record);
}

void ForwardSpriteListOp() { SetupCullView(); }

// The cull view is refreshed, but the sphere test is switched off for the parts drawn next.
void DrawSceneMeshesSimple() {
  ForwardSpriteListOp();
  SetPartCulling(0);
}

}  // namespace game
