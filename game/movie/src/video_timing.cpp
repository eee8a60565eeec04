// The 90 kHz time base and presentation times, the sound and video clocks,
// and the time codes and frame numbers of the pictures.
#include "game/movie/video_timing.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "console/crt.h"
#include "game/movie_stream/stream_clock.h"
#include "game/movie_stream/stream_controls.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/time_codes.h"
#include "game/movie_stream/time_stamp_ring.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// Turns stamps and picture headers into presentation times, time codes and frame numbers, and
// reads the sound and video positions as frame counts. For a picture, PrepareFrameTimecode loads
// the header's code into the stream's current code, ComputePictureTimecode can then replace its
// group base, and the Note functions turn the result into timed entries. The latest entry carries
// the furthest picture from one call to the next, so the order of these calls matters.
// FinishFrameTimecode derives a frame record's game frame from its entry. The shared state sits in
// the stream's clock record and video words.
constexpr int64_t kTicksPerThousandSeconds = 90'000'000;  // 90,000 ticks a second x the 1000 of a rate
constexpr int32_t kDefaultSoundRate = 44'100;

const VideoStreamInfo& TimingInfo(uint32_t info) { return *GuestRef<VideoStreamInfo>(info); }
TimeCodeRecord& TimingCode(uint32_t code) { return *GuestRef<TimeCodeRecord>(code); }
MovieClockRecord& TimeState(uint32_t stream) { return StreamAt(stream).clock; }
uint32_t CurrentCode(uint32_t stream) { return rex::HostToGuest(&TimeState(stream).currentTimeCode); }

int32_t RateOf(int32_t code) { return FrameRateOfCode(code); }
// Codes outside the sixteen table entries give 0, which Div and Mod turn into zero results rather
// than a division by zero.
int32_t NominalRate(int32_t code) { return code >= 0 && code < 16 ? NominalRateTable[code] : 0; }
int32_t Div(int32_t a, int32_t b) { return b == 0 ? 0 : a / b; }
int32_t Mod(int32_t a, int32_t b) { return b == 0 ? 0 : a % b; }
// The mask relies on a power-of-two table size. It also wraps negative references: -1 lands in the
// last slot, which the backward walk in PrepareFrameTimecode needs.
uint32_t FieldIndex(int32_t tref) { return uint32_t(tref) & (kTimeFieldTableSize - 1); }

// The picture's signed extra-field count: MPEG-1 pictures repeat no fields.
int32_t ExtraFieldsOf(const VideoStreamInfo&) { return 0; }

void CopyEntry(TimedEntry& to, const TimedEntry& from) {
  console::memcpy(rex::HostToGuest(&to), rex::HostToGuest(&from), sizeof(TimedEntry));
}

}  // namespace

// The words are a view into the stream's stage work area, so every call for one stream reaches the
// same storage and writes through the reference persist.
VideoStreamWords& VideoWordsOf(uint32_t stream) {
  return *GuestRef<VideoStreamWords>(rex::HostToGuest(StreamAt(stream).stageWork) + kVideoWordsOffset);
}

// InitVideoStreamWords reads these six words back from guest memory, so they must be in place
// before a stream's words are initialised.
void WriteVideoSkipDefaults() {
  for (uint32_t i = 0; i < 6; ++i) Store<int32_t>(kVideoSkipDefaults + 4 * i, kVideoSkipDefaultValues[i]);
}

// Zeroes the whole block first, then sets the words whose idle value is not 0. A -1 mostly means
// "not set yet": PictureTimeFromStamp fills a negative baseTime, and HasEnoughDecodedFrames
// ignores a prefillLimit of -1.
void InitVideoStreamWords(uint32_t stream) {
  const uint32_t words = rex::HostToGuest(&VideoWordsOf(stream));
  console::memset(words, 0, sizeof(VideoStreamWords));
  VideoStreamWords& w = VideoWordsOf(stream);
  w.baseTime = -1;
  for (FieldTableEntry& e : w.fieldTable) {
    // In this table -1 marks a slot without a picture; 0 is a real count, so the zero fill alone
    // would make every slot look occupied.
    e.fieldAdjust = -1;
    e.fieldsBefore = -1;
  }
  w.seekTarget[0] = Load<int32_t>(kVideoSkipDefaults);
  w.seekTarget[1] = Load<int32_t>(kVideoSkipDefaults + 4);
  w.lateOffset[0] = Load<int32_t>(kVideoSkipDefaults + 8);
  w.lateOffset[1] = Load<int32_t>(kVideoSkipDefaults + 12);
  w.maxSkippedInRow = Load<int32_t>(kVideoSkipDefaults + 16);
  w.lateSkipMode = Load<int32_t>(kVideoSkipDefaults + 20);
  w.lastIntraFrame = -1;
  w.videoStartPosition = -1;
  // Starts at 1 because IsPlaybackOver takes 0 to mean that no picture is to come.
  w.pendingPictures = 1;
  w.skipDecision = -1;
  w.prefillLimit = -1;
}

TimedEntry& TimeEntry(uint32_t stream, TimeEntryIndex index) { return TimeState(stream).timedEntries[index]; }

// ConvertTimeCode writes through guest addresses, hence the two words on the guest stack that are
// copied out to the host references.
void TimecodeFrames(uint32_t time_code, int32_t& frames, int32_t& fps) {
  GuestStackFrame frame;
  const uint32_t out = frame.Allocate(8);
  ConvertTimeCode(time_code, out, out + 4);
  frames = Load<int32_t>(out);
  fps = Load<int32_t>(out + 4);
}

// --- Time base -------------------------------------------------------------------------

int64_t FramesTo90kHz(int32_t frames, int32_t rate) {
  // The rate is in pictures per 1000 seconds, and the quotient is truncated: 10 pictures at 25000
  // give 900,000,000 / 25000 = 36000 ticks. A rate of 0 yields 0.
  if (rate == 0) return 0;
  return int64_t(frames) * kTicksPerThousandSeconds / int64_t(rate);
}

// Returns the picture's time relative to baseTime. A changed stamp is taken as it is and becomes
// the anchor; while the stamp stays the same, the time is extrapolated from the anchor by counting
// pictures. anchor_time_out is written only for a changed stamp.
int64_t PictureTimeFromStamp(uint32_t stream, uint32_t anchor, uint32_t info, uint32_t stamp, int32_t new_group,
                             uint32_t anchor_time_out) {
  VideoStreamWords& w = VideoWordsOf(stream);
  PictureTimeAnchor& a = *GuestRef<PictureTimeAnchor>(anchor);
  const VideoStreamInfo& p = TimingInfo(info);
  const TrackTimeStampEntry& s = *GuestRef<TrackTimeStampEntry>(stamp);
  const int32_t rate = RateOf(p.pictureRate);
  const int32_t tref = p.temporalReference;
  const int64_t stamp_time = s.timeStamp;
  // The first stamp fixes the base at the time of temporal reference 0. At 25 pictures a second,
  // stamp 18000 on reference 2 gives 18000 - 7200 = 10800, so that picture's relative time is
  // 7200.
  if (w.baseTime < 0) w.baseTime = std::max<int64_t>(stamp_time - FramesTo90kHz(tref, rate), 0);
  const int64_t rel = std::max<int64_t>(stamp_time - w.baseTime, 0);
  // A new stamp: the whole 16-byte entry differs from the last one.
  const uint32_t last = rex::HostToGuest(&a.lastStampTime);
  if (std::memcmp(rex::GuestToHost(stamp), rex::GuestToHost(last), 16) != 0) {
    console::memcpy(last, stamp, 16);
    a.anchorReference = tref;
    a.frameOffset = 0;
    // A B picture is shown before a reference that is already decoded, so at least one more
    // picture of the group follows the anchor in display order.
    a.maxDistance = p.pictureCodingType == kPictureB ? 1 : 0;
    Store<int64_t>(anchor_time_out, stamp_time);
    return rel;
  }
  if (new_group != 0) {
    // Temporal references restart at 0 in a new group, so the offset grows by the span already
    // covered. With the anchor at reference 2 and 11 the highest seen, maxDistance is 9 and the
    // offset becomes 10; reference 2 of the new group then lies 12 pictures after the anchor.
    a.frameOffset = a.frameOffset + a.maxDistance + 1;
    a.anchorReference = 0;
    a.maxDistance = 0;
  }
  const int32_t d = tref - a.anchorReference;
  a.maxDistance = std::max<int32_t>(a.maxDistance, d);
  return std::max<int64_t>(rel + FramesTo90kHz(a.frameOffset + d, rate), 0);
}

int32_t UsesBuiltInSound(uint32_t stream) { return StreamAt(stream).callbacks.soundOutput[0] == 0 ? 1 : 0; }

// TakeSoundReport is the stream layer's PopSoundPosition.
int32_t ReadSoundClock(uint32_t stream) {
  int32_t samples = 0;
  int32_t rate = kDefaultSoundRate;
  if (UsesBuiltInSound(stream) == 1) {
    GuestStackFrame frame;
    const uint32_t out = frame.Allocate(8);
    if (PopSoundPosition(stream, out, out + 4) == 0) return -1;
    samples = Load<int32_t>(out);
    rate = Load<int32_t>(out + 4);
  }
  MovieClockRecord& c = TimeState(stream);
  // The unsigned addition makes an overflowing total wrap instead of being undefined signed
  // overflow.
  c.soundTotal = int32_t(uint32_t(c.soundTotal) + uint32_t(samples));  // soundSamples
  // A rate of 0 gives no frames (MulDiv32 would saturate).
  const int32_t frames = rate == 0 ? 0 : MulDiv32(c.soundTotal, FrameScale(stream), rate);
  return std::max(frames - VideoWordsOf(stream).framesAccounted, 0);
}

// Reports the end of the latest picture rather than its start, by advancing its code one picture.
// Without a latest entry the clock stays at 0.
int32_t ReadVideoClock(uint32_t stream) {
  const TimedEntry& latest = TimeEntry(stream, kLatestEntry);
  if (latest.present == 0) return 0;
  GuestStackFrame frame;
  const uint32_t next = frame.Allocate(sizeof(TimeCodeRecord));
  // AdvanceTimecode leaves extraFrames and reserved of its output alone, so the whole record is
  // copied first to give them defined values.
  console::memcpy(next, rex::HostToGuest(&latest.timeCode), sizeof(TimeCodeRecord));
  AdvanceTimecode(rex::HostToGuest(&latest.timeCode), next);
  // The advance has already added extraFrames into the picture number; keeping it would count
  // those pictures twice.
  TimingCode(next).extraFrames = 0;
  int32_t frames = 0;
  int32_t fps = 1;
  TimecodeFrames(next, frames, fps);
  return frames - BaseFrame(stream);
}

void AddVideoBytesConsumed(uint32_t stream, int32_t count) {
  AddTrackBytesConsumed(stream, kVideoTrackIndex, count);
  VideoStreamWords& w = VideoWordsOf(stream);
  w.videoBytesConsumed = w.videoBytesConsumed + count;
}

// --- Time codes ----------------------------------------------------------------------------

void LoadGroupTimecode(uint32_t info, uint32_t out) {
  const VideoStreamInfo& p = TimingInfo(info);
  TimeCodeRecord& t = TimingCode(out);
  t.rateCode = p.pictureRate;
  t.dropFrame = p.dropFrame;
  t.hours = p.timeCode[0];
  t.minutes = p.timeCode[1];
  t.seconds = p.timeCode[2];
  t.frames = p.timeCode[3];
  // The header's time code belongs to the group; the picture's own place is kept apart here as its
  // temporal reference, so pictures of one group share the other fields.
  t.extraFrames = p.temporalReference;
  t.reserved = int16_t(ExtraFieldsOf(p));
  t.fieldCount = 0;
}

// Converts a 90 kHz time to the time code of the group's reference 0, which is why tref is
// subtracted. extraFrames is left as it was, and a result before zero is held at 0.
void TimeToTimecode(int64_t time, int32_t rate_code, int32_t drop, int32_t tref, uint32_t out) {
  const int32_t rate = RateOf(rate_code);
  // Counting in fields keeps a half picture: at 25000, time 90000 is 50 fields, or 25 pictures and
  // fieldCount 0, while time 1800 is one field, or 0 pictures and fieldCount 1.
  const int64_t fields = MulDivRound64(time, 2 * int64_t(rate), kTicksPerThousandSeconds);
  TimeCodeRecord& t = TimingCode(out);
  t.rateCode = rate_code;
  t.dropFrame = drop;
  t.fieldCount = int16_t(fields & 1);
  const int64_t whole = (fields >> 1) - tref;
  const int32_t f = whole < 1 ? 0 : int32_t(std::min<int64_t>(whole, INT32_MAX));
  int32_t hours = 0, minutes = 0, seconds = 0, pictures = 0;
  // Drop-frame numbering skips picture numbers at the start of each minute except every tenth, so
  // fixed division by 60 does not work. Hours and ten-minute blocks come off first, then the full
  // first minute, then the shorter ones.
  if (drop != 0 && (rate == 29970 || rate == 59940)) {
    const int32_t* k = DropFrameTable[rate == 29970 ? 0 : 1];
    hours = Div(f, k[0]);
    int32_t c = f - k[0] * hours;
    const int32_t tens = Div(c, k[1]);
    c -= k[1] * tens;
    int32_t minute = 0;
    if (c < k[2]) {
      seconds = Div(c, k[5]);
      pictures = c - k[5] * seconds;
    } else {
      c -= k[2];
      const int32_t m = Div(c, k[3]);
      minute = m + 1;
      c -= k[3] * m;
      if (c < k[4]) {
        // The first second of a shortened minute starts at number k[7]. With the standard 29.97
        // counts, picture 1800 leaves c = 0 and m = 0, giving minute 1, second 0, picture 2.
        seconds = 0;
        pictures = k[7] + c;
      } else {
        c -= k[4];
        const int32_t s = Div(c, k[5]);
        seconds = s + 1;
        pictures = c - k[5] * s;
      }
    }
    minutes = k[6] * tens + minute;
  } else {
    const int32_t fps = NominalRate(rate_code);
    // With a nominal 30, f = 100 gives second 3, picture 10. Hours are not wrapped at 24.
    const int32_t s = Div(f, fps);
    pictures = f - fps * s;
    seconds = s % 60;
    minutes = (s / 60) % 60;
    hours = s / 3600;
  }
  t.hours = hours;
  t.minutes = minutes;
  t.seconds = seconds;
  t.frames = pictures;
}

// Moves a code on by one picture plus its extra pictures and fields. All input fields are read
// before the output is written, so both addresses may name the same record.
void AdvanceTimecode(uint32_t in, uint32_t out) {
  const TimeCodeRecord& i = TimingCode(in);
  const int32_t x = int32_t(i.reserved) + int32_t(i.fieldCount);
  // Two fields make a picture and an odd one is carried on. With frames 28, extraFrames 2, three
  // fields and a nominal 30, half is 1 and total is 32: picture 2 of the next second, with one
  // field carried.
  const int32_t half = x / 2;
  const int32_t carried = x - 2 * half;
  const int32_t total = i.frames + i.extraFrames + half + 1;
  const int32_t fps = NominalRate(i.rateCode);
  const int32_t pictures = Mod(total, fps);
  const int32_t carry = Div(total, fps);
  int32_t seconds = i.seconds + carry;
  int32_t minutes = i.minutes + seconds / 60;
  seconds %= 60;
  const int32_t hours = i.hours + minutes / 60;
  minutes %= 60;
  int32_t p = pictures;
  if (i.dropFrame != 0 && seconds == 0 && minutes % 10 != 0 && (p == 0 || p == 1)) p = 2;
  const int32_t rate_code = i.rateCode;
  const int32_t drop = i.dropFrame;
  TimeCodeRecord& o = TimingCode(out);
  o.rateCode = rate_code;
  o.dropFrame = drop;
  o.hours = hours;
  o.minutes = minutes;
  o.seconds = seconds;
  o.frames = p;
  o.fieldCount = int16_t(carried);
}

// Loads the header's code, then works out how many extra fields precede the picture in display
// order. It rewrites the current code, so a base set by ComputePictureTimecode has to be set after
// it.
void PrepareFrameTimecode(uint32_t stream, uint32_t info, int32_t new_group) {
  MovieClockRecord& c = TimeState(stream);
  VideoStreamWords& w = VideoWordsOf(stream);
  const VideoStreamInfo& p = TimingInfo(info);
  LoadGroupTimecode(info, CurrentCode(stream));
  int32_t t = p.temporalReference;
  const int32_t type = p.pictureCodingType;
  const uint32_t context = VideoDecodeContextOf(stream);
  const uint32_t newer = context != 0 ? uint32_t(GuestRef<VideoDecodeContext>(context)->newerReference) : 0;
  if (new_group != 0) {
    for (FieldTableEntry& e : w.fieldTable) e.fieldAdjust = -1;
    w.fieldTable[0].fieldsBefore = -1;
  } else if ((type == kPictureI || type == kPictureP) && newer != 0) {
    const int32_t r = GuestRef<FrameRecord>(newer)->streamInfo.temporalReference;
    // Temporal references are 10 bits wide and wrap. With the previous reference at 1022 and t =
    // 1, t becomes 1025 and the slots of 1023 and 1024 are cleared: those pictures come later in
    // decode order, and old values there would mislead the walk below.
    if (t < r) t += 1024;
    for (int32_t k = r + 1; k < t; ++k) w.fieldTable[FieldIndex(k)].fieldAdjust = -1;
  }
  FieldTableEntry& e = w.fieldTable[FieldIndex(t)];
  e.fieldAdjust = c.currentTimeCode.reserved;
  if (new_group != 0) {
    e.fieldsBefore = 0;
  } else if (t == 0 && w.fieldTable[0].fieldsBefore == -1) {
    w.fieldTable[0].fieldsBefore = 0;
  } else {
    // Walks back to the nearest occupied slot; its own fields plus those before it are the fields
    // before this picture.
    for (int32_t k = 1; k <= int32_t(kTimeFieldTableSize); ++k) {
      const FieldTableEntry& before = w.fieldTable[FieldIndex(t - k)];
      if (before.fieldAdjust != -1) {
        e.fieldsBefore = int16_t(before.fieldAdjust + before.fieldsBefore);
        break;
      }
    }
  }
  c.currentTimeCode.fieldCount = e.fieldsBefore;
  // A B picture with extra fields moves the fields of the reference shown
  // after it.
  if (type == kPictureB && e.fieldAdjust != 0 && newer != 0) {
    FrameRecord& f = *GuestRef<FrameRecord>(newer);
    const int16_t fields = int16_t(e.fieldsBefore + e.fieldAdjust);
    w.fieldTable[FieldIndex(f.streamInfo.temporalReference)].fieldsBefore = fields;
    GuestRef<TimedEntry>(rex::HostToGuest(&f.timeCode[0]))->timeCode.fieldCount = fields;
    RecordFrameTimecode(stream, newer);
    FinishFrameTimecode(stream, newer);
  }
}

// Picks the group's base in order of preference: the given time for a new group, then the latest
// picture, then zero. With neither a time nor a latest entry, a stream that has a header snapshot
// area keeps the code loaded from the header.
void ComputePictureTimecode(uint32_t stream, uint32_t info, int64_t time, int32_t new_group) {
  MovieClockRecord& c = TimeState(stream);
  const VideoStreamInfo& p = TimingInfo(info);
  const TimedEntry& latest = TimeEntry(stream, kLatestEntry);
  if (new_group != 0 && time >= 0) {
    TimeToTimecode(time, p.pictureRate, p.dropFrame, p.temporalReference, CurrentCode(stream));
  } else if (latest.present != 0) {
    if (new_group != 0) {
      AdvanceTimecode(rex::HostToGuest(&latest.timeCode), CurrentCode(stream));
      VideoStreamWords& w = VideoWordsOf(stream);
      w.fieldTable[0].fieldsBefore = c.currentTimeCode.fieldCount;
      w.fieldTable[FieldIndex(p.temporalReference)].fieldsBefore = c.currentTimeCode.fieldCount;
    } else {
      // Only the first 24 bytes are taken, so the picture keeps the later fields already loaded
      // for it.
      console::memcpy(CurrentCode(stream), rex::HostToGuest(&latest.timeCode), 6 * 4);
    }
  } else if (HeaderSnapshotArea(stream) == 0) {
    TimeCodeRecord& t = c.currentTimeCode;
    t.rateCode = p.pictureRate;
    t.dropFrame = 0;
    t.hours = 0;
    t.minutes = 0;
    t.seconds = 0;
    t.frames = 0;
  }
}

void NoteFirstTimecode(uint32_t stream) {
  TimedEntry& first = TimeEntry(stream, kFirstEntry);
  if (first.present != 0) return;
  console::memcpy(rex::HostToGuest(&first.timeCode), CurrentCode(stream), sizeof(TimeCodeRecord));
  // The first entry stands for the start of the group, not for the first coded picture, which may
  // have a higher temporal reference. Its value is also not reduced by BaseFrame, unlike the later
  // entries.
  first.timeCode.extraFrames = 0;
  int32_t frames = 0;
  int32_t fps = 1;
  TimecodeFrames(rex::HostToGuest(&first.timeCode), frames, fps);
  first.value = frames;
  first.scale = fps;
  first.present = 1;
}

void NoteCurrentTimecode(uint32_t stream) {
  TimedEntry& current = TimeEntry(stream, kCurrentEntry);
  int32_t frames = 0;
  int32_t fps = 1;
  TimecodeFrames(CurrentCode(stream), frames, fps);
  console::memcpy(rex::HostToGuest(&current.timeCode), CurrentCode(stream), sizeof(TimeCodeRecord));
  current.present = 1;
  current.value = frames - BaseFrame(stream);
  current.scale = fps;
  TimedEntry& latest = TimeEntry(stream, kLatestEntry);
  // The latest entry follows display order: a B picture decoded after its reference has a lower
  // value and must not pull it back.
  if (current.value >= latest.value) CopyEntry(latest, current);
}

void NoteFirstDecodedTimecode(uint32_t stream) {
  TimedEntry& decoded = TimeEntry(stream, kFirstDecodedEntry);
  if (decoded.present != 0) return;
  const TimedEntry& current = TimeEntry(stream, kCurrentEntry);
  GuestStackFrame frame;
  const uint32_t code = frame.Allocate(sizeof(TimeCodeRecord));
  console::memcpy(code, rex::HostToGuest(&current.timeCode), sizeof(TimeCodeRecord));
  // If neither test skips B pictures, those shown before the first reference are decoded too, so
  // decoding starts at the group's reference 0. Otherwise the reference keeps its own offset, for
  // example 2.
  if (SkipByDecodeLevel(stream, kPictureB) == 0 && SkipByPictureType(stream, kPictureB) == 0) TimingCode(code).extraFrames = 0;
  int32_t frames = 0;
  int32_t fps = 1;
  TimecodeFrames(code, frames, fps);
  console::memcpy(rex::HostToGuest(&decoded.timeCode), code, sizeof(TimeCodeRecord));
  decoded.present = 1;
  decoded.value = frames - BaseFrame(stream);
  decoded.scale = fps;
}

// Sets the value and scale of the frame's own entry from its code; it must run before
// FinishFrameTimecode, which reads both.
void RecordFrameTimecode(uint32_t stream, uint32_t frame) {
  TimedEntry& entry = *GuestRef<TimedEntry>(rex::HostToGuest(&GuestRef<FrameRecord>(frame)->timeCode[0]));
  int32_t frames = 0;
  int32_t fps = 1;
  TimecodeFrames(rex::HostToGuest(&entry.timeCode), frames, fps);
  entry.value = frames - BaseFrame(stream);
  entry.scale = fps;
  entry.present = 1;
  TimedEntry& latest = TimeEntry(stream, kLatestEntry);
  if (entry.value >= latest.value) CopyEntry(latest, entry);
}

void FinishFrameTimecode(uint32_t stream, uint32_t frame) {
  FrameRecord& f = *GuestRef<FrameRecord>(frame);
  const TimedEntry& entry = *GuestRef<TimedEntry>(rex::HostToGuest(&f.timeCode[0]));
  VideoStreamWords& w = VideoWordsOf(stream);
  // The first decoded picture becomes frame 0 and the frames already accounted are added: value
  // 14, 300 accounted and first decoded 2 give 312.
  const int32_t game_frame = entry.value + w.framesAccounted - FirstDecodedFrame(stream);
  f.gameWords[0] = game_frame;   // gameFrame
  f.gameWords[1] = entry.scale;  // gameFps
  // The frame pool's due test reads the same time.
  f.presentTime[0] = game_frame;
  f.presentTime[1] = entry.scale;
  f.entryFrame = entry.value;
  f.accountedFrame = entry.value + w.framesAccounted;
  // IsPlaybackOver waits for this highest frame, so the scale is stored together with it.
  if (game_frame > w.largestGameFrame) {
    w.largestGameFrame = game_frame;
    w.largestGameFps = entry.scale;
  }
}

// Needs NoteCurrentTimecode to have run for this picture, since the current entry is copied into
// the frame.
void FinishFrameFromCurrent(uint32_t stream, uint32_t frame) {
  CopyEntry(*GuestRef<TimedEntry>(rex::HostToGuest(&GuestRef<FrameRecord>(frame)->timeCode[0])),
            TimeEntry(stream, kCurrentEntry));
  FinishFrameTimecode(stream, frame);
}

void NoteSkippedTimecode(uint32_t stream) {
  const TimedEntry& current = TimeEntry(stream, kCurrentEntry);
  // Pictures at or after the first decoded one leave the skipped entry unchanged.
  if (current.value < FirstDecodedFrame(stream)) CopyEntry(TimeEntry(stream, kSkippedEntry), current);
}

int32_t AcceptFirstPicture(uint32_t stream, uint32_t) {
  const TimedEntry& latest = TimeEntry(stream, kLatestEntry);
  if (latest.present == 0) return 0;
  int32_t c = 0;
  int32_t c_fps = 1;
  TimecodeFrames(CurrentCode(stream), c, c_fps);
  int32_t l = 0;
  int32_t fps = 1;
  TimecodeFrames(rex::HostToGuest(&latest.timeCode), l, fps);
  const int64_t window = int64_t(GetHandleSlotWord(stream, 53)) * fps;
  // Returns 1 when the current code is not after the latest one or is at least the window beyond
  // it. With slot word 2, fps 30 and latest 100, codes 101 to 159 give 0, while 100 and 160 give
  // 1. The 64-bit sum avoids overflow.
  return c <= l || int64_t(c) >= int64_t(l) + window ? 1 : 0;
}

}  // namespace game
