/*
 * Rebuilds one macroblock in the output planes at the instance's current row and column. Predicted
 * kinds first fetch Cb, Cr and luma samples from one or two references, through kernels chosen by
 * the half-sample bits of the vector. All kinds end in WriteMacroblock, which fills the output
 * descriptor and calls a kernel from a variant table, so WriteVariantTables has to run before the
 * first macroblock. Scratch areas, fetch parameters and descriptor are shared state inside the
 * instance, which therefore handles one macroblock at a time.
 */
#include "game/mpeg_video/reconstruction.h"

#include <algorithm>

#include "game/mpeg_video/decoder_instance.h"
#include "game/mpeg_video/kernels.h"

namespace game {

namespace {

// Ours: two scratch areas in the instance's unused words 4608..5375 for the
// edge-limited copies of source blocks that leave the planes.
constexpr uint32_t kLumaScratch = 4608;    // 18 rows of 32 bytes
// Starts where the luma area ends: 4608 + 18 * 32 = 5184. The largest copies are 17 by 17 luma and
// 9 by 9 chroma samples, so each fits its area.
constexpr uint32_t kChromaScratch = 5184;  // 10 rows of 16 bytes
constexpr uint32_t kLumaScratchPitch = 32, kChromaScratchPitch = 16;

struct Position {
  uint32_t chroma, luma;
};

// The pitches are parameters because Predicted measures in the reference's planes and
// WriteMacroblock in the output's. With pitches 360 and 720, row 2 and column 3 give chroma 8 * 2
// * 360 + 24 = 5784 and luma 16 * 2 * 720 + 48 = 23088.
Position Offsets(uint32_t instance, int16_t chroma_pitch, int16_t luma_pitch) {
  GuestRef<DecoderInstance> d(instance);
  const int32_t row = d->macroblockRow, column = d->macroblockColumn;
  return {uint32_t(8 * row * chroma_pitch + 8 * column), uint32_t(16 * row * luma_pitch + 16 * column)};
}

// Stores the six destinations and calls the variant table's entry.
void WriteMacroblock(uint32_t instance, uint32_t table, uint32_t source) {
  GuestRef<DecoderInstance> d(instance);
  const int16_t cp = d->planes.chromaPitch, lp = d->planes.lumaPitch;
  const Position at = Offsets(instance, cp, lp);
  GuestRef<OutputDescriptor> out(instance + 288);
  const uint32_t y0 = d->planes.y + at.luma;
  // Block order is Cb, Cr, then the four 8 by 8 luma blocks, left to right and top to bottom.
  out->blocks[0].destination = d->planes.cb + at.chroma;
  out->blocks[1].destination = d->planes.cr + at.chroma;
  out->blocks[2].destination = y0;
  out->blocks[3].destination = y0 + 8;
  out->blocks[4].destination = y0 + uint32_t(8 * lp);
  out->blocks[5].destination = y0 + uint32_t(8 * lp) + 8;
  // An entry is 8 bytes, kernel address then flag word. luma / 16 equals row * pitch + column when
  // the pitch is a multiple of 16, and the index is then column % 16: offset 23088 gives 1443 and
  // entry 3.
  const uint32_t entry = table + 8 * ((at.luma / 16) % 16);
  CallGuest<void>(Load<uint32_t>(entry), source, instance + 288, uint32_t(d->pattern), Load<uint32_t>(entry + 4));
}

// An edge-limited copy of a block with the column and row after it: each
// sample at its coordinates limited to the plane.
[[gnu::noinline]] uint32_t EdgeLimitedCopy(uint32_t plane, int32_t pitch, int32_t width, int32_t height, int32_t x,
                                           int32_t y, int32_t size, uint32_t scratch, uint32_t scratch_pitch) {
  // Both bounds are inclusive, so size 16 copies 17 by 17 samples whatever the half-sample flags
  // are. With x = -3, copy columns 0 to 3 repeat plane column 0 and copy column 4 takes plane
  // column 1. Width and height must be at least 1, which FetchSource checks first.
  for (int32_t r = 0; r <= size; ++r) {
    const uint32_t row = plane + uint32_t(std::clamp(y + r, 0, height - 1) * pitch);
    for (int32_t c = 0; c <= size; ++c) {
      Store<uint8_t>(scratch + uint32_t(r) * scratch_pitch + uint32_t(c), Load<uint8_t>(row + uint32_t(std::clamp(x + c, 0, width - 1))));
    }
  }
  return scratch;
}

// The source of a fetch: the plane address itself when the samples the
// kernel reads (the block, and the column and row after it where the
// half-sample flags hx and hy ask for them) lie inside the plane, else an
// edge-limited copy.
inline uint32_t FetchSource(uint32_t plane, int32_t pitch, int32_t width, int32_t height, int32_t x, int32_t y,
                            int32_t size, int32_t hx, int32_t hy, uint32_t scratch, uint32_t scratch_pitch) {
  if (width <= 0 || height <= 0) return plane + uint32_t(y * pitch + x);
  // In a plane 720 wide, a 16-sample block at x = 704 is read in place when hx is 0, but with hx 1
  // the sum is 721 and the copy is used.
  if (x >= 0 && y >= 0 && x + size + hx <= width && y + size + hy <= height) return plane + uint32_t(y * pitch + x);
  return EdgeLimitedCopy(plane, pitch, width, height, x, y, size, scratch, scratch_pitch);
}

// A second_reference of 0 means a single fetch. The fetches come before WriteMacroblock because
// its kernel works on the fetched samples.
void Predicted(uint32_t instance, uint32_t reference, uint32_t motion, uint32_t second_reference,
               uint32_t second_motion, uint32_t table) {
  GuestRef<PlaneRecord> ref(reference);
  const Position at = Offsets(instance, ref->chromaPitch, ref->lumaPitch);
  // The offsets record lives in the instance's prediction parameters' own
  // words (the driver's part of the block).
  const uint32_t offsets = instance + 204;
  Store<uint32_t>(offsets, at.chroma);
  Store<uint32_t>(offsets + 4, at.luma);
  GuestRef<DecoderInstance> d(instance);
  FetchMacroblockPrediction(instance, d->sources[2], offsets, reference, motion);
  if (second_reference != 0) FetchMacroblockPrediction(instance, d->sources[3], offsets, second_reference, second_motion);
  WriteMacroblock(instance, table, instance + 272);
}

}  // namespace

void FetchMacroblockPrediction(uint32_t instance, uint32_t area, uint32_t offsets, uint32_t reference, uint32_t motion) {
  GuestRef<DecoderInstance> d(instance);
  GuestRef<MotionRecord> m(motion);
  GuestRef<PlaneRecord> ref(reference);
  // Vectors count half samples. The shift gives whole samples rounded down and the low bit the
  // remaining half: -3 splits into -2 and 1, together -1.5 samples.
  const int32_t h = m->vectorX, v = m->vectorY;
  const int32_t s = Load<int32_t>(instance + 412) != 0 ? 1 : 0;
  const uint32_t c = Load<uint32_t>(offsets), l = Load<uint32_t>(offsets + 4);
  const int32_t cp = ref->chromaPitch, lp = ref->lumaPitch;
  // Chroma planes have half the luma resolution, so the vector is halved, rounding toward zero: h
  // = -3 gives ch = -1, which splits into whole -1 and half flag 1, or -0.5 chroma samples.
  const int32_t ch = h / 2, cv = v / 2;
  // Slots 0 to 7 are chroma kernels and 8 to 15 luma kernels. With s = 0, h = -3 and v = 5, cv is
  // 2, so the chroma slot is 1 and the luma slot is 8 + 2 + 1 = 11.
  const uint32_t chroma_slot = uint32_t(4 * s + 2 * (cv & 1) + (ch & 1));
  const uint32_t luma_slot = uint32_t(8 + 4 * s + 2 * (v & 1) + (h & 1));
  // Positions within the planes, for the edge limit.
  const int32_t mbw = d->streamInfo.macroblocksPerRow, mbh = d->streamInfo.macroblockRows;
  const int32_t row = d->macroblockRow, column = d->macroblockColumn;
  const int32_t cx = 8 * column + (ch >> 1), cy = 8 * row + (cv >> 1);
  const int32_t lx = 16 * column + (h >> 1), ly = 16 * row + (v >> 1);
  GuestRef<PredFetchParams> p(instance + 204);
  const uint32_t chroma_kernel = Load<uint32_t>(PredFetchKernelTable + 4 * chroma_slot);
  const uint32_t luma_kernel = Load<uint32_t>(PredFetchKernelTable + 4 * luma_slot);
  for (int plane = 0; plane < 2; ++plane) {
    const uint32_t base = plane == 0 ? uint32_t(ref->cb) : uint32_t(ref->cr);
    const uint32_t direct = base + c + uint32_t((cv >> 1) * cp + (ch >> 1));
    uint32_t source = direct;
    uint32_t pitch = uint32_t(cp);
    // Without positive dimensions there is no edge to limit to, and the direct address stands.
    if (mbw > 0 && mbh > 0) {
      const uint32_t limited = FetchSource(base, cp, 8 * mbw, 8 * mbh, cx, cy, 8, ch & 1, cv & 1,
                                           instance + kChromaScratch, kChromaScratchPitch);
      // The returned address tells whether a copy was made. The pitch has to change with it, since
      // copied rows lie 16 bytes apart.
      if (limited == instance + kChromaScratch) {
        source = limited;
        pitch = kChromaScratchPitch;
      }
    }
    p->pitch = pitch;
    // The area holds Cb at 0, Cr at 64 and luma from 128.
    p->destination = area + 64 * uint32_t(plane);
    p->source = source;
    // Called inside the loop because Cb and Cr share one scratch area and one parameter record,
    // which the next pass overwrites.
    CallGuest<void>(chroma_kernel, instance + 204);
  }
  uint32_t source = ref->y + l + uint32_t((v >> 1) * lp + (h >> 1));
  uint32_t pitch = uint32_t(lp);
  if (mbw > 0 && mbh > 0) {
    const uint32_t limited = FetchSource(ref->y, lp, 16 * mbw, 16 * mbh, lx, ly, 16, h & 1, v & 1,
                                         instance + kLumaScratch, kLumaScratchPitch);
    if (limited == instance + kLumaScratch) {
      source = limited;
      pitch = kLumaScratchPitch;
    }
  }
  p->pitch = pitch;
  p->destination = area + 128;
  p->source = source;
  CallGuest<void>(luma_kernel, instance + 204);
}

void ReconstructIntraMacroblock(uint32_t instance) { WriteMacroblock(instance, IntraVariantTable, instance + 1024); }
void ReconstructForwardMacroblock(uint32_t instance) {
  Predicted(instance, instance + 624, instance + 780, 0, 0, PredictedVariantTable);
}
void ReconstructBackwardMacroblock(uint32_t instance) {
  Predicted(instance, instance + 640, instance + 816, 0, 0, PredictedVariantTable);
}
// Joins the forward pair (624, 780) and the backward pair (640, 816), and takes the averaging
// table in place of the predicted one.
void ReconstructBidirectionalMacroblock(uint32_t instance) {
  Predicted(instance, instance + 624, instance + 780, instance + 640, instance + 816, AveragedVariantTable);
}

void WriteVariantTables() {
  // Every entry names the non-clearing kernel with flag word 0: correct at
  // every position (a clearing flag would erase samples already written).
  const std::pair<uint32_t, uint32_t> tables[] = {
      {IntraVariantTable, rex::HostRoutineAddress<&PutIntraMacroblock>()},
      {PredictedVariantTable, rex::HostRoutineAddress<&PutPredictedMacroblock>()},
      {AveragedVariantTable, rex::HostRoutineAddress<&PutAveragedMacroblock>()},
      {CopyVariantTable, rex::HostRoutineAddress<&CopyMacroblock>()},
  };
  for (const auto& [table, kernel] : tables) {
    // Sixteen entries match the % 16 index in WriteMacroblock, so whichever index comes out finds
    // a kernel.
    for (uint32_t i = 0; i < 16; ++i) {
      Store<uint32_t>(table + 8 * i, kernel);
      Store<uint32_t>(table + 8 * i + 4, 0);
    }
  }
}

// Pairs each routine's address with its guest adapter, so that guest calls to that address reach
// the host function.
void RegisterReconstructionRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&ReconstructIntraMacroblock>(), &rex::GuestAdapter<&ReconstructIntraMacroblock>);
  builder.Add(rex::HostRoutineAddress<&ReconstructForwardMacroblock>(), &rex::GuestAdapter<&ReconstructForwardMacroblock>);
  builder.Add(rex::HostRoutineAddress<&ReconstructBackwardMacroblock>(),
              &rex::GuestAdapter<&ReconstructBackwardMacroblock>);
  builder.Add(rex::HostRoutineAddress<&ReconstructBidirectionalMacroblock>(),
              &rex::GuestAdapter<&ReconstructBidirectionalMacroblock>);
}

}  // namespace game
