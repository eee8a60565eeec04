// The player car's step: its order, the pose update, the controller
// vibration and the drivetrain record.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <string>
#include <vector>

#include "car_test.h"
#include "game/car_classes/player_car.h"
#include "game/car_classes/wheel_data.h"
#include "game/car_classes/wheel_set.h"
#include "game/controllers/controller_record.h"
#include "game/math/math.h"

namespace {

using game::RaceCar;

class PlayerStepTest : public cartest::CarTest {
 protected:
  // The player record the race binds at +0x1E30 (its controller block word
  // +8 and vibration switch +0x20C54), and the controller block.
  static constexpr uint32_t kRecord = kScratch;
  static constexpr uint32_t kRecordSize = 0x20C58;
  static constexpr uint32_t kController = kScratch + 0x30000;
  static constexpr uint32_t kTable = kScratch + 0x31000;

  void SetUp() override {
    CarTest::SetUp();
    car_ = Car(0);
    game::ConstructPlayerCar(car_);
    Claim(kRecord, kRecordSize);
    Claim(kController, 4 + sizeof(game::PadChannel));
    BindController(true, true);
    K2().rumbleSpeedThreshold = 1.0f;
  }
  RaceCar& R() { return game::CarAt(car_); }
  static game::WheelConstants& K2() { return *game::kWheelConstants; }
  game::PadChannel& Pad() { return *game::GuestRef<game::PadChannel>(kController + 4); }
  void BindController(bool controller, bool vibrationOn) {
    R().classWord = kRecord;
    WriteBE<uint32_t>(kRecord + 8, controller ? kController : 0);
    WriteBE<int32_t>(kRecord + 0x20C54, vibrationOn ? 1 : 0);
  }
  // The controller's motor levels to a mark no request writes.
  void MarkPad() {
    Pad().motorLevel[0] = -7.0f;
    Pad().motorLevel[1] = -7.0f;
    Pad().vibrationPending = 0;
  }
  void Request(int32_t motor, int32_t frames, float strength) {
    rex::CallGuest(game::VirtualRoutine(car_, game::CarSlotIndex(game::kCarSlotPostEvent)), car_, motor, frames,
                   strength);
  }
  // The car placed on the fixture course, without a player record, at the
  // neutral catch-up, pulse and drive factors.
  void PlaceOnFixtureCourse() {
    SetUpFixtureCourse();
    WriteCarRecords();
    WritePowerBlock();
    SetUpCar(0, 1, 3.0f);
    game::PlaceCarOnCourse(car_);
    RaceCar& c = R();
    c.classWord = 0;
    c.catchUpFactor = 1;
    c.pulseValue = 1;
    c.driveFactor = 1;
  }
  void Motor(int32_t m, int32_t frames, float strength) {
    R().vibrationFrames[m] = frames;
    R().vibrationStrengths[m] = strength;
  }

  uint32_t car_ = 0;
};

// ---- Vibration requests -------------------------------------------------------------

TEST_F(PlayerStepTest, RequestsRaiseOrLengthenAndOnlyStrongerOnesReachTheController) {
  struct Case {
    const char* name;
    int32_t frames;
    float strength;
    int32_t wantFrames;
    float wantStrength;
    bool reachesController;
  };
  // The motor runs at 0.5 with 10 frames left.
  const Case cases[] = {
      {"stronger: replaced, sent", 3, 0.75f, 3, 0.75f, true},
      {"equal and longer: lengthened only", 20, 0.5f, 20, 0.5f, false},
      {"equal and shorter: nothing", 4, 0.5f, 10, 0.5f, false},
      {"weaker and longer: nothing", 50, 0.25f, 10, 0.5f, false},
  };
  for (const Case& c : cases) {
    for (int32_t m : {0, 1}) {
      Motor(m, 10, 0.5f);
      Motor(1 - m, 2, 0.125f);
      MarkPad();
      Request(m, c.frames, c.strength);
      const std::string what = std::string(c.name) + " motor " + std::to_string(m);
      EXPECT_EQ(int32_t(R().vibrationFrames[m]), c.wantFrames) << what;
      EXPECT_EQ(float(R().vibrationStrengths[m]), c.wantStrength) << what;
      EXPECT_EQ(int32_t(R().vibrationFrames[1 - m]), 2) << what;
      EXPECT_EQ(float(R().vibrationStrengths[1 - m]), 0.125f) << what;
      EXPECT_EQ(float(Pad().motorLevel[m]), c.reachesController ? c.strength : -7.0f) << what;
      EXPECT_EQ(float(Pad().motorLevel[1 - m]), -7.0f) << what;
      EXPECT_EQ(Pad().vibrationPending, c.reachesController ? 1 : 0) << what;
    }
  }
}

TEST_F(PlayerStepTest, RequestsWithoutAControllerOrWhileLockedDriveNoController) {
  struct Case {
    const char* name;
    bool bound, controller, vibrationOn, locked, changesCar;
  };
  const Case cases[] = {
      {"no player record", false, true, true, false, true},
      {"no controller block", true, false, true, false, true},
      {"vibration off", true, true, false, false, true},
      {"input locked", true, true, true, true, false},
  };
  for (const Case& c : cases) {
    BindController(c.controller, c.vibrationOn);
    if (!c.bound) R().classWord = 0;
    R().autoDrive = c.locked ? 1 : 0;
    Motor(0, 0, 0.0f);
    MarkPad();
    Request(0, 5, 0.75f);
    EXPECT_EQ(float(R().vibrationStrengths[0]), c.changesCar ? 0.75f : 0.0f) << c.name;
    EXPECT_EQ(int32_t(R().vibrationFrames[0]), c.changesCar ? 5 : 0) << c.name;
    EXPECT_EQ(float(Pad().motorLevel[0]), -7.0f) << c.name;
    EXPECT_EQ(Pad().vibrationPending, 0) << c.name;
  }
}

// ---- The per-step update -----------------------------------------------------------

TEST_F(PlayerStepTest, CountDownRunsOneMoreFrameAndThenStopsTheMotor) {
  R().scaledSpeed = 0;  // no rumble
  Motor(0, 1, 0.5f);
  Motor(1, 0, 0.0f);
  MarkPad();
  game::UpdatePlayerVibration(car_);
  EXPECT_EQ(int32_t(R().vibrationFrames[0]), 0);
  EXPECT_EQ(float(R().vibrationStrengths[0]), 0.5f);
  EXPECT_EQ(float(Pad().motorLevel[0]), -7.0f);
  // A stopped motor is not counted.
  EXPECT_EQ(int32_t(R().vibrationFrames[1]), 0);

  game::UpdatePlayerVibration(car_);
  EXPECT_EQ(int32_t(R().vibrationFrames[0]), 0);  // the stop overwrites the decremented count
  EXPECT_EQ(float(R().vibrationStrengths[0]), 0.0f);
  EXPECT_EQ(float(Pad().motorLevel[0]), 0.0f);
  EXPECT_EQ(float(Pad().motorLevel[1]), -7.0f);

  // With the input locked the count-down still runs and stops the motors,
  // but new requests are ignored.
  R().autoDrive = 1;
  Motor(1, 0, 0.25f);
  MarkPad();
  Request(1, 9, 0.9f);
  EXPECT_EQ(float(R().vibrationStrengths[1]), 0.25f);
  game::UpdatePlayerVibration(car_);
  EXPECT_EQ(float(R().vibrationStrengths[1]), 0.0f);
  EXPECT_EQ(float(Pad().motorLevel[1]), 0.0f);

  // A car without a player record stops its motors without a controller.
  R().autoDrive = 0;
  R().classWord = 0;
  Motor(0, -3, 0.5f);
  MarkPad();
  game::UpdatePlayerVibration(car_);
  EXPECT_EQ(float(R().vibrationStrengths[0]), 0.0f);
  EXPECT_EQ(int32_t(R().vibrationFrames[0]), 0);
  EXPECT_EQ(float(Pad().motorLevel[0]), -7.0f);
}

TEST_F(PlayerStepTest, AnImpactWordRequestsMotorZero) {
  R().scaledSpeed = 0;
  R().collisionWord = 1;
  game::UpdatePlayerVibration(car_);
  EXPECT_EQ(int32_t(R().vibrationFrames[0]), 5);
  EXPECT_EQ(float(R().vibrationStrengths[0]), float(K2().impactVibration));
  EXPECT_EQ(float(R().vibrationStrengths[1]), 0.0f);
}

class RumbleTest : public PlayerStepTest {
 protected:
  void SetUp() override {
    PlayerStepTest::SetUp();
    R().modelDimensionsUsed = 1;
    R().body.zoneLatch = 0;
    R().tracker.section = 0;
    R().scaledSpeed = 2.0f;
    for (int k = 0; k < 4; ++k) {
      R().wheelsA.wheels[k].contact = 1;
      R().tracker.cornerSection[k] = 0;
    }
    for (int i = 0; i < 5; ++i) K2().rumbleStrengths[i] = 0.1f * float(i + 1);
  }
  // The strengths the update leaves on motors 0 and 1 from rest.
  std::pair<float, float> Rumble() {
    Motor(0, 0, 0.0f);
    Motor(1, 0, 0.0f);
    game::UpdatePlayerVibration(car_);
    return {R().vibrationStrengths[0], R().vibrationStrengths[1]};
  }
};

TEST_F(RumbleTest, EachSurfaceKindRumblesItsMotorsWithItsStrength) {
  // {motor 0, motor 1} per kind: flags bit 1 runs motor 0, bit 0 motor 1.
  const float s[6] = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  const std::pair<float, float> want[14] = {
      {0, 0},       {s[1], 0},   {0, s[2]}, {0, s[3]}, {s[4], 0},    {0, s[3]},    {0, 0},
      {0, s[2]},    {0, s[2]},   {0, 0},    {s[5], s[5]}, {s[5], s[5]}, {0, 0}, {0, 0},  // 12, 13: as kind 0
  };
  for (int32_t kind = 0; kind < 14; ++kind) {
    R().tracker.cornerSection[0] = kind;
    const auto got = Rumble();
    EXPECT_FLOAT_EQ(got.first, want[kind].first) << "kind " << kind;
    EXPECT_FLOAT_EQ(got.second, want[kind].second) << "kind " << kind;
    if (want[kind].first != 0) {
      EXPECT_EQ(int32_t(R().vibrationFrames[0]), 5) << "kind " << kind;
    }
  }
  R().tracker.cornerSection[0] = -5;
  EXPECT_EQ(Rumble(), std::make_pair(0.0f, 0.0f));
}

TEST_F(RumbleTest, TheFirstTouchingWheelOnASurfaceChoosesTheKind) {
  // Wheel 0 on kind 1 is off the ground, wheel 1 touches kind 0, wheel 2
  // touches kind 4 (motor 0), wheel 3 kind 2 (motor 1).
  R().wheelsA.wheels[0].contact = 0;
  R().tracker.cornerSection[0] = 1;
  R().tracker.cornerSection[2] = 4;
  R().tracker.cornerSection[3] = 2;
  EXPECT_EQ(Rumble(), std::make_pair(0.4f, 0.0f));
  // No touching wheel on a non-zero surface: entry 0, nothing.
  R().wheelsA.wheels[2].contact = 0;
  R().wheelsA.wheels[3].contact = 0;
  EXPECT_EQ(Rumble(), std::make_pair(0.0f, 0.0f));
}

TEST_F(RumbleTest, StatesThatDoNotRumble) {
  R().tracker.cornerSection[0] = 10;
  ASSERT_EQ(Rumble(), std::make_pair(0.5f, 0.5f));
  struct Case {
    const char* name;
    void (*apply)(RaceCar&);
  };
  const Case cases[] = {
      {"check off (+0x280 = 0)", [](RaceCar& c) { c.modelDimensionsUsed = 0; }},
      {"halfword +0xA98 set", [](RaceCar& c) { c.body.zoneLatch = 1; }},
      {"+0x420 set", [](RaceCar& c) { c.tracker.section = 3; }},
      {"speed at the threshold", [](RaceCar& c) { c.scaledSpeed = 1.0f; }},
      {"speed not a number", [](RaceCar& c) { c.scaledSpeed = std::numeric_limits<float>::quiet_NaN(); }},
  };
  for (const Case& c : cases) {
    SetUp();
    R().tracker.cornerSection[0] = 10;
    c.apply(R());
    EXPECT_EQ(Rumble(), std::make_pair(0.0f, 0.0f)) << c.name;
  }
}

// ---- Drivetrain record --------------------------------------------------------------

TEST_F(PlayerStepTest, DrivetrainRecordFromSpeedAndBlendValue) {
  constexpr uint32_t kBlock = kScratch + 0x32000;
  game::DrivetrainBlock& p = *Record<game::DrivetrainBlock>(kBlock);
  p.topSpeed = 10;
  p.baseFactor = 0.25f;
  p.factorSlope = 0.125f;
  K2().driveSpeedScale = 3;
  K().stepTime = 0.5f;
  game::DrivetrainRecord& r = R().drivetrain;
  r.parameters = kBlock;
  r.driveFactor = 2;
  struct Case {
    float v, d;
    float term, fall, u;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // term = 3 x min(v, 10) x 0.5; fall = (1 - v / 10)^2 below 10;
  // k = 0.25 + 0.125 d for d > 0, else 0.25; U = ((1 - k) fall + k) term.
  const Case cases[] = {
      {5, 2, 7.5f, 0.25f, (0.5f * 0.25f + 0.5f) * 7.5f},
      {5, 0, 7.5f, 0.25f, (0.75f * 0.25f + 0.25f) * 7.5f},
      {5, nan, 7.5f, 0.25f, (0.75f * 0.25f + 0.25f) * 7.5f},
      {10, 2, 15, 0, 0.5f * 15},
      {40, -1, 15, 0, 0.25f * 15},
      {0, 6, 0, 1, 0},
  };
  for (const Case& c : cases) {
    R().body.speed = c.v;
    R().body.value370 = c.d;
    rex::CallGuest(game::VirtualRoutine(car_, game::CarSlotIndex(game::kCarSlotDrivetrain)), car_);
    EXPECT_FLOAT_EQ(float(r.speedTerm), c.term) << c.v << " " << c.d;
    EXPECT_FLOAT_EQ(float(r.fallOff), c.fall) << c.v << " " << c.d;
    EXPECT_FLOAT_EQ(float(r.steerGain[0]), c.u) << c.v << " " << c.d;
    EXPECT_FLOAT_EQ(float(r.steerGain[1]), -c.u);
    EXPECT_FLOAT_EQ(float(r.driveForce), c.u);
    EXPECT_FLOAT_EQ(float(r.steerRate[0]), 2 * c.u);
    EXPECT_FLOAT_EQ(float(r.steerRate[1]), -2 * c.u);
  }
  // The other words stay.
  r.steerLimit[0] = 0.75f;
  r.steerFraction = 0.5f;
  game::UpdateCarDrivetrain(car_);
  EXPECT_EQ(float(r.steerLimit[0]), 0.75f);
  EXPECT_EQ(float(r.steerFraction), 0.5f);
  EXPECT_EQ(float(r.driveFactor), 2.0f);
}

// ---- Pose ------------------------------------------------------------------------

TEST_F(PlayerStepTest, PoseGivesTheTrackerItsInputAndTheTiltedCorners) {
  RaceCar& c = R();
  c.frontAxle = 2;
  c.rearAxle = -1.5f;
  c.frontHalfTrack = 0.75f;
  c.body.position[0] = 8;
  c.body.position[2] = 12;
  c.body.angles.angle[1] = 4.0f;
  const float limit = K2().poseTiltHigh;
  struct Case {
    float pitch, roll;
    float heldPitch, heldRoll;
  };
  const Case cases[] = {{0, 0, 0, 0},       {0.3f, 0, 0.3f, 0}, {0, -0.4f, 0, -0.4f}, {0.3f, 0.2f, 0.3f, 0.2f},
                        {1.2f, 0, limit, 0}, {0, -1.3f, 0, float(K2().poseTiltLow)}};
  constexpr uint32_t kAngles = kScratch + 0x33000;
  for (const Case& k : cases) {
    Claim(kAngles, 16);
    WriteBE<float>(kAngles, k.pitch);
    WriteBE<float>(kAngles + 4, 0.0f);
    WriteBE<float>(kAngles + 8, k.roll);
    WriteBE<int32_t>(kAngles + 12, 4);
    game::EulerAnglesToQuaternion(VK8_CAR_FIELD(car_, orientation), kAngles);
    game::UpdatePlayerPose(car_);
    const std::string what = std::to_string(k.pitch) + " " + std::to_string(k.roll);
    EXPECT_EQ(float(c.tracker.x), 2.0f) << what;
    EXPECT_EQ(float(c.tracker.z), -3.0f) << what;
    EXPECT_FLOAT_EQ(float(c.tracker.heading), 4.0f - 2 * std::numbers::pi_v<float>) << what;
    EXPECT_EQ(float(c.body.angles.angle[1]), 4.0f) << what;
    // The roll narrows the rectangle across, the pitch shortens it along.
    const float across[4] = {0.75f, -0.75f, 0.75f, -0.75f}, along[4] = {2, 2, -1.5f, -1.5f};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(float(c.tracker.cornerOffsetA[i]), across[i] * std::cos(k.heldRoll), 1e-5f) << what << " " << i;
      EXPECT_NEAR(std::fabs(float(c.tracker.cornerOffsetB[i]) - along[i] * std::cos(k.heldPitch)),
                  std::fabs(across[i] * std::sin(k.heldRoll) * std::sin(k.heldPitch)), 1e-5f)
          << what << " " << i;
    }
  }
}

// ---- The step's order ---------------------------------------------------------------

TEST_F(PlayerStepTest, StepRunsItsSlotsInsideAndAfterThePoseUpdate) {
  PlaceOnFixtureCourse();
  RaceCar& c = R();
  CopyTableWithEmptyRoutines(game::kPlayerCarClassTable, kTable);
  struct Seen {
    uint32_t slot;
    float timeScale, trackerX;
  };
  std::vector<Seen> seen;
  for (uint32_t slot : {game::kCarSlotPlayerStepB, game::kCarSlotPostStep}) {
    WriteBE<uint32_t>(kTable + slot, fakes_.AddAnywhere([&seen, slot](rex::PPCContext& ctx, uint8_t*) {
      const RaceCar& r = game::CarAt(ctx.r3.u32);
      seen.push_back({slot, r.timeScale, r.tracker.x});
    }));
  }
  c.classTable = kTable;
  c.timeScale = -1;
  c.tracker.x = -1;
  c.body.position[0] = 40;
  const float x = 0.25f * 40;  // not what the placement left
  ASSERT_NE(float(c.tracker.x), x);
  rex::CallGuest(game::VirtualRoutine(car_, game::CarSlotIndex(game::kCarSlotPlayerStep)), car_);
  ASSERT_EQ(seen.size(), 2u);
  // +0x54 after the catch-up scale and before the pose; +0x58 after it.
  EXPECT_EQ(seen[0].slot, game::kCarSlotPlayerStepB);
  EXPECT_EQ(seen[0].timeScale, 1.0f);
  EXPECT_EQ(seen[0].trackerX, -1.0f);
  EXPECT_EQ(seen[1].slot, game::kCarSlotPostStep);
  EXPECT_EQ(seen[1].trackerX, float(c.tracker.x));
  EXPECT_NE(seen[1].trackerX, -1.0f);
}

TEST_F(PlayerStepTest, StepResolvesTheCourseContactBeforeTheForces) {
  // A zone course with the course-lift rule on, the car with a wheel off the
  // ground: the course contact raises the zone flag, sets the lift factor
  // and arms the jump, which the force step of the same call moves on to
  // its counting phase. Without the course contact none of it happens.
  PlaceOnFixtureCourse();
  RaceCar& c = R();
  c.courseFlags = 2;
  c.latchZoneFlag = 1;
  c.body.contactCount = 3;
  c.body.speed = 1;
  const uint32_t zoneFlag = car_ + 0x618;
  ASSERT_EQ(ReadBE<uint32_t>(zoneFlag), 0u);
  ASSERT_EQ(float(c.latchZoneValue), 0.0f);
  ASSERT_EQ(int32_t(c.body.zoneLatch), 0);
  rex::CallGuest(game::VirtualRoutine(car_, game::CarSlotIndex(game::kCarSlotPlayerStep)), car_);
  EXPECT_EQ(ReadBE<uint32_t>(zoneFlag), 1u);
  EXPECT_EQ(float(c.latchZoneValue), float(game::kCarConstants->halfFactor));
  EXPECT_EQ(int32_t(c.body.zoneLatch), 2);
}

TEST_F(PlayerStepTest, ClassWordIsTheControlStateCopy) {
  R().classWord = kRecord;
  R().autoDrive = 3;
  R().classWordB = 7;
  EXPECT_EQ(game::GetCarClassWord(car_), 7);
}

// ---- Replay -----------------------------------------------------------------------

// A player car on the fixture course stepped as the race frame steps it
// (its controls, its step through slot +0x08, the tracker and physics
// phases, the closing slot) for 600 frames of a scripted control state:
// full throttle with two up-shifts, hard steering one way with two boosts,
// a down-shift, full braking, and an impact. The car's block and its
// controller are all the state there is: two runs, and a run from a copy
// taken half-way, end bit for bit alike.
class PlayerStepReplay : public PlayerStepTest {
 protected:
  static constexpr int kFrames = 600;
  static constexpr uint32_t kList = kScratch + 0x34000;

  void SetUp() override {
    PlayerStepTest::SetUp();
    SetUpFixtureCourse();
    WriteCarRecords();
    WritePowerBlock();
    CopyTableWithEmptyRoutines(game::kPlayerCarClassTable, kTable);
    Claim(kList, 4);
    WriteBE<uint32_t>(kList, car_);
  }
  void Start() {
    Fill(car_, game::kRaceCarSize, 0);
    Fill(kRecord, kRecordSize, 0);
    Fill(kController, 4 + sizeof(game::PadChannel), 0);
    // The placement of the first car of a race seeds the remote-car
    // history.
    *game::CarSeedFlag = 1;
    SetUpCar(0, 1, 3.0f);
    game::InitPlayerCarSpec(car_, kSpecEntry);
    game::PlaceCarOnCourse(car_);
    game::SetCarMode(car_, 0);
    RaceCar& c = R();
    c.classTable = kTable;
    c.active = 1;
    c.catchUpFactor = 1;
    c.pulseValue = 1;
    c.driveFactor = 1;
    c.powerUnit.manual = 1;  // the player's gears from the shift requests
    c.startLevel = 300;      // three full bars banked
    c.startLevelB = 300;
    BindController(true, true);
    stats_ = {};
  }
  game::PlayerControlState& Controls() { return *game::GuestRef<game::PlayerControlState>(kRecord); }
  // Frames 0-199 full throttle with two up-shifts; 200-329 steered hard
  // left with a boost at 220 and another at 300; 330-399 part throttle and
  // a down-shift; 400-599 full brake.
  void Script(int frame) {
    game::PlayerControlState& s = Controls();
    s.throttle = frame < 330 ? 100 : (frame < 400 ? 40 : 0);
    s.brake = frame >= 400 ? 100 : 0;
    s.steering = frame >= 200 && frame < 330 ? -255 : 0;
    s.shift = frame == 60 || frame == 120 ? 1 : (frame == 340 ? -1 : 0);
    s.firstSwitch = (frame >= 220 && frame < 224) || (frame >= 300 && frame < 304) ? 1 : 0;
    s.secondSwitch = 0;
    // Three steps of a car-to-car impact, as the collision pass leaves it.
    R().collisionWord = frame >= 150 && frame < 153 ? 1 : 0;
  }
  void Run(int from, int to) {
    for (int frame = from; frame < to; ++frame) {
      Script(frame);
      game::ReadPlayerCarControls(car_, 0);
      const int32_t boostBefore = R().pulseState;
      rex::CallGuest(game::VirtualRoutine(car_, game::CarSlotIndex(game::kCarSlotPlayerStep)), car_);
      game::RunCourseTrackerPhases(1, kList);
      game::RunCarPhysicsPhases(1, kList);
      rex::CallGuest(game::VirtualRoutine(car_, game::CarSlotIndex(game::kCarSlotClose)), car_);
      const RaceCar& c = R();
      if (boostBefore != 1 && c.pulseState == 1) ++stats_.boosts;
      stats_.topGear = std::max(stats_.topGear, int32_t(c.powerUnit.gear));
      if (float(Pad().motorLevel[0]) > 0 || float(Pad().motorLevel[1]) > 0) ++stats_.vibrating;
      stats_.topBrake = std::max(stats_.topBrake, float(c.powerUnit.brakeRamp));
      stats_.topEngine = std::max(stats_.topEngine, float(c.powerUnit.engineSpeed));
    }
  }
  struct Stats {
    int boosts = 0, vibrating = 0;
    int32_t topGear = 0;
    float topBrake = 0, topEngine = 0;
  } stats_;
};

TEST_F(PlayerStepReplay, RunsAndARunFromAHalfWayCopyEndBitForBitAlike) {
  const auto state = [this] {
    std::vector<uint8_t> bytes = CarBytes(0);
    const std::vector<uint8_t> pad = Bytes(kController, 4 + uint32_t(sizeof(game::PadChannel)));
    bytes.insert(bytes.end(), pad.begin(), pad.end());
    return bytes;
  };
  Start();
  Run(0, kFrames / 2);
  const std::vector<uint8_t> car = CarBytes(0);
  const std::vector<uint8_t> pad = Bytes(kController, 4 + uint32_t(sizeof(game::PadChannel)));
  Run(kFrames / 2, kFrames);
  const std::vector<uint8_t> first = state();
  // The script reached what it is for: two up-shifts and a down-shift, the
  // engine well above idle (0.15) while it pulls the car on its driven
  // wheels, two boosts, the brakes applied in full, the impact's vibration
  // on the controller and stopped again.
  EXPECT_EQ(stats_.boosts, 2);
  EXPECT_EQ(stats_.topGear, 2);
  EXPECT_EQ(int32_t(R().powerUnit.gear), 1);
  EXPECT_GT(stats_.topEngine, 0.6f);
  EXPECT_EQ(stats_.topBrake, 1.0f);
  EXPECT_GT(stats_.vibrating, 0);
  EXPECT_EQ(float(Pad().motorLevel[0]), 0.0f);
  EXPECT_EQ(float(R().vibrationStrengths[0]), 0.0f);

  Start();
  Run(0, kFrames);
  EXPECT_TRUE(state() == first) << "a second run";

  Start();
  WriteBytes(car_, car.data(), uint32_t(car.size()));
  WriteBytes(kController, pad.data(), uint32_t(pad.size()));
  Run(kFrames / 2, kFrames);
  EXPECT_TRUE(state() == first) << "a run from the half-way copy";
}

}  // namespace
