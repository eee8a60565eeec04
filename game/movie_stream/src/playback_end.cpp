/*
 * Decides when a playing movie is over and when it has to wait for data, and keeps its picture
 * counts and frame rate. CheckPlaybackEnd runs the end tests and calls FinishPlayback once one
 * holds, while UpdateStall sets or clears the stalled flag and moves the pause nesting along with
 * it. The two sides share that flag: while it is 1, the clock stall and stop time tests are off.
 * Times are pairs of a value and a scale, compared through RatioAtMost without rounding, and they
 * come from the reading stored in the stream's clock record, not from a new call to the clock
 * source.
 */
#include "game/movie_stream/playback_end.h"

#include "console/crt.h"
#include "game/movie_stream/stream_layer.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr int32_t kErrorAdjustedClockHandle = int32_t(0xFF000121);
constexpr int32_t kOptionTimeTestOff = 14;
constexpr int32_t kOptionEndTime = 20;
constexpr int32_t kOptionEndTimeScale = 21;
constexpr int32_t kOptionEndMode = 25;
constexpr int32_t kOptionLookAhead = 44;
constexpr int32_t kOptionStopTime = 54;
constexpr int32_t kOptionStallDetection = 67;
constexpr int32_t kOptionStallStartMargin = 68;
constexpr int32_t kOptionStallEndMargin = 69;
constexpr int32_t kOptionVideoFillLevel = 70;
// An end time option with this value switches the end time test off before the clock is looked at.
constexpr int32_t kNoEndTime = -4;
// With this value IsStopTimeReached works out a stop time itself and stores it in place of the -1.
constexpr int32_t kDefaultStopTime = -1;
constexpr int32_t kSourceStage = 1;
constexpr int32_t kVideoInputStage = 2;
constexpr int32_t kSoundInputStage = 3;
constexpr int32_t kSourceTrack = 0;
constexpr int32_t kSoundTrack = 2;
constexpr int32_t kSlotDecodedNotify = 0;
constexpr int32_t kSlotSkippedNotify = 1;

// A time of time / scale seconds: 3000 at scale 1500 is 2 seconds.
struct Reading {
  int32_t time;
  int32_t scale;
};

Reading ClockReading(uint32_t stream) {
  const MovieClockRecord& c = StreamAt(stream).clock;
  return {c.clockTime, c.clockScale};
}

// Running, not held and not stalled: the tests that need a running clock.
bool ClockTestsOn(uint32_t stream) {
  const StreamHandle& s = StreamAt(stream);
  return s.streamState == 4 && s.holdFlag != 1 && StatisticsOf(stream).stalled != 1;
}

bool SinkCompleted(uint32_t stream, int32_t stage) { return StageOf(stream, stage).completeSeen != 0; }

// A stage's input track filled to 80 % of its buffer (or to `level` when it
// is at least 0); no input track is never full.
bool InputFull(uint32_t stream, int32_t stage, bool with_level) {
  const int32_t track = StageOf(stream, stage).inputTrack;
  if (track < 0 || track >= int32_t(kTrackCount)) return false;
  // The size is held in 64 bits so that size * 80 cannot overflow. A buffer of 1000 bytes counts
  // as full from 800 waiting bytes on.
  const int32_t a = GetTrackDataSize(stream, track);
  const int64_t size = GetTrackBufferSize(stream, track);
  if (a >= size * 80 / 100) return true;
  return with_level && a >= OptionOf(stream, kOptionVideoFillLevel);
}

// A slot holds a function and its own argument, and a zero function means nobody listens. The
// callee also gets the address of the statistics, so callers raise their counter before they
// notify.
void Notify(uint32_t stream, int32_t slot, uint32_t value) {
  const StreamCallbackArea& c = StreamAt(stream).callbacks;
  if (const uint32_t function = c.notify[slot][0]; function != 0) {
    CallGuest<void>(function, uint32_t(c.notify[slot][1]), value, rex::HostToGuest(StreamAt(stream).statistics));
  }
}

}  // namespace

// --- End tests ----------------------------------------------------------------------------

int32_t CheckPlaybackEnd(uint32_t stream) {
  // The order matters because two tests have side effects: IsClockStallEnd records an error and
  // IsStopTimeReached may store an option. Neither runs once an earlier test has ended the movie.
  if (IsEndTimeReached(stream) == 1 || AreStreamsFinished(stream) == 1 || IsClockStallEnd(stream) == 1 ||
      IsStopTimeReached(stream) == 1 || StreamAt(stream).stopRequest != 0) {
    return FinishPlayback(stream);
  }
  return 0;
}

// The clock must be past the end time, not just at it: with an end of 5 at scale 1, a reading of
// 5000 at scale 1000 plays on and 5001 ends. A negative time is no usable reading and never ends
// the movie.
int32_t IsEndTimeReached(uint32_t stream) {
  if (OptionOf(stream, kOptionEndTime) == kNoEndTime) return 0;
  const Reading r = ClockReading(stream);
  if (r.time < 0) return 0;
  return RatioAtMost(r.time, r.scale, OptionOf(stream, kOptionEndTime), OptionOf(stream, kOptionEndTimeScale)) == 0 ? 1 : 0;
}

int32_t AreStreamsFinished(uint32_t stream) {
  if (OptionOf(stream, kOptionVideoOn) == 0 && OptionOf(stream, kOptionSoundOn) == 0) return 1;
  // A sink is complete as soon as all its input has arrived and enough of
  // it waits (enough pictures; the sound output playing): that ends the
  // preparing state. It is finished once it has also ended (its last
  // picture handed out; the sound played out).
  const bool video = SinkCompleted(stream, kVideoOutputStage) && StageOf(stream, kVideoOutputStage).endSeen != 0;
  const bool sound = SinkCompleted(stream, kSoundOutputStage) && StageOf(stream, kSoundOutputStage).endSeen != 0;
  // The mode picks whose end counts: both, sound alone, video alone, or whichever comes first.
  // Another value leaves the ending to the other tests.
  switch (OptionOf(stream, kOptionEndMode)) {
    case 0: return video && sound ? 1 : 0;
    case 1: return sound ? 1 : 0;
    case 2: return video ? 1 : 0;
    case 3: return video || sound ? 1 : 0;
    default: return 0;
  }
}

// ClockTestsOn has to come first, since CheckClockStall records an error when it finds a stall; a
// held or already stalled stream must not be reported that way.
int32_t IsClockStallEnd(uint32_t stream) { return ClockTestsOn(stream) && CheckClockStall(stream) == 1 ? 1 : 0; }

int32_t IsStopTimeReached(uint32_t stream) {
  if (!ClockTestsOn(stream)) return 0;
  GuestStackFrame frame;
  const uint32_t pair = frame.Allocate(8);
  if (ReadClockWithOffset(stream, pair, pair + 4) != 0) return 0;
  const int32_t t = Load<int32_t>(pair), s = Load<int32_t>(pair + 4);
  if (t < 0) return 0;
  int32_t stop = OptionOf(stream, kOptionStopTime);
  if (stop == kDefaultStopTime) {
    // The longest time the 32-bit display counter holds, less a second.
    const int32_t rate = Streams()->tickRecord[2];
    // In milliseconds. With a rate of 59940, 0x7FFFFFFF / 59940 is 35827 whole seconds, which
    // gives a stop time of 35826000.
    const int32_t whole = rate != 0 ? int32_t(0x7FFFFFFF / int64_t(rate)) : 0;
    stop = int32_t(uint32_t(whole) * 1000u - 1000u);
    SetHandleSlotWord(stream, kOptionStopTime, stop);
  }
  // Unlike the end time test, this one already holds when the clock is exactly at the stop time.
  return RatioAtMost(stop, 1000, t, s);
}

int32_t ReadClockWithOffset(uint32_t stream, uint32_t time, uint32_t scale) {
  GetClockReading(stream, time, scale);
  const int32_t s = Load<int32_t>(scale);
  // A scale of 1 goes with markers such as no clock or no time yet, so adding an offset would turn
  // a marker into a false time.
  if (s == 1) return 0;
  const MovieClockRecord& c = StreamAt(stream).clock;
  // The sound pair is used when its scale equals the clock's, as it then needs no conversion.
  // Otherwise a present sixth entry is converted: 500 at scale 1000 on a clock of scale 59940 adds
  // 29970. With neither, the reading stays as it is.
  int32_t offset = 0;
  if (c.soundTimeB == s) {
    offset = c.soundTimeA;
  } else if (const TimedEntry& sixth = c.timedEntries[5]; sixth.present != 0) {
    offset = MulDiv32(sixth.value, s, sixth.scale);
  }
  Store<int32_t>(time, int32_t(uint32_t(Load<int32_t>(time)) + uint32_t(offset)));
  return 0;
}

int32_t GetAdjustedClockReading(uint32_t stream, uint32_t time, uint32_t scale) {
  // On a bad handle the error is recorded and neither output word is written.
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorAdjustedClockHandle);
  return ReadClockWithOffset(stream, time, scale);
}

// --- Stalls -----------------------------------------------------------------------------------

int32_t UpdateStall(uint32_t stream) {
  // Held across test and change, so that the flag and the pause nesting move together.
  StreamLocked locked;
  StreamStatistics& st = StatisticsOf(stream);
  // Entering and leaving a stall use different tests with separate margins, which keeps the state
  // from flipping at every call near one border.
  if (st.stalled == 1) {
    if (IsStallOver(stream) != 1) return 0;
    st.stalled = 0;
    return ChangePauseNesting(stream, 0);
  }
  if (IsStallStarting(stream) != 1) return 0;
  st.stalled = 1;
  st.stallCount = int32_t(uint32_t(int32_t(st.stallCount)) + 1);
  return ChangePauseNesting(stream, 1);
}

// A stall starts only if every test here agrees: detection is on, the stream runs, no input has
// ended, no sound or source data waits, and the clock has caught up with the decoded pictures.
int32_t IsStallStarting(uint32_t stream) {
  const StreamHandle& s = StreamAt(stream);
  const bool video = OptionOf(stream, kOptionVideoOn) == 1;
  if (OptionOf(stream, kOptionStallDetection) == 0 || OptionOf(stream, kClockSourceOption) == 0) return 0;
  if (s.holdFlag != 0 || s.streamState != 4 || AnyStreamEnded(stream) == 1) return 0;
  if (video && StatisticsOf(stream).videoWait == 0) return 0;
  if (OptionOf(stream, kOptionSoundOn) == 1 && GetTrackDataSize(stream, kSoundTrack) > 0) return 0;
  if (HasStageHandler(stream, kSourceStage) != 0 && GetTrackDataSize(stream, kSourceTrack) > 0) return 0;
  if (video && IsVideoInputFull(stream) == 1) return 0;
  const Reading r = ClockReading(stream);
  if (r.time <= 0) return 0;
  // The clock has passed the latest decoded picture, less the margin.
  const MovieClockRecord& c = s.clock;
  // The option is in millionths of a second and is converted to the picture time's scale: 100000
  // at scale 30000 is 3000. With a latest picture at 90000, the stall starts once the clock is
  // past 87000 / 30000, or 2.9 seconds.
  const int32_t margin = MulDiv32(OptionOf(stream, kOptionStallStartMargin), c.spareScale, 1'000'000);
  const int32_t d = int32_t(uint32_t(int32_t(c.spareTime)) - uint32_t(margin));
  if (d <= 0) return 0;
  return RatioAtMost(r.time, r.scale, d, c.spareScale) == 0 ? 1 : 0;
}

int32_t IsStallOver(uint32_t stream) {
  // Once an input is complete there is nothing more to wait for, so the stall must end or playback
  // would hang in it.
  if (AnyStreamEnded(stream) == 1) return 1;
  if (OptionOf(stream, kOptionVideoOn) == 1 && IsVideoInputFull(stream) == 1) return 1;
  if (OptionOf(stream, kOptionSoundOn) == 1 && IsSoundInputFull(stream) == 1) return 1;
  const MovieClockRecord& c = StreamAt(stream).clock;
  const int32_t margin = MulDiv32(OptionOf(stream, kOptionStallEndMargin), c.spareScale, 1'000'000);
  const Reading r = ClockReading(stream);
  // The display counter stands still during a stall, so on that clock this comes true as newly
  // decoded pictures move spareTime forward.
  return RatioAtMost(r.time, r.scale, int32_t(uint32_t(int32_t(c.spareTime)) - uint32_t(margin)), c.spareScale);
}

// Looks at completeSeen and not at endSeen: it is enough that the input has all arrived, even if
// pictures or sound are still to be played.
int32_t AnyStreamEnded(uint32_t stream) {
  if (OptionOf(stream, kOptionVideoOn) == 1 && SinkCompleted(stream, kVideoOutputStage)) return 1;
  if (OptionOf(stream, kOptionSoundOn) == 1 && SinkCompleted(stream, kSoundOutputStage)) return 1;
  for (int32_t track = 0; track < int32_t(kTrackCount); ++track) {
    if (GetTrackCompleted(stream, track) != 0) return 1;
  }
  return 0;
}

// Video alone also honours the fill level option; sound goes by the 80 % rule.
int32_t IsVideoInputFull(uint32_t stream) { return InputFull(stream, kVideoInputStage, true) ? 1 : 0; }
int32_t IsSoundInputFull(uint32_t stream) { return InputFull(stream, kSoundInputStage, false) ? 1 : 0; }

// --- Statistics and timing -----------------------------------------------------------------------

void CountDecodedPictures(uint32_t stream, int32_t n, uint32_t value) {
  StreamStatistics& st = StatisticsOf(stream);
  st.decodedPictures = int32_t(uint32_t(int32_t(st.decodedPictures)) + uint32_t(n));
  Notify(stream, kSlotDecodedNotify, value);
}

void CountSkippedPictures(uint32_t stream, int32_t n, uint32_t value) {
  StreamStatistics& st = StatisticsOf(stream);
  st.skippedPictures = int32_t(uint32_t(int32_t(st.skippedPictures)) + uint32_t(n));
  Notify(stream, kSlotSkippedNotify, value);
}

void UpdateAverageFrameRate(uint32_t stream) {
  StreamTimingBlock& t = TimingOf(stream);
  // Read before the frequency, because ReadClockTicks also stores the tick rate that belongs to
  // the source it used.
  t.lastTime = ReadClockTicks();
  t.clockFrequency = GetClockTicksPerSecond();
  const int32_t n = StatisticsOf(stream).framesOut;
  t.frameCount = n;
  const int64_t span = int64_t(uint64_t(int64_t(t.lastTime)) - uint64_t(int64_t(t.firstFrameTime)));
  // With no time passed the old average stays, which avoids a division by zero. 300 frames in
  // 10000000 ticks at 1000000 per second give 30.
  if (span != 0) {
    const int64_t frames = int64_t(uint64_t(int64_t(t.clockFrequency)) * uint64_t(int64_t(n)));
    t.averageFrameRate = float(frames) / float(span);
  }
}

void InitStreamTimingBlock(uint32_t stream) {
  const uint32_t block = rex::HostToGuest(StreamAt(stream).timingBlock);
  console::memset(block, 0, kStreamTimingBlockSize);
  StreamTimingBlock& t = TimingOf(stream);
  // Must follow the memset: the minimum of a time record starts at the largest value, not at 0.
  for (TimingRecord& r : t.records) InitTimeStats(rex::HostToGuest(&r.stats));
  t.averageFrameRate = Load<float>(kAverageFrameRateStart);
  t.firstFrameTime = 0;
  t.lastTime = 0;
  t.clockFrequency = 0;
  t.frameCount = 0;
}

void ClearStreamStatistics(uint32_t statistics) {
  console::memset(statistics, 0, 14 * 4);
  StreamStatistics& st = *GuestRef<StreamStatistics>(statistics);
  for (auto& record : st.records) ClearThreeDoublewords(rex::HostToGuest(record));
  for (auto& word : st.words38) word = 0;
}

void ClearThreeDoublewords(uint32_t address) {
  for (uint32_t i = 0; i < 3; ++i) Store<int64_t>(address + 8 * i, 0);
}

// --- Presentation-time test ---------------------------------------------------------------------

int32_t IsFrameTimeDueByOptions(uint32_t stream, int32_t time, int32_t scale) {
  // A non-zero option turns pacing off, and every picture is due at once.
  if (OptionOf(stream, kOptionTimeTestOff) != 0) return 1;
  GuestStackFrame frame;
  const uint32_t due = frame.Allocate(4);
  Store<int32_t>(due, 0);
  IsFrameTimeDue(stream, time, scale, due, OptionOf(stream, kOptionLookAhead));
  return Load<int32_t>(due);
}

// The payload holds the picture's time at byte 20 and its scale at byte 24; without a payload
// nothing is due.
int32_t IsFrameInfoDue(uint32_t stream, uint32_t payload) {
  if (payload == 0) return 0;
  return IsFrameTimeDueByOptions(stream, Load<int32_t>(payload + 20), Load<int32_t>(payload + 24));
}

}  // namespace game
