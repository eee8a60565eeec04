// Read-only data of the game image that the math routines read at run time,
// at its guest addresses. Constants without a guest address of their own are
// named constants of the routines' sources.
#pragma once

#include <cstdint>

namespace game {

// Scalars shared with the rest of the game.
inline constexpr uint32_t kImageOne = 0x82000B34;
inline constexpr uint32_t kImageZero = 0x82000B50;
inline constexpr uint32_t kImageOneHalf = 0x82000DD0;
inline constexpr uint32_t kImageMinusOne = 0x820016A0;

// The series routines: 12 sine coefficients S0..S11 (Sj multiplies x to the
// power 2j+1) in three 16-byte vectors, directly followed by the 12 cosine
// coefficients C0..C11 (Cj multiplies x to the power 2j).
inline constexpr uint32_t kSineSeriesCoefficients = 0x820007D0;
inline constexpr uint32_t kCosineSeriesCoefficients = 0x82000800;
// One turn (2 pi) and its inverse: the reduction of the series routines and
// the correction of WrapAngleDifference.
inline constexpr uint32_t kAnglePeriod = 0x8200190C;
inline constexpr uint32_t kAngleInversePeriod = 0x82001B90;

// The scalar kernels: WrapAngle's turn as high and low part, the fold
// threshold pi/2 of SinWrapped and CosWrapped, and their sine coefficients
// s1..s5 (s0 is kImageOne).
inline constexpr uint32_t kWrapTurnHigh = 0x82005208;
inline constexpr uint32_t kWrapTurnLow = 0x82003B98;
inline constexpr uint32_t kSineFoldThreshold = 0x82000DDC;
inline constexpr uint32_t kSineKernelCoefficients = 0x8200521C;

// ArcSin's split between direct lookup and the half-angle identity.
inline constexpr uint32_t kArcSinSplit = 0x8200170C;

// Euler angles: three signed axis bytes (i, j, k) per order code at
// byte 3 x code, and the threshold below which the middle rotation counts as
// a quarter turn.
inline constexpr uint32_t kEulerOrderTable = 0x82003B80;
inline constexpr int32_t kEulerOrderCount = 6;
inline constexpr uint32_t kEulerDegeneracyThreshold = 0x82003B94;

// The game's routine addresses that are reached through the function table.
inline constexpr uint32_t kSinSeriesAddress = 0x82100608;

// The stretch of the image that holds the data above.
inline constexpr uint32_t kMathImageDataFirst = kSineSeriesCoefficients;
inline constexpr uint32_t kMathImageDataEnd = kSineKernelCoefficients + 5 * 4;

// Stands in for the data above: writes it at its guest addresses.
void WriteMathImageData();

}  // namespace game
