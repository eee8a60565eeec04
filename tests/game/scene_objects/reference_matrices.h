// Reference 4x4 matrices in doubles for the scene type tests: row vectors
// (x' = x M), rows stored first, the rotations of the math code about x, y
// and z, products left to right.
#pragma once

#include <array>
#include <cmath>

namespace vk8test {

using ReferenceMatrix = std::array<double, 16>;

inline ReferenceMatrix ReferenceIdentity() {
  ReferenceMatrix m{};
  for (int i = 0; i < 4; ++i) m[5 * i] = 1;
  return m;
}
inline ReferenceMatrix ReferenceProduct(const ReferenceMatrix& a, const ReferenceMatrix& b) {
  ReferenceMatrix out{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      for (int k = 0; k < 4; ++k) out[4 * r + c] += a[4 * r + k] * b[4 * k + c];
    }
  }
  return out;
}
// Axis 0, 1, 2: x, y, z.
inline ReferenceMatrix ReferenceRotation(int axis, double angle) {
  ReferenceMatrix m = ReferenceIdentity();
  const double c = std::cos(angle), s = std::sin(angle);
  const int i = axis == 0 ? 1 : 0, j = axis == 2 ? 1 : 2;
  m[4 * i + i] = c;
  m[4 * j + j] = c;
  m[4 * i + j] = axis == 1 ? -s : s;
  m[4 * j + i] = axis == 1 ? s : -s;
  return m;
}
inline ReferenceMatrix ReferenceTranslation(double x, double y, double z) {
  ReferenceMatrix m = ReferenceIdentity();
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}

}  // namespace vk8test
