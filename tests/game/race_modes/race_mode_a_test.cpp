// Race mode A: two local players on a 100-point loop whose trackers the test
// moves frame by frame (the start line lies at K0 = 0, split 0 at 40). The
// set-up, the countdown on the race clock, lap and split timing, the
// head-to-head ranking, the first finish and the closing phase, the end of
// the race and the results; a time-up with nobody finished; a preset run.

#include <cmath>
#include <string>
#include <vector>

#include "game/audio_control/voice_system.h"
#include "game/cameras/camera_set.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/game_flow/game_state.h"
#include "game/hud/input_recorder.h"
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
    for (uint32_t slot : slots_) {
      if (slot != 0) DestroyInputRecorder(slot);
    }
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

  // One racing frame with a speed for each of the field's cars.
  int32_t Frames(const std::vector<float>& speeds) {
    for (std::size_t p = 0; p < speeds.size(); ++p) Move(int(p), speeds[p]);
    ++racing_frame_;
    return StepRaceMode(mode_);
  }
  // A field of n player cars, apart on the loop of lap 0.
  void Players(int32_t n) {
    Field(n, 0, 3);
    for (int p = 0; p < n; ++p) Place(p, 50.5f + 9.5f * float(p), 0);
  }
  // Player p one lap from the end (of the race's two), `before` points short
  // of the line.
  void OnLastLap(int p, float before) {
    Place(p, 100.0f - before, 1);
    R(p).laps = 1;
  }
  // The stream test's answer: the announcement requested and no director.
  void Streams(bool ready) {
    WriteBE<uint8_t>(kVoiceSystemAddress, ready ? 1 : 0);
    WriteBE<uint32_t>(kVoiceSystemAddress + 4, 0);
  }
  // A race counted down with `timeLeft` units left and the stream test's
  // answer.
  void StartWithTimeLeft(bool streamsReady, int32_t timeLeft) {
    Streams(streamsReady);
    SetUpMode();
    RunCountdown(mode_);
    S().timeLeft = timeLeft;
  }
  // HUD slot objects (input recorders) for players 1 and 2, bound to
  // controller records 0 and 1, in the set-up record.
  void UseSlotObjects() {
    for (int k = 0; k < 2; ++k) {
      slots_[k] = Area(0x10000 + 0x30000 * uint32_t(k), sizeof(HudSlotObject));
      ConstructInputRecorder(slots_[k]);
      BindRecorderController(slots_[k], k);
      GuestRef<RaceModeSetupRecord>(record_)->hudSlots[k] = slots_[k];
    }
  }
  // Steps until the race reports its end (at most `limit` frames).
  int32_t RunToTheEnd(const std::vector<float>& speeds, int limit = 3000) {
    int32_t report = 0;
    for (int k = 0; k < limit && report == 0; ++k) report = Frames(speeds);
    return report;
  }

  uint32_t record_ = 0;
  uint32_t mode_ = 0;
  int racing_frame_ = 0;
  uint32_t slots_[2] = {0, 0};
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


// Three and four players: every record gets its own car's entry and holds
// player 1's requested mode (2: every car is held); players 1 and 2 get
// their HUD slot objects as the cars' class word, players 3 and 4, who have
// none, a null word (not the mode's unset words +864 and +868). The start
// releases every car in one frame, the only frame with the start signal
// (the test clears it after each step, as the race controller does).
TEST_F(RaceModeATest, ThreeAndFourPlayersAreSetUpEachWithItsOwnCarAndReleasedTogether) {
  UseSlotObjects();
  for (int32_t n : {3, 4}) {
    SCOPED_TRACE("players: " + std::to_string(n));
    Players(n);
    for (int p = 0; p < n; ++p) C(p).classWord = 0xDEAD0000u + uint32_t(p);
    ConstructRaceModeA(mode_);
    WriteBE<uint32_t>(mode_ + 864, 0xBAD0);
    WriteBE<uint32_t>(mode_ + 868, 0xBAD1);
    SetUpRaceModeA(mode_, record_);
    EXPECT_EQ(S().playerCarCount, n);
    EXPECT_EQ(S().carCount, n);
    for (int p = 0; p < n; ++p) {
      SCOPED_TRACE("player " + std::to_string(p + 1));
      EXPECT_EQ(M().cars[p], Car(p));
      EXPECT_EQ(R(p).car, Car(p));
      EXPECT_EQ(R(p).entry[0], uint8_t(0x10 + p));
      EXPECT_EQ(R(p).entry[kCarEntryRecordSize - 1], uint8_t(0x10 + p));
      EXPECT_EQ(R(p).requestedMode, 2);
      EXPECT_EQ(R(p).place, p);
      EXPECT_EQ(C(p).startMode, 2);
      EXPECT_EQ(C(p).classWord, p < 2 ? slots_[p] : 0u);
      EXPECT_EQ(float(R(p).courseDistance), 50.5f + 9.5f * float(p)) << "CopyCarHudValues";
    }
    int32_t steps = 0;
    while (M().phase == kRaceACountdown && steps < 1000) {
      for (int p = 0; p < n; ++p) ASSERT_EQ(C(p).startMode, 2) << "held before the start, player " << p + 1;
      M().base.startMark = 0;
      EXPECT_EQ(StepRaceMode(mode_), 0);
      ++steps;
      if (M().phase == kRaceACountdown) {
        EXPECT_EQ(M().base.startMark, 0) << "step " << steps;
      }
    }
    EXPECT_EQ(steps, 180 + kLeadIn);
    EXPECT_EQ(M().base.startMark, 1);
    for (int p = 0; p < n; ++p) EXPECT_EQ(C(p).startMode, 0) << "released, player " << p + 1;
    M().base.startMark = 0;
    Frames(std::vector<float>(std::size_t(n), 1.0f));
    EXPECT_EQ(M().base.startMark, 0) << "only the start frame";
    for (int p = 0; p < n; ++p) EXPECT_EQ(R(p).requestedMode, 0) << "racing, player " << p + 1;
    DeleteRaceModeA(mode_, 0);
  }
}

// The finish tests examine players 1 to 3 with three player cars, 1 to 4
// with four, and players 1 and 2 for any other count.
TEST_F(RaceModeATest, TheFinishTestsExamineThePlayersOfTheCount) {
  SetUpMode();
  struct Case {
    int32_t n;
    int32_t events[4];
    int32_t stillRacing, anyFinished;
  };
  const Case cases[] = {
      {2, {2, 2, 0, 0}, 0, 1}, {2, {0, 0, 2, 2}, 1, 0}, {3, {2, 2, 0, 2}, 1, 1}, {3, {2, 2, 2, 0}, 0, 1},
      {3, {0, 0, 2, 0}, 1, 1}, {3, {0, 0, 0, 2}, 1, 0}, {4, {2, 2, 2, 0}, 1, 1}, {4, {0, 0, 0, 2}, 1, 1},
      {4, {2, 2, 2, 2}, 0, 1}, {1, {2, 0, 0, 0}, 1, 1}, {1, {2, 2, 0, 0}, 0, 1}, {0, {0, 2, 0, 0}, 1, 1},
      {5, {2, 2, 0, 0}, 0, 1},
  };
  for (const Case& c : cases) {
    S().playerCarCount = c.n;
    for (int p = 0; p < 4; ++p) M().lapEvents[p] = c.events[p];
    const std::string name = "n " + std::to_string(c.n) + ", events " + std::to_string(c.events[0]) +
                             std::to_string(c.events[1]) + std::to_string(c.events[2]) + std::to_string(c.events[3]);
    EXPECT_EQ(RaceAPlayersStillRacing(mode_), c.stillRacing) << name;
    EXPECT_EQ(RaceAAnyPlayerFinished(mode_), c.anyFinished) << name;
  }
}

// The pads' rumble is stopped at the end (both motors to K0) only where the
// player allowed it when the race was set up: the set-up copies the pad's
// setting of its kind byte (+9) into the object's word +0x20C54. Pad 0 is of
// kind 1 and allows rumble only for that kind; pad 1 is of kind 0 and
// allows it only for kind 1. A preset run copies 0 for both.
TEST_F(RaceModeATest, TheRumbleStopsAtTheEndOnlyForPadsThatAllowedIt) {
  WriteBE<float>(kRaceModeZero, 0.25f);
  UseSlotObjects();
  for (int32_t preset : {0, 1}) {
    SCOPED_TRACE(preset ? "a preset run" : "a free run");
    GuestRef<RaceModeSetupRecord>(record_)->presentation = preset;
    GuestRef<RaceModeSetupRecord>(record_)->presetLength = 400;
    for (int k = 0; k < 2; ++k) {
      ControllerRecord& pad = *GuestRef<ControllerRecord>(ControllerRecordAddress(k));
      pad.channel.kind = int8_t(1 - k);
      pad.channel.vibrationEnabled[0] = 0;
      pad.channel.vibrationEnabled[1] = 1;
    }
    SetUpMode();
    EXPECT_EQ(ReadBE<uint32_t>(slots_[0] + offsetof(HudSlotObject, vibrationWord)), preset ? 0u : 1u);
    EXPECT_EQ(ReadBE<uint32_t>(slots_[1] + offsetof(HudSlotObject, vibrationWord)), 0u);
    for (int k = 0; k < 2; ++k) {
      PadChannel& c = GuestRef<ControllerRecord>(ControllerRecordAddress(k))->channel;
      c.motorLevel[0] = 0.9f;
      c.motorLevel[1] = 0.8f;
      c.vibrationPending = 0;
    }
    FinishRaceModeA(mode_);
    const PadChannel& first = GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel;
    const PadChannel& second = GuestRef<ControllerRecord>(ControllerRecordAddress(1))->channel;
    EXPECT_EQ(float(first.motorLevel[0]), preset ? 0.9f : 0.25f);
    EXPECT_EQ(float(first.motorLevel[1]), preset ? 0.8f : 0.25f);
    EXPECT_EQ(first.vibrationPending, preset ? 0 : 1);
    EXPECT_EQ(float(second.motorLevel[0]), 0.9f);
    EXPECT_EQ(float(second.motorLevel[1]), 0.8f);
    EXPECT_EQ(second.vibrationPending, 0);
    DeleteRaceModeA(mode_, 0);
  }
}

// Four players; player 3 completes the last lap first (no head-to-head
// place: its slot is its own index 2), then players 1, 4 and 2. The streams
// are ready, so player 1's finish, the first of the closing rules, schedules
// the end two seconds on; players 4 and 2 finish after it was scheduled and
// get no finish signal. The results hold each player in its slot.
TEST_F(RaceModeATest, AFourPlayerRaceFinishesEachPlayerAndEndsTwoSecondsAfterTheScheduledFinish) {
  Players(4);
  Streams(true);
  SetUpMode();
  RunCountdown(mode_);
  OnLastLap(2, 0.5f);
  OnLastLap(0, 1.5f);
  OnLastLap(3, 2.5f);
  OnLastLap(1, 3.5f);
  // Frame 1: player 3 over the line; players 1 and 2 at 99.5 and 97.5:
  // player 1 leads.
  Frames({1.0f, 1.0f, 1.0f, 1.0f});
  const int32_t won = M().base.frame - 1;
  EXPECT_EQ(C(2).startMode, 1);
  EXPECT_EQ(M().base.result, 2) << "player 3 won";
  EXPECT_EQ(M().phase, kRaceAClosing);
  EXPECT_EQ(M().base.signalFrames[2], won + 30);
  EXPECT_EQ(M().base.endFrame, won + 60);
  EXPECT_EQ(R(0).place, 0);
  EXPECT_EQ(R(1).place, 1);
  EXPECT_EQ(R(2).place, 2);
  EXPECT_EQ(M().stopFrame, -1) << "the open rules schedule no end at a first finish";
  // Frame 2: player 1 (closing rules, streams ready).
  Frames({1.0f, 1.0f, 1.0f, 1.0f});
  const int32_t first_closing = M().base.frame - 1;
  EXPECT_EQ(C(0).startMode, 1);
  EXPECT_EQ(M().stopFrame, first_closing + 120);
  EXPECT_EQ(M().base.overlayRequestFrame, first_closing + 60);
  EXPECT_EQ(M().base.signalFrames[0], first_closing + 30);
  // Frames 3 and 4: players 4 and 2.
  Frames({0.0f, 1.0f, 1.0f, 1.0f});
  EXPECT_EQ(C(3).startMode, 1);
  Frames({0.0f, 1.0f, 0.0f, 0.0f});
  EXPECT_EQ(C(1).startMode, 1);
  EXPECT_EQ(M().base.signalFrames[3], -1) << "finished after the end was scheduled";
  EXPECT_EQ(M().base.signalFrames[1], -1);
  EXPECT_EQ(M().stopFrame, first_closing + 120) << "kept";
  EXPECT_EQ(RunToTheEnd({0.0f, 0.0f, 0.0f, 0.0f}), 1);
  EXPECT_EQ(M().base.frame, first_closing + 120);
  EXPECT_EQ(M().base.signals[2], 1);
  EXPECT_EQ(M().base.signals[0], 1);
  EXPECT_EQ(M().base.signals[1], 0);
  EXPECT_EQ(M().base.signals[3], 0);
  // Each crossed the line half a point into its frame's move of a point: 25
  // units into the frame, moved down onto the millisecond grid of its lap
  // clock (0 in frame 1, 50, 100 and 150 in frames 2 to 4): 24 from 0, 25
  // from 50, 23 from 100 and 24 from 150.
  const int32_t times[4] = {75, 174, 24, 123};
  for (int p = 0; p < 4; ++p) EXPECT_EQ(R(p).raceTime, times[p]) << "player " << p + 1;
  FinishRaceModeA(mode_);
  const RaceModeGlobals& g = Results();
  EXPECT_EQ(g.resultCount, 4);
  EXPECT_EQ(g.raceProgress, 2);
  EXPECT_EQ(g.localPlace, 0);
  const int slots[4] = {0, 1, 2, 3};  // players 1 and 2 by place, 3 and 4 by index
  for (int p = 0; p < 4; ++p) {
    SCOPED_TRACE("player " + std::to_string(p + 1));
    EXPECT_EQ(g.entries[slots[p]][0], uint8_t(0x10 + p));
    EXPECT_EQ(g.resultTimes[slots[p]], times[p]);
    EXPECT_EQ(float(g.values.speedValues[slots[p]]), LapSpeedValue(times[p], 2, 100.0f));
  }
}


// A time-up in the open phase with nobody finished puts both cars out of
// time (phase 4, race progress 3); player 1, out of time, completes its last
// lap ten frames into the wait: it is finished, the race is in phase 3 with
// race progress 2 and the wait counter runs on from 110 (this frame's step
// takes it to 109). When the wait runs out the end test decides: with the
// streams ready the end comes two seconds later; without them it still
// comes, once the frame counter is past the reference frame (the finish +
// 60) + 480, two seconds after that frame.
TEST_F(RaceModeATest, ALastLapDuringTheOpenWaitClosesTheRaceAndTheRaceStillEnds) {
  for (bool ready : {true, false}) {
    SCOPED_TRACE(ready ? "the streams ready" : "no stream test");
    StartWithTimeLeft(ready, 100);
    OnLastLap(0, 25.0f);
    Frames({0.1f, 0.1f});
    EXPECT_EQ(M().phase, kRaceAOpen);
    Frames({0.1f, 0.1f});
    EXPECT_EQ(M().phase, kRaceAOpenWait);
    EXPECT_EQ(S().raceProgress, 3);
    EXPECT_EQ(C(0).startMode, 3);
    EXPECT_EQ(C(1).startMode, 3);
    for (int k = 0; k < 10; ++k) Frames({0.1f, 0.1f});
    EXPECT_EQ(M().waitFrames, 110);
    Place(0, 99.5f, 1);
    Frames({1.0f, 0.1f});
    const int32_t finish = M().base.frame - 1;
    EXPECT_EQ(C(0).startMode, 1) << "finished";
    EXPECT_EQ(C(1).startMode, 3);
    EXPECT_EQ(M().phase, kRaceAClosingWait);
    EXPECT_EQ(S().raceProgress, 2);
    EXPECT_EQ(ReadBE<int32_t>(RaceProgressWord()), 2);
    EXPECT_EQ(M().waitFrames, 109);
    EXPECT_EQ(M().base.result, 0);
    EXPECT_EQ(M().base.endFrame, finish + 60);
    // The wait's last frame runs with the frame counter at finish + 109.
    while (M().waitFrames > 0) Frames({0.0f, 0.1f});
    EXPECT_EQ(M().base.frame - 1, finish + 109);
    const int32_t end = ready ? finish + 109 + 120 : finish + 60 + 481 + 120;
    if (!ready) {
      EXPECT_EQ(M().phase, kRaceAClosingWait) << "the end test failed in the wait's last frame";
      EXPECT_EQ(M().stopFrame, -1);
    }
    EXPECT_EQ(RunToTheEnd({0.0f, 0.1f}), 1);
    EXPECT_EQ(M().base.frame, end);
    EXPECT_EQ(M().stopFrame, end);
    EXPECT_EQ(M().base.overlayRequestFrame, end - 60);
    EXPECT_EQ(M().phase, kRaceAFinished);
    EXPECT_EQ(M().base.stepState, 2);
    EXPECT_EQ(S().raceProgress, 2) << "somebody finished";
    EXPECT_EQ(M().base.result, 0);
    DeleteRaceModeA(mode_, 0);
  }
}

// A time-up in the first racing frame: the open wait runs out in frame 302
// (the countdown's 182 frames, the time-up frame, 120 wait frames), before
// the 480 frames after a reference frame of -1 have passed. With the streams
// ready the end is scheduled then; without them the finished race (phase 5)
// schedules it in the first frame past the wait's end frame (now the
// reference) + 480.
TEST_F(RaceModeATest, AnOpenWaitThatEndsEarlyStillEndsTheRace) {
  for (bool ready : {true, false}) {
    SCOPED_TRACE(ready ? "the streams ready" : "no stream test");
    StartWithTimeLeft(ready, 50);
    Frames({0.1f, 0.1f});
    EXPECT_EQ(M().phase, kRaceAOpenWait);
    while (M().phase == kRaceAOpenWait && racing_frame_ < 1000) Frames({0.1f, 0.1f});
    const int32_t wait_end = M().base.frame - 1;
    EXPECT_EQ(wait_end, 180 + kLeadIn + 120);
    EXPECT_EQ(M().phase, kRaceAFinished);
    EXPECT_EQ(M().base.endFrame, wait_end);
    EXPECT_EQ(M().base.result, -1);
    EXPECT_EQ(S().raceProgress, 4);
    EXPECT_EQ(M().stopFrame, ready ? wait_end + 120 : -1);
    const int32_t end = ready ? wait_end + 120 : wait_end + 481 + 120;
    EXPECT_EQ(RunToTheEnd({0.1f, 0.1f}), 1);
    EXPECT_EQ(M().base.frame, end);
    EXPECT_EQ(M().base.overlayRequestFrame, end - 60);
    EXPECT_EQ(M().base.endFrame, wait_end) << "kept";
    DeleteRaceModeA(mode_, 0);
  }
}

// The line test in one frame of player 1 (one lap done, 600 units into the
// second of three, the car half a point either side of the line): a lap is
// completed only by a forward crossing with a lap count above the laps done.
TEST_F(RaceModeATest, OnlyAForwardCrossingWithARisingLapCountCompletesALap) {
  struct Case {
    const char* name;
    float from, to;
    int32_t lapCount;
    int32_t event, laps, lapClock, lastLap;
  };
  // Forwards: 25 units into the frame, 24 on the lap clock's millisecond
  // grid; the lap took 624 and the next one has run 26.
  const Case cases[] = {
      {"forwards, the lap count grown", 99.5f, 0.5f, 2, kLapEventLap, 2, 26, 624},
      {"forwards, the lap count kept", 99.5f, 0.5f, 1, kLapEventNone, 1, 650, 0},
      {"backwards, the lap count grown", 0.5f, 99.5f, 2, kLapEventNone, 1, 650, 0},
      {"backwards, the lap count fallen", 0.5f, 99.5f, 0, kLapEventNone, 1, 650, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpMode();
    RunCountdown(mode_);
    S().laps = 3;
    R(0).laps = 1;
    R(0).lapClock = 600;
    Place(0, c.to, c.lapCount, c.from);
    StepRaceMode(mode_);
    EXPECT_EQ(M().lapEvents[0], c.event);
    EXPECT_EQ(R(0).laps, c.laps);
    EXPECT_EQ(R(0).lapClock, c.lapClock);
    EXPECT_EQ(R(0).lastLap, c.lastLap);
    EXPECT_EQ(B().lapRow[0], c.event == kLapEventLap ? 1 : 0);
    DeleteRaceModeA(mode_, 0);
  }
}

// One lap from the end of the two-lap race, player 1's tracker count has
// jumped from 1 to 2 before the line: the crossing makes it 3, past the
// race's laps, and it finishes the player as the last lap does.
TEST_F(RaceModeATest, ALapCountThatSkipsPastTheRacesLapsFinishesThePlayer) {
  SetUpMode();
  RunCountdown(mode_);
  R(0).laps = 1;
  Place(0, 99.5f, 2);
  Frame(1.0f, 0.1f);
  EXPECT_EQ(R(0).laps, 3);
  EXPECT_EQ(M().lapEvents[0], kLapEventLast);
  EXPECT_EQ(C(0).startMode, 1) << "finished";
  EXPECT_EQ(C(1).startMode, 0);
  EXPECT_EQ(S().raceProgress, 2);
  EXPECT_EQ(M().phase, kRaceAClosing);
  EXPECT_EQ(M().base.result, 0) << "player 1 won";
}

// Player 1's split rows with one, two and three split points a lap (player
// 1 from 50.5 at two points a frame, as in the race above). Lap 0 passes no
// split 0 (at 40; the car starts past it) and ends at 1,236 in column 0. In
// lap 1 split 0 is passed at 2,235 and, with three points, split 1 (70) in
// frame 60 at 2,985 (37 units into the frame, on the race time's grid 35);
// the last split point is never recorded: the lap's end (3,735) takes its
// column. Columns past the count are left as they were (5).
TEST_F(RaceModeATest, TheSplitRowsHoldTheSplitsBeforeTheLastPointAndTheLapsEnd) {
  struct Case {
    int32_t n;
    int32_t positions[3];
    int32_t row0[3], row1[3];
  };
  const Case cases[] = {
      {1, {40, 0, 0}, {1236, 5, 5}, {3735, 5, 5}},
      {2, {40, 70, 0}, {1236, -1, 5}, {2235, 3735, 5}},
      {3, {40, 70, 90}, {1236, -1, -1}, {2235, 2985, 3735}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("split points: " + std::to_string(c.n));
    WriteBE<int32_t>(record_ + 64 + kSettingsSplitCount, c.n);
    for (uint32_t i = 0; i < 3; ++i) WriteBE<int32_t>(record_ + 64 + kSettingsSplitDistances + 4 * i, c.positions[i]);
    for (int l = 0; l < 2; ++l) {
      for (int i = 0; i < kSplitTableSplits; ++i) B().splitTables[0][l][i] = 5;
    }
    Place(0, 50.5f, 0);
    Place(1, 60.0f, 0);
    racing_frame_ = 0;
    SetUpMode();
    RunCountdown(mode_);
    while (racing_frame_ < 75) Frame(2.0f, 1.5f);
    EXPECT_EQ(C(0).startMode, 1) << "finished in frame 75";
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(B().splitTables[0][0][i], c.row0[i]) << "lap 0, column " << i;
      EXPECT_EQ(B().splitTables[0][1][i], c.row1[i]) << "lap 1, column " << i;
    }
    EXPECT_EQ(B().splitIndex[0], 0);
    EXPECT_EQ(B().lapRow[0], 2);
    DeleteRaceModeA(mode_, 0);
  }
}

// The time left in the frame of the first finish: cut to ten seconds only
// when above 30,050; otherwise, and in a frame without a finish, 50 less.
TEST_F(RaceModeATest, TheFirstFinishCutsTheTimeLeftToTenSecondsOnlyAbove30050) {
  struct Case {
    bool finish;
    int32_t before, after;
  };
  const Case cases[] = {{true, 30051, 30000}, {true, 30050, 30000}, {true, 30049, 29999},
                        {true, 100, 50},      {false, 40000, 39950}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + (c.finish ? " with a finish" : " without"));
    Place(0, 50.5f, 0);
    Place(1, 60.0f, 0);
    SetUpMode();
    RunCountdown(mode_);
    if (c.finish) OnLastLap(0, 0.5f);
    S().timeLeft = c.before;
    Frame(1.0f, 0.0f);
    EXPECT_EQ(M().phase, c.finish ? kRaceAClosing : kRaceAOpen);
    EXPECT_EQ(S().timeLeft, c.after);
    DeleteRaceModeA(mode_, 0);
  }
}

// Player 2 wins (over the line in the first racing frame, 24 units in) and
// player 1 finishes in frame 10 (at 450 + 24): player 2's record holds place
// 0, so its entry, time and speed go to slot 0 and +2984 (player 1's slot)
// is 1; the controller gets player 2's index. With two players slots 2 and
// 3 are not written.
TEST_F(RaceModeATest, ARaceWonByPlayerTwoPutsItInSlotZero) {
  Streams(true);
  SetUpMode();
  RunCountdown(mode_);
  OnLastLap(0, 9.5f);
  OnLastLap(1, 0.5f);
  Frame(1.0f, 1.0f);
  EXPECT_EQ(M().base.result, 1);
  EXPECT_EQ(R(0).place, 1);
  EXPECT_EQ(R(1).place, 0);
  while (racing_frame_ < 10) Frame(1.0f, 0.0f);
  EXPECT_EQ(C(0).startMode, 1);
  EXPECT_EQ(RunToTheEnd({0.0f, 0.0f}), 1);
  RaceModeGlobals& g = Results();
  g.entries[2][0] = 0xEE;
  g.entries[3][139] = 0xEF;
  g.resultTimes[2] = 77;
  g.resultTimes[3] = 78;
  g.values.speedValues[2] = 7.0f;
  g.values.speedValues[3] = 8.0f;
  FinishRaceModeA(mode_);
  EXPECT_EQ(g.raceProgress, 2);
  EXPECT_EQ(g.resultCount, 2);
  EXPECT_EQ(g.localPlace, 1);
  EXPECT_EQ(g.entries[0][0], 0x11);
  EXPECT_EQ(g.entries[1][0], 0x10);
  EXPECT_EQ(g.resultTimes[0], 24);
  EXPECT_EQ(g.resultTimes[1], 474);
  EXPECT_EQ(float(g.values.speedValues[0]), LapSpeedValue(24, 2, 100.0f));
  EXPECT_EQ(float(g.values.speedValues[1]), LapSpeedValue(474, 2, 100.0f));
  EXPECT_EQ(g.entries[2][0], 0xEE);
  EXPECT_EQ(g.entries[3][139], 0xEF);
  EXPECT_EQ(g.resultTimes[2], 77);
  EXPECT_EQ(g.resultTimes[3], 78);
  EXPECT_EQ(float(g.values.speedValues[2]), 7.0f);
  EXPECT_EQ(float(g.values.speedValues[3]), 8.0f);
}


// Both players complete the last lap in the frame in which the time runs
// out (50 left: no cut to ten seconds). The open rules try the end at once,
// but the reference frame (the finish + 60) is not 480 frames past; the
// time-up then takes the race to phase 3 with nobody still racing, where
// the end is tried again every frame: it comes two seconds after the first
// frame past the reference frame + 480.
TEST_F(RaceModeATest, BothFinishingAsTheTimeRunsOutStillEndTheRace) {
  SetUpMode();
  RunCountdown(mode_);
  S().timeLeft = 50;
  OnLastLap(0, 0.5f);
  OnLastLap(1, 1.0f);
  Frame(1.0f, 1.5f);
  const int32_t finish = M().base.frame - 1;
  EXPECT_EQ(C(0).startMode, 1);
  EXPECT_EQ(C(1).startMode, 1);
  EXPECT_EQ(S().timeLeft, 0);
  EXPECT_EQ(M().phase, kRaceAClosingWait);
  EXPECT_EQ(M().stopFrame, -1);
  EXPECT_EQ(M().base.endFrame, finish + 60);
  EXPECT_EQ(RunToTheEnd({0.0f, 0.0f}), 1);
  EXPECT_EQ(M().base.frame, finish + 60 + 481 + 120);
  EXPECT_EQ(M().base.result, 1) << "the later-handled finisher";
}

}  // namespace
}  // namespace racemodestest
