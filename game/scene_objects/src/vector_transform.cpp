/*
 * Multiplies a row vector by a 4x4 matrix stored row by row; results are gathered before any
 * store, so `out` may overlap `v` or `m`.
 */
#include "game/scene_objects/vector_transform.h"

#include "game/support/guest.h"

namespace game {

void TransformVector4(uint32_t out, uint32_t v, uint32_t m) {
  float in[4], r[4];
  for (uint32_t i = 0; i < 4; ++i) in[i] = Load<float>(v + 4 * i);
  for (uint32_t j = 0; j < 4; ++j) {
    float sum = in[0] * Load<float>(m + 4 * j);
    for (uint32_t i = 1; i < 4; ++i) sum += in[i] * Load<float>(m + 16 * i + 4 * j);
    r[j] = sum;
  }
  for (uint32_t j = 0; j < 4; ++j) Store<float>(out + 4 * j, r[j]);
}

}  // namespace game
