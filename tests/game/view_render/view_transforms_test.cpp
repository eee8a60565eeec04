// The node rotation and the six cube-face views.
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "game/math/math_data.h"
#include "game/view_render/view_transforms.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kOut = 0x40000000;

using Vector = std::array<float, 3>;

class ViewTransformTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    game::WriteMathImageData();
    Claim(kOut, 64);
  }
  // Column j (0 to 2) of the first three rows.
  Vector Column(uint32_t j) const {
    const auto m = GetFloats<16>(kOut);
    return {m[j], m[4 + j], m[8 + j]};
  }
  // The vector through the matrix (a row vector, no translation).
  Vector Turn(Vector p) const {
    const auto m = GetFloats<16>(kOut);
    Vector out{};
    for (int j = 0; j < 3; ++j) out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j];
    return out;
  }
};

void ExpectNear(const Vector& actual, const Vector& expected) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected[k], 1e-6) << "component " << k;
}

TEST_F(ViewTransformTest, EachCubeFaceLooksAlongItsAxis) {
  // Right, up and backward axes in world coordinates, face by face.
  const std::array<Vector, 3> axes[game::kCubeFaceCount] = {
      {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}, {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
      {{{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}}, {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
      {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
  };
  for (uint32_t face = 0; face < game::kCubeFaceCount; ++face) {
    SCOPED_TRACE(face);
    game::BuildViewTransformSet(kOut, face);
    for (uint32_t j = 0; j < 3; ++j) ExpectNear(Column(j), axes[face][j]);
    const auto m = GetFloats<16>(kOut);
    for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(m[12 + j], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
  }
}

TEST_F(ViewTransformTest, AFaceOutsideTheCubeWritesNothing) {
  // 6 is the first face past the cube; 0xFFFFFFFF is a face of -1.
  for (uint32_t face : {6u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(face);
    PutFloats(kOut, {7, 7, 7, 7});
    vk8test::LogCapture log;
    game::BuildViewTransformSet(kOut, face);
    EXPECT_EQ(GetFloats<4>(kOut), (std::array<float, 4>{7, 7, 7, 7}));
    EXPECT_TRUE(log.Contains("BuildViewTransformSet: face " + std::to_string(face) + " is not a cube face"));
  }
}

// The rotation turns about z by c first, then about x by a, then about y by
// b (row vectors).
TEST_F(ViewTransformTest, TheNodeRotationTurnsAboutZThenXThenY) {
  const float q = std::numbers::pi_v<float> / 2;
  struct Case {
    const char* name;
    float a, b, c;
    Vector in, out;
  };
  const Case cases[] = {
      {"about x", q, 0, 0, {0, 1, 0}, {0, 0, 1}},
      {"about y", 0, q, 0, {0, 0, 1}, {1, 0, 0}},
      {"about z", 0, 0, q, {1, 0, 0}, {0, 1, 0}},
      // z takes y to -x, x leaves -x, y takes -x to z.
      {"all three", q, q, q, {0, 1, 0}, {0, 0, 1}},
      // z takes x to y, x takes y to z, y takes z to x.
      {"all three, x", q, q, q, {1, 0, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(game::BuildNodeRotation(kOut, c.a, c.b, c.c), kOut);
    ExpectNear(Turn(c.in), c.out);
    const auto m = GetFloats<16>(kOut);
    EXPECT_EQ(m[15], 1.0f);
  }
}

}  // namespace
