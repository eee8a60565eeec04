/*
 * Keeps the clock of a stream: it samples the selected clock source, stores the reading, and
 * decides from it whether a picture is due. TickAllStreamHandles advances the counters once per
 * display tick and refreshes the reading of streams whose option asks for that; PollStreamClocks
 * refreshes the others. RefreshClockReading is where a source's answer becomes clockTime and
 * clockScale, which the pacing and stall tests then read without asking the source again. A
 * reading means time / scale seconds, and the pacing code takes a scale of 1 as a marker for no
 * clock or no time yet. InitClockRecord has to run before any of this, since it fills the source
 * table and the starting markers.
 */
#include "game/movie_stream/stream_clock.h"

#include <climits>

#include "console/crt.h"
#include "game/movie_stream/sync_clock.h"
#include "game/movie_stream/time_codes.h"
#include "game/support/call_trace.h"
#include "game/support/shared_words.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr int32_t kErrorUserClockHandle = int32_t(0xFF000123);
constexpr int32_t kErrorExtraClockHandle = int32_t(0xFF000124);
constexpr int32_t kErrorExternalClockHandle = int32_t(0xFF000129);
constexpr int32_t kErrorFrameRateHandle = int32_t(0xFF00011B);
constexpr int32_t kErrorPollHandle = int32_t(0xFF00012A);
constexpr int32_t kErrorClockStall = int32_t(0xFF000222);
constexpr int32_t kUnknownFrameRate = 29970;  // the rate assumed for code 0
// Stands for an interval not measured yet, and for no further event in PredictNextEventTime.
constexpr int32_t kNone = 0x7FFFFFFF;
constexpr int32_t kTimedEntryCount = 6;
// Starting values by entry index. The -1 of the fifth entry is what TimedEntryToRate takes as no
// time.
constexpr int32_t kTimedEntryValues[kTimedEntryCount] = {kNone, -1, -1, 0, -1, kNone};

MovieClockRecord& Clock(uint32_t stream) { return StreamAt(stream).clock; }
MovieClockRecord& Record(uint32_t record) { return *GuestRef<MovieClockRecord>(record); }
int32_t TickRate() { return Streams()->tickRate; }
// Adds as unsigned, so that a counter passing 0x7FFFFFFF wraps to the lowest negative value
// instead of being a signed overflow, which C++ leaves undefined.
int32_t Wrapping(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

void WriteReading(uint32_t time, uint32_t scale, int32_t t, int32_t s) {
  Store<int32_t>(time, t);
  Store<int32_t>(scale, s);
}

bool IsPlayingOrFinished(int32_t state) { return state == 4 || state == -4 || state == 6 || state == -6; }

// Signed 64-bit division truncating toward zero, 0 for a zero divisor.
int64_t Divide(int64_t a, int64_t b) {
  // The lowest 64-bit value divided by -1 does not fit in 64 bits, so that pair gives 0 too.
  if (b == 0 || (a == INT64_MIN && b == -1)) return 0;
  return a / b;
}

}  // namespace

// --- Data ---------------------------------------------------------------------------

int32_t FrameRateOfCode(int32_t code) {
  // Rates are in thousandths of a frame per second, so 29970 means 29.97. The table is read from
  // guest memory and holds its values only after WriteStreamClockImageData has run. Callers take 0
  // as an unknown rate.
  if (code < 0 || code >= int32_t(kFrameRateCodeCount)) return 0;
  return Load<int32_t>(kFrameRateTable + 4 * uint32_t(code));
}

int32_t GetStreamFrameRateCode(uint32_t stream) { return Clock(stream).currentTimeCode.rateCode; }

// --- Set-up -------------------------------------------------------------------------

void InitClockRecord(uint32_t stream, uint32_t record) {
  MovieClockRecord& c = Record(record);
  // The wipe must come before the sources are set: they go into the stream's own clock record, and
  // if `record` is that one, a later wipe would empty the table again. Entries not set below stay
  // 0, which ReadClockSource treats as no clock.
  console::memset(record, 0, sizeof(MovieClockRecord));
  SetClockSource(stream, rex::HostRoutineAddress<&NoClockSource>(), kNoClockSourceIndex);
  SetClockSource(stream, rex::HostRoutineAddress<&DisplayCounterClockSource>(), kDisplayCounterSourceIndex);
  SetClockSource(stream, rex::HostRoutineAddress<&StateOnlyClockSource>(), kStateOnlySourceIndex);
  SetClockSource(stream, rex::HostRoutineAddress<&ExternalClockSource>(), kExternalClockSourceIndex);
  ClearTimeCode(rex::HostToGuest(&c.currentTimeCode));
  for (int32_t i = 0; i < kTimedEntryCount; ++i) InitTimedEntry(rex::HostToGuest(&c.timedEntries[i]), kTimedEntryValues[i]);
  c.ptsA = -1;
  c.ptsB = -1;
  c.soundRate = 1;
  c.lastFrameTime = kNoSample;
  c.lastFrameScale = 1;
  c.spareTime = kNoSample;
  c.spareScale = 1;
  c.clockTime = kNoTimeYet;
  c.clockScale = 1;
  c.lastEventTime = kNoSample;
  // The minimum and the smoothed interval start at the largest value and the maximum at 0, so the
  // first measured interval replaces all three.
  c.smoothedInterval = kNone;
  c.maxInterval = 0;
  c.minInterval = kNone;
  c.stepIncrement = kDefaultStepIncrement;
  c.words688[1] = 1;
  // Above either allowance in DecideFrameInWindow, so the first picture inside the window is
  // decided by the clock and not by a lastDecision nobody has made yet.
  c.lateCount = 100;
  c.lastLateFrameTime = -1;
  c.lastDecision = 0;
  c.lastDecidedFrameTime = -1;
  // -1 means not started: the counter does not advance until the first picture tested against it
  // sets it to 0.
  c.playCounter = -1;
  c.extLastSample = kNoSample;
  c.extScale = 1;
  c.extWrap = -1;
  for (auto& word : StreamAt(stream).clockTail) word = 0;
}

// An index outside the table is ignored, and a function of 0 empties the entry.
void SetClockSource(uint32_t stream, uint32_t function, int32_t index) {
  if (index < 0 || index >= int32_t(kClockSourceCount)) return;
  Clock(stream).clockSources[index] = function;
}

// Installing a function also selects it through the clock source option. Passing 0 empties the
// entry but leaves the option alone, so a stream still set to the user source then reads as having
// no clock.
int32_t SetUserClockSource(uint32_t stream, uint32_t function) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorUserClockHandle);
  SetClockSource(stream, function, kUserClockSourceIndex);
  if (function != 0) SetHandleSlotWord(stream, kClockSourceOption, kUserClockSourceIndex);
  return 0;
}

// Only fills the table entry; the source takes effect once the clock source option selects it.
int32_t SetExtraClockSource(uint32_t stream, uint32_t function) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorExtraClockHandle);
  SetClockSource(stream, function, kExtraClockSourceIndex);
  return 0;
}

// `wrap` is the largest value the external clock reaches before it returns to 0, and `argument` is
// handed back to the function at every call.
int32_t SetExternalClock(uint32_t stream, uint32_t function, int32_t wrap, uint32_t argument) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorExternalClockHandle);
  MovieClockRecord& c = Clock(stream);
  c.extWrap = wrap;
  c.extClockArg = argument;
  c.extClock = function;
  return 0;
}

// --- Clock sources --------------------------------------------------------------------

int32_t CheckClockState(uint32_t stream, uint32_t time, uint32_t scale) {
  // A result of 1 means nothing was written and the caller has to supply the reading; with 0 the
  // marker is already in place.
  if (IsPlayingOrFinished(StreamAt(stream).streamState)) return 1;
  WriteReading(time, scale, kNoTimeYet, 1);
  return 0;
}

int32_t NoClockSource(uint32_t stream, uint32_t time, uint32_t scale) {
  // The two markers lead to different pacing: with kNoClock a picture is due at once, while
  // kNoTimeYet sends IsFrameTimeDue to the play counter.
  WriteReading(time, scale, IsPlayingOrFinished(StreamAt(stream).streamState) ? kNoClock : kNoTimeYet, 1);
  return 0;
}

int32_t DisplayCounterClockSource(uint32_t stream, uint32_t time, uint32_t scale) {
  // The counter is in units of the tick rate, so 119880 at a rate of 59940 is 2 seconds.
  if (CheckClockState(stream, time, scale) == 1) WriteReading(time, scale, Clock(stream).displayCounter, TickRate());
  return 0;
}

// Writes no reading while the stream plays or has finished.
int32_t StateOnlyClockSource(uint32_t stream, uint32_t time, uint32_t scale) {
  CheckClockState(stream, time, scale);
  return 0;
}

// Returns a running total and not the raw sample: the differences between samples are added to
// extTotal, which bridges wraps and leaves out the time spent paused or stalled.
int32_t ExternalClockSource(uint32_t stream, uint32_t time, uint32_t scale) {
  if (CheckClockState(stream, time, scale) == 0) return 0;
  MovieClockRecord& c = Clock(stream);
  if (c.extClock == 0) {
    WriteReading(time, scale, kNoClock, 1);
    return 0;
  }
  GuestStackFrame frame;
  const uint32_t sample_word = frame.Allocate(8);
  // Gives the function's outputs defined values, 0 at scale 1, in case it writes nothing.
  Store<int32_t>(sample_word, 0);
  Store<int32_t>(sample_word + 4, 1);
  const int32_t result = CallGuest<int32_t>(uint32_t(c.extClock), uint32_t(c.extClockArg), sample_word, sample_word + 4);
  const int32_t sample = Load<int32_t>(sample_word);
  // The first sample only sets the starting point, because there is nothing to take a difference
  // from.
  if (IsDisplayCounterRunning(stream) == 1 && c.extLastSample != kNoSample) {
    // With a largest value of 999, going from 990 to 5 gives -985, and 999 - 985 + 1 makes it the
    // 15 steps really taken. An extWrap of -1 leaves the difference unchanged.
    int32_t d = int32_t(uint32_t(sample) - uint32_t(int32_t(c.extLastSample)));
    // The clock wrapped from its largest value to 0.
    if (d < 0) d = Wrapping(Wrapping(c.extWrap, d), 1);
    c.extTotal = Wrapping(c.extTotal, d);
  }
  // Stored even while the counter is not running; otherwise the whole pause would be added in one
  // jump on resuming.
  c.extLastSample = sample;
  c.extScale = Load<int32_t>(sample_word + 4);
  WriteReading(time, scale, c.extTotal, c.extScale);
  return result;
}

// --- Readings and predicates -------------------------------------------------------------

void GetClockReading(uint32_t stream, uint32_t time, uint32_t scale) {
  // Gives the reading stored by the last refresh and does not call the source.
  WriteReading(time, scale, Clock(stream).clockTime, Clock(stream).clockScale);
}

int32_t IsDisplayCounterRunning(uint32_t stream) {
  const StreamHandle& s = StreamAt(stream);
  return s.streamState == 4 && s.pauseNesting == 0 && s.statistics[kStatStalled] == 0 ? 1 : 0;
}

// Goes by the requested state and not by pause or stall, so this counter can move on while the
// display counter stands.
int32_t IsPlayCounterRunning(uint32_t stream, uint32_t record) {
  return Record(record).playCounter != -1 && StreamAt(stream).requestedState == 4 ? 1 : 0;
}

// --- Advancing ----------------------------------------------------------------------------

void AdvanceClocksPerDisplayFrame(uint32_t stream) {
  MovieClockRecord& c = Clock(stream);
  const int32_t v = c.stepIncrement;
  if (IsDisplayCounterRunning(stream) == 1) c.displayCounter = Wrapping(c.displayCounter, v);
  if (IsPlayCounterRunning(stream, rex::HostToGuest(&c)) == 1) c.playCounter = Wrapping(c.playCounter, v);
}

// A repeated pause advances the counters by one frame period.
void ApplyPauseToClocks(uint32_t stream, int32_t value) {
  if (value != 2) return;
  GuestStackFrame frame;
  const uint32_t parts = frame.Allocate(8);
  GetFrameRateParts(stream, parts, parts + 4);
  const int32_t scale = Load<int32_t>(parts), rate = Load<int32_t>(parts + 4);
  AdvanceDisplayCounters(stream, scale, rate);
  AdvanceExternalTotal(stream, scale, rate);
}

void AdvanceDisplayCounters(uint32_t stream, int32_t scale, int32_t rate) {
  // One frame period in counter units: at a tick rate of 59940, a period of 1000 / 29970 adds
  // 2000. An unknown frame rate comes with a scale of 0 and adds nothing.
  const int32_t inc = MulDiv32(TickRate(), scale, rate);
  StreamLocked locked;
  MovieClockRecord& c = Clock(stream);
  c.displayCounter = Wrapping(c.displayCounter, inc);
  c.playCounter = Wrapping(c.playCounter, inc);
}

void AdvanceExternalTotal(uint32_t stream, int32_t scale, int32_t rate) {
  MovieClockRecord& c = Clock(stream);
  // The same period in the external clock's own scale: 90000 * 1000 / 29970 gives 3003.
  const int32_t inc = MulDiv32(c.extScale, scale, rate);
  StreamLocked locked;
  c.extTotal = Wrapping(c.extTotal, inc);
}

// A code without a rate (0, or one the table has none for) counts as
// unknown: no frame period.
void GetFrameRateParts(uint32_t stream, uint32_t scale_out, uint32_t rate_out) {
  const int32_t rate = FrameRateOfCode(GetStreamFrameRateCode(stream));
  // The period is scale / rate seconds. For an unknown rate only the scale is 0; the rate stays
  // non-zero so that the caller's MulDiv32 yields 0 and not its zero-divisor limit.
  Store<int32_t>(scale_out, rate != 0 ? 1000 : 0);
  Store<int32_t>(rate_out, rate != 0 ? rate : kUnknownFrameRate);
}

int32_t GetMovieFrameRate(uint32_t stream, uint32_t rate_out) {
  // Stored before the handle is checked, so the caller finds -1 after a failure as well as for an
  // unknown rate, which still returns 0.
  Store<int32_t>(rate_out, -1);
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorFrameRateHandle);
  if (const int32_t rate = FrameRateOfCode(GetStreamFrameRateCode(stream)); rate != 0) Store<int32_t>(rate_out, rate);
  return 0;
}

// --- Clock stall check ----------------------------------------------------------------------

void ResetElapsedBase(uint32_t stream, uint32_t record) {
  MovieClockRecord& c = Record(record);
  // RefreshClockReading calls this when the reading changes, so the elapsed time counts from the
  // last change. It is measured on the raw counter behind the reading, which can show time passing
  // while the reading stands.
  c.elapsedBase = OptionOf(stream, kRefreshOnTickOption) == 1 ? c.displayCounter : c.extTotal;
}

void GetElapsedSinceBase(uint32_t stream, uint32_t record, uint32_t time, uint32_t scale) {
  const MovieClockRecord& c = Record(record);
  // Has to make the same choice of counter as ResetElapsedBase, or the difference would mix two
  // unrelated counts.
  if (OptionOf(stream, kRefreshOnTickOption) == 1) {
    WriteReading(time, scale, int32_t(uint32_t(c.displayCounter) - uint32_t(int32_t(c.elapsedBase))), TickRate());
  } else {
    WriteReading(time, scale, int32_t(uint32_t(c.extTotal) - uint32_t(int32_t(c.elapsedBase))), c.extScale);
  }
}

int32_t IsClockStalledTooLong(uint32_t stream) {
  const int32_t limit = OptionOf(stream, kClockStallLimitOption);
  // The check covers streams with sound only, and a limit of 0 switches it off.
  if (OptionOf(stream, kOptionSoundOn) == 0 || limit == 0) return 0;
  GuestStackFrame frame;
  const uint32_t pair = frame.Allocate(8);
  GetElapsedSinceBase(stream, rex::HostToGuest(&Clock(stream)), pair, pair + 4);
  // Whole seconds, with the fraction dropped: for a limit of 5, an elapsed 5.9 seconds still
  // passes and 6 seconds is too long.
  const int64_t seconds = Divide(Load<int32_t>(pair), Load<int32_t>(pair + 4));
  return seconds > limit ? 1 : 0;
}

int32_t CheckClockStall(uint32_t stream) {
  if (IsClockStalledTooLong(stream) != 1) return 0;
  RecordMovieError(stream, kErrorClockStall);
  return 1;
}

// --- Interval statistics ----------------------------------------------------------------------

void UpdateEventInterval(uint32_t record, int32_t time) {
  MovieClockRecord& c = Record(record);
  // The first event has no predecessor, so it only sets the starting point.
  if (c.lastEventTime == kNoSample) {
    c.lastEventTime = time;
    return;
  }
  const int32_t d = int32_t(uint32_t(time) - uint32_t(int32_t(c.lastEventTime)));
  // Events with the same time count as one and do not pull the minimum down to 0.
  if (d == 0) return;
  c.lastEventTime = time;
  if (d > c.maxInterval) c.maxInterval = d;
  if (d < c.minInterval) c.minInterval = d;
  const int32_t smoothed = c.smoothedInterval;
  // A longer interval is taken over at once, while a shorter one is approached slowly, so the
  // estimate leans towards the late side.
  if (smoothed == kNone || smoothed <= d) {
    c.smoothedInterval = d;
    return;
  }
  // Follows a decrease by an eighth of the gap per sample.
  const int32_t step = int32_t((int64_t(smoothed) - d) / 8);
  // From 1000 towards 200 the step is 100, giving 900. Once the gap is under 8 the step becomes 0,
  // and the value jumps to the target instead of stopping short of it.
  c.smoothedInterval = step == 0 ? d : smoothed - step;
}

// Tries the smoothed interval, then the longest one seen. With a last event at 1000 and intervals
// of 100 and 150, a time of 1050 gives 1100, 1120 gives 1150, and from 1150 on there is no
// prediction.
int32_t PredictNextEventTime(uint32_t record, int32_t time) {
  const MovieClockRecord& c = Record(record);
  const int32_t a = Wrapping(c.lastEventTime, c.smoothedInterval);
  const int32_t b = Wrapping(c.lastEventTime, c.maxInterval);
  if (time < a) return a;
  if (time < b) return b;
  return kNone;
}

// --- Conversions ------------------------------------------------------------------------------

int32_t PtsToRate(uint32_t record, int32_t rate) {
  const int64_t pts = Record(record).ptsB;
  if (pts < 0) return -1;
  // Converts from 90000 units per second, so 180000 at a rate of 1000 is 2000. The product is
  // formed in 128 bits because a 64-bit time multiplied by a rate may not fit in 64.
  return int32_t(uint32_t(uint64_t(__int128(pts) * rate / 90000)));
}

int32_t TimedEntryToRate(uint32_t record, int32_t rate, uint32_t present_out) {
  const MovieClockRecord& c = Record(record);
  const TimedEntry& sixth = c.timedEntries[5];
  const TimedEntry& fifth = c.timedEntries[4];
  Store<int32_t>(present_out, sixth.present);
  // The sixth entry wins whenever it is present; the fifth is the fallback, and -1 means neither
  // has a time. present_out tells the caller which case applied.
  if (sixth.present != 0) return MulDiv32(sixth.value, rate, sixth.scale);
  if (fifth.value < 0) return -1;
  return MulDiv32(fifth.value, rate, fifth.scale);
}

// ReadClockWithOffset compares `b` with the clock's scale and adds `a` to the time only when they
// match.
void SetSoundTimePair(uint32_t record, int32_t a, int32_t b) {
  Record(record).soundTimeA = a;
  Record(record).soundTimeB = b;
}

// --- Refresh, display-tick step and polling ---------------------------------------------------

void RunStreamIdleStep() { TickAllStreamHandles(); }

void TickAllStreamHandles() {
  // The table and the handles' states change under the library lock.
  LibraryLock lock;
  // Counts once per call, however many streams there are; ReadClockTicks derives time from it when
  // it has no better timer.
  Streams()->tickRecord[0] = Wrapping(Streams()->tickRecord[0], 1);
  for (uint32_t i = 0; i < kStreamHandleCount; ++i) {
    if (const uint32_t stream = Streams()->streamHandles[i]; ValidateStreamHandle(stream) == 0) TickStreamHandle(stream);
  }
}

void TickStreamHandle(uint32_t stream) {
  // The counters move first, so a refresh in the same tick already includes this step.
  AdvanceClocksPerDisplayFrame(stream);
  if (OptionOf(stream, kRefreshOnTickOption) == 1) RefreshClockReading(stream);
}

int32_t PollStreamClocks(uint32_t stream) {
  TraceCall(stream != 0 ? "PollStreamClocks(one)" : "PollStreamClocks(all)");
  LibraryLock lock;
  if (stream != 0) return PollStreamHandleClock(stream);
  // A failing stream does not stop the loop, and the last non-zero result is the one returned.
  int32_t result = 0;
  for (uint32_t i = 0; i < kStreamHandleCount; ++i) {
    const uint32_t entry = Streams()->streamHandles[i];
    if (entry == 0) continue;
    if (const int32_t r = PollStreamHandleClock(entry); r != 0) result = r;
  }
  return result;
}

int32_t PollStreamHandleClock(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorPollHandle);
  // A stream refreshed on the display tick is left alone here, and the poll still counts as a
  // success.
  if (OptionOf(stream, kRefreshOnTickOption) != 1) RefreshClockReading(stream);
  return 0;
}

void RefreshClockReading(uint32_t stream) {
  GuestStackFrame frame;
  const uint32_t pair = frame.Allocate(8);
  ReadClockSource(stream, pair, pair + 4);
  const int32_t t = Load<int32_t>(pair), s = Load<int32_t>(pair + 4);
  MovieClockRecord& c = Clock(stream);
  // A changed scale counts as a change too. If both values are the same, the elapsed base stays,
  // and this is how a standing clock is noticed.
  if (t != c.clockTime || s != c.clockScale) {
    ResetElapsedBase(stream, rex::HostToGuest(&c));
    c.clockTime = t;
    c.clockScale = s;
  }
  // Set at every refresh, even when the reading is the same as before.
  StreamAt(stream).pendingWork = 1;
}

// An option 15 outside the table's seven entries selects no clock.
int32_t ReadClockSource(uint32_t stream, uint32_t time, uint32_t scale) {
  StreamLocked locked;
  const int32_t index = OptionOf(stream, kClockSourceOption);
  uint32_t source = 0;
  // The range is checked before the table is read; a bad index and an empty entry both end in
  // NoClockSource.
  if (index >= 0 && index < int32_t(kClockSourceCount)) source = Clock(stream).clockSources[index];
  if (source == 0) return NoClockSource(stream, time, scale);
  return CallGuest<int32_t>(source, stream, time, scale);
}

// The product is formed in 64 bits and the quotient drops its fraction; just the low 32 bits are
// kept. A zero divisor gives the largest value when a and b have the same sign and the lowest when
// they differ.
int32_t MulDiv32(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return (a ^ b) >= 0 ? INT32_MAX : INT32_MIN;
  return int32_t(uint32_t(uint64_t((int64_t(a) * int64_t(b)) / c)));
}

// --- Tick clock, time statistics and rational helpers ------------------------------------------

namespace {

void SetTicksPerSecond(int64_t value) {
  StoreSharedDoubleword(rex::HostToGuest(&ClockGlobals()->ticksPerSecond), uint64_t(value));
}

}  // namespace

// Picks one of three time sources: the performance counter, the external clock of the last checked
// stream, or the display tick count. Every path stores the matching ticks per second before it
// returns, so value and rate belong together.
int64_t ReadClockTicks() {
  if (IsPerfTimerCoarse() == 0) {
    SetTicksPerSecond(GetPerfFrequency());
    return ReadPerfCounter();
  }
  // The last checked handle is a shared word (noted by callers on several
  // threads).
  const uint32_t last = LoadSharedWord(kStreamGlobalsAddress + uint32_t(offsetof(StreamGlobals, lastValidHandle)));
  if (last != 0 && StreamAt(last).streamState != 0 && Clock(last).extClock != 0) {
    GuestStackFrame frame;
    const uint32_t pair = frame.Allocate(8);
    Store<int32_t>(pair, 0);
    Store<int32_t>(pair + 4, 1);
    CallGuest<int32_t>(uint32_t(Clock(last).extClock), uint32_t(Clock(last).extClockArg), pair, pair + 4);
    SetTicksPerSecond(Load<int32_t>(pair + 4));
    return Load<int32_t>(pair);
  }
  SetTicksPerSecond(Streams()->tickRecord[2]);
  // One display tick counts as 1000 units, which at a rate of 59940 makes 60 ticks about 1.001
  // seconds.
  return int32_t(uint32_t(int32_t(Streams()->tickRecord[0])) * 1000u);
}

int64_t GetClockTicksPerSecond() {
  const uint32_t word = rex::HostToGuest(&ClockGlobals()->ticksPerSecond);
  // 0 means no source has been read yet, so one reading is taken just for the rate it stores.
  if (int64_t(LoadSharedDoubleword(word)) == 0) ReadClockTicks();
  return int64_t(LoadSharedDoubleword(word));
}

void InitTimeStats(uint32_t stats) {
  TimeStats& t = *GuestRef<TimeStats>(stats);
  t.sum = 0;
  // Any first sample is lower, so it becomes the minimum. While the count is 0, this is not a
  // measured time.
  t.minimum = INT64_MAX;
  t.maximum = 0;
  t.count = 0;
}

void AddTimeSample(uint32_t stats, int64_t value) {
  TimeStats& t = *GuestRef<TimeStats>(stats);
  t.sum = int64_t(uint64_t(int64_t(t.sum)) + uint64_t(value));
  if (value < t.minimum) t.minimum = value;
  if (value > t.maximum) t.maximum = value;
  t.count = Wrapping(t.count, 1);
}

int64_t MulDivRound64(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return (a ^ b) >= 0 ? INT64_MAX : INT64_MIN;
  // The sign is worked out apart from the magnitudes, so halves round away from zero on both
  // sides: 7 * 1 / 2 gives 4 and -7 * 1 / 2 gives -4.
  const bool negative = ((a < 0) != (b < 0)) != (c < 0);
  using U128 = unsigned __int128;
  // The lowest 64-bit value has no positive counterpart, so 1 is added before negating and again
  // afterwards in 128 bits.
  auto magnitude = [](int64_t v) { return v < 0 ? U128(-(v + 1)) + 1 : U128(v); };
  const U128 m = magnitude(c);
  const U128 q = (magnitude(a) * magnitude(b) + m / 2) / m;
  const uint64_t low = uint64_t(q);
  return int64_t(negative ? 0 - low : low);
}

// Tests a / b <= c / d by cross multiplication in 64 bits, so nothing is rounded or overflows: 1/2
// against 2/3 becomes 3 <= 4. The order holds for positive scales.
int32_t RatioAtMost(int32_t a, int32_t b, int32_t c, int32_t d) {
  return int64_t(a) * d <= int64_t(b) * c ? 1 : 0;
}

// --- Frame pacing -------------------------------------------------------------------------------

void IsFrameTimeDue(uint32_t stream, int32_t time, int32_t scale, uint32_t due_out, int32_t look_ahead) {
  const MovieClockRecord& c = Clock(stream);
  const int32_t ct = c.clockTime, cs = c.clockScale;
  if (cs == 1) {
    if (ct == kNoClock) {
      Store<int32_t>(due_out, 1);
    } else {
      IsFrameDueOnPlayCounter(stream, time, scale, due_out);
    }
    return;
  }
  // The look-ahead is in display counter units and is converted to the clock's scale: 1000 at a
  // tick rate of 59940 becomes 1501 at scale 90000.
  const int32_t ahead = int32_t(Divide(int64_t(cs) * look_ahead, TickRate()));
  const int32_t now = Wrapping(ct, ahead);
  // Pictures timed by the display counter are compared directly; the other sources go through the
  // tolerance window.
  if (OptionOf(stream, kClockSourceOption) == kDisplayCounterSourceIndex) {
    Store<int32_t>(due_out, RatioAtMost(time, scale, now, cs));
    return;
  }
  DecideFrameInWindow(stream, time, scale, now, cs, due_out);
}

void IsFrameDueOnPlayCounter(uint32_t stream, int32_t time, int32_t scale, uint32_t due_out) {
  MovieClockRecord& c = Clock(stream);
  // The first picture starts the counter and is shown at once; later ones are measured from that
  // moment.
  if (c.playCounter < 0) {
    c.playCounter = 0;
    Store<int32_t>(due_out, 1);
    return;
  }
  Store<int32_t>(due_out, RatioAtMost(time, scale, c.playCounter, TickRate()));
}

void DecideFrameInWindow(uint32_t stream, int32_t time, int32_t scale, int32_t now, int32_t clock_scale,
                         uint32_t due_out) {
  MovieClockRecord& c = Clock(stream);
  // The option is in ten-thousandths of a second: 50 at scale 90000 is a tolerance of 450 either
  // way.
  const int32_t tolerance = int32_t(Divide(int64_t(OptionOf(stream, kPacingToleranceOption)) * clock_scale, 10000));
  if (RatioAtMost(time, scale, Wrapping(now, tolerance), clock_scale) == 0) {
    Store<int32_t>(due_out, 0);
    return;
  }
  if (RatioAtMost(time, scale, int32_t(uint32_t(now) - uint32_t(tolerance)), clock_scale) == 1) {
    Store<int32_t>(due_out, 1);
    // The same picture may be tested many times, so it counts as late once, and not at all if it
    // was last decided inside the window.
    if (time != c.lastDecidedFrameTime && time != c.lastLateFrameTime) {
      c.lastLateFrameTime = time;
      c.lateCount = Wrapping(c.lateCount, 1);
    }
    return;
  }
  // Inside the window: 24-frame material on a 59.94 Hz display may be late
  // once and still keep its cadence.
  const int32_t code = GetStreamFrameRateCode(stream);
  const int32_t allowance =
      TickRate() == 59940 && (code == 0 || code == 1 || code == 2) && c.stepIncrement == kDefaultStepIncrement ? 1 : 0;
  // With no more late pictures than allowed, the previous answer is repeated, so small jitter
  // around the exact time cannot flip the result. Otherwise the plain comparison decides.
  const int32_t due = c.lateCount > allowance ? RatioAtMost(time, scale, now, clock_scale) : int32_t(c.lastDecision);
  // Counting starts again after each decision inside the window.
  c.lateCount = 0;
  c.lastDecidedFrameTime = time;
  c.lastDecision = due;
  Store<int32_t>(due_out, due);
}

int32_t IsNextFrameDue(uint32_t stream) {
  const StreamHandle& s = StreamAt(stream);
  const MovieClockRecord& c = s.clock;
  // Before the first picture there is nothing to measure from, so the next one is due.
  if (s.statistics[0] == 0 || c.lastFrameTime == kNoSample) return 1;
  const int32_t e = c.lastFrameScale;
  // A fixed period of 2000 / 59940 seconds, whatever the stream's own frame rate: at scale 30000
  // that is 1001.
  const int32_t period = int32_t(int64_t(e) * 2000 / 59940);
  return RatioAtMost(Wrapping(c.lastFrameTime, period), e, c.clockTime, c.clockScale);
}

// --- Data and routines ---------------------------------------------------------------------------

void WriteStreamClockImageData() {
  // FrameRateOfCode reads these guest words, so they must be written before a frame rate is asked
  // for.
  for (uint32_t i = 0; i < kFrameRateCodeCount; ++i) Store<int32_t>(kFrameRateTable + 4 * i, kFrameRatesOfCodes[i]);
  WriteSyncClockImageData();
}

void WriteStreamClockTables() { WriteTimeCodeConverterTable(); }

void RegisterStreamClockRoutines(rex::FunctionTableBuilder& builder) {
  // InitClockRecord stores these four routines by address and ReadClockSource calls them through
  // CallGuest, so each is registered under the same address.
  builder.Add(rex::HostRoutineAddress<&NoClockSource>(), &rex::GuestAdapter<&NoClockSource>);
  builder.Add(rex::HostRoutineAddress<&DisplayCounterClockSource>(), &rex::GuestAdapter<&DisplayCounterClockSource>);
  builder.Add(rex::HostRoutineAddress<&StateOnlyClockSource>(), &rex::GuestAdapter<&StateOnlyClockSource>);
  builder.Add(rex::HostRoutineAddress<&ExternalClockSource>(), &rex::GuestAdapter<&ExternalClockSource>);
  RegisterTimeCodeRoutines(builder);
}

}  // namespace game
