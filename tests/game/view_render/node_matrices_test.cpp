// View node matrices: the corner matrices at their places in the write
// half, ViewNodeB's shear pair, the mirrored rows and the point-and-
// direction kernel, as known answers built from quarter turns, scales and
// translations.
#include <array>
#include <numbers>

#include "game/math/math_data.h"
#include "game/view_render/node_matrices.h"
#include "guest_test.h"
#include "known_matrices.h"

namespace {

using namespace vk8test;  // the known matrices
// As a float this falls just short of or past a true quarter turn, so its cosine comes out near
// 4e-8 rather than 0; Expect's tolerance absorbs that against the exact known matrices.
constexpr float kQuarter = std::numbers::pi_v<float> / 2;
constexpr uint32_t kNode = 0x40300000;  // 8480 bytes of node
constexpr uint32_t kScratch = 0x40310000;

class NodeMatricesTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    // The node's range ends exactly where the scratch range begins, so the two claims touch
    // without overlapping.
    Claim(kNode, 0x10000);
    Claim(kScratch, 0x1000);
    // The constants' range has to be claimed before WriteMathImageData fills it.
    Claim(game::kMathImageDataFirst, game::kMathImageDataEnd - game::kMathImageDataFirst);
    game::WriteMathImageData();
  }
  // Sixteen big-endian floats, row by row, with the translation in elements 12 to 14. Points are
  // row vectors, so Multiply(a, b) applies a first and then b.
  void Put(uint32_t at, const Matrix& m) {
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(at + 4 * i, m[i]);
  }
  Matrix Get(uint32_t at) {
    Matrix m;
    for (uint32_t i = 0; i < 16; ++i) m[i] = ReadBE<float>(at + 4 * i);
    return m;
  }
  void Vector(uint32_t at, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    for (uint32_t i = 0; i < 4; ++i) WriteBE<float>(at + 4 * i, v[i]);
  }
  void Expect(const Matrix& got, const Matrix& want, const std::string& what) {
    for (uint32_t i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << what << " element " << i;
  }
};

TEST_F(NodeMatricesTest, CornerMatricesGoToTheirPlacesInTheWriteHalf) {
  // Both selector values run, so each half is shown to get its matrices relative to its own start,
  // 3984 bytes apart.
  for (uint8_t h : {0, 1}) {
    WriteBE<uint8_t>(kNode + game::kViewNodeHalfSelector, h);
    const uint32_t half = kNode + 16 + 3984u * h;
    ASSERT_EQ(game::NodeWriteHalf(kNode), half);
    // Scale and translation together expose a wrong product order: corner 3 at (3, 1, 2) must land
    // on (2 x 3 + 10, 2 + 20, 4 + 30) = (16, 22, 34), while the reverse order would give (13, 21,
    // 32).
    const Matrix base = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 20, 30, 1};
    Put(half, base);
    for (uint32_t k = 0; k < 4; ++k) {
      Vector(kNode + game::kViewNodeCornerPoints + 16 * k, float(k), 1, 2, 1);
      Vector(kNode + game::kViewNodeCornerAngles + 16 * k, 0, 0, 0, 0);
    }
    // Corner 0 turns about x and y; corner 3 has only a y angle (not read
    // for corners 2 and 3); corner 2 turns about x.
    Vector(kNode + game::kViewNodeCornerAngles + 0, kQuarter, kQuarter, 0, 0);
    Vector(kNode + game::kViewNodeCornerAngles + 48, 0, kQuarter, 0, 0);
    Vector(kNode + game::kViewNodeCornerAngles + 32, kQuarter, 0, 0, 0);
    game::UpdateNodeJoints(kNode, half);
    const auto placed = [&](uint32_t k) { return Multiply(Translation(float(k), 1, 2), base); };
    // Offsets count up by 64 in the corner order 1, 0, 3, 2, not by corner number. Corner 0 shows
    // the split of its turns: Ma takes x and y, Mb only y, Mc neither. Corner 2's x turn reaches
    // Mb alone, and corner 3's y angle must leave all three unturned.
    const struct {
      uint32_t k, ma, mb, mc;
      Matrix a, b, c;
    } corners[] = {
        {1, 320, 64, 576, placed(1), placed(1), placed(1)},
        {0, 384, 128, 640, Multiply(kRx, Multiply(kRy, placed(0))), Multiply(kRy, placed(0)), placed(0)},
        {3, 448, 192, 704, placed(3), placed(3), placed(3)},
        {2, 512, 256, 768, placed(2), Multiply(kRx, placed(2)), placed(2)},
    };
    for (const auto& c : corners) {
      const std::string what = "h " + std::to_string(h) + " corner " + std::to_string(c.k);
      Expect(Get(half + c.ma), c.a, what + " Ma");
      Expect(Get(half + c.mb), c.b, what + " Mb");
      Expect(Get(half + c.mc), c.c, what + " Mc");
    }
  }
}

TEST_F(NodeMatricesTest, TheShearPairFollowsTheCornersRiseAboutThePivots) {
  const uint32_t half = kNode + 16;
  const Matrix base = Translation(100, 0, 0);
  Put(half, base);
  // Each shear is the corner's rise times this scale, negated for corner 1: a rise of 0.5 gives
  // -1.0 there, and a rise of 0.25 gives +0.5 for corner 0.
  WriteBE<float>(kNode + game::kViewNodeBShearScale, 2.0f);
  Vector(kNode + game::kViewNodeBPivot1, 3, 4, 5, 1);
  Vector(kNode + game::kViewNodeBPivot0, -3, 4, 5, 1);
  const struct {
    const char* name;
    float rise1, rise0;
    float shear1, shear0;
  } cases[] = {{"at rest", 0, 0, 0, 0}, {"risen", 0.5f, 0.25f, -1.0f, 0.5f}, {"lowered", -0.5f, -1, 1.0f, -2.0f}};
  for (const auto& c : cases) {
    // Only y differs from the rest position, by the case's rise. The base matrix is put once
    // before the loop, so later cases also rely on the build leaving it unchanged.
    for (uint32_t k = 0; k < 2; ++k) {
      Vector(kNode + game::kViewNodeRestCorners + 16 * k, 1, 7, 0, 1);
      Vector(kNode + game::kViewNodeCornerPoints + 16 * k, 1, 7 + (k == 1 ? c.rise1 : c.rise0), 0, 1);
    }
    game::BuildNodeBMatrices(kNode, half);
    // Element 1 is row 0's y, so x feeds into y. The shear comes before the move to the pivot,
    // which keeps the pivot fixed: row 3 is (103, 4, 5) for matrix 1 in every case.
    Matrix s1 = kIdentity, s0 = kIdentity;
    s1[1] = c.shear1;
    s0[1] = c.shear0;
    Expect(Get(half + 896), Multiply(Multiply(s1, Translation(3, 4, 5)), base), std::string(c.name) + " 1");
    Expect(Get(half + 960), Multiply(Multiply(s0, Translation(-3, 4, 5)), base), std::string(c.name) + " 0");
  }
}

TEST_F(NodeMatricesTest, MirroredRowsAndTheNormalisingKernel) {
  // The fill of nines shows that rows 0 and 1 are left alone.
  for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(kScratch + 4 * i, 9.0f);
  game::SetMirroredPointRows(kScratch, 3, 4, 5);
  EXPECT_EQ(Get(kScratch), (Matrix{9, 9, 9, 9, 9, 9, 9, 9, 3, 4, 5, 1, -3, 4, 5, 1}));

  // M = a quarter turn about z, then a move by (1, 2, 3).
  const uint32_t m = kScratch + 0x100, p = kScratch + 0x200, d = kScratch + 0x210, out = kScratch + 0x300;
  // Lengths 3 and the root of 2 must both come out as 1, and a zero direction must stay zero
  // instead of turning into NaN.
  const struct {
    const char* name;
    float direction[3];
    std::array<float, 4> want;
  } cases[] = {{"along x", {3, 0, 0}, {0, 1, 0, 0}}, {"diagonal", {1, 1, 0}, {-0.70710678f, 0.70710678f, 0, 0}},
               {"zero", {0, 0, 0}, {0, 0, 0, 0}}};
  for (const auto& c : cases) {
    Put(m, Multiply(kRz, Translation(1, 2, 3)));
    Vector(p, 1, 0, 0, 1);
    // With w = 0 the direction ignores the matrix's translation; the point above has w = 1 and
    // takes it: (1, 0, 0) turns to (0, 1, 0), then moves to (1, 3, 3).
    Vector(d, c.direction[0], c.direction[1], c.direction[2], 0);
    // A marker in the gap between the point at +0 and the direction at +32, renewed for each case.
    for (uint32_t i = 0; i < 4; ++i) WriteBE<float>(out + 16 + 4 * i, 7.0f);
    game::TransformNormaliseKernel(out, p, d, m);
    const std::array<float, 4> point = {ReadBE<float>(out), ReadBE<float>(out + 4), ReadBE<float>(out + 8),
                                        ReadBE<float>(out + 12)};
    EXPECT_EQ(point, (std::array<float, 4>{1, 3, 3, 1})) << c.name;
    for (uint32_t i = 0; i < 4; ++i) EXPECT_NEAR(ReadBE<float>(out + 32 + 4 * i), c.want[i], 1e-6f) << c.name << i;
    EXPECT_EQ(ReadBE<float>(out + 16), 7.0f) << c.name << ": +16 is not written";
  }
  // The output may lie over the matrix.
  Put(m, Multiply(kRz, Translation(1, 2, 3)));
  Vector(d, 0, 2, 0, 0);
  game::TransformNormaliseKernel(m, p, d, m);
  // The point still holds (1, 0, 0) from the loop, so its y is 3 again, now over row 0. The
  // direction (0, 2, 0) turns to -x with unit length and lands over row 2.
  EXPECT_EQ(ReadBE<float>(m + 4), 3.0f);
  EXPECT_NEAR(ReadBE<float>(m + 32), -1.0f, 1e-6f);
}

}  // namespace
