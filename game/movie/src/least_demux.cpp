#include "game/movie/least_demux.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "game/movie/movie_handle.h"
#include "game/movie/movie_library.h"
#include "game/movie/movie_stages.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_stream/header_info.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/system_stream.h"
#include "game/movie_stream/video_decoder.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr uint32_t kPictureClass = 4;  // the video start-code class of a picture
constexpr uint32_t kResyncPoints = StartCodePack | StartCodePacket | StartCodeEnd;

std::string MovieName(uint32_t stream) {
  const LeastDemuxRecord& r = LeastDemuxOf(stream);
  const std::string name(r.name, strnlen(r.name, sizeof(r.name) - 1));
  return name.empty() ? "movie" : name;
}

// The file the handle's queue reads (its first name), kept for the log.
void KeepMovieName(uint32_t stream, LeastDemuxRecord& r) {
  const uint32_t handle = MovieHandleOfStream(stream);
  const uint32_t queue = handle != 0 ? uint32_t(HandleAt(handle).fileReader) : 0;
  std::memset(r.name, 0, sizeof(r.name));
  if (queue == 0) return;
  const FileQueue& q = *GuestRef<FileQueue>(queue);
  std::memcpy(r.name, q.names[0], std::min<std::size_t>(sizeof(r.name) - 1, sizeof(q.names[0])));
  r.name[sizeof(r.name) - 1] = 0;
}

// The bytes at the track's read position as one run: in place when the
// ring's first piece holds `want` bytes (or all there are), else copied
// into the record's view. Returns the run's length (0 when empty).
int32_t ContiguousView(uint32_t stream, int32_t track, int32_t want, uint32_t& address) {
  GuestStackFrame frame;
  const uint32_t span = frame.Allocate(sizeof(TrackSpan));
  PeekTrackData(stream, track, span);
  const TrackSpan& s = *GuestRef<TrackSpan>(span);
  const int32_t first = std::max(0, int32_t(s.firstLength));
  const int32_t second = s.secondAddress != 0 ? std::max(0, int32_t(s.secondLength)) : 0;
  const int32_t total = std::min(want, first + second);
  if (first >= total) {
    address = s.firstAddress;
    return total;
  }
  LeastDemuxRecord& r = LeastDemuxOf(stream);
  address = rex::HostToGuest(r.view);
  console::memcpy(address, s.firstAddress, uint32_t(first));
  console::memcpy(address + uint32_t(first), s.secondAddress, uint32_t(total - first));
  return total;
}

// Counts the picture start codes of a run of the counted video stream,
// including one that straddles the previous run's end.
void CountPictures(LeastDemuxRecord& r, uint32_t address, int32_t length) {
  if (length <= 0) return;
  const uint8_t* bytes = GuestToHost(address);
  if (r.carryCount > 0) {
    // The junction: the carried bytes and the run's first three. A start
    // code found here begins in the carried bytes (four bytes do not fit in
    // three), so the scan of the run itself cannot see it.
    uint8_t joined[6];
    const uint32_t carried = r.carryCount;
    const uint32_t head = uint32_t(std::min(length, 3));
    std::copy_n(r.carry, carried, joined);
    std::copy_n(bytes, head, joined + carried);
    GuestStackFrame frame;
    const uint32_t scratch = frame.Allocate(8);
    console::memcpy(scratch, rex::HostToGuest(joined), carried + head);
    if (const uint32_t found = FindNextStartCode(scratch, int32_t(carried + head), kPictureClass);
        found != 0 && found < scratch + carried) {
      r.pictures = r.pictures + 1;
    }
  }
  uint32_t at = address;
  uint32_t end = address + uint32_t(length);
  while (at < end) {
    const uint32_t found = FindNextStartCode(at, int32_t(end - at), kPictureClass);
    if (found == 0) break;
    r.pictures = r.pictures + 1;
    at = found + 4;
  }
  // Keep the last three bytes of the stream for the next junction.
  uint8_t tail[3];
  uint32_t count = 0;
  if (length >= 3) {
    std::copy_n(bytes + length - 3, 3, tail);
    count = 3;
  } else {
    const uint32_t kept = std::min<uint32_t>(r.carryCount, 3 - uint32_t(length));
    std::copy_n(r.carry + r.carryCount - kept, kept, tail);
    std::copy_n(bytes, uint32_t(length), tail + kept);
    count = kept + uint32_t(length);
  }
  std::copy_n(tail, count, r.carry);
  r.carryCount = uint8_t(count);
}

// What the handle's header digest says, for the end line.
std::string HeaderText(uint32_t stream) {
  const MovieHeaderInfo& h = HeaderInfoAt(HeaderInfoOf(stream));
  if (h.valid == 0) return "no movie header";
  std::string text = fmt::format("header {}.{:02}", int32_t(h.versionMajor), int32_t(h.versionMinor));
  if (h.videoStreamId == 0) return text + " (no video stream)";
  const int32_t rate = h.videoFrameRate;
  return text + fmt::format(" (video 0x{:02X}, {} x {}, {}.{:03} frames/s)", int32_t(h.videoStreamId),
                            int32_t(h.videoWidth), int32_t(h.videoHeight), rate / 1000, std::abs(rate % 1000));
}

void Finish(uint32_t stream, LeastDemuxRecord& r) {
  r.mode = kLeastDemuxStopped;
  if (auto* log = CoreLogger()) {
    log->info("[movie] {}: {}; {} packs, {} video packets, {} pictures; finished", MovieName(stream),
              HeaderText(stream), int32_t(r.packs), int32_t(r.packets[PacketKindVideo]), int32_t(r.pictures));
  }
}

// A private stream 2 payload that lies whole in the view, with the headers
// in front of it, is offered as the movie header.
void OfferHeader(uint32_t stream, LeastDemuxRecord& r, const PacketInfo& p, uint32_t view, int32_t length,
                 int32_t consumed) {
  if (p.number != 2 || p.kind != PacketKindPrivate) return;
  if (int64_t(consumed) + p.payloadLength > length) return;
  GuestStackFrame frame;
  const uint32_t stored = frame.Allocate(4);
  const int32_t taken = TakeHeaderPacket(stream, p.number, view + uint32_t(consumed), p.payloadLength, stored, view);
  r.headersOffered = r.headersOffered + 1;
  if (taken == 0 && r.headersOffered == 1) {
    if (auto* log = CoreLogger()) {
      log->warn("[movie] {}: its header block is not taken (not of our format); it plays on without a digest",
                MovieName(stream));
    }
  }
}

void StopInsideUnit(uint32_t stream, LeastDemuxRecord& r, int32_t left) {
  if (auto* log = CoreLogger()) {
    log->warn("[movie] {}: the stream ends inside a packet ({} bytes left)", MovieName(stream), left);
  }
  Finish(stream, r);
}

void EndSkip(uint32_t stream, LeastDemuxRecord& r) {
  if (r.skipped > 0 && r.skipLogged == 0) {
    r.skipLogged = 1;
    if (auto* log = CoreLogger()) {
      log->warn("[movie] {}: {} bytes that start no unit skipped (later runs are not logged)", MovieName(stream),
                int32_t(r.skipped));
    }
  }
  r.skipped = 0;
}

// Drops payload bytes, counting the video stream's pictures. False when the
// track holds none of them now.
bool DropPayload(uint32_t stream, int32_t track, LeastDemuxRecord& r) {
  GuestStackFrame frame;
  const uint32_t span = frame.Allocate(sizeof(TrackSpan));
  PeekTrackData(stream, track, span);
  const TrackSpan& s = *GuestRef<TrackSpan>(span);
  const int32_t n = std::min<int32_t>(r.payloadLeft, std::max(0, int32_t(s.firstLength)));
  if (n <= 0) return false;
  if (r.scanPayload != 0) CountPictures(r, s.firstAddress, n);
  ConsumeTrackData(stream, track, n);
  r.payloadLeft = r.payloadLeft - n;
  return true;
}

// Skips bytes until a pack, packet or end code (a system header is no
// resynchronisation point). False when it must wait for more bytes.
bool Resync(uint32_t stream, int32_t track, LeastDemuxRecord& r, bool source_done) {
  uint32_t view = 0;
  const int32_t length = ContiguousView(stream, track, int32_t(kLeastDemuxViewBytes), view);
  int32_t i = 0;
  while (i + 4 <= length && (ClassifySystemStartCode(view + uint32_t(i)) & kResyncPoints) == 0) ++i;
  if (i + 4 <= length) {
    ConsumeTrackData(stream, track, i);
    r.skipped = r.skipped + i;
    EndSkip(stream, r);
    r.mode = kLeastDemuxUnits;
    return true;
  }
  // No unit in the run: keep its last three bytes (a start code may begin
  // there) unless nothing more comes.
  const int32_t drop = source_done ? length : std::max(0, length - 3);
  if (drop > 0) {
    ConsumeTrackData(stream, track, drop);
    r.skipped = r.skipped + drop;
  }
  if (source_done && GetTrackDataSize(stream, track) == 0) {
    EndSkip(stream, r);
    Finish(stream, r);
    return false;
  }
  return drop > 0;
}

// Parses the units at the read position. False when it must wait.
bool ParseUnits(uint32_t stream, int32_t track, LeastDemuxRecord& r, bool source_done) {
  const int32_t available = GetTrackDataSize(stream, track);
  if (available < kLeastDemuxWait && !source_done) return false;
  uint32_t view = 0;
  const int32_t length = ContiguousView(stream, track, int32_t(kLeastDemuxViewBytes), view);
  if (length <= 0) return false;
  const uint32_t cls = length >= 4 ? ClassifySystemStartCode(view) : 0;
  if (cls == 0) {
    r.mode = kLeastDemuxResync;
    return true;
  }
  if (cls == StartCodeEnd) {
    ConsumeTrackData(stream, track, 4);
    Finish(stream, r);
    return false;
  }
  GuestStackFrame frame;
  const uint32_t words = frame.Allocate(8 + sizeof(PacketInfo));
  const uint32_t consumed_word = words;
  const uint32_t flags_word = words + 4;
  const uint32_t info = words + 8;
  RunDemux(r.demux, view, length, consumed_word, flags_word);
  const int32_t consumed = Load<int32_t>(consumed_word);
  const uint32_t flags = Load<uint32_t>(flags_word);
  if ((flags & StartCodePack) != 0) r.packs = r.packs + 1;
  if ((flags & StartCodeIncomplete) != 0) {
    if (source_done && length == available) {
      StopInsideUnit(stream, r, available - consumed);
      return false;
    }
    if (consumed > 0) ConsumeTrackData(stream, track, consumed);
    if (length < int32_t(kLeastDemuxViewBytes)) return consumed > 0;
    // A header longer than any this stage reads: skipped as garbage.
    ConsumeTrackData(stream, track, 1);
    r.skipped = r.skipped + 1;
    r.mode = kLeastDemuxResync;
    return true;
  }
  if ((flags & StartCodePacket) != 0) {
    GetPacketInfo(r.demux, info);
    const PacketInfo& p = *GuestRef<PacketInfo>(info);
    const int32_t kind = p.kind;
    if (kind >= 0 && kind < 5) r.packets[kind] = r.packets[kind] + 1;
    if (kind == PacketKindVideo && r.videoStream < 0) r.videoStream = p.streamId;
    r.scanPayload = kind == PacketKindVideo && p.streamId == r.videoStream ? 1 : 0;
    r.payloadLeft = p.payloadLength;
    r.packetBytes = p.packetLength + 6;
    OfferHeader(stream, r, p, view, length, consumed);
  }
  ConsumeTrackData(stream, track, consumed);
  if ((flags & StartCodeEnd) != 0 && (flags & StartCodePacket) == 0) {
    // The parse stopped at the end code.
    ConsumeTrackData(stream, track, std::min(4, GetTrackDataSize(stream, track)));
    Finish(stream, r);
    return false;
  }
  return true;
}

}  // namespace

LeastDemuxRecord& LeastDemuxOf(uint32_t stream) {
  static_assert(sizeof(LeastDemuxRecord) <= sizeof(StreamHandle::stageWork));
  return *reinterpret_cast<LeastDemuxRecord*>(StreamAt(stream).stageWork);
}

void RunLeastDemux(uint32_t stream, int32_t stage, bool source_done) {
  static StandInOnce once;
  once.Log("movie stages",
           "the demultiplexer counts the system stream's units and drops their payloads; no elementary stream comes out");
  const int32_t track = StageOf(stream, stage).inputTrack;
  if (track == kNoTrack) return;
  LeastDemuxRecord& r = LeastDemuxOf(stream);
  if (r.demux == 0 && r.mode != kLeastDemuxStopped) {
    r.demux = CreateDemux();
    r.videoStream = -1;
    KeepMovieName(stream, r);
    if (r.demux == 0) {
      if (auto* log = CoreLogger()) log->warn("[movie] {}: no demultiplexer free; the stream is dropped", MovieName(stream));
      r.mode = kLeastDemuxStopped;
    }
  }
  for (;;) {
    if (r.mode == kLeastDemuxStopped) {
      // Whatever follows the end is dropped.
      const int32_t rest = GetTrackDataSize(stream, track);
      if (rest > 0) ConsumeTrackData(stream, track, rest);
      return;
    }
    if (r.payloadLeft > 0) {
      if (DropPayload(stream, track, r)) continue;
      if (source_done) StopInsideUnit(stream, r, r.packetBytes - r.payloadLeft);
      return;
    }
    if (GetTrackDataSize(stream, track) <= 0) {
      if (source_done) {
        EndSkip(stream, r);
        Finish(stream, r);
      }
      return;
    }
    const bool go_on = r.mode == kLeastDemuxResync ? Resync(stream, track, r, source_done)
                                                   : ParseUnits(stream, track, r, source_done);
    if (!go_on) return;
  }
}

void ReleaseLeastDemux(uint32_t stream) {
  LeastDemuxRecord& r = LeastDemuxOf(stream);
  if (r.demux != 0) DestroyDemux(r.demux);
  r.demux = 0;
}

}  // namespace game
