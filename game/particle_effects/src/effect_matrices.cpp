/*
 * Appends a scale or a translation to a matrix in guest memory, for row vectors.
 */
#include "game/particle_effects/effect_matrices.h"

#include <cmath>

#include "game/math/math.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"

namespace game {

void ApplyScaleXYZ(uint32_t out, uint32_t in, float sx, float sy, float sz) {
  GuestStackFrame frame;
  const uint32_t scale = frame.Allocate(sizeof(Matrix4x4));
  auto s = GuestRef<Matrix4x4>(scale);
  for (auto& row : s->m) {
    for (auto& element : row) element = 0.0f;
  }
  s->m[0][0] = sx;
  s->m[1][1] = sy;
  s->m[2][2] = sz;
  s->m[3][3] = 1.0f;
  // The scale is multiplied on the right, so a translation already in the input is scaled with the
  // rest: x = 3 with sx = 2 becomes 6.
  MultiplyMatrix4x4(out, in, scale);
}

void ApplyTranslationVector(uint32_t out, uint32_t in, uint32_t v) {
  TranslateMatrix(out, in, Load<float>(v), Load<float>(v + 4), Load<float>(v + 8));
}

}  // namespace game
