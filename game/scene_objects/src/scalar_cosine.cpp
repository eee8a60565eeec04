/*
 * Evaluates a cosine series for one float by first taking off whole turns, then summing an even
 * polynomial as three four-term dot products whose coefficients sit in guest memory.
 */
#include "game/scene_objects/scalar_cosine.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "game/math/math_data.h"
#include "game/support/guest.h"

namespace game {

namespace {

constexpr uint32_t kHalfTurnBits = 0x40490FDB;

// Truncation toward zero that saturates; NaN gives the lowest word.
int32_t TruncateTurns(float v) {
  if (std::isnan(v) || v <= -2147483648.0f) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return int32_t(v);
}

// The packed dot product's sum: (v0 + v1) + (v2 + v3).
float Dot4(uint32_t k, const float (&v)[4]) {
  float p[4];
  for (uint32_t i = 0; i < 4; ++i) p[i] = Load<float>(k + 4 * i) * v[i];
  return (p[0] + p[1]) + (p[2] + p[3]);
}

}  // namespace

float SinCosScalar(float x) {
  // Half a turn with the sign of x makes the truncation round to the nearest turn: 0.75 turns
  // becomes 1.25, so n is 1 and r is -0.25 turns.
  const float s = std::copysign(std::bit_cast<float>(kHalfTurnBits), x);
  const float u = x + s;
  const float product = u * Load<float>(kAngleInversePeriod);
  const int32_t n = TruncateTurns(product);
  const float r = std::fmaf(-float(n), Load<float>(kAnglePeriod), x);
  const float one = Load<float>(kImageOne);
  const float r2 = r * r;
  const float r3 = r2 * r;
  const float v[4] = {one, r, r2, r3};
  // With one equal to 1, q holds the powers 0, 2, 4 and 6 of r; p is the 8th, so a covers 8 to 14
  // and b covers 16 to 22.
  const float q[4] = {v[0] * v[0], v[1] * v[1], v[2] * v[2], v[3] * v[3]};
  const float p = v[2] * q[3];
  const float a[4] = {q[0] * p, q[1] * p, q[2] * p, q[3] * p};
  const float b[4] = {p * a[0], p * a[1], p * a[2], p * a[3]};
  const float d1 = Dot4(kCosineSeriesCoefficients, q);
  const float d2 = Dot4(kCosineSeriesCoefficients + 16, a);
  const float d3 = Dot4(kCosineSeriesCoefficients + 32, b);
  return d1 + (d3 + d2);
}

float GetZeroFloat() { return Load<float>(kImageZero); }

}  // namespace game
