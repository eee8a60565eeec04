// The wheel steps of set A: suspension, ground sample and contact plane,
// bottom-out correction, load split, spin and steering.

#include <cmath>
#include <limits>
#include <string>

#include "car_test.h"
#include "game/car_classes/player_car.h"
#include "game/car_classes/wheel_data.h"
#include "game/car_classes/wheel_set.h"
#include "game/math/math.h"

namespace {

using game::WheelRecord;
using game::WheelSet;

constexpr float kWheelSetNaN = std::numeric_limits<float>::quiet_NaN();

class WheelTest : public cartest::CarTest {
 protected:
  void SetUp() override {
    CarTest::SetUp();
    car_ = Car(0);
    game::ConstructPlayerCar(car_);
    game::ResetWheelSet(SetA());
  }
  uint32_t SetA() const { return car_ + game::kWheelSetAOffset; }
  game::RaceCar& R() { return game::CarAt(car_); }
  WheelSet& S() { return R().wheelsA; }
  WheelRecord& W(int k) { return S().wheels[k]; }
  static game::WheelConstants& WK() { return *game::kWheelConstants; }
  // Mount points of a car 2 wide with its axles at z = +2 and -2.
  void PlaceMounts() {
    const float x[4] = {-1, 1, -1, 1}, z[4] = {2, 2, -2, -2};
    for (int k = 0; k < 4; ++k) {
      W(k).mount[0] = x[k];
      W(k).mount[1] = 0.0f;
      W(k).mount[2] = z[k];
    }
  }
  // The body frame and the orientation matrix's rows to the identity.
  void IdentityBody() {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) R().body.frame[r][c] = r == c && r < 3 ? 1.0f : 0.0f;
    }
  }

  uint32_t car_ = 0;
};

// ---- Suspension -----------------------------------------------------------------

TEST_F(WheelTest, SuspensionStepCases) {
  struct Case {
    const char* name;
    float gap, extension, speed, mountTravel, rateFactor;
    float wantExtension;
    int32_t wantContact;
    float wantDepth;
    int32_t wantContacts, wantBottoms;
    float wantRate, wantRateChange;
  };
  // Full extension 3, fall acceleration 0, step factor 0.5, rate scale 10;
  // the extension rate before the step is 5. A negative vertical travel
  // keeps the previous extension as it was at the start.
  const float nan = kWheelSetNaN;
  const Case cases[] = {
      {"contact", 1, 2, 0, -1, 1, 1, 1, 0, 1, 0, -10, -15},
      {"gap equal to the extension", 2, 2, 0, -1, 1, 2, 0, 0, 0, 0, 0, -5},
      {"negative gap", -0.5f, 2, 0, -1, 1, 0, 1, -0.5f, 1, 1, -20, -25},
      {"NaN extension", 10, nan, 0, -1, 1, 3, 0, 0, 0, 0, nan, nan},
      {"NaN gap", nan, 2, 0, -1, 1, 2, 0, 0, 0, 0, 0, -5},
      {"rate factor at one", 1, 2, 0, -1, 1, 1, 1, 0, 1, 0, -10, -15},
      {"rate factor above the floor", 1, 2, 0, -1, 0.5f, 1, 1, 0, 1, 0, -5, -7.5f},
      {"rate factor below the floor", 1, 2, 0, -1, 0.125f, 1, 1, 0, 1, 0, -2.5f, -3.75f},
      {"NaN rate factor", 1, 2, 0, -1, nan, 1, 1, 0, 1, 0, -10, -15},
      {"rising mount travel raises the previous extension", 10, 2, 1, 0, 1, 2.5f, 0, 0, 0, 0, 0, -5},
  };
  WK().rateScale = 10;
  WK().rateFactorFloor = 0.25f;
  R().angularStep = 0.5f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game::ResetWheelSet(SetA());
    R().body.contactCount = 0;
    R().body.bottomOutCount = 0;
    R().inverseTimeScale = c.rateFactor;
    WheelRecord& w = W(1);
    w.mount[0] = 7;
    w.mount[1] = 1;
    w.mount[2] = -3;
    w.fullTravel = 3;
    w.travel = c.extension;
    w.integratedTravelSpeed = c.speed;
    w.groundLimit = c.gap;
    w.mountTravel = c.mountTravel;
    w.travelSpeed = 5;
    game::StepWheelSuspension(car_, 1);
    EXPECT_EQ(float(w.travel), c.wantExtension);
    EXPECT_EQ(int32_t(w.contact), c.wantContact);
    EXPECT_EQ(float(w.bottomOut[0]), c.wantDepth);
    EXPECT_EQ(float(w.bottomOut[1]), c.wantDepth);
    EXPECT_EQ(int32_t(R().body.contactCount), c.wantContacts);
    EXPECT_EQ(int32_t(R().body.bottomOutCount), c.wantBottoms);
    if (std::isnan(c.wantRate)) {
      EXPECT_TRUE(std::isnan(float(w.travelSpeed)));
    } else {
      EXPECT_EQ(float(w.travelSpeed), c.wantRate);
      EXPECT_EQ(float(w.travelSpeedChange), c.wantRateChange);
    }
    EXPECT_EQ(float(w.centre[0]), 7.0f);
    EXPECT_EQ(float(w.centre[1]), 1.0f + c.wantExtension);
    EXPECT_EQ(float(w.centre[2]), -3.0f);
    if (!std::isnan(c.gap) && !std::isnan(c.extension)) {
      EXPECT_EQ(float(w.groundLimitMoved), c.gap + (c.extension - c.wantExtension));
    }
    // The other wheels are not touched.
    EXPECT_EQ(float(W(0).travel), 0.0f);
  }
}

TEST_F(WheelTest, HangingWheelKeepsFallingAtFullExtension) {
  R().angularStep = 0.5f;
  WheelRecord& w = W(2);
  w.fullTravel = 2;
  w.travel = 2;
  w.groundLimit = 10;
  w.springForce = -4;  // fall acceleration -(-4 x 2) = 8
  w.travelResponse = 2;
  for (int step = 1; step <= 3; ++step) {
    game::StepWheelSuspension(car_, 2);
    EXPECT_EQ(float(w.travelAcceleration), 8.0f);
    EXPECT_EQ(float(w.integratedTravelSpeed), 4.0f * float(step));  // never reset by the limit
    EXPECT_EQ(float(w.travel), 2.0f);
    EXPECT_EQ(int32_t(w.contact), 0);
  }
  EXPECT_EQ(int32_t(R().body.contactCount), 0);
}

// ---- Ground sample and contact plane ---------------------------------------------

TEST_F(WheelTest, LevelGroundGivesAnUprightContactPlane) {
  PlaceMounts();
  IdentityBody();
  R().body.frame[3][1] = 0.5f;  // the body's translation
  R().angularStep = 0.25f;
  R().inverseTimeScale = 1;
  const float normals[4][3] = {{0, 1, 0}, {0.6f, 0.8f, 0}, {0, 1, 0}, {0, 1, 0}};
  for (int k = 0; k < 4; ++k) {
    W(k).radius = 0.5f;
    W(k).fullTravel = 1;
    W(k).travel = 1;
    R().tracker.cornerHeight[k] = -1.0f;  // y down: four body units under the origin
    R().tracker.cornerSection[k] = 10 + k;
    for (int i = 0; i < 3; ++i) R().tracker.cornerNormal[k][i] = normals[k][i];
  }
  // Fill the ground matrices with a pattern: every row is rewritten.
  for (int k = 0; k < 4; ++k) Fill(SetA() + 0x148 * k + 0xC0, 48, 0x5A);
  game::EvaluateWheelSetA(car_);

  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const WheelRecord& w = W(k);
    EXPECT_EQ(float(w.groundLimit), 4.0f - (0.5f + 0.5f));  // h x -4 - (radius + world y)
    EXPECT_EQ(int32_t(w.surfaceKind), 10 + k);
    EXPECT_EQ(float(w.groundNormal[0]), normals[k][0]);
    EXPECT_EQ(float(w.groundNormal[1]), -normals[k][1]);
    EXPECT_EQ(float(w.groundNormal[2]), -0.0f);
    EXPECT_EQ(float(w.travel), 1.0f);  // full extension, short of the gap
    EXPECT_EQ(int32_t(w.contact), 0);
    // Column 1 of the tilt matrix is minus the normal in the car frame.
    EXPECT_NEAR(float(w.groundRotation[0][1]), -normals[k][0], 1e-6);
    EXPECT_NEAR(float(w.groundRotation[1][1]), normals[k][1], 1e-6);
    EXPECT_NEAR(float(w.groundRotation[2][1]), 0.0f, 1e-6);
  }
  EXPECT_EQ(float(W(1).groundTilt.angle[0]), 0.0f);
  EXPECT_NEAR(float(W(1).groundTilt.angle[2]), std::atan2(0.6, 0.8), 1e-6);

  const game::CarBody& b = R().body;
  EXPECT_EQ(float(b.planeNormal[0]), 0.0f);
  EXPECT_EQ(float(b.planeNormal[1]), -1.0f);
  EXPECT_EQ(float(b.planeNormal[2]), 0.0f);
  EXPECT_EQ(float(b.planeAngles.angle[0]), 0.0f);
  EXPECT_EQ(float(b.planeAngles.angle[1]), 0.0f);
  EXPECT_EQ(float(b.planeAngles.angle[2]), 0.0f);
  EXPECT_EQ(int32_t(b.planeAngles.order), 0);
  EXPECT_EQ(int32_t(b.contactCount), 0);
  EXPECT_EQ(int32_t(b.bottomOutCount), 0);
}

TEST_F(WheelTest, EvaluationCountsContactsAndBottomOutsAndTravel) {
  PlaceMounts();
  IdentityBody();
  R().angularStep = 0.5f;
  R().inverseTimeScale = 1;
  R().body.localVelocity[1] = 2;
  R().body.angularVelocity[0] = 3;
  R().body.angularVelocity[2] = 5;
  // Gaps (h x -4 - 0.5): wheel 0 hangs, 1 and 2 touch, 3 goes through.
  const float heights[4] = {-2, -0.25f, -0.25f, 0.5f};
  for (int k = 0; k < 4; ++k) {
    W(k).radius = 0.5f;
    W(k).fullTravel = 1;
    W(k).travel = 1;
    R().tracker.cornerHeight[k] = heights[k];
  }
  R().body.contactCount = 9;  // cleared first
  R().body.bottomOutCount = 9;
  game::EvaluateWheelSetA(car_);
  EXPECT_EQ(int32_t(R().body.contactCount), 3);
  EXPECT_EQ(int32_t(R().body.bottomOutCount), 1);
  EXPECT_EQ(float(W(3).bottomOut[1]), -2.5f);
  for (int k = 0; k < 4; ++k) {
    // (vertical velocity + mount z x wx - mount x x wz) x step factor.
    const float want = (2.0f + (float(W(k).mount[2]) * 3.0f - float(W(k).mount[0]) * 5.0f)) * 0.5f;
    EXPECT_EQ(float(W(k).mountTravel), want) << k;
  }
}

TEST_F(WheelTest, GroundSampleIndexTableChoosesTheSample) {
  IdentityBody();
  const float heights[4] = {-1, -2, -3, -4};
  for (int k = 0; k < 4; ++k) R().tracker.cornerHeight[k] = heights[k];
  // Wheel 0 reads sample 2; an entry beyond the four samples (5) reads the
  // sample of its low two bits, never another field of the car.
  WK().groundSampleIndex[0] = 2;
  WK().groundSampleIndex[1] = 5;
  game::SampleWheelGround(car_, 0);
  game::SampleWheelGround(car_, 1);
  EXPECT_EQ(float(W(0).groundLimit), 12.0f);
  EXPECT_EQ(float(W(1).groundLimit), 8.0f);
}

// ---- Bottom-out correction --------------------------------------------------------

// M = I post-multiplied by the plane rotations of the body angles, as the
// body matrix is rebuilt.
void RotatePlane(double m[3][3], double angle, int a, int b) {
  const double c = std::cos(angle), s = std::sin(angle);
  for (int r = 0; r < 3; ++r) {
    const double u = m[r][a], v = m[r][b];
    m[r][a] = u * c - v * s;
    m[r][b] = v * c + u * s;
  }
}

TEST_F(WheelTest, BottomOutCorrectionCases) {
  struct Case {
    const char* name;
    float depth[4];
    bool changed;
    float shift;  // along row 1 of the orientation matrix; 0: no shift, no cap
  };
  // Front-to-rear distance 4 and a depth limit factor of -0.05: limit -0.2.
  const Case cases[] = {
      {"none", {0, 0, 0, 0}, false, 0},
      {"a NaN depth is not collected", {0, kWheelSetNaN, 0, 0}, false, 0},
      {"one wheel", {0, 0, -0.5f, 0}, true, 0},
      // Deeper 0 less shallower 3 is -0.6, bounded by the limit: -0.3 - 0.2.
      {"diagonal 0 and 3", {-0.9f, 0, 0, -0.3f}, true, -0.5f},
      {"diagonal 1 and 2", {0, -0.3f, -0.9f, 0}, true, -0.5f},
      {"front axle 0 and 1", {-0.5f, -0.4f, 0, 0}, true, 0},
      {"side 0 and 2", {-0.5f, 0, -0.4f, 0}, true, 0},
      // From the third-deepest -0.3: the pair 1/0 adds max(-0.2, limit),
      // the deepest max(-0.6 + 0.2, limit).
      {"three wheels", {-0.5f, -0.9f, -0.3f, 0}, true, -0.7f},
      {"four equal depths", {-0.3f, -0.3f, -0.3f, -0.3f}, true, -0.3f},
  };
  WK().depthLimitFactor = -0.05f;
  WK().liftHeightScale = 1;
  WK().velocityCapScale = 2;
  WK().velocityCapThreshold = 100;
  K().upOffset = -3;
  R().courseHeightTerm = 1.5f;
  R().inverseTimeScale = 1;  // cap 2 x 1.5 x 1 = 3
  const float angles[3] = {0.1f, 0.2f, 0.3f};
  const float row1[3] = {0, 0.8f, 0.6f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game::ResetWheelSet(SetA());
    PlaceMounts();
    game::CarBody& b = R().body;
    Fill(VK8_CAR_FIELD(car_, body.frame), 64, 0x77);
    Fill(VK8_CAR_FIELD(car_, body.upScaled), 24, 0x77);
    for (int i = 0; i < 3; ++i) {
      b.angles.angle[i] = angles[i];
      b.courseFrame.m[1][i] = row1[i];
      b.position[i] = float(i + 1);
      b.angularVelocity[i] = 0.5f;
    }
    b.worldVelocity[1] = 50;
    for (int k = 0; k < 4; ++k) W(k).bottomOut[1] = c.depth[k];
    const auto before = CarBytes(0);
    game::CorrectWheelBottomOut(car_);
    if (!c.changed) {
      EXPECT_EQ(CarBytes(0), before);
      continue;
    }
    const bool shared = c.shift != 0;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(float(b.position[i]), float(i + 1) + c.shift * row1[i], 1e-6) << i;
      EXPECT_EQ(float(b.angularVelocity[i]), 0.5f);  // the least body response adds nothing
      EXPECT_EQ(float(b.angles.angle[i]), angles[i]);
    }
    EXPECT_EQ(float(b.worldVelocity[1]), shared ? 3.0f : 50.0f);

    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    RotatePlane(m, -angles[2], 0, 1);
    RotatePlane(m, -angles[0], 1, 2);
    RotatePlane(m, -angles[1], 2, 0);
    for (int r = 0; r < 3; ++r) {
      for (int col = 0; col < 3; ++col) EXPECT_NEAR(float(b.frame[r][col]), m[r][col], 1e-6) << r << col;
      EXPECT_EQ(float(b.frame[3][r]), float(b.position[r]));
      EXPECT_EQ(float(b.upAxis[r]), float(b.frame[r][1]));
      EXPECT_EQ(float(b.upScaled[r]), float(b.frame[r][1]) * -3.0f);
    }
  }
}

// A wheel held below its stop cannot take the body's turn that drives it
// further down: the correction takes that part of the angular velocity off
// (the body response returns the part along its contact frame's x axis when
// the turn presses the point down, none otherwise). Level body and ground
// frames, wheel 0 (front left) 0.3 below its stop, the correction run ten
// times (ten steps with the wheel still down): the body never spins faster,
// and a turn about either axis in one of its two senses is slowed. Adding the
// part instead doubled it every step (a car landing on the fixture course's
// bank spun up to 300 rad/s in nine steps and flipped).
TEST_F(WheelTest, BottomOutCorrectionNeverSpinsTheBodyFaster) {
  struct Case {
    float wx, wz;
  };
  const Case cases[] = {{0.5f, 0}, {-0.5f, 0}, {0, 0.5f}, {0, -0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
  WK().depthLimitFactor = -0.05f;
  WK().liftResponseScale = 1;
  WK().liftHeightScale = 1;
  int slowed_x = 0, slowed_z = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "spin " << c.wx << ", " << c.wz);
    game::ResetWheelSet(SetA());
    PlaceMounts();
    IdentityBody();
    game::CarBody& b = R().body;
    for (int r = 0; r < 3; ++r) {
      for (int col = 0; col < 3; ++col) {
        b.tiltMatrix.m[r][col] = r == col ? 1.0f : 0.0f;
        b.courseFrame.m[r][col] = r == col ? 1.0f : 0.0f;
      }
    }
    for (int i = 0; i < 3; ++i) b.angles.angle[i] = 0.0f;
    b.angularVelocity[0] = c.wx;
    b.angularVelocity[1] = 0.0f;
    b.angularVelocity[2] = c.wz;
    const float start = std::hypot(c.wx, c.wz);
    float last = start;
    for (int step = 0; step < 10; ++step) {
      W(0).bottomOut[1] = -0.3f;
      game::CorrectWheelBottomOut(car_);
      const float now = std::hypot(float(b.angularVelocity[0]), float(b.angularVelocity[2]));
      EXPECT_LE(now, last + 1e-6f) << "step " << step;
      last = now;
    }
    if (c.wz == 0 && last < start - 0.01f) ++slowed_x;
    if (c.wx == 0 && last < start - 0.01f) ++slowed_z;
  }
  EXPECT_EQ(slowed_x, 1) << "a turn about x slowed in one sense only";
  EXPECT_EQ(slowed_z, 1) << "a turn about z slowed in one sense only";
}

TEST_F(WheelTest, VelocityCapNeedsASmallCapAndAFasterBody) {
  struct Case {
    float threshold, velocity, want;
  };
  // Cap 3: applied only while |3| is below the threshold and the vertical
  // velocity is above 3.
  const Case cases[] = {{100, 50, 3}, {3, 50, 50}, {100, 3, 3}, {100, -7, -7}};
  WK().velocityCapScale = 2;
  R().courseHeightTerm = 1.5f;
  R().inverseTimeScale = 1;
  for (const Case& c : cases) {
    WK().velocityCapThreshold = c.threshold;
    game::ResetWheelSet(SetA());
    PlaceMounts();
    W(0).bottomOut[1] = -0.5f;
    W(3).bottomOut[1] = -0.5f;
    R().body.worldVelocity[1] = c.velocity;
    game::CorrectWheelBottomOut(car_);
    EXPECT_EQ(float(R().body.worldVelocity[1]), c.want) << c.threshold << " " << c.velocity;
  }
}

// ---- Load split -------------------------------------------------------------------

TEST_F(WheelTest, LoadSharesFollowTheLeversAndTheWheelsOnTheGround) {
  struct Case {
    const char* name;
    bool asymmetric;
    int32_t contact[4];
    float share[4];
  };
  // The asymmetric layout: front levers at z = 1, rear at -3 (front share
  // 6 / 8); wheels 0 and 2 at x = -1, 1 and 3 at x = 3 (k = 6 / 8).
  const Case cases[] = {
      {"symmetric quarters", false, {1, 1, 1, 1}, {0.25f, 0.25f, 0.25f, 0.25f}},
      {"all four", true, {1, 1, 1, 1}, {0.5625f, 0.1875f, 0.1875f, 0.0625f}},
      {"front pair off", true, {0, 0, 1, 1}, {0, 0, 0.75f, 0.25f}},
      {"wheel 1 off", true, {1, 0, 1, 1}, {0.75f, 0, 0.1875f, 0.0625f}},
      {"wheel 0 off", true, {0, 1, 1, 1}, {0, 0.75f, 0.1875f, 0.0625f}},
      {"rear pair off", true, {1, 1, 0, 0}, {0.75f, 0.25f, 0, 0}},
      {"all off: wheel 3 carries it", true, {0, 0, 0, 0}, {0, 0, 0, 1}},
  };
  const float mass = 2, gy = -10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game::ResetWheelSet(SetA());
    const float sx[4] = {-1, 1, -1, 1}, ax[4] = {-1, 3, -1, 3};
    const float sz[4] = {2, 2, -2, -2}, az[4] = {1, 1, -3, -3};
    for (int k = 0; k < 4; ++k) {
      WheelRecord& w = W(k);
      w.lever[0] = c.asymmetric ? ax[k] : sx[k];
      w.lever[1] = 0.5f;
      w.lever[2] = c.asymmetric ? az[k] : sz[k];
      w.contact = c.contact[k];
      for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) w.groundRotation[r][col] = r == col ? 1.0f : 0.0f;
      }
      Fill(SetA() + 0x148 * k + 0x5C, 12, 0x44);
    }
    W(2).groundRotation[1][1] = -1;  // a normal pointing the other way projects alike
    game::Vector3 g;
    g.x = 0;
    g.y = gy;
    g.z = 0;
    game::DistributeWheelLoads(SetA(), mass, g);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      const WheelRecord& w = W(k);
      const float weight = c.share[k] * mass * -gy;
      EXPECT_EQ(float(w.staticLoad[0]), 0.0f);
      EXPECT_NEAR(float(w.staticLoad[1]), weight, 1e-5);
      EXPECT_EQ(float(w.staticLoad[2]), 0.0f);
      EXPECT_NEAR(float(w.groundLoad[1]), weight, 1e-5);
      EXPECT_NEAR(float(w.contactForce[1]), c.contact[k] ? weight : 0.0f, 1e-5);
      EXPECT_EQ(float(w.contactForce[0]), 0.0f);
      EXPECT_EQ(float(w.contactForce[2]), 0.0f);
      // g = (0, -x, 0) turns a lever into (v1, -v2, -v3).
      EXPECT_NEAR(float(w.turnedLever[0]), float(w.lever[0]), 1e-6);
      EXPECT_NEAR(float(w.turnedLever[1]), -float(w.lever[1]), 1e-6);
      EXPECT_NEAR(float(w.turnedLever[2]), -float(w.lever[2]), 1e-6);
    }
  }
  EXPECT_NEAR(std::fabs(float(S().attitude.angle[0])), 3.14159265f, 1e-6);
  EXPECT_EQ(float(S().attitude.angle[2]), 0.0f);
}

TEST_F(WheelTest, TiltedGravityTurnsTheLevers) {
  // g along (1, -1, 0): the second tilt angle is a quarter turn's half.
  for (int k = 0; k < 4; ++k) {
    W(k).lever[0] = 1;
    W(k).lever[1] = 0;
    W(k).lever[2] = k < 2 ? 1.0f : -1.0f;
    W(k).contact = 1;
  }
  game::Vector3 g;
  g.x = 1;
  g.y = -1;
  g.z = 0;
  game::DistributeWheelLoads(SetA(), 1, g);
  const double pi = 3.14159265358979;
  EXPECT_NEAR(float(S().attitude.angle[2]), -pi / 4, 1e-6);
  // Row (1, 0, z) times G: G's first row, (cos, sin, 0) of the second angle.
  EXPECT_NEAR(float(W(0).turnedLever[0]), std::cos(-pi / 4), 1e-6);
  EXPECT_NEAR(float(W(0).turnedLever[1]), std::sin(-pi / 4), 1e-6);
}

// ---- Spin and steering ------------------------------------------------------------

class SpinTest : public WheelTest {
 protected:
  void SetUp() override {
    WheelTest::SetUp();
    WK().spinScale = 1;
    WK().spinDeadZone = 0.5f;
    WK().steerGateThreshold = 1;
    WK().steerBScale = 2;
    WK().steerLimit = 0.6f;
    WK().smallSteerThreshold = 0.05f;
    WK().steerRate = 0.25f;
    WK().smallSteerRate = 0.5f;
    W(0).radius = 0.5f;
    W(1).radius = 99;  // only wheels 0 and 2 give the radii
    W(2).radius = 0.25f;
    W(3).radius = 99;
  }
  void Spin(float rolling, float driven, float drive, float direction) {
    game::UpdateWheelSpinAndSteer(SetA(), rolling, driven, drive, 0, 0, 0, direction);
  }
  float SpinAngle(int k) { return W(k).angles.angle[0]; }
};

TEST_F(SpinTest, SpinFollowsTheDrivenAxles) {
  struct Case {
    const char* name;
    int32_t selector;
    float drive, direction;
    float front, rear;  // the spin rates
  };
  // Rolling speed 1 and driven speed 2 over radii 0.5 (front), 0.25 (rear).
  const Case cases[] = {
      {"drive 0, selector 3", 3, 0, 1, 2, 4},
      {"NaN drive", 3, kWheelSetNaN, 1, 2, 4},
      {"selector 1 backward", 1, 1, -1, -4, 4},
      {"selector 1 forward", 1, 1, 1, 4, 4},
      {"selector 3", 3, 1, 1, 4, 8},
      {"selector 3 backward", 3, 1, -1, -4, -8},
      {"selector 2 backward", 2, 1, -1, 2, -8},
      {"selector 0", 0, 1, 1, 2, 8},
      {"NaN direction", 2, 1, kWheelSetNaN, 2, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int k = 0; k < 4; ++k) W(k).angles.angle[0] = 0.0f;
    S().driveLayout = c.selector;
    Spin(1, 2, c.drive, c.direction);
    EXPECT_EQ(SpinAngle(0), game::WrapAngleValue(c.front));
    EXPECT_EQ(SpinAngle(1), game::WrapAngleValue(c.front));
    EXPECT_EQ(SpinAngle(2), game::WrapAngleValue(c.rear));
    EXPECT_EQ(SpinAngle(3), game::WrapAngleValue(c.rear));
  }
}

TEST_F(SpinTest, SpinDeadZone) {
  // A rate of exactly the dead zone turns the wheel; just below it does not.
  Spin(0.25f, 0, 0, 1);
  EXPECT_EQ(SpinAngle(0), 0.5f);
  EXPECT_EQ(SpinAngle(2), 1.0f);
  Spin(std::nextafter(0.25f, 0.0f), 0, 0, 1);
  EXPECT_EQ(SpinAngle(0), 0.5f);
  EXPECT_EQ(SpinAngle(2), 1.0f + std::nextafter(0.25f, 0.0f) / 0.25f);
  const float rear = SpinAngle(2);
  Spin(-0.125f, 0, 0, 1);  // front -0.25 stays still, rear -0.5 turns: the size counts
  EXPECT_EQ(SpinAngle(0), 0.5f);
  EXPECT_EQ(SpinAngle(2), rear - 0.5f);
}

TEST_F(SpinTest, SteeringEasesTowardItsTarget) {
  struct Case {
    const char* name;
    float current, steerA, gate, steerB;
    float want;
  };
  const Case cases[] = {
      {"both inputs 0: small target 0", 0.4f, 0, 5, 0, 0.4f - 0.4f * 0.5f},
      {"steer A with the gate open", 0, 0.3f, 1, 0.01f, 0.3f * 0.25f},
      {"steer A with the gate closed", 0, 0.3f, 0.5f, 0, 0},
      {"steer B wins, its sign taken", 0, 0.3f, 0.5f, -0.1f, -0.2f * 0.25f},
      {"the larger of A and B", 0, 0.3f, 2, 0.1f, 0.3f * 0.25f},
      {"target at the limit", 0, 1.5f, 2, 0.5f, 0.6f * 0.25f},
      {"small target, small rate", 0, 0.04f, 2, 0.01f, 0.04f * 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    S().steerAngle = c.current;
    game::UpdateWheelSpinAndSteer(SetA(), 0, 0, 0, c.steerA, c.gate, c.steerB, 0);
    EXPECT_FLOAT_EQ(float(S().steerAngle), c.want);
    EXPECT_EQ(float(W(0).angles.angle[1]), game::WrapAngleValue(S().steerAngle));
    EXPECT_EQ(float(W(1).angles.angle[1]), game::WrapAngleValue(S().steerAngle));
    EXPECT_EQ(float(W(2).angles.angle[1]), 0.0f);
    EXPECT_EQ(float(W(3).angles.angle[1]), 0.0f);
  }
}

TEST_F(SpinTest, SteeringTakesTheShortArcAndStaysUnwrapped) {
  // 6.0 is -0.283 in the period: easing toward 0 goes up, past the boundary.
  S().steerAngle = 6.0f;
  game::UpdateWheelSpinAndSteer(SetA(), 0, 0, 0, 0, 0, 0, 0);
  const float d = game::WrapAngleDifference(0.0f, 6.0f);
  EXPECT_GT(d, 0.0f);
  EXPECT_EQ(float(S().steerAngle), 6.0f + d * 0.5f);
  EXPECT_GT(float(S().steerAngle), 6.0f);  // not wrapped
  EXPECT_EQ(float(W(0).angles.angle[1]), game::WrapAngleValue(6.0f + d * 0.5f));
  EXPECT_LT(float(W(0).angles.angle[1]), 0.0f);
}

}  // namespace
