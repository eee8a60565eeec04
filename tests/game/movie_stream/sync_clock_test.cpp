// The sound-synchronised clock: its pass-through, its start on the sound
// position with the start offset, the drift corrections at 48 kHz, a script
// of sound times that go back, stand still while paused and jump, the
// window size limit; the performance timer's use count and setting; the
// clock log's header, lines, wrap and its off states.
#include "game/movie_stream/sync_clock.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/movie_sound/sound_player.h"
#include "game/movie_stream/stream_clock.h"
#include "stream_test.h"

namespace {

using namespace streamtest;

constexpr int64_t kRate = 48000;     // the sound time's units
constexpr int64_t kCounter = 1'000'000;  // counter ticks per second

class SyncClock : public StreamLayer {
 protected:
  static constexpr uint32_t kRecord = kScratch;
  static constexpr uint32_t kAudio = kScratch + 0x200;
  static constexpr uint32_t kSystem = kScratch + 0x210;
  static constexpr uint32_t kOut = kScratch + 0x220;
  static constexpr uint32_t kTime = kScratch + 0x230;
  void SetUp() override {
    StreamLayer::SetUp();
    InitSyncClock(kRecord);
  }
  SyncClockRecord& R() { return *GuestRef<SyncClockRecord>(kRecord); }
  void Put(uint32_t address, int64_t numerator, int64_t denominator) {
    GuestRef<RationalTime>(address)->numerator = numerator;
    GuestRef<RationalTime>(address)->denominator = denominator;
  }
  int64_t Numerator(uint32_t address) { return GuestRef<RationalTime>(address)->numerator; }
  // One update with the sound at `audio` / 48000 and the counter at `ticks`
  // / 1,000,000; the answer's numerator.
  int64_t Update(int64_t audio, int64_t ticks, int64_t counter_rate = kCounter) {
    Put(kAudio, audio, kRate);
    Put(kSystem, ticks, counter_rate);
    UpdateSyncClock(kRecord, kAudio, kSystem, kOut);
    EXPECT_EQ(GuestRef<RationalTime>(kOut)->denominator, kRate);
    return Numerator(kOut);
  }
};

TEST_F(SyncClock, SetUpGivesTheDefaults) {
  const SyncClockRecord& r = R();
  EXPECT_EQ(r.enabled, 1);
  EXPECT_EQ(r.followAudio, 1);
  EXPECT_EQ(r.windowSize, 10);
  EXPECT_EQ(r.framePeriod.numerator, 16683);
  EXPECT_EQ(r.framePeriod.denominator, 1'000'000);
  EXPECT_EQ(r.resyncThreshold.numerator, 200'000);
  EXPECT_EQ(r.anchorTicks, -1);
  EXPECT_EQ(r.windowResets, 0) << "statistics cleared after the window's reset";
  EXPECT_EQ(r.lastOutputTime.denominator, 1);
}

TEST_F(SyncClock, OffOrWithoutACounterThePassesTheSoundTime) {
  SetSyncClockEnabled(kRecord, 0);
  Put(kAudio, 12345, kRate);
  Put(kSystem, 777, kCounter);
  UpdateSyncClock(kRecord, kAudio, kSystem, kOut);
  EXPECT_EQ(Numerator(kOut), 12345);
  EXPECT_EQ(GuestRef<RationalTime>(kOut)->denominator, kRate);
  EXPECT_EQ(R().lastOutputTime.numerator, 0) << "nothing else changes";
  SetSyncClockEnabled(kRecord, 1);
  Put(kAudio, 222, kRate);
  Put(kSystem, 777, 1);  // no performance counter
  UpdateSyncClock(kRecord, kAudio, kSystem, kOut);
  EXPECT_EQ(Numerator(kOut), 222);
  EXPECT_EQ(R().running, 0);
}

TEST_F(SyncClock, StartsOnTheSoundPositionWithTheStartOffset) {
  Put(kTime, 100'000, 1'000'000);
  SetStartOffset(kRecord, kTime);
  EXPECT_EQ(Update(0, 1000), 0) << "the sound has not moved";
  EXPECT_EQ(R().running, 0);
  EXPECT_EQ(Update(4800, 2000), 9600);
  EXPECT_EQ(R().running, 1);
  EXPECT_EQ(R().anchorTime, 4800 + 4800) << "sound numerator + 0.1 s";
  EXPECT_EQ(R().anchorTicks, 2000);
  EXPECT_EQ(R().windowResets, 1);
  // A sound time behind the highest is raised, in the caller's word too.
  Update(4000, 3000);
  EXPECT_EQ(Numerator(kAudio), 4800);
}

TEST_F(SyncClock, DriftIsCorrectedInHalfFrameSteps) {
  // One sample per window, so the mean is the sample. At 48 kHz the frame
  // period is 800 units and the resync threshold 9,600.
  SetDriftWindowSize(kRecord, 1);
  Update(48000, 0);
  ASSERT_EQ(R().running, 1);
  // One second on: the estimate is 96,000; the sound 1,300 ahead gives
  // steps 2,600 / 800 - 1 = 2 and a correction of 800.
  EXPECT_EQ(Update(96000 + 1300, kCounter), 96800);
  EXPECT_EQ(R().aheadSteps, 2);
  EXPECT_EQ(R().anchorTicks, kCounter);
  EXPECT_EQ(R().anchorTime, 96800);
  EXPECT_EQ(R().pushedMean, 1300);
  EXPECT_EQ(R().currentMean, 500) << "the sample shifted by the correction";
  // 900 behind: steps -1,800 / 800 + 1 = -1, a correction of -400.
  EXPECT_EQ(Update(96800 + 48000 - 900, 2 * kCounter), 96800 + 48000 - 400);
  EXPECT_EQ(R().behindSteps, 1);
  // Within one frame period: no correction.
  EXPECT_EQ(Update(144400 + 48000 + 700, 3 * kCounter), 144400 + 48000);
  EXPECT_EQ(R().aheadSteps, 2);
  EXPECT_EQ(R().behindSteps, 1);
  // Beyond the threshold: re-anchored on the sound.
  const int32_t resets = R().windowResets;
  EXPECT_EQ(Update(192400 + 48000 + 9601, 4 * kCounter), 192400 + 48000 + 9601);
  EXPECT_EQ(R().resyncCount, 1);
  EXPECT_EQ(R().windowResets, resets + 1);
  // The sound stands still: 15 ms on, 720 behind, within a frame; 10 ms
  // later 1,200 behind, corrected by -800 to 250,401, below the last
  // answer, which stays.
  EXPECT_EQ(Update(250001, 4 * kCounter + 15'000), 250001 + 720);
  EXPECT_EQ(Update(250001, 4 * kCounter + 25'000), 250001 + 720);
  EXPECT_EQ(R().anchorTime, 250401);
  EXPECT_EQ(R().behindSteps, 3);
}

TEST_F(SyncClock, AScriptOfSoundTimesNeverMakesTheOutputGoBack) {
  struct Step {
    int64_t audio, ticks;
    int32_t paused;
  };
  // 10 ms updates: the sound moves with the counter, goes back once, stands
  // still while paused, then jumps 0.3 s.
  std::vector<Step> script;
  int64_t audio = 4800;
  for (int i = 0; i < 10; ++i, audio += 480) script.push_back({audio, 10'000 * (i + 1), 0});
  script.push_back({audio - 2000, 110'000, 0});
  for (int i = 0; i < 10; ++i) script.push_back({audio, 120'000 + 10'000 * i, 1});
  for (int i = 0; i < 3; ++i) script.push_back({audio + 480 * i, 220'000 + 10'000 * i, 0});
  script.push_back({audio + 960 + 14400, 250'000, 0});
  for (int i = 1; i < 4; ++i) script.push_back({audio + 960 + 14400 + 480 * i, 250'000 + 10'000 * i, 0});
  int64_t previous = -1;
  std::vector<int64_t> paused_answers;
  for (const Step& s : script) {
    R().paused = s.paused;
    const int64_t out = Update(s.audio, s.ticks);
    EXPECT_GE(out, previous) << "at " << s.ticks;
    if (s.paused == 1) paused_answers.push_back(out);
    previous = out;
  }
  // Held while paused: every answer after the first one at the highest
  // sound time, the hold counted.
  ASSERT_EQ(paused_answers.size(), 10u);
  for (size_t i = 1; i < paused_answers.size(); ++i) EXPECT_EQ(paused_answers[i], paused_answers[1]) << i;
  EXPECT_GE(R().holdCount, 9);
  EXPECT_EQ(R().resyncCount, 1) << "the 0.3 s jump re-anchors once";
  EXPECT_EQ(previous, audio + 960 + 14400 + 3 * 480);
}

TEST_F(SyncClock, WindowAndTimeHelpers) {
  SetDriftWindowSize(kRecord, 0);
  EXPECT_EQ(R().windowSize, 10);
  SetDriftWindowSize(kRecord, 61);
  EXPECT_EQ(R().windowSize, 60) << "the window's 60 slots";
  for (int i = 0; i < 60; ++i) PushDriftSample(kRecord, 100);
  EXPECT_EQ(PushDriftSample(kRecord, 160), 101) << "the oldest slot replaced";
  EXPECT_EQ(ShiftDriftSamples(kRecord, 1), 100);
  SetDriftWindowSize(kRecord, 4);
  ResetDriftWindow(kRecord);
  EXPECT_EQ(PushDriftSample(kRecord, 40), 10) << "slots not yet filled count as 0";
  // Added time moves the last answer only while the sound is not followed.
  Put(kTime, 1, 2);
  R().lastOutputTime.numerator = 1000;
  R().lastOutputTime.denominator = kRate;
  AddSyncClockTime(kRecord, kTime);
  EXPECT_EQ(R().lastOutputTime.numerator, 1000);
  SetSyncFollowAudio(kRecord, 0);
  AddSyncClockTime(kRecord, kTime);
  EXPECT_EQ(R().lastOutputTime.numerator, 25000);
  Put(kTime, 1, 0);
  AddSyncClockTime(kRecord, kTime);
  EXPECT_EQ(R().lastOutputTime.numerator, 25000) << "a zero denominator adds 0";
}

TEST_F(SyncClock, PerformanceTimerCountsItsUsers) {
  vk8test::TestClock clock(2'000'000, 42);
  EXPECT_EQ(IsPerfTimerCoarse(), 1);
  EXPECT_EQ(ReadPerfCounter(), 0) << "no user yet";
  InitPerfTimer(0);
  EXPECT_EQ(GetPerfFrequency(), 2'000'000);
  EXPECT_EQ(IsPerfTimerCoarse(), 0);
  EXPECT_EQ(ReadPerfCounter(), 42);
  InitPerfTimer(-1);
  EXPECT_EQ(GetPerfFrequency(), 1) << "mode -1: no counter";
  EXPECT_EQ(ReadPerfCounter(), 0);
  ReleasePerfTimer();
  ReleasePerfTimer();
  ReleasePerfTimer();
  EXPECT_EQ(ClockGlobals()->timerUsers, 0) << "never below 0";
  // The sound player's named value overrides the mode.
  const uint32_t table = kScratch + 0x400;
  std::memset(rex::GuestToHost(table), 0, 32);
  std::memcpy(rex::GuestToHost(table), "MOVIE_TIMER", 11);
  Store<int32_t>(table + 12, -1);
  SoundPlayer()->namedValues = table;
  SoundPlayer()->namedValueCount = 1;
  InitPerfTimer(0);
  EXPECT_EQ(ClockGlobals()->timerMode, -1);
  EXPECT_EQ(IsPerfTimerCoarse(), 1);
}

TEST_F(SyncClock, NamedValueLookup) {
  EXPECT_EQ(FindNamedValue(kScratch + 0x500, kScratch + 0x600), -1) << "no table";
  const uint32_t table = kScratch + 0x400;
  std::memset(rex::GuestToHost(table), 0, 48);
  std::memcpy(rex::GuestToHost(table), "ABC", 3);
  Store<int32_t>(table + 12, 5);
  std::memcpy(rex::GuestToHost(table + 16), "LONGNAME1234", 12);  // twelve characters, no terminator
  Store<int32_t>(table + 28, 6);
  SoundPlayer()->namedValues = table;
  SoundPlayer()->namedValueCount = 2;
  auto find = [&](const char* name) {
    std::memset(rex::GuestToHost(kScratch + 0x500), 0, 32);
    std::strcpy(reinterpret_cast<char*>(rex::GuestToHost(kScratch + 0x500)), name);
    Store<int32_t>(kScratch + 0x600, -77);
    const int32_t result = FindNamedValue(kScratch + 0x500, kScratch + 0x600);
    return std::make_pair(result, Load<int32_t>(kScratch + 0x600));
  };
  EXPECT_EQ(find("ABC"), std::make_pair(0, 5));
  EXPECT_EQ(find("AB"), std::make_pair(-3, -77));
  EXPECT_EQ(find("ABCD"), std::make_pair(-3, -77));
  EXPECT_EQ(find("LONGNAME1234XYZ"), std::make_pair(0, 6)) << "first 12 characters";
  EXPECT_EQ(find(""), std::make_pair(-3, -77));
}

// --- Clock log ----------------------------------------------------------------------------------

class ClockLog : public SyncClock {
 protected:
  static constexpr uint32_t kLog = 0x40600000;
  void SetUp() override {
    SyncClock::SetUp();
    Claim(kLog, 0x4000);
  }
  std::string Text(uint32_t from) { return std::string(reinterpret_cast<const char*>(rex::GuestToHost(from))); }
};

TEST_F(ClockLog, NothingWithoutABuffer) {
  Update(4800, 1000);
  EXPECT_EQ(ClockGlobals()->clockLogWrite, 0u);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(Load<uint8_t>(kLog + i), 0) << i;
  // A buffer too small for the header and 1,024 bytes keeps the log off.
  SetClockLogBuffer(kLog, 1200);
  Store<uint8_t>(kLog, 'x');
  InitSyncClock(kRecord);
  Update(4800, 1000);
  EXPECT_EQ(ClockGlobals()->clockLogWrite, 0u);
  EXPECT_EQ(Load<uint8_t>(kLog), 'x');
  EXPECT_TRUE(log_.Contains("[movie] clock log: a buffer of 1200 bytes is smaller than its header and 1024 bytes"));
}

TEST_F(ClockLog, HeaderThenALinePerUpdateWrappingToTheFirstLine) {
  SetClockLogBuffer(kLog, 0x800);
  InitSyncClock(kRecord);
  const std::string header = Text(kLog);
  ASSERT_EQ(header.substr(0, 16), "sync clock log: ");
  ASSERT_EQ(header.back(), '\n');
  const uint32_t start = kLog + uint32_t(header.size());
  EXPECT_EQ(uint32_t(ClockGlobals()->clockLogWrite), start);
  SetClockLogSoundStatus(3);
  Update(4800, 1'500'000);
  const std::string first = Text(start);
  // The record, 1 s and 1,500 ms of counter, its high and low words, ...
  EXPECT_EQ(first.substr(0, 47), "40120000 1 s 1500 ms 00000000 0016E360 0016E360") << first;
  EXPECT_NE(first.find(" audio 4800 4800 out 4800 diff 0 0 "), std::string::npos) << first;
  EXPECT_NE(first.find(" running 1 "), std::string::npos) << first;
  EXPECT_NE(first.find(" sound 3\n"), std::string::npos) << first;
  Update(9600, 1'600'000);
  const std::string two = Text(start);
  ASSERT_EQ(two.substr(0, first.size()), first) << "lines in order";
  EXPECT_NE(two.substr(first.size()).find(" audio 9600 9600 "), std::string::npos);
  // Lines go on until fewer than 1,024 bytes are left, then start again
  // right after the header; older lines stay until overwritten.
  int updates = 2;
  while (ClockGlobals()->clockLogWrite != start) {
    EXPECT_LT(uint32_t(ClockGlobals()->clockLogWrite), kLog + 0x800 - 1024) << "keeps its room at the end";
    Update(9600 + 480 * updates, 1'600'000 + 10'000 * updates);
    ASSERT_LT(++updates, 100);
  }
  EXPECT_GT(updates, 3);
  EXPECT_EQ(Text(start).substr(0, first.size()), first) << "the old lines stay until overwritten";
  Update(48000, 2'000'000);
  const std::string newest = Text(start);
  EXPECT_NE(newest.find(" audio 48000 48000 "), std::string::npos) << newest;
  EXPECT_FALSE(Text(start + uint32_t(newest.size()) + 1).empty()) << "older lines further on";
  EXPECT_EQ(Text(kLog).substr(0, header.size()), header) << "the header stays";
}

}  // namespace
