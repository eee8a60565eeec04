// The demultiplexer's server step over the stream layer's system-stream
// parser: the parse loop over the input track, one unit at a time, with
// resynchronisation after damaged data and the end of the stream; packet
// dispatch to the sinks and default writers; the stage's create, destroy
// and module start and end; the stream information, the header snapshot and
// the movie's end line.
//
// Movie data is outside input: every unit is parsed inside the bytes the
// input track holds (a unit across the ring's end is parsed from a copy),
// a unit whose header does not fit waits for more bytes or, once no more
// come, is skipped a byte at a time.
#include "game/movie/movie_demux.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "game/movie/movie_handle.h"
#include "game/movie/movie_library.h"
#include "game/movie/movie_stages.h"
#include "game/movie/video_decode_loop.h"
#include "game/movie/video_timing.h"
#include "game/movie_sound/file_queues.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_stream/header_info.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/system_stream.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr int32_t kStepStage = 1;
// The video decode loop's words follow the demultiplexer's in the work area.
static_assert(kDemuxWorkEnd <= kVideoWordsOffset);
constexpr int32_t kStepSlotVideoOn = 5;
constexpr int32_t kStepSlotAudioOn = 6;
constexpr int32_t kStepSlotEndCounted = 49;
constexpr int32_t kStepSlotEndSkipped = 56;
constexpr int32_t kSlotVideoAbsentOff = 79;
constexpr int32_t kSlotAudioAbsentOff = 80;
constexpr int32_t kReadyBytes = 64;            // a unit with this many bytes at hand is parsed at once
constexpr int32_t kPackHeaderBytes = 12;       // the parser's pack header
constexpr int32_t kSystemHeaderPrefix = 6;     // start code and header_length
constexpr int32_t kEndCodeBytes = 4;
constexpr uint32_t kResyncPoints = kClassPack | kClassPacket | kClassProgramEnd;
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

SystemStreamDemux& StepDemux(uint32_t stream) { return *GuestRef<SystemStreamDemux>(DemuxRecordOf(stream)); }
int32_t BlockSize(uint32_t stream) { return ParamsOf(stream).blockSize; }
bool Slot(uint32_t stream, int32_t slot) { return GetHandleSlotWord(stream, slot) != 0; }
bool InputHasEnded(uint32_t stream) {
  const int32_t input = DemuxInputTrack(stream);
  return input == kNoTrack || GetTrackEndOfData(stream, input) == 1;
}
uint32_t ViewAddress(uint32_t stream) { return rex::HostToGuest(StreamAt(stream).stageWork) + kDemuxViewOffset; }

struct InputRegion {
  be<uint32_t> pointer;
  be<int32_t> length;  // contiguous
  be<int32_t> total;   // contiguous and wrapped
};

struct UnitResult {
  be<int32_t> result;
  be<int32_t> consumed;
  be<int32_t> junk;
};

struct DispatchResult {
  be<int32_t> result;
  be<int32_t> taken;
  be<int32_t> complete;
  be<int32_t> partial;  // 1 when not all of the payload is at hand
};

// The system-header information words of the parser (eight words: word 2
// audio streams, word 3 video streams, word 4 the fixed flag).
struct HeaderWords {
  int32_t words[8];
};
HeaderWords ReadHeaderWords(uint32_t parser, int32_t kind) {
  GuestStackFrame frame;
  const uint32_t out = frame.Allocate(sizeof(SystemHeaderInfo));
  HeaderWords w{};
  for (int32_t& word : w.words) word = -1;
  const int32_t result = kind < 0 ? GetSystemHeaderInfo(parser, out) : GetSystemHeaderSlot(parser, kind, out);
  if (result == 0) {
    for (uint32_t i = 0; i < 8; ++i) w.words[i] = Load<int32_t>(out + 4 * i);
  }
  return w;
}

// A system header was parsed since the parser was created.
bool SystemHeaderSeen(uint32_t parser) { return ReadHeaderWords(parser, -1).words[0] != -1; }

// The length of the call's unit: a pack or system header is parsed alone
// (the parser goes on after them); the system header with the byte after
// its table, which tells the parser the table ended.
int32_t UnitLength(uint32_t data, int32_t length, uint32_t cls) {
  if (cls == kClassPack) return std::min(length, kPackHeaderBytes);
  if (cls == kClassSystemHeader && length >= kSystemHeaderPrefix) {
    const int32_t header = kSystemHeaderPrefix + ((int32_t(Load<uint8_t>(data + 4)) << 8) | Load<uint8_t>(data + 5));
    return std::min(length, header + 1);
  }
  return length;
}

// The file the handle's queue reads, kept once it is known (the queue lets
// go of its entries as it reads them).
void KeepMovieName(uint32_t stream, SystemStreamDemux& d) {
  if (d.movieName[0] != 0) return;
  const uint32_t handle = MovieHandleOfStream(stream);
  const uint32_t queue = handle != 0 ? uint32_t(HandleAt(handle).fileReader) : 0;
  if (queue == 0) return;
  const FileQueue& q = *GuestRef<FileQueue>(queue);
  if (q.count <= 0) return;
  const uint32_t name = q.entries[uint32_t(int32_t(q.readIndex)) % kFileQueueEntryCount].name;
  if (name == 0) return;
  const std::string_view text = rex::GuestStringView(name, sizeof(d.movieName) - 1);
  std::memcpy(d.movieName, text.data(), text.size());
  d.movieName[text.size()] = 0;
}

std::string MovieName(const SystemStreamDemux& d) {
  const std::string name(d.movieName, strnlen(d.movieName, sizeof(d.movieName)));
  return name.empty() ? "movie" : name;
}

}  // namespace

std::string MovieNameOfStream(uint32_t stream) { return MovieName(StepDemux(stream)); }

namespace {

bool PacketCanNeverBeWhole(uint32_t stream, int32_t length, int32_t total) {
  const int32_t input = DemuxInputTrack(stream);
  return length < total || (input != kNoTrack && total >= GetTrackBufferSize(stream, input));
}

// A private stream 2 payload right after a pack header is offered as the
// movie header, in a copy that joins the kept pack header, the packet header
// and the payload (at most a header block: the rest is no header's).
int32_t OfferHeaderPacket(uint32_t stream, const SystemStreamDemux& d, int32_t number, uint32_t payload,
                          int32_t length) {
  const int32_t prefix = d.packetHeaderBytes;
  const int32_t room = int32_t(kMovieHeaderBlockSize) - kPackHeaderBytes - prefix;
  if (number != 2 || prefix < 0 || room <= 0) return 0;
  const int32_t n = std::min(length, room);
  GuestStackFrame frame;
  const uint32_t copy = frame.Allocate(uint32_t(kPackHeaderBytes + prefix + n));
  const uint32_t stored = frame.Allocate(4);
  std::memcpy(GuestToHost(copy), d.packHeader, sizeof(d.packHeader));
  console::memcpy(copy + uint32_t(kPackHeaderBytes), payload - uint32_t(prefix), uint32_t(prefix + n));
  return TakeHeaderPacket(stream, number, copy + uint32_t(kPackHeaderBytes + prefix), n, stored, copy);
}

void KindSwitchedOff(const SystemStreamDemux& d, const char* kind) {
  if (auto* log = CoreLogger()) log->info("[movie] {}: the stream has no {} stream: {} off", MovieName(d), kind, kind);
}

}  // namespace

// --- The step and its parse loop ----------------------------------------------------------

int32_t MovieDemuxStep(uint32_t stream) {
  if (DemuxRecordOf(stream) == 0) return 0;
  KeepMovieName(stream, StepDemux(stream));
  if (AllOutputTracksEnded(stream) == 1) return 0;
  const int32_t result = DemuxParseLoop(stream);
  if (StreamAt(stream).streamState == 2) DemuxCollectStreamInfo(stream);
  SystemStreamDemux& d = StepDemux(stream);
  if (d.endLogged == 0 && AllOutputTracksEnded(stream) == 1) {
    d.endLogged = 1;
    LogMovieFinished(stream);
  }
  return result;
}

int32_t DemuxGetInput(uint32_t stream, uint32_t out) {
  InputRegion& r = *GuestRef<InputRegion>(out);
  r.pointer = 0;
  r.length = 0;
  r.total = 0;
  const int32_t input = DemuxInputTrack(stream);
  if (input == kNoTrack) return 0;
  GuestStackFrame frame;
  const uint32_t span = frame.Allocate(sizeof(TrackSpan));
  PeekTrackData(stream, input, span);
  const TrackSpan& s = *GuestRef<TrackSpan>(span);
  const int32_t first = std::max<int32_t>(s.firstLength, 0);
  const int32_t second = s.secondAddress != 0 ? std::max<int32_t>(s.secondLength, 0) : 0;
  r.total = first + second;
  if (second > 0 && first < kDemuxViewBytes) {
    // A unit may lie across the ring's end: the bytes from the read position
    // on, as far as the view holds, in one run.
    const uint32_t view = ViewAddress(stream);
    const int32_t n = std::min(first + second, kDemuxViewBytes);
    console::memcpy(view, s.firstAddress, uint32_t(first));
    console::memcpy(view + uint32_t(first), s.secondAddress, uint32_t(n - first));
    r.pointer = view;
    r.length = n;
    return 0;
  }
  r.pointer = s.firstAddress;
  r.length = first;
  return 0;
}

int32_t DemuxConsumeInput(uint32_t stream, int32_t count) {
  const int32_t input = DemuxInputTrack(stream);
  return input != kNoTrack ? ConsumeTrackData(stream, input, count) : 0;
}

int32_t DemuxParseLoop(uint32_t stream) {
  StreamHandle& s = StreamAt(stream);
  SystemStreamDemux& d = StepDemux(stream);
  GuestStackFrame frame;
  const uint32_t region = frame.Allocate(sizeof(InputRegion));
  const uint32_t unit = frame.Allocate(sizeof(UnitResult));
  int32_t result = 0;
  while (s.holdFlag == 0) {
    if ((result = DemuxGetInput(stream, region)) != 0) break;
    const InputRegion& in = *GuestRef<InputRegion>(region);
    DemuxParseUnit(stream, in.pointer, in.length, in.total, unit);
    const UnitResult& u = *GuestRef<UnitResult>(unit);
    if ((result = u.result) != 0) break;
    d.demuxedBytes = d.demuxedBytes + uint64_t(uint32_t(int32_t(u.consumed)));
    d.overheadBytes = d.overheadBytes + uint64_t(uint32_t(int32_t(u.junk)));
    if (u.consumed == 0) break;
    if ((result = DemuxConsumeInput(stream, u.consumed)) != 0) break;
  }
  // The 64-bit input position from the input buffer's 32-bit counter.
  const int32_t input = DemuxInputTrack(stream);
  const uint32_t buffer = input != kNoTrack ? uint32_t(TrackOf(stream, input).block.input.source.chunkBuffer) : 0;
  if (buffer != 0) {
    const uint32_t counters = frame.Allocate(8);
    GetChunkBufferTotals(buffer, counters, counters + 4);
    d.inputPosition = uint64_t(MakeInt64FromPair(int64_t(uint64_t(d.inputPosition)), Load<uint32_t>(counters + 4)));
  }
  return result;
}

int32_t DemuxInputReady(uint32_t stream, uint32_t data, int32_t length, int32_t total) {
  SystemStreamDemux& d = StepDemux(stream);
  const uint32_t c = length >= 4 ? ClassifySystemStartCode(data) : 0;
  if (c == kClassProgramEnd) {
    const int32_t input = DemuxInputTrack(stream);
    if (d.endCodePosition < 0 && input != kNoTrack) {
      d.endCodePosition = GetTrackBytesConsumed(stream, input) + kEndCodeBytes;
    }
    d.endCodeSeen = 1;
  } else if (c != 0) {
    d.endCodeSeen = 0;
  }
  if (IsFinalEndCode(stream, c) == 1) {
    EndAllOutputTracks(stream);
    return 0;
  }
  const bool ended = InputHasEnded(stream);
  if (total < 4 && ended) {
    EndAllOutputTracks(stream);
    return 0;
  }
  if (length >= kReadyBytes) return 1;
  // A pack or packet may not have all its bytes yet: it waits while more
  // can come. Once the input has ended it is parsed as it is (a short last
  // packet still plays; one that is cut short ends the stream).
  if ((c == kClassPack || c == kClassPacket) && !ended) return 0;
  return 1;
}

int32_t DemuxResync(uint32_t stream, uint32_t data, int32_t length, int32_t total) {
  const int32_t block = BlockSize(stream);
  if (block > 0 && int64_t(length) >= int64_t(block) + 3) {
    const uint8_t* p = GuestToHost(data);
    if (std::all_of(p, p + block, [](uint8_t b) { return b == 0; })) return block;
  }
  int32_t skip = 0;
  while (length - skip >= 4 && (ClassifySystemStartCode(data + uint32_t(skip)) & kResyncPoints) == 0) ++skip;
  // 1 to 3 bytes that end the input once no more bytes come are junk; with
  // more to come they may begin a start code, so they wait.
  const int32_t left = length - skip;
  if (left >= 1 && left <= 3 && length == total && InputHasEnded(stream)) skip = length;
  return skip;
}

void DemuxDispatchPacket(uint32_t stream, uint32_t payload, int32_t length, uint32_t out) {
  DispatchResult& r = *GuestRef<DispatchResult>(out);
  r.result = 0;
  r.taken = 0;
  r.complete = 0;
  r.partial = 0;
  SystemStreamDemux& d = StepDemux(stream);
  GuestStackFrame frame;
  const uint32_t info = frame.Allocate(sizeof(PacketInfo));
  if (GetPacketInfo(d.parser, info) != 0) {
    r.result = RecordMovieError(stream, kDemuxErrorPacketInfo);
    return;
  }
  const PacketInfo& p = *GuestRef<PacketInfo>(info);
  const int32_t size = p.payloadLength;
  if (size < 0) {
    r.result = RecordMovieError(stream, kDemuxErrorDamaged);
    return;
  }
  if (size == 0) {
    r.complete = 1;
    return;
  }
  if (length < size) {
    r.partial = 1;
    DemuxInputEnded(stream, 0);
    return;
  }
  const int32_t id = p.streamId;
  int32_t handled = 1;
  const uint32_t sink = id >= 0xBC && id <= 0xFF ? uint32_t(d.sinks[uint32_t(id - 0xBC)]) : 0;
  if (d.packHeld == 1 && OfferHeaderPacket(stream, d, p.number, payload, size) == 1) {
    // The movie header: kept by the stream, it goes no further.
    handled = 1;
  } else if (sink != 0) {
    handled = WriteSinkData(sink, payload, size);
    if (handled == 1 && d.sinkNotify != 0) CallGuest<void>(d.sinkNotify, uint32_t(d.sinkNotifyArg), uint32_t(id));
  } else if (const PacketWriter writer = DefaultPacketWriter(p.kind); writer != nullptr) {
    handled = writer(stream, p.number, payload, size, p.pts);
  }
  if (handled == 1) {
    r.complete = 1;
    r.taken = size;
  } else if (handled != 0) {
    r.result = handled;
  }
}

namespace {

void ParseOneUnit(uint32_t stream, uint32_t data, int32_t length, int32_t total, uint32_t out) {
  UnitResult& u = *GuestRef<UnitResult>(out);
  u.result = 0;
  u.consumed = 0;
  u.junk = 0;
  if (DemuxInputReady(stream, data, length, total) == 0) return;
  SystemStreamDemux& d = StepDemux(stream);
  const uint32_t parser = d.parser;
  const uint32_t cls = length >= 4 ? ClassifySystemStartCode(data) : 0;
  const StreamCallbackArea& callbacks = StreamAt(stream).callbacks;
  if (callbacks.packetCallback != 0) {
    SetPacketCallback(parser, rex::HostRoutineAddress<&DemuxPacketHook>(), stream);
  } else {
    SetPacketCallback(parser, 0, 0);
  }
  GuestStackFrame frame;
  const uint32_t words = frame.Allocate(8);
  if (RunDemux(parser, data, UnitLength(data, length, cls), words, words + 4) != 0) {
    u.result = RecordMovieError(stream, kDemuxErrorParse);
  }
  const int32_t header = Load<int32_t>(words);
  const uint32_t raw_flags = Load<uint32_t>(words + 4);
  const uint32_t flags = raw_flags & ~StartCodeIncomplete;
  if ((raw_flags & StartCodeIncomplete) != 0) {
    // A header that passes the bytes at hand: more may come (the ring holds
    // more than the run, or the input goes on); else it is no unit.
    if ((length < total || !InputHasEnded(stream)) && length < kDemuxViewBytes) return;
    u.consumed = 1;
    return;
  }
  if ((flags & kClassSystemHeader) != 0) StoreSystemHeaderCopy(stream, parser, data, header);
  if (flags == kClassProgramEnd) {
    if (Slot(stream, kStepSlotEndCounted)) CountEndCode(stream);
    if (Slot(stream, kStepSlotEndCounted) || Slot(stream, kStepSlotEndSkipped)) {
      u.consumed = kEndCodeBytes;
      d.junkCount = kEndCodeBytes;
    }
    return;
  }
  if (cls == 0) {
    const int32_t skip = DemuxResync(stream, data, length, total);
    u.consumed = skip;
    const int32_t counted = d.junkCount;
    if (counted < 0) return;
    const int32_t block = BlockSize(stream);
    const int32_t n = counted + skip;
    if (counted >= block) {
      u.junk = skip;
    } else if (n > block) {
      u.junk = n - block;
    }
    d.junkCount = n;
    return;
  }
  if ((flags & kClassPacket) != 0) {
    d.packetHeaderBytes = header;
    const uint32_t dispatch = frame.Allocate(sizeof(DispatchResult));
    DemuxDispatchPacket(stream, data + uint32_t(header), length - header, dispatch);
    const DispatchResult& r = *GuestRef<DispatchResult>(dispatch);
    if (r.complete == 1) {
      u.consumed = header + r.taken;
    } else if (r.partial == 1 && !InputHasEnded(stream) && PacketCanNeverBeWhole(stream, length, total)) {
      // More bytes than the run holds are there but not in one run (the
      // packet lies across the ring's end beyond the view), or the full
      // ring holds less than the packet: it is skipped.
      static OnceFlag once;
      if (once.First()) {
        if (auto* log = CoreLogger()) {
          log->warn("[movie] {}: a packet that does not fit its input buffer in one run is skipped", MovieName(d));
        }
      }
      u.consumed = 1;
    }
    d.junkCount = -1;
    if (r.result != 0) u.result = r.result;
    return;
  }
  // A pack or system header: with more input to come it waits for more than
  // a block; once the input has ended it is taken (the packets buffered
  // after it still play).
  if (!InputHasEnded(stream) && length <= BlockSize(stream)) return;
  u.consumed = std::max(header, 1);
  u.junk = u.consumed;
}

}  // namespace

void DemuxParseUnit(uint32_t stream, uint32_t data, int32_t length, int32_t total, uint32_t out) {
  ParseOneUnit(stream, data, length, total, out);
  const UnitResult& u = *GuestRef<UnitResult>(out);
  if (u.consumed <= 0) return;
  // Which unit was taken last: a pack header's bytes are kept for the
  // packet after it.
  SystemStreamDemux& d = StepDemux(stream);
  const bool pack = length >= kPackHeaderBytes && u.consumed == kPackHeaderBytes &&
                    ClassifySystemStartCode(data) == kClassPack;
  if (pack) std::memcpy(d.packHeader, GuestToHost(data), sizeof(d.packHeader));
  d.packHeld = pack ? 1 : 0;
}

// --- Create, destroy, module ---------------------------------------------------------------

int32_t DemuxCreate(uint32_t stream) {
  const uint32_t demux = DemuxRecordAddress(stream);
  StageOf(stream, kStepStage).instance = demux;
  DemuxReset(demux);
  SystemStreamDemux& d = *GuestRef<SystemStreamDemux>(demux);
  d.inputPosition = 0;
  d.demuxedBytes = 0;
  d.overheadBytes = 0;
  d.endCodePosition = -1;
  d.snapshot = 0;
  d.packetHeaderBytes = -1;
  d.baseTime = 0;
  d.fileTimeOffset = 0;
  d.expectedInputSize = 0;
  d.inputByteLimit = 0;
  std::memset(d.movieName, 0, sizeof(d.movieName));
  d.picturesWritten = 0;
  d.pictureCarryCount = 0;
  d.endLogged = 0;
  d.packHeld = 0;
  // The stream layer's system-stream parser (SystemStreamParser, its
  // DemuxObject) from its pool (CreateSystemStreamParser is CreateDemux).
  const uint32_t parser = CreateDemux();
  if (parser == 0) return RecordMovieError(0, kDemuxErrorNoParser);
  if (SetDemuxErrorCallback(parser, rex::HostRoutineAddress<&DemuxErrorCallback>(), stream) != 0) {
    DestroyDemux(parser);
    return RecordMovieError(0, kDemuxErrorCallback);
  }
  d.parser = parser;
  return 0;
}

int32_t DemuxDestroy(uint32_t stream) {
  const uint32_t demux = DemuxRecordOf(stream);
  if (demux == 0) return 0;
  SystemStreamDemux& d = *GuestRef<SystemStreamDemux>(demux);
  if (d.parser != 0 && DestroyDemux(d.parser) != 0) RecordMovieError(stream, kDemuxErrorDestroy);
  d.parser = 0;
  return 0;
}

int32_t DemuxStageStart(uint32_t stream, uint32_t, uint32_t, uint32_t) {
  DemuxDestroy(stream);
  return DemuxCreate(stream);
}

int32_t DemuxStageReset(uint32_t stream, uint32_t, uint32_t, uint32_t) { return DemuxDestroy(stream); }

int32_t DemuxModuleInit() {
  if (InitDemuxLibrary(kDemuxPoolCount, kDemuxStaticPool) != 0) return RecordMovieError(0, kDemuxErrorPool);
  Store<int32_t>(kDemuxSinkOverflowAddress, 0);
  return 0;
}

int32_t DemuxModuleFinalize() {
  FinalizeDemuxLibrary();
  return 0;
}

void DemuxErrorCallback(uint32_t stream, int32_t code) { RecordMovieError(stream, code); }

int32_t DemuxNotSupported(uint32_t stream) { return RecordMovieError(stream, kDemuxErrorNotSupported); }

void DemuxPacketHook(uint32_t stream, uint32_t id, int64_t value) {
  const StreamCallbackArea& callbacks = StreamAt(stream).callbacks;
  if (callbacks.packetCallback == 0) return;
  GuestStackFrame frame;
  const uint32_t record = frame.Allocate(24);
  console::memset(record, 0, 24);
  Store<uint8_t>(record, uint8_t(id));
  Store<int64_t>(record + 8, value);
  Store<uint64_t>(record + 16, StepDemux(stream).demuxedBytes);
  CallGuest<void>(callbacks.packetCallback, uint32_t(callbacks.packetCallbackArg), record);
}

void CountWrittenPictures(uint32_t stream, uint32_t payload, int32_t length) {
  const uint32_t demux = DemuxRecordOf(stream);
  if (demux == 0 || length <= 0) return;
  SystemStreamDemux& d = *GuestRef<SystemStreamDemux>(demux);
  const uint8_t* bytes = GuestToHost(payload);
  int32_t found = 0;
  // One that begins in the carried bytes and ends in this payload.
  const uint32_t carried = d.pictureCarryCount;
  if (carried > 0) {
    uint8_t joined[6];
    const uint32_t head = uint32_t(std::min(length, 3));
    std::copy_n(d.pictureCarry, carried, joined);
    std::copy_n(bytes, head, joined + carried);
    for (uint32_t i = 0; i < carried && i + 4 <= carried + head; ++i) {
      if (joined[i] == 0 && joined[i + 1] == 0 && joined[i + 2] == 1 && joined[i + 3] == 0) ++found;
    }
  }
  for (int32_t i = 0; i + 4 <= length;) {
    const void* one = std::memchr(bytes + i + 2, 1, size_t(length - i - 2));
    if (one == nullptr) break;
    const int32_t at = int32_t(static_cast<const uint8_t*>(one) - bytes);
    if (at + 1 < length && bytes[at - 1] == 0 && bytes[at - 2] == 0 && bytes[at + 1] == 0) ++found;
    i = at - 1;
  }
  d.picturesWritten = d.picturesWritten + found;
  // The last three bytes written, for a start code that goes on in the next.
  uint8_t tail[6];
  std::copy_n(d.pictureCarry, carried, tail);
  const uint32_t take = uint32_t(std::min(length, 3));
  std::copy_n(bytes + length - int32_t(take), take, tail + carried);
  const uint32_t total = carried + take;
  const uint32_t keep = std::min<uint32_t>(total, 3);
  std::copy_n(tail + total - keep, keep, d.pictureCarry);
  d.pictureCarryCount = uint8_t(keep);
}

void LogMovieFinished(uint32_t stream) {
  const uint32_t demux = DemuxRecordOf(stream);
  if (demux == 0) return;
  const SystemStreamDemux& d = *GuestRef<SystemStreamDemux>(demux);
  if (auto* log = CoreLogger()) {
    log->info("[movie] {}: finished, {} bytes demultiplexed, {} overhead, {} pictures", MovieName(d),
              uint64_t(d.demuxedBytes), uint64_t(d.overheadBytes), int32_t(d.picturesWritten));
  }
}

// --- Stream information and the header snapshot ------------------------------------------

int32_t InputFullyRead(uint32_t stream) {
  const int32_t input = DemuxInputTrack(stream);
  if (input == kNoTrack) return 1;
  const SystemStreamDemux& d = StepDemux(stream);
  int32_t expected = d.expectedInputSize;
  const int32_t limit = d.inputByteLimit;
  const int32_t size = GetTrackBufferSize(stream, input);
  if (limit > 0) {
    if (limit < expected) expected = limit;
  } else if (size > 0 && size < expected) {
    expected = size;
  }
  return GetTrackBytesSupplied(stream, input) >= expected ? 1 : 0;
}

void DemuxCollectStreamInfo(uint32_t stream) {
  SystemStreamDemux& d = StepDemux(stream);
  const uint32_t parser = d.parser;
  if (parser == 0) return;
  // Stream counts: nothing is known before the first system header.
  const bool announced = SystemHeaderSeen(parser);
  if (announced) {
    int32_t video = 0;
    int32_t audio = 0;
    for (int32_t kind = 0; kind < 3; ++kind) {
      const HeaderWords w = ReadHeaderWords(parser, kind);
      video = std::max(video, w.words[3]);
      audio = std::max(audio, w.words[2]);
    }
    d.videoStreamCount = video;
    d.audioStreamCount = audio;
  }
  const int32_t input = DemuxInputTrack(stream);
  if (AnyOutputComplete(stream) == 0 && input != kNoTrack && GetTrackCompleted(stream, input) == 1 &&
      InputFullyRead(stream) == 1) {
    SetOutputsComplete(stream, 1);
  }
  MovieInformation& info = *GuestRef<MovieInformation>(MovieInformationOf(stream));
  {
    GuestStackFrame frame;
    const uint32_t pack = frame.Allocate(sizeof(PackInfo));
    if (GetPackInfo(parser, pack) == 0) {
      const int32_t rate = GuestRef<PackInfo>(pack)->muxRate;
      if (rate > 0) info.streamRate = rate;
    }
  }
  if (announced) {
    const int32_t word4 = ReadHeaderWords(parser, 1).words[4];
    if (word4 != -1) info.kindOneWord4 = word4;
    if (info.audioStreamCount == -1) info.audioStreamCount = d.audioStreamCount;
    if (info.videoStreamCount == -1) info.videoStreamCount = d.videoStreamCount;
    // A stream that announces none of a kind, whose track got nothing, has
    // that kind switched off (when the other kind's output is there).
    const auto received_nothing = [&](int32_t track) {
      return track == kNoTrack || (GetTrackBytesSupplied(stream, track) == 0 && GetTrackBytesConsumed(stream, track) == 0);
    };
    if (Slot(stream, kStepSlotAudioOn) && Slot(stream, kSlotAudioAbsentOff) && received_nothing(DemuxAudioTrack(stream)) &&
        d.audioStreamCount == 0 && HasStageHandler(stream, kVideoOutputStage) == 1) {
      SetHandleSlotWord(stream, kStepSlotAudioOn, 0);
      KindSwitchedOff(d, "audio");
    }
    if (Slot(stream, kStepSlotVideoOn) && Slot(stream, kSlotVideoAbsentOff) && received_nothing(DemuxVideoTrack(stream)) &&
        d.videoStreamCount == 0 && HasStageHandler(stream, kSoundOutputStage) == 1) {
      SetHandleSlotWord(stream, kStepSlotVideoOn, 0);
      KindSwitchedOff(d, "video");
    }
  }
  const uint32_t snapshot = GetHeaderSnapshot(stream);
  if (snapshot == 0 || d.firstAudioTimeFile == kNoTime) return;
  DemuxHeaderSnapshot& s = *GuestRef<DemuxHeaderSnapshot>(snapshot);
  d.fileTimeOffset = d.firstAudioTimeFile - s.firstAudioTimeAll;
  if (s.valid != 0) return;
  s.bytesPerSecond = info.streamRate * 50;
  s.kindOneWord4 = info.kindOneWord4;
  s.videoStreamCount = d.videoStreamCount;
  s.audioStreamCount = d.audioStreamCount;
  s.baseTime = d.baseTime;
  s.firstAudioTimeAll = d.firstAudioTimeAll;
  s.firstVideoSubstream = d.firstVideoSubstream;
  s.firstAudioSubstream = d.firstAudioSubstream;
}

void StoreSystemHeaderCopy(uint32_t stream, uint32_t parser, uint32_t header, int32_t length) {
  const uint32_t snapshot = GetHeaderSnapshot(stream);
  if (snapshot == 0 || length <= 0) return;
  DemuxHeaderSnapshot& s = *GuestRef<DemuxHeaderSnapshot>(snapshot);
  if (s.valid != 0) return;
  const HeaderWords w = ReadHeaderWords(parser, -1);
  uint8_t* copy = nullptr;
  be<int32_t>* stored = nullptr;
  if (w.words[3] > 0) {
    copy = s.videoHeader;
    stored = &s.videoHeaderLength;
  } else if (w.words[2] > 0) {
    copy = s.audioHeader;
    stored = &s.audioHeaderLength;
  } else {
    return;
  }
  const int32_t n = std::min(length, kSnapshotHeaderBytes);
  std::memcpy(copy, GuestToHost(header), size_t(n));
  *stored = n;
}

int32_t RestoreHeaderSnapshot(uint32_t stream) {
  const uint32_t snapshot = GetHeaderSnapshot(stream);
  if (snapshot == 0) return 0;
  const DemuxHeaderSnapshot& s = *GuestRef<DemuxHeaderSnapshot>(snapshot);
  if (s.valid == 0) return 0;
  SystemStreamDemux& d = StepDemux(stream);
  // The stream state of the file to come: the per-file words start again.
  d.firstAudioTimeFile = kNoTime;
  d.endCodeSeen = 0;
  d.junkCount = -1;
  d.packHeld = 0;
  // Both stored headers parse again, each with a byte after its table (the
  // parser needs it to see the table's end).
  GuestStackFrame frame;
  const uint32_t scratch = frame.Allocate(uint32_t(kSnapshotHeaderBytes) + 8);
  const uint32_t words = frame.Allocate(8);
  for (const auto& [bytes, length] : {std::pair{s.videoHeader, int32_t(s.videoHeaderLength)},
                                      std::pair{s.audioHeader, int32_t(s.audioHeaderLength)}}) {
    if (length <= 0) continue;
    const int32_t n = std::min(length, kSnapshotHeaderBytes);
    std::memcpy(GuestToHost(scratch), bytes, size_t(n));
    Store<uint8_t>(scratch + uint32_t(n), 0);
    const int32_t result = RunDemux(d.parser, scratch, n + 1, words, words + 4);
    if (result != 0 || Load<uint32_t>(words + 4) != kClassSystemHeader) {
      return RecordMovieError(stream, kDemuxErrorSnapshot);
    }
  }
  d.firstVideoSubstream = s.firstVideoSubstream;
  d.firstAudioSubstream = s.firstAudioSubstream;
  d.firstAudioTimeAll = s.firstAudioTimeAll;
  d.baseTime = s.baseTime;
  return 0;
}

}  // namespace game
