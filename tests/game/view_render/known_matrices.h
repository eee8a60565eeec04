// Known matrices for the view node tests' expectations: row-vector products,
// translations, scales and the quarter turns about x, y and z as the
// rotation builders write them.
#pragma once

#include <array>

namespace vk8test {

using Matrix = std::array<float, 16>;

constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Quarter turns: Rx rows (1, 0, 0), (0, 0, 1), (0, -1, 0); Ry rows (0, 0, -1),
// (0, 1, 0), (1, 0, 0); Rz rows (0, 1, 0), (-1, 0, 0), (0, 0, 1).
constexpr Matrix kRx = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
constexpr Matrix kRy = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
constexpr Matrix kRz = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

inline Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      for (int k = 0; k < 4; ++k) out[4 * r + c] += a[4 * r + k] * b[4 * k + c];
    }
  }
  return out;
}
inline Matrix Translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }
inline Matrix Scale(float s) { return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1}; }

}  // namespace vk8test
