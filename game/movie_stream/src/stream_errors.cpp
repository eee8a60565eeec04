/*
 * Keeps the error records, one in each stream handle and a global one for stream 0, and checks
 * handles before use. RecordMovieError stores the code, runs the record's callback and then marks
 * the handle as failed by negating its state.
 */
#include "game/movie_stream/stream_errors.h"

#include <cstddef>

#include "game/movie_stream/stream_layer.h"
#include "game/support/shared_words.h"

namespace game {

namespace {

uint32_t RecordOf(uint32_t stream) {
  return stream != 0 ? rex::HostToGuest(&StreamAt(stream).errors) : rex::HostToGuest(&Streams()->globalErrors);
}

}  // namespace

void ClearErrorRecord(uint32_t record) {
  MovieErrorRecord& r = *GuestRef<MovieErrorRecord>(record);
  r.errorCallback = 0;
  r.errorCallbackArg = 0;
  r.firstError = 0;
  r.reserved[0] = 0;
  r.reserved[1] = 0;
}

void SetErrorRecordCallback(uint32_t record, uint32_t function, uint32_t argument) {
  GuestRef<MovieErrorRecord>(record)->errorCallback = function;
  GuestRef<MovieErrorRecord>(record)->errorCallbackArg = argument;
}

int32_t StoreErrorCode(uint32_t record, int32_t code) {
  MovieErrorRecord& r = *GuestRef<MovieErrorRecord>(record);
  // The first non-zero code stays until the record is cleared, but the callback runs for later
  // codes too.
  if (r.firstError == 0) r.firstError = code;
  if (code != 0 && r.errorCallback != 0) {
    return CallGuest<int32_t>(uint32_t(r.errorCallback), uint32_t(r.errorCallbackArg), code);
  }
  return 0;
}

// Returns the code itself, so callers can record and return in one statement. State 4 becomes -4,
// and a second error leaves it at -4.
int32_t RecordMovieError(uint32_t stream, int32_t code) {
  if (code == 0) return 0;
  StoreErrorCode(RecordOf(stream), code);
  // The callback has seen the handle's positive state; now it reads as
  // failed in that state.
  if (stream != 0 && StreamAt(stream).streamState > 0) StreamAt(stream).streamState = -StreamAt(stream).streamState;
  return code;
}

// Only null and state 0 are refused. A failed handle has a negative state and still passes, so it
// can be queried, stopped and closed.
int32_t ValidateStreamHandle(uint32_t stream) {
  if (stream == 0 || StreamAt(stream).streamState == 0) return -1;
  // Callers on several threads note the handle they checked.
  StoreSharedWord(kStreamGlobalsAddress + uint32_t(offsetof(StreamGlobals, lastValidHandle)), stream);
  return 0;
}

int32_t SetMovieErrorCallback(uint32_t stream, uint32_t function, uint32_t argument) {
  if (stream != 0 && ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorCallbackHandle);
  SetErrorRecordCallback(RecordOf(stream), function, argument);
  return 0;
}

}  // namespace game
