// The stream handle's life: creation into a free entry of the live table,
// construction in caller memory, the reset that stops and rebuilds a handle
// in place while keeping what its caller configured, the stop and the close.
#include "game/movie_stream/stream_handles.h"

#include <algorithm>

#include "console/crt.h"
#include "game/movie/video_decode_context.h"
#include "game/movie_stream/attached_info.h"
#include "game/movie_stream/playback_end.h"
#include "game/movie_stream/stream_clock.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/video_decoder.h"
#include "game/support/call_trace.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr int32_t kErrorNoTrackBlock = int32_t(0xFF000204);
constexpr int32_t kErrorSmallBlock = int32_t(0xFF000205);
constexpr int32_t kErrorNoFreeHandle = int32_t(0xFF000206);
constexpr int32_t kErrorRebuild = int32_t(0xFF000202);
constexpr int32_t kErrorStopHandle = int32_t(0xFF000133);
constexpr int32_t kErrorCloseHandle = int32_t(0xFF000131);
constexpr int32_t kErrorGetSourceInfo = int32_t(0xFF000134);
constexpr int32_t kErrorSetSourceInfo = int32_t(0xFF000135);

// Rounding the caller's address up moves the handle by at most one byte less than the alignment,
// which the extra alignment unit covers.
constexpr uint32_t kHandleMemoryLeast = kStreamHandleSize + kStreamHandleAlign;  // 14,008
constexpr uint32_t kHandleMemoryMost = 28016;
constexpr int32_t kCallbackWord21 = 0x7FFFFFFF;
constexpr int32_t kSourceInfoOption = 8;
constexpr uint32_t kSourceInfoBytes = 32;  // the source stage's record: its sixth word is carried over
constexpr uint32_t kDecoderParameterBytes = 64;
constexpr uint32_t kDecoderParameterCount = 16;
constexpr uint32_t kEntryBytes = 16;  // one entry of a track's entry ring
constexpr int32_t kVideoTrack = 1;
constexpr int32_t kSourceStage = 0;
constexpr int32_t kStreamInfoInitial[16] = {0, 0, 0, 0, 0, 0, 0, 1, 0, -1, -1, -1, -1, -1, -1, 0};


}  // namespace

// --- Creation -------------------------------------------------------------------

uint32_t CreateStreamHandle(uint32_t params, uint32_t stage_argument) {
  // Takes the first zero entry of the table and holds the library lock through the whole
  // construction, so no other holder of the lock sees a half-built handle or picks the same entry.
  // The track buffer and size checks come before the lock.
  const StreamCreateParams& p = *GuestRef<StreamCreateParams>(params);
  if (p.trackBufferArea == 0) {
    RecordMovieError(0, kErrorNoTrackBlock);
    return 0;
  }
  if (uint32_t(int32_t(p.handleMemorySize)) < kHandleMemoryLeast) {
    RecordMovieError(0, kErrorSmallBlock);
    return 0;
  }
  // The service threads read the table under the library lock.
  LibraryLock lock;
  auto& table = Streams()->streamHandles;
  for (auto& entry : table) {
    if (entry != 0) continue;
    const uint32_t stream = ConstructStreamHandle(params, stage_argument);
    // A failed construction returns 0, and storing that leaves the entry free for the next call.
    entry = stream;
    return stream;
  }
  RecordMovieError(0, kErrorNoFreeHandle);
  return 0;
}

// Builds a handle inside the caller's memory and returns its aligned address, or 0 on failure. It
// does not enter the handle in the live table; CreateStreamHandle does that. RebuildStreamHandle
// runs it again over the same memory, so whatever must survive has to be copied out of the handle
// beforehand.
uint32_t ConstructStreamHandle(uint32_t params, uint32_t stage_argument) {
  StreamCreateParams& p = *GuestRef<StreamCreateParams>(params);
  const uint32_t memory = p.handleMemory;
  const int32_t size = p.handleMemorySize;
  // Memory too small for an aligned handle is refused as well: the handle
  // would reach past it.
  if (memory == 0 || size <= 0 || uint32_t(size) > kHandleMemoryMost || uint32_t(size) < kHandleMemoryLeast) return 0;
  // The first accepted size becomes the shared one: after a handle of 14,008 bytes, a request with
  // 16,000 is refused while that word is set.
  if (StreamWords().handleMemorySize != 0 && StreamWords().handleMemorySize != size) return 0;
  StreamWords().handleMemorySize = size;
  // Clears whole words only, so a size of 14,010 clears 14,008 bytes. All earlier contents of the
  // handle in that range are lost here.
  console::memset(memory, 0, (uint32_t(size) / 4) * 4);
  const uint32_t stream = (memory + kStreamHandleAlign - 1) & ~(kStreamHandleAlign - 1);
  StreamHandle& s = StreamAt(stream);
  s.streamState = 0;
  s.requestedState = 0;
  // The aligned address is written back into the caller's parameters before they are copied below.
  // The handle thus keeps the aligned value, and aligning it again in a rebuild changes nothing.
  // The mask needs a power of two as alignment.
  p.trackBufferArea = (uint32_t(p.trackBufferArea) + kStreamHandleAlign - 1) & ~(kStreamHandleAlign - 1);
  // handleMemory is kept as the caller gave it, not aligned, so a rebuild passes the same bounds
  // and arrives at the same handle address.
  for (uint32_t i = 0; i < 17; ++i) s.createParams[i] = Load<int32_t>(params + 4 * i);
  s.holdFlag = 0;
  s.pauseNesting = 0;
  s.accessMode = 0;
  s.reserved92 = 0;
  s.stopRequest = 0;
  s.pendingWork = 1;
  // The header information starts with its valid flags clear; the
  // statistics start at zero.
  ClearHeaderInfoFlags(HeaderInfoOf(stream));
  for (uint32_t i = 0; i < 16; ++i) s.streamInfo[i] = kStreamInfoInitial[i];
  for (auto& word : s.statistics) word = 0;
  InitStreamTimingBlock(stream);
  ClearErrorRecord(rex::HostToGuest(&s.errors));
  // Both option sets start from the library defaults; a rebuild puts the caller's own values back
  // afterwards.
  for (uint32_t i = 0; i < kStreamOptionCount; ++i) {
    s.effectiveOptions[i] = Streams()->defaultOptions[i];
    s.userOptions[i] = Streams()->defaultOptions[i];
  }
  console::memset(rex::HostToGuest(&s.callbacks), 0, sizeof(StreamCallbackArea));
  s.callbacks.word21 = kCallbackWord21;
  InitClockRecord(stream, rex::HostToGuest(&s.clock));
  // A failed set-up gives back the rings it already took from the pool.
  if (SetupTracks(stream, stream) != 0) {
    ReleaseInputChunkBuffers(stream);
    return 0;
  }
  if (SetupStages(stream, rex::HostToGuest(s.stages), stream) != 0) {
    ReleaseInputChunkBuffers(stream);
    return 0;
  }
  InitSyncBlock(rex::HostToGuest(s.syncBlock));
  if (CallStartOnAllStages(stream) != 0) {
    ReleaseInputChunkBuffers(stream);
    return 0;
  }
  // Set last, after the stages have started. Until then the state is 0 and ValidateStreamHandle
  // refuses the handle, as it does after a failed construction.
  s.requestedState = 1;
  s.streamState = 1;
  return stream;
}

// --- Reset and rebuild ------------------------------------------------------------

int32_t ResetStreamHandle(uint32_t stream) {
  // Stops playback and rebuilds the handle at the same address, ending in state 1. A handle
  // already in state 1 is left untouched, and a failed stop returns before anything is changed
  // here. The library global is 1 just for the length of the rebuild and goes back to 0 on failure
  // too.
  StreamHandle& s = StreamAt(stream);
  if (s.streamState == 1) return 0;
  if (const int32_t stopped = StopPlayback(stream); stopped != 0) return stopped;
  s.streamState = 0;
  s.requestedState = 0;
  SetLibraryGlobal(1);
  const int32_t result = RebuildStreamHandle(stream);
  SetLibraryGlobal(0);
  return result;
}

// Works in three steps: copy the caller's settings out of the handle, construct it anew, then put
// the settings back, mostly through the ordinary setters so that the new stages and decoder learn
// of them too. An error return stops at that point, and later settings are not restored.
int32_t RebuildStreamHandle(uint32_t stream) {
  StreamHandle& s = StreamAt(stream);
  GuestStackFrame frame;
  const uint32_t params = frame.Allocate(sizeof(StreamCreateParams));
  // The parameters must sit outside the handle, because the construction clears the handle memory,
  // createParams included, before it reads them.
  for (uint32_t i = 0; i < 17; ++i) Store<int32_t>(params + 4 * i, s.createParams[i]);
  const uint32_t source_info = frame.Allocate(kSourceInfoBytes);
  const bool carry_source = s.effectiveOptions[kSourceInfoOption] != 0;
  int32_t source_word = 0;
  if (carry_source) {
    // The handle reads as not running (state 0) here, so the source stage is
    // asked directly: the validating entry point would refuse it.
    console::memset(source_info, 0, kSourceInfoBytes);
    if (const int32_t error = CallStageHandler(stream, kSourceStage, kStageSlotGetSourceInfo, source_info, 0);
        error != 0) {
      return error;
    }
    // Offset 20 is the sixth word, counted from 1. It is held as the old value and paired with the
    // new stage's own word after the construction.
    source_word = Load<int32_t>(source_info + 20);
  }
  // Has to come before the construction, which clears the handle's record of the buffers it holds.
  ReleaseInputChunkBuffers(stream);

  // What the caller configured, kept across the construction.
  const StreamCallbackArea callbacks = s.callbacks;
  be<uint32_t> sync_block[4];
  for (uint32_t i = 0; i < 4; ++i) sync_block[i] = s.syncBlock[i];
  // These are copies by value on purpose: c and ring below refer into the handle and show the new
  // contents once it has been constructed again.
  const uint32_t error_callback = s.errors.errorCallback;
  const uint32_t error_argument = s.errors.errorCallbackArg;
  const MovieClockRecord& c = s.clock;
  const uint32_t user_clock = c.clockSources[kUserClockSourceIndex];
  const uint32_t extra_clock = c.clockSources[kExtraClockSourceIndex];
  const uint32_t ext_clock = c.extClock;
  const int32_t ext_wrap = c.extWrap;
  const uint32_t ext_argument = c.extClockArg;
  const int32_t step = c.stepIncrement;
  be<uint32_t> restart[3];
  for (uint32_t i = 0; i < 3; ++i) restart[i] = s.restartRecord[i];
  const TrackEntryRing& ring = s.tracks[kVideoTrack].block.input.entryRing;
  const uint32_t ring_memory = ring.base;
  const int32_t ring_entries = ring.capacity;

  const uint32_t parameters = frame.Allocate(kDecoderParameterBytes);
  // Read before the stages go idle, while the old decoder can still be asked. Without a decoder
  // the count is 0, and the matching MovieTrackCallB then writes nothing.
  const int32_t saved = MovieTrackCallA(stream, parameters, kDecoderParameterBytes);
  if (const int32_t error = ResetStagesToIdle(stream); error != 0) return error;
  be<int32_t> user_options[kStreamOptionCount];
  for (uint32_t i = 0; i < kStreamOptionCount; ++i) user_options[i] = s.userOptions[i];

  // The same memory must give the same address. Any other result, 0 included, is recorded under
  // stream 0, since the handle can't be relied on to hold a usable record.
  if (ConstructStreamHandle(params, 0) != stream) return RecordMovieError(0, kErrorRebuild);
  for (uint32_t i = 0; i < kStreamOptionCount; ++i) {
    s.userOptions[i] = user_options[i];
    // The effective options restart from the user's values too, so an effective value that had
    // drifted from the user's one is not carried over.
    s.effectiveOptions[i] = user_options[i];
  }
  MovieTrackCallB(stream, parameters, saved);
  if (carry_source) {
    console::memset(source_info, 0, kSourceInfoBytes);
    // The checked entry point works here because the construction has set state 1. The setter then
    // receives both the old sixth word and the new one.
    if (const int32_t error = GetSourceInfo(stream, source_info); error != 0) return error;
    if (const int32_t error = SetSourceInfo(stream, uint32_t(source_word), Load<uint32_t>(source_info + 20));
        error != 0) {
      return error;
    }
    MarkSourceCompleted(stream);
  }
  // Overwrites the whole area, including the defaults the construction put there, so the header
  // hook comes back without a call of its own.
  s.callbacks = callbacks;
  // Copying the area restores only the stored words; this call also installs the callback in the
  // new decoder. Word 1 is the callback, and 0 there means there is none to install.
  if (callbacks.decoderSink[1] != 0) {
    MovieTrackCallC(stream, callbacks.decoderSink[0], callbacks.decoderSink[1], callbacks.decoderSink[2]);
  }
  if (error_callback != 0) SetMovieErrorCallback(stream, error_callback, error_argument);
  if (user_clock != 0) SetUserClockSource(stream, user_clock);
  if (ext_clock != 0) SetExternalClock(stream, ext_clock, ext_wrap, ext_argument);
  if (extra_clock != 0) SetExtraClockSource(stream, extra_clock);
  // Goes through ChangeStepIncrement rather than the plain setter, so MovieCallSlotWord is told of
  // the value as well.
  if (step != kDefaultStepIncrement) ChangeStepIncrement(stream, step);
  // The first word decides for all three: if it is 0, the record stays as the construction left
  // it.
  if (restart[0] != 0) {
    for (uint32_t i = 0; i < 3; ++i) s.restartRecord[i] = restart[i];
  }
  // The rate record's pointer (its words live in the caller's record).
  if (sync_block[0] != 0) s.syncBlock[0] = sync_block[0];
  // The ring reports its capacity in entries, while this call is given bytes: 64 entries become
  // 1,024.
  if (ring_memory != 0) SetVideoRingMemory(stream, ring_memory, ring_entries * int32_t(kEntryBytes));
  return 0;
}

// The handle stays in the live table and can be used again. The result of the reset is not passed
// on; a handle that validates yields 0.
int32_t StopStreamHandle(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorStopHandle);
  ResetStreamHandle(stream);
  StreamAt(stream).pendingWork = 1;
  return 0;
}

// Resets the handle, returns its buffers, idles the stages and only then frees the table entry, so
// the entry can't be taken while the old handle is still being wound down. The caller's memory is
// not freed here.
int32_t CloseStreamHandle(uint32_t stream) {
  TraceCall("CloseStreamHandle");
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorCloseHandle);
  ResetStreamHandle(stream);
  // A reset that succeeds ends with a freshly constructed handle, whose set-up has taken buffers
  // again, so they are returned here even though the rebuild released the earlier ones.
  ReleaseInputChunkBuffers(stream);
  ResetStagesToIdle(stream);
  ClearHeaderInfoValid(HeaderInfoOf(stream));
  for (auto& entry : Streams()->streamHandles) {
    if (entry == stream) entry = 0;
  }
  return 0;
}

// --- Source-stage entry points ------------------------------------------------------

int32_t GetSourceInfo(uint32_t stream, uint32_t buffer) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorGetSourceInfo);
  return CallStageHandler(stream, kSourceStage, kStageSlotGetSourceInfo, buffer, 0);
}

int32_t SetSourceInfo(uint32_t stream, uint32_t old_word, uint32_t new_word) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorSetSourceInfo);
  return CallStageHandler(stream, kSourceStage, kStageSlotSetSourceInfo, old_word, new_word);
}

// --- The decoder instance of the video decode stage (its VideoDecodeContext's decoder) ---

int32_t MovieTrackCallA(uint32_t stream, uint32_t buffer, uint32_t bytes) {
  // Saves up to 16 decoder parameters, one word each, and returns how many were written: 64 bytes
  // give 16, 40 bytes give 10. MovieTrackCallB takes that count back.
  const uint32_t instance = VideoDecoderOfStream(stream);
  if (instance == 0) return 0;
  const uint32_t count = std::min(kDecoderParameterCount, bytes / 4);
  for (uint32_t i = 0; i < count; ++i) GetDecoderParameter(instance, int32_t(i), buffer + 4 * i);
  return int32_t(count);
}

void MovieTrackCallB(uint32_t stream, uint32_t buffer, int32_t count) {
  const uint32_t instance = VideoDecoderOfStream(stream);
  if (instance == 0) return;
  // Bounded by both the saved count and the 16 known parameters; a zero or negative count writes
  // nothing.
  for (int32_t i = 0; i < count && i < int32_t(kDecoderParameterCount); ++i) {
    SetDecoderParameter(instance, i, Load<int32_t>(buffer + 4 * uint32_t(i)));
  }
}

void MovieTrackCallC(uint32_t stream, uint32_t interval, uint32_t callback, uint32_t argument) {
  StreamCallbackArea& c = StreamAt(stream).callbacks;
  // Stored whether or not a decoder exists, so RebuildStreamHandle can find the sink and install
  // it again later.
  c.decoderSink[0] = interval;
  c.decoderSink[1] = callback;
  c.decoderSink[2] = argument;
  if (const uint32_t instance = VideoDecoderOfStream(stream); instance != 0) {
    SetMacroblockHook(instance, int32_t(interval), callback, argument);
  }
}

}  // namespace game
