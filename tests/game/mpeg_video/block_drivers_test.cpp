// The macroblock block drivers and the inverse-transform dispatch: which
// routines they call with what, and a whole intra macroblock from its bits
// to its 16-bit results.
#include <string>
#include <vector>

#include "game/mpeg_video/block_drivers.h"
#include "game/mpeg_video/reconstruction.h"
#include "mpeg_test.h"

namespace {

using mpegtest::MpegTest;

// Fixture that lays out one decoder instance in guest memory for both the dispatch routines and
// the block drivers. The six coefficient blocks start at offset 1792 with 256 bytes each, and the
// pointer table at 904 leads to the blocks of 16-bit results. Tests either put recording fakes in
// the routine slots or run the bound routines and compare samples.
class BlockDrivers : public MpegTest {
 protected:
  // Bytes 0..5 hold one decoder result per block, the word at 40 is the block mask and the word at
  // 52 the address of the output pointer table.
  static constexpr uint32_t kRecord = kInstance + 120;

  void SetUp() override {
    MpegTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterMpegVideoRoutines);
    game::InitReconstructParams(kRecord);
    auto d = Record<game::DecoderInstance>(kInstance);
    d->reconstruct.coefficientBlocks = kInstance + 1792;
    d->reconstruct.destinations = kInstance + 904;
    // Offsets in block order Y0..Y3, Cb, Cr. A result block takes 128 bytes, 64 samples of two
    // bytes, and the chroma blocks lie below the luma ones, so the addresses do not simply rise
    // with the block number.
    const uint32_t destinations[6] = {1280, 1408, 1536, 1664, 1024, 1152};
    for (int k = 0; k < 6; ++k) d->outputPointers[k] = kInstance + destinations[k];
  }

  // Fakes in the DC-only and transform slots that record their calls.
  void FakeTransforms() {
    auto r = Record<game::ReconstructParams>(kRecord);
    r->dcOnlyRoutine = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      // The block number is recovered from the coefficient address: 1792 + 512 gives block 2. It
      // is pushed first because the next check uses it to find the output pointer that must come
      // with that block.
      dc_fills_.push_back((uint32_t(ctx.r3.u32) - (kInstance + 1792)) / 256);
      EXPECT_EQ(uint32_t(ctx.r4.u32), ReadBE<uint32_t>(kInstance + 904 + 4 * dc_fills_.back()));
    });
    r->transformRoutine = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      EXPECT_EQ(uint32_t(ctx.r3.u32), kRecord);
      transform_masks_.push_back(ReadBE<uint32_t>(kRecord + 40));
      EXPECT_EQ(ReadBE<uint32_t>(kRecord + 52), kInstance + 904);
    });
  }
  void SetResultBytes(std::vector<uint8_t> bytes) {
    for (uint32_t k = 0; k < 6; ++k) WriteBE<uint8_t>(kRecord + k, bytes[k]);
  }

  std::vector<uint32_t> dc_fills_;
  std::vector<uint32_t> transform_masks_;
};

// A result byte of 0 means the block has only a DC term and goes to the fill routine; a non-zero
// byte puts the block in the transform mask, where block k is bit 31 - k. Bytes {1, 0, 1, 0, 0, 2}
// select blocks 0, 2 and 5: 0x80000000 + 0x20000000 + 0x04000000 = 0xA4000000.
TEST_F(BlockDrivers, IntraDispatchFillsDcBlocksAndTransformsTheRestOnce) {
  FakeTransforms();
  struct Case {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> fills;
    std::vector<uint32_t> masks;
  };
  const Case cases[] = {
      {{1, 0, 1, 0, 0, 2}, {1, 3, 4}, {0xA4000000}},
      {{1, 1, 1, 1, 1, 1}, {}, {0xFC000000}},
      {{0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5}, {}},
  };
  for (const Case& c : cases) {
    dc_fills_.clear();
    transform_masks_.clear();
    // A mark that no case expects as its mask: with no block to transform, the dispatch must
    // neither call the transform nor write this word.
    WriteBE<uint32_t>(kRecord + 40, 0x12345678);
    SetResultBytes(c.bytes);
    game::InverseTransformIntraMacroblock(kRecord);
    EXPECT_EQ(dc_fills_, c.fills);
    EXPECT_EQ(transform_masks_, c.masks);
    if (c.masks.empty()) {
      EXPECT_EQ(ReadBE<uint32_t>(kRecord + 40), 0x12345678u);  // unchanged
    }
  }
}

// Here the mask is input as well as output: a block outside it is skipped even when its result
// byte is 0. In the third case all six blocks are coded, bytes 3 and 7 pick blocks 1 and 4, and
// the mask shrinks to 0x40000000 + 0x08000000 = 0x48000000 before the single transform call.
TEST_F(BlockDrivers, CodedDispatchTakesOnlyPatternBlocks) {
  FakeTransforms();
  struct Case {
    uint32_t mask;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> fills;
    std::vector<uint32_t> masks;
  };
  const Case cases[] = {
      {0xFC000000, {0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5}, {}},
      {0x24000000, {1, 0, 1, 0, 0, 2}, {}, {0x24000000}},
      {0xFC000000, {0, 3, 0, 0, 7, 0}, {0, 2, 3, 5}, {0x48000000}},
      {0, {0, 0, 0, 0, 0, 0}, {}, {}},
  };
  for (const Case& c : cases) {
    dc_fills_.clear();
    transform_masks_.clear();
    WriteBE<uint32_t>(kRecord + 40, c.mask);
    SetResultBytes(c.bytes);
    game::InverseTransformCodedMacroblock(kRecord, 0);
    EXPECT_EQ(dc_fills_, c.fills) << std::hex << c.mask;
    EXPECT_EQ(transform_masks_, c.masks) << std::hex << c.mask;
  }
}

TEST_F(BlockDrivers, DriversFillTheBlockRecordAndCallTheirSlots) {
  struct Call {
    uint32_t coefficients, weights, predictor, table;
    int32_t scale, non_intra;
  };
  std::vector<Call> calls;
  auto decoder = [&](rex::PPCContext& ctx, uint8_t*) {
    EXPECT_EQ(uint32_t(ctx.r3.u32), kInstance);
    EXPECT_EQ(uint32_t(ctx.r4.u32), kParams);
    auto p = Record<game::BlockDecodeParams>(kParams);
    calls.push_back({p->coefficients, p->weights, p->dcPredictor, p->dcSizeTable, p->quantiserScale, p->nonIntra});
    // Call 1 returns 0xFF, call 2 returns 0xFE and so on, so a stored byte tells which call it
    // came from.
    ctx.r3.s64 = 0x100 - int64_t(calls.size());  // the low byte is kept
  };
  std::vector<std::pair<uint32_t, uint32_t>> reconstructions;
  auto reconstruct = [&](rex::PPCContext& ctx, uint8_t*) {
    reconstructions.push_back({uint32_t(ctx.r3.u32), uint32_t(ctx.r4.u32)});
  };
  auto d = Record<game::DecoderInstance>(kInstance);
  d->intraBlockDecoder = fakes_.AddAnywhere(decoder);
  d->nonIntraBlockDecoder = fakes_.AddAnywhere(decoder);
  d->intraTransformRoutine = fakes_.AddAnywhere(reconstruct);
  d->codedTransformRoutine = fakes_.AddAnywhere(reconstruct);
  d->quantiserScaleCode = 7;
  d->lumaDcSizeTable = 0x11110000;
  d->chromaDcSizeTable = 0x22220000;
  // The fake decoder writes no coefficients, so the zeros found later can only come from the
  // driver clearing the blocks.
  for (uint32_t i = 0; i < 6 * 64; ++i) WriteBE<uint32_t>(kInstance + 1792 + 4 * i, 0xBADBAD);
  game::DecodeIntraMacroblockBlocks(kInstance);
  ASSERT_EQ(calls.size(), 6u);
  for (uint32_t k = 0; k < 6; ++k) {
    EXPECT_EQ(calls[k].coefficients, kInstance + 1792 + 256 * k);
    EXPECT_EQ(calls[k].weights, kInstance + 3328);
    EXPECT_EQ(calls[k].predictor, kInstance + (k < 4 ? 876 : k == 4 ? 880 : 884));
    EXPECT_EQ(calls[k].table, k < 4 ? 0x11110000u : 0x22220000u);
    EXPECT_EQ(calls[k].scale, 7);
    EXPECT_EQ(calls[k].non_intra, 0);
    EXPECT_EQ(ReadBE<uint8_t>(kInstance + 120 + k), 0xFF - k);
  }
  for (uint32_t i = 0; i < 6 * 64; ++i) ASSERT_EQ(ReadBE<uint32_t>(kInstance + 1792 + 4 * i), 0u) << i;
  ASSERT_EQ(reconstructions.size(), 1u);
  EXPECT_EQ(reconstructions[0].first, kRecord);
  // Coded macroblocks: blocks by pattern bits 29..24 only.
  struct Case {
    uint32_t pattern;
    std::vector<uint32_t> blocks;
    uint32_t mask;
  };
  // Block k is coded when bit 29 - k is set, and the mask stored in the record is the pattern
  // shifted left by two: 0x21000000 has bits 29 and 24, so blocks 0 and 5, and becomes 0x84000000.
  // Bits 31 and 30 fall out of the shift and select nothing, so 0xC0FFFFFF decodes no block.
  const Case cases[] = {
      {0, {}, 0},
      {0xC0FFFFFF, {}, 0x03FFFFFC},
      {0x21000000, {0, 5}, 0x84000000},
      {0xFC000000, {0, 1, 2, 3}, 0xF0000000},
  };
  for (const Case& c : cases) {
    calls.clear();
    reconstructions.clear();
    for (uint32_t k = 0; k < 6; ++k) WriteBE<uint8_t>(kInstance + 120 + k, 0x55);
    d->pattern = c.pattern;
    game::DecodeCodedMacroblockBlocks(kInstance);
    ASSERT_EQ(calls.size(), c.blocks.size()) << std::hex << c.pattern;
    for (std::size_t i = 0; i < c.blocks.size(); ++i) {
      EXPECT_EQ(calls[i].coefficients, kInstance + 1792 + 256 * c.blocks[i]);
      EXPECT_EQ(calls[i].weights, kInstance + 3584);
      EXPECT_EQ(calls[i].non_intra, 1);
      // Results are numbered by call, not by block: with blocks 0 and 5 coded, block 5 is the
      // second call and holds 0xFE.
      EXPECT_EQ(ReadBE<uint8_t>(kInstance + 120 + c.blocks[i]), 0xFF - i);
    }
    EXPECT_EQ(ReadBE<uint32_t>(kInstance + 160), c.mask);
    // Reconstruction runs once even when no block is coded, and it gets the pattern as it was
    // before the shift.
    ASSERT_EQ(reconstructions.size(), 1u);
    EXPECT_EQ(reconstructions[0], std::make_pair(kRecord, c.pattern));
  }
}

// An intra macroblock's bits through the bound routines: DC-only blocks are
// filled with DC / 8, a block with an AC coefficient is transformed.
TEST_F(BlockDrivers, IntraMacroblockDecodesToItsResidualBlocks) {
  auto d = Record<game::DecoderInstance>(kInstance);
  game::SelectBlockDecoders(kInstance);
  game::BindPictureRoutines(kInstance);
  EXPECT_EQ(uint32_t(d->intraBlockDecoder), rex::HostRoutineAddress<&game::DecodeBlocksA>());
  EXPECT_EQ(uint32_t(d->nonIntraBlockDecoder), rex::HostRoutineAddress<&game::DecodeBlocksC>());
  EXPECT_EQ(uint32_t(d->lumaDcSizeTable), game::DecodeTable(game::kSlotLumaDcSizeShort));
  EXPECT_EQ(uint32_t(d->idctConstants), kWorkArea + 4448);
  for (int i = 0; i < 64; ++i) d->intraMatrix[i] = rex::Load<float>(game::DefaultIntraWeights + 4 * uint32_t(i));
  d->quantiserScaleCode = 4;
  vk8test::BitWriter w;
  w.Put("100 10");           // Y0: DC 1024
  w.Put("01 11 110 10");     // Y1: DC +3 (1048), F(1,0) = +1 x 2 x 4 x 16/16 -> 7
  // DC differences count in steps of 8 from the previous luma DC: 1048 - 7 x 8 = 992, and 992 / 8
  // = 124 is the flat value expected for Y2.
  w.Put("101 000 10");       // Y2: DC -7 -> 992
  w.Put("100 10");           // Y3: 992
  w.Put("10 10 10");         // Cb: +2 (1040)
  w.Put("01 0 10");          // Cr: size 1, bit 0: -1 (1016)
  LoadStream(w);
  rex::CallGuest<int32_t>(rex::HostRoutineAddress<&game::DecodeIntraMacroblockBlocks>(), kInstance);
  auto residual = [&](uint32_t offset, int y, int x) { return ReadBE<int16_t>(kInstance + offset + 16 * uint32_t(y) + 2 * uint32_t(x)); };
  const std::pair<uint32_t, int16_t> flat[] = {{1280, 128}, {1536, 124}, {1664, 124}, {1024, 130}, {1152, 127}};
  for (const auto& [offset, value] : flat) {
    for (int i = 0; i < 64; ++i) ASSERT_EQ(residual(offset, i / 8, i % 8), value) << offset;
  }
  // Y1: 131 plus 7 x 0.5 x cos((2x + 1) pi / 16) / sqrt 2 across each row.
  for (int y = 0; y < 8; ++y) {
    // F(1,0) = 7 adds 7 / (4 sqrt 2) x cos((2x + 1) pi / 16), about 1.21 at column 0, 0.24 at
    // column 3 and -1.21 at column 7, so 132.21, 131.24 and 129.79 round to these values.
    EXPECT_EQ(residual(1408, y, 0), 132);
    EXPECT_EQ(residual(1408, y, 3), 131);
    EXPECT_EQ(residual(1408, y, 7), 130);
  }
  EXPECT_EQ(BitsConsumed(), uint32_t(w.bits()));
  EXPECT_EQ(ReadBE<uint8_t>(kInstance + 121), uint8_t(-32));
  // Into the planes at row 1, column 2 of a 128-pitch picture.
  constexpr uint32_t kY = 0x41000000, kCb = 0x41100000, kCr = 0x41200000;
  Claim(kY, 0x4000);
  Claim(kCb, 0x1000);
  Claim(kCr, 0x1000);
  d->planes.y = kY;
  d->planes.cb = kCb;
  d->planes.cr = kCr;
  d->planes.lumaPitch = 128;
  d->planes.chromaPitch = 128;
  d->macroblockRow = 1;
  d->macroblockColumn = 2;
  for (uint32_t k = 0; k < 6; ++k) WriteBE<int32_t>(kInstance + 296 + 8 * k, 128);
  game::ReconstructIntraMacroblock(kInstance);
  // Macroblock row 1, column 2 starts 16 lines down and 2 x 16 = 32 samples in for luma; for
  // chroma the macroblock is 8 x 8, giving 8 lines and 16 samples.
  const uint32_t y0 = kY + 16 * 128 + 32, c0 = 8 * 128 + 16;
  EXPECT_EQ(ReadBE<uint8_t>(y0), 128);                       // Y0
  EXPECT_EQ(ReadBE<uint8_t>(y0 + 8), 132);                   // Y1, column 0
  EXPECT_EQ(ReadBE<uint8_t>(y0 + 7 * 128 + 15), 130);        // Y1, row 7, column 7
  EXPECT_EQ(ReadBE<uint8_t>(y0 + 8 * 128 + 3), 124);         // Y2
  EXPECT_EQ(ReadBE<uint8_t>(y0 + 15 * 128 + 15), 124);       // Y3
  EXPECT_EQ(ReadBE<uint8_t>(kCb + c0 + 7 * 128 + 7), 130);
  EXPECT_EQ(ReadBE<uint8_t>(kCr + c0), 127);
  EXPECT_EQ(ReadBE<uint8_t>(y0 - 1), 0);                     // nothing left of the macroblock
  EXPECT_EQ(ReadBE<uint8_t>(y0 + 16), 0);                    // nor right of it
}

}  // namespace
