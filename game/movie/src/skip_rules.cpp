// The five rules that may skip a picture before its slices are decoded,
// the decoder level they feed, and the I-picture statistics of the late rule.
#include <climits>

#include "game/movie/video_timing.h"
#include "game/movie_stream/stream_clock.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/video_decoder.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr int32_t kSlotDecodeI = 2;
constexpr int32_t kSlotDecodeP = 3;
constexpr int32_t kSlotDecodeB = 4;
constexpr int32_t kSlotNoSliceChecks = 7;
constexpr int32_t kSlotStartAtIntra = 73;
constexpr int32_t kLevelIntraOnly = 2;
constexpr int32_t kLevelNoB = 3;
constexpr int32_t kLevelAll = 5;
constexpr int32_t kLimitedSkipMode = 1000;

}  // namespace

// Gives 1 while the seek target lies strictly later than the current entry, so a picture exactly
// at the target is kept. The rule switches itself off for a negative target and as soon as the
// first decoded entry is present.
int32_t SkipBeforeSeekTarget(uint32_t stream) {
  const VideoStreamWords& w = VideoWordsOf(stream);
  if (w.seekTarget[0] < 0 || TimeEntry(stream, kFirstDecodedEntry).present != 0) return 0;
  const TimedEntry& current = TimeEntry(stream, kCurrentEntry);
  return RatioAtMost(w.seekTarget[0], w.seekTarget[1], current.value, current.scale) == 0 ? 1 : 0;
}

int32_t SkipByPictureType(uint32_t stream, int32_t type) {
  switch (type) {
    case kPictureI: return GetHandleSlotWord(stream, kSlotDecodeI) == 0 ? 1 : 0;
    case kPictureP: return GetHandleSlotWord(stream, kSlotDecodeP) == 0 ? 1 : 0;
    case kPictureB: return GetHandleSlotWord(stream, kSlotDecodeB) == 0 ? 1 : 0;
    // A type other than I, P or B is always skipped, whatever the slots hold.
    default: return 1;
  }
}

// CheckBSlices and CheckPSlices are the stream layer's IsRepeatBPicture and
// IsRepeatPPicture: a picture that only repeats its reference.
int32_t SkipBySliceCheck(uint32_t stream, int32_t type, uint32_t unit) {
  if (GetHandleSlotWord(stream, kSlotNoSliceChecks) != 0) return 0;
  VideoStreamWords& w = VideoWordsOf(stream);
  const uint32_t data = Load<uint32_t>(unit);
  const int32_t length = Load<int32_t>(unit + 4);
  const int32_t product = w.pictureDimensions[0] * w.pictureDimensions[1];
  // Without any bytes to inspect nothing can be proved about the picture, so it is kept.
  if (data == 0 || length <= 0) return 0;
  if (type == kPictureB) {
    if (IsRepeatBPicture(data, length, product) == 0) return 0;
    // Counter 0 takes the B pictures and counter 1 the P pictures; each moves only when the
    // picture really is skipped.
    w.sliceCheckSkips[0] = w.sliceCheckSkips[0] + 1;
    return 1;
  }
  if (type == kPictureP) {
    if (IsRepeatPPicture(data, length, product) == 0) return 0;
    w.sliceCheckSkips[1] = w.sliceCheckSkips[1] + 1;
    return 1;
  }
  return 0;
}

int32_t SkipByDecodeLevel(uint32_t stream, int32_t type) {
  const VideoDecodeContext* c = AttachedVideoContext(stream);
  // Without an attached context the stream behaves as at kLevelAll and this rule skips nothing.
  const int32_t level = c != nullptr ? int32_t(c->decodeLevel) : kLevelAll;
  if (level == kLevelIntraOnly) return type == kPictureP || type == kPictureB ? 1 : 0;
  if (level == kLevelNoB) return type == kPictureB ? 1 : 0;
  return 0;
}

void NoteIntraFrame(uint32_t stream, int32_t frame) {
  VideoStreamWords& w = VideoWordsOf(stream);
  if (w.lastIntraFrame >= 0 && frame > w.lastIntraFrame) w.intraInterval = frame - w.lastIntraFrame;
  w.lastIntraFrame = frame;
}

int32_t NextIntraFrame(uint32_t stream, int32_t frame) {
  const VideoStreamWords& w = VideoWordsOf(stream);
  if (w.lastIntraFrame < 0 || w.intraInterval <= 0) return INT32_MAX;
  const int64_t next = int64_t(w.lastIntraFrame) + w.intraInterval;
  return frame < next && next <= INT32_MAX ? int32_t(next) : INT32_MAX;
}

int32_t GetLateSkipMode(uint32_t stream) { return VideoWordsOf(stream).lateSkipMode; }

void GetLateOffset(uint32_t stream, uint32_t numerator_out, uint32_t denominator_out) {
  Store<int32_t>(numerator_out, VideoWordsOf(stream).lateOffset[0]);
  Store<int32_t>(denominator_out, VideoWordsOf(stream).lateOffset[1]);
}

int32_t SkipLatePicture(uint32_t stream, int32_t type) {
  VideoStreamWords& w = VideoWordsOf(stream);
  const TimedEntry& current = TimeEntry(stream, kCurrentEntry);
  int32_t frame = TimeEntry(stream, kFirstDecodedEntry).present != 0
                      ? current.value + w.framesAccounted - FirstDecodedFrame(stream)
                      : 0;
  const int32_t fps = current.scale;
  // A callback replaces the whole rule: its result is returned as it is, and neither the I-picture
  // statistics nor skippedInRow are touched.
  if (w.skipCallback != 0) return CallGuest<int32_t>(w.skipCallback, stream, uint32_t(type), uint32_t(frame), uint32_t(fps));
  if (type == kPictureI) NoteIntraFrame(stream, frame);
  if (type == kPictureI || type == kPictureP) frame = NextIntraFrame(stream, frame);
  VideoDecodeContext* c = AttachedVideoContext(stream);
  if (c == nullptr) return 0;
  // Modes up to and including 1000 stop skipping once the run reaches maxSkippedInRow; higher
  // modes have no such limit.
  if (GetLateSkipMode(stream) <= kLimitedSkipMode && c->skippedInRow >= w.maxSkippedInRow) return 0;
  GuestStackFrame stack;
  const uint32_t clock = stack.Allocate(16);
  GetClockReading(stream, clock, clock + 4);  // GetPlaybackClock
  const int32_t num = Load<int32_t>(clock);
  const int32_t den = Load<int32_t>(clock + 4);
  if (num < 0) return 0;
  GetLateOffset(stream, clock + 8, clock + 12);
  const int32_t a = Load<int32_t>(clock + 8);
  const int32_t b = Load<int32_t>(clock + 12);
  // Turns the offset a / b into frame units: 1 / 10 at a scale of 30 gives 3. The product is taken
  // in 64 bits, and a zero denominator counts as no offset.
  const int32_t offset = b == 0 ? 0 : int32_t(int64_t(a) * fps / b);
  // The picture is in time while the clock is at or before its due time. Frame 42 with offset 3 at
  // scale 30 is due at 39 / 30, so a clock of exactly 1.3 seconds still keeps it.
  if (RatioAtMost(num, den, int32_t(uint32_t(frame) - uint32_t(offset)), fps) != 0) return 0;
  c->skippedInRow = c->skippedInRow + 1;
  return 1;
}

void UpdateDecodeLevel(uint32_t stream, uint32_t info, int32_t skipped) {
  VideoDecodeContext* c = AttachedVideoContext(stream);
  if (c == nullptr) return;
  int32_t level = c->decodeLevel;
  // A new group may reset the level before the picture itself is taken into account. If neither
  // flag nor the start slot applies, the level carries over from the previous group.
  if (c->newGroup != 0) {
    GuestStackFrame stack;
    const uint32_t flags = stack.Allocate(8);
    Store<int32_t>(flags, 0);
    Store<int32_t>(flags + 4, 0);
    GetGopFlags(c->decoder, flags, flags + 4);  // GetDecoderGroupFlags
    if (Load<int32_t>(flags) == 1) {
      level = kLevelAll;
    } else {
      if (Load<int32_t>(flags + 4) == 1) level = kLevelIntraOnly;
      if (TimeEntry(stream, kFirstDecodedEntry).present == 0 && GetHandleSlotWord(stream, kSlotStartAtIntra) == 1) {
        level = kLevelIntraOnly;
      }
    }
  }
  const int32_t type = GuestRef<VideoStreamInfo>(info)->pictureCodingType;
  if (skipped != 0) {
    if (type == kPictureI || type == kPictureP) level = kLevelIntraOnly;
  } else if (level == kLevelIntraOnly) {
    level = kLevelNoB;
  } else if (level == kLevelNoB) {
    level = kLevelAll;
  }
  c->decodeLevel = level;
}

}  // namespace game
