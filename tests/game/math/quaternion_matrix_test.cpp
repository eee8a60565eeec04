/*
 * Compares QuaternionToMatrix with RotateVectorByQuaternion, with the identity and with exact bit
 * patterns. The tests share fixed guest addresses: they write big-endian floats there, convert,
 * and read the matrix back as rows of four floats, 16 bytes apart. The rotation is the upper 3x3
 * block, and the quaternion need not have unit length.
 */
#include <cmath>

#include "math_test.h"

namespace {

class QuaternionMatrix : public mathtest::MathTest {
 protected:
  static constexpr uint32_t kQuaternion = 0x40200000;
  static constexpr uint32_t kMatrix = 0x40200040;
  static constexpr uint32_t kVector = 0x40200080;
  static constexpr uint32_t kRotated = 0x40200090;
};

TEST_F(QuaternionMatrix, QuaternionToMatrixWritesTheRotationOnly) {
  struct Case {
    float x, y, z, w;
  };
  // None of these has unit length: the squared lengths are 1.2, 0.95 and 0.35, so the conversion
  // has to divide the length out.
  const Case cases[] = {{0.2f, 0.4f, 0.6f, 0.8f}, {0.1f, 0.2f, 0.3f, 0.9f}, {-0.5f, 0.1f, 0.0f, 0.3f}};
  for (const Case& c : cases) {
    const float q[4] = {c.x, c.y, c.z, c.w};
    for (uint32_t n = 0; n < 4; ++n) WriteBE<float>(kQuaternion + 4 * n, q[n]);
    // No element of a rotation exceeds 1 in size, so a 7 that is still there afterwards was not
    // written.
    for (uint32_t n = 0; n < 16; ++n) WriteBE<float>(kMatrix + 4 * n, 7.0f);
    EXPECT_EQ(game::QuaternionToMatrix(kMatrix, kQuaternion), kMatrix);
    // Row n is the image of axis n: the same as turning the axis by q.
    for (uint32_t row = 0; row < 3; ++row) {
      for (uint32_t n = 0; n < 3; ++n) WriteBE<float>(kVector + 4 * n, n == row ? 1.0f : 0.0f);
      Claim(kRotated, 12);
      game::RotateVectorByQuaternion(kRotated, kQuaternion, kVector);
      for (uint32_t col = 0; col < 3; ++col) {
        EXPECT_NEAR(ReadBE<float>(kMatrix + 16 * row + 4 * col), ReadBE<float>(kRotated + 4 * col), 1e-6)
            << row << "," << col;
      }
      EXPECT_EQ(ReadBE<float>(kMatrix + 16 * row + 12), 7.0f);
    }
    for (uint32_t col = 0; col < 4; ++col) EXPECT_EQ(ReadBE<float>(kMatrix + 48 + 4 * col), 7.0f);

    // Scaling the quaternion gives the same rotation.
    for (uint32_t n = 0; n < 4; ++n) WriteBE<float>(kQuaternion + 4 * n, 3 * q[n]);
    // A separate address keeps the first result in kMatrix for the comparison. Tripling q
    // multiplies its squared length by 9, for example from 1.2 to 10.8.
    constexpr uint32_t kScaled = 0x40200100;
    Claim(kScaled, 64);
    game::QuaternionToMatrix(kScaled, kQuaternion);
    for (uint32_t row = 0; row < 3; ++row) {
      for (uint32_t col = 0; col < 3; ++col) {
        const uint32_t offset = 16 * row + 4 * col;
        EXPECT_NEAR(ReadBE<float>(kScaled + offset), ReadBE<float>(kMatrix + offset), 1e-6) << offset;
      }
    }
  }
}

TEST_F(QuaternionMatrix, TheZeroQuaternionGivesTheIdentity) {
  for (uint32_t n = 0; n < 4; ++n) WriteBE<float>(kQuaternion + 4 * n, 0.0f);
  Claim(kMatrix, 64);
  game::QuaternionToMatrix(kMatrix, kQuaternion);
  for (uint32_t row = 0; row < 3; ++row) {
    for (uint32_t col = 0; col < 3; ++col) {
      EXPECT_EQ(ReadBE<float>(kMatrix + 16 * row + 4 * col), row == col ? 1.0f : 0.0f);
    }
  }
}

}  // namespace

namespace {

TEST_F(QuaternionMatrix, TheSquaredLengthIsSummedWithFusedMultiplyAdds) {
  // (0.1, 0.1, 0.1, 0.2): rounding each step of the squared length changes
  // every element's last bits.
  const float q[4] = {0.1f, 0.1f, 0.1f, 0.2f};
  for (uint32_t n = 0; n < 4; ++n) WriteBE<float>(kQuaternion + 4 * n, q[n]);
  Claim(kMatrix, 64);
  game::QuaternionToMatrix(kMatrix, kQuaternion);
  // The squared length is 0.07, so the elements lie next to 1 - 0.04/0.07 = 3/7, 0.06/0.07 = 6/7
  // and -0.02/0.07 = -2/7. Comparing bits makes a difference in the last place fail.
  const uint32_t expected[3][3] = {{0x3edb6db6, 0x3f5b6db8, 0xbe924925},
                                   {0xbe924925, 0x3edb6db6, 0x3f5b6db8},
                                   {0x3f5b6db8, 0xbe924925, 0x3edb6db6}};
  for (uint32_t row = 0; row < 3; ++row) {
    for (uint32_t col = 0; col < 3; ++col) {
      EXPECT_EQ(ReadBE<uint32_t>(kMatrix + 16 * row + 4 * col), expected[row][col]) << row << "," << col;
    }
  }
}

}  // namespace
