// The force step: accelerations, the jump phases, the stop and lift rules,
// the torque grid and the angular step, on a car whose orientation and
// ground frame are the identity, with time scale one.
#include <cmath>
#include <limits>

#include "car_test.h"

namespace cartest {
namespace {

// One car with every step, mass and inertia set to simple numbers, so that expected values can be
// worked by hand. Tests set inputs through named fields or through Put and Get at body offsets,
// run game::ComputeCarForces once per table row, and read the same record back. Nothing resets the
// car between rows, so a row must write each input its checks depend on.
class CarForcesTest : public CarTest {
 protected:
  void SetUp() override {
    CarTest::SetUp();
    WriteCarRecords();
    car_ = SetUpCar(0, 2, 0);
    game::RaceCar& c = C(0);
    game::CarBody& b = c.body;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 4; ++j) {
        // With both matrices the identity, body, ground and world axes coincide. Expected vectors
        // need no turning, and the local velocity must come out equal to the world velocity.
        b.frame[i][j] = i == j ? 1.0f : 0.0f;
        b.tiltMatrix.m[i][j] = i == j ? 1.0f : 0.0f;
      }
    }
    c.timeScale = 1;
    c.inverseTimeScale = 1;
    // Step and inverse step are separate fields, as are mass and inverse mass below; change them
    // in pairs (0.5 and 2, 2 and 0.5). An acceleration of -2 then moves the velocity by -2 x 0.5 =
    // -1 in a step.
    c.linearStep = 0.5f;
    c.inverseLinearStep = 2;
    c.inverseMass = 0.5f;
    c.gravityMultiplier = 1;
    b.mass = 2;
    Put(0x424, 1);  // inertia x
    Put(0x42C, 1);  // inertia z
    Put(0x364, 100);
    Put(0x36C, 100);
    c.latchZoneValue = 1;  // the course lift factor
    // No course height under the car: no lift.
    WriteBE<float>(car_ + 0x434, 0);
    c.tracker.height = 0;
    c.courseHeightTerm = 0;
  }
  // A body float by its offset.
  void Put(uint32_t offset, float v) { WriteBE<float>(B() + offset, v); }
  float Get(uint32_t offset) const { return rex::Load<float>(B() + offset); }
  uint32_t B() const { return VK8_CAR_FIELD(car_, body); }
  game::RaceCar& R() { return C(0); }
  // Sets the body's contact count and the wheels' own contact words together so that they agree.
  // Wheels touch from index 0 up: Contacts(2) puts wheels 0 and 1 down and lifts 2 and 3.
  void Contacts(int32_t n) {
    R().body.contactCount = n;
    for (int k = 0; k < 4; ++k) R().wheelsA.wheels[k].contact = k < n ? 1 : 0;
  }

  uint32_t car_ = 0;
};

// Rolling depends on speed: at speed 5 the expected deceleration is the full rolling base, at the
// surface threshold it is the base times that speed, and at 0 it is nothing. The surface term is
// added only above the threshold, so the row at exactly that speed must show rolling alone.
TEST_F(CarForcesTest, TheLinearStepFollowsContactsThresholdsAndTheStopRule) {
  struct Case {
    const char* what;
    int32_t contacts;
    float up[3];          // the gravity term
    float local[3];       // last step's local velocity
    float speed;          // signed car speed
    float world[3];       // W before the step
    int32_t surface;      // surface kind of every wheel
    uint32_t control;
    float expectedAccel[3];
    float expectedWorld[3];
  };
  const game::CarConstants& k = K();
  const float rb = k.rollingBase;
  // Keeps the world speed clear of the stop rule in rows about forces; at a low speed the rule
  // would zero the sideways part and hide the result.
  const float big = 100;  // far above the stop threshold
  const Case cases[] = {
      {"four wheels: gravity's x dropped, y and z kept", 4, {1, -2, 3}, {0, 0, 0}, 0, {big, 0, 0}, 0, 0,
       // rolling: speed 0 -> t 0 -> r 0; Z = 0 is not above 0, above the reverse threshold: blend of 0
       {0, -2, 3}, {big, -1, 1.5f}},
      {"no wheel: no drivetrain force and no rolling, gravity whole", 0, {1, -2, 3}, {0, 0, 0}, 5, {big, 0, 0}, 1, 0,
       {1, -2, 3}, {big + 0.5f, -1, 1.5f}},
      {"forward: rolling against the motion, one touching wheel on kind 2 (entry 1)", 1, {0, 0, 0}, {0, 0, 0.05f}, 5, {big, 0, 0},
       2, 0, {0, 0, -(rb + float(k.upOffset))}, {big, 0, -(rb + float(k.upOffset)) * 0.5f}},
      {"a surface kind past the table adds nothing", 1, {0, 0, 0}, {0, 0, 0.05f}, 5, {big, 0, 0},
       game::kSurfaceKinds, 0, {0, 0, -rb}, {big, 0, -rb * 0.5f}},
      {"speed exactly the surface threshold: no surface term", 4, {0, 0, 0}, {0, 0, 0.05f},
       float(k.surfaceThreshold), {big, 0, 0}, 3, 0, {0, 0, -rb * float(k.surfaceThreshold)},
       {big, 0, -rb * float(k.surfaceThreshold) * 0.5f}},
      {"slow and sideways: the sideways part stops", 4, {0, 0, 0}, {0, 0, 0}, 0, {0.01f, 0, 0.02f}, 0, 0,
       {0, 0, 0}, {0, 0, 0.02f}},
      {"slow under full brake: forward stops too", 4, {0, 0, 0}, {0, 0, 0}, 0, {0.01f, 0, 0.02f}, 0, 0x1C0000,
       {0, 0, 0}, {0, 0, 0}},
      {"a world speed of exactly the stop threshold is kept", 4, {0, 0, 0}, {0, 0, 0}, 0,
       {float(k.stopThreshold), 0, 0}, 0, 0x1C0000, {0, 0, 0}, {float(k.stopThreshold), 0, 0}},
  };
  for (const Case& t : cases) {
    game::RaceCar& c = R();
    Contacts(t.contacts);
    for (int i = 0; i < 3; ++i) {
      c.body.upScaled[i] = t.up[i];
      c.body.localVelocity[i] = t.local[i];
      c.body.worldVelocity[i] = t.world[i];
      Put(0x2CC + 4 * uint32_t(i), 8);  // drivetrain force
    }
    // Only the row without contacts keeps a drivetrain force of 8. Its expected acceleration is
    // gravity alone, so the force must be discarded while airborne, yet still be cleared by the
    // step.
    if (t.contacts != 0) {
      for (int i = 0; i < 3; ++i) Put(0x2CC + 4 * uint32_t(i), 0);
    }
    for (game::WheelRecord& w : c.wheelsA.wheels) {
      w.surfaceKind = t.surface;
      for (int i = 0; i < 3; ++i) w.contactForce[i] = 0;
    }
    c.body.speed = t.speed;
    // 0x1C0000 is 7 << 18, the brake level in bits 18-20 at its highest. With it the stop rule
    // clears forward velocity as well; without it only the sideways part goes.
    c.control = t.control;
    game::ComputeCarForces(car_);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(Get(0xBC + 4 * uint32_t(i)), t.expectedAccel[i]) << t.what << " a" << i;
      EXPECT_FLOAT_EQ(float(c.body.worldVelocity[i]), t.expectedWorld[i]) << t.what << " W" << i;
      EXPECT_EQ(Get(0x2CC + 4 * uint32_t(i)), 0.0f) << t.what << " the drivetrain force is spent";
      EXPECT_EQ(float(c.body.localVelocity[i]), float(c.body.worldVelocity[i])) << t.what;
    }
  }
}

// Events are 0 for none, 1 for take-off, 2 for airborne and 3 for landing. Phase 0 is at rest, 1
// armed, 2 counting and 3 airborne. Event and phase can differ: with no wheel down and the counter
// at 0, phase 2 reports a take-off but ends in phase 0 with normal gravity.
TEST_F(CarForcesTest, TheJumpPhasesMoveByContactsAndCounter) {
  struct Case {
    int16_t phase, counter;
    int32_t contacts;
    float airtime;
    int16_t newPhase, newCounter;
    int32_t event;
    float gravity, landing;
    bool vibration;
  };
  const float jumpGravity = 0.5f;
  const Case cases[] = {
      {1, 0, 4, 0, 1, 0, 0, 1, 0, false},                 // armed, all down: stays
      {2, 5, 4, 0, 0, 5, 3, 1, 0, true},                  // counting, all down: a landing
      {1, 0, 2, 0, 2, 29, 0, 1, 0, false},                // armed, some up: counting from 29
      {1, 0, 0, 0, 3, 29, 1, jumpGravity, 0, false},      // armed, none down: take-off
      {2, 0, 0, 0, 0, 0, 1, 1, 0, false},                 // take-off with the counter spent ends at once
      {2, 0, 1, 0, 0, 0, 0, 1, 0, false},                 // counter spent
      {3, 7, 2, 0.5f, 3, 7, 2, jumpGravity, 0, false},    // airborne
      {3, 7, 4, 0.5f, 0, 7, 3, 1, 0.125f, true},          // landing after 0.5: strength 0.5 x (0.5 - 0.25)
      {3, 7, 4, 0.25f, 0, 7, 3, 1, 0, true},              // airtime at the threshold: no strength
  };
  // Goes with the pulseKind of 1 set in the loop: the float at 0xF98 + 4 x 1 is the gravity factor
  // a take-off is expected to apply.
  WriteBE<float>(car_ + 0xF98 + 4, jumpGravity);
  for (const Case& t : cases) {
    game::RaceCar& c = R();
    Contacts(t.contacts);
    c.pulseKind = 1;
    // An airborne row starts with the reduced gravity a take-off would have left, so the landing
    // rows prove that it returns to 1 and the airborne row that it is kept.
    c.gravityMultiplier = t.phase == 3 ? jumpGravity : 1.0f;
    c.airtime = t.airtime;
    c.vibrationFrames[0] = 0;
    // A marker value: a take-off must copy 42 into takeOffWord, and other events must leave the 0
    // written below.
    c.latchZoneNumber = 42;
    c.takeOffWord = 0;
    WriteBE<int16_t>(B() + 0x358, t.phase);
    WriteBE<int16_t>(B() + 0x35A, t.counter);
    game::ComputeCarForces(car_);
    SCOPED_TRACE(testing::Message() << "phase " << t.phase << " counter " << t.counter << " contacts " << t.contacts);
    EXPECT_EQ(rex::Load<int16_t>(B() + 0x358), t.newPhase);
    EXPECT_EQ(rex::Load<int16_t>(B() + 0x35A), t.newCounter);
    EXPECT_EQ(int32_t(c.jumpEvent), t.event);
    EXPECT_EQ(float(c.gravityMultiplier), t.gravity);
    // The last row follows one that left 0.125 here, so its 0 shows that a landing at the
    // threshold overwrites the old strength.
    EXPECT_EQ(float(c.landingStrength), t.landing);
    EXPECT_EQ(int32_t(c.vibrationFrames[0]), t.vibration ? 7 : 0);
    EXPECT_EQ(int32_t(c.takeOffWord), t.event == 1 ? 42 : 0);
    if (t.event == 3) {
      // The strength is worked out from the airtime, so the clearing has to come after it: an
      // airtime of 0.5 gives 0.125 and then reads 0.
      EXPECT_EQ(float(c.airtime), 0.0f);
    }
    if (t.event == 2) {
      EXPECT_EQ(float(c.airtime), t.airtime + float(K().airtimeStep));
    }
  }
}

// The torque is cut toward zero in whole grid steps before it is used: 2.9 steps become 2, and the
// angular velocity goes from 1 to 1 + 0.5 x 2q. Out-of-range values follow the integer conversion,
// ending at the largest or lowest 32-bit word.
TEST_F(CarForcesTest, TorquesAreCutToTheGridAndAWallContactStopsTheTurning) {
  const float q = K().bodyScale;
  // Wheel 0: force (0, f, 0), lever (0, 0, 1): F x r = (f, 0, 0), a torque
  // about x; the grid scale is 1 / q.
  struct Case {
    const char* what;
    float force;
    float torqueGrid;  // grid steps
    int16_t wall;
  };
  const Case cases[] = {
      {"2.9 grid steps cut to 2", 2.9f * q, 2, 0},
      {"-2.9 grid steps cut to -2", -2.9f * q, -2, 0},
      {"below one grid step: none", 0.9f * q, 0, 0},
      {"a NaN torque gives the lowest word", std::numeric_limits<float>::quiet_NaN(), float(INT32_MIN), 0},
      {"saturated", 1e20f, float(INT32_MAX), 0},
      {"a wall contact clears the angular velocity", 2.9f * q, 2, 1},
  };
  for (const Case& t : cases) {
    game::RaceCar& c = R();
    Contacts(2);
    for (game::WheelRecord& w : c.wheelsA.wheels) {
      for (int i = 0; i < 3; ++i) {
        w.contactForce[i] = 0;
        w.lever[i] = 0;
      }
    }
    c.wheelsA.wheels[0].contactForce[1] = t.force;
    c.wheelsA.wheels[0].lever[2] = 1;
    for (int i = 0; i < 3; ++i) {
      c.body.upScaled[i] = 0;
      // Fast enough that the stop rule stays out of this test.
      c.body.worldVelocity[i] = 100;
      c.body.localVelocity[i] = 0;
      c.body.angularVelocity[i] = 1;
    }
    Put(0x430, 0);
    Put(0x438, 0);
    WriteBE<int16_t>(B() + 0x16A, t.wall);
    game::ComputeCarForces(car_);
    const float torque = t.torqueGrid * q;
    EXPECT_EQ(Get(0xE0), torque) << t.what;
    EXPECT_EQ(Get(0xE4), 0.0f) << t.what;
    EXPECT_EQ(Get(0xD8), 0.0f) << t.what << ": no acceleration about the vertical";
    // The wall contact clears the old turning rate before this step's torque is added, so the x
    // rate ends at 0.5 x 2q rather than 0. The y rate, which gets no torque, shows the clearing
    // alone.
    const float start = t.wall ? 0.0f : 1.0f;
    EXPECT_EQ(float(c.body.angularVelocity[0]), start + 0.5f * torque) << t.what;
    EXPECT_EQ(float(c.body.angularVelocity[1]), start) << t.what;
  }
}

}  // namespace
}  // namespace cartest
