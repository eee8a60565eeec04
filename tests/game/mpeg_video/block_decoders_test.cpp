// The bit reader, the coefficient dispatch, the dequantisation pass and the
// three block decoders, on streams the tests write.
#include <algorithm>
#include <cmath>
#include <string>

#include "mpeg_test.h"

namespace {

using mpegtest::MpegTest;
using vk8test::BitWriter;

class BlockDecoders : public MpegTest {
 protected:
  // Decodes one intra luminance block of `bits` (DC included) at scale 1.
  int32_t DecodeIntra(std::string_view bits, int32_t scale = 1, int skip = 0) {
    BitWriter w;
    w.Put(std::string(size_t(skip), '0'));
    w.Put(bits);
    LoadStream(w, skip);
    SetIntraParams(scale);
    return game::DecodeBlocksA(kInstance, kParams);
  }
  int32_t DecodeCoded(std::string_view bits, int32_t scale = 1, int skip = 0) {
    BitWriter w;
    w.Put(std::string(size_t(skip), '0'));
    w.Put(bits);
    LoadStream(w, skip);
    SetNonIntraParams(scale);
    // Old values must not survive.
    for (uint32_t i = 0; i < 64; ++i) WriteBE<uint32_t>(kBlock0 + 4 * i, 0x12345678);
    return game::DecodeBlocksC(kInstance, kParams);
  }
  // The 6 + 8 (or 16) bits of an escape.
  static std::string Escape(int run, int level) {
    BitWriter w;
    w.Put(0b000001, 6);
    w.Put(uint32_t(run), 6);
    if (level >= -127 && level <= 127 && level != 0) {
      w.Put(uint32_t(level) & 0xFF, 8);
    } else {
      w.Put(level < 0 ? 0x80 : 0x00, 8);
      w.Put(uint32_t(level < 0 ? level + 256 : level), 8);
    }
    std::string s;
    for (std::size_t i = 0; i < w.bits(); ++i) s += (w.bytes()[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return s;
  }
};

TEST_F(BlockDecoders, ReaderConsumesAcrossWordsAndStopsAtItsChunk) {
  BitWriter w;
  w.Put(0x12345678, 32);
  w.Put(0x9ABCDEF0, 32);
  w.Put(0x0F0F0F0F, 32);
  w.Put(0x55, 8);  // a partial last word
  LoadStream(w);
  WriteBE<uint32_t>(kStream + 16, 0xFFFFFFFF);  // past the chunk
  game::VideoBitReader reader(kInstance);
  EXPECT_EQ(reader.Peek32(), 0x12345678u);
  EXPECT_EQ(reader.Peek16(), 0x1234u);
  reader.Consume(12);
  EXPECT_EQ(reader.Peek32(), 0x456789ABu);
  EXPECT_EQ(reader.Peek16(), 0x4567u);  // bitsUsed 12: all 16 bits from the current word
  reader.Consume(8);
  EXPECT_EQ(reader.Peek16(), 0x6789u);  // bitsUsed 20: across both words
  reader.Consume(12);                   // exactly to the end of the word
  EXPECT_EQ(reader.Peek32(), 0x9ABCDEF0u);
  reader.Consume(32);
  EXPECT_EQ(reader.Peek32(), 0x0F0F0F0Fu);
  reader.Consume(32);
  EXPECT_EQ(reader.Peek32(), 0x55000000u);  // the last byte, then zeros
  reader.Consume(32);
  EXPECT_EQ(reader.Peek32(), 0u);  // nothing past the chunk is read
  reader.Consume(32);
  EXPECT_EQ(reader.Peek32(), 0u);
}

// Every run/level code of the coefficient table, after a size-0 DC and
// followed by end-of-block, in the intra decoder; and as the first code of a
// non-intra block (where run 0 level 1 is "1s").
TEST_F(BlockDecoders, EveryCoefficientCodeDecodesInBothForms) {
  for (const auto& c : vk8test::kMpegCoefficientCodes) {
    for (int sign = 0; sign < 2; ++sign) {
      const std::string code = std::string(c.bits) + (sign ? "1" : "0");
      const int32_t result = DecodeIntra("100 " + code + " 10");
      const uint32_t slot = ScanSlot(c.run + 1);
      const float expected = float(sign ? -(2 * c.level - 1) : 2 * c.level - 1);
      EXPECT_EQ(Coefficient(slot), expected) << c.bits;
      EXPECT_EQ(result, -int32_t(slot)) << c.bits;
      EXPECT_EQ(BitsConsumed(), uint32_t(3 + vk8test::BitCount(code) + 2)) << c.bits;
      for (uint32_t s = 1; s < 64; ++s) {
        if (s != slot) { ASSERT_EQ(Coefficient(s), 0.0f) << c.bits << " slot " << s; }
      }
      const std::string first = c.run == 0 && c.level == 1 ? std::string("1") + (sign ? "1" : "0") : code;
      const int32_t coded = DecodeCoded(first + " 10");
      const uint32_t first_slot = ScanSlot(c.run);
      EXPECT_EQ(Coefficient(first_slot), float(sign ? -(2 * c.level + 1) : 2 * c.level + 1)) << c.bits;
      EXPECT_EQ(coded, int32_t(first_slot)) << c.bits;
      EXPECT_EQ(BitsConsumed(), uint32_t(vk8test::BitCount(first) + 2)) << c.bits;
    }
  }
}

TEST_F(BlockDecoders, IntraBlockCasesGiveTheirCoefficientsAndResults) {
  struct Case {
    std::string bits;
    int32_t scale;
    int32_t predictor_change;  // luminance DC predictor
    int position;              // scan position checked (-1: none)
    float value;
    int32_t result;            // as a slot expression below: -slot or 0
    uint32_t consumed;
  };
  const Case cases[] = {
      // DC size 0 then end of block: predictor unchanged, result 0.
      {"100 10", 1, 0, -1, 0, 0, 5},
      // Size 8 with bits 00000000: differential -255, predictor -2040.
      {"1111 110 0000 0000 10", 1, -2040, -1, 0, 0, 17},
      // Size 2, bits 11: +3, predictor +24; (0,+1) at scale 8 -> 15.
      {"01 11 110 10", 8, 24, 1, 15.0f, 1, 9},
      {"100 111 10", 8, 0, 1, -15.0f, 1, 8},
      // Escapes: -256 and 200.
      {"100 " + Escape(0, -256) + " 10", 1, 0, 1, -511.0f, 1, 33},
      {"100 " + Escape(2, 200) + " 10", 1, 0, 3, 399.0f, 3, 33},
      // (3,+2) then end: 0010 0100 0.
      {"100 0010 0100 0 10", 2, 0, 4, 7.0f, 4, 14},
  };
  for (const Case& c : cases) {
    WriteBE<int32_t>(kInstance + 876, 1024);
    const int32_t result = DecodeIntra(c.bits, c.scale);
    EXPECT_EQ(Predictor(0), 1024 + c.predictor_change) << c.bits;
    EXPECT_EQ(Coefficient(0), float(1024 + c.predictor_change)) << c.bits;
    if (c.position >= 0) { EXPECT_EQ(Coefficient(ScanSlot(c.position)), c.value) << c.bits; }
    EXPECT_EQ(result, c.result == 0 ? 0 : -int32_t(ScanSlot(c.result))) << c.bits;
    EXPECT_EQ(BitsConsumed(), c.consumed) << c.bits;
  }
  // A last coefficient at slot 5: the caller's flag byte is 0xFB. Slot 5 is
  // F(5, 0)... found through the scan table.
  int position5 = 0;
  while (ScanSlot(position5) != 5) ++position5;
  const int32_t result = DecodeIntra("100 " + Escape(position5 - 1, 1) + " 10");
  EXPECT_EQ(result, -5);
  EXPECT_EQ(uint8_t(result), 0xFB);
}

// The dispatch's multi-code entries (v = the 9 bits after a size-0 DC).
TEST_F(BlockDecoders, DispatchEntriesDecodeTheirCodesAtOneStroke) {
  struct Case {
    const char* bits;
    std::vector<std::pair<int, float>> coefficients;  // scan position, value
    uint32_t consumed;                                 // after the DC code
  };
  const Case cases[] = {
      {"111 111 111 10", {{1, -1}, {2, -1}, {3, -1}}, 11},
      {"110 10", {{1, 1}}, 5},
      {"111 0010 10 10", {{1, -1}, {2, 5}}, 11},
      {"0111 01000 10", {{2, -1}, {3, 3}}, 11},
      {"0000 1000 10", {{3, 3}}, 10},
      {"110 " "000001 000011 00000101" " 10", {{1, 1}, {5, 9}}, 25},
      {"110 001 010 10", {{1, 1}, {2, 5}}, 11},
      {"110 110 10", {{1, 1}, {2, 1}}, 8},
      {"000 100 010", {{8, 1}}, 9},
      {"0000 1010 10", {{10, 1}}, 10},
      {"001 001 101 10", {{1, -9}}, 11},
  };
  for (const Case& c : cases) {
    DecodeIntra(std::string("100 ") + c.bits);
    for (const auto& [position, value] : c.coefficients) EXPECT_EQ(Coefficient(ScanSlot(position)), value) << c.bits;
    EXPECT_EQ(BitsConsumed(), 3 + c.consumed) << c.bits;
  }
  // Every 9-bit value has an action; 166 distinct ones.
  const game::DispatchAction* table = game::CoefficientDispatchTable();
  std::vector<std::string> distinct;
  for (int v = 0; v < 512; ++v) {
    const game::DispatchAction& a = table[v];
    std::string key(reinterpret_cast<const char*>(&a), sizeof a);
    if (a.kind == game::DispatchKind::kLongCode) key = v == 0 ? "L0" : v == 1 ? "L1" : v < 4 ? "L2" : "L4";
    if (std::find(distinct.begin(), distinct.end(), key) == distinct.end()) distinct.push_back(key);
    EXPECT_TRUE(a.kind != game::DispatchKind::kSymbols || a.count > 0 || a.endOfBlock) << v;
  }
  EXPECT_EQ(distinct.size(), 166u);
}

TEST_F(BlockDecoders, CodesAcrossAWordBoundaryDecodeAsAnywhere) {
  // Two 9-bit codes ending past the first word, then a long code and an
  // escape across the next.
  const std::string block = "100 0010 0110 0 0010 0001 1 0000 0000 0111 11 0 000001 000010 10000000 00000001 10";
  DecodeIntra(block);
  const float aligned[4] = {Coefficient(ScanSlot(1)), Coefficient(ScanSlot(2)), Coefficient(ScanSlot(3)),
                            Coefficient(ScanSlot(6))};
  EXPECT_EQ(aligned[0], 9.0f);
  EXPECT_EQ(aligned[1], -11.0f);
  EXPECT_EQ(aligned[2], 31.0f);
  EXPECT_EQ(aligned[3], -509.0f);
  for (int skip = 1; skip < 32; ++skip) {
    DecodeIntra(block, 1, skip);
    EXPECT_EQ(Coefficient(ScanSlot(1)), aligned[0]) << skip;
    EXPECT_EQ(Coefficient(ScanSlot(2)), aligned[1]) << skip;
    EXPECT_EQ(Coefficient(ScanSlot(3)), aligned[2]) << skip;
    EXPECT_EQ(Coefficient(ScanSlot(6)), aligned[3]) << skip;
    EXPECT_EQ(BitsConsumed(), uint32_t(skip + vk8test::BitCount(block))) << skip;
  }
}

TEST_F(BlockDecoders, SixtyFourRunsFillTheBlockAndARunPastItEndsIt) {
  std::string full = "100";
  for (int i = 0; i < 63; ++i) full += " 110";
  EXPECT_EQ(DecodeIntra(full + " 10"), -63);
  for (uint32_t s = 1; s < 64; ++s) EXPECT_EQ(Coefficient(s), 1.0f) << s;
  // One more coefficient, and a run that jumps past 63: the block ends at
  // that code, nothing is stored outside its 64 slots.
  for (uint32_t i = 0; i < 64; ++i) WriteBE<uint32_t>(kBlock0 + 256 + 4 * i, 0xCAFEF00D);
  DecodeIntra(full + " 110 110 110 10");
  EXPECT_EQ(BitsConsumed(), uint32_t(3 + 63 * 3 + 9));  // the last lookup's three codes
  DecodeIntra("100 110 " + Escape(63, 5) + " 10");
  EXPECT_EQ(Coefficient(ScanSlot(1)), 1.0f);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(ReadBE<uint32_t>(kBlock0 + 256 + 4 * i), 0xCAFEF00Du) << i;
  std::string coded = "1 0";
  for (int i = 0; i < 63; ++i) coded += " 110";
  EXPECT_EQ(DecodeCoded(coded + " 110 10"), -63);
  for (uint32_t s = 0; s < 64; ++s) EXPECT_EQ(Coefficient(s), 3.0f) << s;
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(ReadBE<uint32_t>(kBlock0 + 256 + 4 * i), 0xCAFEF00Du) << i;
}

TEST_F(BlockDecoders, DataEndingInsideABlockReadsZerosNotWhatFollows) {
  BitWriter w;
  w.Put("100 110");  // no end of block: the chunk ends
  LoadStream(w);
  for (uint32_t i = 1; i < 16; ++i) WriteBE<uint32_t>(kStream + 4 * i, 0xFFFFFFFF);  // beyond the chunk
  SetIntraParams(1);
  game::DecodeBlocksA(kInstance, kParams);
  // Zeros decode as 17-bit codes (run 1, level 18) until the block is full.
  EXPECT_EQ(Coefficient(ScanSlot(1)), 1.0f);
  EXPECT_EQ(Coefficient(ScanSlot(3)), 35.0f);
  EXPECT_EQ(Coefficient(ScanSlot(2)), 0.0f);
}

TEST_F(BlockDecoders, DPictureBlocksEndAfterTheirDc) {
  Record<game::DecoderInstance>(kInstance)->streamInfo.pictureCodingType = game::kDPictureType;
  EXPECT_EQ(DecodeIntra("01 10 111 110"), 0);  // size 2, +2; the rest is the next block's
  EXPECT_EQ(Predictor(0), 1024 + 16);
  EXPECT_EQ(BitsConsumed(), 4u);
  for (uint32_t s = 1; s < 64; ++s) EXPECT_EQ(Coefficient(s), 0.0f);
}

TEST_F(BlockDecoders, ElevenBitDcDecoderAddsTheDifferentialUnscaled) {
  auto p = Record<game::BlockDecodeParams>(kParams);
  const uint32_t chroma_full = game::DecodeTable(game::kSlotChromaDcSize);
  struct Case {
    const char* bits;
    int32_t predictor;
  };
  // Chroma size 3 (110): 011 is -4, 101 is +5; three blocks of one component.
  const Case cases[] = {{"110 011 10", 1020}, {"110 101 10", 1025}, {"00 10", 1025}, {"1111 1111 11 000000 00001 10", 1025 - 2046}};
  BitWriter w;
  for (const Case& c : cases) w.Put(c.bits);
  LoadStream(w);
  int32_t expected_bits = 0;
  for (const Case& c : cases) {
    SetIntraParams(1, true);
    p->dcSizeTable = chroma_full;
    EXPECT_EQ(game::DecodeBlocksB(kInstance, kParams), 0) << c.bits;
    EXPECT_EQ(Predictor(1), c.predictor) << c.bits;
    EXPECT_EQ(Coefficient(0), float(c.predictor)) << c.bits;
    expected_bits += vk8test::BitCount(c.bits);
    EXPECT_EQ(BitsConsumed(), uint32_t(expected_bits)) << c.bits;
  }
}

TEST_F(BlockDecoders, NonIntraBlocksFollowTheFirstCoefficientForm) {
  // 1s then end: (2 + 1) x 8 = 24, oddified 23.
  EXPECT_EQ(DecodeCoded("1 0 10", 8), 0);
  EXPECT_EQ(Coefficient(0), 23.0f);
  EXPECT_EQ(BitsConsumed(), 4u);
  for (uint32_t s = 1; s < 64; ++s) EXPECT_EQ(Coefficient(s), 0.0f) << s;
  EXPECT_EQ(DecodeCoded("1 1 10", 8), 0);
  EXPECT_EQ(Coefficient(0), -23.0f);
  EXPECT_EQ(DecodeCoded("0100 0 10", 1), 0);
  EXPECT_EQ(Coefficient(0), 5.0f);
  EXPECT_EQ(BitsConsumed(), 7u);
  // (1,-1), (0,+1), end at scale 2: -5 and +5; the result is minus the
  // second slot.
  EXPECT_EQ(DecodeCoded("011 1 11 0 10", 2), -int32_t(ScanSlot(2)));
  EXPECT_EQ(Coefficient(ScanSlot(1)), -5.0f);
  EXPECT_EQ(Coefficient(ScanSlot(2)), 5.0f);
  // Only coefficient at position 5: the result is its slot.
  EXPECT_EQ(DecodeCoded("0001 11 0 10", 1), int32_t(ScanSlot(5)));
  // Escape run 63, then end; escape -255 (word 0xFFFF01FF, 511 at scale 1).
  EXPECT_EQ(DecodeCoded(Escape(63, 3) + " 10", 1), int32_t(ScanSlot(63)));
  EXPECT_EQ(Coefficient(ScanSlot(63)), 7.0f);
  EXPECT_EQ(DecodeCoded(Escape(0, -255) + " 10", 1), 0);
  EXPECT_EQ(Coefficient(0), -511.0f);
  EXPECT_EQ(ReadBE<int32_t>(kParams + 12), 28);
  // A 15-bit first code (run 0, level 16) from the fourth long table.
  EXPECT_EQ(DecodeCoded("0000 0000 0111 11 0 10", 1), 0);
  EXPECT_EQ(Coefficient(0), 33.0f);
  // A 28-bit escape from bit 31 of a word: afterwards 27 bits used of the
  // word after next... the reader moved one word on.
  DecodeCoded(Escape(1, -255) + " 10", 1, 31);
  EXPECT_EQ(Coefficient(ScanSlot(1)), -511.0f);
  EXPECT_EQ(BitsConsumed(), uint32_t(31 + 28 + 2));
  // An escape of level 0 stores magnitude 1: weight x scale, oddified.
  DecodeCoded("000001 000000 00000000 00000000 10", 4);
  EXPECT_EQ(Coefficient(0), 3.0f);
}

TEST_F(BlockDecoders, DequantisationOddifiesTowardZeroWithoutAClamp) {
  constexpr uint32_t kWeights = 0x40600000;
  struct Case {
    uint32_t word;
    float weight;
    int32_t scale;
    float expected;
  };
  const Case cases[] = {
      {0x00000002, 1.0f, 8, 15.0f},       {0xFFFF0002, 1.0f, 8, -15.0f},  {0x00000006, 1.0f, 1, 5.0f},
      {0x00000002, 1.0f, 1, 1.0f},        {0x00000000, 1.0f, 31, 0.0f},   {0x00000007, 1.0f, 1, 7.0f},
      {0x00000002, 11.25f, 1, 21.0f},     {0x000001FE, 255.0f / 16.0f, 31, 251971.0f},
      {0xFFFF0200, 255.0f / 16.0f, 31, -252959.0f},
  };
  Claim(kWeights, 256);
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < 64; ++i) {
      WriteBE<uint32_t>(kBlock0 + 4 * i, c.word);
      WriteBE<float>(kWeights + 4 * i, c.weight);
    }
    WriteBE<float>(kBlock0, 1234.5f);  // the DC lane keeps its float
    game::DequantiseBlock(kBlock0, kWeights, c.scale, 1);
    EXPECT_EQ(Coefficient(0), 1234.5f);
    for (uint32_t s = 1; s < 64; ++s) ASSERT_EQ(Coefficient(s), c.expected) << std::hex << c.word;
  }
}

TEST_F(BlockDecoders, DcOnlyFillRoundsHalvesAwayFromZero) {
  constexpr uint32_t kOut = 0x40600000;
  Claim(kOut, 160);
  const std::pair<float, int16_t> cases[] = {{1024.0f, 128}, {12.0f, 2}, {-12.0f, -2}, {11.0f, 1}, {-11.0f, -1},
                                             {8.9f, 1},      {65540.0f, 1}, {-4.0f, -1}, {3.0f, 0}, {3e10f, 0}};
  for (const auto& [dc, expected] : cases) {
    WriteBE<float>(kBlock0, dc);
    WriteBE<uint32_t>(kOut + 128, 0xDEADBEEF);
    game::FillDcBlock(kBlock0, kOut);
    for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(ReadBE<int16_t>(kOut + 2 * i), expected) << dc;
    EXPECT_EQ(ReadBE<uint32_t>(kOut + 128), 0xDEADBEEFu);
  }
}

}  // namespace

namespace {

class MotionVectors : public mpegtest::MpegTest {
 protected:
  static constexpr uint32_t kRecord = kInstance + 780;
  void Motion(int32_t f_code, bool full_pel, int32_t predictor) {
    auto m = Record<game::MotionRecord>(kRecord);
    m->fullPel = full_pel ? 1 : 0;
    m->rSize = f_code - 1;
    m->wrapShift = 28 - f_code;
    m->f = f_code == 0 ? 0 : 1 << (f_code - 1);
    m->predictorX = predictor;
    m->vectorX = 12345;
  }
  int32_t Decode(std::string_view bits) {
    vk8test::BitWriter w;
    w.Put(bits);
    LoadStream(w);
    return game::DecodeMotionComponent(kInstance, kRecord, kRecord + 24, kRecord + 16);
  }
};

TEST_F(MotionVectors, ComponentsDecodeWithResidualWrapAndFullPel) {
  struct Case {
    const char* bits;
    int32_t f_code;
    bool full_pel;
    int32_t predictor, vector, new_predictor;
    uint32_t consumed;
  };
  const Case cases[] = {
      {"1", 1, false, 7, 7, 7, 1},            // motion code 0: the predictor
      {"0001 0 1", 2, false, 30, -28, -28, 6},  // +3, residual 1: d = 6, 36 wraps to -28
      {"0001 1 0", 2, false, 0, -5, -5, 6},    // -3, residual 0: d = -(2 x 2 + 0 + 1)
      {"010", 1, true, 2, 6, 3, 3},            // full_pel: 3 stored as 6
      {"0000 0011 001", 1, false, 0, -16, -16, 11},
      {"010", 0, false, 4, 5, 5, 3},           // f_code 0: no residual bits read
  };
  for (const Case& c : cases) {
    Motion(c.f_code, c.full_pel, c.predictor);
    EXPECT_EQ(Decode(c.bits), 0) << c.bits;
    auto m = Record<game::MotionRecord>(kRecord);
    EXPECT_EQ(int32_t(m->vectorX), c.vector) << c.bits;
    EXPECT_EQ(int32_t(m->predictorX), c.new_predictor) << c.bits;
    EXPECT_EQ(BitsConsumed(), c.consumed) << c.bits;
  }
  // A window of eleven zeros begins no code: nothing consumed or changed.
  Motion(1, false, 9);
  EXPECT_EQ(Decode("0000 0000 000 1"), -1);
  EXPECT_EQ(BitsConsumed(), 0u);
  EXPECT_EQ(int32_t(Record<game::MotionRecord>(kRecord)->vectorX), 12345);
}

}  // namespace
