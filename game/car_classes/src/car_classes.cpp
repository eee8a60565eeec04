/*
 * Computes signed distances around the course loop, unit vectors, and the three angles that fit a
 * pair of directions. The address-taking forms load their floats from guest memory before storing
 * results, so output may overlap input. The angle routine and the in-place normalizer depend on
 * that. The only shared state read is the loop lengths and the image's unit and zero constants.
 */
#include "game/car_classes/car_classes.h"

#include <cmath>

#include "game/course/course_wrap.h"
#include "game/course/path_object.h"
#include "game/math/math_data.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/math/math.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"

namespace game {

// Takes the shorter way round the loop: with length 1000 and half 500, a = 950 and b = 50 differ
// by 900, which wraps to -100. A length of zero or less gives -half.
float SignedCourseDistanceValue(float a, float b) {
  const float d = a - b;
  const float length = *CourseLoopLength;
  const float half = *CourseHalfLoopLength;
  return length > 0.0f ? WrapClosed(d, -half, half, length) : -half;
}

void SignedCourseDistance(uint32_t out, uint32_t a, uint32_t b) {
  Store<float>(out, SignedCourseDistanceValue(Load<float>(a), Load<float>(b)));
}

// The vector must not be zero: the reciprocal length would be infinite and the products NaN.
uint32_t NormalizeVector3Into(uint32_t out, uint32_t in) {
  const float x = Load<float>(in), y = Load<float>(in + 4), z = Load<float>(in + 8);
  // The squares summed y, x, z, each addition fused with its product.
  float q = y * y;
  q = std::fma(x, x, q);
  q = std::fma(z, z, q);
  const float s = Load<float>(kImageOne) / std::sqrt(q);
  Store<float>(out, x * s);
  Store<float>(out + 4, y * s);
  Store<float>(out + 8, z * s);
  return out;
}

void NormalizeVector2Into(uint32_t out, uint32_t in) {
  float x = Load<float>(in), y = Load<float>(in + 4);
  NormalizeVector2Value(x, y);
  Store<float>(out, x);
  Store<float>(out + 4, y);
}

void AnglesFromTwoDirections(Vector3 a_in, Vector3 b_in, uint32_t out) {
  const float unit = Load<float>(kImageOne), base = Load<float>(kImageZero);
  for (uint32_t i = 0; i < 3; ++i) Store<float>(out + 4 * i, base);

  GuestStackFrame stack;
  const uint32_t a = stack.Allocate(16), b = stack.Allocate(16), m = stack.Allocate(48);
  *GuestRef<Vector3>(a) = a_in;
  *GuestRef<Vector3>(b) = b_in;
  NormalizeVector3Into(a, a);
  NormalizeVector3Into(b, b);
  const Vector3 ua = *GuestRef<Vector3>(a), ub = *GuestRef<Vector3>(b);

  // The horizontal length from the direction as given, not its unit vector.
  const float ay = a_in.y;
  // Needs a_in at unit length already; a y beyond 1 in size makes the root NaN, and the pitch with
  // it.
  const float c = std::sqrt(std::fma(-ay, ay, unit));
  const float pitch = ArcTan2(ua.y, c);
  const float heading = ArcTan2(-float(ua.x), ua.z);
  Store<float>(out, pitch);
  Store<float>(out + 4, heading);

  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t col = 0; col < 3; ++col) Store<float>(m + 16 * r + 4 * col, r == col ? unit : base);
  }
  // Heading turns before pitch; swapping them changes the axes the third angle is measured
  // against.
  RotateMatrixInPlane(m, WrapAngleValue(heading), 2, 0);
  RotateMatrixInPlane(m, WrapAngleValue(pitch), 1, 2);
  const auto at = [m](uint32_t r, uint32_t col) { return Load<float>(m + 16 * r + 4 * col); };
  float u[2];
  for (uint32_t j = 0; j < 2; ++j) {
    u[j] = std::fma(ub.x, at(0, j), std::fma(ub.z, at(2, j), ub.y * at(1, j)));
  }
  // The third angle is b's turn about the first direction: b along the negative second axis gives
  // u = (0, -1) and angle zero.
  Store<float>(out + 8, -ArcTan2(u[0], -u[1]));
}

void NormalizeVector2Value(float& x, float& z) {
  const float s = Load<float>(kImageOne) / std::sqrt(std::fma(x, x, z * z));
  x = x * s;
  z = z * s;
}

void NormalizeVector2(uint32_t pair) { NormalizeVector2Into(pair, pair); }

}  // namespace game
