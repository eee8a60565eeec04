#include "game/race/race_car_step.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "car_test.h"
#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/race_car.h"
#include "game/course/path_object.h"
#include "game/game_flow/game_state.h"
#include "game/online/online_data.h"
#include "game/online_manager/online_manager.h"
#include "game/race/race_data.h"
#include "game/race/race_manager.h"
#include "game/race_modes/race_state.h"
#include "game/session_transport/messages.h"

namespace {

using namespace game;

// One recorded call of a car's class slot: the car's fixture slot and the
// class slot.
using Call = std::pair<int, uint32_t>;

constexpr uint32_t kPlayerStepSlot = 2, kCloseSlot = 11, kCollisionTestSlot = 14, kCollisionSlot = 15,
                   kResponseTestSlot = 16, kResponseSlot = 17;
constexpr uint32_t kOpponentPhaseSlots[] = {37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 22};
constexpr uint32_t kPhysicsSlots[] = {3, 4, 5, 6, 7, 8, 9, 10};

// Cars of the field: player cars in fixture slots 0..3, opponents from slot 4,
// every car with a class table that records its calls.
class RaceCarStep : public cartest::CarTest {
 protected:
  static constexpr uint32_t kManager = kScratch + 0x100;
  static constexpr uint32_t kTable = kScratch + 0x500;
  static constexpr uint32_t kEntry = kScratch + 0x600;
  static constexpr uint32_t kClassTable = kScratch + 0x700;
  static constexpr uint32_t kOnline = 0x40600000;
  static constexpr uint32_t kRemoteRecords = kOnline + 0x1000;
  static constexpr uint32_t kPeerStates = kOnline + 0x1800;
  static constexpr uint32_t kRaceState = kOnline + 0x2000;
  static constexpr int32_t kFrame = 1000;
  static constexpr int kOpponentSlot = 4;

  void SetUp() override {
    CarTest::SetUp();
    SetUpDrivingCourse();
    Claim(kRaceImageData, kRaceImageDataEnd - kRaceImageData);
    Claim(kRaceCarStateMessage, kRaceCarStateMessageCapacity);
    Claim(RaceStatePointer(), 4);
    Claim(kGameStateOnlineManagerAddress, 4);
    Claim(kOnline, 0x3000);
    WriteRaceImageData();
    // Gaps in course points, as they are (the folder's scale is its course's).
    Store<float>(kRaceGapScale, 1.0f);
    Claim(kManager, sizeof(RaceManager));
    Claim(kEntry, 0x100);
    for (uint32_t slot = 1; slot < kCarClassSlots; ++slot) {
      WriteBE<uint32_t>(kClassTable + 4 * slot, fakes_.AddAnywhere([this, slot](rex::PPCContext& ctx, uint8_t*) {
        const int car = int((ctx.r3.u32 - kCars) / kRaceCarSize);
        calls_.emplace_back(car, slot);
        const auto result = results_.find({car, slot});
        ctx.r3.u64 = result == results_.end() ? 0u : result->second;
      }));
    }
  }

  // A race of `players` player cars and `opponents` opponents, all active,
  // the table players first.
  void Field(int32_t players, int32_t opponents, uint32_t flags, uint32_t kind) {
    RaceManager& m = M();
    m.event.raceKind = kind;
    m.raceFlags = flags;
    m.playerCount = players;
    m.opponentCount = opponents;
    m.playerCars = players > 0 ? Car(0) : 0;
    m.opponentCars = opponents > 0 ? Car(kOpponentSlot) : 0;
    m.carTable = kTable;
    m.stepDuration = 0xDEAD;
    int32_t row = 0;
    for (int32_t i = 0; i < players + opponents; ++i) {
      const int slot = i < players ? i : kOpponentSlot + (i - players);
      SetUpRaceCar(slot, i < players ? 1 : 2, kEntry, 0.5f * float(i));
      RaceCar& c = C(slot);
      c.classTable = kClassTable;
      c.active = 1;
      c.autoDrive = 1;
      c.startMode = kCarModeRacing;
      c.mode = 9;  // the step's SetCarMode shows in the mode word
      c.catchUpFactor = 7.0f;
      WriteBE<uint32_t>(kTable + 4 * uint32_t(row++), Car(slot));
    }
  }
  static RaceManager& M() { return ManagerAt(kManager); }
  static int Slot(int32_t i, int32_t players) { return i < players ? i : kOpponentSlot + (i - players); }
  static void SetDistance(int slot, float d) { C(slot).tracker.courseDistance = d; }
  std::vector<uint32_t> Table(int32_t n) const {
    std::vector<uint32_t> t;
    for (int32_t i = 0; i < n; ++i) t.push_back(ReadBE<uint32_t>(kTable + 4 * uint32_t(i)));
    return t;
  }
  std::vector<uint32_t> CallsOf(int car) const {
    std::vector<uint32_t> slots;
    for (const Call& c : calls_) {
      if (c.first == car) slots.push_back(c.second);
    }
    return slots;
  }

  // The online manager of a race in which the local player has `role`: no
  // remote player, nothing to apply for the local player.
  void OnlineRace(uint32_t role, int32_t exchange = 0) {
    WriteBE<uint32_t>(kGameStateOnlineManagerAddress, kOnline);
    WriteBE<uint32_t>(kOnline + kOnlineRemotePlayersOffset, kRemoteRecords);
    WriteBE<uint32_t>(kOnline + kOnlinePeerStatesOffset, kPeerStates);
    WriteBE<uint32_t>(kOnline + kOnlineLocalPlayerOffset + kPlayerRecordRoleOffset, role);
    WriteBE<int32_t>(kOnline + kOnlineLocalPlayerOffset + kPlayerRecordStampOffset, kStampNothing);
    for (int32_t k = 0; k < kRemotePlayerRecords; ++k) WriteBE<int32_t>(Remote(k) + kPlayerRecordStampOffset, kStampNothing);
    WriteBE<uint32_t>(RaceStatePointer(), kRaceState);
    WriteBE<int32_t>(kRaceState + kRaceStateFrameOffset, kFrame);
    WriteBE<int32_t>(kRaceState + kRaceStateExchangeOffset, exchange);
  }
  static uint32_t Remote(int32_t k) { return kRemoteRecords + uint32_t(k) * kPlayerRecordSize; }
  static uint32_t Participant(int32_t k) { return k == 0 ? kOnline + kOnlineLocalPlayerOffset : Remote(k - 1); }
  float Entry(int32_t i, int32_t j) const {
    return ReadBE<float>(kOnline + kPeerDistanceTableOffset + 4 * uint32_t(kOnlineParticipants * i + j));
  }

  std::vector<Call> calls_;
  std::map<Call, uint32_t> results_;
};

// ---- The order of the step's calls ----------------------------------------------------

TEST_F(RaceCarStep, CallOrderByFlagsAndKind) {
  struct Case {
    uint32_t flags, kind;
  } const cases[] = {{1, 0}, {3, 0}, {3, 3}, {1, 3}, {3, 4}, {1, 4}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << k.flags << ", kind " << k.kind);
    constexpr int32_t players = 2, opponents = 2;
    Field(players, opponents, k.flags, k.kind);
    if (k.kind == 4) OnlineRace(kPlayerRoleDriver);
    // The collision test hits player car 0 and opponent 1, the course
    // response test player car 1.
    results_ = {{{0, kCollisionTestSlot}, 1}, {{5, kCollisionTestSlot}, 1}, {{1, kResponseTestSlot}, 1}};
    calls_.clear();
    vk8test::TestClock clock;
    clock.Set((uint64_t(1) << 32) - 500);
    clock.AdvanceOnEveryRead(1000);
    StepRaceCars(kManager);

    std::vector<Call> expected;
    for (int p = 0; p < players; ++p) expected.emplace_back(p, kPlayerStepSlot);
    if (k.kind != 4) {
      for (uint32_t slot : kOpponentPhaseSlots) {
        for (int o = 0; o < opponents; ++o) expected.emplace_back(kOpponentSlot + o, slot);
      }
    }
    const bool collisions = (k.flags & 2) != 0;
    for (int i = 0; i < players + opponents; ++i) {
      const int car = Slot(i, players);
      if (collisions) {
        expected.emplace_back(car, kCollisionTestSlot);
        if (car == 0 || car == 5) expected.emplace_back(car, kCollisionSlot);
      }
    }
    for (int i = 0; i < players + opponents; ++i) {
      const int car = Slot(i, players);
      expected.emplace_back(car, kResponseTestSlot);
      if (car == 1) expected.emplace_back(car, kResponseSlot);
    }
    // The physics phases run over the car table, which keeps its order here
    // (the cars are placed farthest last, and sorting is on only with flag 2).
    std::vector<int> order;
    for (uint32_t car : Table(players + opponents)) order.push_back(int((car - kCars) / kRaceCarSize));
    for (uint32_t slot : kPhysicsSlots) {
      for (int car : order) expected.emplace_back(car, slot);
    }
    for (int i = 0; i < players + opponents; ++i) expected.emplace_back(Slot(i, players), kCloseSlot);
    EXPECT_EQ(calls_, expected);

    // The contact event bit comes from the collision hit (flag 2) or the
    // response hit, both only on player car 0.
    EXPECT_EQ(C(0).eventFlags & kCarEventContact, collisions ? kCarEventContact : 0);
    EXPECT_EQ(C(1).eventFlags & kCarEventContact, 0);
    // The duration across the counter's low-word wrap.
    EXPECT_EQ(M().stepDuration, 1000u);
    // Sorting farthest first with flag 2.
    if (collisions) {
      for (int32_t i = 1; i < players + opponents; ++i) {
        EXPECT_GE(float(CarAt(Table(4)[std::size_t(i - 1)]).tracker.courseDistance),
                  float(CarAt(Table(4)[std::size_t(i)]).tracker.courseDistance));
      }
    }
    // Catch-up only in kinds 3 and 4 (level 0: the player factors become the unit).
    const float factor = k.kind == 3 || k.kind == 4 ? 1.0f : 7.0f;
    EXPECT_EQ(float(C(0).catchUpFactor), factor);
    // The mode word: player and (outside the online race) opponents take
    // their requested mode; online opponents with nothing to apply do not.
    EXPECT_EQ(C(0).mode, kCarModeRacing);
    EXPECT_EQ(C(kOpponentSlot).mode == kCarModeRacing, k.kind != 4);
    WriteBE<uint32_t>(kGameStateOnlineManagerAddress, 0);
  }
}

// The course-tracker phases run in every car step: a car whose body has
// moved (here to where car 1 stands, half a point on) has its course
// distance taken from its new place; the car that stayed keeps its own.
TEST_F(RaceCarStep, TheTrackersFollowTheCarsToTheirNewPlaces) {
  Field(2, 0, 1, 0);
  RaceCar& moved = C(0);
  const RaceCar& stayed = C(1);
  ASSERT_NEAR(float(moved.tracker.courseDistance), 0.0f, 0.01f);
  ASSERT_NEAR(float(stayed.tracker.courseDistance), 0.5f, 0.01f);
  moved.tracker.x = float(stayed.tracker.x);
  moved.tracker.z = float(stayed.tracker.z);
  moved.tracker.height = float(stayed.tracker.height);
  StepRaceCars(kManager);
  EXPECT_NEAR(float(moved.tracker.courseDistance), 0.5f, 0.01f);
  EXPECT_NEAR(float(stayed.tracker.courseDistance), 0.5f, 0.01f);
}

TEST_F(RaceCarStep, FlagsZeroLeaveEverythingAsItWas) {
  Field(2, 2, 3, 0);
  SetDistance(3 + 1, 9.0f);
  M().raceFlags = 0;
  const std::vector<uint8_t> cars = Bytes(Car(0), 6 * kRaceCarSize);
  const std::vector<uint32_t> table = Table(4);
  StepRaceCars(kManager);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(Bytes(Car(0), 6 * kRaceCarSize), cars);
  EXPECT_EQ(Table(4), table);
  EXPECT_EQ(M().stepDuration, 0xDEADu);
}

TEST_F(RaceCarStep, TheMotionWordMarksPlayerCarZero) {
  for (const auto& [bits, marked] : std::vector<std::pair<uint32_t, bool>>{{0, false}, {0x80000000u, true}, {1, true}}) {
    Field(1, 0, 1, 0);
    C(0).eventFlags = 0;
    C(0).word28C = int32_t(bits);
    StepRaceCars(kManager);
    EXPECT_EQ((C(0).eventFlags & kCarEventMotion) != 0, marked) << std::hex << bits;
  }
}

TEST_F(RaceCarStep, InactiveCarsTakeNoSlotsButPlayerCarsStillStep) {
  Field(2, 2, 3, 0);
  C(1).active = 0;
  C(kOpponentSlot).active = 0;
  StepRaceCars(kManager);
  // Player car 1 steps from its controls, active or not, and nothing else.
  EXPECT_EQ(CallsOf(1), (std::vector<uint32_t>{kPlayerStepSlot}));
  EXPECT_TRUE(CallsOf(kOpponentSlot).empty());
  EXPECT_FALSE(CallsOf(kOpponentSlot + 1).empty());
}

// ---- Gaps -------------------------------------------------------------------------------

TEST_F(RaceCarStep, GapRoutinesWrapByWholeLoopsAndScale) {
  Store<float>(kRaceGapScale, 2.0f);
  struct Case {
    float car, other, loop, ahead, behind;
  } const cases[] = {
      {5, 8, 20, 6, -34},    // ahead as it is; behind one loop back
      {5, 3, 20, 36, -4},    // ahead one loop on; behind as it is
      {5, 5, 20, 0, 0},      // the floor itself stays
      {0, -45, 20, 30, -90}, // three loops on
      {0, 70, 20, 140, -20}, // four loops back
  };
  for (const Case& k : cases) {
    SetDistance(0, k.car);
    SetDistance(1, k.other);
    for (int32_t slot : {0, 1}) {
      ComputeCarGapA(Car(0), slot, Car(1), k.loop);
      ComputeCarGapB(Car(0), slot, Car(1), k.loop);
      EXPECT_EQ(uint32_t(C(0).body.aheadCars[slot]), VK8_CAR_FIELD(Car(1), body));
      EXPECT_EQ(uint32_t(C(0).body.behindCars[slot]), VK8_CAR_FIELD(Car(1), body));
      EXPECT_EQ(float(C(0).body.aheadGaps[slot]), k.ahead) << k.car << " " << k.other;
      EXPECT_EQ(float(C(0).body.behindGaps[slot]), k.behind) << k.car << " " << k.other;
    }
  }
  // A loop of no length, or one too small to move the distance, cannot end
  // the wrap: the distance stays as it is.
  for (const auto& [other, loop] : std::vector<std::pair<float, float>>{{-3, 0}, {-3, -20}, {-3e9f, 20}}) {
    SetDistance(0, 0);
    SetDistance(1, other);
    ComputeCarGapA(Car(0), 0, Car(1), loop);
    EXPECT_EQ(float(C(0).body.aheadGaps[0]), 2 * other) << other << " " << loop;
  }
  // A null neighbour clears the pointer and keeps the gap.
  ComputeCarGapA(Car(0), 1, 0, 20);
  ComputeCarGapB(Car(0), 0, 0, 20);
  EXPECT_EQ(uint32_t(C(0).body.aheadCars[1]), 0u);
  EXPECT_EQ(float(C(0).body.aheadGaps[1]), 140.0f);
  EXPECT_EQ(uint32_t(C(0).body.behindCars[0]), 0u);
  EXPECT_EQ(float(C(0).body.behindGaps[0]), -20.0f);
  EXPECT_EQ(uint32_t(C(0).body.behindCars[1]), VK8_CAR_FIELD(Car(1), body));
}

TEST_F(RaceCarStep, EveryCarGetsItsNeighboursInTableOrder) {
  const float loop = float(int32_t(CourseLine->loopCount));
  ASSERT_GT(loop, 3.0f);
  const auto body = [](int slot) { return slot < 0 ? 0u : VK8_CAR_FIELD(Car(slot), body); };
  struct Case {
    int32_t players, opponents;
    // Per table row: ahead 0, ahead 1, behind 0, behind 1 (fixture slots, -1 none).
    std::vector<std::array<int, 4>> rows;
  } const cases[] = {
      {0, 1, {{4, -1, 4, -1}}},
      {1, 1, {{4, -1, 4, -1}, {0, -1, 0, -1}}},
      {1, 2, {{5, 4, 4, 5}, {0, 5, 5, 0}, {4, 0, 0, 4}}},
  };
  for (const Case& k : cases) {
    const int32_t n = k.players + k.opponents;
    SCOPED_TRACE(testing::Message() << n << " cars");
    Field(k.players, k.opponents, 1, 0);
    // Farthest first in the table: 3, 2, 1 points along.
    for (int32_t i = 0; i < n; ++i) SetDistance(Slot(i, k.players), float(n - i));
    // Old values in slot 1, which a null neighbour leaves alone.
    for (int32_t i = 0; i < n; ++i) {
      C(Slot(i, k.players)).body.aheadGaps[1] = 55.0f;
      C(Slot(i, k.players)).body.aheadCars[1] = 0xAAAA;
    }
    StepRaceCars(kManager);
    for (int32_t i = 0; i < n; ++i) {
      const CarBody& b = C(Slot(i, k.players)).body;
      const auto& row = k.rows[std::size_t(i)];
      EXPECT_EQ(uint32_t(b.aheadCars[0]), body(row[0])) << i;
      EXPECT_EQ(uint32_t(b.aheadCars[1]), body(row[1])) << i;
      EXPECT_EQ(uint32_t(b.behindCars[0]), body(row[2])) << i;
      EXPECT_EQ(uint32_t(b.behindCars[1]), body(row[3])) << i;
      // The nearest car ahead: one point on, or (the leader) the last car a
      // loop on; n = 1: the car itself, at the floor.
      const float ahead = i == 0 ? (n == 1 ? 0.0f : loop - float(n - 1)) : 1.0f;
      EXPECT_EQ(float(b.aheadGaps[0]), ahead) << i;
      if (n <= 2) {
        EXPECT_EQ(float(b.aheadGaps[1]), 55.0f) << i;
      }
    }
  }
}

TEST_F(RaceCarStep, NoGapsWithoutOpponentsOrOnline) {
  for (const auto& [opponents, kind] : std::vector<std::pair<int32_t, uint32_t>>{{0, 0}, {2, 4}}) {
    Field(2, opponents, 1, kind);
    if (kind == 4) OnlineRace(kPlayerRoleDriver);
    C(0).body.aheadCars[0] = 0xBEEF;
    StepRaceCars(kManager);
    EXPECT_EQ(uint32_t(C(0).body.aheadCars[0]), 0xBEEFu) << opponents << " " << kind;
    WriteBE<uint32_t>(kGameStateOnlineManagerAddress, 0);
  }
}

TEST_F(RaceCarStep, ALoopOfNoLengthMeasuresNoGaps) {
  Field(1, 1, 1, 0);
  const int32_t count = CourseLine->loopCount;
  CourseLine->loopCount = 0;
  C(0).body.aheadCars[0] = 0xBEEF;
  vk8test::LogCapture log;
  StepRaceCars(kManager);
  CourseLine->loopCount = count;
  EXPECT_EQ(uint32_t(C(0).body.aheadCars[0]), 0xBEEFu);
  EXPECT_TRUE(log.Contains("no car gaps are measured"));
}

TEST_F(RaceCarStep, SortRaceOrderIsStableFarthestFirst) {
  Field(2, 3, 2, 0);
  const float d[] = {3, 7, 3, 9, 7};  // table rows 0..4: slots 0, 1, 4, 5, 6
  for (int32_t i = 0; i < 5; ++i) SetDistance(Slot(i, 2), d[i]);
  SortRaceOrder(kManager);
  EXPECT_EQ(Table(5), (std::vector<uint32_t>{Car(5), Car(1), Car(6), Car(0), Car(4)}));
  // Without flag 2 the table stays.
  M().raceFlags = 1;
  SetDistance(4, 100);
  SortRaceOrder(kManager);
  EXPECT_EQ(Table(5), (std::vector<uint32_t>{Car(5), Car(1), Car(6), Car(0), Car(4)}));
}

// ---- Online --------------------------------------------------------------------------------

TEST_F(RaceCarStep, RemoteCarsFollowTheAgeOfTheirLastRecord) {
  struct Case {
    int32_t stamp;
    int32_t activeBefore, activeAfter, stampAfter, stale;
  } const cases[] = {
      {-3, 1, 0, -3, 5},
      {-7, 1, 0, -7, 5},
      {-2, 0, 0, -2, 5},
      {-1, 1, 1, -1, 5},
      {kFrame - 0, 0, 1, kFrame, 0},
      {kFrame - 180, 1, 1, kFrame - 180, 0},
      {kFrame - 181, 1, 1, kFrame - 181, 1},
      {kFrame - 600, 1, 1, kFrame - 600, 1},
      {kFrame - 601, 1, 0, kStampDropped, 5},
      {kFrame + 3, 0, 1, kFrame + 3, 0},  // a record of a later frame counts as live
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "stamp " << k.stamp);
    Field(1, 1, 1, 4);
    OnlineRace(kPlayerRoleDriver);
    RaceCar& c = C(kOpponentSlot);
    c.active = k.activeBefore;
    c.staleWord = 5;
    c.mode = 9;
    WriteBE<int32_t>(Remote(0) + kPlayerRecordStampOffset, k.stamp);
    StepRaceCars(kManager);
    EXPECT_EQ(c.active, k.activeAfter);
    EXPECT_EQ(ReadBE<int32_t>(Remote(0) + kPlayerRecordStampOffset), k.stampAfter);
    EXPECT_EQ(c.staleWord, k.stale);
    // A stepped car takes its requested mode.
    EXPECT_EQ(c.mode == kCarModeRacing, k.stale != 5);
    WriteBE<uint32_t>(kGameStateOnlineManagerAddress, 0);
  }
}

TEST_F(RaceCarStep, TheNetworkedCarStepsAndTheCollisionsStandInForNothing) {
  vk8test::LogCapture log;
  for (int frame = 0; frame < 2; ++frame) {
    // Collisions on, a remote car with a record of this frame, the local
    // car's state sent.
    Field(1, 1, 3, 4);
    OnlineRace(kPlayerRoleDriver, 1);
    WriteBE<int32_t>(Remote(0) + kPlayerRecordStampOffset, kFrame);
    StepRaceCars(kManager);
    WriteBE<uint32_t>(kGameStateOnlineManagerAddress, 0);
  }
  EXPECT_FALSE(log.Contains("[stand-in] Networked cars"));
}

TEST_F(RaceCarStep, TheOnlineLoopReadsAtMostFourteenRecords) {
  Field(1, 15, 1, 4);
  OnlineRace(kPlayerRoleDriver);
  // Record 14 lies past the remote array; its "gone" stamp is not read.
  WriteBE<int32_t>(Remote(14) + kPlayerRecordStampOffset, kStampGone);
  WriteBE<int32_t>(Remote(13) + kPlayerRecordStampOffset, kStampGone);
  StepRaceCars(kManager);
  EXPECT_EQ(C(kOpponentSlot + 13).active, 0);
  EXPECT_EQ(C(kOpponentSlot + 14).active, 1);
}

TEST_F(RaceCarStep, ACarlessLocalPlayerReplaysItsRecordsAndTakesNoCatchUp) {
  Field(1, 1, 1, 4);
  OnlineRace(kPlayerRoleWithoutCar);
  WriteBE<int32_t>(kOnline + kOnlineLocalPlayerOffset + kPlayerRecordStampOffset, kFrame - 200);
  C(0).mode = 9;
  C(0).staleWord = 0;
  StepRaceCars(kManager);
  EXPECT_TRUE(std::find(calls_.begin(), calls_.end(), Call{0, kPlayerStepSlot}) == calls_.end());
  EXPECT_EQ(C(0).mode, kCarModeRacing);
  EXPECT_EQ(C(0).staleWord, 1);
  EXPECT_EQ(float(C(0).catchUpFactor), 7.0f);
}

TEST_F(RaceCarStep, TheDistanceTable) {
  const float g0 = -7.5f, df = 3.0f;
  Claim(game::kSendBudgetConstants, sizeof(game::SendBudgetConstants));
  game::SendBudgetConstants& budget = game::SendBudget();
  budget.PairWeightScale = 1.0f;
  budget.PairWeightMin = -1.0f;
  budget.PairWeightMax = 1e30f;
  Store<float>(kRaceGapFloor, g0);
  Store<float>(kCarlessDistanceFactor, df);
  Field(1, 4, 1, 4);
  OnlineRace(kPlayerRoleDriver, 1);
  // Participants: 0 local (car), 1 remote (car), 2 remote without a car, 3
  // an empty slot, 4 state 6; the rest empty.
  const uint32_t role[] = {1, 1, 2, 1, 1};
  const uint32_t state[] = {7, 7, 7, 7, 6};
  const uint64_t id[] = {11, 12, 13, 0, 15};
  for (int32_t k = 0; k < 5; ++k) {
    WriteBE<uint32_t>(Participant(k) + kPlayerRecordRoleOffset, role[k]);
    WriteBE<uint32_t>(Participant(k) + kPlayerRecordStateOffset, state[k]);
    WriteBE<uint64_t>(Participant(k) + kPlayerRecordIdOffset, id[k]);
  }
  // Positions chosen so that the fused sum and the plain sum differ.
  const float x0 = 0, z0 = 0, x1 = 1.000244140625f, z1 = 0.500244140625f, x2 = -3, z2 = 4;
  C(0).position[0] = x0, C(0).position[2] = z0;
  C(kOpponentSlot).position[0] = x1, C(kOpponentSlot).position[2] = z1;
  C(kOpponentSlot + 1).position[0] = 50, C(kOpponentSlot + 1).position[2] = 50;  // not read: role 2
  WriteBE<float>(kPeerStates + kPlayerNetStateSize + kPlayerNetStateXOffset, x2);
  WriteBE<float>(kPeerStates + kPlayerNetStateSize + kPlayerNetStateZOffset, z2);
  StepRaceCars(kManager);

  const float fused = std::sqrt(std::fma(x1, x1, z1 * z1));
  volatile float xx = x1 * x1, zz = z1 * z1;
  ASSERT_NE(fused, std::sqrt(float(xx + zz))) << "the positions must tell the two sums apart";
  // The send budget then turns the distances into weights: with the chosen
  // constants (scale 1, no clamp in reach) the racing remote participants'
  // columns 1 and 2 hold 1 / distance and column 0 below row 0 -1 / distance.
  const auto weight = [](int32_t i, int32_t j, float distance) {
    if (j == 1 || j == 2) return 1.0f / distance;
    if (j == 0 && i >= 1) return -1.0f / distance;
    return distance;
  };
  EXPECT_EQ(Entry(0, 1), weight(0, 1, fused));
  EXPECT_EQ(Entry(1, 0), weight(1, 0, fused));
  EXPECT_EQ(Entry(0, 2), weight(0, 2, 5.0f));
  EXPECT_EQ(Entry(2, 0), weight(2, 0, 5.0f * df));  // from a car-less participant
  const float d12 = std::sqrt(std::fma(x2 - x1, x2 - x1, (z2 - z1) * (z2 - z1)));
  EXPECT_EQ(Entry(1, 2), weight(1, 2, d12));
  EXPECT_EQ(Entry(2, 1), weight(2, 1, d12 * df));
  for (int32_t i = 0; i < kOnlineParticipants; ++i) {
    EXPECT_EQ(Entry(i, i), weight(i, i, g0)) << i;
    EXPECT_EQ(Entry(0, i == 0 ? 3 : i) == g0, i >= 3 || i == 0) << i;  // empty slot, state 6 and beyond
    EXPECT_EQ(Entry(i, 3), weight(i, 3, g0)) << i;
    EXPECT_EQ(Entry(4, i), weight(4, i, g0)) << i;
  }
  // Without the exchange switch the table is left alone.
  WriteBE<int32_t>(kRaceState + kRaceStateExchangeOffset, 0);
  Store<float>(kOnline + kPeerDistanceTableOffset + 4, 123.0f);
  StepRaceCars(kManager);
  EXPECT_EQ(Entry(0, 1), 123.0f);
}

TEST_F(RaceCarStep, TheCarStateMessage) {
  const uint8_t header[] = {0x00, 0x28, 0x08, 0, 0, 0, 0, 0};
  // Role 1: the header and the packer's record of the first player car, all
  // 34 bytes of it.
  Field(1, 1, 1, 4);
  OnlineRace(kPlayerRoleDriver, 1);
  C(0).position[0] = -5.9f;
  for (uint32_t i = 0; i < 43; ++i) WriteBE<uint8_t>(kRaceCarStateMessage + i, 0xEE);
  StepRaceCars(kManager);
  EXPECT_EQ(Bytes(kRaceCarStateMessage, 8), std::vector<uint8_t>(header, header + 8));
  EXPECT_EQ(Bytes(kRaceCarStateMessage + 8 + 3, 3), (std::vector<uint8_t>{0xFB, 0xFF, 0x1F}));
  EXPECT_EQ(C(0).remoteSeeded, 1) << "the first pack seeds";
  EXPECT_EQ(ReadBE<uint8_t>(kRaceCarStateMessage + 8 + 17) & 0xF0, 0);
  EXPECT_EQ(ReadBE<uint8_t>(kRaceCarStateMessage + 8 + 2) & 0xC0, 0);
  EXPECT_NE(Bytes(kRaceCarStateMessage + 40, 2), (std::vector<uint8_t>{0xEE, 0xEE})) << "bytes 32-33 written";

  // Role 2: only the biased x and z.
  struct Case {
    float x, z;
    uint8_t bytes[6];
  } const cases[] = {
      {std::numeric_limits<float>::quiet_NaN(), 3e9f, {0x00, 0x00, 0x20, 0xFF, 0xFF, 0x1F}},
      {-5.9f, 100.7f, {0xFB, 0xFF, 0x1F, 0x64, 0x00, 0x20}},
      {-3e9f, 0.0f, {0x00, 0x00, 0x20, 0x00, 0x00, 0x20}},
  };
  for (const Case& k : cases) {
    Field(1, 1, 1, 4);
    OnlineRace(kPlayerRoleWithoutCar, 1);
    WriteBE<float>(kOnline + kOnlinePositionRecordOffset + kPlayerNetStateXOffset, k.x);
    WriteBE<float>(kOnline + kOnlinePositionRecordOffset + kPlayerNetStateZOffset, k.z);
    for (uint32_t i = 0; i < 43; ++i) WriteBE<uint8_t>(kRaceCarStateMessage + i, 0xEE);
    StepRaceCars(kManager);
    std::vector<uint8_t> expected(header, header + 8);
    expected.resize(42, 0);
    std::copy(k.bytes, k.bytes + 6, expected.begin() + 8 + 3);
    EXPECT_EQ(Bytes(kRaceCarStateMessage, 42), expected) << k.x << " " << k.z;
    EXPECT_EQ(ReadBE<uint8_t>(kRaceCarStateMessage + 42), 0xEE) << "42 bytes";
  }
}

TEST(RaceFloatToWord, SaturatesAndTruncates) {
  const std::pair<float, int32_t> cases[] = {
      {0.0f, 0},           {-0.9f, 0},          {2.9f, 2},
      {-2.9f, -2},         {2147483520.0f, 2147483520}, {2147483648.0f, INT32_MAX},
      {3e9f, INT32_MAX},   {-2147483648.0f, INT32_MIN}, {-3e9f, INT32_MIN},
      {std::numeric_limits<float>::quiet_NaN(), INT32_MIN},
      {std::numeric_limits<float>::infinity(), INT32_MAX},
  };
  for (const auto& [value, word] : cases) EXPECT_EQ(game::ConvertFloatToWord(value), word) << value;
}

}  // namespace
