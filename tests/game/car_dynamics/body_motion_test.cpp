// The body motion step, the orientation turn and the drift angles with the
// wrong-way flags. The grid here is 1/64 (grid scale 64), so that small
// angles and lengths move by whole grid steps.
#include <array>
#include <cmath>
#include <limits>

#include "car_test.h"
#include "game/car_dynamics/car_motion.h"
#include "game/course/path_object.h"

namespace cartest {
namespace {

constexpr float kStep = 1.0f / 64;  // the grid step
constexpr float kBodyMotionNaN = std::numeric_limits<float>::quiet_NaN();

// Orientation matrices in double precision: the identity turned by -a2 in
// columns 0-1, -a0 in 1-2, -a1 in 2-0.
using Mat = std::array<std::array<double, 3>, 3>;
Mat Identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }
Mat Plane(Mat m, double angle, int a, int b) {
  const double c = std::cos(angle), s = std::sin(angle);
  for (auto& row : m) {
    const double ca = row[std::size_t(a)], cb = row[std::size_t(b)];
    row[std::size_t(a)] = ca * c - cb * s;
    row[std::size_t(b)] = cb * c + ca * s;
  }
  return m;
}
Mat Orientation(double a0, double a1, double a2) {
  return Plane(Plane(Plane(Identity(), -a2, 0, 1), -a0, 1, 2), -a1, 2, 0);
}
Mat Times(const Mat& a, const Mat& b) {
  Mat r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    }
  }
  return r;
}

game::Vector3 V(float x, float y, float z) {
  game::Vector3 v;
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}

class BodyMotion : public CarTest {
 protected:
  void SetUp() override {
    CarTest::SetUp();
    K().courseScale = 1 / kStep;
    K().bodyScale = kStep;
    WriteCarRecords();
    car_ = SetUpCar(0, 2, 0);
    game::RaceCar& c = R();
    c.timeScale = 1;
    c.inverseTimeScale = 1;
    c.linearStep = 1;
    c.angularStep = 1;
    c.body.contactCount = 4;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 4; ++j) c.body.tiltMatrix.m[i][j] = i == j ? 1.0f : 0.0f;
    }
  }
  game::RaceCar& R() { return C(0); }
  uint32_t B() const { return VK8_CAR_FIELD(car_, body); }
  float Get(uint32_t body_offset) const { return rex::Load<float>(B() + body_offset); }
  float GetCar(uint32_t offset) const { return rex::Load<float>(car_ + offset); }
  std::array<float, 3> Turned(game::Vector3 angles, game::Vector3 turn) {
    game::RotateOrientationAngles(angles, kScratch, turn);
    return {rex::Load<float>(kScratch), rex::Load<float>(kScratch + 4), rex::Load<float>(kScratch + 8)};
  }

  uint32_t car_ = 0;
};

TEST_F(BodyMotion, TheTurnIsAppliedAboutTheBodysOwnAxesInOrder) {
  // Turn 0, then turn 1 of the turned orientation, then turn 2: the matrix
  // of the result is N2 N1 N0 M.
  const float a[3] = {0.3f, -0.7f, 0.2f};
  const float w[3] = {0.05f, -0.08f, 0.03f};
  const std::array<float, 3> r = Turned(V(a[0], a[1], a[2]), V(w[0], w[1], w[2]));
  const Mat n0 = Plane(Identity(), -w[0], 1, 2), n1 = Plane(Identity(), -w[1], 2, 0);
  const Mat n2 = Plane(Identity(), -w[2], 0, 1);
  const Mat expected = Times(n2, Times(n1, Times(n0, Orientation(a[0], a[1], a[2]))));
  const Mat got = Orientation(r[0], r[1], r[2]);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], expected[i][j], 2e-6) << i << "," << j;
  }
  // The order matters: turn 1 first would give another orientation.
  const Mat swapped = Times(n2, Times(n0, Times(n1, Orientation(a[0], a[1], a[2]))));
  EXPECT_GT(std::fabs(swapped[2][1] - got[2][1]), 1e-4);
}

TEST_F(BodyMotion, TurnComponentsBelowOneGridStepAreSkipped) {
  const float below = std::nextafter(kStep, 0.0f);
  struct Case {
    const char* what;
    game::Vector3 angles, turn;
    std::array<float, 3> expected;  // NaN: changed
  };
  const Case cases[] = {
      {"no turn", V(0.3f, -0.7f, 0.2f), V(below, -below, below), {0.3f, -0.7f, 0.2f}},
      {"w2 alone is added, unwrapped", V(0.3f, -0.7f, 3.1f), V(0, below, 0.1f), {0.3f, -0.7f, 3.1f + 0.1f}},
      {"w2 of exactly one step", V(0, 0, 0), V(0, 0, -kStep), {0, 0, -kStep}},
      {"w0 of exactly one step turns", V(0, 0, 0), V(kStep, 0, 0), {kBodyMotionNaN, 0, 0}},
      {"w1 of exactly one step turns", V(0, 0, 0), V(0, -kStep, 0), {0, kBodyMotionNaN, 0}},
  };
  for (const Case& t : cases) {
    const std::array<float, 3> r = Turned(t.angles, t.turn);
    for (int i = 0; i < 3; ++i) {
      if (std::isnan(t.expected[std::size_t(i)])) {
        EXPECT_NEAR(r[std::size_t(i)], i == 0 ? float(t.turn.x) : float(t.turn.y), 1e-6) << t.what;
      } else {
        // Angles no turn touched come back bit for bit.
        const bool derived = std::fabs(float(t.turn.x)) >= kStep || std::fabs(float(t.turn.y)) >= kStep;
        if (derived) {
          EXPECT_NEAR(r[std::size_t(i)], t.expected[std::size_t(i)], 1e-6) << t.what;
        } else {
          EXPECT_EQ(r[std::size_t(i)], t.expected[std::size_t(i)]) << t.what;
        }
      }
    }
  }
}

TEST_F(BodyMotion, PositionStepsAreCutToTheGridTowardZero) {
  struct Case {
    const char* what;
    float velocity;  // world units a step
    float moved;     // grid steps
  };
  const Case cases[] = {
      {"-1.7 steps move -1", -1.7f * kStep, -1},
      {"2.9 steps move 2", 2.9f * kStep, 2},
      {"less than a step stays", 0.9f * kStep, 0},
      {"saturated", 1e30f, float(INT32_MAX)},
      {"NaN gives the lowest word", kBodyMotionNaN, float(INT32_MIN)},
  };
  for (const Case& t : cases) {
    game::CarBody& b = R().body;
    b.position[0] = 0;
    b.position[1] = 0;
    b.position[2] = 0;
    b.worldVelocity[0] = t.velocity;
    b.worldVelocity[1] = 0;
    b.worldVelocity[2] = t.velocity;
    game::StepCarBodyMotion(car_);
    EXPECT_EQ(float(b.position[0]), t.moved * kStep) << t.what;
    EXPECT_EQ(float(b.position[2]), t.moved * kStep) << t.what;
    EXPECT_EQ(float(b.position[1]), 0.0f) << t.what;
  }
}

TEST_F(BodyMotion, AnAngularStepBelowOneGridStepLeavesTheOrientation) {
  game::CarBody& b = R().body;
  b.angles.angle[0] = 0.25f;
  b.angles.angle[1] = -1.0f;
  b.angles.angle[2] = 0.125f;
  b.angles.order = 4;
  b.angularVelocity[0] = 0.9f * kStep;
  b.angularVelocity[1] = -0.9f * kStep;
  b.angularVelocity[2] = 0.5f * kStep;
  game::StepCarBodyMotion(car_);
  EXPECT_EQ(float(b.angles.angle[0]), 0.25f);
  EXPECT_EQ(float(b.angles.angle[1]), -1.0f);
  EXPECT_EQ(float(b.angles.angle[2]), 0.125f);
  EXPECT_EQ(int32_t(b.angles.order), 0);
  // The previous orientation is the 16 bytes as they were.
  EXPECT_EQ(int32_t(b.secondAngles.order), 4);
  EXPECT_EQ(float(b.secondAngles.angle[1]), -1.0f);
  // A yaw rate of 2.5 steps turns the heading by 2 steps (about the body's
  // vertical axis, level here, so the world's).
  b.angles.angle[0] = 0;
  b.angles.angle[2] = 0;
  b.angularVelocity[1] = 2.5f * kStep;
  game::StepCarBodyMotion(car_);
  EXPECT_NEAR(float(b.angles.angle[1]), -1.0f + 2 * kStep, 1e-6);
}

TEST_F(BodyMotion, ModeTwoMovesOnlyYAndStopsTheCarSideways) {
  game::RaceCar& c = R();
  c.mode = game::kCarModePreStart;
  c.timeScale = 2;
  c.body.position[0] = 1;
  c.body.position[2] = 3;
  c.body.worldVelocity[0] = 5 * kStep;
  c.body.worldVelocity[1] = -3 * kStep;
  c.body.worldVelocity[2] = 7 * kStep;
  game::StepCarBodyMotion(car_);
  EXPECT_EQ(float(c.body.position[0]), 1.0f);
  EXPECT_EQ(float(c.body.position[1]), -3 * kStep);
  EXPECT_EQ(float(c.body.position[2]), 3.0f);
  EXPECT_EQ(float(c.body.worldVelocity[0]), 0.0f);
  EXPECT_EQ(float(c.body.worldVelocity[2]), 0.0f);
  // The scaled velocity keeps k times the velocity before the stop.
  EXPECT_EQ(float(c.scaledVelocity[0]), 10 * kStep);
  EXPECT_EQ(float(c.scaledVelocity[1]), -6 * kStep);
  EXPECT_EQ(float(c.scaledVelocity[2]), 14 * kStep);
  // The previous position and the translation row.
  EXPECT_EQ(Get(0x1C), 1.0f);
  EXPECT_EQ(Get(0x24), 3.0f);
  EXPECT_EQ(float(c.body.frame[3][1]), -3 * kStep);
}

TEST_F(BodyMotion, FewerThanThreeWheelsDownHoldTheAnglesAndDampTheRates) {
  const game::CarMotionConstants& m = *game::kCarMotionConstants;
  for (int32_t contacts : {-1, 0, 1, 2, 3, 4}) {
    game::CarBody& b = R().body;
    b.contactCount = contacts;
    b.angles.angle[0] = 1.0f;    // above the pitch limit
    b.angles.angle[1] = 0.0f;
    b.angles.angle[2] = -1.0f;   // below the roll limit
    b.angularVelocity[0] = 0.5f * kStep;
    b.angularVelocity[1] = 0;
    b.angularVelocity[2] = -0.5f * kStep;
    b.value2FC = 0.25f * kStep;
    game::StepCarBodyMotion(car_);
    const bool held = contacts < 3;
    SCOPED_TRACE(contacts);
    EXPECT_EQ(float(b.angles.angle[0]), held ? float(m.pitchUpperLimit) : 1.0f);
    EXPECT_EQ(float(b.angles.angle[2]), held ? float(m.rollLowerLimit) : -1.0f);
    EXPECT_EQ(float(b.angularVelocity[0]), held ? 0.5f * kStep * float(m.pitchRateDamping) : 0.5f * kStep);
    EXPECT_EQ(float(b.angularVelocity[2]), held ? -0.5f * kStep * float(m.rollRateDamping) : -0.5f * kStep);
    EXPECT_EQ(float(b.value2FC), held ? 0.25f * kStep * float(m.pitchRateDamping) : 0.25f * kStep);
  }
  // A NaN angle is not held.
  game::CarBody& b = R().body;
  b.contactCount = 0;
  b.angles.angle[0] = kBodyMotionNaN;
  b.angularVelocity[0] = 0;
  b.angularVelocity[2] = 0;
  game::StepCarBodyMotion(car_);
  EXPECT_TRUE(std::isnan(float(b.angles.angle[0])));
}

TEST_F(BodyMotion, TheYawLeadIsTakenBetweenTheTwoWritesOfTheScaledYaw) {
  game::RaceCar& c = R();
  c.timeScale = 2;
  c.inverseTimeScale = 0.5f;
  c.body.angularVelocity[1] = 0.5f;
  c.angularStep = 0;  // no turn from the rates
  c.body.value2FC = 0.125f;
  game::StepCarBodyMotion(car_);
  // A = k t = 0.25; the scaled yaw rate of this step is 0.5 / 2.
  EXPECT_EQ(GetCar(0x16E0), 0.25f - 0.25f);
  EXPECT_EQ(GetCar(0x16D4), 0.25f);
  EXPECT_EQ(float(c.body.value2FC), 0.125f);  // not changed with four wheels down
  c.body.angularVelocity[1] = -1;
  c.body.value2FC = 0.25f;
  game::StepCarBodyMotion(car_);
  EXPECT_EQ(GetCar(0x16E0), 0.5f + 0.5f);
  EXPECT_EQ(GetCar(0x16D4), 0.5f);
  EXPECT_EQ(GetCar(0x16D0), 0.0f);
  // The yaw step turns the heading by whole grid steps: A = 0.5 is 32 steps.
  EXPECT_NEAR(float(c.body.angles.angle[1]), 0.25f + 0.5f, 1e-6);
}

TEST_F(BodyMotion, TheRowsUpAxisAndTravelHeadingFollowTheNewPose) {
  game::RaceCar& c = R();
  game::CarBody& b = c.body;
  b.angles.angle[0] = 0.2f;
  b.angles.angle[1] = 1.1f;
  b.angles.angle[2] = -0.3f;
  b.worldVelocity[0] = -3;
  b.worldVelocity[1] = 0;
  b.worldVelocity[2] = 4;
  WriteBE<float>(B() + 0x33C, 0.75f);
  game::StepCarBodyMotion(car_);
  const Mat r = Orientation(0.2, 1.1, -0.3);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(float(b.frame[i][j]), r[i][j], 1e-6) << i << "," << j;
    EXPECT_EQ(float(b.upAxis[i]), float(b.frame[i][1]));
    EXPECT_EQ(float(b.upScaled[i]), float(b.frame[i][1]) * float(K().upOffset));
    EXPECT_EQ(float(b.frame[3][i]), float(b.position[i]));
  }
  EXPECT_EQ(float(b.position[0]), -3.0f);
  EXPECT_EQ(Get(0x340), 0.75f);
  EXPECT_NEAR(Get(0x33C), std::atan2(4.0, -3.0), 1e-6);
}

TEST_F(BodyMotion, WrongWayFlagsFollowTheHeadingAndTheTravelDirectionApart) {
  SetUpFixtureCourse();
  game::RaceCar& c = R();
  const float h = game::GetPathPointHeading(game::CourseLine.address(), 6);
  const float threshold = game::kCarMotionConstants->wrongWayThreshold;
  struct Case {
    const char* what;
    float position;      // course position
    float headingOff;    // body heading less the course heading
    float travelOff;     // travel direction less the course heading
    int32_t heading;     // +0x164
    int16_t travel;      // +0x168
  };
  const Case cases[] = {
      {"along the course", 6.5f, 0.25f, -0.25f, 0, 0},
      {"turned round, still travelling along", 6.5f, threshold + 0.25f, 0.0f, 1, 0},
      {"facing along, sliding backward", 6.5f, 0.0f, -(threshold + 0.25f), 0, 1},
      {"both", 6.9f, -(threshold + 0.5f), threshold + 0.5f, 1, 1},
  };
  for (const Case& t : cases) {
    c.tracker.courseDistance = t.position;
    c.body.angles.angle[1] = game::WrapAngleValue(h + t.headingOff);
    const float travel = h + t.travelOff;
    // Direction angle atan2(-l.x, l.z) with an identity ground frame.
    c.body.worldVelocity[0] = -2 * std::sin(travel);
    c.body.worldVelocity[1] = 5;
    c.body.worldVelocity[2] = 2 * std::cos(travel);
    game::UpdateBodyDriftAndHeading(car_);
    EXPECT_EQ(int32_t(c.body.holdWord), t.heading) << t.what;
    EXPECT_EQ(int16_t(c.body.backwardFlag), t.travel) << t.what;
  }
}

TEST_F(BodyMotion, DriftAnglesAndTheHeightGapComeFromTheGroundFrame) {
  SetUpFixtureCourse();
  game::RaceCar& c = R();
  game::CarBody& b = c.body;
  // A ground frame that swaps x and z.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) b.tiltMatrix.m[i][j] = 0;
  }
  b.tiltMatrix.m[0][2] = 1;
  b.tiltMatrix.m[1][1] = 1;
  b.tiltMatrix.m[2][0] = 1;
  b.groundVelocity[0] = 1;
  b.groundVelocity[2] = 1;
  b.worldVelocity[0] = 3;
  b.worldVelocity[1] = 7;
  b.worldVelocity[2] = -4;
  b.position[1] = 2.5f;
  c.tracker.height = 1.5f;
  c.tracker.courseDistance = 3;
  game::UpdateBodyDriftAndHeading(car_);
  EXPECT_NEAR(Get(0x320), std::atan2(1.0, 1.0), 1e-6);
  // l = (W.z, W.x): the angle atan2(l.z, l.x) = atan2(3, -4).
  EXPECT_NEAR(float(b.headingReference), std::atan2(3.0, -4.0), 1e-6);
  EXPECT_EQ(Get(0x34C), 1.5f * float(game::kCarMotionConstants->heightConversion) - 2.5f);
}

TEST_F(BodyMotion, ACourseHeadingIsReadInsideThePointsForAnyCoursePosition) {
  // A truncated position of NaN or beyond the word range is wrapped onto the
  // loop (-2^31 and 2^31 - 1 are points 0 and 15 of 16): the flags are those
  // of that point's heading.
  SetUpFixtureCourse();
  game::RaceCar& c = R();
  struct Case {
    float position;
    int32_t point;
  };
  const Case cases[] = {{kBodyMotionNaN, 0}, {-1e20f, 0}, {1e20f, 15}, {std::numeric_limits<float>::infinity(), 15}};
  for (const Case& t : cases) {
    const float h = game::GetPathPointHeading(game::CourseLine.address(), t.point);
    for (float off : {0.0f, 2.5f}) {
      c.tracker.courseDistance = t.position;
      c.body.angles.angle[1] = game::WrapAngleValue(h + off);
      c.body.worldVelocity[0] = -std::sin(h);
      c.body.worldVelocity[2] = std::cos(h);
      game::UpdateBodyDriftAndHeading(car_);
      EXPECT_EQ(int32_t(c.body.holdWord), off == 0 ? 0 : 1) << t.position;
      EXPECT_EQ(int16_t(c.body.backwardFlag), 0) << t.position;
    }
  }
}

TEST_F(BodyMotion, TheBaseClassRunsTheDriftStepInItsPhysicsSlot) {
  SetUpFixtureCourse();
  R().classTable = game::kRaceCarClassTable;
  R().tracker.courseDistance = 2;
  R().body.angles.angle[1] = game::WrapAngleValue(game::GetPathPointHeading(game::CourseLine.address(), 2) + 3);
  R().body.holdWord = 0;
  rex::CallGuest(game::VirtualRoutine(car_, game::CarSlotIndex(game::kCarSlotBodyDrift)), car_);
  EXPECT_EQ(int32_t(R().body.holdWord), 1);
}

}  // namespace
}  // namespace cartest
