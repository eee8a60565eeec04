// Race mode D: the timed run against the course record on a 100-point loop
// whose trackers the test moves frame by frame (the start line at K0 = 0,
// split 0 at 50, the second split the start line). One player: the set-up
// with the default record, the run timed from the first crossing, the
// finish against the opponent time, the course record, the results and the
// statistics write; event samples; two players: car 2 timed in the per-car
// table and withdrawn at its frame.

#include <vector>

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

constexpr int32_t kLeadIn = 2;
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
    r.leadInFrames = kLeadIn;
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
  EXPECT_EQ(S().raceClock, -9000 - 50 * kLeadIn);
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
  EXPECT_EQ(RunCountdown(mode_), 180 + kLeadIn);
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
  // Samples of lap 1: 1, 2, 3, 0, 5: 1 + 2x4 + 3x16 + 0 + 5x256 (the 5
  // spills past its two bits; the packing adds).
  const int32_t samples[5] = {1, 2, 3, 0, 5};
  for (int k = 0; k < 5; ++k) M().samples[0][k] = samples[k];
  M().samples[0][5] = 3;  // the sixth is not packed
  WriteBE<int32_t>(mode_ + 116, 7);
  WriteBE<uint32_t>(CurrentRaceState() + 824 + 32, 0x40000000);
  FillRaceStatsRecord(mode_, record);
  EXPECT_EQ(ReadBE<int32_t>(record + 20), 5000);
  EXPECT_EQ(ReadBE<int32_t>(record + 28), 4000);
  EXPECT_EQ(ReadBE<int32_t>(record + 36), 5000);
  EXPECT_EQ(ReadBE<int32_t>(record + 24), 1 + 8 + 48 + 1280);
  EXPECT_EQ(ReadBE<int32_t>(record + 32), 0);
  EXPECT_EQ(ReadBE<int32_t>(record + 12), 7);
  EXPECT_EQ(ReadBE<uint32_t>(record + 0), 0x40000000u + 4 + 35);
  EXPECT_EQ(ReadBE<int32_t>(record + 4), 27) << "no online code";
  EXPECT_EQ(ReadBE<int32_t>(kRaceModeGlobalsAddress + 3048 + 20), 5000) << "copied into the results";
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

}  // namespace
}  // namespace racemodestest
