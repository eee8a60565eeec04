// The view volume of a symmetric perspective view: its six planes in view
// space (eye at the origin looking along -z, x right, y up), the record the
// 3D views keep them in, and the sphere test against them. Nothing here
// keeps state: any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/math/math.h"
#include "game/support/guest.h"

namespace game {

// A plane {normal, distance}: the normal has unit length and points out of
// the volume, so normal . p + distance > 0 lies outside.
struct FrustumPlane {
  be<float> x, y, z, distance;
};

// Planes 0 to 5: top, bottom, left, right, near, far. +96..+143 belong to
// the caller; +144 is the address of the matrix that takes world points into
// this view space, which the caller stores after BuildViewFrustum.
struct ViewFrustum {
  FrustumPlane planes[6];
  be<int32_t> cycle;  // the cycle number of the scene clock (SceneClock)
  be<int32_t> coursePosition;
  be<uint32_t> words104[2];
  be<float> x;
  be<uint32_t> word116;
  be<float> z;
  be<uint32_t> word124;
  be<float> position[4];
  be<uint32_t> viewMatrix;
};
static_assert(offsetof(ViewFrustum, cycle) == 96);
static_assert(offsetof(ViewFrustum, coursePosition) == 100);
static_assert(offsetof(ViewFrustum, x) == 112);
static_assert(offsetof(ViewFrustum, z) == 120);
static_assert(offsetof(ViewFrustum, position) == 128);
static_assert(offsetof(ViewFrustum, viewMatrix) == 144);

enum FrustumPlaneIndex : uint32_t {
  kFrustumTop = 0,
  kFrustumBottom = 1,
  kFrustumLeft = 2,
  kFrustumRight = 3,
  kFrustumNear = 4,
  kFrustumFar = 5,
};

// Writes the six planes (+0..+95) of the view of vertical field of view
// `field_of_view` (radians), aspect (width / height) and the two distances
// (both positive). With T the tangent of half the field of view, a point at
// depth D is inside while |y| <= T D, |x| <= T aspect D and
// -far <= z <= -near. The side planes pass through the eye (their distance
// is -0).
void BuildViewFrustum(uint32_t frustum, float field_of_view, float aspect, float near, float far);

// out = x row 0 + (y row 1 + (z row 2 + row 3)) of the matrix, all four
// components times the reciprocal of the fourth (refined twice; for w = 0
// the unrefined, infinite reciprocal). The point's fourth float is not read;
// out may be the point or the matrix.
void TransformPointPerspective(uint32_t out, uint32_t point, uint32_t matrix);
// TransformPointPerspective of `count` points 16 bytes apart from `points`
// into `count` results 16 bytes apart from `out`, the matrix read once
// first (out may be the points or the matrix).
void TransformPointsPerspective(uint32_t out, uint32_t points, uint32_t count, uint32_t matrix);
// The same on points and a matrix held outside guest memory (out may be the
// points).
void TransformPointsPerspective(std::array<float, 4>* out, const std::array<float, 4>* points, uint32_t count,
                                const Matrix4x4& matrix);

// The centre (x, y, z, 1) times the view matrix, divided by w, against each
// plane: 0 at the first plane whose distance (normal . point + distance)
// exceeds the radius, else 1. `unused` is not read.
uint32_t TestSphereInFrustum(uint32_t centre, uint32_t unused, uint32_t frustum, uint32_t matrix, float radius);

// TestSphereInFrustum with the view's planes and matrix read once, for passes
// that test many spheres against one view (nothing may change them in
// between). The same steps in the same order: the same answers, bit for bit.
class FrustumSphereTest {
 public:
  FrustumSphereTest(uint32_t frustum, uint32_t matrix);
  bool Inside(float x, float y, float z, float radius) const;

  // Sixteen spheres at once, row i holding sphere i's x, y, z and radius:
  // bit i of the result is set when sphere i is inside. Each sphere takes
  // Inside's steps, so each bit is Inside's answer; the spheres go through
  // the steps side by side, groups of them interleaved.
  struct SphereRows {
    static constexpr int kCount = 16;
    alignas(16) float spheres[kCount][4];
  };
  unsigned InsideMask(const SphereRows& spheres) const;
  // The two forms InsideMask picks from (the same steps, the same bits): four
  // lanes at a time on any x86-64, eight with AVX where the processor has it
  // (InsideMaskEightWide then; the answer of InsideMaskFourWide otherwise).
  unsigned InsideMaskFourWide(const SphereRows& spheres) const;
  unsigned InsideMaskEightWide(const SphereRows& spheres) const;
  static bool HasEightWide();

  // A point and a limit: a sphere's centre is near while
  // sqrt((dx dx + dy dy) + dz dz) < limit, d being the centre minus the
  // point, each step in single precision.
  struct NearTest {
    float x, y, z, limit;
  };
  // InsideMask, and in `near` bit i set when sphere i's centre is near (the
  // bits of all sixteen rows), taken with the same rows; the same two forms.
  unsigned InsideMask(const SphereRows& spheres, const NearTest& test, unsigned& near) const;
  unsigned InsideMaskFourWide(const SphereRows& spheres, const NearTest& test, unsigned& near) const;
  unsigned InsideMaskEightWide(const SphereRows& spheres, const NearTest& test, unsigned& near) const;

 private:
  alignas(16) float rows_[4][4];
  // Plane components by kind (x, y, z, distance) for planes 0-5; two more
  // planes that no point is outside of fill the last vector.
  alignas(16) float planes_[4][8];
};

}  // namespace game
