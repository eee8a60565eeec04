// The scale helper of the effect matrices.
#include <array>

#include "game/math/math_data.h"
#include "game/particle_effects/effect_matrices.h"
#include "guest_test.h"

namespace {

// The two matrices lie 0x40 bytes apart, exactly sixteen 4-byte floats, so the input ends where
// the output begins.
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
  // The first pass writes to a separate matrix and the second scales in place, where a result
  // stored too early would spoil an input still to be read. The input is rewritten on each pass.
  // Row 0 goes from (1, 2, 3, 4) to (1 x 2, 2 x -1, 3 x 0.5, 4).
  for (uint32_t out : {kOut, kIn}) {
    SCOPED_TRACE(out);
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(kIn + 4 * i, in[i]);
    Claim(kOut, 64);
    game::ApplyScaleXYZ(out, kIn, 2.0f, -1.0f, 0.5f);
    EXPECT_EQ(GetFloats<16>(out), scaled);
  }
}

}  // namespace

namespace {

using M = std::array<float, 16>;

class EffectPlacementTest : public EffectMatrixTest {
 protected:
  static constexpr uint32_t kVector = 0x40000080;
  void Put(uint32_t address, const M& m) {
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(address + 4 * i, m[i]);
  }
};

TEST_F(EffectPlacementTest, ScaleThenMoveGivesTheMatrixThatScalesAndPlaces) {
  Claim(kOut, 64);
  Claim(kVector, 16);
  Put(kOut, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  PutFloats(kVector, {4, -5, 6, 99});  // the fourth is not read
  // Scaling comes first so that the offset stays unscaled: row 3 ends as (4, -5, 6). Moving first
  // would give (12, -15, 18).
  game::ApplyScaleXYZ(kOut, kOut, 3.0f, 3.0f, 3.0f);
  game::ApplyTranslationVector(kOut, kOut, kVector);
  EXPECT_EQ(GetFloats<16>(kOut), (M{3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 4, -5, 6, 1}));
  // Unit factors and a zero vector leave a matrix as it was.
  const M any = {1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 13, 14, 15, 1};
  Put(kIn, any);
  PutFloats(kVector, {0, 0, 0, 7});
  game::ApplyScaleXYZ(kOut, kIn, 1.0f, 1.0f, 1.0f);
  game::ApplyTranslationVector(kOut, kOut, kVector);
  EXPECT_EQ(GetFloats<16>(kOut), any);
}

TEST_F(EffectPlacementTest, ANonAffineMatrixMovesEveryRowByItsFourthColumn) {
  Claim(kOut, 64);
  Claim(kVector, 16);
  Put(kIn, {1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 1, -1, 5, 6, 7, 1});
  PutFloats(kVector, {1, 2, 3, 0});
  // Row 0 has 2 in its fourth column, so it gains 2 x (1, 2, 3) and becomes (3, 4, 6). Row 2 has
  // -1 there and loses the vector once: (0, 0, 1) becomes (-1, -2, -2).
  game::ApplyTranslationVector(kOut, kIn, kVector);
  // out[i][j] = in[i][j] + in[i][3] x v[j] for j < 3; column 3 unchanged.
  EXPECT_EQ(GetFloats<16>(kOut), (M{3, 4, 6, 2, 0, 1, 0, 0, -1, -2, -2, -1, 6, 8, 10, 1}));
}

}  // namespace
