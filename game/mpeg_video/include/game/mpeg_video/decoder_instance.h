// The per-stream record of the MPEG video decoder and the records inside it,
// as big-endian guest memory that every decoding routine addresses by offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie_stream/stream_layer.h"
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

// The block decoders' parameter record (instance + 68), the stream layer's
// BlockDecodeRecord.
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

// What the headers say of the stream (instance + 476, 128 bytes), copied
// whole to callers after every picture.
struct VideoStreamInfo {
  be<int32_t> width, height;                      // 0 horizontal_size, vertical_size
  be<int32_t> macroblocksPerRow, macroblockRows;  // 8 (size + 15) >> 4
  be<int32_t> pictureRate;                        // 16 picture_rate code
  be<int32_t> temporalReference;                  // 20
  be<int32_t> pictureCodingType;                  // 24 1 I, 2 P, 3 B, 4 D
  be<int32_t> dropFrame;                          // 28
  be<int32_t> timeCode[4];                        // 32 hours, minutes, seconds, pictures
  be<int32_t> groupCount;                         // 48 GOP headers parsed
  be<int32_t> sequenceCount;                      // 52 sequence headers parsed
  be<int32_t> reserved56[4];                      // 56 3, 1, 1, 1
  be<int32_t> bitRate;                            // 72 bit_rate_value
  be<int32_t> vbvBufferSize;                      // 76 vbv_buffer_size_value
  be<int16_t> reserved80[2];                      // 80 -1, -1
  uint8_t reserved84[5];                          // 84 0, FF, FF, FF, 0
  uint8_t aspectRatio;                            // 89 pel_aspect_ratio code
  uint8_t constrained;                            // 90 constrained_parameters_flag
  uint8_t reserved91[10];                         // 91
  uint8_t unused101[3];                           // 101 not initialised
  be<int32_t> pictureKey;                         // 104
  uint8_t unused108[20];                          // 108 not initialised
};
static_assert(sizeof(VideoStreamInfo) == 128);
static_assert(offsetof(VideoStreamInfo, temporalReference) == 20);
static_assert(offsetof(VideoStreamInfo, groupCount) == 48);
static_assert(offsetof(VideoStreamInfo, bitRate) == 72);
static_assert(offsetof(VideoStreamInfo, aspectRatio) == 89);
static_assert(offsetof(VideoStreamInfo, pictureKey) == 104);

// One user-data registration: {sink buffer, callback, callback argument}.
struct UserDataSink {
  be<uint32_t> sink, callback, argument;
};
static_assert(sizeof(UserDataSink) == 12);

// A stream span: {address, length}.
struct DataChunk {
  be<uint32_t> address;
  be<int32_t> length;
};
static_assert(sizeof(DataChunk) == 8);

// The per-stream decoder record (5,632 bytes), shared by offset between the
// stream layer (header parsers, entry points) and the decoder proper.
struct DecoderInstance {
  BitReaderState reader;               // 0 bitReader
  be<uint32_t> coefficientTable;       // 16 decoderTables: the slice layer's table,
  be<uint32_t> longTables[6];          // 20..40 then the LongCoefficientTable addresses, biased
  be<uint32_t> scanTable;              // 44 the ScanTable (ScanSlotTable)
  be<uint32_t> dcMaskTable;            // 48 contextTables: the DcMaskTable, work area + 4352
  be<uint32_t> idctConstants;          // 52 work area + 4448
  be<uint32_t> secondTable;            // 56 work area + 4576
  be<uint32_t> longRefs;               // 60 work area + 4608
  be<uint32_t> clipPointer;            // 64 the library's clip table entry for 0
  BlockDecodeParams block;             // 68
  ReconstructParams reconstruct;       // 120 reconstructionRecord
  uint8_t predFetch[68];               // 204 PredFetchParams
  be<uint32_t> sources[4];             // 272 MacroblockSources
  uint8_t descriptors[104];            // 288 output and scratch descriptors
  be<int32_t> state;                   // 392 1 free, 2 active (ready mark)
  be<int32_t> reserved396;             // 396
  // Parameters 1 and 2 come from the stream handle's options 0 and 1,
  // parameter 6 from word 15 of its StreamCreateParams.
  be<int32_t> parameters[16];          // 400
  be<int32_t> hookInterval;            // 464
  be<uint32_t> hookCallback;           // 468
  be<uint32_t> hookArgument;           // 472
  VideoStreamInfo streamInfo;          // 476
  // The instance's MovieErrorRecord as the decoder layer uses its words:
  // callback, argument, last code (firstError), the error count at 616
  // (reserved[0]) and the skip count (reserved[1]).
  MovieErrorRecord errorRecord;        // 604
  uint8_t decodeRequest[64];           // 624 the caller's DecodeRequest
  PlaneRecord planes;                  // 688 picture being decoded
  be<int32_t> aspectRatioCode;         // 704
  be<int32_t> bitRateValue;            // 708
  be<int32_t> vbvBufferSizeValue;      // 712
  be<int32_t> constrainedFlag;         // 716
  be<int32_t> closedGop;               // 720
  be<int32_t> brokenLink;              // 724
  be<int32_t> vbvDelay;                // 728
  be<uint32_t> pictureTypeRoutine;     // 732 slice-data driver
  be<uint32_t> remainderRoutine;       // 736 skipped-macroblock routine
  be<uint32_t> intraMacroblockRoutine;     // 740
  be<uint32_t> nonIntraMacroblockRoutine;  // 744
  be<uint32_t> blockRoutine;           // 748 intra output
  be<uint32_t> currentPredictionRoutine;  // 752
  be<uint32_t> backwardRoutine;        // 756
  be<uint32_t> forwardRoutine;         // 760
  be<uint32_t> bidirectionalRoutine;   // 764
  be<uint32_t> intraTransformRoutine;  // 768
  be<uint32_t> codedTransformRoutine;  // 772
  be<int32_t> quantiserScaleCode;      // 776
  MotionRecord forward;                // 780 forwardMotion
  MotionRecord backward;               // 816 backwardMotion
  be<int32_t> macroblockAddress;       // 852
  be<int32_t> macroblockRow;           // 856
  be<int32_t> macroblockColumn;        // 860
  be<int32_t> lastMacroblockAddress;   // 864
  be<uint32_t> macroblockTypeFlags;    // 868
  be<uint32_t> pattern;                // 872
  be<int32_t> dcPredictors[3];         // 876 Y, Cb, Cr
  be<int32_t> videoStandard;           // 888 0 unknown, 1 MPEG-1, 2 MPEG-2
  be<int32_t> tagFormat;               // 892
  be<int32_t> tagValueB;               // 896
  be<int32_t> tagValueC;               // 900
  be<uint32_t> outputPointers[6];      // 904 inverse-transform destinations
  uint8_t gap928[96];                  // 928
  uint8_t residual[768];               // 1024 residual buffer: Cb, Cr, Y0..Y3
  uint8_t coefficientBlocks[6][256];   // 1792
  be<float> intraMatrix[64];           // 3328 IntraWeightTable, slot order
  be<float> nonIntraMatrix[64];        // 3584 NonIntraWeightTable
  uint8_t predictionA[384];            // 3840
  uint8_t predictionB[384];            // 4224
  uint8_t gap4608[768];                // 4608
  be<int32_t> word5376, word5380;      // 5376
  DataChunk headerChunk;               // 5384 the stream span being read
  be<int32_t> chunkBitOffset;          // 5392
  be<int32_t> alternateBlockSyntax;    // 5396 IntraDcPrecision: 0, or 3 for 11-bit intra DC
  be<uint32_t> intraBlockDecoder;      // 5400
  be<uint32_t> nonIntraBlockDecoder;   // 5404
  be<int32_t> word5408;                // 5408
  be<int32_t> hookCountdown;           // 5412
  be<uint32_t> lumaDcSizeTable;        // 5416
  be<uint32_t> chromaDcSizeTable;      // 5420
  be<uint32_t> word5424;               // 5424
  be<int32_t> headerLevel;             // 5428 1 sequence, 2 GOP, 3 picture
  UserDataSink userDataSinks[4];       // 5432 by header level
  be<uint32_t> pictureUserData[3];     // 5480 buffer, capacity, bytes copied
  be<int32_t> word5492;                // 5492
  be<uint32_t> missingHandler;         // 5496
  be<int32_t> lastDecoded;             // 5500 previous macroblock address
  be<int32_t> picturesDecoded;         // 5504
  be<int32_t> anchorCount;             // 5508
  be<int32_t> bCount;                  // 5512
  be<int32_t> missingCount;            // 5516
  be<int32_t> abortRequest;            // 5520
  // Ours: the first byte past the stream data the bit reader may load (the
  // reader reads zeros from there on, so nothing past the chunk is read).
  be<uint32_t> readEnd;                // 5524
  // Ours: the picture size of the instance's first sequence header, for
  // which the caller sized its frame buffers (0 before it), and 1 while the
  // current sequence's pictures are passed over (another size).
  be<int32_t> firstWidth, firstHeight;  // 5528
  be<int32_t> passOver;                // 5536
  // Ours: two spans for the slice layer's and the parsers' splits (the
  // rest of a chunk, a peek at the next bytes).
  DataChunk tailChunk;                 // 5540
  DataChunk peekChunk;                 // 5548
  uint8_t tail[76];                    // 5556
};
static_assert(sizeof(DecoderInstance) == 5632);
static_assert(offsetof(DecoderInstance, coefficientTable) == 16);
static_assert(offsetof(DecoderInstance, scanTable) == 44);
static_assert(offsetof(DecoderInstance, dcMaskTable) == 48);
static_assert(offsetof(DecoderInstance, idctConstants) == 52);
static_assert(offsetof(DecoderInstance, clipPointer) == 64);
static_assert(offsetof(DecoderInstance, block) == 68);
static_assert(offsetof(DecoderInstance, reconstruct) == 120);
static_assert(offsetof(DecoderInstance, predFetch) == 204);
static_assert(offsetof(DecoderInstance, sources) == 272);
static_assert(offsetof(DecoderInstance, descriptors) == 288);
static_assert(offsetof(DecoderInstance, state) == 392);
static_assert(offsetof(DecoderInstance, parameters) == 400);
static_assert(offsetof(DecoderInstance, hookInterval) == 464);
static_assert(offsetof(DecoderInstance, hookCallback) == 468);
static_assert(offsetof(DecoderInstance, streamInfo) == 476);
static_assert(offsetof(DecoderInstance, errorRecord) == 604);
static_assert(offsetof(DecoderInstance, errorRecord) + offsetof(MovieErrorRecord, reserved) == 616);
static_assert(offsetof(DecoderInstance, decodeRequest) == 624);
static_assert(offsetof(DecoderInstance, planes) == 688);
static_assert(offsetof(DecoderInstance, aspectRatioCode) == 704);
static_assert(offsetof(DecoderInstance, closedGop) == 720);
static_assert(offsetof(DecoderInstance, vbvDelay) == 728);
static_assert(offsetof(DecoderInstance, pictureTypeRoutine) == 732);
static_assert(offsetof(DecoderInstance, remainderRoutine) == 736);
static_assert(offsetof(DecoderInstance, intraMacroblockRoutine) == 740);
static_assert(offsetof(DecoderInstance, blockRoutine) == 748);
static_assert(offsetof(DecoderInstance, currentPredictionRoutine) == 752);
static_assert(offsetof(DecoderInstance, bidirectionalRoutine) == 764);
static_assert(offsetof(DecoderInstance, codedTransformRoutine) == 772);
static_assert(offsetof(DecoderInstance, quantiserScaleCode) == 776);
static_assert(offsetof(DecoderInstance, forward) == 780);
static_assert(offsetof(DecoderInstance, backward) == 816);
static_assert(offsetof(DecoderInstance, macroblockAddress) == 852);
static_assert(offsetof(DecoderInstance, lastMacroblockAddress) == 864);
static_assert(offsetof(DecoderInstance, macroblockTypeFlags) == 868);
static_assert(offsetof(DecoderInstance, pattern) == 872);
static_assert(offsetof(DecoderInstance, dcPredictors) == 876);
static_assert(offsetof(DecoderInstance, videoStandard) == 888);
static_assert(offsetof(DecoderInstance, tagFormat) == 892);
static_assert(offsetof(DecoderInstance, outputPointers) == 904);
static_assert(offsetof(DecoderInstance, residual) == 1024);
static_assert(offsetof(DecoderInstance, coefficientBlocks) == 1792);
static_assert(offsetof(DecoderInstance, intraMatrix) == 3328);
static_assert(offsetof(DecoderInstance, nonIntraMatrix) == 3584);
static_assert(offsetof(DecoderInstance, predictionA) == 3840);
static_assert(offsetof(DecoderInstance, predictionB) == 4224);
static_assert(offsetof(DecoderInstance, word5376) == 5376);
static_assert(offsetof(DecoderInstance, headerChunk) == 5384);
static_assert(offsetof(DecoderInstance, chunkBitOffset) == 5392);
static_assert(offsetof(DecoderInstance, alternateBlockSyntax) == 5396);
static_assert(offsetof(DecoderInstance, intraBlockDecoder) == 5400);
static_assert(offsetof(DecoderInstance, hookCountdown) == 5412);
static_assert(offsetof(DecoderInstance, lumaDcSizeTable) == 5416);
static_assert(offsetof(DecoderInstance, headerLevel) == 5428);
static_assert(offsetof(DecoderInstance, userDataSinks) == 5432);
static_assert(offsetof(DecoderInstance, pictureUserData) == 5480);
static_assert(offsetof(DecoderInstance, missingHandler) == 5496);
static_assert(offsetof(DecoderInstance, lastDecoded) == 5500);
static_assert(offsetof(DecoderInstance, picturesDecoded) == 5504);
static_assert(offsetof(DecoderInstance, anchorCount) == 5508);
static_assert(offsetof(DecoderInstance, missingCount) == 5516);
static_assert(offsetof(DecoderInstance, abortRequest) == 5520);
static_assert(offsetof(DecoderInstance, readEnd) == 5524);

// The error count of an instance's error record.
inline constexpr uint32_t kDecoderErrorCountOffset = 616;

// Instance offsets of the stream spans.
inline constexpr uint32_t kHeaderChunkOffset = 5384;
inline constexpr uint32_t kTailChunkOffset = 5540;
inline constexpr uint32_t kPeekChunkOffset = 5548;

// Instance offsets of the routine slots.
inline constexpr uint32_t kSliceDataRoutineOffset = 732;
inline constexpr uint32_t kIntraMacroblockRoutineOffset = 740;
inline constexpr uint32_t kCodedMacroblockRoutineOffset = 744;

inline constexpr int32_t kDPictureType = 4;

}  // namespace game
