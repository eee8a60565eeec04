// The decoder's code tables, checked against the standard's code lists the
// way the macroblock and block layers index them, and the table pointer
// block, relocation and global set-up.
#include <cstring>
#include <string>

#include "mpeg_test.h"

namespace {

using game::DecodeTable;
using mpegtest::MpegTest;
using vk8test::BitCount;
using vk8test::BitValue;

uint16_t Entry16(uint32_t table, uint32_t index) { return rex::Load<uint16_t>(table + 2 * index); }

// A window: the bit string left-aligned, then `tail` (a pattern of following
// bits) below it.
uint32_t Window(std::string_view bits, uint32_t tail) {
  // The string must have 1 to 32 bits, since an empty one would shift by 32, which is undefined.
  // The bits 100 with a tail of ones give 0x80000000 | 0x1FFFFFFF = 0x9FFFFFFF.
  const int n = BitCount(bits);
  return (BitValue(bits) << (32 - n)) | (n < 32 ? tail >> n : 0);
}

// One unpacked table entry: bits 0..3 are the length, 4..9 the value and 10..15 the flags. 0x4456
// unpacks to length 6, value 5 and flags 0x11, a 4-bit increment code together with the 2-bit
// macroblock type behind it.
struct Increment {
  int value;     // 1..33, 34 stuffing, 35 escape, 36 none
  int length;    // bits consumed by the entry
  int flags;     // entry >> 10
};

// The readers' lookup: top 12 (I) or 11 (P, B) bits.
Increment LookUpIncrement(uint32_t window, bool intra, uint32_t short_table, uint32_t long_table) {
  const uint32_t a = window >> (intra ? 20 : 21);
  const uint16_t e = a < (intra ? 256u : 128u) ? Entry16(long_table, a) : Entry16(short_table, a >> 6);
  return {(e >> 4) & 0x3F, e & 0xF, e >> 10};
}

// Tests name a table by its fixed address or by its slot; DecodeTable gives the address the slot
// holds at the moment, which changes when InitDecoderFunctions relocates the tables.
class DecodeTables : public MpegTest {};

TEST_F(DecodeTables, TellingRowsHoldTheirValues) {
  struct Row {
    uint32_t table;
    uint32_t index;
    int width;  // bytes per entry
    uint32_t expected;
  };
  // 0x0240 is the no-code entry, value 36 and length 0. In 0xA855 flag 0x20 says the type was
  // decoded too, leaving type flags 0x0A, value 5 and length 5. Motion entries hold the length
  // above a signed value, so 0x05FD is -3 in 5 bits; a DC size byte holds the size above the
  // length, so 0x65 is size 6 in 5 bits.
  const Row rows[] = {
      {game::IntraIncrementShort, 8, 2, 0x4456},      {game::IntraIncrementShort, 9, 2, 0x4456},
      {game::IntraIncrementShort, 4, 2, 0x4477},      {game::IntraIncrementShort, 0, 2, 0x0240},
      {game::IntraIncrementShort, 63, 2, 0x0412},     {game::IntraIncrementLong, 16, 2, 0x023B},
      {game::IntraIncrementLong, 30, 2, 0x022B},      {game::IntraIncrementLong, 48, 2, 0x461D},
      {game::IntraIncrementLong, 49, 2, 0x061C},      {game::IntraIncrementLong, 40, 2, 0x0240},
      {game::PredictedIncrementShort, 16, 2, 0x0011}, {game::PredictedIncrementShort, 5, 2, 0xA855},
      {game::PredictedIncrementShort, 13, 2, 0x8825}, {game::PredictedIncrementShort, 1, 2, 0x0240},
      {game::PredictedIncrementLong, 8, 2, 0x023B},   {game::PredictedIncrementLong, 15, 2, 0x022B},
      {game::PredictedIncrementLong, 24, 2, 0x021B},  {game::PredictedIncrementLong, 31, 2, 0x01AB},
      {game::PredictedIncrementLong, 36, 2, 0x015A},  {game::PredictedIncrementLong, 37, 2, 0xA95B},
      {game::PredictedIncrementLong, 48, 2, 0x00F8},  {game::PredictedIncrementLong, 49, 2, 0xA0FB},
      {game::PredictedIncrementLong, 51, 2, 0x88FA},  {game::PredictedIncrementLong, 55, 2, 0xA8F9},
      {game::PredictedIncrementLong, 127, 2, 0xA888}, {game::BidirectionalIncrementShort, 24, 2, 0xB013},
      {game::BidirectionalIncrementLong, 8, 2, 0x023B}, {game::PredictedTypeTable, 0, 2, 0x1106},
      {game::PredictedTypeTable, 2, 2, 0x1A05},       {game::BidirectionalTypeTable, 0, 2, 0x1F00},
      {game::BidirectionalTypeTable, 3, 2, 0x1A06},   {game::MotionCodeShort, 16, 2, 0x0100},
      {game::MotionCodeShort, 3, 2, 0x05FD},          {game::MotionCodeShort, 0, 2, 0x007F},
      {game::MotionCodeLong, 0, 2, 0x007F},           {game::MotionCodeLong, 24, 2, 0x0B10},
      {game::MotionCodeLong, 25, 2, 0x0BF0},          {game::MotionCodeLong, 100, 2, 0x0704},
      {game::MotionCodeLong, 127, 2, 0x07FC},         {game::PatternTable, 0, 2, 0},
      {game::PatternTable, 1, 2, 0},                  {game::PatternTable, 2, 2, 0xE709},
      {game::PatternTable, 4, 2, 0xFB09},             {game::PatternTable, 66, 2, 0xA207},
      {game::PatternTable, 100, 2, 0xFF06},           {game::PatternTable, 180, 2, 0x4105},
      {game::PatternTable, 330, 2, 0x2004},           {game::PatternTable, 500, 2, 0x3C03},
      {game::LumaDcSizeShort, 0, 1, 0x12},            {game::LumaDcSizeShort, 70, 1, 0x03},
      {game::LumaDcSizeShort, 121, 1, 0x65},          {game::LumaDcSizeShort, 125, 1, 0x76},
      {game::LumaDcSizeShort, 127, 1, 0x87},          {game::ChromaDcSizeShort, 126, 1, 0x77},
      {game::ChromaDcSizeShort, 127, 1, 0x88},        {game::LumaDcSize, 255, 1, 0x12},
      {game::LumaDcSize, 600, 1, 0x03},               {game::LumaDcSize, 1020, 1, 0xA9},
      {game::LumaDcSize, 1023, 1, 0xB9},              {game::ChromaDcSize, 100, 1, 0x02},
      {game::ChromaDcSize, 1022, 1, 0xAA},            {game::ChromaDcSize, 1023, 1, 0xBA},
      {game::CoefficientTable, 0, 4, 0},              {game::CoefficientTable, 3, 4, 0},
      {game::CoefficientTable, 5, 4, 0x064040},       {game::CoefficientTable, 9, 4, 0x080202},
      {game::CoefficientTable, 32, 4, 0x09010D},      {game::CoefficientTable, 33, 4, 0x090600},
      {game::CoefficientTable, 44, 4, 0x060300},      {game::CoefficientTable, 70, 4, 0x050200},
      {game::CoefficientTable, 127, 4, 0x040101},
  };
  for (const Row& r : rows) {
    const uint32_t a = r.table + r.index * uint32_t(r.width);
    const uint32_t v = r.width == 1 ? rex::Load<uint8_t>(a) : r.width == 2 ? rex::Load<uint16_t>(a) : rex::Load<uint32_t>(a);
    EXPECT_EQ(v, r.expected) << std::hex << r.table << " [" << std::dec << r.index << "]";
  }
}

// Every increment code with every type code after it (and a run of ones or
// zeros behind both), decoded by the readers' rule.
TEST_F(DecodeTables, IncrementAndTypeCodesDecodeThroughTheCombinedTables) {
  struct Kind {
    bool intra;
    uint32_t short_table, long_table, type_table;
    int type_bits;
    const vk8test::MpegCode* types;
    std::size_t type_count;
  };
  const Kind kinds[] = {
      {true, game::IntraIncrementShort, game::IntraIncrementLong, 0, 0, vk8test::kMpegIntraTypeCodes,
       std::size(vk8test::kMpegIntraTypeCodes)},
      {false, game::PredictedIncrementShort, game::PredictedIncrementLong, DecodeTable(game::kSlotPredictedTypeTable),
       5, vk8test::kMpegPredictedTypeCodes, std::size(vk8test::kMpegPredictedTypeCodes)},
      {false, game::BidirectionalIncrementShort, game::BidirectionalIncrementLong,
       DecodeTable(game::kSlotBidirectionalTypeTable), 6, vk8test::kMpegBidirectionalTypeCodes,
       std::size(vk8test::kMpegBidirectionalTypeCodes)},
  };
  for (const Kind& k : kinds) {
    for (const auto& inc : vk8test::kMpegIncrementCodes) {
      for (std::size_t t = 0; t < k.type_count; ++t) {
        const auto& type = k.types[t];
        // Zeros and then ones behind the code check that the entry found does not depend on the
        // bits that follow.
        for (uint32_t tail : {0u, 0xFFFFFFFFu}) {
          const std::string bits = std::string(inc.bits) + " " + std::string(type.bits);
          const uint32_t window = Window(bits, tail);
          Increment got = LookUpIncrement(window, k.intra, k.short_table, k.long_table);
          ASSERT_EQ(got.value, inc.value) << bits;
          // Stuffing and escape are followed by another increment code in a stream, not by a type,
          // so their entries cover only their own bits and carry no flags.
          if (inc.value >= 34) {
            EXPECT_EQ(got.length, BitCount(inc.bits)) << bits;
            EXPECT_EQ(got.flags, 0) << bits;
            continue;
          }
          int flags = got.flags & 0x1F, length = got.length;
          if (!k.intra && (got.flags & 0x20) == 0) {
            // The type did not fit: the separate type table decodes it.
            EXPECT_EQ(length, BitCount(inc.bits)) << bits;
            // Dropping the increment's bits brings the type code to the top of the window, where
            // the next 5 (P) or 6 (B) bits index the type table. Its entry has the flags in the
            // high byte and the length in the low one: 0x1A05 is flags 0x1A in 5 bits.
            const uint32_t rest = window << length;
            const uint16_t e = Entry16(k.type_table, rest >> (32 - k.type_bits));
            flags = e >> 8;
            length += e & 0xFF;
          }
          EXPECT_EQ(flags, type.value) << bits;
          EXPECT_EQ(length, BitCount(inc.bits) + BitCount(type.bits)) << bits;
        }
      }
    }
  }
  // Windows that begin no increment code.
  for (const char* bad : {"0000 0000 0000", "0000 0010 0000", "0000 0001 0010"}) {
    // The no-code entries checked above have length 0, so a reader has to test for value 36:
    // skipping by the length would leave it at the same bits.
    EXPECT_EQ(LookUpIncrement(Window(bad, 0), true, game::IntraIncrementShort, game::IntraIncrementLong).value, 36);
    EXPECT_EQ(LookUpIncrement(Window(bad, 0), false, game::PredictedIncrementShort, game::PredictedIncrementLong).value, 36);
    EXPECT_EQ(LookUpIncrement(Window(bad, 0), false, game::BidirectionalIncrementShort,
                              game::BidirectionalIncrementLong).value, 36);
  }
}

TEST_F(DecodeTables, MotionAndPatternCodesDecodeToTheirValues) {
  const uint32_t mshort = DecodeTable(game::kSlotMotionCodeShort), mlong = DecodeTable(game::kSlotMotionCodeLong);
  for (const auto& c : vk8test::kMpegMotionCodes) {
    for (uint32_t tail : {0u, 0xFFFFFFFFu}) {
      // Eleven bits cover the longest motion code. Below 128 the top four bits are zero and the
      // long table takes the whole index; otherwise the top five bits are enough.
      const uint32_t m = Window(c.bits, tail) >> 21;
      const uint16_t e = m < 128 ? Entry16(mlong, m) : Entry16(mshort, m >> 6);
      EXPECT_EQ(int8_t(e & 0xFF), c.value) << c.bits;
      EXPECT_EQ(e >> 8, BitCount(c.bits)) << c.bits;
    }
  }
  // 0x007F is value 127 with length 0, outside the range -16..16 of real motion codes.
  EXPECT_EQ(Entry16(mlong, Window("0000 0000 000", 0xFFFFFFFF) >> 21), 0x007F);
  EXPECT_EQ(Entry16(mlong, Window("0000 0010", 0) >> 21), 0x007F);
  const uint32_t pattern = DecodeTable(game::kSlotPatternTable);
  for (const auto& c : vk8test::kMpegPatternCodes) {
    for (uint32_t tail : {0u, 0xFFFFFFFFu}) {
      const uint16_t e = Entry16(pattern, Window(c.bits, tail) >> 23);
      // The pattern lands in bits 29..24, where DecodeCodedMacroblockBlocks looks for it, and its
      // two low bits are repeated in bits 31 and 30. Entry 0xE709 gives mask 0xE7000000: 0xE7 &
      // 0x3F = 39, and 39 & 3 = 3 is in the top bits. The length, at most 9, fits in the nibble
      // that & 0xFFF0 clears.
      const uint32_t mask = (uint32_t(e) & 0xFFF0) << 16;
      EXPECT_EQ(e & 0xFF, BitCount(c.bits)) << c.bits;
      EXPECT_EQ(mask >> 24 & 0x3F, uint32_t(c.value)) << c.bits;
      EXPECT_EQ(mask >> 30, uint32_t(c.value) & 3) << c.bits;
    }
  }
  EXPECT_EQ(Entry16(pattern, Window("0000 0000 1", 0) >> 23), 0);
}

TEST_F(DecodeTables, DcSizeCodesDecodeThroughShortAndFullTables) {
  struct Kind {
    const vk8test::MpegCode* codes;
    std::size_t count;
    uint32_t short_table, full_table;
  };
  const Kind kinds[] = {
      {vk8test::kMpegLumaDcSizeCodes, std::size(vk8test::kMpegLumaDcSizeCodes),
       DecodeTable(game::kSlotLumaDcSizeShort), DecodeTable(game::kSlotLumaDcSize)},
      {vk8test::kMpegChromaDcSizeCodes, std::size(vk8test::kMpegChromaDcSizeCodes),
       DecodeTable(game::kSlotChromaDcSizeShort), DecodeTable(game::kSlotChromaDcSize)},
  };
  for (const Kind& k : kinds) {
    for (std::size_t i = 0; i < k.count; ++i) {
      const auto& c = k.codes[i];
      for (uint32_t tail : {0u, 0xFFFFFFFFu}) {
        const uint32_t w = Window(c.bits, tail);
        // Ten bits index the full table and seven the short one; both hold bytes with the size in
        // the high nibble and the code length in the low one.
        const uint8_t full = rex::Load<uint8_t>(k.full_table + (w >> 22));
        EXPECT_EQ(full >> 4, c.value) << c.bits;
        EXPECT_EQ(full & 15, BitCount(c.bits)) << c.bits;
        // Sizes above 8 begin with seven ones, and the short tables give that index, 127, to size
        // 8, so only the full table can tell them apart. Chroma size 8 is itself an 8-bit code:
        // its entry 0x88 reports a length longer than the index.
        if (c.value <= 8) {
          const uint8_t s = rex::Load<uint8_t>(k.short_table + (w >> 25));
          EXPECT_EQ(s >> 4, c.value) << c.bits;
          EXPECT_EQ(s & 15, BitCount(c.bits)) << c.bits;
        }
      }
    }
  }
}

// The relocation: thirteen slots into the area, byte-for-byte copies, nothing
// written outside the area.
TEST_F(DecodeTables, RelocationCopiesThirteenTablesIntoTheAreaOnly) {
  constexpr uint32_t kArea = 0x40400000, kGuard = 64;
  // Room for a guard band on each side of the area plus the second area used further down; 1456 is
  // the sum of the thirteen table sizes.
  Claim(kArea - kGuard, game::kRelocationAreaSize + 2 * kGuard + 1456);
  for (uint32_t i = 0; i < game::kRelocationAreaSize + 2 * kGuard; ++i) WriteBE<uint8_t>(kArea - kGuard + i, 0xA5);
  // Area 0 leaves the pointers at the static tables. The addresses saved next are the sources the
  // copies are compared with, and the values that the slots not moved must keep.
  game::InitDecoderFunctions(0);
  uint32_t built[game::kDecodeTablePointerCount];
  for (uint32_t i = 0; i < game::kDecodeTablePointerCount; ++i) built[i] = ReadBE<uint32_t>(game::DecodeTablePointers + 4 * i);
  EXPECT_EQ(built[game::kSlotCoefficientTable / 4], game::CoefficientTable);
  EXPECT_EQ(built[game::kSlotCoefficientLongA / 4], game::CoefficientLongA);
  EXPECT_EQ(built[game::kSlotLumaDcSizeShort / 4], game::LumaDcSizeShort);
  game::InitDecoderFunctions(kArea);
  struct Moved {
    game::DecodeTableSlot slot;
    uint32_t offset, bytes;
  };
  // Each offset is the sum of the sizes before it, so the tables are packed without gaps: 192 + 64
  // = 256, 256 + 256 = 512, and the last one ends at 944 + 512 = 1456.
  const Moved moved[] = {
      {game::kSlotBidirectionalTypeTable, 0, 128}, {game::kSlotPredictedTypeTable, 128, 64},
      {game::kSlotMotionCodeShort, 192, 64},       {game::kSlotMotionCodeLong, 256, 256},
      {game::kSlotChromaDcSizeShort, 512, 128},    {game::kSlotLumaDcSizeShort, 640, 128},
      {game::kSlotCoefficientLongF, 768, 32},      {game::kSlotCoefficientLongE, 800, 32},
      {game::kSlotCoefficientLongD, 832, 32},      {game::kSlotCoefficientLongC, 864, 32},
      {game::kSlotCoefficientLongB, 896, 32},      {game::kSlotCoefficientLongA, 928, 16},
      {game::kSlotCoefficientTable, 944, 512},
  };
  uint32_t moved_slots = 0;
  for (const Moved& m : moved) {
    EXPECT_EQ(DecodeTable(m.slot), kArea + m.offset) << m.slot;
    EXPECT_EQ(std::memcmp(base() + kArea + m.offset, base() + built[m.slot / 4], m.bytes), 0) << m.slot;
    // Slots are byte offsets into the pointer block, so dividing by 4 gives the index. The 32-bit
    // set works only while the block has at most 32 pointers.
    moved_slots |= 1u << (m.slot / 4);
  }
  for (uint32_t i = 0; i < game::kDecodeTablePointerCount; ++i) {
    if ((moved_slots & (1u << i)) == 0) {
      EXPECT_EQ(ReadBE<uint32_t>(game::DecodeTablePointers + 4 * i), built[i]) << i;
    }
  }
  for (uint32_t i = 0; i < kGuard; ++i) {
    EXPECT_EQ(ReadBE<uint8_t>(kArea - kGuard + i), 0xA5) << i;
    EXPECT_EQ(ReadBE<uint8_t>(kArea + game::kRelocationAreaSize + i), 0xA5) << i;
  }
  // A second area gets correct copies though the slots pointed into the
  // first; the same call twice leaves the same bytes.
  const uint32_t second = kArea + game::kRelocationAreaSize + kGuard;
  game::InitDecoderFunctions(second);
  EXPECT_EQ(std::memcmp(base() + second, base() + kArea, game::kRelocationAreaSize), 0);
  std::vector<uint8_t> before(base() + second, base() + second + game::kRelocationAreaSize);
  game::InitDecoderFunctions(second);
  EXPECT_EQ(std::memcmp(base() + second, before.data(), before.size()), 0);
  // The work area the movie library uses ends where its clip table starts.
  EXPECT_EQ(game::kWorkRelocation + game::kRelocationAreaSize, 6112u);
}

TEST_F(DecodeTables, CopyWordsCopiesSinglesThenGroups) {
  constexpr uint32_t kSource = 0x40500000, kDestination = 0x40500200;
  for (uint32_t i = 0; i < 40; ++i) WriteBE<uint32_t>(kSource + 4 * i, 0x1000 + i);
  // A count of 0 must write nothing, 16 is a whole multiple of 16, and 17 and 33 leave a remainder
  // of one word. With 40 marked words, at least seven lie past the copy, so an overrun shows.
  for (uint32_t count : {0u, 16u, 17u, 33u}) {
    for (uint32_t i = 0; i < 40; ++i) WriteBE<uint32_t>(kDestination + 4 * i, 0xEEEEEEEE);
    game::CopyWords(kDestination, kSource, count);
    for (uint32_t i = 0; i < 40; ++i) {
      EXPECT_EQ(ReadBE<uint32_t>(kDestination + 4 * i), i < count ? 0x1000 + i : 0xEEEEEEEE) << count << " " << i;
    }
  }
}

TEST_F(DecodeTables, GlobalSetUpBuildsScanWeightsTransformTablesAndLongReferences) {
  // Zig-zag position 1 is F(1,0), which the transform reads at slot 32.
  EXPECT_EQ(ReadBE<uint32_t>(game::ScanSlotTableRef), kWorkArea + game::kWorkScanSlotTable);
  EXPECT_EQ(ScanSlot(0), 0u);
  EXPECT_EQ(ScanSlot(1), 32u);
  EXPECT_EQ(ScanSlot(2), 16u);   // F(0,1)
  EXPECT_EQ(ScanSlot(63), 63u);  // F(7,7)
  // The default intra weights in slot order: 8/16 at slot 0, F(1,0) = 16/16
  // at 32, F(7,7) = 83/16 at 63.
  EXPECT_EQ(ReadBE<uint32_t>(game::DefaultIntraWeightsRef), game::DefaultIntraWeights);
  EXPECT_FLOAT_EQ(ReadBE<float>(game::DefaultIntraWeights), 0.5f);
  EXPECT_FLOAT_EQ(ReadBE<float>(game::DefaultIntraWeights + 4 * 32), 1.0f);
  EXPECT_FLOAT_EQ(ReadBE<float>(game::DefaultIntraWeights + 4 * 16), 1.0f);
  EXPECT_FLOAT_EQ(ReadBE<float>(game::DefaultIntraWeights + 4 * 63), 83.0f / 16.0f);
  // Every slot is reached once.
  uint64_t seen = 0;
  // Sixty-four positions fill all 64 bits only if no slot repeats; a duplicate would leave another
  // slot's bit clear.
  for (int n = 0; n < 64; ++n) seen |= 1ull << ScanSlot(n);
  EXPECT_EQ(seen, ~0ull);
  // The DC mask table and the long-code references.
  for (uint32_t n = 0; n < 16; ++n) EXPECT_EQ(ReadBE<uint16_t>(kWorkArea + 4352 + 2 * n), 0xFFFFu >> n) << n;
  const uint32_t refs = kWorkArea + game::CoefficientLongRefs;
  // The references are pairs of words, with A at 0 and F at 40. Each of these two addresses is
  // lowered by its table's own size, 16 bytes for A and 32 for F, so byte offsets from it reach
  // the table starting at 16 and 32 rather than 0.
  EXPECT_EQ(ReadBE<uint32_t>(refs), DecodeTable(game::kSlotCoefficientLongA) - 16);
  EXPECT_EQ(ReadBE<int32_t>(refs + 4), 21);
  EXPECT_EQ(ReadBE<uint32_t>(refs + 40), DecodeTable(game::kSlotCoefficientLongF) - 32);
  EXPECT_EQ(ReadBE<int32_t>(refs + 44), 15);
  // The transform tables in the work area, and the static ones without it.
  EXPECT_EQ(ReadBE<uint32_t>(game::IdctEvenTableRef), kWorkArea + 4448);
  EXPECT_EQ(ReadBE<uint32_t>(game::IdctOddTableRef), kWorkArea + 4512);
  EXPECT_FLOAT_EQ(ReadBE<float>(kWorkArea + 4448), 0.35355339f);
  // Passing 0 selects the static tables, which must match the work-area ones bit for bit. Only the
  // transform references move; the decoder's work-area pointer has to stay, as checked below.
  game::InitIdctTables(0);
  EXPECT_EQ(ReadBE<uint32_t>(game::IdctTableArea), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(game::IdctEvenTableRef), game::kStaticIdctEvenTable);
  EXPECT_EQ(std::memcmp(base() + game::kStaticIdctEvenTable, base() + kWorkArea + 4448, 128 - 64), 0);
  EXPECT_EQ(std::memcmp(base() + game::kStaticIdctOddTable, base() + kWorkArea + 4512, 64), 0);
  EXPECT_EQ(ReadBE<uint32_t>(game::DecoderWorkArea), kWorkArea);
  EXPECT_EQ(ReadBE<uint32_t>(game::BlockDecoderTable), game::kBlockDecoderConstants);
  EXPECT_EQ(ReadBE<uint32_t>(game::kBlockDecoderConstants), rex::HostRoutineAddress<&game::DecodeBlocksA>());
}

TEST_F(DecodeTables, DecoderSlotsGiveEightThenNoneAndFreeOnce) {
  // The slot table is global state, so it is emptied here and again at the end; slots still taken
  // from elsewhere would change the counts.
  game::ResetDecoderSlotTable();
  auto table = Record<game::DecoderSlotTableRecord>(game::DecoderSlotTable);
  EXPECT_EQ(int32_t(table->capacity), 8);
  uint32_t slots[8];
  for (uint32_t& s : slots) s = game::AllocDecoderSlot();
  EXPECT_EQ(game::AllocDecoderSlot(), 0u);
  for (int i = 0; i < 8; ++i) {
    // Slots are 36-byte records behind an 8-byte header, handed out in rising order from an empty
    // table: slot 3 is at 8 + 108 = 116.
    EXPECT_EQ(slots[i], game::DecoderSlotTable + 8 + 36 * uint32_t(i));
    EXPECT_EQ(ReadBE<int32_t>(slots[i] + 12), 31);
    EXPECT_EQ(ReadBE<uint8_t>(slots[i] + 22), 255);
  }
  EXPECT_EQ(int32_t(table->slotsInUse), 8);
  game::FreeDecoderSlot(slots[3]);
  game::FreeDecoderSlot(slots[3]);  // not in use: changes nothing
  game::FreeDecoderSlot(0);
  EXPECT_EQ(int32_t(table->slotsInUse), 7);
  // Slot 3 is the only free one, so a new allocation has to return its address.
  EXPECT_EQ(game::AllocDecoderSlot(), slots[3]);
  game::ResetDecoderSlotTable();
}

}  // namespace
