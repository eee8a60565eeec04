// The video side of a movie's stream object: one VideoDecodeContext per
// stream handle with video, holding the decoder, its copy of the library's
// decoder configuration, the decoding state words, the reference pictures,
// the 16 frame records (the frame pool's records) with their side-data slots,
// and the current picture time. The routines that attach and detach the
// decoder, hand the decoder a frame and its references, lend a decoded
// picture to the game and take it back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie/movie_globals.h"
#include "game/movie/movie_picture.h"
#include "game/mpeg_video/decoder_instance.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kVideoFrameRecords = 16;

// Frame record states.
enum FrameState : int32_t {
  FrameFree = 0,
  FrameDecoding = 1,
  FrameReady = 2,
  FrameShownReference = 3,
  FrameReadyReference = 4,
};

// One decoded picture. The frame pool's fields come first (the word after
// the state is the one the decode side starts at 0); then the decode side's
// frame address, time-code entry, game words, decoder counts, frame numbers
// and side-data slot; the stream record id (the pool's sequenceId), the copy
// of the picture information (pictureInfo) and the picture time at the end.
struct FrameRecord {
  be<int32_t> state;               // 0: FrameState
  be<int32_t> referenced;          // 4: non-zero while the decoder still needs it; initial 0
  be<int32_t> presentTime[2];      // 8: time, scale (time / scale seconds)
  be<int32_t> orderKey1;           // 16: the pool's serviceCount at decoding (the sequence number)
  be<uint32_t> frameAddress;       // 20: the luma plane of the frame's memory
  be<int32_t> timeCode[11];        // 24: the time-code entry
  be<int32_t> gameWords[2];        // 68: initial 0 and 1
  be<int32_t> decoderCounts[2];    // 76: accumulated by DecodePictureSlices
  be<int32_t> word84;              // 84
  be<int32_t> entryFrame;          // 88
  be<int32_t> accountedFrame;      // 92
  be<uint32_t> sideDataSlot;       // 96: its SideDataSlot
  be<int32_t> sequenceId;          // 100: the streamRecordId; -1 while not handed out
  VideoStreamInfo streamInfo;      // 104: the pictureInfo copy (32 words); orderKey3 =
                                   // groupCount, orderKey2 = sequenceCount, orderKey4 = pictureKey
  be<int64_t> time;                // 232: the picture's presentation time
};
static_assert(offsetof(FrameRecord, referenced) == 4);
static_assert(offsetof(FrameRecord, orderKey1) == 16);
static_assert(offsetof(FrameRecord, frameAddress) == 20);
static_assert(offsetof(FrameRecord, timeCode) == 24);
static_assert(offsetof(FrameRecord, gameWords) == 68);
static_assert(offsetof(FrameRecord, decoderCounts) == 76);
static_assert(offsetof(FrameRecord, entryFrame) == 88);
static_assert(offsetof(FrameRecord, sideDataSlot) == 96);
static_assert(offsetof(FrameRecord, sequenceId) == 100);
static_assert(offsetof(FrameRecord, streamInfo) == 104);
static_assert(offsetof(FrameRecord, time) == 232);
static_assert(sizeof(FrameRecord) == 240);

// PictureTimeAnchor: the time base's anchor of the last new time stamp.
struct PictureTimeAnchor {
  be<int32_t> anchorReference;  // 0
  be<int32_t> frameOffset;      // 4
  be<int32_t> maxDistance;      // 8
  be<int64_t> lastStampTime;    // 12: lastStamp: time (-1 = none)
  be<int32_t> lastStampWords[2];  // 20: 0, all ones
};
static_assert(sizeof(PictureTimeAnchor) == 28);

struct SideDataSlot {
  be<uint32_t> address;
  be<int32_t> length;
};
static_assert(sizeof(SideDataSlot) == 8);

// SideDataArea: the side-data buffers the caller provides for the decoder.
struct SideDataArea {
  be<uint32_t> base;                             // 0
  be<int32_t> count;                             // 4
  be<int32_t> size;                              // 8
  SideDataSlot decoderBuffer;                    // 12
  SideDataSlot frameSlots[kVideoFrameRecords];   // 20: frame record i points to slot i
};
static_assert(sizeof(SideDataArea) == 148);

// DecodeTarget: what the decoder receives for one picture.
struct DecodeTarget {
  PlaneSet olderReference;  // 0
  PlaneSet newerReference;  // 16
  be<uint32_t> outputLuma;  // 32: the chosen frame's frameAddress
  be<uint32_t> pictureInfo; // 36: the chosen frame's pictureInfo copy
  be<int32_t> zero[2];      // 40
};
static_assert(sizeof(DecodeTarget) == 48);

// VideoDecodeContext. Four of its words are the frame pool's under the pool's
// names: currentFrame (currentPictureId), inputEnded (inputDrained),
// orderBoundary (headerSeen), serviceCount (sequenceCount); the pool's own
// nextSequenceId lies before frameCount. The stream object's waiting word
// (1 while no free frame could be had) is kept at the end.
struct VideoDecodeContext {
  be<uint32_t> decoder;                             // 0
  be<int32_t> config[9];                            // 4: the DecoderConfig words
  be<uint32_t> displayBuffers[2];                   // 40
  be<uint32_t> frameAddresses[kVideoFrameRecords];  // 48
  be<uint32_t> currentFrame;                        // 112: currentPictureId, the frame last lent
  be<int32_t> decodeLevel;                          // 116: 5 after attach, 2 after start
  be<int32_t> acceptMask;                           // 120
  be<int32_t> inputEnded;                           // 124: inputDrained
  be<int32_t> orderBoundary;                        // 128: headerSeen
  be<int32_t> skippedInRow;                         // 132
  be<int32_t> serviceCount;                         // 136: sequenceCount
  VideoStreamInfo pictureInfo;                      // 140
  be<int32_t> lastGroupNumber;                      // 268
  be<int32_t> newGroup;                             // 272
  be<int32_t> frameLimit;                           // 276
  PictureTimeAnchor timeAnchor;                     // 280
  be<int32_t> displayIndex[2];                      // 308: 0 and 1
  PlaneSet displayPlanes[2];                        // 316
  be<uint32_t> olderReference;                      // 348
  be<uint32_t> newerReference;                      // 352
  be<uint32_t> pendingFrame;                        // 356
  be<int32_t> lastSkipDecision;                     // 360
  be<int32_t> pictureOpen;                          // 364
  be<int32_t> displayAdjust;                        // 368
  be<int32_t> nextSequenceId;                       // 372
  be<int32_t> frameCount;                           // 376: records in use (the first sequence header's
                                                    // FrameMemoryLayout sets them)
  FrameRecord frames[kVideoFrameRecords];           // 380
  SideDataArea sideData;                            // 4220
  be<int64_t> currentTime;                          // 4368
  be<int32_t> waiting;                              // 4376
};
static_assert(offsetof(VideoDecodeContext, config) == 4);
static_assert(offsetof(VideoDecodeContext, displayBuffers) == 40);
static_assert(offsetof(VideoDecodeContext, frameAddresses) == 48);
static_assert(offsetof(VideoDecodeContext, currentFrame) == 112);
static_assert(offsetof(VideoDecodeContext, serviceCount) == 136);
static_assert(offsetof(VideoDecodeContext, pictureInfo) == 140);
static_assert(offsetof(VideoDecodeContext, timeAnchor) == 280);
static_assert(offsetof(VideoDecodeContext, displayPlanes) == 316);
static_assert(offsetof(VideoDecodeContext, olderReference) == 348);
static_assert(offsetof(VideoDecodeContext, frameCount) == 376);
static_assert(offsetof(VideoDecodeContext, frames) == 380);
static_assert(offsetof(VideoDecodeContext, sideData) == 4220);
static_assert(offsetof(VideoDecodeContext, currentTime) == 4368);
static_assert(sizeof(VideoDecodeContext) == 4380);

// The contexts lie in a table of ours, one slot per live stream handle (the
// handle's stage work area holds the demultiplexer's record); stage 2's
// instance word points at the handle's context while it is attached.
struct VideoContextSlot {
  be<uint32_t> owner;  // 0: the stream handle, 0 = free
  be<uint32_t> reserved;
  VideoDecodeContext context;
};
inline constexpr uint32_t kVideoContextSlots = kMovieDataBlock + 0x4000;
inline constexpr uint32_t kVideoContextSlotCount = 8;
static_assert(kVideoContextSlots + kVideoContextSlotCount * sizeof(VideoContextSlot) <= kMovieDataBlock + 0x10000);
// The context of a stream handle: its slot, or a free one taken for it; 0
// when every slot is taken.
uint32_t VideoContextAddress(uint32_t stream);
// Gives the handle's slot back.
void ReleaseVideoContext(uint32_t stream);
// The attached context of a stream handle (stage 2's instance), or 0.
uint32_t VideoDecodeContextOf(uint32_t stream);
// Its decoder, or 0.
uint32_t VideoDecoderOfStream(uint32_t stream);

// Error codes, recorded with RecordMovieError (MovieRecordError).
inline constexpr int32_t kVideoErrorNoDecoder = int32_t(0xFF000F0A);
inline constexpr int32_t kVideoErrorCallback = int32_t(0xFF000F0B);
inline constexpr int32_t kVideoErrorDetach = int32_t(0xFF000F0C);
inline constexpr int32_t kVideoErrorNotLent = int32_t(0xFF000F0E);
inline constexpr int32_t kVideoErrorWrongPicture = int32_t(0xFF000F0F);
inline constexpr int32_t kVideoErrorModuleStart = int32_t(0xFF000F01);
inline constexpr int32_t kVideoErrorModuleLibrary = int32_t(0xFF000F13);
inline constexpr int32_t kVideoErrorConfig = int32_t(0xFF000F15);
inline constexpr int32_t kVideoErrorStoredHeader = int32_t(0xFF000F1B);
inline constexpr int32_t kVideoErrorOutputCount = int32_t(0xFF000F1D);
inline constexpr int32_t kVideoErrorNoRecord = int32_t(0xFF000F1F);
inline constexpr int32_t kVideoErrorOutputHandle = int32_t(0xFF000185);
inline constexpr int32_t kDecoderLibraryBusy = int32_t(0xFF03FF05);

// The stream handle's words the video side reads: the output mode (3 =
// reference pictures are held in frame records) and the frame-count setting,
// both create parameters; the record mode (2 = pictures named by stream
// record ids) is the access mode.
inline constexpr uint32_t kCreateOutputModeWord = 14;
inline constexpr uint32_t kCreateFrameCountWord = 11;
inline constexpr int32_t kOutputModeReferences = 3;
inline constexpr int32_t kRecordModeStreamRecords = 2;
int32_t StreamOutputMode(uint32_t stream);

// --- Decoder configuration, start, detach, error callback ----------------------

int32_t VideoModuleStart();
int32_t VideoDetach(uint32_t stream);
void VideoDecoderErrorCallback(uint32_t stream, int32_t code);
int32_t DestroyVideoDecoder(uint32_t decoder);

// --- Decode frames and references, the picture record ---------------------------

int32_t AcquireDecodeFrame(uint32_t stream, uint32_t picture_info, uint32_t target, uint32_t frame_out);
void GetReferenceCounts(uint32_t stream, uint32_t context, uint32_t count1_out, uint32_t count2_out);
void CopyPictureSideData(uint32_t slot, uint32_t buffer);
void InitFrameRecords(uint32_t first, uint32_t addresses, int32_t count);
void MarkPictureInfoUnset(uint32_t info);
void FillPictureRecord(uint32_t stream, uint32_t frame, uint32_t picture_out);
uint32_t PictureRecordBase(uint32_t picture);
int32_t SetPictureOutput(uint32_t stream, uint32_t base, int32_t count, int32_t size);
void ClearPictureOutput(uint32_t area);
// The stream layer's InitTimecodeEntry (entry, frame): valid word 0, the
// 8-word time code cleared, frame word = frame, fps word 1.
void InitTimecodeEntry(uint32_t entry, int32_t frame);
void InitPictureTimeAnchor(uint32_t anchor);

// --- Context, attach, picture hand-over ----------------------------------------

int32_t VideoAttach(uint32_t stream);
int32_t InitVideoDecodeContext(uint32_t stream, uint32_t context);
int32_t VideoStart(uint32_t stream);
int32_t PrimeDecoderFromSnapshot(uint32_t stream, uint32_t context, uint32_t primed_out);
int32_t MovieGetPicture(uint32_t stream, uint32_t picture_out, uint32_t id_out);
int32_t MovieReleasePicture(uint32_t stream, uint32_t picture, uint32_t record);
int32_t ConfirmPictureHandOver(uint32_t stream, uint32_t picture);
// The video part of the header snapshot, or 0 without a snapshot or once a
// sequence header was decoded.
uint32_t HeaderSnapshotArea(uint32_t stream);
// The stream layer's DecodeStoredHeader: 0 when the decoder accepted it.
int32_t DecodeStoredHeader(uint32_t decoder, uint32_t block, uint32_t out);

// Stage handler adapters (stream, a, b, c): stage 2's start attaches the
// decoder, its reset detaches it; stage 6's slots 11 and 12 lend and take
// back pictures.
int32_t VideoStageStart(uint32_t stream, uint32_t a, uint32_t b, uint32_t c);
int32_t VideoStageReset(uint32_t stream, uint32_t a, uint32_t b, uint32_t c);
int32_t VideoSinkFetch(uint32_t stream, uint32_t picture_out, uint32_t id_out, uint32_t c);
int32_t VideoSinkRelease(uint32_t stream, uint32_t picture, uint32_t record, uint32_t c);
uint32_t VideoErrorCallbackAddress();
void RegisterVideoContextRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
