// What the movie glue needs of the stream layer beside the real stream
// handles: the input descriptor kept, the playback clock's time, and the
// pictures: the decoded frames of the video decode stage, each taken once
// its time has come by the playback clock (through the frame pool's hand-out
// and the video sink), after any pictures a caller queued itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie_stream/stream_layer.h"

namespace game {

inline constexpr uint32_t kLeastPictureQueue = 8;

// One per entry of the stream handle table.
struct LeastStreamRecord {
  be<int32_t> pictureCount;                     // 0
  be<uint32_t> pictures[kLeastPictureQueue];    // 4: decoded pictures waiting, in order
  be<int32_t> picturesDue[kLeastPictureQueue];  // 36: 1 when the picture's time has come
  be<uint32_t> heldPicture;                     // 68: the picture lent out, 0 = none
  be<int32_t> input[6];                         // 72: the input descriptor last set
};
static_assert(offsetof(LeastStreamRecord, input) == 72);
static_assert(sizeof(LeastStreamRecord) == 96);

// After the decoder glue's state (which ends by +0x1000), below its image data.
inline constexpr uint32_t kLeastStreamRecordsAddress = kMovieStreamDataBlock + 0x1000;
static_assert(kLeastStreamRecordsAddress + kStreamHandleCount * sizeof(LeastStreamRecord) <= kMovieStreamDataBlock + 0x8000);
// The record of a live stream handle; null for any other address.
LeastStreamRecord* LeastStreamRecordOf(uint32_t stream);

// The handle's input descriptor {kind, source, a, b, c, d}, kept.
int32_t SetStreamInput(uint32_t stream, uint32_t descriptor);
// Once: the end of data of the source stage's track.
void StreamEndOfInput(uint32_t stream);
// The playback clock's last reading as count / rate (negative before the first).
int32_t StreamGetTime(uint32_t stream, uint32_t count, uint32_t rate);
// The stream's picture rate in thousandths of a frame per second: its
// video sequence header's (0 while not known).
int32_t MovieQueryBuffer(uint32_t stream, uint32_t rate_out);
// Pictures a caller queues (due: 1 when its time has come); -1 when eight
// wait already. Acquire and release keep the frame counters of the handle's
// statistics (words 6 and 7) as the frame hand-out does.
int32_t QueueStreamPicture(uint32_t stream, uint32_t picture, int32_t due);
uint32_t AcquireStreamPicture(uint32_t stream);
void ReleaseStreamPicture(uint32_t stream, uint32_t picture);
int32_t StreamNextPictureDue(uint32_t stream);

// No pictures waiting or lent (a new run).
void ResetLeastPictureQueue(uint32_t stream);

}  // namespace game
