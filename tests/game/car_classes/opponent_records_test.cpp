// The opponent's driver records (the profile and the lane choice state
// from the driver table and the named curves), its lane choice and its base
// scale.

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "course_fixture.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "opponent_test.h"
#include "table_blocks.h"

namespace {

using game::DriverProfile;
using game::LaneChoiceInput;
using game::LaneChoiceState;
using game::RaceCar;

// ---- Driver records ---------------------------------------------------------------

class DriverRecords : public opptest::OpponentTest {
 protected:
  static constexpr uint32_t kTableBlock = kWork, kNameBlock = kWork + 0x800, kPlayers = kWork + 0x4000;
  static constexpr int kOpponents = 3;

  void SetUp() override {
    OpponentTest::SetUp();
    // The table reader's class.
    vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
    Claim(game::kRecordBlockClassTable, 4 * game::kRecordBlockSlotCount);
    game::WriteDataTableClassTables();
    for (int i = 0; i < kOpponents; ++i) {
      PlaceOpponent(i, 3.0f + float(i), 0, 100 + uint32_t(i));
      C(i).driverIndex = i;
    }
    WriteBE<int32_t>(Car(0) - 16, kOpponents);  // the array's element count
    Claim(kPlayers, 4);
    record_.assign(320, 0);
    WriteNames({"urge_1", "boost_1", "chance_1", "urge_2", "boost_2", "chance_2", "urge_5", "boost_5", "chance_7",
                "gap_4", "near_4", "line_4", "here_4"});
  }
  // The driver table (one record) with the values of the test.
  void S(int i, int16_t v) { vk8test::PutBE16(record_, 2 * std::size_t(i), uint16_t(v)); }
  void B(uint32_t column, int m, uint8_t v) { record_[column + std::size_t(m)] = v; }
  void WriteTable(uint32_t stride = 320) {
    vk8test::TableBlockBuilder table(30, 1, stride);
    table.Column("values", game::kColumnInt32, 0).Record({int32_t(0)});
    std::vector<uint8_t> block = table.Build();
    const std::size_t r = table.FirstRecordOffset();
    std::copy(record_.begin(), record_.begin() + std::min<std::size_t>(stride, 320), block.begin() + long(r));
    WriteBytes(kTableBlock, block.data(), block.size());
  }
  // A names block: one curve record per name (its sample n = the name's
  // index, so the record found tells its name).
  void WriteNames(const std::vector<std::string>& names) {
    names_ = names;
    vk8test::TableBlockBuilder table(31, 1, 0x84);
    table.Column("name", game::kColumnText, 0);
    for (const std::string& n : names) table.Record({n});
    std::vector<uint8_t> block = table.Build();
    first_ = table.FirstRecordOffset();
    WriteBytes(kNameBlock, block.data(), block.size());
  }
  // The name of the record at a found address, "" for 0.
  std::string NameOf(uint32_t record) const {
    if (record == 0) return "";
    return names_[(record - kNameBlock - first_) / 0x84];
  }
  void Build(int i) {
    game::BuildDriverProfile(VK8_CAR_FIELD(Car(i), profile), kTableBlock, kNameBlock, kPlayers, Car(0), uint32_t(i));
  }
  DriverProfile& P(int i) { return C(i).profile; }

  std::vector<uint8_t> record_;
  std::vector<std::string> names_;
  std::size_t first_ = 0;
};

TEST_F(DriverRecords, TheProfileTakesItsDriversValuesAndCurves) {
  // Driver 1 of behaviour type 1: S[1 + 5g] are its groups; its rating,
  // boost pace and blend time at S[31], S[51], S[71]; its bytes at +181 ...
  const int16_t groups[6] = {110, -40, -5, 92, 5, 40};
  for (int g = 0; g < 6; ++g) S(1 + 5 * g, groups[g]);
  S(31, 98);
  S(51, 125);
  S(71, 3);
  B(180, 1, 1);
  B(200, 1, 2);
  B(220, 1, 5);
  B(240, 1, 7);
  B(260, 1, 4);
  B(280, 1, 1);
  B(300, 1, 9);
  WriteTable();
  const uint32_t seed = C(1).seed;
  Build(1);
  const DriverProfile& p = P(1);
  EXPECT_EQ(uint32_t(C(1).seed), seed) << "both variants given: no draw";
  EXPECT_EQ(NameOf(p.urgeCurve), "urge_5");
  EXPECT_EQ(NameOf(p.boostCurve), "boost_5");
  EXPECT_EQ(NameOf(p.chanceCurve), "chance_7");
  EXPECT_EQ(p.driverIndex, 1);
  EXPECT_EQ(p.behaviour, 1);
  EXPECT_EQ(p.referenceNumber, 9);
  EXPECT_EQ(p.curveArgument, 4);
  EXPECT_FLOAT_EQ(float(p.behindPace), 1.10f);
  EXPECT_EQ(float(p.farBehindGap), -40.0f);
  EXPECT_EQ(float(p.behindRampGap), -5.0f);
  EXPECT_NEAR(float(p.behindSlope), (1.0f - 1.10f) / (-5.0f + 40.0f), 1e-8f);
  EXPECT_FLOAT_EQ(float(p.aheadPace), 0.92f);
  EXPECT_NEAR(float(p.aheadSlope), (0.92f - 1.0f) / (40.0f - 5.0f), 1e-8f);
  EXPECT_FLOAT_EQ(float(p.boostPace), 1.25f);
  EXPECT_EQ(float(p.blendTimer), 3.0f + O().profileOffset);
  EXPECT_FLOAT_EQ(float(p.basePace), 0.98f);
  // Behaviour 1: measured against player car 0.
  EXPECT_EQ(uint32_t(p.firstGapCar), Car(1));
  EXPECT_EQ(uint32_t(p.secondGapCar), kPlayers);
  EXPECT_EQ(uint32_t(p.ownCar), Car(1));
  EXPECT_EQ(uint32_t(p.referenceCar), kPlayers);
  EXPECT_EQ(p.requestsLeft, 2);
  EXPECT_EQ(p.urgeLevel, 1);
  EXPECT_EQ(p.requestState, 0);
}

TEST_F(DriverRecords, TheBestFreeDriverIsTheFirstOfTheHighestRating) {
  // Behaviour 0 chases the best-rated driver of behaviour 0: ratings 50,
  // 80, 80 (drivers 0 to 2; driver 3's 90 has behaviour 2): driver 1, the
  // first of the two 80s. With no rating above the floor, driver 0.
  struct Case {
    std::vector<int16_t> ratings;
    int best;
  } const cases[] = {{{50, 80, 80, 90}, 1}, {{0, 0, 0, 0}, 0}, {{-5, -1, 0, 0}, 0}};
  B(280, 3, 2);
  for (const auto& t : cases) {
    for (int i = 0; i < 4; ++i) S(30 + i, t.ratings[std::size_t(i)]);
    WriteTable();
    Build(0);
    EXPECT_EQ(uint32_t(P(0).firstGapCar), Car(t.best)) << t.best;
    EXPECT_EQ(uint32_t(P(0).secondGapCar), kPlayers);
  }
}

TEST_F(DriverRecords, RandomVariantsComeFromTheCarsOwnWordOneDrawEach) {
  // Both variants open: two draws, (word & 7) + 1 each; the same seed gives
  // the same curves again.
  WriteTable();
  C(0).seed = 123;
  Build(0);
  const uint32_t first = 123u * 1664525u + 1013904223u, second = first * 1664525u + 1013904223u;
  EXPECT_EQ(uint32_t(C(0).seed), second);
  const int a = int(first & 7u) + 1, b = int(second & 7u) + 1;
  const auto found = [this](const std::string& n) { return std::find(names_.begin(), names_.end(), n) != names_.end(); };
  EXPECT_EQ(NameOf(P(0).urgeCurve), found("urge_" + std::to_string(a)) ? "urge_" + std::to_string(a) : "");
  EXPECT_EQ(NameOf(P(0).chanceCurve), found("chance_" + std::to_string(b)) ? "chance_" + std::to_string(b) : "");
  const DriverProfile once = P(0);
  C(0).seed = 123;
  Build(0);
  EXPECT_EQ(uint32_t(P(0).urgeCurve), uint32_t(once.urgeCurve));
  EXPECT_EQ(uint32_t(P(0).chanceCurve), uint32_t(once.chanceCurve));
}

TEST_F(DriverRecords, DataOutsideTheRaceIsRefusedAndTheRecordStaysEmpty) {
  vk8test::LogCapture capture;
  // A record shorter than 320 bytes; a driver index past 19.
  WriteTable(300);
  P(0).basePace = 5.0f;
  Build(0);
  EXPECT_EQ(Bytes(VK8_CAR_FIELD(Car(0), profile), sizeof(DriverProfile)), std::vector<uint8_t>(sizeof(DriverProfile), 0));
  WriteTable();
  C(0).driverIndex = 25;
  Build(0);
  EXPECT_EQ(uint32_t(P(0).ownCar), 0u);
  EXPECT_TRUE(capture.Contains("the driver table has no record of 320 bytes: an opponent's profile stays empty"));
  // An empty record keeps the car at the unit pace.
  EXPECT_EQ(game::StepOpponentPace(VK8_CAR_FIELD(Car(0), profile)), 1.0f);
  // The best driver (5) has no car among the three: the car measures
  // itself. A reference opponent (7) past them: player car 0.
  C(0).driverIndex = 0;
  S(35, 90);
  B(280, 1, 1);
  B(280, 2, 1);
  B(280, 3, 1);
  B(280, 4, 1);
  B(280, 1, 4);
  B(300, 1, 7);
  WriteTable();
  Build(0);
  EXPECT_EQ(uint32_t(P(0).firstGapCar), Car(0));
  C(1).driverIndex = 1;
  Build(1);
  EXPECT_EQ(uint32_t(P(1).firstGapCar), Car(1));
  EXPECT_EQ(uint32_t(P(1).secondGapCar), kPlayers);
  EXPECT_TRUE(capture.Contains("has no car in the race: it measures itself"));
  EXPECT_TRUE(capture.Contains("has no car in the race: it measures against player car 0"));
  // Reference opponent 3 of three is in the race.
  B(300, 1, 3);
  WriteTable();
  Build(1);
  EXPECT_EQ(uint32_t(P(1).secondGapCar), Car(2));
}

TEST_F(DriverRecords, TheLaneChoiceStateTakesItsCurvesTimerAndMargin) {
  // Name argument 4: its four score curves; car types 29, 30 and 35 keep
  // the narrow margin.
  for (int32_t type : {0, 29, 35}) {
    WriteBE<int32_t>(Car(0) + 0x84, type);
    C(0).body.drive.wanderTimer = 1.25f;
    game::SetupLaneChoiceState(VK8_CAR_FIELD(Car(0), laneChoice), kNameBlock, 3, 4, Car(0), 0);
    const LaneChoiceState& s = C(0).laneChoice;
    EXPECT_EQ(NameOf(s.curves[0]), "gap_4");
    EXPECT_EQ(NameOf(s.curves[1]), "near_4");
    EXPECT_EQ(NameOf(s.curves[2]), "line_4");
    EXPECT_EQ(NameOf(s.curves[3]), "here_4");
    EXPECT_EQ(float(s.decisionTimer), 1.25f);
    EXPECT_EQ(s.courseKey, 3);
    EXPECT_EQ(s.carType, type);
    EXPECT_EQ(float(s.margin), type == 0 ? float(O().wideMargin) : float(O().narrowMargin));
    for (const auto& option : s.options) EXPECT_EQ(option.code, -1);
  }
  // Not found: zero.
  game::SetupLaneChoiceState(VK8_CAR_FIELD(Car(0), laneChoice), kNameBlock, 3, 9, Car(0), 0);
  EXPECT_EQ(uint32_t(C(0).laneChoice.curves[0]), 0u);
}

// ---- Lane choice ----------------------------------------------------------------------

class LaneChoice : public opptest::OpponentTest {
 protected:
  static constexpr uint32_t kState = kWork, kInput = kWork + 0x100;
  void SetUp() override {
    OpponentTest::SetUp();
    Claim(kState, sizeof(LaneChoiceState));
    Claim(kInput, sizeof(LaneChoiceInput));
    // The band: edges at -8 and +8 m, a margin of 6 m.
    S().lowerEdge = -8.0f;
    S().upperEdge = 8.0f;
    S().margin = 6.0f;
    S().courseKey = 0;
    In().lowerEdge = -8.0f;
    In().upperEdge = 8.0f;
    In().racingLine = 0.5f;
    In().lateral = -0.25f;
    for (int j = 0; j < 4; ++j) In().codes[j] = -1;
  }
  LaneChoiceState& S() { return *game::GuestRef<LaneChoiceState>(kState); }
  LaneChoiceInput& In() { return *game::GuestRef<LaneChoiceInput>(kInput); }
  std::vector<std::pair<int32_t, float>> Options() {
    std::vector<std::pair<int32_t, float>> out;
    for (const auto& o : S().options) out.emplace_back(int32_t(o.code), float(o.value));
    return out;
  }
};

TEST_F(LaneChoice, TheOptionsAreTheLineThePositionTheNeighboursAndTheGaps) {
  // No neighbours: the racing line, the position, the gap below it (half
  // way to the lower edge) and above it; kept inside -2..2.
  game::ChooseLaneOption(kState, kInput);
  auto o = Options();
  EXPECT_EQ(o[0], (std::pair<int32_t, float>{0, 0.5f}));
  EXPECT_EQ(o[1], (std::pair<int32_t, float>{1, -0.25f}));
  EXPECT_EQ(o[2], (std::pair<int32_t, float>{6, -2.0f})) << "-4.125, held at the band";
  EXPECT_EQ(o[3], (std::pair<int32_t, float>{7, 2.0f}));
  for (std::size_t e = 4; e < o.size(); ++e) EXPECT_EQ(o[e].first, -1) << e;
  // Four neighbours (one on the position, which sorts after it): the list
  // is full, the neighbours sorted with the position, the gaps between.
  const int32_t codes[4] = {2, 3, 4, 17};
  const float laterals[4] = {1.0f, -0.25f, -1.0f, 0.5f};
  for (int j = 0; j < 4; ++j) {
    In().codes[j] = codes[j];
    In().laterals[j] = laterals[j];
  }
  game::ChooseLaneOption(kState, kInput);
  o = Options();
  const std::vector<std::pair<int32_t, float>> want = {
      {0, 0.5f}, {4, -1.0f}, {1, -0.25f}, {3, -0.25f}, {17, 0.5f}, {2, 1.0f},
      {6, -2.0f},  // (-8 + -1) / 2, held
      {8, -0.625f}, {9, -0.25f}, {10, 0.125f}, {11, 0.75f},
      {7, 2.0f},
  };
  EXPECT_EQ(o, want);
}

TEST_F(LaneChoice, TheBestScoreWinsAndARacingLineWindowTakesTheLine) {
  // Curve 3 (by the distance to the current position) rewards the position
  // itself: option 1 wins; ties keep the lower index (unfound curves: all
  // zero, option 0). On course key 8 inside its window the racing line.
  constexpr uint32_t kCurve = kWork + 0x400;
  WriteBE<uint32_t>(kCurve, 0);
  for (int n = 1; n <= 31; ++n) WriteBE<float>(kCurve + 4 * uint32_t(n), -std::fabs(float(n - 16)));
  EXPECT_EQ(game::ChooseLaneOption(kState, kInput), 0) << "no curves: a tie, the first";
  S().curves[3] = kCurve;
  EXPECT_EQ(game::ChooseLaneOption(kState, kInput), 1);
  S().courseKey = 8;
  In().courseDistance = 0.5f * (O().windows[game::kWindow8a][0] + O().windows[game::kWindow8a][1]);
  EXPECT_EQ(game::ChooseLaneOption(kState, kInput), 0);
  In().courseDistance = O().windows[game::kWindow8a][0];  // the bounds are strict
  EXPECT_EQ(game::ChooseLaneOption(kState, kInput), 1);
}

TEST_F(LaneChoice, ADecisionIsTakenWhenItsTimerRunsOutAndSetsTheFrame) {
  // The timer counts down by a frame step; below zero the chosen option's
  // target goes into the decision words, and the timer restarts at one.
  S().decisionTimer = 0.5f * O().frameStep;
  EXPECT_EQ(game::RunLaneDecision(kState, kInput), 1);
  EXPECT_EQ(float(S().decisionTimer), 1.0f);
  EXPECT_EQ(In().offLine, 0) << "option 0: the racing line";
  EXPECT_EQ(float(In().target), 0.5f);
  EXPECT_EQ(game::RunLaneDecision(kState, kInput), 0);
}

class LaneChoiceOfACar : public opptest::OpponentTest {};

TEST_F(LaneChoiceOfACar, AnOffLineDecisionSetsTheLaneTargetTenPointsAheadInTheCourseLineFrame) {
  // A curve that rewards the position (1.5 m off the line): the decision
  // converts its metres at the point ten ahead (slot 27) and starts a shift
  // into the course-line frame (slot 29 with mode 1); every frame the pace
  // factor goes to +0x169C.
  const uint32_t car = PlaceOpponent(0, 3.0f);
  game::SetCarMode(car, game::kCarModeRacing);
  UseTestClassTable(0);
  int32_t point = -1, mode = -1;
  WriteBE<uint32_t>(kTable + 4 * game::kOpponentSlotMetresToCourse, fakes_.AddAnywhere([&point](rex::PPCContext& ctx, uint8_t*) {
    point = ctx.r4.s32;
    ctx.f1.f64 = ctx.f1.f64 / 4;
  }));
  WriteBE<uint32_t>(kTable + 4 * game::kOpponentSlotStartShift,
                    fakes_.AddAnywhere([&mode](rex::PPCContext& ctx, uint8_t*) { mode = ctx.r4.s32; }));
  constexpr uint32_t kCurve = kWork + 0x400;
  for (int n = 1; n <= 31; ++n) WriteBE<float>(kCurve + 4 * uint32_t(n), -std::fabs(float(n - 16)));
  RaceCar& c = C(0);
  c.laneChoice.curves[3] = kCurve;
  // Edges wider than the road: a narrowing road is taken at once, so the
  // band is the course's own at the point ahead.
  c.laneChoice.lowerEdge = -1000.0f;
  c.laneChoice.upperEdge = 1000.0f;
  c.laneChoice.margin = 0.5f;
  c.laneChoice.decisionTimer = 0.0f;
  c.body.lateralScaled = 1.5f;
  c.body.courseIndex = 9;
  c.ownSpeedFactor = 3.0f;
  game::UpdateLaneChoice(car);
  EXPECT_EQ(point, 3) << "(9 + 10) on the 16-point loop";
  EXPECT_EQ(mode, 1);
  EXPECT_FLOAT_EQ(float(c.body.drive.laneTarget), 1.5f / 4);
  EXPECT_EQ(float(c.ownSpeedFactor), 1.0f) << "the empty profile's unit pace";
}

// ---- Base scale ---------------------------------------------------------------------

class OpponentBaseScale : public opptest::OpponentTest {
 protected:
  void SetUp() override {
    OpponentTest::SetUp();
    car_ = PlaceOpponent(0, 3.0f);
    RaceCar& c = C(0);
    c.specPulse.pulseStart = 1.2f;
    // Targets 1.3, 1.4, 1.5; hold lengths 6, 4, 2; recovery lengths 10;
    // ramp steps 0.05; no recovery offset.
    for (int n = 0; n < 3; ++n) {
      WriteBE<float>(car_ + 0xF78 + 4 * uint32_t(n), 1.3f + 0.1f * float(n));
      WriteBE<int32_t>(car_ + 0xF84 + 4 * uint32_t(n), 6 - 2 * n);
      WriteBE<int32_t>(car_ + 0xF90 + 4 * uint32_t(n), 10);
      WriteBE<float>(car_ + 0x1754 + 4 * uint32_t(n), 0.05f);
      WriteBE<float>(car_ + 0x1768 + 4 * uint32_t(n), 0.0f);
    }
    c.body.speed = 10.0f;  // above the offset's reference speed
    c.pulseState = 0;
  }
  void Switch(uint32_t s) { C(0).control = (uint32_t(C(0).control) & ~(3u << 14)) | (s << 14); }
  uint32_t car_ = 0;
};

TEST_F(OpponentBaseScale, TheSwitchValueRampsHoldsAndRecovers) {
  // With switch value n held: step 1 starts at 1.2 (phase 1); the ramp of
  // 0.05 a step up to the target; n timers of 1 run down in the hold length
  // of n (6, 4, 2 steps from the activation); then the recovery back to 1
  // in 10 steps; value 0 keeps the rest level 1. The peak is the target
  // for values 1 and 2 (1.3, 1.4: reached in 2 and 4 steps), the ramp's
  // 1.2 + 2 x 0.05 short of the target 1.5 for value 3.
  struct Case {
    uint32_t s;
    int32_t hold;  // steps in phases 1 and 2
    float peak;
  } const cases[] = {{1, 6, 1.3f}, {2, 4, 1.4f}, {3, 2, 1.3f}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.s);
    RaceCar& c = C(0);
    c.pulseState = 0;
    c.envelopeTimer = 0;
    Switch(t.s);
    game::UpdateOpponentBaseScale(car_);
    EXPECT_EQ(c.pulseState, 1);
    EXPECT_EQ(c.acceptedKind, int32_t(t.s));
    EXPECT_FLOAT_EQ(float(c.driveFactor), 1.2f);
    EXPECT_EQ(c.envelopeTimer, 114) << "the pulse starts at 115";
    Switch(0);
    float peak = 0;
    int steps = 0;
    while (c.pulseState != 3 && steps < 50) {
      game::UpdateOpponentBaseScale(car_);
      peak = std::max(peak, float(c.driveFactor));
      ++steps;
    }
    EXPECT_EQ(steps, t.hold);
    EXPECT_EQ(c.pulseCounter, t.hold);
    EXPECT_NEAR(peak, t.peak, 1e-5f);
    int back = 0;
    while (c.pulseState != 0 && back < 50) {
      game::UpdateOpponentBaseScale(car_);
      ++back;
    }
    EXPECT_NEAR(back, 10, 1);
    EXPECT_EQ(float(c.driveFactor), 1.0f);
    game::UpdateOpponentBaseScale(car_);
    EXPECT_EQ(float(c.driveFactor), 1.0f) << "value 0 at rest";
  }
}

TEST_F(OpponentBaseScale, APulseRestartsOnlyOnceItIsLow) {
  RaceCar& c = C(0);
  struct Case {
    int32_t countdown, after;
  } const cases[] = {{60, 59}, {50, 49}, {49, 114}, {0, 114}};
  for (const Case& t : cases) {
    c.pulseState = 0;
    c.envelopeTimer = t.countdown;
    Switch(1);
    game::UpdateOpponentBaseScale(car_);
    EXPECT_EQ(c.envelopeTimer, t.after) << t.countdown;
  }
  // Its value: rising over 115 to 110, flat to 101, then the square.
  c.pulseKind = 3;
  c.pulseState = 2;
  for (const auto& [k, w] : {std::pair{113, 0.2f * 2}, std::pair{105, 0.2f * 5}, std::pair{50, 0.25f}}) {
    c.envelopeTimer = k;
    game::UpdateOpponentBaseScale(car_);
    EXPECT_FLOAT_EQ(float(c.envelopeOutput), O().pulseGains[2] * (3.0f * w)) << k;
  }
}

}  // namespace
