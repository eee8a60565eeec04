#include "game/car_dynamics/car_pose.h"

namespace game {

namespace {

// Stored constants by role: the doubling constant (2 for a pure rotation),
// the rest value (a squared length at or below it gives the identity) and
// the unit value.
constexpr float kDoubling = 2.0f;
constexpr float kRestValue = 0.0f;
constexpr float kUnit = 1.0f;

}  // namespace

void QuaternionToMatrix(Matrix4x4& out, const Quaternion& quaternion) {
  float x = quaternion.x, y = quaternion.y, z = quaternion.z, w = quaternion.w;
  float n = z * z;
  n = n + w * w;
  n = n + y * y;
  n = n + x * x;
  float s = n > kRestValue ? kDoubling / n : kRestValue;
  float xs = x * s, ys = y * s, zs = z * s;
  float wx = w * xs, wy = w * ys, wz = w * zs;
  float xx = x * xs, xy = x * ys, xz = x * zs;
  float yy = y * ys, yz = y * zs, zz = z * zs;
  out.m[0][0] = kUnit - (yy + zz);
  out.m[0][1] = xy + wz;
  out.m[0][2] = xz - wy;
  out.m[1][0] = xy - wz;
  out.m[1][1] = kUnit - (xx + zz);
  out.m[1][2] = yz + wx;
  out.m[2][0] = xz + wy;
  out.m[2][1] = yz - wx;
  out.m[2][2] = kUnit - (xx + yy);
}

uint32_t QuaternionToMatrix(uint32_t out, uint32_t quaternion) {
  QuaternionToMatrix(*GuestRef<Matrix4x4>(out), *GuestRef<Quaternion>(quaternion));
  return out;
}

}  // namespace game
