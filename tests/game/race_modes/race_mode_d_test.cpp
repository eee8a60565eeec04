// Race mode D: the timed run against the course record on a 100-point loop
// whose trackers the test moves frame by frame (the start line at K0 = 0,
// split 0 at 50, the second split the start line). One player: the set-up
// with the default record, the run timed from the first crossing, the
// finish against the opponent time, the course record, the results and the
// statistics write; event samples; two players: car 2 timed in the per-car
// table and withdrawn at its frame.

#include <vector>

#include "console/online_service.h"
#include "console/online_services.h"
#include "console/online_stats.h"
#include "console/user_services.h"
#include "console/xconfig.h"
#include "game/controllers/controller_globals.h"
#include "game/online/stats_view.h"
#include "online_user_fixture.h"

#include "game/controllers/controller_record.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/online/live_session.h"
#include "game/online/online_services.h"
#include "game/race/race_controller.h"
#include "game/race_modes/line_crossing.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_mode_b.h"
#include "game/race_modes/race_mode_d.h"
#include "game/race_modes/race_mode_classes.h"
#include "ranking_test.h"

namespace racemodestest {
namespace {

using namespace game;

constexpr int32_t kRaceModeDLeadIn = 2;
constexpr uint32_t kCarEventState = 944;
constexpr uint32_t kCarEventWord = 960;
constexpr uint32_t kCarValueWord = 2220;

class RaceModeDTest : public RankingTest {
 protected:
  void SetUp() override {
    RankingTest::SetUp();
    UseRaceModeServices();
    Claim(RaceAwardProgress(), kRaceAwardProgressSize);
    WriteBE<float>(kRaceDCarValueScale, 2.0f);
    WriteBE<float>(kRaceDCarValueOffset, 3.0f);
    Store<int32_t>(LiveSessionObject() + 28, 0);
    record_ = Area(0x3000, sizeof(RaceModeSetupRecord));
    mode_ = Area(0x4000, kRaceModeSizeD);
    slot2_ = Area(0x5000, 0x900);
    RaceModeSetupRecord& r = *GuestRef<RaceModeSetupRecord>(record_);
    r.manager = manager_;
    r.laps = 2;
    r.leadInFrames = kRaceModeDLeadIn;
    r.bestTimeA = 20000;
    r.bestTimeB = 6000;
    r.opponentTime = 12000;  // the opponent time
    WriteBE<int32_t>(record_ + 816, 0x7FFFFFFF);  // no stored record
    WriteBE<int32_t>(record_ + 60, 2);
    WriteBE<int32_t>(record_ + 64 + kSettingsSplitDistances, 50);
    WriteBE<int32_t>(record_ + 64 + kSettingsSplitDistances + 4, 0);
    WriteBE<int32_t>(record_ + 64 + kSettingsSplitCount, 2);
    Field(1, 0, 2);
    Place(0, 99.5f, -1);
    Place(1, 99.0f, -1);
    WriteBE<int32_t>(Car(0) + kCarValueWord, 10);
  }
  void TearDown() override {
    DeleteRaceModeD(mode_, 0);
    RankingTest::TearDown();
  }
  void SetUpMode() {
    ConstructRaceModeD(mode_);
    SetUpRaceModeD(mode_, record_);
  }
  RaceModeD& M() { return RaceModeDAt(mode_); }
  PlayerHudRecord& R() { return S().players[0]; }
  int32_t Frame(float speed) {
    Move(0, speed);
    if (ManagerAt(manager_).playerCount == 2) Move(1, 0.9f * speed);
    ++frame_;
    return StepRaceMode(mode_);
  }

  // The countdown, then frames at speed 1 until the result phase (the
  // finish of the second lap in frame 201, as the run's test shows).
  void RunToFinish() {
    RunCountdown(mode_);
    while (M().phase != kRaceDResult && frame_ < 1000) Frame(1.0f);
  }
  void TwoPlayerField() {
    Field(2, 0, 2);
    Place(0, 99.5f, -1);
    Place(1, 99.0f, -1);
  }

  uint32_t record_ = 0;
  uint32_t mode_ = 0;
  uint32_t slot2_ = 0;
  int frame_ = 0;
};

TEST_F(RaceModeDTest, TheSetUpOfAOnePlayerRunTakesTheDefaultRecord) {
  SetUpMode();
  EXPECT_EQ(ReadBE<uint32_t>(mode_), kRaceModeDClassTable);
  EXPECT_EQ(M().base.classWord, -1) << "one player";
  EXPECT_EQ(M().car1, Car(0));
  EXPECT_EQ(M().slotActive[0], 1);
  EXPECT_EQ(M().slotActive[1], 0);
  EXPECT_EQ(float(M().carValue), 10.0f * 2.0f - 3.0f);
  EXPECT_EQ(C(0).startMode, 2);
  EXPECT_EQ(S().raceClock, -9000 - 50 * kRaceModeDLeadIn);
  EXPECT_EQ(S().setupWords[0], 12000) << "the opponent time";
  EXPECT_EQ(S().hudClassFlag, 0);
  EXPECT_EQ(S().markedCar, 0u);
  EXPECT_EQ(B().otherCars[0], 0u) << "no car timed in the per-car table";
  EXPECT_EQ(R().bestLap, 6000);
  // The default record with two splits a lap: half a lap and a lap of
  // 1,799,295 each, the third column unused.
  const std::vector<std::vector<int32_t>> rows = {
      {899295, 1799295, -1}, {1799295 + 899295, 2 * 1799295, -1}, {2 * 1799295 + 899295, 3 * 1799295, -1}};
  for (int row = 0; row < 3; ++row) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(B().recordSplits[row][i], rows[row][i]) << row << " " << i;
      EXPECT_EQ(Results().recordSplits[3 * row + i], rows[row][i]) << row << " " << i;
    }
    // One player: the record run's splits beside the player's (two columns).
    EXPECT_EQ(B().splitTables[kLeaderSplitTable][row][0], rows[row][0]) << row;
    EXPECT_EQ(B().splitTables[kLeaderSplitTable][row][1], rows[row][1]) << row;
  }
  // Three splits: the other default; a stored record is copied.
  WriteBE<int32_t>(record_ + 64 + kSettingsSplitCount, 3);
  DeleteRaceModeD(mode_, 0);
  SetUpMode();
  EXPECT_EQ(B().recordSplits[1][0], 1799295 + 719295);
  EXPECT_EQ(B().recordSplits[1][1], 1799295 + 1259295);
  EXPECT_EQ(B().recordSplits[1][2], 2 * 1799295);
  for (int32_t w = 0; w < 9; ++w) WriteBE<int32_t>(record_ + 816 + 4 * uint32_t(w), 100 + w);
  DeleteRaceModeD(mode_, 0);
  SetUpMode();
  EXPECT_EQ(B().recordSplits[2][2], 108);
}

// The numbers follow from LineCrossingOffset as in race mode B's test: the
// same course, car and speeds.
TEST_F(RaceModeDTest, TheRunIsTimedFromTheFirstCrossingAndItsFinishTakesTheRecord) {
  SetUpMode();
  EXPECT_EQ(RunCountdown(mode_), 180 + kRaceModeDLeadIn);
  EXPECT_EQ(S().raceProgress, 5);
  EXPECT_EQ(C(0).startMode, 0);
  Frame(1.0f);
  EXPECT_EQ(M().phase, kRaceDTimedLaps);
  EXPECT_EQ(S().raceProgress, 1);
  while (frame_ < 51) Frame(1.0f);
  EXPECT_EQ(B().splitTables[0][0][0], 2523) << "on the total clock";
  while (frame_ < 101) Frame(1.0f);
  EXPECT_EQ(R().lastLap, 5025);
  EXPECT_EQ(R().lapTimes[0], 5025);
  EXPECT_EQ(B().splitTables[0][0][1], 5025);
  // Event samples: an event held ten frames is sampled once in lap 2.
  WriteBE<int32_t>(Car(0) + kCarEventWord, 2);
  WriteBE<int32_t>(Car(0) + kCarEventState, 0);
  for (int k = 0; k < 12; ++k) Frame(1.0f);
  WriteBE<int32_t>(Car(0) + kCarEventWord, 0);
  Frame(1.0f);
  EXPECT_EQ(M().sampleCounts[1], 1);
  EXPECT_EQ(M().samples[1][0], 2);
  EXPECT_EQ(M().sampleState, 0);
  while (frame_ < 200) Frame(1.0f);
  EXPECT_EQ(Frame(1.0f), 0);
  EXPECT_EQ(R().raceTime, 10023);
  EXPECT_EQ(R().lastLap, 4998);
  EXPECT_EQ(C(0).startMode, 1);
  EXPECT_EQ(M().phase, kRaceDResult);
  EXPECT_EQ(S().raceProgress, 2);
  // One player: the opponent time is always taken.
  EXPECT_EQ(S().setupWords[0], 10023);
  EXPECT_EQ(S().setupWords[1], 1);
  EXPECT_EQ(Results().recordTotal, 10023);
  EXPECT_EQ(S().targetTotalTime, 10023);
  // No live session: the write ends at once without a mark.
  Frame(0.0f);
  EXPECT_EQ(M().statsState, kStatsDone);
  EXPECT_EQ(Results().statsWritten, 0);
  int32_t report = 0;
  while (report == 0 && frame_ < 3000) report = Frame(0.0f);
  EXPECT_EQ(M().base.frame, 181 + 201 + 120 + 481 + 120);
  FinishRaceModeD(mode_);
  const RaceModeGlobals& g = Results();
  EXPECT_EQ(g.raceProgress, 2);
  EXPECT_EQ(g.localPlace, 0);
  EXPECT_EQ(g.timeWords[0], 5025);
  EXPECT_EQ(g.timeWords[1], 4998);
  EXPECT_EQ(g.timeWords[2], -1);
  EXPECT_EQ(g.resultTimes[0], -1) << "a total only with three laps";
}

TEST_F(RaceModeDTest, TheStatisticsRecordPacksTheLapsAndSamples) {
  SetUpMode();
  const uint32_t record = Area(0x6000, kStatsWriteParamsSize);
  ResetStatsWriteParams(record);
  EXPECT_EQ(ReadBE<int32_t>(record), -1);
  B().splitTables[0][0][1] = 5000;
  B().splitTables[0][1][1] = 9000;
  B().splitTables[0][2][1] = 14000;
  // Samples of lap 1: 1, 2, 3, 0, 5: 1 + 2x4 + 3x16 + 0 + 3x256 (the 5 is
  // held to its two bits, not spilled into the next sample's); lap 2's -1
  // packs as 0 beside its 2.
  const int32_t samples[5] = {1, 2, 3, 0, 5};
  for (int k = 0; k < 5; ++k) M().samples[0][k] = samples[k];
  M().samples[0][5] = 3;  // the sixth is not packed
  M().samples[1][0] = -1;
  M().samples[1][1] = 2;
  WriteBE<int32_t>(mode_ + 116, 7);
  WriteBE<uint32_t>(CurrentRaceState() + 824 + 32, 0x40000000);
  FillRaceStatsRecord(mode_, record);
  EXPECT_EQ(ReadBE<int32_t>(record + 20), 5000);
  EXPECT_EQ(ReadBE<int32_t>(record + 28), 4000);
  EXPECT_EQ(ReadBE<int32_t>(record + 36), 5000);
  EXPECT_EQ(ReadBE<int32_t>(record + 24), 1 + 8 + 48 + 768);
  EXPECT_EQ(ReadBE<int32_t>(record + 32), 2 << 2);
  EXPECT_EQ(ReadBE<int32_t>(record + 40), 0);
  EXPECT_EQ(ReadBE<int32_t>(record + 12), 7);
  EXPECT_EQ(ReadBE<uint32_t>(record + 0), 0x40000000u + 4 + 35);
  EXPECT_EQ(ReadBE<int32_t>(record + 4), 27) << "the console's region 0xFF";
  console::SetGameRegionForTesting(5);
  FillRaceStatsRecord(mode_, record);
  console::SetGameRegionForTesting(console::kConsoleGameRegion);
  EXPECT_EQ(ReadBE<int32_t>(record + 4), 1) << "region code 5";
  EXPECT_EQ(ReadBE<int32_t>(kRaceModeGlobalsAddress + 3048 + 20), 5000) << "copied into the results";
  // Lap times by the splits a lap and the laps completed (lap-end column
  // 1 with two splits, 2 with three; a lap not completed and the laps after
  // it 0).
  struct LapCase {
    int32_t n;
    int32_t ends[3];
    int32_t times[3];
  };
  const LapCase laps[] = {{2, {5000, 9000, 14000}, {5000, 4000, 5000}},
                          {3, {5000, 9000, 14000}, {5000, 4000, 5000}},
                          {2, {5000, 9000, -1}, {5000, 4000, 0}},
                          {2, {5000, -1, 14000}, {5000, 0, 0}},
                          {1, {5000, 9000, 14000}, {0, 0, 0}},
                          {4, {5000, 9000, 14000}, {0, 0, 0}}};
  for (const LapCase& c : laps) {
    B().splitCount = c.n;
    const int32_t end = c.n == 3 ? 2 : 1;
    for (int row = 0; row < 3; ++row) {
      B().splitTables[0][row][1] = B().splitTables[0][row][2] = -1;
      B().splitTables[0][row][end] = c.ends[row];
    }
    ResetStatsWriteParams(record);
    FillRaceStatsRecord(mode_, record);
    for (int lap = 0; lap < 3; ++lap) {
      EXPECT_EQ(ReadBE<int32_t>(record + 20 + 8 * uint32_t(lap)), c.times[lap]) << "N " << c.n << " lap " << lap;
    }
  }
  // The region table.
  const std::vector<std::pair<int32_t, int32_t>> codes = {{5, 1}, {6, 0}, {18, 23}, {103, 26}, {4, 27}, {104, 27}};
  for (const auto& [code, index] : codes) EXPECT_EQ(RegionCodeToIndex(code), index) << code;
}

TEST_F(RaceModeDTest, ARecordDisableWordMarksTheWriteDoneAtOnce) {
  GuestRef<RaceModeSetupRecord>(record_)->viewConfiguration = 1;
  SetUpMode();
  RunCountdown(mode_);
  Frame(1.0f);  // the approach: over the line
  EXPECT_EQ(M().phase, kRaceDTimedLaps);
  // Half a point from the line with one lap to go.
  Place(0, 99.5f, 1);
  R().laps = 1;
  Frame(1.0f);
  EXPECT_EQ(M().phase, kRaceDResult);
  EXPECT_EQ(Results().recordTotal, 20000) << "no record with the disable word";
  Frame(0.0f);
  EXPECT_EQ(M().statsState, kStatsDone);
  EXPECT_EQ(Results().statsWritten, 1);
}

TEST_F(RaceModeDTest, TheSecondCarIsTimedBesideTheFirstAndWithdrawnAtItsFrame) {
  Field(2, 0, 2);
  Place(0, 99.5f, -1);
  Place(1, 99.0f, -1);
  GuestRef<RaceModeSetupRecord>(record_)->hudSlots[4] = slot2_;
  WriteBE<int32_t>(slot2_ + 2104, 400);
  SetUpMode();
  EXPECT_EQ(M().base.classWord, 0);
  EXPECT_EQ(M().car2, Car(1));
  EXPECT_EQ(C(1).startMode, 2);
  EXPECT_EQ(C(1).courseSolveHold, 1);
  EXPECT_EQ(float(M().withdrawFrame), 400.0f);
  EXPECT_EQ(M().slotActive[1], 1);
  EXPECT_EQ(S().markedCar, Car(1));
  EXPECT_EQ(B().otherCars[0], Car(1));
  RunCountdown(mode_);
  EXPECT_EQ(C(1).startMode, 0);
  // Car 2 from 99 at 0.9 a frame reaches split 0 (50) in frame 57 (49.4 to
  // 50.3), a = 33; clock 2,800 (phase 1): 32, at 2,832.
  while (frame_ < 57) Frame(1.0f);
  EXPECT_EQ(B().otherSplitTables[0][0][0], 2832);
  EXPECT_EQ(B().splitTables[kLeaderSplitTable][0][0], 2832) << "the record-run table in the timed laps";
  // Withdrawn at frame 400 of the mode.
  while (M().base.frame < 399) Frame(1.0f);
  EXPECT_EQ(C(1).active, 1);
  Frame(1.0f);
  EXPECT_EQ(M().slotActive[1], 0);
  EXPECT_EQ(C(1).active, 0);
}

// One player, and three or four player cars, race alone: only the first car
// is timed, none is handed to the per-car table.
TEST_F(RaceModeDTest, OnlyExactlyTwoPlayerCarsRaceTogether) {
  for (int32_t players : {1, 3, 4}) {
    Field(players, 0, 2);
    for (int p = 1; p < players; ++p) Place(p, 99.0f, -1);
    Place(0, 99.5f, -1);
    SetUpMode();
    EXPECT_EQ(M().base.classWord, -1) << players;
    EXPECT_EQ(M().car1, Car(0)) << players;
    EXPECT_EQ(M().car2, 0u) << players;
    EXPECT_EQ(M().slotActive[1], 0) << players;
    EXPECT_EQ(S().markedCar, 0u) << players;
    EXPECT_EQ(B().otherCars[0], 0u) << players;
    if (players > 1) {
      EXPECT_EQ(C(1).startMode, 0) << players << ": the second car is not held";
    }
    // Alone: the record run's splits beside the player's.
    EXPECT_EQ(B().splitTables[kLeaderSplitTable][0][0], 899295) << players;
    DeleteRaceModeD(mode_, 0);
  }
}

// Without a stored record only two or three splits a lap have a default
// record; other counts leave the rows as they were (here 77).
TEST_F(RaceModeDTest, OtherSplitCountsWithoutARecordLeaveTheRecordRows) {
  for (int32_t n : {0, 1, 4}) {
    WriteBE<int32_t>(record_ + 64 + kSettingsSplitCount, n);
    for (auto& row : B().recordSplits) {
      for (auto& w : row) w = 77;
    }
    SetUpMode();
    for (int row = 0; row < 3; ++row) {
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(B().recordSplits[row][i], 77) << n << " " << row << " " << i;
        EXPECT_EQ(Results().recordSplits[3 * row + i], 77) << n << " " << row << " " << i;
      }
    }
    DeleteRaceModeD(mode_, 0);
  }
}

// The clock starts at -9,000 less 50 a lead-in frame: the run starts lead-in
// + 180 frames after the set-up (384 with the lead-in of 204).
TEST_F(RaceModeDTest, TheCountdownLastsTheLeadInAndThreeSeconds) {
  for (int32_t lead_in : {0, 2, 204}) {
    GuestRef<RaceModeSetupRecord>(record_)->leadInFrames = lead_in;
    SetUpMode();
    EXPECT_EQ(S().raceClock, -9000 - 50 * lead_in) << lead_in;
    EXPECT_EQ(RunCountdown(mode_), lead_in + 180) << lead_in;
    EXPECT_EQ(S().raceClock, 0) << lead_in;
    EXPECT_EQ(M().base.startMark, 1) << lead_in;
    // Two seconds after the start frame (the counter as it stood then).
    EXPECT_EQ(M().base.musicFrame, lead_in + 180 - 1 + 120) << lead_in;
    DeleteRaceModeD(mode_, 0);
  }
}

// A preset run: its end at its length, the one-shot request 60 frames
// before, no course record in the results; the record run's splits from the
// set-up record.
TEST_F(RaceModeDTest, APresetRunEndsAtItsLengthAndKeepsNoRecord) {
  RaceModeSetupRecord& r = *GuestRef<RaceModeSetupRecord>(record_);
  r.presentation = 1;
  r.presetLength = 600;
  for (int32_t w = 0; w < 9; ++w) WriteBE<int32_t>(record_ + 816 + 4 * uint32_t(w), 300 + w);
  SetUpMode();
  EXPECT_EQ(M().stopFrame, 600);
  EXPECT_EQ(M().base.endFrame, 600);
  EXPECT_EQ(M().base.overlayRequestFrame, 540);
  EXPECT_EQ(Results().recordTotal, 0) << "no record in the results";
  EXPECT_EQ(B().splitTables[kLeaderSplitTable][1][1], 304);
  int32_t first_report = -1, first_request = -1;
  while (frame_ < 700 && first_report < 0) {
    if (Frame(1.0f) != 0) first_report = M().base.frame;
    if (first_request < 0 && M().base.overlayRequest != 0) first_request = M().base.frame;
  }
  EXPECT_EQ(first_report, 600);
  EXPECT_EQ(first_request, 540);
  EXPECT_EQ(M().base.openRace, 0) << "a preset run is not timed as open";
  EXPECT_EQ(M().base.presetClockPassed, 1);
}

TEST_F(RaceModeDTest, APausedFrameRunsNothing) {
  SetUpMode();
  const uint32_t game = Area(0x8000, sizeof(GameObject));
  WriteBE<uint32_t>(kGameObjectPointer, game);
  for (uint32_t byte : {15u, 16u}) {
    WriteBE<uint8_t>(game + byte, 1);
    const int32_t clock = S().raceClock, frame = M().base.frame;
    EXPECT_EQ(StepRaceMode(mode_), 0) << byte;
    EXPECT_EQ(M().base.frame, frame) << byte;
    EXPECT_EQ(S().raceClock, clock) << byte;
    WriteBE<uint8_t>(game + byte, 0);
    StepRaceMode(mode_);
    EXPECT_EQ(M().base.frame, frame + 1) << byte;
    EXPECT_EQ(S().raceClock, clock + 50) << byte;
  }
}

TEST_F(RaceModeDTest, ANonIntegralWithdrawalFrameNeverWithdrawsCarTwo) {
  TwoPlayerField();
  SetUpMode();
  M().withdrawFrame = 400.5f;
  while (M().base.frame < 800) Frame(1.0f);
  EXPECT_EQ(M().slotActive[1], 1);
  EXPECT_EQ(C(1).active, 1);
}

// The lap results from player 1's split table: a lap only when its row and
// every earlier row are complete, and only with two or three splits a lap.
TEST_F(RaceModeDTest, TheLapResultsNeedTwoOrThreeSplitsAndCompleteRows) {
  SetUpMode();
  struct Case {
    int32_t n;
    int32_t missing_row;  // a row whose first split is -1, or -1 none
    int32_t times[3];
    int32_t total;
  };
  const Case cases[] = {{3, -1, {1000, 2000, 3000}, 6000}, {2, -1, {1000, 2000, 3000}, 6000},
                        {3, 1, {1000, -1, -1}, -1},        {1, -1, {-1, -1, -1}, -1},
                        {4, -1, {-1, -1, -1}, -1},         {0, -1, {-1, -1, -1}, -1}};
  for (const Case& c : cases) {
    B().splitCount = c.n;
    const int32_t end = c.n == 3 ? 2 : 1;
    for (int row = 0; row < 3; ++row) {
      for (int i = 0; i < 3; ++i) B().splitTables[0][row][i] = 100 * row + i;
      B().splitTables[0][row][end] = (row == 0 ? 1000 : row == 1 ? 3000 : 6000);
    }
    if (c.missing_row >= 0) B().splitTables[0][c.missing_row][0] = -1;
    FinishRaceModeD(mode_);
    for (int lap = 0; lap < 3; ++lap) EXPECT_EQ(Results().timeWords[lap], c.times[lap]) << c.n << " lap " << lap;
    EXPECT_EQ(Results().resultTimes[0], c.total) << c.n;
  }
}

// Speed 3 from 97.5 passes split 0 (at 99) and the line in one frame: the
// lap wins and its time goes to the lap's first column; the split is not
// timed.
TEST_F(RaceModeDTest, TheLineWinsOverASplitInTheSameFrame) {
  WriteBE<int32_t>(record_ + 64 + kSettingsSplitDistances, 99);
  SetUpMode();
  RunCountdown(mode_);
  Frame(1.0f);
  ASSERT_EQ(M().phase, kRaceDTimedLaps);
  while (C(0).tracker.courseDistance < 97.4f) Frame(1.0f);
  const int32_t total = R().raceTime, lap_clock = R().lapClock;
  Frame(3.0f);
  EXPECT_EQ(R().laps, 1);
  const int32_t r = R().lastLap - lap_clock;
  EXPECT_GE(r, 0);
  EXPECT_LE(r, 50);
  EXPECT_EQ(B().splitTables[0][0][0], total + r) << "the lap's end in column 0";
  EXPECT_EQ(B().splitTables[0][0][1], -1);
  EXPECT_EQ(B().splitIndex[0], 0);
  EXPECT_EQ(B().lapRow[0], 1);
  EXPECT_EQ(R().lapClock, 50 - r) << "the next lap starts with what is left of the frame";
  EXPECT_EQ(R().raceTime, total + 50);
}

// The approach: a crossing while the car's lap count is still negative
// starts nothing; the next one, at lap count 0, starts the timed laps.
TEST_F(RaceModeDTest, ACrossingWithANegativeLapCountStartsNothing) {
  Place(0, 99.5f, -2);
  SetUpMode();
  RunCountdown(mode_);
  Frame(1.0f);
  EXPECT_EQ(C(0).tracker.laps, -1);
  EXPECT_EQ(M().phase, kRaceDApproach);
  EXPECT_EQ(S().raceProgress, 5);
  EXPECT_EQ(M().lapEvent, 0);
  while (M().phase == kRaceDApproach && frame_ < 500) Frame(1.0f);
  EXPECT_EQ(frame_, 101);
  EXPECT_EQ(R().laps, 0);
  EXPECT_EQ(S().raceProgress, 1);
  // The clocks ran from the start signal: 101 frames.
  EXPECT_EQ(R().raceTime, 101 * 50);
}

// The finish against the opponent time (two players: only a faster total
// takes it) and the course record (a strictly smaller total, both disable
// words 0). The run's total is 10,023.
TEST_F(RaceModeDTest, TheFinishTakesTheOpponentTimeAndTheRecordOnlyWhenBetter) {
  struct Case {
    const char* name;
    bool two;
    int32_t opponent;
    uint32_t record_total;
    uint32_t disable_a, disable_b;
    int32_t opponent_after, faster;
    bool replaced;
    int32_t best_lap;
  };
  const Case cases[] = {
      {"alone: always taken", false, 100, 20000, 0, 0, 10023, 1, true, 4998},
      {"two, slower", true, 100, 20000, 0, 0, 100, 0, true, 4998},
      {"two, faster", true, 12000, 20000, 0, 0, 10023, 1, true, 4998},
      {"an equal total is no record", false, 12000, 10023, 0, 0, 10023, 1, false, 4998},
      {"one more is", false, 12000, 10024, 0, 0, 10023, 1, true, 4998},
      {"first disable word", false, 12000, 20000, 1, 0, 10023, 1, false, 6000},
      {"second disable word", false, 12000, 20000, 0, 1, 10023, 1, false, 6000},
  };
  for (const Case& c : cases) {
    frame_ = 0;
    if (c.two) {
      TwoPlayerField();
    } else {
      Field(1, 0, 2);
      Place(0, 99.5f, -1);
    }
    RaceModeSetupRecord& r = *GuestRef<RaceModeSetupRecord>(record_);
    r.opponentTime = c.opponent;
    r.bestTimeA = c.record_total;
    r.viewConfiguration = c.disable_a;
    r.startStyles[0] = int32_t(c.disable_b);
    SetUpMode();
    RunToFinish();
    ASSERT_EQ(M().phase, kRaceDResult) << c.name;
    EXPECT_EQ(R().raceTime, 10023) << c.name;
    EXPECT_EQ(S().setupWords[0], c.opponent_after) << c.name;
    EXPECT_EQ(S().setupWords[1], c.faster) << c.name;
    const int32_t record = c.replaced ? 10023 : int32_t(c.record_total);
    EXPECT_EQ(Results().recordTotal, record) << c.name;
    EXPECT_EQ(S().targetTotalTime, record) << c.name;
    EXPECT_EQ(R().bestLap, c.best_lap) << c.name;
    // The record's splits: player 1's rows; its best lap the least of the
    // three lap slots, of which a two-lap run fills the first and the last
    // (the finish's), so the least is the unwritten second's 0.
    EXPECT_EQ(Results().recordSplits[1], c.replaced ? 5025 : 1799295) << c.name << ": lap 1's end";
    EXPECT_EQ(Results().recordSplits[4], c.replaced ? 10023 : 2 * 1799295) << c.name << ": lap 2's end";
    EXPECT_EQ(Results().recordBestLap, c.replaced ? 0 : 6000) << c.name;
    DeleteRaceModeD(mode_, 0);
  }
}

// The time left drops once to three minutes after the first 36,000 frames,
// never in the frame of the finish.
TEST_F(RaceModeDTest, TheTimeLeftIsNotCutInTheFinishFrame) {
  SetUpMode();
  RunCountdown(mode_);
  while (frame_ < 150) Frame(1.0f);
  S().timeLeft = 9000000;
  Frame(1.0f);
  EXPECT_EQ(S().timeLeft, 540000);
  while (frame_ < 200) Frame(1.0f);
  S().timeLeft = 9000000;
  Frame(1.0f);
  ASSERT_EQ(M().phase, kRaceDResult);
  EXPECT_EQ(S().timeLeft, 9000000 - 50);
}

// Time up: in the approach (phase 5) or in the timed laps (phase 4), the car
// stopped, then 120 frames of wait before phase 6 and the end 120 frames
// later; a lap completed in the timed laps' wait is still a finish.
TEST_F(RaceModeDTest, TimeUpWaitsThenEnds) {
  struct Case {
    const char* name;
    int32_t frames_before;  // frames after the countdown before the time runs out
    int32_t wait_phase;
  };
  const Case cases[] = {{"approach", 0, kRaceDApproachWait}, {"timed laps", 20, kRaceDTimedLapsWait}};
  for (const Case& c : cases) {
    frame_ = 0;
    Place(0, c.frames_before == 0 ? 50.0f : 99.5f, -1);
    SetUpMode();
    RunCountdown(mode_);
    for (int k = 0; k < c.frames_before; ++k) Frame(1.0f);
    S().timeLeft = 50;
    Frame(0.0f);
    EXPECT_EQ(M().phase, c.wait_phase) << c.name;
    EXPECT_EQ(S().raceProgress, 3) << c.name;
    EXPECT_EQ(C(0).startMode, 3) << c.name;
    EXPECT_EQ(M().base.openRace, 0) << c.name;
    const int32_t waited_from = M().base.frame;
    while (M().phase == c.wait_phase && frame_ < 1000) Frame(0.0f);
    EXPECT_EQ(M().phase, kRaceDFinished) << c.name;
    EXPECT_EQ(M().base.frame - waited_from, 120) << c.name;
    EXPECT_EQ(S().raceProgress, 4) << c.name;
    EXPECT_EQ(M().base.stepState, 1) << c.name;
    EXPECT_EQ(M().stopFrame, M().base.frame - 1 + 120) << c.name;
    int32_t report = 0;
    while (report == 0 && frame_ < 1000) report = Frame(0.0f);
    EXPECT_EQ(M().base.frame, M().stopFrame) << c.name;
    DeleteRaceModeD(mode_, 0);
  }
  // The last lap during the wait: the result phase.
  frame_ = 0;
  Place(0, 99.5f, -1);
  SetUpMode();
  RunCountdown(mode_);
  while (frame_ < 195) Frame(1.0f);
  S().timeLeft = 50;
  Frame(1.0f);
  ASSERT_EQ(M().phase, kRaceDTimedLapsWait);
  while (M().phase == kRaceDTimedLapsWait && frame_ < 1000) Frame(1.0f);
  EXPECT_EQ(M().phase, kRaceDResult);
  EXPECT_EQ(C(0).startMode, 1);
  EXPECT_EQ(R().raceTime, 10023);
}

// No live session (state 0) or a deleted one (24): the write is over at
// once, nothing written, the results' mark as it was.
TEST_F(RaceModeDTest, WithoutALiveSessionNothingIsWritten) {
  for (int32_t state : {0, 24}) {
    frame_ = 0;
    Place(0, 99.5f, -1);
    Store<int32_t>(LiveSessionObject() + 28, state);
    Results().statsWritten = 5;
    SetUpMode();
    RunToFinish();
    Frame(0.0f);
    EXPECT_EQ(M().statsState, kStatsDone) << state;
    EXPECT_EQ(M().statsPending, 0) << state;
    EXPECT_EQ(Results().statsWritten, 5) << state;
    EXPECT_EQ(Results().statsRecord[0], 0) << state << ": no record filled";
    DeleteRaceModeD(mode_, 0);
  }
}

// The end: at the end frame when no write is pending; a write pending then
// moves the end to the first frame without one. The skip button ends the
// result phase only without a pending write.
TEST_F(RaceModeDTest, APendingWriteMovesTheEndToItsSettling) {
  SetUpMode();
  RunToFinish();
  Frame(0.0f);
  M().stopFrame = M().base.frame + 3;
  M().statsPending = 1;
  for (int k = 0; k < 6; ++k) EXPECT_EQ(Frame(0.0f), 0) << k;
  EXPECT_GT(M().base.frame, M().stopFrame);
  M().statsPending = 0;
  EXPECT_EQ(Frame(0.0f), 1);
  // The skip button (bit 3 of the first controller record's byte +20).
  M().stopFrame = M().base.frame + 1000;
  WriteBE<uint8_t>(ControllerRecordAddress(0) + 20, 8);
  M().statsPending = 1;
  EXPECT_EQ(Frame(0.0f), 0);
  M().statsPending = 0;
  EXPECT_EQ(Frame(0.0f), 1);
  WriteBE<uint8_t>(ControllerRecordAddress(0) + 20, 0x77);
  EXPECT_EQ(Frame(0.0f), 0) << "other bits";
}

// A real live session over the online service store of the test's own: the
// create chain run at once, then a three-lap run; its result phase reads the
// stored rating, writes the row and the row is read back from the store.
class RaceModeDSessionTest : public RaceModeDTest {
 protected:
  void SetUp() override {
    RaceModeDTest::SetUp();
    console::ResetUserServices();
    console::ResetOnlineServices();
    console::ResetOnlineStats();
    Claim(kPadClaimTable, 4);
    PadClaimEntry(0) = 0;
    Claim(LiveSessionObject(), sizeof(LiveSession));
    Claim(kGlobalStatsView, sizeof(StatsView));
    ConstructLiveSession(LiveSessionObject());
    service_ = std::make_unique<vk8test::ScopedOnlineService>();
    xuid_ = console::GetUserProfile(0).xuid;
    for (auto call : {console::SessionCall::kCreate, console::SessionCall::kJoinLocal, console::SessionCall::kStart}) {
      console::SetSessionCallResult(call, 0, 0);
    }
    ASSERT_EQ(BeginCreateSession(LiveSessionObject()), 1u);
    ASSERT_EQ(LiveSessionAt(LiveSessionObject()).state, kSessionStarted);
    // Three laps; the statistics entry n = 2 of the settings (+48) and the
    // player's entry words: slot 1 (+32) and 0x22 (+80): view 4 + 5 x 2 + 1.
    GuestRef<RaceModeSetupRecord>(record_)->laps = 3;
    WriteBE<int32_t>(record_ + 64 + 48, 2);
    WriteBE<uint32_t>(Car(0) + 32 + 32, 1);
    WriteBE<uint32_t>(Car(0) + 32 + 80, 0x22);
    console::SetGameRegionForTesting(5);
  }
  void TearDown() override {
    console::SetGameRegionForTesting(console::kConsoleGameRegion);
    CloseLiveSession(LiveSessionObject());
    service_.reset();
    console::ResetOnlineStats();
    console::ResetOnlineServices();
    console::ResetUserServices();
    RaceModeDTest::TearDown();
  }
  static constexpr uint32_t kView = 15;
  static uint32_t Column(const console::LeaderboardRow& r, std::size_t n) {
    const auto& b = r.columns.at(n - 1).bytes;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  }
  bool WroteStats() {
    for (const auto& c : console::SessionCalls()) {
      if (c.call == console::SessionCall::kWriteStats) return true;
    }
    return false;
  }

  std::unique_ptr<vk8test::ScopedOnlineService> service_;
  uint64_t xuid_ = 0;
};

TEST_F(RaceModeDSessionTest, AFinishedRunWritesItsLapsSamplesAndRegion) {
  SetUpMode();
  // Samples of laps 1 to 3 (two bits each, the second of lap 3 in bits 2-3).
  M().samples[0][0] = 2;
  M().samples[1][0] = 1;
  M().samples[2][1] = 3;
  RunToFinish();
  ASSERT_EQ(M().phase, kRaceDResult);
  // The lap times the lap clock gave: the laps of the run's test, the third
  // its own.
  const int32_t t1 = R().lapTimes[0], t2 = R().lapTimes[1], t3 = R().lapTimes[2];
  EXPECT_EQ(t1, 5025);
  EXPECT_EQ(t2, 4998);
  EXPECT_EQ(t1 + t2 + t3, R().raceTime);
  int32_t frames = 0;
  while ((M().statsState != kStatsDone || M().statsPending != 0) && frames < 50) {
    EXPECT_EQ(Frame(0.0f), 0) << "no end while the write is pending";
    ++frames;
  }
  EXPECT_EQ(M().statsState, kStatsDone);
  EXPECT_GT(frames, 1) << "the read and the write took their frames";
  EXPECT_EQ(LiveSessionAt(LiveSessionObject()).state, kSessionWritten);
  EXPECT_EQ(IsStatsWriteIssued(LiveSessionObject()), 1u);
  // The write met in the waiting state: the mark 0 by that state's rule.
  EXPECT_EQ(Results().statsWritten, 0);
  auto rows = console::StoredLeaderboardRowOf(kView, xuid_);
  ASSERT_TRUE(rows && !rows->empty());
  const console::LeaderboardRow& row = rows->front();
  EXPECT_EQ(row.rating, -int64_t(t1 + t2 + t3));
  const std::vector<uint32_t> columns = {uint32_t(t1 + t2 + t3), uint32_t(t1), uint32_t(t2), uint32_t(t3), 2, 1,
                                         3u << 2, 1 /* region code 5 */, 0x22};
  ASSERT_EQ(row.columns.size(), columns.size());
  for (std::size_t n = 1; n <= columns.size(); ++n) EXPECT_EQ(Column(row, n), columns[n - 1]) << n;
  // The results keep the record as written.
  EXPECT_EQ(ReadBE<uint32_t>(kRaceModeGlobalsAddress + 3048), kView);
}

TEST_F(RaceModeDSessionTest, ARecordDisableWordMarksTheWriteDoneAndWritesNothing) {
  GuestRef<RaceModeSetupRecord>(record_)->startStyles[0] = 1;
  Results().statsWritten = 0;
  SetUpMode();
  RunToFinish();
  Frame(0.0f);
  EXPECT_EQ(M().statsState, kStatsDone);
  EXPECT_EQ(M().statsPending, 0);
  EXPECT_EQ(Results().statsWritten, 1);
  for (int k = 0; k < 10; ++k) Frame(0.0f);
  EXPECT_FALSE(WroteStats());
  auto rows = console::StoredLeaderboardRowOf(kView, xuid_);
  EXPECT_TRUE(!rows || rows->empty());
  EXPECT_EQ(LiveSessionAt(LiveSessionObject()).state, kSessionStarted);
}

}  // namespace
}  // namespace racemodestest
