// Race mode B: the player's car and two opponents on a 100-point loop whose
// trackers the test moves frame by frame (the start line at K0 = 0, split 0
// at 50; the second split is the start line). The set-up, the countdown,
// the approach to the line, the timed laps and splits, the finish with the
// course record, the result phase and the end; the opponents' timing; the
// awards; the pause.

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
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

constexpr int32_t kRaceModeBLeadIn = 2;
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
    r.leadInFrames = kRaceModeBLeadIn;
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
    record_bytes_.resize(sizeof(RaceModeSetupRecord));
    std::memcpy(record_bytes_.data(), GuestToHost(record_), record_bytes_.size());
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
  RaceModeSetupRecord& Record() { return *GuestRef<RaceModeSetupRecord>(record_); }

  // A fresh race for the next case of a table: the fixture's record, no
  // mode, a new zeroed race
  // state, the results and award blocks zero, the cars standing where the
  // fixture put them with their flag words 0.
  void Fresh() {
    DeleteRaceModeB(mode_, 0);
    WriteBytes(record_, record_bytes_.data(), record_bytes_.size());
    CreateRaceState();
    ClearRaceModeGlobals();
    Zero(kAchievementTable, sizeof(AchievementTable));
    Zero(RaceAwardProgress(), kRaceAwardProgressSize);
    Place(0, 99.5f, -1);
    Place(kOpponentSlot, 99.0f, -1);
    Place(kOpponentSlot + 1, 98.0f, -1);
    for (int slot : {0, kOpponentSlot, kOpponentSlot + 1}) WriteBE<int32_t>(Car(slot) + kCarFlagWord, 0);
    ConstructRaceModeB(mode_);
  }
  void Zero(uint32_t address, uint32_t size) {
    const std::vector<uint8_t> zero(size, 0);
    WriteBytes(address, zero.data(), size);
  }
  // The countdown, then the approach's first frame: the player from 99.5
  // over the line (lap count 0) at a = 25, on the lap clock's grid (0) 24.
  // After it the race is timed (phase 2) with the race, lap and total
  // clocks at 50 and the player's split and lap indexes 0.
  void StartTimedLaps() {
    SetUpRaceModeB(mode_, record_);
    RunCountdown(mode_);
    Place(0, 0.5f, 0, 99.5f);
    StepRaceMode(mode_);
    ASSERT_EQ(M().phase, kRaceBTimedLaps);
    ASSERT_EQ(S().raceClock, 50);
  }

  // One scripted frame: the cars named move from a course position to
  // another with a lap count; every other car stands where it is.
  struct CarMove {
    int slot;
    float from, to;
    int32_t laps;
  };
  int32_t Step(const std::vector<CarMove>& moves) {
    for (int slot : {0, kOpponentSlot, kOpponentSlot + 1}) {
      Place(slot, float(C(slot).tracker.courseDistance), C(slot).tracker.laps);
    }
    for (const CarMove& m : moves) Place(m.slot, m.to, m.laps, m.from);
    return StepRaceMode(mode_);
  }

  uint32_t record_ = 0;
  std::vector<uint8_t> record_bytes_;  // the record as the fixture made it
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
  EXPECT_EQ(S().raceClock, -9000 - 50 * kRaceModeBLeadIn);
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
  EXPECT_EQ(RunCountdown(mode_), 180 + kRaceModeBLeadIn);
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

// The timed laps and the approach, frame by scripted frame: each case sets
// the race up (its record first), runs the countdown and, for the timed
// cases, the approach's first crossing (the clocks at 50 after it), then
// moves the cars frame by frame and checks what the rules made of it. The
// crossing times follow the line test's contract: a = trunc(50 x the
// distance before the line / the distance moved), moved down so that the
// clock it is timed on plus a is a multiple of 3 (the line on the lap clock
// +976, a split on the total clock +1004, an opponent's on the race clock).
TEST_F(RaceModeBTest, TheTimedLapsAndTheApproachTimeEachCrossingAsTheRulesSay) {
  struct Case {
    std::string what;
    bool timed;  // from the timed laps, else from the approach
    std::function<void()> record, before;
    std::vector<std::vector<CarMove>> frames;
    std::function<void()> check;
  };
  std::vector<Case> cases = {
      // Split 0 at 1: 99.5 -> 1.5 passes the line (a = trunc(50 x 0.5 / 2) =
      // 12, lap clock 50: 10) and split 0 in one frame: the lap's branch times
      // the frame into column 0 (race clock 50 + 10), the split stays
      // untimed, and the next lap's row starts empty.
      {"a line and a split in one frame: the line wins", true,
       [&] { WriteBE<int32_t>(record_ + 64 + kSettingsSplitDistances, 1); },
       nullptr,
       {{{0, 99.5f, 1.5f, 1}}, {{0, 1.5f, 2.5f, 1}}},
       [&] {
         EXPECT_EQ(B().splitTables[0][0][0], 60);
         EXPECT_EQ(B().splitTables[0][0][1], -1);
         EXPECT_EQ(B().splitTables[0][1][0], -1) << "split 0 was passed in the line's frame";
         EXPECT_EQ(B().splitIndex[0], 0);
         EXPECT_EQ(B().lapRow[0], 1);
         EXPECT_EQ(R().lastLap, 60);
       }},
      // Split 0 (50) from 49.5 on the total clock 50: 25, at 75. Then the
      // line, the last split, is crossed without a lap counted: the split
      // branch leaves it to the line's.
      {"the last split is the line's", true, nullptr, nullptr,
       {{{0, 49.5f, 50.5f, 0}}, {{0, 99.5f, 0.5f, 0}}},
       [&] {
         EXPECT_EQ(B().splitTables[0][0][0], 75);
         EXPECT_EQ(B().splitTables[0][0][1], -1);
         EXPECT_EQ(B().splitIndex[0], 1);
         EXPECT_EQ(R().laps, 0);
         EXPECT_EQ(B().lapRow[0], 0);
       }},
      // Split 0 at 75 (clocks 100 after it); the line on the lap clock 100:
      // a = 25, 23: the lap is 100 + 23, its end at race clock 123, the next
      // lap 50 - 23 old; a frame later it is 77 and the total clock 200 is
      // the two together.
      {"a lap is its clock plus the offset, the next starts at 50 less it", true, nullptr, nullptr,
       {{{0, 49.5f, 50.5f, 0}}, {{0, 99.5f, 0.5f, 1}}, {}},
       [&] {
         EXPECT_EQ(R().lastLap, 123);
         EXPECT_EQ(R().lapTimes[0], 123);
         EXPECT_EQ(B().splitTables[0][0][1], 123);
         EXPECT_EQ(R().lapClock, 77);
         EXPECT_EQ(R().raceTime, 200);
         EXPECT_EQ(R().bestLap, 123);
         EXPECT_EQ(R().bestLapNumber, 0);
         // The player's display in the third frame (race clock 150): lap 1,
         // and the lap since its end.
         EXPECT_EQ(CarWord(0, kCarLapIndex), 1);
         EXPECT_EQ(CarWord(0, kCarLapDisplay), 123);
         EXPECT_EQ(CarWord(0, kCarLapDisplay + 4), 27);
         EXPECT_EQ(CarWord(0, kCarLapDisplay + 8), 0);
       }},
      // A race of one lap: its only lap is the last, at lap clock 50 + 25;
      // its time goes to the third slot, the clocks stop at the crossing.
      {"the last lap's time goes to the third slot", true, [&] { Record().laps = 1; }, nullptr,
       {{{0, 99.5f, 0.5f, 1}}},
       [&] {
         EXPECT_EQ(R().lapTimes[0], 0);
         EXPECT_EQ(R().lapTimes[1], 0);
         EXPECT_EQ(R().lapTimes[2], 75);
         EXPECT_EQ(R().raceTime, 75);
         EXPECT_EQ(R().lapClock, 75);
         EXPECT_EQ(R().finishClock, 75);
         EXPECT_EQ(C(0).startMode, 1);
         EXPECT_EQ(S().raceProgress, 2);
         EXPECT_EQ(M().phase, kRaceBResult);
       }},
      // The tracker's count jumps from 0 to 2 at the line of a one-lap race:
      // a count past the race's laps finishes it as its last lap would.
      {"a lap count that skips past the race's laps finishes the race", true, [&] { Record().laps = 1; },
       nullptr,
       {{{0, 99.5f, 0.5f, 2}}},
       [&] {
         EXPECT_EQ(R().laps, 2);
         EXPECT_EQ(M().lapEvent, kLapEventLast);
         EXPECT_EQ(R().lapTimes[2], 75);
         EXPECT_EQ(C(0).startMode, 1);
         EXPECT_EQ(S().raceProgress, 2);
         EXPECT_EQ(M().phase, kRaceBResult);
       }},
      // Another car's finish marked, but the time left is not cut in the
      // frame of the player's finish.
      {"no cut of the time left in the frame of the finish", true, [&] { Record().laps = 1; },
       [&] {
         M().ranking.finishWord = 1;
         S().timeLeft = 1000000;
       },
       {{{0, 99.5f, 0.5f, 1}}},
       [&] {
         EXPECT_EQ(M().phase, kRaceBResult);
         EXPECT_EQ(S().timeLeft, 999950);
       }},
      // In any other frame more than 540,050 left is cut to three minutes
      // once, then it counts down.
      {"a finish marked cuts the time left once", true, nullptr,
       [&] {
         M().ranking.finishWord = 1;
         S().timeLeft = 1000000;
       },
       {{}, {}},
       [&] { EXPECT_EQ(S().timeLeft, 539950); }},
      {"no cut at 540,050 or less", true, nullptr,
       [&] {
         M().ranking.finishWord = 1;
         S().timeLeft = 540040;
       },
       {{}},
       [&] { EXPECT_EQ(S().timeLeft, 539990); }},
      // Opponent entries 0 and 2 pass split 0 (race clock 50: 25, at 75);
      // entry 1 is 0: the timing ends there, entry 2 is not timed, but its
      // display words still reach its car.
      {"an opponent entry of 0 ends the timing, not the display copy", true, nullptr,
       [&] {
         B().otherCars[1] = 0;
         B().otherCars[2] = Car(kOpponentSlot + 1);
         B().otherLapIndex[2] = 2;
         for (uint32_t w = 0; w < 3; ++w) B().otherLapTimes[2][w] = int32_t(11 * (w + 1));
       },
       {{{kOpponentSlot, 49.5f, 50.5f, 0}, {kOpponentSlot + 1, 49.5f, 50.5f, 0}}},
       [&] {
         EXPECT_EQ(B().otherSplitTables[0][0][0], 75);
         EXPECT_EQ(B().otherSplitIndex[0], 1);
         EXPECT_EQ(CarWord(kOpponentSlot, kCarLapDisplay), 50) << "lap 0: the race clock";
         EXPECT_EQ(B().otherSplitTables[2][0][0], 0);
         EXPECT_EQ(B().otherSplitIndex[2], 0);
         EXPECT_EQ(CarWord(kOpponentSlot + 1, kCarLapIndex), 2);
         for (uint32_t w = 0; w < 3; ++w) EXPECT_EQ(CarWord(kOpponentSlot + 1, kCarLapDisplay + 4 * w), int32_t(11 * (w + 1)));
       }},
      // An opponent that has run the race's laps is timed no more: its table
      // and display words stay.
      {"an opponent that has run its laps keeps its times", true, nullptr,
       [&] {
         B().otherLapIndex[0] = 2;
         for (uint32_t w = 0; w < 3; ++w) B().otherLapTimes[0][w] = int32_t(7 + w);
       },
       {{{kOpponentSlot, 49.5f, 50.5f, 2}}},
       [&] {
         EXPECT_EQ(B().otherSplitTables[0][2][0], 0);
         EXPECT_EQ(B().otherSplitIndex[0], 0);
         for (uint32_t w = 0; w < 3; ++w) EXPECT_EQ(CarWord(kOpponentSlot, kCarLapDisplay + 4 * w), int32_t(7 + w));
       }},
      // The approach: a crossing with a negative lap count is not the first.
      {"a crossing before the car's first lap count is not the first", false, nullptr, nullptr,
       {{{0, 99.5f, 0.5f, -1}}},
       [&] {
         EXPECT_EQ(M().phase, kRaceBApproach);
         EXPECT_EQ(B().splitTables[0][2][0], -1);
         EXPECT_EQ(S().raceProgress, 5);
       }},
      // The time runs out in the frame of the first crossing: its clock is
      // stored (24) and the race waits (phase 5, progress 3); a crossing in
      // the wait times the laps (phase 2, progress 1), whose time-up test
      // sends the race to their wait in the next frame.
      {"a time-up in the frame of the first crossing", false, nullptr, [&] { S().timeLeft = 50; },
       {{{0, 99.5f, 0.5f, 0}}},
       [&] {
         EXPECT_EQ(B().splitTables[0][2][0], 24);
         EXPECT_EQ(M().phase, kRaceBApproachWait);
         EXPECT_EQ(S().raceProgress, 3);
         EXPECT_EQ(ReadBE<int32_t>(RaceProgressWord()), 3);
         EXPECT_EQ(C(0).startMode, 3);
         Step({{0, 99.5f, 0.5f, 1}});
         EXPECT_EQ(M().phase, kRaceBTimedLaps);
         EXPECT_EQ(S().raceProgress, 1);
         Step({});
         EXPECT_EQ(M().phase, kRaceBTimedLapsWait);
         EXPECT_EQ(S().raceProgress, 3);
       }},
  };
  // The course record of a one-lap race finished at 75: replaced only on a
  // strictly smaller total, and only with the gate of the race kind open
  // (kinds 0 and 10: +1924; others: +1920 and +1928); the best lap (75
  // against 6,000) has the same gate. The awards run first in every case
  // (the car's bit 2 grants entry 0).
  struct Gate {
    int32_t kind;
    uint32_t word1920, word1924;
    int32_t word1928;
    uint32_t total;
    bool replaced;
  };
  for (const Gate& g : std::vector<Gate>{{0, 0, 0, 0, 20000, true},
                                         {0, 0, 1, 0, 20000, false},
                                         {10, 0, 1, 0, 20000, false},
                                         {0, 1, 0, 1, 20000, true},
                                         {1, 1, 0, 0, 20000, false},
                                         {1, 0, 0, 1, 20000, false},
                                         {1, 0, 1, 0, 20000, true},
                                         {0, 0, 0, 0, 75, false},
                                         {0, 0, 0, 0, 76, true}}) {
    const bool gate = g.kind == 0 || g.kind == 10 ? g.word1924 == 0 : g.word1920 == 0 && g.word1928 == 0;
    cases.push_back(
        {"the course record of kind " + std::to_string(g.kind) + ", gate words " + std::to_string(g.word1920) +
             std::to_string(g.word1924) + std::to_string(g.word1928) + ", record " + std::to_string(g.total),
         true,
         [&, g] {
           Record().laps = 1;
           WriteBE<int32_t>(record_ + 60, g.kind);
           Record().viewConfiguration = g.word1920;
           Record().startFlagExtra = g.word1924;
           Record().startStyles[0] = g.word1928;
           Record().bestTimeA = g.total;
         },
         [&] { WriteBE<int32_t>(Car(0) + kCarFlagWord, 4); },
         {{{0, 99.5f, 0.5f, 1}}},
         [&, g, gate] {
           EXPECT_EQ(ReadBE<uint8_t>(kAchievementTable + 16), 1) << "the awards ran";
           EXPECT_EQ(Results().recordTotal, g.replaced ? 75 : int32_t(g.total));
           EXPECT_EQ(S().targetTotalTime, g.replaced ? 75 : int32_t(g.total));
           if (g.replaced) {
             EXPECT_EQ(Results().recordBestLap, 0) << "the least of the three slots";
             EXPECT_EQ(Results().recordSplits[0], 75);
             EXPECT_EQ(Results().recordSplits[1], -1);
           }
           EXPECT_EQ(R().bestLap, gate ? 75 : 6000);
         }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    if (c.record) c.record();
    if (c.timed) {
      StartTimedLaps();
    } else {
      SetUpRaceModeB(mode_, record_);
      RunCountdown(mode_);
    }
    if (c.before) c.before();
    for (const auto& frame : c.frames) EXPECT_EQ(Step(frame), 0);
    c.check();
  }
}

// The step's result is 1 in the frame whose count reaches the end frame,
// whatever the phase handler returned; -1 never matches.
TEST_F(RaceModeBTest, TheStepReportsTheEndInTheFrameOfTheEndFrame) {
  Fresh();
  StartTimedLaps();
  EXPECT_EQ(M().stopFrame, -1);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(Step({}), 0);
  M().stopFrame = M().base.frame + 2;
  EXPECT_EQ(Step({}), 0);
  EXPECT_EQ(Step({}), 1);
  EXPECT_EQ(M().phase, kRaceBTimedLaps) << "the timed laps' handler returned 0";
}

// The lap results of a free run: the lap-end column of two splits a lap
// gives laps 1 to 3 of 3,000, 3,300 and 3,600; a speed for each lap of the
// race from them, K0 (-7 here) for a lap after the third (the course record
// that follows the lap times in the block is no lap time), and no speed word
// past the block's 16 (the names after them stay).
TEST_F(RaceModeBTest, TheLapResultsTakeASpeedForEachLapFromTheThreeLapTimes) {
  constexpr float kK0 = -7.0f, kUntouchedSpeed = 99.0f;
  WriteBE<float>(kRaceModeZero, kK0);
  for (const int32_t laps : {2, 3, 20}) {
    SCOPED_TRACE(laps);
    Fresh();
    Record().laps = laps;
    SetUpRaceModeB(mode_, record_);
    RaceModeGlobals& g = Results();
    for (auto& v : g.values.speedValues) v = kUntouchedSpeed;
    Fill(kRaceModeGlobalsAddress + uint32_t(offsetof(RaceModeGlobals, names)), sizeof(g.names), 0x5A);
    const int32_t ends[3] = {3000, 6300, 9900};
    for (int32_t row = 0; row < 3; ++row) {
      B().splitTables[0][row][0] = ends[row] - 1000;
      B().splitTables[0][row][1] = ends[row];
    }
    FinishRaceModeB(mode_);
    EXPECT_EQ(g.timeWords[0], 3000);
    EXPECT_EQ(g.timeWords[1], 3300);
    EXPECT_EQ(g.timeWords[2], 3600);
    for (int32_t i = 0; i < 16; ++i) {
      float want = kUntouchedSpeed;
      if (i < laps) want = i < 3 ? LapSpeedValue(int32_t(g.timeWords[i]), 1, 100.0f) : kK0;
      EXPECT_EQ(float(g.values.speedValues[i]), want) << "lap " << i + 1;
    }
    for (uint32_t b = 0; b < sizeof(g.names); ++b) {
      ASSERT_EQ(ReadBE<uint8_t>(kRaceModeGlobalsAddress + uint32_t(offsetof(RaceModeGlobals, names)) + b), 0x5A) << b;
    }
  }
}

// Values the game files may give that lie outside the tables: each is
// refused where it would reach past them.
TEST_F(RaceModeBTest, ValuesOutsideTheTablesAreRefused) {
  struct Case {
    const char* what;
    std::function<void()> record;
    std::function<void()> run;
  };
  const std::vector<Case> cases = {
      // Four split points a lap: the table's three columns are timed, the
      // last as the lap's end (the fourth position would be read from the
      // count word itself); the lap results take no time for a count other
      // than 2 or 3.
      {"a split count of 4",
       [&] {
         WriteBE<int32_t>(record_ + 64 + kSettingsSplitCount, 4);
         WriteBE<int32_t>(record_ + 64 + kSettingsSplitDistances, 25);
         WriteBE<int32_t>(record_ + 64 + kSettingsSplitDistances + 4, 50);
         WriteBE<int32_t>(record_ + 64 + kSettingsSplitDistances + 8, 75);
       },
       [&] {
         StartTimedLaps();
         Step({{0, 24.5f, 25.5f, 0}});
         Step({{0, 49.5f, 50.5f, 0}});
         Step({{0, 74.5f, 75.5f, 0}});
         EXPECT_EQ(B().splitIndex[0], 2) << "the third column is the lap's end";
         Step({{0, 99.5f, 0.5f, 1}});
         EXPECT_GT(B().splitTables[0][0][1], 0);
         EXPECT_GT(B().splitTables[0][0][2], 0);
         EXPECT_EQ(B().splitIndex[0], 0);
         EXPECT_EQ(B().lapRow[0], 1);
         FinishRaceModeB(mode_);
         EXPECT_EQ(Results().timeWords[0], -1);
       }},
      {"a split count of -1",
       [&] { WriteBE<int32_t>(record_ + 64 + kSettingsSplitCount, -1); },
       [&] {
         StartTimedLaps();
         Step({{0, 49.5f, 50.5f, 0}});
         Step({{0, 99.5f, 0.5f, 1}});
         EXPECT_EQ(R().laps, 1) << "the line is timed";
         EXPECT_EQ(B().splitIndex[0], 0);
         FinishRaceModeB(mode_);
         EXPECT_EQ(Results().timeWords[0], -1);
       }},
      // 99 laps: the first crossing's row (the laps') lies past the 99 rows
      // (in the next player's table): not written.
      {"a race of 99 laps", [&] { Record().laps = 99; },
       [&] {
         StartTimedLaps();
         EXPECT_EQ(S().raceProgress, 1);
         EXPECT_EQ(B().splitTables[1][0][0], 0);
       }},
      // The cup tables have 30 rows of five races: cup 30 or -1 and race 0
      // or 6 mark nothing (cup 30 race 1 would be table B's first word).
      {"cups and races outside the award tables",
       [&] { WriteBE<int32_t>(record_ + 60, 1); },
       [&] {
         SetUpRaceModeB(mode_, record_);
         R().place = 0;
         for (const auto& [cup, race] : std::vector<std::pair<int32_t, int32_t>>{{30, 1}, {-1, 1}, {2, 0}, {2, 6}}) {
           WriteBE<int32_t>(mode_ + 68 + 680, cup);
           WriteBE<int32_t>(mode_ + 8, race);
           AwardRaceBResults(mode_);
           for (uint32_t w = 0; w < kRaceAwardProgressSize; w += 4) {
             ASSERT_EQ(ReadBE<int32_t>(RaceAwardProgress() + w), 0) << cup << " " << race << " word " << w;
           }
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    c.record();
    c.run();
  }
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
  // A grant toggles: an entry whose locked byte +17 is 1 gets +16 = 0 at
  // every grant, granted or not before.
  for (const uint8_t before : {0, 1}) {
    WriteBE<uint8_t>(kAchievementTable + 20 * 4 + 16, before);
    WriteBE<uint8_t>(kAchievementTable + 20 * 4 + 17, 1);
    WriteBE<int32_t>(record_ + 60, 0);
    WriteBE<int32_t>(record_ + 40, 2);
    WriteBE<int32_t>(record_ + 36, 6);
    DeleteRaceModeB(mode_, 0);
    SetUpMode();
    R().place = 0;
    AwardRaceBResults(mode_);
    EXPECT_EQ(ReadBE<uint8_t>(kAchievementTable + 20 * 4 + 16), 0) << int(before);
    EXPECT_EQ(ReadBE<int32_t>(RaceAwardProgress() + 1208), 1) << "the award word is set all the same";
  }
}

TEST_F(RaceModeBTest, ACupRaceFillsTheProgressTablesAndACompleteTableGrantsItsEntry) {
  WriteBE<int32_t>(record_ + 60, 1);
  WriteBE<int32_t>(record_ + 4, 3);          // race 3 ...
  WriteBE<int32_t>(record_ + 64 + 680, 2);   // ... of cup 2
  SetUpMode();
  R().place = 0;
  constexpr uint32_t kWord = 4 * (5 * 2 + 2);
  WriteBE<int32_t>(Car(0) + kCarFlagWord, 2);  // b1 set: table B stays
  AwardRaceBResults(mode_);
  EXPECT_EQ(ReadBE<int32_t>(RaceAwardProgress() + kWord), 1);
  EXPECT_EQ(ReadBE<int32_t>(RaceAwardProgress() + kRaceAwardTableB + kWord), 0);
  EXPECT_EQ(ReadBE<uint8_t>(kAchievementTable + 20 * 30 + 16), 0);
  // b0 set: table A stays, table B is filled.
  WriteBE<int32_t>(RaceAwardProgress() + kWord, 0);
  WriteBE<int32_t>(Car(0) + kCarFlagWord, 1);
  AwardRaceBResults(mode_);
  EXPECT_EQ(ReadBE<int32_t>(RaceAwardProgress() + kWord), 0);
  EXPECT_EQ(ReadBE<int32_t>(RaceAwardProgress() + kRaceAwardTableB + kWord), 1);
  // A second place marks nothing.
  WriteBE<int32_t>(RaceAwardProgress() + kRaceAwardTableB + kWord, 0);
  WriteBE<int32_t>(Car(0) + kCarFlagWord, 0);
  R().place = 1;
  AwardRaceBResults(mode_);
  EXPECT_EQ(ReadBE<int32_t>(RaceAwardProgress() + kWord), 0);
  EXPECT_EQ(ReadBE<int32_t>(RaceAwardProgress() + kRaceAwardTableB + kWord), 0);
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
