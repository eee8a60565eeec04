// 4x4 matrices: product, translation, axis rotations, determinant, inverse.
//
// The packed steps of the console run in its vector mode, where denormal
// inputs and results are flushed to zero. The determinant and the inverses
// run under the host's flush mode (FTZ and DAZ) for their packed steps. The
// product runs in the host's normal mode whenever its inputs cannot produce a
// denormal anywhere, which gives the same results, and under the flush mode
// otherwise.

#include "game/math/opaque_call.h"
#include "math_internal.h"

namespace game {

using namespace math_internal;

namespace {

// Rows of a matrix written by these routines land at the 16-byte boundary at
// or below the given address, as the console's vector stores place them.
constexpr uint32_t kRowAlignMask = ~15u;

// Sets the host's flush-to-zero and denormals-are-zero modes for its lifetime.
// Work done in between must sit in calls the compiler cannot see into
// (VK8_OPAQUE_CALL), so that no floating-point step moves across the mode switches.
class VectorFloatMode {
 public:
  VectorFloatMode() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }
  ~VectorFloatMode() { _mm_setcsr(saved_); }
  VectorFloatMode(const VectorFloatMode&) = delete;
  VectorFloatMode& operator=(const VectorFloatMode&) = delete;

 private:
  uint32_t saved_;
};

struct Rows {
  F4 r[4];
};

VK8_MATH_INLINE Rows LoadRows(uint32_t address) {
  return Rows{{LoadFloats(address), LoadFloats(address + 16), LoadFloats(address + 32), LoadFloats(address + 48)}};
}

VK8_MATH_INLINE Rows LoadRows(const Matrix4x4& m) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&m);
  return Rows{{LoadFloats(p), LoadFloats(p + 16), LoadFloats(p + 32), LoadFloats(p + 48)}};
}

VK8_MATH_INLINE void StoreRows(uint32_t address, const Rows& m) {
  address &= kRowAlignMask;
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) StoreFloats(address + 16 * i, m.r[i]);
}

VK8_MATH_INLINE void StoreRows(Matrix4x4& out, const Rows& m) {
  uint8_t* p = reinterpret_cast<uint8_t*>(&out);
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) StoreFloats(p + 16 * i, m.r[i]);
}

// out[i][j] = (a[i][0] b[0][j] + a[i][1] b[1][j]) + (a[i][2] b[2][j] + a[i][3] b[3][j]),
// each product and sum rounded: the packed dot product, four columns at once.
VK8_MATH_INLINE Rows MultiplyRows(const Rows& a, const Rows& b) {
  Rows out;
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    F4 row = a.r[i];
    out.r[i] = (Splat<0>(row) * b.r[0] + Splat<1>(row) * b.r[1]) +
               (Splat<2>(row) * b.r[2] + Splat<3>(row) * b.r[3]);
  }
  return out;
}

// True when every element is zero or at least 2^-50 in magnitude (infinities
// and not-a-numbers included). Then every product is zero or at least 2^-100
// and a multiple of 2^-123, and so is every sum of such products: no step of
// the product meets a denormal, and the flush mode changes nothing.
VK8_MATH_INLINE bool FreeOfTinyValues(const Rows& a, const Rows& b) {
  constexpr uint32_t kSmallest = 0x26800000;  // 2^-50
  // Magnitude bits less one, so that zero wraps to the top.
  auto below = [](F4 v) { return (reinterpret_cast<U4>(v) & 0x7FFFFFFFu) - 1u; };
  auto lower = [](U4 x, U4 y) { return x < y ? x : y; };
  U4 lowest = lower(lower(lower(below(a.r[0]), below(a.r[1])), lower(below(a.r[2]), below(a.r[3]))),
                    lower(lower(below(b.r[0]), below(b.r[1])), lower(below(b.r[2]), below(b.r[3]))));
  I4 tiny = lowest < kSmallest - 1u;
  return _mm_movemask_ps(reinterpret_cast<__m128>(tiny)) == 0;
}

VK8_OPAQUE_CALL void MultiplyRowsOpaque(const Rows* a, const Rows* b, Rows* out) {
  *out = MultiplyRows(*a, *b);
}

VK8_MATH_INLINE Rows MultiplyInVectorMode(const Rows& a, const Rows& b) {
  if (FreeOfTinyValues(a, b)) [[likely]] {
    return MultiplyRows(a, b);
  }
  Rows out;
  VectorFloatMode mode;
  MultiplyRowsOpaque(&a, &b, &out);
  return out;
}

VK8_MATH_INLINE F4 FlipSigns(F4 v, U4 mask) { return reinterpret_cast<F4>(reinterpret_cast<U4>(v) ^ mask); }

constexpr U4 kSignsPlusMinus = {0, 0x80000000u, 0, 0x80000000u};
constexpr U4 kSignsMinusPlus = {0x80000000u, 0, 0x80000000u, 0};

// The 3x3 minors left when one row and column j (lane j) are struck out:
// `top` is the remaining row expanded along, `d` holds the 2x2 minors of the
// other two rows, d(a, b) = r[a] s[b] - r[b] s[a]. The minor for columns
// a < b < c is top[a] d(b, c) - top[b] d(a, c) + top[c] d(a, b).
struct PairMinors {
  F4 x, y, z;  // per lane: d(b, c), d(a, c), d(a, b)
};

VK8_MATH_INLINE PairMinors MinorsOfRows(F4 r, F4 s) {
  // Lane j lists the columns other than j: (1,2,3), (0,2,3), (0,1,3), (0,1,2).
  const F4 r_a = VK8_SHUFFLE(r, r, 1, 0, 0, 0), s_a = VK8_SHUFFLE(s, s, 1, 0, 0, 0);
  const F4 r_b = VK8_SHUFFLE(r, r, 2, 2, 1, 1), s_b = VK8_SHUFFLE(s, s, 2, 2, 1, 1);
  const F4 r_c = VK8_SHUFFLE(r, r, 3, 3, 3, 2), s_c = VK8_SHUFFLE(s, s, 3, 3, 3, 2);
  return PairMinors{r_b * s_c - r_c * s_b,   // d(b, c)
                    r_a * s_c - r_c * s_a,   // d(a, c)
                    r_a * s_b - r_b * s_a};  // d(a, b)
}

VK8_MATH_INLINE F4 ThreeByThreeMinors(F4 top, const PairMinors& d) {
  return (VK8_SHUFFLE(top, top, 1, 0, 0, 0) * d.x - VK8_SHUFFLE(top, top, 2, 2, 1, 1) * d.y) +
         VK8_SHUFFLE(top, top, 3, 3, 3, 2) * d.z;
}

// Laplace expansion along row 0, in the vector mode.
VK8_OPAQUE_CALL float DeterminantOpaque(const Rows* m) {
  F4 minors = ThreeByThreeMinors(m->r[1], MinorsOfRows(m->r[2], m->r[3]));
  return Dot4(FlipSigns(m->r[0], kSignsPlusMinus), minors);
}

// The adjugate (transposed cofactors), det(m) by expansion along column 0 and
// the inverse, in the vector mode.
VK8_OPAQUE_CALL void InverseOpaque(const Rows* m, Rows* out, float* det_out) {
  PairMinors lower = MinorsOfRows(m->r[2], m->r[3]);
  PairMinors upper = MinorsOfRows(m->r[0], m->r[1]);
  // Signed cofactors of rows 0 to 3, lane j for column j.
  F4 c0 = FlipSigns(ThreeByThreeMinors(m->r[1], lower), kSignsPlusMinus);
  F4 c1 = FlipSigns(ThreeByThreeMinors(m->r[0], lower), kSignsMinusPlus);
  F4 c2 = FlipSigns(ThreeByThreeMinors(m->r[3], upper), kSignsPlusMinus);
  F4 c3 = FlipSigns(ThreeByThreeMinors(m->r[2], upper), kSignsMinusPlus);
  // Adjugate row i = cofactors of column i.
  F4 t0 = VK8_SHUFFLE(c0, c1, 0, 4, 1, 5);
  F4 t1 = VK8_SHUFFLE(c2, c3, 0, 4, 1, 5);
  F4 t2 = VK8_SHUFFLE(c0, c1, 2, 6, 3, 7);
  F4 t3 = VK8_SHUFFLE(c2, c3, 2, 6, 3, 7);
  F4 adj[4] = {VK8_SHUFFLE(t0, t1, 0, 1, 4, 5), VK8_SHUFFLE(t0, t1, 2, 3, 6, 7), VK8_SHUFFLE(t2, t3, 0, 1, 4, 5),
               VK8_SHUFFLE(t2, t3, 2, 3, 6, 7)};

  F4 column0 = {m->r[0][0], m->r[1][0], m->r[2][0], m->r[3][0]};
  float det = Dot4(column0, adj[0]);
  *det_out = det;

  // Reciprocal with two Newton-Raphson steps; where the first step is not a
  // number (det zero or infinite) the plain reciprocal stands.
  const F4 one = Splat(1.0f);
  F4 d = Splat(det);
  F4 r0 = one / d;
  F4 r1 = r0 - r0 * (d * r0 - one);
  F4 r2 = r1 - r1 * (d * r1 - one);
  F4 r = r1 == r1 ? r2 : r0;
  for (int i = 0; i < 4; ++i) out->r[i] = adj[i] * r;
}

Rows Inverse(const Rows& m, float* det) {
  Rows out;
  VectorFloatMode mode;
  InverseOpaque(&m, &out, det);
  return out;
}

}  // namespace

VK8_MATH_KERNEL void MultiplyMatrix4x4(uint32_t out, uint32_t a, uint32_t b) {
  Rows ra = LoadRows(a);
  Rows rb = LoadRows(b);
  StoreRows(out, MultiplyInVectorMode(ra, rb));
}

VK8_MATH_KERNEL void MultiplyMatrix4x4(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b) {
  Rows ra = LoadRows(a);
  Rows rb = LoadRows(b);
  StoreRows(out, MultiplyInVectorMode(ra, rb));
}

namespace {

VK8_MATH_INLINE Rows Translation(float x, float y, float z) {
  return Rows{{F4{1, 0, 0, 0}, F4{0, 1, 0, 0}, F4{0, 0, 1, 0}, F4{x, y, z, LoadFloat(kImageOne)}}};
}

}  // namespace

VK8_MATH_KERNEL void TranslateMatrix(uint32_t out, uint32_t m, float x, float y, float z) {
  StoreRows(out, MultiplyInVectorMode(LoadRows(m), Translation(x, y, z)));
}

VK8_MATH_KERNEL void TranslateMatrix(Matrix4x4& out, const Matrix4x4& m, float x, float y, float z) {
  StoreRows(out, MultiplyInVectorMode(LoadRows(m), Translation(x, y, z)));
}

namespace {

enum class Axis { kX, kY, kZ };

Rows Rotation(float angle, Axis axis) {
  float s, c;
  SinCosSeriesValues(angle, s, c);
  Rows r;
  switch (axis) {
    case Axis::kX:
      r = {{F4{1, 0, 0, 0}, F4{0, c, s, 0}, F4{0, -s, c, 0}, F4{0, 0, 0, 1}}};
      break;
    case Axis::kY:
      r = {{F4{c, 0, -s, 0}, F4{0, 1, 0, 0}, F4{s, 0, c, 0}, F4{0, 0, 0, 1}}};
      break;
    case Axis::kZ:
      r = {{F4{c, s, 0, 0}, F4{-s, c, 0, 0}, F4{0, 0, 1, 0}, F4{0, 0, 0, 1}}};
      break;
  }
  return r;
}

// Writes out whole: none of its old content remains.
uint32_t BuildRotation(uint32_t out, float angle, Axis axis) {
  StoreRows(out, Rotation(angle, axis));
  return out;
}

}  // namespace

uint32_t BuildRotationX(uint32_t out, float angle) { return BuildRotation(out, angle, Axis::kX); }
uint32_t BuildRotationY(uint32_t out, float angle) { return BuildRotation(out, angle, Axis::kY); }
uint32_t BuildRotationZ(uint32_t out, float angle) { return BuildRotation(out, angle, Axis::kZ); }
void BuildRotationX(Matrix4x4& out, float angle) { StoreRows(out, Rotation(angle, Axis::kX)); }
void BuildRotationY(Matrix4x4& out, float angle) { StoreRows(out, Rotation(angle, Axis::kY)); }
void BuildRotationZ(Matrix4x4& out, float angle) { StoreRows(out, Rotation(angle, Axis::kZ)); }

float MatrixDeterminant(Matrix4x4 m) {
  Rows rows = LoadRows(m);
  VectorFloatMode mode;
  return DeterminantOpaque(&rows);
}

void MatrixInverseWithDeterminant(uint32_t out, uint32_t determinant_out, Matrix4x4 m) {
  float det;
  Rows inverse = Inverse(LoadRows(m), &det);
  StoreFloats(determinant_out & kRowAlignMask, Splat(det));
  StoreRows(out, inverse);
}

void MatrixInverse(uint32_t out, uint32_t m) {
  float det;
  StoreRows(out, Inverse(LoadRows(m), &det));
}

}  // namespace game
