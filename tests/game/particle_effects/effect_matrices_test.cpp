// The scale helper of the effect matrices.
#include <array>

#include "game/math/math_data.h"
#include "game/particle_effects/effect_matrices.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kIn = 0x40000000, kOut = 0x40000040;

class EffectMatrixTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    game::WriteMathImageData();
  }
};

TEST_F(EffectMatrixTest, ScalingMultipliesTheFirstThreeColumnsWhereverTheResultGoes) {
  const std::array<float, 16> in = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const std::array<float, 16> scaled = {2, -2, 1.5f, 4, 10, -6, 3.5f, 8, 18, -10, 5.5f, 12, 26, -14, 7.5f, 16};
  for (uint32_t out : {kOut, kIn}) {
    SCOPED_TRACE(out);
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(kIn + 4 * i, in[i]);
    Claim(kOut, 64);
    game::ApplyScaleXYZ(out, kIn, 2.0f, -1.0f, 0.5f);
    EXPECT_EQ(GetFloats<16>(out), scaled);
  }
}

}  // namespace
