// The player car: its controls, its catch-up scale and its force step, and
// a replay of a player car over a bump and a dip.

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "car_test.h"
#include "game/car_classes/player_car.h"
#include "game/car_classes/wheel_data.h"
#include "game/car_classes/wheel_set.h"

namespace {

using game::PlayerControlState;

constexpr uint32_t kLowBits = 0x3FFF;  // bits 0-13, never written by the controls

class PlayerCarTest : public cartest::CarTest {
 protected:
  static constexpr uint32_t kState = kScratch;  // a PlayerControlState

  void SetUp() override {
    CarTest::SetUp();
    car_ = Car(0);
    game::ConstructPlayerCar(car_);
    Claim(kState, sizeof(PlayerControlState));
    R().classWord = kState;
  }
  game::RaceCar& R() { return game::CarAt(car_); }
  PlayerControlState& State() { return *game::GuestRef<PlayerControlState>(kState); }
  void SetControls(int32_t throttle, int32_t brake, int32_t steering, int32_t shift, int32_t first, int32_t second) {
    PlayerControlState& s = State();
    s.throttle = throttle;
    s.brake = brake;
    s.steering = steering;
    s.shift = shift;
    s.firstSwitch = first;
    s.secondSwitch = second;
  }

  uint32_t car_ = 0;
};

TEST_F(PlayerCarTest, ScaleAnalogInputExamples) {
  struct Case {
    int32_t value, deadZone, maximum, want;
  };
  const Case cases[] = {
      // Steering.
      {0, 32, 255, 0},     {32, 32, 255, 0},     {-32, 32, 255, 0},    {33, 32, 255, 0},
      {-33, 32, 255, 0},   {100, 32, 255, 38},   {200, 32, 255, 95},   {-200, 32, 255, -95},
      {255, 32, 255, 127}, {4000, 32, 255, 127}, {-255, 32, 255, -127}, {-4000, 32, 255, -127},
      // Pedals: levels (>> 4) 0, 0, 1, 3, 7.
      {0, 0, 100, 0},      {12, 0, 100, 15},     {13, 0, 100, 16},     {50, 0, 100, 63},
      {100, 0, 100, 127},  {250, 0, 100, 127},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game::ScaleAnalogInput(0, c.value, c.deadZone, c.maximum), c.want) << c.value;
  }
}

TEST_F(PlayerCarTest, ControlsBecomeTheControlWord) {
  R().control = 0x55FFFFFFu;
  SetControls(50, 13, -200, 1, 7, 0);
  State().copiedWord = 0x1234;
  game::ReadPlayerCarControls(car_, 0);
  const uint32_t want = (uint32_t(uint8_t(-95)) << 24) | (3u << 21) | (1u << 18) | (1u << 17) | (1u << 14) | kLowBits;
  EXPECT_EQ(uint32_t(R().control), want);
  EXPECT_EQ(int32_t(R().classWordB), 0x1234);

  SetControls(100, 0, 255, -1, 0, 1);
  game::ReadPlayerCarControls(car_, 0);
  EXPECT_EQ(uint32_t(R().control), (127u << 24) | (7u << 21) | (1u << 16) | (1u << 15) | kLowBits);
}

TEST_F(PlayerCarTest, ShiftValuesOtherThanOneSetNoShiftBit) {
  const struct {
    int32_t shift;
    uint32_t bits;
  } cases[] = {{1, 1u << 17}, {-1, 1u << 16}, {0, 0}, {2, 0}, {-2, 0}, {0x10001, 0}};
  for (const auto& c : cases) {
    R().control = 0x00030000u;
    SetControls(0, 0, 0, c.shift, 0, 0);
    game::ReadPlayerCarControls(car_, 0);
    EXPECT_EQ(uint32_t(R().control), c.bits) << c.shift;
  }
}

TEST_F(PlayerCarTest, SimulationModesOneAndTwoClearOnlyTheSwitches) {
  for (int32_t mode : {0, 1, 2, 3}) {
    R().mode = mode;
    R().control = 0;
    SetControls(100, 50, 100, 1, 1, 1);
    game::ReadPlayerCarControls(car_, 0);
    const uint32_t switches = mode == 1 || mode == 2 ? 0u : 3u << 14;
    EXPECT_EQ(uint32_t(R().control), (38u << 24) | (7u << 21) | (3u << 18) | (1u << 17) | switches) << mode;
  }
}

TEST_F(PlayerCarTest, LockedControlsKeepOnlyTheLowBits) {
  struct Case {
    const char* name;
    uint32_t managerLock;
    int32_t carLock;
    uint32_t state;
  };
  const Case cases[] = {
      {"manager lock", 1, 0, kState},
      {"car lock", 0, -1, kState},
      {"no control state bound", 0, 0, 0},
  };
  for (const Case& c : cases) {
    R().control = 0xFFFFFFFFu;
    R().classWordB = 77;
    R().autoDrive = c.carLock;
    R().classWord = c.state;
    SetControls(100, 100, 255, 1, 1, 1);
    game::ReadPlayerCarControls(car_, c.managerLock);
    EXPECT_EQ(uint32_t(R().control), kLowBits) << c.name;
    EXPECT_EQ(int32_t(R().classWordB), 0) << c.name;
  }
}

TEST_F(PlayerCarTest, CatchUpScaleAndItsSteps) {
  game::kWheelConstants->upperScaleLimit = 2;
  game::kWheelConstants->driveFactorCeiling = 4;
  const float step = K().stepTime;
  struct Case {
    float catchUp, drive, want;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {{1, 1, 1}, {1.5f, 1.25f, 1.875f}, {3, 1, 2}, {1, 2, 2}, {nan, 1, 2}};
  for (const Case& c : cases) {
    R().catchUpFactor = c.catchUp;
    // A boost state the boost step leaves alone: the drive factor is the
    // boost factor.
    R().pulseState = 4;
    R().pulseValue = c.drive;
    game::ApplyPlayerCatchUpScale(car_);
    const float s = c.want;
    EXPECT_EQ(float(R().timeScale), s) << c.catchUp;
    EXPECT_EQ(float(R().powerUnit.speedScale), s);
    EXPECT_EQ(float(R().inverseTimeScale), 1.0f / s);
    EXPECT_EQ(float(R().linearStep), step * s);
    EXPECT_EQ(float(R().inverseLinearStep), 1.0f / (step * s));
    EXPECT_EQ(float(R().angularStep), step * (1.0f / s));
  }
}

// ---- Replay -----------------------------------------------------------------------

class PlayerCarReplay : public PlayerCarTest {
 protected:
  static constexpr int kSteps = 300;

  void SetUp() override {
    PlayerCarTest::SetUp();
    SetUpFixtureCourse();
    WriteCarRecords();
    WritePowerBlock();
  }
  // A player car placed on the course, bound to the control state.
  void StartCar() {
    Fill(car_, game::kRaceCarSize, 0);
    SetUpCar(0, 1, 3.0f);
    game::PlaceCarOnCourse(car_);
    game::RaceCar& c = R();
    c.active = 1;
    c.mode = 0;
    c.catchUpFactor = 1;
    c.pulseValue = 1;  // the boost factor at rest, as the car reset leaves it
    c.driveFactor = 1;
    c.classWord = kState;
    c.autoDrive = 0;
    // The world height of each attachment point at the start: the course
    // heights are scripted as gaps from it.
    for (int k = 0; k < 4; ++k) {
      const game::WheelRecord& w = c.wheelsA.wheels[k];
      const float p[3] = {w.mount[0], w.mount[1], w.mount[2]};
      float y = c.body.frame[3][1];
      for (int i = 0; i < 3; ++i) y += p[i] * float(c.body.frame[i][1]);
      mountY_[k] = y + float(w.radius);
    }
  }
  // The gap under wheel k at step i: half the full extension, a bump (the
  // ground rises through the lower stop) under the front wheels at steps
  // 60-79 and under the rear ones ten steps later, and a dip at 150-179.
  float Gap(int k, int i) const {
    const int bumpStart = k < 2 ? 60 : 70;
    float gap = 0.5f * float(R_const().wheelsA.wheels[k].fullTravel);
    if (i >= bumpStart && i < bumpStart + 20) gap -= 0.1f * float(i - bumpStart) * (k % 2 == 0 ? 1.0f : 0.5f);
    if (i >= 150 && i < 180) gap += 3.0f;
    return gap;
  }
  const game::RaceCar& R_const() const { return game::CarAt(Car(0)); }
  void Step(int i) {
    SetControls((i * 7) % 101, i % 40 < 5 ? 60 : 0, (i * 13) % 511 - 255, i % 50 == 0 ? 1 : (i % 50 == 25 ? -1 : 0),
                i % 30 < 10, i % 20 < 4);
    game::RaceCar& c = R();
    const float scale = game::kWheelConstants->groundSampleScale;
    for (int k = 0; k < 4; ++k) c.tracker.cornerHeight[k] = (Gap(k, i) + mountY_[k]) / scale;
    game::ReadPlayerCarControls(car_, 0);
    game::ApplyPlayerCatchUpScale(car_);
    game::EvaluateWheelSetA(car_);
    bottomOuts_ += c.body.bottomOutCount;
    if (c.body.contactCount == 0) ++airborne_;
    game::StepPlayerCarPhysics(car_);
    // The spin update with the scripted speeds of a car rolling forward
    // and steered by its control byte (the body motion is not built yet).
    const float steer = float(int8_t(uint32_t(c.control) >> 24)) / 254.0f;
    game::UpdateWheelSpinAndSteer(car_ + game::kWheelSetAOffset, 10.0f + 0.1f * float(i), 12.0f,
                                  c.powerUnit.clutch, steer, 5.0f, steer, 1.0f);
  }
  void Run(int from, int to) {
    for (int i = from; i < to; ++i) Step(i);
  }

  float mountY_[4] = {};
  int bottomOuts_ = 0;
  int airborne_ = 0;
};

TEST_F(PlayerCarReplay, RunsAreEqualBitForBit) {
  StartCar();
  const std::vector<uint8_t> start = CarBytes(0);
  Run(0, kSteps / 2);
  const std::vector<uint8_t> half = CarBytes(0);
  Run(kSteps / 2, kSteps);
  const std::vector<uint8_t> first = CarBytes(0);
  // The script reached the cases it is for.
  EXPECT_GT(bottomOuts_, 0);
  EXPECT_GT(airborne_, 0);
  EXPECT_NE(float(R().wheelsA.steerAngle), 0.0f);
  EXPECT_NE(float(R().wheelsA.wheels[0].angles.angle[0]), 0.0f);

  WriteBytes(car_, start.data(), start.size());
  Run(0, kSteps);
  EXPECT_TRUE(CarBytes(0) == first);

  WriteBytes(car_, half.data(), half.size());
  Run(kSteps / 2, kSteps);
  EXPECT_TRUE(CarBytes(0) == first);
}

TEST_F(PlayerCarReplay, ForceStepSharesTheWeightOverTheWheels) {
  StartCar();
  game::RaceCar& c = R();
  // The ground just above every wheel's lower stop: all four touch.
  for (int k = 0; k < 4; ++k) c.tracker.cornerHeight[k] = (mountY_[k] - 0.01f) / game::kWheelConstants->groundSampleScale;
  game::ApplyPlayerCatchUpScale(car_);
  game::EvaluateWheelSetA(car_);
  ASSERT_EQ(int32_t(c.body.contactCount), 4);
  const float mass = c.body.mass, gy = c.body.upScaled[1];
  game::StepPlayerCarPhysics(car_);
  float sum = 0;
  for (const game::WheelRecord& w : c.wheelsA.wheels) {
    sum += float(w.staticLoad[1]);
    // A touching wheel's contact force carries the suspension force.
    EXPECT_EQ(float(w.contactForce[1]), float(w.suspensionForce));
  }
  EXPECT_NEAR(sum, -mass * gy, 1e-4f * std::fabs(mass * gy));
}

}  // namespace
