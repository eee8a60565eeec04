/*
 * Converts between bytes and big-endian 16-bit units one for one, so only values up to 0xFF
 * survive narrowing. Latin1ToWide and WideToLatin1 cut the text to fit and terminate any buffer
 * that has room; the other two work on guest addresses, can report the size needed, and answer 0
 * when the output is too small.
 */
#include "console/text_conversion.h"

#include "rex/memory.h"

namespace console {

namespace {

constexpr uint16_t kReplacement = '?';

// 0xE9 passes as one byte; 0x20AC does not fit and becomes '?'.
char NarrowOf(uint16_t unit) { return unit <= 0xFF ? char(unit) : char(kReplacement); }

}  // namespace

std::size_t Latin1ToWide(const char* text, std::size_t max, rex::be<uint16_t>* wide, std::size_t capacity) {
  if (capacity == 0) return 0;
  std::size_t n = 0;
  // The n + 1 keeps a place for the terminator: "hello" into a capacity of 4 gives three units and
  // a zero, and returns 3.
  while (n + 1 < capacity && n < max && text[n] != '\0') {
    // Goes through uint8_t because a signed char 0xE9 would widen to 0xFFE9.
    wide[n] = uint16_t(uint8_t(text[n]));
    ++n;
  }
  wide[n] = 0;
  return n;
}

std::size_t WideToLatin1(const rex::be<uint16_t>* wide, std::size_t max, char* text, std::size_t capacity) {
  if (capacity == 0) return 0;
  std::size_t n = 0;
  while (n + 1 < capacity && n < max && uint16_t(wide[n]) != 0) {
    text[n] = NarrowOf(wide[n]);
    ++n;
  }
  text[n] = '\0';
  return n;
}

int32_t MultiByteToWideChar(uint32_t, uint32_t, uint32_t text, int32_t length, uint32_t wide, int32_t units) {
  const uint8_t* in = rex::GuestToHost(text);
  std::size_t count = 0;
  if (length < 0) {
    while (in[count] != 0) ++count;
    ++count;  // the terminator
  } else {
    count = std::size_t(length);
  }
  // A size query: the output address is not used.
  if (units == 0) return int32_t(count);
  auto* out = reinterpret_cast<rex::be<uint16_t>*>(rex::GuestToHost(wide));
  const std::size_t fits = count < std::size_t(units) ? count : std::size_t(units);
  for (std::size_t i = 0; i < fits; ++i) out[i] = uint16_t(in[i]);
  // Five units into room for three writes three, adds no terminator and returns 0.
  return fits == count ? int32_t(count) : 0;
}

int32_t WideCharToMultiByte(uint32_t, uint32_t, uint32_t wide, int32_t length, uint32_t text, int32_t size, uint32_t,
                            uint32_t) {
  const auto* in = reinterpret_cast<const rex::be<uint16_t>*>(rex::GuestToHost(wide));
  std::size_t count = 0;
  if (length < 0) {
    while (uint16_t(in[count]) != 0) ++count;
    ++count;
  } else {
    // An explicit length copies zeros like any other unit.
    count = std::size_t(length);
  }
  if (size == 0) return int32_t(count);
  char* out = reinterpret_cast<char*>(rex::GuestToHost(text));
  const std::size_t fits = count < std::size_t(size) ? count : std::size_t(size);
  for (std::size_t i = 0; i < fits; ++i) out[i] = NarrowOf(in[i]);
  return fits == count ? int32_t(count) : 0;
}

}  // namespace console
