// The prepared sphere test (planes and matrix read once) against the plain
// single-precision steps of the sphere test, on many views and spheres: the
// same answer for every sphere, also for spheres whose distance to a plane is
// exactly their radius (any other rounding of the steps tips some of them),
// and for points at infinity or with w = 0. The near bits taken with the
// mask against the plain distance steps, with limits at the distance itself
// and a float either side of it.
#include <array>
#include <cmath>
#include <limits>
#include <random>

#include "game/cameras/view_frustum.h"
#include "game/math/math_data.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kFrustum = 0x40000000;  // 96 bytes of planes
constexpr uint32_t kMatrix = 0x40000100;
constexpr uint32_t kCentre = 0x40000140;

struct View {
  float m[4][4];
  float planes[6][4];
};

// The largest plane distance of the centre, each step rounded to single
// precision in the order the test documents: the point is inside while this
// does not exceed the radius.
float FarthestPlaneDistance(const View& v, float x, float y, float z) {
  float p[4];
  for (int j = 0; j < 4; ++j) {
    volatile float c = z * v.m[2][j] + v.m[3][j];
    volatile float b = y * v.m[1][j] + c;
    p[j] = x * v.m[0][j] + b;
  }
  // 1 / w refined twice, or unrefined when the first refinement is NaN.
  const float w = p[3];
  const float e = 1.0f / w;
  volatile float r1 = e - e * (w * e - 1.0f);
  volatile float r2 = r1 - r1 * (w * r1 - 1.0f);
  const float scale = std::isnan(r1) ? e : r2;
  for (float& c : p) c *= scale;
  float farthest = -std::numeric_limits<float>::infinity();
  bool nan = false;
  for (const auto& n : v.planes) {
    volatile float a = n[0] * p[0];
    volatile float b = a + n[1] * p[1];
    volatile float c = b + n[2] * p[2];
    const float d = c + n[3];
    if (std::isnan(d)) nan = true;
    if (d > farthest) farthest = d;
  }
  return nan && farthest == -std::numeric_limits<float>::infinity() ? std::numeric_limits<float>::quiet_NaN()
                                                                      : farthest;
}

// sqrt((dx dx + dy dy) + dz dz), d the centre minus the point, each step
// rounded to single precision in that order.
float PlainDistance(const game::FrustumSphereTest::NearTest& t, float x, float y, float z) {
  const float dx = x - t.x, dy = y - t.y, dz = z - t.z;
  volatile float xx = dx * dx;
  volatile float xy = xx + dy * dy;
  volatile float sum = xy + dz * dz;
  return std::sqrt(float(sum));
}

class PreparedSphereTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    game::WriteMathImageData();
    Claim(kFrustum, 96);
    Claim(kMatrix, 64);
    Claim(kCentre, 16);
  }
  void Put(const View& v) {
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(kMatrix + 4 * i, v.m[i / 4][i % 4]);
    for (uint32_t i = 0; i < 24; ++i) WriteBE<float>(kFrustum + 4 * i, v.planes[i / 4][i % 4]);
  }
  // The forms of the test, which must agree. The sixteen-sphere forms get
  // the sphere in its next row, beside the spheres asked before it.
  bool Inside(const game::FrustumSphereTest& prepared, float x, float y, float z, float radius) {
    PutFloats(kCentre, {x, y, z, 0.0f});
    const bool one_by_one = game::TestSphereInFrustum(kCentre, 0, kFrustum, kMatrix, radius) != 0;
    EXPECT_EQ(prepared.Inside(x, y, z, radius), one_by_one) << x << " " << y << " " << z << " r " << radius;
    row_ = (row_ + 1) % game::FrustumSphereTest::SphereRows::kCount;
    rows_.spheres[row_][0] = x;
    rows_.spheres[row_][1] = y;
    rows_.spheres[row_][2] = z;
    rows_.spheres[row_][3] = radius;
    EXPECT_EQ((prepared.InsideMask(rows_) >> row_ & 1) != 0, one_by_one)
        << "row " << row_ << ": " << x << " " << y << " " << z << " r " << radius;
    // Both forms the mask is taken with, whichever this processor picks.
    const unsigned four = prepared.InsideMaskFourWide(rows_);
    EXPECT_EQ((four >> row_ & 1) != 0, one_by_one) << "four wide, row " << row_;
    EXPECT_EQ(prepared.InsideMaskEightWide(rows_), four) << "row " << row_;
    // With the near test: the same inside bits, and the sphere's near bit.
    unsigned near_four = 0, near_eight = 0, near = 0;
    EXPECT_EQ(prepared.InsideMaskFourWide(rows_, near_, near_four), four) << "row " << row_;
    EXPECT_EQ(prepared.InsideMaskEightWide(rows_, near_, near_eight), four) << "row " << row_;
    EXPECT_EQ(prepared.InsideMask(rows_, near_, near), four) << "row " << row_;
    EXPECT_EQ(near_eight, near_four) << "row " << row_;
    EXPECT_EQ(near, near_four) << "row " << row_;
    const bool near_plain = PlainDistance(near_, x, y, z) < near_.limit;
    EXPECT_EQ((near_four >> row_ & 1) != 0, near_plain)
        << "row " << row_ << ": " << x << " " << y << " " << z << " limit " << near_.limit;
    (near_plain ? near_count_ : far_count_) += 1;
    return one_by_one;
  }
  game::FrustumSphereTest::SphereRows rows_{};
  int row_ = 0;
  // The near test the spheres are taken with.
  game::FrustumSphereTest::NearTest near_{0.0f, 0.0f, 0.0f, 1.0f};
  int near_count_ = 0, far_count_ = 0;
};

TEST_F(PreparedSphereTest, AgreesWithThePlainStepsOnRandomViewsAndOnTheBoundary) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> any(-3.0f, 3.0f);
  std::uniform_real_distribution<float> far(-500.0f, 500.0f);
  int inside = 0, outside = 0, boundary_inside = 0;
  for (int view = 0; view < 200; ++view) {
    View v{};
    for (auto& row : v.m) {
      for (float& c : row) c = any(random);
    }
    for (auto& plane : v.planes) {
      for (float& c : plane) c = any(random);
    }
    if (view % 2 == 0) {
      // A real view volume through an arbitrary matrix.
      game::BuildViewFrustum(kFrustum, 0.5f + float(view % 7) * 0.2f, 1.0f + float(view % 3) * 0.4f, 0.5f, 300.0f);
      const auto built = GetFloats<24>(kFrustum);
      for (uint32_t i = 0; i < 24; ++i) v.planes[i / 4][i % 4] = built[i];
    }
    Put(v);
    const game::FrustumSphereTest prepared(kFrustum, kMatrix);
    for (int s = 0; s < 100; ++s) {
      const float x = far(random), y = far(random), z = far(random);
      const float d = FarthestPlaneDistance(v, x, y, z);
      // A radius from either side of the farthest distance, and the distance
      // itself (inside: the test is "exceeds").
      const float radius = s % 3 == 0 ? d : s % 3 == 1 ? d - std::fabs(d) * 1e-3f : d + std::fabs(d) * 1e-3f;
      const bool expected = !(d > radius);
      // The near limit: the centre's distance from a random point (not
      // near: the test is "less than"), or a float above or below it.
      near_ = {far(random), far(random), far(random), 0.0f};
      const float distance = PlainDistance(near_, x, y, z);
      near_.limit = s % 4 == 0   ? distance
                    : s % 4 == 1 ? std::nextafter(distance, 0.0f)
                                 : std::nextafter(distance, std::numeric_limits<float>::infinity());
      const bool got = Inside(prepared, x, y, z, radius);
      EXPECT_EQ(got, expected) << "view " << view << " sphere " << s;
      (got ? inside : outside) += 1;
      if (s % 3 == 0 && got) ++boundary_inside;
    }
  }
  // Both answers were met, and the spheres exactly on their radius count as
  // inside.
  EXPECT_GT(inside, 1000);
  EXPECT_GT(outside, 1000);
  EXPECT_GT(boundary_inside, 6000);
  // The limits a float above the distance, and only they, make the centres near.
  EXPECT_EQ(near_count_, 10000);
  EXPECT_EQ(far_count_, 10000);
}

TEST_F(PreparedSphereTest, PointsAtInfinityAndWithoutDepthAreNeverReportedOutsideByAPlaneOfNaN) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  View v{};
  for (int i = 0; i < 4; ++i) v.m[i][i] = 1.0f;
  game::BuildViewFrustum(kFrustum, 1.0f, 1.5f, 1.0f, 100.0f);
  const auto built = GetFloats<24>(kFrustum);
  for (uint32_t i = 0; i < 24; ++i) v.planes[i / 4][i % 4] = built[i];
  Put(v);
  const game::FrustumSphereTest prepared(kFrustum, kMatrix);
  struct Case {
    float x, y, z, radius;
  };
  const Case cases[] = {
      {0, 0, -10, 1},     {0, 0, 10, 1},          {1000, 0, -10, 1}, {0, 0, -kInf, 1},
      {kInf, 0, -10, 1},  {std::nanf(""), 0, 0, 1}, {0, 0, -10, kInf}, {0, 0, -10, std::nanf("")},
  };
  // Near limits of infinity, NaN, zero and below; a point at infinity.
  const game::FrustumSphereTest::NearTest near_tests[] = {
      {0, 0, 0, kInf}, {0, 0, 0, std::nanf("")}, {0, 0, 0, 0.0f}, {0, 0, -10, -0.0f}, {0, 0, -10, 1e-30f},
      {kInf, 0, 0, kInf}, {0, 0, -10, 1e-45f},
  };
  for (const auto& t : near_tests) {
    near_ = t;
    for (const Case& c : cases) {
      const float d = FarthestPlaneDistance(v, c.x, c.y, c.z);
      EXPECT_EQ(Inside(prepared, c.x, c.y, c.z, c.radius), !(d > c.radius)) << c.x << " " << c.y << " " << c.z;
    }
  }
  // w = 0: the last column of the matrix zero, every coordinate infinite or NaN.
  v.m[3][3] = 0.0f;
  Put(v);
  const game::FrustumSphereTest flat(kFrustum, kMatrix);
  for (const Case& c : cases) {
    const float d = FarthestPlaneDistance(v, c.x, c.y, c.z);
    EXPECT_EQ(Inside(flat, c.x, c.y, c.z, c.radius), !(d > c.radius)) << c.x << " " << c.y << " " << c.z;
  }
}

}  // namespace
