// The wheel display poses and the display record of a car placed on the
// fixture course (grid step 4, speed unit 4).
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "car_motion.h"
#include "car_test.h"
#include "game/car_classes/player_car.h"
#include "game/math/math.h"

namespace cartest {
namespace {

using game::RaceCar;
using Vec = std::array<float, 3>;

class DisplayPose : public CarTest {
 protected:
  static constexpr uint32_t kRecord = kScratch + 0x200;

  void SetUp() override {
    CarTest::SetUp();
    SetUpFixtureCourse();
    WriteCarRecords();
    *game::CarSeedFlag = 0;
    car_ = SetUpCar(0, game::kPlayerCarKind, 2.5f);
    game::PlaceCarOnCourse(car_);
    Claim(kRecord, sizeof(game::CarDisplayRecord));
  }
  RaceCar& R() { return C(0); }
  void FaceHeading(float heading) {
    const uint32_t angles = kScratch;
    PutFloats(angles, {0, heading, 0});
    WriteBE<int32_t>(angles + 12, 4);
    game::EulerAnglesToQuaternion(VK8_CAR_FIELD(car_, orientation), angles);
  }
  game::CarDisplayRecord& Record() { return *game::GuestRef<game::CarDisplayRecord>(kRecord); }
  static Vec Three(const game::be<float> (&v)[3]) { return {v[0], v[1], v[2]}; }

  uint32_t car_ = 0;
};

TEST_F(DisplayPose, SimulatedCarsGetWheelPosesOnlineCarsOnlyTheSeatOffset) {
  RaceCar& c = R();
  FaceHeading(0.5f);
  c.position[0] = 2;
  c.position[1] = 1;
  c.position[2] = -3;
  c.frontMountHeight = 0.75f;
  c.rearMountHeight = 0.5f;
  for (int i = 0; i < 4; ++i) {
    c.wheelHeights[i] = 0.125f * float(i + 1);
    c.wheelsA.wheels[i].angles.angle[0] = 0.25f * float(i + 1);
  }
  c.publishedValue = 0.375f;
  c.meanMountHeight = -2;
  for (int32_t kind : {game::kPlayerCarKind, game::kOpponentCarKind, game::kLocalNetworkCarKind,
                       game::kRemoteNetworkCarKind}) {
    c.kind = kind;
    // Patterns the update must keep or replace.
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 3; ++j) {
        c.wheelWorldPositions[i][j] = 100.0f + float(3 * i + j);
        c.wheelAngles[i].angle[j] = 9;
      }
      c.wheelAngles[i].order = 5;
    }
    const std::array<std::array<float, 3>, 4> oldWorld = {{{100, 101, 102}, {103, 104, 105}, {106, 107, 108},
                                                           {109, 110, 111}}};
    // Through the race scene's class slot.
    game::CallGuest(game::VirtualRoutine(car_, game::CarSlotIndex(game::kCarSlotWheelDisplayPoses)), car_);
    const std::string what = "kind " + std::to_string(kind);

    // The seat offset along the up axis (the second row of the world matrix).
    const uint32_t m = kScratch + 0x100;
    Claim(m, 64);
    game::QuaternionToMatrix(m, VK8_CAR_FIELD(car_, orientation));
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(float(c.seatOffset[j]), ReadBE<float>(m + 16 + 4 * uint32_t(j)) * -2.0f) << what;
    }
    if (kind == game::kLocalNetworkCarKind || kind == game::kRemoteNetworkCarKind) {
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(float(c.wheelWorldPositions[i][0]), 100.0f + float(3 * i)) << what;
        EXPECT_EQ(float(c.wheelAngles[i].angle[0]), 9.0f) << what;
      }
      continue;
    }
    for (int i = 0; i < 4; ++i) {
      const float base = i < 2 ? 0.75f : 0.5f;
      EXPECT_EQ(float(c.wheelPositions[i][1]), base + 0.125f * float(i + 1)) << what << " wheel " << i;
      EXPECT_EQ(float(c.wheelPositionsB[i][1]), float(c.wheelPositions[i][1])) << what;
      EXPECT_EQ(Three(c.wheelPreviousWorldPositions[i]), oldWorld[std::size_t(i)]) << what;
      // The wheel in the world: the rotation of the quaternion, at the
      // position plus the display offset, height measured from its axle.
      const Vec p = {float(c.wheelPositions[i][0]) + float(c.displayOffset[0]),
                     float(c.wheelPositions[i][1]) + float(c.displayOffset[1]) - base,
                     float(c.wheelPositions[i][2]) + float(c.displayOffset[2])};
      for (int j = 0; j < 3; ++j) {
        float expected = float(c.position[j]) + float(c.displayOffset[j]);
        for (int r = 0; r < 3; ++r) expected += p[std::size_t(r)] * ReadBE<float>(m + 16 * uint32_t(r) + 4 * uint32_t(j));
        EXPECT_NEAR(float(c.wheelWorldPositions[i][j]), expected, 1e-5f) << what << " wheel " << i;
      }
      EXPECT_EQ(float(c.wheelAngles[i].angle[0]), -0.25f * float(i + 1)) << what;
    }
    // Steer and the zero third angle reach wheels 0 and 1 only.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(float(c.wheelAngles[i].angle[1]), 0.375f) << what;
      EXPECT_EQ(float(c.wheelAngles[i].angle[2]), 0.0f) << what;
      EXPECT_EQ(int32_t(c.wheelAngles[i].order), 0) << what;
      EXPECT_EQ(float(c.wheelAnglesB[i].angle[1]), 0.375f) << what;
    }
    for (int i = 2; i < 4; ++i) {
      EXPECT_EQ(float(c.wheelAngles[i].angle[1]), 9.0f) << what;
      EXPECT_EQ(float(c.wheelAngles[i].angle[2]), 9.0f) << what;
      EXPECT_EQ(int32_t(c.wheelAngles[i].order), 5) << what;
    }
  }
  // The player car's table holds the same routine; the cameras' look-back
  // slot answers 0 for every car.
  EXPECT_EQ(ReadBE<uint32_t>(game::kRaceCarClassTable + game::kCarSlotWheelDisplayPoses),
            ReadBE<uint32_t>(game::kPlayerCarClassTable + game::kCarSlotWheelDisplayPoses));
  c.kind = game::kPlayerCarKind;
  EXPECT_EQ(game::CallGuest<uint32_t>(game::VirtualRoutine(car_, game::CarSlotIndex(game::kCarSlotLookingBack)), car_),
            0u);
}

TEST_F(DisplayPose, TheRecordInWorldUnits) {
  RaceCar& c = R();
  Fill(kRecord, sizeof(game::CarDisplayRecord), 0x5A);
  FaceHeading(-1.25f);
  c.position[0] = 2;
  c.position[1] = 0.5f;
  c.position[2] = -3;
  c.velocity[0] = 1;
  c.velocity[1] = -0.5f;
  c.velocity[2] = 0.25f;
  c.tracker.heading = 0.75f;
  c.tracker.normal[0] = 0;
  c.tracker.normal[1] = 1;
  c.tracker.normal[2] = 0;
  game::BuildCarDisplayPose(car_, kRecord, 1);
  const game::CarDisplayRecord& r = Record();
  EXPECT_EQ(r.flag, 1);
  EXPECT_EQ(r.marker, 0xFF);
  // Never written: +1 and +9..+11, and the light colour the view call adds.
  for (uint32_t offset : {1u, 9u, 10u, 11u}) EXPECT_EQ(ReadBE<uint8_t>(kRecord + offset), 0x5A) << offset;
  for (uint32_t offset = 0x14C; offset < 348; ++offset) EXPECT_EQ(ReadBE<uint8_t>(kRecord + offset), 0x5A) << offset;
  EXPECT_EQ(Three(r.position), (Vec{8, 2, -12}));
  EXPECT_EQ(Three(r.velocity), (Vec{4, -2, 1}));
  EXPECT_NEAR(float(r.angles[1]), -1.25f, 1e-6f);
  EXPECT_NEAR(float(r.angles[0]), 0.0f, 1e-6f);
  EXPECT_EQ(float(r.zero), 0.0f);
  EXPECT_EQ(float(r.courseHeight), float(c.tracker.height) * 4);
  EXPECT_EQ(Three(r.coursePoint), (Vec{float(c.tracker.x) * 4, float(c.tracker.height) * 4, float(c.tracker.z) * 4}));
  EXPECT_EQ(float(r.coursePosition), float(c.tracker.courseDistance));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(float(r.wheelCoursePoints[i][1]), float(c.tracker.cornerHeight[i]) * 4) << i;
    EXPECT_EQ(float(r.wheelVectors[i][2]), float(c.wheelPositions[i][2]) * 4) << i;
  }
  // A level surface: no pitch or roll, the tracker's heading.
  EXPECT_EQ(Three(r.courseAttitude), (Vec{0, 0.75f, 0}));
  EXPECT_EQ(Three(r.courseNormal), (Vec{0, 1, 0}));

  // A surface leaning toward +x under a car heading along the course: the
  // normal turned by -heading, pitch from its z, roll from its x.
  const float lean = 0.3f, heading = 0.6f;
  c.tracker.normal[0] = std::sin(lean);
  c.tracker.normal[1] = std::cos(lean);
  c.tracker.normal[2] = 0;
  c.tracker.heading = heading;
  game::BuildCarDisplayPose(car_, kRecord, 0);
  const float nz = -std::sin(lean) * std::sin(-heading), nx = std::sin(lean) * std::cos(-heading);
  EXPECT_NEAR(float(r.courseAttitude[0]), std::atan2(nz, std::cos(lean)), 1e-5f);
  EXPECT_NEAR(float(r.courseAttitude[2]), -std::atan2(nx, std::cos(lean)), 1e-5f);
  EXPECT_EQ(float(r.courseAttitude[1]), heading);
  EXPECT_EQ(r.flag, 0);
}

// The record's velocity is the published velocity at the display scale for
// every kind of car: a remote car keeps its motion velocity in course units
// a step.
TEST_F(DisplayPose, EveryKindOfCarShowsItsPublishedVelocity) {
  game::WriteCarStateConstants();
  const float scale = D().displayVelocityScale;
  const Vec motions[] = {{1, -0.5f, 0.25f}, {19, 0, -3}, {-48, 2, 12}, {0, -3, 0}};
  const int32_t kinds[] = {game::kPlayerCarKind, game::kOpponentCarKind, game::kLocalNetworkCarKind,
                           game::kRemoteNetworkCarKind};
  for (const Vec& m : motions) {
    for (int32_t kind : kinds) {
      vk8test::SetCarMotion(car_, kind, m[0], m[1], m[2]);
      game::BuildCarDisplayPose(car_, kRecord, 1);
      const Vec shown = Three(Record().velocity);
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(shown[i], m[i] * scale, 1e-5f * std::fabs(m[i] * scale)) << kind << " " << m[0] << " " << i;
      }
    }
  }
}

TEST_F(DisplayPose, GatedBytesAndThePulseLeft) {
  RaceCar& c = R();
  c.pulseRequest = 0x1203;
  struct Gate {
    int32_t copy, hold;
    uint8_t shown;
  };
  for (const Gate& k : {Gate{1, 0, 3}, Gate{2, 0, 3}, Gate{0, 0, 0}, Gate{3, 0, 0}, Gate{-1, 0, 0}, Gate{1, 1, 0}}) {
    c.pulseStateCopy = k.copy;
    c.pulseCopyHold = k.hold;
    game::BuildCarDisplayPose(car_, kRecord, 1);
    EXPECT_EQ(Record().pulseRequest, k.shown) << k.copy << " " << k.hold;
  }
  struct Jump {
    uint16_t phase;
    uint8_t airborne;
  };
  for (const Jump& k : {Jump{0, 0}, Jump{1, 0}, Jump{2, 1}, Jump{0xFFFF, 0}}) {
    c.body.zoneLatch = k.phase;
    game::BuildCarDisplayPose(car_, kRecord, 1);
    EXPECT_EQ(Record().airborne, k.airborne) << k.phase;
  }
  c.overRevCopy = 0x101;
  c.rearCount = 1.5f;
  for (uint8_t flag : {0, 1}) {
    c.modelTableFlag = flag;
    c.modelKindFlag = flag;
    game::BuildCarDisplayPose(car_, kRecord, 1);
    EXPECT_EQ(Record().overRev, flag != 0 ? 1 : 0);
    EXPECT_EQ(float(Record().rearCount), flag != 0 ? 1.5f : 0.0f);
  }

  // The pulse left: kind k's limit (+0xF80 + 4k) less the counter, never
  // negative; 0 without a kind.
  c.specPulse.pulsePhase2Limits[0] = 10;
  c.specPulse.pulsePhase2Limits[2] = 30;
  struct Left {
    int32_t kind, counter, left;
  };
  for (const Left& k : {Left{1, 4, 6}, Left{3, 30, 0}, Left{3, 31, 0}, Left{1, -5, 15}, Left{0, -5, 0}}) {
    c.pulseKind = k.kind;
    c.pulseCounter = k.counter;
    game::BuildCarDisplayPose(car_, kRecord, 1);
    EXPECT_EQ(int32_t(Record().pulseLeft), k.left) << k.kind << " " << k.counter;
  }
}

}  // namespace
}  // namespace cartest
