/*
 * Computes arc tangents and a cubic Bezier from constants held in guest memory. Both tangent
 * functions reduce their input to a quotient from 0 to 1, the range the polynomial table is used
 * for, and rebuild the full angle from the quadrant. The sums keep a fixed order of fused and
 * plain steps, because regrouping them can change the last bits.
 */
#include "game/render_handlers/arc_tangent.h"

#include <cmath>
#include <cstdint>

#include "game/render_handlers/mesh_data.h"
#include "game/render_handlers/target_clears.h"
#include "game/support/guest.h"
#include "handler_internal.h"

namespace game {

namespace {

using handler_internal::F;

using handler_internal::TruncateSaturating;

float Kernel(float x) { return EvaluateSegmentedPolynomial(x); }

// QA x QB - (QC + k): a quarter turn minus k.
float QuarterMinus(float k) { return std::fmaf(F(kAngleQA), F(kAngleQB), -float(F(kAngleQC) + k)); }

}  // namespace

float EvaluateSegmentedPolynomial(float x) {
  int32_t k = TruncateSaturating(x * F(kSegmentScale));
  // The table has kArcTangentSegments rows: keep the index on it.
  if (k < 0) k = 0;
  if (k >= int32_t(kArcTangentSegments)) k = int32_t(kArcTangentSegments) - 1;
  // The polynomial runs on the distance from the start of the segment, highest power first.
  const float t = x - float(k) * F(kSegmentLength);
  const uint32_t row = kArcTangentCoefficients + 24 * uint32_t(k);
  float r = F(row);
  for (uint32_t j = 1; j < 6; ++j) r = r * t + F(row + 4 * j);
  return r;
}

float ArcTangent(float x) {
  const float m = std::fabs(x);
  float r;
  if (m <= ScreenUnit()) {
    r = Kernel(m);
  } else {
    // Above 1 the reciprocal is looked up: for 4 the kernel gets 0.25 and its angle is taken from
    // a quarter turn.
    r = QuarterMinus(Kernel(ScreenUnit() / m));
  }
  return x < ScreenZero() ? -r : r;
}

float ArcTangentEntry(float x) { return ArcTangent(x); }

float ArcTangent2(float y, float x) {
  const float zero = ScreenZero();
  // Keeps 0 / 0 out of the branches below.
  if (x == zero && y == zero) return zero;
  const float qa = F(kAngleQA), qb = F(kAngleQB), qc = F(kAngleQC), qe = F(kAngleQE);
  // Negated tests let a negative zero count as up or right.
  const bool y_up = !(y < zero), x_right = !(x < zero);
  if (y_up && x_right) {
    if (x >= y) return Kernel(y / x);
    return QuarterMinus(Kernel(x / y));
  }
  if (y_up) {
    if (y <= -x) return float(qa - std::fmaf(qc, qe, Kernel(y / -x)));
    return std::fmaf(qa, qb, float(Kernel(-x / y) - qc));
  }
  if (x_right) {
    if (x >= -y) return -Kernel(-y / x);
    return -QuarterMinus(Kernel(x / -y));
  }
  if (-y <= -x) return float(std::fmaf(qc, qe, Kernel(-y / -x)) - qa);
  return -std::fmaf(qa, qb, -float(qc - Kernel(-x / -y)));
}

float ArcTangent2Entry(float y, float x) { return ArcTangent2(y, x); }

// The end value is c, and d is the control value before it: t = 0 gives a, t = 1 gives c.
float EvaluateCubicBezier(float a, float b, float c, float d, float t) {
  const float w = F(kBezierWeight);
  const float s = ScreenUnit() - t;
  const float s2 = s * s, t2 = t * t, st = s * t, t3 = t * t2;
  const float s3 = s * s2;
  const float wb = w * (s2 * t), wd = w * (st * t);
  float sum = c * t3;
  sum = std::fmaf(wd, d, sum);
  sum = std::fmaf(s3, a, sum);
  sum = std::fmaf(wb, b, sum);
  return sum;
}

}  // namespace game
