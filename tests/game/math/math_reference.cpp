#include "math_reference.h"

#include <xmmintrin.h>

#include <climits>
#include <cmath>

#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/math/opaque_call.h"
#include "rex/memory.h"

namespace mathref {

namespace {

// Runs a step the compiler cannot see into (VK8_OPAQUE_CALL) between the mode switches,
// so that no arithmetic crosses them.
template <typename Step, typename... Args> void RunInMode(bool vector_mode, Step* step, Args... args) {
  if (!vector_mode) {
    step(args...);
    return;
  }
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(saved | 0x8040u);
  step(args...);
  _mm_setcsr(saved);
}

VK8_OPAQUE_CALL void MultiplyStep(const Matrix* a, const Matrix* b, Matrix* out) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float p0 = (*a)[i][0] * (*b)[0][j];
      float p1 = (*a)[i][1] * (*b)[1][j];
      float p2 = (*a)[i][2] * (*b)[2][j];
      float p3 = (*a)[i][3] * (*b)[3][j];
      (*out)[i][j] = (p0 + p1) + (p2 + p3);
    }
  }
}

struct SeriesSums {
  float sine[3];
  float cosine[3];
};

// Powers: (1, x, x^2, x^3) squared lane-wise gives the even powers to x^6,
// times x the odd ones to x^7, and these times x^8 and x^16 the rest.
VK8_OPAQUE_CALL void SeriesStep(float x, SeriesSums* sums) {
  float x2 = x * x;
  const float base[4] = {1.0f, x, x2, x * x2};
  float even[12], odd[12];  // x^(2n), x^(2n+1)
  for (int n = 0; n < 4; ++n) {
    even[n] = base[n] * base[n];
    odd[n] = even[n] * x;
  }
  const float x8 = even[2] * even[2];
  const float x16 = x8 * x8;
  for (int n = 4; n < 8; ++n) {
    even[n] = even[n - 4] * x8;
    odd[n] = odd[n - 4] * x8;
    even[n + 4] = even[n - 4] * x16;
    odd[n + 4] = odd[n - 4] * x16;
  }
  for (int g = 0; g < 3; ++g) {
    float s[4], c[4];
    for (int l = 0; l < 4; ++l) {
      s[l] = rex::Load<float>(game::kSineSeriesCoefficients + 4 * (4 * g + l)) * odd[4 * g + l];
      c[l] = rex::Load<float>(game::kCosineSeriesCoefficients + 4 * (4 * g + l)) * even[4 * g + l];
    }
    sums->sine[g] = (s[0] + s[1]) + (s[2] + s[3]);
    sums->cosine[g] = (c[0] + c[1]) + (c[2] + c[3]);
  }
}

}  // namespace

Matrix LoadMatrix(uint32_t address) {
  Matrix m;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) m[i][j] = rex::Load<float>(address + 16 * i + 4 * j);
  }
  return m;
}

void StoreMatrix(uint32_t address, const Matrix& m) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) rex::Store<float>(address + 16 * i + 4 * j, m[i][j]);
  }
}

Matrix MultiplyMatrices(const Matrix& a, const Matrix& b, bool vector_mode) {
  Matrix out;
  RunInMode(vector_mode, &MultiplyStep, &a, &b, &out);
  return out;
}

void SinCosSeries(float angle, float& sine, float& cosine, bool vector_mode) {
  const float pi = 0x1.921fb6p+1f;
  float q = (angle + std::copysign(pi, angle)) * rex::Load<float>(game::kAngleInversePeriod);
  int32_t k = q >= 2147483648.0f ? INT32_MAX : _mm_cvttss_si32(_mm_set_ss(q));
  float x = std::fma(-float(k), rex::Load<float>(game::kAnglePeriod), angle);
  // Beyond a few turns the angle's true remainder, as WrapAngle gives it
  // (its own tests pin it).
  if (std::fabs(angle) > 128.0f && std::isfinite(angle)) x = game::WrapAngleValue(angle);
  SeriesSums sums;
  RunInMode(vector_mode, &SeriesStep, x, &sums);
  sine = (sums.sine[1] + sums.sine[2]) + sums.sine[0];
  cosine = (sums.cosine[1] + sums.cosine[2]) + sums.cosine[0];
}

float ArcTan2(float y, float x) {
  const float pi_hi = 0x1.921fb6p+1f, pi_lo = 0x1.777a5cp-24f;
  const float half_hi = 0x1.921fb6p+0f, half_lo = 0x1.777a5cp-25f;
  const bool y_negative = y < 0.0f, x_negative = x < 0.0f;
  const float ay = y_negative ? -y : y, ax = x_negative ? -x : x;
  // The second row of each quadrant: the y magnitude is the larger one (ties
  // go to the first row, except in the third quadrant).
  const bool steep = y_negative && x_negative ? ax < ay : ay > ax;
  const float t = game::ArcTanUnit(steep ? ax / ay : ay / ax);
  switch ((y_negative ? 4 : 0) | (x_negative ? 2 : 0) | (steep ? 1 : 0)) {
    case 0: return t;
    case 1: return half_hi - (half_lo + t);
    case 2: return pi_hi - (pi_lo + t);
    case 3: return half_hi + (t - half_lo);
    case 4: return -t;
    case 5: return (half_lo + t) - half_hi;
    case 6: return (pi_lo + t) - pi_hi;
    default: return (half_lo - t) - half_hi;
  }
}

}  // namespace mathref
