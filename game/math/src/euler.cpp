// Euler angles from a matrix or a quaternion.

#include "math_internal.h"

namespace game {

using namespace math_internal;

namespace {

// Angle slots 0 to 2 and the order code word, as in an EulerAngles record.
using AngleSlots = float[4];
// The rotation block M[r][c] (r, c < 3); row and column 3 are zero.
using RotationBlock = float[4][4];

VK8_MATH_INLINE float WrappedArcTan(float y, float x) { return WrapAngleValue(ArcTan2NoZeroTest(y, x)); }

// Fills the three angle slots of `out` (zero on entry) for the order code.
void AnglesFromRotation(const RotationBlock& m, int32_t code, AngleSlots& out) {
  AxisOrder axes = ReadAxisOrder(code);
  const int i = axes.i, j = axes.j, k = axes.k;
  float cy = std::sqrt(Fused(m[i][j], m[i][j], m[i][i] * m[i][i]));
  if (cy > LoadFloat(kEulerDegeneracyThreshold)) {
    out[i] = WrappedArcTan(m[j][k], m[k][k]);
    out[j] = WrappedArcTan(-m[i][k], cy);
    out[k] = WrappedArcTan(m[i][j], m[i][i]);
  } else {
    // The second rotation is a quarter turn: the first and third merge.
    out[i] = WrappedArcTan(-m[k][j], m[j][j]);
    out[j] = WrappedArcTan(-m[i][k], cy);
    out[k] = WrapAngleValue(LoadFloat(kImageZero));
  }
  if (code & 1) {
    for (int n = 0; n < 3; ++n) out[n] = WrapAngleValue(-out[n]);
  }
}

// Step one of both routines: zero in the three angles of out.
void StoreZeroAngles(uint32_t out) {
  float zero = LoadFloat(kImageZero);
  for (uint32_t n = 0; n < 3; ++n) StoreFloat(out + 4 * n, zero);
}

// The angles of the rotation block and the order code, into out.
uint32_t StoreAngles(uint32_t out, const RotationBlock& m, int32_t order) {
  float zero = LoadFloat(kImageZero);
  AngleSlots angles = {zero, zero, zero, 0.0f};
  AnglesFromRotation(m, order, angles);
  EulerAngles& e = *GuestRef<EulerAngles>(out);
  for (int n = 0; n < 3; ++n) e.angle[n] = angles[n];
  e.order = order;
  return out;
}

}  // namespace

uint32_t MatrixToEulerAngles(uint32_t out, uint32_t matrix, int32_t order) {
  // The zeros are stored before the matrix is read: out must not overlap it.
  StoreZeroAngles(out);
  RotationBlock m = {};
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t c = 0; c < 3; ++c) m[r][c] = LoadFloat(matrix + 16 * r + 4 * c);
  }
  return StoreAngles(out, m, order);
}

uint32_t QuaternionToEulerAngles(uint32_t out, uint32_t quaternion, int32_t order) {
  StoreZeroAngles(out);
  // The matrix and the angle record are temporaries of this routine.
  Matrix4x4 rotation{};
  QuaternionToMatrix(rotation, *GuestRef<Quaternion>(quaternion));
  RotationBlock m = {};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[r][c] = rotation.m[r][c];
  }
  return StoreAngles(out, m, order);
}

}  // namespace game
