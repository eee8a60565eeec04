// A replay of 300 force and motion steps of one car on a flat course with
// scripted wheel contacts and forces: four wheels down, none (a jump), four
// again. The car's whole block is all the state there is: two runs, and a
// run continued from a copy of the block taken half-way, end bit for bit
// alike.
#include <cmath>
#include <set>
#include <vector>

#include "car_test.h"
#include "game/car_classes/wheel_set.h"
#include "game/car_dynamics/car_motion.h"

namespace cartest {
namespace {

constexpr int kSteps = 300;
constexpr int kTakeOff = 100, kLanding = 150;

class CarReplay : public CarTest {
 protected:
  void SetUp() override {
    CarTest::SetUp();
    K().courseScale = 256;
    K().bodyScale = 1.0f / 256;
    WriteCarRecords();
  }

  void Start() {
    Fill(Car(0), game::kRaceCarSize, 0);
    car_ = SetUpCar(0, 2, 0);
    game::RaceCar& c = C(0);
    game::CarBody& b = c.body;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 4; ++j) {
        b.frame[i][j] = i == j ? 1.0f : 0.0f;
        b.tiltMatrix.m[i][j] = i == j ? 1.0f : 0.0f;
      }
    }
    c.timeScale = 1;
    c.inverseTimeScale = 1;
    c.linearStep = 1.0f / 60;
    c.inverseLinearStep = 60;
    c.angularStep = 1.0f / 60;
    c.inverseMass = 1.0f / kMass;
    c.gravityMultiplier = 1;
    c.latchZoneValue = 1;
    b.mass = kMass;
    for (uint32_t offset : {0x424u, 0x42Cu}) WriteBE<float>(Body() + offset, 2);  // inertia x, z
    for (uint32_t offset : {0x364u, 0x36Cu}) WriteBE<float>(Body() + offset, 100);
    b.zoneLatch = 1;  // the jump armed
    b.worldVelocity[2] = 6;
    const float levers[4][3] = {{-0.75f, 0.3f, 1.2f}, {0.75f, 0.3f, 1.2f}, {-0.75f, 0.3f, -1.2f}, {0.75f, 0.3f, -1.2f}};
    for (int k = 0; k < 4; ++k) {
      for (int i = 0; i < 3; ++i) c.wheelsA.wheels[k].lever[i] = levers[k][i];
    }
    events_.clear();
  }

  // The wheels of step `step`: in contact outside the jump, with a force
  // that sways from side to side and differs front to back.
  void Script(int step) {
    game::RaceCar& c = C(0);
    const bool down = step < kTakeOff || step >= kLanding;
    c.body.contactCount = down ? 4 : 0;
    for (int k = 0; k < 4; ++k) {
      game::WheelRecord& w = c.wheelsA.wheels[k];
      w.contact = down ? 1 : 0;
      w.contactForce[0] = down ? 2.0f * std::sin(0.1f * float(step + k)) : 0.0f;
      w.contactForce[1] = down ? -3.0f - 0.5f * float(k) : 0.0f;
      w.contactForce[2] = down ? 1.5f : 0.0f;
    }
  }

  void Run(int from, int to) {
    for (int step = from; step < to; ++step) {
      Script(step);
      game::ComputeCarForces(car_);
      game::StepCarBodyMotion(car_);
      events_.insert(int32_t(C(0).jumpEvent));
    }
  }

  uint32_t Body() const { return VK8_CAR_FIELD(car_, body); }

  uint32_t car_ = 0;
  std::set<int32_t> events_;
};

TEST_F(CarReplay, RunsAndARunFromAHalfWayCopyEndBitForBitAlike) {
  Start();
  Run(0, kSteps / 2);
  const std::vector<uint8_t> halfway = CarBytes(0);
  Run(kSteps / 2, kSteps);
  const std::vector<uint8_t> first = CarBytes(0);
  // The run took off, flew and landed, and the body moved and turned.
  EXPECT_EQ(events_, (std::set<int32_t>{0, 1, 2, 3}));
  const game::CarBody& b = C(0).body;
  EXPECT_GT(float(b.position[2]), 1.0f);
  EXPECT_NE(float(b.angles.angle[0]), 0.0f);
  EXPECT_NE(float(b.angles.angle[2]), 0.0f);

  Start();
  Run(0, kSteps);
  EXPECT_TRUE(CarBytes(0) == first) << "a second run";

  Fill(Car(0), game::kRaceCarSize, 0xA5);
  WriteBytes(Car(0), halfway.data(), uint32_t(halfway.size()));
  Run(kSteps / 2, kSteps);
  EXPECT_TRUE(CarBytes(0) == first) << "a run from the half-way copy";
}

}  // namespace
}  // namespace cartest
