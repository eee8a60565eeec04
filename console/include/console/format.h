// sprintf of the runtime library: the format text and every %s text are read
// from guest memory; the other arguments are the words the guest passes.
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace console {

// One argument word as a variadic call passes it: an integer or guest
// address (sign- or zero-extended to 64 bits), or a floating-point value
// widened to double and kept as its bit image. A conversion takes the word
// as its own type, as the console's formatter does.
struct PrintfArg {
  template <std::integral T>
  constexpr PrintfArg(T value) : word(std::is_signed_v<T> ? uint64_t(int64_t(value)) : uint64_t(value)) {}
  template <std::floating_point T>
  constexpr PrintfArg(T value) : word(std::bit_cast<uint64_t>(double(value))) {}

  uint64_t word;
};

// Formats as the console's printf family does, with the host's printf
// producing each conversion: flags, width and precision (also `*`),
// lengths hh, h, l (32-bit), ll, I32, I64, j, z, t, L, and the conversions
// d i u o x X c s e E f F g G a A p %. %p prints eight upper-case hex
// digits; %s of address 0 prints "(null)"; a missing argument counts as 0.
// %n writes nothing (it is refused) and consumes its argument; wide texts are
// not supported, and an unknown conversion is copied as written.
std::string FormatPrintf(std::string_view format, std::span<const PrintfArg> args);

// Formats the text at guest `format` into guest `buffer` with a terminating
// zero; returns the length without it.
int32_t vsprintf(uint32_t buffer, uint32_t format, std::span<const PrintfArg> args);

template <typename... Args> int32_t sprintf(uint32_t buffer, uint32_t format, Args... args) {
  const std::array<PrintfArg, sizeof...(Args)> list{PrintfArg(args)...};
  return vsprintf(buffer, format, list);
}

// swprintf of the runtime library, bounded: the wide format text at guest
// `format` (big-endian units, read up to its terminator or 1,024 units) into
// at most `units` units at guest `buffer`, always terminated (units > 0). %s
// and %S take a guest wide text (read up to its terminator or 1,024 units;
// a precision limits it), %c a wide character, %% a percent sign; the other
// conversions are formatted as FormatPrintf does, one argument each (a `*`
// width or precision is not supported: such a directive is copied as
// written). Returns the units the whole text needs without the terminator,
// so that a result of `units` or more tells that the text was cut.
int32_t vswprintf(uint32_t buffer, uint32_t units, uint32_t format, std::span<const PrintfArg> args);

template <typename... Args> int32_t swprintf(uint32_t buffer, uint32_t units, uint32_t format, Args... args) {
  const std::array<PrintfArg, sizeof...(Args)> list{PrintfArg(args)...};
  return vswprintf(buffer, units, format, list);
}

// sscanf of the runtime library, as far as the game uses it: the text at
// guest `text` (read up to its terminating zero) against the format at guest
// `format`. White space in the format matches any run of white space, other
// characters match themselves, and %d, %u and %x (with an optional width and
// `*` to skip the value) store 32-bit words at the guest addresses of
// `destinations`, in order; %% matches a percent sign. A value out of the
// 32-bit range saturates. Stops at the first mismatch or unknown
// conversion. Returns the number of values stored, or -1 when the text ended
// before the first conversion.
int32_t vsscanf(uint32_t text, uint32_t format, std::span<const uint32_t> destinations);

template <typename... Addresses> int32_t sscanf(uint32_t text, uint32_t format, Addresses... destinations) {
  const std::array<uint32_t, sizeof...(Addresses)> list{uint32_t(destinations)...};
  return vsscanf(text, format, list);
}

}  // namespace console
