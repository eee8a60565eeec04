// The MPEG video decoder's variable-length-code tables, the block of 22
// pointers through which every reader finds them, their relocation into the
// decoder's work area, and the decoder's global set-up (scan and weight
// tables, inverse-transform constants, long-code references, routine tables,
// decoder slots).
#pragma once

#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {


// Our data block for the decoder's tables and globals (kMpegVideoDataBlock).
// The decoder's read-only constants lie in its second half (written by
// game/image_data).
inline constexpr uint32_t kMpegVideoImageData = kMpegVideoDataBlock + 0x8000;

// Built tables (big-endian entries).
inline constexpr uint32_t IntraIncrementShort = kMpegVideoDataBlock + 0x0000;          // 64 x u16
inline constexpr uint32_t IntraIncrementLong = kMpegVideoDataBlock + 0x0080;           // 256 x u16
inline constexpr uint32_t PredictedIncrementShort = kMpegVideoDataBlock + 0x0280;      // 32 x u16
inline constexpr uint32_t PredictedIncrementLong = kMpegVideoDataBlock + 0x02C0;       // 128 x u16
inline constexpr uint32_t BidirectionalIncrementShort = kMpegVideoDataBlock + 0x03C0;  // 32 x u16
inline constexpr uint32_t BidirectionalIncrementLong = kMpegVideoDataBlock + 0x0400;   // 128 x u16
inline constexpr uint32_t PredictedTypeTable = kMpegVideoDataBlock + 0x0500;           // 32 x u16
inline constexpr uint32_t BidirectionalTypeTable = kMpegVideoDataBlock + 0x0540;       // 64 x u16
inline constexpr uint32_t MotionCodeShort = kMpegVideoDataBlock + 0x05C0;              // 32 x u16
inline constexpr uint32_t MotionCodeLong = kMpegVideoDataBlock + 0x0600;               // 128 x u16
inline constexpr uint32_t PatternTable = kMpegVideoDataBlock + 0x0700;                 // 512 x u16
inline constexpr uint32_t LumaDcSizeShort = kMpegVideoDataBlock + 0x0B00;              // 128 x u8
inline constexpr uint32_t ChromaDcSizeShort = kMpegVideoDataBlock + 0x0B80;            // 128 x u8
inline constexpr uint32_t LumaDcSize = kMpegVideoDataBlock + 0x0C00;                   // 1024 x u8
inline constexpr uint32_t ChromaDcSize = kMpegVideoDataBlock + 0x1000;                 // 1024 x u8
inline constexpr uint32_t CoefficientTable = kMpegVideoDataBlock + 0x1400;             // 128 x u32
inline constexpr uint32_t kBuiltTablesEnd = kMpegVideoDataBlock + 0x1600;

// The 22 table pointers.
inline constexpr uint32_t DecodeTablePointers = kMpegVideoDataBlock + 0x1600;
inline constexpr uint32_t kDecodeTablePointerCount = 22;
// Slot offsets within DecodeTablePointers.
enum DecodeTableSlot : uint32_t {
  kSlotCoefficientLongD = 0,
  kSlotCoefficientLongE = 4,
  kSlotMotionCodeShort = 8,
  kSlotPredictedTypeTable = 12,
  kSlotBidirectionalIncrementShort = 16,
  kSlotBidirectionalIncrementLong = 20,
  kSlotLumaDcSizeShort = 24,
  kSlotIntraIncrementShort = 28,
  kSlotPredictedIncrementShort = 32,
  kSlotPredictedIncrementLong = 36,
  kSlotBidirectionalTypeTable = 40,
  kSlotCoefficientLongB = 44,
  kSlotChromaDcSize = 48,
  kSlotPatternTable = 52,
  kSlotChromaDcSizeShort = 56,
  kSlotIntraIncrementLong = 60,
  kSlotMotionCodeLong = 64,
  kSlotCoefficientLongA = 68,
  kSlotLumaDcSize = 72,
  kSlotCoefficientLongF = 76,
  kSlotCoefficientLongC = 80,
  kSlotCoefficientTable = 84,
};
inline uint32_t DecodeTable(DecodeTableSlot slot) { return Load<uint32_t>(DecodeTablePointers + slot); }

// Global words.
inline constexpr uint32_t DecoderWorkArea = kMpegVideoDataBlock + 0x1660;
inline constexpr uint32_t IdctTableArea = kMpegVideoDataBlock + 0x1664;
inline constexpr uint32_t IdctEvenTableRef = kMpegVideoDataBlock + 0x1668;
inline constexpr uint32_t IdctOddTableRef = kMpegVideoDataBlock + 0x166C;
inline constexpr uint32_t ScanSlotTableRef = kMpegVideoDataBlock + 0x1670;
inline constexpr uint32_t DefaultIntraWeightsRef = kMpegVideoDataBlock + 0x1674;
inline constexpr uint32_t MacroblockRoutineSets = kMpegVideoDataBlock + 0x1678;  // 2 words
inline constexpr uint32_t BlockDecoderTable = kMpegVideoDataBlock + 0x1680;
inline constexpr uint32_t AuxDecoderTableRef = kMpegVideoDataBlock + 0x1684;
inline constexpr uint32_t PredFetchKernelTable = kMpegVideoDataBlock + 0x1690;  // 16 routines
// Static storage: 64 floats each, 16-byte aligned.
inline constexpr uint32_t DefaultIntraWeights = kMpegVideoDataBlock + 0x1700;
inline constexpr uint32_t kStaticIdctEvenTable = kMpegVideoDataBlock + 0x1800;
inline constexpr uint32_t kStaticIdctOddTable = kMpegVideoDataBlock + 0x1840;
// 296 bytes: slots in use, capacity, eight 36-byte DecoderSlot records.
inline constexpr uint32_t DecoderSlotTable = kMpegVideoDataBlock + 0x1900;
// Scratch of the scan-table set-up (the identity and the slot order).
inline constexpr uint32_t kScanSetupScratch = kMpegVideoDataBlock + 0x1A40;
// The two DPictureAddressTable halves of D-pictures (increment with the
// one-bit macroblock_type, in the MacroblockAddressTable layout of the
// increment tables): 64 entries by the top 6 bits of the 12-bit
// window, 256 by the whole window when it begins with 0000; and the two
// global words through which the D-picture slice decoder finds them.
inline constexpr uint32_t DPictureAddressShort = kMpegVideoDataBlock + 0x1AC0;  // 64 x u16
inline constexpr uint32_t DPictureAddressLong = kMpegVideoDataBlock + 0x1B40;   // 256 x u16
inline constexpr uint32_t DPictureAddressShortRef = kMpegVideoDataBlock + 0x1D40;
inline constexpr uint32_t DPictureAddressLongRef = kMpegVideoDataBlock + 0x1D44;
inline constexpr uint32_t kMpegVideoDataEnd = kMpegVideoDataBlock + 0x1D48;

// A decoder slot (the stream layer's DecoderHookEntry of a hook instance).
struct DecoderSlot {
  be<int32_t> inUse;
  be<int32_t> word4, word8, word12, word16;
  uint8_t byte20, byte21, byte22, pad23;
  uint8_t rest[12];
};
static_assert(sizeof(DecoderSlot) == 36);
struct DecoderSlotTableRecord {
  be<int32_t> slotsInUse;
  be<int32_t> capacity;
  DecoderSlot slots[8];
};
static_assert(sizeof(DecoderSlotTableRecord) == 296);

// Constant tables of the decoder's read-only data (image data of ours).
inline constexpr uint32_t SlotOfRaster = kMpegVideoImageData + 0x000;        // 64 bytes
inline constexpr uint32_t ScanOrder = kMpegVideoImageData + 0x040;           // 64 bytes
inline constexpr uint32_t DefaultIntraMatrix = kMpegVideoImageData + 0x080;  // 64 bytes, raster order
inline constexpr uint32_t kIntraWeightScale = kMpegVideoImageData + 0x0C0;   // float K = 1/16
inline constexpr uint32_t kDcMaskConstants = kMpegVideoImageData + 0x0D0;    // 16 x u16: 0xFFFF >> n
inline constexpr uint32_t kSecondConstants = kMpegVideoImageData + 0x0F0;    // 32 bytes of zeros
inline constexpr uint32_t kIdctEvenConstants = kMpegVideoImageData + 0x110;  // 16 floats
inline constexpr uint32_t kIdctOddConstants = kMpegVideoImageData + 0x150;   // 16 floats
// The six long-code tables, in the order F, E, D, C, B, A, each directly after
// the one before.
inline constexpr uint32_t CoefficientLongF = kMpegVideoImageData + 0x190;
inline constexpr uint32_t CoefficientLongE = CoefficientLongF + 32;
inline constexpr uint32_t CoefficientLongD = CoefficientLongE + 32;
inline constexpr uint32_t CoefficientLongC = CoefficientLongD + 32;
inline constexpr uint32_t CoefficientLongB = CoefficientLongC + 32;
inline constexpr uint32_t CoefficientLongA = CoefficientLongB + 32;  // 16 bytes
inline constexpr uint32_t kBlockDecoderConstants = kMpegVideoImageData + 0x240;    // 3 routines
inline constexpr uint32_t kMacroblockRoutineSet1 = kMpegVideoImageData + 0x250;    // 2 routines
inline constexpr uint32_t kAuxDecoderConstants = kMpegVideoImageData + 0x260;      // 16 bytes
inline constexpr uint32_t kMpegVideoImageDataEnd = kBlockDecoderConstants;
// The constants (where no image gave them) and the routine tables (always).
void WriteMpegVideoImageData();
void WriteMpegVideoRoutineTables();

// Work area offsets.
inline constexpr uint32_t kWorkDcMaskTable = 4352;
inline constexpr uint32_t kWorkScanSlotTable = 4384;
inline constexpr uint32_t kWorkIdctTables = 4448;
inline constexpr uint32_t kWorkSecondTable = 4576;
// Six {table address minus bias, shift} pairs of the long-code tables.
inline constexpr uint32_t CoefficientLongRefs = 4608;
inline constexpr uint32_t kWorkRelocation = 4656;
inline constexpr uint32_t kRelocationAreaSize = 1456;
inline constexpr uint32_t kWorkAreaSize = kWorkRelocation + kRelocationAreaSize;  // 6112

// Table builders.
void BuildIntraIncrementTables();
void BuildPredictedIncrementTables();
void BuildBidirectionalIncrementTables();
void BuildIncrementTables();
void BuildDPictureAddressTables();
void BuildPredictedTypeTable();
void BuildBidirectionalTypeTable();
void BuildTypeTables();
void BuildMotionCodeTables();
uint32_t BuildPatternTableLow(uint32_t table);
uint32_t BuildPatternTableHigh(uint32_t entry64);
void BuildPatternTable();
void BuildShortLumaDcSizeTable();
void BuildShortChromaDcSizeTable();
void BuildLumaDcSizeTable();
void BuildChromaDcSizeTable();
void BuildDcSizeTables();
void BuildCoefficientTable();
void BuildCoefficientTables();
void InitTablePointers();

// Word copy: count & 15 words singly, then groups of 16.
void CopyWords(uint32_t destination, uint32_t source, uint32_t count);
uint32_t RelocateCoefficientTables(uint32_t cursor);
uint32_t RelocateShortDcSizeTables(uint32_t cursor);
uint32_t RelocateMotionCodeTables(uint32_t cursor);
uint32_t RelocateTypeTables(uint32_t cursor);
void RelocateDecodeTables(uint32_t work_area);
// Builds every table and fills the pointer block; with a work area (its
// relocation part, 1456 bytes) copies thirteen tables there.
void InitDecoderFunctions(uint32_t work_area);

// Global set-up.
void InitDecoderWorkTables(uint32_t work_area);
void InitScanTables(uint32_t work_area);
void ComposePermutation(uint32_t source, uint32_t destination);
void BuildScanAndWeights(uint32_t slot_order, uint32_t scan_destination, uint32_t weight_destination);
void InitCoefficientLongRefs(uint32_t work_area);
uint32_t SetBlockDecoderTable();
uint32_t SetMacroblockRoutineSets();
uint32_t GetAuxDecoderTable();
void SetDecoderGlobal(uint32_t work_area);
void InitIdctTablesInWorkArea(uint32_t work_area);
void InitIdctTables(uint32_t area);

// Decoder slots. The library start calls the reset directly (the name
// ResetDecoderSlotTableEntry of its one caller has no forwarder of its own).
void ResetDecoderSlotTable();
uint32_t FindFreeDecoderSlot();
void InitDecoderSlot(uint32_t slot);
uint32_t AllocDecoderSlot();
void FreeDecoderSlot(uint32_t slot);
// The library start's and stop's forwarders to the stream layer's
// reference-counted start and stop of its shared decoder state
// (ForwardStartDecoderModule and ForwardStopDecoderModule to the stream
// layer).
void DecoderStartForward();
void DecoderStopForward();

// What a decoder instance takes from the tables: the coefficient table and
// the six long-code tables (the first three biased as the dispatch indexes
// them) at binding + 16..40, and the work-area tables at +48, +56 and +60.
void BindDecoderTables(uint32_t binding, uint32_t instance);
// The scan table into instance + 44.
void BindScanTable(uint32_t instance);

// The whole start-up as the movie library makes it: the tables, the
// relocation to work area + 4656 and the global set-up.
void StartVideoDecoderTables(uint32_t work_area);

void RegisterMpegVideoRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
