/*
 * Transposes a 4x4 float matrix; all elements are read before the first write, so out may be m
 * itself.
 */
#include "game/scene/matrix_transpose.h"

#include "game/support/guest.h"

namespace game {

void TransposeMatrix4x4(uint32_t out, uint32_t m) {
  float v[4][4];
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t j = 0; j < 4; ++j) v[i][j] = Load<float>(m + 16 * i + 4 * j);
  }
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t j = 0; j < 4; ++j) Store<float>(out + 16 * i + 4 * j, v[j][i]);
  }
}

}  // namespace game
