// Arctangent and arcsine in single precision.

#include <algorithm>
#include <array>

#include "math_internal.h"

namespace game {

using namespace math_internal;

namespace {

// ArcTanUnit's coefficients: the polynomial -A9 t^9 + A8 t^8 - A7 t^7 - A6 t^6
// + A5 t^5 - A4 t^4 - A3 t^3 - A2 t^2 + A1 t - A0 is the minimax fit of
// atan t on [0, 1] in relative error with A0 = 0 (1.6e-7 before rounding the
// coefficients), so that ArcTanUnit(0) is exactly zero.
constexpr float kArcTanA0 = 0.0f;
constexpr float kArcTanA1 = 0x1.000002p+0f;
constexpr float kArcTanA2 = 0x1.7dc322p-16f;
constexpr float kArcTanA3 = 0x1.54cc46p-2f;
constexpr float kArcTanA4 = 0x1.1ff2acp-8f;
constexpr float kArcTanA5 = 0x1.babfc4p-3f;
constexpr float kArcTanA6 = 0x1.52e6ccp-6f;
constexpr float kArcTanA7 = 0x1.65923cp-3f;
constexpr float kArcTanA8 = 0x1.12a012p-3f;
constexpr float kArcTanA9 = 0x1.09380ap-5f;

// ArcSinSegmentTable: N segments per unit of argument, each of width h = 1/N,
// entry k the cubic (e0, e1, e2, e3), highest power first, in the offset d
// from k h. With the split point at one half both branches look up arguments
// in [0, 1/2], so the table has N/2 + 1 entries.
constexpr int kArcSinSegmentsPerUnit = 64;
constexpr float kArcSinSegments = float(kArcSinSegmentsPerUnit);
constexpr float kArcSinWidth = 1.0f / kArcSinSegmentsPerUnit;
constexpr int kArcSinEntries = kArcSinSegmentsPerUnit / 2 + 1;

struct ArcSinSegment {
  float e0, e1, e2, e3;
};
static_assert(sizeof(ArcSinSegment) == 16);

// The cubic Hermite interpolant of asin over [k h, (k + 1) h]: exact values and
// slopes at both ends (error below 3e-9 up to one half), so entry 0 starts at
// exactly zero and neighbouring pieces meet.
constexpr ArcSinSegment HermiteSegment(int k) {
  const double h = 1.0 / kArcSinSegmentsPerUnit;
  const double a0 = k * h, a1 = (k + 1) * h;
  const double f0 = std::asin(a0), f1 = std::asin(a1);
  const double m0 = 1.0 / std::sqrt(1.0 - a0 * a0), m1 = 1.0 / std::sqrt(1.0 - a1 * a1);
  const double slope = (f1 - f0) / h;
  return {float((m0 + m1 - 2.0 * slope) / (h * h)), float((3.0 * slope - 2.0 * m0 - m1) / h), float(m0),
          float(f0)};
}

constexpr auto kArcSinSegmentTable = [] {
  std::array<ArcSinSegment, kArcSinEntries> table{};
  for (int k = 0; k < kArcSinEntries; ++k) table[k] = HermiteSegment(k);
  return table;
}();
static_assert(kArcSinSegmentTable[0].e3 == 0.0f);

VK8_MATH_INLINE float ArcTanUnitValue(float t) {
  float p = Fused(-t, kArcTanA9, kArcTanA8);
  p = Fused(p, t, -kArcTanA7);
  p = Fused(p, t, -kArcTanA6);
  p = Fused(p, t, kArcTanA5);
  p = Fused(p, t, -kArcTanA4);
  p = Fused(p, t, -kArcTanA3);
  p = Fused(p, t, -kArcTanA2);
  p = Fused(p, t, kArcTanA1);
  return Fused(p, t, -kArcTanA0);
}

// The angle of (x, y) from the octant: the smaller magnitude over the larger
// goes to ArcTanUnit, and the octant's offset is added with the two-part
// constants. Sign tests compare with zero, so minus zero counts as positive.
VK8_MATH_INLINE float ArcTan2Octants(float y, float x) {
  if (!(y < 0.0f)) {
    if (!(x < 0.0f)) {
      if (y <= x) return ArcTanUnitValue(y / x);
      return kHalfPiHigh - (kHalfPiLow + ArcTanUnitValue(x / y));
    }
    float ax = -x;
    if (y <= ax) return kPiHigh - (kPiLow + ArcTanUnitValue(y / ax));
    return kHalfPiHigh + (ArcTanUnitValue(ax / y) - kHalfPiLow);
  }
  float ay = -y;
  if (!(x < 0.0f)) {
    if (ay <= x) return -ArcTanUnitValue(ay / x);
    return (kHalfPiLow + ArcTanUnitValue(x / ay)) - kHalfPiHigh;
  }
  float ax = -x;
  if (ax < ay) return (kHalfPiLow - ArcTanUnitValue(ax / ay)) - kHalfPiHigh;
  return (kPiLow + ArcTanUnitValue(ay / ax)) - kPiHigh;
}

}  // namespace

VK8_MATH_KERNEL float ArcTanUnit(float t) { return ArcTanUnitValue(t); }

VK8_MATH_KERNEL float ArcTan2(float y, float x) {
  if (x == 0.0f && y == 0.0f) return LoadFloat(kImageZero);
  return ArcTan2Octants(y, x);
}

VK8_MATH_KERNEL float ArcTan2NoZeroTest(float y, float x) { return ArcTan2Octants(y, x); }

VK8_MATH_KERNEL float ArcSin(float x) {
  float a = x >= 0.0f ? x : -x;
  float one = LoadFloat(kImageOne);
  bool above = a >= LoadFloat(kArcSinSplit);
  float argument = a;
  if (above) {
    float u = one - a;
    float v = LoadFloat(kImageOneHalf) * u;
    argument = std::sqrt(v);
  }
  int32_t k = TruncateToWord(argument * kArcSinSegments);
  // The entry address is the table start plus 16 k in 32-bit arithmetic, so a
  // not-a-number argument (k = INT32_MIN) reads entry 0. The split point is
  // image data: an index past the table reads the last entry instead.
  uint32_t entry = std::min<uint32_t>((uint32_t(k) * 16u) / 16u, kArcSinEntries - 1);
  const ArcSinSegment& e = kArcSinSegmentTable[entry];
  float d = Fused(-float(k), kArcSinWidth, argument);
  float p = Fused(Fused(Fused(e.e0, d, e.e1), d, e.e2), d, e.e3);
  float r = above ? kHalfPiHigh - Fused(p, kTwo, kHalfPiLow) : p;
  return x < 0.0f ? -r : r;
}

}  // namespace game
