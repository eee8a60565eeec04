/*
 * Builds matrices in guest memory: a node's rotation from three angles, and the view of one cube
 * face from the origin. Both write to the address the caller passes and keep their intermediate
 * values in a guest stack frame.
 */
#include "game/view_render/view_transforms.h"

#include <spdlog/spdlog.h>

#include "game/cameras/look_at.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/support/guest.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// Stores four floats, the fourth the image's one.
void StoreVector(uint32_t at, float x, float y, float z) {
  Store<float>(at, x);
  Store<float>(at + 4, y);
  Store<float>(at + 8, z);
  Store<float>(at + 12, Load<float>(kImageOne));
}

}  // namespace

// Starts from identity and accumulates Z by c, X by a, then Y by b. Matrix products do not
// commute, so reordering the steps changes the result.
uint32_t BuildNodeRotation(uint32_t out, float a, float b, float c) {
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t j = 0; j < 4; ++j) Store<float>(out + 16 * i + 4 * j, i == j ? 1.0f : 0.0f);
  }
  GuestStackFrame frame;
  const uint32_t step = frame.Allocate(sizeof(Matrix4x4));
  BuildRotationZ(step, c);
  MultiplyMatrix4x4(out, out, step);
  BuildRotationX(step, a);
  MultiplyMatrix4x4(out, out, step);
  BuildRotationY(step, b);
  MultiplyMatrix4x4(out, out, step);
  return out;
}

void BuildViewTransformSet(uint32_t out, uint32_t face) {
  // The face indexes both direction tables, so a bad one is logged and leaves the output
  // untouched.
  if (face >= kCubeFaceCount) {
    if (auto* log = CoreLogger()) log->error("BuildViewTransformSet: face {} is not a cube face; nothing built", face);
    return;
  }
  const float p = Load<float>(kImageOne), z = Load<float>(kImageZero), m = Load<float>(kImageMinusOne);
  struct Direction {
    float x, y, z;
  };
  const Direction forward[kCubeFaceCount] = {{p, z, z}, {m, z, z}, {z, p, z}, {z, m, z}, {z, z, p}, {z, z, m}};
  // Faces 2 and 3 look along Y, where a Y up vector would be parallel to the view direction; they
  // use Z instead.
  const Direction up[kCubeFaceCount] = {{z, p, z}, {z, p, z}, {z, z, m}, {z, z, p}, {z, p, z}, {z, p, z}};
  GuestStackFrame frame;
  const uint32_t eye = frame.Allocate(48), target = eye + 16, up_vector = eye + 32;
  StoreVector(eye, z, z, z);
  StoreVector(target, forward[face].x, forward[face].y, forward[face].z);
  StoreVector(up_vector, up[face].x, up[face].y, up[face].z);
  BuildLookAtMatrix(out, eye, target, up_vector);
}

}  // namespace game
