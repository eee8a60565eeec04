/*
 * Carries out single steps on a movie handle: starting its stream, passing on the end of its file,
 * asking whether it has settled, stopping it, and attaching its read ring to the stream. Each step
 * finds the handle's record by address and keeps no state of its own between calls. The two steps
 * that can fail record a library error and print a debug line before returning non-zero.
 */
#include "game/movie/movie_service_steps.h"

#include "game/movie/movie_control.h"
#include "game/movie/movie_handle.h"
#include "game/movie/movie_library.h"
#include "game/movie_stream/reader_glue.h"
#include "game/movie_stream/frame_pool.h"
#include "game/movie_stream/stream_layer.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr const char* kStepsService = "movie playback";
constexpr int32_t kErrorStartFailed = -307;
constexpr int32_t kOutputReady = 2;
constexpr int32_t kErrorStreamTable = -312;

void OutputsOnce() {
  static StandInOnce once;
  once.Log(kStepsService, "output records answer ready and take no sound control; no output is opened yet");
}

}  // namespace

void MovieRunHandleStateMachine(uint32_t handle) {
  const MovieHandle& h = HandleAt(handle);
  if (h.seamlessEnabled == 0 || h.seamlessStarted == 0) return;
  static StandInOnce once;
  once.Log(kStepsService, "seamless playback: the sequence step does nothing");
}

int32_t MovieServiceHandleA(uint32_t handle) {
  if (StartPlayback(HandleAt(handle).streamObject) != 0) {
    SetMovieLibError(kErrorStartFailed);
    MovieDebugPrint("movie {:08X}: the stream could not be started", handle);
    return kErrorStartFailed;
  }
  return 0;
}

void MovieServiceHandleB(uint32_t handle) {
  const MovieHandle& h = HandleAt(handle);
  // Nothing here remembers an earlier call, so the source is marked again on every call while the
  // status stays 3.
  if (h.readerOutput != 0 && GetReaderStatus(h.readerOutput) == 3) MarkSourceCompleted(h.streamObject);
}

int32_t MovieServiceHandleC(uint32_t handle) {
  // The second question is asked only once the first has answered 1.
  return IsReaderSettled(handle) == 1 && IsHandleOutOfService(handle) == 1 ? 1 : 0;
}

void MovieStopHandle(uint32_t handle) {
  // StopMovie arrives here with its LibraryLock already held.
  LockMovieLibrary();
  MovieStopPlayback(handle);
  UnlockMovieLibrary();
}

int32_t MovieControlOutput(uint32_t) {
  OutputsOnce();
  return kOutputReady;
}

void MovieControlSound(uint32_t, int32_t) { OutputsOnce(); }

int32_t MovieSetupStreamTable(uint32_t handle) {
  const MovieHandle& h = HandleAt(handle);
  // Without a file player there is no ring to attach, and that counts as success.
  if (h.filePlayer == 0) return 0;
  // The read ring is the input track's source: {library-managed, the ring,
  // its memory, usable size, reserve, 0}.
  GuestStackFrame frame;
  const uint32_t source = frame.Allocate(sizeof(TrackSourceRecord));
  TrackSourceRecord& r = *GuestRef<TrackSourceRecord>(source);
  r.mode = 0;
  // MovieSourceStageStep compares the track's chunkBuffer with this same ring, and moves no bytes
  // when they match.
  r.chunkBuffer = h.filePlayer;
  r.bufferAddress = h.readBuffer;
  r.usableSize = h.readBufferBytes;
  r.reserve = h.readHeaderBytes;
  r.spare = 0;
  if (const int32_t error = AttachInputSourceChecked(h.streamObject, source); error != 0) {
    SetMovieLibError(kErrorStreamTable);
    MovieDebugPrint("movie {:08X}: the stream table could not be set up", handle);
    // The caller gets the attach call's own code, while the library error is set to -312.
    return error;
  }
  return 0;
}

}  // namespace game
