// The race-mode classes' least race: the set-up readies player 1's HUD
// record; the step keeps the race clock and
// times player 1's laps on the start and finish line, and reports the end of
// the race after the last lap. A manager of one player car whose tracker the
// test moves frame by frame (the line lies at K0 = 0 of a 100-point loop).

#include <string>
#include <utility>
#include <vector>

#include "game/race/race_controller.h"
#include "game/race_modes/race_mode.h"
#include "game/race_modes/race_mode_classes.h"
#include "ranking_test.h"

namespace racemodestest {
namespace {

using namespace game;

class RaceModeClasses : public RankingTest {
 protected:
  void SetUp() override {
    RankingTest::SetUp();
    vk8test::InstallRoutines(&RegisterRaceModeClassRoutines);
    description_ = Area(0x3000, sizeof(RaceModeSetupRecord));
    mode_ = Area(0x4000, kRaceModeSizeC);
    Field(1, 0);
    GuestRef<RaceModeSetupRecord>(description_)->manager = manager_;
    GuestRef<RaceModeSetupRecord>(description_)->laps = 2;
  }
  void TearDown() override {
    DestructRaceMode(mode_);
    RankingTest::TearDown();
  }
  void SetUpMode() {
    ConstructRaceModeC(mode_);
    SetUpRaceModeCEntry(mode_, description_);
  }
  // One frame: the car moves from `from` to `to` (laps after the move).
  int32_t Frame(float from, float to, int32_t laps) {
    Place(0, to, laps, from);
    return StepRaceMode(mode_);
  }
  PlayerHudRecord& R() { return S().players[0]; }

  uint32_t description_ = 0;
  uint32_t mode_ = 0;
};

TEST_F(RaceModeClasses, TheSetUpReadiesPlayerOnesRecord) {
  Place(0, 99.0f, -1);
  SetUpMode();
  EXPECT_EQ(S().laps, 2);
  EXPECT_EQ(S().raceClock, 0);
  EXPECT_EQ(R().car, Car(0));
  EXPECT_EQ(R().laps, 0);
  EXPECT_EQ(R().lastLap, kNoRaceTime);
  EXPECT_EQ(R().bestLap, kNoRaceTime);
  EXPECT_EQ(R().requestedMode, 2) << "behind the line: held until it crosses it";
  EXPECT_EQ(float(R().courseDistance), 99.0f) << "CopyCarHudValues";
  // A car on the line races at once.
  Place(0, 0.0f, 0);
  SetUpMode();
  EXPECT_EQ(R().requestedMode, 0);
}

// Crossing times: a = trunc(50 x distance before the line / distance moved),
// then snapped down onto the clock's 3-count grid (LineCrossingOffset).
TEST_F(RaceModeClasses, TheStepTimesEachLapFromTheStartLineAndEndsTheRaceAfterTheLast) {
  Place(0, 99.0f, -1);
  SetUpMode();
  // Frame 0 (clock 0): still behind the line. Frame 1 (clock 50): over it
  // halfway, a = 25, 50 + 25 = 75 on the grid: the first lap starts.
  EXPECT_EQ(Frame(99.0f, 99.5f, -1), 0);
  EXPECT_EQ(R().requestedMode, 2);
  EXPECT_EQ(Frame(99.5f, 0.5f, 0), 0);
  EXPECT_EQ(R().requestedMode, 0);
  EXPECT_EQ(R().finishClock, 75);
  EXPECT_EQ(R().laps, 0);
  // Frames 2 to 99 round the loop a point a frame; frame 100 (clock 5,000)
  // from 98.5 over the line to 0.5: a = trunc(50 x 1.5 / 2) = 37, 5,037.
  float at = 0.5f;
  for (int f = 2; f < 100; ++f, at += 1.0f) EXPECT_EQ(Frame(at, at + 1.0f, 0), 0) << f;
  EXPECT_EQ(Frame(98.5f, 0.5f, 1), 0);
  EXPECT_EQ(R().laps, 1);
  EXPECT_EQ(R().lastLap, 5037 - 75);
  EXPECT_EQ(R().bestLap, 5037 - 75);
  EXPECT_EQ(R().requestedMode, 0);
  // A faster second lap, nine points a frame (frames 101 to 110), over the
  // line in frame 111 (clock 5,550) from 90.5 to 0.5: a = 47, on the grid 45.
  // It ends the race: the report, the record finished.
  at = 0.5f;
  for (int f = 0; f < 10; ++f, at += 9.0f) EXPECT_EQ(Frame(at, at + 9.0f, 1), 0);
  EXPECT_EQ(Frame(90.5f, 0.5f, 2), 1);
  EXPECT_EQ(R().laps, 2);
  EXPECT_EQ(R().lastLap, 5595 - 5037);
  EXPECT_EQ(R().bestLap, 5595 - 5037);
  EXPECT_EQ(R().requestedMode, 1);
  // Nothing more is timed after the finish; the clock goes on.
  const int32_t clock = S().raceClock;
  EXPECT_EQ(Frame(99.5f, 0.5f, 3), 0);
  EXPECT_EQ(R().laps, 2);
  EXPECT_EQ(S().raceClock, clock + 50);
}

TEST_F(RaceModeClasses, ABackwardCrossingOrAJumpIsNoLap) {
  Place(0, 0.0f, 0);
  SetUpMode();
  EXPECT_EQ(Frame(0.5f, 99.5f, -1), 0);  // backwards over the line
  EXPECT_EQ(Frame(99.5f, 0.5f, 0), 0);   // forwards again: the same lap
  EXPECT_EQ(Frame(50.0f, 1.0f, 1), 0);   // a jump across the loop, beyond K3
  EXPECT_EQ(R().laps, 0);
  EXPECT_EQ(R().lastLap, kNoRaceTime);
}

TEST(RaceTimeText, MinutesSecondsAndMilliseconds) {
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {0, "0:00.000"}, {123750, "0:41.250"}, {3 * 61234, "1:01.234"}, {-3000, "-0:01.000"}, {kNoRaceTime, "60:00.000"}};
  for (const auto& [counts, text] : cases) EXPECT_EQ(RaceTimeText(counts), text) << counts;
}

}  // namespace
}  // namespace racemodestest
