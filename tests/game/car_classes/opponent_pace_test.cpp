// The opponent's pace factor and boost requests (its driver record), the
// curves they sample, the scoring of lane options and the chained
// identifier test.

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "game/car_classes/player_car.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/course/path_object.h"
#include "opponent_test.h"

namespace {

using game::DriverProfile;
using game::RaceCar;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Curve records: sample n (1..31) at x = n - 16, the weight at +0x80.
class CurveTest : public opptest::OpponentTest {
 protected:
  // Writes a curve record at `record` and a pointer to it at `pointer`.
  void Curve(uint32_t pointer, uint32_t record, const std::function<float(int)>& f, float weight = 1.0f) {
    WriteBE<uint32_t>(record, 0xDEAD);  // the record's key, not a sample
    for (int n = 1; n <= 31; ++n) WriteBE<float>(record + 4 * uint32_t(n), f(n - 16));
    WriteBE<float>(record + game::kScoreCurveWeight, weight);
    WriteBE<uint32_t>(pointer, record);
  }
};

TEST_F(CurveTest, ACurveIsLinearBetweenItsSamplesAndHeldBeyondThem) {
  // Samples x^2 + x at the whole numbers.
  constexpr uint32_t kPointer = kWork, kRecord = kWork + 0x10;
  Curve(kPointer, kRecord, [](int x) { return float(x * x + x); });
  struct Case {
    float x, y;
  } cases[] = {
      {0.0f, 0.0f},   {1.0f, 2.0f},   {0.25f, 0.5f},   {-1.0f, 0.0f},  {-1.5f, 1.0f},  {14.5f, 225.0f},
      {15.0f, 240.0f}, {20.0f, 240.0f}, {-14.5f, 196.0f}, {-15.0f, 210.0f}, {-40.0f, 210.0f},
  };
  for (const Case& t : cases) EXPECT_FLOAT_EQ(game::SampleScoreCurve(kPointer, t.x), t.y) << t.x;
  EXPECT_TRUE(std::isnan(game::SampleScoreCurve(kPointer, kNaN)));
}

TEST_F(CurveTest, ACurveThatWasNotFoundSamplesAsZero) {
  WriteBE<uint32_t>(kWork, 0);
  vk8test::LogCapture capture;
  EXPECT_EQ(game::SampleScoreCurve(kWork, 3.0f), 0.0f);
  EXPECT_EQ(game::SampleScoreCurve(kWork, -3.0f), 0.0f);
  EXPECT_TRUE(capture.Contains("a score curve that was not found samples as zero"));
}

// ---- Pace and boost requests --------------------------------------------------------

// The own car (slot 0) and the reference car (slot 1, player car 0 of the
// race), the own car's driver record and its three curves.
class OpponentPace : public CurveTest {
 protected:
  static constexpr uint32_t kUrge = kWork, kBoost = kWork + 0x100, kChance = kWork + 0x200;

  void SetUp() override {
    CurveTest::SetUp();
    own_ = PlaceOpponent(0, 3.0f, 0, 7);
    reference_ = Car(1);
    game::ConstructPlayerCar(reference_);
    record_ = VK8_CAR_FIELD(own_, profile);
    DriverProfile& p = P();
    p.ownCar = own_;
    p.referenceCar = reference_;
    p.firstGapCar = own_;
    p.secondGapCar = reference_;
    p.basePace = 1.0f;
    p.behindPace = 1.25f;
    p.farBehindGap = -10.0f;
    p.behindRampGap = -2.0f;
    p.behindSlope = -0.25f / 8.0f;
    p.aheadPace = 0.8f;
    p.aheadRampGap = 2.0f;
    p.farAheadGap = 10.0f;
    p.aheadSlope = -0.2f / 8.0f;
    p.boostPace = 1.5f;
    p.requestsLeft = 3;
    Urge(0.5f);
    Curve(record_ + 4, kBoost + 0x1000, [](int) { return 0.25f; });
    Chance([](int) { return 30.0f; });
    RaceCar& c = Own();
    c.body.contactCount = 4;
    c.body.progress = 1000;
    Ref().body.progress = 1000;
    // Level k's hold length in steps.
    for (int k = 0; k < 3; ++k) WriteBE<int32_t>(own_ + 0xF84 + 4 * uint32_t(k), 60 * (k + 1));
  }
  void Urge(float value) { Curve(record_, kUrge + 0x1000, [value](int) { return value; }); }
  // The chance curve by row (4 x stage + level).
  void Chance(const std::function<float(int)>& row) {
    Curve(record_ + 8, kChance + 0x1000, [row](int x) { return row(x); });
  }
  DriverProfile& P() { return *game::GuestRef<DriverProfile>(record_); }
  RaceCar& Own() { return game::CarAt(own_); }
  RaceCar& Ref() { return game::CarAt(reference_); }
  uint32_t Bits() { return (uint32_t(Own().control) >> 14) & 3u; }
  float Step() { return game::StepOpponentPace(record_); }
  // The first roll from a seed (the car's random step, the new word modulo
  // 100).
  static uint32_t Roll(uint32_t seed) { return (seed * 1664525u + 1013904223u) % 100u; }
  // A seed whose first roll is `roll`.
  static uint32_t SeedRolling(uint32_t roll) {
    for (uint32_t seed = 1;; ++seed) {
      if (Roll(seed) == roll) return seed;
    }
  }

  uint32_t own_ = 0, reference_ = 0, record_ = 0;
};

TEST_F(OpponentPace, WithoutRequestsLeftTheUrgeAccumulatesAndNoAttemptIsMade) {
  DriverProfile& p = P();
  p.requestsLeft = 0;
  p.urge = 2.0f;
  p.countdown = 5;
  const uint32_t seed = Own().seed;
  Step();
  EXPECT_FLOAT_EQ(float(p.urge), 0.99f * 2.0f + 0.5f);
  EXPECT_EQ(p.countdown, 4) << "counted down, not restarted";
  EXPECT_EQ(p.requestState, 0);
  EXPECT_EQ(uint32_t(Own().seed), seed);
  // While the reference car boosts the boost curve adds to the urge.
  Ref().pulseState = 1;
  Step();
  EXPECT_FLOAT_EQ(float(p.urge), 0.99f * (0.99f * 2.0f + 0.5f) + 0.5f + 0.25f);
}

TEST_F(OpponentPace, AnAttemptTriesItsLevelsDownwardEachWithAFreshRoll) {
  // From urge level 2 the attempt is of level 3: levels 3, 2 and 1 are
  // tried in turn until one's chance (by row 4 x stage + level, stage 0 on
  // lap 0) is at least the roll.
  struct Case {
    float chances[3];  // levels 1, 2, 3
    int32_t granted, urgeLevel, rolls;
  } cases[] = {
      {{-1.0f, 99.0f, -1.0f}, 2, 1, 2},  // 3 fails, 2 succeeds: level 3 - 2 left
      {{99.0f, -1.0f, 99.0f}, 3, 0, 1},
      {{99.0f, -1.0f, -1.0f}, 1, 2, 3},
      {{-1.0f, -1.0f, -1.0f}, -1, 3, 3},  // all fail: the cool-down
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.granted);
    Chance([&t](int row) { return row >= 1 && row <= 3 ? t.chances[row - 1] : -1.0f; });
    DriverProfile& p = P();
    p.urgeLevel = 2;
    p.urge = 5.0f;
    p.requestState = 0;
    p.requestsLeft = 3;
    p.countdown = 0;
    uint32_t seed = Own().seed;
    Step();
    for (int i = 0; i < t.rolls; ++i) seed = seed * 1664525u + 1013904223u;
    EXPECT_EQ(uint32_t(Own().seed), seed);
    EXPECT_EQ(p.countdown, 180);
    EXPECT_EQ(p.urgeLevel, t.urgeLevel);
    EXPECT_EQ(float(p.urge), 0.0f);
    if (t.granted > 0) {
      EXPECT_EQ(p.requestState, t.granted);
      EXPECT_EQ(p.requestsLeft, 2);
      EXPECT_EQ(Bits(), uint32_t(t.granted));
      // The level's hold: its 60 k steps of a sixtieth, plus one second.
      EXPECT_FLOAT_EQ(float(p.hold), float(t.granted) + 1.0f);
    } else {
      EXPECT_EQ(p.requestState, -1);
      EXPECT_EQ(p.requestsLeft, 3);
      EXPECT_EQ(Bits(), 0u);
      EXPECT_EQ(float(p.hold), 1.0f);
    }
  }
}

TEST_F(OpponentPace, TheChanceDecidesAgainstTheRollInPercent) {
  // Level 1 from urge level 0: one roll.
  struct Case {
    float chance;
    uint32_t roll;
    bool granted;
  } cases[] = {
      {99.0f, 99, true}, {99.0f, 0, true},  {-0.5f, 0, true},  // -0.5 truncates to 0: a roll of 0 passes
      {-1.0f, 0, false}, {kNaN, 0, true},   {kNaN, 1, false},  {30.0f, 30, true}, {30.0f, 31, false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.chance);
    SCOPED_TRACE(t.roll);
    Chance([&t](int) { return t.chance; });
    DriverProfile& p = P();
    p.urgeLevel = 0;
    p.urge = 5.0f;
    p.requestState = 0;
    p.requestsLeft = 3;
    Own().seed = SeedRolling(t.roll);
    Step();
    EXPECT_EQ(p.requestState, t.granted ? 1 : -1);
  }
}

TEST_F(OpponentPace, TheRequestShowsInTheControlWordOnlyInTheCallThatMadeIt) {
  Chance([](int) { return 99.0f; });
  P().urge = 5.0f;
  Own().control = 0xFFFFFFFFu & ~(3u << 14);
  Step();
  EXPECT_EQ(Bits(), 1u);
  Step();
  EXPECT_EQ(Bits(), 0u);
  EXPECT_EQ(uint32_t(Own().control) | (3u << 14), 0xFFFFFFFFu) << "only bits 14 and 15 change";
  // The request's hold runs down a sixtieth a call and ends at zero.
  DriverProfile& p = P();
  p.hold = 1.5f / 60.0f;
  Step();
  EXPECT_EQ(p.requestState, 1);
  Step();
  EXPECT_EQ(p.requestState, 0);
  EXPECT_EQ(float(p.hold), 0.0f);
}

TEST_F(OpponentPace, TheLateStageBeginsOnLapTwoPastItsFractionOfTheLoop) {
  // Stage 2 level 1 is row 9 (never), stage 3 level 1 row 13 (always); the
  // fraction is half of the 16-point loop.
  Chance([](int row) { return row == 13 ? 99.0f : -1.0f; });
  struct Case {
    int32_t laps;
    float distance;
    int32_t state;
  } cases[] = {{2, 7.5f, -1}, {2, 8.5f, 1}, {1, 8.5f, -1}, {1, 3.0f, -1}, {3, 3.0f, 1}};  // lap 3: its own stage 3
  for (const Case& t : cases) {
    SCOPED_TRACE(t.distance);
    DriverProfile& p = P();
    p.urgeLevel = 0;
    p.urge = 5.0f;
    p.requestState = 0;
    p.requestsLeft = 3;
    Own().tracker.laps = t.laps;
    Own().tracker.courseDistance = t.distance;
    Step();
    EXPECT_EQ(p.requestState, t.state);
  }
}

TEST_F(OpponentPace, NoAttemptIsMadeCloseBehindTheReferenceCarOrWithoutItsConditions) {
  // Close behind: less than three points (306 progress) behind and within
  // 1.5 m across: the countdown restarts but nothing is rolled and the urge
  // stays. The other conditions: the heading bias not running, all four
  // wheels down, the urge at the threshold (1).
  struct Case {
    int32_t behind;
    float across;
    int32_t bias, wheels;
    float urge;
    bool tried, counted;
  } cases[] = {
      {100, 0.5f, 0, 4, 5.0f, false, true}, {400, 0.5f, 0, 4, 5.0f, true, true},
      {100, 2.0f, 0, 4, 5.0f, true, true},  {0, 0.0f, 0, 4, 5.0f, true, true},  // level: not behind
      {-100, 0.0f, 0, 4, 5.0f, true, true}, {400, 0.0f, 1, 4, 5.0f, false, false},
      {400, 0.0f, 0, 3, 5.0f, false, false}, {400, 0.0f, 0, 4, 0.4f, false, false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.behind);
    DriverProfile& p = P();
    p.urgeLevel = 0;
    p.urge = t.urge;
    p.requestState = 0;
    p.countdown = 0;
    Own().body.progress = 1000 - t.behind;
    Own().body.lateralScaled = t.across;
    Ref().body.lateralScaled = 0.0f;
    Own().body.drive.biasActive = t.bias;
    Own().body.contactCount = t.wheels;
    const uint32_t seed = Own().seed;
    Step();
    EXPECT_EQ(uint32_t(Own().seed) != seed, t.tried);
    EXPECT_EQ(p.countdown, t.counted ? 180 : 0);
    if (!t.tried) {
      EXPECT_NE(float(p.urge), 0.0f);
    }
  }
}

TEST_F(OpponentPace, ThePaceFactorFollowsTheGapBetweenItsTwoCars) {
  // The gap is (first - second) progress / 102, in points: far behind 1.25,
  // a ramp up to it from -2 to -10, 1 between -2 and 2, a ramp down to 0.8
  // from 2 to 10, 0.8 beyond. The base pace 1 scales it.
  P().requestsLeft = 0;
  struct Case {
    float gap, factor;
  } cases[] = {{-20.0f, 1.25f}, {-6.0f, 1.125f}, {-1.0f, 1.0f}, {0.0f, 1.0f}, {1.5f, 1.0f}, {6.0f, 0.9f}, {12.0f, 0.8f}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.gap);
    Own().body.progress = 1000 + int32_t(t.gap * 102.0f);
    EXPECT_NEAR(Step(), t.factor, 1e-5f);
  }
  // A running blend timer gives the boost pace while above the hold base
  // (1 s), and a mix of the two below it; the timer runs down by a
  // sixtieth a call. Not while the reference car settles.
  Own().body.progress = 1000;
  P().blendTimer = 2.0f;
  EXPECT_EQ(Step(), 1.5f);
  EXPECT_FLOAT_EQ(float(P().blendTimer), 2.0f - 1.0f / 60.0f);
  P().blendTimer = 0.5f + 1.0f / 60.0f;
  EXPECT_FLOAT_EQ(Step(), 0.5f * 1.0f + 0.5f * 1.5f);
  Ref().startMode = 2;
  EXPECT_EQ(Step(), 1.0f);
  EXPECT_FLOAT_EQ(float(P().blendTimer), 0.5f);
}

TEST_F(OpponentPace, SixHundredCallsFromAFixedSeedMakeTheKnownRequests) {
  // Urge 0.5 a call decaying by 0.99: it first reaches the threshold of 1 on
  // call 3 (0.5, 0.995, 1.485). Chance 50 at every row. Seed 7's first roll
  // is 98: level 1 fails, and the cool-down of a second (60 calls) holds
  // the next attempt back to call 65, of level 2 (the urge level rises by
  // one an attempt), which fails both its rolls; the attempt of call 127 is
  // of level 3: its first roll fails and level 2 is granted, leaving urge
  // level 1. A level-k request holds for 60 k steps of a sixtieth plus a
  // second, so the next attempt (level 2) comes 180 calls later. The later
  // entries are those of this run.
  Chance([](int) { return 50.0f; });
  Own().seed = 7;
  ASSERT_EQ(Roll(7), 98u);
  std::vector<std::pair<int, uint32_t>> requests;
  std::vector<int> attempts;
  for (int call = 1; call <= 600; ++call) {
    const uint32_t seed = Own().seed;
    Step();
    if (uint32_t(Own().seed) != seed) attempts.push_back(call);
    if (Bits() != 0) requests.emplace_back(call, Bits());
  }
  ASSERT_GE(attempts.size(), 3u);
  EXPECT_EQ(attempts[0], 3);
  EXPECT_EQ(attempts[1], 65);
  EXPECT_EQ(attempts[2], 127);
  const std::vector<std::pair<int, uint32_t>> expected = {{127, 2}, {309, 1}, {493, 3}};
  EXPECT_EQ(requests, expected);
  EXPECT_EQ(P().requestsLeft, 0);
}

// ---- Candidate scoring ------------------------------------------------------------

class CandidateScore : public CurveTest {
 protected:
  static constexpr uint32_t kChoice = kWork, kSituation = kWork + 0x100, kCurves = kWork + 0x200;

  void SetUp() override {
    CurveTest::SetUp();
    Claim(kChoice, sizeof(game::LaneChoiceState));
    Claim(kSituation, sizeof(game::LaneChoiceInput));
    // Curve 0 (by the attribute): 1 + x / 16, weight 2; curve 1 (by the
    // distance): x, weight 3; curves 2 and 3 (the bounds): x, weights 5, 7.
    Curve(kChoice + 0, kCurves, [](int x) { return 1.0f + float(x) / 16.0f; }, 2.0f);
    Curve(kChoice + 4, kCurves + 0x100, [](int x) { return float(x); }, 3.0f);
    Curve(kChoice + 8, kCurves + 0x200, [](int x) { return float(x); }, 5.0f);
    Curve(kChoice + 12, kCurves + 0x300, [](int x) { return float(x); }, 7.0f);
    game::LaneChoiceInput& in = In();
    in.racingLine = 1.0f;
    in.lateral = 2.0f;
    for (int j = 0; j < 4; ++j) in.codes[j] = -1;
    S().options[4].value = 3.0f;
  }
  game::LaneChoiceState& S() { return *game::GuestRef<game::LaneChoiceState>(kChoice); }
  game::LaneChoiceInput& In() { return *game::GuestRef<game::LaneChoiceInput>(kSituation); }
  float Score() { return game::ScoreCandidate(kChoice, kSituation, 4); }
};

TEST_F(CandidateScore, WithoutNeighboursOnlyTheTwoBoundTermsCount) {
  // p = 3: (3 - 1) + (3 - 2) with unit weights; with the curve flag the
  // curves' weights 5 and 7.
  EXPECT_EQ(Score(), 3.0f);
  In().curveFlag = 1;
  EXPECT_EQ(Score(), 5.0f * 2.0f + 7.0f * 1.0f);
}

TEST_F(CandidateScore, EachNeighbourAddsItsDistanceTermWeightedByItsGap) {
  // One neighbour at a with attribute b: (weight) x curve1(d) x curve0(b),
  // d = p - a, the weight the unit for kinds above 11, else curve 0's (2);
  // inside the attribute window (-6, 6) a neighbour on one side of the
  // current position (2) counts no distance beyond it. Bound terms: 3.
  struct Case {
    int32_t kind;
    float b, a;
    int32_t filter;
    float score;
  } cases[] = {
      {2, 8.0f, 1.0f, 0, 3.0f + 2.0f * 2.0f * 1.5f},    // outside the window: d = 2
      {12, 8.0f, 1.0f, 0, 3.0f + 1.0f * 2.0f * 1.5f},   // kind above 11: the unit weight
      {2, 4.0f, 1.0f, 0, 3.0f + 2.0f * 2.0f * 1.25f},   // inside, a below the position: d = max(2, 0)
      {2, 4.0f, 4.0f, 0, 3.0f + 2.0f * -1.0f * 1.25f},  // inside, a above, p short of it: min(-1, 0)
      {2, 4.0f, 2.5f, 0, 3.0f},                           // inside, a above, p beyond it: min(0.5, 0)
      {2, 4.0f, 2.0f, 0, 3.0f + 2.0f * 1.0f * 1.25f},   // a on the position: d as it is
      {0, 4.0f, 1.0f, 0, 3.0f},                          // kind 0: an empty slot
      {2, 8.0f, 1.0f, 1, 3.0f + 2.0f * 2.0f * 1.0f},    // the filter: kind 2's attribute is 0
      {4, 8.0f, 1.0f, 1, 3.0f + 2.0f * 2.0f * 1.5f},    // not for kind 4
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << t.kind << " " << t.b << " " << t.a);
    In().codes[1] = t.kind;
    In().gaps[1] = t.b;
    In().laterals[1] = t.a;
    In().filterAhead = t.filter;
    EXPECT_EQ(Score(), t.score);
  }
}

class ChainedId : public opptest::OpponentTest {};

TEST_F(ChainedId, AnObjectAndTheObjectsChainedToItAnswerForTheIdentifier) {
  // Objects with their identifier at +8 and the chained object at +0x38;
  // the chained object's class slot +0x1C answers with a word whose low
  // byte counts.
  constexpr uint32_t kA = kWork, kB = kWork + 0x100, kTableB = kWork + 0x200;
  uint32_t answer = 0;
  int32_t asked = 0;
  WriteBE<uint32_t>(kTableB + 0x1C, fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    EXPECT_EQ(ctx.r3.u32, kB);
    asked = ctx.r4.s32;
    ctx.r3.u64 = answer;
  }));
  WriteBE<uint32_t>(kB, kTableB);
  WriteBE<int32_t>(kA + 8, 5);
  struct Case {
    uint32_t chained, answer;
    int32_t value;
    uint32_t result;
  } cases[] = {
      {0, 0, 5, 1}, {0, 0, 6, 0},                    // alone: its own identifier
      {kB, 0x101, 6, 1}, {kB, 0x100, 6, 0},          // the answer's low byte
      {kB, 0x100, 5, 1}, {kB, 0x001, 5, 1},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.answer);
    WriteBE<uint32_t>(kA + 0x38, t.chained);
    answer = t.answer;
    asked = -1;
    EXPECT_EQ(game::HasChainedId(kA, t.value), t.result);
    EXPECT_EQ(asked, t.chained != 0 ? t.value : -1);
  }
}

}  // namespace
