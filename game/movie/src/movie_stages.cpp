#include "game/movie/movie_stages.h"

#include "game/movie/movie_outputs.h"

#include <utility>

#include "console/crt.h"
#include "game/movie/movie_demux.h"
#include "game/movie/movie_globals.h"
#include "game/movie/movie_handle.h"
#include "game/movie/movie_library.h"
#include "game/movie/sound_track.h"
#include "game/movie/video_decode_context.h"
#include "game/movie/video_decode_loop.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_stream/reader_glue.h"
#include "game/movie_stream/stream_glue_calls.h"
#include "game/movie_stream/stream_layer.h"
#include "game/support/class_table.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr int32_t kSourceStageIndex = 0;
constexpr int32_t kDemuxStageIndex = 1;
constexpr int32_t kVideoStageIndex = 2;
constexpr int32_t kVideoSinkIndex = 6;

constexpr ClassSlot kStageRoutines[] = {MakeClassSlot<&MovieSourceStageStep>(), MakeClassSlot<&MovieDemuxStep>(),
                                        MakeClassSlot<&VideoDecodeStageStep>(),
                                        MakeClassSlot<&MovieVideoSinkStep>()};
constexpr ClassSlot kDemuxSlots[] = {MakeClassSlot<&DemuxStageStart>(), MakeClassSlot<&DemuxStageReset>(),
                                     MakeClassSlot<&DemuxModuleInit>(), MakeClassSlot<&DemuxModuleFinalize>(),
                                     MakeClassSlot<&DemuxPacketHook>(), MakeClassSlot<&DemuxErrorCallback>(),
                                     MakeClassSlot<&VideoStagePlay>()};

}  // namespace

uint32_t MovieHandleOfStream(uint32_t stream) {
  for (uint32_t i = 0; i < kMovieHandleCount; ++i) {
    const uint32_t handle = MovieHandleAddress(i);
    if (stream != 0 && HandleAt(handle).streamObject == stream) return handle;
  }
  return 0;
}

// The source stage's step. The input descriptor attaches the file player's
// read ring as the source of the input track (an external track: the
// create record's spare size, its own buffer, is always 0), so the reading
// stage takes the bytes from the ring itself and there is nothing to move;
// a track with a ring of its own is given the read ring's bytes. Once the
// file is read whole (or the source is marked complete) and nothing waits
// in between, the track's end of data is marked.
int32_t MovieSourceStageStep(uint32_t stream, uint32_t, uint32_t, uint32_t) {
  const int32_t track = StageOf(stream, kSourceStageIndex).outputTracks[0];
  if (track == kNoTrack) return 0;
  const uint32_t handle = MovieHandleOfStream(stream);
  const uint32_t ring = handle != 0 ? uint32_t(HandleAt(handle).filePlayer) : 0;
  // The file queues and the file service that fill the read ring are
  // stepped by the sound player's tick passes (groups 2 and 4), not here.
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
  // The file is read whole (the reader has played its file out and no other
  // file waits in the handle's queue) once nothing waits in between: the
  // track is complete, so the stream may leave preparing. No byte comes
  // after those in the track once it is complete (or its source is marked
  // so) while the handle's start flag, its first output-start byte, says no
  // more files follow: a looping movie's start flag stays set while its loop
  // may still queue the file, which the reader then reads on into the track.
  const bool own_source = ring == 0 || output.block.input.source.chunkBuffer == ring;
  const bool drained = own_source || GetAvailable(ring, 1) == 0;
  const MovieHandle* h = handle != 0 ? &HandleAt(handle) : nullptr;
  const bool queue_idle = h == nullptr || GetPlayerBusyWord(h->fileReader) == 0;
  const bool read_whole = h != nullptr && h->readerOutput != 0 && GetReaderOutputStatus(h->readerOutput) == 3 && queue_idle;
  const bool more_files = h != nullptr && h->outputStart[0] != 0;
  if (read_whole && drained && GetTrackCompleted(stream, track) != 1) {
    SetTrackCompleted(stream, track, 1);
    StreamAt(stream).pendingWork = 1;
  }
  if (GetTrackCompleted(stream, track) == 1 && !more_files && queue_idle && drained &&
      GetTrackEndOfData(stream, track) != 1) {
    SetTrackEndOfData(stream, track, 1);
    StreamAt(stream).pendingWork = 1;
  }
  return 0;
}

int32_t VideoStagePlay(uint32_t stream, uint32_t, uint32_t, uint32_t) { return VideoStart(stream); }

int32_t MovieVideoSinkStep(uint32_t stream, uint32_t, uint32_t, uint32_t) { return PropagateOutputTrackState(stream); }

void WriteMovieStageTables() {
  console::memset(kMovieStageHandlerList, 0, kMovieStageTablesEnd - kMovieStageHandlerList);
  console::memset(kMovieSoundStageTables, 0, kMovieSoundStageTablesEnd - kMovieSoundStageTables);
  WriteSoundOutputInterface();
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
  Store<uint32_t>(video + 4 * kStageSlotStartPlayback, kDemuxSlots[6].address());
  const uint32_t demux = kMovieStageTables + 1 * kMovieStageTableBytes;
  Store<uint32_t>(demux + 4 * kStageSlotStart, kDemuxSlots[0].address());
  Store<uint32_t>(demux + 4 * kStageSlotReset, kDemuxSlots[1].address());
  // The sound track and the sound interface.
  const uint32_t sound = kMovieSoundStageTables;
  const uint32_t interface = kMovieSoundStageTables + kMovieStageTableBytes;
  const uint32_t extra = kMovieSoundStageTables + 2 * kMovieStageTableBytes;
  WriteSoundStageTables(sound, interface, extra);
  Store<uint32_t>(kMovieStageHandlerList + 4 * uint32_t(kSoundTrackStage), sound);
  Store<uint32_t>(kMovieStageHandlerList + 4 * uint32_t(kSoundInterfaceStage), interface);
  Store<uint32_t>(kMovieStageHandlerList + 4 * uint32_t(kExtraTrackStage), extra);
  console::memset(kSoundReferenceFrame, 0, kSoundReferenceFrameEnd - kSoundReferenceFrame);
}

void RegisterMovieStageRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kStageRoutines);
  RegisterClassTable(builder, kDemuxSlots);
  RegisterSoundTrackRoutines(builder);
}

}  // namespace game
