/*
 * Derives the per-view data that drawing depends on and fills in shading defaults.
 * SetDrawTransform is the hub: it refreshes the projection if its parameters changed, keeps the
 * last view-projection, computes the new one and the inverse view, then has BuildFrustumPlanes
 * store four planes in both view and world space. The view and projection inputs must therefore be
 * in place before it is called. InitShadeRecord gives a shade record its starting values, which
 * the setters then change in part.
 */
#include "game/render_handlers/draw_transforms.h"

#include <cmath>
#include <cstring>

#include "game/math/math.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/projection.h"
#include "game/render_handlers/render_constants.h"
#include "game/support/guest.h"
#include "handler_internal.h"

namespace game {

namespace {

using handler_internal::kMatrixBytes;
constexpr uint32_t kPlaneCount = 4;

using handler_internal::Field;
using handler_internal::F;

using handler_internal::TruncateSaturating;

// Scales the plane's four components by the reciprocal length of its
// normal, refined by one Newton step; a zero normal gives the zero vector.
void NormalisePlane(float (&p)[4]) {
  const float length2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
  if (length2 == 0.0f) {
    for (float& c : p) c = 0.0f;
    return;
  }
  const float estimate = 1.0f / std::sqrt(length2);
  const float half = 0.5f;
  // For (3, 0, 4, 10) the squared length is 25 and the estimate about 0.2, so the error is near 0
  // and the result is about (0.6, 0, 0.8, 2). The fourth component is scaled too, which keeps the
  // plane itself unchanged.
  const float error = half * length2 * (estimate * estimate) - half;
  const float r = estimate - estimate * error;
  for (float& c : p) c = c * r;
}

void StorePlane(uint32_t at, const float (&p)[4]) {
  for (uint32_t c = 0; c < 4; ++c) Store<float>(at + 4 * c, p[c]);
}

using handler_internal::StoreThreeAt;

}  // namespace

// Replaces the model outright, where TransformModelMatrix multiplies into the existing one.
// modelView is built from the copy just stored.
void SetDrawWorldMatrix(uint32_t draw_state, uint32_t matrix) {
  std::memmove(GuestToHost(Field(draw_state, offsetof(DrawState, model))), GuestToHost(matrix), kMatrixBytes);
  MultiplyMatrix4x4(Field(draw_state, offsetof(DrawState, modelView)), Field(draw_state, offsetof(DrawState, model)),
                    Field(draw_state, offsetof(DrawState, view)));
  GuestRef<DrawState>(draw_state)->matricesChanged = 1;
}

void SetDrawTransform(uint32_t draw_state) {
  auto t = GuestRef<DrawState>(draw_state);
  // The rebuild has to come before the multiply below, which reads the projection. Clearing the
  // flag avoids repeating it while P2 and P3 stay the same.
  if (t->projectionChanged != 0) {
    t->projectionChanged = 0;
    BuildPerspectiveMatrix(Field(draw_state, offsetof(DrawState, projection)), t->P0, t->P1, t->P2, t->P3);
  }
  const uint32_t view_projection = Field(draw_state, offsetof(DrawState, viewProjection));
  // The old product must be saved before the multiply overwrites it. A second call moves the
  // current product into the previous slot even if nothing changed.
  std::memmove(GuestToHost(Field(draw_state, offsetof(DrawState, previousViewProjection))),
               GuestToHost(view_projection), kMatrixBytes);
  const uint32_t view = Field(draw_state, offsetof(DrawState, view));
  MultiplyMatrix4x4(view_projection, view, Field(draw_state, offsetof(DrawState, projection)));
  MatrixInverse(Field(draw_state, offsetof(DrawState, inverseView)), view);
  BuildFrustumPlanes(draw_state);
}

void BuildFrustumPlanes(uint32_t draw_state) {
  auto t = GuestRef<DrawState>(draw_state);
  const float a = t->P1, n = t->P2, u = F(UnitConstant), z = F(ZeroConstant);
  const float flip = F(kDepthRemapFlip);
  // The planes form two mirrored pairs, one opposed in x and one in y. P2 enters only the x pair,
  // whose third component is -P1; the y pair uses the flip constant there.
  float planes[kPlaneCount][4] = {{n, z, -a, u}, {-n, z, -a, u}, {z, n, flip, u}, {z, -n, flip, u}};
  float view[4][4];
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t j = 0; j < 4; ++j) view[i][j] = t->view[4 * i + j];
  }
  for (uint32_t i = 0; i < kPlaneCount; ++i) {
    float(&p)[4] = planes[i];
    NormalisePlane(p);
    StorePlane(Field(draw_state, offsetof(DrawState, viewPlanes)) + 16 * i, p);
    float world[4];
    // Each world component is the view-space normal dotted with one row of the view's upper 3x3.
    // The result stays unit length only if those rows are orthonormal.
    for (uint32_t j = 0; j < 3; ++j) world[j] = p[0] * view[j][0] + p[1] * view[j][1] + p[2] * view[j][2];
    world[3] = -(world[0] * view[3][0] + world[1] * view[3][1] + world[2] * view[3][2]);
    StorePlane(Field(draw_state, offsetof(DrawState, worldPlanes)) + 16 * i, world);
  }
}

// The fourth floats written here matter later, because the three-value setters never touch them.
// SetShadeParamA is the setter that replaces all four.
void InitShadeRecord(uint32_t shade) {
  const float u = F(UnitConstant), z = F(ZeroConstant);
  const float light = F(kShadeLightDefault), ambient = F(kShadeAmbientDefault);
  const float d = F(kShadeParamDDefault);
  auto s = GuestRef<ShadeRecord>(shade);
  auto four = [](be<float>* field, float a, float b, float c, float w) {
    field[0] = a;
    field[1] = b;
    field[2] = c;
    field[3] = w;
  };
  four(s->vectorD, u, u, u, u);
  four(s->paramC, light, light, light, z);
  four(s->paramB, ambient, ambient, ambient, z);
  four(s->slotA[0], light, light, light, z);
  four(s->slotA[1], z, z, z, z);
  four(s->vectorC, ambient, ambient, ambient, z);
  four(s->paramF, z, z, u, z);
  four(s->slotB[0], z, z, u, z);
  four(s->slotB[1], z, z, u, z);
  four(s->paramE, z, z, u, z);
  four(s->paramA, u, u, u, u);
  s->paramD[0] = d;
  s->paramD[1] = d;
  s->clearColour = 0xFF000000u;
}

void SetShadeParamE(uint32_t shade, float a, float b, float c) {
  StoreThreeAt(Field(shade, offsetof(ShadeRecord, paramE)), a, b, c);
}

void SetShadeParamF(uint32_t shade, float a, float b, float c) {
  StoreThreeAt(Field(shade, offsetof(ShadeRecord, paramF)), a, b, c);
}

void SetShadeParamG(uint32_t shade, float r, float g, float b) {
  const float scale = F(kShadeColourScale);
  // The mask keeps the low 8 bits and does not clamp, so a truncated 256 becomes 0. Truncated
  // channels of 255, 128 and 0 pack to 0xFFFF8000, with the top byte fixed at 0xFF.
  auto byte = [scale](float channel) { return uint32_t(TruncateSaturating(channel * scale)) & 0xFF; };
  GuestRef<ShadeRecord>(shade)->clearColour = 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

}  // namespace game
