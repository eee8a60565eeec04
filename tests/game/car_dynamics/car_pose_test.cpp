// The pose helpers: a point through a 3 x 4 matrix, the body pose to the
// tracker, the ground frame and the course progress counters (on the fixture
// course, a loop of 16 points).
#include <cmath>

#include "car_test.h"
#include "game/car_classes/player_car.h"
#include "game/course/path_object.h"
#include "game/math/math.h"

namespace cartest {
namespace {

// Checks the helpers that carry a car's pose, speed and course progress between its records: each
// test writes inputs into the car's memory, calls a game routine and reads the results back. SetUp
// takes the address of car slot 0 and constructs a player car there, and R() views that same
// address as a RaceCar, so what is written through it is what the routine given car_ works on.
// Tests that loop over cases reuse one car, so each pass rewrites its inputs before the call.
class CarPose : public CarTest {
 protected:
  void SetUp() override {
    CarTest::SetUp();
    car_ = Car(0);
    game::ConstructPlayerCar(car_);
  }
  game::RaceCar& R() { return game::CarAt(car_); }

  uint32_t car_ = 0;
};

TEST_F(CarPose, TransformPoint3x4RotatesAndTranslatesInPlace) {
  const uint32_t m = kScratch, p = kScratch + 0x40, out = kScratch + 0x50;
  // Rows: x to y, y to -x, z kept; translation (10, 20, 30); the unused
  // fourth floats hold junk.
  PutFloats(m, {0, 1, 0, 99, -1, 0, 0, 99, 0, 0, 2, 99, 10, 20, 30, 99});
  // The point multiplies the rows from the left: x = 2 * -1 + 10 = 8, y = 1 * 1 + 20 = 21, z = 3 *
  // 2 + 30 = 36.
  PutFloats(p, {1, 2, 3});
  Claim(out, 12);
  game::TransformPoint3x4(out, m, p);
  EXPECT_EQ(GetFloats<3>(out), (std::array<float, 3>{8, 21, 36}));
  game::TransformPoint3x4(p, m, p);  // the point read whole before it is written
  EXPECT_EQ(GetFloats<3>(p), (std::array<float, 3>{8, 21, 36}));
}

TEST_F(CarPose, ProgressCountsPointsTheShortWayRoundAndTheOdometerStepsBy100) {
  SetUpFixtureCourse();
  // The seam cases rest on this count: with 16 points, going from index 15 to 0 is one point
  // forward, not 15 back.
  ASSERT_EQ(int32_t(game::CourseLine->loopCount), 16);
  struct Case {
    const char* what;
    int32_t index;
    float distance;
    int32_t progress, reference, odometer;
    int32_t moved, newProgress, newReference, newOdometer;
  };
  // One point is worth 102 units here, so three points give 1000 + 306. Going back from 0 to 15
  // lowers the progress to 898, yet the odometer still rises by 102. Reference and odometer follow
  // only once the progress is at least 100 away from the reference: 1102 - 1002 = 100 updates
  // both, 1102 - 1003 = 99 leaves both alone. On the same point nothing is updated, although 1000
  // - 900 is already 100.
  const Case cases[] = {
      {"across the seam forward", 15, 0.5f, 1000, 1000, 0, 1, 1102, 1102, 102},
      {"across the seam backward", 0, 15.5f, 1000, 1000, 0, 1, 898, 898, 102},
      {"three points on", 2, 5.25f, 1000, 1000, 0, 1, 1306, 1306, 306},
      {"same point", 3, 3.75f, 1000, 900, 5, 0, 1000, 900, 5},
      {"exactly 100 since the reference", 3, 4.5f, 1000, 1002, 7, 1, 1102, 1102, 107},
      {"99 since the reference", 3, 4.5f, 1000, 1003, 7, 1, 1102, 1003, 7},
      {"capped at 2,000,000,000", 3, 4.5f, 1000, 1000, 1999999950, 1, 1102, 1102, 2000000000},
      {"at the cap", 3, 4.5f, 1000, 1000, 2000000000, 1, 1102, 1102, 2000000000},
  };
  for (const Case& c : cases) {
    game::CarBody& body = R().body;
    body.courseIndex = c.index;
    R().tracker.courseDistance = c.distance;
    body.progress = c.progress;
    body.progressReference = c.reference;
    body.distance = c.odometer;
    // 7 is neither expected result, so the call has to write the 0 as well as the 1.
    body.moved = 7;
    game::UpdateCarSpeedAndProgress(car_);
    // The old index is saved even when the car stays on its point. The new one is the distance
    // with its fraction cut off: 15.5 gives 15.
    EXPECT_EQ(int32_t(body.previousCourseIndex), c.index) << c.what;
    EXPECT_EQ(int32_t(body.courseIndex), int32_t(c.distance)) << c.what;
    EXPECT_EQ(int32_t(body.moved), c.moved) << c.what;
    EXPECT_EQ(int32_t(body.progress), c.newProgress) << c.what;
    EXPECT_EQ(int32_t(body.progressReference), c.newReference) << c.what;
    EXPECT_EQ(int32_t(body.distance), c.newOdometer) << c.what;
  }
}

TEST_F(CarPose, SpeedAndWheelSpeedsFollowTheScaledVelocity) {
  SetUpFixtureCourse();
  // The length is sqrt(9 + 16 + 144) = 13. The forward wheel speed comes from the local z velocity
  // instead and keeps its minus sign.
  R().scaledVelocity[0] = 3;
  R().scaledVelocity[1] = 4;
  R().scaledVelocity[2] = 12;
  R().body.localVelocity[2] = -2;
  // Through the class table's post-step slot.
  rex::CallGuest(game::VirtualRoutine(car_, game::CarSlotIndex(game::kCarSlotPostStep)), car_);
  EXPECT_EQ(float(R().body.speed), 13.0f);
  EXPECT_EQ(float(R().body.speedScaled), float(K().secondSpeedScale) * 13.0f);
  EXPECT_EQ(float(R().powerUnit.wheelSideSpeed), float(K().wheelSpeedScale) * 13.0f);
  EXPECT_EQ(float(R().powerUnit.forwardWheelSpeed), float(K().wheelSpeedScale) * -2.0f);
}

TEST_F(CarPose, TheBodyPoseGoesToTheTrackerAndThePulseRuns) {
  WriteCarRecords();
  const uint32_t angles = kScratch;
  // -2.5 and 3.0 lie more than a quarter turn from zero, where an arcsine alone could not give the
  // heading back.
  for (float heading : {0.75f, -2.5f, 3.0f}) {
    PutFloats(angles, {0, heading, 0});
    WriteBE<int32_t>(angles + 12, 4);
    game::EulerAnglesToQuaternion(VK8_CAR_FIELD(car_, orientation), angles);
    R().position[0] = 5;
    R().position[1] = 6;
    R().position[2] = -7;
    R().pulseRequest = 2;
    // The call leaves this at 1, so each pass clears it before the request of 2 is handled again.
    R().pulseState = 0;
    game::UpdateCarPoseFromBody(car_);
    EXPECT_EQ(float(R().tracker.x), 5.0f);
    EXPECT_EQ(float(R().tracker.z), -7.0f);
    EXPECT_NEAR(float(R().tracker.heading), heading, 1e-5f);
    EXPECT_EQ(int32_t(R().pulseState), 1) << "the pulse ran";
    EXPECT_EQ(int32_t(R().pulseKind), 2);
  }
}

TEST_F(CarPose, TheGroundFrameTurnsTheSurfaceNormalStraightDown) {
  struct Case {
    const char* what;
    float normal[3];
    float rows[3][3];
    float pitch, roll;  // the two tilt angles, when known
    bool known;
  };
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  const Case cases[] = {
      {"flat", {0, 1, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0, 0, true},
      {"pitched", {0, c, s}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0.3f, 0, true},
      {"rolled", {s, c, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0, 0.3f, true},
      {"both, turned body", {0.2f, 0.9f, -0.3f}, {{c, 0, -s}, {0, 1, 0}, {s, 0, c}}, 0, 0, false},
  };
  for (const Case& k : cases) {
    game::CarBody& body = R().body;
    const float length = std::sqrt(k.normal[0] * k.normal[0] + k.normal[1] * k.normal[1] + k.normal[2] * k.normal[2]);
    float n[3];
    for (int i = 0; i < 3; ++i) {
      R().tracker.normal[i] = k.normal[i] / length;
      // y and z change sign between the course and body frames, so flat ground's (0, 1, 0) becomes
      // (0, -1, 0). The division matches the one stored in the tracker, which lets the normal be
      // compared exactly below.
      n[i] = (i == 0 ? 1 : -1) * k.normal[i] / length;
    }
    for (int r = 0; r < 3; ++r) {
      for (int j = 0; j < 3; ++j) body.frame[r][j] = k.rows[r][j];
    }
    // The normal in the body frame as the local velocity; a turn vector.
    for (int r = 0; r < 3; ++r) {
      body.localVelocity[r] = k.rows[r][0] * n[0] + k.rows[r][1] * n[1] + k.rows[r][2] * n[2];
      // With the same vector as both inputs, the two turned outputs must agree to the last bit.
      body.angularVelocity[r] = float(body.localVelocity[r]);
    }
    game::UpdateSurfaceTilt(car_);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(float(body.surfaceNormal[i]), n[i]) << k.what;
    if (k.known) {
      EXPECT_NEAR(float(body.tiltAngles.angle[0]), k.pitch, 1e-6f) << k.what;
      EXPECT_NEAR(float(body.tiltAngles.angle[2]), k.roll, 1e-6f) << k.what;
    }
    // This holds for every tilt, so it also covers the turned body, whose angles are not given.
    const float down[3] = {0, -1, 0};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(float(body.groundVelocity[i]), down[i], 1e-6f) << k.what << " " << i;
      EXPECT_EQ(float(body.tiltedVector[i]), float(body.groundVelocity[i])) << k.what << " " << i;
    }
  }
}

}  // namespace
}  // namespace cartest
