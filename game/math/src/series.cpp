// Sine and cosine of any angle by two 12-term power series, the angle
// difference and the in-place 2D rotation.

#include "math_internal.h"

namespace game {

using namespace math_internal;

namespace {

// a - k 2pi with k the nearest whole number of turns (halves away from zero),
// the product fused with the subtraction. Beyond a few turns the stored
// period's rounding would grow with k (and k itself outgrows a float), so a
// finite angle there takes its true remainder.
VK8_MATH_INLINE float ReduceToOneTurn(float a) {
  if (BeyondFewTurns(a)) return RemainderByTurn(a);
  float offset = std::copysign(kPiNearest, a);
  int32_t turns = TruncateToWord((a + offset) * LoadFloat(kAngleInversePeriod));
  return Fused(-float(turns), LoadFloat(kAnglePeriod), a);
}

// Powers of the reduced angle as the vector unit forms them: the power vector
// (1, x, x^2, x^3), its lane-wise square (1, x^2, x^4, x^6), the odd powers
// (x, x^3, x^5, x^7) as that times x, and the higher powers as these times
// x^8 = x^4 x^4 and x^16 = x^8 x^8.
//
// The vector unit reads a denormal x as a zero of its sign. Apart from that,
// its flush mode cannot change a result: a term that the normal mode keeps as
// a denormal joins partial sums led by x (sine) or one (cosine), over 2^70
// times larger, and vanishes in their rounding.
struct Powers {
  F4 even[3];
  F4 odd[3];
};

VK8_MATH_INLINE Powers SeriesPowers(float x) {
  x = FlushDenormal(x);
  const float x2 = x * x;
  const float x4 = x2 * x2;  // lane 2 of the square
  const float x8 = x4 * x4;
  const float x16 = x8 * x8;
  F4 base = {1.0f, x, x2, x * x2};
  Powers p;
  p.even[0] = base * base;
  p.odd[0] = p.even[0] * x;
  p.even[1] = p.even[0] * x8;
  p.odd[1] = p.odd[0] * x8;
  p.even[2] = p.even[0] * x16;
  p.odd[2] = p.odd[0] * x16;
  return p;
}

// Lane n = the sum of the four lanes of the n-th vector as (v0 + v1) + (v2 + v3):
// the summation of the packed dot product.
VK8_MATH_INLINE F4 SumLanes(F4 a, F4 b, F4 c, F4 d) {
  F4 ab = VK8_SHUFFLE(a, b, 0, 2, 4, 6) + VK8_SHUFFLE(a, b, 1, 3, 5, 7);
  F4 cd = VK8_SHUFFLE(c, d, 0, 2, 4, 6) + VK8_SHUFFLE(c, d, 1, 3, 5, 7);
  return VK8_SHUFFLE(ab, cd, 0, 2, 4, 6) + VK8_SHUFFLE(ab, cd, 1, 3, 5, 7);
}

// Vector n (0 to 2) of the image's SineSeriesCoefficients and
// CosineSeriesCoefficients.
VK8_MATH_INLINE F4 SineSeriesCoefficients(int n) { return LoadFloats(kSineSeriesCoefficients + 16 * n); }
VK8_MATH_INLINE F4 CosineSeriesCoefficients(int n) { return LoadFloats(kCosineSeriesCoefficients + 16 * n); }

// Partial sums over x..x^7, x^9..x^15 and x^17..x^23, added highest first.
VK8_MATH_INLINE float SineSum(const Powers& p) {
  F4 odd2 = SineSeriesCoefficients(2) * p.odd[2];
  F4 sums = SumLanes(SineSeriesCoefficients(0) * p.odd[0], SineSeriesCoefficients(1) * p.odd[1], odd2, odd2);
  return (sums[1] + sums[2]) + sums[0];
}

VK8_MATH_INLINE void SineAndCosine(float angle, float& sine, float& cosine) {
  Powers p = SeriesPowers(ReduceToOneTurn(angle));
  F4 even1 = CosineSeriesCoefficients(1) * p.even[1];
  F4 even2 = CosineSeriesCoefficients(2) * p.even[2];
  F4 first = SumLanes(SineSeriesCoefficients(0) * p.odd[0], SineSeriesCoefficients(1) * p.odd[1],
                      SineSeriesCoefficients(2) * p.odd[2], CosineSeriesCoefficients(0) * p.even[0]);
  F4 rest = SumLanes(even1, even2, even1, even2);
  cosine = (rest[0] + rest[1]) + first[3];
  sine = (first[1] + first[2]) + first[0];
}

}  // namespace

void math_internal::SinCosSeriesValues(float angle, float& sine, float& cosine) {
  SineAndCosine(angle, sine, cosine);
}

VK8_MATH_KERNEL void SinCosSeries(float angle, uint32_t sine_out, uint32_t cosine_out) {
  float sine, cosine;
  SineAndCosine(angle, sine, cosine);
  StoreFloat(cosine_out, cosine);
  StoreFloat(sine_out, sine);
}

VK8_MATH_KERNEL float SinSeries(float angle) { return SineSum(SeriesPowers(ReduceToOneTurn(angle))); }

float WrapAngleDifference(float a, float b) {
  float d = a - b;
  if (d > kUpperBound) {
    d = d - LoadFloat(kAnglePeriod);
  } else if (d < kLowerBound) {
    d = d + LoadFloat(kAnglePeriod);
  }
  return d;
}

VK8_MATH_KERNEL void RotateVector2D(uint32_t angle_bits, uint32_t u, uint32_t v) {
  float angle = std::bit_cast<float>(angle_bits);
  float c = CosWrappedValue(angle);
  float s = SinWrappedValue(angle);
  float old_u = LoadFloat(u);
  float old_v = LoadFloat(v);
  StoreFloat(u, Fused(c, old_u, -(old_v * s)));
  StoreFloat(v, Fused(s, old_u, c * old_v));
}

}  // namespace game
