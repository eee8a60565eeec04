#include "game/car_dynamics/normalize_vector3.h"

#include <cmath>

#include "game/support/guest.h"

namespace game {

uint32_t NormalizeVector3(uint32_t vector) {
  const float x = Load<float>(vector), y = Load<float>(vector + 4), z = Load<float>(vector + 8);
  // The squares are summed x, z, y, each addition fused with its product.
  float q = x * x;
  q = std::fma(z, z, q);
  q = std::fma(y, y, q);
  const float k = 1.0f / std::sqrt(q);
  Store<float>(vector, x * k);
  Store<float>(vector + 4, y * k);
  Store<float>(vector + 8, z * k);
  return vector;
}

}  // namespace game
