/*
 * Moves macroblock samples between guest memory areas: it fetches predictions at half-sample
 * positions, adds residuals to them, and copies whole macroblocks between frames. A fetch leaves
 * its result as packed 64-byte blocks, the same layout in which the put kernels read their
 * predictions. The put and copy kernels then write to planes with a pitch, and their ClearLines
 * forms first zero the 128-byte lines that the flag bits select. The public functions are fixed
 * instances of three templates, and guest code reaches them through the addresses registered at
 * the end.
 */
#include "game/mpeg_video/kernels.h"

#include "game/mpeg_video/decode_tables.h"
#include "guest_vectors.h"

namespace game {

namespace {

using namespace guest_vectors;

// Zeroes the 128-byte line holding each of the block's row starts (all
// before any sample is written).
void ClearLines(uint32_t destination, int32_t pitch, int rows) {
  // The whole line goes, not just the block's 8 or 16 bytes: a row at 0x1238 clears 0x1200 to
  // 0x127F. A caller may ask for this only while the line holds no samples that are still needed.
  for (int y = 0; y < rows; ++y) ZeroBytes((destination + uint32_t(y * pitch)) & ~127u, 128);
}

// Selects the prediction: none, one area, or the rounded average of two.
enum class Kind { kIntra, kPredicted, kAveraged };

// Writes six 8x8 blocks. For kIntra, `source` is the residual area itself; for the other kinds it
// is the address of a record that points to the residual and the predictions.
template <Kind kind, bool clear>
void PutMacroblock(uint32_t source, uint32_t descriptor, uint32_t pattern, uint32_t flags) {
  uint32_t residual_area = source, a_area = 0, b_area = 0;
  if constexpr (kind != Kind::kIntra) {
    GuestRef<MacroblockSources> s(source);
    residual_area = s->residual;
    a_area = s->predictionA;
    b_area = s->predictionB;
  }
  // Six blocks of 64 residuals at 2 bytes make 768 bytes, and six of 64 prediction bytes make 384.
  // An area the kind does not use gets length 0 and is not read.
  const GuestSpan residual(residual_area, 768), a(a_area, kind == Kind::kIntra ? 0 : 384),
      b(b_area, kind == Kind::kAveraged ? 384 : 0);
  GuestRef<OutputDescriptor> d(descriptor);
  // The top bit of `pattern` and of `flags` belongs to the current block, so block 2 is governed
  // by 0x20000000 of the values passed in.
  for (uint32_t k = 0; k < 6; ++k, pattern <<= 1, flags <<= 1) {
    const uint32_t destination = d->blocks[k].destination;
    const int32_t pitch = d->blocks[k].pitch;
    if constexpr (clear) {
      // Clearing happens as each block is reached, so a flag on a block that shares lines with an
      // earlier one would erase samples just written.
      if (flags & 0x80000000u) ClearLines(destination, pitch, 8);
    }
    // The length runs to the end of the eighth row. A negative pitch turns into a huge length
    // here, which sends the span to the guest accessors, where the wrapping offsets still reach
    // the right rows.
    const GuestSpan out_rows(destination, uint64_t(uint32_t(pitch)) * 7 + 8);
    // Intra blocks have no prediction to fall back on, so their pattern bits are ignored. In the
    // other kinds an uncoded block is the plain prediction.
    const bool coded = kind == Kind::kIntra || (pattern & 0x80000000u) != 0;
    // Two rows per step: 16 prediction bytes, two rows of residual.
    VK8_UNROLL
    for (uint32_t y = 0; y < 8; y += 2) {
      __m128i p = _mm_setzero_si128();
      if constexpr (kind == Kind::kPredicted) p = a.Load<16>(64 * k + 8 * y);
      if constexpr (kind == Kind::kAveraged) p = _mm_avg_epu8(a.Load<16>(64 * k + 8 * y), b.Load<16>(64 * k + 8 * y));
      __m128i out = p;
      if (coded) {
        const __m128i r0 = Swap16(residual.Load<16>(128 * k + 16 * y));
        const __m128i r1 = Swap16(residual.Load<16>(128 * k + 16 * y + 16));
        if constexpr (kind == Kind::kIntra) {
          // Packing clamps to 0..255: a residual of -5 gives 0 and 300 gives 255.
          out = _mm_packus_epi16(r0, r1);
        } else {
          // The prediction is widened to 16 bits so that the sum can leave the byte range before
          // it is clamped: 250 + 20 is 270 and is stored as 255, where a byte sum would wrap to
          // 14.
          const __m128i zero = _mm_setzero_si128();
          out = _mm_packus_epi16(_mm_adds_epi16(_mm_unpacklo_epi8(p, zero), r0),
                                 _mm_adds_epi16(_mm_unpackhi_epi8(p, zero), r1));
        }
      }
      out_rows.Store<8>(y * uint32_t(pitch), out);
      out_rows.Store<8>((y + 1) * uint32_t(pitch), _mm_srli_si128(out, 8));
    }
  }
}

// Copies one macroblock at the same offsets in both frames. The pitches come from the destination
// record and serve the source too, so both frames must have the same pitches.
template <bool clear> void Copy(uint32_t offsets, uint32_t source, uint32_t destination, uint32_t flags) {
  GuestRef<MacroblockOffsets> o(offsets);
  GuestRef<PlaneRecord> s(source), d(destination);
  const uint32_t c = o->chroma, l = o->luma;
  const int32_t cp = d->chromaPitch, lp = d->lumaPitch;
  // One bit covers both chroma blocks and 0x20000000 covers all 16 luma rows; these are the bits
  // that PutMacroblock tests for its blocks 0 and 2.
  if (clear && (flags & 0x80000000u)) {
    ClearLines(d->cb + c, cp, 8);
    ClearLines(d->cr + c, cp, 8);
  }
  // Each length ends with the last row's samples, not a full pitch, so a macroblock at the very
  // end of a memory stretch still takes the fast path.
  const uint64_t chroma_bytes = uint64_t(uint32_t(cp)) * 7 + 8, luma_bytes = uint64_t(uint32_t(lp)) * 15 + 16;
  const GuestSpan from_cb(s->cb + c, chroma_bytes), from_cr(s->cr + c, chroma_bytes), to_cb(d->cb + c, chroma_bytes),
      to_cr(d->cr + c, chroma_bytes);
  VK8_UNROLL
  for (uint32_t y = 0; y < 8; ++y) {
    to_cb.Store<8>(y * uint32_t(cp), from_cb.Load<8>(y * uint32_t(cp)));
    to_cr.Store<8>(y * uint32_t(cp), from_cr.Load<8>(y * uint32_t(cp)));
  }
  if (clear && (flags & 0x20000000u)) ClearLines(d->y + l, lp, 16);
  const GuestSpan from_y(s->y + l, luma_bytes), to_y(d->y + l, luma_bytes);
  VK8_UNROLL
  for (uint32_t y = 0; y < 16; ++y) to_y.Store<16>(y * uint32_t(lp), from_y.Load<16>(y * uint32_t(lp)));
}

// The diagonal average (a + b + c + d + 2) >> 2 on byte lanes, from the
// two horizontal averages h0 = avg(a, b), h1 = avg(c, d) and the odd-pair
// bits x0 = a ^ b, x1 = c ^ d: avg(h0, h1) less the bit by which rounding
// up twice overshoots.
inline __m128i DiagonalAverage(__m128i h0, __m128i x0, __m128i h1, __m128i x1) {
  // For samples 0, 1, 0, 0 the averages are h0 = 1 and h1 = 0, whose average is 1, but (1 + 2) >>
  // 2 is 0. Here h0 and h1 differ in the low bit and x0 is odd, so 1 is taken off.
  const __m128i correction =
      _mm_and_si128(_mm_and_si128(_mm_xor_si128(h0, h1), _mm_or_si128(x0, x1)), _mm_set1_epi8(1));
  // The subtraction cannot go below zero: a correction of 1 needs h0 and h1 to differ, and their
  // rounded-up average is then at least 1.
  return _mm_subs_epu8(_mm_avg_epu8(h0, h1), correction);
}

// p(y, x) of a fetch at half-sample flags (hx, hy). Each source row is read
// as the bytes it needs (8 or 16 from x = 0, and the same again from x = 1
// for a horizontal half sample), all before the first byte is written.
template <int size, bool hx, bool hy> void Fetch(uint32_t params) {
  GuestRef<PredFetchParams> p(params);
  const uint32_t destination = p->destination, pitch = p->pitch, source = p->source;
  // A vertical half sample averages each row with the next, so it needs one row more; a horizontal
  // one needs one byte more per row. The 16x16 diagonal case reads 17 rows of 17 bytes.
  constexpr int rows = hy ? size + 1 : size;
  const GuestSpan in(source, uint64_t(pitch) * (rows - 1) + size + (hx ? 1 : 0));
  __m128i row[rows];  // the averages of each row's horizontal pairs (or its samples)
  __m128i odd[hx && hy ? rows : 1];
  VK8_UNROLL
  for (int y = 0; y < rows; ++y) {
    const uint32_t at = uint32_t(y) * pitch;
    const __m128i s0 = in.Load<size>(at);
    if constexpr (hx) {
      const __m128i s1 = in.Load<size>(at + 1);
      row[y] = _mm_avg_epu8(s0, s1);
      // The low bit of s0 ^ s1 tells whether the average was rounded up, which row[y] alone no
      // longer shows.
      if constexpr (hy) odd[y] = _mm_xor_si128(s0, s1);
    } else {
      row[y] = s0;
    }
  }
  __m128i out[size];
  VK8_UNROLL
  for (int y = 0; y < size; ++y) {
    if constexpr (hx && hy) {
      out[y] = DiagonalAverage(row[y], odd[y], row[y + 1], odd[y + 1]);
    } else if constexpr (hy) {
      out[y] = _mm_avg_epu8(row[y], row[y + 1]);
    } else {
      out[y] = row[y];
    }
  }
  const GuestSpan area(destination, uint32_t(size * size));
  if constexpr (size == 8) {
    VK8_UNROLL
    for (uint32_t y = 0; y < 8; y += 2) area.Store<16>(8 * y, _mm_unpacklo_epi64(out[y], out[y + 1]));
  } else {
    // Rows 2k and 2k + 1: their left halves form a unit of the left
    // sub-block, their right halves the unit of the right one.
    VK8_UNROLL
    for (uint32_t y = 0; y < 16; y += 2) {
      // The 16x16 result is stored as four 8x8 blocks of 64 bytes: top left, top right, bottom
      // left, bottom right. Row 10 starts at 128 + 16 = 144 for its left half and at 208 for its
      // right half.
      const uint32_t left = 128 * (y / 8) + 8 * (y % 8);
      area.Store<16>(left, _mm_unpacklo_epi64(out[y], out[y + 1]));
      area.Store<16>(left + 64, _mm_unpackhi_epi64(out[y], out[y + 1]));
    }
  }
}

}  // namespace

void PutIntraMacroblock(uint32_t r, uint32_t d, uint32_t p, uint32_t f) { PutMacroblock<Kind::kIntra, false>(r, d, p, f); }
void PutIntraMacroblockClearLines(uint32_t r, uint32_t d, uint32_t p, uint32_t f) {
  PutMacroblock<Kind::kIntra, true>(r, d, p, f);
}
void PutPredictedMacroblock(uint32_t s, uint32_t d, uint32_t p, uint32_t f) {
  PutMacroblock<Kind::kPredicted, false>(s, d, p, f);
}
void PutPredictedMacroblockClearLines(uint32_t s, uint32_t d, uint32_t p, uint32_t f) {
  PutMacroblock<Kind::kPredicted, true>(s, d, p, f);
}
void PutAveragedMacroblock(uint32_t s, uint32_t d, uint32_t p, uint32_t f) {
  PutMacroblock<Kind::kAveraged, false>(s, d, p, f);
}
void PutAveragedMacroblockClearLines(uint32_t s, uint32_t d, uint32_t p, uint32_t f) {
  PutMacroblock<Kind::kAveraged, true>(s, d, p, f);
}

// With clear off the flags are not looked at, so 0 is only a filler.
void CopyMacroblock(uint32_t offsets, uint32_t source, uint32_t destination) {
  Copy<false>(offsets, source, destination, 0);
}
void CopyMacroblockClearLines(uint32_t offsets, uint32_t source, uint32_t destination, uint32_t flags) {
  Copy<true>(offsets, source, destination, flags);
}

void PredFetch8x8Full(uint32_t params) { Fetch<8, false, false>(params); }
void PredFetch8x8HalfX(uint32_t params) { Fetch<8, true, false>(params); }
void PredFetch8x8HalfY(uint32_t params) { Fetch<8, false, true>(params); }
void PredFetch8x8HalfXY(uint32_t params) { Fetch<8, true, true>(params); }
void PredFetch16x16Full(uint32_t params) { Fetch<16, false, false>(params); }
void PredFetch16x16HalfX(uint32_t params) { Fetch<16, true, false>(params); }
void PredFetch16x16HalfY(uint32_t params) { Fetch<16, false, true>(params); }
void PredFetch16x16HalfXY(uint32_t params) { Fetch<16, true, true>(params); }

// The table holds eight chroma entries and then eight luma entries 32 bytes on, so one index
// selects the same kind of fetch in both halves. Bit 0 of the index adds the horizontal half
// sample in the first four entries, and bit 1 the vertical one.
void InitPredFetchKernelTable() {
  const uint32_t chroma[8] = {
      rex::HostRoutineAddress<&PredFetch8x8Full>(),  rex::HostRoutineAddress<&PredFetch8x8HalfX>(),
      rex::HostRoutineAddress<&PredFetch8x8HalfY>(), rex::HostRoutineAddress<&PredFetch8x8HalfXY>(),
      rex::HostRoutineAddress<&PredFetch8x8Full>(),  rex::HostRoutineAddress<&PredFetch8x8HalfX>(),
      rex::HostRoutineAddress<&PredFetch8x8HalfY>(), rex::HostRoutineAddress<&PredFetch8x8HalfY>(),
  };
  const uint32_t luma[8] = {
      rex::HostRoutineAddress<&PredFetch16x16Full>(),  rex::HostRoutineAddress<&PredFetch16x16HalfX>(),
      rex::HostRoutineAddress<&PredFetch16x16HalfY>(), rex::HostRoutineAddress<&PredFetch16x16HalfXY>(),
      rex::HostRoutineAddress<&PredFetch16x16Full>(),  rex::HostRoutineAddress<&PredFetch16x16HalfX>(),
      rex::HostRoutineAddress<&PredFetch16x16HalfY>(), rex::HostRoutineAddress<&PredFetch16x16HalfY>(),
  };
  for (uint32_t i = 0; i < 8; ++i) {
    Store<uint32_t>(PredFetchKernelTable + 4 * i, chroma[i]);
    Store<uint32_t>(PredFetchKernelTable + 32 + 4 * i, luma[i]);
  }
}

// DecoderBindBuffers passes instance + 204, which makes these the instance's words at 256 to 268.
void ClearPredFetchWords(uint32_t record) {
  for (uint32_t offset : {52u, 56u, 60u, 64u}) Store<uint32_t>(record + offset, 0);
}

// The addresses are the same HostRoutineAddress values that InitPredFetchKernelTable stores, so a
// kernel added to that table belongs in this list as well.
void RegisterMpegKernelRoutines(rex::FunctionTableBuilder& builder) {
#define VK8_MPEG_KERNEL(name) builder.Add(rex::HostRoutineAddress<&name>(), &rex::GuestAdapter<&name>)
  VK8_MPEG_KERNEL(PutIntraMacroblock);
  VK8_MPEG_KERNEL(PutIntraMacroblockClearLines);
  VK8_MPEG_KERNEL(PutPredictedMacroblock);
  VK8_MPEG_KERNEL(PutPredictedMacroblockClearLines);
  VK8_MPEG_KERNEL(PutAveragedMacroblock);
  VK8_MPEG_KERNEL(PutAveragedMacroblockClearLines);
  VK8_MPEG_KERNEL(CopyMacroblock);
  VK8_MPEG_KERNEL(CopyMacroblockClearLines);
  VK8_MPEG_KERNEL(PredFetch8x8Full);
  VK8_MPEG_KERNEL(PredFetch8x8HalfX);
  VK8_MPEG_KERNEL(PredFetch8x8HalfY);
  VK8_MPEG_KERNEL(PredFetch8x8HalfXY);
  VK8_MPEG_KERNEL(PredFetch16x16Full);
  VK8_MPEG_KERNEL(PredFetch16x16HalfX);
  VK8_MPEG_KERNEL(PredFetch16x16HalfY);
  VK8_MPEG_KERNEL(PredFetch16x16HalfXY);
#undef VK8_MPEG_KERNEL
}

}  // namespace game
