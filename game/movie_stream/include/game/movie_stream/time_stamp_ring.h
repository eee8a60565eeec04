// The track time-stamp ring: for each video packet that carries a time stamp
// the movie glue records where its payload went in the video track's
// circular buffer; before a picture is decoded it looks up the entry whose
// payload holds the picture's first byte. Entries leave the ring only
// through look-ups, each dropping the entries older than the one it finds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

struct TrackTimeStampEntry {
  be<int64_t> timeStamp;  // 0: the packet's PTS, negative = none
  be<uint32_t> address;   // 8: the payload in the track's circular buffer
  be<int32_t> length;     // 12
};
static_assert(sizeof(TrackTimeStampEntry) == 16);

inline constexpr int32_t kVideoTrackIndex = 1;

void InitEntryRing(uint32_t ring, uint32_t memory, int32_t size);
int32_t PushRingEntry(uint32_t ring, uint32_t entry, uint32_t full_out);
int32_t FindRingEntry(uint32_t ring, uint32_t position, uint32_t buffer_start, uint32_t buffer_size);
void TakeRingEntry(uint32_t ring, uint32_t position, uint32_t out, uint32_t buffer_start, uint32_t buffer_size);
int32_t SetVideoRingMemory(uint32_t stream, uint32_t memory, int32_t size);
int32_t QueueTrackTimeStamp(uint32_t stream, int32_t track, uint32_t entry, uint32_t full_out);
int32_t IsTrackRingFull(uint32_t stream, int32_t track);
// 1 when the track's ring has memory (its payloads' time stamps are kept).
int32_t TrackHasTimeStampRing(uint32_t stream, int32_t track);
int32_t LookUpTrackTimeStamp(uint32_t stream, int32_t track, uint32_t position, uint32_t out);

}  // namespace game
