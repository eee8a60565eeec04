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

#include "game/movie/video_decode_context.h"
#include "game/movie_stream/stream_handle.h"
#include "game/mpeg_video/decoder_instance.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kFramePoolRecords = kVideoFrameRecords;
inline constexpr int32_t kVideoStreamStage = 2;

// The pool is the frame part of the stream handle's VideoDecodeContext (its
// frame records, frameCount and the four words it shares), reached through
// stage 2's instance word.
uint32_t FramePoolOf(uint32_t stream);

// A FrameInfoRecord of the handle's FrameInfoTable: the in-use word, a second word, then the
// payload whose address the caller gets.
inline constexpr uint32_t kFrameInfoPayloadOffset = 8;

// Index mapping.
// FrameOfPicture: the frame record whose picture record holds the payload.
uint32_t FrameRecordOfInfo(uint32_t stream, uint32_t payload);
// PictureRecordFor: the picture record (FrameInfoRecord) of a frame.
uint32_t FrameInfoOfRecord(uint32_t stream, uint32_t frame);
// FindStreamRecord: the frame handed out under a stream record id.
uint32_t FindFrameBySequenceId(uint32_t stream, int32_t id);
// AssignStreamRecordId.
int32_t NextFrameSequenceId(uint32_t stream);

// Flags.
void SetFramePoolEnded(uint32_t stream);
int32_t GetFramePoolEnded(uint32_t stream);
void SetFramePoolBoundary(uint32_t stream, int32_t value);

// One record's state changes (a null record is ignored).
void MarkFrameFree(uint32_t frame);
void MarkFrameReady(uint32_t frame);
void MarkFrameReadyReferenced(uint32_t frame);
// PictureReleased: state 4 becomes 3, any other 0; the id becomes -1.
void ReleaseShownFrame(uint32_t frame);
// ReleaseReferenceFrame: state 4 becomes 2, any other 0.
void DropFrameReference(uint32_t frame);

// Selection, under the stream lock.
int32_t CandidatePrecedes(uint32_t best, uint32_t candidate);
// TakeFreeFrame.
uint32_t AllocateFrameRecord(uint32_t stream);
int32_t CountReadyFrames(uint32_t stream);
// TakeDecodedFrame.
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
