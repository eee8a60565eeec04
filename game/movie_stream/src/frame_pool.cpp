/*
 * Picks decoded pictures out of a stream's frame pool and counts the frames handed to the caller
 * and given back. A record goes from free to decoding to ready and, once shown, back to free; a
 * picture still needed as a reference passes through separate states until both display and
 * decoder have let go of it. The selection routines order the ready, unnumbered records by four
 * keys and can hold a frame back while an earlier one may still come. ObtainFrame and ReleaseFrame
 * pass the actual work to the video output stage.
 */
#include "game/movie_stream/frame_pool.h"

#include <limits>

#include "console/timing.h"
#include "game/movie_stream/playback_end.h"
#include "game/movie_stream/stream_layer.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr int32_t kErrorObtainHandle = StreamErrorCode(1, 0x36);
constexpr int32_t kErrorReleaseHandle = StreamErrorCode(1, 0x37);
constexpr int32_t kErrorAttachHandle = StreamErrorCode(1, 0x39);
constexpr int32_t kErrorStopRequestHandle = StreamErrorCode(1, 0x3C);
constexpr int32_t kErrorDueFrameHandle = StreamErrorCode(1, 0x83);
constexpr int32_t kErrorAccessMode = StreamErrorCode(2, 0x07);
constexpr int32_t kOptionDueTestOff = 14;
constexpr int32_t kOptionDueClockSource = 15;
constexpr int32_t kDueStatePlaying = 4;

VideoDecodeContext& PoolOf(uint32_t stream) { return *GuestRef<VideoDecodeContext>(FramePoolOf(stream)); }
FrameRecord& FrameOf(uint32_t frame) { return *GuestRef<FrameRecord>(frame); }

// Records in use: frameCount, never more than the pool holds.
uint32_t UsedPoolFrames(const VideoDecodeContext& pool) {
  // Limits the count to the range from 0 to kFramePoolRecords, so a bad value cannot lead a scan
  // outside the array.
  const int32_t n = pool.frameCount;
  return n <= 0 ? 0 : n >= int32_t(kFramePoolRecords) ? kFramePoolRecords : uint32_t(n);
}

bool IsFrameCandidate(const FrameRecord& f) {
  // A sequence number of -1 marks a picture that has not been numbered yet; ReleaseShownFrame puts
  // it back.
  return (f.state == FrameReady || f.state == FrameReadyReference) && f.sequenceId == -1;
}

uint32_t FrameInfoRecordAt(uint32_t stream, uint32_t index) { return FrameInfoTableOf(stream) + index * kFrameInfoRecordSize; }

}  // namespace

uint32_t FramePoolOf(uint32_t stream) { return StageOf(stream, kVideoStreamStage).instance; }

// --- Index mapping -------------------------------------------------------------------

uint32_t FrameRecordOfInfo(uint32_t stream, uint32_t payload) {
  for (uint32_t i = 0; i < kFramePoolRecords; ++i) {
    // Information record i belongs to pool frame i. The address compared is that of the payload
    // within the record, while FrameInfoOfRecord returns the record's start, so the two are not
    // exact opposites.
    if (FrameInfoRecordAt(stream, i) + kFrameInfoPayloadOffset == payload) return rex::HostToGuest(&PoolOf(stream).frames[i]);
  }
  return 0;
}

uint32_t FrameInfoOfRecord(uint32_t stream, uint32_t frame) {
  VideoDecodeContext& pool = PoolOf(stream);
  const uint32_t n = UsedPoolFrames(pool);
  for (uint32_t i = 0; i < n; ++i) {
    if (rex::HostToGuest(&pool.frames[i]) == frame) return FrameInfoRecordAt(stream, i);
  }
  return 0;
}

uint32_t FindFrameBySequenceId(uint32_t stream, int32_t id) {
  VideoDecodeContext& pool = PoolOf(stream);
  for (FrameRecord& f : pool.frames) {
    if (f.sequenceId == id) return rex::HostToGuest(&f);
  }
  return 0;
}

int32_t NextFrameSequenceId(uint32_t stream) {
  VideoDecodeContext& pool = PoolOf(stream);
  const int32_t id = pool.nextSequenceId;
  // After the largest value the count goes to 0, so from a non-negative start it does not reach
  // -1, the mark for no number.
  pool.nextSequenceId = id == std::numeric_limits<int32_t>::max() ? 0 : id + 1;
  return id;
}

// --- Flags and state changes ----------------------------------------------------------

void SetFramePoolEnded(uint32_t stream) { PoolOf(stream).inputEnded = 1; }
int32_t GetFramePoolEnded(uint32_t stream) { return PoolOf(stream).inputEnded; }
void SetFramePoolBoundary(uint32_t stream, int32_t value) { PoolOf(stream).orderBoundary = value; }

void MarkFrameFree(uint32_t frame) {
  if (frame != 0) FrameOf(frame).state = FrameFree;
}
void MarkFrameReady(uint32_t frame) {
  if (frame != 0) FrameOf(frame).state = FrameReady;
}
void MarkFrameReadyReferenced(uint32_t frame) {
  if (frame != 0) FrameOf(frame).state = FrameReadyReference;
}
void ReleaseShownFrame(uint32_t frame) {
  if (frame == 0) return;
  FrameRecord& f = FrameOf(frame);
  // A picture still used as a reference waits in FrameShownReference until DropFrameReference
  // frees it. If the reference is dropped first, the state goes to FrameReady and this call frees
  // it. Either order ends in FrameFree.
  f.state = f.state == FrameReadyReference ? FrameShownReference : FrameFree;
  f.sequenceId = -1;
}
void DropFrameReference(uint32_t frame) {
  if (frame == 0) return;
  FrameRecord& f = FrameOf(frame);
  f.state = f.state == FrameReadyReference ? FrameReady : FrameFree;
}

// --- Selection -------------------------------------------------------------------------

int32_t CandidatePrecedes(uint32_t best, uint32_t candidate) {
  if (best == 0) return 1;
  const FrameRecord& b = FrameOf(best);
  const FrameRecord& c = FrameOf(candidate);
  const int32_t keys_b[4] = {b.orderKey1, b.streamInfo.sequenceCount, b.streamInfo.groupCount, b.streamInfo.pictureKey};
  const int32_t keys_c[4] = {c.orderKey1, c.streamInfo.sequenceCount, c.streamInfo.groupCount, c.streamInfo.pictureKey};
  // The first key that differs decides: {0, 1, 4, 9} comes before {0, 1, 5, 2} because 4 < 5.
  // Equal keys give 0, so the record found first stays.
  for (int k = 0; k < 4; ++k) {
    if (keys_c[k] != keys_b[k]) return keys_c[k] < keys_b[k] ? 1 : 0;
  }
  return 0;
}

uint32_t AllocateFrameRecord(uint32_t stream) {
  StreamLocked lock;
  VideoDecodeContext& pool = PoolOf(stream);
  const uint32_t n = UsedPoolFrames(pool);
  for (uint32_t i = 0; i < n; ++i) {
    FrameRecord& f = pool.frames[i];
    // A free record that is still marked referenced is passed over. The state changes under the
    // lock, so two callers cannot get the same record.
    if (f.state == FrameFree && f.referenced == 0) {
      f.state = FrameDecoding;
      return rex::HostToGuest(&f);
    }
  }
  return 0;
}

int32_t CountReadyFrames(uint32_t stream) {
  StreamLocked lock;
  VideoDecodeContext& pool = PoolOf(stream);
  const uint32_t n = UsedPoolFrames(pool);
  int32_t count = 0;
  for (uint32_t i = 0; i < n; ++i) count += IsFrameCandidate(pool.frames[i]) ? 1 : 0;
  // A result of -1 means nothing is ready and the input has ended; 0 means that frames may still
  // follow.
  return count == 0 && pool.inputEnded == 1 ? -1 : count;
}

uint32_t SelectNextFrame(uint32_t stream) {
  StreamLocked lock;
  VideoDecodeContext& pool = PoolOf(stream);
  const uint32_t n = UsedPoolFrames(pool);
  uint32_t best = 0;
  int32_t count = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (!IsFrameCandidate(pool.frames[i])) continue;
    ++count;
    const uint32_t frame = rex::HostToGuest(&pool.frames[i]);
    if (CandidatePrecedes(best, frame)) best = frame;
  }
  // The only ready frame waits until another picture, an ordering boundary
  // or the end shows that nothing earlier can still come.
  if (count == 1 && pool.inputEnded == 0 && pool.orderBoundary == 0) return 0;
  return best;
}

void SelectNextTwoFrames(uint32_t stream, uint32_t first_out, uint32_t second_out) {
  // Takes no lock itself; SelectDueSecondFrame holds it around the call.
  VideoDecodeContext& pool = PoolOf(stream);
  const uint32_t n = UsedPoolFrames(pool);
  uint32_t first = 0;
  uint32_t second = 0;
  int32_t count = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (!IsFrameCandidate(pool.frames[i])) continue;
    ++count;
    const uint32_t frame = rex::HostToGuest(&pool.frames[i]);
    if (CandidatePrecedes(first, frame)) {
      // The old first moves down to second. Frames with keys 5, 3 and 4 give 5 alone, then 3 and
      // 5, then 3 and 4.
      second = first;
      first = frame;
    } else if (CandidatePrecedes(second, frame)) {
      second = frame;
    }
  }
  // The latest possible frame is held back until the input has ended.
  const int32_t usable = pool.inputEnded == 1 ? count : count - 1;
  if (usable < 1) first = second = 0;
  if (usable == 1) second = 0;
  Store<uint32_t>(first_out, first);
  Store<uint32_t>(second_out, second);
}

uint32_t SelectDueSecondFrame(uint32_t stream) {
  StreamLocked lock;
  if (StreamAt(stream).streamState != kDueStatePlaying) return 0;
  GuestStackFrame frame;
  const uint32_t pair = frame.Allocate(8);
  SelectNextTwoFrames(stream, pair, pair + 4);
  const uint32_t second = Load<uint32_t>(pair + 4);
  if (second == 0) return 0;
  // With this option at 0 the second frame counts as due without a clock test.
  if (StreamAt(stream).effectiveOptions[kOptionDueClockSource] == 0) return second;
  const FrameRecord& f = FrameOf(second);
  return IsFrameTimeDueByOptions(stream, f.presentTime[0], f.presentTime[1]) == 1 ? second : 0;
}

uint32_t SelectDueSecondFrameChecked(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) {
    RecordMovieError(0, kErrorDueFrameHandle);
    return 0;
  }
  return SelectDueSecondFrame(stream);
}

// --- Frame hand-out ---------------------------------------------------------------------

int32_t ClaimAccessMode(uint32_t stream, int32_t mode) {
  StreamHandle& s = StreamAt(stream);
  // Mode 0 means unclaimed. The first caller fixes the mode and a later call with another one
  // fails; obtaining and releasing both claim mode 1.
  if (s.accessMode == 0) {
    s.accessMode = mode;
    return 0;
  }
  if (s.accessMode == mode) return 0;
  return RecordMovieError(stream, kErrorAccessMode);
}

int32_t ObtainFrame(uint32_t stream, uint32_t frame_word) {
  // Cleared before any check, so the caller reads 0 after an early error.
  Store<uint32_t>(frame_word, 0);
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorObtainHandle);
  if (const int32_t error = ClaimAccessMode(stream, 1); error != 0) return error;
  const int32_t result = CallStageHandler(stream, kVideoOutputStage, kStageSlotFetchFrame, frame_word, 0);
  StreamHandle& s = StreamAt(stream);
  // A frame obtained again before it was given back is not counted twice.
  if (Load<uint32_t>(frame_word) != 0 && s.statistics[kStatFramesOut] == s.statistics[kStatFramesBack]) {
    if (s.statistics[kStatFramesOut] == 0) {
      Store<int64_t>(rex::HostToGuest(s.timingBlock) + kTimingFirstFrameTime, ReadClockTicks());
    }
    // Equal counters mean that no frame is outstanding. With 3 out and 3 back a new frame makes 4
    // out; obtaining again before the release finds 4 and 3 and leaves them.
    s.statistics[kStatFramesOut] = s.statistics[kStatFramesOut] + 1;
  }
  return result;
}

int32_t ReleaseFrame(uint32_t stream, uint32_t frame) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorReleaseHandle);
  if (const int32_t error = ClaimAccessMode(stream, 1); error != 0) return error;
  StreamHandle& s = StreamAt(stream);
  // The returned count cannot pass the count handed out, so a surplus release does not upset the
  // test in ObtainFrame. The stage gets the frame in either case.
  if (s.statistics[kStatFramesBack] < s.statistics[kStatFramesOut]) {
    s.statistics[kStatFramesBack] = s.statistics[kStatFramesBack] + 1;
  }
  return CallStageHandler(stream, kVideoOutputStage, kStageSlotReleaseFrame, frame, 0);
}

int32_t RequestStop(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorStopRequestHandle);
  StreamHandle& s = StreamAt(stream);
  if (s.streamState == 1) return 0;
  // Set before the stages are told. All three are called even if one fails, and the result is that
  // of stage 3.
  s.stopRequest = 1;
  int32_t result = 0;
  for (int32_t stage = 1; stage <= 3; ++stage) result = CallStageHandler(stream, stage, kStageSlotStopRequest, 0, 0);
  return result;
}

int32_t AttachInputSourceChecked(uint32_t stream, uint32_t source) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorAttachHandle);
  return AttachInputSource(stream, source);
}

}  // namespace game
