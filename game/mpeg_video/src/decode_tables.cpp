/*
 * Builds the lookup tables of the MPEG video decoder in guest memory and publishes their
 * addresses. Most variable-length tables are filled by trying each possible bit window against a
 * code list, so a decoder can get value and code length with one indexed load.
 * StartVideoDecoderTables then copies some of them into the work area, repoints their slots and
 * derives the scan, weight and IDCT tables. The constants from WriteMpegVideoImageData and the
 * addresses from WriteMpegVideoRoutineTables have to be in place before they are used. A small
 * table of decoder slots is managed here as well.
 */
#include "game/mpeg_video/decode_tables.h"

#include <cassert>
#include <cmath>
#include <numbers>

#include "code_lists.h"
#include "game/movie_stream/decoder_glue.h"
#include "game/movie_stream/video_decoder.h"
#include "game/mpeg_video/block_decoders.h"
#include "game/mpeg_video/block_drivers.h"
#include "game/mpeg_video/kernels.h"
#include "game/mpeg_video/missing_macroblocks.h"
#include "game/mpeg_video/reconstruction.h"

namespace game {

namespace {

using mpeg_codes::Code;
using mpeg_codes::PrefixCode;

// The value sits above the four length bits: 36 << 4 is 0x0240. A length of 0 consumes no bits,
// which sets it apart from a decoded code.
constexpr uint16_t kNoIncrement = 0x0240;  // value 36, length 0

// The index counts 16-bit entries, not bytes, and the value is cut to its low 16 bits.
void Put16(uint32_t table, uint32_t index, uint32_t value) { Store<uint16_t>(table + 2 * index, uint16_t(value)); }

// A combined increment (and type) entry for the `width`-bit window.
uint16_t IncrementEntry(uint32_t window, int width, bool intra, const Code* types, std::size_t type_count) {
  // Entry layout: bits 0 to 3 hold the length to consume, bits 4 to 9 the increment, and the bits
  // from 10 up the macroblock type. For non-intra pictures bit 15 tells that a type is included.
  const Code* inc = PrefixCode(mpeg_codes::kIncrementCodes, window, width);
  if (inc == nullptr) return kNoIncrement;
  const uint32_t v = uint32_t(inc->value);
  const int n = inc->length;
  // MPEG increments run from 1 to 33, so a larger value is a marker that no type follows; its
  // entry has just value and length.
  if (v >= 34) return uint16_t(v << 4 | uint32_t(n));
  const int rest = width - n;
  // Keeps the window bits that follow the increment code, where the type code begins.
  const uint32_t after = rest > 0 ? window & ((1u << rest) - 1) : 0;
  if (intra) {
    // A 1 after the increment is intra (code 1); a 0 is taken as intra with
    // quantiser (01) without looking further.
    const bool one = rest > 0 && (after >> (rest - 1)) != 0;
    // For increment 1 in a 1-bit code, a following 1 gives 0x0412 (type 1, 2 bits in all) and a
    // following 0 gives 0x4413 (type 0x11, 3 bits).
    return one ? uint16_t(0x0400 | v << 4 | uint32_t(n + 1)) : uint16_t(0x4400 | v << 4 | uint32_t(n + 2));
  }
  for (std::size_t i = 0; i < type_count; ++i) {
    const Code& t = types[i];
    // A type code counts only if it lies wholly inside the window; a longer one cannot be told
    // apart yet.
    if (t.length <= rest && (after >> (rest - t.length)) == t.bits) {
      return uint16_t(0x8000 | uint32_t(t.value) << 10 | v << 4 | uint32_t(n + t.length));
    }
  }
  // No type could be resolved, so bit 15 stays clear and the length covers the increment alone.
  // The type then has to be read separately.
  return uint16_t(v << 4 | uint32_t(n));
}

// Fills two tables so that short codes need a small index and long ones are reached by a second
// lookup. The caller must provide 64 and 256 entries for intra pictures, 32 and 128 for the
// others.
template <std::size_t N>
void BuildIncrementPair(uint32_t short_table, uint32_t long_table, bool intra, const Code (&types)[N]) {
  // Short: the top 6 (I) or 5 bits; long: 0000 and the next 8 (I) or 7.
  const int short_width = intra ? 6 : 5;
  const int long_rest = intra ? 8 : 7;
  for (uint32_t i = 0; i < (1u << short_width); ++i) {
    // Indices that begin with 0000 belong to the long table.
    const bool reached = (i >> (short_width - 4)) != 0;
    Put16(short_table, i, reached ? IncrementEntry(i, short_width, intra, types, N) : kNoIncrement);
  }
  // The index needs no shifting: as a number below 2^long_rest in a window four bits wider, it
  // already has the 0000 prefix.
  for (uint32_t i = 0; i < (1u << long_rest); ++i) {
    Put16(long_table, i, IncrementEntry(i, 4 + long_rest, intra, types, N));
  }
}

// The type goes in the high byte and the code length in the low byte. A window that matches no
// code gets 0, hence length 0.
template <std::size_t N> void BuildTypeTable(uint32_t table, int width, const Code (&types)[N]) {
  for (uint32_t i = 0; i < (1u << width); ++i) {
    const Code* t = PrefixCode(types, i, width);
    Put16(table, i, t != nullptr ? uint32_t(t->value) << 8 | uint32_t(t->length) : 0);
  }
}

// The length goes in the high byte and the signed motion code in the low byte as two's complement:
// -1 with length 3 gives 0x03FF. A window without a code gives 0x007F, length 0 and value 127.
uint16_t MotionEntry(uint32_t window) {
  const Code* c = PrefixCode(mpeg_codes::kMotionCodes, window, 11);
  return c != nullptr ? uint16_t(uint32_t(c->length) << 8 | (uint32_t(c->value) & 0xFF)) : 0x007F;
}

uint16_t PatternEntry(uint32_t window) {
  const Code* c = PrefixCode(mpeg_codes::kPatternCodes, window, 9);
  if (c == nullptr) return 0;
  const uint32_t p = uint32_t(c->value);
  // The low two bits of the six-bit pattern are repeated above it in bits 6 and 7 of the high
  // byte. Pattern 1 with a 5-bit code gives 0x4105.
  return uint16_t((((p & 3) << 6) | p) << 8 | uint32_t(c->length));
}

// Packs an entry into one byte, size in the high nibble and code length in the low one, so both
// must stay below 16. A window without a code gets 0.
template <std::size_t N> void BuildDcTable(uint32_t table, int width, const Code (&codes)[N]) {
  for (uint32_t i = 0; i < (1u << width); ++i) {
    const Code* c = PrefixCode(codes, i, width);
    Store<uint8_t>(table + i, c != nullptr ? uint8_t(c->value << 4 | c->length) : 0);
  }
}

// The tables the relocation copies, in its order: {slot, built location,
// bytes}.
struct Relocated {
  DecodeTableSlot slot;
  uint32_t source;
  // Must be a multiple of 4, since the copy works in whole words.
  uint32_t bytes;
};

// Stacks the tables downwards from the cursor: the first in the list ends at the cursor and each
// later one lies just below. The slot is repointed to the copy, and the lowest address used is
// returned so that the next group can continue there.
uint32_t PlaceTables(uint32_t cursor, std::initializer_list<Relocated> tables) {
  for (const Relocated& t : tables) {
    cursor -= t.bytes;
    Store<uint32_t>(DecodeTablePointers + t.slot, cursor);
    CopyWords(cursor, t.source, t.bytes / 4);
  }
  return cursor;
}

}  // namespace

void BuildIntraIncrementTables() {
  // The intra path returns before it looks at type codes, so this entry is a filler that lets the
  // array size be deduced. Its length of 64 would not fit in a window anyway.
  static constexpr Code kNoTypes[1] = {{0, 64, 0}};
  BuildIncrementPair(IntraIncrementShort, IntraIncrementLong, true, kNoTypes);
}
void BuildPredictedIncrementTables() {
  BuildIncrementPair(PredictedIncrementShort, PredictedIncrementLong, false, mpeg_codes::kPredictedTypeCodes);
}
void BuildBidirectionalIncrementTables() {
  BuildIncrementPair(BidirectionalIncrementShort, BidirectionalIncrementLong, false,
                     mpeg_codes::kBidirectionalTypeCodes);
}
void BuildIncrementTables() {
  BuildIntraIncrementTables();
  BuildPredictedIncrementTables();
  BuildBidirectionalIncrementTables();
  BuildDPictureAddressTables();
}

namespace {

// A D-picture entry for the `width`-bit window: the increment and the
// macroblock_type '1' (intra) after it; a 0 there begins no valid code.
uint16_t DPictureEntry(uint32_t window, int width) {
  const Code* inc = PrefixCode(mpeg_codes::kIncrementCodes, window, width);
  if (inc == nullptr) return kNoIncrement;
  const uint32_t v = uint32_t(inc->value);
  const int n = inc->length;
  if (v >= 34) return uint16_t(v << 4 | uint32_t(n));
  const int rest = width - n;
  // Rejects a window with no bit left after the increment, which also keeps the shift count from
  // going negative.
  if (rest <= 0 || ((window >> (rest - 1)) & 1) == 0) return kNoIncrement;
  // Same layout as the intra entries: the 3-bit code 011 for increment 2, followed by a 1, gives
  // 0x0424.
  return uint16_t(0x0400 | v << 4 | uint32_t(n + 1));
}

}  // namespace

void BuildDPictureAddressTables() {
  for (uint32_t i = 0; i < 64; ++i) {
    // The six index bits are moved to the top of the 12-bit window, with zeros below. Indices 0 to
    // 3 begin with 0000 and are left to the long table.
    Put16(DPictureAddressShort, i, (i >> 2) != 0 ? DPictureEntry(i << 6, 12) : kNoIncrement);
  }
  for (uint32_t i = 0; i < 256; ++i) Put16(DPictureAddressLong, i, DPictureEntry(i, 12));
  Store<uint32_t>(DPictureAddressShortRef, DPictureAddressShort);
  Store<uint32_t>(DPictureAddressLongRef, DPictureAddressLong);
}

// The table is indexed by five bits although one code has six, so entry 0 is set by hand after the
// general fill: type 0x11, length 6.
void BuildPredictedTypeTable() {
  BuildTypeTable(PredictedTypeTable, 5, mpeg_codes::kPredictedTypeCodes);
  // 00000 begins the intra-with-quantiser code and the invalid 000000 alike.
  Put16(PredictedTypeTable, 0, 0x1106);
}
void BuildBidirectionalTypeTable() {
  BuildTypeTable(BidirectionalTypeTable, 6, mpeg_codes::kBidirectionalTypeCodes);
  // The all-zero window is marked with type 0x1F and length 0, which replaces whatever the fill
  // stored there.
  Put16(BidirectionalTypeTable, 0, 0x1F00);
}
void BuildTypeTables() {
  BuildPredictedTypeTable();
  BuildBidirectionalTypeTable();
}

void BuildMotionCodeTables() {
  // Short entry i covers the 11-bit windows from i << 6 up. Entries 0 and 1 stand for windows
  // below 128, which are just those the long table resolves.
  for (uint32_t i = 0; i < 32; ++i) Put16(MotionCodeShort, i, i < 2 ? 0x007F : MotionEntry(i << 6));
  for (uint32_t i = 0; i < 128; ++i) Put16(MotionCodeLong, i, MotionEntry(i));
}

// Fills the first 64 of 512 entries and returns the address of entry 64, where
// BuildPatternTableHigh takes over. Windows 0 and 1 are forced to 0, whatever the code list has.
uint32_t BuildPatternTableLow(uint32_t table) {
  for (uint32_t i = 0; i < 64; ++i) Put16(table, i, i < 2 ? 0 : PatternEntry(i));
  return table + 128;
}
uint32_t BuildPatternTableHigh(uint32_t entry64) {
  for (uint32_t i = 64; i < 512; ++i) Put16(entry64, i - 64, PatternEntry(i));
  // 448 entries of two bytes make 896, so the result is the end of the table.
  return entry64 + 896;
}
void BuildPatternTable() { BuildPatternTableHigh(BuildPatternTableLow(PatternTable)); }

void BuildShortLumaDcSizeTable() {
  BuildDcTable(LumaDcSizeShort, 7, mpeg_codes::kLumaDcSizeCodes);
  // Both windows that begin with six ones read as size 8 with length 7. This must follow the fill,
  // which would otherwise overwrite it.
  Store<uint8_t>(LumaDcSizeShort + 126, 0x87);
  Store<uint8_t>(LumaDcSizeShort + 127, 0x87);
}
void BuildShortChromaDcSizeTable() {
  BuildDcTable(ChromaDcSizeShort, 7, mpeg_codes::kChromaDcSizeCodes);
  // The size-8 chroma code is 8 bits long and its last bit falls outside the 7-bit window, so
  // seven ones are taken as that code with length 8.
  Store<uint8_t>(ChromaDcSizeShort + 127, 0x88);
}
// These tables take 10-bit windows, 1024 entries each, so codes of up to 10 bits resolve in one
// lookup.
void BuildLumaDcSizeTable() { BuildDcTable(LumaDcSize, 10, mpeg_codes::kLumaDcSizeCodes); }
void BuildChromaDcSizeTable() { BuildDcTable(ChromaDcSize, 10, mpeg_codes::kChromaDcSizeCodes); }
void BuildDcSizeTables() {
  BuildShortLumaDcSizeTable();
  BuildShortChromaDcSizeTable();
  BuildLumaDcSizeTable();
  BuildChromaDcSizeTable();
}

void BuildCoefficientTable() {
  // The index is an 8-bit window whose top bit is 0, so codes that begin with 1 have no entry
  // here.
  for (uint32_t i = 0; i < 128; ++i) {
    uint32_t entry = 0;
    // Indices 4 to 7 are the windows 000001xx. The escape entry has length 6 and 64 in both value
    // bytes.
    if ((i >> 2) == 1) {
      entry = 6u << 16 | 64u << 8 | 64u;  // escape 0000 01
    } else if (const Code* c = PrefixCode(mpeg_codes::kShortCoefficientCodes, i, 8); c != nullptr && i >= 4) {
      // The extra bit in the length is the sign that follows an MPEG coefficient code. A 3-bit
      // code with value 0x0101 gives 0x00040101. Indices 0 to 3 remain 0, as their codes are
      // longer than this window can settle.
      entry = uint32_t(c->length + 1) << 16 | uint32_t(c->value >> 8) << 8 | uint32_t(c->value & 0xFF);
    }
    Store<uint32_t>(CoefficientTable + 4 * i, entry);
  }
}
void BuildCoefficientTables() { BuildCoefficientTable(); }

// Points the slots at the tables as built, so it undoes an earlier relocation and has to run
// before a new one. The list must have kDecodeTablePointerCount entries: a missing one would
// become a zero pair and store 0 at slot offset 0.
void InitTablePointers() {
  const std::pair<DecodeTableSlot, uint32_t> slots[kDecodeTablePointerCount] = {
      {kSlotCoefficientLongD, CoefficientLongD},
      {kSlotCoefficientLongE, CoefficientLongE},
      {kSlotMotionCodeShort, MotionCodeShort},
      {kSlotPredictedTypeTable, PredictedTypeTable},
      {kSlotBidirectionalIncrementShort, BidirectionalIncrementShort},
      {kSlotBidirectionalIncrementLong, BidirectionalIncrementLong},
      {kSlotLumaDcSizeShort, LumaDcSizeShort},
      {kSlotIntraIncrementShort, IntraIncrementShort},
      {kSlotPredictedIncrementShort, PredictedIncrementShort},
      {kSlotPredictedIncrementLong, PredictedIncrementLong},
      {kSlotBidirectionalTypeTable, BidirectionalTypeTable},
      {kSlotCoefficientLongB, CoefficientLongB},
      {kSlotChromaDcSize, ChromaDcSize},
      {kSlotPatternTable, PatternTable},
      {kSlotChromaDcSizeShort, ChromaDcSizeShort},
      {kSlotIntraIncrementLong, IntraIncrementLong},
      {kSlotMotionCodeLong, MotionCodeLong},
      {kSlotCoefficientLongA, CoefficientLongA},
      {kSlotLumaDcSize, LumaDcSize},
      {kSlotCoefficientLongF, CoefficientLongF},
      {kSlotCoefficientLongC, CoefficientLongC},
      {kSlotCoefficientTable, CoefficientTable},
  };
  // A slot is added without scaling, so its value is a byte offset into the pointer block.
  for (const auto& [slot, table] : slots) Store<uint32_t>(DecodeTablePointers + slot, table);
}

// The count is in 32-bit words. The remainder modulo 16 is copied first and whole groups of 16
// after it: 20 words go as 4 and then 16. The copy runs upwards, so a destination that overlaps
// the source from above would read words already overwritten.
void CopyWords(uint32_t destination, uint32_t source, uint32_t count) {
  uint32_t i = 0;
  for (; i < (count & 15); ++i) Store<uint32_t>(destination + 4 * i, Load<uint32_t>(source + 4 * i));
  for (uint32_t group = 0; group < (count >> 4); ++group) {
    for (uint32_t k = 0; k < 16; ++k, ++i) Store<uint32_t>(destination + 4 * i, Load<uint32_t>(source + 4 * i));
  }
}

// The sizes are in bytes: 128 words for the main table, 8 halfwords for the first long table and
// 16 for each of the others.
uint32_t RelocateCoefficientTables(uint32_t cursor) {
  return PlaceTables(cursor, {{kSlotCoefficientTable, CoefficientTable, 512},
                              {kSlotCoefficientLongA, CoefficientLongA, 16},
                              {kSlotCoefficientLongB, CoefficientLongB, 32},
                              {kSlotCoefficientLongC, CoefficientLongC, 32},
                              {kSlotCoefficientLongD, CoefficientLongD, 32},
                              {kSlotCoefficientLongE, CoefficientLongE, 32},
                              {kSlotCoefficientLongF, CoefficientLongF, 32}});
}
uint32_t RelocateShortDcSizeTables(uint32_t cursor) {
  return PlaceTables(cursor, {{kSlotLumaDcSizeShort, LumaDcSizeShort, 128},
                              {kSlotChromaDcSizeShort, ChromaDcSizeShort, 128}});
}
uint32_t RelocateMotionCodeTables(uint32_t cursor) {
  return PlaceTables(cursor, {{kSlotMotionCodeLong, MotionCodeLong, 256}, {kSlotMotionCodeShort, MotionCodeShort, 64}});
}
uint32_t RelocateTypeTables(uint32_t cursor) {
  return PlaceTables(cursor, {{kSlotPredictedTypeTable, PredictedTypeTable, 64},
                              {kSlotBidirectionalTypeTable, BidirectionalTypeTable, 128}});
}

void RelocateDecodeTables(uint32_t work_area) {
  // Starts at the end of the area because PlaceTables works downwards.
  uint32_t cursor = work_area + kRelocationAreaSize;
  cursor = RelocateCoefficientTables(cursor);
  cursor = RelocateShortDcSizeTables(cursor);
  cursor = RelocateMotionCodeTables(cursor);
  cursor = RelocateTypeTables(cursor);
  // The groups take 688, 256, 320 and 192 bytes, 1456 in all. A change to a table size must be
  // matched in kRelocationAreaSize.
  assert(cursor == work_area);
}

void InitDecoderFunctions(uint32_t work_area) {
  // The thirteen relocated slots point into the decoder library's context
  // for the program's life (nothing repoints them): once the library has
  // laid its work area out, the relocation part is that context's.
  [[maybe_unused]] const uint32_t context = Load<uint32_t>(kDecoderLibraryState + offsetof(DecoderLibraryState, decoderContext));
  assert(work_area == 0 || context == 0 || work_area == context + kWorkRelocation);
  BuildIncrementTables();
  BuildTypeTables();
  BuildMotionCodeTables();
  BuildPatternTable();
  BuildDcSizeTables();
  BuildCoefficientTables();
  InitTablePointers();
  // Relocation comes last because it copies finished tables and replaces pointers that
  // InitTablePointers has just set. The long coefficient tables are not built above; they must
  // already hold the data from WriteMpegVideoImageData. With a zero work area the slots keep the
  // static addresses.
  if (work_area != 0) RelocateDecodeTables(work_area);
}

// ---- Global set-up ----

void ComposePermutation(uint32_t source, uint32_t destination) {
  for (uint32_t i = 0; i < 64; ++i) {
    const int8_t raster = Load<int8_t>(source + i);
    // The mask holds the index to 0 to 63 even if the source byte is negative or too large.
    Store<uint8_t>(destination + i, Load<uint8_t>(SlotOfRaster + uint32_t(raster & 63)));
  }
}

// Turns two raster-ordered tables into slot order, the layout in which coefficients are stored.
// The scan table maps a scan position to a slot, and the weights are placed by slot. Scan position
// 2 is raster 8, which becomes slot 16; raster 1 has matrix value 16, so slot 32 gets the weight
// 1.0.
void BuildScanAndWeights(uint32_t slot_order, uint32_t scan_destination, uint32_t weight_destination) {
  const float k = Load<float>(kIntraWeightScale);
  for (uint32_t i = 0; i < 64; ++i) {
    const int8_t raster = Load<int8_t>(ScanOrder + i);
    Store<uint8_t>(scan_destination + i, Load<uint8_t>(slot_order + uint32_t(raster & 63)));
    const int8_t slot = Load<int8_t>(slot_order + i);
    const float weight = float(Load<uint8_t>(DefaultIntraMatrix + i)) * k;
    Store<float>(weight_destination + 4 * uint32_t(slot & 63), weight);
  }
}

void InitScanTables(uint32_t work_area) {
  const uint32_t identity = kScanSetupScratch;
  const uint32_t slot_order = kScanSetupScratch + 64;
  for (uint32_t i = 0; i < 64; ++i) Store<uint8_t>(identity + i, uint8_t(i));
  // Composing with the identity yields a plain copy of SlotOfRaster, kept in the second 64 bytes
  // of the scratch area.
  ComposePermutation(identity, slot_order);
  BuildScanAndWeights(slot_order, work_area + kWorkScanSlotTable, DefaultIntraWeights);
  Store<uint32_t>(ScanSlotTableRef, work_area + kWorkScanSlotTable);
  Store<uint32_t>(DefaultIntraWeightsRef, DefaultIntraWeights);
}

void InitCoefficientLongRefs(uint32_t work_area) {
  // Eight words are the 16 halfwords of each table.
  CopyWords(work_area + kWorkDcMaskTable, kDcMaskConstants, 8);
  CopyWords(work_area + kWorkSecondTable, kSecondConstants, 8);
  const std::pair<DecodeTableSlot, std::pair<uint32_t, int32_t>> refs[6] = {
      {kSlotCoefficientLongA, {16, 21}}, {kSlotCoefficientLongB, {32, 19}}, {kSlotCoefficientLongC, {32, 18}},
      {kSlotCoefficientLongD, {32, 17}}, {kSlotCoefficientLongE, {32, 16}}, {kSlotCoefficientLongF, {32, 15}},
  };
  for (uint32_t i = 0; i < 6; ++i) {
    const uint32_t pair = work_area + CoefficientLongRefs + 8 * i;
    Store<int32_t>(pair + 4, refs[i].second.second);
    // The stored address lies 16 or 32 bytes before the table, so a byte offset that starts at
    // that bias lands on the first entry. The slot is read here, so relocation must be done by now
    // or the pair would keep the static address.
    Store<uint32_t>(pair, DecodeTable(refs[i].first) - refs[i].second.first);
  }
}

// Returns the address of the pointer cell, not of the table; SelectBlockDecoders loads the cell to
// reach the routines.
uint32_t SetBlockDecoderTable() {
  Store<uint32_t>(BlockDecoderTable, kBlockDecoderConstants);
  return BlockDecoderTable;
}
uint32_t SetMacroblockRoutineSets() {
  // Fills entry 1 of the array, the one that BindPictureRoutines asks for.
  Store<uint32_t>(MacroblockRoutineSets + 4, kMacroblockRoutineSet1);
  return MacroblockRoutineSets + 4;
}
// Despite its name this also writes the cell, and InitIdctTables calls it just for that.
uint32_t GetAuxDecoderTable() {
  Store<uint32_t>(AuxDecoderTableRef, kAuxDecoderConstants);
  return AuxDecoderTableRef;
}

void InitDecoderWorkTables(uint32_t work_area) {
  InitScanTables(work_area);
  InitCoefficientLongRefs(work_area);
  SetBlockDecoderTable();
}

// Each table is 16 floats, 64 bytes, so the odd one follows the even one directly. An area of 0
// selects the static copies instead. InitReconstructParams picks up the two references, so records
// set up before this call would hold old addresses.
void InitIdctTables(uint32_t area) {
  GetAuxDecoderTable();
  Store<uint32_t>(IdctTableArea, area);
  const uint32_t even = area == 0 ? kStaticIdctEvenTable : area;
  const uint32_t odd = area == 0 ? kStaticIdctOddTable : area + 64;
  Store<uint32_t>(IdctEvenTableRef, even);
  Store<uint32_t>(IdctOddTableRef, odd);
  CopyWords(even, kIdctEvenConstants, 16);
  CopyWords(odd, kIdctOddConstants, 16);
}
void InitIdctTablesInWorkArea(uint32_t work_area) { InitIdctTables(work_area + kWorkIdctTables); }

void SetDecoderGlobal(uint32_t work_area) {
  Store<uint32_t>(DecoderWorkArea, work_area);
  InitIdctTablesInWorkArea(work_area);
  SetMacroblockRoutineSets();
}

// The order matters: InitDecoderWorkTables derives addresses from slots that InitDecoderFunctions
// fills and relocates. SetDecoderGlobal publishes the work area that the binding functions read
// later.
void StartVideoDecoderTables(uint32_t work_area) {
  InitDecoderFunctions(work_area + kWorkRelocation);
  InitDecoderWorkTables(work_area);
  InitPredFetchKernelTable();
  SetDecoderGlobal(work_area);
}

// Copies current addresses into the instance, so it must follow StartVideoDecoderTables. A later
// relocation would not reach an instance already bound.
void BindDecoderTables(uint32_t binding, uint32_t /*instance*/) {
  GuestRef<DecoderInstance> b(binding);
  b->coefficientTable = DecodeTable(kSlotCoefficientTable);
  // The first three long tables are bound with the same 16- and 32-byte bias as in
  // InitCoefficientLongRefs.
  b->longTables[0] = DecodeTable(kSlotCoefficientLongA) - 16;
  b->longTables[1] = DecodeTable(kSlotCoefficientLongB) - 32;
  b->longTables[2] = DecodeTable(kSlotCoefficientLongC) - 32;
  b->longTables[3] = DecodeTable(kSlotCoefficientLongD);
  b->longTables[4] = DecodeTable(kSlotCoefficientLongE);
  b->longTables[5] = DecodeTable(kSlotCoefficientLongF);
  const uint32_t work_area = Load<uint32_t>(DecoderWorkArea);
  b->dcMaskTable = work_area + kWorkDcMaskTable;
  b->secondTable = work_area + kWorkSecondTable;
  b->longRefs = work_area + CoefficientLongRefs;
}

void BindScanTable(uint32_t instance) { GuestRef<DecoderInstance>(instance)->scanTable = Load<uint32_t>(ScanSlotTableRef); }

// ---- Decoder slots ----

void ResetDecoderSlotTable() {
  for (uint32_t i = 0; i < sizeof(DecoderSlotTableRecord); i += 4) Store<uint32_t>(DecoderSlotTable + i, 0);
  GuestRef<DecoderSlotTableRecord>(DecoderSlotTable)->capacity = 8;
}

// Returns the address of the first free slot, or 0 if there is none. An 8-byte header precedes
// slots of 36 bytes, so slot 2 is at offset 80. The fixed limit of 8 holds even if the stored
// capacity is larger.
uint32_t FindFreeDecoderSlot() {
  GuestRef<DecoderSlotTableRecord> table(DecoderSlotTable);
  const int32_t capacity = table->capacity;
  for (int32_t i = 0; i < capacity && i < 8; ++i) {
    if (table->slots[i].inUse == 0) return DecoderSlotTable + 8 + 36 * uint32_t(i);
  }
  return 0;
}

// Sets the defaults but leaves inUse alone; AllocDecoderSlot marks the slot afterwards.
void InitDecoderSlot(uint32_t slot) {
  GuestRef<DecoderSlot> s(slot);
  s->word4 = 1;
  s->word8 = 0;
  s->word12 = 31;
  s->word16 = 100;
  s->byte20 = 0;
  s->byte21 = 127;
  s->byte22 = 255;
}

// When the table is full it returns 0 and leaves the count unchanged, so callers must check the
// result.
uint32_t AllocDecoderSlot() {
  const uint32_t slot = FindFreeDecoderSlot();
  if (slot != 0) {
    InitDecoderSlot(slot);
    GuestRef<DecoderSlotTableRecord>(DecoderSlotTable)->slotsInUse =
        GuestRef<DecoderSlotTableRecord>(DecoderSlotTable)->slotsInUse + 1;
    GuestRef<DecoderSlot>(slot)->inUse = 1;
  }
  return slot;
}

void FreeDecoderSlot(uint32_t slot) {
  if (slot == 0) return;
  GuestRef<DecoderSlot> s(slot);
  // A slot not in use is left alone: freeing it twice must not count twice.
  if (s->inUse == 0) return;
  // The other fields keep their values until the slot is allocated again and InitDecoderSlot
  // resets them.
  s->inUse = 0;
  GuestRef<DecoderSlotTableRecord> table(DecoderSlotTable);
  table->slotsInUse = table->slotsInUse - 1;
}

void DecoderStartForward() { StartDecoderModule(); }
void DecoderStopForward() { StopDecoderModule(); }

// ---- Image data ----

namespace {

// Gives the raster position, 8 * row + column, for each scan position: entry 2 is 8, the first
// column of the second row.
constexpr uint8_t kZigZag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};
// MPEG's default intra quantiser matrix in raster order; BuildScanAndWeights reorders and scales
// it.
constexpr uint8_t kDefaultIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83,
};

void PutLong(uint32_t table, const uint16_t* entries, int count) {
  for (int i = 0; i < count; ++i) Store<uint16_t>(table + 2 * uint32_t(i), entries[i]);
}

}  // namespace

void WriteMpegVideoImageData() {
  for (uint32_t v = 0; v < 8; ++v) {
    for (uint32_t u = 0; u < 8; ++u) {
      // Splits the block into four groups of 16 slots by the parity of column and row: even column
      // and row first, then odd row, then odd column, then both odd. Within a group, four slots in
      // a row share one block row. Column 3 of row 2 gives 32 + 0 + 4 + 1 = 37.
      Store<uint8_t>(SlotOfRaster + 8 * v + u, uint8_t(32 * (u & 1) + 16 * (v & 1) + 4 * (v / 2) + u / 2));
    }
  }
  for (uint32_t i = 0; i < 64; ++i) {
    Store<uint8_t>(ScanOrder + i, kZigZag[i]);
    Store<uint8_t>(DefaultIntraMatrix + i, kDefaultIntraMatrix[i]);
  }
  Store<float>(kIntraWeightScale, 1.0f / 16.0f);
  for (uint32_t n = 0; n < 16; ++n) {
    // Entry n has its top n bits clear: entry 3 is 0x1FFF and entry 15 is 1.
    Store<uint16_t>(kDcMaskConstants + 2 * n, uint16_t(0xFFFFu >> n));
    Store<uint16_t>(kSecondConstants + 2 * n, 0);
  }
  for (uint32_t j = 0; j < 4; ++j) {
    for (uint32_t w = 0; w < 4; ++w) {
      // The DCT scales its zero-frequency term by 1/sqrt(2), which makes the first even row
      // 0.3536.
      const double c = j == 0 ? 1.0 / std::numbers::sqrt2 : 1.0;
      // These are 8-point DCT basis values at samples 0, 2, 4 and 6, since 2x + 1 is 4w + 1 for x
      // = 2w. Samples 7, 5, 3 and 1 mirror them, with the same value for even frequencies and the
      // opposite sign for odd ones, so half the samples suffice.
      const double even = 0.5 * c * std::cos(double((4 * w + 1) * 2 * j) * std::numbers::pi / 16.0);
      const double odd = 0.5 * std::cos(double((4 * w + 1) * (2 * j + 1)) * std::numbers::pi / 16.0);
      // Row j holds one frequency as four consecutive floats, 16 bytes.
      Store<float>(kIdctEvenConstants + 16 * j + 4 * w, float(even));
      Store<float>(kIdctOddConstants + 16 * j + 4 * w, float(odd));
    }
  }
  PutLong(CoefficientLongF, mpeg_codes::kCoefficientLongF, 16);
  PutLong(CoefficientLongE, mpeg_codes::kCoefficientLongE, 16);
  PutLong(CoefficientLongD, mpeg_codes::kCoefficientLongD, 16);
  PutLong(CoefficientLongC, mpeg_codes::kCoefficientLongC, 16);
  PutLong(CoefficientLongB, mpeg_codes::kCoefficientLongB, 16);
  // This table has 8 entries, not 16, in line with the 16 bytes relocated for it.
  PutLong(CoefficientLongA, mpeg_codes::kCoefficientLongA, 8);
}

void WriteMpegVideoRoutineTables() {
  // The block decoder table and routine set 1 name routines of ours.
  Store<uint32_t>(kBlockDecoderConstants + 0, rex::HostRoutineAddress<&DecodeBlocksA>());
  // The offsets are a contract with SelectBlockDecoders: it takes +4 for intra blocks under the
  // alternate syntax, +0 otherwise, and +8 for non-intra blocks.
  Store<uint32_t>(kBlockDecoderConstants + 4, rex::HostRoutineAddress<&DecodeBlocksB>());
  Store<uint32_t>(kBlockDecoderConstants + 8, rex::HostRoutineAddress<&DecodeBlocksC>());
  // BindMacroblockRoutines expects the intra driver first and the coded one 4 bytes after it.
  Store<uint32_t>(kMacroblockRoutineSet1 + 0, rex::HostRoutineAddress<&DecodeIntraMacroblockBlocks>());
  Store<uint32_t>(kMacroblockRoutineSet1 + 4, rex::HostRoutineAddress<&DecodeCodedMacroblockBlocks>());
  WriteVariantTables();
  WriteMissingMacroblockHandlers();
}

// Pairs host routine addresses with adapters so that the addresses stored in guest tables and
// records can be called through CallGuest. A routine newly placed in one of those tables needs an
// entry here too.
void RegisterMpegVideoRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&DecodeBlocksA>(), &rex::GuestAdapter<&DecodeBlocksA>);
  builder.Add(rex::HostRoutineAddress<&DecodeBlocksB>(), &rex::GuestAdapter<&DecodeBlocksB>);
  builder.Add(rex::HostRoutineAddress<&DecodeBlocksC>(), &rex::GuestAdapter<&DecodeBlocksC>);
  builder.Add(rex::HostRoutineAddress<&FillDcBlock>(), &rex::GuestAdapter<&FillDcBlock>);
  builder.Add(rex::HostRoutineAddress<&IdctCodedBlocks>(), &rex::GuestAdapter<&IdctCodedBlocks>);
  builder.Add(rex::HostRoutineAddress<&InverseTransformIntraMacroblock>(),
              &rex::GuestAdapter<&InverseTransformIntraMacroblock>);
  builder.Add(rex::HostRoutineAddress<&InverseTransformCodedMacroblock>(),
              &rex::GuestAdapter<&InverseTransformCodedMacroblock>);
  builder.Add(rex::HostRoutineAddress<&DecodeIntraMacroblockBlocks>(), &rex::GuestAdapter<&DecodeIntraMacroblockBlocks>);
  builder.Add(rex::HostRoutineAddress<&DecodeCodedMacroblockBlocks>(), &rex::GuestAdapter<&DecodeCodedMacroblockBlocks>);
  RegisterMpegKernelRoutines(builder);
  RegisterReconstructionRoutines(builder);
  RegisterMissingMacroblockRoutines(builder);
}

}  // namespace game
