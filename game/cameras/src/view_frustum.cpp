#include "game/cameras/view_frustum.h"

#include <bit>
#include <cmath>

#include "camera_internal.h"
#include "game/cameras/tangent.h"
#include "game/math/math_data.h"

namespace game {

namespace {

using camera_internal::Float3;
using camera_internal::Float4;

// The point through the matrix, x row 0 + (y row 1 + (z row 2 + row 3)),
// and all four components times the reciprocal of the fourth, refined twice
// (the unrefined value when the first refinement is not a number, as for
// w = 0).
Float4 PerspectivePoint(uint32_t point, uint32_t matrix) {
  const float x = Load<float>(point), y = Load<float>(point + 4), z = Load<float>(point + 8);
  Float4 p;
  for (uint32_t j = 0; j < 4; ++j) {
    const uint32_t column = matrix + 4 * j;
    p[j] = x * Load<float>(column) + (y * Load<float>(column + 16) + (z * Load<float>(column + 32) +
                                                                       Load<float>(column + 48)));
  }
  const float w = p[3];
  const float e = 1.0f / w;
  const float r1 = e - e * (w * e - 1.0f);
  const float r2 = r1 - r1 * (w * r1 - 1.0f);
  const float scale = std::isnan(r1) ? e : r2;
  for (float& v : p) v *= scale;
  return p;
}

float NegatedBySignBit(float v) { return std::bit_cast<float>(std::bit_cast<uint32_t>(v) ^ 0x80000000u); }

}  // namespace

void BuildViewFrustum(uint32_t frustum, float field_of_view, float aspect, float near, float far) {
  const float t = ComputeTangent(field_of_view * Load<float>(kImageOneHalf));
  const float th = t * aspect;
  struct PlaneSource {
    Float3 normal;
    Float3 point;
  };
  const PlaneSource sources[6] = {
      {{0.0f, 1.0f, t}, {0.0f, 0.0f, 0.0f}},   {{0.0f, -1.0f, t}, {0.0f, 0.0f, 0.0f}},
      {{-1.0f, 0.0f, th}, {0.0f, 0.0f, 0.0f}}, {{1.0f, 0.0f, th}, {0.0f, 0.0f, 0.0f}},
      {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -near}}, {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -far}},
  };
  for (uint32_t i = 0; i < 6; ++i) {
    const Float3 n = camera_internal::NormalisedOrZero(sources[i].normal);
    const Float3& p = sources[i].point;
    const float d = NegatedBySignBit(n[0] * p[0] + n[1] * p[1] + n[2] * p[2]);
    camera_internal::StoreFloat4(frustum + 16 * i, {n[0], n[1], n[2], d});
  }
}

void TransformPointPerspective(uint32_t out, uint32_t point, uint32_t matrix) {
  camera_internal::StoreFloat4(out, PerspectivePoint(point, matrix));
}

uint32_t TestSphereInFrustum(uint32_t centre, uint32_t, uint32_t frustum, uint32_t matrix, float radius) {
  const Float4 p = PerspectivePoint(centre, matrix);
  auto f = GuestRef<ViewFrustum>(frustum);
  for (const FrustumPlane& plane : f->planes) {
    const float d = plane.x * p[0] + plane.y * p[1] + plane.z * p[2] + plane.distance;
    if (d > radius) return 0;
  }
  return 1;
}

}  // namespace game
