// The car state publication: what a car publishes from its power unit,
// wheels, pulse and body, and the counters it keeps from call to call.
#include <cmath>
#include <limits>

#include "car_test.h"
#include "game/math/math.h"

namespace cartest {
namespace {

// Checks what PublishCarState derives from a car's power unit, wheels, pulse and body, and what it
// carries over between calls. SetUp writes the car records before it sets up the car in slot 0;
// each test then fills source fields through R() or W(), calls Publish() and reads the published
// fields of the same car. Because the hold count and the pulse copies survive from one call to the
// next, the order and number of Publish() calls within a test are part of what it checks.
class Publication : public CarTest {
 protected:
  void SetUp() override {
    CarTest::SetUp();
    WriteCarRecords();
    car_ = SetUpCar(0, 1, 0);
  }
  game::RaceCar& R() { return game::CarAt(car_); }
  game::WheelRecord& W(int n) { return R().wheelsA.wheels[n]; }
  void Publish() { game::PublishCarState(car_); }

  uint32_t car_ = 0;
};

TEST_F(Publication, EngineGearAndControlValuesAreCopiedOut) {
  game::RaceCar& c = R();
  c.powerUnit.engineSpeedMultiple = 6400;
  c.powerUnit.gear = 2;
  c.powerUnit.loadLevel = 0.75f;
  c.powerUnit.shiftPointFlag = 1;
  c.powerUnit.clutch = 0.5f;
  c.powerUnit.overRevFlag = 1;
  // Two three-bit fields, at bits 21 to 23 and 18 to 20, become the two control levels. The set
  // top byte must be masked off, or the first level would come out far above 7 steps.
  c.control = (7u << 21) | (3u << 18) | 0xFF000000u;
  c.startRecordValue = 2;
  c.wheelsA.steerAngle = 0.25f;
  c.body.backwardFlag = -1;
  Publish();
  for (float v : {float(c.publishedEngineMultiple), float(c.engineSpeedMultipleB), float(c.engineSpeedMultiple)}) {
    EXPECT_EQ(v, 6400.0f);
  }
  // The power unit counts gears from zero and the published copies from one, so 2 is shown as 3.
  for (int32_t g : {int32_t(c.publishedGear), int32_t(c.gearDisplayB), int32_t(c.gearDisplay)}) EXPECT_EQ(g, 3);
  EXPECT_EQ(float(c.loadLevelCopy), 0.75f);
  EXPECT_EQ(int32_t(c.shiftPointCopy), 1);
  EXPECT_EQ(float(c.clutchCopy), 0.5f);
  EXPECT_EQ(int32_t(c.overRevCopy), 1);
  EXPECT_EQ(float(c.publishedValue), 0.5f);
  EXPECT_EQ(float(c.controlLevels[0]), 7 * float(K().controlScale));
  EXPECT_EQ(float(c.controlLevels[1]), 3 * float(K().controlScale));
  EXPECT_EQ(int32_t(c.backwardFlagCopy), -1);  // sign-extended
}

TEST_F(Publication, PulseProgressIsCappedAtOneAndZeroWithoutAPulse) {
  struct Case {
    int32_t kind;
    float value, expected;
  };
  // Inverse peak margins of kinds 1 to 3: 0.5, 0.25, 2.
  const Case cases[] = {{0, 5, 0}, {2, 3, 0.5f}, {1, 1.5f, 0.25f}, {3, 1.25f, 0.5f}, {3, 9, 1}, {1, 0, -0.5f}};
  // The progress is (value - 1) times the margin of the kind, which indexes from one: kind 2 with
  // value 3 gives 2 * 0.25 = 0.5. Kind 3 with value 9 gives 16 and is cut to 1. There is no lower
  // limit, so kind 1 with value 0 gives -0.5. Kind 0 has no margin and gives 0 whatever the value.
  for (const Case& k : cases) {
    R().inversePeakMargins[0] = 0.5f;
    R().inversePeakMargins[1] = 0.25f;
    R().inversePeakMargins[2] = 2;
    R().pulseKind = k.kind;
    R().pulseValue = k.value;
    Publish();
    EXPECT_EQ(float(R().pulseProgress), k.expected) << k.kind << " " << k.value;
  }
}

TEST_F(Publication, WheelValuesCountOnlyWheelsInContact) {
  R().contactValue = 0.75f;
  R().body.contactCount = 2;
  const int32_t contact[4] = {1, 0, 1, 0};
  for (int n = 0; n < 4; ++n) {
    W(n).contact = contact[n];
    // The spring fraction is the compressed share of the travel, (4 - 1) / 4 = 0.75, and is
    // published as 0 for a wheel off the ground even though its spring is just as compressed.
    W(n).fullTravel = 4;
    W(n).travel = 1;
  }
  Publish();
  for (int n = 0; n < 4; ++n) {
    const float expected = contact[n] ? 0.75f : 0.0f;
    EXPECT_EQ(float(R().wheelContact[n]), expected) << n;
    EXPECT_EQ(float(R().wheelContactB[n]), expected) << n;
    EXPECT_EQ(float(R().springFractions[n]), contact[n] ? 0.75f : 0.0f) << n;
  }
  EXPECT_EQ(int32_t(R().contactFlag), 1);
  // The flag needs two wheels and a contact value above the threshold.
  R().body.contactCount = 1;
  Publish();
  EXPECT_EQ(int32_t(R().contactFlag), 0);
  // Four wheels satisfy the wheel condition, so only the contact value can hold the flag down; a
  // value equal to the threshold is not enough.
  R().body.contactCount = 4;
  R().contactValue = K().contactThreshold;
  Publish();
  EXPECT_EQ(int32_t(R().contactFlag), 0);
}

TEST_F(Publication, TheRearCountAddsRearWheelsAtFullCompression) {
  struct Case {
    const char* what;
    float travel2, travel3;
    int32_t contact2, contact3;
    float count;  // in half factors
  };
  // Comparisons with NaN are false, so a test for travel at or below zero rejects it. Written the
  // other way round, as "not above zero", the test would count it.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"both at or below zero", 0, -1, 1, 1, 2},
      {"one off the ground", 0, 0, 1, 0, 1},
      {"one spring still extended", 0.5f, 0, 1, 1, 1},
      {"a NaN spring never counts", nan, 0, 1, 1, 1},
      {"neither", 1, 1, 1, 1, 0},
  };
  for (const Case& k : cases) {
    W(2).travel = k.travel2;
    W(3).travel = k.travel3;
    W(2).contact = k.contact2;
    W(3).contact = k.contact3;
    W(0).travel = -5;  // the front wheels play no part
    W(0).contact = 1;
    // A stale value that must vanish: the count is made afresh on each call, not added to.
    R().rearCount = 9;
    Publish();
    EXPECT_EQ(float(R().rearCount), k.count * float(K().halfFactor)) << k.what;
  }
}

TEST_F(Publication, TheHoldFlagRisesOnThe301stHeldCall) {
  game::RaceCar& c = R();
  c.body.holdWord = 1;
  // The flag needs a count above 300, so the 300th call still leaves it at 0. ASSERT stops at the
  // first early rise instead of reporting every later call as well.
  for (int n = 1; n <= 300; ++n) {
    Publish();
    ASSERT_EQ(int32_t(c.holdFlag), 0) << n;
  }
  Publish();
  EXPECT_EQ(int32_t(c.holdFlag), 1);
  EXPECT_EQ(int32_t(c.holdCount), 301);
  Publish();
  EXPECT_EQ(int32_t(c.holdFlag), 1);  // it stays up while held
  // Let go: both drop at once.
  c.body.holdWord = 0;
  Publish();
  EXPECT_EQ(int32_t(c.holdFlag), 0);
  EXPECT_EQ(int32_t(c.holdCount), 0);
  // A blocker keeps the flag down, not the count.
  c.body.holdWord = 1;
  c.body.drive.lineMode = 1;
  // 310 calls pass the limit of 300, so the count alone would have raised the flag.
  for (int n = 0; n < 310; ++n) Publish();
  EXPECT_EQ(int32_t(c.holdFlag), 0);
  EXPECT_EQ(int32_t(c.holdCount), 310);
}

TEST_F(Publication, ThePreStartModeFreezesTheCountersAndCopies) {
  game::RaceCar& c = R();
  c.body.holdWord = 1;
  c.holdCount = 12;
  c.holdFlag = 1;
  c.rearCount = 0.25f;
  // These copies differ from the pulse state and kind set below, both 1, so a copy made in this
  // mode would show.
  c.pulseStateCopy = 3;
  c.pulseRequest = 2;
  c.pulseState = 1;
  c.pulseKind = 1;
  // Wheel 2 on the ground at zero travel would make the rear count one half factor; the 0.25 has
  // to survive that.
  W(2).contact = 1;
  W(2).travel = 0;
  c.mode = game::kCarModePreStart;
  Publish();
  EXPECT_EQ(int32_t(c.holdCount), 12);
  EXPECT_EQ(int32_t(c.holdFlag), 1);
  EXPECT_EQ(float(c.rearCount), 0.25f);
  EXPECT_EQ(int32_t(c.pulseStateCopy), 3);
  EXPECT_EQ(int32_t(c.pulseRequest), 2);
  // Letting go clears the count in other modes, but here even that is held back.
  c.body.holdWord = 0;
  Publish();
  EXPECT_EQ(int32_t(c.holdCount), 12);

  // Racing: the copies follow; the pulse request takes the running kind.
  c.mode = game::kCarModeRacing;
  Publish();
  EXPECT_EQ(int32_t(c.holdCount), 0);
  EXPECT_EQ(float(c.rearCount), float(K().halfFactor));
  EXPECT_EQ(int32_t(c.pulseStateCopy), 1);
  EXPECT_EQ(int32_t(c.pulseRequest), 1);
  // The copy hold word keeps them.
  c.pulseCopyHold = 1;
  // State and kind drop to 0 after this, while the copies must stay at the 1 of the previous call.
  c.pulseState = 0;
  c.pulseKind = 0;
  Publish();
  EXPECT_EQ(int32_t(c.pulseStateCopy), 1);
  EXPECT_EQ(int32_t(c.pulseRequest), 1);
}

TEST_F(Publication, ThePoseAndHeightComeFromTheBodyInTheCourseFrame) {
  game::RaceCar& c = R();
  game::CarBody& body = c.body;
  // Published positions are taken relative to this point, divided by 4, with y and z negated: x =
  // 8 / 4 = 2, y = -(-10 + 2) / 4 = 2, z = -12 / 4 = -3.
  body.referencePoint[0] = 0;
  body.referencePoint[1] = -2;
  body.referencePoint[2] = 0;
  body.position[0] = 8;
  body.position[1] = -10;
  body.position[2] = 12;
  body.angles.angle[0] = 0.25f;
  body.angles.angle[1] = 1.5f;
  body.angles.angle[2] = -0.5f;
  c.scaledVelocity[0] = 1;
  c.scaledVelocity[1] = 2;
  c.scaledVelocity[2] = 3;
  // Not the length of (1, 2, 3), so the scaled speed below can only match if it is taken from this
  // field.
  body.speed = 6;
  struct Case {
    float trackerHeight, expected;
  };
  // The car's course height is -(-10 + 2) / 4 = 2.
  for (const Case& k : {Case{1.5f, 0.5f}, Case{2, 0}, Case{3, 0}}) {
    // A tracker height of 1.5 leaves 2 - 1.5 = 0.5. At 3 the difference is -1 and is published as
    // 0, so the height is never negative.
    c.tracker.height = k.trackerHeight;
    Publish();
    EXPECT_EQ(float(c.heightAboveTracker), k.expected) << k.trackerHeight;
  }
  EXPECT_EQ(float(c.position[0]), 2.0f);
  EXPECT_EQ(float(c.position[1]), 2.0f);
  EXPECT_EQ(float(c.position[2]), -3.0f);
  // The orientation turns back into the body's angles (pitch negated).
  const uint32_t angles = kScratch;
  Claim(angles, 16);
  game::QuaternionToEulerAngles(angles, VK8_CAR_FIELD(car_, orientation), 4);
  EXPECT_NEAR(ReadBE<float>(angles), -0.25f, 1e-5f);
  EXPECT_NEAR(ReadBE<float>(angles + 4), 1.5f, 1e-5f);
  EXPECT_NEAR(ReadBE<float>(angles + 8), -0.5f, 1e-5f);
  const float v = K().velocityScale;
  // The velocity changes frame like the position, with y and z negated, but needs no reference
  // point.
  EXPECT_EQ(float(c.velocity[0]), 1 * v);
  EXPECT_EQ(float(c.velocity[1]), -2 * v);
  EXPECT_EQ(float(c.velocity[2]), -3 * v);
  EXPECT_EQ(float(c.scaledSpeed), 6 * v);
  EXPECT_EQ(float(c.headingCopy), 1.5f);
}

TEST_F(Publication, TheClosingStepPublishesAfterTheZones) {
  // Through the RaceCar table: the closing slot runs the zones, then this.
  R().powerUnit.gear = 4;
  // Gear 4 appears as 5 only if the closing step reached the publication.
  game::CloseCarStep(car_);
  EXPECT_EQ(int32_t(R().gearDisplay), 5);
  // The class table entry itself must hold the address registered for the host routine, so that
  // calls made through the table end up in the same function.
  EXPECT_EQ(rex::Load<uint32_t>(game::kRaceCarClassTable + game::kCarSlotPublish),
            rex::HostRoutineAddress<&game::PublishCarState>());
}

}  // namespace
}  // namespace cartest
