/*
 * Writes sixteen floats to guest memory as a 4x4 matrix stored row by row: row r, column c lands
 * at byte 16 * r + 4 * c, so m30 is at 48.
 */
#include "game/scene_objects/matrix_from_floats.h"

#include "game/support/guest.h"

namespace game {

void BuildMatrixFromFloats(uint32_t destination, float m00, float m01, float m02, float m03, float m10, float m11,
                           float m12, float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                           float m32, float m33) {
  const float m[16] = {m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33};
  for (uint32_t i = 0; i < 16; ++i) Store<float>(destination + 4 * i, m[i]);
}

}  // namespace game
