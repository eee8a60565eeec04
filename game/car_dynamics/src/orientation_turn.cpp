// The turn of an orientation triple by a small turn about the body's own
// axes: the body motion step's angle increments.

#include <cmath>

#include "car_internal.h"
#include "game/car_classes/car_classes.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/car_motion.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace car_internal;

namespace {

struct Row3 {
  float v[3];
};

float MatrixAt(uint32_t matrix, int r, int col) { return Load<float>(matrix + 16 * uint32_t(r) + 4 * uint32_t(col)); }

void StoreIdentity(uint32_t matrix) {
  const CarConstants& k = Constants();
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t col = 0; col < 4; ++col) Store<float>(matrix + 16 * r + 4 * col, r == col ? k.unit : k.zero);
  }
}

// r x X: component c is r0 X[0][c] + r1 X[1][c] + r2 X[2][c].
Row3 RowTimes(const Row3& r, uint32_t x) {
  Row3 out;
  for (int col = 0; col < 3; ++col) {
    out.v[col] = (r.v[0] * MatrixAt(x, 0, col) + r.v[1] * MatrixAt(x, 1, col)) + r.v[2] * MatrixAt(x, 2, col);
  }
  return out;
}

Vector3 ToVector(const Row3& r) {
  Vector3 v;
  v.x = r.v[0];
  v.y = r.v[1];
  v.z = r.v[2];
  return v;
}

// The turn about one axis (in the plane of columns a and b) applied to the
// orientation `angles`, read back into `angles` through the third row and
// the second row (turned when `turnSecondRow`) of the turned matrix.
void TurnAbout(float angles[3], float turn, int a, int b, bool turnSecondRow, uint32_t scratch) {
  const CarConstants& k = Constants();
  const uint32_t m = scratch, n = scratch + 48, out = scratch + 96;
  BuildOrientationRows(m, angles);
  StoreIdentity(n);
  RotateMatrixInPlane(n, WrapAngleValue(-turn), a, b);
  const Row3 third{{k.zero, k.zero, k.unit}};
  const Row3 down{{k.zero, -float(k.unit), k.zero}};
  const Row3 v1 = RowTimes(RowTimes(third, n), m);
  const Row3 v2 = turnSecondRow ? RowTimes(RowTimes(down, n), m) : RowTimes(down, m);
  AnglesFromTwoDirections(ToVector(v1), ToVector(v2), out);
  for (uint32_t i = 0; i < 3; ++i) angles[i] = Load<float>(out + 4 * i);
}

}  // namespace

void car_internal::BuildOrientationRows(uint32_t matrix, const float angles[3]) {
  StoreIdentity(matrix);
  RotateMatrixInPlane(matrix, WrapAngleValue(-angles[2]), 0, 1);
  RotateMatrixInPlane(matrix, WrapAngleValue(-angles[0]), 1, 2);
  RotateMatrixInPlane(matrix, WrapAngleValue(-angles[1]), 2, 0);
}

void RotateOrientationAngles(Vector3 angles, uint32_t out, Vector3 turn) {
  const float step = Constants().bodyScale;  // the smallest turn applied: one grid step
  float a[3] = {angles.x, angles.y, angles.z};
  const float w[3] = {turn.x, turn.y, turn.z};
  GuestStackFrame frame;
  const uint32_t scratch = frame.Allocate(112);
  if (std::fabs(w[0]) >= step) TurnAbout(a, w[0], 1, 2, true, scratch);
  if (std::fabs(w[1]) >= step) TurnAbout(a, w[1], 2, 0, false, scratch);
  if (std::fabs(w[2]) >= step) a[2] = a[2] + w[2];
  for (uint32_t i = 0; i < 3; ++i) Store<float>(out + 4 * i, a[i]);
}

}  // namespace game
