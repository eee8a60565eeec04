// 16-byte vector access to guest memory for the decoder's kernels: bytes
// in guest order (lane i holds the byte at address + i), 16-bit and 32-bit
// big-endian values turned into host lanes. An access whose bytes do not
// lie in one stretch of the host reservation (across 0xE0000000 or past
// the top of the space) goes byte by byte, as Load and Store do.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "rex/memory.h"

// Fully unrolls the short fixed loop that follows (rows of a block).
#define VK8_UNROLL _Pragma("GCC unroll 17")

namespace game::guest_vectors {

[[gnu::always_inline]] inline const uint8_t* HostBytes(uint32_t address) {
  return rex::GuestBase() + rex::GuestOffset(address);
}
[[gnu::always_inline]] inline uint8_t* HostBytesMutable(uint32_t address) {
  return rex::GuestBase() + rex::GuestOffset(address);
}

// `N` (8 or 16) bytes at a guest address into the low lanes.
template <int N> [[gnu::always_inline]] inline __m128i LoadBytes(uint32_t address) {
  static_assert(N == 8 || N == 16);
  if (rex::memory_detail::SplitInHost(address, N)) [[unlikely]] {
    alignas(16) uint8_t bytes[16] = {};
    rex::memory_detail::ReadSplitBytes(rex::GuestBase(), address, bytes, N);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
  }
  if constexpr (N == 8) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(HostBytes(address)));
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(HostBytes(address)));
}

// The low `N` (8 or 16) lanes to a guest address.
template <int N> [[gnu::always_inline]] inline void StoreBytes(uint32_t address, __m128i v) {
  static_assert(N == 8 || N == 16);
  if (rex::memory_detail::SplitInHost(address, N)) [[unlikely]] {
    alignas(16) uint8_t bytes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), v);
    rex::memory_detail::WriteSplitBytes(rex::GuestBase(), address, bytes, N);
    return;
  }
  if constexpr (N == 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(HostBytesMutable(address)), v);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(HostBytesMutable(address)), v);
  }
}

// The host address of `bytes` bytes from a guest address when they lie in
// one stretch of the reservation, else null (then each access goes through
// the guest accessors above).
[[gnu::always_inline]] inline uint8_t* ContiguousHost(uint32_t address, uint64_t bytes) {
  if (bytes > rex::ContiguousGuestBytes(address)) [[unlikely]] return nullptr;
  return rex::GuestBase() + rex::GuestOffset(address);
}

// A stretch of guest memory that kernels read and write at offsets from its
// start: through its host address when it lies in one stretch of the
// reservation (the usual case, found once), else through the guest
// accessors (offsets wrap as guest addresses do).
class GuestSpan {
 public:
  GuestSpan(uint32_t address, uint64_t bytes) : host_(ContiguousHost(address, bytes)), address_(address) {}
  template <int N> [[gnu::always_inline]] __m128i Load(uint32_t offset) const {
    if (host_ == nullptr) [[unlikely]] return LoadBytes<N>(address_ + offset);
    if constexpr (N == 8) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(host_ + offset));
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(host_ + offset));
  }
  template <int N> [[gnu::always_inline]] void Store(uint32_t offset, __m128i v) const {
    if (host_ == nullptr) [[unlikely]] return StoreBytes<N>(address_ + offset, v);
    if constexpr (N == 8) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(host_ + offset), v);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(host_ + offset), v);
    }
  }
  // A big-endian scalar at an offset.
  template <typename T> [[gnu::always_inline]] T Get(uint32_t offset) const {
    if (host_ == nullptr) [[unlikely]] return rex::Load<T>(address_ + offset);
    typename rex::detail::UIntOfSize<sizeof(T)>::type bits;
    std::memcpy(&bits, host_ + offset, sizeof(bits));
    return rex::FromBigEndianBits<T>(bits);
  }
  template <typename T> [[gnu::always_inline]] void Put(uint32_t offset, T value) const {
    if (host_ == nullptr) [[unlikely]] return rex::Store<T>(address_ + offset, value);
    const auto bits = rex::ToBigEndianBits(value);
    std::memcpy(host_ + offset, &bits, sizeof(bits));
  }

 private:
  uint8_t* host_;
  uint32_t address_;
};

// Zeroes `size` bytes (a multiple of 16).
inline void ZeroBytes(uint32_t address, uint32_t size) {
  if (uint8_t* host = ContiguousHost(address, size)) [[likely]] {
    std::memset(host, 0, size);
    return;
  }
  for (uint32_t i = 0; i < size; i += 16) StoreBytes<16>(address + i, _mm_setzero_si128());
}

// Byte order within 16-bit and within 32-bit lanes reversed.
[[gnu::always_inline]] inline __m128i Swap16(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }
[[gnu::always_inline]] inline __m128i Swap32(__m128i v) {
  v = Swap16(v);
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
}

// Eight big-endian 16-bit values, four big-endian 32-bit values or floats.
[[gnu::always_inline]] inline __m128i LoadHalves(uint32_t address) { return Swap16(LoadBytes<16>(address)); }
[[gnu::always_inline]] inline void StoreHalves(uint32_t address, __m128i v) { StoreBytes<16>(address, Swap16(v)); }
[[gnu::always_inline]] inline __m128i LoadWords(uint32_t address) { return Swap32(LoadBytes<16>(address)); }
[[gnu::always_inline]] inline void StoreWords(uint32_t address, __m128i v) { StoreBytes<16>(address, Swap32(v)); }
[[gnu::always_inline]] inline __m128 LoadFloats(uint32_t address) { return _mm_castsi128_ps(LoadWords(address)); }
[[gnu::always_inline]] inline void StoreFloats(uint32_t address, __m128 v) { StoreWords(address, _mm_castps_si128(v)); }

// Rounds to the nearest integral value in the current rounding mode and
// converts with saturation (a NaN becomes 0), as the scalar steps do: the
// conversion gives 0x80000000 for every value out of range and for NaN,
// which the two masks put right.
[[gnu::always_inline]] inline __m128i ConvertSaturating(__m128i converted, __m128 value) {
  const __m128 big = _mm_set1_ps(2147483648.0f);
  const __m128i positive_overflow = _mm_castps_si128(_mm_cmpge_ps(value, big));
  const __m128i nan = _mm_castps_si128(_mm_cmpunord_ps(value, value));
  converted = _mm_xor_si128(converted, positive_overflow);  // 0x80000000 -> 0x7FFFFFFF
  return _mm_andnot_si128(nan, converted);
}
[[gnu::always_inline]] inline __m128i RoundSaturating(__m128 v) { return ConvertSaturating(_mm_cvtps_epi32(v), v); }
[[gnu::always_inline]] inline __m128i TruncateSaturating(__m128 v) { return ConvertSaturating(_mm_cvttps_epi32(v), v); }

}  // namespace game::guest_vectors
