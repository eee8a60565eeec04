// Byte spans cut at a limit, and tagged entries found in a header.
#include "game/movie/byte_spans.h"

#include <string>

#include <fmt/format.h>

#include "guest_test.h"

namespace {

using namespace game;

constexpr uint32_t kSpans = 0x40100000;
constexpr uint32_t kHeader = 0x40110000;
constexpr uint32_t kTags = 0x40120000;

// A span is 8 bytes of big-endian guest memory: a pointer, then a signed length. The claimed areas
// hold eight spans and eight tag slots.
class ByteSpans : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kSpans, 0x40);
    Claim(kTags, 0x100);
  }
  void Span(uint32_t at, uint32_t pointer, int32_t length) {
    WriteBE<uint32_t>(at, pointer);
    WriteBE<int32_t>(at + 4, length);
  }
  std::pair<uint32_t, int32_t> Read(uint32_t at) { return {ReadBE<uint32_t>(at), ReadBE<int32_t>(at + 4)}; }
  // A header of entries {tag, payload}; its span at kSpans.
  uint32_t Header(const std::vector<std::pair<std::string, std::string>>& entries, int32_t cut = 0) {
    std::string bytes;
    for (const auto& [tag, payload] : entries) {
      std::string head = tag;
      // Pads a short tag with zero bytes, so each head is 16 bytes: 8 of tag and 8 hex digits of
      // payload length.
      head.resize(8, '\0');
      bytes += head + fmt::format("{:08X}", payload.size()) + payload;
    }
    WriteBytes(kHeader, bytes.data(), bytes.size());
    // The cut shortens the span alone. The bytes past it stay in memory, so a search that overran
    // the end would still find them.
    Span(kSpans, kHeader, int32_t(bytes.size()) - cut);
    return kSpans;
  }
  uint32_t Tag(uint32_t slot, std::string_view text) {
    const uint32_t at = kTags + 0x20 * slot;
    WriteString(at, text);
    return at;
  }
};

TEST_F(ByteSpans, ASpanIsCutAtItsLimit) {
  struct Case {
    int32_t length, limit;
    std::pair<uint32_t, int32_t> head, tail;
  };
  const uint32_t p = 0x1000;
  // A limit of 40 splits 100 bytes into 40 at p and 60 at p + 40. An empty tail gets a null
  // pointer, while an empty head keeps p; a negative limit counts as 0.
  const Case cases[] = {{100, 40, {p, 40}, {p + 40, 60}},
                        {100, 100, {p, 100}, {0, 0}},
                        {100, 500, {p, 100}, {0, 0}},
                        {100, 0, {p, 0}, {p, 100}},
                        {100, -5, {p, 0}, {p, 100}}};
  for (const Case& c : cases) {
    Span(kSpans, p, c.length);
    ClampSpan(kSpans, c.limit, kSpans + 8, kSpans + 16);
    EXPECT_EQ(Read(kSpans + 8), c.head) << c.limit;
    EXPECT_EQ(Read(kSpans + 16), c.tail) << c.limit;
  }
  // The source may be the head.
  Span(kSpans, p, 100);
  // The tail has to come from the length before the head overwrites it: 100 - 30 leaves 70.
  ClampSpan(kSpans, 30, kSpans, kSpans + 16);
  EXPECT_EQ(Read(kSpans), (std::pair<uint32_t, int32_t>{p, 30}));
  EXPECT_EQ(Read(kSpans + 16), (std::pair<uint32_t, int32_t>{p + 30, 70}));
}

TEST_F(ByteSpans, EntriesAreFoundByTheirFirstSevenCharacters) {
  const uint32_t header = Header({{"SNDINFO", "abc"}, {"VIDINFOx", "0123456789"}, {"ENDHEAD", ""}, {"LATER", "z"}});
  const uint32_t result = kSpans + 8;
  // The eighth character differs (x against y) and is ignored. The first entry takes 16 + 3 bytes,
  // so this one starts at 19 and its payload at 35.
  EXPECT_EQ(LookupNamedEntry(header, Tag(0, "VIDINFOy"), 0, result), kHeader + 19);
  EXPECT_EQ(Read(result), (std::pair<uint32_t, int32_t>{kHeader + 35, 10}));
  EXPECT_EQ(LookupNamedEntry(header, Tag(1, "SNDINFO"), Tag(2, "ENDHEAD"), result), kHeader);
  EXPECT_EQ(Read(result), (std::pair<uint32_t, int32_t>{kHeader + 16, 3}));
  // The stop tag comes first: nothing, even though the tag follows.
  EXPECT_EQ(LookupNamedEntry(header, Tag(3, "LATER"), Tag(2, "ENDHEAD"), result), 0u);
  // A failed search clears the result, which still held the span found before.
  EXPECT_EQ(Read(result), (std::pair<uint32_t, int32_t>{0, 0}));
  EXPECT_EQ(LookupNamedEntry(header, Tag(3, "LATER"), 0, result), kHeader + 16 + 3 + 16 + 10 + 16);
  EXPECT_EQ(LookupNamedEntry(header, Tag(4, "MISSING"), 0, result), 0u);
}

// Headers come from movie files: an entry whose head or payload passes the
// span ends the search; lengths that would wrap the cursor do not.
TEST_F(ByteSpans, EntriesPastTheSpanEndTheSearch) {
  const uint32_t result = kSpans + 8;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
    int32_t cut;
    uint32_t found;
  };
  // FIRST takes 18 bytes, so WANTED's head covers 18 to 34 and its payload ends at 38. One byte
  // less leaves 37, and the last case ends at 29, inside the head.
  const Case cases[] = {
      {"the payload one byte short", {{"FIRST", "12"}, {"WANTED", "abcd"}}, 1, 0},
      {"the payload exactly to the end", {{"FIRST", "12"}, {"WANTED", "abcd"}}, 0, kHeader + 18},
      {"a head cut short", {{"FIRST", "12"}, {"WANTED", ""}}, 5, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LookupNamedEntry(Header(c.entries, c.cut), Tag(0, "WANTED"), 0, result), c.found) << c.what;
  }
  // A length field that would wrap the cursor around the guest space.
  static constexpr char kWrapping[] = "FIRST\0\0\0" "FFFFFFF0" "WANTED\0\0" "00000000";  // 32 bytes
  // The literal is split so that the digits after a \0 are not read as part of the octal escape;
  // the size, with its terminator, confirms that.
  static_assert(sizeof(kWrapping) == 33);
  WriteBytes(kHeader, kWrapping, 32);
  Span(kSpans, kHeader, 32);
  // 16 + 0xFFFFFFF0 is 0 in 32 bits, so a wrapped cursor would come back to FIRST again and again.
  // The search has to stop instead.
  EXPECT_EQ(LookupNamedEntry(kSpans, Tag(0, "WANTED"), 0, result), 0u);
  // FIRST is in memory here, but a negative length must count as no room, not as a huge unsigned
  // size.
  Span(kSpans, kHeader, -16);
  EXPECT_EQ(LookupNamedEntry(kSpans, Tag(0, "FIRST"), 0, result), 0u);
}

TEST_F(ByteSpans, LengthsAreEightHexDigitsAndOtherCharactersCountZero) {
  struct Case {
    const char* text;
    uint32_t value;
  };
  // A character that is no hex digit still takes up its place: "  12 3 4" reads as the digits 0 0
  // 1 2 0 3 0 4. Characters after the eighth are not read.
  for (const Case c : {Case{"0000001f", 0x1F}, Case{"FFFFFFFF", 0xFFFFFFFF}, Case{"00000g10", 0x10},
                       Case{"1234567890", 0x12345678}, Case{"  12 3 4", 0x00120304}}) {
    WriteString(kSpans, c.text);
    EXPECT_EQ(ParseHex8(kSpans), c.value) << c.text;
  }
}

}  // namespace
