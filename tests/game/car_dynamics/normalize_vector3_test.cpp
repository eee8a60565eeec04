// The car frame math's vector normalisation in place.

#include <cmath>

#include "game/car_dynamics/normalize_vector3.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kVector = 0x40200000;

class NormalizeVector3 : public vk8test::GuestMemoryTest {
 protected:
  std::array<float, 3> Normalize(float x, float y, float z) {
    PutFloats(kVector, {x, y, z, 7});
    EXPECT_EQ(game::NormalizeVector3(kVector), kVector);
    EXPECT_EQ(ReadBE<float>(kVector + 12), 7.0f);  // the fourth word is not touched
    return GetFloats<3>(kVector);
  }
};

TEST_F(NormalizeVector3, ScalesToUnitLengthInPlace) {
  const float cases[][3] = {{3, 4, 12}, {0, -2, 0}, {1e-15f, 0, -1e-15f}, {1e18f, 3e18f, -2e18f}, {0.1f, 0.2f, 0.3f}};
  for (const auto& v : cases) {
    const auto n = Normalize(v[0], v[1], v[2]);
    const double l = std::hypot(double(v[0]), double(v[1]), double(v[2]));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], v[i] / l, 2e-7) << v[0] << " " << i;
  }
}

TEST_F(NormalizeVector3, SumsTheSquaresXThenZThenY) {
  // The squares are summed x, z, y, each addition fused with its product; for
  // this vector the x, y, z order gives a different length.
  auto squared = [](float a, float b, float c) { return std::fma(c, c, std::fma(b, b, a * a)); };
  const float x = 1.1646591424942017f, y = -0.3507560193538666f, z = 2.3574836254119873f;
  const float q = squared(x, z, y);
  ASSERT_NE(std::sqrt(q), std::sqrt(squared(x, y, z)));
  const float k = 1.0f / std::sqrt(q);
  EXPECT_EQ(Normalize(x, y, z), (std::array<float, 3>{x * k, y * k, z * k}));
}

TEST_F(NormalizeVector3, ZeroVectorGivesNotANumber) {
  for (float c : Normalize(0, 0, 0)) EXPECT_TRUE(std::isnan(c));
}

}  // namespace
