/*
 * Checks the console formatting and scanning functions, passing strings as guest addresses rather
 * than host pointers. Each test first writes its strings to fixed guest addresses, then makes the
 * call and compares the returned text, the count or the words left in guest memory. FormatPrintf
 * takes its format as a host string and its values as a list, while sprintf and sscanf read the
 * format from guest memory too. The tables drive most checks, and a failing row does not stop the
 * rows after it.
 */
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "console/format.h"
#include "guest_test.h"

namespace {

using console::PrintfArg;
using vk8test::GuestMemoryTest;

// These areas are 0x100 bytes apart, and 0x200 before the last, so a string together with its
// terminator must stay within 256 bytes or it runs into the next area.
constexpr uint32_t kFormat = 0x40003000;
constexpr uint32_t kText = 0x40003100;
constexpr uint32_t kOther = 0x40003200;
constexpr uint32_t kFormatBuffer = 0x40003400;

class ConsoleFormat : public GuestMemoryTest {};

template <typename... Args> std::string HostPrintf(const char* format, Args... args) {
  // Output longer than 511 characters would be cut here, so expected texts must stay below that.
  char buffer[512];
  std::snprintf(buffer, sizeof(buffer), format, args...);
  return buffer;
}

// Each case formats with the guest's arguments and compares with the host's
// printf given the same values as host types.
struct Case {
  const char* format;
  // A %s argument is the guest address of the text, so the string has to be written before the
  // case runs.
  std::vector<PrintfArg> args;
  std::function<std::string()> expected;
};

TEST_F(ConsoleFormat, ConversionsMatchTheHostPrintf) {
  WriteString(kText, "velkaro");
  WriteString(kOther, "x");
  // Narrow conversions keep only the low bits: 70000 under %hd gives 70000 - 65536 = 4464, 300
  // under %hhd gives 44, and 'c' + 256 prints as c. The %ld row is compared with the host's %d
  // because a guest long is 32 bits, while a host long may be 64. A negative * width
  // left-justifies, so -6 with 42 gives 42 and four spaces.
  const Case cases[] = {
      {"%d|%i|%u", {-5, 42, 3000000000u}, [] { return HostPrintf("%d|%i|%u", -5, 42, 3000000000u); }},
      {"%5d|%-5d|%05d|%+d|% d", {7, 7, 7, 7, 7}, [] { return HostPrintf("%5d|%-5d|%05d|%+d|% d", 7, 7, 7, 7, 7); }},
      {"%x %X %o %#x %08X", {255, 255, 8, 255, 0xBEEF},
       [] { return HostPrintf("%x %X %o %#x %08X", 255, 255, 8, 255, 0xBEEF); }},
      {"%02d:%02d.%03d", {1, 5, 42}, [] { return HostPrintf("%02d:%02d.%03d", 1, 5, 42); }},
      {"%hd %hu %hhd", {70000, 70000, 300}, [] { return HostPrintf("%hd %hu %hhd", 70000, 70000, 300); }},
      {"%lld %I64d %llx", {int64_t{1} << 40, int64_t{-3}, uint64_t{0x123456789}},
       [] { return HostPrintf("%lld %lld %llx", 1LL << 40, -3LL, 0x123456789ULL); }},
      {"%ld %lu", {-1, 4000000000u}, [] { return HostPrintf("%d %u", -1, 4000000000u); }},
      {"%f %.2f %8.3f %-8.1f|", {3.14159, 2.5, -1.0f, 0.25},
       [] { return HostPrintf("%f %.2f %8.3f %-8.1f|", 3.14159, 2.5, -1.0, 0.25); }},
      {"%e %E %g %G %a", {12345.678, 0.000123, 100000.0, 1e-10, 1.0},
       [] { return HostPrintf("%e %E %g %G %a", 12345.678, 0.000123, 100000.0, 1e-10, 1.0); }},
      {"%s|%10s|%-10s|%.3s", {kText, kText, kText, kText},
       [] { return HostPrintf("%s|%10s|%-10s|%.3s", "velkaro", "velkaro", "velkaro", "velkaro"); }},
      {"%s%s", {kText, kOther}, [] { return std::string("velkarox"); }},
      {"%c%c%c", {'a', 'b', int('c') + 256}, [] { return HostPrintf("%c%c%c", 'a', 'b', 'c'); }},
      {"%*d|%-*d|%.*f|%*.*s", {6, 42, 6, 42, 2, 1.005, 5, 2, kText},
       [] { return HostPrintf("%*d|%-*d|%.*f|%*.*s", 6, 42, 6, 42, 2, 1.005, 5, 2, "velkaro"); }},
      {"%*d", {-6, 42}, [] { return HostPrintf("%*d", -6, 42); }},
      {"100%% %d%%", {5}, [] { return HostPrintf("100%% %d%%", 5); }},
      {"plain text", {}, [] { return std::string("plain text"); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(console::FormatPrintf(c.format, c.args), c.expected()) << c.format;
  }
}

TEST_F(ConsoleFormat, ConsoleSpecificForms) {
  WriteString(kText, "abcdef");
  // Expected texts are mostly literals, since host output for forms such as %p varies. %p gives
  // eight upper-case digits, which a width of 10 pads with two spaces. %n still consumes its
  // argument, which is why %d then prints 9. The image of 2.0 is 0x4000000000000000, whose low
  // word is 0.
  const Case cases[] = {
      {"%p", {0x8201142Cu}, [] { return std::string("8201142C"); }},
      {"[%10p]", {0x1234u}, [] { return std::string("[  00001234]"); }},
      {"%s", {0u}, [] { return std::string("(null)"); }},
      {"%d %d", {1}, [] { return std::string("1 0"); }},                  // a missing argument counts as 0
      {"a%nb%d", {kFormatBuffer, 9}, [] { return std::string("ab9"); }},       // %n writes nothing
      {"%q %", {}, [] { return std::string("%q %"); }},                    // copied as written
      {"%d", {2.0}, [] { return HostPrintf("%d", 0); }},                  // the double's image, low word
  };
  for (const auto& c : cases) {
    EXPECT_EQ(console::FormatPrintf(c.format, c.args), c.expected()) << c.format;
  }
  // A working %n would have stored 1 here, for the single character before it. The check relies on
  // the word being zero beforehand, as this test does not set it.
  EXPECT_EQ(ReadBE<uint32_t>(kFormatBuffer), 0u) << "%n stored nothing";
}

TEST_F(ConsoleFormat, SprintfReadsTheFormatFromTheGuestAndTerminatesTheText) {
  WriteString(kFormat, "%s %02d:%05.2f");
  WriteString(kText, "Lap");
  Claim(kFormatBuffer, 64);
  // A nonzero fill makes the terminator distinguishable from bytes that were never touched.
  std::memset(rex::GuestToHost(kFormatBuffer), 0x7F, 64);
  // The text is 3 + 1 + 2 + 1 + 5 = 12 characters, so the terminator belongs at offset 12 and is
  // not counted in the result.
  const int32_t length = console::sprintf(kFormatBuffer, kFormat, kText, 3, 7.25f);
  EXPECT_EQ(rex::ReadGuestString(kFormatBuffer), "Lap 03:07.25");
  EXPECT_EQ(length, 12);
  EXPECT_EQ(*rex::GuestToHost(kFormatBuffer + 12), 0);
  EXPECT_EQ(*rex::GuestToHost(kFormatBuffer + 13), 0x7F) << "nothing written past the terminator";
}

// sscanf: each case scans a text with a format into three words that start
// as 0x7777; the result and the words afterwards.
TEST_F(ConsoleFormat, SscanfStoresTheValuesItReadsAndStopsAtTheFirstMismatch) {
  struct ScanCase {
    const char* text;
    const char* format;
    int32_t result;
    std::array<uint32_t, 3> words;
  };
  // A marker rather than zero, so that a word left alone differs from a stored 0. No case may scan
  // this value.
  constexpr uint32_t kUnset = 0x7777;
  // The result counts stored values: %*d reads 5 and drops it, so "5 6" returns 1. Text that runs
  // out before the first value gives -1, whereas text that is present but is no number gives 0. A
  // width splits digits, so %3d takes 123 from 12345 and leaves 45.
  const ScanCase cases[] = {
      {"12 -34 +5", "%d %d %d", 3, {12, uint32_t(-34), 5}},
      {"  7\n\t8", "%d%d", 2, {7, 8, kUnset}},                        // white space before a value is skipped
      {"4,5", "%d,%d", 2, {4, 5, kUnset}},
      {"4;5", "%d,%d", 1, {4, kUnset, kUnset}},                       // a literal that does not match
      {"9 x", "%d %d %d", 1, {9, kUnset, kUnset}},
      {"", "%d", -1, {kUnset, kUnset, kUnset}},                      // the text ends before the first value
      {"   ", "%d", -1, {kUnset, kUnset, kUnset}},
      {"abc", "%d", 0, {kUnset, kUnset, kUnset}},
      {"-", "%d", 0, {kUnset, kUnset, kUnset}},
      {"1 ", "%d %d", 1, {1, kUnset, kUnset}},
      {"99999999999 -99999999999", "%d %d", 2, {0x7FFFFFFFu, 0x80000000u, kUnset}},  // saturated
      {"ff 0x1A 4294967295", "%x %x %u", 3, {0xFF, 0x1A, 0xFFFFFFFFu}},
      {"12345", "%3d%d", 2, {123, 45, kUnset}},
      {"5 6", "%*d %d", 1, {6, kUnset, kUnset}},
      {"50% 3", "%d%% %d", 2, {50, 3, kUnset}},
      {"1 2", "%d %s", 1, {1, kUnset, kUnset}},                      // an unknown conversion stops
  };
  const uint32_t words = kFormatBuffer;
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" with \"" << c.format << '"');
    WriteString(kText, c.text);
    WriteString(kFormat, c.format);
    // Reset for each case, or values from the previous row would pass for stored ones.
    for (uint32_t i = 0; i < 3; ++i) WriteBE<uint32_t>(words + 4 * i, kUnset);
    EXPECT_EQ(console::sscanf(kText, kFormat, words, words + 4, words + 8), c.result);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadBE<uint32_t>(words + 4 * i), c.words[i]) << i;
  }
  // No more values are stored than there are destinations.
  WriteString(kText, "1 2 3");
  WriteString(kFormat, "%d %d %d");
  WriteBE<uint32_t>(words + 4, kUnset);
  // One destination for three conversions: the result is 1 and the following word must keep its
  // marker.
  EXPECT_EQ(console::sscanf(kText, kFormat, words), 1);
  EXPECT_EQ(ReadBE<uint32_t>(words + 4), kUnset);
}

}  // namespace
