// Tagged header entries as movie files carry them: the input is the header
// span, searched for three tags (one of them as the stop tag). A found entry
// and its payload lie inside the span; nothing is read outside it.
// Input: the header bytes.
#include <cstdlib>

#include "fuzz_support.h"
#include "game/movie/byte_spans.h"
#include "rex/memory.h"

namespace {

constexpr uint32_t kHeader = 0x40100000;
constexpr uint32_t kSpan = 0x40000000;
constexpr uint32_t kResult = 0x40000010;
constexpr uint32_t kTags = 0x40000100;
constexpr std::size_t kMaxInput = 0x10000;

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::Guest();
  if (size > kMaxInput) return 0;
  static const bool ready = [] {
    rex::WriteGuestString(kTags, "SNDINFO");
    rex::WriteGuestString(kTags + 0x10, "VIDINFO");
    rex::WriteGuestString(kTags + 0x20, "ENDHEAD");
    return true;
  }();
  (void)ready;
  vk8fuzz::GuardedRange header(kHeader, data, size);
  rex::Store<uint32_t>(kSpan, kHeader);
  rex::Store<int32_t>(kSpan + 4, int32_t(size));
  const uint32_t tags[3] = {kTags, kTags + 0x10, kTags + 0x20};
  for (uint32_t t = 0; t < 3; ++t) {
    const uint32_t stop = t == 2 ? 0 : tags[2];
    const uint32_t entry = LookupNamedEntry(kSpan, tags[t], stop, kResult);
    const uint32_t payload = rex::Load<uint32_t>(kResult);
    const int32_t length = rex::Load<int32_t>(kResult + 4);
    if (entry == 0) {
      Check(payload == 0 && length == 0);
      continue;
    }
    Check(entry >= kHeader && entry + 16 <= header.end());
    Check(payload == entry + 16 && length >= 0 && uint64_t(payload) + uint32_t(length) <= header.end());
  }
  return 0;
}
