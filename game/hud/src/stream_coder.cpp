/*
 * Packs byte streams with a fixed prefix code in which runs of zeros have symbols of their own,
 * and unpacks them again. WriteStreamCodeImageData must fill the length records and code table
 * before ConstructStreamCoder derives the decode order from them. Writing holds zeros back in
 * pendingZeros until a non-zero byte, a run of 256 or a flush turns them into one symbol; reading
 * pays a run out of the same field and refills a 16-bit window from the stream store. Without a
 * flush at the end, the last zeros of a stream stay unwritten.
 */
#include <algorithm>
#include <array>
#include <atomic>

#include <spdlog/spdlog.h>

#include "game/support/once_flag.h"
#include "console/heap.h"
#include "game/hud/coded_streams.h"
#include "game/support/log.h"
#include "stream_store_internal.h"

namespace game {

namespace {

auto CoderStream(uint32_t record) { return GuestRef<CodedStream>(record); }
auto LengthRecord(uint32_t i) { return GuestRef<StreamLengthRecord>(kStreamCodeLengths + 8 * i); }
// Symbols 0 to 255 stand for runs of symbol + 1 zeros, 256 + b for byte b. The index is not
// checked here, so callers keep it below kStreamSymbolCount.
auto CodeEntry(uint32_t symbol) { return GuestRef<StreamCode>(kStreamCodeTable + 8 * symbol); }

// A length record whose codes or symbol positions would leave the 512-entry
// tables is not used; said once.
bool UsableLengthRecord(uint32_t i) {
  auto l = LengthRecord(i);
  const uint32_t length = l->length;
  // The length is a shift count here and in DecodeWindow, so it is tested first. Codes must fit
  // their own bits: at length 5, first code 8 plus 17 codes gives 25, within 32.
  if (length >= 1 && length <= 16 && uint32_t(l->firstPosition) + l->count <= kStreamSymbolCount &&
      uint32_t(l->firstCode) + l->count <= (1u << length)) {
    return true;
  }
  // DecodeWindow asks again for every symbol it decodes, so a warning per call would flood the
  // log.
  static OnceFlag said;
  if (said.First()) {
    if (auto* log = CoreLogger()) {
      log->warn("[streams] code length record {} (length {}, {} codes from position {}) leaves the code tables; not used",
                i, length, uint32_t(l->count), uint32_t(l->firstPosition));
    }
  }
  return false;
}

// Codes symbol `symbol` of the code table on stream n.
void EmitSymbol(uint32_t store, uint32_t n, uint32_t symbol) {
  auto entry = CodeEntry(symbol & (kStreamSymbolCount - 1));
  const uint32_t length = entry->length;
  if (length == 0 || length > 16) return;
  StreamCode code{};
  // Left-aligned in 16 bits: code 8 of length 5 becomes 0x4000.
  code.bits = uint16_t(uint32_t(entry->bits) << (16 - length));
  code.length = length;
  WriteCodeBits(store, n, code);
}

// Decodes the symbol at the head of the 16-bit window; the code length.
uint32_t DecodeWindow(uint32_t window, StreamSymbol& out) {
  // Records go from short codes to long, and a zero length ends them. Shorter codes must be tried
  // first, since a longer code shows itself by leading bits past the last shorter code.
  for (uint32_t i = 0; i < kStreamCodeLengthRecords && LengthRecord(i)->length != 0; ++i) {
    if (!UsableLengthRecord(i)) continue;
    auto l = LengthRecord(i);
    const uint32_t length = l->length;
    const uint32_t v = window >> (16 - length);
    if (v >= uint32_t(l->firstCode) + l->count) continue;
    // For window 0x4000 the top 2 bits give 1, past the single 2-bit code 0; the top 5 bits give
    // 8, the first 5-bit code, so position 1 - 8 + 8 = 1 holds symbol 0, a run of one zero.
    const int64_t at = int64_t(l->firstPosition) - int64_t(l->firstCode) + int64_t(v);
    if (at < 0 || at >= int64_t(kStreamSymbolCount)) continue;
    const uint32_t symbol = Load<uint16_t>(kStreamSymbolOrder + 2 * uint32_t(at));
    out.unused = 0;
    if (symbol < 256) {
      out.literal = 0;
      // The literal is the run's first zero and runCount the zeros still to come, so symbol 255
      // yields 256 in all.
      out.runCount = symbol;
    } else {
      out.literal = uint16_t(symbol & 0xFF);
      out.runCount = 0;
    }
    return length;
  }
  // No code matches: two zeros, one now and one pending.
  out.literal = 0;
  out.unused = 0;
  out.runCount = 1;
  return 16;
}

// The symbol of each code of the canonical code: its length by role.
uint32_t RoleLength(uint32_t symbol) {
  // The lengths fill the code space exactly: 1 symbol of 2 bits, 17 of 5, 48 of 9, 66 of 11 and
  // 380 of 12 take 1024 + 2176 + 384 + 132 + 380 = 4096 twelve-bit codes. Shortening one without
  // lengthening others would overflow it.
  if (symbol == 255) return 2;                       // a run of 256 zeros
  if (symbol < 15) return 5;                         // runs of 1 to 15
  if (symbol == 256 + 1 || symbol == 256 + 255) return 5;  // bytes 1 and 255 (+1, -1)
  if (symbol < 47) return 9;                         // runs of 16 to 47
  // Wraps for symbols below 256; the symbol > 256 test keeps those out.
  const uint32_t byte = symbol - 256;
  if (symbol > 256 && (byte <= 9 || byte >= 247)) return 9;  // small steps either way
  if (symbol < 113) return 11;                       // runs of 48 to 113
  return 12;                                         // everything else
}

}  // namespace

uint32_t ConstructStreamCoder(uint32_t coder) {
  GuestRef<StreamCoder>(coder)->classTable = kStreamCoderClassTable;
  BuildDecodeOrder();
  return coder;
}

void DestroyStreamCoder(uint32_t coder) { GuestRef<StreamCoder>(coder)->classTable = kStreamCoderClassTable; }

uint32_t DeleteStreamCoder(uint32_t coder, uint32_t flags) {
  DestroyStreamCoder(coder);
  if (flags & 1) console::OperatorDelete(coder);
  return coder;
}

void BuildDecodeOrder() {
  for (uint32_t i = 0; i < kStreamCodeLengthRecords && LengthRecord(i)->length != 0; ++i) {
    if (LengthRecord(i)->count == 0 || !UsableLengthRecord(i)) continue;
    auto l = LengthRecord(i);
    const uint32_t length = l->length, first = l->firstCode, position = l->firstPosition;
    for (uint32_t j = 0; j < l->count; ++j) {
      // Stays if no symbol has this code; DecodeWindow then reads the entry as a single zero.
      uint32_t found = kStreamSymbolCount;
      for (uint32_t k = 0; k < kStreamSymbolCount; ++k) {
        if (CodeEntry(k)->length == length && CodeEntry(k)->bits == first + j) {
          found = k;
          break;
        }
      }
      Store<uint16_t>(kStreamSymbolOrder + 2 * (position + j), uint16_t(found));
    }
  }
}

// Here run is already the zero count less one, and the bits come out right-aligned, unlike those
// EmitSymbol writes.
void LookupByteCode(uint32_t out, uint32_t, uint32_t byte, uint32_t run) {
  const uint32_t symbol = (byte & 0xFF) != 0 ? (byte & 0xFF) + 256 : (run & 0xFF);
  *GuestRef<StreamCode>(out) = *CodeEntry(symbol);
}

uint32_t DecodeSymbol(uint32_t, uint32_t record) {
  // The record's literal brings the 16-bit window in, and the whole record is then overwritten
  // with the result.
  auto r = GuestRef<StreamSymbol>(record);
  StreamSymbol decoded{};
  const uint32_t length = DecodeWindow(r->literal, decoded);
  *r = decoded;
  return length;
}

// Bytes 0, 0, 0, 7 emit symbol 2 and then symbol 263. A zero writes no bits until the run reaches
// 256, so pendingZeros stays within 0 to 255.
uint32_t EncodeStreamByte(uint32_t store, uint32_t n, uint32_t byte) {
  if (n >= kStreamCount) return 1;
  auto r = CoderStream(StreamRecord(store, n));
  const uint32_t pending = r->pendingZeros;
  if ((byte & 0xFF) == 0) {
    if (pending + 1 >= 256) {
      EmitSymbol(store, n, 255);
      r->pendingZeros = 0;
    } else {
      r->pendingZeros = pending + 1;
    }
    return 1;
  }
  if (pending != 0) {
    EmitSymbol(store, n, pending - 1);
    r->pendingZeros = 0;
  }
  EmitSymbol(store, n, 256 + (byte & 0xFF));
  return 1;
}

uint32_t FlushZeroRun(uint32_t store, uint32_t n) {
  if (n >= kStreamCount) return 1;
  auto r = CoderStream(StreamRecord(store, n));
  if (const uint32_t pending = r->pendingZeros; pending != 0) {
    EmitSymbol(store, n, pending - 1);
    r->pendingZeros = 0;
  }
  return 1;
}

uint32_t DecodeStreamByte(uint32_t store, uint32_t stream) {
  auto r = CoderStream(stream);
  if (const uint32_t pending = r->pendingZeros; pending != 0) {
    r->pendingZeros = pending - 1;
    return 0;
  }
  StreamSymbol decoded{};
  const uint32_t window = r->window;
  const uint32_t length = DecodeWindow(window, decoded);
  r->pendingZeros = decoded.runCount;
  const uint32_t bits = TakeStreamBits(store, stream, length);
  // The decoded bits leave at the top and as many new ones enter at the bottom, so the window
  // again holds the next 16 bits; a length of 16 replaces it whole.
  r->window = uint16_t(((window << length) & 0xFFFF) | bits);
  return decoded.literal;
}

int32_t WriteStreamByte(uint32_t store, uint32_t n, uint32_t byte) {
  if (n >= kStreamCount || GuestRef<CodedStreamStore>(store)->overflow != 0) return -1;
  EncodeStreamByte(store, n, byte);
  auto r = CoderStream(StreamRecord(store, n));
  r->unflushed = 1;
  r->writtenCount = r->writtenCount + 1;
  return 0;
}

int32_t FlushStreamRun(uint32_t store, uint32_t n) {
  if (n >= kStreamCount) return 0;
  FlushZeroRun(store, n);
  CoderStream(StreamRecord(store, n))->unflushed = 0;
  return 0;
}

uint32_t ReadStreamByte(uint32_t store, uint32_t n) {
  if (n >= kStreamCount) return 0;
  const uint32_t record = StreamRecord(store, n);
  // A closed stream holds no blocks (its block words are cleared or stale,
  // naming blocks of other streams): it reads as zeros.
  if (CoderStream(record)->mode == 0) return 0;
  const uint32_t byte = DecodeStreamByte(store, record);
  CoderStream(record)->readCount = CoderStream(record)->readCount + 1;
  return byte;
}

void WriteStreamCodeImageData() {
  // Canonical codes: symbols by length, then by number; each length's codes
  // follow the last code of the shorter length.
  std::array<uint16_t, kStreamSymbolCount> order{};
  for (uint32_t s = 0; s < kStreamSymbolCount; ++s) order[s] = uint16_t(s);
  std::stable_sort(order.begin(), order.end(),
                   [](uint16_t a, uint16_t b) { return RoleLength(a) < RoleLength(b); });
  uint32_t code = 0, previous = RoleLength(order[0]), records = 0;
  for (uint32_t i = 0; i < kStreamSymbolCount; ++i) {
    const uint32_t symbol = order[i], length = RoleLength(symbol);
    // After the 2-bit code 0 the 5-bit codes start at (0 + 1) << 3 = 8; after their last, 24, the
    // 9-bit codes start at 25 << 4 = 400.
    if (i != 0) code = (code + 1) << (length - previous);
    if (i == 0 || length != previous) {
      auto l = LengthRecord(records++);
      l->length = uint16_t(length);
      l->count = 0;
      l->firstPosition = uint16_t(i);
      l->firstCode = uint16_t(code);
    }
    auto l = LengthRecord(records - 1);
    l->count = uint16_t(l->count + 1);
    auto e = CodeEntry(symbol);
    e->bits = uint16_t(code);
    e->unused = 0;
    e->length = length;
    previous = length;
  }
  // The zero length is what stops the scans in DecodeWindow and BuildDecodeOrder.
  for (uint32_t i = records; i < kStreamCodeLengthRecords; ++i) *LengthRecord(i) = StreamLengthRecord{};
}

void WriteStreamCoderClassTable() { Store<uint32_t>(kStreamCoderClassTable, kDeleteStreamCoderAddress); }

void RegisterStreamCoderRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kDeleteStreamCoderAddress, &rex::GuestAdapter<&DeleteStreamCoder>);
}

}  // namespace game
