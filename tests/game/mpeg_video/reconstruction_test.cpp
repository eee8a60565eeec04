// The reconstruction drivers: destinations, variant entries, prediction
// fetch slots and sources, and whole predicted macroblocks in the planes.
#include <vector>

#include "game/mpeg_video/instance_setup.h"
#include "game/mpeg_video/kernels.h"
#include "game/mpeg_video/reconstruction.h"
#include "mpeg_test.h"

namespace {

using mpegtest::MpegTest;

// The picture records are at +624 (forward), +640 (backward) and +688 (current), each with its own
// base, so an address tells which picture was read or written.
class Reconstruction : public MpegTest {
 protected:
  // Three pictures of 22 x 15 macroblocks, luma pitch 384, chroma pitch 256.
  static constexpr uint32_t kForward = 0x41000000, kBackward = 0x41100000, kCurrent = 0x41200000;
  // Chroma pitch is deliberately not half of luma pitch here, so an offset computed with the wrong
  // one shows. The 32 luma columns past 352 are padding that no prediction should read.
  static constexpr int16_t kLumaPitch = 384, kChromaPitch = 256;

  void SetUp() override {
    MpegTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterMpegVideoRoutines);
    game::BindMacroblockBuffers(kInstance);
    auto d = Record<game::DecoderInstance>(kInstance);
    d->streamInfo.macroblocksPerRow = 22;
    d->streamInfo.macroblockRows = 15;
    Picture(kInstance + 624, kForward);
    Picture(kInstance + 640, kBackward);
    Picture(kInstance + 688, kCurrent);
    // The destination descriptor at +288 holds six address and pitch pairs: addresses at +292 +
    // 8k, pitches at +296 + 8k. Entries 0 and 1 are Cb and Cr, 2 to 5 the four luma blocks. The
    // drivers fill in the addresses; the pitches must be there beforehand.
    for (uint32_t k = 0; k < 6; ++k) WriteBE<int32_t>(kInstance + 296 + 8 * k, k < 2 ? kChromaPitch : kLumaPitch);
  }
  void Picture(uint32_t record, uint32_t base) { MpegTest::Picture(record, base, kLumaPitch, kChromaPitch); }
  void At(int32_t row, int32_t column) {
    auto d = Record<game::DecoderInstance>(kInstance);
    d->macroblockRow = row;
    d->macroblockColumn = column;
  }
  // Components are in half samples of luma, horizontal first. The forward motion record is at
  // kInstance + 780 and the backward one at + 816.
  void Vector(uint32_t motion, int32_t h, int32_t v) {
    WriteBE<int32_t>(motion + 24, h);
    WriteBE<int32_t>(motion + 28, v);
  }
  // A reference picture whose samples tell their position.
  void Pattern(uint32_t base, int bias) {
    // Moving one column changes a luma sample by 3 and one line by 5, while Cb and Cr follow
    // different formulas. A wrong shift, or two swapped chroma planes, therefore gives other
    // values. Sums wrap at 256.
    for (uint32_t y = 0; y < 240; ++y) {
      for (uint32_t x = 0; x < 352; ++x) WriteBE<uint8_t>(base + y * kLumaPitch + x, uint8_t(x * 3 + y * 5 + bias));
    }
    for (uint32_t y = 0; y < 120; ++y) {
      for (uint32_t x = 0; x < 176; ++x) {
        WriteBE<uint8_t>(base + 0x40000 + y * kChromaPitch + x, uint8_t(x + 2 * y + bias));
        WriteBE<uint8_t>(base + 0x60000 + y * kChromaPitch + x, uint8_t(7 * x + y + bias));
      }
    }
  }
};

TEST_F(Reconstruction, DestinationsAndVariantEntriesFollowThePosition) {
  struct Call {
    uint32_t source, descriptor, flags;
  };
  std::vector<Call> calls;
  const uint32_t fake = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    calls.push_back({uint32_t(ctx.r3.u32), uint32_t(ctx.r4.u32), uint32_t(ctx.r6.u32)});
  });
  // Only the entries that the positions below should select get the fake. Each has its own flag
  // word, which reaches the kernel in r6 and so identifies the entry.
  for (uint32_t entry : {0u, 5u, 8u}) {
    WriteBE<uint32_t>(game::IntraVariantTable + 8 * entry, fake);
    WriteBE<uint32_t>(game::IntraVariantTable + 8 * entry + 4, 0x100 + entry);
  }
  At(2, 5);
  game::ReconstructIntraMacroblock(kInstance);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].source, kInstance + 1024);
  EXPECT_EQ(calls[0].descriptor, kInstance + 288);
  EXPECT_EQ(calls[0].flags, 0x105u);
  // For row 2, column 5 the chroma offset is 4096 + 40 = 4136 and the luma offset 12288 + 80 =
  // 12368. The four luma blocks then start 0 or 8 columns and 0 or 8 lines further on.
  const uint32_t chroma = 8 * 2 * 256 + 8 * 5, luma = 16 * 2 * 384 + 16 * 5;
  EXPECT_EQ(ReadBE<uint32_t>(kInstance + 292), kCurrent + 0x40000 + chroma);
  EXPECT_EQ(ReadBE<uint32_t>(kInstance + 300), kCurrent + 0x60000 + chroma);
  EXPECT_EQ(ReadBE<uint32_t>(kInstance + 308), kCurrent + luma);
  EXPECT_EQ(ReadBE<uint32_t>(kInstance + 316), kCurrent + luma + 8);
  EXPECT_EQ(ReadBE<uint32_t>(kInstance + 324), kCurrent + luma + 8 * 384);
  EXPECT_EQ(ReadBE<uint32_t>(kInstance + 332), kCurrent + luma + 8 * 384 + 8);
  // The entry is the column modulo 16, whatever the row: columns 16 and 0 share entry 0, and
  // column 24 uses entry 8.
  for (const auto& [column, flags] : {std::pair{16, 0x100u}, std::pair{0, 0x100u}, std::pair{24, 0x108u}}) {
    At(1, column);
    game::ReconstructIntraMacroblock(kInstance);
    EXPECT_EQ(calls.back().flags, flags) << column;
  }
  // The tables as written: the plain kernels, flag word 0, at every entry.
  game::WriteVariantTables();
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(ReadBE<uint32_t>(game::PredictedVariantTable + 8 * i), rex::HostRoutineAddress<&game::PutPredictedMacroblock>());
    EXPECT_EQ(ReadBE<uint32_t>(game::CopyVariantTable + 8 * i + 4), 0u);
  }
}

TEST_F(Reconstruction, FetchSlotsAndSourcesFollowTheVector) {
  struct Fetch {
    uint32_t slot, source, pitch, destination;
  };
  std::vector<Fetch> fetches;
  for (uint32_t slot = 0; slot < 16; ++slot) {
    // Each fake captures its slot number and copies the parameters at once, since the record in r3
    // may be reused for the next plane.
    WriteBE<uint32_t>(game::PredFetchKernelTable + 4 * slot, fakes_.AddAnywhere([&, slot](rex::PPCContext& ctx, uint8_t*) {
      auto p = Record<game::PredFetchParams>(uint32_t(ctx.r3.u32));
      fetches.push_back({slot, p->source, p->pitch, p->destination});
    }));
  }
  At(4, 6);
  const uint32_t c = 8 * 4 * 256 + 8 * 6, l = 16 * 4 * 384 + 16 * 6;
  struct Case {
    int32_t h, v, s;
    uint32_t chroma_slot;
    int32_t chroma_shift;
    uint32_t luma_slot;
    int32_t luma_shift;
  };
  // Luma uses slots from 8, chroma from 0; a horizontal half sample adds 1, a vertical one 2, and
  // s adds 4. For (5, -7) luma moves 2 right and 4 up with both halves set: slot 8 + 1 + 2 = 11.
  // The chroma vector is halved toward zero to (2, -3), which is 1 right and 2 up with a vertical
  // half: slot 2. Rounding toward zero also turns (-1, -1) into no chroma movement at all.
  const Case cases[] = {
      {5, -7, 0, 2, -2 * 256 + 1, 11, -4 * 384 + 2},
      {-3, 2, 0, 3, -1, 9, 384 - 2},
      {-1, -1, 0, 0, 0, 11, -384 - 1},
      {1, 1, 1, 4, 0, 15, 0},
      {0, 0, 0, 0, 0, 8, 0},
  };
  for (const Case& k : cases) {
    fetches.clear();
    WriteBE<int32_t>(kInstance + 412, k.s);
    Vector(kInstance + 780, k.h, k.v);
    game::ReconstructForwardMacroblock(kInstance);
    // A one-directional macroblock takes three fetches, in the order Cb, Cr, luma. The checks
    // below index them by that order.
    ASSERT_EQ(fetches.size(), 3u);
    EXPECT_EQ(fetches[0].slot, k.chroma_slot) << k.h << "," << k.v;
    EXPECT_EQ(fetches[0].source, kForward + 0x40000 + c + uint32_t(k.chroma_shift)) << k.h << "," << k.v;
    EXPECT_EQ(fetches[1].source, kForward + 0x60000 + c + uint32_t(k.chroma_shift));
    EXPECT_EQ(fetches[0].pitch, 256u);
    // Prediction area A at +3840 holds 64 bytes of Cb, 64 of Cr and 256 of luma. That is 384
    // bytes, so area B begins at +4224.
    EXPECT_EQ(fetches[1].destination, kInstance + 3840 + 64);
    EXPECT_EQ(fetches[2].slot, k.luma_slot) << k.h << "," << k.v;
    EXPECT_EQ(fetches[2].source, kForward + l + uint32_t(k.luma_shift)) << k.h << "," << k.v;
    EXPECT_EQ(fetches[2].pitch, 384u);
    EXPECT_EQ(fetches[2].destination, kInstance + 3840 + 128);
  }
  // Bidirectional: forward into area A, backward into area B.
  fetches.clear();
  // The forward vector is still (0, 0) from the last case, so only the backward one needs setting.
  Vector(kInstance + 816, 0, 0);
  game::ReconstructBidirectionalMacroblock(kInstance);
  ASSERT_EQ(fetches.size(), 6u);
  EXPECT_EQ(fetches[3].destination, kInstance + 4224);
  EXPECT_EQ(fetches[5].source, kBackward + l);
}

TEST_F(Reconstruction, PredictedMacroblocksReachThePlanes) {
  Pattern(kForward, 0);
  Pattern(kBackward, 100);
  auto d = Record<game::DecoderInstance>(kInstance);
  // With no coded blocks the planes receive the prediction alone, and the samples can be compared
  // directly.
  d->pattern = 0;
  // Area B is filled with a marker, so the check after the backward macroblock can tell that a
  // single direction goes through area A only.
  for (uint32_t i = 0; i < 384; ++i) WriteBE<uint8_t>(kInstance + 4224 + i, 0x5A);
  At(3, 7);
  Vector(kInstance + 780, 4, -2);  // two samples right, one up
  game::ReconstructForwardMacroblock(kInstance);
  const uint32_t x0 = 16 * 7, y0 = 16 * 3;
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      ASSERT_EQ(ReadBE<uint8_t>(kCurrent + (y0 + y) * kLumaPitch + x0 + x), uint8_t((x0 + x + 2) * 3 + (y0 + y - 1) * 5));
    }
  }
  // Chroma vector (2, -1): one sample right, a half sample up.
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      const uint32_t cx = 8 * 7 + x + 1, cy = 8 * 3 + y - 1;
      const uint32_t a = uint8_t(cx + 2 * cy), b = uint8_t(cx + 2 * (cy + 1));
      // For the first sample cx is 57 and cy is 23: the two lines give 103 and 105, and (103 + 105
      // + 1) / 2 = 104.
      ASSERT_EQ(ReadBE<uint8_t>(kCurrent + 0x40000 + (8 * 3 + y) * kChromaPitch + 8 * 7 + x), (a + b + 1) / 2);
    }
  }
  // Backward only: area B untouched.
  Vector(kInstance + 816, 0, 0);
  game::ReconstructBackwardMacroblock(kInstance);
  for (uint32_t i = 0; i < 384; ++i) ASSERT_EQ(ReadBE<uint8_t>(kInstance + 4224 + i), 0x5A);
  // 112 * 3 + 48 * 5 + 100 = 676, which wraps to 164. The forward picture has 64 here, so the bias
  // of 100 shows which reference was used.
  EXPECT_EQ(ReadBE<uint8_t>(kCurrent + y0 * kLumaPitch + x0), uint8_t(x0 * 3 + y0 * 5 + 100));
  // Bidirectional with zero vectors: the rounded-up average of both.
  Vector(kInstance + 780, 0, 0);
  game::ReconstructBidirectionalMacroblock(kInstance);
  // The two references hold 64 and 164 at this sample, which average to 114.
  const uint32_t f = uint8_t(x0 * 3 + y0 * 5), b = uint8_t(f + 100);
  EXPECT_EQ(ReadBE<uint8_t>(kCurrent + y0 * kLumaPitch + x0), (f + b + 1) / 2);
}

TEST_F(Reconstruction, VectorsOutsideThePlanesRepeatTheEdgeSamples) {
  Pattern(kForward, 0);
  // Bytes before the planes, which a vector of the stream would reach.
  Claim(kForward - 0x10000, 0x10000);
  for (uint32_t i = 0; i < 0x10000; ++i) WriteBE<uint8_t>(kForward - 0x10000 + i, 0xEE);
  auto d = Record<game::DecoderInstance>(kInstance);
  d->pattern = 0;
  At(0, 0);
  // In whole samples this is about 500 left and 1000 up, so each fetched sample is clamped to the
  // corner (0, 0), whose pattern value is 0. Reading the bytes in front of the plane would give
  // 0xEE.
  Vector(kInstance + 780, -1001, -2001);
  game::ReconstructForwardMacroblock(kInstance);
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) ASSERT_EQ(ReadBE<uint8_t>(kCurrent + y * kLumaPitch + x), 0) << y << " " << x;
  }
  EXPECT_EQ(ReadBE<uint8_t>(kCurrent + 0x40000), 0);
  // Far right and below: the last column and row.
  At(14, 21);
  Vector(kInstance + 780, 5000, 3001);
  game::ReconstructForwardMacroblock(kInstance);
  // 351 * 3 + 239 * 5 = 2248, which wraps to 200: the value of the bottom right luma sample, which
  // the whole macroblock must repeat.
  const uint8_t corner = uint8_t(351 * 3 + 239 * 5);
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      ASSERT_EQ(ReadBE<uint8_t>(kCurrent + (224 + y) * kLumaPitch + 336 + x), corner);
    }
  }
  // A vector that stays inside reads the planes themselves.
  At(5, 5);
  Vector(kInstance + 780, -2, 0);
  game::ReconstructForwardMacroblock(kInstance);
  // A vector of -2 is one whole sample to the left, so column 80 shows column 79: 637 wraps to
  // 125, where an unshifted read would give 128.
  EXPECT_EQ(ReadBE<uint8_t>(kCurrent + 80 * kLumaPitch + 80), uint8_t(79 * 3 + 80 * 5));
}

}  // namespace

namespace {

// The edge limit is exact: a fetch that reads only samples of the plane
// (with the column and row after the block only where a half-sample flag
// asks for them) reads the plane itself, one that would read a sample past
// its last column or row repeats the edge sample.
TEST_F(Reconstruction, FetchesAtThePlaneEdgeReadThePlaneOrRepeatItsEdge) {
  Pattern(kForward, 0);
  // What lies past the shown samples: padding columns and the rows below.
  for (uint32_t y = 0; y < 256; ++y) {
    for (uint32_t x = y < 240 ? 352 : 0; x < uint32_t(kLumaPitch); ++x) WriteBE<uint8_t>(kForward + y * kLumaPitch + x, 0xEE);
  }
  auto d = Record<game::DecoderInstance>(kInstance);
  d->pattern = 0;
  // These 768 bytes of the instance, right behind area B, are where a fetch that leaves the plane
  // has its edge samples assembled. Whether they were written tells which path was taken.
  const uint32_t scratch = kInstance + 4608, scratch_bytes = 5376 - 4608;
  auto luma = [&](int x, int y) { return int(uint8_t(x * 3 + y * 5)); };
  auto current = [&](int x, int y) { return int(ReadBE<uint8_t>(kCurrent + uint32_t(y * kLumaPitch + x))); };
  struct Case {
    int32_t row, column, h, v;
    bool plane;  // read in place, the scratch untouched
  };
  // Macroblock column 21 ends exactly at sample 351. With h = -1 the fetch covers 335 to 351, its
  // extra column included, and is still inside; with h = 1 it needs column 352 and is not. Rows
  // behave the same way around 239. All these vectors halve to zero for chroma, so luma alone
  // decides the path.
  for (const Case& c : {Case{5, 21, 0, 0, true}, Case{5, 21, -1, 0, true}, Case{14, 5, 0, -1, true},
                        Case{5, 21, 1, 0, false}, Case{14, 5, 0, 1, false}, Case{14, 21, 1, 1, false}}) {
    // The marker is written again for every case, because an earlier case may have used the
    // scratch.
    for (uint32_t i = 0; i < scratch_bytes; ++i) WriteBE<uint8_t>(scratch + i, 0x5A);
    At(c.row, c.column);
    Vector(kInstance + 780, c.h, c.v);
    game::ReconstructForwardMacroblock(kInstance);
    int wrong = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        // The shift rounds down, so h = -1 starts one sample to the left and keeps its half-sample
        // flag.
        const int sx = 16 * c.column + (c.h >> 1) + x, sy = 16 * c.row + (c.v >> 1) + y;
        // Clamping to 351 and 239 is enough, since none of the cases reaches left of or above the
        // plane.
        auto s = [&](int dx, int dy) { return luma(std::min(sx + dx, 351), std::min(sy + dy, 239)); };
        const int a = s(0, 0), b = s(c.h & 1, 0), e = s(0, c.v & 1), f = s(c.h & 1, c.v & 1);
        // One formula serves all flag combinations. Without halves the four samples are equal and
        // give the sample itself; with one half they pair up to (a + b + 1) / 2; with both it is
        // the rounded average of four.
        wrong += current(16 * c.column + x, 16 * c.row + y) != (a + b + e + f + 2) / 4 ? 1 : 0;
      }
    }
    EXPECT_EQ(wrong, 0) << "macroblock " << c.row << ", " << c.column << " vector " << c.h << ", " << c.v;
    int scratch_written = 0;
    for (uint32_t i = 0; i < scratch_bytes; ++i) scratch_written += ReadBE<uint8_t>(scratch + i) != 0x5A ? 1 : 0;
    EXPECT_EQ(scratch_written == 0, c.plane) << "macroblock " << c.row << ", " << c.column << " vector " << c.h << ", "
                                             << c.v;
  }
}

}  // namespace
