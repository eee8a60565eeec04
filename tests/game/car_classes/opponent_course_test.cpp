// The opponent's CarSpec binding, pose and odometer, its class table, its
// course following (the lateral frames, the target heading, the curvature
// scan, the heading bias) and its drivetrain step.

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "game/car_classes/player_car.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/car_motion.h"
#include "game/common/common.h"
#include "game/course/area_map.h"
#include "game/course/path_object.h"
#include "game/math/math.h"
#include "opponent_test.h"

namespace {

using game::RaceCar;
constexpr float kOpponentCoursePi = std::numbers::pi_v<float>;

class OpponentCourse : public opptest::OpponentTest {
 protected:
  void SetUp() override {
    OpponentTest::SetUp();
    car_ = PlaceOpponent(0, 3.0f, 0, 7);
    UseTestClassTable(0);
    game::SetCarMode(car_, game::kCarModeRacing);
  }
  RaceCar& R() { return C(0); }
  game::OpponentDriveState& D() { return C(0).body.drive; }
  void Slot(uint32_t slot, vk8test::FakeRoutine routine) {
    WriteBE<uint32_t>(kTable + 4 * slot, fakes_.AddAnywhere(std::move(routine)));
  }
  // Course point n's edge widths (+14 upper, +16 lower), grid units.
  void Widths(int n, int16_t upper, int16_t lower) {
    const uint32_t point = ReadBE<uint32_t>(game::CourseLine.address()) + 24 * uint32_t(n);
    WriteBE<int16_t>(point + 14, upper);
    WriteBE<int16_t>(point + 16, lower);
  }
  // The round course of the game folder in place of the fixture course.
  void UseRoundCourse() {
    const vk8test::FixtureCourse course = vk8test::MakeRoundCourse(256, 14, game::kStandInGridScale);
    placed_ = vk8test::PlaceCourse(course, kCourseBase,
                                   [this](uint32_t a, const auto& b) { WriteBytes(a, b.data(), b.size()); });
    game::SetUpCourseLine(game::CourseLine.address(), placed_.points, placed_.pointBytes, placed_.profile,
                          placed_.spans, placed_.spanBytes, placed_.gridA, placed_.gridB);
    WriteLineTable(256);
  }

  uint32_t car_ = 0;
};

// ---- CarSpec binding, pose, odometer and the class table ------------------------

TEST_F(OpponentCourse, TheSpecBindingSetsTheDriveStateAndStepsTheSeedOnce) {
  // Two opponents with the same seed: the same first wander time, one
  // random step each (from the seed 7: 7 x 1664525 + 1013904223).
  const uint32_t other = PlaceOpponent(1, 3.0f, 0, 7);
  const uint32_t seed = 7u * 1664525u + 1013904223u;
  for (uint32_t car : {car_, other}) {
    const RaceCar& c = game::CarAt(car);
    EXPECT_EQ(uint32_t(c.seed), seed);
    EXPECT_EQ(float(c.body.drive.wanderTimer), std::fma(float(seed >> 8), O().wanderTimeScale, 1.0f));
    EXPECT_EQ(c.body.drive.lineMode, 1);
    EXPECT_EQ(uint32_t(c.body.drive.specCopy), car + 0xBE8);
    EXPECT_EQ(float(c.body.drive.value40), O().baseScaleCap);
    // The drive yaw along the course at the start point (3): its heading
    // plus a quarter turn.
    const float h = game::WrapAngleValue(game::GetPathPointHeading(game::CourseLine.address(), 3));
    EXPECT_FLOAT_EQ(float(c.body.drive.headingReference), game::WrapAngleValue(h + 0.5f * kOpponentCoursePi));
    EXPECT_EQ(c.autoDrive, -1);
    EXPECT_EQ(c.classWordB, 1);
    EXPECT_EQ(uint32_t(c.spec), uint32_t(kSpecEntry));
    EXPECT_EQ(Bytes(car + 0xBE8, 412), Bytes(kSpec, 412)) << "its own copy of the CarSpec data";
  }
}

TEST_F(OpponentCourse, ThePoseTakesTheHeadingAsStoredWhereThePlayersWrapsIt) {
  RaceCar& c = R();
  c.body.position[0] = 2.0f;
  c.body.position[2] = -3.0f;
  c.body.angles.angle[1] = 4.0f;  // outside the half-open period
  c.orientation.x = 0.1f;         // a pitch that tilts the corners
  c.orientation.w = 0.995f;
  game::UpdateOpponentPose(car_);
  EXPECT_EQ(float(c.tracker.x), 2.0f * K().courseScale);
  EXPECT_EQ(float(c.tracker.z), 3.0f * K().courseScale);
  EXPECT_EQ(float(c.tracker.heading), 4.0f);
  const std::vector<uint8_t> corners = Bytes(car_ + 0x490, 32);
  game::UpdatePlayerPose(car_);
  EXPECT_FLOAT_EQ(float(c.tracker.heading), 4.0f - 2.0f * kOpponentCoursePi);
  EXPECT_EQ(Bytes(car_ + 0x490, 32), corners) << "the same tilted corners";
}

TEST_F(OpponentCourse, TheOdometerCountsPointsTheShortWayAndTheDistanceInSteps) {
  // 102 a point; the 16-point loop's start line crossed both ways; the
  // distance in steps of at least 100, at most 2,000,000,000. The index
  // comes from the tracker's course distance.
  struct Case {
    int32_t before;
    float position;
    int32_t progress, reference, distance;
    int32_t progress_after, reference_after, distance_after, moved;
  } cases[] = {
      {5, 5.5f, 1000, 1000, 0, 1000, 1000, 0, 0},                   // no new point
      {5, 6.25f, 1000, 1000, 0, 1102, 1102, 102, 1},                // one point on
      {5, 6.25f, 1000, 1050, 0, 1102, 1050, 0, 1},                  // 52 since the reference: not yet
      {15, 0.5f, 1000, 1000, 7, 1102, 1102, 109, 1},                // over the start line: one point on
      {0, 15.5f, 1000, 1000, 7, 898, 898, 109, 1},                  // back over it: one point back
      {5, 6.25f, 1000, 1000, 1999999950, 1102, 1102, 2000000000, 1},  // the cap
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.position);
    RaceCar& c = R();
    c.body.courseIndex = t.before;
    c.tracker.courseDistance = t.position;
    c.tracker.startDistance = t.position - 0.5f;
    c.tracker.lateral = 1.5f;
    c.body.progress = t.progress;
    c.body.progressReference = t.reference;
    c.body.distance = t.distance;
    c.body.lateralFraction = 0.7f;
    game::UpdateOpponentOdometer(car_);
    EXPECT_EQ(c.body.progress, t.progress_after);
    EXPECT_EQ(c.body.progressReference, t.reference_after);
    EXPECT_EQ(c.body.distance, t.distance_after);
    EXPECT_EQ(c.body.moved, t.moved);
    // The fractions and distances, whether the point changed or not.
    const float f = t.position - std::floor(t.position);
    EXPECT_EQ(float(c.body.pointFraction), f);
    EXPECT_EQ(float(c.body.lateralScaled), 1.5f * K().courseLengthScale);
    EXPECT_EQ(float(c.body.lateralFraction), 0.0f);
    EXPECT_EQ(c.body.progressLessFraction, t.progress_after - int32_t(f * K().courseLengthScale * K().progressScale));
    EXPECT_EQ(float(c.body.courseSpeed), 0.5f * K().courseSpeedScale);
  }
}

TEST_F(OpponentCourse, TheClassTableHoldsThePhasesAndTheDrivingOperations) {
  struct Case {
    uint32_t slot, routine;
  } const cases[] = {
      {22, rex::HostRoutineAddress<&game::UpdateOpponentOdometer>()},
      {23, rex::HostRoutineAddress<&game::UpdateOpponentPose>()},
      {24, rex::HostRoutineAddress<&game::ApplyOpponentGripForce>()},
      {25, rex::HostRoutineAddress<&game::GetOpponentRoadRatio>()},
      {26, rex::HostRoutineAddress<&game::RacingLateralToMetres>()},
      {27, rex::HostRoutineAddress<&game::MetresToCourseLateral>()},
      {28, rex::HostRoutineAddress<&game::CourseLateralToMetres>()},
      {29, rex::HostRoutineAddress<&game::StartOpponentShift>()},
      {30, rex::HostRoutineAddress<&game::UpdateLaneWander>()},
      {31, rex::HostRoutineAddress<&game::StepOpponentShift>()},
      {32, rex::HostRoutineAddress<&game::ScanCourseCurvature>()},
      {33, rex::HostRoutineAddress<&game::SteerOpponentToHeading>()},
      {34, rex::HostRoutineAddress<&game::StepOpponentDrivetrain>()},
      {35, rex::HostRoutineAddress<&game::UpdateOpponentThrottle>()},
      {36, rex::HostRoutineAddress<&game::ResolveCarCourseContact>()},
      {37, rex::HostRoutineAddress<&game::OpponentPhase1>()},
      {43, rex::HostRoutineAddress<&game::OpponentPhase7>()},
      {49, rex::HostRoutineAddress<&game::OpponentPhase13>()},
      {50, rex::HostRoutineAddress<&game::FollowCourseLine>()},
      {52, rex::HostRoutineAddress<&game::OffsetCourseIndex>()},
      {53, rex::HostRoutineAddress<&game::ComputeTargetHeading>()},
      {54, rex::HostRoutineAddress<&game::SetFullThrottle>()},
      {55, rex::HostRoutineAddress<&game::RunHeadingBias>()},
      {56, rex::HostRoutineAddress<&game::NoOp>()},
      {57, rex::HostRoutineAddress<&game::StepOpponentCar>()},
      {58, rex::HostRoutineAddress<&game::UpdateLaneChoice>()},
      {59, rex::HostRoutineAddress<&game::UpdateOpponentBaseScale>()},
      {60, rex::HostRoutineAddress<&game::UpdateOpponentTimeScale>()},
  };
  for (const Case& t : cases) EXPECT_EQ(ReadBE<uint32_t>(game::kOpponentCarClassTable + 4 * t.slot), t.routine) << t.slot;
}

// ---- The lateral frames ------------------------------------------------------------

TEST_F(OpponentCourse, TheConversionsBetweenMetresAndTheFramesFollowTheSideOfTheLine) {
  // Point 0: upper width 32767 grid units (7.99976 m), lower 24576 (6 m);
  // point 1 a road 1000 units (0.24 m) either side, too narrow for the
  // trim of 1.5 m. The line scale 0.5 m a table unit.
  O().lineScale = 0.5f;
  Widths(1, 1000, 1000);
  const float upper = 32767.0f / 4096.0f - 1.5f, lower = 6.0f - 1.5f;
  struct Case {
    int32_t point;
    float metres, course;  // MetresToCourseLateral(metres) == course
  } cases[] = {
      {0, 2.0f, 2.0f / upper}, {0, 0.0f, 0.0f}, {0, -2.0f, -2.0f / lower},
      {1, 0.5f, 1.0f},   // no width: the edge value of the side
      {1, -0.5f, -1.0f},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.metres);
    EXPECT_FLOAT_EQ(game::MetresToCourseLateral(car_, t.point, t.metres), t.course);
  }
  EXPECT_FLOAT_EQ(game::CourseLateralToMetres(car_, 0, 0.5f), 0.5f * upper);
  EXPECT_FLOAT_EQ(game::CourseLateralToMetres(car_, 0, -0.5f), -0.5f * lower);
  EXPECT_EQ(game::CourseLateralToMetres(car_, 1, 0.5f), 0.0f) << "no width: zero";
  // The racing-line frame round a line at 2 table units (1 m): 0 is the
  // line; 1 the positive edge less the unit margin and the trim; the slope
  // never below zero (point 1).
  WriteBE<float>(kLineTable, 2.0f);
  WriteBE<float>(kLineTable + 8, 2.0f);
  EXPECT_EQ(game::RacingLateralToMetres(car_, 0, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(game::RacingLateralToMetres(car_, 0, 1.0f), (32767.0f / 4096.0f - 1.0f) - 1.5f);
  EXPECT_FLOAT_EQ(game::RacingLateralToMetres(car_, 0, -1.0f), 1.0f - ((6.0f - 1.0f) + 1.0f - 1.5f));
  EXPECT_EQ(game::RacingLateralToMetres(car_, 1, 1.0f), 1.0f) << "slope 0 past the line";
  // The index for the table and the points wraps by the loop: 16 is 0.
  EXPECT_EQ(game::OffsetCourseIndex(car_, 14, 3), 1);
  EXPECT_EQ(game::OffsetCourseIndex(car_, 1, -3), 14);
}

// A racing-line table shorter than the course's loop (4 entries for 16
// points) is read with the index wrapped into it, said once: point 5 reads
// entry 1, never the bytes past the table.
TEST_F(OpponentCourse, AShortRacingLineTableIsReadWrapped) {
  O().lineScale = 0.5f;
  WriteBE<float>(kLineTable + 8 * 1, 2.0f);
  WriteBE<float>(kLineTable + 8 * 5, 9.0f);  // past the table's end
  EXPECT_EQ(game::RacingLateralToMetres(car_, 5, 0.0f), 4.5f) << "the whole table read";
  vk8test::LogCapture capture;
  game::SetRacingLineEntries(4);
  EXPECT_EQ(game::RacingLateralToMetres(car_, 5, 0.0f), 1.0f);
  EXPECT_EQ(game::RacingLateralToMetres(car_, 1, 0.0f), 1.0f);
  EXPECT_EQ(game::RacingLateralToMetres(car_, 13, 0.0f), 1.0f);
  EXPECT_TRUE(capture.Contains("[cars] the racing-line table has 4 entries, fewer than the course's points; it is read wrapped"));
  game::SetRacingLineEntries(0);
}

// ---- Target heading, curvature, heading bias --------------------------------------

TEST_F(OpponentCourse, TheTargetHeadingOnAStraightPointsAlongItAndAsideToTheLateralTarget) {
  // On side 0 of the fixture course (course points 0 to 3 along +x, a
  // point every 16 m) with slot 52 giving the next point: the target one
  // point on, straight along +x (the angle 0 in the x-z plane), or, at a
  // lateral position of the course-line frame, aside by its metres:
  // the line's lateral axis at the side's heading (-pi/2) is (0, -1).
  Slot(game::kOpponentSlotOffsetIndex, [](rex::PPCContext& ctx, uint8_t*) { ctx.r3.s64 = ctx.r4.s32 + 1; });
  RaceCar& c = R();
  const uint32_t path = game::CourseLine.address();
  const float x1 = ReadBE<float>(ReadBE<uint32_t>(path) + 24);
  const float z1 = ReadBE<float>(ReadBE<uint32_t>(path) + 28);
  c.body.courseIndex = 1;
  c.tracker.courseDistance = 1.0f;
  c.tracker.x = x1;
  c.tracker.z = z1;
  c.tracker.height = 0.0f;
  D().lineMode = 1;
  struct Case {
    float lateral;  // course-line frame
    float angle;
  } const cases[] = {{0.0f, 0.0f}, {0.5f, -std::atan2(0.5f * (32767.0f / 4096.0f - 1.5f), 16.0f)}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.lateral);
    D().courseLateral = t.lateral;
    EXPECT_NEAR(game::ComputeTargetHeading(car_), t.angle, 2e-4f);
  }
}

TEST_F(OpponentCourse, TheTargetHeadingOnABendIsTheChordToThePointTenAhead) {
  // The folder's circle: from point 40 on the line, the chord to point 50
  // (body x = course x, body z = -course z), whatever the lateral frame.
  UseRoundCourse();
  RaceCar& c = R();
  const uint32_t points = ReadBE<uint32_t>(game::CourseLine.address());
  const auto x = [points](int i) { return game::Load<float>(points + 24 * uint32_t(i)); };
  const auto z = [points](int i) { return game::Load<float>(points + 24 * uint32_t(i) + 4); };
  c.body.courseIndex = 40;
  c.tracker.courseDistance = 40.0f;
  c.tracker.x = x(40);
  c.tracker.z = z(40);
  c.tracker.height = 0.0f;
  const float chord = std::atan2(-(z(50) - z(40)), x(50) - x(40));
  for (int32_t mode : {0, 1}) {
    D().lineMode = mode;
    D().racingLateral = 0.0f;
    D().courseLateral = 0.0f;
    EXPECT_NEAR(game::ComputeTargetHeading(car_), chord, 2e-4f) << mode;
  }
}

TEST_F(OpponentCourse, TheCurvatureScanRunsAcrossTheLoopsEnd) {
  // The circle turns 2 pi / 256 a point. Slow (the look-ahead minimum, 4
  // m) from point 254 travelling along the line toward its target: the
  // scan starts there (4 x 0.1 truncates to 0) and takes 12 steps of 0.34375
  // m: the first from the travel direction to point 254's (none), then 11
  // of a point each, across the end to point 9.
  UseRoundCourse();
  RaceCar& c = R();
  const float step = 2.0f * kOpponentCoursePi / 256.0f;
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    D().lineMode = mode;
    c.body.courseIndex = 254;
    c.body.speed = 0.5f;
    const float heading = game::WrapAngleValue(game::GetPathPointHeading(game::CourseLine.address(), 254) + 0.5f * kOpponentCoursePi);
    game::Store<float>(car_ + 0x740 + 0x33C, heading);
    D().targetHeading = heading;
    game::ScanCourseCurvature(car_);
    EXPECT_EQ(float(D().lookAhead), 4.0f);
    EXPECT_NEAR(float(D().totalTurn), 11.0f * step, 1e-4f);
    EXPECT_NEAR(std::fabs(float(D().negativeTurn) + float(D().positiveTurn)), 11.0f * step, 1e-4f);
    EXPECT_NEAR(std::fabs(float(D().sharpestTurn)), step, 1e-4f);
    EXPECT_FLOAT_EQ(float(D().curvatureDemand), O().frameStep * float(D().totalTurn));
  }
  // Fast: held at the look-ahead maximum.
  c.body.speed = 50.0f;
  game::ScanCourseCurvature(car_);
  EXPECT_EQ(float(D().lookAhead), 20.0f);
}

TEST_F(OpponentCourse, AHeadingBiasEndsAtItsEndPointAcrossTheStartLine) {
  // A manoeuvre armed at point 254 to end at point 2 of the 16-point loop:
  // at point 15 it runs on (1 - 2 is -3 across the line), at 2 it ends
  // and leaves its last bias in the heading reference.
  D().biasActive = 1;
  D().biasEndIndex = 2;
  D().biasElapsed = 0.0f;
  D().biasDuration = 10.0f;
  D().biasAmplitude = 0.4f;
  D().headingReference = 1.0f;
  R().body.courseIndex = 15;
  game::StepHeadingBias(car_);
  EXPECT_EQ(D().biasActive, 1);
  EXPECT_EQ(float(D().headingBias), 0.0f) << "the triangle starts at zero";
  R().body.courseIndex = 2;
  game::StepHeadingBias(car_);
  EXPECT_EQ(D().biasActive, 0);
  EXPECT_EQ(float(D().headingBias), 0.0f);
  const float half = 5.0f, e = O().frameStep;
  EXPECT_FLOAT_EQ(float(D().headingReference), 1.0f + (e / half) * 0.4f);
  // It also ends when its time is up; its triangle falls after half of it.
  D().biasActive = 1;
  D().biasEndIndex = 8;
  D().biasElapsed = 9.0f;
  R().body.courseIndex = 2;
  D().headingReference = 0.0f;
  game::StepHeadingBias(car_);
  EXPECT_EQ(D().biasActive, 1);
  EXPECT_FLOAT_EQ(float(D().headingBias), 0.4f - ((9.0f - half) / half) * 0.4f);
  D().biasElapsed = 10.0f - 0.5f * e;
  game::StepHeadingBias(car_);
  EXPECT_EQ(D().biasActive, 0);
}

TEST_F(OpponentCourse, AHeadingBiasIsArmedOnlyWithFourWheelsDown) {
  RaceCar& c = R();
  c.body.speed = 1.0f;
  c.body.courseIndex = 4;
  const uint32_t seed = c.seed;
  c.body.contactCount = 3;
  game::StartHeadingBias(car_);
  EXPECT_EQ(D().biasActive, 0);
  EXPECT_EQ(uint32_t(c.seed), seed);
  c.body.contactCount = 4;
  game::StartHeadingBias(car_);
  EXPECT_EQ(D().biasActive, 1);
  EXPECT_EQ(D().biasEndIndex, 7) << "three speeds' worth of points on";
  EXPECT_EQ(float(D().biasElapsed), 0.0f);
  EXPECT_EQ(uint32_t(c.seed), (seed * 1664525u + 1013904223u) * 1664525u + 1013904223u) << "two draws";
  EXPECT_GT(float(D().biasDuration), O().biasDurationBase - O().halfFactor - 1e-6f);
  EXPECT_LT(float(D().biasDuration), O().biasDurationBase + 1.0f - O().halfFactor);
}

// ---- The lateral wander --------------------------------------------------------------

TEST_F(OpponentCourse, TheWanderDrawsATargetOnlyWhenNoShiftRuns) {
  // In the racing-line frame with both timers out: a target from one draw,
  // reached in a unit of time, the next after a second draw's interval.
  // Without a racing-line table there is no lane choice.
  R().classWord = 0;
  D().lineMode = 0;
  D().wanderTimer = 0.0f;
  D().transitionLeft = 0.0f;
  D().racingLateral = 0.05f;
  uint32_t seed = R().seed;
  game::UpdateLaneWander(car_);
  const uint32_t r1 = seed * 1664525u + 1013904223u, r2 = r1 * 1664525u + 1013904223u;
  EXPECT_EQ(uint32_t(R().seed), r2);
  EXPECT_FLOAT_EQ(float(D().wanderTarget), float(r1 >> 8) * O().wanderScale - O().wanderOffset);
  EXPECT_FLOAT_EQ(float(D().transitionChange), float(D().wanderTarget) - 0.05f);
  EXPECT_EQ(float(D().transitionLeft), 1.0f);
  EXPECT_FLOAT_EQ(float(D().wanderTimer), float(r2 >> 8) * O().fractionScale + 1.0f);
  // A running shift or wander time: nothing.
  seed = R().seed;
  game::UpdateLaneWander(car_);
  EXPECT_EQ(uint32_t(R().seed), seed);
  // In the course-line frame with both out: back to the racing-line frame
  // (slot 29 with mode 0).
  int32_t mode = -1;
  Slot(game::kOpponentSlotStartShift, [&mode](rex::PPCContext& ctx, uint8_t*) { mode = ctx.r4.s32; });
  D().lineMode = 1;
  D().wanderTimer = 0.0f;
  D().transitionLeft = 0.0f;
  game::UpdateLaneWander(car_);
  EXPECT_EQ(mode, 0);
}

// ---- The drivetrain ------------------------------------------------------------------

TEST_F(OpponentCourse, TheDrivetrainDrivesTheBodyOnlyWithItsContactAndHoldsTheBrakeAtRest) {
  RaceCar& c = R();
  BindPowerUnit(car_);
  c.body.driveForce = 5.0f;
  c.body.driveContact = 0;
  c.control = 0;
  game::StepOpponentDrivetrain(car_);
  EXPECT_EQ(float(c.body.driveForce), 5.0f) << "no contact: the force stays";
  EXPECT_EQ(float(c.body.value370), O().drivetrainReset);
  EXPECT_EQ(float(c.powerUnit.brakeRamp), 1.0f) << "no throttle, no brake: the brake held";
  // The settling mode never gets the brake held.
  BindPowerUnit(car_);
  game::SetCarMode(car_, game::kCarModePreStart);
  game::StepOpponentDrivetrain(car_);
  EXPECT_EQ(float(c.powerUnit.brakeRamp), 0.0f);
  // Full throttle sets the throttle field and nothing else.
  for (uint32_t word : {0x12345678u, 0x12E45678u}) {
    c.control = word;
    game::SetFullThrottle(car_);
    EXPECT_EQ(uint32_t(c.control), word | 0x00E00000u);
  }
}

}  // namespace
