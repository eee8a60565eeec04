// The opponent's driving operations: the course-line rail step, the shifts
// between its lateral frames and the road ratio, its steering, grip force
// and throttle.

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "game/car_dynamics/car_dynamics.h"
#include "game/course/path_object.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"
#include "opponent_test.h"

namespace {

using game::RaceCar;
constexpr float kOpponentOperationsPi = std::numbers::pi_v<float>;

// One opponent placed on the fixture course (racing mode), its class table a
// copy that a test may change.
class OpponentOperations : public opptest::OpponentTest {
 protected:
  void SetUp() override {
    OpponentTest::SetUp();
    car_ = PlaceOpponent(0, 3.0f);
    UseTestClassTable(0);
    game::SetCarMode(car_, game::kCarModeRacing);
  }
  RaceCar& R() { return C(0); }
  game::OpponentDriveState& D() { return C(0).body.drive; }
  // Slot `slot` of the car's table: a routine of the test.
  void Slot(uint32_t slot, vk8test::FakeRoutine routine) {
    WriteBE<uint32_t>(kTable + 4 * slot, fakes_.AddAnywhere(std::move(routine)));
  }
  float Body(uint32_t offset) const { return ReadBE<float>(car_ + 0x740 + offset); }

  uint32_t car_ = 0;
};

// ---- The course-line rail step -----------------------------------------------------

TEST_F(OpponentOperations, TheRailStepLeavesASettlingCarAsItIs) {
  game::SetCarMode(car_, game::kCarModePreStart);
  const std::vector<uint8_t> before = CarBytes(0);
  game::FollowCourseLine(car_, 1.0f, 1.0f, 0.0f);
  EXPECT_EQ(CarBytes(0), before);
}

TEST_F(OpponentOperations, TheRailStepMovesTheCarAlongItsLineAcrossTheLoopsEnd) {
  // On the 16-point loop from 15.5 a step of (k b + c) a = (1.5 x 2 + 0.5) x
  // 0.25 = 0.875 points ends at 0.375: line table entry 0 (lateral 0.5,
  // heading code -32768, whose negation is +32768: half a turn) gives the
  // point, the heading and the lateral offset.
  RaceCar& c = R();
  c.tracker.courseDistance = 15.5f;
  c.tracker.height = 7.0f;
  c.timeScale = 1.5f;
  c.body.courseIndex = 15;
  c.body.angles.angle[0] = 0.125f;
  c.body.angles.angle[2] = -0.25f;
  for (int i = 0; i < 3; ++i) c.body.position[i] = float(10 + i);
  c.body.drive.headingBias = 0.0625f;
  c.body.drive.biasActive = 1;
  WriteBE<float>(kLineTable, 0.5f);
  WriteBE<int16_t>(kLineTable + 4, int16_t(-32768));
  WriteBE<float>(kLineTable + 15 * 8, 3.0f);
  const game::OpponentConstants& k = O();

  game::FollowCourseLine(car_, 0.25f, 2.0f, 0.5f);

  EXPECT_EQ(float(c.tracker.courseDistance), 0.375f);
  EXPECT_EQ(float(c.tracker.startDistance), 15.5f);
  EXPECT_EQ(float(c.tracker.startHeight), 7.0f);
  EXPECT_EQ(c.body.courseIndex, 0);
  EXPECT_EQ(c.body.previousCourseIndex, 15);
  EXPECT_EQ(float(c.tracker.lateral), 0.5f);
  const float angle = float(k.lineAngleScale) * 32768.0f;
  EXPECT_EQ(float(c.tracker.heading), angle);
  EXPECT_EQ(float(c.body.angles.angle[1]), game::WrapAngleValue(angle));
  // Pitch and roll stay.
  EXPECT_EQ(float(c.body.angles.angle[0]), 0.125f);
  EXPECT_EQ(float(c.body.angles.angle[2]), -0.25f);
  // The point of line 0 at 0.375, half a unit aside, in body units.
  game::GuestStackFrame stack;
  const uint32_t p = stack.Allocate(12);
  game::InterpolatePathValue(game::CourseLine.address(), 0.5f, 0.375f, p, p + 4, p + 8, 0);
  const float s = k.lineBodyScale;
  EXPECT_EQ(float(c.body.position[0]), s * ReadBE<float>(p));
  EXPECT_EQ(float(c.body.position[1]), s * -ReadBE<float>(p + 4));
  EXPECT_EQ(float(c.body.position[2]), s * -ReadBE<float>(p + 8));
  EXPECT_EQ(float(c.tracker.height), ReadBE<float>(p + 4));
  EXPECT_EQ(float(c.body.previousPosition[0]), 10.0f);
  // Straight ahead at the step's speed; the world velocity from the move.
  EXPECT_EQ(float(c.body.localVelocity[2]), float(k.lineVelocityScale) * 0.875f);
  EXPECT_EQ(float(c.body.worldVelocity[0]), (float(c.body.position[0]) - 10.0f) * float(k.lineStepRate));
  // The drive yaw: the heading plus a quarter turn, folded, with the extra
  // yaw term spent.
  const float yaw = game::WrapAngleValue(game::WrapAngleValue(angle) + 0.5f * kOpponentOperationsPi);
  EXPECT_FLOAT_EQ(float(c.body.drive.headingReference), yaw + 0.0625f);
  EXPECT_EQ(float(c.body.drive.headingBias), 0.0f);
  EXPECT_EQ(c.body.drive.biasActive, 0);
  // The orientation rows of (pitch, heading, roll) and the position row.
  EXPECT_EQ(float(c.body.frame[3][1]), float(c.body.position[1]));
  EXPECT_NEAR(float(c.body.frame[1][1]), std::cos(0.125f) * std::cos(0.25f), 1e-5f);
}

// ---- The road ratio ------------------------------------------------------------------

TEST_F(OpponentOperations, TheRoadRatioRunsFromTheRacingLineToTheEdgeOnEachSide) {
  // Point 0: upper edge width 32767 grid units (7.99976 m), lower 24576 (6
  // m). With the line at w x the line scale (0.5 m a unit), a trim of 1 and
  // the unit margin, the positive side spans 7.99976 - 1 - 1 - T and the
  // negative side 6 - 1 - 1 + T from the line.
  game::OpponentConstants& k = O();
  k.lineScale = 0.5f;
  k.widthTrim = 1.0f;
  const float upper = 32767.0f / 4096.0f - 2.0f;
  struct Case {
    float w, x, ratio;
  } cases[] = {
      {0.0f, 0.0f, 0.0f},                         // on the line: the positive side, 0
      {2.0f, 1.0f, 0.0f},                         // on the line at 1 m
      {0.0f, upper, 1.0f},                        // at the positive edge
      {0.0f, 20.0f, 1.0f},                        // beyond it: held at 1
      {0.0f, -2.0f, -0.5f},                       // half way to the negative edge (4 m)
      {2.0f, -2.0f, -3.0f / 5.0f},                // the line at 1 m: 3 of 5 m
      {0.0f, -20.0f, -1.0f},                      // beyond the negative edge: held at -1
      {0.0f, 0.5f * upper, 0.5f},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.x);
    WriteBE<float>(kLineTable, t.w);
    EXPECT_FLOAT_EQ(game::GetOpponentRoadRatio(car_, 0, t.x), t.ratio);
    // The index is wrapped by the loop: point 16 is point 0.
    EXPECT_FLOAT_EQ(game::GetOpponentRoadRatio(car_, 16, t.x), t.ratio);
  }
}

// ---- The shifts between the lateral frames ----------------------------------------

class OpponentShift : public OpponentOperations {
 protected:
  void SetUp() override {
    OpponentOperations::SetUp();
    // The conversions of the shift: slot 28 doubles, 25 adds one, 26
    // triples, 27 adds two; each records the point it was given.
    const auto conversion = [this](float (*f)(float)) {
      return [this, f](rex::PPCContext& ctx, uint8_t*) {
        points_.push_back(ctx.r4.s32);
        ctx.f1.f64 = double(f(float(ctx.f1.f64)));
      };
    };
    Slot(28, conversion([](float v) { return 2 * v; }));
    Slot(25, conversion([](float v) { return v + 1; }));
    Slot(26, conversion([](float v) { return 3 * v; }));
    Slot(27, conversion([](float v) { return v + 2; }));
    R().body.courseIndex = 5;
  }
  std::vector<int32_t> points_;
};

TEST_F(OpponentShift, AShiftStartsOnlyForACarWithALineTableAndAChangeOfFrame) {
  // No line table: nothing at all. A start of the frame the car is in
  // already (racing line): nothing either, not even the hold word.
  struct Case {
    uint32_t table;
    int32_t state, mode;
  } cases[] = {{0, 1, 0}, {0, 0, 1}, {kLineTable, 0, 0}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.mode);
    R().classWord = t.table;
    D().lineMode = t.state;
    D().holdWord = 0;
    const std::vector<uint8_t> before = CarBytes(0);
    game::StartOpponentShift(car_, t.mode);
    EXPECT_EQ(CarBytes(0), before);
    EXPECT_TRUE(points_.empty());
  }
}

TEST_F(OpponentShift, IntoTheRacingLineFrameTheConvertedPositionEasesBackToZero) {
  // From the course-line frame at 0.25: metres 0.5, racing frame 1.5; a
  // shift of -1.5 over 1 s + |1.5 x 1.5| (the trim times the size).
  D().lineMode = 1;
  D().courseLateral = 0.25f;
  D().wanderTarget = 0.75f;
  game::StartOpponentShift(car_, 0);
  EXPECT_EQ(points_, (std::vector<int32_t>{5, 5}));
  EXPECT_EQ(D().lineMode, 0);
  EXPECT_EQ(float(D().racingLateral), 1.5f);
  EXPECT_EQ(float(D().transitionChange), -1.5f);
  EXPECT_EQ(float(D().wanderTarget), 0.0f);
  const float time = 1.0f + 1.5f * 1.5f;
  EXPECT_EQ(float(D().transitionLength), time);
  EXPECT_EQ(float(D().transitionLeft), time);
  EXPECT_EQ(D().holdWord, 1);
}

TEST_F(OpponentShift, IntoTheCourseLineFrameThePositionMovesToTheLaneTargetAtOneRate) {
  // From the racing-line frame at 0.5: metres 1.5, course frame 3.5; to the
  // target 1.5: a change of -2 over 1 + 2 s, -2 / 3 a second.
  D().lineMode = 0;
  D().racingLateral = 0.5f;
  D().laneTarget = 1.5f;
  game::StartOpponentShift(car_, 1);
  EXPECT_EQ(D().lineMode, 1);
  EXPECT_EQ(float(D().courseLateral), 3.5f);
  EXPECT_EQ(float(D().transitionLeft), 3.0f);
  EXPECT_EQ(float(D().transitionChange), O().frameStep * (-2.0f / 3.0f));
  EXPECT_EQ(D().holdWord, 1);
  // Again, in that frame already: no conversion; the time and the rate from
  // the current position to a new target.
  points_.clear();
  D().laneTarget = 4.0f;
  D().holdWord = 0;
  game::StartOpponentShift(car_, 1);
  EXPECT_TRUE(points_.empty());
  EXPECT_EQ(float(D().courseLateral), 3.5f);
  EXPECT_EQ(float(D().transitionLeft), 1.5f);
  EXPECT_EQ(float(D().transitionChange), O().frameStep * (0.5f / 1.5f));
  EXPECT_EQ(D().holdWord, 1);
  // Any other mode only sets the hold word.
  D().holdWord = 0;
  const float left = D().transitionLeft;
  game::StartOpponentShift(car_, 7);
  EXPECT_EQ(D().holdWord, 1);
  EXPECT_EQ(float(D().transitionLeft), left);
}

TEST_F(OpponentShift, AShiftAdvancesOnlyWithFourWheelsDownAndEndsOnItsTarget) {
  const float step = O().frameStep;
  struct Case {
    int32_t state, wheels;
    float value, target, change, left;
    float value_after, left_after;
  } cases[] = {
      // The course-line frame at a constant rate.
      {1, 4, 0.5f, 1.0f, 0.1f, 1.0f, 0.6f, 1.0f - step},
      {1, 3, 0.5f, 1.0f, 0.1f, 1.0f, 0.5f, 1.0f},        // three wheels: no step, no time
      {1, 4, 0.95f, 1.0f, 0.1f, 1.0f, 1.0f, 0.0f},       // past the target: on it, done
      {1, 4, -0.95f, -1.0f, -0.1f, 1.0f, -1.0f, 0.0f},   // the same from above
      {1, 4, 0.5f, 1.0f, 0.1f, 0.5f * step, 1.0f, 0.5f * step - step},  // time out: on the target
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.value);
    R().body.contactCount = t.wheels;
    D().lineMode = t.state;
    D().courseLateral = t.value;
    D().laneTarget = t.target;
    D().transitionChange = t.change;
    D().transitionLeft = t.left;
    D().racingLateral = 0.75f;
    game::StepOpponentShift(car_);
    EXPECT_FLOAT_EQ(float(D().courseLateral), t.value_after);
    EXPECT_FLOAT_EQ(float(D().transitionLeft), t.left_after);
    // The racing-line position is held at zero in the course-line frame.
    EXPECT_EQ(float(D().racingLateral), 0.0f);
  }
}

TEST_F(OpponentShift, TheEasedShiftSpeedsUpOverItsFirstHalfAndEndsOnZero) {
  // 0.6 back to 0 over one second: the speed rises over the first half and
  // falls over the second, so half the way is done at half the time, and
  // the first step is far slower than the middle one.
  R().body.contactCount = 4;
  D().lineMode = 0;
  D().racingLateral = 0.6f;
  D().wanderTarget = 0.0f;
  D().transitionChange = -0.6f;
  D().transitionLength = 1.0f;
  D().transitionLeft = 1.0f;
  std::vector<float> values = {0.6f};
  for (int i = 0; i < 80 && float(D().transitionLeft) > 0; ++i) {
    game::StepOpponentShift(car_);
    values.push_back(D().racingLateral);
  }
  // 60 steps of a sixtieth (one more when the rounded time is left just
  // above zero).
  ASSERT_GE(values.size(), 61u);
  ASSERT_LE(values.size(), 62u);
  EXPECT_EQ(values.back(), 0.0f);
  EXPECT_EQ(float(D().transitionLeft), 0.0f);
  for (std::size_t i = 1; i < values.size(); ++i) EXPECT_LE(values[i], values[i - 1]) << i;
  EXPECT_NEAR(values[30], 0.3f, 0.02f);
  EXPECT_LT(values[0] - values[1], 0.25f * (values[29] - values[30]));
}

TEST_F(OpponentShift, WithNoShiftRunningTheIdleTimeCountsDownToZero) {
  for (int32_t state : {0, 1}) {
    D().lineMode = state;
    D().transitionLeft = 0.0f;
    D().wanderTimer = 1.5f * O().frameStep;
    game::StepOpponentShift(car_);
    EXPECT_FLOAT_EQ(float(D().wanderTimer), 0.5f * O().frameStep);
    game::StepOpponentShift(car_);
    EXPECT_EQ(float(D().wanderTimer), 0.0f);
  }
}

// ---- Steering, grip force and throttle --------------------------------------------

class OpponentSteering : public OpponentOperations {
 protected:
  void SetUp() override {
    OpponentOperations::SetUp();
    Slot(game::kOpponentSlotTargetHeading, [this](rex::PPCContext& ctx, uint8_t*) { ctx.f1.f64 = double(target_); });
    RaceCar& c = R();
    c.timeScale = 1.0f;
    c.zoneFactor = 1.0f;
    c.drivetrain.steerGain[0] = 0.1f;
    c.drivetrain.steerGain[1] = -0.1f;
    c.body.contactCount = 4;
    D().headingReference = 0.5f;
    D().steeringValue = 0.0f;
    D().headingBias = 0.0f;
  }
  float target_ = 0;
};

TEST_F(OpponentSteering, TheDriveYawTurnsTowardTheTargetWithinTheTurnLimitAndSmoothed) {
  struct Case {
    float target;
    int32_t wheels;
    float yaw;  // the drive yaw after one step from 0.5
  } cases[] = {
      {0.55f, 4, 0.5f + 0.5f * 0.05f},  // inside the limit: half the error
      {1.5f, 4, 0.5f + 0.5f * 0.1f},    // beyond the limit of 0.1: cut to it
      {-0.5f, 4, 0.5f - 0.5f * 0.1f},   // below -0.1: raised to it
      {1.5f, 2, 0.5f},                   // two wheels down: the yaw stays
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.target);
    target_ = t.target;
    D().headingReference = 0.5f;
    D().steeringValue = 0.0f;
    R().body.contactCount = t.wheels;
    game::SteerOpponentToHeading(car_);
    EXPECT_EQ(float(D().targetHeading), t.target);
    EXPECT_FLOAT_EQ(float(D().headingReference), t.yaw);
  }
}

TEST_F(OpponentSteering, TheYawStepAndTheVelocityTurnFollowTheDriveYaw) {
  // Body heading 0 travels toward a quarter turn: the drive yaw 0.5 asks for
  // a yaw step of the gain x (0.5 - a quarter turn), plus the extra yaw
  // term; the velocity turns by the gain x (drive yaw - drift angle).
  RaceCar& c = R();
  c.body.angles.angle[1] = 0.0f;
  c.body.headingReference = 0.25f;  // the drift angle in the ground frame
  c.body.localVelocity[0] = 1.0f;
  c.body.localVelocity[2] = 1.0f;
  D().headingBias = 0.125f;
  const game::OpponentConstants& k = O();
  for (int32_t wheels : {4, 2}) {
    SCOPED_TRACE(wheels);
    target_ = 0.5f;
    D().headingReference = 0.5f;
    D().steeringValue = 0.0f;
    c.body.contactCount = wheels;
    game::SteerOpponentToHeading(car_);
    EXPECT_FLOAT_EQ(float(c.body.steerAngle), -0.25f * kOpponentOperationsPi);
    const float g = 0.5f - 0.5f * kOpponentOperationsPi;
    EXPECT_FLOAT_EQ(float(c.body.value2FC), std::fma(0.125f, float(k.yawGain), float(k.yawGain) * g));
    // The velocity turn: with fewer than three wheels a frame step's worth.
    const float r = 0.5f - 0.25f;
    EXPECT_FLOAT_EQ(Body(0x300), r * (wheels == 4 ? float(k.yawGain) : float(k.frameStep)));
  }
}

TEST_F(OpponentSteering, TheGripForceBrakesAgainstTheTravelByTheHeadingError) {
  // Mass 12, the entry's drift scale 0.15, grip factor 1; travel straight
  // ahead (the force along -z of the body), matrix +0x21C the identity.
  RaceCar& c = R();
  c.gripFactor = 1.0f;
  c.body.localVelocity[0] = 0.0f;
  c.body.localVelocity[2] = 8.0f;
  const game::OpponentConstants& k = O();  // small-error limit 0.25, error scale 4
  struct Case {
    float error, speed;
    float display;
    uint32_t flag;
    float force;
  } cases[] = {
      {0.1f, 8.0f, 0.0f, 0, 4.0f * 0.1f * kMass},           // small: in proportion, no display
      {-0.1f, 8.0f, 0.0f, 0, 4.0f * 0.1f * kMass},          // its size
      {0.3f, 8.0f, 1.0f, 1, kMass},                          // large: the full mass, the display held at 1
      {0.2f + 0.5f * kOpponentOperationsPi, 8.0f, 1.0f, 1, kMass},             // beyond the fold: measured from the other way
      {kOpponentOperationsPi - 0.1f, 8.0f, 0.0f, 0, 4.0f * 0.1f * kMass},      // folded to 0.1
      {0.3f, 2.5f, 1.0f, 1, 0.2f * 2.5f * kMass},             // slow: in proportion to the speed
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.error);
    D().steeringValue = t.error;
    c.body.speed = t.speed;
    game::ApplyOpponentGripForce(car_);
    EXPECT_FLOAT_EQ(float(c.contactValue), t.display);
    EXPECT_EQ(ReadBE<uint32_t>(car_ + 0x740 + 0x3A0), t.flag);
    EXPECT_NEAR(Body(0x390), 0.0f, 1e-6f);
    EXPECT_NEAR(Body(0x398), -float(k.forceScale) * t.force, 1e-4f);
  }
  // Travel at s from the forward axis turns the force by -s in the plane of
  // columns 2 and 0: (F sin s, 0, -F cos s).
  c.body.localVelocity[0] = 8.0f;
  c.body.localVelocity[2] = 8.0f * std::sqrt(3.0f);
  D().steeringValue = 0.3f;
  c.body.speed = 16.0f;
  game::ApplyOpponentGripForce(car_);
  EXPECT_FLOAT_EQ(float(c.body.driftAngle), -kOpponentOperationsPi / 6);
  EXPECT_NEAR(Body(0x390), 0.5f * kMass, 1e-4f);
  EXPECT_NEAR(Body(0x398), -0.5f * std::sqrt(3.0f) * kMass, 1e-4f);
}

TEST_F(OpponentSteering, TheThrottleIsFullBelowTheDemandLimitAndTheBrakeAlwaysOff) {
  // The turn limit 0.1 (times the limit factor and the time scale): a demand
  // below it takes full throttle, at or above it none; at four times the
  // turn limit slot 54 is called; below the launch speed (2) with no
  // throttle, full throttle.
  int full = 0;
  Slot(game::kOpponentSlotFullThrottle, [&full](rex::PPCContext&, uint8_t*) { ++full; });
  struct Case {
    float demand, speed;
    uint32_t throttle;
    int full;
  } cases[] = {
      {0.05f, 5.0f, 7, 0},
      {0.1f, 5.0f, 0, 0},
      {0.4f, 5.0f, 0, 1},
      {0.2f, 1.0f, 7, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.demand);
    full = 0;
    R().control = 0xFFFFFFFFu;
    D().curvatureDemand = t.demand;
    R().body.speed = t.speed;
    game::UpdateOpponentThrottle(car_);
    const uint32_t word = R().control;
    EXPECT_EQ((word >> 21) & 7u, t.throttle);
    EXPECT_EQ((word >> 18) & 7u, 0u);
    EXPECT_EQ(word | 0x00FC0000u, 0xFFFFFFFFu) << "the other bits stay";
    EXPECT_EQ(full, t.full);
  }
}

}  // namespace
