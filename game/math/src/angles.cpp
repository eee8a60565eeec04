// Angle wrapping and the scalar sine, cosine and tangent kernels.

#include "math_internal.h"

namespace game {

using namespace math_internal;

namespace {

// 1/pi and the tangent's constants: tan y = y / (1 - R(z)) with
// R(z) = z (T1 - T2 z) / (z^2 - T3 z + T4), z = y^2, the [2/2] Pade
// approximant of 1 - y cot y (relative error below 1.4e-8 on [-pi/4, pi/4]).
constexpr float kTangentT1 = 315.0f;
constexpr float kTangentT2 = 14.0f;
constexpr float kTangentT3 = 105.0f;
constexpr float kTangentT4 = 945.0f;
// Returned when the reduced angle is exactly zero in an odd quarter turn.
constexpr float kTangentPole = FLT_MAX;

// One step of WrapAngle, or nothing when the step no longer changes the angle
// (an infinite angle): such an angle is left as it is.
VK8_MATH_INLINE bool TurnDown(float& x) {
  float next = (x - LoadFloat(kWrapTurnHigh)) + LoadFloat(kWrapTurnLow);
  if (next == x) return false;
  x = next;
  return true;
}
VK8_MATH_INLINE bool TurnUp(float& x) {
  float next = (x + LoadFloat(kWrapTurnHigh)) - LoadFloat(kWrapTurnLow);
  if (next == x) return false;
  x = next;
  return true;
}

// n = the nearest whole number of half turns (halves away from zero) and
// y = x - n pi, in [-pi/2, pi/2].
VK8_MATH_INLINE float ReduceToHalfTurns(float x, int32_t& n) {
  float q = x * kInversePi;
  q = q + (x >= 0.0f ? LoadFloat(kImageOneHalf) : kMinusOneHalf);
  n = TruncateToWord(q);
  float nf = float(n);
  float y = Fused(-nf, kPiHigh, x);
  return Fused(nf, kPiLow, y);
}

}  // namespace

void WrapAngle(uint32_t angle) {
  float x = LoadFloat(angle);
  if (BeyondFewTurns(x)) {
    // The steps would drift by their rounding and take a pass per turn.
    StoreFloat(angle, RemainderByTurn(x));
  } else if (x > kUpperBound) {
    do {
      if (!TurnDown(x)) return;
    } while (x > kUpperBound);
    StoreFloat(angle, x);
  } else if (x <= kLowerBound) {
    do {
      if (!TurnUp(x)) return;
      StoreFloat(angle, x);
    } while (x <= kLowerBound);
  }
}

float WrapAngleValue(float x) {
  if (BeyondFewTurns(x)) return RemainderByTurn(x);
  if (x > kUpperBound) {
    while (x > kUpperBound && TurnDown(x)) {
    }
  } else if (x <= kLowerBound) {
    while (x <= kLowerBound && TurnUp(x)) {
    }
  }
  return x;
}

VK8_MATH_KERNEL float SinWrapped(float x) { return SinWrappedValue(x); }

VK8_MATH_KERNEL float CosWrapped(float x) { return CosWrappedValue(x); }

VK8_MATH_KERNEL float SinAnyAngle(uint32_t angle_bits) {
  int32_t n;
  float y = ReduceToHalfTurns(std::bit_cast<float>(angle_bits), n);
  float r = SinPolynomial(y * y) * y;
  return (n & 1) ? -r : r;
}

VK8_MATH_KERNEL float CosAnyAngle(uint32_t angle_bits) {
  int32_t n;
  float y = ReduceToHalfTurns(std::bit_cast<float>(angle_bits), n);
  float r = CosPolynomial(y * y);
  return (n & 1) ? -r : r;
}

VK8_MATH_KERNEL float TanAnyAngle(float x) {
  float h = x >= 0.0f ? LoadFloat(kImageOneHalf) : kMinusOneHalf;
  int32_t n = TruncateToWord(Fused(x, kTwoOverPi, h));
  float nf = float(n);
  float y = Fused(-nf, kHalfPiHigh, x);
  y = Fused(nf, kHalfPiLow, y);
  float z = y * y;
  float u = z - kTangentT3;
  float p = Fused(-z, kTangentT2, kTangentT1);
  float q = Fused(u, z, kTangentT4);
  float r = (z * p) / q;
  float one = LoadFloat(kImageOne);
  if ((n & 1) == 0) return y / (one - r);
  return y != 0.0f ? (r - one) / y : kTangentPole;
}

}  // namespace game
