// Race mode A: two local players on a 100-point loop whose trackers the test
// moves frame by frame (the start line lies at K0 = 0, split 0 at 40). The
// set-up, the countdown on the race clock, lap and split timing, the
// head-to-head ranking, the first finish and the closing phase, the end of
// the race and the results; a time-up with nobody finished; a preset run.

#include <cmath>
#include <vector>

#include "game/audio_control/voice_system.h"
#include "game/cameras/camera_set.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/game_flow/game_state.h"
#include "game/race/race_controller.h"
#include "game/race_modes/line_crossing.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_mode_a.h"
#include "game/race_modes/race_mode_classes.h"
#include "ranking_test.h"

namespace racemodestest {
namespace {

using namespace game;

constexpr int32_t kLeadIn = 2;
constexpr uint32_t kCourseOrderByte = kGameStateObjectAddress + 0xDB534;

class RaceModeATest : public RankingTest {
 protected:
  void SetUp() override {
    RankingTest::SetUp();
    UseRaceModeServices();
    record_ = Area(0x3000, sizeof(RaceModeSetupRecord));
    mode_ = Area(0x4000, kRaceModeSizeA);
    Field(2, 0, 3);
    RaceModeSetupRecord& r = *GuestRef<RaceModeSetupRecord>(record_);
    r.manager = manager_;
    r.laps = 2;
    r.leadInFrames = kLeadIn;
    r.regionFlag = 77;
    // Race header word 15 (the race kind) and the split settings: split
    // lines at 40 and 70, two splits a lap.
    WriteBE<int32_t>(record_ + 60, 3);
    WriteBE<int32_t>(record_ + 64 + kSettingsSplitDistances, 40);
    WriteBE<int32_t>(record_ + 64 + kSettingsSplitDistances + 4, 70);
    WriteBE<int32_t>(record_ + 64 + kSettingsSplitCount, 2);
    // Words the set-up must overwrite.
    for (int32_t k = 0; k < 4; ++k) {
      for (int32_t l = 0; l < kSplitTableLaps; ++l) {
        for (int32_t i = 0; i < kSplitTableSplits; ++i) B().splitTables[k][l][i] = 5;
      }
    }
    Place(0, 50.5f, 0);
    Place(1, 60.0f, 0);
  }
  void TearDown() override {
    DeleteRaceModeA(mode_, 0);
    RankingTest::TearDown();
  }
  void SetUpMode() {
    ConstructRaceModeA(mode_);
    SetUpRaceModeA(mode_, record_);
  }
  RaceModeA& M() { return RaceModeAAt(mode_); }
  PlayerHudRecord& R(int p) { return S().players[p]; }
  // The countdown: steps until the race clock reaches 0.
  // One racing frame: both cars move, then the mode steps.
  int32_t Frame(float speed0, float speed1) {
    Move(0, speed0);
    Move(1, speed1);
    ++racing_frame_;
    return StepRaceMode(mode_);
  }

  uint32_t record_ = 0;
  uint32_t mode_ = 0;
  int racing_frame_ = 0;
};

TEST_F(RaceModeATest, TheSetUpHoldsTheCarsAndReadiesTheRaceStateOfAFreeRun) {
  SetUpMode();
  EXPECT_EQ(ReadBE<uint32_t>(mode_), kRaceModeAClassTable);
  EXPECT_EQ(M().base.carManager, manager_);
  EXPECT_EQ(M().phase, kRaceACountdown);
  // Nothing is scheduled in a free run.
  EXPECT_EQ(M().stopFrame, -1);
  EXPECT_EQ(M().base.endFrame, -1);
  EXPECT_EQ(M().base.result, -1);
  EXPECT_EQ(M().base.musicFrame, -1);
  EXPECT_EQ(M().base.overlayRequestFrame, -1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(M().base.signalFrames[k], -1) << k;
  // The race clock: the last three seconds after the lead-in.
  EXPECT_EQ(S().countdownStart, -9000);
  EXPECT_EQ(S().raceClock, -9000 - 50 * kLeadIn);
  EXPECT_EQ(S().timeLeft, kNoRaceTime);
  EXPECT_EQ(S().laps, 2);
  EXPECT_EQ(S().playerCarCount, 2);
  EXPECT_EQ(S().carCount, 2);
  EXPECT_EQ(S().hudClassFlag, 1);
  EXPECT_EQ(S().raceProgress, 0);
  EXPECT_EQ(S().header.raceKind, 3);
  for (int p = 0; p < 2; ++p) {
    EXPECT_EQ(C(p).startMode, 2) << "held at the start";
    EXPECT_EQ(M().cars[p], Car(p));
    EXPECT_EQ(R(p).car, Car(p));
    EXPECT_EQ(R(p).requestedMode, 2);
    EXPECT_EQ(R(p).place, p);
    EXPECT_EQ(R(p).bestLap, kNoRaceTime);
    EXPECT_EQ(R(p).bestLapNumber, -1);
    EXPECT_EQ(R(p).setupWord884, 77);
    EXPECT_EQ(R(p).entry[0], uint8_t(0x10 + p)) << "the car's entry record";
    EXPECT_EQ(float(R(p).courseDistance), p == 0 ? 50.5f : 60.0f) << "CopyCarHudValues";
  }
  // Split positions from the settings' integers; the table's columns of
  // the splits are cleared for all four players, the third is not touched.
  EXPECT_EQ(B().splitCount, 2);
  EXPECT_EQ(float(B().splitDistances[0]), 40.0f);
  EXPECT_EQ(float(B().splitDistances[1]), 70.0f);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(B().splitTables[k][98][0], -1) << k;
    EXPECT_EQ(B().splitTables[k][0][1], -1) << k;
    EXPECT_EQ(B().splitTables[k][0][2], 5) << k;
  }
  // No splits: no column is touched.
  WriteBE<int32_t>(record_ + 64 + kSettingsSplitCount, 0);
  SetUpMode();
  EXPECT_EQ(B().splitCount, 0);
  EXPECT_EQ(B().splitTables[0][0][0], -1) << "from the first set-up";
  EXPECT_EQ(B().splitTables[0][0][2], 5);
}

TEST_F(RaceModeATest, APresetRunEndsAtItsPresetFrame) {
  RaceModeSetupRecord& r = *GuestRef<RaceModeSetupRecord>(record_);
  r.presentation = 1;
  r.presetLength = 300;
  r.controllingSlot = 7;
  SetUpMode();
  EXPECT_EQ(M().stopFrame, 300);
  EXPECT_EQ(M().base.endFrame, 300);
  EXPECT_EQ(M().base.result, 7) << "the hand-back word passes through";
  EXPECT_EQ(M().base.overlayRequestFrame, 240);
  EXPECT_EQ(M().base.musicFrame, 1) << "music change from frame 1";
  int32_t report = 0, frames = 0;
  while (report == 0 && frames < 1000) {
    report = StepRaceMode(mode_);
    ++frames;
    if (frames == 1) {
      EXPECT_EQ(M().base.musicChangeAllowed, 1);
    }
    if (frames == 240) {
      EXPECT_EQ(M().base.overlayRequest, 1);
    }
  }
  EXPECT_EQ(frames, 300);
  FinishRaceModeA(mode_);
  EXPECT_EQ(Results().resultCount, 0) << "a preset run writes no results";
  // With the game state's course-order byte set, music waits for the start.
  WriteBE<uint8_t>(kCourseOrderByte, 1);
  SetUpMode();
  EXPECT_EQ(M().base.musicFrame, -1);
}

// Crossing times (LineCrossingOffset): a = trunc(50 x the distance before
// the line / the distance moved), then moved down so that the time plus a is
// a multiple of 3.
TEST_F(RaceModeATest, TheRaceTimesLapsAndSplitsRanksTheLeaderAndEndsAfterTheLastFinish) {
  SetUpMode();
  // The race starts 180 + lead-in frames after the set-up, releasing the cars.
  EXPECT_EQ(RunCountdown(mode_), 180 + kLeadIn);
  EXPECT_EQ(S().raceClock, 0);
  EXPECT_EQ(S().raceProgress, 1);
  EXPECT_EQ(ReadBE<int32_t>(RaceProgressWord()), 1);
  EXPECT_EQ(C(0).startMode, 0);
  EXPECT_EQ(C(1).startMode, 0);
  EXPECT_EQ(M().base.startMark, 1);
  // The start's step ran with the frame counter at 181: music change two
  // seconds later.
  EXPECT_EQ(M().base.musicFrame, 181 + 120);
  const int32_t start = M().base.frame;  // 182: racing frame k runs with +752 = 181 + k

  // Player 1 from 50.5 at 2 a frame, player 2 from 60 at 1.5: player 2
  // leads until frame 19, where both are at 88.5 (a tie goes to player 1).
  for (int k = 1; k <= 18; ++k) Frame(2.0f, 1.5f);
  EXPECT_EQ(R(0).place, 1);
  EXPECT_EQ(R(1).place, 0);
  Frame(2.0f, 1.5f);
  EXPECT_EQ(R(0).place, 0);
  EXPECT_EQ(R(1).place, 1);
  EXPECT_EQ(S().raceClock, 19 * 50);
  EXPECT_EQ(R(0).lapClock, 19 * 50);

  // Frame 25: player 1 from 98.5 to 0.5, a = 37; lap time 1,200 (phase 0):
  // t = 36, the first lap 1,236, the next lap already 50 - 36 = 14 old. The
  // lap ends before split 0 was passed: column 0 of row 0.
  while (racing_frame_ < 25) Frame(2.0f, 1.5f);
  EXPECT_EQ(R(0).laps, 1);
  EXPECT_EQ(R(0).lastLap, 1236);
  EXPECT_EQ(R(0).bestLap, 1236);
  EXPECT_EQ(R(0).bestLapNumber, 0);
  EXPECT_EQ(R(0).lapClock, 14);
  EXPECT_EQ(B().splitTables[0][0][0], 1236);
  EXPECT_EQ(B().lapRow[0], 1);
  EXPECT_EQ(M().lapEvents[0], kLapEventLap);
  // Frame 27: player 2 from 99 to 0.5, a = 33; lap time 1,300 (phase 1):
  // t = 32, lap 1,332.
  while (racing_frame_ < 27) Frame(2.0f, 1.5f);
  EXPECT_EQ(R(1).lastLap, 1332);
  EXPECT_EQ(B().splitTables[1][0][0], 1332);

  // Frame 45: player 1 over split 0 (40) from 38.5 to 40.5, a = 37; race
  // time 2,200 (phase 1): u = 35, at 2,235.
  while (racing_frame_ < 45) Frame(2.0f, 1.5f);
  EXPECT_EQ(B().splitTables[0][1][0], 2235);
  EXPECT_EQ(B().splitIndex[0], 1);

  // Frame 75: player 1's last lap, from 98.5, a = 37; lap time 14 + 49 x 50
  // = 2,464 (phase 1): t = 35, lap 2,499, race time 3,700 + 35 = 3,735.
  while (racing_frame_ < 74) Frame(2.0f, 1.5f);
  EXPECT_GT(S().timeLeft, 30050);
  Frame(2.0f, 1.5f);
  EXPECT_EQ(R(0).laps, 2);
  EXPECT_EQ(R(0).lastLap, 2499);
  EXPECT_EQ(R(0).raceTime, 3735);
  EXPECT_EQ(R(0).bestLap, 1236) << "the first lap stays the best";
  EXPECT_EQ(B().splitTables[0][1][1], 3735) << "the lap's end after its split";
  EXPECT_EQ(C(0).startMode, 1) << "finished";
  EXPECT_EQ(M().lapEvents[0], kLapEventLast);
  EXPECT_EQ(S().raceProgress, 2);
  EXPECT_EQ(M().phase, kRaceAClosing);
  EXPECT_EQ(M().base.result, 0) << "player 1 won";
  const int32_t finish = start + 74;  // +752 in frame 75
  EXPECT_EQ(M().base.endFrame, finish + 60);
  EXPECT_EQ(M().base.signalFrames[0], finish + 30);
  EXPECT_EQ(S().timeLeft, 30000) << "ten seconds for the others";
  EXPECT_EQ(M().stopFrame, -1);

  // The closing phase: player 2 races on with the time left running.
  // Frame 94: from 99.5 to 1.0, a = 16; lap time 18 + 66 x 50 = 3,318
  // (phase 0): t = 15, lap 3,333, race time 4,665.
  while (racing_frame_ < 93) Frame(0.0f, 1.5f);
  EXPECT_EQ(S().timeLeft, 30000 - 18 * 50);
  Frame(0.0f, 1.5f);
  EXPECT_EQ(R(1).laps, 2);
  EXPECT_EQ(R(1).lastLap, 3333);
  EXPECT_EQ(R(1).raceTime, 4665);
  EXPECT_EQ(C(1).startMode, 1);
  EXPECT_EQ(R(1).requestedMode, 1);
  EXPECT_EQ(S().timeLeft, 30000 - 18 * 50) << "the last racer's frame takes no time";
  // Neither the streams nor eight seconds after the reference frame allow
  // the end yet: no finish signal for player 2 and no end frame.
  EXPECT_EQ(M().base.signalFrames[1], -1);
  EXPECT_EQ(M().stopFrame, -1);
  // It comes in the first frame past the reference frame + 480, two seconds
  // later.
  int32_t report = 0;
  while (report == 0 && racing_frame_ < 2000) report = Frame(0.0f, 0.0f);
  EXPECT_EQ(M().stopFrame, finish + 60 + 481 + 120);
  EXPECT_EQ(M().base.frame, M().stopFrame);
  EXPECT_EQ(M().base.overlayRequest, 1);
  EXPECT_EQ(M().base.signals[0], 1) << "player 1's finish signal, 30 frames after the finish";
  EXPECT_EQ(M().base.signals[1], 0);

  FinishRaceModeA(mode_);
  const RaceModeGlobals& g = Results();
  EXPECT_EQ(g.raceProgress, 2);
  EXPECT_EQ(g.resultCount, 2);
  EXPECT_EQ(g.localPlace, 0);
  EXPECT_EQ(g.resultTimes[0], 3735);
  EXPECT_EQ(g.resultTimes[1], 4665);
  EXPECT_EQ(float(g.values.speedValues[0]), LapSpeedValue(3735, 2, 100.0f));
  EXPECT_EQ(float(g.values.speedValues[1]), LapSpeedValue(4665, 2, 100.0f));
  EXPECT_EQ(g.entries[1][0], 0x11) << "player 2's entry record in place 1";
  EXPECT_EQ(g.viewOptionWord, 1);
}

TEST_F(RaceModeATest, ATimeUpWithNobodyFinishedWaitsAndEndsTheRaceWithoutAWinner) {
  WriteBE<float>(kRaceModeZero, 0.25f);  // K0: the line and the speed of no result
  SetUpMode();
  RunCountdown(mode_);
  // The open rules take 50 a frame: frame 300 runs out of time (late
  // enough for the end rule of 480 frames when the wait is over).
  S().timeLeft = 300 * 50;
  for (int k = 1; k < 300; ++k) Frame(0.1f, 0.1f);
  EXPECT_EQ(M().phase, kRaceAOpen);
  Frame(0.1f, 0.1f);
  EXPECT_EQ(S().raceProgress, 3);
  EXPECT_EQ(M().phase, kRaceAOpenWait);
  EXPECT_EQ(M().waitFrames, 120);
  EXPECT_EQ(C(0).startMode, 3);
  EXPECT_EQ(C(1).startMode, 3);
  EXPECT_EQ(M().base.openRace, 0);
  // 120 frames of waiting; the last one finishes the race mode.
  for (int k = 1; k < 120; ++k) Frame(0.1f, 0.1f);
  EXPECT_EQ(M().phase, kRaceAOpenWait);
  Frame(0.1f, 0.1f);
  EXPECT_EQ(M().phase, kRaceAFinished);
  EXPECT_EQ(M().base.stepState, 1);
  EXPECT_EQ(S().raceProgress, 4);
  const int32_t at = M().base.frame - 1;
  EXPECT_EQ(M().base.endFrame, at);
  EXPECT_EQ(M().base.result, -1);
  EXPECT_EQ(M().stopFrame, at + 120);
  // Phase 5 no longer runs the clock; the next step stops the race.
  const int32_t clock = S().raceClock;
  Frame(0.1f, 0.1f);
  EXPECT_EQ(M().base.stepState, 2);
  EXPECT_EQ(S().raceClock, clock);
  FinishRaceModeA(mode_);
  const RaceModeGlobals& g = Results();
  EXPECT_EQ(g.raceProgress, 4);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(g.resultTimes[k], -1) << k;
    EXPECT_EQ(float(g.values.speedValues[k]), 0.25f) << k;
  }
}

TEST_F(RaceModeATest, TwoPlayersFinishingInOneFrameRankByTheirCrossingAndTheRaceEnds) {
  WriteBE<int32_t>(record_ + 64 + kSettingsSplitCount, 0);
  SetUpMode();
  RunCountdown(mode_);
  // One lap to go; player 2 nearer the line, so it crosses earlier in the
  // frame (a = 12 against 37).
  Place(0, 98.5f, 1);
  Place(1, 99.5f, 1);
  R(0).laps = 1;
  R(1).laps = 1;
  Frame(2.0f, 2.0f);
  EXPECT_EQ(M().lapEvents[0], kLapEventLast);
  EXPECT_EQ(M().lapEvents[1], kLapEventLast);
  EXPECT_EQ(R(0).place, 1);
  EXPECT_EQ(R(1).place, 0);
  EXPECT_EQ(M().base.result, 1) << "the later-handled player";
  EXPECT_EQ(M().phase, kRaceAClosing);
  const int32_t finish = M().base.frame - 1;
  int32_t report = 0;
  for (int k = 0; k < 1000 && report == 0; ++k) report = Frame(0.0f, 0.0f);
  EXPECT_EQ(report, 1);
  EXPECT_EQ(M().base.frame, finish + 60 + 481 + 120);
}

TEST_F(RaceModeATest, TheSkipButtonEndsTheClosingPhase) {
  SetUpMode();
  RunCountdown(mode_);
  // Player 1 two points from the line with one lap to go.
  Place(0, 99.0f, 1);
  R(0).laps = 1;
  EXPECT_EQ(Frame(2.0f, 1.0f), 0);
  EXPECT_EQ(M().phase, kRaceAClosing);
  EXPECT_EQ(Frame(0.0f, 1.0f), 0);
  WriteBE<uint32_t>(ControllerRecordAddress(1) + 20, 8);
  EXPECT_EQ(Frame(0.0f, 1.0f), 1);
}

TEST_F(RaceModeATest, TheSlotsAndTheClassTable) {
  SetUpMode();
  // The controller's operations go through the class table.
  EXPECT_EQ(PrepareRaceFrame(mode_), 0);
  UpdateRaceModeLate(mode_);  // no HUD slot objects: nothing to build
  EXPECT_EQ(StepRaceMode(mode_), 0);
  EXPECT_EQ(M().base.frame, 1);
  EXPECT_EQ(S().raceClock, -9000 - 50 * kLeadIn + 50);
  DestroyRaceMode(mode_, 0);
  EXPECT_EQ(ReadBE<uint32_t>(mode_), kRaceModeClassTable) << "the base table after the destructor";
}

}  // namespace
}  // namespace racemodestest
