// 2D affine matrices: the product with its rounding, the inverse, the
// mapping of a point into local space, and the table kinds.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ui_movie_player/affine_2d.h"
#include "ui_movie_fixture.h"

namespace {

using vk8test::UiMovieBuilder;

class Affine2D : public vk8test::UiMovieTest {
 protected:
  static constexpr uint32_t kA = 0x4D800000, kB = 0x4D800040, kD = 0x4D800080, kE = 0x4D8000C0;
  // An affine matrix: the six elements, 10 and 15 = 1, the rest 0.
  void Put(uint32_t m, float a, float b, float c, float d, float tx, float ty) {
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(m + 4 * i, 0.0f);
    PutFloats(m, {a, b});
    PutFloats(m + 16, {c, d});
    WriteBE<float>(m + 40, 1.0f);
    PutFloats(m + 48, {tx, ty});
    WriteBE<float>(m + 60, 1.0f);
  }
  std::array<float, 6> Affine(uint32_t m) const {
    const auto f = GetFloats<16>(m);
    return {f[0], f[1], f[4], f[5], f[12], f[13]};
  }
};

TEST_F(Affine2D, TheProductAppliesBFirst) {
  // a: scale 2 and 3, moved by (10, 20); b: moved by (1, 2) then rotated
  // a quarter turn (x -> y).
  Put(kA, 2, 0, 0, 3, 10, 20);
  Put(kB, 0, 1, -1, 0, 1, 2);
  WriteBE<float>(kD + 8, 99.0f);  // cleared
  game::MultiplyAffine2D(kD, kA, kB);
  // d0 = a0 b0 + a4 b1 = 0; d1 = a1 b0 + a5 b1 = 3; d4 = a0 b4 + a4 b5 = -2;
  // d5 = 0; d12 = a12 + a0 b12 + a4 b13 = 12; d13 = a13 + a1 b12 + a5 b13 = 26.
  const std::array<float, 6> expected = {0, 3, -2, 0, 12, 26};
  EXPECT_EQ(Affine(kD), expected);
  const auto d = GetFloats<16>(kD);
  EXPECT_EQ(d[2], 0.0f);
  EXPECT_EQ(d[10], 1.0f);
  EXPECT_EQ(d[15], 1.0f);
  // The identity on either side keeps the other's affine part.
  game::MultiplyAffine2D(kE, game::kIdentityMatrix, kB);
  EXPECT_EQ(Affine(kE), Affine(kB));
  game::MultiplyAffine2D(kE, kA, game::kIdentityMatrix);
  EXPECT_EQ(Affine(kE), Affine(kA));
  // A translation-only b moves the result by (a0 tx + a4 ty, a1 tx + a5 ty).
  Put(kB, 1, 0, 0, 1, 5, 7);
  game::MultiplyAffine2D(kD, kA, kB);
  const std::array<float, 6> moved = {2, 0, 0, 3, 20, 41};
  EXPECT_EQ(Affine(kD), moved);
}

TEST_F(Affine2D, TheBracketedProductIsRoundedAndTheOtherFused) {
  // a0 b0 = 1 + 2^-11 + 2^-24 needs 25 bits; a4 b1 = -(1 + 2^-11) exactly.
  // Fused, d0 keeps the 2^-24; rounded twice it would be 0.
  const float e = std::ldexp(1.0f, -12);
  Put(kA, 1 + e, 0, -1, 1, 0, 0);
  Put(kB, 1 + e, 1 + 2 * e, 0, 1, 0, 0);
  game::MultiplyAffine2D(kD, kA, kB);
  EXPECT_EQ(ReadBE<float>(kD), std::ldexp(1.0f, -24));
  const float two_roundings = float((1 + e) * (1 + e)) + float(-1.0f * (1 + 2 * e));
  EXPECT_EQ(two_roundings, 0.0f);
}

TEST_F(Affine2D, TheInverseUndoesAndASingularMatrixIsCopied) {
  Put(kA, 1, 0, 0, 1, 30, -40);
  game::InvertAffine2D(kD, kA);
  const std::array<float, 6> back = {1, 0, 0, 1, -30, 40};
  EXPECT_EQ(Affine(kD), back);
  Put(kA, 2, 0, 0, 4, 8, 8);
  game::InvertAffine2D(kD, kA);
  const std::array<float, 6> halves = {0.5f, 0, 0, 0.25f, -4, -2};
  EXPECT_EQ(Affine(kD), halves);
  EXPECT_EQ(ReadBE<float>(kD + 40), 1.0f);
  // A quarter turn: the inverse turns back.
  Put(kA, 0, 1, -1, 0, 3, 5);
  game::InvertAffine2D(kD, kA);
  const std::array<float, 6> turned = {0, -1, 1, 0, -5, 3};
  EXPECT_EQ(Affine(kD), turned);
  // det = 0 (K2): the input comes out unchanged.
  Put(kA, 2, 4, 1, 2, 6, 7);
  WriteBE<float>(kA + 8, 9.0f);
  game::InvertAffine2D(kD, kA);
  EXPECT_EQ(GetFloats<16>(kD), GetFloats<16>(kA));
}

TEST_F(Affine2D, APointMapsBackIntoTheObjectsSpace) {
  UiMovieBuilder b;
  const uint32_t root = b.Sprite(0);
  const uint32_t m = b.Matrix(1, 0, 0, 1, 0, 0);
  b.Matrix(2, 0, 0, 2, 100, 0);
  const int record = b.TransformRecord(1, 0);
  b.Colour({1, 1, 1, 1}, {0, 0, 0, 0});
  b.Root(root);
  const uint32_t resource = PlaceMovie(b);
  ASSERT_EQ(Instantiate(resource), 1u);
  const uint32_t object = Root();
  const uint32_t world = object + offsetof(game::DisplayObject, world);
  Put(world, 1, 0, 0, 1, 10, 20);
  Put(kE, 0.5f, 0, 0, 0.5f, 0, 0);  // the extra matrix
  constexpr uint32_t kX = 0x4D801000, kY = 0x4D801004;
  // Without a record: T2 = world x extra maps (u, v) to (u/2 + 10, v/2 + 20).
  PutFloats(kX, {13, 24});
  game::MapPointToLocal(object, kX, kY, kE, 0, 0);
  EXPECT_EQ(ReadBE<float>(kX), 6.0f);
  EXPECT_EQ(ReadBE<float>(kY), 8.0f);
  // With the record (matrix 1: scale 2, moved by 100): the primary wins.
  PutFloats(kX, {13, 24});
  game::MapPointToLocal(object, kX, kY, kE, 0x4D7F0000, resource + b.PieceOffset(record));
  // T2 maps (u, v) to (u + 100 + 10, v + 20).
  EXPECT_EQ(ReadBE<float>(kX), -97.0f);
  EXPECT_EQ(ReadBE<float>(kY), 4.0f);
  (void)m;
}

TEST_F(Affine2D, TableKindsIndexTheSharedTablesWithoutABound) {
  UiMovieBuilder b;
  b.Root(b.Sprite(0));
  b.Matrix(1, 0, 0, 1, 0, 0);
  b.Colour({1, 1, 1, 1}, {0, 0, 0, 0});
  ASSERT_EQ(Instantiate(PlaceMovie(b)), 1u);
  const auto view = *rex::GuestRef<game::MovieDefinitionView>(Player() + 8);
  constexpr uint32_t kRecord = 0x4D802000;
  for (uint32_t w = 0; w < 6; ++w) WriteBE<uint32_t>(kRecord + 4 * w, w + 1);
  EXPECT_EQ(game::TableMatrixA(Root(), kRecord), view.matrices.begin + 64 * 3);
  EXPECT_EQ(game::TableMatrixB(Root(), kRecord), view.matrices.begin + 64 * 4);
  EXPECT_EQ(game::TableMatrixC(Root(), kRecord), view.matrices.begin + 64 * 5);
  EXPECT_EQ(game::TableColourA(Root(), kRecord), view.colours.begin + 32 * 4);
  EXPECT_EQ(game::TableColourB(Root(), kRecord), view.colours.begin + 32 * 6);
  EXPECT_EQ(game::GetIdentityColourTransform(Root(), kRecord), game::kIdentityColourTransform);
}

}  // namespace
