// The drivetrain pipeline's brakes and load ratios, the steering and slide
// handling, the boost gauge and the gear selection of remote and
// program-driven cars, on a player car bound to the fixture's power block
// (car_test.cpp) with the drivetrain constants' stand-ins.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "car_test.h"
#include "game/car_dynamics/drivetrain.h"

namespace cartest {
namespace {

using game::GuestRef;
using game::be;

class DrivetrainTest : public PowerUnitCarTest {
 protected:
  static constexpr uint32_t kBody = 0x740;
  static constexpr uint32_t kDriveBlock = kScratch + 0x100;

  void SetUp() override {
    PowerUnitCarTest::SetUp();
    // The drivetrain block: load reference 2 (+0x14), yaw rule value 0.
    Fill(kDriveBlock, 0x40, 0);
    Store<float>(kDriveBlock + 0x14, 2);
    Store<uint32_t>(car_ + 0x108C + 0x38, kDriveBlock);
    Store<uint32_t>(car_ + kBody + 0x44C, kSpec);
    Store<float>(car_ + kBody + 0x360, 4);  // mass
  }
  template <typename T>
  void Store(uint32_t address, T v) {
    game::Store<T>(address, v);
  }
  template <typename T>
  T Load(uint32_t address) const {
    return game::Load<T>(address);
  }
  float CarF(uint32_t offset) const { return Load<float>(car_ + offset); }
  int32_t CarS(uint32_t offset) const { return Load<int32_t>(car_ + offset); }
  void SetF(uint32_t offset, float v) { Store<float>(car_ + offset, v); }
  void SetS(uint32_t offset, int32_t v) { Store<int32_t>(car_ + offset, v); }
  static const game::DrivetrainConstants& D() { return *game::kDrivetrainConstants; }
  uint32_t Control() const { return car_ + 0xF18; }
  void SetControl(uint32_t w) { Store<uint32_t>(Control(), w); }
};

// ---- Brakes ------------------------------------------------------------------------

TEST_F(DrivetrainTest, BrakeRampClimbsDropsToALowerLevelAndOpposesTheMotion) {
  Spec().power.brakeStrength = 2;
  SetS(kBody + 0x348, 4);
  SetF(kBody + 0x378, 0.5f);  // speed weight 0.5
  SetF(kBody + 0xB8, 3);      // moving forward
  SetControl(7u << 18);
  game::UpdateBrakes(car_, Control());
  EXPECT_EQ(float(P().brakeTarget), 1.0f);
  EXPECT_EQ(float(P().brakeRamp), 0.125f);
  EXPECT_EQ(float(P().brakeForce), -(0.125f * 2 * 0.5f));
  EXPECT_EQ(CarF(kBody + 0x2D4), -0.125f);
  EXPECT_EQ(CarF(0x238), 1.0f);
  EXPECT_EQ(CarF(0x234), 0.25f);

  // A lower level clamps the ramp to its target in the same step.
  P().brakeRamp = 0.75f;
  SetControl(2u << 18);
  game::UpdateBrakes(car_, Control());
  EXPECT_EQ(float(P().brakeRamp), float(P().brakeTarget));

  // Backward or still: the same size, pushing forward.
  for (float vz : {0.0f, -3.0f}) {
    SetF(kBody + 0xB8, vz);
    SetF(kBody + 0x2D4, 0);
    P().brakeRamp = 0;
    SetControl(7u << 18);
    game::UpdateBrakes(car_, Control());
    EXPECT_EQ(float(P().brakeForce), 0.125f * 2 * 0.5f) << vz;
  }

  // Level 0: the ramp at zero at once, the lamp falls gradually.
  SetF(0x234, 1);
  SetControl(0);
  game::UpdateBrakes(car_, Control());
  EXPECT_EQ(float(P().brakeRamp), 0.0f);
  EXPECT_EQ(CarF(0x238), 0.0f);
  EXPECT_EQ(CarF(0x234), 1.0f - std::fma(1.0f, 0.125f, 0.0625f));
}


// The brake lamp as the race scene gets it from the player car's steps: the
// level climbs by a quarter a step while the brake is held, to one, the
// flag on; released, the level falls by fma(x, 1/8, 1/16) a step, the flag
// off. A car that never brakes shows level and flag 0.
TEST_F(DrivetrainTest, HoldingTheBrakeLightsTheLampInTheDisplayRecord) {
  SetS(kBody + 0x348, 4);
  SetF(kBody + 0x378, 5);
  const uint32_t record = kScratch + 0x400;
  const auto step = [&](uint32_t brake) {
    SetControl(brake << 18);
    game::StepCarDrivetrain(car_);
    game::BuildCarDisplayPose(car_, record, 1);
    const auto& r = *GuestRef<game::CarDisplayRecord>(record);
    return std::pair<float, float>{r.brakeDisplay[0], r.brakeDisplay[1]};
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(step(0), (std::pair<float, float>{0, 0})) << i;
  for (const float level : {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}) {
    EXPECT_EQ(step(7), (std::pair<float, float>{level, 1})) << level;
  }
  for (const float level : {1.0f - std::fma(1.0f, 0.125f, 0.0625f), 0.8125f - std::fma(0.8125f, 0.125f, 0.0625f)}) {
    EXPECT_EQ(step(0), (std::pair<float, float>{level, 0})) << level;
  }
  // Any held level lights it.
  EXPECT_EQ(step(1).second, 1.0f);
}

TEST_F(DrivetrainTest, WithoutContactTheBrakesHeatButPushNothing) {
  Spec().power.brakeStrength = 2;
  SetS(kBody + 0x348, 0);
  SetF(kBody + 0xB8, 50);  // length 50: the full speed ramp
  SetF(kBody + 0x378, 50);
  P().brakeForce = 9;
  SetControl(7u << 18);
  game::UpdateBrakes(car_, Control());
  EXPECT_EQ(CarF(kBody + 0x2D4), 0.0f);
  EXPECT_EQ(float(P().brakeForce), 9.0f);
  // Speed ramp 1 x ramp ratio 0.125 x heating 0.05, below the cooling
  // threshold.
  EXPECT_EQ(CarF(0x17AC), std::fma(0.125f, 0.05f, 0.0f));
  EXPECT_EQ(CarF(0x22C), 0.0f);
}

TEST_F(DrivetrainTest, ModeThreeTakesTheThrottleAndBrakesByTheSpeed) {
  struct Case {
    float speed;
    uint32_t brake;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : {Case{0.5f, 7}, Case{5, 3}, Case{nan, 3}}) {
    BindPowerUnit(car_);
    SetS(0x1678, game::kCarModeStopped);
    SetF(kBody + 0x378, c.speed);
    SetControl(7u << 21);
    game::StepCarDrivetrain(car_);
    const uint32_t w = Load<uint32_t>(Control());
    EXPECT_EQ((w >> 21) & 7u, 0u) << c.speed;
    EXPECT_EQ((w >> 18) & 7u, c.brake) << c.speed;
  }
}

TEST_F(DrivetrainTest, LoadRatiosReachMinusOneAndOne) {
  // Lever (x 1, y 0.5, z 2); limit 2 x 4 x 0.5 = 4.
  Store<float>(car_ + 0x10C8 + 0x0C, 1);
  Store<float>(car_ + 0x10C8 + 0x10, 0.5f);
  Store<float>(car_ + 0x10C8 + 0x14, 2);
  struct Case {
    float along, across, longitudinal, lateral;
  };
  for (const Case& c : {Case{0, 0, 0, 0}, Case{-2, 1, 0.5f, -0.5f}, Case{-100, 100, 1, -1}, Case{100, -100, -1, 1}}) {
    SetF(kBody + 0xC4, c.along);
    SetF(kBody + 0xBC, c.across);
    game::ComputeLoadRatios(car_);
    EXPECT_EQ(CarF(kBody + 0x370), c.longitudinal) << c.along;
    EXPECT_EQ(CarF(0x278), c.longitudinal) << c.along;
    EXPECT_EQ(CarF(0x27C), c.lateral) << c.across;
  }
}

// The stand-in car's own drivetrain block (the game folder's) scales the
// load ratios by its load reference 2: limit 2 x 4 x 0.5 = 4, x = -a and
// y = 2a for the accelerations a and -a; at rest both are 0, never 0 / 0.
TEST_F(DrivetrainTest, TheStandInCarsLoadRatiosStayWithinOne) {
  WriteDrivetrainBlock();
  Store<uint32_t>(car_ + 0x108C + 0x38, kSpec + uint32_t(offsetof(game::CarSpec, drivetrain)));
  Store<float>(car_ + 0x10C8 + 0x0C, 1);
  Store<float>(car_ + 0x10C8 + 0x10, 0.5f);
  Store<float>(car_ + 0x10C8 + 0x14, 2);
  for (const float a : {0.0f, -2.0f, 100.0f}) {
    SetF(kBody + 0xC4, a);
    SetF(kBody + 0xBC, -a);
    game::ComputeLoadRatios(car_);
    EXPECT_EQ(CarF(kBody + 0x370), std::clamp(-a / 4, -1.0f, 1.0f)) << a;
    EXPECT_EQ(CarF(0x27C), std::clamp(a / 2, -1.0f, 1.0f)) << a;
  }
}

// ---- Gears of other cars -------------------------------------------------------------

TEST_F(DrivetrainTest, RemoteGearsClampAtTheEndsAndShiftBetween) {
  struct Case {
    const char* what;
    int32_t gear;
    float speed;
    int32_t expectGear, expectState;
  };
  const Case cases[] = {
      {"top gear above its up-shift speed: no shift", 3, 30, 3, 0},
      {"gear 0 below the down-shift speed: no shift", 0, 1, 0, 0},
      {"up from gear 0", 0, 7, 1, 1},
      {"down from gear 2 below the down-shift speed", 2, 1, 1, 2},
  };
  // The case speeds are wheel-side speeds: the inputs are car speeds, which
  // the remote speed scale turns into them (a power of two here, exactly).
  const float scale = D().remoteSpeed;
  ASSERT_NE(scale, 1.0f);
  for (const Case& c : cases) {
    BindPowerUnit(car_);
    P().gear = c.gear;
    game::StepRemotePowerUnit(U(), c.speed / scale, 2);
    EXPECT_EQ(int32_t(P().gear), c.expectGear) << c.what;
    EXPECT_EQ(int32_t(P().shiftState), c.expectState) << c.what;
    EXPECT_EQ(float(P().wheelSideSpeed), c.speed) << c.what;
    EXPECT_EQ(float(P().forwardWheelSpeed), 2.0f * scale) << c.what;
    const float ratio = Spec().power.gearRatios[c.expectGear];
    EXPECT_EQ(float(P().engineSpeed), std::fma(ratio * 3.0f * c.speed, 0.01f, 0.15f)) << c.what;
    if (c.expectState != 0) {
      EXPECT_EQ(int32_t(P().shiftTimer), 12) << c.what;
    }
  }
}

TEST_F(DrivetrainTest, OpponentsShiftUpOnlyWithFourWheelsDown) {
  struct Case {
    int32_t contact, gear;
    float engine;
    int32_t expectGear;
  };
  for (const Case& c : {Case{4, 0, 0.9f, 1}, Case{3, 0, 0.9f, 0}, Case{3, 2, 0.3f, 1}, Case{4, 3, 0.9f, 3}}) {
    BindPowerUnit(car_);
    P().gear = c.gear;
    P().engineSpeed = c.engine;
    P().throttleRamp = 1;
    P().speedMismatch = 1;
    game::SelectOpponentGear(U(), 0, 0, c.contact);
    EXPECT_EQ(int32_t(P().gear), c.expectGear) << c.contact << " " << c.gear;
  }
}

TEST_F(DrivetrainTest, AnOpponentShiftReEngagesEarlyWhenTheSpeedsMatch) {
  P().shiftState = 2;
  P().shiftTimer = 12;
  P().clutch = 0;
  P().wheelSideSpeed = 1;
  P().engineWheelSpeed = 1;
  game::SelectOpponentGear(U(), 0, 0, 4);
  EXPECT_EQ(int32_t(P().shiftState), 3);
  EXPECT_EQ(float(P().clutch), 1.0f);
  P().shiftTimer = 11;
  game::SelectOpponentGear(U(), 0, 0, 4);
  EXPECT_EQ(int32_t(P().shiftState), 0);
}

// ---- Boost gauge ----------------------------------------------------------------------

class BoostGaugeTest : public DrivetrainTest {
 protected:
  void SetUp() override {
    DrivetrainTest::SetUp();
    // Breakpoints: low 10 (factor 0.5 below), middle 20 (factor 0.75), top 40.
    SetF(0xFAC, 2);
    SetF(0xFB0, 40);
    SetF(0xFB4, 10);
    SetF(0xFB8, 0.5f);
    SetF(0xFBC, 20);
    SetF(0xFC0, 0.75f);
    SetF(0x1760, 0.1f);
    SetF(0x1764, 0.05f);
    SetS(kBody + 0x43C, 1);  // sliding
  }
  float Bar(int i) const { return CarF(0x1730 + 4 * uint32_t(i)); }
};

TEST_F(BoostGaugeTest, SpeedFactorBreakpoints) {
  struct Case {
    float speed, factor;
    int32_t state, pending;
  };
  const Case cases[] = {
      {5, 0.5f, 3, 0},
      {10, 0.5f, 3, 0},
      {15, std::fma(0.25f, 0.5f, 0.5f), 3, 0},
      {20, 0.75f, 3, 1},
      {30, std::fma(0.5f, 0.25f, 0.75f), 0, 0},
      {40, std::fma(1.0f, 0.25f, 0.75f), 3, 1},
      {50, 1, 3, 1},
  };
  for (const Case& c : cases) {
    SetS(0x1778, 0);
    SetS(0x1720, c.state);
    SetF(kBody + 0x378, c.speed);
    EXPECT_EQ(game::BoostGainSpeedFactor(car_), c.factor) << c.speed;
    EXPECT_EQ(CarS(0x1778), c.pending) << c.speed;
  }
}

TEST_F(BoostGaugeTest, GainNeedsASlideAndNoStartFlagAndIsCapped) {
  struct Case {
    const char* what;
    int32_t mode;
    uint32_t flags;
    int32_t state;
    float banked, expected;
  };
  const Case cases[] = {
      {"sliding below the low breakpoint", 1, 0, 0, 0, 1},
      {"grip mode gains nothing", 0, 0, 0, 0, 0},
      {"start flag bit 0", 1, 1, 0, 0, 0},
      {"a boost rising", 1, 0, 1, 0, 0},
      {"bit 1 inverts the rest test", 1, 2, 1, 0, 1},
      {"capped at the maximum", 1, 0, 0, 299.5f, 300},
  };
  for (const Case& c : cases) {
    SetS(kBody + 0x43C, c.mode);
    SetS(0x17A4, int32_t(c.flags));
    SetS(0x1720, c.state);
    SetF(0x1728, c.banked);
    SetF(0x177C, 0);
    SetF(kBody + 0x378, 5);
    game::UpdateBoostGauge(car_);
    EXPECT_EQ(CarF(0x1728) + CarF(0x177C), c.expected) << c.what;
    EXPECT_EQ(CarF(0x1724), c.expected) << c.what;
  }
}

TEST_F(BoostGaugeTest, BarsMirrorTheBankedGaugeAndCountFullHundreds) {
  SetS(kBody + 0x43C, 0);
  SetF(0x1728, 250);
  game::UpdateBoostGauge(car_);
  EXPECT_EQ(CarS(0x2C4), 2);
  EXPECT_EQ(Bar(0), 100.0f);
  EXPECT_EQ(Bar(1), 100.0f);
  EXPECT_EQ(Bar(2), 50.0f);
  SetF(0x1728, 99.5f);
  game::UpdateBoostGauge(car_);
  EXPECT_EQ(CarS(0x2C4), 0);
  // While a boost runs the bars keep their charges; the count follows the
  // total alone.
  SetS(0x1720, 2);
  SetF(0x1728, 250);
  game::UpdateBoostGauge(car_);
  EXPECT_EQ(CarS(0x2C4), 2);
  EXPECT_EQ(Bar(0), 99.5f);
  EXPECT_EQ(Bar(1), 0.0f);
}

TEST_F(BoostGaugeTest, TheTransferGaugeFlowsAUnitAStep) {
  SetS(kBody + 0x43C, 0);
  SetF(0x1780, 0.4f);
  game::UpdateBoostGauge(car_);
  EXPECT_EQ(CarF(0x1728), 0.4f);
  EXPECT_EQ(CarF(0x1780), 0.0f);

  SetF(0x1728, 0);
  SetF(0x1780, 2.5f);
  const float expected[] = {1, 2, 2.5f};
  for (float banked : expected) {
    game::UpdateBoostGauge(car_);
    EXPECT_EQ(CarF(0x1728), banked);
  }
  EXPECT_EQ(CarF(0x1780), 0.0f);
}

TEST_F(BoostGaugeTest, AReturningBoostAboveTheMiddleParksTheGainThenTransfersIt) {
  SetS(0x1720, 3);
  SetF(kBody + 0x378, 50);  // factor 1: gain 2
  game::UpdateBoostGauge(car_);
  EXPECT_EQ(CarF(0x177C), 2.0f);
  EXPECT_EQ(CarF(0x1728), 0.0f);
  // Below the middle breakpoint: pending plus gain into the transfer gauge,
  // a unit of which reaches the banked gauge at once.
  SetF(kBody + 0x378, 5);
  game::UpdateBoostGauge(car_);
  EXPECT_EQ(CarF(0x177C), 0.0f);
  EXPECT_EQ(CarF(0x1728), 1.0f);
  EXPECT_EQ(CarF(0x1780), 2.0f);
}

TEST_F(BoostGaugeTest, AFiredLevelsBarsAreToppedUpFirst) {
  SetS(kBody + 0x43C, 0);
  SetS(0x1720, 1);
  SetS(0x17A0, 2);
  SetS(0x1790, 1);
  SetF(0x1730, 90);
  SetF(0x1734, 100);
  SetF(0x1780, 20);
  game::UpdateBoostGauge(car_);
  EXPECT_EQ(Bar(0), 100.0f);
  EXPECT_EQ(CarF(0x1780), 9.0f);
  EXPECT_EQ(CarF(0x1728), 11.0f);
  // Level 1 with bar 1 full: the unit overflows into bar 2.
  EXPECT_EQ(Bar(2), 1.0f);
}

// ---- Steering and slide ------------------------------------------------------------

class SlideTest : public DrivetrainTest {
 protected:
  void SetUp() override {
    DrivetrainTest::SetUp();
    SetUpFixtureCourse();
    // The CarSpec's slide values: drift reference, slide gain, blend, steer
    // gain, throttle yaw gain.
    Store<float>(kSpec + 0x08, 0.5f);
    Store<float>(kSpec + 0x10, 1);
    Store<float>(kSpec + 0x14, 0.5f);
    Store<float>(kSpec + 0x18, 1);
    Store<float>(kSpec + 0x24, 0);
    SetF(0x1668, 1);
    SetF(0x108C + 0x18, 0.25f);
    SetS(kBody + 0x43C, 1);
    SetS(kBody + 0x348, 4);
    Store<int16_t>(car_ + kBody + 0x328, 1);
    SetF(kBody + 0x378, 30);
    P().coupling = 0.5f;
  }
};

TEST_F(SlideTest, FrontPairOffLeavesTheYawToTheThrottleAndClamp) {
  Store<int16_t>(car_ + kBody + 0x328, 0);
  SetF(kBody + 0x384, 0.25f);
  SetF(kBody + 0x2FC, 0.75f);  // above the clamp
  SetS(kBody + 0x3A0, 1);
  SetControl(0);
  game::StepSlideHandling(car_, Control());
  EXPECT_EQ(CarF(kBody + 0x2FC), 0.5f);

  Store<int16_t>(car_ + kBody + 0x328, 1);
  SetF(kBody + 0x2FC, 0);
  SetF(kBody + 0x39C, 0.5f);  // drift on the steering's side: no counter-steer
  game::StepSlideHandling(car_, Control());
  EXPECT_EQ(CarF(kBody + 0x2FC), 0.25f * 0.5f);
}

TEST_F(SlideTest, AllWheelsOffKeepsTheEngineOutputAndZeroesTheSlideAngle) {
  SetS(kBody + 0x348, 0);
  SetS(kBody + 0x3A0, 1);
  SetF(kBody + 0x300, 0.3f);
  P().coupling = 0.5f;
  SetControl(0);
  game::StepSlideHandling(car_, Control());
  EXPECT_EQ(CarF(kBody + 0x300), 0.0f);
  EXPECT_EQ(float(P().coupling), 0.5f);
  EXPECT_EQ(CarS(kBody + 0x43C), 1);
}

TEST_F(SlideTest, TheSlideEndsByItsTests) {
  struct Case {
    const char* what;
    int8_t steering;
    int32_t saturated;
    float speed, drift, yaw;
    int32_t mode;
  };
  const Case cases[] = {
      {"small drift, steering 100", 100, 0, 10, 0.125f, 0.5f, 0},
      {"small drift, steering 101 held", 101, 0, 10, 0.125f, 0.5f, 1},
      {"small drift, steering -128 held", -128, 0, 10, 0.125f, 0.5f, 1},
      {"small yaw above the straightening speed", 101, 0, 14, 0.5f, 0.01f, 0},
      {"below the slide speed", 101, 0, 6, 0.5f, 0.5f, 0},
      {"saturated grip keeps the slide", 0, 1, 6, 0.125f, 0.01f, 1},
      {"below the minimum slide speed even when saturated", 101, 1, 1, 0.5f, 0.5f, 0},
  };
  for (const Case& c : cases) {
    SetS(kBody + 0x43C, 1);
    Store<int16_t>(car_ + kBody + 0x328, 0);
    SetS(kBody + 0x348, 0);
    SetS(kBody + 0x3A0, c.saturated);
    SetF(kBody + 0x378, c.speed);
    SetF(kBody + 0x39C, c.drift);
    SetF(kBody + 0x2FC, c.yaw);
    P().coupling = 0.5f;
    SetControl(uint32_t(uint8_t(c.steering)) << 24);
    game::StepSlideHandling(car_, Control());
    EXPECT_EQ(CarS(kBody + 0x43C), c.mode) << c.what;
    EXPECT_EQ(float(P().coupling), c.mode == 0 ? 1.0f : 0.5f) << c.what;
  }
}

TEST_F(SlideTest, GripModeFollowsTheSteerAndRaisesTheRequest) {
  SetS(kBody + 0x43C, 0);
  SetF(kBody + 0x384, 0.25f);
  SetF(kBody + 0x2FC, 0);
  SetF(kBody + 0x300, 1);
  SetS(kBody + 0x3A0, 1);
  game::StepGripHandling(car_);
  EXPECT_EQ(CarF(kBody + 0x2FC), 0.25f);
  EXPECT_EQ(CarF(kBody + 0x300), 0.875f);
  EXPECT_EQ(CarS(kBody + 0x440), 1);
  SetS(kBody + 0x3A0, 0);
  game::StepGripHandling(car_);
  EXPECT_EQ(CarS(kBody + 0x440), 0);
  Store<int16_t>(car_ + kBody + 0x16A, 1);
  game::StepGripHandling(car_);
  EXPECT_EQ(CarS(kBody + 0x440), 1);
}

TEST_F(SlideTest, ARotationNeedsAllFourQuadrantsAndKeepsTheYawSign) {
  // Keep the slide alive: saturated grip, above the minimum speed.
  SetS(kBody + 0x3A0, 1);
  SetF(kBody + 0x2FC, 0.25f);
  SetF(kBody + 0x39C, 0.5f);
  SetF(0x3D8, 0);
  const float course = game::GetPathPointHeading(game::CourseLine.address(), 0);
  struct Step {
    int32_t against;
    float side;  // heading offset from the course
    int32_t event;
  };
  // Quadrants 4, 8, 2, 1, then a change: the event.
  const Step steps[] = {{0, 0.5f, 0}, {0, -0.5f, 0}, {1, -0.5f, 0}, {1, 0.5f, 0}, {0, 0.5f, 1}, {0, -0.5f, 0}};
  for (const Step& s : steps) {
    SetS(kBody + 0x164, s.against);
    SetF(kBody + 0x10, course + s.side);
    SetF(kBody + 0x2FC, 0.25f);
    SetControl(0);
    game::StepSteeringAndSlide(car_, Control());
    ASSERT_EQ(CarS(kBody + 0x43C), 1);
    EXPECT_EQ(CarS(0x28C), s.event) << s.against << " " << s.side;
  }
}

// The player car's steps from the grip step that raises the slide request
// to what the race scene gets: the slide intensity as every touching wheel's
// value in the display record. Drift 0.3 against the drift reference's
// 0.25: intensity 0.5 + 0.05 / 0.25, weighted by the speed (full above 20,
// fma(s, 1/16, 0) from 4 to 20).
TEST_F(SlideTest, ARequestedSlideGivesTheWheelsTheSlideIntensity) {
  const float v = 0.5f + (0.3f - 0.25f) / 0.25f;
  struct Step {
    int32_t saturated;
    int16_t wall;
    float speed;
    int32_t mode, request;  // after the step
    float skid;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"saturated grip above the slide speed: the next step slides; a slide ended needs a fresh request",
       {{1, 0, 30, 0, 1, 0}, {1, 0, 30, 1, 0, v}, {1, 0, 30, 1, 0, v}, {0, 0, 6, 0, 0, 0.375f * v},
        {0, 0, 6, 0, 0, 0}}},
      {"grip not saturated: no slide", {{0, 0, 30, 0, 0, 0}, {0, 0, 30, 0, 0, 0}}},
      {"saturated below the slide speed: no slide", {{1, 0, 6, 0, 0, 0}, {1, 0, 6, 0, 0, 0}}},
      {"a wall contact at low speed: one step of slide, ended at once",
       {{0, 1, 6, 0, 1, 0}, {0, 1, 6, 0, 0, 0.375f * v}}},
  };
  const uint32_t record = kScratch + 0x400;
  for (const Case& c : cases) {
    SetS(kBody + 0x43C, 0);
    SetS(kBody + 0x440, 0);
    SetF(0x17A8, 0);
    SetF(kBody + 0x39C, 0.3f);
    for (int n = 0; n < 4; ++n) {
      R().wheelsA.wheels[n].contact = n == 1 ? 0 : 1;
      R().wheelsA.wheels[n].fullTravel = 4;
    }
    int index = 0;
    for (const Step& s : c.steps) {
      SetS(kBody + 0x3A0, s.saturated);
      Store<int16_t>(car_ + kBody + 0x16A, s.wall);
      SetF(kBody + 0x378, s.speed);
      SetControl(0);
      game::StepCarDrivetrain(car_);
      game::PublishCarState(car_);
      game::BuildCarDisplayPose(car_, record, 1);
      const auto& r = *GuestRef<game::CarDisplayRecord>(record);
      EXPECT_EQ(CarS(kBody + 0x43C), s.mode) << c.what << ", step " << index;
      EXPECT_EQ(CarS(kBody + 0x440), s.request) << c.what << ", step " << index;
      for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(float(r.wheelDisplay[n]), n == 1 ? 0.0f : s.skid) << c.what << ", step " << index << ", wheel " << n;
      }
      ++index;
    }
  }
}

}  // namespace
}  // namespace cartest
