// Services of the car classes that the course geometry and the car code
// share: the signed course distance between two course positions, the
// vector normalisations and the direction angles.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/math/math.h"

namespace game {

// *out = *a - *b brought into plus or minus CourseHalfLoopLength by whole
// CourseLoopLength steps (-CourseHalfLoopLength when the loop length is not
// positive). out may be a or b.
void SignedCourseDistance(uint32_t out, uint32_t a, uint32_t b);
// SignedCourseDistance on values: a - b.
float SignedCourseDistanceValue(float a, float b);
// out = in / |in| (three floats each); out may be in. A zero vector gives
// components that are not numbers (callers rely on those bits). Returns out.
// Also named NormalizeVector3To.
uint32_t NormalizeVector3Into(uint32_t out, uint32_t in);
// The same for two floats (x, y); out may be in (UnitVector2 elsewhere).
void NormalizeVector2Into(uint32_t out, uint32_t in);
// The angle triple (pitch, heading, roll; three floats at `out`) of two
// directions: the pitch and heading of `a`, the roll of `b` about it.
void AnglesFromTwoDirections(Vector3 a, Vector3 b, uint32_t out);
// Scales the pair (x, z) at `pair` in place to unit length; a zero pair gives
// values that are not numbers.
void NormalizeVector2(uint32_t pair);
// NormalizeVector2 on a pair held outside guest memory.
void NormalizeVector2Value(float& x, float& z);

// RotateVector2D by an angle wrapped first, built once per angle and applied
// to any number of pairs: (p, q) turns into (p cos a - q sin a,
// p sin a + q cos a).
class AngleTurn {
 public:
  explicit AngleTurn(float angle) {
    const float a = WrapAngleValue(angle);
    c_ = CosWrapped(a);
    s_ = SinWrapped(a);
  }
  void Apply(float& p, float& q) const {
    const float u = std::fma(c_, p, -(q * s_));
    const float v = std::fma(s_, p, c_ * q);
    p = u;
    q = v;
  }

 private:
  float c_, s_;
};

}  // namespace game
