/*
 * Tests bounding spheres against two side planes through the eye. SetupCullView writes the planes
 * and a level view matrix into the shared CullView block, and CullPartSphere reads them back for
 * each part. The setup must therefore run again after the draw state's view changes and before
 * parts are tested. Without a current draw state the setup leaves the planes and the matrix alone
 * and the test culls nothing.
 */
#include "game/render_handlers/cull_view.h"

#include "game/cameras/look_at.h"
#include "game/cameras/tangent.h"
#include "game/math/math.h"
#include "game/render_handlers/arc_tangent.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/mesh_data.h"
#include "game/render_handlers/shading_constants.h"
#include "game/render_handlers/target_clears.h"
#include "game/scene_objects/vector_transform.h"

namespace game {

namespace {

uint32_t Field(std::size_t offset) { return kCullView + uint32_t(offset); }

void Put(uint32_t address, float x, float y, float z, float w) {
  Store<float>(address, x);
  Store<float>(address + 4, y);
  Store<float>(address + 8, z);
  Store<float>(address + 12, w);
}

float Dot4(uint32_t a, uint32_t b) {
  float sum = 0.0f;
  for (uint32_t i = 0; i < 4; ++i) sum += Load<float>(a + 4 * i) * Load<float>(b + 4 * i);
  return sum;
}

}  // namespace

void SetupCullView() {
  UploadEyeConstants();
  const uint32_t s = CurrentDrawState();
  if (s == 0) return;
  const float zero = ScreenZero(), one = ScreenUnit(), side = Load<float>(kCullSide);
  const uint32_t plane_a = Field(offsetof(CullView, planeA)), plane_b = Field(offsetof(CullView, planeB));
  Put(plane_a, one, zero, zero, zero);
  Put(plane_b, side, zero, zero, zero);
  const auto state = GuestRef<DrawState>(s);
  // Scaling the tangent, not the angle, by P1 gives the half angle across the other axis: 0.5
  // radians with P1 = 1.5 gives about 0.69.
  const float half = ArcTangentEntry(ComputeTangent(state->P0 * Load<float>(kCullHalf)) * state->P1);
  const float turn = Load<float>(kCullTurn) * half;

  const uint32_t identity = Field(offsetof(CullView, identity)), rotation = Field(offsetof(CullView, rotation));
  for (uint32_t i = 0; i < 16; ++i) Store<float>(identity + 4 * i, i % 5 == 0 ? one : zero);
  ApplyAxisRotationB(rotation, turn);
  MultiplyMatrix4x4(rotation, identity, rotation);
  TransformVector4(plane_a, plane_a, rotation);
  // The rotation block is reused for the opposite turn, so plane A has to be transformed before
  // this point.
  ApplyAxisRotationB(rotation, -turn);
  MultiplyMatrix4x4(rotation, identity, rotation);
  TransformVector4(plane_b, plane_b, rotation);

  const uint32_t to_world = s + uint32_t(offsetof(DrawState, inverseView));
  const uint32_t eye = Field(offsetof(CullView, eye)), target = Field(offsetof(CullView, target)),
                 up = Field(offsetof(CullView, up));
  // The fourth component 1 lets the eye and target take the translation of the inverse view; the
  // up vector has 0.
  Put(eye, zero, zero, zero, one);
  TransformVector4(eye, eye, to_world);
  Put(target, zero, zero, side, one);
  TransformVector4(target, target, to_world);
  // Giving the target the eye's height keeps the culling view level when the camera looks up or
  // down.
  Store<float>(target + 4, Load<float>(eye + 4));
  Put(up, zero, one, zero, zero);
  BuildLookAtMatrix(Field(offsetof(CullView, matrix)), eye, target, up);
}

uint8_t CullPartSphere(uint32_t centre, float radius) {
  const uint32_t s = CurrentDrawState();
  if (s == 0) return 0;
  const uint32_t p = Field(offsetof(CullView, point));
  TransformVector4(p, centre, s + uint32_t(offsetof(DrawState, model)));
  TransformVector4(p, p, Field(offsetof(CullView, matrix)));
  // A sphere is culled only when wholly behind a plane: with radius 2, a distance of -3 is culled
  // and -1 is kept.
  if (Dot4(p, Field(offsetof(CullView, planeA))) < -radius) return 1;
  if (Dot4(p, Field(offsetof(CullView, planeB))) < -radius) return 1;
  return 0;
}

}  // namespace game
