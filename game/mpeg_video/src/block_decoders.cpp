#include "game/mpeg_video/block_decoders.h"

#include <cmath>
#include <limits>

#include "code_lists.h"
#include "game/mpeg_video/decode_tables.h"
#include "guest_vectors.h"

namespace game {

// ---- Bit reader ----

uint32_t VideoBitReader::LoadPartialWord(uint32_t at) const {
  uint32_t word = 0;
  if (at < end_) {
    for (uint32_t i = 0; i < end_ - at; ++i) word |= uint32_t(Load<uint8_t>(at + i)) << (24 - 8 * i);
  }
  return word;
}

// ---- Coefficient dispatch ----

namespace {

DispatchAction MakeAction(uint32_t v) {
  DispatchAction a{};
  if (v < 8) {
    a.kind = DispatchKind::kLongCode;
    return a;
  }
  if (v < 16) {
    a.kind = DispatchKind::kEscape;
    return a;
  }
  if (v >= 256 && v < 384) {
    a.kind = DispatchKind::kEndOfBlock;
    a.bits = 2;
    a.endOfBlock = true;
    return a;
  }
  a.kind = DispatchKind::kSymbols;
  int left = 9;
  while (left >= 2) {
    const uint32_t rest = v & ((1u << left) - 1);
    if ((rest >> (left - 2)) == 0b10) {
      a.bits = uint8_t(a.bits + 2);
      a.endOfBlock = true;
      break;
    }
    const mpeg_codes::Code* code = nullptr;
    for (const mpeg_codes::Code& c : mpeg_codes::kShortCoefficientCodes) {
      if (c.length + 1 <= left && (rest >> (left - c.length)) == c.bits) {
        code = &c;
        break;
      }
    }
    if (code == nullptr || a.count == 3) break;
    const int after = left - code->length - 1;
    a.run[a.count] = uint8_t(code->value & 0xFF);
    a.level[a.count] = uint8_t(code->value >> 8);
    a.negative[a.count] = ((rest >> after) & 1) != 0;
    ++a.count;
    a.bits = uint8_t(a.bits + code->length + 1);
    left = after;
  }
  return a;
}

struct DispatchTable {
  DispatchAction entries[512];
  DispatchTable() {
    for (uint32_t v = 0; v < 512; ++v) {
      DispatchAction& a = entries[v] = MakeAction(v);
      for (int i = 0; i < a.count; ++i) {
        for (int non_intra = 0; non_intra < 2; ++non_intra) {
          a.packed[non_intra][i] = PackedLevel(a.level[i], a.negative[i], non_intra != 0);
        }
      }
    }
  }
};

// The coefficient stores of one block: each at the slot the scan table
// gives for its position, the slot written last kept.
class CoefficientStores {
 public:
  CoefficientStores(uint32_t scan, uint32_t block, int32_t last) : scan_(scan), block_(block, 256), last_(last) {}
  // Stores one coefficient: false when its run carries the scan position
  // past 63 (a corrupt block; it ends there).
  [[gnu::always_inline]] bool Store(int& position, int run, uint32_t word) {
    position += run + 1;
    if (position > 63) return false;
    const uint32_t slot = uint32_t(Load<int8_t>(scan_ + uint32_t(position)) & 63);
    block_.Put<uint32_t>(4 * slot, word);
    last_ = int32_t(slot);
    return true;
  }
  int32_t last() const { return last_; }

 private:
  uint32_t scan_;
  guest_vectors::GuestSpan block_;
  int32_t last_;
};

// Escape (000001, 6-bit run, 8- or 16-bit level): run, level, length.
void DecodeEscape(uint32_t window, int& run, int& level, int& length) {
  run = int((window >> 20) & 63);
  const int8_t b = int8_t((window >> 12) & 0xFF);
  if ((b & 0x7F) != 0) {
    level = b;
    length = 20;
  } else {
    const int c = int((window >> 4) & 0xFF);
    level = b == 0 ? c : c - 256;
    length = 28;
  }
}

// A code of six or more leading zeros through the long-code tables.
void DecodeLongCode(uint32_t instance, uint32_t window, int& run, int& level, bool& negative, int& length) {
  GuestRef<DecoderInstance> d(instance);
  const uint32_t v = window >> 23;
  uint32_t entry_address;
  if (v >= 4) {
    const uint32_t field = (window >> 21) & 0x3FF;
    entry_address = d->longTables[0] + (field & ~1u);
    negative = (field & 1) != 0;
    length = 11;
  } else if (v >= 2) {
    const uint32_t field = (window >> 19) & 0xFFF;
    entry_address = d->longTables[1] + (field & ~1u);
    negative = (field & 1) != 0;
    length = 13;
  } else if (v == 1) {
    const uint32_t field = (window >> 18) & 0x1FFF;
    entry_address = d->longTables[2] + (field & ~1u);
    negative = (field & 1) != 0;
    length = 14;
  } else if ((window >> 22) & 1) {
    entry_address = d->longTables[3] + 2 * ((window >> 18) & 15);
    negative = ((window >> 17) & 1) != 0;
    length = 15;
  } else if ((window >> 21) & 1) {
    entry_address = d->longTables[4] + 2 * ((window >> 17) & 15);
    negative = ((window >> 16) & 1) != 0;
    length = 16;
  } else {
    // Twelve or more zeros read as if the twelfth bit were 1.
    entry_address = d->longTables[5] + 2 * ((window >> 16) & 15);
    negative = ((window >> 15) & 1) != 0;
    length = 17;
  }
  const uint16_t entry = Load<uint16_t>(entry_address);
  run = entry & 0xFF;
  level = int8_t(entry >> 8);
}

inline void WriteScratch(GuestRef<BlockDecodeParams>& p, int run, int magnitude, bool negative, int length) {
  p->escapeRun = run;
  p->escapeMagnitude = magnitude;
  p->escapeSign = negative ? 1 : 0;
  p->escapeLength = length;
}

}  // namespace

const DispatchAction* CoefficientDispatchTable() {
  static const DispatchTable table;
  return table.entries;
}

void CoefficientDispatch(uint32_t instance, uint32_t params, VideoBitReader& reader, int position, bool non_intra) {
  const DispatchAction* actions = CoefficientDispatchTable();
  GuestRef<BlockDecodeParams> p(params);
  CoefficientStores stores(GuestRef<DecoderInstance>(instance)->scanTable, p->coefficients, p->lastPosition);
  const int form = non_intra ? 1 : 0;
  for (;;) {
    const uint32_t window = reader.Peek32();
    const DispatchAction& a = actions[window >> 23];
    if (a.kind == DispatchKind::kSymbols) [[likely]] {
      bool inside = true;
      for (int i = 0; i < a.count && inside; ++i) inside = stores.Store(position, a.run[i], a.packed[form][i]);
      reader.Consume(a.bits);
      if (a.endOfBlock || !inside) break;
      continue;
    }
    if (a.kind == DispatchKind::kEndOfBlock) {
      reader.Consume(2);
      break;
    }
    int run = 0, level = 0, length = 0;
    bool negative = false;
    if (a.kind == DispatchKind::kEscape) {
      DecodeEscape(window, run, level, length);
      negative = level < 0;
      level = negative ? -level : level;
    } else {
      DecodeLongCode(instance, window, run, level, negative, length);
    }
    WriteScratch(p, run, level, negative, length);
    reader.Consume(length);
    if (!stores.Store(position, run, PackedLevel(level, negative, non_intra))) break;
  }
  p->lastPosition = stores.last();
}

// ---- Dequantisation ----

int32_t TruncateSaturating(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

void DequantiseBlock(uint32_t block, uint32_t weights, int32_t quantiser_scale, int first) {
  using namespace guest_vectors;
  // Four slots per step, slot 0 kept when the pass starts after it. Four
  // zero words stay zero words (every weight and scale gives +0.0 for a
  // magnitude of 0), so only the groups holding a word are worked.
  const GuestSpan slots(block, 256), weight(weights, 256);
  const uint32_t kept = Load<uint32_t>(block);
  const __m128i zero = _mm_setzero_si128();
  // Bit k: slot k holds a word (four slots a 16-byte group).
  uint64_t words = 0;
  VK8_UNROLL
  for (uint32_t quarter = 0; quarter < 4; ++quarter) {
    __m128i zeros[4];
    VK8_UNROLL
    for (uint32_t g = 0; g < 4; ++g) zeros[g] = _mm_cmpeq_epi32(slots.Load<16>(64 * quarter + 16 * g), zero);
    const __m128i bytes =
        _mm_packs_epi16(_mm_packs_epi32(zeros[0], zeros[1]), _mm_packs_epi32(zeros[2], zeros[3]));
    words |= uint64_t(~_mm_movemask_epi8(bytes) & 0xFFFF) << (16 * quarter);
  }
  const __m128 q = _mm_set1_ps(float(quantiser_scale));
  const __m128i one = _mm_set1_epi32(1);
  while (words != 0) {
    const uint32_t group = uint32_t(__builtin_ctzll(words)) / 4;
    words &= ~(uint64_t(15) << (4 * group));
    const uint32_t at = 16 * group;
    const __m128i w = Swap32(slots.Load<16>(at));
    const __m128i s = _mm_cmpeq_epi32(_mm_srli_epi32(w, 16), _mm_set1_epi32(0xFFFF));
    const __m128 m = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(w, 16), 16));
    const __m128 x = _mm_mul_ps(_mm_mul_ps(m, _mm_castsi128_ps(Swap32(weight.Load<16>(at)))), q);
    const __m128i t = TruncateSaturating(x);
    // Oddified toward zero: (t - 1) | 1 for t > 0, else 0 (saturation
    // keeps t = 0x7FFFFFFF there); then the sign.
    const __m128i positive = _mm_cmpgt_epi32(t, zero);
    const __m128i odd = _mm_and_si128(positive, _mm_or_si128(_mm_sub_epi32(t, one), one));
    const __m128i v = _mm_sub_epi32(_mm_xor_si128(odd, s), s);
    slots.Store<16>(at, Swap32(_mm_castps_si128(_mm_cvtepi32_ps(v))));
  }
  if (first > 0) Store<uint32_t>(block, kept);
}

// ---- Block decoders ----

namespace {

// The DC step of the intra decoders: differential from `bits` (size bits).
int32_t DcDifferential(uint32_t bits, int size) {
  if (size == 0) return 0;
  return (bits >> (size - 1)) == 0 ? int32_t(bits) - ((1 << size) - 1) : int32_t(bits);
}

int32_t FinishIntraBlock(uint32_t instance, uint32_t params, VideoBitReader& reader) {
  GuestRef<BlockDecodeParams> p(params);
  GuestRef<DecoderInstance> d(instance);
  p->firstPosition = 0;
  p->lastPosition = 0;
  // A D-picture block carries its DC only.
  if (d->streamInfo.pictureCodingType != kDPictureType) CoefficientDispatch(instance, params, reader, 0, false);
  if (p->lastPosition != p->firstPosition) p->lastPosition = -p->lastPosition;
  reader.Save(instance);
  DequantiseBlock(p->coefficients, p->weights, p->quantiserScale, 1);
  return p->lastPosition;
}

}  // namespace

int32_t DecodeBlocksA(uint32_t instance, uint32_t params) {
  VideoBitReader reader(instance);
  GuestRef<BlockDecodeParams> p(params);
  const uint32_t w16 = reader.Peek16();
  const uint8_t e = Load<uint8_t>(p->dcSizeTable + (w16 >> 9));
  const int size = e >> 4, length = e & 15;
  int32_t d = 0;
  if (size != 0) {
    const uint32_t mask = uint32_t(Load<int16_t>(GuestRef<DecoderInstance>(instance)->dcMaskTable + 2 * uint32_t(length)));
    const int shift = 16 - length - size;
    const uint32_t bits = shift >= 0 ? (w16 & mask & 0xFFFF) >> shift : 0;
    d = DcDifferential(bits, size);
  }
  reader.Consume(length + size);
  const uint32_t predictor = p->dcPredictor;
  const int32_t dc = int32_t(uint32_t(Load<int32_t>(predictor)) + uint32_t(d * 8));
  Store<int32_t>(predictor, dc);
  Store<float>(p->coefficients, float(dc));
  return FinishIntraBlock(instance, params, reader);
}

int32_t DecodeBlocksB(uint32_t instance, uint32_t params) {
  VideoBitReader reader(instance);
  GuestRef<BlockDecodeParams> p(params);
  const uint32_t window = reader.Peek32();
  const uint8_t e = Load<uint8_t>(p->dcSizeTable + (window >> 22));
  const int size = e >> 4, length = e & 15;
  int32_t d = 0;
  if (size != 0 && length + size <= 32) {
    d = DcDifferential(uint32_t(window << length) >> (32 - size), size);
  }
  reader.Consume(length + size);
  const uint32_t predictor = p->dcPredictor;
  const int32_t dc = int32_t(uint32_t(Load<int32_t>(predictor)) + uint32_t(d));
  Store<int32_t>(predictor, dc);
  Store<float>(p->coefficients, float(dc));
  return FinishIntraBlock(instance, params, reader);
}

int32_t DecodeBlocksC(uint32_t instance, uint32_t params) {
  GuestRef<BlockDecodeParams> p(params);
  GuestRef<DecoderInstance> d(instance);
  const uint32_t block = p->coefficients;
  guest_vectors::ZeroBytes(block, 256);
  VideoBitReader reader(instance);
  const uint32_t window = reader.Peek32();
  int run = 0, level = 0, length = 0;
  bool negative = false;
  if (window >> 31) {
    level = 1;
    negative = ((window >> 30) & 1) != 0;
    length = 2;
  } else if (window >= 0x04000000) {
    const uint32_t e = Load<uint32_t>(d->coefficientTable + 4 * ((window >> 24) & 0x7F));
    if ((e & 0xFF) == 64) {
      DecodeEscape(window, run, level, length);
      negative = level < 0;
      level = negative ? -level : level;
    } else {
      run = int(e & 0xFF);
      level = int((e >> 8) & 0xFF);
      length = int((e >> 16) & 0xFF);
      // A table entry of length 0 cannot occur for these windows; keep the
      // reader moving regardless.
      if (length == 0) length = 1;
      negative = ((window >> (32 - length)) & 1) != 0;
    }
  } else {
    DecodeLongCode(instance, window, run, level, negative, length);
  }
  WriteScratch(p, run, level, negative, length);
  reader.Consume(length);
  const uint32_t scan = d->scanTable;
  const uint32_t slot = uint32_t(Load<int8_t>(scan + uint32_t(run & 63)) & 63);
  p->firstPosition = int32_t(slot);
  p->lastPosition = int32_t(slot);
  Store<uint32_t>(block + 4 * slot, PackedLevel(level, negative, true));
  if (d->streamInfo.pictureCodingType != kDPictureType) CoefficientDispatch(instance, params, reader, run, true);
  if (p->lastPosition != p->firstPosition) p->lastPosition = -p->lastPosition;
  reader.Save(instance);
  DequantiseBlock(block, p->weights, p->quantiserScale, 0);
  return p->lastPosition;
}

void FillDcBlock(uint32_t coefficients, uint32_t destination) {
  const int16_t h = int16_t(uint32_t(TruncateSaturating(Load<float>(coefficients))) & 0xFFFF);
  const int32_t v = h >= 0 ? (h + 4) >> 3 : -((4 - h) >> 3);
  const __m128i row = guest_vectors::Swap16(_mm_set1_epi16(int16_t(v)));
  const guest_vectors::GuestSpan out(destination, 128);
  VK8_UNROLL
  for (uint32_t i = 0; i < 128; i += 16) out.Store<16>(i, row);
}

// ---- Inverse DCT ----

namespace {

// One pass for four outputs at once: in[0] * t[0] + in[1] * t[1] + in[2] *
// t[2] + in[3] * t[3], the products summed in that order in every lane.
[[gnu::always_inline]] inline __m128 Sum4(__m128 i0, __m128 i1, __m128 i2, __m128 i3, const __m128 t[4]) {
  __m128 s = _mm_mul_ps(i0, t[0]);
  s = _mm_add_ps(s, _mm_mul_ps(i1, t[1]));
  s = _mm_add_ps(s, _mm_mul_ps(i2, t[2]));
  return _mm_add_ps(s, _mm_mul_ps(i3, t[3]));
}

template <int lane> [[gnu::always_inline]] inline __m128 Splat(__m128 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(lane, lane, lane, lane));
}

// One half of the vertical pass for the four w: out[w] = the sum of in[j]
// * at[w][j] over the first n rows j, in the order of j (n = 0 gives zeros).
// The rows after them hold zeros, whose products would change at most the
// sign of a zero sum, which the rounding to integers does not see.
template <int n> [[gnu::always_inline]] inline void VerticalRows(const __m128 in[4], const __m128 at[4][4], __m128 out[4]) {
  VK8_UNROLL
  for (int w = 0; w < 4; ++w) {
    __m128 s = _mm_setzero_ps();
    if constexpr (n > 0) s = _mm_mul_ps(in[0], at[w][0]);
    if constexpr (n > 1) s = _mm_add_ps(s, _mm_mul_ps(in[1], at[w][1]));
    if constexpr (n > 2) s = _mm_add_ps(s, _mm_mul_ps(in[2], at[w][2]));
    if constexpr (n > 3) s = _mm_add_ps(s, _mm_mul_ps(in[3], at[w][3]));
    out[w] = s;
  }
}
[[gnu::always_inline]] inline void Vertical(int n, const __m128 in[4], const __m128 at[4][4], __m128 out[4]) {
  switch (n) {
    case 0: return VerticalRows<0>(in, at, out);
    case 1: return VerticalRows<1>(in, at, out);
    case 2: return VerticalRows<2>(in, at, out);
    case 3: return VerticalRows<3>(in, at, out);
    default: return VerticalRows<4>(in, at, out);
  }
}

// One output row from its even columns (x = 0, 2, 4, 6) and its odd ones
// (x = 7, 5, 3, 1), rounded, in raster order. `bounded`: every value lies
// well inside the 16-bit range; otherwise each is converted with
// saturation and its low 16 bits kept.
template <bool bounded> [[gnu::always_inline]] inline __m128i RasterRow(__m128 even_columns, __m128 odd_columns) {
  __m128i a, b;
  if constexpr (bounded) {
    a = _mm_cvtps_epi32(even_columns);
    b = _mm_cvtps_epi32(odd_columns);
  } else {
    // The low 16 bits sign extended, so that the saturating pack keeps them.
    a = _mm_srai_epi32(_mm_slli_epi32(guest_vectors::RoundSaturating(even_columns), 16), 16);
    b = _mm_srai_epi32(_mm_slli_epi32(guest_vectors::RoundSaturating(odd_columns), 16), 16);
  }
  b = _mm_shuffle_epi32(b, _MM_SHUFFLE(0, 1, 2, 3));
  return _mm_packs_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
}

template <bool bounded>
[[gnu::always_inline]] inline void StoreRows(const guest_vectors::GuestSpan& out, const __m128 es[4], const __m128 ed[4],
                                             const __m128 os[4], const __m128 od[4]) {
  using guest_vectors::Swap16;
  VK8_UNROLL
  for (uint32_t w = 0; w < 4; ++w) {
    out.Store<16>(32 * w, Swap16(RasterRow<bounded>(_mm_add_ps(es[w], os[w]), _mm_add_ps(ed[w], od[w]))));
    out.Store<16>(16 * (7 - 2 * w), Swap16(RasterRow<bounded>(_mm_sub_ps(es[w], os[w]), _mm_sub_ps(ed[w], od[w]))));
  }
}

}  // namespace

void IdctCodedBlocks(uint32_t record) {
  using namespace guest_vectors;
  GuestRef<ReconstructParams> r(record);
  uint32_t mask = r->blockMask;
  const uint32_t coefficients = r->coefficientBlocks;
  const GuestSpan destinations(r->transformDestinations, 24), even_table(r->evenTable, 64), odd_table(r->oddTable, 64);
  // The tables' rows (index w across the lanes) for the horizontal pass,
  // and each entry in all four lanes for the vertical pass.
  __m128 even[4], odd[4], even_at[4][4], odd_at[4][4];
  VK8_UNROLL
  for (uint32_t j = 0; j < 4; ++j) {
    even[j] = _mm_castsi128_ps(Swap32(even_table.Load<16>(16 * j)));
    odd[j] = _mm_castsi128_ps(Swap32(odd_table.Load<16>(16 * j)));
    even_at[0][j] = Splat<0>(even[j]), even_at[1][j] = Splat<1>(even[j]);
    even_at[2][j] = Splat<2>(even[j]), even_at[3][j] = Splat<3>(even[j]);
    odd_at[0][j] = Splat<0>(odd[j]), odd_at[1][j] = Splat<1>(odd[j]);
    odd_at[2][j] = Splat<2>(odd[j]), odd_at[3][j] = Splat<3>(odd[j]);
  }
  // With table entries of at most 0.5, each result is at most a quarter of
  // the sum of the magnitudes of its 64 coefficients: below 8,192 when
  // every coefficient lies below 512, so that the results need neither
  // saturation nor truncation to 16 bits.
  const __m128 half = _mm_set1_ps(0.5f), sign = _mm_set1_ps(-0.0f);
  __m128 table_ok = _mm_cmple_ps(_mm_andnot_ps(sign, even[0]), half);
  VK8_UNROLL
  for (uint32_t j = 0; j < 4; ++j) {
    table_ok = _mm_and_ps(table_ok, _mm_cmple_ps(_mm_andnot_ps(sign, even[j]), half));
    table_ok = _mm_and_ps(table_ok, _mm_cmple_ps(_mm_andnot_ps(sign, odd[j]), half));
  }
  const bool tables_bounded = _mm_movemask_ps(table_ok) == 15;
  const __m128i magnitude = _mm_set1_epi32(0x7FFFFFFF), small = _mm_set1_epi32(0x44000000 - 1);  // 512.0f
  const __m128i guest_magnitude = Swap32(magnitude);
  for (uint32_t k = 0; k < 6; ++k, mask <<= 1) {
    if ((mask & 0x80000000u) == 0) continue;
    const GuestSpan block(coefficients + 256 * k, 256), out(destinations.Get<uint32_t>(4 * k), 128);
    // The rows that hold a coefficient (bit v: row v); the rows after the
    // last of them transform to zeros.
    __m128i rows[16];
    unsigned nonzero = 0;
    VK8_UNROLL
    for (uint32_t v = 0; v < 8; ++v) {
      const uint32_t row = 4 * (16 * (v & 1) + 4 * (v / 2));
      rows[2 * v] = block.Load<16>(row);
      rows[2 * v + 1] = block.Load<16>(row + 128);
      const __m128i bits = _mm_and_si128(_mm_or_si128(rows[2 * v], rows[2 * v + 1]), guest_magnitude);
      nonzero |= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi32(bits, _mm_setzero_si128())) != 0xFFFF) << v;
    }
    const int used = nonzero == 0 ? 0 : 32 - __builtin_clz(nonzero);
    // Horizontal pass, row v: lanes w of E + O are h(v, 2w), of E - O
    // h(v, 7 - 2w); rows 0, 2, 4, 6 and rows 1, 3, 5, 7 apart, a pair of
    // them at a time. Only the rows before `used` are read below.
    __m128 sum[2][4], difference[2][4];
    __m128i large = _mm_setzero_si128();
    const int pairs = (used + 1) / 2;
    for (int i = 0; i < pairs; ++i) {
      VK8_UNROLL
      for (int parity = 0; parity < 2; ++parity) {
        const int v = 2 * i + parity;
        const __m128i we = Swap32(rows[2 * v]), wo = Swap32(rows[2 * v + 1]);
        large = _mm_or_si128(large, _mm_cmpgt_epi32(_mm_and_si128(_mm_or_si128(we, wo), magnitude), small));
        const __m128 fe = _mm_castsi128_ps(we), fo = _mm_castsi128_ps(wo);
        const __m128 e = Sum4(Splat<0>(fe), Splat<1>(fe), Splat<2>(fe), Splat<3>(fe), even);
        const __m128 o = Sum4(Splat<0>(fo), Splat<1>(fo), Splat<2>(fo), Splat<3>(fo), odd);
        sum[parity][i] = _mm_add_ps(e, o);
        difference[parity][i] = _mm_sub_ps(e, o);
      }
    }
    // Vertical pass over the columns in the same lane order (x = 0, 2, 4,
    // 6 from the sums, x = 7, 5, 3, 1 from the differences): output rows
    // 2w and 7 - 2w, from the even rows and the odd ones.
    const int even_rows = (used + 1) / 2, odd_rows = used / 2;
    __m128 es[4], ed[4], os[4], od[4];
    Vertical(even_rows, sum[0], even_at, es);
    Vertical(even_rows, difference[0], even_at, ed);
    Vertical(odd_rows, sum[1], odd_at, os);
    Vertical(odd_rows, difference[1], odd_at, od);
    if (tables_bounded && _mm_movemask_epi8(large) == 0) {
      StoreRows<true>(out, es, ed, os, od);
    } else {
      StoreRows<false>(out, es, ed, os, od);
    }
  }
}

}  // namespace game

namespace game {

int32_t DecodeMotionComponent(uint32_t instance, uint32_t record, uint32_t vector, uint32_t predictor) {
  VideoBitReader reader(instance);
  const uint32_t w = reader.Peek32() >> 21;
  const uint16_t entry = w >= 128 ? Load<uint16_t>(DecodeTable(kSlotMotionCodeShort) + 2 * (w >> 6))
                                  : Load<uint16_t>(DecodeTable(kSlotMotionCodeLong) + 2 * w);
  if ((entry & 0xFF) == 127) {
    reader.Save(instance);
    return -1;
  }
  reader.Consume(entry >> 8);
  const int32_t code = int8_t(entry & 0xFF);
  GuestRef<MotionRecord> m(record);
  int32_t value = Load<int32_t>(predictor);
  if (code != 0) {
    const int32_t r_size = m->rSize, f = m->f;
    int32_t d = code;
    if (r_size > 0) {
      const int32_t bits = r_size > 16 ? 16 : r_size;
      const int32_t residual = int32_t(reader.Peek32() >> (32 - bits));
      reader.Consume(bits);
      d = code * (1 << bits);
      d = d > 0 ? d - f + residual + 1 : d + f - residual - 1;
    }
    int32_t shift = m->wrapShift;
    shift = shift < 0 ? 0 : shift > 31 ? 31 : shift;
    value = int32_t(uint32_t(value + d) << shift) >> shift;
    Store<int32_t>(predictor, value);
  }
  Store<int32_t>(vector, m->fullPel != 0 ? value * 2 : value);
  reader.Save(instance);
  return 0;
}

}  // namespace game
