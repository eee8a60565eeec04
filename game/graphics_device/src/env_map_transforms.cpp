// The environment map's matrices: the tetrahedron faces' views and
// projections and the cube faces' view-projections.
#include <cmath>

#include "game/cameras/look_at.h"
#include "game/graphics_device/env_map.h"
#include "game/graphics_device/render_globals.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/render_handlers/projection.h"
#include "game/support/stack_frame.h"
#include "game/view_render/view_transforms.h"
#include "graphics_internal.h"

namespace game {

namespace {

constexpr uint32_t kMatrixBytes = sizeof(Matrix4x4);

// The constants the tables are made of: one, zero, minus one and a half.
struct Units {
  float u, z, m, h;
};
Units LoadUnits() {
  return {Load<float>(kImageOne), Load<float>(kImageZero), Load<float>(kImageMinusOne), Load<float>(kImageOneHalf)};
}

// The identity of U and Z, with element (row, column) replaced by `value`.
void StoreStepMatrix(uint32_t at, const Units& k, uint32_t row, uint32_t column, float value) {
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t j = 0; j < 4; ++j) Store<float>(at + 16 * i + 4 * j, i == j ? k.u : k.z);
  }
  Store<float>(at + 16 * row + 4 * column, value);
}

void StoreVector(uint32_t at, float x, float y, float z, float w) {
  Store<float>(at, x);
  Store<float>(at + 4, y);
  Store<float>(at + 8, z);
  Store<float>(at + 12, w);
}

}  // namespace

void BuildEnvMapFaceView(uint32_t out, uint32_t face) {
  if (!graphics_internal::IsEnvMapFace("BuildEnvMapFaceView", face)) return;
  const Units k = LoadUnits();
  struct Vector {
    float x, y, z;
  };
  // Each target is a tetrahedron corner direction; the eye is the centre.
  const Vector targets[kEnvMapFaceCount] = {{k.m, k.m, k.u}, {k.m, k.u, k.m}, {k.u, k.m, k.m}, {k.u, k.u, k.u}};
  const Vector ups[kEnvMapFaceCount] = {{k.u, k.u, k.u}, {k.m, k.u, k.u}, {k.m, k.u, k.m}, {k.u, k.u, k.m}};
  GuestStackFrame frame;
  const uint32_t eye = frame.Allocate(48), target = eye + 16, up = eye + 32;
  StoreVector(eye, k.z, k.z, k.z, k.u);
  StoreVector(target, targets[face].x, targets[face].y, targets[face].z, k.u);
  StoreVector(up, ups[face].x, ups[face].y, ups[face].z, k.u);
  BuildLookAtMatrix(out, eye, target, up);
}

void BuildEnvMapFaceProjection(uint32_t out, uint32_t face, float near_distance, float far_distance) {
  if (!graphics_internal::IsEnvMapFace("BuildEnvMapFaceProjection", face)) return;
  const Units k = LoadUnits();
  const float a = float(std::sqrt(Load<double>(kEnvMapAspectSquare)));
  const float b = float(std::sqrt(Load<double>(kEnvMapTangentSquare)));
  const float tangent = Load<float>(kEnvMapTangentNumerator), factor = Load<float>(kEnvMapFieldFactor);
  const float angle = float(std::atan(double(tangent) / double(b)) * double(factor));
  const float aspect = factor / a;
  const float far_face = Load<float>(kEnvMapFarScale) * far_distance;

  // The shifts of y (first, second, third) of even and odd faces.
  const float even_shift = Load<float>(kEnvMapEvenShift), odd_shift = Load<float>(kEnvMapOddShift);
  const bool odd = face % 2 != 0;
  const float shifts[3] = {odd ? odd_shift : even_shift, odd ? k.u : k.m, odd ? k.m : k.u};

  GuestStackFrame frame;
  const uint32_t r = frame.Allocate(2 * kMatrixBytes), step = r + kMatrixBytes;
  BuildPerspectiveMatrix(r, angle, aspect, near_distance, far_face);
  auto apply = [&](uint32_t row, uint32_t column, float value, uint32_t into) {
    StoreStepMatrix(step, k, row, column, value);
    MultiplyMatrix4x4(into, r, step);
  };
  apply(0, 0, k.u, r);         // I
  apply(3, 1, shifts[0], r);   // T(a1)
  apply(3, 1, shifts[1], r);   // T(a2)
  apply(1, 0, k.h, r);         // S
  apply(3, 1, shifts[2], r);   // T(a3)
  apply(0, 0, k.u, out);       // I
}

void BuildEnvMapCubeFaceTransforms() {
  const Units k = LoadUnits();
  const float field = Load<float>(kEnvMapCubeField), near_distance = Load<float>(kEnvMapCubeNear),
              far_distance = Load<float>(kEnvMapCubeFar);
  GuestStackFrame frame;
  const uint32_t view = frame.Allocate(2 * kMatrixBytes), projection = view + kMatrixBytes;
  for (uint32_t i = 0; i < kCubeFaceCount; ++i) {
    BuildViewTransformSet(view, i);
    BuildPerspectiveMatrix(projection, field, k.u, near_distance, far_distance);
    // Mirrors x: the cube texture's face orientation.
    Store<float>(projection, Load<float>(projection) * k.m);
    const uint32_t entry = kGraphicsManagerGlobalsAddress + offsetof(GraphicsManagerGlobals, EnvMapCubeFaceTransforms) +
                           i * kMatrixBytes;
    MultiplyMatrix4x4(entry, view, projection);
  }
}

}  // namespace game
