// Picture timing of a movie's video: the 90 kHz time base and the
// presentation time of each picture from the system stream's time stamps,
// the sound and video clocks, the SMPTE-style time codes and frame numbers
// of the pictures, and the five rules that skip a picture before its slices
// are decoded (seek, picture type, slice check, decoder level, late picture)
// with the decoder-level update.
//
// The stream handle's clock record is the movie's time state
// (MovieTimeState): its current time code and its six timed entries, in
// order firstEntry, latestEntry, sequenceStartEntry, currentEntry,
// skippedEntry and firstDecodedEntry, and its sound-report queue. A time
// code (Timecode) is the clock layer's TimeCodeRecord: rateCode, dropFlag
// (dropFrame), hours, minutes, seconds, pictures (frames), pictureOffset
// (extraFrames), extraFields (the first 16-bit word) and carriedFields
// (fieldCount); an entry (TimecodeEntry) is a TimedEntry: valid (present),
// the time code, frame (value) and fps (scale). TimecodeToFrameCount is the
// clock layer's ConvertTimeCode: its frame count is in thousandths of a
// frame and its fps the frame rate in thousandths of a hertz, a ratio of
// seconds like every frame and fps pair below. The time state's further
// words, and the video words of the stream handle that the decode loop
// keeps, are the VideoStreamWords record in the handle's stage work area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie/video_decode_context.h"
#include "game/movie/video_skip_defaults.h"
#include "game/movie_stream/stream_handle.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kTimeFieldTableSize = 64;

// fieldTable entry: the extra fields of a picture by temporal reference
// modulo 64 (-1 = no picture) and the extra fields of the pictures before it.
struct FieldTableEntry {
  be<int16_t> fieldAdjust;
  be<int16_t> fieldsBefore;
};
static_assert(sizeof(FieldTableEntry) == 4);

struct VideoStreamWords {
  // The time state's words beside the clock record.
  be<int64_t> baseTime;              // 0: 90 kHz time of frame 0, negative until the first stamped picture
  be<int32_t> framesAccounted;       // 8: frames already handed on (AddFramesDone)
  be<int32_t> largestGameFrame;      // 12
  be<int32_t> largestGameFps;        // 16
  be<uint32_t> skipCallback;         // 20: (stream, type, frame, fps) -> skip, 0 = none
  FieldTableEntry fieldTable[kTimeFieldTableSize];  // 24
  // The skip rules' settings (the stream object's owner sets them).
  be<int32_t> seekTarget[2];         // 280: seconds as numerator / denominator, negative = none
  be<int32_t> lateOffset[2];         // 288
  be<int32_t> maxSkippedInRow;       // 296
  be<int32_t> lateSkipMode;          // 300: at or below 1000 the limit of skips in a row applies
  be<int32_t> sliceCheckSkips[2];    // 304: B and P pictures skipped by the slice checks
  be<int32_t> pictureDimensions[2];  // 312: their product goes to the slice checks
  // I-picture statistics of the late rule.
  be<int32_t> lastIntraFrame;        // 320: -1 = none yet
  be<int32_t> intraInterval;         // 324: 0 = not known
  // The decode loop's words.
  be<int64_t> videoBytesConsumed;    // 328
  be<int64_t> discardedVideoBytes;   // 336
  be<uint64_t> videoPosition;        // 344
  be<int32_t> videoStartPosition;    // 352: negative until a sequence ends
  be<int32_t> videoStarved;          // 356
  be<int32_t> heldPictureCount;      // 360
  be<int32_t> heldPictureMark;       // 364
  be<int32_t> pendingPictures;       // 368: 0 once no picture is to come for the game
  be<int32_t> decoderTotals[2];      // 372: the running totals of the decoder's two counts
  be<int32_t> decoderOutput[2];      // 380: the counts of the last complete frame
  be<uint32_t> sequenceCallback;     // 388: (argument, width, height) -> nonzero refuses
  be<uint32_t> sequenceCallbackArg;  // 392
  be<uint32_t> storedHeader[2];      // 396: {address, length} the decoder reads at start
  be<int32_t> unitTooLargeLogged;    // 404
  be<int32_t> skippedByType[5];      // 408: pictures skipped unseen, by coding type 0-4
  be<int32_t> decodedByType[5];      // 428
  be<int64_t> decodeTicks[5];        // 448: decode time by coding type
  be<int32_t> skipDecision;          // 488: the current picture's skip decision, -1 = not decided
  be<int32_t> prefillLimit;          // 492: decoded frames that are enough before play, -1 = none
};
static_assert(offsetof(VideoStreamWords, fieldTable) == 24);
static_assert(offsetof(VideoStreamWords, seekTarget) == 280);
static_assert(offsetof(VideoStreamWords, videoBytesConsumed) == 328);
static_assert(offsetof(VideoStreamWords, decodeTicks) == 448);
static_assert(sizeof(VideoStreamWords) == 496);

// In the handle's stage work area, after the demultiplexer's records.
inline constexpr uint32_t kVideoWordsOffset = 0x1100;
static_assert(kVideoWordsOffset + sizeof(VideoStreamWords) <= sizeof(StreamHandle::stageWork));
VideoStreamWords& VideoWordsOf(uint32_t stream);
// The attached context of a stream handle, or null.
inline VideoDecodeContext* AttachedVideoContext(uint32_t stream) {
  const uint32_t context = VideoDecodeContextOf(stream);
  return context != 0 ? GuestRef<VideoDecodeContext>(context).get() : nullptr;
}
// Every word to its start value (the late-picture settings from the
// library's defaults).
void InitVideoStreamWords(uint32_t stream);


// Picture coding types.
inline constexpr int32_t kPictureI = 1;
inline constexpr int32_t kPictureP = 2;
inline constexpr int32_t kPictureB = 3;

// --- Time base and presentation time ------------------------------------------------

// FrameRateTable is the clock layer's kFrameRateTable (codes 0 and 9-15: 0).
int64_t FramesTo90kHz(int32_t frames, int32_t rate);
int64_t PictureTimeFromStamp(uint32_t stream, uint32_t anchor, uint32_t info, uint32_t stamp, int32_t new_group,
                             uint32_t anchor_time_out);
int32_t ReadSoundClock(uint32_t stream);
int32_t ReadVideoClock(uint32_t stream);
// AddTrackConsumed is the track layer's AddTrackBytesConsumed.
void AddVideoBytesConsumed(uint32_t stream, int32_t count);
// 1 when the stream's sound goes through the library's built-in output.
int32_t UsesBuiltInSound(uint32_t stream);

// --- Time codes and frame numbers ---------------------------------------------------

// Whole frames per second of the time code of each frame-rate code.
inline constexpr int32_t NominalRateTable[16] = {0, 24, 24, 25, 30, 30, 50, 60, 60, 0, 0, 0, 0, 0, 0, 0};
// Drop-frame counting at 29.97 and 59.94: frames per hour, per ten minutes,
// in the first minute of a block, in each other minute, in the first second
// of a dropped minute, per second, minutes per block, first picture number
// of a dropped minute.
inline constexpr int32_t DropFrameTable[2][8] = {{107892, 17982, 1800, 1798, 28, 30, 10, 2},
                                                 {215784, 35964, 3600, 3596, 56, 60, 10, 4}};

void LoadGroupTimecode(uint32_t info, uint32_t out);
void TimeToTimecode(int64_t time, int32_t rate_code, int32_t drop, int32_t tref, uint32_t out);
void AdvanceTimecode(uint32_t in, uint32_t out);
void ComputePictureTimecode(uint32_t stream, uint32_t info, int64_t time, int32_t new_group);
void PrepareFrameTimecode(uint32_t stream, uint32_t info, int32_t new_group);
void NoteFirstTimecode(uint32_t stream);
void NoteCurrentTimecode(uint32_t stream);
void NoteFirstDecodedTimecode(uint32_t stream);
void RecordFrameTimecode(uint32_t stream, uint32_t frame);
void FinishFrameTimecode(uint32_t stream, uint32_t frame);
void FinishFrameFromCurrent(uint32_t stream, uint32_t frame);
void NoteSkippedTimecode(uint32_t stream);
int32_t AcceptFirstPicture(uint32_t stream, uint32_t info);
// The frame count of a time code (TimecodeToFrameCount): frames and fps out.
void TimecodeFrames(uint32_t time_code, int32_t& frames, int32_t& fps);

// The clock record's entries by role.
enum TimeEntryIndex : uint32_t {
  kFirstEntry = 0,
  kLatestEntry = 1,
  kSequenceStartEntry = 2,
  kCurrentEntry = 3,
  kSkippedEntry = 4,
  kFirstDecodedEntry = 5,
};
TimedEntry& TimeEntry(uint32_t stream, TimeEntryIndex index);
// baseFrame and frameScale are the first entry's frame and fps,
// firstDecodedFrame the first decoded entry's frame; currentTimecode is the
// clock record's currentTimeCode.
inline int32_t BaseFrame(uint32_t stream) { return TimeEntry(stream, kFirstEntry).value; }
inline int32_t FrameScale(uint32_t stream) { return TimeEntry(stream, kFirstEntry).scale; }
inline int32_t FirstDecodedFrame(uint32_t stream) { return TimeEntry(stream, kFirstDecodedEntry).value; }

// --- Skip rules -----------------------------------------------------------------------

int32_t SkipBeforeSeekTarget(uint32_t stream);
int32_t SkipByPictureType(uint32_t stream, int32_t type);
int32_t SkipBySliceCheck(uint32_t stream, int32_t type, uint32_t unit);
int32_t SkipByDecodeLevel(uint32_t stream, int32_t type);
int32_t SkipLatePicture(uint32_t stream, int32_t type);
void UpdateDecodeLevel(uint32_t stream, uint32_t info, int32_t skipped);
void GetLateOffset(uint32_t stream, uint32_t numerator_out, uint32_t denominator_out);
// GetPlaybackClock is the clock layer's GetClockReading (playbackClock is
// the clock record's clockTime and clockScale); GetLateSkipMode
// reads lateSkipMode.
int32_t GetLateSkipMode(uint32_t stream);
void NoteIntraFrame(uint32_t stream, int32_t frame);
int32_t NextIntraFrame(uint32_t stream, int32_t frame);

}  // namespace game
