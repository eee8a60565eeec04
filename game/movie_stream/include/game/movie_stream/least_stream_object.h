// What the movie glue needs of the stream handles that they do not do yet,
// as least versions on the real handle: a step that takes the bytes the
// file reader brings into the ring of the handle's input track (track 0),
// is prepared once it has input, plays on request and finishes once its
// input ended and its pictures were taken; a picture queue that the decode
// loop's hand-over (not built yet) fills; and the per-frame service of the
// movie handles that runs it. Each says "[stand-in]" once. The real
// creation, stages, clocks and service replace them.
#pragma once

#include <cstdint>

#include "game/movie_stream/stream_layer.h"

namespace game {

inline constexpr uint32_t kLeastPictureQueue = 8;

// One per entry of the stream handle table.
struct LeastStreamRecord {
  be<int32_t> rate;                        // 0: thousandths of a frame per second, 0 = not known
  be<int32_t> pictureCount;                // 4
  be<uint32_t> pictures[kLeastPictureQueue];  // 8: decoded pictures waiting, in order
  be<int32_t> picturesDue[kLeastPictureQueue];  // 40: 1 when the picture's time has come
  be<uint32_t> heldPicture;                // 72: the picture lent out, 0 = none
};
static_assert(sizeof(LeastStreamRecord) == 76);

inline constexpr uint32_t kLeastStreamRecordsAddress = kMovieStreamDataBlock + 0x800;
// The record of a live stream handle; null for any other address.
LeastStreamRecord* LeastStreamRecordOf(uint32_t stream);

// The handle's input: the descriptor {kind, source, a, b, c, d} is the
// input track's source record {mode, chunk buffer, buffer address, usable
// size, reserve, spare}, kept in track 0.
int32_t SetStreamInput(uint32_t stream, uint32_t descriptor);
// Once: the input track's end of data.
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

// A new run: state 1, nothing requested, the input track's counts and
// flags cleared, no pictures.
void ResetLeastStreamObject(uint32_t stream);
// One step of a least stream handle.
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
