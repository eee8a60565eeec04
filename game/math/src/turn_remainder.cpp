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

}  // namespace

float RemainderByTurn(float x) {
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const int biased = int(bits >> 23) & 0xFF;
  const uint32_t m = biased == 0 ? bits & 0x7FFFFF : (bits & 0x7FFFFF) | 0x800000;
  const int e = (biased == 0 ? 1 : biased) - 150;
  // The fraction of a turn in 2^-128 steps; the product wraps past the whole
  // turns. Read signed, it is the nearest whole number of turns away.
  const u128 fraction = u128(m) * InverseTurnWindow(e + 1);
  const long double turns = std::ldexp(static_cast<long double>(static_cast<__int128>(fraction)), -128);
  float r = float(turns * 6.283185307179586476925286766559L);
  if (bits >> 31) r = -r;
  // Half a turn is never met exactly; one rounded to -pi is pi.
  return r <= kLowerBound ? kUpperBound : r;
}

}  // namespace game::math_internal
