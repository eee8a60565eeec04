// A network-driven car's body rebuilt from its motion state, and the steer
// angle from the steering byte. A placed opponent on the fixture course,
// kind 0x2002; the image constants' stand-ins (grid step 4, speed unit 4,
// displacement rate 60, yaw thresholds -0.005 and 0.005, control threshold
// 0.5, steer scale 1/128, steer decay 1/2).
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "car_motion.h"
#include "car_test.h"
#include "game/math/math.h"

namespace cartest {
namespace {

using game::RaceCar;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class BodyFromMotion : public CarTest {
 protected:
  void SetUp() override {
    CarTest::SetUp();
    SetUpFixtureCourse();
    WriteCarRecords();
    *game::CarSeedFlag = 0;
    car_ = SetUpCar(0, game::kRemoteNetworkCarKind, 1.5f);
    game::PlaceCarOnCourse(car_);
  }
  RaceCar& R() { return C(0); }
  uint32_t Control() const { return VK8_CAR_FIELD(car_, control); }
  // The motion-state orientation of a heading about the vertical axis.
  void FaceHeading(float heading, float pitch = 0) {
    const uint32_t angles = kScratch;
    PutFloats(angles, {pitch, heading, 0});
    WriteBE<int32_t>(angles + 12, 4);
    game::EulerAnglesToQuaternion(VK8_CAR_FIELD(car_, orientation), angles);
  }
  static std::array<float, 3> Three(const game::be<float> (&v)[3]) { return {v[0], v[1], v[2]}; }

  uint32_t car_ = 0;
};

TEST_F(BodyFromMotion, ReceivedLevelsAreFullOrNothing) {
  struct Case {
    float throttle, brake;
    uint32_t levels;  // bits 18-23
  };
  const Case cases[] = {
      {0.5f, 0.5f, 0},                 // equal to the threshold: level 0
      {0.51f, 0, 7u << 21},            {0, 0.51f, 7u << 18},  {1, 1, 0x3Fu << 18},
      {kNaN, kNaN, 0},                 {-1, 0.25f, 0},
  };
  for (const Case& k : cases) {
    // Levels 3 and 5 before: never kept, never a level in between.
    R().control = 0x31234u | (3u << 21) | (5u << 18);
    R().controlLevels[0] = k.throttle;
    R().controlLevels[1] = k.brake;
    game::SyncBodyFromMotionState(car_);
    const uint32_t word = R().control;
    EXPECT_EQ(word & (0x3Fu << 18), k.levels) << k.throttle << " " << k.brake;
    EXPECT_EQ(word & 0x3FFFFu, 0x31234u) << "shift and boost bits kept";
  }
}

TEST_F(BodyFromMotion, TheSteeringByteFollowsTheHeadingChangeAndStartsAtZero) {
  struct Case {
    float turn;
    int8_t steering;
  };
  // Thresholds -0.005 and 0.005: between them the byte is 0 whatever it was.
  const Case cases[] = {{-0.01f, 127}, {0.01f, -127}, {0.004f, 0}, {-0.004f, 0}, {0, 0}};
  for (int8_t before : {int8_t(127), int8_t(-127), int8_t(0)}) {
    for (const Case& k : cases) {
      FaceHeading(0.5f);
      R().body.secondAngles.angle[1] = 0.5f - k.turn;
      WriteBE<int8_t>(Control(), before);
      game::SyncBodyFromMotionState(car_);
      EXPECT_EQ(ReadBE<int8_t>(Control()), k.steering) << k.turn << " after " << int(before);
      // The angles of this step become the previous ones.
      EXPECT_EQ(float(R().body.secondAngles.angle[1]), float(R().body.angles.angle[1]));
    }
  }
}

TEST_F(BodyFromMotion, ThePoseAndVelocityComeFromTheMotionState) {
  RaceCar& c = R();
  const std::array<float, 3> before = Three(c.body.position);
  c.position[0] = 10;
  c.position[1] = 0.5f;
  c.position[2] = -3;
  // A published velocity of (0.75, 0, 1), as the remote car keeps it.
  vk8test::SetCarMotion(car_, game::kRemoteNetworkCarKind, 0.75f, 0, 1);
  FaceHeading(0.25f, 0.125f);
  game::SyncBodyFromMotionState(car_);
  const game::CarBody& b = c.body;
  // Grid step 4, y and z turned over, plus R = (0, -2, 0).
  EXPECT_EQ(Three(b.position), (std::array<float, 3>{40, -4, 12}));
  EXPECT_EQ(Three(b.previousPosition), before);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(float(b.worldVelocity[i]), (float(b.position[i]) - before[std::size_t(i)]) * 60.0f) << i;
  }
  // Pitch turned over, heading and roll as the quaternion gives them.
  EXPECT_NEAR(float(b.angles.angle[0]), -0.125f, 1e-6f);
  EXPECT_NEAR(float(b.angles.angle[1]), 0.25f, 1e-6f);
  EXPECT_EQ(float(c.headingCopy), float(b.angles.angle[1]));
  // Speed 1.25 x the speed unit; the scaled velocity.
  EXPECT_FLOAT_EQ(float(b.speed), 5.0f);
  EXPECT_FLOAT_EQ(float(b.speedScaled), 5.0f * float(K().secondSpeedScale));
  const std::array<float, 3> scaled = Three(c.scaledVelocity);
  EXPECT_FLOAT_EQ(scaled[0], 3);
  EXPECT_EQ(scaled[1], 0);
  EXPECT_FLOAT_EQ(scaled[2], 4);
  // The local velocity is the world one turned by the heading; the drift
  // angle is its angle off forward.
  const float h = b.angles.angle[1];
  const float wx = b.worldVelocity[0], wz = b.worldVelocity[2];
  EXPECT_NEAR(float(b.localVelocity[2]), wz * std::cos(h) - wx * std::sin(h), 1e-3f);
  EXPECT_NEAR(float(b.localVelocity[0]), wz * std::sin(h) + wx * std::cos(h), 1e-3f);
  EXPECT_EQ(float(b.localVelocity[1]), float(b.worldVelocity[1]));
  EXPECT_NEAR(float(b.driftAngle), -std::atan2(float(b.localVelocity[0]), float(b.localVelocity[2])), 1e-6f);
  EXPECT_EQ(float(c.scaledForward),
            float(b.localVelocity[2]) * (float(c.linearStep) / float(c.rearModelMountHeight)));
}

// A car moving at a published velocity gets the body speed of a simulated
// car publishing it (its +0xF0 is the body speed x the publication's
// velocity scale), whatever its kind keeps in its motion velocity: a remote
// car keeps it in course units a step.
TEST_F(BodyFromMotion, EveryKindOfCarGetsTheBodySpeedOfItsPublishedVelocity) {
  game::WriteCarStateConstants();
  struct Motion {
    float x, y, z;
  };
  const Motion motions[] = {{0.75f, 0, 1}, {19, 0, -3}, {-48, 0.5f, 12}, {0, -2, 0}, {5, 3, -7}};
  const int32_t kinds[] = {game::kPlayerCarKind, game::kOpponentCarKind, game::kLocalNetworkCarKind,
                           game::kRemoteNetworkCarKind};
  RaceCar& c = R();
  for (const Motion& m : motions) {
    const float published = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
    const float speed = published / float(K().velocityScale);
    for (int32_t kind : kinds) {
      vk8test::SetCarMotion(car_, kind, m.x, m.y, m.z);
      game::SyncBodyFromMotionState(car_);
      const std::string at = std::to_string(kind) + " at " + std::to_string(m.x) + "," + std::to_string(m.y) + "," +
                             std::to_string(m.z);
      EXPECT_NEAR(float(c.body.speed), speed, 1e-5f * speed) << at;
      EXPECT_NEAR(float(c.body.speedScaled), speed * float(K().secondSpeedScale),
                  1e-5f * speed * float(K().secondSpeedScale))
          << at;
      // The scaled velocity: the published one back in body units.
      const float v[3] = {m.x, m.y, m.z};
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(float(c.scaledVelocity[i]), v[i] / float(K().velocityScale), 1e-5f * speed) << at << " " << i;
      }
    }
  }
}

TEST_F(BodyFromMotion, TheCourseSectionCountsTheThresholdsReached) {
  const uint32_t table = kScratch + 0x100;
  struct Case {
    std::string what;
    int32_t header;
    float position;
    int32_t section;
  };
  // Thresholds 4, 8, 12, ... 60 from +4; a sixteenth (64) that no count
  // reaches.
  const Case cases[] = {
      {"below the first", 3, 3.5f, 0},
      {"equal to a threshold counts it", 3, 8, 2},
      {"beyond all", 3, 50, 3},
      {"reversed below the first", 0x13, 3.5f, 3},
      {"reversed equal", 0x13, 8, 1},
      {"reversed beyond all", 0xF3, 50, 0},
      {"fifteen at most", 0x0F, 70, 15},
      {"not a number truncates lowest", 3, kNaN, 0},
      {"a count of 0", 0x10, 9, 0},
  };
  for (int i = 0; i < 16; ++i) WriteBE<int32_t>(table + 4 + 4 * uint32_t(i), 4 * (i + 1));
  R().zoneRecord = table;
  for (const Case& k : cases) {
    WriteBE<int32_t>(table, k.header);
    R().zoneIndex = -9;
    R().tracker.courseDistance = k.position;
    game::SyncBodyFromMotionState(car_);
    EXPECT_EQ(int32_t(R().zoneIndex), k.section) << k.what;
    EXPECT_EQ(int32_t(R().view.section), k.section) << k.what;
    EXPECT_EQ(uint32_t(R().view.zoneHeader), uint32_t(k.header)) << k.what;
  }
  // A header of 0 or below leaves the section as it was.
  for (int32_t header : {0, -3}) {
    WriteBE<int32_t>(table, header);
    R().zoneIndex = 6;
    game::SyncBodyFromMotionState(car_);
    EXPECT_EQ(int32_t(R().zoneIndex), 6) << header;
  }
}

TEST_F(BodyFromMotion, DisplayValuesBrakeLampAndLevel) {
  RaceCar& c = R();
  // The level display: the pulse value over one times the kind's factor,
  // capped at one; nothing without a positive kind.
  struct Level {
    int32_t kind;
    float value, shown;
  };
  c.inversePeakMargins[0] = 0.5f;
  c.inversePeakMargins[1] = 4;
  for (const Level& k : {Level{1, 2, 0.5f}, Level{2, 2, 1}, Level{0, 2, 0}, Level{-1, 2, 0}}) {
    c.pulseKind = k.kind;
    c.pulseValue = k.value;
    c.pulseProgress = 7;
    game::SyncBodyFromMotionState(car_);
    EXPECT_EQ(float(c.pulseProgress), k.shown) << k.kind;
  }

  // The brake lamp: up by the rise while braking, down by the relative fall
  // and the floor after.
  D().brakeRise = 0.25f;
  D().brakeFall = 0.5f;
  D().brakeFallFloor = 0.125f;
  c.baseValues[0] = 0.5f;
  c.controlLevels[1] = 1;
  const float braking[] = {0.75f, 1, 1};
  for (float level : braking) {
    game::SyncBodyFromMotionState(car_);
    EXPECT_EQ(float(c.baseValues[0]), level);
    EXPECT_EQ(float(c.baseValues[1]), 1.0f);
  }
  c.controlLevels[1] = 0;
  const float released[] = {0.375f, 0.0625f, 0};  // x - (x / 2 + 1/8), not below zero
  for (float level : released) {
    game::SyncBodyFromMotionState(car_);
    EXPECT_EQ(float(c.baseValues[0]), level);
    EXPECT_EQ(float(c.baseValues[1]), 0.0f);
  }

  // Wheel display values from the state word; the pulse copy outside mode 2.
  for (int32_t state : {1, 2}) {
    c.contactFlag = state;
    c.pulseState = 3;
    c.pulseStateCopy = 0;
    c.mode = state == 1 ? game::kCarModeRacing : game::kCarModePreStart;
    game::SyncBodyFromMotionState(car_);
    const float shown = state == 1 ? 1.0f : 0.0f;
    for (int n = 0; n < 4; ++n) {
      EXPECT_EQ(float(c.wheelContact[n]), shown) << state;
      EXPECT_EQ(float(c.wheelContactB[n]), shown) << state;
    }
    EXPECT_EQ(int32_t(c.pulseStateCopy), state == 1 ? 3 : 0);
  }
}

TEST_F(BodyFromMotion, TheViewRecordGetsItsFieldsAndKeepsTheOthers) {
  RaceCar& c = R();
  Fill(VK8_CAR_FIELD(car_, view), sizeof(game::CarViewRecord), 0xA5);
  c.body.zoneLatch = 0xFFFE;
  c.envelopeOutput = 2.5f;
  c.lineBits = 3;
  game::SyncBodyFromMotionState(car_);
  const game::CarViewRecord& v = c.view;
  EXPECT_EQ(float(v.dimensions[0]), float(c.specGeometry.bodyLength));
  EXPECT_EQ(float(v.values[1]), float(c.specGeometry.further[3]));
  EXPECT_EQ(float(v.forwardVelocity), float(c.body.localVelocity[2]));
  EXPECT_EQ(float(v.rows[1][1]), float(c.body.frame[1][1]));
  EXPECT_EQ(int32_t(v.jumpPhase), -2);
  EXPECT_EQ(uint32_t(v.envelope), Bits(2.5f));
  EXPECT_EQ(uint32_t(v.lineBit), 1u);
  // +0x24, +0x2C..+0x38, +0x78 and each row's fourth word are not written.
  const uint32_t view = VK8_CAR_FIELD(car_, view);
  for (uint32_t offset : {0x24u, 0x2Cu, 0x30u, 0x34u, 0x38u, 0x4Cu, 0x5Cu, 0x6Cu, 0x78u}) {
    EXPECT_EQ(ReadBE<uint32_t>(view + offset), 0xA5A5A5A5u) << std::hex << offset;
  }
}

TEST_F(BodyFromMotion, SteeringFromTheByte) {
  game::DrivetrainRecord& d = R().drivetrain;
  d.steerGain[0] = 2;
  d.steerGain[1] = -2;
  d.steerRate[0] = -0.25f;
  d.steerRate[1] = 0.25f;
  struct Case {
    std::string what;
    int8_t byte;
    float angle, limitNegative, limitPositive, newAngle, fraction;
  };
  const Case cases[] = {
      // 1/128 x 2 x |s|.
      {"decays without steering", 0, 0.5f, 0, 0, 0.25f, 0},
      {"-128 counts as 128", -128, 0, 2, -2, -0.25f, 0.125f},
      {"negative steering up to the lesser", -64, 1.5f, 1, -1, 1, 0.5f},
      {"positive steering up to the greater", 64, -1.5f, 1, -1, -1, 0.5f},
      {"positive steering below the limit", 64, -0.5f, 1, -1, -0.25f, 0.125f},
      {"fraction capped at one", -128, 4, 2, -2, 2, 1},
  };
  for (const Case& k : cases) {
    WriteBE<int8_t>(Control(), k.byte);
    R().body.steerAngle = k.angle;
    d.steerFraction = 9;
    game::StepSteeringFromControl(car_, Control());
    EXPECT_EQ(float(d.steerLimit[0]), k.limitNegative) << k.what;
    EXPECT_EQ(float(d.steerLimit[1]), k.limitPositive) << k.what;
    EXPECT_EQ(float(R().body.steerAngle), k.newAngle) << k.what;
    EXPECT_EQ(float(d.steerFraction), k.fraction) << k.what;
  }
  // Zero gains give zero limits and a zero fraction whatever the angle.
  d.steerGain[0] = 0;
  WriteBE<int8_t>(Control(), -100);
  game::StepSteeringFromControl(car_, Control());
  EXPECT_EQ(float(d.steerFraction), 0.0f);
}

}  // namespace
}  // namespace cartest
