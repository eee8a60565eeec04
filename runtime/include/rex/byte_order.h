// Big-endian value types for records that live in guest memory.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

namespace rex {

namespace detail {
template <std::size_t N> struct UIntOfSize;
template <> struct UIntOfSize<1> { using type = uint8_t; };
template <> struct UIntOfSize<2> { using type = uint16_t; };
template <> struct UIntOfSize<4> { using type = uint32_t; };
template <> struct UIntOfSize<8> { using type = uint64_t; };
}  // namespace detail

inline constexpr uint8_t ByteSwap(uint8_t v) { return v; }
inline constexpr uint16_t ByteSwap(uint16_t v) { return __builtin_bswap16(v); }
inline constexpr uint32_t ByteSwap(uint32_t v) { return __builtin_bswap32(v); }
inline constexpr uint64_t ByteSwap(uint64_t v) { return __builtin_bswap64(v); }

// Converts between a host value and its big-endian bit image.
template <typename T> inline constexpr auto ToBigEndianBits(T v) {
  using U = typename detail::UIntOfSize<sizeof(T)>::type;
  return ByteSwap(std::bit_cast<U>(v));
}
template <typename T, typename U> inline constexpr T FromBigEndianBits(U bits) {
  static_assert(sizeof(T) == sizeof(U));
  return std::bit_cast<T>(ByteSwap(bits));
}

// A value stored big-endian. The storage is the value's bytes in guest order,
// so a be<> field (and every record built from be<> fields) has no alignment:
// records read from game files may lie at any address the file gives. The
// image moves through an unsigned integer, never a floating-point register,
// and the compiler turns each access into one load or store and a swap.
// Records keep the console's layout with explicit padding where a field
// would otherwise have been aligned.
template <typename T> struct be {
  static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
  using U = typename detail::UIntOfSize<sizeof(T)>::type;

  struct Bytes {
    uint8_t b[sizeof(T)];
  } bytes;

  // The stored big-endian image.
  constexpr U raw() const { return std::bit_cast<U>(bytes); }
  constexpr void set_raw(U image) { bytes = std::bit_cast<Bytes>(image); }
  // The image as a word in place, for atomic access (std::atomic_ref): the
  // field must lie at a multiple of its size, as the console's reserved
  // accesses require.
  U& raw_word() { return *reinterpret_cast<U*>(bytes.b); }

  constexpr T get() const { return FromBigEndianBits<T>(raw()); }
  constexpr void set(T v) { set_raw(ToBigEndianBits(v)); }

  constexpr operator T() const { return get(); }
  constexpr be& operator=(T v) {
    set(v);
    return *this;
  }

  be& operator+=(T v) { return *this = T(get() + v); }
  be& operator-=(T v) { return *this = T(get() - v); }
  be& operator*=(T v) { return *this = T(get() * v); }
  be& operator/=(T v) { return *this = T(get() / v); }
  be& operator|=(T v) requires std::is_integral_v<T> { return *this = T(get() | v); }
  be& operator&=(T v) requires std::is_integral_v<T> { return *this = T(get() & v); }
  be& operator^=(T v) requires std::is_integral_v<T> { return *this = T(get() ^ v); }
  be& operator<<=(int s) requires std::is_integral_v<T> { return *this = T(get() << s); }
  be& operator>>=(int s) requires std::is_integral_v<T> { return *this = T(get() >> s); }
  be& operator++() requires std::is_integral_v<T> { return *this = T(get() + 1); }
  be& operator--() requires std::is_integral_v<T> { return *this = T(get() - 1); }
  T operator++(int) requires std::is_integral_v<T> {
    T old = get();
    set(T(old + 1));
    return old;
  }
  T operator--(int) requires std::is_integral_v<T> {
    T old = get();
    set(T(old - 1));
    return old;
  }
};

static_assert(sizeof(be<uint32_t>) == 4 && alignof(be<uint32_t>) == 1);
static_assert(sizeof(be<double>) == 8 && alignof(be<double>) == 1);
static_assert(std::is_trivially_copyable_v<be<float>> && std::is_standard_layout_v<be<float>>);

}  // namespace rex
