// Cross product, distance and the quaternion of three Euler angles.

#include "math_internal.h"

namespace game {

using namespace math_internal;

// Vector and rotation kernels that take operands and results as guest addresses; the two that
// write a result return its address, and each loads its inputs before storing, so the output may
// overlay an input.
VK8_MATH_KERNEL uint32_t CrossProduct3(uint32_t out, uint32_t a, uint32_t b) {
  const Vector3& va = *GuestRef<Vector3>(a);
  const Vector3& vb = *GuestRef<Vector3>(b);
  float ax = va.x, ay = va.y, az = va.z;
  float bx = vb.x, by = vb.y, bz = vb.z;
  Vector3& r = *GuestRef<Vector3>(out);
  r.x = Fused(ay, bz, -(az * by));
  r.y = Fused(az, bx, -(ax * bz));
  r.z = Fused(ax, by, -(ay * bx));
  return out;
}

VK8_MATH_KERNEL float Distance3(uint32_t p, uint32_t q) {
  const Vector3& vp = *GuestRef<Vector3>(p);
  const Vector3& vq = *GuestRef<Vector3>(q);
  float dy = vp.y - vq.y;
  float dx = vp.x - vq.x;
  float dz = vp.z - vq.z;
  // The y square is rounded first and x and z are fused onto it; another order can change the last
  // bits.
  float s = dy * dy;
  s = Fused(dx, dx, s);
  s = Fused(dz, dz, s);
  return std::sqrt(s);
}

// The half angles go straight to the kernels, which serve [-pi, pi]. An odd
// order code reverses the sense of the middle rotation.
VK8_MATH_KERNEL uint32_t EulerAnglesToQuaternion(uint32_t out, uint32_t angles) {
  const EulerAngles& e = *GuestRef<EulerAngles>(angles);
  int32_t code = e.order;
  AxisOrder axes = ReadAxisOrder(code);
  bool odd = code & 1;
  // Index 3 reads a zero angle, and q[3] is never copied out.
  const float angle[4] = {e.angle[0], e.angle[1], e.angle[2], 0.0f};
  float half = LoadFloat(kImageOneHalf);
  float ti = angle[axes.i] * half;
  float tj = angle[axes.j] * half;
  float th = angle[axes.k] * half;
  if (odd) tj = -tj;

  float ci = CosWrappedValue(ti), cj = CosWrappedValue(tj), ch = CosWrappedValue(th);
  float si = SinWrappedValue(ti), sj = SinWrappedValue(tj), sh = SinWrappedValue(th);
  float cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;

  float q[4] = {};
  q[axes.i] = Fused(sc, cj, -(cs * sj));
  q[axes.j] = Fused(cc, sj, ss * cj);
  q[axes.k] = Fused(cs, cj, -(sc * sj));
  float w = Fused(ss, sj, cc * cj);

  Quaternion& r = *GuestRef<Quaternion>(out);
  r.w = w;
  // Undoes the flip of tj for this component's own term: with ti = th = 0, q[axes.j] was -sin(half
  // angle) and becomes positive again. What stays reversed for odd codes is the sign between the
  // two products in each component.
  if (odd) q[axes.j] = -q[axes.j];
  r.x = q[0];
  r.y = q[1];
  r.z = q[2];
  return out;
}

}  // namespace game
