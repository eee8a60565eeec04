// The player car's boost state machine, its grip force and the contact
// response of the bottom-out correction.

#include <cmath>
#include <limits>

#include "car_test.h"
#include "game/car_classes/player_car.h"
#include "game/car_classes/player_grip.h"
#include "game/car_classes/wheel_data.h"
#include "game/math/math.h"

namespace {

class PlayerGripTest : public cartest::CarTest {
 protected:
  static constexpr uint32_t kEntry = kScratch;  // the grip values' CarSpecEntry
  static constexpr uint32_t kVectors = kScratch + 0x100;

  void SetUp() override {
    CarTest::SetUp();
    car_ = Car(0);
    game::ConstructPlayerCar(car_);
    Claim(kEntry, 0x200);
    game::WheelConstants& k = *game::kWheelConstants;
    k.boostFullBar = 100;
    k.boostEmptyThreshold = 0;
    k.boostReturnEnd = 0.001f;
    k.boostBonusSpeed = 10;
    k.boostBonusScale = 0.01f;
    k.driveFactorCeiling = 4;
    k.pulseScales[0] = 0.1f;
    k.pulseScales[1] = 2;
    k.pulseScales[2] = 0.01f;
    game::RaceCar& c = R();
    c.specPulse.pulseStart = 1.1f;
    for (int i = 0; i < 3; ++i) {
      c.specPulse.pulsePeaks[i] = 1.3f + 0.2f * float(i);         // ceilings of levels 1..3
      c.specPulse.pulsePhase2Limits[i] = 10 * (i + 1);          // durations
      c.specPulse.pulsePhase3Lengths[i] = 4 * (i + 1);          // return durations
      c.pulseRise[i] = 0.05f;
      c.inversePeakMargins[i] = 0.5f;
      c.levelValues[i] = 100;
    }
    c.body.speed = 20;  // no low-speed bonus
    c.pulseValue = 1;
    c.pulseState = 0;
    c.pulseKind = 0;
    c.envelopeTimer = 0;
    c.mode = 0;
  }
  game::RaceCar& R() { return game::CarAt(car_); }
  void Request(int32_t boost, int32_t bars) {
    R().control = uint32_t(boost) << 14;
    R().boostBars = bars;
  }

  uint32_t car_ = 0;
};

TEST_F(PlayerGripTest, BoostStateMachine) {
  struct Case {
    const char* name;
    int32_t state, level, window, request, bars;
    float factor;
    int32_t wantState, wantLevel, wantFired;
    float wantFactor;
  };
  const Case cases[] = {
      {"no bars at rest", 0, 0, 0, 1, 0, 1.0f, 0, 0, 0, 1.0f},
      {"no request at rest", 0, 0, 0, 0, 3, 1.0f, 0, 0, 0, 1.0f},
      {"fires at the requested level", 0, 0, 0, 2, 3, 1.0f, 1, 2, 2, 1.1f},
      {"fires at most the bars available", 0, 0, 0, 3, 1, 1.0f, 1, 1, 1, 1.1f},
      // A different request within the window: as many bars as available.
      {"upgrade to min(n, 3)", 1, 1, 5, 2, 3, 1.1f, 1, 3, 3, 1.15f},
      {"same request: no upgrade", 1, 1, 5, 1, 3, 1.1f, 1, 1, 0, 1.15f},
      {"window over: no upgrade", 1, 1, 0, 2, 3, 1.1f, 1, 1, 0, 1.15f},
      {"rise stops at the ceiling", 1, 1, 5, 0, 3, 1.28f, 2, 1, 0, 1.3f},
      // Returning with a request: fires again without the start factor.
      {"fires while returning", 3, 1, 0, 1, 1, 1.2f, 1, 1, 1, 1.15f},
      {"return ends at rest", 3, 1, 0, 0, 1, 1.05f, 0, 0, 0, 1.0f},
      // An upgrade with no bar available leaves level 0: the boost ends
      // with its factor (level 0 has no rise or ceiling to read).
      {"level 0 ends at once", 1, 1, 3, 2, 0, 1.1f, 3, 0, 0, 1.1f},
  };
  for (const Case& c : cases) {
    SetUp();
    game::RaceCar& r = R();
    r.pulseState = c.state;
    r.pulseKind = c.level;
    r.pulseCopyHold = c.window;
    r.pulseValue = c.factor;
    r.pulseCounter = 4;
    r.values173C[3] = -0.05f;  // the return rate
    Request(c.request, c.bars);
    game::UpdatePlayerBoost(car_);
    EXPECT_EQ(int32_t(r.pulseState), c.wantState) << c.name;
    EXPECT_EQ(int32_t(r.pulseKind), c.wantLevel) << c.name;
    EXPECT_EQ(int32_t(r.acceptedKind), c.wantFired) << c.name;
    EXPECT_NEAR(float(r.pulseValue), c.wantFactor, 1e-6f) << c.name;
  }
}

TEST_F(PlayerGripTest, FiringAndUpgradeSetTheDrains) {
  game::RaceCar& r = R();
  Request(2, 3);
  game::UpdatePlayerBoost(car_);
  EXPECT_EQ(int32_t(r.pulseCopyHold), 6);
  EXPECT_FLOAT_EQ(float(r.values173C[0]), 100.0f / 20);
  EXPECT_FLOAT_EQ(float(r.values173C[1]), 100.0f / 20);
  EXPECT_FLOAT_EQ(float(r.values173C[2]), 0.0f);

  // Four steps later the upgrade to three bars spreads what is left over
  // the rest of level 3's duration (30 - 4 steps).
  r.pulseCounter = 4;
  r.levelValues[0] = 52;
  Request(3, 3);
  game::UpdatePlayerBoost(car_);
  EXPECT_EQ(int32_t(r.pulseKind), 3);
  EXPECT_FLOAT_EQ(float(r.values173C[0]), 52.0f * (1.0f / 26));
  EXPECT_FLOAT_EQ(float(r.values173C[2]), 100.0f / 26);
  EXPECT_FLOAT_EQ(float(r.levelValues[0]), 52.0f - 52.0f * (1.0f / 26));
  EXPECT_EQ(int32_t(r.pulseCounter), 5);

  // An upgrade from level 2 to level 0 (no bar left) still spreads the two
  // old bars' charge over level 0's duration word (+0xF80, the word before
  // level 1's); a duration near the lowest word wraps as the console's
  // subtraction does (INT32_MIN - 5 is INT32_MAX - 4 steps).
  struct ZeroCase {
    int32_t duration;
    float steps;
  };
  for (const ZeroCase& z : {ZeroCase{13, 8.0f}, ZeroCase{3, 1.0f}, ZeroCase{INT32_MIN, float(INT32_MAX - 4)}}) {
    r.pulseState = 1;
    r.pulseKind = 2;
    r.pulseCopyHold = 5;
    r.pulseCounter = 5;
    for (int i = 0; i < 3; ++i) r.levelValues[i] = 40.0f + float(i);
    WriteBE<int32_t>(car_ + 0xF80, z.duration);
    Request(1, 0);
    game::UpdatePlayerBoost(car_);
    EXPECT_EQ(int32_t(r.pulseKind), 0) << z.duration;
    for (int i = 0; i < 2; ++i) {
      EXPECT_FLOAT_EQ(float(r.values173C[i]), (40.0f + float(i)) * (1.0f / z.steps)) << z.duration << " bar " << i;
    }
  }
}

TEST_F(PlayerGripTest, EmptyBarsEndTheBoostAndLowerTheGauges) {
  game::RaceCar& r = R();
  r.pulseState = 2;
  r.pulseKind = 2;
  r.pulseValue = 1.5f;
  r.levelValues[0] = 3;
  r.levelValues[1] = std::numeric_limits<float>::quiet_NaN();  // counts as empty
  r.values173C[0] = 5;
  r.word172C = 2;
  r.startLevel = 250;
  r.startLevelB = 240;
  r.envelopeTimer = 30;
  Request(0, 0);
  game::UpdatePlayerBoost(car_);
  EXPECT_EQ(int32_t(r.pulseState), 3);
  EXPECT_EQ(float(r.levelValues[0]), 0.0f);
  EXPECT_EQ(float(r.levelValues[1]), 0.0f);
  EXPECT_EQ(int32_t(r.word172C), 1);
  EXPECT_FLOAT_EQ(float(r.values173C[3]), -0.5f / 8);
  EXPECT_EQ(float(r.startLevel), 50.0f);
  EXPECT_EQ(float(r.startLevelB), 40.0f);
  EXPECT_EQ(int32_t(r.envelopeTimer), 0);
  EXPECT_EQ(float(r.envelopeOutput), 0.0f);

  // Mode 3 ends a boost whose bars still hold charge.
  SetUp();
  R().pulseState = 2;
  R().pulseKind = 1;
  R().values173C[0] = 1;
  R().mode = 3;
  game::UpdatePlayerBoost(car_);
  EXPECT_EQ(int32_t(R().pulseState), 3);
  EXPECT_EQ(float(R().levelValues[0]), 99.0f);
}

TEST_F(PlayerGripTest, DriveFactorTakesTheBonusAndItsCeiling) {
  struct Case {
    int32_t state;
    float factor, speed, ceiling, want;
  };
  const Case cases[] = {
      {2, 1.5f, 4, 4, 1.5f + 0.01f * 6},  // slow: the bonus
      {2, 1.5f, 20, 4, 1.5f},             // fast: none
      {2, 1.5f, 4, 1.5f, 1.5f},           // the ceiling
      {4, 1.5f, 4, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()},
  };
  for (const Case& c : cases) {
    SetUp();
    game::kWheelConstants->driveFactorCeiling = c.ceiling;
    R().pulseState = c.state;
    R().pulseKind = 1;
    R().pulseValue = c.factor;
    R().body.speed = c.speed;
    game::UpdatePlayerBoost(car_);
    if (std::isnan(c.want)) {
      EXPECT_TRUE(std::isnan(float(R().driveFactor)));
    } else {
      EXPECT_FLOAT_EQ(float(R().driveFactor), c.want) << c.state << " " << c.speed;
    }
  }
}

TEST_F(PlayerGripTest, PulseAfterAFiring) {
  struct Case {
    bool fire;
    int32_t counter, level, wantCounter;
    float wantValue;
  };
  const Case cases[] = {
      {false, 0, 1, 0, 0.0f},                     // nothing fired lately
      {true, 49, 1, 114, 0.0f},                   // restarted at 115
      {true, 60, 1, 59, 0.01f * 36.0f},           // still running: not restarted
      {false, 105, 2, 104, 0.01f * (2 * 10.0f)},  // the plateau
      {false, 112, 2, 111, 0.01f * (2 * 6.0f)},   // the start ramp
  };
  for (const Case& c : cases) {
    SetUp();
    R().envelopeTimer = c.counter;
    if (c.fire) {
      Request(c.level, c.level);
    } else {
      R().pulseState = 4;
      R().pulseKind = c.level;
      Request(0, 0);
    }
    game::UpdatePlayerBoost(car_);
    EXPECT_EQ(int32_t(R().envelopeTimer), c.wantCounter) << c.counter;
    EXPECT_NEAR(float(R().envelopeOutput), c.wantValue, 1e-6f) << c.counter;
  }
}

// ---- Grip force -------------------------------------------------------------------

class GripForceTest : public PlayerGripTest {
 protected:
  void SetUp() override {
    PlayerGripTest::SetUp();
    game::RaceCar& c = R();
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 4; ++j) {
        const float v = i == j ? 1.0f : 0.0f;
        c.body.frame[i][j] = v;
        c.body.tiltMatrix.m[i][j] = v;
        c.body.courseFrame.m[i][j] = v;
      }
    }
    c.body.mass = 2;
    c.body.speed = 20;
    c.timeScale = 1;
    game::Store<uint32_t>(car_ + 0x740 + 0x44C, kEntry);
    game::Store<float>(kEntry + 0x4, 1.5f);   // peak grip
    game::Store<float>(kEntry + 0x8, 10);     // drift scale
    game::Store<float>(kEntry + 0xC, 1000);   // grip limit: no easing
    game::WheelConstants& k = *game::kWheelConstants;
    k.gripFoldBase = 2;
    k.gripRamp = 1;
    k.gripForceScale = 9.8f;
    k.gripLowSpeed = 5;
    k.gripLowSpeedScale = 0.2f;
    k.gripCosineScale = 1;
    k.gripPositiveSide = 1;
    k.gripNegativeSide = -1;
  }
  float ForceSize() {
    const float x = game::Load<float>(car_ + 0x740 + 0x390), y = game::Load<float>(car_ + 0x740 + 0x394),
                z = game::Load<float>(car_ + 0x740 + 0x398);
    return std::sqrt(x * x + y * y + z * z);
  }
};

TEST_F(GripForceTest, DriftFoldsAtTheLimit) {
  // Velocity (1, 0, 1): a drift of an eighth turn.
  const float a0 = game::ArcTan2(1, 1);
  struct Case {
    const char* name;
    float limit, wantA;
  };
  const Case cases[] = {
      {"at the limit: folded", a0, 2 - a0},
      {"below the limit: folded", std::nextafter(a0, 0.0f), 2 - a0},
      {"above the limit: kept", std::nextafter(a0, 10.0f), a0},
  };
  for (const Case& c : cases) {
    SetUp();
    game::kWheelConstants->gripFoldLimit = c.limit;
    game::RaceCar& r = R();
    r.body.worldVelocity[0] = 1;
    r.body.worldVelocity[2] = 1;
    game::ComputePlayerGripForce(car_);
    EXPECT_FLOAT_EQ(float(r.body.driftAngle), -a0) << c.name;
    EXPECT_FLOAT_EQ(float(r.body.localVelocity[2]), 1.0f) << c.name;
    EXPECT_EQ(game::Load<int32_t>(car_ + 0x740 + 0x3A0), 0) << c.name;
    EXPECT_NEAR(ForceSize(), 9.8f * 2 * 1.5f * (c.wantA / 10), 1e-4f) << c.name;
  }
}

TEST_F(GripForceTest, SaturationLowSpeedAndTheForwardLimit) {
  game::kWheelConstants->gripFoldLimit = 3;
  game::RaceCar& r = R();
  r.body.worldVelocity[0] = 1;
  r.body.worldVelocity[2] = 1;
  game::Store<float>(kEntry + 0x8, 0.5f);  // the drift is past the peak
  game::ComputePlayerGripForce(car_);
  EXPECT_EQ(game::Load<int32_t>(car_ + 0x740 + 0x3A0), 1);
  const float full = 9.8f * 2 * 1.5f;
  EXPECT_NEAR(ForceSize(), full, 1e-4f);

  r.body.speed = 2;  // below the low speed: 0.2 x 2 of the force
  game::ComputePlayerGripForce(car_);
  EXPECT_NEAR(ForceSize(), 0.4f * full, 1e-4f);

  // A forward part beyond the limit is eased toward it: the force shrinks.
  r.body.speed = 20;
  game::Store<float>(kEntry + 0xC, 0.1f);
  game::ComputePlayerGripForce(car_);
  EXPECT_LT(ForceSize(), full - 1.0f);
}

// The grip force works against the car's slide whatever way the car travels:
// its sideways part is against the sideways velocity and it never pushes
// along the velocity (a car sliding sideways or backwards is slowed, never
// driven by its own grip). The fold at a quarter turn as the image has it.
TEST_F(GripForceTest, TheGripForceWorksAgainstTheSlideAtEveryDrift) {
  struct Case {
    const char* name;
    float x, z;  // the car-frame velocity
  };
  const Case cases[] = {
      {"a slight drift", 1, 8},           {"an eighth turn", 3, 3},
      {"three eighths forward", 4, 1},    {"just past a quarter turn", 5, -0.01f},
      {"sideways and back", 3, -3},       {"nearly backwards", 1, -8},
      {"the other side, slight", -1, 8},  {"the other side, past a quarter", -5, -0.01f},
      {"the other side, back", -3, -3},   {"the other side, forward", -4, 1},
  };
  for (const Case& k : cases) {
    SetUp();
    game::kWheelConstants->gripFoldLimit = 1.5707964f;
    game::kWheelConstants->gripFoldBase = 3.1415927f;
    game::RaceCar& r = R();
    r.body.worldVelocity[0] = k.x;
    r.body.worldVelocity[2] = k.z;
    game::ComputePlayerGripForce(car_);
    const float fx = game::Load<float>(car_ + 0x740 + 0x390), fz = game::Load<float>(car_ + 0x740 + 0x398);
    SCOPED_TRACE(k.name);
    ASSERT_GT(ForceSize(), 0.1f);
    EXPECT_LT(fx * k.x, 0.0f) << "the sideways part against the sideways velocity";
    EXPECT_LT(fx * k.x + fz * k.z, 0.0f) << "against the velocity";
  }
}

// ---- Contact response -------------------------------------------------------------

TEST_F(GripForceTest, ContactResponseKeepsOnlyTheAxisPartOfD) {
  struct Case {
    const char* name;
    float point[3];
    float d[3];
    float depth;
    float wantD[3];
    float wantLift;  // V of zero becomes (-lift, 0, 0)
  };
  const float lift11 = game::ArcTan2(1, 1), lift12 = game::ArcTan2(1, 2);
  const Case cases[] = {
      {"positive along the axis: zeroed", {0, 0, -1}, {1, 2, 3}, 1, {0, 0, 0}, lift11},
      {"negative: its axis part kept", {0, 0, -1}, {-1, 2, 3}, 1, {-1, 0, 0}, lift11},
      {"lever of two", {0, 0, -2}, {0, 0, 0}, 1, {0, 0, 0}, lift12},
  };
  for (const Case& c : cases) {
    SetUp();
    const uint32_t v = kVectors, d = kVectors + 16;
    for (uint32_t i = 0; i < 3; ++i) {
      game::Store<float>(v + 4 * i, 0);
      game::Store<float>(d + 4 * i, c.d[i]);
    }
    game::Vector3 p;
    p.x = c.point[0];
    p.y = c.point[1];
    p.z = c.point[2];
    game::ComputeContactResponse(car_, p, v, d, c.depth);
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(game::Load<float>(d + 4 * i), c.wantD[i], 1e-6f) << c.name << " d" << i;
      EXPECT_NEAR(game::Load<float>(v + 4 * i), i == 0 ? -c.wantLift : 0.0f, 1e-6f) << c.name << " v" << i;
    }
  }
}

TEST_F(GripForceTest, ContactResponseTakesThePointIntoTheTiltedGroundFrame) {
  // A ground frame tilted by 0.5 about x and 0.3 about y, and a course
  // frame turned by 0.4 about y. A body point p = G q gives the response
  // of the point q on level ground.
  const auto rotation = [](float ax, float ay, float m[3][3]) {
    const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
    const float rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
    const float ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) m[i][j] = rx[i][0] * ry[0][j] + rx[i][1] * ry[1][j] + rx[i][2] * ry[2][j];
    }
  };
  float g[3][3], course[3][3];
  rotation(0.5f, 0.3f, g);
  rotation(0, 0.4f, course);
  const float q[3] = {0.3f, 0.1f, -1.2f};
  struct Result {
    float v[3], d[3];
  };
  const auto respond = [&](bool tilted) {
    SetUp();
    game::RaceCar& c = R();
    float p[3];
    for (int i = 0; i < 3; ++i) {
      p[i] = tilted ? g[i][0] * q[0] + g[i][1] * q[1] + g[i][2] * q[2] : q[i];
      for (int j = 0; j < 3; ++j) {
        c.body.tiltMatrix.m[i][j] = tilted ? g[i][j] : (i == j ? 1.0f : 0.0f);
        c.body.courseFrame.m[i][j] = course[i][j];
      }
    }
    const uint32_t v = kVectors, d = kVectors + 16;
    const float v0[3] = {0.1f, -0.2f, 0.05f}, d0[3] = {-0.5f, 0.25f, 0.125f};
    for (uint32_t i = 0; i < 3; ++i) {
      game::Store<float>(v + 4 * i, v0[i]);
      game::Store<float>(d + 4 * i, d0[i]);
    }
    game::Vector3 point;
    point.x = p[0];
    point.y = p[1];
    point.z = p[2];
    game::ComputeContactResponse(car_, point, v, d, 0.2f);
    Result r{};
    for (uint32_t i = 0; i < 3; ++i) {
      r.v[i] = game::Load<float>(v + 4 * i);
      r.d[i] = game::Load<float>(d + 4 * i);
    }
    return r;
  };
  const Result level = respond(false), tilted = respond(true);
  float moved = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(tilted.v[i], level.v[i], 1e-5f) << i;
    EXPECT_NEAR(tilted.d[i], level.d[i], 1e-5f) << i;
    moved += std::fabs(level.v[i] - (i == 0 ? 0.1f : i == 1 ? -0.2f : 0.05f));
  }
  EXPECT_GT(moved, 1e-3f);  // the lift changed V
}

}  // namespace
