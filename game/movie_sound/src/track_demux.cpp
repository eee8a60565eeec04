#include "game/movie_sound/track_demux.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "game/movie/byte_spans.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr int32_t kAll = std::numeric_limits<int32_t>::max();
constexpr uint8_t kTagStart[3] = {'M', 'U', 'V'};

TrackDemultiplexer& At(uint32_t record) { return *GuestRef<TrackDemultiplexer>(record); }
DataSpan SpanAt(uint32_t span) { return *GuestRef<DataSpan>(span); }
uint32_t HeaderOf(uint32_t record) { return record + offsetof(TrackDemultiplexer, header); }

// The spans a step hands the buffers, on the caller's guest stack.
struct StepSpans {
  explicit StepSpans(GuestStackFrame& frame) : region(frame.Allocate(64)) {}
  uint32_t region;
  uint32_t head = region + 8;
  uint32_t tail = region + 16;
  uint32_t write = region + 24;
  uint32_t chunk = region + 32;  // a ChunkHeader
};

// The first offset from `from` where a chunk can begin: a whole tag within
// the region, or, at its end, the first bytes of one whose rest has not
// arrived (they wait for it); the length when neither is there. Nothing past
// the region is read.
int32_t FindChunkStart(const DataSpan& region, int32_t from) {
  const uint8_t* bytes = rex::GuestToHost(region.address);
  const int32_t length = region.length;
  for (int32_t i = from; i < length; ++i) {
    const int32_t left = length - i;
    if (left >= 4) {
      if (IsContainerTag(region.address + uint32_t(i))) return i;
    } else if (std::memcmp(bytes + i, kTagStart, std::size_t(left)) == 0) {
      return i;
    }
  }
  return length;
}

// The longest region the input can ever give from `address` in one piece:
// a ring's data up to the end of its overhang, a memory block's rest.
int64_t LongestRegionFrom(uint32_t input, uint32_t address) {
  const uint32_t kind = Load<uint32_t>(input);
  if (kind == kRingStreamBufferTable) {
    const int64_t size = GetRingBufferSize(input);
    const int64_t position = int64_t(address) - int64_t(GetRingBufferBase(input));
    return std::min(size, size + GetRingBufferOverhang(input) - position);
  }
  if (kind == kMemoryStreamBufferTable) {
    // A memory block's base and size stay as they were made.
    const MemoryStreamBuffer& block = *GuestRef<MemoryStreamBuffer>(input);
    return int64_t(uint32_t(block.base)) + int32_t(block.size) - int64_t(address);
  }
  return kAll;
}

// The most free space a track buffer can ever offer.
int64_t TrackBufferCapacity(uint32_t buffer) {
  const uint32_t kind = Load<uint32_t>(buffer);
  if (kind == kRingStreamBufferTable) return GetRingBufferSize(buffer);
  if (kind == kMemoryStreamBufferTable) return 0;
  return kAll;
}

// Fills a region the track buffer gave with bytes of the input.
void CopyBytes(const DataSpan& room, uint32_t from) {
  std::memmove(rex::GuestToHost(room.address), rex::GuestToHost(from), std::size_t(int32_t(room.length)));
}

// The transfer cannot go on: the region goes back untouched.
void Fail(uint32_t record, uint32_t region, std::string_view why) {
  ReportSoundError(why);
  ReturnRegion(At(record).input, 1, region);
  At(record).state = kDemuxError;
}

// The end chunk at the region's start: it and everything up to the next tag
// are consumed; the transfer ends unless it continues past ends and more
// data follow.
void EndChunk(uint32_t record, const StepSpans& s) {
  TrackDemultiplexer& d = At(record);
  const DataSpan region = SpanAt(s.region);
  const int32_t end = region.length > kChunkLengthBias ? FindChunkStart(region, kChunkLengthBias) : kChunkLengthBias;
  ClampSpan(s.region, end, s.head, s.tail);
  PutRegion(d.input, 0, s.head);
  ReturnRegion(d.input, 1, s.tail);
  if (GetAvailable(d.input, 1) <= 0) d.continueAfterEnd = 0;
  if (d.continueAfterEnd == 0) d.state = kDemuxEnd;
}

}  // namespace

// --- Table and accessors --------------------------------------------------------

void InitDemultiplexerTable() {
  auto table = Demultiplexers();
  if (table->starts == 0) std::memset(table->records, 0, sizeof(table->records));
  table->starts = table->starts + 1;
}

void FinalizeDemultiplexerTable() {
  auto table = Demultiplexers();
  table->starts = table->starts - 1;
  if (table->starts == 0) std::memset(table->records, 0, sizeof(table->records));
}

uint32_t CreateTrackDemultiplexer(int32_t track_count, uint32_t input, uint32_t track_buffers) {
  if (track_count < 0 || track_count > int32_t(kTrackBufferCapacity) || (track_count > 0 && track_buffers == 0)) {
    ReportSoundError("track demultiplexer: a track count outside 0 to 32, or no track buffers; refused");
    return 0;
  }
  for (TrackDemultiplexer& d : Demultiplexers()->records) {
    if (d.inUse != 0) continue;
    std::memset(&d, 0, sizeof(d));
    d.state = kDemuxIdle;
    d.input = input;
    for (int32_t i = 0; i < track_count; ++i) d.trackBuffers[i] = Load<uint32_t>(track_buffers + 4 * uint32_t(i));
    d.trackBufferCount = int8_t(track_count);
    d.inUse = 1;
    return rex::HostToGuest(&d);
  }
  return 0;
}

void ReleaseTrackDemultiplexer(uint32_t record) {
  if (record != 0) std::memset(&At(record), 0, sizeof(TrackDemultiplexer));
}

void StartTrackDemultiplexer(uint32_t record) {
  for (auto& counter : At(record).counters) counter = 0;
  At(record).state = kDemuxHeader;
}

void StopTrackDemultiplexer(uint32_t record) { At(record).state = kDemuxIdle; }

void SetDemultiplexerInput(uint32_t record, uint32_t input) { At(record).input = input; }

void SetDemultiplexerContinue(uint32_t record, int32_t flag) { At(record).continueAfterEnd = uint8_t(flag); }

int32_t GetContainerTrackCount(uint32_t record) { return At(record).header.trackCount; }

int32_t GetContainerMode(uint32_t record) { return At(record).containerMode; }

void SetDemultiplexerCallback(uint32_t record, uint32_t function, uint32_t argument) {
  At(record).headerCallback = function;
  At(record).headerCallbackArg = argument;
}

// --- Pump -----------------------------------------------------------------------

void PumpTrackDemultiplexers() {
  for (TrackDemultiplexer& d : Demultiplexers()->records) StepTrackDemultiplexer(rex::HostToGuest(&d));
}

void StepTrackDemultiplexer(uint32_t record) {
  const TrackDemultiplexer& d = At(record);
  // A record started before its input was set waits for it.
  if (d.inUse != 1 || d.input == 0) return;
  if (d.state == kDemuxHeader) {
    ReadContainerHeader(record);
  } else if (d.state == kDemuxTransfer && d.hold == 0) {
    if (d.containerMode == kContainerWithHeader) {
      if (DemultiplexChunks(record) == -1) DemultiplexChunks(record);
    } else if (d.containerMode == kContainerHeaderless) {
      CopyHeaderlessInput(record);
    }
  }
}

void ReadContainerHeader(uint32_t record) {
  TrackDemultiplexer& d = At(record);
  GuestStackFrame frame;
  const StepSpans s(frame);
  TakeRegion(d.input, 1, kContainerHeaderLength, s.region);
  const DataSpan region = SpanAt(s.region);
  const int32_t result = ParseContainerHeader(region.address, region.length, HeaderOf(record));
  if (result == -1) {
    ReturnRegion(d.input, 1, s.region);
    return;
  }
  int32_t consumed = 0;
  if (result == 0) {
    d.containerMode = kContainerHeaderless;
  } else if (result == region.length) {
    d.containerMode = kContainerWithHeader;
    if (const uint32_t callback = d.headerCallback; callback != 0) {
      CallGuest<void>(callback, uint32_t(d.headerCallbackArg), HeaderOf(record));
    }
    consumed = region.length;
  } else {
    if (result > 0) {
      const uint32_t numbers = frame.Allocate(32);
      FormatNumberPair(result, kContainerHeaderLength, numbers, 32);
      ReportSoundErrorDetail("track demultiplexer: the container header's length (found / taken) is ",
                             rex::GuestStringView(numbers, 32));
    } else {
      ReportSoundError("track demultiplexer: a container header that cannot be read whole (its length, counts or "
                       "tables)");
    }
    ReturnRegion(d.input, 1, s.region);
    d.state = kDemuxError;
    return;
  }
  ClampSpan(s.region, consumed, s.head, s.tail);
  PutRegion(d.input, 0, s.head);
  ReturnRegion(d.input, 1, s.tail);
  d.state = kDemuxTransfer;
}

int32_t DemultiplexChunks(uint32_t record) {
  TrackDemultiplexer& d = At(record);
  int32_t result = kNoChunkAccepted;
  const int32_t declared = d.header.trackCount;
  if (declared <= 0) return result;
  GuestStackFrame frame;
  const StepSpans s(frame);
  const uint32_t input = d.input;
  for (int32_t n = 0; n < declared; ++n) {
    TakeRegion(input, 1, kAll, s.region);
    // Bytes before the chunk's tag are dropped.
    if (const int32_t start = FindChunkStart(SpanAt(s.region), 0); start > 0) {
      ClampSpan(s.region, start, s.head, s.tail);
      ReturnRegion(input, 1, s.tail);
      PutRegion(input, 0, s.head);
      TakeRegion(input, 1, kAll, s.region);
    }
    const DataSpan region = SpanAt(s.region);
    if (region.length < kChunkHeaderLength || ParseChunkHeader(region.address, region.length, s.chunk) == 0) {
      ReturnRegion(input, 1, s.region);
      return result;
    }
    const ChunkHeader chunk = *GuestRef<ChunkHeader>(s.chunk);
    if (chunk.tag == kContainerEndTag) {
      EndChunk(record, s);
      return result;
    }
    // Every other tag is a data chunk.
    const int64_t total = int64_t(uint32_t(chunk.length)) + kChunkLengthBias;
    if (total < kChunkHeaderLength || total > LongestRegionFrom(input, region.address)) {
      Fail(record, s.region, "track demultiplexer: a chunk shorter than its header or longer than its input can hold");
      return result;
    }
    if (region.length < total) {  // the rest of the chunk has not arrived
      ReturnRegion(input, 1, s.region);
      return result;
    }
    const bool has_buffer = int32_t(chunk.track) < d.trackBufferCount;
    const uint32_t buffer = has_buffer ? uint32_t(d.trackBuffers[chunk.track]) : 0;
    if (buffer == 0) {
      Fail(record, s.region, "track demultiplexer: a chunk for a track without a buffer");
      return result;
    }
    const int32_t payload_length = chunk.payloadLength;
    if (payload_length > TrackBufferCapacity(buffer)) {
      Fail(record, s.region, "track demultiplexer: a chunk's payload larger than its track's buffer");
      return result;
    }
    if (GetAvailable(buffer, 0) < payload_length) {  // the track's buffer is too full: the chunk waits
      ReturnRegion(input, 1, s.region);
      return result;
    }
    if (payload_length > total - kChunkHeaderLength) {
      Fail(record, s.region, "track demultiplexer: a chunk shorter than its payload length");
      return result;
    }
    result = chunk.tailValue;
    ClampSpan(s.region, int32_t(total), s.region, s.tail);
    ReturnRegion(input, 1, s.tail);
    ClampSpan(s.region, kChunkHeaderLength, s.head, s.region);
    PutRegion(input, 0, s.head);
    // Exactly the track's P bytes; the padding behind them stays behind.
    const uint32_t payload = SpanAt(s.region).address;
    for (int32_t copied = 0; copied < payload_length;) {
      TakeRegion(buffer, 0, payload_length - copied, s.write);
      const DataSpan room = SpanAt(s.write);
      if (room.length <= 0) {
        ReportSoundError("track demultiplexer: a track buffer gave no room for the payload");
        d.state = kDemuxError;
        break;
      }
      CopyBytes(room, payload + uint32_t(copied));
      PutRegion(buffer, 1, s.write);
      copied += room.length;
    }
    PutRegion(input, 0, s.region);
    if (d.state == kDemuxError) return result;
  }
  return result;
}

void CopyHeaderlessInput(uint32_t record) {
  TrackDemultiplexer& d = At(record);
  GuestStackFrame frame;
  const StepSpans s(frame);
  TakeRegion(d.input, 1, kAll, s.region);
  const uint32_t buffer = d.trackBufferCount > 0 ? uint32_t(d.trackBuffers[0]) : 0;
  if (buffer == 0) {
    Fail(record, s.region, "track demultiplexer: headerless data and no track buffer");
    return;
  }
  TakeRegion(buffer, 0, SpanAt(s.region).length, s.write);
  const DataSpan room = SpanAt(s.write);
  if (room.length > 0) CopyBytes(room, SpanAt(s.region).address);
  PutRegion(buffer, 1, s.write);
  ClampSpan(s.region, room.length, s.head, s.tail);
  PutRegion(d.input, 0, s.head);
  ReturnRegion(d.input, 1, s.tail);
}

}  // namespace game
