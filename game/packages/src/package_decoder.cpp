// The decoder of compressed packages. A stream is a run of tokens of two
// bytes b0, b1 (t = b1 * 256 + b0): b1 == 255 copies the next b0 + 1 bytes;
// otherwise the (b0 mod 32) + 3 bytes found (t >> 5) + 1 bytes back in the
// output are repeated one by one. The output is written in place, below the
// compressed bytes: it may use the bytes already consumed but never pass the
// source cursor, and a match never reaches before the start of the output.
// Within those bounds the copies may write a few bytes past their end (into
// consumed input) to move whole 16-byte blocks.
#include <cstring>

#include "console/timing.h"
#include "game/packages/package_loader.h"

namespace game {
namespace {

struct Cursors {
  uint8_t* out_start;
  uint8_t* out;
  const uint8_t* in;
  const uint8_t* in_end;
};

constexpr std::size_t kBlock = 16;

inline void CopyBlock(uint8_t* to, const uint8_t* from) {
  uint8_t block[kBlock];
  std::memcpy(block, from, kBlock);
  std::memcpy(to, block, kBlock);
}

// Decodes the token at `in` (at least one byte is left): kMore when it was
// decoded and both cursors moved past it, else why it cannot be.
[[gnu::always_inline]] inline DecodeStatus DecodeCompressedToken(uint8_t*& out, const uint8_t*& in,
                                                                 const uint8_t* in_end, const uint8_t* out_start) {
  const std::size_t left = std::size_t(in_end - in);
  if (left < 2) return DecodeStatus::kTruncated;
  const uint32_t b0 = in[0];
  const uint32_t b1 = in[1];
  if (b1 == 0xFF) {
    const std::size_t count = b0 + 1;
    if (left - 2 < count) return DecodeStatus::kTruncated;
    in += 2;
    if (count <= 2 * kBlock && std::size_t(in - out) >= 2 * kBlock && std::size_t(in_end - in) >= 2 * kBlock) {
      CopyBlock(out, in);
      CopyBlock(out + kBlock, in + kBlock);
    } else {
      std::memmove(out, in, count);
    }
    out += count;
    in += count;
    return DecodeStatus::kMore;
  }
  const std::size_t length = (b0 & 31) + 3;
  const std::size_t distance = (((b1 << 8) | b0) >> 5) + 1;
  if (std::size_t(out - out_start) < distance) return DecodeStatus::kBadDistance;
  if (std::size_t(in + 2 - out) < length) return DecodeStatus::kOverrun;
  in += 2;
  const uint8_t* from = out - distance;
  if (distance >= kBlock && std::size_t(in - out) >= 3 * kBlock) {
    CopyBlock(out, from);
    CopyBlock(out + kBlock, from + kBlock);
    CopyBlock(out + 2 * kBlock, from + 2 * kBlock);
  } else if (distance == 1) {
    std::memset(out, *from, length);
  } else {
    for (std::size_t i = 0; i < length; ++i) out[i] = from[i];
  }
  out += length;
  return DecodeStatus::kMore;
}

DecodeStatus DecodeTokens(Cursors& c, uint32_t tokens) {
  uint8_t* out = c.out;
  const uint8_t* in = c.in;
  const uint8_t* const in_end = c.in_end;
  const uint8_t* const out_start = c.out_start;
  DecodeStatus status = DecodeStatus::kMore;
  for (; tokens != 0 && in != in_end; --tokens) {
    status = DecodeCompressedToken(out, in, in_end, out_start);
    if (status != DecodeStatus::kMore) break;
  }
  if (status == DecodeStatus::kMore && in == in_end) status = DecodeStatus::kFinished;
  c.out = out;
  c.in = in;
  return status;
}

}  // namespace

const char* DecodeStatusText(DecodeStatus status) {
  switch (status) {
    case DecodeStatus::kMore: return "not finished";
    case DecodeStatus::kFinished: return "finished";
    case DecodeStatus::kTruncated: return "a token runs past the end of the compressed bytes";
    case DecodeStatus::kBadDistance: return "a match reaches back before the start of the output";
    case DecodeStatus::kOverrun: return "the output would overwrite compressed bytes not yet read";
  }
  return "unknown";
}

DecodeStatus DecompressWithBudget(uint32_t state_address, uint32_t budget) {
  DecompressionState& state = *GuestRef<DecompressionState>(state_address);
  const uint32_t out_start = state.destinationStart;
  const uint32_t source_end = state.sourceEnd;
  if (out_start > state.destinationCursor || state.destinationCursor > state.sourceCursor ||
      state.sourceCursor > source_end) {
    return DecodeStatus::kOverrun;
  }
  Cursors c{GuestToHost(out_start), GuestToHost(state.destinationCursor), GuestToHost(state.sourceCursor),
            GuestToHost(source_end)};
  DecodeStatus status;
  if (budget == kDecodeWithoutBudget) {
    do {
      status = DecodeTokens(c, 0xFFFFFFFF);
    } while (status == DecodeStatus::kMore);
  } else {
    const uint32_t start = uint32_t(console::QueryPerformanceCounter());
    uint32_t now = start;
    do {
      status = DecodeTokens(c, kTokensPerBudgetCheck);
      if (status != DecodeStatus::kMore) break;
      now = uint32_t(console::QueryPerformanceCounter());
    } while (now - start <= budget);
  }
  state.destinationCursor = out_start + uint32_t(c.out - c.out_start);
  state.sourceCursor = source_end - uint32_t(c.in_end - c.in);
  return status;
}

}  // namespace game
