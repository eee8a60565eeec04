// Decoded pictures of a stream handle wait in a pool of 16 frame records
// until the movie library takes them: the records' states, their
// presentation order by four keys, the hold-back rule that keeps the only
// ready frame while an earlier picture could still arrive, and the mapping
// between frame records, the handle's frame-information records and sequence
// ids. Then the handle's frame hand-out (ObtainFrame, ReleaseFrame with the
// access mode and frame counters), the stop request and the checked
// attachment of an input source.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie_stream/stream_handle.h"
#include "game/mpeg_video/decoder_instance.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kFramePoolRecords = 16;
inline constexpr int32_t kVideoStreamStage = 2;

// Frame record states.
enum FrameState : int32_t {
  FrameFree = 0,
  FrameDecoding = 1,
  FrameReady = 2,
  FrameShownReference = 3,
  FrameReadyReference = 4,
};

// One decoded picture. The pool's fields come first in their order; the
// movie glue's decode step owns the words between them (its frame address,
// time-code entry, game words, decoder counts, frame numbers and side-data
// slot) and the picture time at the end.
struct FrameRecord {
  be<int32_t> state;               // 0: FrameState
  be<int32_t> referenced;          // 4: non-zero while the decoder still needs it
  be<int32_t> presentTime[2];      // 8: time, scale (time / scale seconds)
  be<int32_t> orderKey1;           // 16: the pool's serviceCount at decoding
  be<uint32_t> frameAddress;       // 20: the luma plane of the frame's memory
  be<int32_t> timeCode[11];        // 24: the time-code entry
  be<int32_t> gameWords[2];        // 68
  be<int32_t> decoderCounts[2];    // 76
  be<int32_t> word84;              // 84
  be<int32_t> entryFrame;          // 88
  be<int32_t> accountedFrame;      // 92
  be<uint32_t> sideDataSlot;       // 96
  be<int32_t> sequenceId;          // 100: -1 while not handed out
  VideoStreamInfo streamInfo;      // 104: orderKey3 = groupCount, orderKey2 =
                                   // sequenceCount, orderKey4 = pictureKey
  be<int64_t> time;                // 232: the picture's time
};
static_assert(offsetof(FrameRecord, orderKey1) == 16);
static_assert(offsetof(FrameRecord, sequenceId) == 100);
static_assert(offsetof(FrameRecord, streamInfo) == 104);
static_assert(sizeof(FrameRecord) == 240);

struct FramePool {
  be<int32_t> nextSequenceId;  // 0
  be<uint32_t> currentFrame;   // 4: the record last handed to the caller
  be<int32_t> inputEnded;      // 8
  be<int32_t> orderBoundary;   // 12
  be<int32_t> serviceCount;    // 16
  be<int32_t> frameCount;      // 20: records in use, at most 16
  FrameRecord frames[kFramePoolRecords];  // 24
};
static_assert(offsetof(FramePool, frames) == 24);

// The pool heads the video elementary-stream stage's instance (stage 2),
// which the movie glue builds.
inline constexpr uint32_t kFramePoolOffset = 0;
uint32_t FramePoolOf(uint32_t stream);

// A FrameInfoRecord of the handle's FrameInfoTable: the in-use word, a second word, then the
// payload whose address the caller gets.
inline constexpr uint32_t kFrameInfoPayloadOffset = 8;

// Index mapping.
uint32_t FrameRecordOfInfo(uint32_t stream, uint32_t payload);
uint32_t FrameInfoOfRecord(uint32_t stream, uint32_t frame);
uint32_t FindFrameBySequenceId(uint32_t stream, int32_t id);
int32_t NextFrameSequenceId(uint32_t stream);

// Flags.
void SetFramePoolEnded(uint32_t stream);
int32_t GetFramePoolEnded(uint32_t stream);
void SetFramePoolBoundary(uint32_t stream, int32_t value);

// One record's state changes (a null record is ignored).
void MarkFrameFree(uint32_t frame);
void MarkFrameReady(uint32_t frame);
void MarkFrameReadyReferenced(uint32_t frame);
void ReleaseShownFrame(uint32_t frame);
void DropFrameReference(uint32_t frame);

// Selection, under the stream lock.
int32_t CandidatePrecedes(uint32_t best, uint32_t candidate);
uint32_t AllocateFrameRecord(uint32_t stream);
int32_t CountReadyFrames(uint32_t stream);
uint32_t SelectNextFrame(uint32_t stream);
void SelectNextTwoFrames(uint32_t stream, uint32_t first_out, uint32_t second_out);
uint32_t SelectDueSecondFrame(uint32_t stream);
uint32_t SelectDueSecondFrameChecked(uint32_t stream);

// --- Frame hand-out and the other stage entry points ------------------------------

inline constexpr uint32_t kStatFramesOut = 6;
inline constexpr uint32_t kStatFramesBack = 7;
// The first frame time (s64 clock ticks) in the StreamTimingBlock.
inline constexpr uint32_t kTimingFirstFrameTime = 192;

int32_t ObtainFrame(uint32_t stream, uint32_t frame_word);
int32_t ReleaseFrame(uint32_t stream, uint32_t frame);
int32_t ClaimAccessMode(uint32_t stream, int32_t mode);
int32_t RequestStop(uint32_t stream);
int32_t AttachInputSourceChecked(uint32_t stream, uint32_t source);

}  // namespace game
