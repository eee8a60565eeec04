/*
 * Tests how a race's car arrays and car tables are built from entry records, looked up and
 * released. The tests fill entries in guest memory, let CreateRaceCars turn them into a player
 * array, an opponent array and two tables of car addresses, and then read the manager's words
 * back. A release must follow before a test ends, because the fixture's tear-down frees the
 * manager alone. Leaks show up by comparing the count of live heap blocks with the one taken once
 * the manager exists.
 */
#include "game/race/race_manager.h"

#include <cstring>
#include <vector>

#include "console/heap.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/race_car.h"
#include "game/race/entry_record.h"
#include "race_test.h"

namespace {

using namespace game;

class RaceCars : public racetest::RaceTest {
 protected:
  static constexpr uint32_t kEntries = kWork;  // the set-up's entry block (RaceSetup +28)

  void SetUp() override {
    RaceTest::SetUp();
    // Room for seventeen opponent entries, one more than the sixteen that are counted, so a test
    // can fill an entry past the limit.
    Area(0, kOpponentEntriesOffset + 17 * sizeof(CarEntryRecord));
    manager_ = console::malloc(sizeof(RaceManager));
    // The fill makes a word that the constructor clears distinguishable from one that it leaves
    // alone.
    std::memset(base() + manager_, 0xCD, sizeof(RaceManager));
    ConstructRaceManager(manager_);
    // Counted after the manager's own allocation, so a test that has released its cars must come
    // back to exactly this number.
    blocks_ = LiveBlocks();
  }
  void TearDown() override {
    console::free(manager_);
    RaceTest::TearDown();
  }

  // A nonzero first word marks an entry as filled. Entries are 140 bytes apart, so index 3 writes
  // 0x1003 at kEntries + 420. Nothing is cleared here: entries filled earlier stay filled.
  void FillPlayers(std::initializer_list<int> filled) {
    for (int i : filled) WriteBE<uint32_t>(kEntries + 140 * uint32_t(i), 0x1000 + uint32_t(i));
  }
  void FillOpponents(int count) {
    for (int i = 0; i < count; ++i) WriteBE<uint32_t>(kEntries + kOpponentEntriesOffset + 140 * uint32_t(i), 0x2000);
  }
  RaceManager& M() { return ManagerAt(manager_); }
  // The length comes from the manager's current counts, so the list must be read before a release
  // sets them to zero.
  std::vector<uint32_t> Table(uint32_t table) {
    std::vector<uint32_t> cars;
    for (int32_t i = 0; i < M().playerCount + M().opponentCount; ++i) cars.push_back(ReadBE<uint32_t>(table + 4 * uint32_t(i)));
    return cars;
  }

  uint32_t manager_ = 0;
  std::size_t blocks_ = 0;
};

TEST_F(RaceCars, ConstructionClearsTheCountsArraysTablesAndStartWords) {
  const RaceManager& m = M();
  EXPECT_EQ(m.raceFlags, 0u);
  EXPECT_EQ(m.playerCount, 0);
  EXPECT_EQ(m.opponentCount, 0);
  EXPECT_EQ(m.playerCars, 0u);
  EXPECT_EQ(m.opponentCars, 0u);
  EXPECT_EQ(m.carTable, 0u);
  EXPECT_EQ(m.startOrderTable, 0u);
  EXPECT_EQ(m.randomState, 0u);
  EXPECT_EQ(m.randomStart, 0u);
  EXPECT_EQ(m.stepDuration, 0u);
  EXPECT_EQ(m.catchUpLevel, int32_t(0xCDCDCDCD)) << "the race start's word stays";
  EXPECT_EQ(m.controlsLock, 0xCDCDCDCDu);
}

TEST_F(RaceCars, CountsStopAtTheFirstEmptyEntryAndTheOnlineRaceHasFourteenOpponents) {
  struct Case {
    std::initializer_list<int> players;
    int opponents;
    int32_t online;
    int32_t player_count, opponent_count;
  } const cases[] = {
      {{0, 1, 3}, 0, 0, 2, 0},  // entry 2 empty: entry 3 is not counted
      {{}, 3, 0, 0, 3},
      {{0}, 3, 1, 1, 14},       // the online race: fourteen whatever the entries say
      {{0, 1, 2, 3}, 17, 0, 4, 16},  // never above sixteen
  };
  for (const Case& k : cases) {
    // The fill helpers only add entries, so without this the four players of one case would still
    // count in the next.
    std::memset(base() + kEntries, 0, kOpponentEntriesOffset + 17 * sizeof(CarEntryRecord));
    FillPlayers(k.players);
    FillOpponents(k.opponents);
    // The heap's blocks hold an earlier race's cars, every one active.
    std::vector<uint32_t> earlier;
    for (int32_t b = 0; b < 2; ++b) {
      // Sized for sixteen cars, the largest array a case makes, so whichever array reuses the
      // memory starts on stale 0x01 bytes. A car whose active word was not cleared would then be
      // counted below.
      const uint32_t block = console::malloc(kCarArrayHeader + 16 * kRaceCarSize);
      ASSERT_NE(block, 0u);
      std::memset(base() + block, 0x01, kCarArrayHeader + 16 * kRaceCarSize);
      earlier.push_back(block);
    }
    // Freed only after both allocations, so the heap has two separate dirty blocks to hand out,
    // one for each array.
    for (uint32_t block : earlier) console::free(block);
    CreateRaceCars(manager_, kEntries, k.online);
    const RaceManager& m = M();
    EXPECT_EQ(CountActiveCars(manager_), 0) << "every car out of the race until its start";
    EXPECT_EQ(m.playerCount, k.player_count);
    EXPECT_EQ(m.opponentCount, k.opponent_count);
    // A group without entries gets no array at all, so its pointer stays zero and the checks below
    // must skip it.
    EXPECT_EQ(m.playerCars == 0, k.player_count == 0);
    EXPECT_EQ(m.opponentCars == 0, k.opponent_count == 0);
    if (m.playerCars != 0) {
      EXPECT_EQ(ReadBE<int32_t>(m.playerCars - kCarArrayHeader), k.player_count) << "the block's count word";
      // The last car is checked because it proves that construction reached the end of the array:
      // with four players that is index 3.
      EXPECT_EQ(CarAt(m.playerCars + uint32_t(k.player_count - 1) * kRaceCarSize).classTable, kPlayerCarClassTable);
    }
    if (m.opponentCars != 0) {
      EXPECT_EQ(ReadBE<int32_t>(m.opponentCars - kCarArrayHeader), k.opponent_count);
      EXPECT_EQ(CarAt(m.opponentCars + uint32_t(k.opponent_count - 1) * kRaceCarSize).classTable, kOpponentCarClassTable);
    }
    ResetRaceManager(manager_);
    EXPECT_EQ(LiveBlocks(), blocks_) << "arrays and tables freed";
  }
}

TEST_F(RaceCars, TablesListPlayersFirstAndPositionsFollowTheCarTable) {
  FillPlayers({0, 1});
  FillOpponents(5);
  CreateRaceCars(manager_, kEntries, 0);
  RaceManager& m = M();
  // Indices 0 and 1 are the players and 2 to 6 the opponents, so opponent 4 is expected[6] and
  // opponent 0 is expected[2].
  std::vector<uint32_t> expected;
  for (int i = 0; i < 2; ++i) expected.push_back(m.playerCars + uint32_t(i) * kRaceCarSize);
  for (int j = 0; j < 5; ++j) expected.push_back(m.opponentCars + uint32_t(j) * kRaceCarSize);
  EXPECT_EQ(Table(m.carTable), expected);
  EXPECT_EQ(Table(m.startOrderTable), expected);
  EXPECT_NE(m.carTable, m.startOrderTable);

  EXPECT_EQ(GetPlayerCar(manager_, 1), expected[1]);
  // An index equal to the count is already out of range and gives zero: there are two players, so
  // 2 fails where 1 succeeds.
  EXPECT_EQ(GetPlayerCar(manager_, 2), 0u);
  EXPECT_EQ(GetOpponentCar(manager_, 4), expected[6]);
  EXPECT_EQ(GetOpponentCar(manager_, 5), 0u);
  EXPECT_EQ(GetTableCar(manager_, 6), expected[6]);
  EXPECT_EQ(FindPlayerCarPosition(manager_, 1), 1);

  // The race step re-orders the car table; the start order stays.
  WriteBE<uint32_t>(m.carTable + 4 * 1, expected[5]);
  // Second half of the swap: player 1 now stands at index 5 and opponent 3 at index 1.
  WriteBE<uint32_t>(m.carTable + 4 * 5, expected[1]);
  EXPECT_EQ(FindPlayerCarPosition(manager_, 1), 5);
  WriteBE<uint32_t>(m.carTable + 4 * 5, 0);
  EXPECT_EQ(FindPlayerCarPosition(manager_, 1), -1) << "not in the table";

  CarAt(expected[0]).active = 1;
  // Any nonzero active word counts as one car, so 1 and 7 together give 2, not 8.
  CarAt(expected[4]).active = 7;
  EXPECT_EQ(CountActiveCars(manager_), 2);
  ReleaseRaceCars(manager_);
  EXPECT_EQ(LiveBlocks(), blocks_);
  EXPECT_EQ(FindPlayerCarPosition(manager_, 0), 0) << "no car table";
  EXPECT_EQ(GetPlayerCar(manager_, 0), 0u);
  EXPECT_EQ(CountActiveCars(manager_), 0);
}

TEST_F(RaceCars, ReleaseDestroysEveryCarAndFreesEachBlockOnce) {
  FillPlayers({0, 1, 2});
  FillOpponents(4);
  CreateRaceCars(manager_, kEntries, 0);
  // Copied first because the reset clears both words, while the cars' memory is still inspected
  // afterwards.
  const uint32_t players = M().playerCars, opponents = M().opponentCars;
  M().raceFlags = 2;
  M().randomState = 5;
  vk8test::LogCapture log;
  ResetRaceManager(manager_);
  // The base class table is what the last destructor in the chain writes, so finding it in each
  // car shows that none was skipped.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CarAt(players + uint32_t(i) * kRaceCarSize).classTable, kCourseTrackerBaseClassTable);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(CarAt(opponents + uint32_t(j) * kRaceCarSize).classTable, kCourseTrackerBaseClassTable);
  EXPECT_EQ(LiveBlocks(), blocks_);
  EXPECT_FALSE(log.Contains("not an allocated block"));
  const RaceManager& m = M();
  EXPECT_EQ(m.playerCars, 0u);
  EXPECT_EQ(m.opponentCars, 0u);
  EXPECT_EQ(m.playerCount, 0);
  EXPECT_EQ(m.opponentCount, 0);
  EXPECT_EQ(m.carTable, 0u);
  EXPECT_EQ(m.startOrderTable, 0u);
  EXPECT_EQ(m.raceFlags, 0u);
  EXPECT_EQ(m.randomState, 0u);

  // Released again, and never made: only the words are cleared.
  ReleaseRaceCars(manager_);
  EXPECT_EQ(LiveBlocks(), blocks_);
  EXPECT_FALSE(log.Contains("not an allocated block"));
}

TEST_F(RaceCars, TheArrayDestructorsHandleSingleCarsAndArraysWithoutCars) {
  // One car through slot 0 without the array bit, freed and not.
  for (uint32_t flags : {0u, 1u}) {
    const uint32_t car = console::malloc(kRaceCarSize);
    ConstructOpponentCar(car);
    // Bit 0 of the flags asks for the memory to be freed as well. The routine returns the car's
    // address in both cases.
    EXPECT_EQ(CallGuest<uint32_t>(VirtualRoutine(car, 0), car, flags), car);
    EXPECT_EQ(CarAt(car).classTable, kCourseTrackerBaseClassTable);
    EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(car) == 0, flags == 1);
    if (flags == 0) console::free(car);
  }
  // An array whose count word is 0 is only freed.
  const uint32_t block = console::malloc(kCarArrayHeader + kRaceCarSize);
  // The manager's pointer goes past the header, as for a real array. No car was constructed behind
  // it, so the release must trust the zero count and run no destructor.
  WriteBE<int32_t>(block, 0);
  M().playerCars = block + kCarArrayHeader;
  ReleaseRaceCars(manager_);
  EXPECT_EQ(LiveBlocks(), blocks_);
}

TEST_F(RaceCars, AFailedAllocationLeavesTheArrayOut) {
  FillPlayers({0});
  FillOpponents(2);
  // The players' array is the first allocation, so a single failure hits it and the opponents'
  // array and the tables are still made.
  rex::memory::GeneralHeap().FailNextAllocationsForTesting(1);
  CreateRaceCars(manager_, kEntries, 0);
  const RaceManager& m = M();
  EXPECT_EQ(m.playerCars, 0u);
  EXPECT_EQ(m.playerCount, 0) << "no array, no count";
  EXPECT_EQ(m.opponentCount, 2);
  // With no players in front, the opponents move up and start at table index 0.
  EXPECT_EQ(Table(m.carTable), (std::vector<uint32_t>{m.opponentCars, m.opponentCars + kRaceCarSize}));
  EXPECT_EQ(GetPlayerCar(manager_, 0), 0u);
  ReleaseRaceCars(manager_);
  EXPECT_EQ(LiveBlocks(), blocks_);
}

}  // namespace
