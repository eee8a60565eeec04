/*
 * Computes the matrices that hang from a node's root matrix and writes them into the half of the
 * node now being filled. Matrices are 16 floats in row order with the translation in row 3, and
 * matrix 0 of the half is the root that the others are multiplied by, so it must be built first.
 * UpdateNodeJoints hands each corner to one of the two corner builders; BuildNodeBMatrices adds
 * two sheared matrices that depend on how far two corners have moved from rest.
 */
#include "game/view_render/node_matrices.h"

#include <cmath>
#include <cstring>

#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

void Identity(uint32_t m) {
  for (uint32_t i = 0; i < 16; ++i) Store<float>(m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
}

void CopyRow(uint32_t to, uint32_t from) {
  for (uint32_t i = 0; i < 16; i += 4) Store<uint32_t>(to + i, Load<uint32_t>(from + i));
}

}  // namespace

uint32_t NodeWriteHalf(uint32_t node) {
  return node + kViewNodeFirstHalf + kViewNodeHalfBytes * Load<uint8_t>(node + kViewNodeHalfSelector);
}

// Leaves three matrices that build on each other: mc is the corner's translation times the root,
// mb puts the y turn in front of mc, and ma puts the x turn in front of mb. The two turns are
// first copied out through mc while it is still the identity, so the point may go into row 3 only
// after both.
void BuildCornerMatricesA(uint32_t node, uint32_t point, uint32_t, uint32_t angles, uint32_t ma, uint32_t mb,
                          uint32_t mc) {
  const uint32_t base = NodeWriteHalf(node);
  GuestStackFrame frame;
  const uint32_t t = frame.Allocate(64);
  Identity(mc);
  BuildRotationX(t, Load<float>(angles));
  MultiplyMatrix4x4(ma, mc, t);
  BuildRotationY(t, Load<float>(angles + 4));
  MultiplyMatrix4x4(mb, mc, t);
  CopyRow(mc + 48, point);
  MultiplyMatrix4x4(mc, mc, base);
  MultiplyMatrix4x4(mb, mb, mc);
  MultiplyMatrix4x4(ma, ma, mb);
}

// The same chain without the y turn: ma is the translated root, mb has the x turn in front of it,
// and mc is a plain copy of ma.
void BuildCornerMatricesB(uint32_t node, uint32_t point, uint32_t, uint32_t angles, uint32_t ma, uint32_t mb,
                          uint32_t mc) {
  const uint32_t base = NodeWriteHalf(node);
  GuestStackFrame frame;
  const uint32_t t = frame.Allocate(64);
  Identity(ma);
  BuildRotationX(t, Load<float>(angles));
  MultiplyMatrix4x4(mb, ma, t);
  CopyRow(ma + 48, point);
  MultiplyMatrix4x4(ma, ma, base);
  MultiplyMatrix4x4(mb, mb, ma);
  for (uint32_t row = 0; row < 64; row += 16) CopyRow(mc + row, ma + row);
}

void UpdateNodeJoints(uint32_t node, uint32_t half) {
  const auto corner = [&](uint32_t k, uint32_t ma, uint32_t mb, uint32_t mc, bool two_rotations) {
    const uint32_t point = node + kViewNodeCornerPoints + 16 * k;
    const uint32_t rest = node + kViewNodeRestCorners + 16 * k;
    const uint32_t angles = node + kViewNodeCornerAngles + 16 * k;
    if (two_rotations) {
      BuildCornerMatricesA(node, point, rest, angles, half + ma, half + mb, half + mc);
    } else {
      BuildCornerMatricesB(node, point, rest, angles, half + ma, half + mb, half + mc);
    }
  };
  // Divided by 64 the offsets are matrix numbers: corner 1 fills 5, 1 and 9, corner 0 fills 6, 2
  // and 10. The builders fetch the root through NodeWriteHalf, so half must be that same half, or
  // the results would mix two halves.
  corner(1, 320, 64, 576, true);
  corner(0, 384, 128, 640, true);
  corner(3, 448, 192, 704, false);
  corner(2, 512, 256, 768, false);
}

void BuildNodeBMatrices(uint32_t node, uint32_t half) {
  const float s = Load<float>(node + kViewNodeBShearScale);
  const uint32_t m1 = half + 896, m0 = half + 960;
  const auto shear = [&](uint32_t m, uint32_t k, bool negate, uint32_t pivot) {
    Identity(m);
    const float rise = Load<float>(node + kViewNodeCornerPoints + 16 * k + 4) -
                       Load<float>(node + kViewNodeRestCorners + 16 * k + 4);
    const float v = s * rise;
    // The word at +4 is row 0, column 1, so y gains v times x. With a scale of 0.5 and a corner
    // 0.2 above its rest height v is 0.1, stored as -0.1 for corner 1 and 0.1 for corner 0. A
    // corner at rest gives no shear.
    Store<float>(m + 4, negate ? -v : v);
    TranslateMatrix(m, m, Load<float>(pivot), Load<float>(pivot + 4), Load<float>(pivot + 8));
    MultiplyMatrix4x4(m, m, half);
  };
  shear(m1, 1, true, node + kViewNodeBPivot1);
  shear(m0, 0, false, node + kViewNodeBPivot0);
}

void SetMirroredPointRows(uint32_t block, float x, float y, float z) {
  const float one = Load<float>(kImageOne);
  const float rows[2][4] = {{x, y, z, one}, {-x, y, z, one}};
  for (uint32_t r = 0; r < 2; ++r) {
    for (uint32_t i = 0; i < 4; ++i) Store<float>(block + 32 + 16 * r + 4 * i, rows[r][i]);
  }
}

void TransformNormaliseKernel(uint32_t out, uint32_t point, uint32_t direction, uint32_t matrix) {
  // The matrix is read whole first: out may overlap it.
  float m[16];
  for (uint32_t i = 0; i < 16; ++i) m[i] = Load<float>(matrix + 4 * i);
  const float p[3] = {Load<float>(point), Load<float>(point + 4), Load<float>(point + 8)};
  const float d[3] = {Load<float>(direction), Load<float>(direction + 4), Load<float>(direction + 8)};
  float q[4], v[4];
  for (uint32_t i = 0; i < 4; ++i) {
    q[i] = p[0] * m[i] + p[1] * m[4 + i] + p[2] * m[8 + i] + m[12 + i];
    v[i] = d[0] * m[i] + d[1] * m[4 + i] + d[2] * m[8 + i];
  }
  for (uint32_t i = 0; i < 4; ++i) Store<float>(out + 4 * i, q[i]);
  const float n2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  float scale = 1.0f;
  if (n2 != 0.0f) {
    const float y0 = 1.0f / std::sqrt(n2);
    // One Newton step refines the reciprocal root. A direction that comes out as (0, 3, 4) has n2
    // = 25 and y0 = 0.2, the correction is 0, and (0, 0.6, 0.8) is stored. A zero vector skips
    // this and is stored unscaled, which avoids the division by zero.
    scale = y0 - y0 * (0.5f * n2 * y0 * y0 - 0.5f);
  }
  for (uint32_t i = 0; i < 4; ++i) Store<float>(out + 32 + 4 * i, n2 != 0.0f ? v[i] * scale : v[i]);
}

}  // namespace game
