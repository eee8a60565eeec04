/*
 * Small queries and controls over a stream handle: state and hold flag, statistics, step
 * increment, standby request, pause, and the clock's interval and sound-position rings. Entry
 * points that call ValidateStreamHandle first file a refusal under stream 0, because a refused
 * handle has no record to write to; the others use the handle as given and rely on the caller
 * having checked it. A pause travels from SetStreamHandlePause through ChangePauseNesting and
 * ApplyPauseToStreams to the clocks and then the sound output stage. The ring functions hold
 * StreamLocked while they touch the clock record.
 */
#include "game/movie_stream/stream_controls.h"

#include "console/crt.h"
#include "game/movie/movie_library.h"
#include "game/movie/movie_stream_services.h"
#include "game/movie_stream/stream_layer.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr int32_t kErrorStateHandle = int32_t(0xFF000111);
constexpr int32_t kErrorHoldHandle = int32_t(0xFF000141);
constexpr int32_t kErrorStatisticsHandle = int32_t(0xFF000119);
constexpr int32_t kErrorInstanceHandle = int32_t(0xFF000117);
constexpr int32_t kErrorStepHandle = int32_t(0xFF000144);
constexpr int32_t kErrorStandbyHandle = int32_t(0xFF000143);
constexpr int32_t kErrorPauseHandle = int32_t(0xFF000142);

// The cast comes before the modulo, so even a negative count gives an index inside the ring.
uint32_t RingIndex(int32_t count) { return uint32_t(count) % kClockRingSize; }

}  // namespace

// Validation refuses state 0, so a 0 from here means a refused handle, while a negative value is
// the state in which a handle failed.
int32_t GetStreamHandleState(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) {
    RecordMovieError(0, kErrorStateHandle);
    return 0;
  }
  return StreamAt(stream).streamState;
}

// A 0 can mean either "not held" or "handle refused"; only the recorded error tells them apart.
int32_t GetStreamHoldFlag(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) {
    RecordMovieError(0, kErrorHoldHandle);
    return 0;
  }
  return StreamAt(stream).holdFlag;
}

void SetHeaderArrivalHook(uint32_t stream, uint32_t function, uint32_t argument) {
  StreamAt(stream).callbacks.headerHook = function;
  StreamAt(stream).callbacks.headerHookArg = argument;
}

int32_t GetStreamStatistics(uint32_t stream, uint32_t destination) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorStatisticsHandle);
  console::memcpy(destination, rex::HostToGuest(StreamAt(stream).statistics), sizeof(StreamAt(stream).statistics));
  return 0;
}

// A stage without an instance yields 0 in the output word, so the caller can't tell it from an
// instance whose first word is 0.
void GetStageInstanceWord(uint32_t stream, int32_t stage, uint32_t out) {
  const uint32_t instance = StageOf(stream, stage).instance;
  Store<uint32_t>(out, instance != 0 ? Load<uint32_t>(instance) : 0);
}

int32_t GetStageInstanceWordChecked(uint32_t stream, int32_t stage, uint32_t out) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorInstanceHandle);
  GetStageInstanceWord(stream, stage, out);
  return 0;
}

int32_t GetStepIncrement(uint32_t stream) { return StreamAt(stream).clock.stepIncrement; }
void SetStepIncrement(uint32_t stream, int32_t value) { StreamAt(stream).clock.stepIncrement = value; }

int32_t ChangeStepIncrement(uint32_t stream, int32_t value) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorStepHandle);
  SetStepIncrement(stream, value);
  MovieCallSlotWord(stream, value);
  return 0;
}

// Only notes the wanted state; streamState is left as it is.
int32_t RequestStandby(uint32_t stream) {
  StreamAt(stream).requestedState = 3;
  return 0;
}

int32_t RequestStandbyChecked(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorStandbyHandle);
  return RequestStandby(stream);
}

int32_t CallSoundPauseSlot(uint32_t stream, int32_t value) {
  return CallStageHandler(stream, kSoundOutputStage, kStageSlotSoundPause, uint32_t(value), 0);
}

// Pause reaches the clocks and the sound stage only while state 3 or 4 is requested. Otherwise the
// result is 0 and nothing is applied, though ChangePauseNesting has already moved its count.
int32_t ApplyPauseToStreams(uint32_t stream, int32_t value) {
  const int32_t requested = StreamAt(stream).requestedState;
  if (requested != 3 && requested != 4) return 0;
  ApplyPauseToClocks(stream, value);
  return CallSoundPauseSlot(stream, value);
}

// Command 1 adds a nesting level, 0 removes one, and only the outermost change is applied: going
// 0, 1, 2, 1, 0 applies a pause at the first step and a resume at the last. Command 2 leaves the
// count alone and acts only in stream state 4.
int32_t ChangePauseNesting(uint32_t stream, int32_t command) {
  StreamHandle& s = StreamAt(stream);
  switch (command) {
    case 1: {
      const int32_t before = s.pauseNesting;
      s.pauseNesting = before + 1;
      return before == 0 ? ApplyPauseToStreams(stream, 1) : 0;
    }
    case 0: {
      const int32_t before = s.pauseNesting;
      s.pauseNesting = before - 1;
      return before == 1 ? ApplyPauseToStreams(stream, 0) : 0;
    }
    case 2:
      return s.streamState == 4 ? ApplyPauseToStreams(stream, 2) : 0;
    default:
      return 0;
  }
}

// The ring stores running totals, not single samples. From a zero count and total, samples 10, 20
// and 5 put 10, 30 and 35 at indices 1, 2 and 3, so the difference of two entries is the time
// between them. The unsigned sum lets the total wrap without signed overflow.
void AddIntervalSample(uint32_t stream, int32_t value) {
  StreamLocked locked;
  MovieClockRecord& c = StreamAt(stream).clock;
  const int32_t n = c.intervalCount + 1;
  c.intervalTotal = int32_t(uint32_t(c.intervalTotal) + uint32_t(value));
  c.intervalRing[RingIndex(n)] = c.intervalTotal;
  c.intervalCount = n;
}

int32_t PushSoundPosition(uint32_t stream, int32_t position, int32_t rate) {
  StreamLocked locked;
  MovieClockRecord& c = StreamAt(stream).clock;
  // Both counts only grow here, and their difference is the number of unread positions. A full
  // ring refuses the new position and keeps the old rate.
  if (c.soundWriteCount - c.soundReadCount >= int32_t(kClockRingSize)) return 0;
  c.soundRate = rate;
  c.soundPositions[RingIndex(c.soundWriteCount)] = position;
  c.soundWriteCount = c.soundWriteCount + 1;
  return 1;
}

// An empty queue stores -1 as the position and leaves the rate output unwritten. The rate is one
// field for the whole queue, so a pop reports the rate of the latest push, not the one pushed with
// that position.
int32_t PopSoundPosition(uint32_t stream, uint32_t position_out, uint32_t rate_out) {
  StreamLocked locked;
  MovieClockRecord& c = StreamAt(stream).clock;
  if (c.soundWriteCount - c.soundReadCount <= 0) {
    Store<int32_t>(position_out, -1);
    return 0;
  }
  Store<int32_t>(rate_out, c.soundRate);
  Store<int32_t>(position_out, c.soundPositions[RingIndex(c.soundReadCount)]);
  c.soundReadCount = c.soundReadCount + 1;
  return 1;
}

int32_t SetStreamHandlePause(uint32_t stream, int32_t value) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorPauseHandle);
  StreamHandle& s = StreamAt(stream);
  const int32_t old = s.holdFlag;
  int32_t command = 0;
  if (value != 0) {
    // With the flag at 0, a value of 1 gives command 1; a second 1 gives command 2, which adds no
    // nesting level; a following 0 gives command 0. Repeated pauses thus need just one release.
    command = old != 0 ? 2 : 1;
  } else if (old == 0) {
    return 0;
  }
  s.holdFlag = value;
  const int32_t result = ChangePauseNesting(stream, command);
  s.pendingWork = 1;
  return result;
}

int32_t ForwardMovieVolume(uint32_t movie_handle, int32_t volume) {
  return MovieSetVolumeInternal(HandleAt(movie_handle).streamObject, volume);
}

void FillWords(uint32_t address, uint32_t value, uint32_t count) {
  // From the end towards the start: the odd words one by one, then groups
  // of 16.
  uint32_t index = count;
  // For a count of 35 this writes words 34, 33 and 32, which leaves 32 words, exactly two groups
  // for the loop below.
  for (uint32_t i = 0; i < count % 16; ++i) Store<uint32_t>(address + 4 * --index, value);
  while (index > 0) {
    for (uint32_t i = 0; i < 16; ++i) Store<uint32_t>(address + 4 * --index, value);
  }
}

uint32_t MovieMemCopy(uint32_t destination, uint32_t source, uint32_t count) {
  return console::memcpy(destination, source, count);
}

}  // namespace game
