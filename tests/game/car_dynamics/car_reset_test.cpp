// The car reset before a race and the binding to a CarSpec.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "car_test.h"
#include "game/car_classes/player_car.h"
#include "game/car_classes/wheel_set.h"
#include "game/course/path_object.h"

namespace cartest {
namespace {

// Checks how a car is brought to its starting state and bound to a CarSpec, and then the
// suspension and collision routines that work on the same records. SetUp prepares the fixture
// course, the car records, the power block and an entry record in scratch memory. DirtyCar fills a
// car with a byte pattern, so a later ResetCarState shows both what it clears and what it leaves
// alone. A reset comes before InitPlayerCarSpec, since the reset zeroes wheel fields that the
// binding reads.
class CarResetTest : public CarTest {
 protected:
  void SetUp() override {
    CarTest::SetUp();
    SetUpFixtureCourse();
    WriteCarRecords();
    WritePowerBlock();
    // A 140-byte entry record of counting bytes.
    for (uint32_t i = 0; i < 140; ++i) WriteBE<uint8_t>(kEntry + i, uint8_t(i + 1));
  }

  // A constructed car whose every byte from the body on holds `fill`, with
  // the entry pointer and control word set.
  uint32_t DirtyCar(int slot, int32_t kind) {
    const uint32_t car = SetUpCar(slot, kind, 0);
    Fill(car + 0x740, game::kRaceCarSize - 0x740, 0xA5);
    // Both are written after the fill, which would otherwise overwrite whatever lies in its range.
    C(slot).spec = kSpecEntry;
    C(slot).control = 0x12345678;
    return car;
  }

  static constexpr uint32_t kEntry = kScratch;
};

TEST_F(CarResetTest, ResetClearsTheBodyAndSetsTheRaceValuesButKeepsEntryControlAndSetB) {
  struct Case {
    int32_t kind;
    int32_t opponentKind;
  };
  // The bits 0x1000 and 0x2000 do not affect the opponent value: 0x1001 counts like 1 and 0x2002
  // like 2. The car's own kind field still keeps the whole number.
  const Case cases[] = {{1, 0}, {2, 1}, {0x1001, 0}, {0x2002, 1}, {4, 1}};
  for (const Case& k : cases) {
    const uint32_t car = DirtyCar(0, k.kind);
    // Copied before the reset, since the claim is that these bytes come through unchanged.
    const std::vector<uint8_t> setB = Bytes(VK8_CAR_FIELD(car, wheelsB), sizeof(game::WheelSet));
    const uint32_t block = C(0).powerUnit.block;
    // Index 1 goes to the car in slot 0, so the stored index must come from the argument, not from
    // the address. The distance 18.5 lies beyond the 16-point loop and is stored as 18.5 - 16 =
    // 2.5.
    game::ResetCarState(car, k.kind, 1, kEntry, 77, 18.5f, 3.25f, 2);
    game::RaceCar& c = C(0);
    SCOPED_TRACE(k.kind);
    EXPECT_EQ(int32_t(c.body.opponentKind), k.opponentKind);
    EXPECT_EQ(int32_t(c.kind), k.kind);
    EXPECT_EQ(int32_t(c.index), 1);
    EXPECT_EQ(uint32_t(c.seed), 77u);
    EXPECT_EQ(Bytes(VK8_CAR_FIELD(car, startRecord), 140), Bytes(kEntry, 140));
    // The body is zero apart from +0x140.
    std::vector<uint8_t> body = Bytes(VK8_CAR_FIELD(car, body), sizeof(game::CarBody));
    // The opponent value, 0 or 1, sits in the low byte of the big-endian word at +0x140, which is
    // byte +0x143. Only that byte is excused; a stray bit in the word's upper three bytes still
    // fails the comparison.
    body[0x143] = 0;
    EXPECT_EQ(body, std::vector<uint8_t>(sizeof(game::CarBody), 0));
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(float(c.view.rows[row][column]), row == column ? 1.0f : 0.0f) << row << column;
      }
    }
    EXPECT_EQ(float(c.view.displayOffset[0]), 0.0f);
    EXPECT_EQ(uint32_t(c.spec), kSpecEntry);
    EXPECT_EQ(uint32_t(c.control), 0x12345678u);
    EXPECT_EQ(Bytes(car + 0xF1C, 0xAC), std::vector<uint8_t>(0xAC, 0));
    EXPECT_EQ(Bytes(VK8_CAR_FIELD(car, wheelsB), sizeof(game::WheelSet)), setB);
    // Wheel set A and the drivetrain floats are cleared; words +16, +20 stay.
    EXPECT_EQ(float(c.wheelsA.wheels[2].fullTravel), 0.0f);
    EXPECT_EQ(int32_t(c.wheelsA.driveLayout), 0);
    EXPECT_EQ(float(c.wheelsA.steerAngle), 0.0f);
    // The fill pattern still being here shows that the reset clears the drivetrain field by field,
    // not as one block.
    EXPECT_EQ(rex::Load<uint32_t>(VK8_CAR_FIELD(car, drivetrain) + 16), 0xA5A5A5A5u);
    EXPECT_EQ(float(c.drivetrain.steerFraction), 0.0f);
    EXPECT_EQ(rex::Load<uint32_t>(VK8_CAR_FIELD(car, drivetrain) + 0x34), 0xA5A5A5A5u) << "the factor is not reset";
    // The power unit keeps its block; its curve scale is one.
    EXPECT_EQ(uint32_t(c.powerUnit.block), block);
    EXPECT_EQ(float(c.powerUnit.speedScale), 1.0f);
    EXPECT_EQ(int32_t(c.powerUnit.gear), 0);
    EXPECT_EQ(float(c.powerUnit.loadGain), 0.0f);
    // Start values: the position wrapped into the 16-point loop.
    EXPECT_EQ(float(c.startDistance), 2.5f);
    EXPECT_EQ(float(c.startLateral), 3.25f);
    // Wrapping the distance does not add a lap; the count is the argument as given.
    EXPECT_EQ(int32_t(c.startLaps), 2);
    EXPECT_EQ(int32_t(c.mode), 0);
    EXPECT_EQ(float(c.catchUpFactor), 1.0f);
    EXPECT_EQ(float(c.gravityMultiplier), 1.0f);
    EXPECT_EQ(float(c.linearStep), float(K().stepTime));
    EXPECT_EQ(float(c.inverseLinearStep), float(K().inverseStepTime));
    EXPECT_EQ(float(c.wheelbase), float(K().defaultWheelbase));
    EXPECT_EQ(c.modelTableFlag, 1);
    EXPECT_EQ(float(c.impactPeak), 0.0f);
    EXPECT_EQ(int32_t(c.word1750), 0);
    EXPECT_EQ(int32_t(c.modelDimensionsUsed), 1);
    EXPECT_EQ(Bytes(car + 0x17D0, 4), std::vector<uint8_t>(4, 0xA5)) << "nothing past the race values";
  }
}

TEST_F(CarResetTest, TwoCarsOnOneSpecConvertTheTopSpeedOnceAndEachBindingAddsTheTravelOffset) {
  game::CarSpec& s = Spec();
  s.travelOffset = 0.5f;
  s.dampingRising = 3;
  s.dampingFalling = 5;
  s.drivetrain.topSpeed = 36;
  s.drivetrain.converted = 0;
  s.drivetrain.driveDivisor = 4;
  s.drivetrain.inverseValue = 8;
  // Computed from the literal, because the first binding overwrites the top speed in the shared
  // spec.
  const float converted = 36.0f * float(K().topSpeedUnit);
  for (int slot = 0; slot < 2; ++slot) {
    const uint32_t car = DirtyCar(slot, 1);
    game::ResetCarState(car, 1, slot, kEntry, 0, 0, 0, 0);
    // Has to follow the reset, which zeroes the full travel. The binding starts from this 2.
    for (game::WheelRecord& w : C(slot).wheelsA.wheels) w.fullTravel = 2;
    game::InitPlayerCarSpec(car, kSpecEntry);
    game::RaceCar& c = C(slot);
    // The first car multiplies the speed by the unit and sets the converted flag. The second finds
    // the flag set and leaves the speed alone; without it the unit would be applied twice.
    EXPECT_EQ(float(s.drivetrain.topSpeed), converted) << "car " << slot;
    EXPECT_EQ(int32_t(s.drivetrain.converted), 1);
    // The binding is given the entry address, while the body ends up with the spec itself. The
    // entry address is kept separately at car + 0xB8C.
    EXPECT_EQ(uint32_t(c.body.spec), kSpec);
    EXPECT_EQ(float(c.body.mass), kMass);
    EXPECT_EQ(float(c.inverseMass), 1.0f / kMass);
    EXPECT_EQ(float(c.body.inertiaA), float(K().specInertiaFactor) * kMass);
    EXPECT_EQ(float(c.body.inertiaB), float(c.body.inertiaA));
    EXPECT_EQ(float(c.value1668), 1.0f / 8.0f);
    EXPECT_EQ(float(c.drivetrain.driveFactor), float(K().stepTime) / 4.0f);
    // The drivetrain and the power unit point into the shared spec instead of holding copies, so
    // the spec must stay in place as long as the car uses it.
    EXPECT_EQ(uint32_t(c.drivetrain.parameters), kSpec + 0xD0);
    EXPECT_EQ(uint32_t(c.powerUnit.block), kSpec + 0x1C);
    EXPECT_EQ(rex::Load<uint32_t>(car + 0xB8C), kSpecEntry);
    EXPECT_EQ(float(c.powerUnit.coupling), 1.0f);
    for (const game::WheelRecord& w : c.wheelsA.wheels) {
      // Travel and previous travel take the full travel as it was before the offset, 2; only then
      // does the full travel grow to 2 + 0.5 = 2.5.
      EXPECT_EQ(float(w.travel), 2.0f);
      EXPECT_EQ(float(w.previousTravel), 2.0f);
      EXPECT_EQ(float(w.fullTravel), 2.5f);
      EXPECT_EQ(float(w.dampingRising), 3.0f * float(K().dampingScale));
      EXPECT_EQ(float(w.dampingFalling), 5.0f * float(K().dampingScale));
      EXPECT_EQ(float(w.travelResponse), float(K().travelResponse));
    }
  }
  // A second binding of the same car adds the offset again.
  game::ApplyCarSpec(Car(1), kSpec);
  // ApplyCarSpec is not repeatable without effect: travel takes the 2.5 left by the first binding,
  // and full travel becomes 2.5 + 0.5 = 3. The top speed stays, because its flag is still set.
  EXPECT_EQ(float(C(1).wheelsA.wheels[3].fullTravel), 3.0f);
  EXPECT_EQ(float(C(1).wheelsA.wheels[3].travel), 2.5f);
  EXPECT_EQ(float(s.drivetrain.topSpeed), converted);
}

TEST_F(CarResetTest, TheCurvePeakTakesEverySampleThatIsNotBelowItAndIsCappedInA0) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<std::pair<int, float>> samples;  // the others are -1
    float peak;                                  // NaN: not a number
    float a0;
  };
  const float limit = K().peakLimit;
  // The peak starts at 0 and a sample replaces it unless it is below it. With NaN that test is
  // false both ways: 1, NaN, 0.5 runs 1, then NaN, then 0.5, and the -1 samples after it are below
  // 0.5 and skipped. A NaN in sample 20 has no successor and remains. Samples 1 to 20 are the ones
  // read.
  const Case cases[] = {
      {"all samples below zero: peak zero", {}, 0, 0},
      {"a small peak stays below the limit", {{7, 1.5f}}, 1.5f, 1.5f},
      {"a peak above the limit is capped", {{3, 50}, {9, 20}}, 50, limit},
      {"a last sample that is not a number replaces the peak", {{4, 1}, {20, nan}}, nan, limit},
      {"a NaN sample is replaced by the next one, even a smaller one", {{4, 1}, {5, nan}, {6, 0.5f}}, 0.5f, 0.5f},
      {"sample 0 and 21 are never read", {{0, 90}, {21, 90}}, 0, 0},
  };
  const uint32_t block = kScratch + 0x200;
  for (const Case& c : cases) {
    // -1 lies below the starting peak of 0, so a sample not named by the case can't become the
    // peak. Samples 0 and 21 are written too, to hold the neighbours of the range that is read.
    for (int i = 0; i <= 21; ++i) WriteBE<float>(block + 4 * uint32_t(i), -1.0f);
    for (auto [i, v] : c.samples) WriteBE<float>(block + 4 * uint32_t(i), v);
    const uint32_t unit = UnitAddress(Car(0));
    // The unit is not cleared between cases. The last case expects 0 right after one that left
    // 0.5, so each call must start its peak afresh.
    game::SetUpPowerUnit(unit, block);
    const game::PowerUnit& p = Unit(Car(0));
    EXPECT_EQ(uint32_t(p.block), block) << c.what;
    // NaN is unequal even to itself, so an equality check could not pass here.
    if (std::isnan(c.peak)) {
      EXPECT_TRUE(std::isnan(float(p.curveMaximum))) << c.what;
    } else {
      EXPECT_EQ(float(p.curveMaximum), c.peak) << c.what;
    }
    // The gain is the smaller of peak and limit, and a NaN peak gives the limit, so the gain stays
    // a number even when the peak is not.
    EXPECT_EQ(float(p.loadGain), c.a0) << c.what;
  }
}

TEST_F(CarResetTest, SuspensionForcesTakeTheDampingFactorBySpeedSignAndLoadOnlyTouchingWheels) {
  struct Case {
    const char* what;
    float speed;
    int32_t contact;
    float damper;  // rising 2, falling 3
  };
  const Case cases[] = {
      {"rising, touching", 0.5f, 1, 1.0f},
      {"exactly zero: the falling factor, no damper force", 0.0f, 1, 0.0f},
      {"falling, off the ground", -0.5f, 0, -1.5f},
      {"rising, off the ground", 0.25f, 0, 0.5f},
  };
  const uint32_t car = SetUpCar(0, 1, 0);
  game::WheelSet& set = C(0).wheelsA;
  // Each wheel carries one case, so a single call covers all four and also shows that the wheels
  // don't affect each other.
  for (int k = 0; k < 4; ++k) {
    game::WheelRecord& w = set.wheels[k];
    w.springRate = 10;
    w.fullTravel = 1;
    w.travel = 0.75f;
    w.dampingRising = 2;
    w.dampingFalling = 3;
    w.travelSpeed = cases[k].speed;
    w.contact = cases[k].contact;
    // A marker that must survive on wheels off the ground: their suspension force is still
    // computed but not passed on as a contact force.
    w.contactForce[1] = 99;
  }
  game::ComputeSuspensionForces(car);
  for (int k = 0; k < 4; ++k) {
    const game::WheelRecord& w = set.wheels[k];
    const Case& c = cases[k];
    // The spring gives (0.75 - 1) * 10 = -2.5, negative when compressed. The damper adds speed
    // times its factor: rising at 0.5 gives 0.5 * 2 = 1 and a sum of -1.5, falling at -0.5 gives
    // -0.5 * 3 = -1.5 and a sum of -4.
    EXPECT_EQ(float(w.springForce), -2.5f) << c.what;
    EXPECT_EQ(float(w.damperForce), c.damper) << c.what;
    EXPECT_EQ(float(w.suspensionForce), c.damper - 2.5f) << c.what;
    EXPECT_EQ(float(w.contactForce[1]), c.contact ? c.damper - 2.5f : 99.0f) << c.what;
  }
}

TEST_F(CarResetTest, ImpactsFoldTheLargestSignedSizeAndTheResponsePushesAndSpeedsUp) {
  struct Case {
    const char* what;
    int32_t kind, state;
    float velocity[3];
    float sign, peakBefore, peakAfter;
    bool spedUp;
  };
  const float s = K().impactScale;
  // The impact is the length of the velocity times the scale, so (3, 0, 4) gives 5 * s. The sign
  // source lends only its sign: -0.5 turns 2 * s into -2 * s without halving it. The new value
  // replaces the peak only if its size is strictly larger, and the signed value is what gets
  // stored.
  const Case cases[] = {
      {"a larger impact replaces the peak", 2, 0, {3, 0, 4}, 1, 2, 5 * s, true},
      {"equal size keeps the peak, whatever its sign", 2, 0, {0, 5, 0}, -1, 5 * s, 5 * s, true},
      {"sign source zero is positive", 1, 3, {0, 0, 2}, 0, -1, 2 * s, true},
      {"a negative sign source gives a negative impact", 1, 0, {2, 0, 0}, -0.5f, 1, -2 * s, true},
      {"a player car in state 1 is pushed but not sped up", 1, 1, {0, 4, 3}, 1, 0, 5 * s, false},
      {"a zero record changes nothing", 2, 0, {0, 0, 0}, -1, 0, 0, true},
  };
  const uint32_t car = SetUpCar(0, 2, 0);
  game::RaceCar& c = C(0);
  for (const Case& t : cases) {
    c.kind = t.kind;
    c.pulseStateCopy = t.state;
    c.impactPeak = t.peakBefore;
    c.hitAngle = t.sign;
    for (int i = 0; i < 3; ++i) {
      c.collisionVelocity[i] = t.velocity[i];
      // The push is the same in every case, so the position checks below also hold for the zero
      // velocity record and for the car that is not sped up.
      c.collisionPush[i] = float(i + 1);
      c.position[i] = 10;
      c.body.position[i] = 100;
      c.body.worldVelocity[i] = 1;
    }
    game::ApplyCarCollisionResponse(car);
    EXPECT_EQ(float(c.impactPeak), t.peakAfter) << t.what;
    const float q = K().bodyScale;
    EXPECT_EQ(float(c.position[0]), 11.0f) << t.what;
    EXPECT_EQ(float(c.position[2]), 13.0f) << t.what;
    // The course position takes the push as it is; the body position takes it times the body scale
    // with y and z negated, so both records keep describing the same place.
    EXPECT_EQ(float(c.body.position[0]), 100 + q) << t.what;
    EXPECT_EQ(float(c.body.position[1]), 100 - 2 * q) << t.what;
    EXPECT_EQ(float(c.body.position[2]), 100 - 3 * q) << t.what;
    // For (3, 0, 4) the velocity goes from (1, 1, 1) to (1 + 3 * s, 1, 1 - 4 * s).
    const float expected[3] = {t.spedUp ? 1 + s * t.velocity[0] : 1, t.spedUp ? 1 - s * t.velocity[1] : 1,
                               t.spedUp ? 1 - s * t.velocity[2] : 1};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(float(c.body.worldVelocity[i]), expected[i]) << t.what << i;
  }
  // The wall contact record folds by the same rule and moves nothing.
  c.impactPeak = 1;
  // 6 and 8 give a length of 10, and the -3 at +0x20 supplies the sign, so the peak of 1 gives way
  // to -10 * s.
  WriteBE<float>(VK8_CAR_FIELD(car, wallContact), 6);
  WriteBE<float>(VK8_CAR_FIELD(car, wallContact) + 8, 8);
  WriteBE<float>(VK8_CAR_FIELD(car, wallContact) + 0x20, -3);
  const std::vector<uint8_t> before = CarBytes(0);
  game::UpdateCourseImpactPeak(car);
  EXPECT_EQ(float(c.impactPeak), -10 * s);
  std::vector<uint8_t> after = CarBytes(0);
  // The peak's four bytes at 0x17BC are put back to their old value, so the comparison fails if
  // any other byte of the car changed.
  std::memcpy(after.data() + 0x17BC, before.data() + 0x17BC, 4);
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace cartest
