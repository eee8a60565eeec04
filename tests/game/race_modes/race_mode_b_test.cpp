// Race mode B: the player's car and two opponents on a 100-point loop whose
// trackers the test moves frame by frame (the start line at K0 = 0, split 0
// at 50; the second split is the start line). The set-up, the countdown,
// the approach to the line, the timed laps and splits, the finish with the
// course record, the result phase and the end; the opponents' timing; the
// awards; the pause.

#include <algorithm>
#include <vector>

#include "game/achievements/achievement_table.h"
#include "game/audio_control/voice_system.h"
#include "game/cameras/camera_set.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/game_flow/game_state.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/race/race_controller.h"
#include "game/race_modes/line_crossing.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_mode_b.h"
#include "game/race_modes/race_mode_classes.h"
#include "ranking_test.h"

namespace racemodestest {
namespace {

using namespace game;

constexpr int32_t kLeadIn = 2;
constexpr uint32_t kCarFlagWord = 740;
constexpr uint32_t kCarLapDisplay = 724;
constexpr uint32_t kCarLapIndex = 736;

class RaceModeBTest : public RankingTest {
 protected:
  void SetUp() override {
    RankingTest::SetUp();
    UseRaceModeServices();
    Claim(kAchievementTable, sizeof(AchievementTable));
    Claim(RaceAwardProgress(), kRaceAwardProgressSize);
    record_ = Area(0x3000, sizeof(RaceModeSetupRecord));
    mode_ = Area(0x4000, kRaceModeSizeB);
    Field(1, 2, 0);
    RaceModeSetupRecord& r = *GuestRef<RaceModeSetupRecord>(record_);
    r.manager = manager_;
    r.laps = 2;
    r.leadInFrames = kLeadIn;
    r.bestTimeA = 20000;  // the course record's total ...
    r.bestTimeB = 6000;   // ... and best lap
    for (int32_t w = 0; w < 9; ++w) WriteBE<int32_t>(record_ + 816 + 4 * uint32_t(w), 7000 + w);
    // Header: one ranked entry to publish, race kind 0; split lines at 50
    // and the start line, two a lap.
    WriteBE<int32_t>(record_ + 12, 1);
    WriteBE<int32_t>(record_ + 60, 0);
    WriteBE<int32_t>(record_ + 64 + kSettingsSplitDistances, 50);
    WriteBE<int32_t>(record_ + 64 + kSettingsSplitDistances + 4, 0);
    WriteBE<int32_t>(record_ + 64 + kSettingsSplitCount, 2);
    Place(0, 99.5f, -1);
    Place(kOpponentSlot, 99.0f, -1);
    Place(kOpponentSlot + 1, 98.0f, -1);
  }
  void TearDown() override {
    DeleteRaceModeB(mode_, 0);
    RankingTest::TearDown();
  }
  void SetUpMode() {
    ConstructRaceModeB(mode_);
    SetUpRaceModeB(mode_, record_);
  }
  RaceModeB& M() { return RaceModeBAt(mode_); }
  PlayerHudRecord& R() { return S().players[0]; }
  // One frame: the player at `speed`, the opponents at 0.9 and 0.8 of it.
  int32_t Frame(float speed) {
    Move(0, speed);
    Move(kOpponentSlot, 0.9f * speed);
    Move(kOpponentSlot + 1, 0.8f * speed);
    ++frame_;
    return StepRaceMode(mode_);
  }
  int32_t CarWord(int slot, uint32_t offset) { return ReadBE<int32_t>(Car(slot) + offset); }

  uint32_t record_ = 0;
  uint32_t mode_ = 0;
  int frame_ = 0;
};

TEST_F(RaceModeBTest, TheSetUpHoldsTheFieldAndReadiesTheRaceState) {
  SetUpMode();
  EXPECT_EQ(ReadBE<uint32_t>(mode_), kRaceModeBClassTable);
  EXPECT_EQ(M().phase, kRaceBCountdown);
  EXPECT_EQ(M().car, Car(0));
  EXPECT_EQ(M().stopFrame, -1);
  EXPECT_EQ(M().base.endFrame, -1);
  EXPECT_EQ(M().base.overlayRequestFrame, -1);
  EXPECT_EQ(S().raceClock, -9000 - 50 * kLeadIn);
  EXPECT_EQ(S().carCount, 3);
  EXPECT_EQ(S().timeLeft, kNoRaceTime);
  EXPECT_EQ(S().targetTotalTime, 20000);
  for (int slot : {0, kOpponentSlot, kOpponentSlot + 1}) EXPECT_EQ(C(slot).startMode, 2) << slot;
  EXPECT_EQ(R().car, Car(0));
  EXPECT_EQ(R().place, 2) << "last until ranked";
  EXPECT_EQ(R().bestLap, 6000) << "the record's best lap";
  EXPECT_EQ(R().bestLapNumber, -1);
  EXPECT_EQ(R().entry[0], 0x10);
  // The opponent list, the split positions and the player's split columns.
  EXPECT_EQ(B().otherCars[0], Car(kOpponentSlot));
  EXPECT_EQ(B().otherCars[1], Car(kOpponentSlot + 1));
  EXPECT_EQ(B().otherCars[2], 0u);
  EXPECT_EQ(float(B().splitDistances[0]), 50.0f);
  EXPECT_EQ(B().splitTables[0][98][1], -1);
  // The course record in use: the record's first two columns of each row.
  EXPECT_EQ(B().recordSplits[2][1], 7007);
  EXPECT_EQ(B().recordSplits[2][2], 0);
  EXPECT_EQ(Results().recordTotal, 20000);
  EXPECT_EQ(Results().recordBestLap, 6000);
  EXPECT_EQ(Results().recordSplits[7], 7007);
  EXPECT_NE(S().orderArray, 0u);
  // RaceState +800: race kinds 0 and 10 with one ranked entry to publish.
  struct Case {
    int32_t kind, published, flag;
  };
  for (const Case& c : std::vector<Case>{{0, 1, 1}, {10, 1, 1}, {1, 1, 0}, {0, 2, 0}}) {
    WriteBE<int32_t>(record_ + 60, c.kind);
    WriteBE<int32_t>(record_ + 12, c.published);
    DeleteRaceModeB(mode_, 0);
    SetUpMode();
    EXPECT_EQ(S().hudClassFlag, c.flag) << c.kind << " " << c.published;
  }
}

TEST_F(RaceModeBTest, APresetRunWritesNoRecordAndEndsAtItsFrame) {
  GuestRef<RaceModeSetupRecord>(record_)->presentation = 1;
  GuestRef<RaceModeSetupRecord>(record_)->presetLength = 400;
  SetUpMode();
  EXPECT_EQ(M().stopFrame, 400);
  EXPECT_EQ(M().base.overlayRequestFrame, 340);
  EXPECT_EQ(B().recordSplits[0][0], 0) << "not in use";
  EXPECT_EQ(Results().recordTotal, 0);
  int32_t report = 0, frames = 0;
  while (report == 0 && frames < 1000) {
    report = Frame(0.0f);
    ++frames;
  }
  EXPECT_EQ(frames, 400);
}

// Crossing times (LineCrossingOffset): a = trunc(50 x the distance before
// the line / the distance moved), moved down so that the clock plus a is a
// multiple of 3.
TEST_F(RaceModeBTest, TheRaceTimesTheApproachLapsAndSplitsAndEndsAfterTheLastLap) {
  SetUpMode();
  EXPECT_EQ(RunCountdown(mode_), 180 + kLeadIn);
  EXPECT_EQ(S().raceClock, 0);
  EXPECT_EQ(S().raceProgress, 5);
  EXPECT_EQ(C(0).startMode, 0);
  EXPECT_EQ(C(kOpponentSlot).startMode, 0);
  EXPECT_EQ(M().base.startMark, 1);

  // Frame 1: the player from 99.5 over the line (lap count 0), a = 25, on
  // the lap clock's grid (0) 24: the approach is over, its crossing stored in
  // row "laps" (2).
  Frame(1.0f);
  EXPECT_EQ(M().phase, kRaceBTimedLaps);
  EXPECT_EQ(S().raceProgress, 1);
  EXPECT_EQ(B().splitTables[0][2][0], 24);
  EXPECT_EQ(R().lapClock, 50) << "the clocks run from the start signal";

  // Frame 51: split 0 (50) from 49.5, a = 25; race time 2,500 (phase 1):
  // 23, at clock 2,523.
  while (frame_ < 51) Frame(1.0f);
  EXPECT_EQ(B().splitTables[0][0][0], 2523);
  EXPECT_EQ(B().splitIndex[0], 1);
  // Opponent 1 over split 0 in frame 57 (49.4 to 50.3), a = 33; clock 2,800
  // (phase 1): 32, at 2,832; its display shows the lap so far.
  while (frame_ < 57) Frame(1.0f);
  EXPECT_EQ(B().otherSplitTables[0][0][0], 2832);
  EXPECT_EQ(B().otherSplitIndex[0], 1);
  EXPECT_EQ(B().otherLapTimes[0][0], 2800);
  EXPECT_EQ(CarWord(kOpponentSlot, kCarLapDisplay), 2800);
  EXPECT_EQ(CarWord(0, kCarLapDisplay), 2800) << "the player's lap so far";
  EXPECT_EQ(CarWord(0, kCarLapIndex), 0);

  // Frame 101: the first lap, from 99.5, a = 25; lap clock 5,000 (phase 2):
  // 25, lap 5,025, the new lap 25 old.
  while (frame_ < 101) Frame(1.0f);
  EXPECT_EQ(R().laps, 1);
  EXPECT_EQ(R().lastLap, 5025);
  EXPECT_EQ(R().lapTimes[0], 5025);
  EXPECT_EQ(R().lapClock, 25);
  EXPECT_EQ(R().bestLap, 5025) << "better than the record's 6,000";
  EXPECT_EQ(R().bestLapNumber, 0);
  EXPECT_EQ(B().splitTables[0][0][1], 5025);
  EXPECT_EQ(B().lapRow[0], 1);
  EXPECT_EQ(CarWord(0, kCarLapIndex), 1);
  EXPECT_EQ(CarWord(0, kCarLapDisplay), 5025);
  EXPECT_EQ(R().place, 0) << "the player leads the field";

  // Frame 151: split 0 of lap 2, race time 7,500 (phase 0): 24. Frame 201:
  // the last lap from 99.5, lap clock 25 + 99 x 50 = 4,975 (phase 1): 23,
  // lap 4,998, race time 10,023.
  while (frame_ < 200) Frame(1.0f);
  EXPECT_EQ(B().splitTables[0][1][0], 7524);
  EXPECT_EQ(Frame(1.0f), 0);
  EXPECT_EQ(R().laps, 2);
  EXPECT_EQ(R().lastLap, 4998);
  EXPECT_EQ(R().lapTimes[2], 4998) << "the last lap's slot";
  EXPECT_EQ(R().raceTime, 10023);
  EXPECT_EQ(R().finishClock, 10023);
  EXPECT_EQ(R().bestLap, 4998);
  EXPECT_EQ(R().bestLapNumber, 1);
  EXPECT_EQ(B().splitTables[0][1][1], 10023);
  EXPECT_EQ(C(0).startMode, 1);
  EXPECT_EQ(S().raceProgress, 2);
  EXPECT_EQ(M().phase, kRaceBResult);
  const int32_t finish = 181 + 201;  // the frame counter in frame 201
  EXPECT_EQ(M().base.endFrame, finish + 120);
  // The course record: the total beats 20,000; its best lap is the least of
  // the three slots (a two-lap race leaves the second at 0).
  EXPECT_EQ(Results().recordTotal, 10023);
  EXPECT_EQ(Results().recordBestLap, 0);
  EXPECT_EQ(Results().recordSplits[0], 2523);
  EXPECT_EQ(Results().recordSplits[1], 5025);
  EXPECT_EQ(Results().recordSplits[4], 10023);
  EXPECT_EQ(S().targetTotalTime, 10023);

  // The result phase waits for the end rule (480 frames after +764), then
  // two seconds.
  int32_t report = 0;
  while (report == 0 && frame_ < 3000) report = Frame(0.0f);
  EXPECT_EQ(M().base.frame, finish + 120 + 481 + 120);
  EXPECT_EQ(M().base.overlayRequest, 1);

  FinishRaceModeB(mode_);
  const RaceModeGlobals& g = Results();
  EXPECT_EQ(g.raceProgress, 2);
  EXPECT_EQ(g.localPlace, 0);
  EXPECT_EQ(g.timeWords[0], 5025);
  EXPECT_EQ(g.timeWords[1], 4998);
  EXPECT_EQ(g.timeWords[2], -1);
  EXPECT_EQ(float(g.values.speedValues[0]), LapSpeedValue(5025, 1, 100.0f));
  EXPECT_EQ(float(g.values.speedValues[1]), LapSpeedValue(4998, 1, 100.0f));
  EXPECT_EQ(g.viewOptionWord, 1);
}

TEST_F(RaceModeBTest, ATimeUpOnTheApproachWaitsAndStops) {
  SetUpMode();
  RunCountdown(mode_);
  S().timeLeft = 100;
  Frame(0.0f);
  EXPECT_EQ(M().phase, kRaceBApproach);
  Frame(0.0f);
  EXPECT_EQ(M().phase, kRaceBApproachWait);
  EXPECT_EQ(S().raceProgress, 3);
  EXPECT_EQ(C(0).startMode, 3);
  for (int k = 1; k < 120; ++k) Frame(0.0f);
  EXPECT_EQ(M().phase, kRaceBApproachWait);
  Frame(0.0f);
  EXPECT_EQ(M().phase, kRaceBFinished);
  EXPECT_EQ(S().raceProgress, 4);
  EXPECT_EQ(ReadBE<int32_t>(RaceProgressWord()), 3) << "the copy keeps 3";
  EXPECT_EQ(M().base.stepState, 1);
  EXPECT_EQ(M().stopFrame, M().base.frame - 1 + 120);
  FinishRaceModeB(mode_);
  EXPECT_EQ(M().base.endFrame, M().base.frame) << "never decided: the last frame";
  EXPECT_EQ(Results().timeWords[0], -1);
}

TEST_F(RaceModeBTest, ThePauseStopsTheStep) {
  SetUpMode();
  const uint32_t game = Area(0x8000, sizeof(GameObject));
  WriteBE<uint32_t>(kGameObjectPointer, game);
  WriteBE<uint8_t>(game + 16, 1);
  const int32_t clock = S().raceClock;
  EXPECT_EQ(StepRaceMode(mode_), 0);
  EXPECT_EQ(M().base.frame, 0);
  EXPECT_EQ(S().raceClock, clock);
  WriteBE<uint8_t>(game + 16, 0);
  StepRaceMode(mode_);
  EXPECT_EQ(M().base.frame, 1);
}

// The awards of a free run's finish in first place: a table of race kinds,
// events and the car's flag bits.
TEST_F(RaceModeBTest, AFirstPlaceGrantsTheEventsAwardEntries) {
  struct Case {
    int32_t kind, category, event, flags;
    std::vector<int32_t> entries;
    uint32_t word;
  };
  const std::vector<Case> cases = {
      {0, 2, 6, 0, {4}, 1208},   {10, 1, 108, 0, {3}, 1204}, {0, 2, 6, 1, {}, 0},   {0, 1, 111, 1, {8}, 0},
      {0, 6, 38, 0, {28}, 0},    {0, 3, 3, 0, {}, 0},        {0, 3, 3, 4, {0}, 1200}, {1, 0, 0, 4, {0}, 1200},
  };
  for (const Case& c : cases) {
    Claim(kAchievementTable, sizeof(AchievementTable));
    std::vector<uint8_t> zero(sizeof(AchievementTable), 0);
    WriteBytes(kAchievementTable, zero.data(), zero.size());
    std::vector<uint8_t> zero_progress(kRaceAwardProgressSize, 0);
    WriteBytes(RaceAwardProgress(), zero_progress.data(), zero_progress.size());
    WriteBE<int32_t>(record_ + 60, c.kind);
    WriteBE<int32_t>(record_ + 40, c.category);
    WriteBE<int32_t>(record_ + 36, c.event);
    DeleteRaceModeB(mode_, 0);
    SetUpMode();
    WriteBE<int32_t>(Car(0) + kCarFlagWord, c.flags);
    R().place = 0;
    AwardRaceBResults(mode_);
    for (int32_t e = 0; e < 32; ++e) {
      const bool granted = std::find(c.entries.begin(), c.entries.end(), e) != c.entries.end();
      EXPECT_EQ(ReadBE<uint8_t>(kAchievementTable + 20 * uint32_t(e) + 16), granted ? 1 : 0)
          << c.kind << " " << c.category << " " << c.event << " entry " << e;
    }
    for (uint32_t w = 1200; w <= 1220; w += 4) {
      EXPECT_EQ(ReadBE<int32_t>(RaceAwardProgress() + w), w == c.word ? 1 : 0) << c.category << " " << c.event << " " << w;
    }
  }
}

TEST_F(RaceModeBTest, ACupRaceFillsTheProgressTablesAndACompleteTableGrantsItsEntry) {
  WriteBE<int32_t>(record_ + 60, 1);
  WriteBE<int32_t>(record_ + 4, 3);          // race 3 ...
  WriteBE<int32_t>(record_ + 64 + 680, 2);   // ... of cup 2
  SetUpMode();
  R().place = 0;
  WriteBE<int32_t>(Car(0) + kCarFlagWord, 2);  // b1 set: table B stays
  AwardRaceBResults(mode_);
  EXPECT_EQ(ReadBE<int32_t>(RaceAwardProgress() + 4 * (5 * 2 + 2)), 1);
  EXPECT_EQ(ReadBE<int32_t>(RaceAwardProgress() + kRaceAwardTableB + 4 * (5 * 2 + 2)), 0);
  EXPECT_EQ(ReadBE<uint8_t>(kAchievementTable + 20 * 30 + 16), 0);
  // Every other word of table A already won: the table is complete, even
  // for a second place.
  for (uint32_t w = 0; w < 150; ++w) WriteBE<int32_t>(RaceAwardProgress() + 4 * w, 1);
  R().place = 1;
  AwardRaceBResults(mode_);
  EXPECT_EQ(ReadBE<uint8_t>(kAchievementTable + 20 * 30 + 16), 1);
  EXPECT_EQ(ReadBE<uint8_t>(kAchievementTable + 20 * 31 + 16), 0);
}

}  // namespace
}  // namespace racemodestest
