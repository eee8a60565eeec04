// The opponent's phases, its complete step and its time scale.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/car_classes/player_car.h"
#include "game/car_classes/wheel_set.h"
#include "game/car_dynamics/car_dynamics.h"
#include "opponent_test.h"

namespace {

using game::RaceCar;

// The slots the phases call, each wrapped in a routine that records the call
// and then runs the real operation; the shared routines that the phases
// call directly (wheel loads, suspension, forces, body motion) are seen by
// the fields they write, marked before each recorded call.
class OpponentPhaseOrder : public opptest::OpponentTest {
 protected:
  static constexpr uint32_t kWrapped[] = {22, 23, 24, 30, 31, 32, 33, 34, 35, 36, 55, 56, 60};
  static constexpr float kMark = 99.0f;

  void SetUp() override {
    OpponentTest::SetUp();
    UseTestClassTable(0);
    for (uint32_t slot : kWrapped) {
      const uint32_t real = ReadBE<uint32_t>(game::kOpponentCarClassTable + 4 * slot);
      const uint32_t wrapper = fakes_.AddAnywhere([this, slot, real](rex::PPCContext& ctx, uint8_t*) {
        const uint32_t car = ctx.r3.u32;
        NoteMarks(car);
        events_.push_back("slot " + std::to_string(slot));
        rex::CallGuestWith(ctx, real, car);
        Mark(car);
      });
      WriteBE<uint32_t>(kTable + 4 * slot, wrapper);
    }
  }

  // A car of the test, using the recording table.
  uint32_t Start(int32_t mode) {
    // The same start each time: the drive and lane choice states, which
    // the race start sets and placing the car does not reset, cleared.
    game::RaceCar& c = C(0);
    c.body.drive = {};
    c.laneChoice = {};
    const uint32_t car = PlaceOpponent(0, 3.0f, 1.0f, 12345);
    game::SettleCarsOnGrid(1, kList, 0, 0, 1, car);
    C(0).classTable = kTable;
    C(0).startMode = mode;
    game::SetCarMode(car, mode);
    events_.clear();
    Mark(car);
    return car;
  }

  void Mark(uint32_t car) {
    RaceCar& c = game::CarAt(car);
    c.wheelsA.attitude.angle[0] = kMark;
    c.wheelsA.wheels[0].damperForce = kMark;
    game::Store<float>(car + 0x740 + 0xA4, kMark);  // the body's world acceleration
    c.body.previousPosition[0] = kMark;
  }
  void NoteMarks(uint32_t car) {
    const RaceCar& c = game::CarAt(car);
    if (float(c.wheelsA.attitude.angle[0]) != kMark) events_.push_back("loads");
    if (float(c.wheelsA.wheels[0].damperForce) != kMark) events_.push_back("suspension");
    if (game::Load<float>(car + 0x740 + 0xA4) != kMark) events_.push_back("forces");
    if (float(c.body.previousPosition[0]) != kMark) events_.push_back("motion");
  }
  std::vector<std::string> Run(uint32_t car, bool phased) {
    events_.clear();
    if (phased) {
      game::RunOpponentPhases(1, 0, car);
    } else {
      rex::CallGuest(game::VirtualRoutine(car, game::kOpponentSlotStep), car);
    }
    NoteMarks(car);
    return events_;
  }

  std::vector<std::string> events_;
};

TEST_F(OpponentPhaseOrder, ThePhasesAndTheCompleteStepCallTheSameOperationsInOrder) {
  // Racing: every driving operation; settling (mode 2): slot 56 in place of
  // the steering, the drivetrain, and none of the other driving slots. The
  // wheel loads run in every mode, after slot 55 when it runs; the
  // odometer (slot 22) ends with the pose again.
  const std::vector<std::string> racing = {"slot 36", "slot 60", "slot 30", "slot 31",    "slot 32", "slot 33",
                                           "slot 34", "slot 35", "slot 55", "loads",      "suspension", "slot 24",
                                           "forces",  "motion",  "slot 23", "slot 22",    "slot 23"};
  const std::vector<std::string> settling = {"slot 36", "slot 60", "slot 56", "slot 34", "loads",   "suspension",
                                             "slot 24", "forces",  "motion",  "slot 23", "slot 22", "slot 23"};
  for (const auto& [mode, expected] : {std::pair{game::kCarModeRacing, racing}, std::pair{game::kCarModePreStart, settling}}) {
    SCOPED_TRACE(mode);
    uint32_t car = Start(mode);
    EXPECT_EQ(Run(car, true), expected);
    const std::vector<uint8_t> phased = CarBytes(0);
    // The same car again, stepped in one call: the same calls and the same
    // car afterwards.
    car = Start(mode);
    EXPECT_EQ(Run(car, false), expected);
    EXPECT_EQ(CarBytes(0), phased);
  }
}

TEST_F(OpponentPhaseOrder, EachPhaseReadsTheModeWordWhenItRuns) {
  // A slot 30 that leaves the settling mode in the first phases: phases 3 on
  // run as racing ones, the complete step keeps the mode it read after
  // phase 1.
  uint32_t car = Start(game::kCarModeRacing);
  const uint32_t wander = fakes_.AddAnywhere([](rex::PPCContext& ctx, uint8_t*) {
    game::SetCarMode(ctx.r3.u32, game::kCarModePreStart);
  });
  WriteBE<uint32_t>(kTable + 4 * 30, wander);
  const std::vector<std::string> phased = Run(car, true);
  EXPECT_EQ(std::vector<std::string>(phased.begin(), phased.begin() + 4),
            (std::vector<std::string>{"slot 36", "slot 60", "slot 56", "slot 34"}));
  car = Start(game::kCarModeRacing);
  WriteBE<uint32_t>(kTable + 4 * 30, wander);
  const std::vector<std::string> complete = Run(car, false);
  EXPECT_EQ(std::vector<std::string>(complete.begin(), complete.begin() + 8),
            (std::vector<std::string>{"slot 36", "slot 60", "slot 31", "slot 32", "slot 33", "slot 34", "slot 35",
                                      "slot 55"}));
}

class OpponentSettling : public opptest::OpponentTest {};

TEST_F(OpponentSettling, AnOpponentStandsOnItsFourWheelsAtASteadyHeight) {
  // Placed, settled on the grid as a race does (it comes out of the settle
  // in the air), then race frames in the waiting mode of the grid: its
  // wheels take it (four down) and after 15 s its body height holds within
  // a centimetre. Without its suspension it would sink out of the wheels'
  // travel; without its motion step it would hang where it was placed.
  const uint32_t car = PlaceOpponent(0, 3.0f);
  game::SettleCarsOnGrid(1, kList, 0, 0, 1, car);
  EXPECT_LT(C(0).body.contactCount, 4);
  C(0).startMode = game::kCarModePreStart;
  constexpr int kFrames = 900, kLast = 120;
  std::vector<float> heights;
  int down = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    RaceFrame(1);
    heights.push_back(C(0).body.position[1]);
    if (frame >= kFrames - kLast && C(0).body.contactCount == 4) ++down;
  }
  EXPECT_EQ(down, kLast);
  float mean = 0;
  for (int frame = kFrames - kLast; frame < kFrames; ++frame) mean += heights[std::size_t(frame)] / kLast;
  for (int frame = kFrames - kLast; frame < kFrames; ++frame) EXPECT_NEAR(heights[std::size_t(frame)], mean, 0.01f) << frame;
  // It rests on the course: its wheels' travel stays inside their range.
  for (const auto& w : C(0).wheelsA.wheels) {
    EXPECT_GT(float(w.travel), 0.0f);
    EXPECT_LT(float(w.travel), float(w.fullTravel));
  }
}

class OpponentTimeScale : public opptest::OpponentTest {
 protected:
  void SetUp() override {
    OpponentTest::SetUp();
    car_ = Car(0);
    game::ConstructOpponentCar(car_);
    UseTestClassTable(0);
  }
  uint32_t car_ = 0;
};

TEST_F(OpponentTimeScale, TheScaleIsTheProductOfThreeFactorsWithinTheLimit) {
  // k = catch-up x (drive x own speed); slot 59 runs first and may change
  // the drive factor. The limit is 2, the step a sixtieth.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float catchUp, drive, own, k, speedScale;
  } cases[] = {
      {1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
      {1.25f, 1.5f, 0.8f, 1.25f * (1.5f * 0.8f), 1.25f * (1.5f * 0.8f)},
      {0.5f, 1.0f, 1.5f, 0.75f, 1.0f},  // below one: +0x1060 stays one
      {2.0f, 1.5f, 1.0f, 2.0f, 2.0f},   // above the limit
      {nan, 1.0f, 1.0f, 2.0f, 2.0f},    // not a number: the limit
  };
  float drive = 0;
  const uint32_t baseScale = fakes_.AddAnywhere([&drive](rex::PPCContext& ctx, uint8_t*) {
    game::CarAt(ctx.r3.u32).driveFactor = drive;
  });
  WriteBE<uint32_t>(kTable + 4 * game::kOpponentSlotBaseScale, baseScale);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.catchUp);
    RaceCar& c = C(0);
    c.catchUpFactor = k.catchUp;
    c.driveFactor = 7.0f;  // slot 59 replaces it before it is read
    drive = k.drive;
    c.ownSpeedFactor = k.own;
    game::UpdateOpponentTimeScale(car_);
    const float step = K().stepTime;
    EXPECT_EQ(float(c.timeScale), k.k);
    EXPECT_EQ(float(c.inverseTimeScale), 1.0f / k.k);
    EXPECT_EQ(float(c.linearStep), step * k.k);
    EXPECT_EQ(float(c.inverseLinearStep), 1.0f / (step * k.k));
    EXPECT_EQ(float(c.angularStep), step * (1.0f / k.k));
    EXPECT_EQ(float(c.powerUnit.speedScale), k.speedScale);
  }
}

}  // namespace
