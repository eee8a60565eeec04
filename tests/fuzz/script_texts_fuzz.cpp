// The texts of movie scripts as the UI runtime converts them to numbers:
// the console's strtol (base 0 and base 16) and strtod on the text, zero
// after its last byte. The conversions read no byte past that zero, their
// end pointers stay within the text and on its zero, and strtol's result
// stays within the 32-bit limits. Input: the text.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "console/crt.h"
#include "fuzz_support.h"

namespace {

constexpr uint32_t kText = 0x42000000;
constexpr uint32_t kEnd = 0x41000000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  if (size > 0x10000) return 0;
  const vk8fuzz::GuardedRange text(kText, data, size, size + 1);
  // The reader stops at the first zero: the text it sees.
  uint32_t length = 0;
  while (length < size && data[length] != 0) ++length;
  vk8fuzz::ZeroGuest(kEnd, 4);
  for (const int32_t base : {0, 16, 10}) {
    console::strtol(text.address(), kEnd, base);
    const uint32_t end = rex::Load<uint32_t>(kEnd);
    VK8_FUZZ_CHECK(end >= text.address() && end <= text.address() + length);
  }
  const double value = console::strtod(text.address(), kEnd);
  const uint32_t end = rex::Load<uint32_t>(kEnd);
  VK8_FUZZ_CHECK(end >= text.address() && end <= text.address() + length);
  VK8_FUZZ_CHECK(!std::isnan(value));
  VK8_FUZZ_CHECK(end != text.address() || value == 0.0);
  return 0;
}
