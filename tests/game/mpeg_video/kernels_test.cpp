// The reconstruction, copy and prediction fetch kernels: the samples they
// write, where, and what they leave alone.
#include <cstring>
#include <vector>

#include "game/mpeg_video/kernels.h"
#include "mpeg_test.h"

namespace {

using mpegtest::MpegTest;

// Keeps all small inputs in one claimed 0x1000-byte area and the output samples in a separate
// plane. The areas must not overlap: the residual's 6 * 128 = 0x300 bytes end exactly where kAreaA
// starts, and each prediction area needs 6 * 64 = 0x180 bytes. The kernels find these inputs
// through the sources record and their outputs through the descriptor.
class Kernels : public MpegTest {
 protected:
  static constexpr uint32_t kSources = 0x40800000;
  static constexpr uint32_t kResidual = 0x40800100;
  static constexpr uint32_t kAreaA = 0x40800400;
  static constexpr uint32_t kAreaB = 0x40800600;
  static constexpr uint32_t kDescriptor = 0x40800800;
  static constexpr uint32_t kPlane = 0x40900000;  // 1024-byte pitch plane
  static constexpr uint32_t kParamsBlock = 0x40800A00;
  static constexpr uint32_t kFetchOut = 0x40800C00;

  void SetUp() override {
    MpegTest::SetUp();
    Claim(kSources, 0x1000);
    Claim(kPlane, 0x20000);
    auto s = Record<game::MacroblockSources>(kSources);
    s->residual = kResidual;
    s->predictionA = kAreaA;
    s->predictionB = kAreaB;
  }
  // Block b at column 16 b of row 0 of the plane, pitch `pitch`.
  void Destinations(int32_t pitch, uint32_t spacing = 16) {
    // The default spacing of 16 leaves 8 untouched columns beside each 8-wide block, where a write
    // that is too wide shows.
    auto d = Record<game::OutputDescriptor>(kDescriptor);
    for (uint32_t b = 0; b < 6; ++b) {
      d->blocks[b].destination = kPlane + spacing * b;
      d->blocks[b].pitch = pitch;
    }
  }
  // Assumes the default spacing of 16. After Destinations with another spacing, only block 0 can
  // be read through it, and the pitch must be the one given there.
  uint8_t Sample(uint32_t b, int y, int x, int32_t pitch = 1024) {
    return ReadBE<uint8_t>(kPlane + 16 * b + uint32_t(y * pitch + x));
  }
  void Fill(uint32_t area, std::size_t bytes, uint8_t value) {
    for (std::size_t i = 0; i < bytes; ++i) WriteBE<uint8_t>(area + uint32_t(i), value);
  }
  void FillResidual(int16_t value) {
    for (uint32_t i = 0; i < 6 * 64; ++i) WriteBE<int16_t>(kResidual + 2 * i, value);
  }
};

TEST_F(Kernels, ReconstructionSaturatesAndFollowsThePattern) {
  Destinations(1024);
  struct Case {
    void (*kernel)(uint32_t, uint32_t, uint32_t, uint32_t);
    bool intra;
    uint8_t a, b;
    int16_t residual;
    uint32_t pattern;
    uint8_t coded, uncoded;  // expected samples of blocks with and without residual
  };
  // The rows sit at the rounding and saturation edges. 200 + 100 saturates to 255, and 90 - 32768
  // must stop at 0 without wrapping. Averages round up before the residual is added: (0 + 1 + 1)
  // >> 1 = 1, then 1 + 5 = 6. The pattern 0x03FFFFFF has no bit for any of the six blocks, so even
  // a residual of 32767 is ignored.
  const Case cases[] = {
      {&game::PutPredictedMacroblock, false, 200, 0, 100, 0x80000000, 255, 200},
      {&game::PutPredictedMacroblock, false, 10, 0, -300, 0xFC000000, 0, 10},
      {&game::PutPredictedMacroblock, false, 10, 0, 32767, 0x03FFFFFF, 10, 10},
      {&game::PutPredictedMacroblock, false, 90, 0, -32768, 0x80000000, 0, 90},
      {&game::PutAveragedMacroblock, false, 0, 255, 0, 0, 128, 128},
      {&game::PutAveragedMacroblock, false, 254, 255, 0, 0, 255, 255},
      {&game::PutAveragedMacroblock, false, 0, 1, 5, 0x80000000, 6, 1},
      {&game::PutIntraMacroblock, true, 0, 0, -1, 0, 0, 0},
      {&game::PutIntraMacroblock, true, 0, 0, 256, 0, 255, 255},
      {&game::PutIntraMacroblock, true, 0, 0, 77, 0, 77, 77},
  };
  for (const Case& c : cases) {
    Fill(kAreaA, 384, c.a);
    Fill(kAreaB, 384, c.b);
    FillResidual(c.residual);
    // Intra kernels take the residual's address directly, having no prediction, while the others
    // take the sources record.
    c.kernel(c.intra ? kResidual : kSources, kDescriptor, c.pattern, 0xFC000000);
    for (uint32_t b = 0; b < 6; ++b) {
      // Bit 31 stands for block 0, so the shift brings block b's bit to the top. Intra blocks are
      // written even with a pattern of 0.
      const bool coded = c.intra || ((c.pattern << b) & 0x80000000u) != 0;
      for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(Sample(b, i / 8, i % 8), coded ? c.coded : c.uncoded) << b << " " << c.residual;
      }
      // The test never fills the plane, so this relies on it starting at zero.
      EXPECT_EQ(Sample(b, 0, 8), 0);  // nothing past the block's 8 columns
    }
  }
  // Block order: Cb, Cr, then the four luma blocks, each from its own
  // residual and prediction block.
  for (uint32_t b = 0; b < 6; ++b) {
    // Prediction blocks are 64 bytes apart and residual blocks 128, as their samples are one and
    // two bytes wide. Block b gets 10b + b = 11b, so taking either input from another block
    // changes the sum.
    Fill(kAreaA + 64 * b, 64, uint8_t(10 * b));
    for (uint32_t i = 0; i < 64; ++i) WriteBE<int16_t>(kResidual + 128 * b + 2 * i, int16_t(b));
  }
  game::PutPredictedMacroblock(kSources, kDescriptor, 0xFC000000, 0);
  for (uint32_t b = 0; b < 6; ++b) EXPECT_EQ(Sample(b, 7, 7), 11 * b);
}

TEST_F(Kernels, ClearingVariantsZeroTheirLinesFirst) {
  Fill(kPlane, 0x4000, 0xEE);
  // At pitch 64 two rows share one 128-byte line. Clearing a line after its first row was written
  // would wipe that row, so the lines must be cleared before any sample is stored. The wide
  // spacing keeps the other blocks out of these lines.
  Destinations(64, 0x1000);
  Fill(kAreaA, 384, 9);
  FillResidual(0);
  game::PutPredictedMacroblockClearLines(kSources, kDescriptor, 0, 0x80000000);
  // Cb at the line start: rows 0..7 at pitch 64 share four lines; the block
  // is intact, the rest of those lines is 0, the line after is not.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Sample(0, y, x, 64), 9);
  }
  EXPECT_EQ(ReadBE<uint8_t>(kPlane + 64 + 40), 0);  // row 1, column 40: cleared, not rewritten
  // Byte 7 * 64 + 63 = 511 is the last of the four cleared lines, and byte 512 the first beyond
  // them.
  EXPECT_EQ(ReadBE<uint8_t>(kPlane + 7 * 64 + 63), 0);
  EXPECT_EQ(ReadBE<uint8_t>(kPlane + 512), 0xEE);
  // Only bits 25..0 set: nothing cleared.
  Fill(kPlane, 0x4000, 0xEE);
  game::PutIntraMacroblockClearLines(kResidual, kDescriptor, 0, 0x03FFFFFF);
  // Byte 100 is row 1, column 36, outside the block's 8 columns, so only a clear could have
  // changed it.
  EXPECT_EQ(ReadBE<uint8_t>(kPlane + 100), 0xEE);
}

TEST_F(Kernels, CopyMacroblockMovesTheCoLocatedSamples) {
  constexpr uint32_t kSource = 0x40A00000, kDestination = 0x40B00000, kRecords = 0x40800E00;
  constexpr int32_t cp = 256, lp = 512;
  Claim(kSource, 0x30000);
  Claim(kDestination, 0x30000);
  for (uint32_t i = 0; i < 0x30000; ++i) {
    // The factor 7 is odd, so any 256 consecutive bytes all differ and a copy from a wrong column
    // shows.
    WriteBE<uint8_t>(kSource + i, uint8_t(i * 7 + 3));
    WriteBE<uint8_t>(kDestination + i, 0xEE);
  }
  auto src = Record<game::PlaneRecord>(kRecords), dst = Record<game::PlaneRecord>(kRecords + 16);
  auto off = Record<game::MacroblockOffsets>(kRecords + 32);
  src->cb = kSource;
  src->cr = kSource + 0x8000;
  src->y = kSource + 0x10000;
  src->chromaPitch = 999;  // only the destination's pitches count
  src->lumaPitch = 999;
  dst->cb = kDestination;
  dst->cr = kDestination + 0x8000;
  dst->y = kDestination + 0x10000;
  dst->chromaPitch = cp;
  dst->lumaPitch = lp;
  // Chroma starts at row 2, column 24 and luma at row 4, column 48. The same offsets apply to
  // source and destination.
  off->chroma = 2 * cp + 24;
  off->luma = 4 * lp + 48;
  game::CopyMacroblock(kRecords + 32, kRecords, kRecords + 16);
  // Marks each byte the copy may write: two 8x8 chroma blocks and one 16x16 luma block. All others
  // must still hold 0xEE.
  std::vector<bool> copied(0x30000, false);
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      copied[2 * cp + 24 + y * cp + x] = true;
      copied[0x8000 + 2 * cp + 24 + y * cp + x] = true;
    }
  }
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) copied[0x10000 + 4 * lp + 48 + y * lp + x] = true;
  }
  for (uint32_t i = 0; i < 0x30000; ++i) {
    ASSERT_EQ(ReadBE<uint8_t>(kDestination + i), copied[i] ? ReadBE<uint8_t>(kSource + i) : 0xEE) << i;
  }
  for (uint32_t y = 0; y < 16; ++y) {
    EXPECT_EQ(std::memcmp(base() + kDestination + 0x10000 + 4 * lp + 48 + y * lp,
                          base() + kSource + 0x10000 + 4 * lp + 48 + y * lp, 16), 0);
  }
  // The top bit clears the lines of both chroma planes. In rows 2..9 columns 0..127 become zero
  // before the block at column 24 is copied again; column 128 starts the next line and stays.
  game::CopyMacroblockClearLines(kRecords + 32, kRecords, kRecords + 16, 0x80000000);
  for (uint32_t y = 2; y < 10; ++y) {
    EXPECT_EQ(ReadBE<uint8_t>(kDestination + y * cp + 0), 0);
    EXPECT_EQ(ReadBE<uint8_t>(kDestination + y * cp + 24), ReadBE<uint8_t>(kSource + y * cp + 24));
    EXPECT_EQ(ReadBE<uint8_t>(kDestination + 0x8000 + y * cp + 127), 0);
    EXPECT_EQ(ReadBE<uint8_t>(kDestination + y * cp + 128), 0xEE);
  }
  EXPECT_EQ(ReadBE<uint8_t>(kDestination + 0x10000 + 4 * lp), 0xEE);  // luma not cleared
  // Bit 29 clears the luma lines instead, for the block's 16 rows 4..19; row 20 must stay.
  game::CopyMacroblockClearLines(kRecords + 32, kRecords, kRecords + 16, 0x20000000);
  EXPECT_EQ(ReadBE<uint8_t>(kDestination + 0x10000 + 4 * lp), 0);
  EXPECT_EQ(ReadBE<uint8_t>(kDestination + 0x10000 + 19 * lp + 127), 0);
  EXPECT_EQ(ReadBE<uint8_t>(kDestination + 0x10000 + 20 * lp), 0xEE);
}

TEST_F(Kernels, FetchKernelsInterpolateAtEveryAlignment) {
  struct Quad {
    uint8_t a, b, c, d, diagonal;
  };
  // The last value is the expected two-way interpolation, (a + b + c + d + 2) >> 2. The first quad
  // gives 3 >> 2 = 0, whereas averaging rounded averages would give 1, so a kernel that rounds
  // twice fails.
  const Quad quads[] = {{0, 0, 0, 1, 0}, {1, 0, 0, 0, 0}, {0, 0, 1, 1, 1}, {1, 1, 1, 0, 1},
                        {0, 1, 1, 1, 1}, {3, 3, 3, 4, 3}, {255, 255, 255, 254, 255}, {255, 255, 255, 255, 255}};
  using Kernel = void (*)(uint32_t);
  struct K {
    Kernel kernel;
    int size, hx, hy;
  };
  const K kernels[] = {
      {&game::PredFetch8x8Full, 8, 0, 0},   {&game::PredFetch8x8HalfX, 8, 1, 0},   {&game::PredFetch8x8HalfY, 8, 0, 1},
      {&game::PredFetch8x8HalfXY, 8, 1, 1}, {&game::PredFetch16x16Full, 16, 0, 0}, {&game::PredFetch16x16HalfX, 16, 1, 0},
      {&game::PredFetch16x16HalfY, 16, 0, 1}, {&game::PredFetch16x16HalfXY, 16, 1, 1},
  };
  constexpr uint32_t kPitch = 64;
  auto p = Record<game::PredFetchParams>(kParamsBlock);
  p->destination = kFetchOut;
  p->pitch = kPitch;
  Claim(kFetchOut - 16, 256 + 32);
  for (const Quad& q : quads) {
    for (const K& k : kernels) {
      // Sixteen start offsets cover each position of the source within a 16-byte unit.
      for (uint32_t offset = 0; offset < 16; ++offset) {
        // A checker of the quad: s(y, x) = a b / c d by parity of (y, x).
        const uint32_t source = kPlane + 64 * kPitch + offset;
        // Half-sample kernels also read one column or row past the block, so a 16x16 fetch needs
        // 17 each way; 18 covers that.
        for (uint32_t y = 0; y < 18; ++y) {
          for (uint32_t x = 0; x < 18; ++x) {
            const uint8_t v = (y & 1) ? ((x & 1) ? q.d : q.c) : ((x & 1) ? q.b : q.a);
            WriteBE<uint8_t>(source + y * kPitch + x, v);
          }
        }
        // Guard words on both sides of the packed output, which is size * size bytes long, catch
        // writes outside it.
        WriteBE<uint32_t>(kFetchOut - 4, 0xAAAAAAAA);
        WriteBE<uint32_t>(kFetchOut + uint32_t(k.size * k.size), 0xBBBBBBBB);
        p->source = source;
        k.kernel(kParamsBlock);
        const uint8_t expected = k.hx && k.hy ? q.diagonal
                                 : k.hx       ? uint8_t((q.a + q.b + 1) >> 1)
                                 : k.hy       ? uint8_t((q.a + q.c + 1) >> 1)
                                              : q.a;
        // Sample (0, 0) and (2, 2) share the quad's phase.
        EXPECT_EQ(ReadBE<uint8_t>(kFetchOut), expected) << k.size << k.hx << k.hy << " " << offset;
        // Output rows are 8 bytes apart, so p(2, 2) is byte 2 * 8 + 2 = 18. That holds for 16x16
        // too, whose first 64 bytes are its top left 8x8 block.
        EXPECT_EQ(ReadBE<uint8_t>(kFetchOut + 18), expected);  // p(2, 2), the same phase
        EXPECT_EQ(ReadBE<uint32_t>(kFetchOut - 4), 0xAAAAAAAAu);
        EXPECT_EQ(ReadBE<uint32_t>(kFetchOut + uint32_t(k.size * k.size)), 0xBBBBBBBBu);
      }
    }
  }
  // The 16x16 layout: four 8x8 sub-blocks.
  const uint32_t source = kPlane + 128;
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) WriteBE<uint8_t>(source + y * kPitch + x, uint8_t(16 * y + x));
  }
  p->source = source;
  game::PredFetch16x16Full(kParamsBlock);
  // Each sample holds its row in the high digit and its column in the low one. Byte 64 opens the
  // top right sub-block with (0, 8) = 0x08, byte 128 the bottom left with 0x80, and byte 192 the
  // bottom right with 0x88.
  const std::pair<uint32_t, uint8_t> layout[] = {{7, 0x07}, {64, 0x08}, {63, 0x77}, {128, 0x80}, {192, 0x88}, {255, 0xFF}};
  for (const auto& [byte, value] : layout) EXPECT_EQ(ReadBE<uint8_t>(kFetchOut + byte), value) << byte;
}

TEST_F(Kernels, KernelTableSlotsFollowTheInterpolationSwitch) {
  // Slots are 4-byte routine addresses. In the slots checked, adding 8 moves from the 8x8 kernel
  // to its 16x16 counterpart: 3 and 11 are both HalfXY, 7 and 15 both HalfY. The low three bits
  // follow no plain x/y flag order, since 6 and 7 share HalfY and 4 repeats 0, so an index can't
  // be built from two half-sample bits alone.
  const auto slot = [](uint32_t i) { return rex::Load<uint32_t>(game::PredFetchKernelTable + 4 * i); };
  EXPECT_EQ(slot(11), rex::HostRoutineAddress<&game::PredFetch16x16HalfXY>());
  EXPECT_EQ(slot(14), rex::HostRoutineAddress<&game::PredFetch16x16HalfY>());
  EXPECT_EQ(slot(15), rex::HostRoutineAddress<&game::PredFetch16x16HalfY>());
  EXPECT_EQ(slot(7), rex::HostRoutineAddress<&game::PredFetch8x8HalfY>());
  EXPECT_EQ(slot(3), rex::HostRoutineAddress<&game::PredFetch8x8HalfXY>());
  EXPECT_EQ(slot(13), rex::HostRoutineAddress<&game::PredFetch16x16HalfX>());
  EXPECT_EQ(slot(0), slot(4));
  EXPECT_EQ(slot(8), rex::HostRoutineAddress<&game::PredFetch16x16Full>());
}

}  // namespace
