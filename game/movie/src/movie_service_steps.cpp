#include "game/movie/movie_service_steps.h"

#include "game/movie/movie_control.h"
#include "game/movie/movie_handle.h"
#include "game/movie/movie_library.h"
#include "game/movie_stream/reader_glue.h"
#include "game/movie_stream/stream_layer.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr const char* kStepsService = "movie playback";
constexpr int32_t kErrorStartFailed = -307;
constexpr int32_t kOutputReady = 2;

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
  if (h.readerOutput != 0 && GetReaderStatus(h.readerOutput) == 3) MarkSourceCompleted(h.streamObject);
}

int32_t MovieServiceHandleC(uint32_t handle) {
  return IsReaderSettled(handle) == 1 && IsHandleOutOfService(handle) == 1 ? 1 : 0;
}

void MovieStopHandle(uint32_t handle) {
  LockMovieLibrary();
  MovieStopPlayback(handle);
  UnlockMovieLibrary();
}

int32_t MovieControlOutput(uint32_t) {
  OutputsOnce();
  return kOutputReady;
}

void MovieControlSound(uint32_t, int32_t) { OutputsOnce(); }

void MovieSetupStreamTable(uint32_t) {
  static StandInOnce once;
  once.Log(kStepsService, "the stream table is not set up: the handle keeps its input track");
}

}  // namespace game
