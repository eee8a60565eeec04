// The view volume: the tangent of an angle, the six planes of a view and the
// sphere test against them, and the perspective point transform.
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#include "game/cameras/tangent.h"
#include "game/cameras/view_frustum.h"
#include "game/math/math_data.h"
#include "guest_test.h"

namespace {

constexpr float kViewVolumePi = std::numbers::pi_v<float>;
// The six planes fill the first 96 bytes, four floats each. The remaining 64 must survive a build.
constexpr uint32_t kViewVolumeFrustum = 0x40000000;  // 160 bytes
constexpr uint32_t kViewVolumeMatrix = 0x40000100;
constexpr uint32_t kPoint = 0x40000140;
constexpr uint32_t kViewVolumeOut = 0x40000150;

using Plane = std::array<float, 4>;

// Visible reads the planes and matrix already in guest memory, so a test has to build the frustum
// and put a matrix before calling it.
class ViewVolumeTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    game::WriteMathImageData();
    Claim(kViewVolumeFrustum, 160);
  }
  // A plane is (a, b, c, d) with its normal pointing out of the view: a point is outside when ax +
  // by + cz + d is above zero.
  Plane GetPlane(uint32_t i) const { return GetFloats<4>(kViewVolumeFrustum + 16 * i); }
  // Points are row vectors: entries 12 to 14 hold the translation, and entries 3, 7, 11 and 15
  // produce w.
  void PutMatrix(std::array<float, 16> m) {
    Claim(kViewVolumeMatrix, 64);
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(kViewVolumeMatrix + 4 * i, m[i]);
  }
  void PutIdentity() { PutMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}); }
  uint32_t Visible(std::array<float, 3> centre, float radius) {
    // The fourth float is 99 although the transform takes it as 1. If it were used, a translation
    // in the matrix would count 99 times.
    PutFloats(kPoint, {centre[0], centre[1], centre[2], 99.0f});
    return game::TestSphereInFrustum(kPoint, 0xDEAD0000, kViewVolumeFrustum, kViewVolumeMatrix, radius);
  }
};

TEST_F(ViewVolumeTest, TangentOfAnglesWithinAndBeyondOneTurn) {
  struct Case {
    float angle;
    double expected;
  };
  const Case cases[] = {
      {0.5f, std::tan(0.5)},
      {-1.2f, std::tan(-1.2)},
      {3.0f, std::tan(3.0)},
      {0.5f + 6 * kViewVolumePi, std::tan(0.5)},    // three turns up
      {-0.5f - 4 * kViewVolumePi, std::tan(-0.5)},  // two turns down
      {kViewVolumePi / 4, 1.0},
  };
  for (const Case& c : cases) {
    // The tolerance is relative above one and absolute below: tan(-1.2) is about -2.57 and gets
    // 5.1e-5, while tan(3.0), about -0.14, gets 2e-5.
    EXPECT_NEAR(game::ComputeTangent(c.angle), c.expected, 2e-5 * std::max(1.0, std::fabs(c.expected)))
        << c.angle;
  }
}

TEST_F(ViewVolumeTest, TangentOfZeroAndFarTurns) {
  EXPECT_EQ(game::ComputeTangent(-0.0f), 0.0f);
  EXPECT_EQ(game::ComputeTangent(0.0f), 0.0f);
  // Forty turns away the whole turns come off, not the angle.
  EXPECT_NEAR(game::ComputeTangent(0.3f + 80 * kViewVolumePi), std::tan(0.3), 2e-4);
  // Near 251.6 neighbouring floats lie about 1.5e-5 apart, so the angle is already rounded before
  // the call. That is why the tolerance is wider than for the nearer turns.
  EXPECT_NEAR(game::ComputeTangent(-0.3f - 80 * kViewVolumePi), std::tan(-0.3), 2e-4);
}

// fov pi/2 (T = 1), aspect 2, near 1, far 100: the planes in closed form.
TEST_F(ViewVolumeTest, PlanesOfASymmetricView) {
  game::BuildViewFrustum(kViewVolumeFrustum, kViewVolumePi / 2, 2.0f, 1.0f, 100.0f);
  // At depth 1 the view reaches y = 1 and x = 2, giving normals along (0, 1, 1) and (1, 0, 2), of
  // lengths sqrt(2) and sqrt(5). The edge point (-2, 0, -1) gives 2f - 2f = 0 on plane 2.
  const float h = 1.0f / std::sqrt(2.0f), f = 1.0f / std::sqrt(5.0f);
  const Plane expected[6] = {{0, h, h, 0}, {0, -h, h, 0}, {-f, 0, 2 * f, 0}, {f, 0, 2 * f, 0},
                             {0, 0, 1, 1}, {0, 0, -1, -100}};
  for (uint32_t i = 0; i < 6; ++i) {
    const Plane p = GetPlane(i);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_NEAR(p[k], expected[i][k], 2e-6) << "plane " << i << " [" << k << "]";
    // Side planes pass through the eye, so d is zero. EXPECT_NEAR accepts either zero, hence the
    // separate look at the sign bit.
    if (i < 4) {
      EXPECT_TRUE(std::signbit(p[3])) << "side plane " << i << " has d = -0";
    }
  }
}

TEST_F(ViewVolumeTest, AspectOneMirrorsTopAndBottomIntoTheSides) {
  game::BuildViewFrustum(kViewVolumeFrustum, 1.1f, 1.0f, 0.5f, 2000.0f);
  const Plane top = GetPlane(game::kFrustumTop), bottom = GetPlane(game::kFrustumBottom);
  const Plane left = GetPlane(game::kFrustumLeft), right = GetPlane(game::kFrustumRight);
  // Equal half angles make left the bottom plane with x and y exchanged: (0, -h, k, d) becomes
  // (-h, 0, k, d). The comparison is exact, so both pairs must round alike.
  EXPECT_EQ(left, (Plane{bottom[1], bottom[0], bottom[2], bottom[3]}));
  EXPECT_EQ(right, (Plane{top[1], top[0], top[2], top[3]}));
}

TEST_F(ViewVolumeTest, NearAndFarMoveOnlyTheirOwnPlanes) {
  // Each word past the planes gets a marker containing its own offset, so a stray write or a moved
  // word shows up after the two builds.
  for (uint32_t i = 96; i < 160; i += 4) WriteBE<uint32_t>(kViewVolumeFrustum + i, 0xA5A50000 + i);
  game::BuildViewFrustum(kViewVolumeFrustum, 1.0f, 1.5f, 1.0f, 100.0f);
  std::array<Plane, 6> first;
  for (uint32_t i = 0; i < 6; ++i) first[i] = GetPlane(i);
  game::BuildViewFrustum(kViewVolumeFrustum, 1.0f, 1.5f, 3.0f, 40.0f);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(GetPlane(i), first[i]) << "plane " << i;
  // For near = 3 a point at z = -3 gives -3 + 3 = 0 and lies on the plane.
  EXPECT_EQ(GetPlane(game::kFrustumNear), (Plane{0, 0, 1, 3}));
  EXPECT_EQ(GetPlane(game::kFrustumFar), (Plane{0, 0, -1, -40}));
  for (uint32_t i = 96; i < 160; i += 4) EXPECT_EQ(ReadBE<uint32_t>(kViewVolumeFrustum + i), 0xA5A50000 + i) << "+" << i;
}

// The planes admit exactly the points the view can see.
TEST_F(ViewVolumeTest, PlanesBoundTheVisibleRegion) {
  // The field of view is the full vertical angle, so at depth d the half height is t*d and the
  // half width t*aspect*d. At depth 10 these are about 5.46 and 8.74, and the cases sit one
  // percent to either side.
  const float fov = 1.0f, aspect = 1.6f, t = std::tan(0.5f);
  game::BuildViewFrustum(kViewVolumeFrustum, fov, aspect, 2.0f, 50.0f);
  PutIdentity();
  const float d = 10.0f;
  struct Case {
    std::array<float, 3> centre;
    uint32_t visible;
  };
  const Case cases[] = {
      {{0, 0.99f * t * d, -d}, 1},          {{0, 1.01f * t * d, -d}, 0},
      {{0, -1.01f * t * d, -d}, 0},         {{0.99f * t * aspect * d, 0, -d}, 1},
      {{1.01f * t * aspect * d, 0, -d}, 0}, {{-1.01f * t * aspect * d, 0, -d}, 0},
      {{0, 0, -1.99f}, 0},                  {{0, 0, -49.9f}, 1},
      {{0, 0, -50.1f}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Visible(c.centre, 0.0f), c.visible) << c.centre[0] << " " << c.centre[1] << " " << c.centre[2];
  }
}

TEST_F(ViewVolumeTest, SpheresAgainstThePlanes) {
  game::BuildViewFrustum(kViewVolumeFrustum, kViewVolumePi / 2, 1.0f, 1.0f, 100.0f);
  PutIdentity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::array<float, 3> centre;
    float radius;
    uint32_t visible;
  };
  // A sphere is rejected only when its distance beyond a plane exceeds the radius. The centre (0,
  // 0, 1) is 1 + 1 = 2 beyond near: radius 2 keeps it, 1.999 does not. A NaN distance compares
  // false with everything, so no plane rejects that centre.
  const Case cases[] = {
      {"ahead", {0, 0, -10}, 1, 1},
      {"straddling the near plane", {0, 0, -0.5f}, 1, 1},
      {"behind the eye", {0, 0, 5}, 1, 0},
      {"distance to the near plane equals the radius", {0, 0, 1}, 2, 1},
      {"just beyond the radius", {0, 0, 1}, 1.999f, 0},
      {"past far by the radius", {0, 0, -103}, 3, 1},
      {"past far by more", {0, 0, -103}, 2.5f, 0},
      {"NaN centre", {nan, 0, -10}, 1, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Visible(c.centre, c.radius), c.visible) << c.what;
}

// The centre goes through the matrix and its perspective divide: the world
// moved 20 along x and every entry doubled (w = 2).
TEST_F(ViewVolumeTest, SphereCentresGoThroughTheViewMatrix) {
  game::BuildViewFrustum(kViewVolumeFrustum, kViewVolumePi / 2, 1.0f, 1.0f, 100.0f);
  PutMatrix({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, -40, 0, 0, 2});
  // x = 2*20 - 40 = 0, z = -20 and w = 2, so the centre lands at (0, 0, -10), straight ahead.
  EXPECT_EQ(Visible({20, 0, -10}, 0.5f), 1u);
  // This centre lands at (-20, 0, -10), about 7.07 outside the left plane, far more than the
  // radius.
  EXPECT_EQ(Visible({0, 0, -10}, 0.5f), 0u) << "20 to the left of a 90-degree view at depth 10";
  PutIdentity();
  EXPECT_EQ(Visible({0, 0, -10}, 0.5f), 1u);
}

TEST_F(ViewVolumeTest, PerspectiveTransformDividesByW) {
  PutMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0});  // w = -z
  PutFloats(kPoint, {4, 6, -2, 123});
  Claim(kViewVolumeOut, 16);
  game::TransformPointPerspective(kViewVolumeOut, kPoint, kViewVolumeMatrix);
  EXPECT_EQ(GetFloats<4>(kViewVolumeOut), (std::array<float, 4>{2, 3, -1, 1}));
  PutIdentity();
  // Only this call can expose a use of the stored 123: the earlier matrix has a zero last row,
  // while here w would become 123 and x 4/123.
  game::TransformPointPerspective(kPoint, kPoint, kViewVolumeMatrix);
  EXPECT_EQ(GetFloats<4>(kPoint), (std::array<float, 4>{4, 6, -2, 1})) << "in place; w read as 1";
}

// The batch gives each point what the single transform gives it, bit for
// bit (inexact divides by w included), and reads the matrix before writing:
// results written over the matrix are those of the matrix as it was.
TEST_F(ViewVolumeTest, PointsTransformedTogetherMatchOneByOne) {
  constexpr uint32_t kPoints = 0x40000200, kOne = 0x40000300, kAll = 0x40000400;
  PutMatrix({0.7f, 0.1f, 0, 0.03f, -0.2f, 1.3f, 0.4f, 0.01f, 0.05f, 0.3f, 0.9f, -1.1f, 2.5f, -1.5f, 0.25f, 3.3f});
  PutFloats(kPoints, {1.25f, -3.5f, 7.0f, 0, 0.1f, 0.2f, -0.3f, 9, -11.0f, 4.0f, 0.5f, 0, 3.0f, 3.0f, -13.0f, 0});
  Claim(kOne, 64);
  Claim(kAll, 64);
  // These single results are the reference for both batch calls below.
  for (uint32_t k = 0; k < 4; ++k) game::TransformPointPerspective(kOne + 16 * k, kPoints + 16 * k, kViewVolumeMatrix);
  game::TransformPointsPerspective(kAll, kPoints, 4, kViewVolumeMatrix);
  EXPECT_EQ((GetFloats<16>(kAll)), (GetFloats<16>(kOne)));
  // Four results of 16 bytes cover the whole matrix. Rereading it after the first point would
  // spoil the later ones. This call comes last because it destroys the matrix.
  game::TransformPointsPerspective(kViewVolumeMatrix, kPoints, 4, kViewVolumeMatrix);
  EXPECT_EQ((GetFloats<16>(kViewVolumeMatrix)), (GetFloats<16>(kOne))) << "written over the matrix it read";
}

// On host records the batch gives what the guest routine gives, bit for
// bit, four points at a time and the rest one by one: w = 0 (the unrefined,
// infinite reciprocal), a negative w, a NaN, and inexact divides.
TEST_F(ViewVolumeTest, PointsInHostRecordsMatchTheGuestRoutine) {
  constexpr uint32_t kPoints = 0x40000200, kAll = 0x40000400;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The entries -1.25 and 2.5 are exact in binary, so w for point 1 cancels to a true zero and not
  // to a small remainder.
  const std::array<float, 16> m = {0.7f, 0.1f, 0, 0.03f, -0.2f, 1.3f, 0.4f, 0.01f,
                                   0.05f, 0.3f, 0.9f, -1.25f, 2.5f, -1.5f, 0.25f, 2.5f};
  PutMatrix(m);
  game::Matrix4x4 matrix;
  for (uint32_t i = 0; i < 16; ++i) matrix.m[i / 4][i % 4] = m[i];
  // Point 1 has w = 0.03 x + 0.01 y - 1.25 z + 2.5 = 0 with x = y = 0, z = 2.
  std::array<float, 4> points[6] = {{1.25f, -3.5f, 7.0f, 0}, {0, 0, 2.0f, 0},     {-11.0f, 4.0f, 0.5f, 0},
                                    {0.1f, nan, -0.3f, 0},   {3.0f, 3.0f, -13.0f, 0}, {0.5f, -0.25f, 100.0f, 0}};
  Claim(kPoints, 96);
  Claim(kAll, 96);
  for (uint32_t k = 0; k < 6; ++k) {
    // The guest copy is big-endian while the host records keep native order, so both routines
    // start from the same values.
    for (uint32_t j = 0; j < 4; ++j) WriteBE<float>(kPoints + 16 * k + 4 * j, points[k][j]);
  }
  game::TransformPointsPerspective(kAll, kPoints, 6, kViewVolumeMatrix);
  std::array<float, 4> out[6];
  // Six points make one group of four and two left over. The zero w and the NaN fall in the group,
  // and negative w occurs in both: about -6.2 for point 0 and -122.5 for point 5.
  game::TransformPointsPerspective(out, points, 6, matrix);
  for (uint32_t k = 0; k < 6; ++k) {
    const auto expected = GetFloats<4>(kAll + 16 * k);
    for (uint32_t j = 0; j < 4; ++j) {
      // Bits are compared because a NaN never equals itself as a float, and because 0 and -0 would
      // pass as equal.
      EXPECT_EQ(std::bit_cast<uint32_t>(out[k][j]), std::bit_cast<uint32_t>(expected[j])) << k << " " << j;
    }
  }
  EXPECT_TRUE(std::isinf(out[1][0])) << "w = 0: the unrefined, infinite reciprocal";
  // The input is overwritten here, so this has to follow the call that filled out.
  game::TransformPointsPerspective(points, points, 6, matrix);
  for (uint32_t k = 0; k < 6; ++k) {
    EXPECT_EQ(std::bit_cast<uint32_t>(points[k][2]), std::bit_cast<uint32_t>(out[k][2])) << "in place, " << k;
  }
}

}  // namespace
