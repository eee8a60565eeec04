// Throttle, gearbox, launch and the automatic driver, on the fixture's power
// block (car_test.cpp: up-shift speeds 0.85, down-shift 0.4, ratios 3.5, 2.5,
// 1.75, 1.25, final 3) and the image constants' stand-ins.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "car_test.h"
#include "game/car_classes/player_car.h"
#include "game/course/path_object.h"
#include "game/math/math.h"

namespace cartest {
namespace {


class DriveControls : public PowerUnitCarTest {
 protected:
  uint32_t Control() const { return VK8_CAR_FIELD(car_, control); }
  static uint32_t Notch(int32_t n) { return uint32_t(n) << game::kControlNotchShift; }
};

// ---- Gearbox ------------------------------------------------------------------------

TEST_F(DriveControls, TheGearboxChoosesGearsAndClampsThemToTheBox) {
  struct Case {
    const char* what;
    int32_t manual, up, down, gate, gear;
    float w, clutch, ramp, mismatch, coupling, engineWheel;
    int32_t count, expectedGear, expectedState;
  };
  // Engine-side wheel speeds that put the lower gear's engine speed at 0.7
  // (more torque, below 0.85 - the margin), 0.82 (too close to the up-shift
  // speed) and 0.5 (less torque than at 0.6).
  const float at070 = 0.55f / 0.075f, at082 = 0.67f / 0.075f, at050 = 0.35f / 0.075f;
  const Case cases[] = {
      {"manual up", 1, 1, 0, 0, 1, 0.5f, 1, 0, 0, 0.5f, 0, 4, 2, 1},
      {"manual down", 1, 0, 1, 0, 2, 0.5f, 1, 0, 0, 0.5f, 0, 4, 1, 2},
      {"manual up and down: up", 1, 1, 1, 0, 1, 0.5f, 1, 0, 0, 0.5f, 0, 4, 2, 1},
      {"manual up in top gear: nothing", 1, 1, 0, 0, 3, 0.5f, 1, 0, 0, 0.5f, 0, 4, 3, 0},
      {"manual down in gear 0: nothing", 1, 0, 1, 0, 0, 0.5f, 1, 0, 0, 0.5f, 0, 4, 0, 0},
      {"automatic up: gate 4 and the mismatch", 0, 0, 0, 4, 1, 0.86f, 1, 0.5f, 0, 0.5f, 0, 4, 2, 1},
      {"automatic up needs gate 4", 0, 0, 0, 3, 1, 0.86f, 1, 0.5f, 0, 0.5f, 0, 4, 1, 0},
      {"automatic up needs the mismatch", 0, 0, 0, 4, 1, 0.86f, 1, 0.5f, -2, 0.5f, 0, 4, 1, 0},
      {"automatic up in top gear: clamped", 0, 0, 0, 4, 3, 0.86f, 1, 0.5f, 0, 0.5f, 0, 4, 3, 0},
      {"automatic, clutch open: no decision", 0, 0, 0, 4, 2, 0.3f, 0, 0.5f, 0, 0.5f, 0, 4, 2, 0},
      {"automatic, throttle ramp low: no decision", 0, 0, 0, 4, 2, 0.3f, 1, 0.1f, 0, 0.5f, 0, 4, 2, 0},
      {"down-shift speed", 0, 0, 0, 4, 2, 0.4f, 1, 0.5f, 0, 0.5f, 0, 4, 1, 2},
      {"rule c: the lower gear pulls harder", 0, 0, 0, 4, 2, 0.6f, 1, 0.5f, 0, 0.5f, at070, 4, 1, 2},
      {"rule c: too near the up-shift speed", 0, 0, 0, 4, 2, 0.6f, 1, 0.5f, 0, 0.5f, at082, 4, 2, 0},
      {"rule c: less torque below", 0, 0, 0, 4, 2, 0.6f, 1, 0.5f, 0, 0.5f, at050, 4, 2, 0},
      {"rule c: not from gear 0", 0, 0, 0, 4, 0, 0.6f, 1, 0.5f, 0, 0.5f, at070, 4, 0, 0},
      {"rule d: coupled, at the down-shift speed: two down", 0, 0, 0, 4, 2, 0.4f, 1, 0.5f, 0, 1, 0, 4, 0, 2},
      {"rule d: coupled, rule c again for the new gear", 0, 0, 0, 4, 3, 0.45f, 1, 0.5f, 0, 1, 7, 4, 1, 2},
      {"rule d: not coupled, one gear only", 0, 0, 0, 4, 3, 0.45f, 1, 0.5f, 0, 0.5f, 7, 4, 2, 2},
      {"gear count 12 reads as 8", 1, 1, 0, 0, 7, 0.5f, 1, 0, 0, 0.5f, 0, 12, 7, 0},
      {"gear count 0 reads as 1", 1, 1, 0, 0, 0, 0.5f, 1, 0, 0, 0.5f, 0, 0, 0, 0},
      {"gear count -3: back to gear 0", 1, 0, 0, 0, 2, 0.5f, 1, 0, 0, 0.5f, 0, -3, 0, 2},
  };
  for (const Case& c : cases) {
    BindPowerUnit(car_);
    Spec().power.gearCount = c.count;
    P().manual = c.manual;
    P().gear = c.gear;
    P().engineSpeed = c.w;
    P().clutch = c.clutch;
    P().throttleRamp = c.ramp;
    P().speedMismatch = c.mismatch;
    P().coupling = c.coupling;
    P().engineWheelSpeed = c.engineWheel;
    P().shiftTimer = 3;
    game::StepGearbox(U(), c.up, c.down, c.gate);
    EXPECT_EQ(int32_t(P().gear), c.expectedGear) << c.what;
    EXPECT_EQ(int32_t(P().shiftState), c.expectedState) << c.what;
    const bool shifted = c.expectedState != 0;
    EXPECT_EQ(int32_t(P().shiftTimer), shifted ? 12 : 3) << c.what;
    EXPECT_EQ(float(P().clutch), shifted ? 0.0f : c.clutch) << c.what;
  }
}

TEST_F(DriveControls, AShiftClosesTheClutchWhenTheSpeedsMatchAndEndsWithItsTimer) {
  // Match ratio s = (wheel side - engine side) / (step time x speed scale).
  auto shiftStep = [&](float s) {
    P().engineWheelSpeed = 10;
    P().wheelSideSpeed = 10 + s * float(K().stepTime);
    game::StepGearbox(U(), 0, 0, 4);
  };
  struct Case {
    const char* what;
    int32_t state;
    float s;
    bool closes;
  };
  const Case cases[] = {
      {"up: within the match band", 1, 0.25f, true},
      {"up: above the up-shift match level", 1, 1, true},
      {"up: engine far too fast", 1, -3, false},
      {"down: wheels faster than the band", 2, 1, false},
      {"down: engine faster", 2, -1, true},
  };
  for (const Case& c : cases) {
    BindPowerUnit(car_);
    P().shiftState = c.state;
    P().clutch = 0;
    P().shiftTimer = 12;
    shiftStep(c.s);
    EXPECT_EQ(float(P().clutch), c.closes ? 1.0f : 0.0f) << c.what;
    EXPECT_EQ(int32_t(P().shiftState), c.closes ? 3 : c.state) << c.what;
    EXPECT_EQ(int32_t(P().shiftTimer), 11) << c.what;
    EXPECT_EQ(int32_t(P().gear), 0) << c.what;
  }

  // A manual up-shift that matches at once ends on the second step (timer 10).
  BindPowerUnit(car_);
  P().manual = 1;
  P().gear = 1;
  game::StepGearbox(U(), 1, 0, 4);
  ASSERT_EQ(int32_t(P().shiftState), 1);
  shiftStep(0);
  EXPECT_EQ(int32_t(P().shiftState), 3);
  shiftStep(0);
  EXPECT_EQ(int32_t(P().shiftState), 0);
  EXPECT_EQ(int32_t(P().shiftTimer), 10);
  EXPECT_EQ(float(P().clutch), 1.0f);

  // One that never matches holds the clutch open for 12 steps.
  BindPowerUnit(car_);
  P().manual = 1;
  game::StepGearbox(U(), 1, 0, 4);
  for (int n = 1; n < 12; ++n) {
    shiftStep(-30);
    EXPECT_EQ(int32_t(P().shiftState), 1) << n;
    EXPECT_EQ(float(P().clutch), 0.0f) << n;
  }
  shiftStep(-30);
  EXPECT_EQ(int32_t(P().shiftState), 0);
  EXPECT_EQ(float(P().clutch), 1.0f);
  // While shifting the shift bits are not read.
  BindPowerUnit(car_);
  P().manual = 1;
  P().shiftState = 1;
  P().shiftTimer = 12;
  game::StepGearbox(U(), 1, 0, 4);
  EXPECT_EQ(int32_t(P().gear), 0);

  // On the grid a pending shift ends at once and the clutch stays open.
  BindPowerUnit(car_);
  P().shiftState = 2;
  P().shiftTimer = 12;
  P().clutch = 0;
  P().modeCopy = game::kCarModePreStart;
  shiftStep(0);
  EXPECT_EQ(int32_t(P().shiftState), 0);
  EXPECT_EQ(float(P().clutch), 0.0f);
  EXPECT_EQ(int32_t(P().shiftTimer), 12);
}

// ---- Throttle -------------------------------------------------------------------------

TEST_F(DriveControls, TheThrottleRampsIsCutWhileShiftingUpAndRisesWhileShiftingDown) {
  const float stepSize = K().throttleRampStep;
  auto step = [&](uint32_t word) {
    R().control = word;
    game::UpdateThrottleFromControls(car_, Control());
    return float(P().throttleOutput);
  };
  P().throttleOutput = 0;
  // Notch 7: the full target; the ramp climbs a step at a time.
  float ramp = 0;
  for (int n = 0; n < 3; ++n) {
    ramp = ramp + stepSize;
    EXPECT_EQ(step(Notch(7)), ramp * ramp) << n;
    EXPECT_EQ(float(P().throttleTarget), 7 * float(K().throttleNotchScale));
  }
  // Shifting up cuts the output; the ramp goes on.
  P().shiftState = 1;
  ramp = ramp + stepSize;
  EXPECT_EQ(step(Notch(7)), 0.0f);
  EXPECT_EQ(float(P().throttleRamp), ramp);
  P().shiftState = 0;
  // A lower notch drops the ramp to its target at once.
  const float low = 1 * float(K().throttleNotchScale);
  EXPECT_EQ(step(Notch(1)), low * low);
  EXPECT_EQ(float(P().throttleRamp), low);
  // Released, engaged: nothing at once.
  EXPECT_EQ(step(0), 0.0f);
  EXPECT_EQ(float(P().throttleRamp), 0.0f);
  // Released while shifting down: the squared output rises to full.
  P().shiftState = 2;
  P().throttleOutput = 0.04f;
  const float first = 0.04f + stepSize;
  EXPECT_EQ(step(0), first * first);
  P().throttleOutput = 0.9f;
  for (int n = 0; n < 100; ++n) step(0);
  EXPECT_EQ(float(P().throttleOutput), 1.0f);
  // Bits outside the notch do not count.
  P().shiftState = 0;
  EXPECT_EQ(step(0xFF1FFFFFu), 0.0f);
}

// ---- Launch ---------------------------------------------------------------------------

TEST_F(DriveControls, RevsOnTheGridPostTheRevEvent) {
  R().mode = game::kCarModePreStart;
  // Up-shift speed of gear 0 0.85, launch margin 0.25: above 0.85.
  for (float w : {0.8f, 0.84f}) {
    P().engineSpeed = w;
    game::UpdateStartLaunch(car_);
    EXPECT_EQ(int32_t(R().vibrationFrames[1]), 0) << w;
  }
  P().engineSpeed = 0.86f;
  game::UpdateStartLaunch(car_);
  EXPECT_EQ(int32_t(R().vibrationFrames[1]), 5);
  EXPECT_EQ(float(R().vibrationStrengths[1]), float(K().steeringLimit));
  EXPECT_EQ(float(P().launchTimeLeft), 0.0f);  // no launch before the start
}

TEST_F(DriveControls, TheStartGradesTheLaunchAndRampsTheCoupling) {
  struct Case {
    const char* what;
    float w;
    int32_t gear;
    float length;
    int32_t grade;
    float factor;  // brake shaping factor x (1 + m)
  };
  // R0 - window = 0.6: length = 4 x min(w - 0.6, 0.25); x = w - 0.6.
  const Case cases[] = {
      {"grade 1", 0.8f, 0, 0.8f, 1, 0.9f},
      {"grade 2 at the margin", 0.85f, 0, 1.0f, 2, 1.0f},
      {"beyond the margin: no grade", 0.9f, 0, 1.0f, 0, 0},
      {"not in gear 0: no grade", 0.8f, 1, 0.8f, 0, 0},
      {"below the ramp window: nothing", 0.55f, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Fill(car_, game::kRaceCarSize, 0);
    game::ConstructPlayerCar(car_);
    BindPowerUnit(car_);
    R().previousMode = game::kCarModePreStart;
    R().mode = game::kCarModeRacing;
    R().launchGrade = 7;
    P().engineSpeed = c.w;
    P().gear = c.gear;
    P().engineWheelSpeed = 8;
    P().speedMismatch = -1;
    game::CarBody& body = R().body;
    // Rows: x to z, y kept, z to x.
    const float rows[3][3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    for (int r = 0; r < 3; ++r) {
      for (int j = 0; j < 3; ++j) body.frame[r][j] = rows[r][j];
    }
    body.localVelocity[0] = 0.5f;
    body.localVelocity[1] = 0.25f;
    body.speed = 2;
    game::UpdateStartLaunch(car_);
    EXPECT_EQ(int32_t(R().launchGrade), c.grade) << c.what;
    EXPECT_FLOAT_EQ(float(P().launchLength), c.length) << c.what;
    if (c.grade != 0) {
      const float v = float(K().launchSpeedScale) * (8 * c.factor);
      EXPECT_FLOAT_EQ(float(body.speed), v) << c.what;
      EXPECT_FLOAT_EQ(float(body.localVelocity[2]), v) << c.what;
      EXPECT_FLOAT_EQ(float(body.worldVelocity[0]), v) << c.what;
      EXPECT_EQ(float(body.worldVelocity[1]), 0.25f) << c.what;
      EXPECT_EQ(float(body.worldVelocity[2]), 0.5f) << c.what;
    } else {
      EXPECT_EQ(float(body.speed), 2.0f) << c.what;
    }
    // The time left is cut by the grade, then the first ramp step runs.
    const float left = c.length * (1 - c.factor);
    if (left > 0) {
      EXPECT_FLOAT_EQ(float(P().launchTimeLeft), left - float(K().stepTime)) << c.what;
      EXPECT_FLOAT_EQ(float(P().coupling), 1 - left / c.length) << c.what;
    } else {
      EXPECT_EQ(float(P().launchTimeLeft), 0.0f) << c.what;
      EXPECT_EQ(float(P().coupling), 1.0f) << c.what;
    }
    EXPECT_EQ(int32_t(R().vibrationFrames[1]), 0) << c.what;
  }
}

TEST_F(DriveControls, TheCouplingRampRunsOutOrEndsWhenTheWheelsOutrunTheEngine) {
  K().stepTime = 0.03125f;
  P().launchLength = 0.1f;
  P().launchTimeLeft = 0.1f;
  P().speedMismatch = -1;
  std::vector<float> coupling;
  while (float(P().launchTimeLeft) > 0 && coupling.size() < 100) {
    game::UpdateStartLaunch(car_);
    coupling.push_back(P().coupling);
  }
  // 1 - the time left before each step over the length; the step that runs
  // out closes it fully.
  ASSERT_EQ(coupling.size(), 4u);
  EXPECT_EQ(coupling[0], 0.0f);
  EXPECT_FLOAT_EQ(coupling[1], 0.3125f);
  EXPECT_FLOAT_EQ(coupling[2], 0.625f);
  EXPECT_EQ(coupling[3], 1.0f);
  EXPECT_EQ(float(P().coupling), 1.0f);
  EXPECT_EQ(float(P().launchTimeLeft), 0.0f);
  EXPECT_EQ(int32_t(R().vibrationFrames[1]), 0);

  // A positive mismatch ends the ramp with the launch-end event.
  P().launchLength = 0.5f;
  P().launchTimeLeft = 0.5f;
  game::UpdateStartLaunch(car_);
  EXPECT_LT(float(P().coupling), 1.0f);
  P().speedMismatch = 0.25f;
  game::UpdateStartLaunch(car_);
  EXPECT_EQ(float(P().coupling), 1.0f);
  EXPECT_EQ(float(P().launchTimeLeft), 0.0f);
  EXPECT_EQ(int32_t(R().vibrationFrames[1]), 30);
  EXPECT_EQ(float(R().vibrationStrengths[1]), float(K().steeringLimit));
}

// ---- Automatic driver ------------------------------------------------------------------

class AutoDriver : public DriveControls {
 protected:
  void SetUp() override {
    DriveControls::SetUp();
    SetUpFixtureCourse();
    *game::CarSeedFlag = 0;
    SetUpCar(0, 1, 1.5f);
    game::PlaceCarOnCourse(car_);
  }
  // The steering byte written with the given drift angle against the
  // direction 18 points ahead (d = ahead - reference) and current byte.
  int8_t Steer(float d, int8_t current) {
    const float ahead = game::CourseLookAheadAngle(car_, 18);
    R().body.headingReference = game::WrapAngleValue(ahead - d);
    R().control = uint32_t(uint8_t(current)) << 24;
    game::AutoDriveControls(car_, Control());
    return int8_t(uint32_t(R().control) >> 24);
  }
};

TEST_F(AutoDriver, SteersTowardTheCourseAheadWithinTheLimit) {
  // The stand-in gains are -100 for a positive error and +100 for a negative
  // one (a positive steering value turns the car's heading down, away from a
  // point to the left). Errors beyond the limit steer at the limit:
  // 0.5 x -100 and 0.5 x 100.
  EXPECT_EQ(Steer(0.75f, 0), -50);
  EXPECT_EQ(Steer(-0.75f, 0), 50);
  EXPECT_EQ(Steer(0.75f, -10), -50);
  EXPECT_EQ(Steer(-0.75f, 10), 50);
  // A positive byte with a positive error (and a negative one with a
  // negative error) goes back to 0 for a step.
  EXPECT_EQ(Steer(0.75f, 10), 0);
  EXPECT_EQ(Steer(-0.75f, -10), 0);
  // A small error, a small byte of the gain's sign.
  const int8_t small = Steer(0.1f, 0);
  EXPECT_GE(small, -10);
  EXPECT_LE(small, -9);
  // The byte is the low 8 bits of the product: 0.5 x 600 = 300 wraps to 44.
  K().positiveErrorGain = 600;
  EXPECT_EQ(Steer(0.75f, 0), 44);
}

TEST_F(AutoDriver, HoldsItsSpeedBandAndKeepsTheOtherBits) {
  struct Case {
    float speed;
    uint32_t notch, level;
  };
  // Creep below 12 (notch 5 - trunc(max(speed - 8, 0))), notch 1 up to 14,
  // coast above, the second level trunc(speed - 15) above 15 (its low 3 bits:
  // 24.5 gives 9, so 1).
  const Case cases[] = {{0, 5, 0},     {8.9f, 5, 0},  {9.5f, 4, 0},   {11.9f, 2, 0}, {13, 1, 0},
                        {14.5f, 0, 0}, {15.5f, 0, 0}, {17.5f, 0, 2}, {24.5f, 0, 1}};
  for (const Case& c : cases) {
    R().body.speed = c.speed;
    R().control = 0x00FFFFFFu;
    game::AutoDriveControls(car_, Control());
    const uint32_t word = R().control;
    EXPECT_EQ((word >> 21) & 7, c.notch) << c.speed;
    EXPECT_EQ((word >> 18) & 7, c.level) << c.speed;
    EXPECT_EQ(word & 0x3FFFF, 0x3FFFFu) << c.speed;
  }

  // The backward flag is cleared and the lateral offset kept.
  R().body.backwardFlag = 1;
  R().tracker.lateral = 2;
  game::AutoDriveControls(car_, Control());
  EXPECT_EQ(int16_t(R().body.backwardFlag), 0);
  EXPECT_EQ(float(R().tracker.lateral), 2.0f);
}

TEST_F(AutoDriver, TheLookAheadTurnsRoundWhenTheCarRunsBackward) {
  // Points 2.5 and 0.5 lie on the first side, ahead of and behind the car.
  const float ahead = game::CourseLookAheadAngle(car_, 1);
  R().body.backwardFlag = 1;
  const float behind = game::CourseLookAheadAngle(car_, 1);
  EXPECT_NEAR(std::fabs(game::WrapAngleDifference(ahead, behind)), std::numbers::pi_v<float>, 1e-3f);
  // Further ahead on the same side, the same direction.
  R().body.backwardFlag = 0;
  EXPECT_NEAR(game::CourseLookAheadAngle(car_, 2), ahead, 1e-3f);
}

}  // namespace
}  // namespace cartest

namespace cartest {
namespace {

// ---- Replay ------------------------------------------------------------------------------

// 600 scripted control words through the drivetrain routines in the order of
// the drivetrain step, with a plain motion of the car along the course, its
// post step, pose update and closing step.
class DriveReplay : public AutoDriver {
 protected:
  struct Observed {
    int32_t highestGear = 0, downShifts = 0, upShifts = 0, launchGrade = 0, steered = 0;
  };

  void SetCarMode(int32_t mode) {
    game::RaceCar& c = R();
    if (c.mode == game::kCarModePreStart && mode == game::kCarModeRacing) P().clutch = 1;
    c.previousMode = c.mode;
    c.mode = mode;
    P().modeCopy = mode;
  }

  uint32_t Script(int frame) const {
    uint32_t word = 0;
    // Revving on the grid, then easing off toward the start.
    if (frame < 120) return Notch(frame < 60 ? 3 : (frame < 110 ? 7 : 0));
    word = Notch(frame % 50 < 40 ? 7 : 2);
    if (frame == 300 || frame == 330) word |= game::kControlShiftUp;
    if (frame == 360 || frame == 380) word |= game::kControlShiftDown;
    return word;
  }

  Observed Run() {
    game::RaceCar& c = R();
    const uint32_t path = game::CourseLine.address();
    const uint32_t point = kScratch + 0x800;
    Claim(point, 16);
    Observed seen;
    SetCarMode(game::kCarModePreStart);
    P().clutch = 0;  // open on the grid until the start closes it
    for (int frame = 0; frame < 600; ++frame) {
      if (frame == 120 || frame == 122) SetCarMode(game::kCarModeRacing);
      P().manual = frame >= 300 && frame < 400 ? 1 : 0;
      c.autoDrive = frame >= 400 ? 1 : 0;
      c.control = Script(frame);
      // The drivetrain step's order.
      const int32_t gearBefore = P().gear;
      if (c.autoDrive != 0) game::AutoDriveControls(car_, Control());
      game::UpdateStartLaunch(car_);
      game::StepPowerUnit(U(), c.body.driftAngle, c.body.speed, c.body.driveContact);
      const uint32_t word = c.control;
      game::StepGearbox(U(), int32_t(word & game::kControlShiftUp), int32_t(word & game::kControlShiftDown),
                        c.body.contactCount);
      game::UpdateThrottleFromControls(car_, Control());
      game::UpdatePowerUnitLoad(U(), int32_t((uint32_t(c.control) >> 21) & 7));
      if (c.body.driveContact != 0) c.body.driveForce = float(c.body.driveForce) + float(P().driveTorque);

      // A plain motion: the drive force accelerates the car along the course.
      const float v = c.scaledVelocity[2];
      c.scaledVelocity[2] = std::fma(0.02f, float(P().driveTorque), v * 0.995f);
      c.body.localVelocity[2] = c.scaledVelocity[2];
      c.tracker.courseDistance = game::WrapPathPosition(path, std::fma(0.05f, v, float(c.tracker.courseDistance)));
      game::InterpolatePathValue(path, 0, c.tracker.courseDistance, point, point + 4, point + 8, 0);
      // The body there (course point to body units, y and z turned).
      const float bs = K().bodyScale;
      c.body.position[0] = bs * ReadBE<float>(point);
      c.body.position[1] = std::fma(-bs, ReadBE<float>(point + 4), float(c.body.referencePoint[1]));
      c.body.position[2] = -bs * ReadBE<float>(point + 8);

      rex::CallGuest(game::VirtualRoutine(car_, game::CarSlotIndex(game::kCarSlotPostStep)), car_);
      // A local car: its pulse without the network car's pose update, which
      // rebuilds the body from the motion state.
      game::RunCarPulse(car_);
      game::CloseCarStep(car_);

      if (int32_t(P().gear) > gearBefore) ++seen.upShifts;
      if (int32_t(P().gear) < gearBefore) ++seen.downShifts;
      seen.highestGear = std::max<int32_t>(seen.highestGear, P().gear);
      if (c.launchGrade != 0) seen.launchGrade = c.launchGrade;
      if (frame >= 400 && (uint32_t(c.control) >> 24) != 0) ++seen.steered;
    }
    return seen;
  }
};

TEST_F(DriveReplay, SixHundredControlWordsGiveTheSameBitsTwice) {
  BindPowerUnit(car_);
  Spec().power.engineBrake = 200;
  R().body.driveContact = 1;
  R().body.contactCount = 4;
  for (int n = 0; n < 4; ++n) R().wheelsA.wheels[n].contact = 1;
  const std::vector<uint8_t> start = CarBytes(0);

  const Observed first = Run();
  const std::vector<uint8_t> unit = Bytes(UnitAddress(car_), sizeof(game::PowerUnit));
  const std::vector<uint8_t> car = CarBytes(0);

  // The run launched, shifted both ways and drove itself along the course.
  EXPECT_GE(first.launchGrade, 1);
  EXPECT_GE(first.highestGear, 2);
  EXPECT_GE(first.upShifts, 3);
  EXPECT_GE(first.downShifts, 2);
  EXPECT_GT(first.steered, 0);
  EXPECT_GT(int32_t(R().body.distance), 1000);
  EXPECT_EQ(int32_t(R().gearDisplay), int32_t(P().gear) + 1);

  WriteBytes(car_, start.data(), start.size());
  const Observed second = Run();
  EXPECT_EQ(Bytes(UnitAddress(car_), sizeof(game::PowerUnit)), unit);
  EXPECT_EQ(CarBytes(0), car);  // the published fields with the rest of the car
  EXPECT_EQ(second.upShifts, first.upShifts);
  EXPECT_EQ(second.downShifts, first.downShifts);
}

}  // namespace
}  // namespace cartest
