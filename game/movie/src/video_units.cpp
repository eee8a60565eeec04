// Start-code searches over the two parts of the video track's readable
// region (the part up to the ring's end and the part that wrapped), with the
// start codes that straddle the seam between them, and the unit checks of
// the decode loop.
#include <algorithm>

#include "game/movie/movie_demux.h"
#include "game/movie/video_decode_loop.h"
#include "game/movie/video_timing.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/time_stamp_ring.h"
#include "game/movie_stream/video_decoder.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// Finds MPEG start codes in a ring buffer region that may come in two parts, and uses them to
// check, release or skip units of the video track. Searches return guest addresses, and
// RegionOffset turns these into distances from the region's start, counted across the seam.
// ReleaseToNextUnit and IsLastVideoUnit peek at the track and then search; SkipSequenceEndCodes
// works on the chunk buffer directly. Bytes passed over are added to the stream's consumed count.
const TrackSpan& UnitRegion(uint32_t region) { return *GuestRef<TrackSpan>(region); }
// A negative length counts as an empty part.
int32_t RegionTotal(const TrackSpan& r) { return std::max<int32_t>(r.firstLength, 0) + std::max<int32_t>(r.secondLength, 0); }

// The class of the four bytes at `offset` of the region (counted across the
// seam); 0 when fewer than four bytes are there.
uint32_t ClassAtOffset(const TrackSpan& r, int32_t offset) {
  // Without this bound the loop would read past the end of the second part.
  if (offset < 0 || offset + 4 > RegionTotal(r)) return 0;
  uint8_t bytes[4];
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t at = offset + i;
    bytes[i] = at < r.firstLength ? Load<uint8_t>(r.firstAddress + uint32_t(at))
                                  : Load<uint8_t>(r.secondAddress + uint32_t(at - r.firstLength));
  }
  if (bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1) return 0;
  GuestStackFrame frame;
  const uint32_t code = frame.Allocate(4);
  // ClassifyStartCode takes a guest address of adjacent bytes, so a code split by the seam is
  // first joined on the guest stack.
  for (uint32_t i = 0; i < 4; ++i) Store<uint8_t>(code + i, bytes[i]);
  return ClassifyStartCode(code);
}

// The seam's positions: the start code beginning in the last three bytes of
// the first part and ending in the second; its address in the first part.
uint32_t SearchSeam(const TrackSpan& r, uint32_t mask, uint32_t class_out) {
  const int32_t k = std::min<int32_t>(r.firstLength, 3);
  const int32_t rest = std::min<int32_t>(r.secondLength, 3);
  // Each position tried has bytes in both parts. With 100 bytes in the first part and at least 3
  // in the second, offsets 97 to 99 are tried; with a single byte in the second, only 97. If
  // either part is empty the loop does not run.
  for (int32_t position = 0; position <= k + rest - 4; ++position) {
    const int32_t offset = r.firstLength - k + position;
    const uint32_t cls = ClassAtOffset(r, offset);
    if ((cls & mask) != 0) {
      // The class has to be stored here: the returned address is followed by the ring's end, so a
      // caller cannot classify the code from it.
      Store<uint32_t>(class_out, cls);
      return r.firstAddress + uint32_t(offset);
    }
  }
  return 0;
}

uint32_t Found(uint32_t address, uint32_t class_out) {
  if (address != 0) Store<uint32_t>(class_out, ClassifyStartCode(address));
  return address;
}

// The start code of the region's first start code of the mask, as an
// offset, or -1.
int32_t FirstOffset(uint32_t region, uint32_t mask) {
  GuestStackFrame frame;
  const uint32_t cls = frame.Allocate(4);
  const uint32_t at = FindStartCodeAcrossSeam(region, mask, cls);
  return at != 0 ? RegionOffset(region, at) : -1;
}

uint32_t VideoTrackObject(uint32_t stream) {
  return TrackOf(stream, kVideoTrackIndex).block.input.source.chunkBuffer;
}

}  // namespace

// Searches the first part, the seam and the second part in that order, so the result is the
// earliest code of the mask. Returns 0 with class 0 when there is none.
uint32_t FindStartCodeAcrossSeam(uint32_t region, uint32_t mask, uint32_t class_out) {
  Store<uint32_t>(class_out, 0);
  const TrackSpan& r = UnitRegion(region);
  if (r.firstLength > 0) {
    if (const uint32_t at = FindNextStartCode(r.firstAddress, r.firstLength, mask); at != 0) return Found(at, class_out);
  }
  if (r.secondLength <= 0) return 0;
  if (const uint32_t at = SearchSeam(r, mask, class_out); at != 0) return at;
  return Found(FindNextStartCode(r.secondAddress, r.secondLength, mask), class_out);
}

// The mirror of the forward search: second part, seam, first part. SearchSeam runs forward here
// too, which does no harm: a 00 00 01 prefix rules out another one starting one or two bytes
// later, so the seam holds at most one code.
uint32_t FindLastStartCodeAcrossSeam(uint32_t region, uint32_t mask, uint32_t class_out) {
  Store<uint32_t>(class_out, 0);
  const TrackSpan& r = UnitRegion(region);
  if (r.secondLength > 0) {
    const uint32_t end = r.secondAddress + uint32_t(int32_t(r.secondLength));
    if (const uint32_t at = FindPrevStartCode(end, r.secondLength, mask); at != 0) return Found(at, class_out);
    if (const uint32_t at = SearchSeam(r, mask, class_out); at != 0) return at;
  }
  if (r.firstLength <= 0) return 0;
  const uint32_t end = r.firstAddress + uint32_t(int32_t(r.firstLength));
  return Found(FindPrevStartCode(end, r.firstLength, mask), class_out);
}

// An address in the second part continues after the first: with 100 bytes in the first part, the
// sixth byte of the second gives 105. An address outside both parts gives 0, the same as the
// region's start, so callers that must tell them apart test for that first.
int32_t RegionOffset(uint32_t region, uint32_t address) {
  const TrackSpan& r = UnitRegion(region);
  const uint64_t a = address;
  if (r.firstLength > 0 && a >= r.firstAddress && a < uint64_t(r.firstAddress) + uint32_t(int32_t(r.firstLength))) {
    return int32_t(a - r.firstAddress);
  }
  if (r.secondLength > 0 && a >= r.secondAddress && a < uint64_t(r.secondAddress) + uint32_t(int32_t(r.secondLength))) {
    return r.firstLength + int32_t(a - r.secondAddress);
  }
  return 0;
}

// Returns 0 when the remembered address still serves as the end of the current unit, and 1 when it
// does not.
int32_t CheckRememberedUnitEnd(uint32_t region, uint32_t current_class, uint32_t end) {
  const TrackSpan& r = UnitRegion(region);
  if (end == 0) return 1;
  // A unit opens with a four-byte start code, so its end cannot lie within the first three bytes
  // of the region.
  if (r.firstLength > 0 && end >= r.firstAddress && end < r.firstAddress + 3) return 1;
  const bool inside = (r.firstLength > 0 && end >= r.firstAddress &&
                       uint64_t(end) < uint64_t(r.firstAddress) + uint32_t(int32_t(r.firstLength))) ||
                      (r.secondLength > 0 && end >= r.secondAddress &&
                       uint64_t(end) < uint64_t(r.secondAddress) + uint32_t(int32_t(r.secondLength)));
  if (!inside) return 1;
  const int32_t offset = RegionOffset(region, end);
  if (offset + 4 > RegionTotal(r)) return 1;
  const uint32_t cls = ClassAtOffset(r, offset);
  switch (cls) {
    case kStartPicture:
      if ((current_class & 0x48) == 0) return 0;
      {
        const int32_t first = FirstOffset(region, kStartPicture);
        // The first picture code after such a header can belong to the current unit itself, so an
        // end there gives 1. If an earlier picture code exists, the end is a later picture and
        // gives 0.
        return first < 0 || first == offset ? 1 : 0;
      }
    case kStartGroup:
      if ((current_class & kStartSequence) == 0) return 0;
      {
        const int32_t first = FirstOffset(region, kStartGroup);
        // The same test one level up: a sequence's first group belongs to it, so only a later
        // group ends the unit.
        return first < 0 || first == offset ? 1 : 0;
      }
    case kStartSequence:
    case kStartSequenceEnd: return 0;
    default: return 1;
  }
}

// Returns 0 while one more read block fits. With a buffer of 65536, 64000 bytes readable and
// blocks of 2048, only 1536 are left and the error is recorded. The warning is logged once per
// stream, the error on each call.
int32_t CheckVideoTrackRoom(uint32_t stream) {
  const int32_t capacity = GetTrackBufferSize(stream, kVideoTrackIndex);
  const int32_t readable = GetTrackDataSize(stream, kVideoTrackIndex);
  if (int64_t(capacity) - readable >= ReadBlockSize(stream)) return 0;
  VideoStreamWords& w = VideoWordsOf(stream);
  if (w.unitTooLargeLogged == 0) {
    w.unitTooLargeLogged = 1;
    if (auto* log = CoreLogger()) {
      log->warn("[movie] {}: a video unit does not fit its buffer ({} bytes)", MovieNameOfStream(stream), readable);
    }
  }
  return RecordMovieError(stream, kVideoErrorUnitTooLarge);
}

int32_t ReleaseToNextUnit(uint32_t stream, uint32_t mask) {
  GuestStackFrame frame;
  const uint32_t region = frame.Allocate(sizeof(TrackSpan));
  const uint32_t cls = frame.Allocate(4);
  if (PeekTrackData(stream, kVideoTrackIndex, region) != 0) return 0;
  const TrackSpan& r = UnitRegion(region);
  if (r.firstLength <= 0) return 0;
  const uint32_t at = FindStartCodeAcrossSeam(region, mask, cls);
  const int32_t total = RegionTotal(r);
  // Without a code the last three bytes stay, as they may be the beginning of one whose rest has
  // not arrived: of 100 bytes, 97 are released.
  const int32_t n = at != 0 ? RegionOffset(region, at) : std::max(total - 3, 0);
  if (n <= 0) return 0;
  ConsumeTrackData(stream, kVideoTrackIndex, n);  // CommitTrackRead
  // Zero bytes before a start code are stuffing, not discarded data.
  bool data = false;
  for (int32_t i = 0; i < std::min(n, 3); ++i) {
    const uint32_t address = i < r.firstLength ? r.firstAddress + uint32_t(i) : r.secondAddress + uint32_t(i - r.firstLength);
    data = data || Load<uint8_t>(address) != 0;
  }
  VideoStreamWords& w = VideoWordsOf(stream);
  // Up to three leading bytes decide whether the whole run counts as discarded; the consumed count
  // grows either way.
  if (data) w.discardedVideoBytes = w.discardedVideoBytes + n;
  w.videoBytesConsumed = w.videoBytesConsumed + n;
  return n;
}

// Passes over any number of consecutive sequence end codes. Each four-byte chunk taken is either
// released and counted or given back, so the first other code stays readable.
void SkipSequenceEndCodes(uint32_t stream, uint32_t track_object) {
  GuestStackFrame frame;
  const uint32_t chunk = frame.Allocate(sizeof(DataChunk));
  while (true) {
    ChunkGet(track_object, 1, 4, chunk);  // peek
    const DataChunk& c = *GuestRef<DataChunk>(chunk);
    // The length test comes first because a shorter chunk does not hold a full start code.
    if (c.length < 4 || ClassifyStartCode(c.address) != kStartSequenceEnd) {
      ChunkUnget(track_object, 1, chunk);  // end of read
      return;
    }
    ChunkPut(track_object, 0, chunk);  // release
    AddVideoBytesConsumed(stream, 4);
  }
}

int32_t IsVideoInputDrained(uint32_t stream, int32_t length, uint32_t unit_class) {
  if (unit_class == kStartSequenceEnd) return 1;
  // Four bytes or fewer hold no more than a bare start code, yet more may arrive until the track
  // has ended.
  if (length <= 4) return GetTrackEndOfData(stream, kVideoTrackIndex) == 1 ? 1 : 0;
  return 0;
}

int32_t IsLastVideoUnit(uint32_t stream, uint32_t mask) {
  if (GetTrackEndOfData(stream, kVideoTrackIndex) != 1) return 0;
  GuestStackFrame frame;
  const uint32_t region = frame.Allocate(sizeof(TrackSpan));
  const uint32_t cls = frame.Allocate(4);
  if (PeekTrackData(stream, kVideoTrackIndex, region) != 0 || UnitRegion(region).firstLength <= 0) return 0;
  // A code at the very start of the region counts as well, so the current unit's own code must be
  // consumed already or be outside the mask.
  return FindStartCodeAcrossSeam(region, mask, cls) == 0 ? 1 : 0;
}

// Reports only the first part of the region, as an address and a length; wrapped data is not
// included. Both words are 0 if the peek fails.
void ReadVideoRegion(uint32_t stream, uint32_t span_out) {
  GuestStackFrame frame;
  const uint32_t region = frame.Allocate(sizeof(TrackSpan));
  Store<uint32_t>(span_out, 0);
  Store<int32_t>(span_out + 4, 0);
  if (PeekTrackData(stream, kVideoTrackIndex, region) != 0) return;
  Store<uint32_t>(span_out, UnitRegion(region).firstAddress);
  Store<int32_t>(span_out + 4, UnitRegion(region).firstLength);
}

void RefreshVideoStartState(uint32_t stream) {
  VideoStreamWords& w = VideoWordsOf(stream);
  // Set once: after that the position is no longer negative and later calls keep it.
  if (w.videoStartPosition < 0) w.videoStartPosition = GetTrackBytesConsumed(stream, kVideoTrackIndex) + 4;
  TimedEntry& start = TimeEntry(stream, kSequenceStartEntry);
  // Copied only while the start value is negative; if the latest entry is negative too, the next
  // call tries again.
  if (start.value < 0) start = TimeEntry(stream, kLatestEntry);
}

int32_t ReadBlockSize(uint32_t stream) { return ParamsOf(stream).blockSize; }

uint32_t VideoTrackObjectOf(uint32_t stream) { return VideoTrackObject(stream); }

}  // namespace game
