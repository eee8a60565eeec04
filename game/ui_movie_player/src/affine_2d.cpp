/*
 * Does the 2D matrix and colour arithmetic for display objects held in guest memory, where a
 * matrix is sixteen floats and x' = m0·x + m4·y + m12, y' = m1·x + m5·y + m13. MapPointToLocal
 * chains the pieces: it multiplies up to three matrices, inverts the product and sends a point
 * through it. The Table lookups turn an index inside a placement record into the address of a
 * matrix or colour entry in the object's view. Matrices, points and colours are passed as guest
 * addresses and results are written through them.
 */
#include "game/ui_movie_player/affine_2d.h"

#include <cmath>

#include "game/support/guest.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/frame_commands.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"

namespace game {

namespace {

float At(uint32_t matrix, uint32_t i) { return Load<float>(matrix + 4 * i); }
void Set(uint32_t matrix, uint32_t i, float value) { Store<float>(matrix + 4 * i, value); }

// [p·q] + r·s: the first product rounded, the second fused.
float RoundedPlusFused(float p, float q, float r, float s) {
  const float t = p * q;
  return std::fmaf(r, s, t);
}

void ClearToConstants(uint32_t d) {
  for (uint32_t i = 0; i < 16; ++i) Set(d, i, 0.0f);
  Set(d, 10, MatrixConstantK());
  Set(d, 15, MatrixConstantK());
}

uint32_t ViewOf(uint32_t object) { return ObjectAt(object)->view; }

}  // namespace

// Composes so that b acts first and a second. With a scaling x by 2 and moving it by 10, and b
// moving it by 3, d12 = 10 + (0 + 2·3) = 16. The twelve factors are read before d is cleared, so d
// may be the same matrix as a or b.
void MultiplyAffine2D(uint32_t d, uint32_t a, uint32_t b) {
  const float a0 = At(a, 0), a1 = At(a, 1), a4 = At(a, 4), a5 = At(a, 5), a12 = At(a, 12), a13 = At(a, 13);
  const float b0 = At(b, 0), b1 = At(b, 1), b4 = At(b, 4), b5 = At(b, 5), b12 = At(b, 12), b13 = At(b, 13);
  ClearToConstants(d);
  Set(d, 0, RoundedPlusFused(a4, b1, a0, b0));
  Set(d, 4, RoundedPlusFused(a0, b4, a4, b5));
  Set(d, 12, a12 + RoundedPlusFused(a4, b13, a0, b12));
  Set(d, 1, RoundedPlusFused(a1, b0, a5, b1));
  Set(d, 5, RoundedPlusFused(a1, b4, a5, b5));
  Set(d, 13, a13 + RoundedPlusFused(a1, b12, a5, b13));
}

// Divides the adjugate by the determinant. When the determinant equals the singular constant
// exactly, the input is copied out unchanged and no failure is reported. Working from the local
// copy m lets out and in be the same address.
void InvertAffine2D(uint32_t out, uint32_t in) {
  float m[16];
  for (uint32_t i = 0; i < 16; ++i) m[i] = At(in, i);
  const float det = std::fmaf(m[0], m[5], -(m[1] * m[4]));
  if (det == SingularConstantK2()) {
    for (uint32_t i = 0; i < 16; ++i) Set(out, i, m[i]);
    return;
  }
  ClearToConstants(out);
  const float r = MatrixConstantK() / det;
  Set(out, 0, m[5] * r);
  Set(out, 4, -(m[4] * r));
  Set(out, 12, std::fmaf(m[4], m[13], -(m[5] * m[12])) * r);
  Set(out, 1, -(m[1] * r));
  Set(out, 5, m[0] * r);
  Set(out, 13, std::fmaf(m[1], m[12], -(m[0] * m[13])) * r);
}

void MapPointToLocal(uint32_t object, uint32_t x, uint32_t y, uint32_t extra, uint32_t secondary, uint32_t primary) {
  GuestStackFrame frame;
  const uint32_t world = object + offsetof(DisplayObject, world);
  // The primary record wins when both are given; with neither, the world matrix is used in place,
  // without a copy.
  const uint32_t record = primary != 0 ? primary : secondary;
  uint32_t t1 = world;
  if (record != 0) {
    t1 = frame.Allocate(sizeof(AffineMatrix2D));
    MultiplyAffine2D(t1, world, GetRecordMatrix(object, record));
  }
  const uint32_t t2 = frame.Allocate(sizeof(AffineMatrix2D));
  MultiplyAffine2D(t2, t1, extra);
  const uint32_t t3 = frame.Allocate(sizeof(AffineMatrix2D));
  InvertAffine2D(t3, t2);
  // Both coordinates are loaded before either store, because the new y still needs the old x.
  const float px = Load<float>(x), py = Load<float>(y);
  Store<float>(x, At(t3, 12) + RoundedPlusFused(At(t3, 4), py, At(t3, 0), px));
  Store<float>(y, At(t3, 13) + RoundedPlusFused(At(t3, 1), px, At(t3, 5), py));
}

// The A, B and C lookups differ only in the record offset that holds the index: 8, 12 or 16. The
// index is not compared with the table's end, so the record must match the object's view.
uint32_t TableMatrixA(uint32_t object, uint32_t record) {
  return ViewAt(ViewOf(object))->matrices.begin + kMatrixEntrySize * Load<uint32_t>(record + 8);
}
uint32_t TableMatrixB(uint32_t object, uint32_t record) {
  return ViewAt(ViewOf(object))->matrices.begin + kMatrixEntrySize * Load<uint32_t>(record + 12);
}
uint32_t TableMatrixC(uint32_t object, uint32_t record) {
  return ViewAt(ViewOf(object))->matrices.begin + kMatrixEntrySize * Load<uint32_t>(record + 16);
}
uint32_t TableColourA(uint32_t object, uint32_t record) {
  return ViewAt(ViewOf(object))->colours.begin + kColourEntrySize * Load<uint32_t>(record + 12);
}
uint32_t TableColourB(uint32_t object, uint32_t record) {
  return ViewAt(ViewOf(object))->colours.begin + kColourEntrySize * Load<uint32_t>(record + 20);
}
// Has the same parameters as the table lookups but ignores them. The result is a shared constant
// that callers must not write to.
uint32_t GetIdentityColourTransform(uint32_t, uint32_t) { return kIdentityColourTransform; }

// Each channel has a multiplier at 4·c and an offset 16 bytes later. Applying first, then then,
// gives (v·m1 + o1)·m2 + o2: with m1 = 0.5, o1 = 10, m2 = 2 and o2 = 3 the multiplier is 1 and the
// offset 23.
void ChainColourTransform(uint32_t out, uint32_t first, uint32_t then) {
  for (uint32_t c = 0; c < 4; ++c) {
    const float m1 = Load<float>(first + 4 * c), o1 = Load<float>(first + 16 + 4 * c);
    const float m2 = Load<float>(then + 4 * c), o2 = Load<float>(then + 16 + 4 * c);
    const float offset = o1 * m2 + o2;
    Store<float>(out + 4 * c, m2 * m1);
    Store<float>(out + 16 + 4 * c, offset);
  }
}

}  // namespace game
