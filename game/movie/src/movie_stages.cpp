#include "game/movie/movie_stages.h"

#include <utility>

#include "console/crt.h"
#include "game/movie/movie_demux.h"
#include "game/movie/movie_globals.h"
#include "game/movie/movie_handle.h"
#include "game/movie/movie_library.h"
#include "game/movie/video_decode_context.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_stream/stream_glue_calls.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/system_stream.h"
#include "game/movie_stream/time_stamp_ring.h"
#include "game/movie_stream/video_decoder.h"
#include "game/support/class_table.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr const char* kStagesService = "movie stages";
constexpr int32_t kSourceStageIndex = 0;
constexpr int32_t kDemuxStageIndex = 1;
constexpr int32_t kVideoStageIndex = 2;
constexpr int32_t kVideoSinkIndex = 6;
constexpr int32_t kWholeRing = 0x7FFFFFFF;

constexpr ClassSlot kStageRoutines[] = {MakeClassSlot<&MovieSourceStageStep>(), MakeClassSlot<&MovieDemuxStep>(),
                                        MakeClassSlot<&MovieDecodePictureStep>(),
                                        MakeClassSlot<&MovieVideoSinkStep>()};
constexpr ClassSlot kDemuxSlots[] = {MakeClassSlot<&DemuxStageStart>(), MakeClassSlot<&DemuxStageReset>(),
                                     MakeClassSlot<&DemuxModuleInit>(), MakeClassSlot<&DemuxModuleFinalize>(),
                                     MakeClassSlot<&DemuxPacketHook>(), MakeClassSlot<&DemuxErrorCallback>(),
                                     MakeClassSlot<&VideoStagePlay>()};
constexpr uint32_t kPictureClass = 4;  // the video start-code class of a picture

void StagesOnce() {
  static StandInOnce once;
  once.Log(kStagesService, "the source stage moves the read ring's bytes into track 0; the video sink passes the end on");
}

void DecodeStageOnce() {
  static StandInOnce once;
  once.Log(kStagesService, "the video decode stage counts the video track's pictures and drops their bytes");
}

// The least video decode stage's record, in the stage work area after the
// demultiplexer's.
struct LeastVideoStage {
  be<int32_t> pictures;  // 0: picture start codes met
  uint8_t carry[3];      // 4: the last bytes of the video so far
  uint8_t carryCount;    // 7
  be<int32_t> logged;    // 8: 1 once the end line was logged
};
static_assert(kLeastVideoStageOffset + sizeof(LeastVideoStage) <= sizeof(StreamHandle::stageWork));
LeastVideoStage& LeastVideoOf(uint32_t stream) {
  return *reinterpret_cast<LeastVideoStage*>(StreamAt(stream).stageWork + kLeastVideoStageOffset);
}

// Counts the picture start codes of a run of video, including one that
// straddles the previous run's end (its bytes carried).
void CountPictures(LeastVideoStage& r, uint32_t address, int32_t length) {
  if (length <= 0) return;
  const uint8_t* bytes = GuestToHost(address);
  if (r.carryCount > 0) {
    uint8_t joined[6];
    const uint32_t carried = r.carryCount;
    const uint32_t head = uint32_t(std::min(length, 3));
    std::copy_n(r.carry, carried, joined);
    std::copy_n(bytes, head, joined + carried);
    for (uint32_t i = 0; i < carried && i + 4 <= carried + head; ++i) {
      if (joined[i] == 0 && joined[i + 1] == 0 && joined[i + 2] == 1 && joined[i + 3] == 0) r.pictures = r.pictures + 1;
    }
  }
  uint32_t at = address;
  const uint32_t end = address + uint32_t(length);
  while (at < end) {
    const uint32_t found = FindNextStartCode(at, int32_t(end - at), kPictureClass);
    if (found == 0) break;
    r.pictures = r.pictures + 1;
    at = found + 4;
  }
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

// Bytes are counted on input tracks only (frame and stream tracks keep no
// buffer object).
bool InputDrained(uint32_t stream, int32_t track) {
  const int32_t kind = TrackOf(stream, track).kind;
  if (kind != ExternalInputTrack && kind != InternalInputTrack) return true;
  return GetTrackDataSize(stream, track) == 0;
}

// The end flags of a stage's input passed on: the end of data once the
// input is drained (to the output tracks and the stage's endSeen); the
// completion as the stage's completeSeen, and to its output tracks when
// `complete_outputs`.
void PassEndFlags(uint32_t stream, int32_t stage, bool complete_outputs) {
  MovieStageRecord& r = StageOf(stream, stage);
  const int32_t input = r.inputTrack;
  if (input == kNoTrack || !InputDrained(stream, input)) return;
  if (GetTrackEndOfData(stream, input) == 1 && r.endSeen == 0) {
    for (const int32_t track : r.outputTracks) {
      if (track != kNoTrack) SetTrackEndOfData(stream, track, 1);
    }
    SetStageEndSeen(stream, stage, 1);
    StreamAt(stream).pendingWork = 1;
  }
  if (GetTrackCompleted(stream, input) == 1 && r.completeSeen == 0) {
    if (complete_outputs) {
      for (const int32_t track : r.outputTracks) {
        if (track != kNoTrack) SetTrackCompleted(stream, track, 1);
      }
    }
    SetStageCompleteSeen(stream, stage, 1);
    StreamAt(stream).pendingWork = 1;
  }
}

}  // namespace

uint32_t MovieHandleOfStream(uint32_t stream) {
  for (uint32_t i = 0; i < kMovieHandleCount; ++i) {
    const uint32_t handle = MovieHandleAddress(i);
    if (stream != 0 && HandleAt(handle).streamObject == stream) return handle;
  }
  return 0;
}

int32_t MovieSourceStageStep(uint32_t stream, uint32_t, uint32_t, uint32_t) {
  StagesOnce();
  const int32_t track = StageOf(stream, kSourceStageIndex).outputTracks[0];
  if (track == kNoTrack) return 0;
  const uint32_t handle = MovieHandleOfStream(stream);
  const uint32_t ring = handle != 0 ? uint32_t(HandleAt(handle).filePlayer) : 0;
  // Least: no server of the sound player steps its file queues yet, so the
  // source stage does (the queue reads the file into the read ring).
  if (handle != 0 && HandleAt(handle).fileReader != 0) StepFileQueue(HandleAt(handle).fileReader);
  // With the read ring as the input track's own source there is nothing to
  // move.
  const MovieTrackRecord& output = TrackOf(stream, track);
  if (ring != 0 && output.present != 0 && output.block.input.source.chunkBuffer != ring) {
    GuestStackFrame frame;
    const uint32_t space = frame.Allocate(sizeof(TrackSpan));
    const uint32_t chunk = frame.Allocate(sizeof(DataSpan));
    PeekTrackSpace(stream, track, space);
    const TrackSpan& s = *GuestRef<TrackSpan>(space);
    int32_t moved = 0;
    for (const auto& [address, length] : {std::pair{uint32_t(s.firstAddress), int32_t(s.firstLength)},
                                          std::pair{uint32_t(s.secondAddress), int32_t(s.secondLength)}}) {
      int32_t done = 0;
      while (done < length) {
        TakeRegion(ring, 1, length - done, chunk);
        const DataSpan& c = *GuestRef<DataSpan>(chunk);
        if (c.length <= 0) break;
        console::memcpy(address + uint32_t(done), c.address, uint32_t(int32_t(c.length)));
        done += c.length;
        PutRegion(ring, 0, chunk);
      }
      moved += done;
      if (done < length) break;
    }
    if (moved > 0) CommitTrackData(stream, track, moved);
  }
  // No byte comes after those in the track once the source is complete (its
  // track is marked so, or the reader has read the whole file) and its read
  // ring, when it is not the track's own source, is empty.
  const bool own_source = ring == 0 || output.block.input.source.chunkBuffer == ring;
  const bool read_whole = handle != 0 && HandleAt(handle).readerOutput != 0 &&
                          GetReaderOutputStatus(HandleAt(handle).readerOutput) == 3;
  if ((GetTrackCompleted(stream, track) == 1 || read_whole) && GetTrackEndOfData(stream, track) != 1 &&
      (own_source || GetAvailable(ring, 1) == 0)) {
    SetTrackEndOfData(stream, track, 1);
    if (GetTrackCompleted(stream, track) != 1) SetTrackCompleted(stream, track, 1);
    StreamAt(stream).pendingWork = 1;
  }
  return 0;
}

int32_t MovieDecodePictureStep(uint32_t stream, uint32_t, uint32_t, uint32_t) {
  DecodeStageOnce();
  const int32_t input = StageOf(stream, kVideoStageIndex).inputTrack;
  if (input == kNoTrack) return 0;
  LeastVideoStage& r = LeastVideoOf(stream);
  GuestStackFrame frame;
  const uint32_t span = frame.Allocate(sizeof(TrackSpan));
  PeekTrackData(stream, input, span);
  const TrackSpan& s = *GuestRef<TrackSpan>(span);
  int32_t dropped = 0;
  for (const auto& [address, length] : {std::pair{uint32_t(s.firstAddress), int32_t(s.firstLength)},
                                        std::pair{uint32_t(s.secondAddress), int32_t(s.secondLength)}}) {
    if (address == 0 || length <= 0) continue;
    CountPictures(r, address, length);
    dropped += length;
  }
  if (dropped > 0) ConsumeTrackData(stream, input, dropped);
  // Every stamp belongs to bytes already dropped.
  TrackEntryRing& stamps = TrackOf(stream, input).block.input.entryRing;
  stamps.count = 0;
  stamps.readIndex = stamps.writeIndex;
  const bool ended_before = StageOf(stream, kVideoStageIndex).endSeen != 0;
  PassEndFlags(stream, kVideoStageIndex, false);
  if (!ended_before && StageOf(stream, kVideoStageIndex).endSeen != 0 && r.logged == 0) {
    r.logged = 1;
    LogMovieFinished(stream, r.pictures);
  }
  return 0;
}

int32_t MovieVideoSinkStep(uint32_t stream, uint32_t, uint32_t, uint32_t) {
  PassEndFlags(stream, kVideoSinkIndex, false);
  return 0;
}

int32_t VideoStagePlay(uint32_t stream, uint32_t, uint32_t, uint32_t) { return VideoStart(stream); }

void WriteMovieStageTables() {
  console::memset(kMovieStageHandlerList, 0, kMovieStageTablesEnd - kMovieStageHandlerList);
  const int32_t stages[4] = {kSourceStageIndex, kDemuxStageIndex, kVideoStageIndex, kVideoSinkIndex};
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t table = kMovieStageTables + i * kMovieStageTableBytes;
    Store<uint32_t>(table + 4 * kStageSlotStep, kStageRoutines[i].address());
    Store<uint32_t>(kMovieStageHandlerList + 4 * uint32_t(stages[i]), table);
  }
  // The video decode stage attaches its decoder when the handle is built
  // and detaches it at a reset; the video sink lends and takes back pictures.
  const uint32_t video = kMovieStageTables + 2 * kMovieStageTableBytes;
  const uint32_t sink = kMovieStageTables + 3 * kMovieStageTableBytes;
  Store<uint32_t>(video + 4 * kStageSlotStart, rex::HostRoutineAddress<&VideoStageStart>());
  Store<uint32_t>(video + 4 * kStageSlotReset, rex::HostRoutineAddress<&VideoStageReset>());
  Store<uint32_t>(video + 4 * kStageSlotStartPlayback, rex::HostRoutineAddress<&VideoStagePlay>());
  Store<uint32_t>(sink + 4 * kStageSlotFetchFrame, rex::HostRoutineAddress<&VideoSinkFetch>());
  Store<uint32_t>(sink + 4 * kStageSlotReleaseFrame, rex::HostRoutineAddress<&VideoSinkRelease>());
  const uint32_t demux = kMovieStageTables + 1 * kMovieStageTableBytes;
  Store<uint32_t>(demux + 4 * kStageSlotStart, kDemuxSlots[0].address());
  Store<uint32_t>(demux + 4 * kStageSlotReset, kDemuxSlots[1].address());
}

void RegisterMovieStageRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kStageRoutines);
  RegisterClassTable(builder, kDemuxSlots);
}

}  // namespace game
