// The stream layer's side of the MPEG video decoder: the decoder library
// (its pool of instances, kernel and clip tables), the instance operations,
// the video start codes, the header parsers that walk the elementary stream
// in a chunk buffer, and the entry points through which the movie glue
// decodes one picture at a time.
#pragma once

#include <cstdint>

#include "game/movie/byte_spans.h"
#include "game/mpeg_video/decoder_instance.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// ---- Decoder library ----

struct DecoderLibraryState {
  be<int32_t> defaultParameters[16];  // 0 what a new instance takes
  be<uint32_t> reserved64[3];         // 64
  be<uint32_t> sharedBlock;           // 76 1,056 bytes after the instances
  be<uint32_t> decoderContext;        // 80 the decoder's work area
  be<int32_t> instanceCount;          // 84
  be<uint32_t> instances;             // 88 instance i at + 5,632 i
  be<uint32_t> reserved92;            // 92
  // Five groups: 1 intra output (20 entries), 2 forward, 3 backward,
  // 4 skipped macroblocks, 5 bidirectional (10 each).
  be<uint32_t> kernelTable[60];       // 96
};
static_assert(sizeof(DecoderLibraryState) == 336);
static_assert(offsetof(DecoderLibraryState, sharedBlock) == 76);
static_assert(offsetof(DecoderLibraryState, instances) == 88);
static_assert(offsetof(DecoderLibraryState, kernelTable) == 96);

inline constexpr uint32_t kDecoderLibraryState = kVideoDecoderLibraryDataBlock + 0x000;
// The static clip table (384 zeros, 0..255, 384 times 255) and its pointer.
inline constexpr uint32_t kStaticClipTable = kVideoDecoderLibraryDataBlock + 0x400;
inline constexpr uint32_t kClipPointerWord = kVideoDecoderLibraryDataBlock + 0x800;
// The library's own error record (for calls without a valid instance).
inline constexpr uint32_t kDecoderLibraryErrorRecord = kVideoDecoderLibraryDataBlock + 0x810;
// The movie library's static work area: (8 + 1) x 8,192 + 128 bytes.
inline constexpr uint32_t kVideoDecoderWorkArea = kVideoDecoderWorkBlock;
inline constexpr int32_t kVideoDecoderInstanceCount = 8;
inline constexpr uint32_t kVideoDecoderWorkAreaSize = (8 + 1) * 8192 + 128;

inline constexpr uint32_t kDecoderInstanceSize = 5632;
inline constexpr uint32_t kDecoderSharedBlockSize = 1056;
inline constexpr uint32_t kClipTableContextOffset = 6112;

// Constants of ours (image data): the 16 default instance parameters
// (parameter 6 = 3, the rest 0), the slice-data routines by
// picture_coding_type 0..4 (entry 0 unused) and the two user-data tag texts.
inline constexpr uint32_t kVideoDecoderImageData = kVideoDecoderLibraryDataBlock + 0x8000;
inline constexpr uint32_t DefaultDecoderParameters = kVideoDecoderImageData + 0x000;  // 64 bytes
inline constexpr uint32_t PictureTypeRoutineTable = kVideoDecoderImageData + 0x040;   // 5 routines
inline constexpr uint32_t kDcPrecisionTagText = kVideoDecoderImageData + 0x060;       // 8 bytes
inline constexpr uint32_t kFormatTagText = kVideoDecoderImageData + 0x068;            // 8 bytes
inline constexpr uint32_t kVideoDecoderImageDataEnd = kVideoDecoderImageData + 0x070;
// The texts (at most 7 characters each) as our movies carry them.
inline constexpr char kDcPrecisionTag[] = "DCPREC";
inline constexpr char kFormatTag[] = "VFORMAT";
void WriteVideoDecoderImageData();
void WriteVideoDecoderRoutineTables();

int32_t InitVideoDecoderLibrary(int32_t count, uint32_t work);
void FinalizeVideoDecoderLibrary();
void LayoutDecoderWorkArea(int32_t count, uint32_t work);
// The decoder calls it InitPictureRoutineTables: its five routine tables
// are the kernel table's groups.
void InitDecoderKernelTable();
void BuildClipTable();
void InstallClipTable(uint32_t destination);
void MarkAllDecoderInstancesFree();

// ---- Instances ----

uint32_t CreateDecoderInstance();
int32_t ReleaseDecoderInstance(uint32_t instance);
int32_t CheckDecoder(uint32_t instance);
int32_t SetDecoderParameter(uint32_t instance, int32_t index, int32_t value);
int32_t GetDecoderParameter(uint32_t instance, int32_t index, uint32_t value_out);
void SetMacroblockHook(uint32_t instance, int32_t interval, uint32_t callback, uint32_t argument);
void SetUserDataSink(uint32_t instance, int32_t level, uint32_t sink, uint32_t callback, uint32_t argument);
void SetPictureUserDataBuffer(uint32_t instance, uint32_t buffer, int32_t capacity);
void GetPictureUserData(uint32_t instance, uint32_t buffer_out, uint32_t length_out);
uint32_t FindFreeDecoderInstance();
void InitDecoderInstance(uint32_t instance);
void InitReconstructionRecord(uint32_t instance);
void InitVideoStreamInfoDefaults(uint32_t info);
void SetParameterOnActiveInstances(int32_t index, int32_t value);

// ---- Errors and entry points ----

// The DecodeRequest the movie glue passes per picture (16 words): words 0-12
// the planes (forward reference, current or backward reference, caller's
// planes, frame buffer base), 13 the 128-byte area that receives the
// VideoStreamInfo, 14 (out) the error count's change, 15 (out) 0.
struct DecodeRequest {
  PlaneRecord forwardPlanes;   // 0
  PlaneRecord currentPlanes;   // 16
  PlaneRecord callerPlanes;    // 32
  be<uint32_t> frameBase;      // 48
  be<uint32_t> infoOut;        // 52
  be<int32_t> errorChange;     // 56
  be<int32_t> skipChange;      // 60
};
static_assert(sizeof(DecodeRequest) == 64);

inline constexpr int32_t kErrSetCallback = int32_t(0xFF030203);
inline constexpr int32_t kErrDecodePicture = int32_t(0xFF030209);
inline constexpr int32_t kErrSkipToNextPicture = int32_t(0xFF03020A);
inline constexpr int32_t kErrStreamInfo = int32_t(0xFF03020C);
inline constexpr int32_t kErrBitRate = int32_t(0xFF03020D);
inline constexpr int32_t kErrGopFlags = int32_t(0xFF03020E);
inline constexpr int32_t kErrVbvInfo = int32_t(0xFF03020F);
inline constexpr int32_t kErrAbort = int32_t(0xFF030211);
inline constexpr int32_t kErrRelease = int32_t(0xFF030201);
inline constexpr int32_t kErrSetParameter = int32_t(0xFF030202);
inline constexpr int32_t kErrGetParameter = int32_t(0xFF030210);
inline constexpr int32_t kErrNoNextPicture = int32_t(0xFF030305);

// The decoder's ReportDecodeError.
int32_t ReportDecoderError(uint32_t instance, int32_t code);
void SetErrorRecordCode(uint32_t record, int32_t code);
void ClearDecoderLibraryError();
int32_t SetDecoderErrorCallback(uint32_t instance, uint32_t callback, uint32_t argument);
int32_t DecodeVideoPicture(uint32_t instance, uint32_t source, uint32_t request);
int32_t GetVideoStreamInfo(uint32_t instance, uint32_t out);
int32_t GetVideoBitRate(uint32_t instance, uint32_t out);
int32_t GetVideoVbvInfo(uint32_t instance, uint32_t buffer_bytes_out, uint32_t delay_out, uint32_t fill_out);
int32_t GetGopFlags(uint32_t instance, uint32_t closed_out, uint32_t broken_out);
int32_t AbortVideoDecode(uint32_t instance);

// ---- Start codes ----

enum StartCodeClass : uint32_t {
  kStartSlice = 1,
  kStartFirstSlice = 2,
  kStartPicture = 4,
  kStartGroup = 8,
  kStartExtension = 16,
  kStartUserData = 32,
  kStartSequence = 64,
  kStartSequenceEnd = 128,
  kStartAll = 0xFFFFFFFFu,
  kStartPictureBoundary = 0xCC,
};
// The class of the four bytes at the address (all four readable).
uint32_t ClassifyStartCode(uint32_t address);
uint32_t FindNextStartCode(uint32_t start, int32_t length, uint32_t mask);
uint32_t FindPrevStartCode(uint32_t end, int32_t length, uint32_t mask);

// ---- Chunk buffers ----

// The routine slots of a ChunkBuffer's function table (its first word)
// that the video layer calls: ReleaseChunkBuffer (3), GetChunk (6),
// UngetChunk (7), PutChunk (8), GetChunkTotal (9); the decoder's GetReadSpan,
// ReleaseReadSpan and ConsumeReadSpan are the middle three.
inline constexpr uint32_t kChunkReleaseSlot = 12;
inline constexpr uint32_t kChunkGetSlot = 24;
inline constexpr uint32_t kChunkUngetSlot = 28;
inline constexpr uint32_t kChunkPutSlot = 32;
inline constexpr uint32_t kChunkTotalSlot = 36;
inline constexpr int32_t kWholeChunk = 0x7FFFFFFF;
void ChunkGet(uint32_t buffer, int32_t side, int32_t maximum, uint32_t chunk);
void ChunkUnget(uint32_t buffer, int32_t side, uint32_t chunk);
void ChunkPut(uint32_t buffer, int32_t side, uint32_t chunk);
int32_t ChunkTotal(uint32_t buffer, int32_t side);


// ---- Header parsing ----

// The decoder's ParseChunks.
uint32_t SkipToNextStartCode(uint32_t buffer);
// Moves up to count bytes from the front of a side to the other side, as
// the track layer's MoveChunkBytes does.
int32_t SkipStreamBytes(uint32_t buffer, int32_t side, int32_t count);
uint32_t PeekStartCodeClass(uint32_t buffer);
int32_t DetectVideoStandard(uint32_t instance, uint32_t chunk);
int32_t ParseGroupHeader(uint32_t instance, uint32_t buffer);
int32_t ParsePictureHeader(uint32_t instance, uint32_t buffer);
int32_t ParseUserDataTags(uint32_t instance, uint32_t address, int32_t length);
void SetScanTable(uint32_t instance);
void LoadDefaultIntraMatrix(uint32_t instance);
void LoadDefaultNonIntraMatrix(uint32_t instance);

int32_t ParseVideoHeaders(uint32_t instance, uint32_t source);
// The same over a block in memory ({address, size} at block): the parser's
// result, and the bytes of the block it consumed; -1 (consumed untouched)
// when no block buffer is free.
int32_t ParseVideoHeadersInMemory(uint32_t instance, uint32_t block, uint32_t consumed_out);
// The decoder's AdvanceToStartCode.
int32_t SkipToStartCode(uint32_t instance, uint32_t mask, uint32_t source);
int32_t SkipToNextPicture(uint32_t instance, uint32_t source);
int32_t ParseSequenceHeader(uint32_t instance, uint32_t source);
int32_t SkipExtension(uint32_t instance, uint32_t source);
int32_t HandleUserData(uint32_t instance, uint32_t source);
int32_t DeliverUserData(uint32_t instance, uint32_t address, int32_t length);

// ---- Repeat pictures and D-pictures ----

int32_t IsRepeatPPicture(uint32_t address, int32_t length, int32_t macroblock_count);
int32_t IsRepeatBPicture(uint32_t address, int32_t length, int32_t macroblock_count);
uint32_t DecodeDPictureSlice(uint32_t instance, uint32_t source);

void RegisterVideoDecoderRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
