/*
 * Builds camera matrices at guest addresses: rotations from an axis or angles, and view matrices
 * from an eye point plus a direction or angles. Rows are four floats, 16 bytes apart, and act on
 * row vectors, so the leftmost factor turns a point first and translation sits in the last row.
 * Most angle builders chain single-axis rotations through one shared helper, while the Euler-order
 * builder writes its elements directly from a table of axis orders.
 */
#include "game/cameras/rotations.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "camera_internal.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

using camera_internal::Float3;
using camera_internal::Float4;
using camera_internal::StoreFloat4;

void StoreIdentity(uint32_t out) {
  for (uint32_t r = 0; r < 4; ++r) StoreFloat4(out + 16 * r, {r == 0 ? 1.0f : 0.0f, r == 1 ? 1.0f : 0.0f,
                                                               r == 2 ? 1.0f : 0.0f, r == 3 ? 1.0f : 0.0f});
}

using AxisBuilder = uint32_t (*)(uint32_t, float);

// out = I, then each rotation built in a scratch matrix and multiplied in on
// the right, in the order given.
void ProductOfRotations(uint32_t out, std::initializer_list<std::pair<AxisBuilder, float>> rotations) {
  GuestStackFrame frame;
  const uint32_t scratch = frame.Allocate(64);
  StoreIdentity(out);
  for (const auto& [build, angle] : rotations) {
    build(scratch, angle);
    // The product overwrites its own left operand, so this relies on MultiplyMatrix4x4 accepting
    // that overlap.
    MultiplyMatrix4x4(out, out, scratch);
  }
}

Float3 Cross(const Float3& a, const Float3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float Dot(const Float3& a, const Float3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Float3 PlainNormalised(const Float3& v) {
  const float e = camera_internal::RefinedReciprocalSqrt(camera_internal::LengthSquared(v));
  return {v[0] * e, v[1] * e, v[2] * e};
}

camera_internal::WarnOnce g_bad_order_note;

}  // namespace

// The axis need not be unit length. Example: axis (0, 0, 1) with a quarter turn gives s = 1, c =
// 0, k = 1, so row 0 becomes (0, 1, 0) and x turns to y.
void BuildAxisAngleRotation(uint32_t out, std::array<float, 4> axis, float angle) {
  const Float3 n = camera_internal::NormalisedOrZero({axis[0], axis[1], axis[2]});
  GuestStackFrame frame;
  const uint32_t sine = frame.Allocate(16);
  SinCosSeries(angle, sine, sine + 4);
  const float s = Load<float>(sine), c = Load<float>(sine + 4);
  const float k = 1.0f - c;
  const float x = n[0], y = n[1], z = n[2];
  StoreFloat4(out, {k * x * x + c, k * x * y + s * z, k * x * z - s * y, 0.0f});
  StoreFloat4(out + 16, {k * x * y - s * z, k * y * y + c, k * y * z + s * x, 0.0f});
  StoreFloat4(out + 32, {k * x * z + s * y, k * y * z - s * x, k * z * z + c, 0.0f});
  StoreFloat4(out + 48, {0.0f, 0.0f, 0.0f, 1.0f});
}

void BuildRotationFromAnglesCBA(uint32_t out, float a, float b, float c) {
  ProductOfRotations(out, {{&BuildRotationZ, c}, {&BuildRotationY, b}, {&BuildRotationX, a}});
}

// The parameters arrive as x, z, y although the turns run X, Y, Z.
void BuildRotationFromAngles(uint32_t out, float x, float z, float y) {
  ProductOfRotations(out, {{&BuildRotationX, x}, {&BuildRotationY, y}, {&BuildRotationZ, z}});
}

// The basis vectors fill the columns, and the last row's negated dot products bring the eye to the
// origin. The axis and up must be non-zero and not parallel, or a cross product has no length to
// normalise. y needs no normalising, being the cross of two perpendicular unit vectors.
void BuildBasisFromDirection(uint32_t out, uint32_t eye, uint32_t axis, uint32_t up) {
  const Float3 p = camera_internal::LoadFloat3(eye);
  const Float3 z = PlainNormalised(camera_internal::LoadFloat3(axis));
  const Float3 x = PlainNormalised(Cross(camera_internal::LoadFloat3(up), z));
  const Float3 y = Cross(z, x);
  StoreFloat4(out, {x[0], y[0], z[0], 0.0f});
  StoreFloat4(out + 16, {x[1], y[1], z[1], 0.0f});
  StoreFloat4(out + 32, {x[2], y[2], z[2], 0.0f});
  StoreFloat4(out + 48, {-Dot(x, p), -Dot(y, p), -Dot(z, p), 1.0f});
}

// Negating the direction makes it the basis's -z, so points ahead of the eye get negative z.
void BuildOrientationFromDirection(uint32_t out, uint32_t eye, uint32_t direction, uint32_t up) {
  GuestStackFrame frame;
  const uint32_t negated = frame.Allocate(16);
  const uint32_t scratch = frame.Allocate(64);
  const Float3 d = camera_internal::LoadFloat3(direction);
  StoreFloat4(negated, {-d[0], -d[1], -d[2], 0.0f});
  BuildBasisFromDirection(scratch, eye, negated, up);
  for (uint32_t i = 0; i < 64; i += 4) Store<uint32_t>(out + i, Load<uint32_t>(scratch + i));
}

void BuildViewFromAngles(uint32_t out, uint32_t position, float a, float b, float c) {
  const Float3 p = camera_internal::LoadFloat3(position);
  ProductOfRotations(out, {{&BuildRotationY, b}, {&BuildRotationX, a}, {&BuildRotationZ, c}});
  Float3 v;
  for (uint32_t j = 0; j < 3; ++j) {
    const float term = p[2] * Load<float>(out + 32 + 4 * j);
    v[j] = std::fmaf(p[0], Load<float>(out + 4 * j), std::fmaf(p[1], Load<float>(out + 16 + 4 * j), term));
  }
  // Minus the rotated position, so the position itself maps to the origin.
  for (uint32_t j = 0; j < 3; ++j) Store<float>(out + 48 + 4 * j, -v[j]);
}

// The record holds one angle per axis, then the order code at byte 12. Only the upper 3x3 is
// written; the fourth row and column keep their contents.
void BuildRotationFromEulerOrder(uint32_t out, uint32_t angles) {
  const int32_t code = Load<int32_t>(angles + 12);
  if (code < 0 || code >= kEulerOrderCount) {
    g_bad_order_note.Warn("[camera] axis order code {} is outside the order table; rotation not written",
                          code);
    return;
  }
  const uint32_t entry = kEulerOrderTable + 3 * uint32_t(code);
  const uint32_t i = Load<uint8_t>(entry), j = Load<uint8_t>(entry + 1), k = Load<uint8_t>(entry + 2);
  // A repeated axis would leave some of the nine elements unwritten, and an index above 2 would
  // store outside the 3x3.
  if (i > 2 || j > 2 || k > 2 || i == j || j == k || i == k) {
    g_bad_order_note.Warn("[camera] axis order code {} is not an order of the three axes; rotation not written",
                          code);
    return;
  }
  // The formulas below suit cyclic orders such as 0, 1, 2. An order such as 0, 2, 1 reverses each
  // turn, which negating the angles undoes, so the table must keep those orders on odd codes.
  const float sign = (code & 1) != 0 ? -1.0f : 1.0f;
  const float ti = sign * Load<float>(angles + 4 * i);
  const float tj = sign * Load<float>(angles + 4 * j);
  const float th = sign * Load<float>(angles + 4 * k);
  const float ci = CosWrapped(ti), cj = CosWrapped(tj), ch = CosWrapped(th);
  const float si = SinWrapped(ti), sj = SinWrapped(tj), sh = SinWrapped(th);
  const float cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
  auto at = [out](uint32_t r, uint32_t c) { return out + 16 * r + 4 * c; };
  Store<float>(at(i, i), cj * ch);
  Store<float>(at(i, j), cj * sh);
  Store<float>(at(i, k), -sj);
  Store<float>(at(j, i), std::fmaf(sj, sc, -cs));
  Store<float>(at(j, j), std::fmaf(sj, ss, cc));
  Store<float>(at(j, k), cj * si);
  Store<float>(at(k, i), std::fmaf(sj, cc, ss));
  Store<float>(at(k, j), std::fmaf(sj, cs, -sc));
  Store<float>(at(k, k), cj * ci);
}

}  // namespace game
