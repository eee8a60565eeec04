#include <cstring>
#include <string>

#include "game/game_flow/game_state.h"
#include "game/online_manager/online_manager.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/ranking.h"
#include "ranking_test.h"

namespace {

using namespace game;
using racemodestest::RankingTest;
using Slots = std::vector<int>;

// A race of two laps with split lines at 40 and 70 on a loop of 100 (the
// start and finish line at 0), race clock 300 (phase 0).
class RaceProgress : public RankingTest {
 protected:
  static constexpr int32_t kClock = 300;
  void SetUp() override {
    RankingTest::SetUp();
    S().raceClock = kClock;
    for (int32_t q = 0; q < 5; ++q) {
      for (auto& row : B().splitTables[q]) {
        for (auto& cell : row) cell = -1;
      }
    }
  }
  int32_t Cell(int32_t row, int32_t split) { return B().splitTables[4][row][split]; }
  int32_t Mode(int slot) { return C(slot).startMode; }
};

TEST_F(RaceProgress, TwoCarsOverASplitLineInOneFrameTheLeaderCellTakesTheEarlierBothKeepTheirOwn) {
  Field(1, 2);
  Place(4, 42.0f, 0, 38.0f);   // over 40 at half the frame: 24 on the grid
  Place(5, 41.5f, 0, 39.0f);   // at 0.4 of it: 20, 18 on the grid
  Place(0, 10.0f, 0);
  Build();
  StepRaceProgress(list_);
  EXPECT_EQ(Order(), (Slots{4, 5, 0}));
  EXPECT_EQ(Cell(0, 0), kClock + 18);
  EXPECT_EQ(B().splitIndex[4], 1);
  EXPECT_EQ(B().lapRow[4], 0);
  EXPECT_EQ(E(0).time, 24);
  EXPECT_EQ(E(1).time, 18);
  EXPECT_EQ(E(2).time, -3);
  EXPECT_EQ(E(0).state, 0);
  EXPECT_EQ(L().finishWord, 0);
}

TEST_F(RaceProgress, TheLoopEndsAtTheFirstCarThatDidNotCross) {
  Field(1, 2);
  Place(4, 60.0f, 0);          // ahead, not crossing
  Place(5, 41.5f, 0, 39.0f);   // crosses, but behind the car that did not
  Place(0, 10.0f, 0);
  Build();
  StepRaceProgress(list_);
  EXPECT_EQ(Cell(0, 0), -1);
  EXPECT_EQ(B().splitIndex[4], 0);
  EXPECT_EQ(E(1).time, kNoRaceTime);  // not tested
}

TEST_F(RaceProgress, TheLastSplitOfALapLeadsToTheStartLineAndTheNextLap) {
  Field(1, 1);
  Place(4, 2.0f, 1, 98.0f);
  Place(0, 80.0f, 0);
  Build();
  B().splitIndex[4] = 1;
  StepRaceProgress(list_);
  EXPECT_EQ(Cell(0, 1), kClock + 24);
  EXPECT_EQ(B().splitIndex[4], 0);
  EXPECT_EQ(B().lapRow[4], 1);
  EXPECT_EQ(E(0).state, 0);
}

TEST_F(RaceProgress, FinalLapFinishesCarsWithAllTheirLapsButNotTheLocalOne) {
  WriteBE<float>(kRaceModeZero, 0.0f);
  Field(1, 2);
  Place(0, 3.5f, 2, 99.5f);   // the local car: 6 into the frame, the earliest
  Place(4, 2.0f, 2, 98.0f);   // 24
  Place(5, 1.0f, 1, 99.0f);   // crosses with a lap short
  Build();
  B().splitIndex[4] = 1;
  B().lapRow[4] = 1;
  StepRaceProgress(list_);
  EXPECT_EQ(Order(), (Slots{0, 4, 5}));
  EXPECT_EQ(Cell(1, 1), kClock + 6);
  EXPECT_EQ(B().splitIndex[4], 0);
  EXPECT_EQ(B().lapRow[4], 2);
  EXPECT_EQ(L().finishWord, 1);
  // The opponent with both laps: finished at its own crossing.
  EXPECT_EQ(E(1).state, 1);
  EXPECT_EQ(E(1).time, kClock + 24);
  EXPECT_EQ(E(1).finishTime, kClock + 24);
  EXPECT_EQ(Mode(4), kCarModeFinished);
  // The local car: its result only; its class marks its finish.
  EXPECT_EQ(E(0).state, 0);
  EXPECT_EQ(E(0).time, 6);
  EXPECT_EQ(Mode(0), 0);
  // A lap short: not finished.
  EXPECT_EQ(E(2).state, 0);
  EXPECT_EQ(Mode(5), 0);
}

TEST_F(RaceProgress, OnceAFinishedCarLeadsACarWithAllItsLapsFinishesWithoutACrossing) {
  Field(1, 2);
  Place(0, 50.0f, 2, 49.0f);
  Place(4, 60.0f, 2, 59.0f);
  Place(5, 30.0f, 1, 29.0f);
  Build();
  B().splitIndex[4] = 1;
  B().lapRow[4] = 1;
  // Before: no finished car leads, and a car with all its laps that does not
  // cross a line is not finished.
  StepRaceProgress(list_);
  EXPECT_EQ(Mode(4), 0);
  EXPECT_EQ(Mode(0), 0);
  // The leader finished (its class marks it): the local car, with all its
  // laps, is finished by the line test's result although it crossed nothing.
  E(0).state = 1;
  E(0).time = 100;
  C(4).startMode = kCarModeFinished;
  StepRaceProgress(list_);
  EXPECT_EQ(Order(), (Slots{4, 0, 5}));
  EXPECT_EQ(E(1).state, 1);
  EXPECT_EQ(E(1).time, kClock - 3);  // the line test's "not crossed"
  EXPECT_EQ(Mode(0), kCarModeFinished);
  EXPECT_EQ(E(2).state, 0);
  EXPECT_EQ(Cell(1, 1), -1);
}

TEST_F(RaceProgress, AfterTheLocalFinishTheSameRuleFinishesTheRest) {
  Field(1, 2);
  Place(0, 50.0f, 3);
  Place(4, 60.0f, 2, 59.0f);
  Place(5, 30.0f, 1, 29.0f);
  Build();
  MarkRankingEntryFinished(list_, 10, 10);
  C(0).startMode = kCarModeFinished;
  StepRaceProgressAfterFinish(list_);
  EXPECT_EQ(Order(), (Slots{0, 4, 5}));
  EXPECT_EQ(E(1).state, 1);
  EXPECT_EQ(Mode(4), kCarModeFinished);
  EXPECT_EQ(E(2).state, 0);
}

TEST_F(RaceProgress, ARemotePlayersCarIsNeverLineTested) {
  Field(1, 2);
  C(4).kind = 3;  // a remote player's car
  Place(4, 42.0f, 0, 38.0f);
  Place(5, 20.0f, 0);
  Place(0, 10.0f, 0);
  Build();
  StepRaceProgress(list_);
  EXPECT_EQ(E(0).time, kNoRaceTime);
  EXPECT_EQ(Cell(0, 0), -1);
  EXPECT_EQ(B().splitIndex[4], 0);
}

TEST_F(RaceProgress, ASplitCountOutsideTheTableWritesNoCell) {
  Field(1, 1);
  Place(4, 42.0f, 0, 38.0f);
  Place(0, 10.0f, 0);
  Build();
  B().splitCount = 4;
  StepRaceProgress(list_);
  B().splitCount = 0;
  StepRaceProgress(list_);
  EXPECT_EQ(B().splitIndex[4], 0);
  for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(Cell(0, s), -1);
}

// ---- The online race ----------------------------------------------------------

// Fifteen players: the local one and 14 remote ones, each with a player
// record and a network state.
class OnlineProgress : public RaceProgress {
 protected:
  static constexpr int kRemote = 14;
  void SetUp() override {
    RaceProgress::SetUp();
    online_ = Area(0x4000, 1400);
    players_ = Area(0x5000, kRemote * kPlayerRecordSize);
    states_ = Area(0x6000, kRemote * kPlayerNetStateSize);
    WriteBE<uint32_t>(online_ + kOnlineRemotePlayersOffset, players_);
    WriteBE<uint32_t>(online_ + kOnlinePeerStatesOffset, states_);
    WriteBE<uint32_t>(kGameStateOnlineManagerAddress, online_);
    WriteBE<uint32_t>(Local() + 84, kPlayerRoleDriver);
    WriteBE<int32_t>(Local() + 88, 0);
    WriteString(Local() + 56, "local");
    WriteBE<uint64_t>(Local() + 48, 0x1000);
    for (int i = 0; i < kRemote; ++i) {
      const uint32_t record = Player(i);
      WriteBE<uint64_t>(record + 48, 0x2000 + uint64_t(i));
      WriteBE<uint32_t>(record + 80, 7);
      WriteBE<uint32_t>(record + 84, kPlayerRoleDriver);
      WriteString(record + 56, "p" + std::to_string(i));
      WriteBE<uint8_t>(record + 77, uint8_t(i & 1));
    }
    Field(1, kRemote, 4);
    for (int o = 0; o < kRemote; ++o) {
      C(kOpponentSlot + o).kind = 3;
      Place(kOpponentSlot + o, 50.0f - float(o), 0);
    }
    Place(0, 60.0f, 0);
  }
  uint32_t Local() const { return online_ + kOnlineLocalPlayerOffset; }
  uint32_t Player(int i) const { return players_ + uint32_t(i) * kPlayerRecordSize; }
  uint32_t State(int i) const { return states_ + uint32_t(i) * kPlayerNetStateSize; }
  uint32_t online_ = 0, players_ = 0, states_ = 0;
};

TEST_F(OnlineProgress, BuildCountsThePlayersInTheRaceAndCopiesTheirData) {
  // Player 3 is not in the race; player 5's name is 40 bytes long.
  WriteBE<uint32_t>(Player(3) + 80, 2);
  const std::string longName(40, 'n');
  // The name runs over the record's flag, state and role words (and 1 byte
  // into the next record); those are written again, so the name read there
  // is 24 bytes long.
  WriteString(Player(5) + 56, longName);
  WriteBE<uint8_t>(Player(5) + 77, 1);
  WriteBE<uint32_t>(Player(5) + 80, 7);
  WriteBE<uint32_t>(Player(5) + 84, kPlayerRoleDriver);
  WriteBE<int32_t>(Player(5) + 88, 0);
  Build();
  EXPECT_EQ(L().count, 15);
  EXPECT_EQ(Results().resultCount, 14);
  EXPECT_EQ(Order()[0], 0);
  const RankingEntry& local = E(0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(local.name)), "local");
  EXPECT_EQ(local.identity, 0x1000u);
  for (int32_t i = 1; i < L().count; ++i) {
    const RankingEntry& e = E(i);
    const int player = int(e.index);
    SCOPED_TRACE(player);
    EXPECT_EQ(e.identity, 0x2000u + uint64_t(player));
    EXPECT_EQ(e.recordWord, uint32_t(player & 1));
    EXPECT_EQ(e.name[15], 0);
    const std::string name(reinterpret_cast<const char*>(e.name));
    EXPECT_EQ(name, player == 5 ? longName.substr(0, 15) : "p" + std::to_string(player));
  }
}

TEST_F(OnlineProgress, StandingsOfFifteenPlayersKeepFourteenNamesInTheResults) {
  Build();
  // Every player reported a finish: laps 2, time by player.
  for (int i = 0; i < kRemote; ++i) {
    WriteBE<int32_t>(State(i) + 36, 2);
    WriteBE<int32_t>(State(i) + 32, 1000 + 10 * i);
  }
  MarkRankingEntryResult(list_, 5000, 5000, 2, 0.0f);  // the local player last
  RefreshRankingEntries(list_);
  Fill(kRaceModeGlobalsAddress, kRaceModeGlobalsSize, 0x5A);
  Results().resultCount = 15;
  vk8test::LogCapture log;
  UpdateRanking(list_);
  for (int32_t place = 0; place < 14; ++place) {
    SCOPED_TRACE(place);
    const std::string expected = "p" + std::to_string(place);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Results().names[place])), expected);
    EXPECT_EQ(Results().identities[place], 0x2000u + uint64_t(place));
  }
  EXPECT_EQ(E(14).index, -1);
  // Nothing of the fifteenth lands after the tables.
  EXPECT_EQ(uint32_t(Results().localPlace), 0x5A5A5A5Au);
  EXPECT_TRUE(log.Contains("places from 15 on are left out"));
}

// Every place with a result gets its time and its car's entry record, the
// local player's too (its car stays active, so the finish step never copies
// them): the reported race time
// (the finish time, not the race-clock time), -1 for a retirement, -2 for a
// player who left; a place still racing keeps what was there. Two players
// leave: they sink to the last two places, the first of them inside the
// 14 places of the tables.
TEST_F(OnlineProgress, UpdateRankingGivesEveryPlaceWithAResultItsTimeTheLocalPlayersToo) {
  Build();
  WriteBE<int32_t>(State(2) + 36, 2);
  WriteBE<int32_t>(State(2) + 32, 1000);
  WriteBE<int32_t>(State(4) + 36, -1);  // retired
  WriteBE<int32_t>(State(4) + 32, 12);
  for (int left : {1, 3}) {
    C(kOpponentSlot + left).active = 0;
    WriteBE<int32_t>(Player(left) + 36, -3);
  }
  MarkRankingEntryResult(list_, 500, 1700, 2, 0.0f);
  RefreshRankingEntries(list_);
  Fill(kRaceModeGlobalsAddress, kRaceModeGlobalsSize, 0x5A);
  // Each car's entry record marked by its first and last words (its own
  // address, and that inverted).
  for (int32_t i = 0; i < kMaxOnlineResults; ++i) {
    WriteBE<uint32_t>(E(i).car + offsetof(RaceCar, startRecord), E(i).car);
    WriteBE<uint32_t>(E(i).car + offsetof(RaceCar, startRecord) + 136, ~uint32_t(E(i).car));
  }
  Results().resultCount = 15;
  UpdateRanking(list_);
  int32_t local = 0, finished = 0, retired = 0, left = 0, racing = 0;
  for (int32_t i = 0; i < kMaxOnlineResults; ++i) {
    SCOPED_TRACE(testing::Message() << "place " << i << ", player " << E(i).index);
    const int32_t time = Results().resultTimes[i];
    const uint32_t entry = kRaceModeGlobalsAddress + uint32_t(offsetof(RaceModeGlobals, entries)) + 140 * uint32_t(i);
    if (E(i).state == 0) {
      ++racing;
      EXPECT_EQ(uint32_t(time), 0x5A5A5A5Au);
      EXPECT_EQ(ReadBE<uint32_t>(entry), 0x5A5A5A5Au);
      continue;
    }
    EXPECT_EQ(Results().values.online.slots[i], E(i).index);
    EXPECT_EQ(ReadBE<uint32_t>(entry), uint32_t(E(i).car)) << "the place's car entry record";
    EXPECT_EQ(ReadBE<uint32_t>(entry + 136), ~uint32_t(E(i).car));
    if (E(i).state == -2) {
      ++left;
      EXPECT_EQ(time, -2);
    } else if (E(i).index == -1) {
      ++local;
      EXPECT_EQ(time, 1700);
    } else if (E(i).index == 2) {
      ++finished;
      EXPECT_EQ(time, 1000);
    } else {
      ++retired;
      EXPECT_EQ(E(i).index, 4);
      EXPECT_EQ(time, -1);
    }
  }
  EXPECT_EQ(local, 1);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(retired, 1);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(racing, kMaxOnlineResults - 4);
}

TEST_F(OnlineProgress, AReportedFinishFinishesTheCarAndRecordsTheLeadersFinish) {
  Build();
  WriteBE<int32_t>(State(2) + 36, 2);
  WriteBE<int32_t>(State(2) + 32, 777);
  WriteBE<int32_t>(State(4) + 36, -1);  // retired, 12 points in
  WriteBE<int32_t>(State(4) + 32, 12);
  StepRaceProgress(list_);
  const int32_t finished = FindRankingEntryByCarWord(list_, 100 + kOpponentSlot + 2);
  EXPECT_EQ(E(finished).state, 1);
  EXPECT_EQ(E(finished).time, 777);
  EXPECT_EQ(Mode(kOpponentSlot + 2), kCarModeFinished);
  EXPECT_EQ(Cell(0, 0), 777);
  EXPECT_EQ(B().lapRow[4], 2);
  EXPECT_EQ(L().finishWord, 1);
  const int32_t retired = FindRankingEntryByCarWord(list_, 100 + kOpponentSlot + 4);
  EXPECT_EQ(E(retired).state, -1);
  EXPECT_EQ(E(retired).distance, 12.0f);
  EXPECT_EQ(Mode(kOpponentSlot + 4), kCarModeFinished);
}

TEST_F(OnlineProgress, AFinishedPlayerWhoseCarHasGoneGoesIntoTheResultsBlock) {
  Build();
  WriteBE<int32_t>(State(6) + 36, 2);
  WriteBE<int32_t>(State(6) + 32, 900);
  RefreshRankingEntries(list_);
  SortRankingOnline(list_, 0);
  C(kOpponentSlot + 6).active = 0;
  StepRaceProgress(list_);
  const int32_t k = FindRankingEntryByCarWord(list_, 100 + kOpponentSlot + 6);
  ASSERT_EQ(k, 0);  // the only one finished leads
  EXPECT_EQ(Results().resultTimes[0], 900);
  EXPECT_EQ(Results().values.online.slots[0], 6);
  EXPECT_EQ(Results().entries[0][0], 0x10 + kOpponentSlot + 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Results().names[0])), "p6");
  EXPECT_EQ(Results().identities[0], 0x2006u);
}

TEST_F(OnlineProgress, TheFifteenthPlaceKeepsItsRecordAndTimeButNoNameSlotOrIdentity) {
  Build();
  for (int i = 0; i < kRemote; ++i) {
    WriteBE<int32_t>(State(i) + 36, 2);
    WriteBE<int32_t>(State(i) + 32, 1000 + 10 * i);
  }
  MarkRankingEntryResult(list_, 500, 500, 2, 0.0f);  // the local player first
  C(kOpponentSlot + 13).active = 0;                  // the last one's car has gone
  Fill(kRaceModeGlobalsAddress, kRaceModeGlobalsSize, 0x5A);
  vk8test::LogCapture log;
  StepRaceProgress(list_);
  ASSERT_EQ(FindRankingEntryByCarWord(list_, 100 + kOpponentSlot + 13), 14);
  EXPECT_EQ(Results().entries[14][0], 0x10 + kOpponentSlot + 13);
  EXPECT_EQ(Results().resultTimes[14], 1130);
  // The 14-player tables end before place 15: the words after them keep their bytes.
  EXPECT_EQ(uint32_t(Results().localPlace), 0x5A5A5A5Au);
  EXPECT_EQ(Results().identities[0], 0x5A5A5A5A5A5A5A5Au);
  EXPECT_EQ(uint32_t(Results().values.online.slots[13]), 0x5A5A5A5Au);
  EXPECT_EQ(Results().names[0][0], 0x5A);  // where a 15th slot would lie
  EXPECT_TRUE(log.Contains("the online results keep 14 players; place 15 is left out"));
}

TEST_F(OnlineProgress, APlayerWhoLeftGetsStateMinusTwoAndLosesTheRacesLaps) {
  Build();
  C(kOpponentSlot + 1).active = 0;
  C(kOpponentSlot + 1).tracker.laps = 1;
  WriteBE<int32_t>(Player(1) + 36, -3);
  RefreshRankingEntries(list_);
  const int32_t k = FindRankingEntryByCarWord(list_, 100 + kOpponentSlot + 1);
  EXPECT_EQ(E(k).state, -2);
  EXPECT_EQ(E(k).time, -2);
  EXPECT_EQ(E(k).finishTime, -2);
  EXPECT_EQ(E(k).laps, 1 - 2);
}

}  // namespace
