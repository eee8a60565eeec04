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
// exactly zero and neighbouring pieces meet. Worked out in double precision,
// each coefficient then rounded to float:
//   a0 = k h, a1 = (k + 1) h, f = asin(a), m = 1 / sqrt(1 - a^2),
//   s = (f1 - f0) / h,
//   e0 = (m0 + m1 - 2 s) / h^2, e1 = (3 s - 2 m0 - m1) / h, e2 = m0, e3 = f0.
constexpr std::array<ArcSinSegment, kArcSinEntries> kArcSinSegmentTable{{
    {0x1.557224p-3f, -0x1.334a1p-21f, 0x1p+0f, 0x0p+0f},
    {0x1.56326ap-3f, 0x1.00072cp-7f, 0x1.0008p+0f, 0x1.0002aap-6f},
    {0x1.57b424p-3f, 0x1.0051a2p-6f, 0x1.002006p+0f, 0x1.000aacp-5f},
    {0x1.59f9aep-3f, 0x1.81304p-6f, 0x1.00481ep+0f, 0x1.80240ap-5f},
    {0x1.5d06ap-3f, 0x1.01746cp-5f, 0x1.00806p+0f, 0x1.002abep-4f},
    {0x1.60dfdp-3f, 0x1.42e312p-5f, 0x1.00c8ecp+0f, 0x1.40539p-4f},
    {0x1.658b6ep-3f, 0x1.850a5cp-5f, 0x1.0121eap+0f, 0x1.809092p-4f},
    {0x1.6b110ap-3f, 0x1.c811bap-5f, 0x1.018b8ep+0f, 0x1.c0e5e8p-4f},
    {0x1.7179b2p-3f, 0x1.061102p-4f, 0x1.020614p+0f, 0x1.00abep-3f},
    {0x1.78d012p-3f, 0x1.28b2e6p-4f, 0x1.0291c6p+0f, 0x1.20f53p-3f},
    {0x1.812098p-3f, 0x1.4c04ccp-4f, 0x1.032ef4p+0f, 0x1.41510cp-3f},
    {0x1.8a7998p-3f, 0x1.701e28p-4f, 0x1.03ddfep+0f, 0x1.61c1acp-3f},
    {0x1.94eb82p-3f, 0x1.9517bep-4f, 0x1.049f4cp+0f, 0x1.82494ep-3f},
    {0x1.a0891ep-3f, 0x1.bb0be2p-4f, 0x1.057354p+0f, 0x1.a2ea46p-3f},
    {0x1.ad67cep-3f, 0x1.e216a8p-4f, 0x1.065a9ep+0f, 0x1.c3a6f2p-3f},
    {0x1.bb9fep-3f, 0x1.052b12p-3f, 0x1.0755bap+0f, 0x1.e481cp-3f},
    {0x1.cb4cf2p-3f, 0x1.19f55cp-3f, 0x1.08654ap+0f, 0x1.02be9cp-2f},
    {0x1.dc8e54p-3f, 0x1.2f7ba6p-3f, 0x1.098a04p+0f, 0x1.134dfap-2f},
    {0x1.ef8798p-3f, 0x1.45d0e2p-3f, 0x1.0ac4aap+0f, 0x1.23f052p-2f},
    {0x1.023092p-2f, 0x1.5d09acp-3f, 0x1.0c1618p+0f, 0x1.34a70ap-2f},
    {0x1.0da47ap-2f, 0x1.753c8p-3f, 0x1.0d7f3cp+0f, 0x1.457394p-2f},
    {0x1.1a39aap-2f, 0x1.8e8206p-3f, 0x1.0f011cp+0f, 0x1.565774p-2f},
    {0x1.280e06p-2f, 0x1.a8f556p-3f, 0x1.109cdap+0f, 0x1.675442p-2f},
    {0x1.3743bp-2f, 0x1.c4b452p-3f, 0x1.1253bp+0f, 0x1.786bap-2f},
    {0x1.4801cep-2f, 0x1.e1e016p-3f, 0x1.1426fap+0f, 0x1.899f4ep-2f},
    {0x1.5a756p-2f, 0x1.004eaep-2f, 0x1.16183ap+0f, 0x1.9af12p-2f},
    {0x1.6ed242p-2f, 0x1.108a92p-2f, 0x1.182916p+0f, 0x1.ac62fep-2f},
    {0x1.855474p-2f, 0x1.21ba9ap-2f, 0x1.1a5b5cp+0f, 0x1.bdf6f4p-2f},
    {0x1.9e4192p-2f, 0x1.33f882p-2f, 0x1.1cb112p+0f, 0x1.cfaf28p-2f},
    {0x1.b9eab2p-2f, 0x1.476142p-2f, 0x1.1f2c6ep+0f, 0x1.e18dep-2f},
    {0x1.d8aeaep-2f, 0x1.5c159cp-2f, 0x1.21cfe8p+0f, 0x1.f3958ap-2f},
    {0x1.fafcfp-2f, 0x1.723ac6p-2f, 0x1.249e3ap+0f, 0x1.02e46p-1f},
    {0x1.10ac78p-1f, 0x1.89fb28p-2f, 0x1.279a74p+0f, 0x1.0c1524p-1f},
}};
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
