/*
 * Reads and writes the numbered options of a stream, or the defaults when the stream is 0. Each
 * handle has two arrays: the effective options, which the getters read, and the user options,
 * which SetHandleOption keeps beside them. Writes through the setters pass IsOptionNumber, which
 * guards the array index, and for a handle also IsOptionValueAllowed, which looks at the stages
 * the stream was created with.
 */
#include "game/movie_stream/stream_options.h"

#include "game/movie_stream/stream_handle.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/stream_stages.h"
#include "game/support/once_flag.h"

namespace game {

namespace {

constexpr int32_t kErrorSetOptionHandle = int32_t(0xFF000112);
constexpr int32_t kErrorGetOptionHandle = int32_t(0xFF000113);
constexpr int32_t kErrorSlotFlagHandle = int32_t(0xFF000161);

// One flag for the whole program, so only the first refused number is reported, whichever option
// or stream it came with.
OnceFlag& RefusedOnce() {
  static OnceFlag once;
  return once;
}

}  // namespace

bool IsOptionNumber(int32_t option) {
  if (option >= 0 && option < int32_t(kStreamOptionCount)) return true;
  if (RefusedOnce().First()) MovieDebugPrint("stream option {} is not an option (0 to 99): refused", option);
  return false;
}

int32_t GetHandleSlotWord(uint32_t stream, int32_t option) {
  // A refused number reads as 0, just like an option that is off. The stream itself is not
  // validated here; callers must do that first.
  return IsOptionNumber(option) ? int32_t(StreamAt(stream).effectiveOptions[option]) : 0;
}

void SetHandleSlotWord(uint32_t stream, int32_t option, int32_t value) {
  if (!IsOptionNumber(option)) return;
  if (IsOptionValueAllowed(stream, option, value) == 1) StreamAt(stream).effectiveOptions[option] = value;
}

void SetHandleUserOption(uint32_t stream, int32_t option, int32_t value) {
  if (!IsOptionNumber(option)) return;
  if (IsOptionValueAllowed(stream, option, value) == 1) StreamAt(stream).userOptions[option] = value;
}

int32_t IsOptionValueAllowed(uint32_t stream, int32_t option, int32_t value) {
  // Sound needs a handler at stage 3 and video one at stage 2. Only the value 1 is tested, so
  // switching either off is allowed whatever the stages.
  if (option == kOptionSoundOn && value == 1) return HasStageHandler(stream, 3);
  if (option == kOptionVideoOn && value == 1) return HasStageHandler(stream, 2);
  return 1;
}

void SetOptionOnLiveHandles(int32_t option, int32_t value) {
  for (uint32_t i = 0; i < kStreamHandleCount; ++i) {
    const uint32_t stream = Streams()->streamHandles[i];
    // Changes the effective option alone; the handles' user options keep their values. A slot
    // whose handle does not validate is skipped.
    if (ValidateStreamHandle(stream) == 0) SetHandleSlotWord(stream, option, value);
  }
}

int32_t SetHandleOption(uint32_t stream, int32_t option, int32_t value) {
  // A bad number returns the code without recording an error, unlike a bad handle below.
  if (!IsOptionNumber(option)) return kErrorSetOptionHandle;
  if (stream == 0) {
    SetOptionOnLiveHandles(option, value);
    // The default is stored unfiltered, since there is no stream whose stages could be checked.
    Streams()->defaultOptions[option] = value;
    return 0;
  }
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorSetOptionHandle);
  // A value the stream's stages do not allow is dropped by both calls, and the result is still 0.
  // Read the option back to learn whether it took effect.
  SetHandleSlotWord(stream, option, value);
  SetHandleUserOption(stream, option, value);
  return 0;
}

int32_t GetHandleOption(uint32_t stream, int32_t option, uint32_t out) {
  if (!IsOptionNumber(option)) return kErrorGetOptionHandle;
  if (stream == 0) {
    Store<int32_t>(out, Streams()->defaultOptions[option]);
    return 0;
  }
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorGetOptionHandle);
  Store<int32_t>(out, StreamAt(stream).effectiveOptions[option]);
  return 0;
}

int32_t GetHandleSlotFlag(uint32_t stream) { return GetHandleSlotWord(stream, kOptionSlotFlag) != 0 ? 1 : 0; }
int32_t GetHandleSlotValue(uint32_t stream) {
  // The slot flag overrides: while it is set this gives 1 even if the option's own word is 0.
  // GetHandleSlotFlag57 works the same way.
  return GetHandleSlotFlag(stream) != 0 || GetHandleSlotWord(stream, kOptionSlotValue) != 0 ? 1 : 0;
}
int32_t GetHandleSlotFlag57(uint32_t stream) {
  return GetHandleSlotFlag(stream) != 0 || GetHandleSlotWord(stream, kOptionSlotFlag57) != 0 ? 1 : 0;
}

int32_t SetHandleSlotFlag(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorSlotFlagHandle);
  SetHandleSlotWord(stream, kOptionSlotFlag, 1);
  return 0;
}

}  // namespace game
