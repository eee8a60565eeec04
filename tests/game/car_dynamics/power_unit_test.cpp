// The power unit on the fixture's power block (car_test.cpp): a linear curve
// of 10 per sample, 4 gears, rev limit 0.95, idle 0.15, with the image
// constants' stand-ins (sample spacing 0.05, speed-to-rate 100, step 1/60).
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "car_test.h"

namespace cartest {
namespace {


class PowerUnitTest : public PowerUnitCarTest {
 protected:
  float Sample(int i) const { return float(i) * float(K().sampleSpacing); }
};

TEST_F(PowerUnitTest, TheCurveRisesFromZeroThroughItsSamplesAndHoldsTheLast) {
  struct Case {
    const char* what;
    float scale, e, expected;
    bool exact;
  };
  const float beyond = 1.5f;
  const Case cases[] = {
      {"sample 1", 1, Sample(1), 10, true},
      {"sample 7", 1, Sample(7), 70, true},
      {"sample 20", 1, Sample(20), 200, true},
      {"speed zero (sample 0 is never read)", 1, 0, 0, true},
      {"first segment, from zero", 1, 0.5f * Sample(1), 5, false},
      {"between samples 3 and 4", 1, 0.5f * (Sample(3) + Sample(4)), 35, false},
      {"beyond the last sample: sample 20, never the first ratio", 1, beyond, 200, true},
      {"scaled: the argument divided, the result multiplied", 2, 2 * Sample(5), 100, true},
  };
  for (const Case& c : cases) {
    P().speedScale = c.scale;
    P().engineSpeed = 0.7f;  // the stored engine speed plays no part
    const float torque = game::SampleTorqueCurve(U(), c.e);
    if (c.exact) {
      EXPECT_EQ(torque, c.expected) << c.what;
    } else {
      EXPECT_FLOAT_EQ(torque, c.expected) << c.what;
    }
  }
}

TEST_F(PowerUnitTest, EngineBrakeAndCurveTorqueFollowTheRevLimitAndTheRoadSpeed) {
  struct Case {
    const char* what;
    float w, throttle, coupling, speed, angle, brake;
    bool curveInNet;
  };
  // Engine brake: -(w - idle) x 0.5 x the brake scale 0.5.
  const Case cases[] = {
      {"exactly the rev limit: no curve torque, braked with the throttle held", 0.95f, 1, 1, 10, 0, -0.2f, false},
      {"below the limit, driven: no brake", 0.9f, 1, 1, 10, 0, 0, true},
      {"released", 0.9f, 0, 1, 10, 0, -0.1875f, true},
      {"engine speed zero", 0, 0, 1, 10, 0, 0, true},
      {"engine speed below zero", -0.1f, 0, 1, 10, 0, 0, true},
      {"low road speed shapes the brake", 0.9f, 0, 1, 0.25f, 0, -0.1875f * 0.5625f, true},
      {"turned round above the flip speed: the brake reverses", 0.9f, 0, 1, 10, 2, 0.1875f, true},
      {"coupling low: the flip speed is the low flip speed", 0.9f, 0, 0.25f, 3, 2, -0.1875f, true},
      {"coupling low, above the low flip speed", 0.9f, 0, 0.25f, 5, 2, 0.1875f, true},
  };
  for (const Case& c : cases) {
    BindPowerUnit(car_);
    P().clutch = 0;  // open: the brake and torque alone move the engine
    P().coupling = c.coupling;
    P().engineSpeed = c.w;
    P().throttleOutput = c.throttle;
    const float curve = game::SampleTorqueCurve(U(), c.w);
    game::StepPowerUnit(U(), c.angle, c.speed, 1);
    EXPECT_EQ(float(P().curveTorque), curve) << c.what;
    EXPECT_FLOAT_EQ(float(P().brakeTorque), c.brake) << c.what;
    const float net = std::fma(c.throttle, c.curveInNet ? curve : 0.0f, float(P().brakeTorque));
    EXPECT_EQ(float(P().netTorque), net) << c.what;
    EXPECT_EQ(float(P().driveTorque), 0.0f) << c.what;
  }
}

TEST_F(PowerUnitTest, TheClutchAndContactChooseTheInertiaTheEngineTurnsWith) {
  struct Case {
    const char* what;
    float clutch;
    int32_t contact, mode;
    float throttle, divisor;  // of the net torque, in engine inertias plus addend
  };
  const float inertia = 2, freeSpin = K().freeSpinInertia;
  const Case cases[] = {
      {"clutch closed, no contact: free, with the addend", 1, 0, 0, 1, freeSpin + inertia},
      {"clutch open: no addend", 0, 1, 0, 1, inertia},
      {"clutch open on the grid, driven", 0, 1, 2, 1, float(K().gridInertiaPositive) * inertia},
      {"clutch open on the grid, braking", 0, 1, 2, 0, float(K().gridInertiaOther) * inertia},
  };
  for (const Case& c : cases) {
    BindPowerUnit(car_);
    P().clutch = c.clutch;
    P().modeCopy = c.mode;
    P().engineSpeed = 0.6f;
    P().throttleOutput = c.throttle;
    P().wheelSideSpeed = 50;  // ignored while the engine is not coupled
    game::StepPowerUnit(U(), 0, 10, c.contact);
    const float rateChange = float(P().netTorque) / c.divisor;
    EXPECT_EQ(float(P().engineRateChange), rateChange) << c.what;
    EXPECT_EQ(float(P().engineRate), std::fma(float(K().stepTime), rateChange, (0.6f - 0.15f) * 100.0f)) << c.what;
    EXPECT_EQ(float(P().driveTorque), 0.0f) << c.what;
  }

  // Coupled: the engine is pulled toward the wheels' rate and drives them.
  BindPowerUnit(car_);
  P().engineSpeed = 0.6f;
  P().engineRate = 45;
  P().throttleOutput = 1;
  P().wheelSideSpeed = 6;  // 6 x 3 x 3.5 = 63 rate units
  game::StepPowerUnit(U(), 0, 10, 1);
  EXPECT_GT(float(P().engineRateChange), 0.0f);
  EXPECT_GT(float(P().engineRate), 45.0f);
  EXPECT_EQ(float(P().driveTorque), float(P().scaledWheelTorque));
  EXPECT_NE(float(P().driveTorque), 0.0f);
  EXPECT_EQ(float(P().wheelTorque), 3.5f * (float(P().netTorque) * 3));
  EXPECT_EQ(float(P().engineWheelSpeed), float(P().engineRate) / (3.0f * 3.5f));
  EXPECT_EQ(float(P().speedMismatch), 6 - float(P().engineWheelSpeed));
}

TEST_F(PowerUnitTest, EngineSpeedStaysBetweenIdleAndTheRevLimit) {
  // Driven hard on the grid: the limiter holds the speed and resets the rate.
  P().clutch = 0;
  P().modeCopy = 2;
  P().throttleOutput = 1;
  P().engineSpeed = 0.94f;
  game::StepPowerUnit(U(), 0, 0, 1);
  EXPECT_EQ(float(P().engineSpeed), 0.95f);
  EXPECT_EQ(float(P().engineRate), (0.95f - 0.15f) * 100.0f);
  EXPECT_EQ(float(P().engineSpeedMultiple), 8000 * 0.95f);

  // Braked below idle: the floor holds the speed, the rate lags below it.
  BindPowerUnit(car_);
  P().clutch = 0;
  P().throttleOutput = 0;
  P().engineSpeed = 0.151f;
  Spec().power.engineBrake = 5e5f;
  game::StepPowerUnit(U(), 0, 10, 1);
  EXPECT_EQ(float(P().engineSpeed), 0.15f);
  EXPECT_LT(float(P().engineRate), 0.0f);

  // Any run of steps keeps it in range.
  BindPowerUnit(car_);
  Spec().power.engineBrake = 0.5f;
  for (int step = 0; step < 200; ++step) {
    P().throttleOutput = (step / 20) % 2 ? 1.0f : 0.0f;
    P().clutch = (step / 7) % 3 ? 1.0f : 0.0f;
    P().wheelSideSpeed = float(step % 40);
    game::StepPowerUnit(U(), 0, 5, step % 5);
    EXPECT_GE(float(P().engineSpeed), 0.15f) << step;
    EXPECT_LE(float(P().engineSpeed), 0.95f) << step;
  }
}

TEST_F(PowerUnitTest, TheShiftPointFlagReadsGearSixForGearsSevenAndAbove) {
  Spec().power.engineInertia = 1e9f;  // the engine speed stays where it is
  struct Case {
    int32_t gear;
    int32_t flag;
  };
  // 0.88 is above the 0.85 of gears 0 to 5, below the 0.9 of gear 6.
  for (const Case& c : {Case{0, 1}, Case{3, 1}, Case{6, 0}, Case{7, 0}}) {
    BindPowerUnit(car_);
    P().clutch = 0;
    P().gear = c.gear;
    P().engineSpeed = 0.88f;
    P().throttleOutput = 0;
    game::StepPowerUnit(U(), 0, 10, 1);
    EXPECT_FLOAT_EQ(float(P().engineSpeed), 0.88f);
    EXPECT_EQ(int32_t(P().shiftPointFlag), c.flag) << "gear " << c.gear;
  }
}

TEST_F(PowerUnitTest, OverrunEventsComeEightStepsApartAndTheThrottleCancelsThem) {
  // Near the rev limit, falling by 0.04 a step with the throttle released.
  auto step = [&](float before, float after, float throttle) {
    P().throttleOutput = throttle;
    P().engineSpeed = after;
    game::UpdateOverrunEvent(U(), before);
    return int32_t(P().overRevFlag);
  };
  std::vector<int32_t> events;
  for (int n = 0; n < 9; ++n) events.push_back(step(0.94f, 0.9f, 0));
  // One trigger: its event in the seventh update counted from it.
  EXPECT_EQ(events, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1, 0, 0}));

  // Two triggers eight steps apart.
  BindPowerUnit(car_);
  events.clear();
  for (int n = 0; n < 16; ++n) events.push_back(step(0.94f, n == 8 ? 0.86f : 0.9f, 0));
  EXPECT_EQ(events, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}));

  // Re-opening the throttle drops the pending event at once.
  BindPowerUnit(car_);
  events.clear();
  events.push_back(step(0.94f, 0.9f, 0));
  for (int n = 0; n < 8; ++n) events.push_back(step(0.94f, 0.9f, 0.5f));
  EXPECT_EQ(events, (std::vector<int32_t>(9, 0)));
  EXPECT_EQ(int32_t(P().overRevCounter), 0);

  // Shifting up, or below the rev band, nothing triggers.
  for (float after : {0.9f, 0.8f}) {
    BindPowerUnit(car_);
    P().shiftState = after == 0.9f ? 1 : 0;
    step(0.94f, after, 0);
    EXPECT_EQ(int32_t(P().overRevCounter), 0) << after;
  }
}

TEST_F(PowerUnitTest, CoupledEngineKnownAnswers) {
  // Clutch, coupling and the stored rate away from their neutral values: the
  // coupling c = 0.9 (coupling scale) x coupling x clutch pulls the stored
  // rate toward the wheels' rate v = 6 x 3 x 3.5 = 63, the engine's own
  // torque acting with weight 1 - c; the wheels get the clutch's share.
  struct Case {
    float clutch, coupling, storedRate, throttle;
  };
  const Case cases[] = {{0.75f, 0.8f, 30, 1}, {1, 0.5f, 70, 0.5f}, {0.6f, 1, 20, 0.25f}};
  for (const Case& k : cases) {
    BindPowerUnit(car_);
    P().clutch = k.clutch;
    P().coupling = k.coupling;
    P().engineSpeed = 0.6f;  // its free rate, (0.6 - 0.15) x 100 = 45, is not the stored one
    P().engineRate = k.storedRate;
    P().throttleOutput = k.throttle;
    P().wheelSideSpeed = 6;
    game::StepPowerUnit(U(), 0, 10, 1);
    const float net = P().netTorque;
    // The curve at 0.6 with the throttle; no brake while driven.
    EXPECT_EQ(net, k.throttle * game::SampleTorqueCurve(U(), 0.6f)) << k.clutch;
    EXPECT_NEAR(net, k.throttle * 120.0f, 1e-3f) << k.clutch;
    const float c = 0.9f * k.coupling * k.clutch;
    const float own = (1 - c) * net / 2;
    const float change = std::fma(8.0f * (63.0f - k.storedRate), c, own);
    EXPECT_EQ(float(P().engineRateChange), change) << k.clutch;
    EXPECT_EQ(float(P().engineRate), std::fma(1.0f / 60, change, k.storedRate)) << k.clutch;
    const float scaled = 3.5f * (net * 3) * 0.01f;
    EXPECT_EQ(float(P().scaledWheelTorque), scaled) << k.clutch;
    EXPECT_EQ(float(P().driveTorque), scaled * k.clutch) << k.clutch;
  }
}

TEST_F(PowerUnitTest, LoadFilterKnownAnswers) {
  // One step from rest: the torque deficit of the notch gives the level g,
  // the hold count the hold gain h = 2 (hold / 7 - 0.5), which weighs 0.25
  // when positive and 0.125 when not; the load gain 2 scales a positive
  // target; the filter moves half the gap and keeps three quarters of it.
  struct Case {
    float speed;
    int32_t notch;
    float hold;  // before the step
  };
  const Case cases[] = {{0.7f, 7, 5}, {0.7f, 3, 0}, {0.2f, 1, 0}, {0.95f, 6, 20}};
  for (const Case& k : cases) {
    BindPowerUnit(car_);
    P().engineSpeed = k.speed;
    P().holdCount = k.hold;
    P().loadLevel = 0.5f;
    P().loadRate = 0.125f;
    game::UpdatePowerUnitLoad(U(), k.notch);
    const float hold = std::min(k.hold + 1, 30.0f);
    EXPECT_EQ(float(P().holdCount), hold) << k.speed;
    const float torque = game::SampleTorqueCurve(U(), k.speed);
    const float x = std::fma(-float(7 - k.notch), 0.05f, torque);
    float g;
    if (x > 0) {
      const float gap = 1 - std::min(x / 200, 1.0f);
      g = std::fma(-gap, gap, 1.0f);
    } else {
      g = 0.5f * (x / 200);
    }
    const float h = std::fma(hold, 1.0f / 7, -0.5f) * 2;
    float t = std::fma(h > 0 ? 0.25f : 0.125f, h, 0.25f * g);
    if (t > 0) t = t * 2;
    float r = std::fma(t - 0.5f, 0.5f, 0.125f);
    r = std::fma(-r, 0.25f, r);
    EXPECT_EQ(float(P().loadRate), r) << k.speed;
    EXPECT_EQ(float(P().loadLevel), 0.5f + r) << k.speed;
  }
}

TEST_F(PowerUnitTest, TheLoadFilterCountsTheNotchAsReleasedWhileShifting) {
  // The load after a few steps at notch 5 or 7, shifting or not.
  auto load = [&](int32_t shift, int32_t notch) {
    BindPowerUnit(car_);
    P().engineSpeed = 0.7f;
    P().shiftState = shift;
    for (int n = 0; n < 5; ++n) game::UpdatePowerUnitLoad(U(), notch);
    return std::pair<float, float>{P().loadLevel, P().holdCount};
  };
  const auto shifting5 = load(1, 5), shifting7 = load(1, 7), engaged5 = load(0, 5), engaged7 = load(0, 7);
  EXPECT_EQ(shifting5, shifting7);  // the deficit sees notch 0 either way
  EXPECT_NE(engaged5.first, engaged7.first);
  EXPECT_EQ(shifting5.second, 5.0f);  // the hold count follows the real notch
  EXPECT_LT(shifting5.first, engaged5.first);

  // Released: the hold count restarts; it is capped while held.
  game::UpdatePowerUnitLoad(U(), 0);
  EXPECT_EQ(float(P().holdCount), 0.0f);
  for (int n = 0; n < 40; ++n) game::UpdatePowerUnitLoad(U(), 3);
  EXPECT_EQ(float(P().holdCount), float(K().holdCap));

  // Full torque and a long hold settle the level above zero; a released
  // engine at idle below.
  BindPowerUnit(car_);
  P().engineSpeed = 0.95f;
  for (int n = 0; n < 200; ++n) game::UpdatePowerUnitLoad(U(), 7);
  EXPECT_GT(float(P().loadLevel), 0.0f);
  BindPowerUnit(car_);
  for (int n = 0; n < 200; ++n) game::UpdatePowerUnitLoad(U(), 0);
  EXPECT_LT(float(P().loadLevel), 0.0f);
}

}  // namespace
}  // namespace cartest
