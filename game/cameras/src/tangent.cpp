#include "game/cameras/tangent.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// Conversion to a 32-bit integer toward zero, saturating at the limits; NaN
// gives the most negative value.
int32_t TruncateSaturating(float v) {
  if (std::isnan(v) || v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return int32_t(v);
}

}  // namespace

float ComputeTangent(float angle) {
  // Into one turn around zero: q whole turns of (angle + pi with the angle's
  // sign), taken off with one fused step.
  const float pi = std::bit_cast<float>(std::bit_cast<uint32_t>(3.14159265f) |
                                        (std::bit_cast<uint32_t>(angle) & 0x80000000u));
  const float turn = Load<float>(kAnglePeriod);
  const float q = float(TruncateSaturating((angle + pi) * Load<float>(kAngleInversePeriod)));
  const float y = -std::fmaf(q, turn, -angle);
  GuestStackFrame frame;
  const uint32_t sine = frame.Allocate(16);
  SinCosSeries(y, sine, sine + 4);
  return Load<float>(sine) / Load<float>(sine + 4);
}

}  // namespace game
