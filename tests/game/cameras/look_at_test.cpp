// The look-at view matrix.
#include <array>
#include <cmath>

#include "game/cameras/look_at.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kEye = 0x40000000, kTarget = 0x40000010, kUp = 0x40000020, kLookAtOut = 0x40000040;

using Matrix = std::array<float, 16>;
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class LookAtTest : public vk8test::GuestMemoryTest {
 protected:
  void Put(std::array<float, 3> eye, std::array<float, 3> target, std::array<float, 3> up) {
    PutFloats(kEye, {eye[0], eye[1], eye[2], 1});
    PutFloats(kTarget, {target[0], target[1], target[2], 1});
    PutFloats(kUp, {up[0], up[1], up[2], 1});
    Claim(kLookAtOut, 64);
  }
  // The point through the matrix at `at` (a row vector, w = 1).
  std::array<float, 3> Apply(uint32_t at, std::array<float, 3> p) const {
    const auto m = GetFloats<16>(at);
    std::array<float, 3> out{};
    for (int j = 0; j < 3; ++j) out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
    return out;
  }
};

TEST_F(LookAtTest, LookingDownMinusZFromTheOriginIsTheIdentity) {
  Put({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
  game::BuildLookAtMatrix(kLookAtOut, kEye, kTarget, kUp);
  EXPECT_EQ(GetFloats<16>(kLookAtOut), kIdentity);
}

TEST_F(LookAtTest, TheEyeMovesToTheOriginWhateverTheOutputOverwrites) {
  const Matrix expected = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
  for (uint32_t out : {kLookAtOut, kEye, kUp}) {
    SCOPED_TRACE(out);
    Put({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
    game::BuildLookAtMatrix(out, kEye, kTarget, kUp);
    EXPECT_EQ(GetFloats<16>(out), expected);
  }
}

// From anywhere: the target lies straight ahead (on -z at its distance) and
// the up vector points up in view space.
TEST_F(LookAtTest, TheTargetLiesAheadAndUpPointsUp) {
  Put({3, 4, 5}, {-1, 2, 1}, {0, 0, 2});
  game::BuildLookAtMatrix(kLookAtOut, kEye, kTarget, kUp);
  const auto target = Apply(kLookAtOut, {-1, 2, 1});
  EXPECT_NEAR(target[0], 0, 1e-5);
  EXPECT_NEAR(target[1], 0, 1e-5);
  EXPECT_NEAR(target[2], -6, 1e-5);  // |(4, 2, 4)| = 6
  const auto above = Apply(kLookAtOut, {3, 4, 6});  // one unit along up from the eye
  EXPECT_NEAR(above[0], 0, 1e-5);
  EXPECT_GT(above[1], 0);
}

}  // namespace
