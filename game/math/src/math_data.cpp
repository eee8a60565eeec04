// The math section of the image data, and the math routines of the guest
// function table.

#include "game/math/math_data.h"

#include <array>

#include "game/math/math.h"
#include "math_internal.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

constexpr double Factorial(int n) { return n <= 1 ? 1.0 : n * Factorial(n - 1); }

// Taylor coefficients (-1)^j / (2j+1)! and (-1)^j / (2j)!: on [-pi, pi] the
// series to x^23 and x^22 stay within single-precision rounding.
constexpr std::array<float, 12> SeriesCoefficients(int first_power) {
  std::array<float, 12> c{};
  for (int j = 0; j < 12; ++j) c[j] = float((j % 2 ? -1.0 : 1.0) / Factorial(2 * j + first_power));
  return c;
}

// The sine kernel's s1..s5: minimax fit of sin a / a = 1 - s1 z + s2 z^2
// - s3 z^3 + s4 z^4 - s5 z^5, z = a^2, on [0, pi/2] (relative error 2.4e-11
// before rounding the coefficients).
constexpr std::array<float, 5> kSineKernel = {0x1.555556p-3f, 0x1.11110cp-7f, 0x1.a017dap-13f,
                                              0x1.717080p-19f, 0x1.9a6888p-26f};

// Order codes 0 to 5: the first axis is code / 2, and bit 0 (the parity)
// marks the odd permutations.
constexpr std::array<uint8_t, 3 * kEulerOrderCount> kEulerOrders = {
    0, 1, 2,  0, 2, 1,  1, 2, 0,  1, 0, 2,  2, 0, 1,  2, 1, 0,
};

// A few single-precision epsilons.
constexpr float kDegeneracyThreshold = 0x1p-21f;

void StoreFloatTable(uint32_t address, const float* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) rex::Store<float>(address + 4 * uint32_t(i), values[i]);
}

}  // namespace

void WriteMathImageData() {
  using namespace math_internal;
  rex::Store<float>(kImageOne, 1.0f);
  rex::Store<float>(kImageZero, 0.0f);
  rex::Store<float>(kImageOneHalf, 0.5f);
  rex::Store<float>(kImageMinusOne, -1.0f);

  const auto sine = SeriesCoefficients(1);
  const auto cosine = SeriesCoefficients(0);
  StoreFloatTable(kSineSeriesCoefficients, sine.data(), sine.size());
  StoreFloatTable(kCosineSeriesCoefficients, cosine.data(), cosine.size());
  rex::Store<float>(kAnglePeriod, 2.0f * kPiHigh);
  rex::Store<float>(kAngleInversePeriod, 0.5f * kInversePi);

  rex::Store<float>(kWrapTurnHigh, 2.0f * kPiHigh);
  rex::Store<float>(kWrapTurnLow, 2.0f * kPiLow);
  rex::Store<float>(kSineFoldThreshold, kHalfPiHigh);
  static_assert(kSineKernelCoefficients + 4 * kSineKernel.size() == kMathImageDataEnd);
  StoreFloatTable(kSineKernelCoefficients, kSineKernel.data(), kSineKernel.size());

  rex::Store<float>(kArcSinSplit, 0.5f);

  for (std::size_t i = 0; i < kEulerOrders.size(); ++i) {
    rex::Store<uint8_t>(kEulerOrderTable + uint32_t(i), kEulerOrders[i]);
  }
  rex::Store<float>(kEulerDegeneracyThreshold, kDegeneracyThreshold);
}

void RegisterMathRoutines(rex::FunctionTableBuilder& builder) {
  // Also called by the console's Direct3D library, through the table.
  builder.Add(kSinSeriesAddress, &rex::GuestAdapter<&SinSeries>);
}

}  // namespace game
