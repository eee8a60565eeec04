// The remainder of a float angle by the true full turn 2 pi, for any finite
// angle, in bounded time.
//
// |x| = m 2^e with m a 24-bit integer, so x / 2pi = m 2^e / 2pi. Bits of
// 1/2pi worth 2^-i with i <= e give whole turns once multiplied by m 2^e;
// the 128 bits after them give the fraction of a turn to about 2^-104, far
// below where a float angle comes close to a whole number of turns.

#include "math_internal.h"

namespace game::math_internal {

namespace {

// floor(2^288 / 2pi) in 32-bit words, most significant first, after eight
// zero words for the whole-number bits of small angles.
constexpr uint32_t kInverseTurnBits[17] = {
    0,          0,          0,          0,          0,          0,          0,          0,          0x28BE60DB,
    0x9391054A, 0x7F09D5F4, 0x7D4D3770, 0x36D8A566, 0x4F10E410, 0x7F9458EA, 0xF7AEF158, 0x6DC91B8E,
};
constexpr int kZeroWordBits = 8 * 32;

using u128 = unsigned __int128;

// The 128 bits of 1/2pi from the bit worth 2^-first on.
u128 InverseTurnWindow(int first) {
  const int at = first - 1 + kZeroWordBits;
  const int word = at / 32, shift = at % 32;
  u128 bits = 0;
  for (int i = 0; i < 4; ++i) bits = (bits << 32) | kInverseTurnBits[word + i];
  if (shift != 0) bits = (bits << shift) | (kInverseTurnBits[word + 4] >> (32 - shift));
  return bits;
}

// The value rounded to the 64-bit significand of long double (to nearest,
// ties to even), as the conversion rounds it, in inline steps: every
// conversion and product below is exact.
long double ToExtended(__int128 value) {
  const bool negative = value < 0;
  const u128 magnitude = negative ? u128(0) - u128(value) : u128(value);
  const uint64_t high = uint64_t(magnitude >> 64);
  long double r;
  if (high == 0) {
    r = static_cast<long double>(uint64_t(magnitude));
  } else {
    const int shift = 64 - __builtin_clzll(high);  // 1 to 64 bits drop below the 64 kept
    uint64_t kept = uint64_t(magnitude >> shift);
    const u128 rest = magnitude & ((u128(1) << shift) - 1);
    const u128 half = u128(1) << (shift - 1);
    const bool up = rest > half || (rest == half && (kept & 1) != 0);
    kept += up ? 1 : 0;
    // All ones rounded up wraps to 2^64.
    r = kept == 0 && up ? 0x1p64L : static_cast<long double>(kept);
    r *= static_cast<long double>(uint64_t(1) << (shift - 1)) * 2.0L;
  }
  return negative ? -r : r;
}

}  // namespace

float RemainderByTurn(float x) {
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const int biased = int(bits >> 23) & 0xFF;
  const uint32_t m = biased == 0 ? bits & 0x7FFFFF : (bits & 0x7FFFFF) | 0x800000;
  const int e = (biased == 0 ? 1 : biased) - 150;
  // The fraction of a turn in 2^-128 steps; the product wraps past the whole
  // turns. Read signed, it is the nearest whole number of turns away.
  const u128 fraction = u128(m) * InverseTurnWindow(e + 1);
  const long double turns = ToExtended(static_cast<__int128>(fraction)) * 0x1p-128L;
  float r = float(turns * 6.283185307179586476925286766559L);
  if (bits >> 31) r = -r;
  // Half a turn is never met exactly; one rounded to -pi is pi.
  return r <= kLowerBound ? kUpperBound : r;
}

}  // namespace game::math_internal
