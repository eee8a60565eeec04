// What the math sources share: the build of the kernels, big-endian vector
// access, the console's conversions, the constants without a guest address
// and the scalar sine and cosine kernels.
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

#include "game/math/math.h"
#include "game/math/math_data.h"
#include "rex/memory.h"

// Kernels are built twice, for x86-64-v3 hosts (fused multiply-add in
// hardware, AVX2) and for the baseline; the loader picks one per process.
// Both give the same results. ThreadSanitizer builds take the baseline only:
// the loader runs the pick before the sanitizer's runtime is ready.
#if defined(__SANITIZE_THREAD__)
#define VK8_MATH_KERNEL
#else
#define VK8_MATH_KERNEL __attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
// Helpers are inlined into each build of their callers.
#define VK8_MATH_INLINE [[gnu::always_inline]] inline

namespace game::math_internal {

// ---- Scalar steps -----------------------------------------------------------

VK8_MATH_INLINE float Fused(float a, float b, float c) { return std::fma(a, b, c); }

// The console's conversion of a float to a word toward zero: saturating, and
// not-a-number gives the most negative word.
VK8_MATH_INLINE int32_t TruncateToWord(float v) {
  if (v >= 2147483648.0f) return INT32_MAX;
  return _mm_cvttss_si32(_mm_set_ss(v));  // INT32_MIN below the range and for NaN
}

VK8_MATH_INLINE float LoadFloat(uint32_t address) { return rex::Load<float>(address); }
VK8_MATH_INLINE void StoreFloat(uint32_t address, float value) { rex::Store<float>(address, value); }

// A denormal as the vector unit reads it in its flush mode: a zero of the
// same sign.
VK8_MATH_INLINE float FlushDenormal(float x) { return std::fabs(x) < FLT_MIN ? std::copysign(0.0f, x) : x; }

// ---- Packed steps -----------------------------------------------------------

using F4 = float __attribute__((vector_size(16)));
using U4 = uint32_t __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));

// One byte shuffle where the host has it.
VK8_MATH_INLINE U4 SwapWordBytes(U4 v) {
  return U4{__builtin_bswap32(v[0]), __builtin_bswap32(v[1]), __builtin_bswap32(v[2]), __builtin_bswap32(v[3])};
}

// Four big-endian floats at a host pointer (no alignment needed).
VK8_MATH_INLINE F4 LoadFloats(const uint8_t* p) {
  U4 v;
  std::memcpy(&v, p, sizeof(v));
  return reinterpret_cast<F4>(SwapWordBytes(v));
}
VK8_MATH_INLINE void StoreFloats(uint8_t* p, F4 v) {
  U4 bits = SwapWordBytes(reinterpret_cast<U4>(v));
  std::memcpy(p, &bits, sizeof(bits));
}
VK8_MATH_INLINE F4 LoadFloats(uint32_t address) { return LoadFloats(rex::GuestToHost(address)); }
VK8_MATH_INLINE void StoreFloats(uint32_t address, F4 v) { StoreFloats(rex::GuestToHost(address), v); }

// Lanes picked by index: 0-3 from the first vector, 4-7 from the second.
#define VK8_SHUFFLE(a, b, ...) __builtin_shufflevector((a), (b), __VA_ARGS__)

template <int I> VK8_MATH_INLINE F4 Splat(F4 v) { return __builtin_shufflevector(v, v, I, I, I, I); }
// The value in all four lanes, its sign kept (adding it to zeros would turn
// -0 into +0).
VK8_MATH_INLINE F4 Splat(float v) { return F4{v, v, v, v}; }

// The packed four-term dot product: products rounded, summed as
// (p0 + p1) + (p2 + p3).
VK8_MATH_INLINE float Dot4(F4 a, F4 b) {
  F4 p = a * b;
  return (p[0] + p[1]) + (p[2] + p[3]);
}

// ---- Constants without a guest address --------------------------------------

// Two-part constants: K_hi is K rounded to single precision and
// K_lo = K_hi - K, so that (x - K_hi) + K_lo subtracts the true K.
inline constexpr float kPiHigh = 0x1.921fb6p+1f;
inline constexpr float kPiLow = 0x1.777a5cp-24f;
inline constexpr float kHalfPiHigh = 0x1.921fb6p+0f;
inline constexpr float kHalfPiLow = 0x1.777a5cp-25f;
inline constexpr float kInversePi = 0x1.45f306p-2f;
inline constexpr float kTwoOverPi = 0x1.45f306p-1f;
inline constexpr float kMinusOneHalf = -0.5f;
inline constexpr float kTwo = 2.0f;

// WrapAngle's and WrapAngleDifference's limits: the wrapped range is
// (kLowerBound, kUpperBound].
inline constexpr float kUpperBound = kPiHigh;
inline constexpr float kLowerBound = -kPiHigh;

// The series routines' rounding offset: the float nearest pi, which the
// console builds from immediates.
inline constexpr float kPiNearest = kPiHigh;

// Cosine kernel coefficients c2..c6 (c0 is one and c1 one half, both image
// constants): minimax fit of cos a = 1 - z/2 + c2 z^2 - c3 z^3 + c4 z^4
// - c5 z^5 + c6 z^6, z = a^2, on [0, pi/2] (absolute error 1.3e-12 before
// rounding the coefficients).
inline constexpr float kCosineKernel[5] = {0x1.555556p-5f, 0x1.6c16bcp-10f, 0x1.a0184ep-16f,
                                           0x1.279988p-22f, 0x1.1288a2p-29f};

// ---- Shared routines and records ----------------------------------------

// The axes (i, j, k) of the first, second and third rotation of an order
// code, from EulerOrderTable. The game's codes index entries of 0 to 2; the
// indices are taken modulo 4 so that any other code stays inside the
// four-slot host temporaries that the Euler routines work in.
struct AxisOrder {
  int i, j, k;
};

VK8_MATH_INLINE AxisOrder ReadAxisOrder(int32_t code) {
  uint32_t entry = kEulerOrderTable + 3u * uint32_t(code);
  auto axis = [](uint32_t address) { return int(int8_t(rex::Load<uint8_t>(address))) & 3; };
  return AxisOrder{axis(entry), axis(entry + 1), axis(entry + 2)};
}

// Angles up to this size are reduced by the routines' own steps, which stay
// close to the true remainder for a few turns; larger finite angles by
// RemainderByTurn.
inline constexpr float kFewTurnsLimit = 128.0f;

// x less the nearest whole number of true full turns (2 pi), rounded once:
// in (kLowerBound, kUpperBound] for every finite x. x must be finite.
float RemainderByTurn(float x);
VK8_MATH_INLINE bool BeyondFewTurns(float x) { return std::fabs(x) > kFewTurnsLimit && std::isfinite(x); }

// SinCosSeries with its results in host variables. Built once (not cloned):
// the clones give the same results, and a cloned routine called from
// another source resolves differently under each compiler.
void SinCosSeriesValues(float angle, float& sine, float& cosine);

// ---- Scalar sine and cosine kernels ------------------------------------------

// sin a / a = s0 - s1 z + s2 z^2 - s3 z^3 + s4 z^4 - s5 z^5.
VK8_MATH_INLINE float SinPolynomial(float z) {
  const uint32_t s = kSineKernelCoefficients;
  float p = Fused(-z, LoadFloat(s + 16), LoadFloat(s + 12));
  p = Fused(p, z, -LoadFloat(s + 8));
  p = Fused(p, z, LoadFloat(s + 4));
  p = Fused(p, z, -LoadFloat(s));
  return Fused(p, z, LoadFloat(kImageOne));
}

// cos a = c0 - c1 z + c2 z^2 - c3 z^3 + c4 z^4 - c5 z^5 + c6 z^6.
VK8_MATH_INLINE float CosPolynomial(float z) {
  float p = Fused(z, kCosineKernel[4], -kCosineKernel[3]);
  p = Fused(p, z, kCosineKernel[2]);
  p = Fused(p, z, -kCosineKernel[1]);
  p = Fused(p, z, kCosineKernel[0]);
  p = Fused(p, z, -LoadFloat(kImageOneHalf));
  return Fused(p, z, LoadFloat(kImageOne));
}

// Both fold once about pi/2 and so serve angles in [-pi, pi].
VK8_MATH_INLINE float SinWrappedValue(float x) {
  float a = x >= 0.0f ? x : -x;
  if (a > LoadFloat(kSineFoldThreshold)) a = (kPiHigh - a) - kPiLow;
  float r = SinPolynomial(a * a) * a;
  return x < 0.0f ? -r : r;
}

VK8_MATH_INLINE float CosWrappedValue(float x) {
  float a = x < 0.0f ? -x : x;
  bool folded = a > LoadFloat(kSineFoldThreshold);
  float b = folded ? (kPiHigh - a) - kPiLow : a;
  float p = CosPolynomial(b * b);
  return folded ? -p : p;
}

}  // namespace game::math_internal
