#include <array>
#include <cstring>

#include "game/online/online_data.h"
#include "game/race_modes/race_globals.h"
#include "online_manager_fixture.h"

namespace {

using namespace game;

class NetPlayerRecords : public vk8test::OnlineManagerTest {
 protected:
  void SetUp() override {
    OnlineManagerTest::SetUp();
    Build();
    // Chosen budget constants: weights 100 / distance within [0.5, 20], a
    // budget of 1000 x 1.5 (x 1 alone) less 10 in standard games, less 5
    // every frame, shares capped at 300; waiting peers get 7.
    SendBudgetConstants& k = SendBudget();
    k.ZeroWeight = 0.0f;
    k.IdleShare = 7.0f;
    k.PairWeightScale = 100.0f;
    k.PairWeightMin = 0.5f;
    k.PairWeightMax = 20.0f;
    k.BudgetBase = 1000.0f;
    k.BudgetFactorAlone = 1.0f;
    k.BudgetFactorGroup = 1.5f;
    k.StandardGameDeduction = 10.0f;
    k.FixedDeduction = 5.0f;
    k.PeerShareCap = 300.0f;
  }
  float Distance(int a, int b) { return M().distances.entries[a][b]; }
  void SetDistance(int a, int b, float v) { M().distances.entries[a][b] = v; }
  void ClearDistances() {
    for (int a = 0; a < kOnlineParticipants; ++a) {
      for (int b = 0; b < kOnlineParticipants; ++b) SetDistance(a, b, 0.0f);
    }
  }
  uint8_t* Order() { return M().raceOrder; }
};

TEST_F(NetPlayerRecords, RacingPeersAt10And40UnitsGetSharesOfTheirWeights) {
  ClearDistances();
  // The local car and two racing peers on a line: peer 1 (slot 0) 10 units
  // ahead, peer 2 (slot 1) 40; 30 between them.
  Join(0, kPlayerStateRacing);
  Join(1, kPlayerStateRacing);
  Local().state = kPlayerStateRacing;
  B().sessionPlayerCount = 3;
  const float d[3][3] = {{0, 10, 40}, {10, 0, 30}, {40, 30, 0}};
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) SetDistance(a, b, d[a][b]);
  }
  Net(0).sendCredit = 1.0f;
  EXPECT_EQ(ProcessNetplayerRecords(manager_), 1);
  // Weights: 100/10 = 10 and 100/40 = 2.5 from the local car, 100/30 =
  // 3.333 between the peers; column 0 takes 0.5 / distance. The largest row
  // sum is the local car's, 12.5: shares 0.8 and 0.2. Budget: 1500 - 78 x 2
  // - (2 x (24 x 3 + 70)) / 3 = 94 - 5 = 1245.
  EXPECT_FLOAT_EQ(Distance(0, 1), 10.0f);
  EXPECT_FLOAT_EQ(Distance(0, 2), 2.5f);
  EXPECT_FLOAT_EQ(Distance(1, 2), 100.0f / 30.0f);
  EXPECT_FLOAT_EQ(Distance(1, 0), 0.05f);
  EXPECT_FLOAT_EQ(Distance(2, 0), 0.0125f);
  EXPECT_FLOAT_EQ(Net(0).sendCredit, 1.0f + 300.0f) << "0.8 x 1245 = 996, capped";
  EXPECT_FLOAT_EQ(Net(1).sendCredit, 0.2f * 1245.0f);

  // In a standard game with one waiting peer more, the budget is 10 + 108
  // less, and 78 and a third of 24 x 3 + 70 more for the third active one.
  ClearDistances();
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) SetDistance(a, b, d[a][b]);
  }
  B().gameType = 1;
  Join(2, kPlayerStateReady);
  Net(1).sendCredit = 0.0f;
  Net(2).sendCredit = 0.0f;
  ProcessNetplayerRecords(manager_);
  const float budget = 1500.0f - 10.0f - 78.0f * 3 - float((3 * (24 * 3 + 70)) / 3) - 5.0f - 108.0f;
  EXPECT_FLOAT_EQ(Net(1).sendCredit, 0.2f * budget);
  EXPECT_FLOAT_EQ(Net(2).sendCredit, 7.0f) << "a waiting peer gets the idle share";
}

TEST_F(NetPlayerRecords, WeightsAreClampedAndAnEmptyTableLeavesOnlyColumnZero) {
  ClearDistances();
  Join(0, kPlayerStateRacing);
  B().sessionPlayerCount = 2;
  SetDistance(0, 1, 1.0f);     // 100: clamped to 20
  SetDistance(2, 1, 1000.0f);  // 0.1: clamped to 0.5
  SetDistance(3, 0, 0.005f);   // column 0: 100, not clamped
  ProcessNetplayerRecords(manager_);
  EXPECT_FLOAT_EQ(Distance(0, 1), 20.0f);
  EXPECT_FLOAT_EQ(Distance(2, 1), 0.5f);
  EXPECT_FLOAT_EQ(Distance(3, 0), 100.0f);
  EXPECT_FLOAT_EQ(Distance(4, 1), 0.0f) << "an empty entry stays empty";
  // Alone: the budget is 1000 - 78 - (24 x 2 + 70) / 3 - 5 = 878; the
  // largest row sum is row 3's 100, so the share is 20 / 100.
  EXPECT_FLOAT_EQ(Net(0).sendCredit, 20.0f / 100.0f * (1000.0f - 78.0f - 39.0f - 5.0f));

  // Nobody present: nothing but column 0 changes and nothing is credited;
  // a table of empty rows takes PairWeightMin as its largest sum.
  Remote(0).xuid = 0;
  ClearDistances();
  SetDistance(0, 1, 4.0f);
  SetDistance(5, 0, 2.0f);
  Net(0).sendCredit = 3.0f;
  EXPECT_EQ(ProcessNetplayerRecords(manager_), 1);
  EXPECT_FLOAT_EQ(Distance(0, 1), 4.0f);
  EXPECT_FLOAT_EQ(Distance(5, 0), 0.25f);
  EXPECT_FLOAT_EQ(Net(0).sendCredit, 3.0f);
  // A racing peer whose column is empty gets a share of 0.
  ClearDistances();
  Join(0, kPlayerStateRacing);
  ProcessNetplayerRecords(manager_);
  EXPECT_FLOAT_EQ(Net(0).sendCredit, 3.0f);
}

TEST_F(NetPlayerRecords, CompactingTheOrderBumpsDuplicatesAndFillsGaps) {
  Join(0, 2);
  Join(1, 2);
  B().sessionPlayerCount = 3;
  const std::array<uint8_t, 3> before = {0, 0, 1};
  std::memcpy(Order(), before.data(), 3);
  CompactRaceOrder(manager_, 0);
  // k = 0: participant 0 is bumped to 1, participant 1 keeps 0; k = 1:
  // participant 0 is bumped to 2, participant 2 keeps 1.
  EXPECT_EQ(Order()[0], 2);
  EXPECT_EQ(Order()[1], 0);
  EXPECT_EQ(Order()[2], 1);

  // A gap is filled by the smallest value above it: 0, 5, 9 -> 0, 1, 2.
  Order()[0] = 0;
  Order()[1] = 5;
  Order()[2] = 9;
  CompactRaceOrder(manager_, 0);
  EXPECT_EQ(Order()[1], 1);
  EXPECT_EQ(Order()[2], 2);

  // Moving duplicates: a holder that is not preferred (state 6) goes behind
  // the others and a preferred candidate takes its value. Participant 2 is
  // preferred: for k = 0 the local player (not preferred) moves to 2 and
  // participant 2 takes 0; for k = 1 participant 1 moves to 3 and the local
  // player takes 1. The second pass over the preferred keeps participant 2
  // (it drives a car) at 0.
  Local().state = 2;
  Remote(1).state = kPlayerStateStarted;
  Order()[0] = 0;
  Order()[1] = 1;
  Order()[2] = 1;
  B().sessionPlayerCount = 2;
  CompactRaceOrder(manager_, 1);
  EXPECT_EQ(Order()[0], 1);
  EXPECT_EQ(Order()[1], 3);
  EXPECT_EQ(Order()[2], 0);
  // A present participant of 0xFF makes "behind the others" 0x100, stored
  // as 0: the duplicate holder wraps to 0, the bumped local player takes 0.
  Order()[0] = 0;
  Order()[1] = 0xFF;
  Order()[2] = 0;
  Remote(1).state = 2;
  B().sessionPlayerCount = 1;
  CompactRaceOrder(manager_, 1);
  EXPECT_EQ(Order()[0], 0);
  EXPECT_EQ(Order()[1], 0xFF);
  EXPECT_EQ(Order()[2], 0);
}

TEST_F(NetPlayerRecords, RankingByResultSkipsPlayersWithoutOne) {
  Join(0, 2);
  Join(1, 2);
  M().localNetState.resultValue = 5000;
  Net(0).resultValue = 3000;
  Net(1).resultValue = 1000000;
  B().sessionPlayerCount = 3;
  M().hostSubState = 4;
  RankRaceOrderByResult(manager_);
  EXPECT_EQ(Order()[1], 0);
  EXPECT_EQ(Order()[0], 1);
  EXPECT_EQ(Order()[2], 0xFF);
  EXPECT_EQ(M().hostSubState, 0xFF);
  Net(1).resultValue = 3000;
  RankRaceOrderByResult(manager_);
  EXPECT_EQ(Order()[1], 0);
  EXPECT_EQ(Order()[2], 1) << "equal results: the lower participant first";
  B().sessionPlayerCount = 0;
  RankRaceOrderByResult(manager_);
  for (int p = 0; p < kOnlineParticipants; ++p) EXPECT_EQ(Order()[p], 0xFF) << p;
}

TEST_F(NetPlayerRecords, TheRaceOrderComesFromTheEntryList) {
  Claim(kRaceModeGlobalsAddress, sizeof(RaceModeGlobals));
  RaceModeGlobals& r = Results();
  Join(1, 2);
  Join(3, 2);
  B().sessionPlayerCount = 0;  // no compaction
  std::memset(Order(), 0xEE, kOnlineParticipants);
  r.resultCount = 5;
  const int32_t slots[] = {3, -1, 7, 1, 1};
  for (int i = 0; i < 5; ++i) r.values.online.slots[i] = slots[i];
  Store<uint32_t>(kRaceModeGlobalsAddress + offsetof(RaceModeGlobals, entries) + 140 * 4, kSharedEmptyText);
  ProcessPlayerRecordsForRace(manager_);
  EXPECT_EQ(Order()[4], 0);
  EXPECT_EQ(Order()[0], 1);
  EXPECT_EQ(Order()[8], 0xEE) << "remote slot 7 is empty";
  EXPECT_EQ(Order()[2], 3) << "entry 4 is not used";
  // A local player without a car takes the place of the player it watches.
  Local().role = kPlayerRoleWithoutCar;
  Local().roleIndex = 1;
  std::memset(Order(), 0xEE, kOnlineParticipants);
  ProcessPlayerRecordsForRace(manager_);
  EXPECT_EQ(Order()[2], 3) << "entry 1 (the local one) gave 1, entry 3 then 3";
  EXPECT_EQ(Order()[0], 0xEE);
}

TEST_F(NetPlayerRecords, PhaseBarriersLookAtRacingPlayersOnly) {
  Join(0, kPlayerStateRacing);
  Join(1, 3);
  Local().state = kPlayerStateRacing;
  M().localNetState.phase = 4;
  Net(0).phase = 6;
  Net(1).phase = 9;  // not racing
  EXPECT_EQ(AllDriversInPhase(manager_, 4, 6), 1u);
  EXPECT_EQ(AllDriversInPhase(manager_, 4), 0u);
  EXPECT_EQ(AnyDriverInPhase(manager_, 6), 1u);
  EXPECT_EQ(AnyDriverInPhase(manager_, 9), 0u);
  Net(0).phase = 0;
  EXPECT_EQ(AllDriversInPhase(manager_, 4, 0), 0u) << "a phase B of 0 does not accept phase 0";
  EXPECT_EQ(AllDriversInPhase(manager_, 0, 4), 1u);
  Local().state = 2;
  Remote(0).state = 2;
  EXPECT_EQ(AllDriversInPhase(manager_, 1), 1u) << "nobody races";
}

}  // namespace
