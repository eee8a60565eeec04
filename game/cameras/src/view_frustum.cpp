#include "game/cameras/view_frustum.h"

namespace game {

uint32_t TestSphereInFrustum(uint32_t centre, uint32_t, uint32_t frustum, uint32_t matrix, float radius) {
  const float c[4] = {Load<float>(centre), Load<float>(centre + 4), Load<float>(centre + 8), 1.0f};
  float p[4];
  for (uint32_t j = 0; j < 4; ++j) {
    float sum = 0.0f;
    for (uint32_t i = 0; i < 4; ++i) sum += c[i] * Load<float>(matrix + 16 * i + 4 * j);
    p[j] = sum;
  }
  for (uint32_t j = 0; j < 3; ++j) p[j] /= p[3];
  auto f = GuestRef<ViewFrustum>(frustum);
  for (const FrustumPlane& plane : f->planes) {
    const float d = plane.x * p[0] + plane.y * p[1] + plane.z * p[2] + plane.distance;
    if (d > radius) return 0;
  }
  return 1;
}

}  // namespace game
