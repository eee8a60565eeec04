#include "game/cameras/view_frustum.h"

#include <immintrin.h>

#include <bit>
#include <cmath>
#include <limits>

#include "camera_internal.h"
#include "game/cameras/tangent.h"
#include "game/math/math_data.h"

namespace game {

namespace {

using camera_internal::Float3;
using camera_internal::Float4;

using Rows = float[4][4];

void ReadRows(uint32_t matrix, Rows& rows) {
  for (uint32_t i = 0; i < 16; ++i) rows[i / 4][i % 4] = Load<float>(matrix + 4 * i);
}

// The point through the matrix, x row 0 + (y row 1 + (z row 2 + row 3)),
// and all four components times the reciprocal of the fourth, refined twice
// (the unrefined value when the first refinement is not a number, as for
// w = 0). The four columns go side by side, each with the same
// single-precision steps.
__m128 PerspectivePoint(float x, float y, float z, const Rows& m) {
  const __m128 p = _mm_add_ps(
      _mm_mul_ps(_mm_set1_ps(x), _mm_load_ps(m[0])),
      _mm_add_ps(_mm_mul_ps(_mm_set1_ps(y), _mm_load_ps(m[1])),
                 _mm_add_ps(_mm_mul_ps(_mm_set1_ps(z), _mm_load_ps(m[2])), _mm_load_ps(m[3]))));
  const float w = _mm_cvtss_f32(_mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3)));
  const float e = 1.0f / w;
  const float r1 = e - e * (w * e - 1.0f);
  const float r2 = r1 - r1 * (w * r1 - 1.0f);
  const float scale = std::isnan(r1) ? e : r2;
  return _mm_mul_ps(p, _mm_set1_ps(scale));
}

Float4 PerspectivePoint(uint32_t point, uint32_t matrix) {
  const float x = Load<float>(point), y = Load<float>(point + 4), z = Load<float>(point + 8);
  alignas(16) Rows rows;
  ReadRows(matrix, rows);
  Float4 p;
  _mm_storeu_ps(p.data(), PerspectivePoint(x, y, z, rows));
  return p;
}

float NegatedBySignBit(float v) { return std::bit_cast<float>(std::bit_cast<uint32_t>(v) ^ 0x80000000u); }

}  // namespace

void BuildViewFrustum(uint32_t frustum, float field_of_view, float aspect, float near, float far) {
  const float t = ComputeTangent(field_of_view * Load<float>(kImageOneHalf));
  const float th = t * aspect;
  struct PlaneSource {
    Float3 normal;
    Float3 point;
  };
  const PlaneSource sources[6] = {
      {{0.0f, 1.0f, t}, {0.0f, 0.0f, 0.0f}},   {{0.0f, -1.0f, t}, {0.0f, 0.0f, 0.0f}},
      {{-1.0f, 0.0f, th}, {0.0f, 0.0f, 0.0f}}, {{1.0f, 0.0f, th}, {0.0f, 0.0f, 0.0f}},
      {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -near}}, {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -far}},
  };
  for (uint32_t i = 0; i < 6; ++i) {
    const Float3 n = camera_internal::NormalisedOrZero(sources[i].normal);
    const Float3& p = sources[i].point;
    const float d = NegatedBySignBit(n[0] * p[0] + n[1] * p[1] + n[2] * p[2]);
    camera_internal::StoreFloat4(frustum + 16 * i, {n[0], n[1], n[2], d});
  }
}

void TransformPointPerspective(uint32_t out, uint32_t point, uint32_t matrix) {
  camera_internal::StoreFloat4(out, PerspectivePoint(point, matrix));
}

void TransformPointsPerspective(uint32_t out, uint32_t points, uint32_t count, uint32_t matrix) {
  alignas(16) Rows rows;
  ReadRows(matrix, rows);
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t point = points + 16 * k;
    const float x = Load<float>(point), y = Load<float>(point + 4), z = Load<float>(point + 8);
    Float4 p;
    _mm_storeu_ps(p.data(), PerspectivePoint(x, y, z, rows));
    camera_internal::StoreFloat4(out + 16 * k, p);
  }
}

void TransformPointsPerspective(std::array<float, 4>* out, const std::array<float, 4>* points, uint32_t count,
                                const Matrix4x4& matrix) {
  // The rows byte-swapped a row at a time (halves of each word swapped, then
  // the bytes of each half).
  alignas(16) Rows rows;
  for (int i = 0; i < 4; ++i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&matrix.m[i][0]));
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    _mm_store_ps(rows[i], _mm_castsi128_ps(v));
  }
  auto through = [&](const std::array<float, 4>& point) {
    return _mm_add_ps(_mm_mul_ps(_mm_set1_ps(point[0]), _mm_load_ps(rows[0])),
                      _mm_add_ps(_mm_mul_ps(_mm_set1_ps(point[1]), _mm_load_ps(rows[1])),
                                 _mm_add_ps(_mm_mul_ps(_mm_set1_ps(point[2]), _mm_load_ps(rows[2])),
                                            _mm_load_ps(rows[3]))));
  };
  uint32_t k = 0;
  // Four points side by side: their fourth components in one vector, the
  // reciprocal and both refinements lane by lane, with the same steps.
  for (; k + 4 <= count; k += 4) {
    const __m128 p[4] = {through(points[k]), through(points[k + 1]), through(points[k + 2]), through(points[k + 3])};
    const __m128 w01 = _mm_unpackhi_ps(p[0], p[1]), w23 = _mm_unpackhi_ps(p[2], p[3]);  // lanes 2 and 3 of each
    const __m128 w = _mm_movehl_ps(w23, w01);                                            // w0, w1, w2, w3
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 e = _mm_div_ps(one, w);
    const __m128 r1 = _mm_sub_ps(e, _mm_mul_ps(e, _mm_sub_ps(_mm_mul_ps(w, e), one)));
    const __m128 r2 = _mm_sub_ps(r1, _mm_mul_ps(r1, _mm_sub_ps(_mm_mul_ps(w, r1), one)));
    const __m128 unrefined = _mm_cmpunord_ps(r1, r1);
    alignas(16) float scale[4];
    _mm_store_ps(scale, _mm_or_ps(_mm_and_ps(unrefined, e), _mm_andnot_ps(unrefined, r2)));
    for (uint32_t j = 0; j < 4; ++j) _mm_storeu_ps(out[k + j].data(), _mm_mul_ps(p[j], _mm_set1_ps(scale[j])));
  }
  for (; k < count; ++k) {
    const float x = points[k][0], y = points[k][1], z = points[k][2];
    _mm_storeu_ps(out[k].data(), PerspectivePoint(x, y, z, rows));
  }
}

uint32_t TestSphereInFrustum(uint32_t centre, uint32_t, uint32_t frustum, uint32_t matrix, float radius) {
  const float x = Load<float>(centre), y = Load<float>(centre + 4), z = Load<float>(centre + 8);
  return FrustumSphereTest(frustum, matrix).Inside(x, y, z, radius) ? 1 : 0;
}

FrustumSphereTest::FrustumSphereTest(uint32_t frustum, uint32_t matrix) {
  ReadRows(matrix, rows_);
  auto f = GuestRef<ViewFrustum>(frustum);
  for (uint32_t i = 0; i < 6; ++i) {
    const FrustumPlane& plane = f->planes[i];
    planes_[0][i] = plane.x;
    planes_[1][i] = plane.y;
    planes_[2][i] = plane.z;
    planes_[3][i] = plane.distance;
  }
  // The two filler planes: a zero normal and a distance of minus infinity
  // never exceed a radius (0 times an infinite point gives NaN, which does
  // not exceed one either).
  for (uint32_t i = 6; i < 8; ++i) {
    planes_[0][i] = planes_[1][i] = planes_[2][i] = 0.0f;
    planes_[3][i] = -std::numeric_limits<float>::infinity();
  }
}

bool FrustumSphereTest::Inside(float x, float y, float z, float radius) const {
  // Each plane's ((nx px + ny py) + nz pz) + d, four planes side by side; the
  // sphere is outside when any of them exceeds the radius.
  const __m128 p = PerspectivePoint(x, y, z, rows_);
  const __m128 px = _mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 0, 0, 0));
  const __m128 py = _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1));
  const __m128 pz = _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2));
  const __m128 r = _mm_set1_ps(radius);
  int outside = 0;
  for (uint32_t group = 0; group < 8; group += 4) {
    const __m128 d = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(planes_[0] + group), px), _mm_mul_ps(_mm_load_ps(planes_[1] + group), py)),
                   _mm_mul_ps(_mm_load_ps(planes_[2] + group), pz)),
        _mm_load_ps(planes_[3] + group));
    outside |= _mm_movemask_ps(_mm_cmpgt_ps(d, r));
  }
  return outside == 0;
}

namespace {

using NearTest = FrustumSphereTest::NearTest;

// Inside's steps for four spheres across the lanes (rows x, y, z, radius
// transposed from four sphere rows); the lanes of spheres outside are set.
// With a near test, also the lanes of the centres that are near in `near`.
template <bool kNear>
inline __m128 OutsideLanes(const float (&rows)[4][4], const float (&planes)[4][8], const float* spheres,
                           const NearTest* near_test = nullptr, __m128* near = nullptr) {
  __m128 x = _mm_load_ps(spheres), y = _mm_load_ps(spheres + 4), z = _mm_load_ps(spheres + 8),
         r = _mm_load_ps(spheres + 12);
  _MM_TRANSPOSE4_PS(x, y, z, r);
  if constexpr (kNear) {
    const __m128 dx = _mm_sub_ps(x, _mm_set1_ps(near_test->x));
    const __m128 dy = _mm_sub_ps(y, _mm_set1_ps(near_test->y));
    const __m128 dz = _mm_sub_ps(z, _mm_set1_ps(near_test->z));
    const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)));
    *near = _mm_cmplt_ps(d, _mm_set1_ps(near_test->limit));
  }
  // Column c of every point is x row 0 + (y row 1 + (z row 2 + row 3)).
  __m128 p[4];
  for (int c = 0; c < 4; ++c) {
    p[c] = _mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(rows[0][c])),
                      _mm_add_ps(_mm_mul_ps(y, _mm_set1_ps(rows[1][c])),
                                 _mm_add_ps(_mm_mul_ps(z, _mm_set1_ps(rows[2][c])), _mm_set1_ps(rows[3][c]))));
  }
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 w = p[3];
  const __m128 e = _mm_div_ps(one, w);
  const __m128 r1 = _mm_sub_ps(e, _mm_mul_ps(e, _mm_sub_ps(_mm_mul_ps(w, e), one)));
  const __m128 r2 = _mm_sub_ps(r1, _mm_mul_ps(r1, _mm_sub_ps(_mm_mul_ps(w, r1), one)));
  const __m128 nan = _mm_cmpunord_ps(r1, r1);
  const __m128 scale = _mm_or_ps(_mm_and_ps(nan, e), _mm_andnot_ps(nan, r2));
  const __m128 px = _mm_mul_ps(p[0], scale), py = _mm_mul_ps(p[1], scale), pz = _mm_mul_ps(p[2], scale);
  __m128 outside = _mm_setzero_ps();
  for (int i = 0; i < 6; ++i) {
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(planes[0][i]), px),
                                                      _mm_mul_ps(_mm_set1_ps(planes[1][i]), py)),
                                           _mm_mul_ps(_mm_set1_ps(planes[2][i]), pz)),
                                _mm_set1_ps(planes[3][i]));
    outside = _mm_or_ps(outside, _mm_cmpgt_ps(d, r));
  }
  return outside;
}

}  // namespace

namespace {

// Bit k set for sphere k of the eight from `spheres` that is inside:
// OutsideLanes with spheres 0-3 in the low four lanes, 4-7 in the high four,
// each lane through the same single-precision steps (no step is fused: the
// build does not contract multiplies and adds). With a near test, also the
// bits of the centres that are near in `near`.
template <bool kNear>
[[gnu::target("avx"), gnu::always_inline]] inline unsigned InsideBitsAvx(const float (&rows)[4][4],
                                                                        const float (&planes)[4][8],
                                                                        const float (*spheres)[4],
                                                                        const NearTest* near_test = nullptr,
                                                                        unsigned* near = nullptr) {
  // Row k beside row k + 4.
  __m256 pairs[4];
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) {
    const __m256 low = _mm256_castps128_ps256(_mm_load_ps(spheres[k]));
    pairs[k] = _mm256_insertf128_ps(low, _mm_load_ps(spheres[k + 4]), 1);
  }
  const __m256 a = pairs[0], b = pairs[1], c = pairs[2], d = pairs[3];
  // The four-by-four transpose of each half.
  const __m256 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpackhi_ps(a, b);
  const __m256 t2 = _mm256_unpacklo_ps(c, d), t3 = _mm256_unpackhi_ps(c, d);
  const __m256 x = _mm256_shuffle_ps(t0, t2, 0x44), y = _mm256_shuffle_ps(t0, t2, 0xEE);
  const __m256 z = _mm256_shuffle_ps(t1, t3, 0x44), r = _mm256_shuffle_ps(t1, t3, 0xEE);
  if constexpr (kNear) {
    const __m256 dx = _mm256_sub_ps(x, _mm256_set1_ps(near_test->x));
    const __m256 dy = _mm256_sub_ps(y, _mm256_set1_ps(near_test->y));
    const __m256 dz = _mm256_sub_ps(z, _mm256_set1_ps(near_test->z));
    const __m256 d = _mm256_sqrt_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz)));
    // Less than, ordered: as _mm_cmplt_ps.
    *near = unsigned(_mm256_movemask_ps(_mm256_cmp_ps(d, _mm256_set1_ps(near_test->limit), _CMP_LT_OS)));
  }
  __m256 p[4];
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) {
    p[k] = _mm256_add_ps(_mm256_mul_ps(x, _mm256_set1_ps(rows[0][k])),
                         _mm256_add_ps(_mm256_mul_ps(y, _mm256_set1_ps(rows[1][k])),
                                       _mm256_add_ps(_mm256_mul_ps(z, _mm256_set1_ps(rows[2][k])),
                                                     _mm256_set1_ps(rows[3][k]))));
  }
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 w = p[3];
  const __m256 e = _mm256_div_ps(one, w);
  const __m256 r1 = _mm256_sub_ps(e, _mm256_mul_ps(e, _mm256_sub_ps(_mm256_mul_ps(w, e), one)));
  const __m256 r2 = _mm256_sub_ps(r1, _mm256_mul_ps(r1, _mm256_sub_ps(_mm256_mul_ps(w, r1), one)));
  const __m256 nan = _mm256_cmp_ps(r1, r1, _CMP_UNORD_Q);
  // The choice made with bit masks: a blend on this mask is turned into a
  // branch per lane by the compiler.
  const __m256 scale = _mm256_or_ps(_mm256_and_ps(nan, e), _mm256_andnot_ps(nan, r2));
  const __m256 px = _mm256_mul_ps(p[0], scale), py = _mm256_mul_ps(p[1], scale), pz = _mm256_mul_ps(p[2], scale);
  __m256 outside = _mm256_setzero_ps();
#pragma GCC unroll 6
  for (int i = 0; i < 6; ++i) {
    const __m256 distance =
        _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(planes[0][i]), px),
                                                  _mm256_mul_ps(_mm256_set1_ps(planes[1][i]), py)),
                                    _mm256_mul_ps(_mm256_set1_ps(planes[2][i]), pz)),
                      _mm256_set1_ps(planes[3][i]));
    // Greater than, ordered: as _mm_cmpgt_ps.
    outside = _mm256_or_ps(outside, _mm256_cmp_ps(distance, r, _CMP_GT_OS));
  }
  return unsigned(~_mm256_movemask_ps(outside)) & 0xFFu;
}

// Two groups of eight, whose steps the processor overlaps.
[[gnu::target("avx")]] unsigned InsideMaskAvx(const float (&rows)[4][4], const float (&planes)[4][8],
                                              const FrustumSphereTest::SphereRows& q) {
  return InsideBitsAvx<false>(rows, planes, q.spheres) | InsideBitsAvx<false>(rows, planes, q.spheres + 8) << 8;
}
[[gnu::target("avx")]] unsigned InsideMaskAvx(const float (&rows)[4][4], const float (&planes)[4][8],
                                              const FrustumSphereTest::SphereRows& q, const NearTest& test,
                                              unsigned& near) {
  unsigned low = 0, high = 0;
  const unsigned inside = InsideBitsAvx<true>(rows, planes, q.spheres, &test, &low) |
                          InsideBitsAvx<true>(rows, planes, q.spheres + 8, &test, &high) << 8;
  near = low | high << 8;
  return inside;
}

}  // namespace

bool FrustumSphereTest::HasEightWide() {
  static const bool has = __builtin_cpu_supports("avx");
  return has;
}

namespace {

// Four groups of four; with a near test, the near bits in `near`.
template <bool kNear>
unsigned FourWideMask(const float (&rows)[4][4], const float (&planes)[4][8],
                            const FrustumSphereTest::SphereRows& q, const NearTest* test = nullptr,
                            unsigned* near = nullptr) {
  unsigned outside = 0, near_bits = 0;
#pragma GCC unroll 4
  for (int group = 0; group < FrustumSphereTest::SphereRows::kCount / 4; ++group) {
    __m128 lanes = _mm_setzero_ps();
    outside |= unsigned(_mm_movemask_ps(OutsideLanes<kNear>(rows, planes, q.spheres[4 * group], test, &lanes)))
               << 4 * group;
    near_bits |= unsigned(_mm_movemask_ps(lanes)) << 4 * group;
  }
  if constexpr (kNear) *near = near_bits;
  return ~outside & 0xFFFFu;
}

}  // namespace

unsigned FrustumSphereTest::InsideMaskFourWide(const SphereRows& q) const {
  return FourWideMask<false>(rows_, planes_, q);
}

unsigned FrustumSphereTest::InsideMaskFourWide(const SphereRows& q, const NearTest& test, unsigned& near) const {
  return FourWideMask<true>(rows_, planes_, q, &test, &near);
}

unsigned FrustumSphereTest::InsideMaskEightWide(const SphereRows& q) const {
  return HasEightWide() ? InsideMaskAvx(rows_, planes_, q) : InsideMaskFourWide(q);
}

unsigned FrustumSphereTest::InsideMask(const SphereRows& q) const { return InsideMaskEightWide(q); }

unsigned FrustumSphereTest::InsideMaskEightWide(const SphereRows& q, const NearTest& test, unsigned& near) const {
  return HasEightWide() ? InsideMaskAvx(rows_, planes_, q, test, near) : InsideMaskFourWide(q, test, near);
}

unsigned FrustumSphereTest::InsideMask(const SphereRows& q, const NearTest& test, unsigned& near) const {
  return InsideMaskEightWide(q, test, near);
}

}  // namespace game
