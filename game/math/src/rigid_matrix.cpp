#include "game/math/math.h"

namespace game {

void InvertRigidMatrix(uint32_t out, uint32_t m) {
  const auto in = GuestRef<Matrix4x4>(m);
  float r[3][3], t[3];
  for (int i = 0; i < 3; ++i) {
    t[i] = in->m[3][i];
    for (int j = 0; j < 3; ++j) r[i][j] = in->m[i][j];
  }
  auto o = GuestRef<Matrix4x4>(out);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) o->m[i][j] = r[j][i];
    o->m[i][3] = 0.0f;
  }
  // The translation row: -t x R^T, lane j = -(t . row j of R).
  for (int j = 0; j < 3; ++j) o->m[3][j] = -(t[0] * r[j][0] + t[1] * r[j][1] + t[2] * r[j][2]);
  o->m[3][3] = 1.0f;
}

uint32_t ApplyAxisRotationB(uint32_t out, float angle) { return BuildRotationY(out, angle); }

}  // namespace game
