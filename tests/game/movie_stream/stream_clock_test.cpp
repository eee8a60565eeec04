// The stream handle's clocks: the record's set-up and its sources by state,
// the external clock's wrap and pauses, the per-frame and pause advances,
// the clock-stall limit, the interval statistics, the conversions, the
// refresh in the idle step or by polling, the rational helpers, the tick
// clock's three sources, the time codes and the frame pacing decision.
#include "game/movie_stream/stream_clock.h"

#include <deque>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/movie_stream/sync_clock.h"
#include "game/movie_stream/time_codes.h"
#include "stream_test.h"

namespace {

using namespace streamtest;

// The tick counts below rest on this rate: a frame of 29.97 material takes 59,940 x 1000 / 29,970
// = 2000 ticks, without a remainder.
constexpr int32_t kTickRate = 59940;

// Holds one stream without tracks whose clock record has just been set up. The tests choose state,
// source and counters themselves and call the clock code by handle, by record address or through
// the handle table.
class StreamClock : public StreamLayer {
 protected:
  void SetUp() override {
    StreamLayer::SetUp();
    Streams()->tickRate = kTickRate;
    Streams()->tickRecord[2] = kTickRate;
    stream_ = BuildStream({}, 2048);
    InitClockRecord(stream_, Rec());
    // RunStreamIdleStep and PollStreamClocks(0) are given no handle; they find the stream in this
    // table.
    Streams()->streamHandles[0] = stream_;
    SetMovieErrorCallback(0, error_callback_, 0);
  }
  MovieClockRecord& C() { return StreamAt(stream_).clock; }
  uint32_t Rec() { return rex::HostToGuest(&StreamAt(stream_).clock); }
  int32_t Opt(int32_t option) { return StreamAt(stream_).effectiveOptions[option]; }
  void SetOption(int32_t option, int32_t value) { StreamAt(stream_).effectiveOptions[option] = value; }
  // Asks the selected source now and gives what it wrote to scratch memory. Reading() gives the
  // pair that the last refresh left in the record, which can be older.
  std::pair<int32_t, int32_t> Read() {
    ReadClockSource(stream_, kScratch, kScratch + 4);
    return {Load<int32_t>(kScratch), Load<int32_t>(kScratch + 4)};
  }
  std::pair<int32_t, int32_t> Reading() { return {C().clockTime, C().clockScale}; }
  // An external clock that answers the queued samples at the given scale
  // and returns 7.
  uint32_t ExternalClock(int32_t scale) {
    // The argument arrives in r3, the addresses for time and scale in r4 and r5, and the result
    // goes back in r3. The queue is looked at during the call, so samples can be added after
    // registering; an empty queue answers 0.
    return fakes_.AddAnywhere([this, scale](rex::PPCContext& ctx, uint8_t*) {
      ext_arguments_.push_back(ctx.r3.u32);
      Store<int32_t>(ctx.r4.u32, samples_.empty() ? 0 : samples_.front());
      if (!samples_.empty()) samples_.pop_front();
      Store<int32_t>(ctx.r5.u32, scale);
      ctx.r3.u64 = 7;
    });
  }

  uint32_t stream_ = 0;
  std::deque<int32_t> samples_;
  std::vector<uint32_t> ext_arguments_;
};

// --- The record and its sources --------------------------------------------------------

TEST_F(StreamClock, SetUpGivesTheStartValuesAndFourSources) {
  const MovieClockRecord& c = C();
  // Slots 4 and 6 are filled later by the user source and the extra source.
  for (uint32_t i : {0u, 1u, 3u, 5u}) EXPECT_NE(uint32_t(c.clockSources[i]), 0u) << i;
  for (uint32_t i : {2u, 4u, 6u}) EXPECT_EQ(uint32_t(c.clockSources[i]), 0u) << i;
  const int32_t values[6] = {0x7FFFFFFF, -1, -1, 0, -1, 0x7FFFFFFF};
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(c.timedEntries[i].value, values[i]);
    EXPECT_EQ(c.timedEntries[i].scale, 1);
    EXPECT_EQ(c.timedEntries[i].present, 0);
  }
  EXPECT_EQ(c.ptsB, -1);
  // -1 with scale 1 stands for no time yet; frame pacing then goes by the play counter.
  EXPECT_EQ(Reading(), std::make_pair(-1, 1));
  EXPECT_EQ(c.lastFrameTime, -5);
  EXPECT_EQ(c.smoothedInterval, 0x7FFFFFFF);
  EXPECT_EQ(c.stepIncrement, 1000);
  EXPECT_EQ(c.lateCount, 100);
  // At -1 the play counter has not started, and display frames do not advance it.
  EXPECT_EQ(c.playCounter, -1);
  EXPECT_EQ(c.extLastSample, -5);
  EXPECT_EQ(c.extWrap, -1);
}

TEST_F(StreamClock, EachSourceReadsByTheStreamState) {
  C().displayCounter = 1234;
  struct Case {
    int32_t option15, state;
    std::pair<int32_t, int32_t> reading;
  };
  const std::pair<int32_t, int32_t> untouched{555, 556};
  // The pair -2, 1 means no clock and -1, 1 no time yet. States 4, 6, -4 and -6 ask the source; 1,
  // 2 and 3 give -1, 1 without it, even where the slot is empty. Source 3 writes nothing, so the
  // caller's values stay.
  for (const Case& c : {Case{0, 4, {-2, 1}}, Case{0, 3, {-1, 1}}, Case{0, -6, {-2, 1}},
                       Case{1, 4, {1234, kTickRate}}, Case{1, -4, {1234, kTickRate}}, Case{1, 6, {1234, kTickRate}},
                       Case{1, 2, {-1, 1}}, Case{2, 4, {-2, 1}} /* an empty entry */, Case{3, 4, untouched},
                       Case{3, 1, {-1, 1}}, Case{5, 4, {-2, 1}} /* no external clock */, Case{5, 3, {-1, 1}},
                       // Beyond the table's seven entries: no clock.
                       Case{9, 4, {-2, 1}}, Case{9, 2, {-1, 1}}, Case{-1, 4, {-2, 1}}}) {
    StreamAt(stream_).streamState = c.state;
    SetOption(15, c.option15);
    Store<int32_t>(kScratch, untouched.first);
    Store<int32_t>(kScratch + 4, untouched.second);
    EXPECT_EQ(Read(), c.reading) << c.option15 << " " << c.state;
  }
}

TEST_F(StreamClock, UserAndExtraSourcesGoInTheirSlots) {
  const uint32_t user = fakes_.AddAnywhere([](rex::PPCContext& ctx, uint8_t*) {
    Store<int32_t>(ctx.r4.u32, 42);
    Store<int32_t>(ctx.r5.u32, 1000);
    ctx.r3.u64 = 3;
  });
  SetOption(15, 2);
  EXPECT_EQ(SetUserClockSource(stream_, 0), 0);
  EXPECT_EQ(Opt(15), 2) << "a null source leaves option 15";
  // Setting a user source also selects it, by moving option 15 to its slot 4. The extra source
  // below only fills slot 6 and leaves the selection alone.
  EXPECT_EQ(SetUserClockSource(stream_, user), 0);
  EXPECT_EQ(Opt(15), 4);
  StreamAt(stream_).streamState = 4;
  EXPECT_EQ(ReadClockSource(stream_, kScratch, kScratch + 4), 3);
  EXPECT_EQ(Load<int32_t>(kScratch), 42);
  EXPECT_EQ(SetExtraClockSource(stream_, user), 0);
  EXPECT_EQ(uint32_t(C().clockSources[6]), user);
  EXPECT_EQ(Opt(15), 4);
  EXPECT_EQ(SetUserClockSource(0, user), int32_t(0xFF000123));
  EXPECT_EQ(SetExtraClockSource(0, user), int32_t(0xFF000124));
  EXPECT_EQ(SetExternalClock(0, user, 0, 0), int32_t(0xFF000129));
}

TEST_F(StreamClock, ExternalClockCountsPlayingTimeAcrossItsWrap) {
  // 99 is the last value before the counter returns to 0; 0x5150 is handed to the clock at each
  // call.
  EXPECT_EQ(SetExternalClock(stream_, ExternalClock(90000), 99, 0x5150), 0);
  SetOption(15, 5);
  StreamHandle& s = StreamAt(stream_);
  s.streamState = 4;
  // The first sample only sets the last sample; the wrap from 99 to 0 adds
  // 1; paused, the samples are taken but not counted.
  struct Step {
    int32_t sample;
    int32_t pause;
    int32_t total;
  };
  // 50 adds 10, 99 adds 49, and the wrap to 0 adds 1. The 30 taken during the pause adds nothing
  // but becomes the last sample, so 35 adds 5 instead of 30 and the paused time is left out.
  for (const Step step : {Step{40, 0, 0}, Step{50, 0, 10}, Step{99, 0, 59}, Step{0, 0, 60}, Step{5, 0, 65},
                          Step{30, 1, 65}, Step{35, 0, 70}}) {
    s.pauseNesting = step.pause;
    samples_.push_back(step.sample);
    EXPECT_EQ(ReadClockSource(stream_, kScratch, kScratch + 4), 7) << "the external clock's result";
    EXPECT_EQ(std::make_pair(Load<int32_t>(kScratch), Load<int32_t>(kScratch + 4)), std::make_pair(step.total, 90000))
        << step.sample;
  }
  EXPECT_EQ(ext_arguments_, std::vector<uint32_t>(7, 0x5150u));
  // Not playing: no sample is taken.
  s.streamState = 3;
  EXPECT_EQ(Read(), std::make_pair(-1, 1));
  EXPECT_EQ(ext_arguments_.size(), 7u);
}

TEST_F(StreamClock, DisplayFramesAdvanceTheCountersThatRun) {
  StreamHandle& s = StreamAt(stream_);
  struct Case {
    int32_t state, pause, stalled, requested, play;
    int32_t display_after, play_after;
  };
  // The display counter runs in state 4 unless paused or stalled. The play counter ignores both:
  // once started it runs while state 4 is requested, so a pause still takes it from 10 to 1010.
  for (const Case& c : {Case{4, 0, 0, 4, 10, 1000, 1010}, Case{4, 1, 0, 4, 10, 0, 1010}, Case{4, 0, 1, 4, 10, 0, 1010},
                       Case{3, 0, 0, 4, -1, 0, -1}, Case{4, 0, 0, 3, 10, 1000, 10}}) {
    C().displayCounter = 0;
    C().playCounter = c.play;
    s.streamState = c.state;
    s.pauseNesting = c.pause;
    s.statistics[8] = c.stalled;
    s.requestedState = c.requested;
    RunStreamIdleStep();
    EXPECT_EQ(C().displayCounter, c.display_after) << c.state << c.pause << c.stalled << c.requested;
    EXPECT_EQ(C().playCounter, c.play_after) << c.state << c.pause << c.stalled << c.requested;
  }
  const int32_t ticks = Streams()->tickRecord[0];
  C().stepIncrement = 500;
  s.pauseNesting = 0;
  s.statistics[8] = 0;
  s.streamState = 4;
  C().displayCounter = 0;
  // The increment comes from the record, so this step adds 500, while the frame count in
  // tickRecord[0] rises by one whatever the increment is.
  RunStreamIdleStep();
  EXPECT_EQ(C().displayCounter, 500);
  EXPECT_EQ(Streams()->tickRecord[0], ticks + 1);
}

TEST_F(StreamClock, RepeatedPauseAdvancesOneFramePeriod) {
  C().extScale = 90000;
  struct Case {
    int32_t code;
    int32_t display, external;
  };
  // 29.97 frames on a 59.94 Hz display: 2000 display ticks; 3003 of a
  // 90 kHz clock. Code 0 and a code without a rate add nothing.
  for (const Case& c : {Case{4, 2000, 3003}, Case{1, 2500, 3753}, Case{0, 0, 0}, Case{12, 0, 0}}) {
    // A frame period is 1000 x scale / rate, cut to whole units. For code 1 that is 59,940,000 /
    // 23,976 = 2500 ticks, and 90,000,000 / 23,976 = 3753.75, so 3753.
    C().currentTimeCode.rateCode = c.code;
    C().displayCounter = 0;
    C().playCounter = -1;
    C().extTotal = 0;
    // Pausing with 1 and resuming with 0 move nothing; the value 2 steps the clocks by one frame.
    ApplyPauseToClocks(stream_, 1);
    ApplyPauseToClocks(stream_, 0);
    EXPECT_EQ(C().displayCounter, 0);
    ApplyPauseToClocks(stream_, 2);
    EXPECT_EQ(C().displayCounter, c.display) << c.code;
    // The play counter moves here even from its unstarted -1, so code 4 leaves it at 1999.
    EXPECT_EQ(C().playCounter, -1 + c.display) << c.code;
    EXPECT_EQ(C().extTotal, c.external) << c.code;
  }
}

TEST_F(StreamClock, FrameRateByCode) {
  // Rates are in thousandths of a frame a second. An unknown code stores -1 but still returns 0,
  // so the result alone does not tell whether there is a rate.
  for (const auto& [code, rate] : {std::pair{1, 23976}, std::pair{4, 29970}, std::pair{7, 59940}, std::pair{8, 60000},
                                  std::pair{0, -1}, std::pair{9, -1}, std::pair{-3, -1}}) {
    C().currentTimeCode.rateCode = code;
    EXPECT_EQ(GetMovieFrameRate(stream_, kScratch), 0);
    EXPECT_EQ(Load<int32_t>(kScratch), rate) << code;
  }
  EXPECT_EQ(GetMovieFrameRate(0, kScratch), int32_t(0xFF00011B));
  EXPECT_EQ(Load<int32_t>(kScratch), -1);
}

// --- Clock stall --------------------------------------------------------------------------

TEST_F(StreamClock, StallLimitCountsWholeSecondsSinceTheReadingChanged) {
  SetOption(6, 1);
  SetOption(51, 9);
  SetOption(71, 1);
  StreamAt(stream_).streamState = 4;
  C().elapsedBase = 1000;
  // 9.9 s: 9 whole seconds, not above the limit; 10 s is.
  C().displayCounter = 1000 + 593406;
  EXPECT_EQ(IsClockStalledTooLong(stream_), 0);
  EXPECT_EQ(CheckClockStall(stream_), 0);
  C().displayCounter = 1000 + 599400;
  EXPECT_EQ(IsClockStalledTooLong(stream_), 1);
  SetOption(6, 0);
  EXPECT_EQ(IsClockStalledTooLong(stream_), 0) << "tested only with sound";
  SetOption(6, 1);
  SetOption(51, 0);
  EXPECT_EQ(IsClockStalledTooLong(stream_), 0) << "0 = no limit";
  // Counted on the external total with option 71 other than 1.
  SetOption(51, 9);
  // The display counter still stands 10 s past the base, so the 0 below shows that the external
  // total is used: 999 / 100 gives 9 s.
  SetOption(71, 0);
  C().extScale = 100;
  C().extTotal = 1000 + 999;
  EXPECT_EQ(IsClockStalledTooLong(stream_), 0);
  C().extTotal = 1000 + 1000;
  C().extScale = 0;
  EXPECT_EQ(IsClockStalledTooLong(stream_), 0) << "no scale counts as 0 seconds";
  C().extScale = 100;
  // IsClockStalledTooLong only answers; this call also records the error and puts the stream into
  // state -4.
  EXPECT_EQ(CheckClockStall(stream_), 1);
  EXPECT_EQ(StreamAt(stream_).errors.firstError, int32_t(0xFF000222));
  EXPECT_EQ(StreamAt(stream_).streamState, -4);
}

// --- Interval statistics and conversions ---------------------------------------------------

TEST_F(StreamClock, IntervalsFollowIncreasesAtOnceAndDecreasesByAnEighth) {
  EXPECT_EQ(PredictNextEventTime(Rec(), 100), 0x7FFFFFFA) << "-5 + 0x7FFFFFFF before any sample";
  // Neither the first sample nor the repeated 100 counts as an interval, or the minimum below
  // would be less than 20.
  for (int32_t t : {0, 100, 100, 300}) UpdateEventInterval(Rec(), t);
  EXPECT_EQ(C().smoothedInterval, 200);
  // The new interval of 20 is shorter than 200, so the value moves an eighth of the way: (20 -
  // 200) / 8 = -22.5, cut to -22, gives 178.
  UpdateEventInterval(Rec(), 320);
  EXPECT_EQ(C().smoothedInterval, 178);
  EXPECT_EQ(C().maxInterval, 200);
  EXPECT_EQ(C().minInterval, 20);
  EXPECT_EQ(C().lastEventTime, 320);
  // The guess is 320 + 178 = 498. When that is not after the asked time, the longest interval is
  // used, 320 + 200 = 520; after that the largest int means no guess.
  EXPECT_EQ(PredictNextEventTime(Rec(), 400), 498);
  EXPECT_EQ(PredictNextEventTime(Rec(), 498), 520);
  EXPECT_EQ(PredictNextEventTime(Rec(), 520), 0x7FFFFFFF);
  // A step of less than one unit lands on the sample.
  C().smoothedInterval = 25;
  // An eighth of 20 - 25 is cut to 0, so without the jump the value would stay at 25 and never
  // reach 20.
  UpdateEventInterval(Rec(), 340);
  EXPECT_EQ(C().smoothedInterval, 20);
}

TEST_F(StreamClock, ConversionsToARate) {
  EXPECT_EQ(PtsToRate(Rec(), 1000), -1);
  C().ptsB = 270000;  // 3 s at 90 kHz
  EXPECT_EQ(PtsToRate(Rec(), kTickRate), 179820);
  C().ptsB = 1;
  EXPECT_EQ(PtsToRate(Rec(), 89999), 0) << "truncated";
  // The sixth entry when present, else the fifth unless it is negative.
  EXPECT_EQ(TimedEntryToRate(Rec(), 1000, kScratch), -1);
  EXPECT_EQ(Load<int32_t>(kScratch), 0);
  // 3000 / 30 is 100 s, or 100,000 at a rate of 1000. Once the sixth entry is present it takes
  // over with 45 / 90 = 0.5 s, and the flag in scratch memory turns to 1.
  C().timedEntries[4].value = 3000;
  C().timedEntries[4].scale = 30;
  EXPECT_EQ(TimedEntryToRate(Rec(), 1000, kScratch), 100000);
  C().timedEntries[5].present = 1;
  C().timedEntries[5].value = 45;
  C().timedEntries[5].scale = 90;
  EXPECT_EQ(TimedEntryToRate(Rec(), 1000, kScratch), 500);
  EXPECT_EQ(Load<int32_t>(kScratch), 1);
  SetSoundTimePair(Rec(), 11, 22);
  EXPECT_EQ(std::make_pair(int32_t(C().soundTimeA), int32_t(C().soundTimeB)), std::make_pair(11, 22));
}

// --- Refresh and polling ------------------------------------------------------------------

TEST_F(StreamClock, TheIdleStepOrThePollRefreshesByOption71) {
  StreamHandle& s = StreamAt(stream_);
  s.streamState = 4;
  SetOption(15, 1);
  SetOption(71, 1);
  C().displayCounter = 5000;
  s.pendingWork = 0;
  EXPECT_EQ(PollStreamClocks(0), 0);
  EXPECT_EQ(Reading(), std::make_pair(-1, 1)) << "polling refreshes nothing with option 71 = 1";
  // The step adds its 1000 ticks before it refreshes, so the reading is 6000 and not 5000.
  RunStreamIdleStep();
  EXPECT_EQ(Reading(), std::make_pair(6000, kTickRate));
  EXPECT_EQ(s.pendingWork, 1);
  EXPECT_EQ(C().elapsedBase, 6000) << "the base follows the change";
  // The same reading again: the pair and the base stay, the step is asked.
  s.pendingWork = 0;
  // 77 is a mark. A refresh with an unchanged reading must leave the base alone, because the stall
  // limit counts from it; a base that moved each time would hide a stopped clock.
  C().elapsedBase = 77;
  RefreshClockReading(stream_);
  EXPECT_EQ(Reading(), std::make_pair(6000, kTickRate));
  EXPECT_EQ(C().elapsedBase, 77);
  EXPECT_EQ(s.pendingWork, 1);
  // Option 71 = 0: the poll refreshes, the idle step only counts.
  SetOption(71, 0);
  RunStreamIdleStep();
  EXPECT_EQ(Reading(), std::make_pair(6000, kTickRate));
  EXPECT_EQ(PollStreamClocks(stream_), 0);
  EXPECT_EQ(Reading(), std::make_pair(7000, kTickRate));
}

TEST_F(StreamClock, PollOfAllHandlesGivesTheLastError) {
  StreamHandle& s = StreamAt(stream_);
  s.streamState = 4;
  SetOption(15, 1);
  SetOption(71, 0);
  C().displayCounter = 300;
  // An entry whose handle is not valid (state 0) in front of the valid one.
  const uint32_t dead = kScratch + 0x100;
  Store<int32_t>(dead + offsetof(StreamHandle, streamState), 0);
  Streams()->streamHandles[0] = dead;
  Streams()->streamHandles[3] = stream_;
  // The invalid handle in slot 0 does not stop the walk: its error is reported once and returned
  // after slot 3 has been refreshed. Empty slots give no error.
  EXPECT_EQ(PollStreamClocks(0), int32_t(0xFF00012A));
  EXPECT_EQ(errors_, (std::vector<std::pair<uint32_t, int32_t>>{{0u, int32_t(0xFF00012A)}}));
  EXPECT_EQ(Reading(), std::make_pair(300, kTickRate)) << "the valid handle is still refreshed";
  Streams()->streamHandles[0] = 0;
  EXPECT_EQ(PollStreamClocks(0), 0);
  EXPECT_EQ(PollStreamClocks(dead), int32_t(0xFF00012A));
}

// --- Rational helpers ------------------------------------------------------------------------

TEST_F(StreamClock, MultiplyDivideAndRatios) {
  struct Div32 {
    int32_t a, b, c, result;
  };
  // The product is 64 bits wide, the quotient is cut toward zero and the result keeps its low 32
  // bits, so 0x40000000 x 8 = 2^33 gives 0. With a divisor of 0 the signs of the factors pick the
  // limit, so 0 x -3 gives INT32_MIN.
  for (const Div32& d : {Div32{0x7FFFFFFF, 1000, 1'000'000, 2'147'483}, Div32{-5, 3, 0, INT32_MIN},
                        Div32{5, 3, 0, INT32_MAX}, Div32{0, -3, 0, INT32_MIN}, Div32{-7, 3, 2, -10},
                        Div32{59940, 1000, 29970, 2000}, Div32{0x40000000, 8, 1, 0}}) {
    EXPECT_EQ(MulDiv32(d.a, d.b, d.c), d.result) << d.a << " " << d.b << " " << d.c;
  }
  struct Div64 {
    int64_t a, b, c, result;
  };
  // Unlike MulDiv32 this rounds to the nearest and halves away from zero, 3.5 to 4 and -3.5 to -4.
  // The product may exceed 64 bits: 2^40 x 2^40 / 2^50 = 2^30.
  for (const Div64& d : {Div64{7, 1, 2, 4}, Div64{-7, 1, 2, -4}, Div64{5, 3, -4, -4}, Div64{1, 1, 0, INT64_MAX},
                        Div64{-1, 1, 0, INT64_MIN}, Div64{int64_t(1) << 40, int64_t(1) << 40, int64_t(1) << 50,
                                                          int64_t(1) << 30},
                        Div64{INT64_MIN, 1, 1, INT64_MIN}, Div64{6, 1, 4, 2}, Div64{-6, -1, 4, 2}}) {
    EXPECT_EQ(MulDivRound64(d.a, d.b, d.c), d.result) << d.a << " " << d.b << " " << d.c;
  }
  // Asks whether 1/2 is at most 2/4; equal ratios pass.
  EXPECT_EQ(RatioAtMost(1, 2, 2, 4), 1);
  EXPECT_EQ(RatioAtMost(3, 4, 2, 3), 0);
  EXPECT_EQ(RatioAtMost(0x7FFFFFFF, 1, 0x7FFFFFFF, 1), 1) << "64-bit products";
  EXPECT_EQ(RatioAtMost(0x7FFFFFFF, 2, 0x7FFFFFFE, 1), 1);
}

TEST_F(StreamClock, TimeSamplesKeepSumAndExtremes) {
  InitTimeStats(kScratch);
  AddTimeSample(kScratch, 500);
  AddTimeSample(kScratch, 200);
  const TimeStats& t = *GuestRef<TimeStats>(kScratch);
  EXPECT_EQ(t.sum, 700);
  EXPECT_EQ(t.minimum, 200);
  EXPECT_EQ(t.maximum, 500);
  EXPECT_EQ(t.count, 2);
}

TEST_F(StreamClock, TickClockFallsBackFromTheCounterToTheExternalClockToDisplayTicks) {
  // The counter runs at 1,000,000 a second and stands at 5,000,000, but it is not used before
  // InitPerfTimer below.
  vk8test::TestClock clock(1'000'000, 5'000'000);
  Streams()->tickRecord[0] = 600;
  EXPECT_EQ(GetClockTicksPerSecond(), kTickRate) << "read once on first use";
  EXPECT_EQ(ReadClockTicks(), 600'000) << "600 display ticks: about 10.01 s";
  // ReadClockTicks takes no handle and asks the external clock of the last valid one. It gives the
  // raw sample 1234, not the counted total, which a first sample leaves at 0.
  Streams()->lastValidHandle = stream_;
  StreamAt(stream_).streamState = 4;
  samples_.push_back(1234);
  SetExternalClock(stream_, ExternalClock(90000), -1, 0);
  EXPECT_EQ(ReadClockTicks(), 1234);
  EXPECT_EQ(GetClockTicksPerSecond(), 90000);
  InitPerfTimer(0);
  EXPECT_EQ(ReadClockTicks(), 5'000'000);
  EXPECT_EQ(GetClockTicksPerSecond(), 1'000'000);
  ReleasePerfTimer();
}

// --- Time codes ------------------------------------------------------------------------------

TEST_F(StreamClock, TimeCodesConvertByRateAndDropFlag) {
  struct Case {
    int32_t rate_code, drop, hours, minutes, seconds, frames, extra, fields;
    int32_t time, scale, result;
  };
  const int32_t none = int32_t(0xFF000221);
  // Drop counting leaves out 2 frame numbers a minute except every tenth: 1 min and 2 frames is
  // 1800 + 2 - 2 = 1800 frames, 10 min is 18,000 - 18 = 17,982. The time is frames x 1000, and a
  // field adds 500: 45 frames and a field give 45,500. A failed conversion still writes 0 and
  // scale 1.
  for (const Case& c : {Case{4, 1, 0, 1, 0, 2, 0, 0, 1'800'000, 29970, 0}, Case{4, 1, 0, 10, 0, 0, 0, 0, 17'982'000, 29970, 0},
                       Case{4, 1, 1, 0, 0, 0, 0, 0, 107'892'000, 29970, 0},
                       Case{5, 0, 0, 0, 1, 15, 0, 1, 45'500, 30000, 0},
                       Case{1, 1, 0, 1, 0, 2, 3, 1, (2 * 1443 + 1) * 500, 23976, 0},
                       Case{2, 0, 0, 1, 2, 3, 1, 0, 62 * 24000 + 4000, 24000, 0},
                       Case{7, 1, 0, 0, 1, 0, 0, 0, 60'000, 59940, 0},
                       // Drop-frame counting is for the 1000/1001 rates only.
                       Case{8, 1, 0, 0, 1, 0, 0, 0, 0, 1, none},
                       Case{3, 1, 0, 0, 1, 0, 0, 0, 0, 1, none} /* 25 frames have no drop counting */,
                       Case{3, 0, 0, 0, 1, 0, 0, 0, 0, 1, none}, Case{20, 0, 0, 0, 1, 0, 0, 0, 0, 1, none},
                       Case{-1, 0, 0, 0, 1, 0, 0, 0, 0, 1, none}}) {
    const uint32_t tc = kScratch + 0x200;
    TimeCodeRecord& r = *GuestRef<TimeCodeRecord>(tc);
    ClearTimeCode(tc);
    r.rateCode = c.rate_code;
    r.dropFrame = c.drop;
    r.hours = c.hours;
    r.minutes = c.minutes;
    r.seconds = c.seconds;
    r.frames = c.frames;
    r.extraFrames = c.extra;
    r.fieldCount = int16_t(c.fields);
    r.reserved = int16_t(0x7777);  // never read
    const int32_t result = ConvertTimeCode(tc, kScratch, kScratch + 4);
    EXPECT_EQ(Load<int32_t>(kScratch), c.time) << c.rate_code << " " << c.drop;
    EXPECT_EQ(Load<int32_t>(kScratch + 4), c.scale) << c.rate_code << " " << c.drop;
    EXPECT_EQ(result, c.result) << c.rate_code << " " << c.drop;
  }
  EXPECT_EQ(errors_.size(), 5u);
  InitTimedEntry(kScratch + 0x300, 99);
  const TimedEntry& e = *GuestRef<TimedEntry>(kScratch + 0x300);
  EXPECT_EQ(std::make_pair(int32_t(e.value), int32_t(e.scale)), std::make_pair(99, 1));
  EXPECT_EQ(e.present, 0);
}

// --- Frame pacing ------------------------------------------------------------------------------

TEST_F(StreamClock, PacingDecisions) {
  struct Case {
    const char* what;
    int32_t clock_time, clock_scale;  // the clock reading
    int32_t option15, option46, rate_code;
    // last_late keeps a late picture that is asked about twice from being counted twice.
    int32_t late, last_late, last_decision, last_decided;  // pacing words before
    int32_t time, scale;                                   // the picture
    int32_t due;
    // A decision inside the window stores its picture and result and sets the late count to 0.
    // Outside it, the last decision and its picture stay.
    int32_t late_after, last_late_after, last_decision_after, last_decided_after;
  };
  // Clock at 1 s in a scale of 1000; option 46 of 100 is 10 clock units.
  const Case cases[] = {
      {"no clock", -2, 1, 2, 100, 4, 100, -1, 0, -1, 99999, 1000, 1, 100, -1, 0, -1},
      {"exact test", 1000, 1000, 1, 100, 4, 100, -1, 0, -1, 1005, 1000, 0, 100, -1, 0, -1},
      {"exact test, due", 1000, 1000, 1, 100, 4, 100, -1, 0, -1, 1000, 1000, 1, 100, -1, 0, -1},
      {"beyond the window", 1000, 1000, 2, 100, 4, 0, -1, 1, -1, 1011, 1000, 0, 0, -1, 1, -1},
      {"at the window's far edge: inside", 1000, 1000, 2, 100, 4, 0, -1, 1, 500, 1010, 1000, 1, 0, -1, 1, 1010},
      {"at the near edge: late", 1000, 1000, 2, 100, 4, 0, -1, 0, 500, 990, 1000, 1, 1, 990, 0, 500},
      {"late again, the same picture", 1000, 1000, 2, 100, 4, 1, 990, 0, 500, 990, 1000, 1, 1, 990, 0, 500},
      {"first in-window decision: exact", 1000, 1000, 2, 100, 4, 100, -1, 1, -1, 1005, 1000, 0, 0, -1, 0, 1005},
      {"in the window, not late: repeats", 1000, 1000, 2, 100, 4, 0, -1, 1, 900, 1005, 1000, 1, 0, -1, 1, 1005},
      {"one late of 29.97 material: exact", 1000, 1000, 2, 100, 4, 1, 980, 1, 900, 1005, 1000, 0, 0, 980, 0, 1005},
      {"one late of 23.976 material: repeats", 1000, 1000, 2, 100, 1, 1, 980, 1, 900, 1005, 1000, 1, 0, 980, 1, 1005},
      {"two late of 23.976 material: exact", 1000, 1000, 2, 100, 1, 2, 980, 1, 900, 1005, 1000, 0, 0, 980, 0, 1005},
      {"zero window: now is late", 1000, 1000, 2, 0, 4, 0, -1, 0, 900, 1000, 1000, 1, 1, 1000, 0, 900},
      {"zero window: later is not due", 1000, 1000, 2, 0, 4, 0, -1, 1, 900, 1001, 1000, 0, 0, -1, 1, 900},
  };
  for (const Case& c : cases) {
    MovieClockRecord& r = C();
    r.clockTime = c.clock_time;
    r.clockScale = c.clock_scale;
    r.lateCount = c.late;
    r.lastLateFrameTime = c.last_late;
    r.lastDecision = c.last_decision;
    r.lastDecidedFrameTime = c.last_decided;
    r.currentTimeCode.rateCode = c.rate_code;
    SetOption(15, c.option15);
    SetOption(46, c.option46);
    // -9 is neither answer, so a path that leaves the result unwritten shows up.
    Store<int32_t>(kScratch, -9);
    IsFrameTimeDue(stream_, c.time, c.scale, kScratch, 0);
    EXPECT_EQ(Load<int32_t>(kScratch), c.due) << c.what;
    EXPECT_EQ(r.lateCount, c.late_after) << c.what;
    EXPECT_EQ(r.lastLateFrameTime, c.last_late_after) << c.what;
    EXPECT_EQ(r.lastDecision, c.last_decision_after) << c.what;
    EXPECT_EQ(r.lastDecidedFrameTime, c.last_decided_after) << c.what;
  }
}

TEST_F(StreamClock, PacingWithoutTimeFollowsThePlayCounterAndLooksAhead) {
  // No time yet: the first picture is due and starts the play counter.
  EXPECT_EQ(C().playCounter, -1);
  // The reading is still -1, 1, so the play counter stands in for the clock. As that has not
  // started either, the picture at 5 s is due at once and the counter begins at 0.
  IsFrameTimeDue(stream_, 5000, 1000, kScratch, 0);
  EXPECT_EQ(Load<int32_t>(kScratch), 1);
  EXPECT_EQ(C().playCounter, 0);
  C().playCounter = 2 * kTickRate;  // 2 s
  IsFrameTimeDue(stream_, 2001, 1000, kScratch, 0);
  EXPECT_EQ(Load<int32_t>(kScratch), 0);
  IsFrameTimeDue(stream_, 2000, 1000, kScratch, 0);
  EXPECT_EQ(Load<int32_t>(kScratch), 1);
  // A look-ahead of one display frame (1000 ticks) at a clock scale of
  // 59940 moves now by 1000 units.
  SetOption(15, 1);
  C().clockTime = 10 * kTickRate;
  C().clockScale = kTickRate;
  // The picture lies 1000 units after the clock at 10 s. With the look-ahead now equals its time,
  // and equal is due.
  IsFrameTimeDue(stream_, 10 * kTickRate + 1000, kTickRate, kScratch, 0);
  EXPECT_EQ(Load<int32_t>(kScratch), 0);
  IsFrameTimeDue(stream_, 10 * kTickRate + 1000, kTickRate, kScratch, 1000);
  EXPECT_EQ(Load<int32_t>(kScratch), 1);
}

TEST_F(StreamClock, NextFrameIsDueAfterOneFramePeriod) {
  EXPECT_EQ(IsNextFrameDue(stream_), 1) << "nothing decoded yet";
  // Word 0 of the statistics counts the decoded pictures. With some decoded, the last frame time
  // still at its start value of -5 keeps the answer at 1.
  StreamAt(stream_).statistics[0] = 3;
  EXPECT_EQ(IsNextFrameDue(stream_), 1) << "nothing handed out yet";
  C().lastFrameTime = 90000;
  C().lastFrameScale = 90000;  // the period is 90000 x 2000 / 59940 = 3003
  C().clockScale = 90000;
  C().clockTime = 93002;
  EXPECT_EQ(IsNextFrameDue(stream_), 0);
  // 90,000 + 3003 = 93,003: reaching the end of the period is enough.
  C().clockTime = 93003;
  EXPECT_EQ(IsNextFrameDue(stream_), 1);
}

}  // namespace
