/*
 * Checks the token decoder on hand-written streams, on corrupt ones, on whole packages unpacked in
 * place and under a time budget. Place puts the tokens in guest memory above the output and resets
 * the cursors of the decompression state; the decoder advances that state, and Output and
 * SourceCursor read the result back from it. A new stream therefore needs Place first, while calls
 * that continue a stream must leave the state alone. The gap between output and input decides
 * whether a match would overwrite tokens not yet read.
 */
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "game/packages/package_loader.h"
#include "guest_test.h"
#include "host_test.h"
#include "package_encoder.h"

namespace {

using game::DecodeStatus;

constexpr uint32_t kState = 0x40700000;
constexpr uint32_t kOutput = 0x40800000;
constexpr uint32_t kFarGap = 0x10000;  // input far above the output

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += char(b);
  return s;
}

// A literal token is two bytes, the length minus one and then 0xFF as its mark, followed by the
// text: "ab" becomes 01 FF 61 62. The text must hold 1 to 256 bytes; an empty one would wrap to a
// length byte of 0xFF and announce 256 bytes.
std::string Literal(std::string_view text) { return Bytes({int(text.size() - 1), 0xFF}) + std::string(text); }

class PackageDecoderTest : public vk8test::GuestMemoryTest {
 protected:
  // Puts the tokens `gap` bytes above the output start and sets up the state.
  void Place(std::string_view tokens, uint32_t gap) {
    const uint32_t source = kOutput + gap;
    WriteBytes(source, tokens.data(), tokens.size());
    Claim(kOutput, gap);
    auto state = Record<game::DecompressionState>(kState);
    state->sourceEnd = source + uint32_t(tokens.size());
    state->sourceCursor = source;
    state->destinationStart = kOutput;
    state->destinationCursor = kOutput;
  }
  std::string Output() const {
    const uint32_t end = rex::GuestRef<game::DecompressionState>(kState)->destinationCursor;
    return std::string(reinterpret_cast<const char*>(rex::GuestToHost(kOutput)), end - kOutput);
  }
  uint32_t SourceCursor() const { return rex::GuestRef<game::DecompressionState>(kState)->sourceCursor; }
  DecodeStatus DecodeAll() { return game::DecompressWithBudget(kState, game::kDecodeWithoutBudget); }
};

TEST_F(PackageDecoderTest, TokensCopyLiteralsAndRepeatEarlierOutput) {
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes += char(255 - b);
  std::string long_literal;
  for (int i = 0; i < 2040; ++i) long_literal += char('a' + i % 23);
  std::string long_literal_tokens;
  for (std::size_t i = 0; i < long_literal.size(); i += 256) {
    long_literal_tokens += Literal(long_literal.substr(i, 256));
  }

  struct Case {
    const char* name;
    std::string tokens;
    std::string expected;
  };
  // A match is a 16-bit word, low byte first: the low five bits hold the length minus 3, the rest
  // the distance minus 1. Bytes 24 00 give 0x0024, so length 4 + 3 = 7 and distance 1 + 1 = 2. A
  // high byte of 0xFF marks a literal, so the largest match word is 0xFEFF and distances end at
  // 2039 + 1 = 2040.
  const std::vector<Case> cases = {
      {"0xFF00 copies one byte", Bytes({0x00, 0xFF, 'x'}), "x"},
      {"0xFFFF copies 256 bytes", Bytes({0xFF, 0xFF}) + all_bytes, all_bytes},
      {"distance 1 length 34 repeats the last byte", Literal("q") + Bytes({0x1F, 0x00}), std::string(35, 'q')},
      {"distance 2 repeats what it has just written", Literal("ab") + Bytes({0x24, 0x00}), "ababababa"},
      {"shortest match", Literal("xyz") + Bytes({0x40, 0x00}), "xyzxyz"},
      {"longest distance 2040", long_literal_tokens + Bytes({0xE0, 0xFE}), long_literal + long_literal.substr(0, 3)},
      {"distance 20 length 34 over a copy of itself", Literal(long_literal.substr(0, 40)) + Bytes({0x7F, 0x02}),
       long_literal.substr(0, 40) + long_literal.substr(20, 20) + long_literal.substr(20, 14)},
      {"empty stream", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place(c.tokens, kFarGap);
    EXPECT_EQ(DecodeAll(), DecodeStatus::kFinished);
    EXPECT_EQ(Output(), c.expected);
    EXPECT_EQ(SourceCursor(), kOutput + kFarGap + c.tokens.size());
  }
}

TEST_F(PackageDecoderTest, CorruptStreamsStopAtTheRefusedToken) {
  struct Case {
    const char* name;
    std::string tokens;
    uint32_t gap;
    DecodeStatus expected;
    std::string output;   // written before the refused token
    uint32_t consumed;    // bytes of input before the refused token
  };
  // A refused token is not consumed: 3 is just Literal("a"), two token bytes and one of text. In
  // the overrun case the output holds 1 byte and the match would write up to byte 35, while the
  // unread tail starts at byte 5.
  const std::vector<Case> cases = {
      {"literal one byte longer than the input", Bytes({0x02, 0xFF, 'a', 'b'}), kFarGap, DecodeStatus::kTruncated,
       "", 0},
      {"odd byte at the end", Literal("a") + Bytes({0x00}), kFarGap, DecodeStatus::kTruncated, "a", 3},
      {"match before any output", Bytes({0x1F, 0x00}), kFarGap, DecodeStatus::kBadDistance, "", 0},
      {"match further back than the output", Literal("a") + Bytes({0x20, 0x00}), kFarGap, DecodeStatus::kBadDistance,
       "a", 3},
      {"match over unread input", Literal("a") + Bytes({0x1F, 0x00}) + Literal("tail"), 0, DecodeStatus::kOverrun,
       "a", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place(c.tokens, c.gap);
    EXPECT_EQ(DecodeAll(), c.expected);
    EXPECT_EQ(Output(), c.output);
    EXPECT_EQ(SourceCursor(), kOutput + c.gap + c.consumed);
  }
  // The same match is fine once the output has room below the input.
  Place(Literal("a") + Bytes({0x1F, 0x00}) + Literal("tail"), 40);
  // The match token now ends at byte 40 + 5 = 45 and its output at byte 35, below the tail.
  EXPECT_EQ(DecodeAll(), DecodeStatus::kFinished);
  EXPECT_EQ(Output(), vk8test::Concat({std::string(35, 'a'), "tail"}));
}

TEST_F(PackageDecoderTest, InPlaceRoundTripStaysInsideTheBuffer) {
  std::mt19937 rng(5);
  std::string random(60000, '\0');
  for (char& c : random) c = char(rng());
  std::string text;
  while (text.size() < 50000) text += "the quick brown fox jumps over the lazy dog " + std::to_string(text.size() % 97);
  struct Case {
    const char* name;
    std::string data;
  };
  const std::vector<Case> cases = {{"mixed", vk8test::MixedData(300000, 1)},
                                   {"random", random},
                                   {"one byte", std::string(70000, 'z')},
                                   {"text", text},
                                   {"tiny", "ab"}};
  constexpr uint32_t kGuard = 4096;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tokens = vk8test::EncodeTokens(c.data);
    // The package buffer as ReadPackageMembers lays it out.
    const uint32_t sectors_bytes = uint32_t((tokens.size() + 2047) / 2048 * 2048);
    // The buffer must hold the unpacked data plus the margin that in-place decoding needs. With an
    // extent of 10000 and 4096 bytes of sectors, lead is 5904, rounded up to 6144, and the buffer
    // ends at 10240. The comparison keeps the unsigned subtraction from wrapping when the sectors
    // alone are larger.
    const uint32_t extent = uint32_t(c.data.size()) + vk8test::InPlaceMargin(tokens, c.data.size());
    const uint32_t lead = extent > sectors_bytes ? extent - sectors_bytes : 0;
    const uint32_t read_to = kOutput + (lead + 2047) / 2048 * 2048;
    const uint32_t buffer_end = read_to + sectors_bytes;
    const std::string guard(kGuard, '\x5A');
    WriteBytes(kOutput - kGuard, guard.data(), kGuard);
    WriteBytes(buffer_end, guard.data(), kGuard);
    // The tokens end exactly where the last sector ends, so the sector padding lies in front of
    // them.
    Place(tokens, read_to + sectors_bytes - uint32_t(tokens.size()) - kOutput);

    ASSERT_EQ(DecodeAll(), DecodeStatus::kFinished);
    EXPECT_TRUE(Output() == c.data);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rex::GuestToHost(kOutput - kGuard)), kGuard), guard);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rex::GuestToHost(buffer_end)), kGuard), guard);
  }
}

TEST_F(PackageDecoderTest, ABudgetStopsAfterTheBatchThatSpentIt) {
  const std::string data = vk8test::MixedData(40000, 3);
  const std::string tokens = vk8test::EncodeTokens(data);
  uint32_t token_count = 0;
  // Walks the stream token by token: a match takes 2 bytes, a literal 2 plus its text. A low byte
  // of 2 before 0xFF means 3 bytes of text, so i moves by 5.
  for (std::size_t i = 0; i < tokens.size(); ++token_count) {
    i += 2 + (uint8_t(tokens[i + 1]) == 0xFF ? uint8_t(tokens[i]) + 1 : 0);
  }
  // More than two batches means at least three calls, so the loop below sees kMore at least twice.
  ASSERT_GT(token_count, 2 * game::kTokensPerBudgetCheck);

  constexpr uint32_t kBudget = 5000;
  {
    // The clock moves past the budget between two batches: one batch a call.
    vk8test::TestClock clock;
    clock.AdvanceOnEveryRead(kBudget + 1);
    Place(tokens, kFarGap);
    // Rounded up: with batches of 1000, 2500 tokens take 3 calls, two that return kMore and one
    // that finishes.
    const uint32_t calls = (token_count + game::kTokensPerBudgetCheck - 1) / game::kTokensPerBudgetCheck;
    uint32_t previous = kOutput;
    for (uint32_t call = 1; call < calls; ++call) {
      ASSERT_EQ(game::DecompressWithBudget(kState, kBudget), DecodeStatus::kMore) << call;
      const uint32_t cursor = rex::GuestRef<game::DecompressionState>(kState)->destinationCursor;
      EXPECT_GT(cursor, previous);
      previous = cursor;
    }
    EXPECT_EQ(game::DecompressWithBudget(kState, kBudget), DecodeStatus::kFinished);
    EXPECT_TRUE(Output() == data);
  }
  {
    // While the time spent stays within the budget, batches follow in one call.
    vk8test::TestClock clock;
    // The step is the budget divided by the number of batches. With 2500 tokens in batches of 1000
    // it is 5000 / 3 = 1666, and three steps make 4998, still within the budget.
    clock.AdvanceOnEveryRead(kBudget / (token_count / game::kTokensPerBudgetCheck + 1));
    Place(tokens, kFarGap);
    EXPECT_EQ(game::DecompressWithBudget(kState, kBudget), DecodeStatus::kFinished);
    EXPECT_TRUE(Output() == data);
  }
}

}  // namespace
