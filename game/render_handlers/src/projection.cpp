/*
 * Builds a perspective matrix with reversed depth: an ordinary projection is written to the output
 * first, then multiplied in place by a remap matrix. The factors are read from guest memory, so
 * they must be stored there before the first call.
 */
#include "game/render_handlers/projection.h"

#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/render_handlers/render_constants.h"
#include "game/scene_objects/matrix_from_floats.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"

namespace game {

void BuildPerspectiveMatrix(uint32_t out, float angle, float aspect, float near_distance, float far_distance) {
  const float z = Load<float>(ZeroConstant), minus_one = Load<float>(kImageMinusOne);
  const float half_angle = angle * Load<float>(kPerspectiveHalfAngle);
  GuestStackFrame frame;
  const uint32_t sine = frame.Allocate(8), cosine = sine + 4;
  SinCosSeries(half_angle, sine, cosine);
  // Cotangent of the half angle, so the angle must not be zero.
  const float ys = Load<float>(cosine) / Load<float>(sine);
  const float xs = ys / aspect;
  const float a = far_distance / (near_distance - far_distance);
  const float b = a * near_distance;
  BuildMatrixFromFloats(out, xs, z, z, z, z, ys, z, z, z, z, a, minus_one, z, z, b, z);
  // With a scale of 1 and a flip of -1, depth d becomes 1 - d: the near plane lands on 1 and the
  // far plane on 0.
  const float k1 = Load<float>(kDepthRemapScale), k2 = Load<float>(kDepthRemapFlip);
  const uint32_t remap = frame.Allocate(sizeof(Matrix4x4));
  BuildMatrixFromFloats(remap, k1, z, z, z, z, k1, z, z, z, z, k2, z, z, z, k1, k1);
  MultiplyMatrix4x4(out, out, remap);
}

}  // namespace game
