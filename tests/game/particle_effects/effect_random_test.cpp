// The effects' random generator and helpers: known answers from seed 0.
#include <array>
#include <bit>

#include "effect_test.h"
#include "rex/memory/guest_heap.h"

namespace {

// Checks the effects' random generator and the helpers beside it against answers worked out by
// hand. The draws share one seed word in guest memory and each moves it on, so the tests write
// that word anew wherever an answer must start from a known state. The curve and clamp tests pass
// four-float vectors by guest address, and the pool test counts live heap blocks.
constexpr uint32_t kEffectRandomOut = 0x40030000, kPoints = 0x40030100;

class EffectRandomTest : public vk8test::EffectTest {
 protected:
  uint32_t Seed() const { return ReadBE<uint32_t>(game::EffectSeedAddress()); }
};

constexpr uint32_t kFirst = 1'013'904'223;  // 0 x 1,664,525 + 1,013,904,223
// Unsigned arithmetic wraps modulo 2^32, which gives 1,196,435,762; a wider type would give
// another value.
constexpr uint32_t kSecond = kFirst * 1'664'525u + 1'013'904'223u;

TEST_F(EffectRandomTest, DrawsFromSeedZero) {
  // A draw returns the new state shifted right by one, so it stays below 2^31, while the seed word
  // keeps all 32 bits.
  EXPECT_EQ(game::EffectRandomNext(), 506'952'111u);
  EXPECT_EQ(Seed(), kFirst);
  EXPECT_EQ(game::EffectRandomNext(), kSecond >> 1);

  WriteBE<uint32_t>(game::EffectSeedAddress(), 0);
  // 1,013,904,223 >> 8 = 3,960,563, times 2^-24.
  EXPECT_EQ(game::EffectRandomUnit(), 3'960'563.0f / 16'777'216.0f);
  WriteBE<uint32_t>(game::EffectSeedAddress(), 0);
  // The unit draw is about 0.236, so the spread is 2 x 0.236 - 1, about -0.528.
  EXPECT_EQ(game::EffectRandomSpread(), 2.0f * 3'960'563.0f / 16'777'216.0f - 1.0f);
  WriteBE<uint32_t>(game::EffectSeedAddress(), 0);
  EXPECT_EQ(game::EffectRandomSign(), 1.0f) << "223 modulo 1,000 is below 500: c1";
  // From seed kFirst: the next seed's remainder decides.
  const float second_sign = kSecond % 1000u < 500u ? 1.0f : -1.0f;
  // kSecond ends in 762, which is not below 500, so the expected sign is -1.
  EXPECT_EQ(game::EffectRandomSign(), second_sign);
}

TEST_F(EffectRandomTest, SignedIntDrawsTwiceAndSignsByTheFirst) {
  // A limit of 0 means a remainder modulo 1, hence 0, yet both draws still advance the seed.
  EXPECT_EQ(game::EffectRandomSignedInt(0), 0);
  EXPECT_EQ(Seed(), kSecond);
  WriteBE<uint32_t>(game::EffectSeedAddress(), 0);
  // a = kFirst (223: positive), r = (kSecond >> 1) mod 11.
  EXPECT_EQ(game::EffectRandomSignedInt(10), int32_t((kSecond >> 1) % 11));
  // A seed whose first draw leaves 500 or more modulo 1,000 negates.
  uint32_t seed = 0;
  while ((seed * 1'664'525u + 1'013'904'223u) % 1000u < 500u) ++seed;
  // The search stops at seed 1: 1,013,904,223 + 1,664,525 = 1,015,568,748 leaves 748. The size
  // comes from the second draw modulo n + 1, so the limit itself can occur.
  WriteBE<uint32_t>(game::EffectSeedAddress(), seed);
  const uint32_t a = seed * 1'664'525u + 1'013'904'223u;
  const uint32_t b = a * 1'664'525u + 1'013'904'223u;
  EXPECT_EQ(game::EffectRandomSignedInt(1000), -int32_t((b >> 1) % 1001));
}

TEST_F(EffectRandomTest, TheCurveRunsFromP0ToP2WithP1AndP3Inside) {
  PutFloats(kPoints, {1, 2, 3, 4, 10, 20, 30, 40, 5, 6, 7, 8, -1, -2, -3, -4});
  const uint32_t p0 = kPoints, p1 = kPoints + 16, p2 = kPoints + 32, p3 = kPoints + 48;
  Claim(kEffectRandomOut, 16);
  game::EvaluateCubicCurve(kEffectRandomOut, p0, p1, p2, p3, 0.0f);
  EXPECT_EQ(GetFloats<4>(kEffectRandomOut), (std::array<float, 4>{1, 2, 3, 4}));
  game::EvaluateCubicCurve(kEffectRandomOut, p0, p1, p2, p3, 1.0f);
  EXPECT_EQ(GetFloats<4>(kEffectRandomOut), (std::array<float, 4>{5, 6, 7, 8}));
  // t = 0.5: weights 1/8, 3/8 (P1), 3/8 (P3), 1/8 (P2).
  game::EvaluateCubicCurve(kEffectRandomOut, p0, p1, p2, p3, 0.5f);
  EXPECT_EQ(GetFloats<4>(kEffectRandomOut), (std::array<float, 4>{(1 + 30 + 5 - 3) / 8.0f, (2 + 60 + 6 - 6) / 8.0f,
                                                      (3 + 90 + 7 - 9) / 8.0f, (4 + 120 + 8 - 12) / 8.0f}));
  // A swapped pair of weights would move the quarter point: P1 carries
  // 3 t u^2, P3 3 t^2 u.
  game::EvaluateCubicCurve(kEffectRandomOut, p0, p1, p2, p3, 0.25f);
  // For the first lane this is (27 + 270 + 5 - 9) / 64 = 293 / 64, about 4.578.
  EXPECT_FLOAT_EQ(GetFloats<4>(kEffectRandomOut)[0], 27.0f / 64 * 1 + 27.0f / 64 * 10 + 1.0f / 64 * 5 + 9.0f / 64 * -1);
  // The output may be an input.
  game::EvaluateCubicCurve(p1, p0, p1, p2, p3, 1.0f);
  EXPECT_EQ(GetFloats<4>(p1), (std::array<float, 4>{5, 6, 7, 8}));
}

TEST_F(EffectRandomTest, ClampHoldsEachLaneAndGivesHiWhenLoIsAboveHi) {
  PutFloats(kPoints, {-2, 0.5f, 3, 1});
  Claim(kEffectRandomOut, 16);
  game::ClampVector4(kEffectRandomOut, kPoints, 0.0f, 1.0f);
  EXPECT_EQ(GetFloats<4>(kEffectRandomOut), (std::array<float, 4>{0, 0.5f, 1, 1}));
  // The upper bound is applied last: -2 is raised to 2, then cut to -1. The other order would
  // leave 2 in each lane.
  game::ClampVector4(kEffectRandomOut, kPoints, 2.0f, -1.0f);
  EXPECT_EQ(GetFloats<4>(kEffectRandomOut), (std::array<float, 4>{-1, -1, -1, -1}));
}

TEST_F(EffectRandomTest, APoolIsReleasedOnce) {
  const uint32_t set = 0x40030200;
  WriteBE<uint32_t>(set, console::OperatorNew(64));
  const auto live = rex::memory::GeneralHeap().LiveBlocks();
  // The set's first word holds the block's address. Releasing zeroes that word, and the second
  // call finds 0 and frees nothing.
  game::ReleaseParticlePool(set);
  EXPECT_EQ(ReadBE<uint32_t>(set), 0u);
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), live - 1);
  game::ReleaseParticlePool(set);
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), live - 1);
}

}  // namespace
