#include "game/cameras/look_at.h"

#include <cmath>

#include "game/support/guest.h"

namespace game {

namespace {

struct Axis {
  float x, y, z;
};

Axis LoadAxis(uint32_t at) { return {Load<float>(at), Load<float>(at + 4), Load<float>(at + 8)}; }

float Dot(const Axis& a, const Axis& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

Axis Cross(const Axis& a, const Axis& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Axis Normalised(const Axis& a) {
  const float scale = 1.0f / std::sqrt(Dot(a, a));
  return {a.x * scale, a.y * scale, a.z * scale};
}

}  // namespace

void BuildLookAtMatrix(uint32_t out, uint32_t eye, uint32_t target, uint32_t up) {
  const Axis p = LoadAxis(eye), t = LoadAxis(target), u = LoadAxis(up);
  const Axis third = Normalised({p.x - t.x, p.y - t.y, p.z - t.z});
  const Axis first = Normalised(Cross(u, third));
  const Axis second = Cross(third, first);
  const float rows[4][4] = {{first.x, second.x, third.x, 0.0f},
                            {first.y, second.y, third.y, 0.0f},
                            {first.z, second.z, third.z, 0.0f},
                            {-Dot(first, p), -Dot(second, p), -Dot(third, p), 1.0f}};
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t j = 0; j < 4; ++j) Store<float>(out + 16 * i + 4 * j, rows[i][j]);
  }
}

}  // namespace game
