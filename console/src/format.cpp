/*
 * Expands the console's printf and scanf formats against guest memory and argument words.
 * FormatPrintf parses each conversion itself, narrows the argument word to the console's type
 * size, then lets the host's snprintf lay out that one field. vsprintf stores its result as bytes;
 * vswprintf walks a 16-bit format, handles text and characters itself and hands other conversions
 * to FormatPrintf one at a time. vsscanf runs the other way, reading integers from guest text into
 * guest addresses. Arguments are taken strictly in order, so each conversion must consume exactly
 * its own words.
 */
#include "console/format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rex/byte_order.h"
#include "rex/memory.h"

namespace console {

namespace {

// Field widths and precisions beyond this are cut to it.
constexpr int32_t kMaxField = 1 << 16;

// How much of an argument word counts: kDefault keeps the low 32 bits, kShort 16, kChar 8, and
// kWide64 the whole word.
enum class Length { kDefault, kChar, kShort, kWide64 };

// Appends one conversion made by the host's printf.
template <typename T> void AppendHost(std::string& out, const std::string& directive, T value) {
  // The first call only measures. The second needs one extra byte for snprintf's terminator, which
  // the last resize drops again: "%5lld" with 42 measures 5, grows by 6 and keeps 5. T must be the
  // type the directive names.
  int size = std::snprintf(nullptr, 0, directive.c_str(), value);
  if (size <= 0) return;
  std::size_t at = out.size();
  out.resize(at + std::size_t(size) + 1);
  std::snprintf(out.data() + at, std::size_t(size) + 1, directive.c_str(), value);
  out.resize(at + std::size_t(size));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool OneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// Returns 0 when no digit is present, so "%.f" gets precision 0. Clamping at each step keeps the
// product far inside int32_t however many digits follow, and the excess digits are still consumed.
int32_t ParseNumber(std::string_view format, std::size_t& i) {
  int32_t value = 0;
  while (i < format.size() && IsDigit(format[i])) {
    value = std::min(kMaxField, value * 10 + (format[i] - '0'));
    ++i;
  }
  return value;
}

// Longer prefixes are tested before their own beginnings: "hh" before "h", "ll" before a single l,
// and "I64" before a bare I. Otherwise the rest of the prefix would be taken for the conversion
// letter.
Length ParseLength(std::string_view format, std::size_t& i) {
  auto rest = format.substr(i);
  auto skip = [&](std::size_t n, Length length) {
    i += n;
    return length;
  };
  if (rest.starts_with("hh")) return skip(2, Length::kChar);
  if (rest.starts_with("h")) return skip(1, Length::kShort);
  if (rest.starts_with("ll")) return skip(2, Length::kWide64);
  if (rest.starts_with("I64")) return skip(3, Length::kWide64);
  if (rest.starts_with("I32")) return skip(3, Length::kDefault);
  if (rest.starts_with("j")) return skip(1, Length::kWide64);
  // long, size_t, ptrdiff_t and a bare I are 32 bits on the console; L
  // (long double) is a double.
  if (!rest.empty() && OneOf(rest[0], "lztIL")) return skip(1, Length::kDefault);
  return Length::kDefault;
}

}  // namespace

std::string FormatPrintf(std::string_view format, std::span<const PrintfArg> args) {
  std::string out;
  std::size_t next_arg = 0;
  // Arguments that run out read as 0, so a surplus %d prints 0 and a surplus %s prints "(null)".
  auto take = [&]() -> uint64_t { return next_arg < args.size() ? args[next_arg++].word : 0; };

  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    const std::size_t start = i++;
    std::string field = "%";  // flags and width
    while (i < format.size() && OneOf(format[i], "-+ #0")) field += format[i++];

    if (i < format.size() && format[i] == '*') {
      ++i;
      // A star takes its word before the value does: "%*.*f" uses three words, for width,
      // precision and number. A negative width means left alignment, so -8 gives "%-8"; INT32_MIN
      // has no positive counterpart and is replaced before negation.
      int32_t width = int32_t(take());
      if (width < 0) {
        field += '-';
        width = width == INT32_MIN ? kMaxField : -width;
      }
      field += std::to_string(std::min(width, kMaxField));
    } else {
      int32_t width = ParseNumber(format, i);
      if (width > 0) field += std::to_string(width);
    }

    int32_t precision = -1;  // none
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (i < format.size() && format[i] == '*') {
        ++i;
        precision = std::min(int32_t(take()), kMaxField);  // negative: as if none was given
      } else {
        precision = ParseNumber(format, i);
      }
    }
    // The field is kept apart from the precision because %p supplies a precision of its own.
    const std::string directive = precision < 0 ? field : field + '.' + std::to_string(precision);

    const Length length = ParseLength(format, i);
    if (i >= format.size()) {
      out.append(format.substr(start));  // an unfinished conversion is copied as written
      break;
    }
    const char conversion = format[i++];
    switch (conversion) {
      case '%':
        out += '%';
        break;
      case 'd':
      case 'i': {
        const uint64_t word = take();
        // The cast cuts the word and extends its sign: 0x1FFFF under %hd becomes -1. The result is
        // then always a long long, so the host directive carries "ll" whatever length the format
        // gave.
        const long long value = length == Length::kWide64 ? (long long)(int64_t(word))
                                : length == Length::kShort ? (long long)(int16_t(word))
                                : length == Length::kChar  ? (long long)(int8_t(word))
                                                           : (long long)(int32_t(word));
        AppendHost(out, directive + "ll" + conversion, value);
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        const uint64_t word = take();
        // Unsigned casts clear the upper bits, so a 32-bit -1 whose word was sign-extended prints
        // as ffffffff under %x, not as sixteen digits.
        const unsigned long long value = length == Length::kWide64 ? word
                                         : length == Length::kShort ? uint16_t(word)
                                         : length == Length::kChar  ? uint8_t(word)
                                                                    : uint32_t(word);
        AppendHost(out, directive + "ll" + conversion, value);
        break;
      }
      case 'c':
        AppendHost(out, directive + 'c', int(uint8_t(take())));
        break;
      case 's': {
        const uint32_t address = uint32_t(take());
        if (address == 0) {
          AppendHost(out, directive + 's', "(null)");
          break;
        }
        // Read no further than the precision: the text need not end there.
        const std::string text(rex::GuestStringView(address, precision < 0 ? UINT64_MAX : uint64_t(precision)));
        // The copy supplies the terminator that the host's %s needs, since the guest view may stop
        // at the precision instead of at a zero.
        AppendHost(out, directive + 's', text.c_str());
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        // The word holds the double's bit pattern, so it is reinterpreted, not converted as a
        // number.
        AppendHost(out, directive + conversion, std::bit_cast<double>(take()));
        break;
      case 'p': {
        // Eight digits of the 32-bit address; the field's width and flags apply.
        AppendHost(out, field + ".8X", unsigned(uint32_t(take())));
        break;
      }
      case 'n':
        take();  // writing through a guest pointer from a format is refused
        break;
      default:
        // An unknown conversion is copied as written and takes no value word, though a star before
        // it has already taken its own.
        out.append(format.substr(start, i - start));
        break;
    }
  }
  return out;
}

// No size is passed in, so the guest buffer must have room for the whole expanded text. The result
// is the text's length without a terminator.
int32_t vsprintf(uint32_t buffer, uint32_t format, std::span<const PrintfArg> args) {
  const std::string text = FormatPrintf(rex::GuestStringView(format), args);
  rex::WriteGuestString(buffer, text);
  return int32_t(text.size());
}

namespace {

// Caps both the wide format itself and each text argument; anything longer is cut.
constexpr std::size_t kMaxWideUnits = 1024;

std::u16string ReadWide(uint32_t address, std::size_t max) {
  std::u16string text;
  const auto* units = reinterpret_cast<const rex::be<uint16_t>*>(rex::GuestToHost(address));
  // The limit is tested before the unit is read, so a text cut by a precision need not have a
  // terminator.
  for (std::size_t i = 0; i < max && units[i] != 0; ++i) text += char16_t(uint16_t(units[i]));
  return text;
}

}  // namespace

int32_t vswprintf(uint32_t buffer, uint32_t units, uint32_t format, std::span<const PrintfArg> args) {
  const std::u16string f = ReadWide(format, kMaxWideUnits);
  std::u16string out;
  std::size_t next_arg = 0;
  auto take = [&]() -> uint64_t { return next_arg < args.size() ? args[next_arg++].word : 0; };
  std::size_t i = 0;
  while (i < f.size()) {
    if (f[i] != u'%') {
      out += f[i++];
      continue;
    }
    const std::size_t start = i++;
    while (i < f.size() && f[i] < 0x80 && OneOf(char(f[i]), "-+ #0123456789.lhIjztL")) ++i;
    if (i >= f.size()) {
      out.append(f.substr(start));
      break;
    }
    const char16_t conversion = f[i++];
    std::string directive;
    bool plain = true;
    for (std::size_t k = start; k < i; ++k) {
      // A star or a non-ASCII conversion character makes the whole directive literal text, and no
      // argument is taken for it.
      if (f[k] >= 0x80 || f[k] == u'*') plain = false;
      directive += char(f[k]);
    }
    if (!plain) {
      out.append(f.substr(start, i - start));
      continue;
    }
    if (conversion == u'%') {
      out += u'%';
    } else if (conversion == u's' || conversion == u'S') {
      const std::size_t dot = directive.find('.');
      std::size_t limit = kMaxWideUnits;
      // strtoul stops at the first non-digit: "%.3s" parses "3s" and limits the text to 3 units.
      if (dot != std::string::npos) limit = std::min<std::size_t>(limit, std::strtoul(directive.c_str() + dot + 1, nullptr, 10));
      const uint32_t address = uint32_t(take());
      out += address == 0 ? u"(null)" : ReadWide(address, limit);
    } else if (conversion == u'c') {
      out += char16_t(uint16_t(take()));
    } else {
      const PrintfArg arg[1] = {PrintfArg(take())};
      // FormatPrintf sees a single directive and a single word, so its own argument count starts
      // afresh each time. Going through uint8_t keeps bytes above 0x7F from being sign-extended
      // into 0xFFxx units.
      for (const char c : FormatPrintf(directive, arg)) out += char16_t(uint8_t(c));
    }
  }
  if (units > 0) {
    auto* dest = reinterpret_cast<rex::be<uint16_t>*>(rex::GuestToHost(buffer));
    // One unit is reserved for the terminator, and the return value is the uncut length: with
    // units 4, "hello" is stored as "hel" and 5 is returned. With units 0 nothing is written.
    const std::size_t n = std::min<std::size_t>(out.size(), units - 1);
    for (std::size_t k = 0; k < n; ++k) dest[k] = uint16_t(out[k]);
    dest[n] = 0;
  }
  return int32_t(out.size());
}

namespace {

bool IsScanSpace(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int DigitValue(uint8_t c, int radix) {
  // Starting at the radix marks a non-digit, so one comparison rejects both other characters and
  // digits too large for the radix, such as 'a' in decimal.
  int value = radix;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < radix ? value : -1;
}

}  // namespace

int32_t vsscanf(uint32_t text, uint32_t format, std::span<const uint32_t> destinations) {
  auto at = [](uint32_t address) { return rex::Load<uint8_t>(address); };
  int32_t stored = 0;
  std::size_t next = 0;
  bool converted = false;  // a conversion was attempted with text left
  for (uint32_t f = format;; ++f) {
    const uint8_t c = at(f);
    if (c == 0) break;
    if (IsScanSpace(c)) {
      while (IsScanSpace(at(text))) ++text;
      continue;
    }
    if (c != '%' || at(f + 1) == '%') {
      // For "%%" this steps to the second sign; the loop's own increment then passes it.
      if (c == '%') ++f;
      if (at(text) != c) break;
      ++text;
      continue;
    }
    ++f;
    const bool skip = at(f) == '*';
    if (skip) ++f;
    uint32_t width = 0;
    while (at(f) >= '0' && at(f) <= '9' && width < 100000) width = width * 10 + (at(f++) - '0');
    // A missing or zero width means no practical limit.
    if (width == 0) width = 0xFFFFFFFFu;
    const uint8_t conversion = at(f);
    const int radix = conversion == 'x' || conversion == 'X' ? 16 : 10;
    if (conversion != 'd' && conversion != 'u' && radix != 16) break;
    while (IsScanSpace(at(text))) ++text;
    // Running out of text gives -1 only before the first attempt. A suppressed conversion counts
    // as one: "%*d%d" on "5" returns 0.
    if (at(text) == 0) return converted ? stored : -1;
    converted = true;
    bool negative = false;
    // A sign uses up one character of the width, so it is accepted only if a digit could still
    // follow.
    if ((at(text) == '-' || at(text) == '+') && width > 1) {
      negative = at(text) == '-';
      ++text;
      --width;
    }
    // The prefix is skipped only when a hex digit follows within the width. In "0xg" the 0 is read
    // as the number and the text stays at the x.
    if (radix == 16 && at(text) == '0' && (at(text + 1) == 'x' || at(text + 1) == 'X') && width > 2 &&
        DigitValue(at(text + 2), 16) >= 0) {
      text += 2;
      width -= 2;
    }
    uint64_t magnitude = 0;
    bool any = false;
    for (int d; width > 0 && (d = DigitValue(at(text), radix)) >= 0; ++text, --width) {
      any = true;
      // Holding at 2^33 leaves room for the next multiplication in 64 bits, yet stays above the
      // 32-bit range, so the saturation below still sees an overflow. Excess digits are consumed
      // all the same.
      magnitude = std::min<uint64_t>(magnitude * uint64_t(radix) + uint64_t(d), uint64_t{1} << 33);
    }
    if (!any) break;
    // The signed conversion saturates at the 32-bit range; the unsigned ones
    // at 32 bits, a minus sign negating the result as strtoul does.
    uint32_t value = 0;
    if (conversion == 'd') {
      const int64_t signed_value = negative ? -int64_t(magnitude) : int64_t(magnitude);
      value = uint32_t(int32_t(std::clamp<int64_t>(signed_value, INT32_MIN, INT32_MAX)));
    } else {
      value = magnitude > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(magnitude);
      // Negation wraps modulo 2^32: "-1" under %u stores 0xFFFFFFFF.
      if (negative) value = 0u - value;
    }
    // A suppressed value uses no destination and is not counted in the result.
    if (!skip) {
      if (next >= destinations.size()) break;
      rex::Store<uint32_t>(destinations[next++], value);
      ++stored;
    }
  }
  return stored;
}

}  // namespace console
