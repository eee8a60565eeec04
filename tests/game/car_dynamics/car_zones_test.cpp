// The course zones a car is in and its pulse.
#include <cmath>
#include <string>
#include <vector>

#include "car_test.h"
#include "game/car_classes/player_car.h"

namespace cartest {
namespace {

using game::CourseZoneRecord;

class CourseZones : public CarTest {
 protected:
  void SetUp() override {
    CarTest::SetUp();
    SetUpFixtureCourse();  // a loop of 16 points
    Claim(kZones, sizeof(CourseZoneRecord));
    game::ConstructOpponentCar(Car(0));
    C(0).zoneRecord = kZones;
  }
  static CourseZoneRecord& Z() { return *game::GuestRef<CourseZoneRecord>(kZones); }
  // The car at course distance p, having started its last update at q.
  static void At(float p, float q) {
    C(0).tracker.courseDistance = p;
    C(0).tracker.startDistance = q;
  }
  static void Step(float p, float q) {
    At(p, q);
    game::UpdateCourseZones(Car(0));
  }
  // The switch delay that the car's next random value gives (1 to 5).
  static int32_t NextDelay(uint32_t seed) { return int32_t((seed * 1664525u + 1013904223u) % 5 + 1); }
};

TEST_F(CourseZones, TheZoneIndexCountsTheThresholdsReached) {
  Z().thresholds[0] = 4;
  Z().thresholds[1] = 8;
  struct Case {
    int32_t header;
    float p;
    int32_t index;
  };
  const Case cases[] = {
      {0x02, 2, 0},  {0x02, 4, 1},  {0x02, 9.5f, 2}, {0x12, 2, 2}, {0x12, 5, 1}, {0x12, 8, 0},
      {0xF1, 3, 1},  {0xF1, 5, 0},  {0x01, 9, 1},
      // A count beyond the two thresholds reads as two.
      {0x05, 9, 2},  {0x15, 9, 0},
      // A header of 0 or below leaves the index alone.
      {0x00, 9, 77}, {int32_t(0x80000002), 9, 77},
  };
  for (const Case& k : cases) {
    Z().thresholdHeader = k.header;
    Z().latchCount = 1;  // where a third threshold would be
    Z().latchStarts[0] = 100;
    C(0).zoneIndex = 77;
    Step(k.p, k.p);
    EXPECT_EQ(int32_t(C(0).zoneIndex), k.index) << std::hex << k.header << " at " << k.p;
  }
}

TEST_F(CourseZones, LatchZonesLatchAtSpeedGoingForward) {
  Z().latchCount = 2;
  Z().latchStarts[0] = 4;
  Z().latchEnds[0] = 8;
  Z().latchValues[0] = 0.5f;
  Z().latchStarts[1] = 6;
  Z().latchEnds[1] = 10;
  K().zoneSpeedFloor = 0.5f;
  K().latchDistance = 20;  // no release here
  struct Case {
    std::string what;
    float p, q, speed, secondValue;
    int16_t backward;
    uint16_t latch;
    int32_t flag, number;
    float value;
  };
  const Case cases[] = {
      {"below the speed floor", 5, 5, 0.25f, 1, 0, 0, 0, -1, 1},
      {"at the floor", 5, 5, 0.5f, 1, 0, 1, 0, 0, 0.5f},
      {"going backward", 5, 5, 1, 1, 1, 0, 0, -1, 1},
      {"the later zone wins; exactly one is the rest value", 7, 7, 1, 1, 0, 1, 1, 1, 0},
      {"a value above one latches what it has above one", 7, 7, 1, 1.5f, 0, 1, 1, 1, 0.5f},
      {"the flag follows the zone even below the floor", 7, 7, 0, 1.5f, 0, 0, 1, -1, 1},
      {"ended before the update started", 9, 8, 1, 1, 0, 1, 1, 1, 0},
      {"before the first start", 3, 3, 1, 1, 0, 0, 0, -1, 1},
  };
  for (const Case& k : cases) {
    game::RaceCar& c = C(0);
    Z().latchValues[1] = k.secondValue;
    c.body.zoneLatch = 0;
    c.body.speed = k.speed;
    c.body.backwardFlag = k.backward;
    c.body.courseIndex = 6;
    c.body.latchCourseIndex = -1;
    c.latchZoneNumber = -1;
    c.latchSearchWord = 9;
    Step(k.p, k.q);
    EXPECT_EQ(uint16_t(c.body.zoneLatch), k.latch) << k.what;
    EXPECT_EQ(int32_t(c.latchZoneFlag), k.flag) << k.what;
    EXPECT_EQ(int32_t(c.latchZoneNumber), k.number) << k.what;
    EXPECT_EQ(float(c.latchZoneValue), k.value) << k.what;
    EXPECT_EQ(int32_t(c.latchSearchWord), 0) << k.what;
    EXPECT_EQ(int32_t(c.body.latchCourseIndex), k.latch ? 6 : -1) << k.what;
  }

  // While latched nothing is searched.
  C(0).body.zoneLatch = 1;
  C(0).latchZoneValue = 3;
  C(0).latchSearchWord = 9;
  Step(5, 5);
  EXPECT_EQ(float(C(0).latchZoneValue), 3.0f);
  EXPECT_EQ(int32_t(C(0).latchSearchWord), 9);
}

TEST_F(CourseZones, TheLatchLetsGoPastTheLatchDistanceAcrossTheSeam) {
  K().latchDistance = 2;
  game::RaceCar& c = C(0);
  c.body.zoneLatch = 1;
  c.body.latchCourseIndex = 15;
  Step(0.5f, 0.5f);  // 1.5 past point 15, over the loop's start
  EXPECT_EQ(uint16_t(c.body.zoneLatch), 1);
  Step(15, 15);
  EXPECT_EQ(uint16_t(c.body.zoneLatch), 1);
  Step(1.25f, 0.5f);  // 2.25 past it
  EXPECT_EQ(uint16_t(c.body.zoneLatch), 0);

  // A latch set far from the car's course index goes in the same update;
  // the latched value stays.
  Z().latchCount = 1;
  Z().latchStarts[0] = 0;
  Z().latchEnds[0] = 16;
  Z().latchValues[0] = 0.5f;
  c.body.speed = 1;
  c.body.courseIndex = 10;
  Step(2, 2);
  EXPECT_EQ(uint16_t(c.body.zoneLatch), 0);
  EXPECT_EQ(int32_t(c.body.latchCourseIndex), 10);
  EXPECT_EQ(float(c.latchZoneValue), 0.5f);
}

TEST_F(CourseZones, TheZoneFactorIsTheLastFactorZoneHoldingTheCar) {
  Z().factorCount = 2;
  Z().factorStarts[0] = 2;
  Z().factorEnds[0] = 6;
  Z().factorValues[0] = 1.5f;
  Z().factorStarts[1] = 4;
  Z().factorEnds[1] = 8;
  Z().factorValues[1] = 0.5f;
  struct Case {
    float p, q, factor;
  };
  for (const Case& k : {Case{1, 1, 1}, Case{3, 3, 1.5f}, Case{5, 5, 0.5f}, Case{7, 5, 0.5f}, Case{9, 9, 1}}) {
    C(0).zoneFactor = 7;
    Step(k.p, k.q);
    EXPECT_EQ(float(C(0).zoneFactor), k.factor) << k.p;
  }

  // A count beyond the eight zones reads as eight: a ninth zone would start
  // at the first end (3) and hold the switch count's word as its value.
  Z().factorCount = 9;
  for (int k = 0; k < 8; ++k) {
    Z().factorStarts[k] = 0;
    Z().factorEnds[k] = 16;
    Z().factorValues[k] = float(k + 2);
  }
  Z().factorEnds[0] = 3;
  Step(5, 1);
  EXPECT_EQ(float(C(0).zoneFactor), 9.0f);
}

TEST_F(CourseZones, TheSwitchFollowsItsZonesAfterTheCarsOwnDelay) {
  Z().switchCount = 1;
  Z().switchStarts[0] = 4;
  Z().switchEnds[0] = 8;
  game::RaceCar& c = C(0);
  // Seeds whose next values give each delay from 1 to 5.
  for (int32_t delay = 1; delay <= 5; ++delay) {
    uint32_t seed = 0;
    while (NextDelay(seed) != delay) ++seed;
    for (int32_t from : {0, 1}) {
      c.zoneSwitch = from;
      c.switchDelay = 0;
      c.seed = seed;
      // Entering flips a switch that is off, leaving one that is on: the
      // step that finds the change starts the delay, which then runs out.
      const float p = from == 0 ? 5.0f : 9.0f;
      for (int32_t step = 1; step <= delay + 1; ++step) {
        Step(p, p);
        EXPECT_EQ(int32_t(c.zoneSwitch), step == delay + 1 ? 1 - from : from) << delay << " step " << step;
      }
      EXPECT_EQ(int32_t(c.switchDelay), 0);
      EXPECT_EQ(uint32_t(c.seed), seed * 1664525u + 1013904223u) << "one value per delay";
      Step(p, p);
      EXPECT_EQ(int32_t(c.zoneSwitch), 1 - from) << "settled";
    }
  }
}

TEST_F(CourseZones, LeavingBeforeTheDelayRunsOutCancelsTheFlip) {
  Z().switchCount = 1;
  Z().switchStarts[0] = 4;
  Z().switchEnds[0] = 8;
  game::RaceCar& c = C(0);
  uint32_t seed = 0;
  while (NextDelay(seed) < 2) ++seed;
  c.seed = seed;
  Step(5, 5);
  EXPECT_LT(int32_t(c.switchDelay), 0);
  Step(9, 9);
  EXPECT_EQ(int32_t(c.switchDelay), 0);
  for (int i = 0; i < 6; ++i) Step(9, 9);
  EXPECT_EQ(int32_t(c.zoneSwitch), 0);
  EXPECT_EQ(uint32_t(c.seed), seed * 1664525u + 1013904223u);
}

TEST_F(CourseZones, ASwitchCountWithItsHighBitsKeepsTheSwitchOn) {
  for (int32_t count : {255, 0x10, 0x81}) {
    Z().switchCount = count;
    C(0).zoneSwitch = 0;
    C(0).switchDelay = -3;
    Step(1, 1);
    EXPECT_EQ(int32_t(C(0).zoneSwitch), 1) << count;
    EXPECT_EQ(int32_t(C(0).switchDelay), -3) << count;
  }
}

// ---- The pulse -------------------------------------------------------------------

class CarPulse : public CarTest {
 protected:
  void SetUp() override {
    CarTest::SetUp();
    game::ConstructPlayerCar(Car(0));
    game::RaceCar& c = C(0);
    c.specPulse.pulsePhase1Length = 4;
    const int32_t limits[3] = {10, 20, 100}, lengths[3] = {5, 6, 7};
    for (int k = 0; k < 3; ++k) {
      c.specPulse.pulsePhase2Limits[k] = limits[k];
      c.specPulse.pulsePhase3Lengths[k] = lengths[k];
    }
    K().envelopeScale = 1;
    K().riseGain = 1;
    K().fallGain = 1;
  }
  struct Seen {
    int32_t state, accepted;
    float output;
  };
  static Seen Step(int32_t request) {
    C(0).pulseRequest = request;
    game::RunCarPulse(Car(0));
    return {C(0).pulseState, C(0).acceptedKind, C(0).envelopeOutput};
  }
};

TEST_F(CarPulse, ARequestRunsThePhasesThenCoolsDown) {
  // Kind 2 held: phase 1 for four counted steps, phase 2 up to its limit of
  // 20 counted steps, then six steps of cool-down that take no request.
  std::vector<int32_t> states, accepted;
  for (int step = 1; step <= 30; ++step) {
    const Seen s = Step(2);
    states.push_back(s.state);
    accepted.push_back(s.accepted);
  }
  std::vector<int32_t> expected;
  for (int step = 1; step <= 30; ++step) {
    expected.push_back(step <= 5 ? 1 : step <= 21 ? 2 : step <= 28 ? 3 : step == 29 ? 0 : 1);
  }
  EXPECT_EQ(states, expected);
  for (int step = 1; step <= 30; ++step) {
    EXPECT_EQ(accepted[std::size_t(step - 1)], step == 1 || step == 30 ? 2 : 0) << step;
  }
  EXPECT_EQ(int32_t(C(0).pulseKind), 2);
}

TEST_F(CarPulse, TheEnvelopeRisesOverFifteenStepsAndFallsOverThirtyFive) {
  std::vector<float> outputs;
  for (int step = 0; step < 53; ++step) outputs.push_back(Step(3).output);
  std::vector<float> expected;
  for (int x = 0; x <= 14; ++x) expected.push_back(3.0f * float(x));
  for (int x = 35; x >= 1; --x) expected.push_back(3.0f * float(x));
  for (int i = 0; i < 3; ++i) expected.push_back(0);
  EXPECT_EQ(outputs, expected);
  EXPECT_EQ(int32_t(C(0).pulseState), 2);  // the pulse itself still runs

  // The gains and the scale apply as stated.
  K().envelopeScale = 0.5f;
  K().riseGain = 0.25f;
  K().fallGain = 2;
  C(0).pulseState = 0;
  C(0).envelopeTimer = 0;
  Step(0);
  EXPECT_EQ(Step(2).output, 0.0f);
  EXPECT_EQ(Step(2).output, 0.5f * (2 * (1 * 0.25f)));
  C(0).envelopeTimer = 35;
  EXPECT_EQ(Step(2).output, 0.5f * (2 * (35 * 2.0f)));
}

TEST_F(CarPulse, ReleasingOrStoppingEndsThePulseAtOnce) {
  struct Case {
    std::string what;
    int32_t kind, endStep;
    bool stop;  // car mode 3 instead of a release
  };
  for (const Case& k : {Case{"released in phase 1", 1, 3, false}, Case{"released in phase 2", 1, 8, false},
                        Case{"car mode 3", 3, 9, true}}) {
    game::RaceCar& c = C(0);
    c.pulseState = 0;
    c.envelopeTimer = 0;
    c.mode = 0;
    for (int step = 1; step < k.endStep; ++step) Step(k.kind);
    EXPECT_NE(float(C(0).envelopeOutput), 0.0f) << k.what;
    if (k.stop) C(0).mode = game::kCarModeStopped;
    const Seen end = Step(k.stop ? k.kind : 0);
    EXPECT_EQ(end.state, 3) << k.what;
    EXPECT_EQ(end.output, 0.0f) << k.what;
    EXPECT_EQ(int32_t(C(0).envelopeTimer), 0) << k.what;
    // The cool-down of the kind, then a new request is taken.
    C(0).mode = 0;
    const int32_t coolDown = C(0).specPulse.pulsePhase3Lengths[k.kind - 1];
    for (int32_t step = 1; step <= coolDown; ++step) EXPECT_EQ(Step(2).state, 3) << k.what << " " << step;
    EXPECT_EQ(Step(2).state, 0) << k.what;
    const Seen again = Step(2);
    EXPECT_EQ(again.state, 1) << k.what;
    EXPECT_EQ(again.accepted, 2) << k.what;
  }
}

// ---- A scripted run, twice ------------------------------------------------------

class ZonesAndPulseReplay : public CourseZones {
 protected:
  // Zones and pulse over 600 frames of a car lapping the loop with varying
  // speed, requests and mode; every field they write, as bits, per frame.
  std::vector<uint32_t> Run() {
    Fill(Car(0), game::kRaceCarSize, 0);
    game::ConstructOpponentCar(Car(0));
    game::RaceCar& c = C(0);
    c.zoneRecord = kZones;
    c.seed = 12345;
    c.specPulse.pulsePhase1Length = 3;
    for (int k = 0; k < 3; ++k) {
      c.specPulse.pulsePhase2Limits[k] = 12 + 9 * k;
      c.specPulse.pulsePhase3Lengths[k] = 4 + k;
    }
    std::vector<uint32_t> bits;
    float q = 0;
    for (int frame = 0; frame < 600; ++frame) {
      const float p = std::fmod(0.1f * float(frame), 16.0f);
      At(p, q);
      q = p;
      c.body.courseIndex = int32_t(p);
      c.body.speed = float(frame % 7) * 0.2f;
      c.body.backwardFlag = int16_t(frame % 97 < 5 ? 1 : 0);
      c.pulseRequest = (frame / 40) % 3 == 0 ? 0 : 1 + (frame / 120) % 3;
      c.mode = frame % 211 == 0 ? game::kCarModeStopped : 0;
      game::RunCarPulse(Car(0));
      // The closing operation of the car step runs the zones.
      rex::CallGuest(game::VirtualRoutine(Car(0), game::CarSlotIndex(game::kCarSlotClose)), Car(0));
      for (uint32_t field = VK8_CAR_FIELD(Car(0), zoneIndex); field < VK8_CAR_FIELD(Car(0), gripFactor); field += 4) {
        bits.push_back(rex::Load<uint32_t>(field));
      }
      for (uint32_t field = VK8_CAR_FIELD(Car(0), pulseState); field < VK8_CAR_FIELD(Car(0), startFlags);
           field += 4) {
        bits.push_back(rex::Load<uint32_t>(field));
      }
      bits.insert(bits.end(), {uint32_t(c.seed), uint32_t(c.zoneSwitch), uint32_t(c.body.zoneLatch),
                               uint32_t(c.body.latchCourseIndex), Bits(c.latchZoneValue)});
      switches_ += c.zoneSwitch != last_switch_ ? 1 : 0;
      last_switch_ = c.zoneSwitch;
      latches_ += c.body.zoneLatch;
      pulses_ += c.pulseState == 3 ? 1 : 0;
    }
    return bits;
  }
  int switches_ = 0, latches_ = 0, pulses_ = 0;
  int32_t last_switch_ = 0;
};

TEST_F(ZonesAndPulseReplay, TheSameRunGivesTheSameBits) {
  CourseZoneRecord& z = Z();
  z.thresholdHeader = 0x12;
  z.thresholds[0] = 5;
  z.thresholds[1] = 11;
  z.latchCount = 2;
  const int32_t latch[2][2] = {{2, 4}, {9, 12}};
  for (int k = 0; k < 2; ++k) {
    z.latchStarts[k] = latch[k][0];
    z.latchEnds[k] = latch[k][1];
    z.latchValues[k] = 0.5f + float(k);
  }
  z.factorCount = 3;
  for (int k = 0; k < 3; ++k) {
    z.factorStarts[k] = 1 + 5 * k;
    z.factorEnds[k] = 4 + 5 * k;
    z.factorValues[k] = 0.75f + 0.25f * float(k);
  }
  z.switchCount = 2;
  const int32_t sw[2][2] = {{3, 6}, {10, 14}};
  for (int k = 0; k < 2; ++k) {
    z.switchStarts[k] = sw[k][0];
    z.switchEnds[k] = sw[k][1];
  }
  K().latchDistance = 3;

  const std::vector<uint32_t> first = Run();
  const int switches = switches_, latches = latches_, pulses = pulses_;
  switches_ = latches_ = pulses_ = 0;
  last_switch_ = 0;
  EXPECT_EQ(Run(), first);
  // The run exercised every machine.
  EXPECT_GT(switches, 5);
  EXPECT_GT(latches, 10);
  EXPECT_GT(pulses, 10);
}

}  // namespace
}  // namespace cartest
