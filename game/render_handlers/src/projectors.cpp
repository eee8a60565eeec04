/*
 * Sets up two texture projectors for the shaders, one orthographic and one perspective. Each
 * builds a view matrix from an eye and a target, builds its projection, joins the two with a bias
 * that moves clip space into texture space, and passes the result on with a texture and colour.
 * Temporary vectors and matrices live in a guest stack frame, because the matrix routines take
 * guest addresses. Tuning values come from the shared sky constants.
 */
#include "game/render_handlers/projectors.h"

#include <cstddef>

#include "console/crt.h"
#include "game/cameras/look_at.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/projection.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/shading_constants.h"
#include "game/render_handlers/sky_data.h"
#include "game/scene_objects/matrix_from_floats.h"
#include "game/scene_objects/vector_transform.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"
#include "handler_internal.h"

namespace game {

namespace {

using handler_internal::kMatrixBytes;

using handler_internal::F;

void PutVector(uint32_t out, float x, float y, float z, float w) {
  Store<float>(out, x);
  Store<float>(out + 4, y);
  Store<float>(out + 8, z);
  Store<float>(out + 12, w);
}

// out := (view x projection) x the texture-space bias.
void CombineWithBias(GuestStackFrame& frame, uint32_t out, uint32_t view, uint32_t projection) {
  const float zero = F(ZeroConstant), one = F(UnitConstant), half = F(kImageOneHalf);
  const uint32_t bias = frame.Allocate(kMatrixBytes);
  // Scale sits on the diagonal and the offset in the last row. With a half of 0.5, clip y from -1
  // to 1 becomes 0 to 1; x gets the same offset but takes its scale from biasX, while depth passes
  // through unchanged.
  BuildMatrixFromFloats(bias, float(Sky()->biasX), zero, zero, zero, zero, half, zero, zero, zero, zero, one, zero,
                        half, half, zero, one);
  MultiplyMatrix4x4(out, view, projection);
  // The result is both source and destination here, so this relies on MultiplyMatrix4x4 accepting
  // an output that is also an input.
  MultiplyMatrix4x4(out, out, bias);
}

}  // namespace

// Maps the box to clip space for a view that looks down negative z, with depth 0 at the near plane
// and 1 at the far plane; unlike BuildPerspectiveMatrix it does not reverse depth. For left 0 and
// right 4 the x scale is 0.5 and the offset -1, so 0 goes to -1 and 4 to 1. Opposite sides must
// differ, as must near and far, since their differences are divisors.
void BuildOrthoOffCenterMatrix(uint32_t out, float left, float right, float bottom, float top, float near_distance,
                               float far_distance) {
  const float zero = F(ZeroConstant), one = F(UnitConstant), two = 2.0f;
  const float depth = one / (near_distance - far_distance);
  const float rows[16] = {
      one / (right - left) * two, 0.0f, 0.0f, 0.0f,
      0.0f, one / (top - bottom) * two, 0.0f, 0.0f,
      0.0f, 0.0f, depth, zero,
      (left + right) / (left - right), (top + bottom) / (bottom - top), near_distance / (near_distance - far_distance),
      one,
  };
  for (uint32_t i = 0; i < 16; ++i) Store<float>(out + 4 * i, rows[i]);
}

void SetOrthoProjector(uint32_t world, uint32_t size, uint32_t offset, uint32_t texture, uint32_t tint) {
  const float zero = F(ZeroConstant), one = F(UnitConstant), half = F(kImageOneHalf);
  auto sky = Sky();
  GuestStackFrame frame;
  const uint32_t eye = frame.Allocate(16), target = frame.Allocate(16), up = frame.Allocate(16);
  const uint32_t view = frame.Allocate(kMatrixBytes), projection = frame.Allocate(kMatrixBytes);
  const uint32_t matrix = frame.Allocate(kMatrixBytes), colour = frame.Allocate(16);

  PutVector(eye, zero, F(offset + 4), zero, one);
  TransformVector4(eye, eye, world);
  // The drop is added after the transform, so the target differs from the eye in world y alone,
  // however the object is turned.
  PutVector(target, F(eye), F(eye + 4) + float(sky->drop), F(eye + 8), F(eye + 12));
  // A w of zero keeps the translation of the world matrix out of this direction; the eye above
  // uses one because it is a position.
  PutVector(up, zero, zero, one, zero);
  TransformVector4(up, up, world);
  BuildLookAtMatrix(view, eye, target, up);

  // The eye took just the y offset; x and z shift the window instead. A width of 10 with an x
  // offset of 3 spans -2 to 8.
  const float width = F(size), depth = F(size + 4), x = F(offset), z = F(offset + 8);
  BuildOrthoOffCenterMatrix(projection, x - half * width, x + half * width, z - half * depth, z + half * depth, zero,
                            one);
  CombineWithBias(frame, matrix, view, projection);
  SetMeshParamMatrix(matrix);  // SetProjectorAMatrix
  SetDrawParamWordA(texture);  // SetProjectorATexture

  const float scale = sky->byteScale;
  // The packed tint holds alpha in the top byte, then red, green and blue. 0x80FF0000 gives 255,
  // 0, 0 and 128, each times byteScale, with alpha stored last.
  PutVector(colour, float((tint >> 16) & 0xFF) * scale, float((tint >> 8) & 0xFF) * scale, float(tint & 0xFF) * scale,
            float(tint >> 24) * scale);
  SetMeshFadeColour(colour);  // SetProjectorATint
}

void SetPerspectiveProjector(uint32_t world, uint32_t size, uint32_t point, uint32_t colour, uint32_t, uint32_t,
                             uint32_t range, uint32_t texture, float scalar, float distance) {
  auto sky = Sky();
  GuestStackFrame frame;
  const uint32_t eye = frame.Allocate(16), target = frame.Allocate(16);
  const uint32_t view = frame.Allocate(kMatrixBytes), projection = frame.Allocate(kMatrixBytes);
  const uint32_t matrix = frame.Allocate(kMatrixBytes);

  const float q[4] = {F(point), F(point + 4), F(point + 8), F(UnitConstant)};
  PutVector(eye, q[0], q[1], q[2], q[3]);
  // The look offset is added in local space, before the transform, so the projector turns with its
  // object. The up vector below is a fixed constant and does not.
  PutVector(target, q[0] + float(sky->lookOffsetB[0]), q[1] + float(sky->lookOffsetB[1]),
            q[2] + float(sky->lookOffsetB[2]), q[3] + float(sky->lookOffsetB[3]));
  TransformVector4(eye, eye, world);
  TransformVector4(target, target, world);
  BuildLookAtMatrix(view, eye, target, kSkyConstants + uint32_t(offsetof(SkyConstants, upVectorB)));

  const float width = F(size), height = F(size + 4);
  // BuildPerspectiveMatrix halves this angle itself. A width equal to the distance gives 45
  // degrees here, hence a half angle of 22.5.
  const float angle = float(console::atan(double(width / distance)));
  BuildPerspectiveMatrix(projection, angle, width / height, sky->nearB, sky->farB);  // BuildAngleMatrix
  CombineWithBias(frame, matrix, view, projection);
  SetProjectorBMatrix(matrix);
  SetDrawParamWordB(texture);   // SetProjectorBTexture
  SetProjectorBRange(range);
  SetMeshParamVector(colour);   // SetProjectorBColour
  SetMeshParamScalar(scalar);   // SetProjectorBScalar
}

}  // namespace game
