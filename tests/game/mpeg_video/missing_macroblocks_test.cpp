// Skipped runs and the handling of macroblocks no slice delivered.
#include <tuple>
#include <vector>

#include "game/mpeg_video/instance_setup.h"
#include "game/mpeg_video/missing_macroblocks.h"
#include "game/mpeg_video/reconstruction.h"
#include "mpeg_test.h"

namespace {

using mpegtest::MpegTest;

// The two copy operands sit in the instance at +624 (source) and +640 (destination), and the
// picture being decoded at +688. Here +640 and +688 share one base, so a copy lands in the decoded
// picture whichever record a routine uses. A test that must tell them apart moves +640 elsewhere.
class MissingMacroblocks : public MpegTest {
 protected:
  static constexpr uint32_t kForward = 0x41000000, kCurrent = 0x41200000;
  // Both pitches exceed the 352 and 176 samples shown per line, and chroma is exactly half of
  // luma. FakeCopies relies on that ratio when it derives the chroma offset from the luma offset.
  static constexpr int16_t kLumaPitch = 768, kChromaPitch = 384;

  void SetUp() override {
    MpegTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterMpegVideoRoutines);
    game::BindMacroblockBuffers(kInstance);
    auto d = Record<game::DecoderInstance>(kInstance);
    d->streamInfo.macroblocksPerRow = 22;
    d->streamInfo.macroblockRows = 15;
    Picture(kInstance + 624, kForward);
    Picture(kInstance + 640, kCurrent);
    Picture(kInstance + 688, kCurrent);
  }
  void Picture(uint32_t record, uint32_t base) { MpegTest::Picture(record, base, kLumaPitch, kChromaPitch); }
  // Address, row and column describe one position three times and must agree, so they are set
  // together. With 22 macroblocks per row, address 51 is row 2, column 7.
  void At(int32_t address) {
    auto d = Record<game::DecoderInstance>(kInstance);
    d->macroblockAddress = address;
    d->macroblockRow = address / 22;
    d->macroblockColumn = address % 22;
  }
  // Fake copies in every copy variant entry: (row, column, entry).
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> FakeCopies() {
    // Table entries are 8 bytes each, with the routine's address in the first word. Every entry
    // gets its own fake that captures its index, so a recorded copy also tells which variant was
    // chosen.
    for (uint32_t i = 0; i < 16; ++i) {
      WriteBE<uint32_t>(game::CopyVariantTable + 8 * i, fakes_.AddAnywhere([this, i](rex::PPCContext& ctx, uint8_t*) {
        EXPECT_EQ(uint32_t(ctx.r4.u32), kInstance + 624);
        EXPECT_EQ(uint32_t(ctx.r5.u32), kInstance + 640);
        const uint32_t luma = ReadBE<uint32_t>(uint32_t(ctx.r3.u32) + 4);
        const uint32_t chroma = ReadBE<uint32_t>(uint32_t(ctx.r3.u32));
        // The fake gets a pair of offsets, chroma first. For luma 24656 the row is 24656 / 12288 =
        // 2 and the rest is 80, so column 5; chroma must then be 2 * 8 * 384 + 80 / 2 = 6184.
        EXPECT_EQ(chroma, luma / (16 * kLumaPitch) * 8 * kChromaPitch + (luma % kLumaPitch) / 2);
        copies_.push_back({luma / (16 * kLumaPitch), (luma % kLumaPitch) / 16, i});
      }));
    }
    return {};
  }
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> copies_;
};

TEST_F(MissingMacroblocks, SkippedRunsWalkBackOverTheRowsAndReturn) {
  FakeCopies();
  auto d = Record<game::DecoderInstance>(kInstance);
  struct Case {
    int32_t address, increment;
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> expected;
  };
  // The increment counts the macroblock at the address itself, so an increment of n asks for n - 1
  // copies before it, in ascending order. Address 45 with increment 4 copies 42, 43 and 44, which
  // crosses from row 1 into row 2. The variant entry is the column modulo 16: column 20 uses entry
  // 4.
  const Case cases[] = {
      {50, 1, {}},
      {2 * 22 + 7, 3, {{2, 5, 5}, {2, 6, 6}}},
      {2 * 22 + 1, 4, {{1, 20, 4}, {1, 21, 5}, {2, 0, 0}}},
      {3, 10, {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}}},  // longer than the macroblocks before it: cut
  };
  for (const Case& c : cases) {
    copies_.clear();
    At(c.address);
    game::CopySkippedMacroblocks(kInstance, c.increment);
    EXPECT_EQ(copies_, c.expected) << c.address << " " << c.increment;
    // The position must come back unchanged after the run, because the macroblock that follows the
    // skipped ones is decoded at it.
    EXPECT_EQ(int32_t(d->macroblockAddress), c.address);
    EXPECT_EQ(int32_t(d->macroblockColumn), c.address % 22);
    EXPECT_EQ(int32_t(d->macroblockRow), c.address / 22);
  }
  // Row 2, column 5 at pitches 384 and 768: offsets 6184 and 24656.
  copies_.clear();
  At(2 * 22 + 6);
  game::CopySkippedMacroblocks(kInstance, 2);
  ASSERT_EQ(copies_.size(), 1u);
  EXPECT_EQ(copies_[0], std::make_tuple(2u, 5u, 5u));
  // The last copy's offsets stay in the instance: 2 * 8 * 384 + 5 * 8 for chroma and 2 * 16 * 768
  // + 5 * 16 for luma.
  EXPECT_EQ(ReadBE<uint32_t>(kInstance + 212), 6184u);
  EXPECT_EQ(ReadBE<uint32_t>(kInstance + 216), 24656u);
}

TEST_F(MissingMacroblocks, BPictureRunsRepeatTheLastPrediction) {
  auto d = Record<game::DecoderInstance>(kInstance);
  std::vector<int32_t> repeated;
  // The fake notes the address at the moment of each call, since the routine is expected to find
  // its macroblock through the instance and not through an argument.
  d->currentPredictionRoutine = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    EXPECT_EQ(uint32_t(ctx.r3.u32), kInstance);
    EXPECT_EQ(uint32_t(d->pattern), 0u);
    repeated.push_back(d->macroblockAddress);
  });
  // A nonzero pattern going in shows that the call clears it even when the increment is 1 and
  // nothing is repeated. A repeated macroblock has no coefficients of its own, so a leftover
  // pattern would add stale ones.
  d->pattern = 0xFC000000;
  At(30);
  game::RepeatSkippedMacroblocks(kInstance, 1);
  EXPECT_EQ(uint32_t(d->pattern), 0u);
  EXPECT_TRUE(repeated.empty());
  game::RepeatSkippedMacroblocks(kInstance, 4);
  EXPECT_EQ(repeated, (std::vector<int32_t>{27, 28, 29}));
  // No predicted macroblock yet: the forward reference's macroblock is copied
  // into the picture being decoded.
  for (uint32_t y = 0; y < 16; ++y) {
    // Each sample encodes its position, so a copy from a wrong column or line gives a different
    // value.
    for (uint32_t x = 0; x < 16 * 22; ++x) WriteBE<uint8_t>(kForward + y * kLumaPitch + x, uint8_t(x + y));
  }
  d->currentPredictionRoutine = 0;
  Picture(kInstance + 640, 0x41400000);  // the backward reference stays untouched
  At(5);
  game::RepeatSkippedMacroblocks(kInstance, 3);
  for (uint32_t x = 0; x < 16 * 22; ++x) {
    // Address 5 with increment 3 skips macroblocks 3 and 4, which cover luma columns 3 * 16 = 48
    // up to 5 * 16 - 1 = 79. Their neighbours must stay zero.
    const bool copied = x >= 48 && x < 80;
    EXPECT_EQ(ReadBE<uint8_t>(kCurrent + 5 * kLumaPitch + x), copied ? uint8_t(x + 5) : 0) << x;
    EXPECT_EQ(ReadBE<uint8_t>(0x41400000 + 5 * kLumaPitch + x), 0) << x;
  }
}

TEST_F(MissingMacroblocks, GapsArePredictedWithZeroVectorsAndRestored) {
  auto d = Record<game::DecoderInstance>(kInstance);
  struct Seen {
    int32_t count, type;
    uint32_t flags;
    int32_t vectors;
  };
  std::vector<Seen> seen;
  // The fake stands in for the routine that fills the gap and takes a snapshot of the state it
  // runs under. SkipMacroblocks changes that state only for the length of this call, so it cannot
  // be observed afterwards.
  d->remainderRoutine = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    // The four vector components are ORed together, so the result is zero only when each of them
    // is zero.
    seen.push_back({int32_t(ctx.r4.s32), d->streamInfo.pictureCodingType, d->macroblockTypeFlags,
                    d->forward.vectorX | d->forward.vectorY | d->backward.vectorX | d->backward.vectorY});
  });
  struct Case {
    int32_t type, decoded;
    uint32_t flags;
    int32_t seen_type;
    uint32_t seen_flags;
  };
  // Type 2 adds 0x08 to the flags it finds (0x02 becomes 0x0A). Type 1 is presented as type 2 and
  // loses 0x01. Type 3 keeps the directions already set, and falls back to 0x04 when there are
  // none.
  const Case cases[] = {
      {2, 1, 0x02, 2, 0x0A},
      {1, 3, 0x01, 2, 0x08},  // a later I picture: predicted, not concealed
      {3, 3, 0x0C, 3, 0x0C},  // after a bidirectional macroblock: both kept
      {3, 3, 0x00, 3, 0x04},
  };
  for (const Case& c : cases) {
    seen.clear();
    d->streamInfo.pictureCodingType = c.type;
    d->picturesDecoded = c.decoded;
    d->macroblockTypeFlags = c.flags;
    // One component in each direction starts out nonzero, so both the zeroing during the call and
    // the restoring after it are visible.
    d->forward.vectorX = 5;
    d->backward.vectorY = -3;
    d->lastDecoded = 10;
    At(14);
    game::SkipMacroblocks(kInstance);
    ASSERT_EQ(seen.size(), 1u);
    // The count is 14 - 10 + 1 = 5, the same form as the skip increment above: one more than the
    // four missing addresses 10 to 13.
    EXPECT_EQ(seen[0].count, 5);
    EXPECT_EQ(seen[0].type, c.seen_type);
    EXPECT_EQ(seen[0].flags, c.seen_flags);
    EXPECT_EQ(seen[0].vectors, 0);
    EXPECT_EQ(int32_t(d->streamInfo.pictureCodingType), c.type);
    EXPECT_EQ(uint32_t(d->macroblockTypeFlags), c.flags);
    EXPECT_EQ(int32_t(d->forward.vectorX), 5);
    EXPECT_EQ(int32_t(d->backward.vectorY), -3);
  }
  // The handler table: 0 plain, 1 with the tint, anything else the plain one.
  for (const auto& [index, handler] : {std::pair{0, rex::HostRoutineAddress<&game::SkipMacroblocks>()},
                                       std::pair{1, rex::HostRoutineAddress<&game::SkipAndMarkMacroblocks>()},
                                       std::pair{7, rex::HostRoutineAddress<&game::SkipMacroblocks>()}}) {
    WriteBE<int32_t>(kInstance + 448, index);
    EXPECT_EQ(game::SelectMissingMacroblockHandler(kInstance), handler);
    EXPECT_EQ(uint32_t(d->missingHandler), handler);
    EXPECT_EQ(int32_t(d->lastDecoded), -1);
  }
}

TEST_F(MissingMacroblocks, FirstPictureIsConcealedFromItsNeighbours) {
  auto d = Record<game::DecoderInstance>(kInstance);
  d->streamInfo.pictureCodingType = 1;
  d->picturesDecoded = 0;
  d->lastDecoded = -1;
  // The first slice starts at row 3: rows 0..2 are concealed, all from the
  // first macroblock's 16 and 128.
  At(3 * 22);
  game::SkipMacroblocks(kInstance);
  for (uint32_t y = 0; y < 48; ++y) {
    for (uint32_t x = 0; x < 352; ++x) ASSERT_EQ(ReadBE<uint8_t>(kCurrent + y * kLumaPitch + x), 0x10) << y << " " << x;
  }
  for (uint32_t y = 0; y < 24; ++y) {
    for (uint32_t x = 0; x < 176; ++x) {
      ASSERT_EQ(ReadBE<uint8_t>(kCurrent + 0x40000 + y * kChromaPitch + x), 0x80);
      ASSERT_EQ(ReadBE<uint8_t>(kCurrent + 0x60000 + y * kChromaPitch + x), 0x80);
    }
  }
  EXPECT_EQ(ReadBE<uint8_t>(kCurrent + 48 * kLumaPitch), 0);  // row 3 is the slice's
  // Replication: a line's last sample to the left, the line above below.
  for (uint32_t y = 0; y < 16; ++y) WriteBE<uint8_t>(kCurrent + y * kLumaPitch + 15, uint8_t(100 + y));
  for (uint32_t x = 0; x < 16; ++x) WriteBE<uint8_t>(kCurrent + 15 * kLumaPitch + 16 * 21 + x, uint8_t(200 + x));
  // The second argument is the first address to conceal, and the current address ends the range.
  // Here only macroblock 1 is filled, and in row 0 its source is the last column of macroblock 0,
  // line by line.
  At(2);
  game::ConcealMacroblocks(kInstance, 1);
  for (uint32_t y = 0; y < 16; ++y) EXPECT_EQ(ReadBE<uint8_t>(kCurrent + y * kLumaPitch + 16 + 7), 100 + y);
  // Only macroblock 43 is filled: row 1, column 21. Below the top row the source is the line
  // above, so its column 3 repeats 200 + 3 on all 16 lines.
  At(44);
  game::ConcealMacroblocks(kInstance, 43);
  for (uint32_t y = 16; y < 32; ++y) EXPECT_EQ(ReadBE<uint8_t>(kCurrent + y * kLumaPitch + 16 * 21 + 3), 203);
}

TEST_F(MissingMacroblocks, MarkingHandlerTintsWhatItFilled) {
  auto d = Record<game::DecoderInstance>(kInstance);
  d->streamInfo.pictureCodingType = 1;
  d->picturesDecoded = 0;
  d->lastDecoded = 10;
  At(13);
  game::SkipAndMarkMacroblocks(kInstance);
  // Macroblocks 10..12 repeat the (zero) samples left of them; the tint
  // turns their Cb 0 into 0x6E, Cr stays 0, nothing else changes.
  for (uint32_t x = 0; x < 176; ++x) {
    // The gap runs from lastDecoded, 10, up to but not including 13. At 8 chroma samples per
    // macroblock that is columns 80 to 103.
    const bool inside = x >= 80 && x < 104;
    EXPECT_EQ(ReadBE<uint8_t>(kCurrent + 0x40000 + 7 * kChromaPitch + x), inside ? 0x6E : 0) << x;
    EXPECT_EQ(ReadBE<uint8_t>(kCurrent + 0x60000 + x), 0) << x;
  }
}

}  // namespace
