// Error records and codes of the stream layer. A code is 0xFF000000 + area x
// 256 + number (always negative); a handle's errors go to its own record and
// turn a positive state word negative, errors without a valid handle to the
// library's global record. A record's callback hears every code recorded.
#pragma once

#include <cstdint>

#include "game/movie_stream/stream_handle.h"

namespace game {

constexpr int32_t StreamErrorCode(uint32_t area, uint32_t number) {
  return int32_t(0xFF000000u + area * 256u + number);
}

// Areas: 1 handle operations, 2 creation, reset and clocks, 3 stream-record
// set-up, 4 tracks; 5, 6, 7, 0xA, 0xC, 0xD, 0xF the library's interface.
inline constexpr int32_t kErrorCallbackHandle = StreamErrorCode(1, 0x01);
inline constexpr int32_t kErrorFrameAccessStart = StreamErrorCode(2, 0x01);
inline constexpr int32_t kErrorNoSourceReader = StreamErrorCode(3, 0x02);
inline constexpr int32_t kErrorTrackNoBuffer = StreamErrorCode(4, 0x01);
inline constexpr int32_t kErrorTrackSourceInvalid = StreamErrorCode(4, 0x08);
inline constexpr int32_t kErrorTrackNotExternal = StreamErrorCode(4, 0x09);
inline constexpr int32_t kErrorTrackRingFailed = StreamErrorCode(4, 0x0A);
inline constexpr int32_t kErrorTrackShortMove = StreamErrorCode(4, 0x0B);
inline constexpr int32_t kErrorTrackBufferTooSmall = StreamErrorCode(4, 0x0C);

// Library-level codes of the interface (in the context's lastError).
inline constexpr int32_t kLibraryErrorStreamLayerStart = -301;
inline constexpr int32_t kLibraryErrorCallback = -303;

void ClearErrorRecord(uint32_t record);
void SetErrorRecordCallback(uint32_t record, uint32_t function, uint32_t argument);
// Keeps the first code; calls the callback for every non-zero code and
// returns its result.
int32_t StoreErrorCode(uint32_t record, int32_t code);
int32_t RecordMovieError(uint32_t stream, int32_t code);
// 0 for a handle whose state word is not 0 (it becomes the last valid
// handle), else -1.
int32_t ValidateStreamHandle(uint32_t stream);
int32_t SetMovieErrorCallback(uint32_t stream, uint32_t function, uint32_t argument);

}  // namespace game
