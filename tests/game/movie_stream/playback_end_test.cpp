// End of playback, stalls and statistics of a stream handle: the end tests
// in their order and their effect on the state step, the stall's start and
// end through the pause nesting, the picture counters' notify callbacks,
// the timing block and the average frame rate, the presentation-time test
// and the clock reading with its offset.
#include "game/movie_stream/playback_end.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "stream_test.h"

namespace {

using namespace streamtest;

// A display frame adds 1000 ticks to the display counter, so 59,940 ticks a second is a 59.94 Hz
// display. The expected stop time and frame rate below depend on it.
constexpr int32_t kPlaybackEndTickRate = 59940;
// A negative end time in option 20 is not compared: -4 s lies behind a clock at 0.5 s, yet the
// case "nothing" plays on.
constexpr int32_t kNoEnd = -4;

// Builds one stream in the playing state 4, with stage 6 as the video sink and stage 7 as the
// sound sink. The tests write options, clock reading and stage flags straight into the handle and
// then call a single check, so a condition can be set up without playing anything.
class PlaybackEnd : public StreamLayer {
 protected:
  void SetUp() override {
    StreamLayer::SetUp();
    Streams()->tickRate = kPlaybackEndTickRate;
    Streams()->tickRecord[2] = kPlaybackEndTickRate;
    // Track 1, the video input, gets 8192 bytes; the fill levels in the stall tests are counted
    // against that size.
    stream_ = BuildStream({4096, 8192, 4096}, 2048, StageList({0, 1, 2, 3, 6, 7}));
    ASSERT_EQ(SetupTracks(stream_, stream_), 0);
    ASSERT_EQ(SetupStages(stream_, rex::HostToGuest(StreamAt(stream_).stages), stream_), 0);
    InitClockRecord(stream_, rex::HostToGuest(&StreamAt(stream_).clock));
    Streams()->streamHandles[0] = stream_;
    SetMovieErrorCallback(0, error_callback_, 0);
    S().streamState = 4;
    S().requestedState = 4;
    // Calls logged during set-up must not count, so the log is emptied last.
    handler_calls_.clear();
  }
  void TearDown() override {
    ReleaseInputChunkBuffers(stream_);
    StreamLayer::TearDown();
  }
  StreamHandle& S() { return StreamAt(stream_); }
  MovieClockRecord& C() { return S().clock; }
  StreamStatistics& St() { return StatisticsOf(stream_); }
  void SetOption(int32_t option, int32_t value) { S().effectiveOptions[option] = value; }
  void Clock(int32_t time, int32_t scale) {
    C().clockTime = time;
    C().clockScale = scale;
  }
  // The log holds (stage, slot) pairs. On the sound sink, slot 7 is the stop, and slot 8 is called
  // for a pause as well as for the resume.
  int32_t Calls(int32_t stage, int32_t slot) {
    return int32_t(std::count(handler_calls_.begin(), handler_calls_.end(), std::make_pair(stage, slot)));
  }

  uint32_t stream_ = 0;
};

// --- End tests ------------------------------------------------------------------------------

TEST_F(PlaybackEnd, EachEndTestFinishesPlayback) {
  struct Case {
    const char* what;
    // Mode 0 needs both sinks at their end, modes 1 and 3 the sound sink, mode 2 the video sink,
    // and in mode 4 the sinks do not count. With video and sound both off, playback ends even in
    // mode 4.
    int32_t end_time, end_scale, end_mode, video, sound;
    bool video_done, sound_done;
    // The stop time is in milliseconds and only has to be reached: 2000 ends at 2000/1000. The end
    // time has to be passed: 2/1 goes on at 2000/1000 and ends at 2001/1000.
    int32_t stop_time, stop_request;
    int32_t clock_time, clock_scale;
    bool ends;
    bool pictures_left = false;  // the video sink is complete but has pictures to hand out
    bool sound_playing = false;  // the sound sink is complete (its output plays) but has not ended
  };
  const Case cases[] = {
      {"nothing", kNoEnd, 1, 0, 1, 1, false, false, 100'000, 0, 500, 1000, false},
      {"end time 0/1, clock positive", 0, 1, 0, 1, 1, false, false, 100'000, 0, 1, 1000, true},
      {"end time 0/1, clock at 0", 0, 1, 0, 1, 1, false, false, 100'000, 0, 0, 1000, false},
      {"end time, no time yet", 0, 1, 0, 1, 1, false, false, 100'000, 0, -1, 1, false},
      {"end time 2 s, at 2 s", 2, 1, 0, 1, 1, false, false, 100'000, 0, 2000, 1000, false},
      {"end time 2 s, past it", 2, 1, 0, 1, 1, false, false, 100'000, 0, 2001, 1000, true},
      {"mode 0, sound only done", kNoEnd, 1, 0, 1, 1, false, true, 100'000, 0, 500, 1000, false},
      {"mode 0, both done", kNoEnd, 1, 0, 1, 1, true, true, 100'000, 0, 500, 1000, true},
      {"mode 3, sound done", kNoEnd, 1, 3, 1, 1, false, true, 100'000, 0, 500, 1000, true},
      {"mode 3, sound playing", kNoEnd, 1, 3, 1, 1, false, false, 100'000, 0, 500, 1000, false, false, true},
      {"mode 1, video done", kNoEnd, 1, 1, 1, 1, true, false, 100'000, 0, 500, 1000, false},
      {"mode 1, sound done", kNoEnd, 1, 1, 1, 1, false, true, 100'000, 0, 500, 1000, true},
      {"mode 2, video done", kNoEnd, 1, 2, 1, 1, true, false, 100'000, 0, 500, 1000, true},
      {"mode 2, video complete, pictures left", kNoEnd, 1, 2, 1, 1, true, false, 100'000, 0, 500, 1000, false, true},
      {"mode 4, both done", kNoEnd, 1, 4, 1, 1, true, true, 100'000, 0, 500, 1000, false},
      {"no video, no sound", kNoEnd, 1, 4, 0, 0, false, false, 100'000, 0, 500, 1000, true},
      {"stop time 2 s, before", kNoEnd, 1, 0, 1, 1, false, false, 2000, 0, 1999, 1000, false},
      {"stop time 2 s, at it", kNoEnd, 1, 0, 1, 1, false, false, 2000, 0, 2000, 1000, true},
      {"stop request", kNoEnd, 1, 0, 1, 1, false, false, 100'000, 1, -1, 1, true},
  };
  for (const Case& c : cases) {
    handler_calls_.clear();
    // A row that ended left 1 and 6 here; the next one has to start from playing again.
    S().streamState = 4;
    S().requestedState = 4;
    S().stopRequest = c.stop_request;
    SetOption(20, c.end_time);
    SetOption(21, c.end_scale);
    SetOption(25, c.end_mode);
    SetOption(5, c.video);
    SetOption(6, c.sound);
    SetOption(54, c.stop_time);
    // Each sink has two flags, and the end modes go by the end flag. With pictures left, stage 6
    // is complete but not at its end, so mode 2 plays on.
    SetStageCompleteSeen(stream_, 6, c.video_done ? 1 : 0);
    SetStageEndSeen(stream_, 6, c.video_done && !c.pictures_left ? 1 : 0);
    SetStageCompleteSeen(stream_, 7, c.sound_done || c.sound_playing ? 1 : 0);
    SetStageEndSeen(stream_, 7, c.sound_done ? 1 : 0);
    Clock(c.clock_time, c.clock_scale);
    // The result is 0 whether playback ended or not, so the outcome has to be read from the
    // states.
    EXPECT_EQ(CheckPlaybackEnd(stream_), 0) << c.what;
    EXPECT_EQ(S().streamState, c.ends ? 1 : 4) << c.what;
    EXPECT_EQ(S().requestedState, c.ends ? 6 : 4) << c.what;
    EXPECT_EQ(Calls(7, 7), c.ends ? 1 : 0) << c.what << ": the sound sink stops";
  }
}

// Option 54 at -1 means not set. The first check writes a default back into the option: 0x7FFFFFFF
// / 59,940 gives 35,827 whole seconds, one less is 35,826, stored in milliseconds.
TEST_F(PlaybackEnd, DefaultStopTimeIsStoredAtFirstUse) {
  SetOption(54, -1);
  Clock(1000, 1000);
  EXPECT_EQ(IsStopTimeReached(stream_), 0);
  EXPECT_EQ(S().effectiveOptions[54], 35'826'000);
  Clock(35'826, 1);  // whole seconds: the scale 1 reading takes no offset
  EXPECT_EQ(IsStopTimeReached(stream_), 1);
  // A tick rate of 0 gives -1000 ms: the first running clock ends.
  Streams()->tickRecord[2] = 0;
  // The first use replaced the -1, so the option is unset again; otherwise the stored value would
  // hide the new tick rate.
  SetOption(54, -1);
  Clock(0, 1000);
  EXPECT_EQ(IsStopTimeReached(stream_), 1);
  EXPECT_EQ(S().effectiveOptions[54], -1000);
}

TEST_F(PlaybackEnd, ClockStallEndsWithTheErrorKept) {
  SetOption(6, 1);
  SetOption(51, 1);
  SetOption(71, 1);
  SetOption(54, 100'000);
  C().elapsedBase = 0;
  // With option 71 at 1 the stall is counted on this counter: two seconds since the base of 0,
  // above the limit of one second in option 51.
  C().displayCounter = 2 * kPlaybackEndTickRate;
  S().pendingWork = 1;
  StepStreamHandle(stream_);
  // Unlike the ends in the table above, which go to state 1, this one goes to state 6 and leaves
  // the error readable.
  EXPECT_EQ(S().errors.firstError, int32_t(0xFF000222));
  EXPECT_EQ(Calls(7, 7), 0) << "a failed state does not stop the sound sink";
  EXPECT_EQ(S().requestedState, 6);
  EXPECT_EQ(S().streamState, 6);
  // Stalled or held, the tests that need a running clock are off.
  for (const auto& [stalled, held] : {std::pair{1, 0}, std::pair{0, 1}}) {
    S().streamState = 4;
    S().errors.firstError = 0;
    St().stalled = stalled;
    S().holdFlag = held;
    // 200 s is far past the stop time of 1 s set next, so the 0 from the stop test comes from the
    // stalled or hold flag.
    Clock(200'000, 1000);
    SetOption(54, 1000);
    EXPECT_EQ(IsClockStallEnd(stream_), 0);
    EXPECT_EQ(IsStopTimeReached(stream_), 0);
  }
}

TEST_F(PlaybackEnd, ClockReadingTakesTheSoundOrTimedEntryOffset) {
  Clock(1000, 90000);
  EXPECT_EQ(GetAdjustedClockReading(stream_, kScratch, kScratch + 4), 0);
  EXPECT_EQ(Load<int32_t>(kScratch), 1000);
  // The entry is worth 2/1 s and is converted to the clock's scale before it is added: 2 x 90,000
  // = 180,000.
  C().timedEntries[5].present = 1;
  C().timedEntries[5].value = 2;
  C().timedEntries[5].scale = 1;
  GetAdjustedClockReading(stream_, kScratch, kScratch + 4);
  EXPECT_EQ(Load<int32_t>(kScratch), 1000 + 180000);
  // The timed entry is still present, so 1007 also shows that the two offsets are not added
  // together.
  SetSoundTimePair(rex::HostToGuest(&C()), 7, 90000);
  GetAdjustedClockReading(stream_, kScratch, kScratch + 4);
  EXPECT_EQ(Load<int32_t>(kScratch), 1007) << "the sound pair of the same scale wins";
  Clock(1000, 1);
  GetAdjustedClockReading(stream_, kScratch, kScratch + 4);
  EXPECT_EQ(Load<int32_t>(kScratch), 1000) << "no offset at scale 1";
  EXPECT_EQ(GetAdjustedClockReading(0, kScratch, kScratch + 4), int32_t(0xFF000121));
}

// --- Stalls --------------------------------------------------------------------------------------

class Stalls : public PlaybackEnd {
 protected:
  void SetUp() override {
    PlaybackEnd::SetUp();
    SetOption(67, 1);
    SetOption(15, 1);
    SetOption(5, 1);
    SetOption(6, 0);
    // Option 70 is a fill level that counts as full. A million lies above the track's 8192 bytes
    // and stays out of play until a test lowers it.
    SetOption(70, 1'000'000);
    St().videoWait = 1;
    C().spareTime = 1000;
    C().spareScale = 1000;
  }
};

TEST_F(Stalls, AStallStartsOnceTheClockPassesTheLatestPictureAndEndsAheadOfIt) {
  Clock(1000, 1000);
  EXPECT_EQ(UpdateStall(stream_), 0);
  EXPECT_EQ(St().stalled, 0) << "at the picture's time: not passed";
  Clock(1001, 1000);
  EXPECT_EQ(UpdateStall(stream_), 0);
  EXPECT_EQ(St().stalled, 1);
  EXPECT_EQ(St().stallCount, 1);
  // A stall is a nested pause, so it shows in the nesting count and has to be taken back there
  // when it ends.
  EXPECT_EQ(S().pauseNesting, 1);
  EXPECT_EQ(handler_calls_, (std::vector<std::pair<int32_t, int32_t>>{{7, 8}})) << "the sound sink paused";
  // The display counter stops while stalled.
  C().displayCounter = 0;
  AdvanceClocksPerDisplayFrame(stream_);
  EXPECT_EQ(C().displayCounter, 0);
  // With an end margin of 0.1 s the stall ends once the picture time is
  // that far ahead of the clock.
  SetOption(69, 100'000);
  // Option 69 is in microseconds. With the clock at 1.001 s, a picture at 1.100 s is only 0.099 s
  // ahead; 1.101 s is exactly the margin, and that is enough.
  C().spareTime = 1100;
  EXPECT_EQ(UpdateStall(stream_), 0);
  EXPECT_EQ(St().stalled, 1);
  C().spareTime = 1101;
  EXPECT_EQ(UpdateStall(stream_), 0);
  EXPECT_EQ(St().stalled, 0);
  EXPECT_EQ(S().pauseNesting, 0);
  EXPECT_EQ(Calls(7, 8), 2) << "and resumed";
  EXPECT_EQ(St().stallCount, 1);
}

TEST_F(Stalls, StartConditions) {
  struct Case {
    const char* what;
    // The start margin, option 68 in microseconds, is taken off the picture time: 1.0 - 0.1 = 0.9
    // s is behind the clock at 1.001 s, 1.2 - 0.1 = 1.1 s is not. When 0.1 - 0.1 leaves 0, no
    // stall starts.
    int32_t option67, option15, hold, state, video_wait, start_margin, spare_time;
    bool track_completed, source_data, video_full;
    bool starts;
  };
  const Case cases[] = {
      {"all met", 1, 1, 0, 4, 1, 0, 1000, false, false, false, true},
      {"detection off", 0, 1, 0, 4, 1, 0, 1000, false, false, false, false},
      {"no clock source", 1, 0, 0, 4, 1, 0, 1000, false, false, false, false},
      {"held", 1, 1, 1, 4, 1, 0, 1000, false, false, false, false},
      {"not playing", 1, 1, 0, 3, 1, 0, 1000, false, false, false, false},
      {"video did not wait", 1, 1, 0, 4, 0, 0, 1000, false, false, false, false},
      {"a track completed", 1, 1, 0, 4, 1, 0, 1000, true, false, false, false},
      {"source data left", 1, 1, 0, 4, 1, 0, 1000, false, true, false, false},
      {"video input full", 1, 1, 0, 4, 1, 0, 1000, false, false, true, false},
      {"margin 0.1 s: 0.9 s passed", 1, 1, 0, 4, 1, 100'000, 1000, false, false, false, true},
      {"margin 0.1 s: 0.9 s not passed", 1, 1, 0, 4, 1, 100'000, 1200, false, false, false, false},
      {"no picture time left", 1, 1, 0, 4, 1, 100'000, 100, false, false, false, false},
  };
  for (const Case& c : cases) {
    SetOption(67, c.option67);
    SetOption(15, c.option15);
    SetOption(68, c.start_margin);
    S().holdFlag = c.hold;
    S().streamState = c.state;
    St().videoWait = c.video_wait;
    C().spareTime = c.spare_time;
    SetTrackCompleted(stream_, 4, c.track_completed ? 1 : 0);
    // Data in track 0 is source data left; 8000 of 8192 bytes in track 1 is above the 80 % mark.
    // Both are consumed after the check, or the next row would still see them.
    if (c.source_data) CommitTrackData(stream_, 0, 16);
    if (c.video_full) CommitTrackData(stream_, 1, 8000);
    Clock(1001, 1000);
    EXPECT_EQ(IsStallStarting(stream_), c.starts ? 1 : 0) << c.what;
    if (c.source_data) ConsumeTrackData(stream_, 0, 16);
    if (c.video_full) ConsumeTrackData(stream_, 1, 8000);
  }
  // The fill level of option 70 also counts as full.
  SetOption(70, 100);
  CommitTrackData(stream_, 1, 100);
  EXPECT_EQ(IsVideoInputFull(stream_), 1);
  ConsumeTrackData(stream_, 1, 100);
}

TEST_F(Stalls, AStallEndsWhenAStreamEndsOrAnInputFills) {
  Clock(1001, 1000);
  ASSERT_EQ(UpdateStall(stream_), 0);
  ASSERT_EQ(St().stalled, 1);
  // The picture time of 1.000 s is behind the clock, so it cannot end this stall; the completed
  // track does. IsStallOver only answers, and taking the flag back gives 0 again.
  SetTrackCompleted(stream_, 3, 1);
  EXPECT_EQ(IsStallOver(stream_), 1);
  SetTrackCompleted(stream_, 3, 0);
  EXPECT_EQ(IsStallOver(stream_), 0);
  CommitTrackData(stream_, 1, 6554);  // 80 % of 8192 is 6553
  EXPECT_EQ(IsStallOver(stream_), 1);
  UpdateStall(stream_);
  EXPECT_EQ(St().stalled, 0);
  ConsumeTrackData(stream_, 1, 6554);
}

// --- Statistics and timing -----------------------------------------------------------------------------

TEST_F(PlaybackEnd, PictureCountersCallTheirNotifies) {
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> calls;
  const uint32_t notify = fakes_.AddAnywhere([&calls](rex::PPCContext& ctx, uint8_t*) {
    calls.emplace_back(ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
  });
  // The second argument is the amount; the third goes only to the notify. Without a notify the
  // counters still rise, so these calls are part of the totals 2 and 3.
  CountDecodedPictures(stream_, 1, 5);
  CountSkippedPictures(stream_, 2, 6);
  EXPECT_TRUE(calls.empty());
  // A notify is a function address followed by the argument it gets back first. Pair 0 belongs to
  // decoded pictures, pair 1 to skipped ones.
  S().callbacks.notify[0][0] = notify;
  S().callbacks.notify[0][1] = 0xAA;
  S().callbacks.notify[1][0] = notify;
  S().callbacks.notify[1][1] = 0xBB;
  CountDecodedPictures(stream_, 1, 7);
  CountSkippedPictures(stream_, 1, 8);
  EXPECT_EQ(St().decodedPictures, 2);
  EXPECT_EQ(St().skippedPictures, 3);
  const uint32_t stats = rex::HostToGuest(S().statistics);
  EXPECT_EQ(calls, (std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{{0xAA, 7, stats}, {0xBB, 8, stats}}));
}

TEST_F(PlaybackEnd, AverageFrameRateOverTheHandedOutFrames) {
  // Has to be stored before the block is set up, which takes its first rate from here.
  Store<float>(kAverageFrameRateStart, 25.0f);
  InitStreamTimingBlock(stream_);
  StreamTimingBlock& t = TimingOf(stream_);
  EXPECT_EQ(t.averageFrameRate, 25.0f) << "the start value";
  for (const TimingRecord& r : t.records) {
    EXPECT_EQ(r.stats.minimum, INT64_MAX);
    EXPECT_EQ(r.stats.count, 0);
  }
  // No performance counter, no external clock: display ticks x 1000 at the
  // tick rate. No frame handed out: rate 0.
  Streams()->tickRecord[0] = 600;
  UpdateAverageFrameRate(stream_);
  EXPECT_EQ(t.frameCount, 0);
  EXPECT_EQ(t.averageFrameRate, 0.0f);
  EXPECT_EQ(t.lastTime, 600'000);
  EXPECT_EQ(t.clockFrequency, kPlaybackEndTickRate);
  // 10 frames in 600,000 ticks at 59,940 a second.
  St().framesOut = 10;
  UpdateAverageFrameRate(stream_);
  EXPECT_EQ(t.frameCount, 10);
  // 10 x 59,940 / 600,000 = 0.999.
  EXPECT_FLOAT_EQ(t.averageFrameRate, 0.999f);
  // The first frame time at the last time leaves the rate.
  t.firstFrameTime = 600'000;
  St().framesOut = 20;
  UpdateAverageFrameRate(stream_);
  EXPECT_FLOAT_EQ(t.averageFrameRate, 0.999f);
  // Clearing the statistics zeroes all 42 words.
  for (auto& word : S().statistics) word = 9;
  ClearStreamStatistics(rex::HostToGuest(S().statistics));
  for (const auto& word : S().statistics) EXPECT_EQ(word, 0);
}

// A picture is due once its time is not after the clock plus the look-ahead of option 44. Option
// 14 at 1 switches the comparison off, and even a picture at 999.999 s is due.
TEST_F(PlaybackEnd, PresentationTestByOptions) {
  SetOption(15, 1);
  SetOption(14, 0);
  SetOption(44, 0);
  Clock(1000, 1000);
  EXPECT_EQ(IsFrameTimeDueByOptions(stream_, 1001, 1000), 0);
  EXPECT_EQ(IsFrameTimeDueByOptions(stream_, 1000, 1000), 1);
  // A look-ahead of 59,940 display ticks is one second on this clock.
  SetOption(44, kPlaybackEndTickRate);
  EXPECT_EQ(IsFrameTimeDueByOptions(stream_, 2000, 1000), 1);
  EXPECT_EQ(IsFrameTimeDueByOptions(stream_, 2001, 1000), 0);
  SetOption(14, 1);
  EXPECT_EQ(IsFrameTimeDueByOptions(stream_, 999'999, 1000), 1) << "the test off";
  SetOption(14, 0);
  EXPECT_EQ(IsFrameInfoDue(stream_, 0), 0);
  // The frame info holds the time at byte 20 and its scale at byte 24. The look-ahead is still one
  // second, so the limit stays at 2000.
  Store<int32_t>(kScratch + 20, 2001);
  Store<int32_t>(kScratch + 24, 1000);
  EXPECT_EQ(IsFrameInfoDue(stream_, kScratch), 0);
  Store<int32_t>(kScratch + 20, 1500);
  EXPECT_EQ(IsFrameInfoDue(stream_, kScratch), 1);
}

}  // namespace
