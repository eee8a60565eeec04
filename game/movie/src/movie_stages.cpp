#include "game/movie/movie_stages.h"

#include <utility>

#include "console/crt.h"
#include "game/movie/least_demux.h"
#include "game/movie/movie_globals.h"
#include "game/movie/movie_handle.h"
#include "game/movie/movie_library.h"
#include "game/movie/video_decode_context.h"
#include "game/movie/video_decode_loop.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_stream/stream_glue_calls.h"
#include "game/movie_stream/stream_layer.h"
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
                                        MakeClassSlot<&VideoDecodeStageStep>(),
                                        MakeClassSlot<&MovieVideoSinkStep>()};
constexpr ClassSlot kDemuxReset[] = {MakeClassSlot<&MovieDemuxReset>()};

void StagesOnce() {
  static StandInOnce once;
  once.Log(kStagesService, "the source stage moves the read ring's bytes into track 0");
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
  // The source has ended once it was marked complete and the ring is empty.
  if (GetTrackCompleted(stream, track) == 1 && GetTrackEndOfData(stream, track) != 1 &&
      (ring == 0 || GetAvailable(ring, 1) == 0) && InputDrained(stream, track)) {
    SetTrackEndOfData(stream, track, 1);
  }
  return 0;
}

int32_t MovieDemuxStep(uint32_t stream, uint32_t, uint32_t, uint32_t) {
  const int32_t input = StageOf(stream, kDemuxStageIndex).inputTrack;
  if (input == kNoTrack) return 0;
  // No byte comes after those in the track once the source is complete and
  // its read ring (when it is not the track's own source) is empty.
  const uint32_t handle = MovieHandleOfStream(stream);
  const uint32_t ring = handle != 0 ? uint32_t(HandleAt(handle).filePlayer) : 0;
  const MovieTrackRecord& track = TrackOf(stream, input);
  const bool own_source = ring == 0 || track.block.input.source.chunkBuffer == ring;
  // The source is complete when its track is marked so, or when the reader
  // has read the whole file (status 3).
  const bool read_whole = handle != 0 && HandleAt(handle).readerOutput != 0 &&
                          GetReaderOutputStatus(HandleAt(handle).readerOutput) == 3;
  const bool source_done = GetTrackEndOfData(stream, input) == 1 ||
                           ((GetTrackCompleted(stream, input) == 1 || read_whole) &&
                            (own_source || GetAvailable(ring, 1) == 0));
  RunLeastDemux(stream, kDemuxStageIndex, source_done);
  // Its end stands for the end code of the system stream.
  if (GetTrackEndOfData(stream, input) == 1 && InputDrained(stream, input) &&
      GetTrackCompleted(stream, input) != 1) {
    SetTrackCompleted(stream, input, 1);
  }
  PassEndFlags(stream, kDemuxStageIndex, true);
  return 0;
}

int32_t MovieDemuxReset(uint32_t stream, uint32_t, uint32_t, uint32_t) {
  ReleaseLeastDemux(stream);
  return 0;
}

int32_t MovieVideoSinkStep(uint32_t stream, uint32_t, uint32_t, uint32_t) { return PropagateOutputTrackState(stream); }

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
  Store<uint32_t>(sink + 4 * kStageSlotFetchFrame, rex::HostRoutineAddress<&VideoSinkFetch>());
  Store<uint32_t>(sink + 4 * kStageSlotReleaseFrame, rex::HostRoutineAddress<&VideoSinkRelease>());
  Store<uint32_t>(kMovieStageTables + 1 * kMovieStageTableBytes + 4 * kStageSlotReset, kDemuxReset[0].address());
}

void RegisterMovieStageRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kStageRoutines);
  RegisterClassTable(builder, kDemuxReset);
}

}  // namespace game
