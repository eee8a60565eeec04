/*
 * Keeps a queue of time stamp entries per track in guest memory, so that the stamp of a byte
 * position in the source buffer can be found again later. Queueing copies an entry in at
 * writeIndex; a lookup walks from readIndex, drops the entries ahead of the match and leaves the
 * match at the head. A base of 0 marks a track without a ring, so InitEntryRing must run before
 * stamps are kept. Full and empty are told apart by count, since the two indices are equal in both
 * states.
 */
#include "game/movie_stream/time_stamp_ring.h"

#include "console/crt.h"
#include "game/movie_stream/stream_layer.h"

namespace game {

namespace {

constexpr int32_t kErrorRingHandle = StreamErrorCode(1, 0x65);
constexpr int32_t kErrorRingFull = StreamErrorCode(4, 0x21);

TrackEntryRing& EntryRingAt(uint32_t ring) { return *GuestRef<TrackEntryRing>(ring); }

bool IsRingTrack(int32_t track) { return track >= 0 && track < int32_t(kTrackCount); }

uint32_t RingOfTrack(uint32_t stream, int32_t track) {
  return rex::HostToGuest(&TrackOf(stream, track).block.input.entryRing);
}

uint32_t RingEntryAt(const TrackEntryRing& r, int32_t index) { return r.base + 16 * uint32_t(index); }

// One subtraction is enough while index stays below twice the capacity: with capacity 8, readIndex
// 6 plus distance 5 gives 11, which wraps to 3.
int32_t RingWrapped(const TrackEntryRing& r, int32_t index) { return index >= r.capacity ? index - r.capacity : index; }

}  // namespace

void InitEntryRing(uint32_t ring, uint32_t memory, int32_t size) {
  TrackEntryRing& r = EntryRingAt(ring);
  // Rounding up to 8 costs up to 7 bytes: memory 0x1003 gives base 0x1008, so a size of 100 leaves
  // 95 usable bytes and 5 entries.
  const uint32_t base = (memory + 7) & ~7u;
  const int64_t usable = int64_t(size) - int64_t(base - memory);
  r.base = base;
  // Too small for the gap: nothing beyond the region is cleared.
  if (usable > 0) console::memset(base, 0, uint32_t(usable));
  r.capacity = usable > 0 ? int32_t(usable / 16) : 0;
  r.count = 0;
  r.writeIndex = 0;
  r.readIndex = 0;
}

int32_t PushRingEntry(uint32_t ring, uint32_t entry, uint32_t full_out) {
  TrackEntryRing& r = EntryRingAt(ring);
  // A full ring refuses the new entry and keeps the old ones. A ring with capacity 0 also ends
  // here.
  if (r.count >= r.capacity) {
    Store<int32_t>(full_out, 1);
    return -1;
  }
  console::memcpy(RingEntryAt(r, r.writeIndex), entry, sizeof(TrackTimeStampEntry));
  r.writeIndex = RingWrapped(r, r.writeIndex + 1);
  r.count = r.count + 1;
  Store<int32_t>(full_out, r.count >= r.capacity ? 1 : 0);
  return 0;
}

// Returns the distance from readIndex, not a slot number, and the oldest match wins.
int32_t FindRingEntry(uint32_t ring, uint32_t position, uint32_t buffer_start, uint32_t buffer_size) {
  const TrackEntryRing& r = EntryRingAt(ring);
  const uint64_t end = uint64_t(buffer_start) + buffer_size;
  int32_t index = r.readIndex;
  for (int32_t d = 0; d < r.count && r.capacity > 0; ++d) {
    const TrackTimeStampEntry& e = *GuestRef<TrackTimeStampEntry>(RingEntryAt(r, index));
    const uint64_t a = e.address;
    const uint64_t stop = a + uint64_t(int64_t(e.length) < 0 ? 0 : uint32_t(int32_t(e.length)));
    bool holds;
    // With a buffer at 1000 of size 100, an entry at 1080 of length 50 has stop 1130 and covers
    // 1080 to 1099 and 1000 to 1029.
    if (end < stop) {
      // The payload runs past the end of the buffer and on from its start.
      holds = (a <= position && position < end) || (position >= buffer_start && position < stop - buffer_size);
    } else {
      holds = a <= position && position < stop;
    }
    if (holds) return d;
    index = RingWrapped(r, index + 1);
  }
  return -1;
}

void TakeRingEntry(uint32_t ring, uint32_t position, uint32_t out, uint32_t buffer_start, uint32_t buffer_size) {
  TrackEntryRing& r = EntryRingAt(ring);
  if (r.count <= 0) return;
  const int32_t d = FindRingEntry(ring, position, buffer_start, buffer_size);
  if (d < 0) return;
  r.readIndex = RingWrapped(r, r.readIndex + d);
  // The match itself stays queued, so further positions inside the same payload still find it.
  r.count = r.count - d;
  console::memcpy(out, RingEntryAt(r, r.readIndex), sizeof(TrackTimeStampEntry));
}

int32_t SetVideoRingMemory(uint32_t stream, uint32_t memory, int32_t size) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorRingHandle);
  if (memory == 0 || size <= 0) return 0;
  InitEntryRing(RingOfTrack(stream, kVideoTrackIndex), memory, size);
  return 0;
}

int32_t QueueTrackTimeStamp(uint32_t stream, int32_t track, uint32_t entry, uint32_t full_out) {
  Store<int32_t>(full_out, 0);
  if (!IsRingTrack(track)) return 0;
  if (GuestRef<TrackTimeStampEntry>(entry)->timeStamp < 0) return 0;
  const uint32_t ring = RingOfTrack(stream, track);
  if (EntryRingAt(ring).base == 0) return 0;
  if (PushRingEntry(ring, entry, full_out) != 0) return RecordMovieError(stream, kErrorRingFull);
  return 0;
}

int32_t IsTrackRingFull(uint32_t stream, int32_t track) {
  if (!IsRingTrack(track)) return 0;
  const TrackEntryRing& r = EntryRingAt(RingOfTrack(stream, track));
  return r.base != 0 && r.count >= r.capacity ? 1 : 0;
}

int32_t TrackHasTimeStampRing(uint32_t stream, int32_t track) {
  return IsRingTrack(track) && EntryRingAt(RingOfTrack(stream, track)).base != 0 ? 1 : 0;
}

int32_t LookUpTrackTimeStamp(uint32_t stream, int32_t track, uint32_t position, uint32_t out) {
  // This remains the answer when nothing matches, because TakeRingEntry writes to out just on a
  // match.
  GuestRef<TrackTimeStampEntry>(out)->timeStamp = -1;
  if (!IsRingTrack(track)) return 0;
  const uint32_t ring = RingOfTrack(stream, track);
  if (EntryRingAt(ring).base == 0) return 0;
  const TrackSourceRecord& source = TrackOf(stream, track).block.input.source;
  const uint32_t buffer = source.bufferAddress;
  const uint32_t usable = uint32_t(int32_t(source.usableSize) < 0 ? 0 : int32_t(source.usableSize));
  // A position one buffer past the end is the same byte at the start.
  if (uint64_t(position) >= uint64_t(buffer) + usable) position -= usable;
  TakeRingEntry(ring, position, out, buffer, usable);
  return 0;
}

}  // namespace game
