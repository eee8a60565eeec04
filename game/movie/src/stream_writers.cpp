// The demultiplexer record's set-up and packet sinks, the default writers of
// the video, audio and extra streams, the caller-fed input and the end words
// of the output tracks.
#include "game/movie/movie_demux.h"

#include <algorithm>
#include <limits>

#include "console/crt.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_stream/decoder_glue.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/time_stamp_ring.h"
#include <spdlog/spdlog.h>

#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr int32_t kDemuxStage = 1;
constexpr int32_t kSourceStage = 0;
constexpr int32_t kSlotVideoOn = 5;
constexpr int32_t kSlotAudioOn = 6;
constexpr int32_t kSlotVideoRequest = 29;
constexpr int32_t kSlotAudioRequest = 30;
// Nonzero makes CycleStarts compare against the last number seen instead of the first.
constexpr int32_t kSlotCycleByOrder = 55;
constexpr int32_t kSlotFirstVideoChoice = 59;
constexpr int32_t kSlotEndCodesCounted = 49;
constexpr int32_t kSlotEndCodesSkipped = 56;
// WriteTrackData queues time stamps for this track alone; stamps given with other tracks are not
// stored there.
constexpr int32_t kVideoTimeStampTrack = 1;

// The record must exist. Code that may run without one tests DemuxRecordOf for zero first.
SystemStreamDemux& DemuxAt(uint32_t stream) { return *GuestRef<SystemStreamDemux>(DemuxRecordOf(stream)); }

uint32_t BeWord(uint32_t address) { return Load<uint32_t>(address); }

// A cycle of sub-streams starts: with slot 55 when the number falls below
// the last one seen, else when it comes back to the first one seen.
bool CycleStarts(uint32_t stream, int32_t number, int32_t last, int32_t first) {
  // By order, numbers 0, 1, 2, 0 start a cycle at the second 0, since 0 < 2. By first number, 1,
  // 2, 1 starts one at each 1.
  return GetHandleSlotWord(stream, kSlotCycleByOrder) != 0 ? number < last : number == first;
}

// In MPEG video, 00 00 01 B3 opens a sequence header and 00 00 01 B8 a group of pictures, points
// where a decoder can take up a new stream. The length test comes first so that four bytes can be
// read.
bool StartsDecodable(uint32_t payload, int32_t length) {
  if (length < 4 || Load<uint8_t>(payload) != 0 || Load<uint8_t>(payload + 1) != 0 || Load<uint8_t>(payload + 2) != 1) {
    return false;
  }
  const uint8_t code = Load<uint8_t>(payload + 3);
  return code == 0xB3 || code == 0xB8;
}

// The output tracks of the demultiplexer stage that exist.
template <typename Fn> void ForEachOutputTrack(uint32_t stream, Fn fn) {
  for (const int32_t track : {DemuxAudioTrack(stream), DemuxVideoTrack(stream), DemuxExtraTrack(stream)}) {
    if (track >= 0 && track < kNoTrack) fn(track);
  }
}

// Folds each out-of-range index into kNoTrack, so callers need a single comparison to detect a
// missing track.
int32_t ValidTrack(int32_t track) { return track >= 0 && track < kNoTrack ? track : kNoTrack; }

}  // namespace

// Computes where the record's place is in the stage work area. DemuxRecordOf instead reads the
// address stored in the stage, which may still be zero.
uint32_t DemuxRecordAddress(uint32_t stream) { return rex::HostToGuest(StreamAt(stream).stageWork) + kDemuxWorkOffset; }
uint32_t DemuxRecordOf(uint32_t stream) { return stream != 0 ? uint32_t(StageOf(stream, kDemuxStage).instance) : 0; }

int32_t DemuxInputTrack(uint32_t stream) { return ValidTrack(StageOf(stream, kDemuxStage).inputTrack); }
// Output order in the stage is video 0, audio 1, extra 2. DefaultPacketWriter numbers its kinds
// differently, with audio 0 and video 1.
int32_t DemuxVideoTrack(uint32_t stream) { return ValidTrack(StageOf(stream, kDemuxStage).outputTracks[0]); }
int32_t DemuxAudioTrack(uint32_t stream) { return ValidTrack(StageOf(stream, kDemuxStage).outputTracks[1]); }
int32_t DemuxExtraTrack(uint32_t stream) { return ValidTrack(StageOf(stream, kDemuxStage).outputTracks[2]); }
int32_t FeedTrack(uint32_t stream) { return ValidTrack(StageOf(stream, kSourceStage).outputTracks[0]); }

// This also clears the sinks and the notify pair, so handlers set through MovieSetStreamIdHandler
// have to be set after a reset.
void DemuxReset(uint32_t demux) {
  SystemStreamDemux& d = *GuestRef<SystemStreamDemux>(demux);
  d.parser = 0;
  d.videoStreamCount = 0;
  d.audioStreamCount = 0;
  // The largest value lets the first real stamp win the minimum taken in WriteAudioPacket.
  d.firstAudioTimeAll = std::numeric_limits<int64_t>::max();
  d.firstAudioTimeFile = std::numeric_limits<int64_t>::max();
  d.endCodeCount = 0;
  // Starting at the largest number makes the first packet count as the start of a cycle when
  // cycles go by order.
  d.lastVideoSubstream = std::numeric_limits<int32_t>::max();
  d.lastAudioSubstream = std::numeric_limits<int32_t>::max();
  // -1 means none seen or chosen yet; the writers replace it on the first packet that reaches
  // them.
  d.firstVideoSubstream = -1;
  d.firstAudioSubstream = -1;
  d.selectedVideoSubstream = -1;
  d.selectedAudioSubstream = -1;
  d.endCodeSeen = 0;
  for (auto& sink : d.sinks) sink = 0;
  d.sinkNotify = 0;
  d.sinkNotifyArg = 0;
  d.junkCount = -1;
}

int32_t MovieSetStreamIdHandler(uint32_t stream, int32_t id, uint32_t sink, uint32_t notify, uint32_t notify_arg) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kDemuxErrorStreamIdHandle);
  // Ids outside 0xBC to 0xFF, or a stream with no record yet, are ignored and reported as success.
  if (id < 0xBC || id > 0xFF || DemuxRecordOf(stream) == 0) return 0;
  SystemStreamDemux& d = DemuxAt(stream);
  // The table starts at id 0xBC, so id 0xE0 goes to index 36.
  d.sinks[uint32_t(id - 0xBC)] = sink;
  // The notify pair is shared by all ids: the latest call replaces it for sinks set earlier too.
  d.sinkNotify = notify;
  d.sinkNotifyArg = notify_arg;
  return 0;
}

// --- Sinks ------------------------------------------------------------------------------

int32_t WriteSinkRegion(uint32_t sink, uint32_t data, int32_t length) {
  GuestStackFrame frame;
  const uint32_t span = frame.Allocate(8);
  TakeRegion(sink, 0, length, span);
  // The region handed out can be shorter than asked for, for instance where a ring buffer wraps,
  // so the count copied may be less than length.
  const int32_t got = std::min(Load<int32_t>(span + 4), length);
  if (got <= 0) return 0;
  console::memcpy(BeWord(span), data, uint32_t(got));
  // The span must carry the number of bytes really copied before it is given back as filled.
  Store<int32_t>(span + 4, got);
  PutRegion(sink, 1, span);
  return got;
}

// Takes a payload whole or not at all. With 100 bytes and a first region of 60, the second call
// writes the remaining 40.
int32_t WriteSinkData(uint32_t sink, uint32_t data, int32_t length) {
  // Tested before anything is copied, so an answer of 0 leaves the sink unchanged and the packet
  // can be offered again.
  if (GetAvailable(sink, 0) < length) return 0;
  const int32_t first = WriteSinkRegion(sink, data, length);
  if (first == 0) return 0;
  if (first < length) {
    const int32_t rest = length - first;
    // A short second part is counted and the answer stays 1: the first part is already in the
    // sink, and offering the payload again would repeat it.
    if (WriteSinkRegion(sink, data + uint32_t(first), rest) < rest) {
      Store<int32_t>(kDemuxSinkOverflowAddress, Load<int32_t>(kDemuxSinkOverflowAddress) + 1);
    }
  }
  return 1;
}

// --- Track data -----------------------------------------------------------------------

int32_t WriteTrackData(uint32_t stream, int32_t track, uint32_t data, int32_t length, int64_t stamp) {
  // No such track: nothing will ever take the payload.
  if (track < 0 || track >= kNoTrack) return 1;
  // An empty payload counts as taken. Throughout, 1 means done with the payload, 0 means no room
  // yet, and other values are results passed on from the track calls.
  if (length <= 0) return 1;
  // More than the whole track holds can never fit: dropped, not offered for
  // ever (which would stall the movie).
  const int32_t capacity = GetTrackBufferSize(stream, track);
  // A capacity of zero or less switches this test off, and the free space test below decides
  // alone.
  if (capacity > 0 && length > capacity) {
    static OnceFlag once;
    if (once.First()) {
      if (auto* log = CoreLogger()) {
        log->warn("[movie] a payload of {} bytes is larger than its track ({} bytes): dropped", length, capacity);
      }
    }
    return 1;
  }
  GuestStackFrame frame;
  const uint32_t region = frame.Allocate(sizeof(TrackSpan));
  PeekTrackSpace(stream, track, region);
  const TrackSpan& r = *GuestRef<TrackSpan>(region);
  const int32_t first = std::max<int32_t>(r.firstLength, 0);
  const int32_t second = std::max<int32_t>(r.secondLength, 0);
  // The sum is taken in 64 bits so two large lengths cannot overflow. Free parts of 300 and 200
  // bytes accept 500 but refuse 501.
  if (int64_t(first) + second < length) return 0;
  // A negative stamp means the packet has none. The ring is tested before any change, so a full
  // one refuses the packet with track and ring as they were.
  if (track == kVideoTimeStampTrack && stamp >= 0) {
    if (IsTrackRingFull(stream, track) == 1) return 0;
    const uint32_t entry = frame.Allocate(sizeof(TrackTimeStampEntry));
    TrackTimeStampEntry& e = *GuestRef<TrackTimeStampEntry>(entry);
    e.timeStamp = stamp;
    // The entry names the place where the payload is about to start, which is the beginning of the
    // first free part.
    e.address = r.firstAddress;
    e.length = length;
    const uint32_t full = frame.Allocate(4);
    if (const int32_t result = QueueTrackTimeStamp(stream, track, entry, full); result != 0) return result;
  }
  // When the free space wraps, the payload is split: 450 bytes with 300 free in the first part
  // leaves 150 for the second.
  if (first < length) {
    console::memcpy(r.firstAddress, data, uint32_t(first));
    console::memcpy(r.secondAddress, data + uint32_t(first), uint32_t(length - first));
  } else {
    console::memcpy(r.firstAddress, data, uint32_t(length));
  }
  // Committed last, after both copies, so the track does not count bytes that are not there yet.
  if (const int32_t result = CommitTrackData(stream, track, length); result != 0) return result;
  return 1;
}

// --- Writers ------------------------------------------------------------------------------

int32_t InitialVideoSubstream(uint32_t stream, int32_t number) {
  // Unless slot 59 holds 2, the first packet's own number is chosen. With it, packet 0 of a movie
  // with two video streams selects 2, while with one stream it selects 0.
  if (GetHandleSlotWord(stream, kSlotFirstVideoChoice) != 2) return number;
  // The count read next starts at zero after a reset, so the stream info has to be collected
  // first.
  DemuxCollectStreamInfo(stream);
  return DemuxAt(stream).videoStreamCount > 1 ? 2 : number;
}

// A packet that is switched off or belongs to another sub-stream answers 1, so the demultiplexer
// moves past it.
int32_t WriteVideoPacket(uint32_t stream, int32_t number, uint32_t payload, int32_t length, int64_t stamp) {
  if (GetHandleSlotWord(stream, kSlotVideoOn) == 0) return 1;
  SystemStreamDemux& d = DemuxAt(stream);
  if (d.selectedVideoSubstream == -1) d.selectedVideoSubstream = InitialVideoSubstream(stream, number);
  if (d.firstVideoSubstream == -1) d.firstVideoSubstream = number;
  const int32_t request = GetHandleSlotWord(stream, kSlotVideoRequest);
  // A requested sub-stream takes over at a cycle start whose payload opens with a header, so the
  // change does not fall in the middle of a picture. A request of -1 means no change.
  if (request != -1 && CycleStarts(stream, number, d.lastVideoSubstream, d.firstVideoSubstream) &&
      StartsDecodable(payload, length)) {
    d.selectedVideoSubstream = request;
  }
  // Stored after the cycle test; stored before it, the number would be compared with itself and a
  // cycle by order would not be found.
  d.lastVideoSubstream = number;
  if (number != d.selectedVideoSubstream) return 1;
  const int32_t written = WriteTrackData(stream, DemuxVideoTrack(stream), payload, length, stamp);
  // Counting waits for an answer of 1, so a packet refused for lack of room and offered again is
  // not counted twice.
  if (written == 1) CountWrittenPictures(stream, payload, length);
  return written;
}

int32_t WriteAudioPacket(uint32_t stream, int32_t number, uint32_t payload, int32_t length, int64_t stamp) {
  if (GetHandleSlotWord(stream, kSlotAudioOn) == 0) return 1;
  SystemStreamDemux& d = DemuxAt(stream);
  if (d.selectedAudioSubstream == -1) d.selectedAudioSubstream = number;
  if (d.firstAudioSubstream == -1) d.firstAudioSubstream = number;
  const int32_t request = GetHandleSlotWord(stream, kSlotAudioRequest);
  // Audio needs no header test: the request takes effect at the next cycle start.
  if (request != -1 && CycleStarts(stream, number, d.lastAudioSubstream, d.firstAudioSubstream)) {
    d.selectedAudioSubstream = request;
  }
  d.lastAudioSubstream = number;
  if (number != d.selectedAudioSubstream) return 1;
  // Just the selected sub-stream's stamps count. A packet offered again gives the same minimum, so
  // taking it before the write does no harm.
  if (stamp >= 0) {
    d.firstAudioTimeAll = std::min<int64_t>(d.firstAudioTimeAll, stamp);
    d.firstAudioTimeFile = std::min<int64_t>(d.firstAudioTimeFile, stamp);
  }
  return WriteTrackData(stream, DemuxAudioTrack(stream), payload, length, stamp);
}

// The four words are zeroed first, so a missing track or a number outside 0 to 2 reads as an entry
// without a sink.
void ExtraStreamEntry(uint32_t stream, int32_t track, int32_t number, uint32_t out) {
  for (uint32_t i = 0; i < 4; ++i) Store<uint32_t>(out + 4 * i, 0);
  if (track < 0 || track >= kNoTrack || number < 0 || number > 2) return;
  GetTrackInfoEntry(stream, track, number, out);
}

// Reads in front of payload, so the caller must know that the packet's header reaches that far
// back; WriteExtraPacket tests this before calling.
int32_t ExtraStreamWantsHeader(uint32_t stream, int32_t number, uint32_t payload, int32_t length) {
  GuestStackFrame frame;
  const uint32_t entry = frame.Allocate(16);
  ExtraStreamEntry(stream, DemuxExtraTrack(stream), number, entry);
  if (Load<uint32_t>(entry) == 0) return 0;
  // The marker ends the 18 bytes before the payload (the name marker).
  return HasNameMarker(payload - uint32_t(kExtraHeaderBytes), length + kExtraHeaderBytes);
}

namespace {

// With no track or no sink the payload is dropped with 1. A sink short of room gives 0, and then
// neither callback runs.
int32_t PassExtraPayload(uint32_t stream, int32_t number, uint32_t payload, int32_t length) {
  const int32_t track = DemuxExtraTrack(stream);
  if (track == kNoTrack) return 1;
  GuestStackFrame frame;
  const uint32_t entry = frame.Allocate(16);
  ExtraStreamEntry(stream, track, number, entry);
  const uint32_t sink = Load<uint32_t>(entry);
  if (sink == 0) return 1;
  const int32_t written = WriteSinkData(sink, payload, length);
  if (written == 1) {
    // Both callbacks run after the data is in the sink. The first gets the stream, the second the
    // word stored with it at + 12.
    if (const uint32_t callback = Load<uint32_t>(entry + 4); callback != 0) CallGuest<void>(callback, stream, uint32_t(number));
    if (const uint32_t user = Load<uint32_t>(entry + 8); user != 0) {
      CallGuest<void>(user, Load<uint32_t>(entry + 12), uint32_t(number));
    }
  }
  return written;
}

}  // namespace

int32_t WriteExtraPacket(uint32_t stream, int32_t number, uint32_t payload, int32_t length, int64_t) {
  // The look-back is taken only when the packet's own header holds those 18
  // bytes: nothing before the packet is read.
  const SystemStreamDemux* d = DemuxRecordOf(stream) != 0 ? &DemuxAt(stream) : nullptr;
  const bool header_holds = d != nullptr && d->packetHeaderBytes >= kExtraHeaderBytes;
  if (header_holds && ExtraStreamWantsHeader(stream, number, payload, length) != 0) {
    // A named payload goes to entry 0 whatever its number, header included: 2000 bytes become
    // 2018, starting 18 bytes earlier. The answer is 1 whatever the sink took, so it is offered
    // once.
    PassExtraPayload(stream, 0, payload - uint32_t(kExtraHeaderBytes), length + kExtraHeaderBytes);
    return 1;
  }
  if (!header_holds) {
    static OnceFlag once;
    if (once.First() && d != nullptr && d->packetHeaderBytes >= 0) {
      if (auto* log = CoreLogger()) {
        log->info("[movie] a private packet's header is shorter than {} bytes: its payload is passed as it is",
                  kExtraHeaderBytes);
      }
    }
  }
  return PassExtraPayload(stream, number, payload, length);
}

// An unknown kind gives null, which the caller has to test before calling.
PacketWriter DefaultPacketWriter(int32_t kind) {
  switch (kind) {
    case 0: return &WriteAudioPacket;
    case 1: return &WriteVideoPacket;
    case 2: return &WriteExtraPacket;
    default: return nullptr;
  }
}

// --- Caller-fed input ------------------------------------------------------------------------

int32_t FeedInputEnd(uint32_t stream) {
  // Marks the track completed and leaves its end-of-data word alone. Without a feed track there is
  // nothing to mark.
  if (const int32_t track = FeedTrack(stream); track != kNoTrack) SetTrackCompleted(stream, track, 1);
  return 0;
}

// Without a feed track the span is zeroed, so the caller sees no room and not stale addresses.
int32_t FeedInputRegion(uint32_t stream, uint32_t info) {
  const int32_t track = FeedTrack(stream);
  if (track == kNoTrack) {
    for (uint32_t i = 0; i < sizeof(TrackSpan) / 4; ++i) Store<uint32_t>(info + 4 * i, 0);
    return 0;
  }
  return PeekTrackSpace(stream, track, info);
}

// Follows FeedInputRegion: the caller fills the region it was given, then commits the number of
// bytes written.
int32_t FeedInputCommit(uint32_t stream, int32_t count) {
  const int32_t track = FeedTrack(stream);
  return track != kNoTrack ? CommitTrackData(stream, track, count) : 0;
}

int32_t FeedNotSupported(uint32_t stream) { return RecordMovieError(stream, kFeedNotSupportedError); }

// --- End words of the output tracks ---------------------------------------------------------------

int32_t AllOutputTracksEnded(uint32_t stream) {
  // Starts at 1, so a stage without output tracks counts as ended.
  int32_t all = 1;
  ForEachOutputTrack(stream, [&](int32_t track) { all &= GetTrackEndOfData(stream, track) == 1 ? 1 : 0; });
  return all;
}

void EndAllOutputTracks(uint32_t stream) {
  ForEachOutputTrack(stream, [&](int32_t track) { SetTrackEndOfData(stream, track, 1); });
}

// Passes the end of the input on to the outputs. A missing input track counts as not ended, and
// out may be zero when the caller does not need the answer.
void DemuxInputEnded(uint32_t stream, uint32_t out) {
  const int32_t input = DemuxInputTrack(stream);
  const int32_t ended = input != kNoTrack && GetTrackEndOfData(stream, input) == 1 ? 1 : 0;
  if (ended == 1) EndAllOutputTracks(stream);
  if (out != 0) Store<int32_t>(out, ended);
}

// A program end code is final when both slots are zero; either one set means that more data may
// follow it.
int32_t IsFinalEndCode(uint32_t stream, uint32_t unit_class) {
  return unit_class == kClassProgramEnd && GetHandleSlotWord(stream, kSlotEndCodesCounted) == 0 &&
                 GetHandleSlotWord(stream, kSlotEndCodesSkipped) == 0
             ? 1
             : 0;
}

void CountEndCode(uint32_t stream) { DemuxAt(stream).endCodeCount = DemuxAt(stream).endCodeCount + 1; }
int32_t GetEndCodeCount(uint32_t stream) { return DemuxAt(stream).endCodeCount; }

// Combines the tracks' completion words with a bitwise or, so one completed track is enough; with
// no output tracks the answer is 0.
int32_t AnyOutputComplete(uint32_t stream) {
  int32_t any = 0;
  ForEachOutputTrack(stream, [&](int32_t track) { any |= GetTrackCompleted(stream, track); });
  return any;
}

// The snapshot is withheld once CountEndCode has run, until DemuxReset sets the count back to
// zero.
uint32_t GetHeaderSnapshot(uint32_t stream) {
  const uint32_t demux = DemuxRecordOf(stream);
  if (demux == 0) return 0;
  const SystemStreamDemux& d = *GuestRef<SystemStreamDemux>(demux);
  return d.snapshot != 0 && d.endCodeCount <= 0 ? uint32_t(d.snapshot) : 0;
}

// A value of 0 takes the completion back; missing tracks are passed over.
void SetOutputsComplete(uint32_t stream, int32_t value) {
  ForEachOutputTrack(stream, [&](int32_t track) { SetTrackCompleted(stream, track, value); });
}

}  // namespace game
