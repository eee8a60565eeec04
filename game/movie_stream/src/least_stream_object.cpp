#include "game/movie_stream/least_stream_object.h"

#include "game/movie/movie_control.h"
#include "game/movie/movie_library.h"
#include "game/movie/movie_playback.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_stream/stream_glue_calls.h"
#include "game/support/shared_words.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr int32_t kPictureSourceStage = 0;
constexpr uint32_t kFramesOut = 6;   // statistics word: frames handed out
constexpr uint32_t kFramesBack = 7;  // frames given back
constexpr int32_t kLeastErrorInputHandle = int32_t(0xFF000139);
constexpr int32_t kLeastErrorTimeHandle = int32_t(0xFF000155);
constexpr int32_t kLeastErrorRateHandle = int32_t(0xFF000158);
constexpr int32_t kLeastErrorObtainHandle = int32_t(0xFF000136);
constexpr int32_t kLeastErrorReleaseHandle = int32_t(0xFF000137);
constexpr int32_t kLeastErrorDueHandle = int32_t(0xFF000183);

void StepOnce() {
  static StandInOnce once;
  once.Log("Movie stream layer",
           "stream handles take the bytes of their file player's ring, prepare, play and finish; their stages do not "
           "run yet");
}

// The handle's state word, which the main thread reads while the background
// worker steps the handle.
void SetState(StreamHandle& s, int32_t state) {
  StoreSharedWord(rex::HostToGuest(&s.streamState), uint32_t(state), std::memory_order_release);
}

// Takes every byte waiting on the data side of a ring and gives the room
// back to its free side; the byte count.
int32_t DrainRing(uint32_t ring) {
  GuestStackFrame frame;
  const uint32_t span = frame.Allocate(sizeof(DataSpan));
  int32_t total = 0;
  // At most two regions: up to the ring's end, then from its start.
  for (int round = 0; round < 2; ++round) {
    const int32_t waiting = GetAvailable(ring, 1);
    if (waiting <= 0) break;
    TakeRegion(ring, 1, waiting, span);
    const int32_t length = GuestRef<DataSpan>(span)->length;
    if (length <= 0) break;
    PutRegion(ring, 0, span);
    total += length;
  }
  return total;
}

void ServiceOnce() {
  static StandInOnce once;
  once.Log("Movie stream layer", "movie handles are serviced by a least step until the stream service is built");
}

uint8_t& StartFlag(MovieHandle& h) { return h.outputStart[0]; }
uint8_t& InputEndPending(MovieHandle& h) { return h.outputStart[1]; }
uint8_t& Paused(MovieHandle& h) { return h.outputStart[2]; }
uint32_t OutputAt(MovieHandle& h, uint32_t kind) { return rex::HostToGuest(&h.outputs[kind]); }

}  // namespace

LeastStreamRecord* LeastStreamRecordOf(uint32_t stream) {
  if (stream == 0) return nullptr;
  for (uint32_t i = 0; i < kStreamHandleCount; ++i) {
    if (Streams()->streamHandles[i] == stream) {
      return GuestRef<LeastStreamRecord>(kLeastStreamRecordsAddress + i * sizeof(LeastStreamRecord)).get();
    }
  }
  return nullptr;
}

// --- Entries ----------------------------------------------------------------------

int32_t SetStreamInput(uint32_t stream, uint32_t descriptor) {
  LeastStreamRecord* r = ValidateStreamHandle(stream) == 0 ? LeastStreamRecordOf(stream) : nullptr;
  if (r == nullptr) return RecordMovieError(0, kLeastErrorInputHandle);
  for (uint32_t i = 0; i < 6; ++i) r->input[i] = Load<int32_t>(descriptor + 4 * i);
  return 0;
}

void StreamEndOfInput(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) return;
  const int32_t track = StageOf(stream, kPictureSourceStage).outputTracks[0];
  if (track == kNoTrack || GetTrackEndOfData(stream, track) == 1) return;
  SetTrackEndOfData(stream, track, 1);
  StreamAt(stream).pendingWork = 1;
}

int32_t StreamGetTime(uint32_t stream, uint32_t count, uint32_t rate) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kLeastErrorTimeHandle);
  Store<int32_t>(count, -1);
  Store<int32_t>(rate, 1);
  return 0;
}

int32_t MovieQueryBuffer(uint32_t stream, uint32_t rate_out) {
  LeastStreamRecord* r = ValidateStreamHandle(stream) == 0 ? LeastStreamRecordOf(stream) : nullptr;
  if (r == nullptr) return RecordMovieError(0, kLeastErrorRateHandle);
  Store<int32_t>(rate_out, r->rate);
  return 0;
}

// --- Pictures ---------------------------------------------------------------------

int32_t QueueStreamPicture(uint32_t stream, uint32_t picture, int32_t due) {
  LibraryLock lock;
  LeastStreamRecord* r = ValidateStreamHandle(stream) == 0 ? LeastStreamRecordOf(stream) : nullptr;
  if (r == nullptr) return RecordMovieError(0, kLeastErrorObtainHandle);
  const uint32_t count = uint32_t(int32_t(r->pictureCount));
  if (count >= kLeastPictureQueue) return -1;
  r->pictures[count] = picture;
  r->picturesDue[count] = due;
  r->pictureCount = int32_t(count + 1);
  return 0;
}

uint32_t AcquireStreamPicture(uint32_t stream) {
  LibraryLock lock;
  LeastStreamRecord* r = ValidateStreamHandle(stream) == 0 ? LeastStreamRecordOf(stream) : nullptr;
  if (r == nullptr) {
    RecordMovieError(0, kLeastErrorObtainHandle);
    return 0;
  }
  if (r->pictureCount == 0) return 0;
  const uint32_t picture = r->pictures[0];
  for (uint32_t i = 1; i < kLeastPictureQueue; ++i) {
    r->pictures[i - 1] = r->pictures[i];
    r->picturesDue[i - 1] = r->picturesDue[i];
  }
  r->pictures[kLeastPictureQueue - 1] = 0;
  r->picturesDue[kLeastPictureQueue - 1] = 0;
  r->pictureCount -= 1;
  // A picture taken while none is out counts as handed out.
  StreamHandle& s = StreamAt(stream);
  if (s.statistics[kFramesOut] == s.statistics[kFramesBack]) s.statistics[kFramesOut] += 1;
  r->heldPicture = picture;
  // The record's header word: 1 while the picture is out.
  Store<int32_t>(picture - 8, 1);
  return picture;
}

void ReleaseStreamPicture(uint32_t stream, uint32_t picture) {
  LibraryLock lock;
  LeastStreamRecord* r = ValidateStreamHandle(stream) == 0 ? LeastStreamRecordOf(stream) : nullptr;
  if (r == nullptr) {
    RecordMovieError(0, kLeastErrorReleaseHandle);
    return;
  }
  StreamHandle& s = StreamAt(stream);
  if (s.statistics[kFramesBack] < s.statistics[kFramesOut]) s.statistics[kFramesBack] += 1;
  if (picture != 0) Store<int32_t>(picture - 8, 0);
  if (r->heldPicture == picture) r->heldPicture = 0;
}

int32_t StreamNextPictureDue(uint32_t stream) {
  LibraryLock lock;
  LeastStreamRecord* r = ValidateStreamHandle(stream) == 0 ? LeastStreamRecordOf(stream) : nullptr;
  if (r == nullptr) {
    RecordMovieError(0, kLeastErrorDueHandle);
    return 0;
  }
  return r->pictureCount > 0 && r->picturesDue[0] != 0 ? 1 : 0;
}

// --- The picture queue's reset -----------------------------------------------------

void ResetLeastPictureQueue(uint32_t stream) {
  LeastStreamRecord* r = LeastStreamRecordOf(stream);
  if (r == nullptr) return;
  for (uint32_t i = 0; i < kLeastPictureQueue; ++i) {
    if (r->pictures[i] != 0) Store<int32_t>(r->pictures[i] - 8, 0);
    r->pictures[i] = 0;
    r->picturesDue[i] = 0;
  }
  r->pictureCount = 0;
  r->heldPicture = 0;
  r->inputBytes = 0;
}

// --- The step -------------------------------------------------------------------

void StepLeastStreamObject(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) return;
  StreamHandle& s = StreamAt(stream);
  LeastStreamRecord* r = LeastStreamRecordOf(stream);
  if (s.streamState <= 0 || r == nullptr) return;
  StepOnce();
  // A file player's ring (descriptor kind 0): its bytes are taken.
  if (const uint32_t ring = r->input[0] == 0 ? uint32_t(r->input[1]) : 0; ring != 0 && IsRingChunkBuffer(ring) == 1) {
    r->inputBytes = int64_t(r->inputBytes) + DrainRing(ring);
  }
  const int32_t track = StageOf(stream, kPictureSourceStage).outputTracks[0];
  const bool ended = track != kNoTrack && (GetTrackEndOfData(stream, track) == 1 || GetTrackCompleted(stream, track) == 1);
  const bool pictures_out = r->pictureCount != 0 || r->heldPicture != 0;
  const int32_t requested = s.requestedState;
  if (s.streamState == 1 && requested >= 3 && (r->inputBytes > 0 || ended)) SetState(s, 3);
  if (s.streamState == 3 && requested == 4) SetState(s, 4);
  if (s.streamState == 4 && ended && !pictures_out) SetState(s, 6);
  s.pendingWork = 0;
}

// --- The service ------------------------------------------------------------------

void RunHandleStateMachines() {
  if (MovieGlobals()->initialized != 1 || GetServiceSuspended() == 1) return;
  for (uint32_t i = 0; i < kMovieHandleCount; ++i) MovieRunHandleStateMachine(MovieHandleAddress(i));
}

void RunDeferredStops() {
  if (MovieGlobals()->initialized != 1 || GetServiceSuspended() == 1) return;
  for (uint32_t i = 0; i < kMovieHandleCount; ++i) {
    const uint32_t handle = MovieHandleAddress(i);
    LibraryLock lock;
    if (HandleAt(handle).state == 1 && HandleAt(handle).supplyEnded == 1 && MovieServiceHandleC(handle) == 1) {
      MovieStopHandle(handle);
    }
  }
}

int32_t RunStreamService() {
  if (MovieGlobals()->initialized != 1) return 0;
  int32_t pending = 0;
  for (uint32_t i = 0; i < kMovieHandleCount; ++i) {
    if (GetServiceSuspended() == 1) break;
    pending |= ServiceHandleLocked(MovieHandleAddress(i));
  }
  return pending;
}

int32_t ServiceHandleLocked(uint32_t handle) {
  LibraryLock lock;
  const MovieHandle& h = HandleAt(handle);
  if (h.state != 1 || h.inService == 1 || GetServiceHold() == 1 || GetServiceSuspended() == 1) return 0;
  return ServiceHandle(handle);
}

int32_t ServiceHandle(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  ServiceOnce();
  SetHandleInService(handle, 1);
  // The file reader brings the movie's next sectors into the ring that the
  // source stage reads (the sound player's file service is not built yet).
  if (h.fileReader != 0) StepFileQueue(h.fileReader);
  SetHandleInStreamStep(handle, 1);
  StepLeastStreamObject(h.streamObject);
  SetHandleInStreamStep(handle, 0);
  if (h.status != 0) RunHandleStatusStep(handle);
  SetHandleInService(handle, 0);
  return IsStreamHandleIdle(h.streamObject) == 0 ? 1 : 0;
}

int32_t RunHandleStatusStep(uint32_t handle) {
  switch (int32_t(HandleAt(handle).status)) {
    case 1: ServiceStartingHandle(handle); break;
    case 2: ServicePlayingHandle(handle); break;
    default: break;
  }
  CheckHandleFailure(handle);
  return 0;
}

void ServiceStartingHandle(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  const uint32_t stream = h.streamObject;
  if (GetStreamHandleState(stream) == 3) {
    const bool outputs_ready = (IsOutputLive(OutputAt(h, 0)) == 0 || MovieControlOutput(OutputAt(h, 0)) == 2) &&
                               (IsOutputLive(OutputAt(h, 1)) == 0 || MovieControlOutput(OutputAt(h, 1)) == 2);
    if (outputs_ready) {
      MovieServiceHandleA(handle);
      if (StartFlag(h) == 1 && SetHandleSlotFlag(stream) != 0) MovieDebugPrint("movie service: slot 49 refused");
      if (Paused(h) == 0) {
        MovieControlSound(OutputAt(h, 0), 0);
        MovieControlSound(OutputAt(h, 1), 0);
      }
    }
  }
  const int32_t now = GetStreamHandleState(stream);
  if (now == 4 || now == 6) h.status = 2;
}

void ServicePlayingHandle(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  const uint32_t stream = h.streamObject;
  const bool reader_idle = IsFileQueueIdle(h.fileReader) == 1;
  if (InputEndPending(h) == 1 && reader_idle) {
    if (MarkSourceCompleted(stream) != 0) MovieDebugPrint("movie service: the end of input was refused");
    InputEndPending(h) = 0;
  } else if (StartFlag(h) == 0 && InputEndPending(h) == 0 && reader_idle) {
    MovieServiceHandleB(handle);
  }
  if (h.supplyEnded == 0 && GetStreamHandleState(stream) == 6) h.status = 3;
}

void CheckHandleFailure(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  if ((h.readerOutput != 0 && GetReaderOutputStatus(h.readerOutput) == 4) || MovieIsReaderFailed(h.fileReader) == 1) {
    h.status = 4;
  }
}

// The stream layer's group 5 and group 6 server callbacks.
int32_t ControlServerCallback(uint32_t) {
  RunHandleStateMachines();
  RunDeferredStops();
  return GetServiceMode() == 1 ? RunStreamService() : 0;
}

int32_t DecodeServerCallback(uint32_t) { return GetServiceMode() == 1 ? 0 : RunStreamService(); }

}  // namespace game
