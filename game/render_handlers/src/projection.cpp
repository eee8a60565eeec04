#include "game/render_handlers/projection.h"

#include <cmath>

#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

void StoreMatrix(uint32_t at, const float (&m)[4][4]) {
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t j = 0; j < 4; ++j) Store<float>(at + 16 * i + 4 * j, m[i][j]);
  }
}

}  // namespace

void BuildAngleMatrix(uint32_t out, float angle, float aspect, float near_distance, float far_distance) {
  const float half = Load<float>(kImageOneHalf), u = Load<float>(kImageOne), z = Load<float>(kImageZero),
              m = Load<float>(kImageMinusOne);
  const float half_angle = half * angle;
  const float h = std::cos(half_angle) / std::sin(half_angle);
  const float depth_span = near_distance - far_distance;
  const float perspective[4][4] = {{h / aspect, 0.0f, 0.0f, 0.0f},
                                   {0.0f, h, 0.0f, 0.0f},
                                   {0.0f, 0.0f, far_distance / depth_span, -1.0f},
                                   {0.0f, 0.0f, near_distance * far_distance / depth_span, 0.0f}};
  const float reverse_depth[4][4] = {{u, z, z, z}, {z, u, z, z}, {z, z, m, z}, {z, z, u, u}};
  GuestStackFrame frame;
  const uint32_t p = frame.Allocate(2 * sizeof(Matrix4x4)), b = p + sizeof(Matrix4x4);
  StoreMatrix(p, perspective);
  StoreMatrix(b, reverse_depth);
  MultiplyMatrix4x4(out, p, b);
}

}  // namespace game
