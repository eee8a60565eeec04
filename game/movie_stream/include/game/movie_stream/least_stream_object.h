// What the movie glue needs of the stream layer that it does not do yet, as
// least versions beside the real stream handles: the input descriptor kept,
// no clock time, a picture queue that the decode loop's hand-over (not
// built yet) fills, a step of the handle that takes the bytes of its file
// player's ring, is prepared once it has input, plays on request and
// finishes once its source ended and its pictures were taken (in place of
// the state machine's step, whose output stages cannot get ready yet), and
// the per-frame service of the movie handles that steps each handle's file
// reader, the handle and its status. Each says "[stand-in]" once. The frame
// pool, the clocks, the stages and the stream service replace them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie_stream/stream_layer.h"

namespace game {

inline constexpr uint32_t kLeastPictureQueue = 8;

// One per entry of the stream handle table.
struct LeastStreamRecord {
  be<int32_t> rate;                             // 0: thousandths of a frame per second, 0 = not known
  be<int32_t> pictureCount;                     // 4
  be<uint32_t> pictures[kLeastPictureQueue];    // 8: decoded pictures waiting, in order
  be<int32_t> picturesDue[kLeastPictureQueue];  // 40: 1 when the picture's time has come
  be<uint32_t> heldPicture;                     // 72: the picture lent out, 0 = none
  be<int32_t> input[6];                         // 76: the input descriptor last set
  be<int64_t> inputBytes;                       // 100: bytes taken from the file player's ring
};
static_assert(offsetof(LeastStreamRecord, inputBytes) == 100);
static_assert(sizeof(LeastStreamRecord) == 108);

// After the decoder glue's state (which ends by +0x1000), below its image data.
inline constexpr uint32_t kLeastStreamRecordsAddress = kMovieStreamDataBlock + 0x1000;
static_assert(kLeastStreamRecordsAddress + kStreamHandleCount * sizeof(LeastStreamRecord) <= kMovieStreamDataBlock + 0x8000);
// The record of a live stream handle; null for any other address.
LeastStreamRecord* LeastStreamRecordOf(uint32_t stream);

// The handle's input descriptor {kind, source, a, b, c, d}, kept.
int32_t SetStreamInput(uint32_t stream, uint32_t descriptor);
// Once: the end of data of the source stage's track.
void StreamEndOfInput(uint32_t stream);
// No clock runs yet: count -1 (not available), rate 1.
int32_t StreamGetTime(uint32_t stream, uint32_t count, uint32_t rate);
// The stream's picture rate (0 while not known).
int32_t MovieQueryBuffer(uint32_t stream, uint32_t rate_out);
// Pictures: the decode loop's hand-over (due: 1 when its time has come);
// -1 when eight wait already. Acquire and release keep the frame counters
// of the handle's statistics (words 6 and 7) as the frame hand-out does.
int32_t QueueStreamPicture(uint32_t stream, uint32_t picture, int32_t due);
uint32_t AcquireStreamPicture(uint32_t stream);
void ReleaseStreamPicture(uint32_t stream, uint32_t picture);
int32_t StreamNextPictureDue(uint32_t stream);

// No pictures waiting or lent and no input bytes taken (a new run).
void ResetLeastPictureQueue(uint32_t stream);
// One step of a handle (least).
void StepLeastStreamObject(uint32_t stream);

// The per-frame service of the movie handles (least, under the names the
// stream layer gives them).
int32_t RunStreamService();
void RunHandleStateMachines();
void RunDeferredStops();
int32_t ServiceHandleLocked(uint32_t handle);
int32_t ServiceHandle(uint32_t handle);
int32_t RunHandleStatusStep(uint32_t handle);
void ServiceStartingHandle(uint32_t handle);
void ServicePlayingHandle(uint32_t handle);
void CheckHandleFailure(uint32_t handle);

}  // namespace game
