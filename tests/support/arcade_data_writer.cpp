/*
 * Compresses byte images into three-byte tokens and puts a complete set of arcade data into guest
 * memory. EncodeArcadeImage first has ArcadeImageTokens find the shortest token list, then
 * ArcadeImageBytes packs it behind a big-endian head of output size and token count.
 * WriteArcadeImageData takes images that are already encoded, checks each size before its first
 * write, and needs the guest memory at those addresses to be mapped.
 */
#include "arcade_data_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "game/arcade_machine/arcade_machine.h"
#include "game/arcade_machine/arcade_sound.h"
#include "game/arcade_machine/arcade_video.h"
#include "rex/memory.h"

namespace vk8test {
namespace {

constexpr uint32_t kWindow = 511;
constexpr uint32_t kMaxLength = 127;

void PutU32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(v >> shift));
}

}  // namespace

std::string ArcadeImageBytes(int32_t output_size, std::span<const ArcadeToken> tokens) {
  std::string out;
  PutU32(out, uint32_t(output_size));
  PutU32(out, uint32_t(tokens.size()));
  for (const ArcadeToken& t : tokens) {
    out.push_back(char(t.offset & 0xFF));
    // The offset's ninth bit moves down to bit 7, above the seven length bits: offset 0x1FE with
    // length 5 packs as FE 85.
    out.push_back(char(((t.offset >> 1) & 0x80) | (t.length & 0x7F)));
    out.push_back(char(t.literal));
  }
  return out;
}

std::vector<ArcadeToken> ArcadeImageTokens(std::span<const uint8_t> bytes) {
  const std::size_t n = bytes.size();
  // The longest match at each position and where it starts.
  std::vector<uint32_t> longest(n, 0), source(n, 0);
  for (std::size_t p = 0; p < n; ++p) {
    const std::size_t limit = std::min<std::size_t>(kMaxLength, n - p);
    // Searches backwards from p - 1 to at most p - 511 and stops at the first match of full
    // length. Only a longer match replaces the one found, so the nearest source wins among equals.
    // A match may run past p into bytes that the same token writes, which relies on the decoder
    // copying byte by byte.
    for (std::size_t s = p; s-- > (p > kWindow ? p - kWindow : 0) && longest[p] < limit;) {
      std::size_t k = 0;
      while (k < limit && bytes[s + k] == bytes[p + k]) ++k;
      if (k > longest[p]) longest[p] = uint32_t(k), source[p] = uint32_t(s);
    }
  }
  // Fewest tokens from each position to the end; a token that copies up to
  // the end has its literal dropped.
  std::vector<uint32_t> cost(n + 1, 0), choice(n, 0);
  // Works from the end, so the cost of each later position is known. Every prefix of the longest
  // match is tried, because a shorter copy can lead to a better next token; a tie keeps the
  // shorter. Five equal bytes cost two tokens: one literal, then a copy of 3 with the fifth byte
  // as its literal.
  for (std::size_t p = n; p-- > 0;) {
    cost[p] = std::numeric_limits<uint32_t>::max();
    for (uint32_t length = 0; length <= longest[p]; ++length) {
      const std::size_t next = std::min(n, p + length + 1);
      if (cost[next] + 1 < cost[p]) cost[p] = cost[next] + 1, choice[p] = length;
    }
  }
  std::vector<ArcadeToken> tokens;
  for (std::size_t p = 0; p < n;) {
    const uint32_t length = choice[p];
    ArcadeToken t;
    t.length = length;
    // Counts from the far end of the window: a source one byte back gives 510, one 511 bytes back
    // gives 0.
    t.offset = length > 0 ? uint32_t(source[p] + kWindow - p) : 0;
    t.literal = p + length < n ? bytes[p + length] : 0;
    tokens.push_back(t);
    p += length + 1;
  }
  return tokens;
}

std::string EncodeArcadeImage(std::span<const uint8_t> bytes) {
  const std::vector<ArcadeToken> tokens = ArcadeImageTokens(bytes);
  return ArcadeImageBytes(int32_t(bytes.size()), tokens);
}

bool WriteArcadeImageData(const ArcadeImageData& data) {
  constexpr std::size_t kTextRoom = 8;
  for (const std::string* text : {&data.keptValueFormat, &data.pausedText, &data.runningText}) {
    // Leaves seven characters and the terminating zero.
    if (text->size() + 1 > kTextRoom) return false;
  }
  if (data.images.size() != 4 || data.waveforms.size() > game::kArcadeWaveformEntries) return false;
  for (uint32_t k = 0; k < 4; ++k) {
    // An image's room ends where the next image begins; the last has an end address of its own.
    const uint32_t end = k + 1 < 4 ? game::kArcadeImageSources[k + 1] : game::kArcadeImageSourcesEnd;
    if (data.images[k].size() > end - game::kArcadeImageSources[k]) return false;
  }
  const uint32_t texts[3] = {game::kArcadeKeptValueFormat, game::kArcadePausedText, game::kArcadeRunningText};
  const std::string* values[3] = {&data.keptValueFormat, &data.pausedText, &data.runningText};
  for (uint32_t t = 0; t < 3; ++t) {
    std::memset(rex::GuestToHost(texts[t]), 0, kTextRoom);
    std::memcpy(rex::GuestToHost(texts[t]), values[t]->data(), values[t]->size());
  }
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t end = k + 1 < 4 ? game::kArcadeImageSources[k + 1] : game::kArcadeImageSourcesEnd;
    // Clears the whole span first, so that nothing of a longer image written earlier remains
    // behind a shorter one.
    std::memset(rex::GuestToHost(game::kArcadeImageSources[k]), 0, end - game::kArcadeImageSources[k]);
    std::memcpy(rex::GuestToHost(game::kArcadeImageSources[k]), data.images[k].data(), data.images[k].size());
  }
  std::memset(rex::GuestToHost(game::kArcadeWaveformTable), 0, game::kArcadeWaveformEntries);
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes. A short table keeps zeros in its remaining entries.
  if (!data.waveforms.empty()) std::memcpy(rex::GuestToHost(game::kArcadeWaveformTable), data.waveforms.data(), data.waveforms.size());
  rex::Store<float>(game::kArcadeStreamParameter, data.parameter);
  return true;
}

}  // namespace vk8test
