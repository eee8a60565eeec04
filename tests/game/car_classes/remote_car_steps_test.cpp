// The remote car's course and motion steps and the angle reduction they
// share, on the fixture course (a square loop of 16 points, 16 apart; line
// 1 is line 0), with a car whose remote block is filled as the record
// decoder fills it.

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "car_test.h"
#include "game/car_classes/networked_car.h"
#include "game/car_classes/player_car.h"
#include "game/car_dynamics/race_car.h"
#include "game/course/area_map.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/math/math.h"

namespace cartest {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kPi = 3.14159265358979f;
// Scratch records of the tests (in the car fixture's record area).
constexpr uint32_t kAngles = 0x40201100;     // an angle triple and a quaternion
constexpr uint32_t kCurvature = 0x40201200;  // a curvature table
constexpr uint32_t kAngle = 0x40201300;      // one reduced angle

class RemoteCarSteps : public CarTest {
 protected:
  void SetUp() override {
    CarTest::SetUp();
    Claim(game::kRemoteCarConstantsAddress, game::kRemoteCarConstantsEnd - game::kRemoteCarConstantsAddress);
    game::WriteRemoteCarConstants();
    SetUpFixtureCourse();
    game::CourseLine->points1 = placed_.points;
    game::CourseLine->profileTable1 = placed_.profile;
    WriteCarRecords();
    car_ = SetUpCar(0, 0x2002, 0);
    game::ResetRemoteCarSmoothing(car_);
    game::RaceCar& c = R();
    c.recordDecoded = 1;
    c.courseFlags = 0;  // no section or zone rules
    c.curvatureTable = 0;
  }
  game::RaceCar& R() { return C(0); }
  static game::RemoteCarConstants& RK() { return *game::kRemoteCarConstants; }

  // The orientation quaternion of the angles (pitch, heading, roll), order 4.
  static game::Quaternion Orientation(float pitch, float heading, float roll) {
    game::Store<float>(kAngles, pitch);
    game::Store<float>(kAngles + 4, heading);
    game::Store<float>(kAngles + 8, roll);
    game::Store<int32_t>(kAngles + 12, game::kRemoteAngleOrder);
    game::EulerAnglesToQuaternion(kAngles + 16, kAngles);
    return *game::GuestRef<game::Quaternion>(kAngles + 16);
  }
  static std::vector<float> Angles(const game::Quaternion& q) {
    *game::GuestRef<game::Quaternion>(kAngles + 16) = q;
    game::QuaternionToEulerAngles(kAngles, kAngles + 16, game::kRemoteAngleOrder);
    return {rex::Load<float>(kAngles), rex::Load<float>(kAngles + 4), rex::Load<float>(kAngles + 8)};
  }
  static void Set3(game::be<float>* v, float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
  }

  uint32_t car_ = 0;
};

// ---- The course step ----------------------------------------------------------

class CourseStep : public RemoteCarSteps {
 protected:
  static constexpr int32_t kLastStep = 100;
  void SetUp() override {
    RemoteCarSteps::SetUp();
    game::RaceCar& c = R();
    // On the first side (along +x at z = -32, points 1 to 3 one heading),
    // at point 2, moving slowly along the loop.
    Set3(c.targetPosition, 0, 0, -32);
    Set3(c.receivedPosition, 0, 0, -32);
    Set3(c.smoothedPosition, 0, 0, -32);
    Set3(c.receivedVelocity, 0.5f, 0, 0);
    Set3(c.position, 1, 2, 3);
    Set3(c.velocity, 0.5f, 0.25f, 4);
    c.tracker.courseDistance = 2;
    c.remoteStepFrame = kLastStep;
    c.remoteStamp = kLastStep;
    c.largestRecordAge = 0;
    c.targetOrientation = Orientation(0, 0.5f, 0);
  }
  // A curvature table of four entries (one per four points), `value` each,
  // and a fifth word past its end that a missed wrap would read.
  void ConstantCurvature(float value) {
    for (uint32_t q = 0; q < 4; ++q) WriteBE<float>(kCurvature + 4 * q, value);
    WriteBE<float>(kCurvature + 16, 50.0f);
    R().curvatureTable = kCurvature;
    RK().curvatureFactor = 0.25f;
  }
};

TEST_F(CourseStep, WithoutADecodedRecordNothingChanges) {
  R().recordDecoded = 0;
  R().courseFlags = 1;  // a section course: its rules would move the state
  R().lineBits = 2;
  const std::vector<uint8_t> before = CarBytes(0);
  const uint32_t counter = *game::RemoteCourseStepCounter;
  game::RemoteCarCourseStep(car_, kLastStep + 5);
  EXPECT_EQ(CarBytes(0), before);
  EXPECT_EQ(uint32_t(*game::RemoteCourseStepCounter), counter);
}

TEST_F(CourseStep, WithPredictionOffOnlyTheEstimateTheRulesAndTheAgeRun) {
  game::kRemoteSmoothingSettings->predictionOn = 0;
  game::RaceCar& c = R();
  c.remoteStamp = 90;
  c.remoteStepByte = 7;
  c.receivedSurface[1] = 9;
  for (int32_t frame : {kLastStep + 4, kLastStep + 8}) {
    game::RemoteCarCourseStep(car_, frame);
    // The previous-position estimate is the position less the velocity.
    EXPECT_EQ(float(c.previousPositionEstimate[0]), 0.5f);
    EXPECT_EQ(float(c.previousPositionEstimate[1]), 1.75f);
    EXPECT_EQ(float(c.previousPositionEstimate[2]), -1.0f);
    EXPECT_EQ(int32_t(c.remoteRecordAge), frame - 90);
    EXPECT_EQ(int32_t(c.largestRecordAge), frame - 90);
    // The time base is kept, so that the next step predicts over the whole
    // time since the last one.
    EXPECT_EQ(int32_t(c.remoteStepFrame), kLastStep);
    EXPECT_EQ(float(c.targetPosition[0]), 0.0f);
    EXPECT_EQ(c.remoteStepByte, 7);
    EXPECT_EQ(float(c.receivedSurface[1]), 9.0f);
  }
  // A younger record does not lower the largest age.
  c.remoteStamp = kLastStep + 7;
  game::RemoteCarCourseStep(car_, kLastStep + 8);
  EXPECT_EQ(int32_t(c.remoteRecordAge), 1);
  EXPECT_EQ(int32_t(c.largestRecordAge), 18);
}

TEST_F(CourseStep, AStraightStepMovesThePredictionByTheVelocity) {
  game::RaceCar& c = R();
  c.remoteStepByte = 7;
  c.remoteStepWord = 7;
  const uint32_t counter = *game::RemoteCourseStepCounter;
  game::RemoteCarCourseStep(car_, kLastStep + 6);
  // No curvature and one course heading: six frames at 0.5 along x.
  EXPECT_NEAR(float(c.targetPosition[0]), 3.0f, 1e-5f);
  EXPECT_NEAR(float(c.targetPosition[2]), -32.0f, 1e-5f);
  EXPECT_EQ(float(c.receivedVelocity[0]), 0.5f);
  EXPECT_EQ(int32_t(c.remoteStepFrame), kLastStep + 6);
  EXPECT_EQ(c.remoteStepByte, 0);
  EXPECT_EQ(int32_t(c.remoteStepWord), 0);
  EXPECT_EQ(int32_t(c.nearestPathPoint), 2);
  EXPECT_EQ(c.backwardFlag, 0);
  EXPECT_EQ(float(c.courseTurn), 0.0f);
  EXPECT_EQ(uint32_t(*game::RemoteCourseStepCounter), counter + 1);
  // The surface vectors under the received and the motion-step positions:
  // at x = 0 the fixture's slope of 1/48 along x.
  const float up = 1.0f / std::sqrt(1.0f + 1.0f / (48.0f * 48.0f));
  EXPECT_NEAR(float(c.receivedSurface[1]), up, 1e-5f);
  EXPECT_NEAR(float(c.smoothedSurface[1]), up, 1e-5f);
  EXPECT_NEAR(float(c.receivedSurface[0]), -up / 48, 1e-5f);
  // The time since the last step is measured from this step on.
  game::RemoteCarCourseStep(car_, kLastStep + 8);
  EXPECT_NEAR(float(c.targetPosition[0]), 4.0f, 1e-5f);
}

// Under a constant curvature c every sub-step of h = t / n turns the
// velocity by alpha_j = tau - g alpha_(j-1) (tau = |v| c h; the course
// heading, one along the side, is carried as alpha + the heading ahead, so
// each sub-step gives back g times the last turn; alpha_1 = tau) before it
// moves h frames: the end point tells the count.
TEST_F(CourseStep, TheSubStepCountFollowsTheTime) {
  constexpr float kSpeed = 0.5f, kCurve = 0.1f;
  const float gain = RK().directionGain;
  auto end = [&](float t, int n) {
    const float h = t / float(n), tau = kSpeed * kCurve * h;
    double x = 0, z = -32, theta = 0, alpha = 0;
    for (int j = 1; j <= n; ++j) {
      alpha = j == 1 ? tau : tau - gain * alpha;
      theta += alpha;
      // RotateVector2D (angle, &vz, &vx): vz' = vz cos - vx sin, vx' = vz sin + vx cos.
      x += h * kSpeed * std::cos(theta);
      z += -h * kSpeed * std::sin(theta);
    }
    return std::pair{x, z};
  };
  struct Case {
    int32_t t;  // t + 1 = 9, 10, 14, 15
    int n;
  };
  for (const Case k : {Case{8, 1}, Case{9, 2}, Case{13, 2}, Case{14, 3}}) {
    SetUp();
    ConstantCurvature(kCurve);
    game::RaceCar& c = R();
    game::RemoteCarCourseStep(car_, kLastStep + k.t);
    SCOPED_TRACE(k.t);
    const auto [x, z] = end(float(k.t), k.n);
    EXPECT_NEAR(float(c.targetPosition[0]), x, 1e-4);
    EXPECT_NEAR(float(c.targetPosition[2]), z, 1e-4);
    for (int other = 1; other <= 3; ++other) {
      if (other == k.n) continue;
      const auto [ox, oz] = end(float(k.t), other);
      EXPECT_GT(std::hypot(ox - x, oz - z), 0.01) << "the counts " << k.n << " and " << other << " part";
    }
    EXPECT_NEAR(float(c.courseTurn), kSpeed * kCurve * float(k.t), 1e-5f);
    // The orientation turned by the course turn about the heading axis.
    EXPECT_NEAR(Angles(c.targetOrientation)[1], 0.5f + kSpeed * kCurve * float(k.t), 1e-5f);
  }
}

TEST_F(CourseStep, TheTimeIsBoundedByTheLimitAndAtZero) {
  ConstantCurvature(0.1f);
  game::RaceCar& c = R();
  RK().timeStepLimit = 12;
  game::RemoteCarCourseStep(car_, kLastStep + 40);
  EXPECT_NEAR(float(c.courseTurn), 0.5f * 0.1f * 12, 1e-5f);
  // A step before the last one, or a negative frame: no time.
  for (int32_t frame : {kLastStep - 3, -5}) {
    SetUp();
    ConstantCurvature(0.1f);
    game::RemoteCarCourseStep(car_, frame);
    EXPECT_EQ(float(R().courseTurn), 0.0f) << frame;
    EXPECT_NEAR(float(R().targetPosition[0]), 0.0f, 1e-6f) << frame;
    EXPECT_EQ(int32_t(R().remoteStepFrame), frame);
  }
}

TEST_F(CourseStep, ABackwardCarTurnsAgainstTheCurvature) {
  ConstantCurvature(0.1f);
  game::RaceCar& c = R();
  Set3(c.receivedVelocity, -0.5f, 0, 0);
  game::RemoteCarCourseStep(car_, kLastStep + 4);
  EXPECT_EQ(c.backwardFlag, 1);
  EXPECT_NEAR(float(c.courseTurn), -0.5f * 0.1f * 4, 1e-5f);
  // Turned the other way: toward -z as seen moving along -x... the velocity
  // keeps its length.
  EXPECT_NEAR(std::hypot(float(c.receivedVelocity[0]), float(c.receivedVelocity[2])), 0.5f, 1e-5f);
  EXPECT_LT(float(c.receivedVelocity[2]), 0.0f);
}

TEST_F(CourseStep, TheCurvatureInterpolatesAndWrapsAtTheLoopsEnd) {
  game::RaceCar& c = R();
  // Point 15, (-32, -16) on the last side, barely moving: every probe
  // lands there. q = 3, f = 3: entry 3 (0) toward entry 0 (1), 3 x 0.25.
  Set3(c.targetPosition, -32, 0, -16);
  Set3(c.receivedVelocity, 0, 0, -0.001f);
  c.tracker.courseDistance = 15;
  ConstantCurvature(0);
  WriteBE<float>(kCurvature, 1.0f);
  game::RemoteCarCourseStep(car_, kLastStep + 4);
  EXPECT_NEAR(float(c.courseTurn), 0.001f * 0.75f * 4, 1e-7f);
  // Point 13: q = 3, f = 1: 0.25 of the way.
  SetUp();
  Set3(R().targetPosition, -32, 0, 16);
  Set3(R().receivedVelocity, 0, 0, -0.001f);
  R().tracker.courseDistance = 13;
  ConstantCurvature(0);
  WriteBE<float>(kCurvature, 1.0f);
  game::RemoteCarCourseStep(car_, kLastStep + 4);
  EXPECT_NEAR(float(R().courseTurn), 0.001f * 0.25f * 4, 1e-7f);
}

TEST_F(CourseStep, AShortMoveLeavesThePositionButTurnsTheVelocity) {
  ConstantCurvature(0.1f);
  RK().stepLengthFactor = -1;  // 1 - L: below one for any displacement
  game::RaceCar& c = R();
  game::RemoteCarCourseStep(car_, kLastStep + 4);
  EXPECT_EQ(float(c.targetPosition[0]), 0.0f);
  EXPECT_EQ(float(c.targetPosition[2]), -32.0f);
  EXPECT_NE(float(c.receivedVelocity[2]), 0.0f);
}

TEST_F(CourseStep, TheMovesOfASubStepAreCappedOnce) {
  vk8test::LogCapture log;
  RK().stepLengthFactor = 1000;  // 2001 moves asked for
  game::RaceCar& c = R();
  game::RemoteCarCourseStep(car_, kLastStep + 4);
  // The whole displacement still travelled, in the capped count of moves.
  EXPECT_NEAR(float(c.targetPosition[0]), 2.0f, 1e-4f);
  game::RemoteCarCourseStep(car_, kLastStep + 8);
  int said = 0;
  for (const std::string& line : log.Lines()) said += line.find("moves in one sub-step cut to 16") != std::string::npos;
  EXPECT_EQ(said, 1);
}

// ---- The motion step ----------------------------------------------------------

// The motion step's fixture: the estimate P over the flat quad (height 0)
// near point 1, the seat offset one unit up, the received position T beside
// it, everything level, the received velocity along -z (heading 0).
class MotionStep : public RemoteCarSteps {
 protected:
  void SetUp() override {
    RemoteCarSteps::SetUp();
    game::RemoteCarConstants& k = RK();
    k.baseConstant = 0;
    k.airCeiling = 1;
    k.zSubstitute = 1;
    k.speedLimit = 1.2f;
    k.groundClearance = 1;
    k.airScale = 0.25f;
    k.tiltLimit = 0.6f;
    k.lowerLimitScale = 2;
    k.upperLimitScale = 0.5f;
    game::RaceCar& c = R();
    Place(5, 5);
    Set3(c.seatOffset, 0, 1, 0);
    Set3(c.receivedVelocity, 0, 0, -1);
    Set3(c.receivedSurface, 0, 1, 0);
    c.targetOrientation = c.receivedOrientation = c.smoothedOrientation = Orientation(0, 0, 0);
    c.searchPathPoint = 1;
    c.surfaceLocked = 0;
    c.airborne = 0;
    c.backwardFlag = 0;
    c.meanMountHeight = 0.05f;
    // Limits: front lower -0.15 x 2, rear lower -0.125 x 2; front upper
    // 0.4 x 0.5, rear upper 0.5 x 0.5.
    c.specGeometry.frontSpringRate = -0.15f;
    c.specGeometry.rearSpringRate = -0.125f;
    c.specGeometry.frontTravel = 0.4f;
    c.specGeometry.rearTravel = 0.5f;
    c.frontMountHeight = 0.7f;
    c.rearMountHeight = 0.9f;
    const float levers[4][2] = {{0.5f, 1.1f}, {0.6f, 1.2f}, {0.7f, -1.3f}, {0.8f, -1.4f}};
    for (int w = 0; w < 4; ++w) Set3(c.wheelPositions[w], levers[w][0], 0, levers[w][1]);
  }
  // P (and the previous frame's position) at height `p`, T at height `t`.
  void Place(float p, float t) {
    game::RaceCar& c = R();
    Set3(c.smoothedPosition, -10, p, -32);
    Set3(c.previousSmoothedPosition, -10, p, -32);
    Set3(c.targetPosition, -10, p, -32);
    Set3(c.receivedPosition, -10, t, -30);
  }
  game::CourseZoneRecord& Zones() { return *game::GuestRef<game::CourseZoneRecord>(kZones); }
};

TEST_F(MotionStep, WithoutADecodedRecordNothingChanges) {
  R().recordDecoded = 0;
  *game::RemoteMotionHeading = 9.0f;
  const std::vector<uint8_t> before = CarBytes(0);
  game::RemoteCarMotionStep(car_);
  EXPECT_EQ(CarBytes(0), before);
  EXPECT_EQ(float(*game::RemoteMotionHeading), 9.0f);
}

TEST_F(MotionStep, TheEstimateIsSeatedByTheSectionsTheGroundAndTheReceivedHeight) {
  struct Case {
    const char* what;
    int32_t count;         // the section record's count
    float p, t;            // heights of P and T
    float height;          // P.y after the step
    uint8_t locked, airborne;
  };
  // The ground is 0 and the seat offset 1; the air factor is
  // (P.y - 1) / 4, airborne above 1.
  const Case cases[] = {
      {"high, no section: the offset once", 0, 5, 5, 6, 0, 1},
      {"below the offset: caught by the ground, then the offset", 0, 0.5f, 5, 2, 0, 0},
      {"received on the ground: seated", 0, 5, -1.5f, 1, 0, 0},
      {"received below its offset only: not seated", 0, 5, -0.5f, 6, 0, 1},
      {"a negative count searches nothing", -1, 5, -1.5f, 1, 0, 0},
      {"in a section above its surface: locked, then seated on it", 1, 5, 5, 1, 1, 0},
      {"in a section near its surface: the ground catch unlocks", 1, 0.5f, 5, 2, 0, 0},
      {"in a section under its surface: lifted, locked, seated", 1, -3, -1.5f, 1, 1, 0},
      {"a count above 4 reads 4 ranges", 5, 5, 5, 6, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    game::CourseZoneRecord& z = Zones();
    z.latchCount = k.count;
    for (int s = 0; s < 4; ++s) {
      // Point 1 (P's nearest) in range 0 for a count of 1; else no range
      // holds it, but a fifth range (read past the four) would.
      z.latchStarts[s] = k.count == 1 && s == 0 ? 1 : 5;
      z.latchEnds[s] = k.count == 1 && s == 0 ? 1 : 0;
      z.latchValues[s] = 1.0f;
    }
    Place(k.p, k.t);
    game::RemoteCarMotionStep(car_);
    game::RaceCar& c = R();
    EXPECT_NEAR(float(c.smoothedPosition[1]), k.height, 1e-5f);
    EXPECT_EQ(float(c.smoothedPosition[0]), -10.0f);
    EXPECT_EQ(float(c.smoothedPosition[2]), -32.0f);
    EXPECT_EQ(c.surfaceLocked, k.locked);
    EXPECT_EQ(c.airborne, k.airborne);
    // The displacement is taken before the estimate moves.
    EXPECT_EQ(float(c.smoothedVelocity[1]), 0.0f);
  }
}

TEST_F(MotionStep, TheHeadingIsTheDirectionOfTravelUpToTheSpeedLimit) {
  struct Case {
    const char* what;
    float vx, vz;
    float heading;
  };
  const Case cases[] = {
      {"along -z", 0, -1, 0},
      {"along +x", 1, -0.25f, std::atan2(-1.0f, 0.25f)},
      // v.z equal to the base constant: the substitute 1 in the heading, but
      // not in the speed (1, not 1.41 above the limit).
      {"v.z at the base constant", 1, 0, std::atan2(-1.0f, -1.0f)},
      {"above the speed limit: the orientation's", 0.9f, 0.9f, 0.4f},
      {"a speed that is not a number: the orientation's", kNaN, 0, 0.4f},
  };
  for (const Case& k : cases) {
    SetUp();
    R().targetOrientation = Orientation(0, 0.4f, 0);
    Set3(R().receivedVelocity, k.vx, 0, k.vz);
    game::RemoteCarMotionStep(car_);
    EXPECT_NEAR(float(*game::RemoteMotionHeading), k.heading, 1e-5f) << k.what;
  }
}

TEST_F(MotionStep, TiltsBeyondTheLimitKeepTheLastAcceptedPair) {
  game::RaceCar& c = R();
  for (float tilt : {0.3f, 0.8f}) {
    SetUp();
    c.acceptedSurfaceTilt[0] = 0.1f;
    c.acceptedSurfaceTilt[1] = 0.05f;
    c.acceptedTiltDifference[0] = 0.2f;
    c.acceptedTiltDifference[1] = 0.15f;
    // The received surface tilted by `tilt` about x; the car airborne (P
    // high above the flat ground).
    Set3(c.receivedSurface, 0, std::cos(tilt), std::sin(tilt));
    game::RemoteCarMotionStep(car_);
    ASSERT_EQ(c.airborne, 1);
    SCOPED_TRACE(tilt);
    if (tilt < 0.6f) {
      // Its pitch taken; the difference to the flat ground below, turned
      // over for a forward car.
      EXPECT_NEAR(float(c.acceptedSurfaceTilt[0]), tilt, 1e-5f);
      EXPECT_NEAR(float(c.acceptedSurfaceTilt[1]), 0.0f, 1e-5f);
      EXPECT_NEAR(float(c.acceptedTiltDifference[0]), tilt, 1e-5f);
      EXPECT_NEAR(float(c.acceptedTiltDifference[1]), 0.0f, 1e-5f);
    } else {
      EXPECT_EQ(float(c.acceptedSurfaceTilt[0]), 0.1f);
      EXPECT_EQ(float(c.acceptedSurfaceTilt[1]), 0.05f);
      EXPECT_EQ(float(c.acceptedTiltDifference[0]), 0.2f);
      EXPECT_EQ(float(c.acceptedTiltDifference[1]), 0.15f);
    }
  }
}

// On the ground with level surfaces the body's up vector is the received
// pitch p then roll r applied to the vertical: (-cos p sin r, cos p cos r,
// sin p), whose pitch is a = atan2(sin p, cos p cos r) and roll r. The
// offsets are z sin(+-a) + x sin(+-r) - bias (wheels 0 and 1 +a, 2 and 3 -a;
// wheels 0 and 2 -r, 1 and 3 +r), each held within its axle's limits.
TEST_F(MotionStep, TheOrientationAndTheSuspensionOffsetsFollowTheReceivedPitchAndRoll) {
  struct Case {
    float pitch, roll, a;
    float offsets[4];
  };
  // Raw offsets about 0.119, 0.249, 0.140, 0.309: wheel 1 over the front's
  // 0.2, wheel 3 over the rear's 0.25. Negated angles: about -0.220,
  // -0.350, -0.240, -0.409: wheel 1 under the front's -0.3, wheel 3 under
  // the rear's -0.25.
  const float a = std::atan2(std::sin(0.2f), std::cos(0.2f) * std::cos(0.1f));
  const float sa = std::sin(a), sr = std::sin(0.1f);
  const Case cases[] = {
      {0.2f, 0.1f, a, {1.1f * sa - 0.5f * sr - 0.05f, 0.2f, -1.3f * -sa - 0.7f * sr - 0.05f, 0.25f}},
      {-0.2f, -0.1f, -a, {-1.1f * sa + 0.5f * sr - 0.05f, -0.3f, -1.3f * sa + 0.7f * sr - 0.05f, -0.25f}},
  };
  for (const Case& k : cases) {
    SetUp();
    game::RaceCar& c = R();
    Place(0.5f, 5);  // caught by the ground: not airborne
    c.receivedOrientation = Orientation(k.pitch, 0, k.roll);
    game::RemoteCarMotionStep(car_);
    ASSERT_EQ(c.airborne, 0);
    const std::vector<float> angles = Angles(c.targetOrientation);
    EXPECT_NEAR(angles[0], k.a, 1e-5f);
    EXPECT_NEAR(angles[1], 0.0f, 1e-5f);
    EXPECT_NEAR(angles[2], k.roll, 1e-5f);
    EXPECT_EQ(std::memcmp(&c.smoothedOrientation, &c.targetOrientation, sizeof c.targetOrientation), 0);
    for (int w = 0; w < 4; ++w) {
      EXPECT_NEAR(float(c.wheelHeights[w]), k.offsets[w], 1e-5f) << k.pitch << " wheel " << w;
      EXPECT_NEAR(float(c.wheelPositions[w][1]), (w < 2 ? 0.7f : 0.9f) + k.offsets[w], 1e-5f) << w;
    }
  }
}

TEST_F(MotionStep, SmoothingChoosesTheDisplayHeading) {
  for (const auto& [on, heading] : {std::pair{uint8_t(1), 0.6f}, {uint8_t(0), 0.3f}}) {
    SetUp();
    game::kRemoteSmoothingSettings->smoothingOn = on;
    R().targetOrientation = Orientation(0, 0.3f, 0);
    R().smoothedOrientation = Orientation(0, 0.6f, 0);
    Set3(R().receivedVelocity, 0, 0, -0.01f);
    game::RemoteCarMotionStep(car_);
    EXPECT_NEAR(Angles(R().targetOrientation)[1], heading, 1e-5f) << int(on);
  }
}

// ---- The steer step -----------------------------------------------------------

class SteerStep : public RemoteCarSteps {
 protected:
  void SetUp() override {
    RemoteCarSteps::SetUp();
    game::RemoteCarConstants& k = RK();
    k.smoothingUpperBound = 1;
    k.smoothingLowerBound = 0;
    k.subStepDensity = 1;
    game::RemoteSmoothingSettings& s = *game::kRemoteSmoothingSettings;
    s.smoothingOn = 1;
    s.positionGain = 0.1f;
    s.velocityErrorGain = 1;
    s.headingGain = 0.1f;
    s.headingRateGain = 0.3f;
    game::RaceCar& c = R();
    Set3(c.smoothedPosition, 0, 0, -32);
    Set3(c.targetPosition, 4, 0, -32);
    Set3(c.receivedVelocity, 1, 0, 0);
    Set3(c.smoothedVelocity, 0.5f, 0, 0);
    Set3(c.receivedSpin, 0, -0.1f, 0);
    c.targetOrientation = Orientation(0.05f, 0.5f, -0.02f);
    c.orientation = Orientation(0, 0.25f, 0);
    c.remoteHeading = 0.2f;
    c.remoteHeadingChange = 0.05f;
    Set3(c.smoothedSurface, 1, 0, 0);
    c.searchPathPoint = 2;
  }
};

TEST_F(SteerStep, WithoutADecodedRecordNothingChanges) {
  R().recordDecoded = 0;
  const std::vector<uint8_t> before = CarBytes(0);
  game::RemoteCarSteerStep(car_);
  EXPECT_EQ(CarBytes(0), before);
}

TEST_F(SteerStep, WithoutSmoothingTheShownStateSnapsToTheReceivedOne) {
  game::kRemoteSmoothingSettings->smoothingOn = 0;
  game::RaceCar& c = R();
  game::RemoteCarSteerStep(car_);
  EXPECT_EQ(float(c.smoothedPosition[0]), 4.0f);
  EXPECT_EQ(std::memcmp(&c.smoothedOrientation, &c.targetOrientation, sizeof c.targetOrientation), 0);
  EXPECT_EQ(std::memcmp(&c.orientation, &c.targetOrientation, sizeof c.targetOrientation), 0);
  // Nothing else: the velocity and the heading filter stay.
  EXPECT_EQ(float(c.smoothedVelocity[0]), 0.5f);
  EXPECT_EQ(float(c.remoteHeading), 0.2f);
}

// The heading error e = 0.5 - 0.2, the rate error r = 0.1 - 0.05: the rate
// becomes 0.05 + 0.1 e + 0.3 r = 0.095 and the heading 0.295. The velocity
// 0.5 + 0.1 (4 - 0) - 1 (0.5 - 1) = 1.4 moves the position in
// trunc(1.4 + 1) = 2 sub-steps.
TEST_F(SteerStep, TheHeadingAndThePositionArePulledTowardTheReceivedOnes) {
  game::RaceCar& c = R();
  game::RemoteCarSteerStep(car_);
  EXPECT_NEAR(float(c.remoteHeadingChange), 0.095f, 1e-6f);
  EXPECT_NEAR(float(c.remoteHeading), 0.295f, 1e-6f);
  const std::vector<float> a = Angles(c.smoothedOrientation);
  EXPECT_NEAR(a[0], 0.05f, 1e-5f);
  EXPECT_NEAR(a[1], 0.295f, 1e-5f);
  EXPECT_NEAR(a[2], -0.02f, 1e-5f);
  EXPECT_NEAR(float(c.smoothedPosition[0]), 1.4f, 1e-5f);
  EXPECT_EQ(float(c.smoothedPosition[2]), -32.0f);
  EXPECT_NEAR(float(c.smoothedVelocity[0]), 1.4f, 1e-5f);
  // The surface vector turned by minus the received heading: (x, z) =
  // (cos 0.5, sin 0.5).
  EXPECT_NEAR(float(c.smoothedSurface[0]), std::cos(0.5f), 1e-5f);
  EXPECT_NEAR(float(c.smoothedSurface[2]), std::sin(0.5f), 1e-5f);
}

TEST_F(SteerStep, NoSubStepLeavesThePositionAndAZeroVelocity) {
  RK().subStepDensity = -10;  // trunc(1.4 x -10 + 1) is below one
  game::RaceCar& c = R();
  game::RemoteCarSteerStep(car_);
  EXPECT_EQ(float(c.smoothedPosition[0]), 0.0f);
  EXPECT_EQ(float(c.smoothedVelocity[0]), 0.0f);
}

TEST_F(SteerStep, TheSubStepsAreCappedOnce) {
  vk8test::LogCapture log;
  RK().subStepDensity = 1000;  // 1401 sub-steps asked for
  game::RaceCar& c = R();
  game::RemoteCarSteerStep(car_);
  EXPECT_NEAR(float(c.smoothedPosition[0]), 1.4f, 1e-4f);
  game::RemoteCarSteerStep(car_);
  int said = 0;
  for (const std::string& line : log.Lines()) said += line.find("sub-steps cut to") != std::string::npos;
  EXPECT_EQ(said, 1);
}

TEST_F(SteerStep, TheCoursesWallsStopTheMove) {
  game::CourseAreaMapInitialiser();
  game::LoadCourseAreaTreeA(game::CourseAreaMapObject.address(), placed_.treeA);
  game::RaceCar& c = R();
  // Toward the outer wall at z = -44, 15 units away in one frame.
  Set3(c.targetPosition, 0, 0, -32);
  Set3(c.receivedVelocity, 0, 0, -15);
  Set3(c.smoothedVelocity, 0, 0, -15);
  game::RemoteCarSteerStep(car_);
  EXPECT_GT(float(c.smoothedPosition[2]), -44.0f);
  EXPECT_LT(float(c.smoothedPosition[2]), -32.0f);
  EXPECT_NEAR(float(c.smoothedVelocity[2]), float(c.smoothedPosition[2]) + 32.0f, 1e-5f);
}

// ---- ReduceAngle --------------------------------------------------------------

// ---- The wheel step ----------------------------------------------------------

class WheelStep : public RemoteCarSteps {
 protected:
  void SetUp() override {
    RemoteCarSteps::SetUp();
    WritePowerBlock();
    BindPowerUnit(car_);
    game::RaceCar& c = R();
    c.startRecordValue = 1;  // the lock base
    c.remoteRecordAge = 0;
    c.smoothedSteering = 0;
    c.receivedPublishedValue = 0;
    c.smoothedOrientation = Orientation(0, 0, 0);
    Set3(c.previousSmoothedPosition, 100, 5, 200);
    Move(0, -10);
  }
  // The smoothed position a frame's (dx, 0, dz) on from the previous one.
  void Move(float dx, float dz) {
    game::RaceCar& c = R();
    Set3(c.smoothedPosition, float(c.previousSmoothedPosition[0]) + dx, 5, float(c.previousSmoothedPosition[2]) + dz);
  }
};

TEST_F(WheelStep, WithoutADecodedRecordNothingChanges) {
  R().recordDecoded = 0;
  const std::vector<uint8_t> before = CarBytes(0);
  game::RemoteCarWheelStep(car_);
  EXPECT_EQ(CarBytes(0), before);
}

TEST_F(WheelStep, TheSmoothedStateBecomesTheBodys) {
  game::RaceCar& c = R();
  const game::Quaternion q = Orientation(0.1f, 0.7f, -0.2f);
  c.smoothedOrientation = q;
  Set3(c.receivedVelocity, 3, 4, 12);
  Set3(c.receivedSpin, 0.5f, -0.25f, 2);
  Move(10, -10);
  game::RemoteCarWheelStep(car_);
  const float want[3] = {110, 5, 190};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(float(c.position[i]), want[i]) << i;
    EXPECT_EQ(float(c.previousSmoothedPosition[i]), want[i]) << i;
  }
  EXPECT_EQ(float(c.smoothedVelocity[0]), 10.0f);
  EXPECT_EQ(float(c.smoothedVelocity[1]), 0.0f);
  EXPECT_EQ(float(c.smoothedVelocity[2]), -10.0f);
  EXPECT_EQ(std::memcmp(&c.orientation, &q, sizeof q), 0);
  EXPECT_EQ(std::memcmp(&c.targetOrientation, &q, sizeof q), 0);
  EXPECT_EQ(float(c.velocity[2]), 12.0f);
  EXPECT_EQ(float(c.scaledSpeed), 13.0f);  // 3, 4, 12
  EXPECT_EQ(float(c.vectorD[1]), -0.25f);
  // With no new position the displacement is zero.
  game::RemoteCarWheelStep(car_);
  EXPECT_EQ(float(c.smoothedVelocity[0]), 0.0f);
}

// The shown steering (+0x1658) and the smoothed one (+0x1DD0) by case: the
// record's age weighs the received angle against the drift angle (the
// direction of travel against the heading 0, whose forward is -z; backwards
// folded about a half turn), the smoothed angle moves at most the step limit
// (0.05 unless a case says), and the lock base bounds what is shown.
TEST_F(WheelStep, TheShownSteeringFollowsTheRecordWithinTheStepAndTheLock) {
  struct Case {
    const char* what;
    int32_t age;
    float received, dx, dz, start, limit, lock, steer, smoothed;
  } cases[] = {
      {"a new record: the received angle", 0, 0.02f, 0, -10, 0, 0.05f, 1, 0.02f, 0.02f},
      {"at most the step limit up", 0, 0.3f, 0, -10, 0, 0.05f, 1, 0.05f, 0.05f},
      {"and down", 0, -0.3f, 0, -10, 0.1f, 0.05f, 1, 0.05f, 0.05f},
      {"half the age limit: half and half", 90, 0.3f, -10, -10, 0, 1, 1, 0.15f + 0.5f * 0.785398f,
       0.15f + 0.5f * 0.785398f},
      {"old: the drift angle alone", 180, 0.3f, -10, -10, 0, 1, 1, 0.785398f, 0.785398f},
      {"older still: the weight stays at the bound", 900, 0.3f, -10, -10, 0, 1, 1, 0.785398f, 0.785398f},
      {"travelling straight back: no drift", 180, 0.3f, 0, 10, 0.2f, 1, 1, 0, 0},
      {"back and to the left: folded, the other way", 180, 0.3f, -1, 10, 0, 1, 1, -0.0996687f, -0.0996687f},
      {"beyond the lock: the lock", 0, 0.3f, 0, -10, 0.12f, 0.05f, 0.1f, 0.1f, 0.17f},
      {"beyond the lock the other way", 0, -0.3f, 0, -10, -0.12f, 0.05f, 0.1f, -0.1f, -0.17f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    game::RaceCar& c = R();
    Set3(c.previousSmoothedPosition, 100, 5, 200);
    c.remoteRecordAge = k.age;
    c.receivedPublishedValue = k.received;
    c.smoothedSteering = k.start;
    c.startRecordValue = k.lock;
    RK().steeringStepLimit = k.limit;
    Move(k.dx, k.dz);
    game::RemoteCarWheelStep(car_);
    EXPECT_NEAR(float(c.publishedValue), k.steer, 1e-5f);
    EXPECT_NEAR(float(c.smoothedSteering), k.smoothed, 1e-5f);
  }
}

TEST_F(WheelStep, TheFrontWheelsSpinAndSteerTheRearOnlySpinAndTheGearIsCopied) {
  game::RaceCar& c = R();
  for (int w = 0; w < 4; ++w) {
    c.wheelAngles[w].angle[1] = 7;
    c.wheelAngles[w].angle[2] = 8;
    c.wheelAngles[w].order = 9;
  }
  c.receivedPublishedValue = 0.03f;
  std::vector<float> spins[2];
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "forward" : "backward");
    for (int w = 0; w < 4; ++w) c.wheelsB.wheels[w].angles.angle[0] = 0;
    Move(0, run == 0 ? -400 : 400);
    game::RemoteCarWheelStep(car_);
    for (int w = 0; w < 4; ++w) {
      const float spin = c.wheelsB.wheels[w].angles.angle[0];
      spins[run].push_back(spin);
      EXPECT_NE(spin, 0.0f) << w;
      EXPECT_EQ(float(c.wheelAngles[w].angle[0]), game::WrapAngleValue(-spin)) << w;
    }
    for (int w = 0; w < 2; ++w) {
      EXPECT_EQ(float(c.wheelAngles[w].angle[1]), float(c.publishedValue)) << w;
      EXPECT_EQ(float(c.wheelAngles[w].angle[2]), 0.0f) << w;
      EXPECT_EQ(int32_t(c.wheelAngles[w].order), 0) << w;
    }
    for (int w = 2; w < 4; ++w) {
      EXPECT_EQ(float(c.wheelAngles[w].angle[1]), 7.0f) << w;
      EXPECT_EQ(float(c.wheelAngles[w].angle[2]), 8.0f) << w;
      EXPECT_EQ(int32_t(c.wheelAngles[w].order), 9) << w;
    }
    const game::PowerUnit& p = c.powerUnit;
    EXPECT_EQ(int32_t(c.gearDisplay), int32_t(p.gear));
    EXPECT_EQ(int32_t(c.gearDisplayB), int32_t(p.gear) + 1);
    EXPECT_EQ(float(c.engineSpeedMultiple), float(p.engineSpeed));
    EXPECT_EQ(std::bit_cast<uint32_t>(float(c.engineSpeedMultipleB)), std::bit_cast<uint32_t>(float(p.engineSpeedMultiple)));
  }
  // Forward and backward travel turn the wheels opposite ways.
  for (int w = 0; w < 4; ++w) EXPECT_LT(spins[0][w] * spins[1][w], 0.0f) << w;
}

TEST_F(RemoteCarSteps, ReduceAngleTakesOffWholePeriodsThenAtMostTenStepsEachWay) {
  struct Case {
    const char* what;
    float in;
    float out;
  };
  // The test's constants: period 1, bounds 0.5 and -0.5, step 0.25 (the
  // period's whole multiples come off first; the step folds the rest).
  RK().inversePeriod = 1.0;
  RK().period = 1.0;
  RK().upperBound = 0.5;
  RK().lowerBound = -0.5;
  RK().step = 0.25;
  const Case cases[] = {
      {"inside", 0.25f, 0.25f},
      {"whole periods off", 3.25f, 0.25f},
      {"toward zero for negatives", -3.25f, -0.25f},
      {"at the upper bound: one step down", 0.5f, 0.25f},
      {"at the lower bound: one step up", -0.5f, -0.25f},
      {"0.875 is two steps down then inside", 2.875f, 0.375f},
  };
  for (const Case& k : cases) {
    WriteBE<float>(kAngle, k.in);
    game::ReduceAngle(kAngle);
    EXPECT_FLOAT_EQ(rex::Load<float>(kAngle), k.out) << k.what;
  }
  // A step so small that ten do not bring it inside: it stops after ten.
  RK().step = 0.01;
  WriteBE<float>(kAngle, 0.9f);
  game::ReduceAngle(kAngle);
  EXPECT_NEAR(rex::Load<float>(kAngle), 0.8f, 1e-6f);
  WriteBE<float>(kAngle, -0.9f);
  game::ReduceAngle(kAngle);
  EXPECT_NEAR(rex::Load<float>(kAngle), -0.8f, 1e-6f);
  // A NaN stays a NaN; a huge angle saturates its period count.
  WriteBE<float>(kAngle, kNaN);
  game::ReduceAngle(kAngle);
  EXPECT_TRUE(std::isnan(rex::Load<float>(kAngle)));
}

TEST_F(RemoteCarSteps, ReduceAngleWithTheStandInPeriodFoldsIntoOneTurn) {
  for (float a : {0.0f, 1.0f, -3.0f, 4.0f, -7.5f, 100.0f}) {
    const float r = game::ReduceAngleValue(a);
    EXPECT_LE(std::fabs(r), kPi + 1e-5f) << a;
    EXPECT_NEAR(std::remainder(double(r) - double(a), 2 * 3.14159265358979), 0.0, 1e-4) << a;
  }
}

// x^0.5 with the stand-in constants: within 3e-3 of std::pow relative (the
// two-term logarithm errs most near m = 0.5, the Pade form near |phi| =
// ln 2 / 2); x not above the lower bound gives the bound.
TEST_F(RemoteCarSteps, PowFixedExponentFollowsThePowerItApproximates) {
  for (float x : {1e-6f, 0.01f, 0.3f, 0.5f, 0.7f, 1.0f, 1.5f, 2.0f, 3.0f, 10.0f, 1234.5f, 1e6f}) {
    const float want = std::pow(x, 0.5f);
    EXPECT_NEAR(game::PowFixedExponent(x) / want, 1.0f, 3e-3f) << x;
  }
  // At x = 1 (m = 0.5, e = 1) the two-term logarithm gives ln 2 - 0.6914:
  // 1.0009, the worst of the mantissa range.
  EXPECT_NEAR(game::PowFixedExponent(1.0f), 1.0009f, 1e-4f);
  for (float x : {0.0f, -2.0f, kNaN}) EXPECT_EQ(game::PowFixedExponent(x), 0.0f) << x;
  // Another exponent: the cube.
  RK().powExponent = 3;
  EXPECT_NEAR(game::PowFixedExponent(1.7f) / (1.7f * 1.7f * 1.7f), 1.0f, 1e-2f);
}

}  // namespace
}  // namespace cartest
