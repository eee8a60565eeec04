// The per-stream record of the MPEG video decoder and the records inside it,
// as big-endian guest memory that every decoding routine addresses by offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// The bit reader that the macroblock layer and the block decoders share: the
// next 32 stream bits are `current` OR (`next` >> (32 - `bitsUsed`)).
struct BitReaderState {
  be<uint32_t> current;   // unread bits of the current word, left-aligned
  be<uint32_t> next;      // the stream word after it
  be<int32_t> bitsUsed;   // bits of the current word consumed, 0..31
  be<uint32_t> readPointer;  // address of the word after `next`
};
static_assert(sizeof(BitReaderState) == 16);

// The block decoders' parameter record (instance + 68).
struct BlockDecodeParams {
  be<int32_t> escapeRun;        // +0 run of the last escape or long code
  be<int32_t> escapeMagnitude;  // +4 its absolute level
  be<int32_t> escapeSign;       // +8 1 when negative
  be<int32_t> escapeLength;     // +12 its bit length, sign included
  be<int32_t> firstPosition;    // +16 0 at entry
  be<int32_t> lastPosition;     // +20 slot written last; on exit the result
  be<int32_t> spare;            // +24
  be<uint32_t> coefficients;    // +28 coefficient block (64 words, slot order)
  be<uint32_t> weights;         // +32 64 floats in slot order
  be<int32_t> quantiserScale;   // +36
  be<uint32_t> dcPredictor;     // +40 the component's DC predictor word
  be<uint32_t> dcSizeTable;     // +44
  be<int32_t> nonIntra;         // +48 0 for intra blocks
};
static_assert(sizeof(BlockDecodeParams) == 52);
static_assert(offsetof(BlockDecodeParams, lastPosition) == 20);
static_assert(offsetof(BlockDecodeParams, coefficients) == 28);
static_assert(offsetof(BlockDecodeParams, dcSizeTable) == 44);
static_assert(offsetof(BlockDecodeParams, nonIntra) == 48);

// The reconstruction record (instance + 120).
struct ReconstructParams {
  uint8_t resultBytes[8];       // +0 block k's decoder result byte at k
  be<uint32_t> dcOnlyRoutine;   // +8 FillDcBlock
  be<uint32_t> transformRoutine;  // +12 IdctCodedBlocks
  be<int32_t> lowLimit;         // +16 0x80000000
  be<int32_t> highLimit;        // +20 0x7FFFFFFF
  be<int32_t> word24;
  be<int32_t> word28;
  be<uint32_t> constant32;      // +32 image of a float constant
  be<int32_t> word36;           // +36 256
  be<uint32_t> blockMask;       // +40 bit 31 - k: transform block k
  be<uint32_t> coefficientBlocks;  // +44 block k at + 256 k
  be<uint32_t> destinations;    // +48 six destination addresses
  be<uint32_t> transformDestinations;  // +52 copy of +48 for the transform
  be<int32_t> word56;           // +56 512
  be<int32_t> word60;           // +60 128
  be<uint32_t> evenTable;       // +64 IdctEvenTable
  be<uint32_t> oddTable;        // +68 IdctOddTable
  be<uint32_t> scratchArea;     // +72
  be<int32_t> word76;
  be<int32_t> word80;
};
static_assert(sizeof(ReconstructParams) == 84);
static_assert(offsetof(ReconstructParams, dcOnlyRoutine) == 8);
static_assert(offsetof(ReconstructParams, blockMask) == 40);
static_assert(offsetof(ReconstructParams, transformDestinations) == 52);
static_assert(offsetof(ReconstructParams, evenTable) == 64);
static_assert(offsetof(ReconstructParams, scratchArea) == 72);

// One direction's motion vector state.
struct MotionRecord {
  be<int32_t> fullPel;
  be<int32_t> rSize;
  be<int32_t> wrapShift;
  be<int32_t> f;
  be<int32_t> predictorX, predictorY;
  be<int32_t> vectorX, vectorY;  // half samples
  be<int32_t> word32;
};
static_assert(sizeof(MotionRecord) == 36);

// A picture's three planes and their pitches.
struct PlaneRecord {
  be<uint32_t> cb, cr, y;
  be<int16_t> chromaPitch, lumaPitch;
};
static_assert(sizeof(PlaneRecord) == 16);

// The per-stream decoder record (5,632 bytes). Only the fields the decoder's
// routines read or write are named; the others keep their place.
struct DecoderInstance {
  BitReaderState reader;               // 0
  be<uint32_t> coefficientTable;       // 16
  be<uint32_t> longTables[6];          // 20..40 biased as the dispatch reads them
  be<uint32_t> scanTable;              // 44 ScanSlotTable
  be<uint32_t> dcMaskTable;            // 48 work area + 4352
  be<uint32_t> idctConstants;          // 52 work area + 4448
  be<uint32_t> secondTable;            // 56 work area + 4576
  be<uint32_t> longRefs;               // 60 work area + 4608
  be<uint32_t> word64;                 // 64
  BlockDecodeParams block;             // 68
  ReconstructParams reconstruct;       // 120
  uint8_t predFetch[68];               // 204 PredFetchParams
  be<uint32_t> sources[4];             // 272 MacroblockSources
  uint8_t descriptors[104];            // 288 output and scratch descriptors
  uint8_t gap392[8];                   // 392 ready mark 2 at 392
  uint8_t parameters[64];              // 400
  be<int32_t> hookInterval;            // 464
  be<uint32_t> hookCallback;           // 468
  be<uint32_t> hookArgument;           // 472
  be<int32_t> width, height;           // 476
  be<int32_t> macroblocksPerRow, macroblockRows;  // 484
  be<int32_t> word492;
  be<int32_t> temporalReference;       // 496
  be<int32_t> pictureCodingType;       // 500 1 I, 2 P, 3 B, 4 D
  uint8_t pictureInfoRest[100];        // 504
  uint8_t status[20];                  // 604
  uint8_t request[64];                 // 624
  PlaneRecord planes;                  // 688
  uint8_t headerValues[28];            // 704
  be<uint32_t> routines[11];           // 732..772
  be<int32_t> quantiserScaleCode;      // 776
  MotionRecord forward;                // 780
  MotionRecord backward;               // 816
  be<int32_t> macroblockAddress;       // 852
  be<int32_t> macroblockRow;           // 856
  be<int32_t> macroblockColumn;        // 860
  be<int32_t> lastMacroblock;          // 864
  be<uint32_t> macroblockType;         // 868
  be<uint32_t> pattern;                // 872
  be<int32_t> dcPredictors[3];         // 876 Y, Cb, Cr
  be<int32_t> streamState;             // 888
  be<int32_t> formatWords[3];          // 892
  be<uint32_t> transformDestinations[6];  // 904
  uint8_t gap928[96];                  // 928
  uint8_t residual[768];               // 1024 residual buffer: Cb, Cr, Y0..Y3
  uint8_t coefficientBlocks[6][256];   // 1792
  be<float> IntraWeightTable[64];          // 3328
  be<float> NonIntraWeightTable[64];       // 3584
  uint8_t predictionA[384];            // 3840
  uint8_t predictionB[384];            // 4224
  uint8_t gap4608[768];                // 4608
  be<int32_t> word5376, word5380;      // 5376
  be<uint32_t> spanAddress;            // 5384
  be<int32_t> spanLength;              // 5388
  be<int32_t> spanBitOffset;           // 5392
  be<int32_t> intraDcPrecision;        // 5396
  be<uint32_t> intraBlockDecoder;      // 5400
  be<uint32_t> nonIntraBlockDecoder;   // 5404
  be<int32_t> word5408;                // 5408
  be<int32_t> hookCountdown;           // 5412
  be<uint32_t> lumaDcSizeTable;        // 5416
  be<uint32_t> chromaDcSizeTable;      // 5420
  be<uint32_t> word5424;               // 5424
  be<int32_t> lastHeaderKind;          // 5428
  // Ours: the first byte past the stream data the bit reader may load (the
  // reader reads zeros from there on, so nothing past the chunk is read).
  be<uint32_t> readEnd;                // 5432
  uint8_t gap5436[60];                 // 5436
  be<uint32_t> missingHandler;         // 5496
  be<int32_t> lastDecoded;             // 5500
  be<int32_t> picturesDecoded;         // 5504
  be<int32_t> headerCounters[2];       // 5508
  be<int32_t> missingCount;            // 5516
  be<int32_t> stopRequest;             // 5520
  uint8_t tail[108];                   // 5524
};
static_assert(sizeof(DecoderInstance) == 5632);
static_assert(offsetof(DecoderInstance, coefficientTable) == 16);
static_assert(offsetof(DecoderInstance, scanTable) == 44);
static_assert(offsetof(DecoderInstance, dcMaskTable) == 48);
static_assert(offsetof(DecoderInstance, idctConstants) == 52);
static_assert(offsetof(DecoderInstance, block) == 68);
static_assert(offsetof(DecoderInstance, reconstruct) == 120);
static_assert(offsetof(DecoderInstance, predFetch) == 204);
static_assert(offsetof(DecoderInstance, sources) == 272);
static_assert(offsetof(DecoderInstance, descriptors) == 288);
static_assert(offsetof(DecoderInstance, parameters) == 400);
static_assert(offsetof(DecoderInstance, hookInterval) == 464);
static_assert(offsetof(DecoderInstance, width) == 476);
static_assert(offsetof(DecoderInstance, macroblocksPerRow) == 484);
static_assert(offsetof(DecoderInstance, pictureCodingType) == 500);
static_assert(offsetof(DecoderInstance, status) == 604);
static_assert(offsetof(DecoderInstance, request) == 624);
static_assert(offsetof(DecoderInstance, planes) == 688);
static_assert(offsetof(DecoderInstance, routines) == 732);
static_assert(offsetof(DecoderInstance, quantiserScaleCode) == 776);
static_assert(offsetof(DecoderInstance, forward) == 780);
static_assert(offsetof(DecoderInstance, backward) == 816);
static_assert(offsetof(DecoderInstance, macroblockAddress) == 852);
static_assert(offsetof(DecoderInstance, lastMacroblock) == 864);
static_assert(offsetof(DecoderInstance, pattern) == 872);
static_assert(offsetof(DecoderInstance, dcPredictors) == 876);
static_assert(offsetof(DecoderInstance, formatWords) == 892);
static_assert(offsetof(DecoderInstance, transformDestinations) == 904);
static_assert(offsetof(DecoderInstance, residual) == 1024);
static_assert(offsetof(DecoderInstance, coefficientBlocks) == 1792);
static_assert(offsetof(DecoderInstance, IntraWeightTable) == 3328);
static_assert(offsetof(DecoderInstance, NonIntraWeightTable) == 3584);
static_assert(offsetof(DecoderInstance, predictionA) == 3840);
static_assert(offsetof(DecoderInstance, predictionB) == 4224);
static_assert(offsetof(DecoderInstance, word5376) == 5376);
static_assert(offsetof(DecoderInstance, spanAddress) == 5384);
static_assert(offsetof(DecoderInstance, intraDcPrecision) == 5396);
static_assert(offsetof(DecoderInstance, intraBlockDecoder) == 5400);
static_assert(offsetof(DecoderInstance, lumaDcSizeTable) == 5416);
static_assert(offsetof(DecoderInstance, lastHeaderKind) == 5428);
static_assert(offsetof(DecoderInstance, missingHandler) == 5496);
static_assert(offsetof(DecoderInstance, stopRequest) == 5520);

// Instance offsets of the routine slots.
inline constexpr uint32_t kSliceDataRoutineOffset = 732;
inline constexpr uint32_t kIntraMacroblockRoutineOffset = 740;
inline constexpr uint32_t kCodedMacroblockRoutineOffset = 744;

inline constexpr int32_t kDPictureType = 4;

}  // namespace game
