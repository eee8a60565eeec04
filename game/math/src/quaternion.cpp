// Rotation of a vector by a quaternion, the rotation matrix of a quaternion,
// normalisation of a four-float vector and the in-place inverse of a matrix.

#include "math_internal.h"

namespace game {

using namespace math_internal;

// out = vector part of q (v, 0) q^-1, with q^-1 = conj(q) / |q|^2, so q need
// not be of unit length. Every step is rounded on its own.
uint32_t RotateVectorByQuaternion(uint32_t out, uint32_t q, uint32_t v) {
  const Quaternion& rq = *GuestRef<Quaternion>(q);
  const Vector3& rv = *GuestRef<Vector3>(v);
  float qx = rq.x, qy = rq.y, qz = rq.z, qw = rq.w;
  float vx = rv.x, vy = rv.y, vz = rv.z;

  // t = q (v, 0): vector part qw v + q.v x v, scalar part -q.v . v.
  float tx = qw * vx + (qy * vz - qz * vy);
  float ty = qw * vy + (qz * vx - qx * vz);
  float tz = qw * vz + (qx * vy - qy * vx);
  float tw = -((qx * vx + qy * vy) + qz * vz);
  float n = ((qx * qx + qy * qy) + qz * qz) + qw * qw;

  float s = LoadFloat(kImageOne) / n;
  float cx = -qx * s, cy = -qy * s, cz = -qz * s, cw = qw * s;

  // Vector part of t c: tw c.v + cw t.v + t.v x c.v.
  float ox = (tw * cx + cw * tx) + (ty * cz - tz * cy);
  float oy = (tw * cy + cw * ty) + (tz * cx - tx * cz);
  float oz = (tw * cz + cw * tz) + (tx * cy - ty * cx);
  Vector3& r = *GuestRef<Vector3>(out);
  r.y = oy;
  r.x = ox;
  r.z = oz;
  return out;
}

VK8_MATH_KERNEL uint32_t NormalizeVector4(uint32_t v) {
  Quaternion& r = *GuestRef<Quaternion>(v);
  float a = r.x, b = r.y, c = r.z, d = r.w;
  float s = b * b;
  s = Fused(a, a, s);
  s = Fused(c, c, s);
  s = Fused(d, d, s);
  float f = LoadFloat(kImageOne) / std::sqrt(s);
  r.x = a * f;
  r.y = b * f;
  r.z = c * f;
  r.w = d * f;
  return v;
}

// Gauss-Jordan elimination by columns without pivot search: correct whenever
// no pivot met on the way is zero.
VK8_MATH_KERNEL uint32_t InvertMatrix4x4(uint32_t m) {
  Matrix4x4& record = *GuestRef<Matrix4x4>(m);
  float a[4][4];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) a[r][c] = record.m[r][c];
  }
  const float one = LoadFloat(kImageOne);
  for (int p = 0; p < 4; ++p) {
    float d = one / a[p][p];
    for (int r = 0; r < 4; ++r) a[r][p] = a[r][p] * d;
    a[p][p] = d;
    for (int c = 0; c < 4; ++c) {
      if (c == p) continue;
      float f = a[p][c];
      for (int r = 0; r < 4; ++r) {
        a[r][c] = r == p ? -(d * f) : Fused(-f, a[r][p], a[r][c]);
      }
    }
  }
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) record.m[r][c] = a[r][c];
  }
  return m;
}

// The car code's rotation helper; it lives with the math routines, which
// build on it, so that the car code builds on the math and not the reverse.
namespace {

// Stored constants by role: the rest value (a squared length at or below it
// gives the identity) and the unit value. The doubling constant is
// kQuaternionDoubling (math.h).
constexpr float kQuaternionRestValue = 0.0f;
constexpr float kQuaternionUnit = 1.0f;

}  // namespace

void QuaternionToMatrix(Matrix4x4& out, const Quaternion& quaternion) {
  float x = quaternion.x, y = quaternion.y, z = quaternion.z, w = quaternion.w;
  // The squared length, accumulated z, w, y, x with fused multiply-adds.
  float n = z * z;
  n = Fused(w, w, n);
  n = Fused(y, y, n);
  n = Fused(x, x, n);
  float s = n > kQuaternionRestValue ? kQuaternionDoubling / n : kQuaternionRestValue;
  float xs = x * s, ys = y * s, zs = z * s;
  float wx = w * xs, wy = w * ys, wz = w * zs;
  float xx = x * xs, xy = x * ys, xz = x * zs;
  float yy = y * ys, yz = y * zs, zz = z * zs;
  out.m[0][0] = kQuaternionUnit - (yy + zz);
  out.m[0][1] = xy + wz;
  out.m[0][2] = xz - wy;
  out.m[1][0] = xy - wz;
  out.m[1][1] = kQuaternionUnit - (xx + zz);
  out.m[1][2] = yz + wx;
  out.m[2][0] = xz + wy;
  out.m[2][1] = yz - wx;
  out.m[2][2] = kQuaternionUnit - (xx + yy);
}

uint32_t QuaternionToMatrix(uint32_t out, uint32_t quaternion) {
  QuaternionToMatrix(*GuestRef<Matrix4x4>(out), *GuestRef<Quaternion>(quaternion));
  return out;
}

}  // namespace game
