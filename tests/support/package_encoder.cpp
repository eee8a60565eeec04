/*
 * Turns bytes into a stream of two-byte tokens, measures the extra room that unpacking such a
 * stream in place needs, and makes data to try it on. A token is either a back reference or, when
 * its second byte is 0xFF, the header of a literal run whose bytes follow. The encoder and the
 * margin walk must agree on this form.
 */
#include "package_encoder.h"

#include <algorithm>
#include <random>
#include <vector>

namespace vk8test {
namespace {

constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 34;
// Keeps a match's second byte below 0xFF, the literal mark: distance 2040 gives 2039 >> 3 = 254,
// while 2041 would give 255.
constexpr std::size_t kMaxDistance = 2040;
constexpr std::size_t kMaxLiteralRun = 256;

uint32_t Hash3(const unsigned char* p) { return ((p[0] << 16 | p[1] << 8 | p[2]) * 2654435761u) >> 16; }

}  // namespace

std::string EncodeTokens(std::string_view data) {
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  const std::size_t size = data.size();
  std::string out;
  std::vector<int64_t> head(1 << 16, -1);
  std::size_t literal_start = 0;
  auto flush_literals = [&](std::size_t end) {
    while (literal_start < end) {
      const std::size_t count = std::min(kMaxLiteralRun, end - literal_start);
      out += char(count - 1);
      out += char(0xFF);
      out.append(data.substr(literal_start, count));
      literal_start += count;
    }
  };
  std::size_t i = 0;
  while (i < size) {
    std::size_t length = 0, distance = 0;
    if (i + kMinMatch <= size) {
      const uint32_t h = Hash3(in + i);
      const int64_t candidate = head[h];
      // Only the latest position per hash is kept, and positions inside a match are not entered. A
      // hash collision does no harm, since the bytes are compared below.
      head[h] = int64_t(i);
      if (candidate >= 0 && i - std::size_t(candidate) <= kMaxDistance) {
        const std::size_t limit = std::min(kMaxMatch, size - i);
        while (length < limit && in[std::size_t(candidate) + length] == in[i + length]) ++length;
        distance = i - std::size_t(candidate);
      }
    }
    if (length < kMinMatch) {
      ++i;
      continue;
    }
    flush_literals(i);
    // The low 5 bits hold length - 3, the upper 11 distance - 1. For "abcabcabc" the match at 3
    // has distance 3 and length 6, giving 2 << 5 | 3 = 0x43, stored low byte first.
    const uint32_t token = uint32_t((distance - 1) << 5 | (length - kMinMatch));
    out += char(token & 0xFF);
    out += char(token >> 8);
    i += length;
    literal_start = i;
  }
  flush_literals(size);
  return out;
}

uint32_t InPlaceMargin(std::string_view tokens, std::size_t unpacked_size) {
  // The output end may not pass the input cursor after any token:
  // written - read <= unpacked extent - compressed size.
  int64_t written = 0, read = 0, worst = 0;
  std::size_t i = 0;
  while (i + 1 < tokens.size()) {
    const unsigned b0 = static_cast<unsigned char>(tokens[i]);
    const unsigned b1 = static_cast<unsigned char>(tokens[i + 1]);
    const std::size_t count = b1 == 0xFF ? b0 + 1 : (b0 & 31) + 3;
    read += 2 + (b1 == 0xFF ? int64_t(count) : 0);
    written += int64_t(count);
    i += 2 + (b1 == 0xFF ? count : 0);
    worst = std::max(worst, written - read);
  }
  // For 35 equal bytes and 10 distinct ones the stream takes 17 bytes: the lead peaks at 35 - 5 =
  // 30 after the match, the slack is 45 - 17 = 28, and the margin is 2.
  const int64_t slack = int64_t(unpacked_size) - int64_t(tokens.size());
  return uint32_t(std::max<int64_t>(0, worst - slack));
}

std::string MixedData(std::size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string data;
  data.reserve(size);
  while (data.size() < size) {
    const uint32_t pick = rng() % 8;
    if (pick < 4 || data.size() < 64) {
      const std::size_t count = 1 + rng() % 24;
      for (std::size_t k = 0; k < count; ++k) data += char(rng());
    } else if (pick < 7) {
      const std::size_t distance = 1 + rng() % std::min<std::size_t>(kMaxDistance, data.size());
      const std::size_t length = kMinMatch + rng() % 48;
      // Copies byte by byte from a source that moves along with the end, so a distance shorter
      // than the length repeats the pattern.
      for (std::size_t k = 0; k < length; ++k) data += data[data.size() - distance];
    } else {
      data.append(kMinMatch + rng() % 64, char(rng()));
    }
  }
  // The last piece may overshoot; cut it to the size asked for.
  data.resize(size);
  return data;
}

}  // namespace vk8test
