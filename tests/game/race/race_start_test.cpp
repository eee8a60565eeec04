// The race start: the race flags and car set-up by race kind, the random
// state, the start pairs and laps, the start flags and styles.

#include "game/race/race_start.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "car_test.h"
#include "console/heap.h"
#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/race_car.h"
#include "game/game_flow/game_state.h"
#include "game/online_manager/online_manager.h"
#include "game/race/race_data.h"
#include "game/race/race_frames.h"
#include "game/race/race_manager.h"
#include "game/race/race_records.h"
#include "rex/memory/guest_heap.h"

namespace {

using namespace game;

constexpr uint32_t kSeed = 12345;

// Each test fills a zeroed setup record in guest memory, calls Run, and reads the cars back
// through the manager. The setup record, the manager and the online manager share one 0x4000-byte
// range from kSetup, so clearing sizeof(RaceSetup) between cases resets the inputs but not the
// manager.
class RaceStart : public cartest::CarTest {
 protected:
  static constexpr uint32_t kSetup = 0x40600000;
  static constexpr uint32_t kManager = kSetup + 0x2000;
  static constexpr uint32_t kOnline = kSetup + 0x3000;
  // The car set-up argument points 28 bytes into the setup record; Run passes the event and the
  // course as addresses of their own.
  static constexpr uint32_t kCarSetup = kSetup + 28;

  void SetUp() override {
    CarTest::SetUp();
    SetUpDrivingCourse();
    Claim(kRaceDataBlock, kOwnDataBlockSize);
    Claim(kSetup, 0x4000);
    Claim(kGameStateOnlineManagerAddress, 4);
    Claim(SelectedMainView(), 4);
    std::memset(base() + kSetup, 0, 0x4000);
    ConstructRaceManager(kManager);
    // The opponents' phases that are not built yet do nothing here.
    CopyTableWithEmptyRoutines(kOpponentCarClassTable, kOpponentCarClassTable);
    // The count is taken after the manager is constructed, so TearDown compares only what the test
    // itself allocates and releases.
    blocks_ = rex::memory::GeneralHeap().LiveBlocks();
  }
  // The release has to come before the count is compared. Tests that loop over cases have already
  // released their last cars, so this second release of the same manager must leave the heap count
  // unchanged.
  void TearDown() override {
    ReleaseRaceCars(kManager);
    EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), blocks_);
    CarTest::TearDown();
  }

  static RaceSetup& S() { return *GuestRef<RaceSetup>(kSetup); }
  static RaceManager& M() { return ManagerAt(kManager); }
  // The cars lie one after another in a single array, kRaceCarSize bytes apart. The base is read
  // from the manager on each call, so the reference belongs to the latest Run and ends with
  // ReleaseRaceCars.
  static RaceCar& PlayerCar(int32_t k) { return CarAt(M().playerCars + uint32_t(k) * kRaceCarSize); }
  static RaceCar& OpponentCar(int32_t i) { return CarAt(M().opponentCars + uint32_t(i) * kRaceCarSize); }

  // `players` player and `opponents` opponent entries in use, each car slot
  // with the fixture's CarSpec entry and course.
  static void Entries(int32_t players, int32_t opponents) {
    RaceSetup& s = S();
    // A nonzero first word marks an entry as in use. The other entries stay empty only because the
    // record was zeroed beforehand.
    for (int32_t k = 0; k < players; ++k) s.players[k].words[0] = 0x100 + uint32_t(k);
    for (int32_t i = 0; i < opponents; ++i) s.opponents[i].words[0] = 0x200 + uint32_t(i);
    // Slots without an entry get a spec and a course too, so a car that stays inactive does so for
    // its empty entry and not for a missing spec.
    for (int32_t slot = 0; slot < kRaceSetupCarSlots; ++slot) {
      s.carSpecs[slot] = kSpecEntry;
      s.carCourses[slot] = kGeometry;
    }
  }

  static void Run(uint32_t kind) {
    S().event.raceKind = kind;
    SetupRaceCars(kManager, kSetup + offsetof(RaceSetup, event), kSetup + offsetof(RaceSetup, course), kSeed, kCarSetup);
  }

  // The random words the cars get, in the order they are reset.
  static std::vector<uint32_t> Randoms(int cars) {
    std::vector<uint32_t> words;
    uint32_t state = kSeed;
    for (int c = 0; c < cars; ++c) {
      // The step is written out here instead of calling NextRaceRandom, which keeps the expected
      // words independent of the function under test. Arithmetic wraps at 32 bits: from seed 12345
      // the first step gives 21562465348, which wraps to 87628868.
      const uint32_t s1 = state * 1664525u + 1013904223u;
      const uint32_t s2 = s1 * 1664525u + 1013904223u;
      state = s2;
      // The sum of the two draws also wraps before the shift, so the top bit of a car's word is
      // always 0.
      words.push_back((s1 + s2) >> 1);
    }
    return words;
  }

  std::size_t blocks_ = 0;
};

// From state 0 the step gives the bare increment. Feeding that back in checks the multiplier and
// the wrap: 1013904223 * 1664525 + 1013904223 leaves 1196435762 modulo 2^32.
TEST_F(RaceStart, TheRandomStepIsTheRaceGenerator) {
  EXPECT_EQ(NextRaceRandom(0), 1013904223u);
  EXPECT_EQ(NextRaceRandom(1013904223u), 1196435762u);
}

// Kinds 0 and 1 give the same flags and cars, and kind 10 adds 0x1000 to the flags. Kind 2 marks
// its second player's car 0x8001, where kind 3 gives each player plain kind 1. Kind 5 builds no
// cars although its entries are filled, yet the seed and the event are still stored.
TEST_F(RaceStart, TheRaceKindChoosesFlagsAndCars) {
  struct Case {
    uint32_t kind;
    int32_t player_entries, opponent_entries;
    uint32_t flags;
    int32_t players, opponents;
    std::vector<int32_t> kinds;  // players, then opponents
  } const cases[] = {
      {0, 1, 2, 3, 1, 2, {1, 2, 2}},
      {1, 1, 2, 3, 1, 2, {1, 2, 2}},
      {10, 1, 2, 0x1003, 1, 2, {1, 2, 2}},
      {2, 2, 0, 1, 2, 0, {1, 0x8001}},
      {3, 3, 0, 3, 3, 0, {1, 1, 1}},
      {5, 1, 2, 0, 0, 0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    std::memset(base() + kSetup, 0, sizeof(RaceSetup));
    Entries(k.player_entries, k.opponent_entries);
    // A two-view race before this one ended on view 1.
    WriteBE<int32_t>(SelectedMainView(), 1);
    Run(k.kind);
    EXPECT_EQ(ReadBE<int32_t>(SelectedMainView()), 0) << "the race audio hears through the first view again";
    const RaceManager& m = M();
    EXPECT_EQ(m.raceFlags, k.flags);
    EXPECT_EQ(m.playerCount, k.players);
    EXPECT_EQ(m.opponentCount, k.opponents);
    EXPECT_EQ(m.randomStart, kSeed);
    EXPECT_EQ(m.event.raceKind, k.kind);
    // Every car is reset with two draws, players first; an opponent's spec
    // binding then draws its first wander time from its own word.
    const std::vector<uint32_t> randoms = Randoms(int(k.kinds.size()));
    for (std::size_t c = 0; c < k.kinds.size(); ++c) {
      const RaceCar& car = int32_t(c) < k.players ? PlayerCar(int32_t(c)) : OpponentCar(int32_t(c) - k.players);
      EXPECT_EQ(car.kind, k.kinds[c]) << c;
      // The opponent's extra draw advances the car's own seed, one step past its reset word, and
      // not the race's generator.
      EXPECT_EQ(car.seed, int32_t(c) < k.players ? randoms[c] : NextRaceRandom(randoms[c])) << c;
      EXPECT_EQ(car.active, 1) << c;
    }
    // The shared state moves by two draws a car. Case 0 has three cars and so six draws; kind 5
    // has none and leaves the state at the seed.
    uint32_t state = kSeed;
    for (std::size_t draw = 0; draw < 2 * k.kinds.size(); ++draw) state = NextRaceRandom(state);
    EXPECT_EQ(m.randomState, state);
    if (k.kinds.empty()) {
      EXPECT_EQ(m.carTable, 0u) << "no variant: no cars";
    }
    // The manager outlives the loop pass, so its cars are released before the next case builds new
    // ones.
    ReleaseRaceCars(kManager);
  }
}

// Kind 2 allocates for two cars whatever the entries say, but the count, the car table and the
// random draws cover just the car whose entry is in use.
TEST_F(RaceStart, TwoPlayersWithAnEmptySecondEntryCountOneCar) {
  Entries(1, 0);
  Run(2);
  const RaceManager& m = M();
  EXPECT_EQ(m.playerCount, 1);
  // The number of constructed cars is stored kCarArrayHeader bytes before the first car.
  EXPECT_EQ(ReadBE<int32_t>(m.playerCars - kCarArrayHeader), 2) << "both cars are constructed";
  EXPECT_EQ(ReadBE<uint32_t>(m.carTable), uint32_t(m.playerCars));
  EXPECT_EQ(ReadBE<uint32_t>(m.startOrderTable), uint32_t(m.playerCars));
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(m.carTable), 16u) << "one pointer (a 16-byte block)";
  EXPECT_EQ(PlayerCar(0).active, 1);
  EXPECT_EQ(PlayerCar(1).active, 0);
  // One car was reset, so two draws were taken; the empty second car takes none.
  EXPECT_EQ(M().randomState, NextRaceRandom(NextRaceRandom(kSeed)));
}

TEST_F(RaceStart, AFailedTwoPlayerAllocationSetsUpNoCars) {
  Entries(2, 0);
  // The first heap request inside Run fails. The manager must then hold zero counts and null
  // pointers, and TearDown must still be able to release it.
  rex::memory::GeneralHeap().FailNextAllocationsForTesting(1);
  Run(2);
  EXPECT_EQ(M().playerCount, 0);
  EXPECT_EQ(M().opponentCount, 0);
  EXPECT_EQ(M().playerCars, 0u);
  EXPECT_EQ(M().carTable, 0u);
}

TEST_F(RaceStart, PlayersOnlyTakeTheirStartPairsLapsAndStyles) {
  Entries(4, 0);
  const float zero = kCarConstants->zero;
  // Player k's pair (distance, second value) at course +444 + 8k; the
  // third and fourth follow the first two pairs.
  const float distances[] = {zero - 0.5f, zero, 2.0f, 3.0f};
  // Distances just below, on and beyond the line: -0.5 starts a car at lap -1, while exactly zero
  // already counts as lap 0.
  for (uint32_t k = 0; k < 4; ++k) {
    WriteBE<float>(kSetup + offsetof(RaceSetup, course) + 444 + 8 * k, distances[k]);
    WriteBE<float>(kSetup + offsetof(RaceSetup, course) + 448 + 8 * k, 0.0f);
  }
  const int32_t styles[] = {0, 1, 2, 3};
  for (int k = 0; k < 4; ++k) S().playerStartStyles[k] = styles[k];
  S().catchUpLevel = 6;
  Run(3);
  const int32_t laps[] = {-1, 0, 0, 0};
  // Style 1 shows up in the start flags and style 2 in the separate style word; styles 0 and 3
  // leave both at zero.
  const int32_t flags[] = {0, 1, 0, 0};
  const int32_t style_words[] = {0, 0, 1, 0};
  // Adding one loop keeps the remainder's argument from going negative. Car 0 stands at 15.5 with
  // a pair distance of -0.5, so 15.5 + 0.5 + 16 = 32, two whole loops with remainder 0.
  const float loop = float(vk8test::FixtureCourse::kLoopPoints);
  for (int32_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const RaceCar& c = PlayerCar(k);
    EXPECT_EQ(c.startLaps, laps[k]);
    // Each car stands at its own pair's distance (the pairs lie half a point
    // and more apart; settling moves a car by a few thousandths).
    EXPECT_NEAR(std::fmod(float(c.tracker.courseDistance) - distances[k] + loop, loop), 0.0f, 0.05f);
    EXPECT_EQ(c.startFlags, flags[k]);
    EXPECT_EQ(ReadBE<int32_t>(M().playerCars + uint32_t(k) * kRaceCarSize + kCarStartStyle), style_words[k]);
    EXPECT_EQ(c.driverIndex, k);
  }
  EXPECT_EQ(M().catchUpLevel, 6);
  // The car table ends sorted by course distance, greatest first: the car
  // half a point behind the line stands at 15.5 of the 16-point loop, then
  // the cars at 3 and 2 points and the one on the line.
  const auto car = [](int32_t k) { return M().playerCars + uint32_t(k) * kRaceCarSize; };
  std::vector<uint32_t> table;
  for (uint32_t i = 0; i < 4; ++i) table.push_back(ReadBE<uint32_t>(M().carTable + 4 * i));
  EXPECT_EQ(table, (std::vector<uint32_t>{car(0), car(3), car(2), car(1)}));
}

// The flags depend on the race kind and are the same for player and opponent, while the style word
// follows the player's style alone: style 2 gives 1 in kind 0 and in kind 1.
TEST_F(RaceStart, StartFlagsFollowTheEventInOrdinaryRaces) {
  struct Case {
    uint32_t kind;
    int32_t player_style, flags, style_word;
  } const cases[] = {{0, 2, 6, 1}, {10, 0, 6, 0}, {1, 2, 0, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    std::memset(base() + kSetup, 0, sizeof(RaceSetup));
    Entries(1, 1);
    // With 5 here and 1 in startFlagExtra, kinds 0 and 10 expect 6, the sum; combining the bits
    // would give 5. Kind 1 expects 0 from the same inputs.
    WriteBE<int32_t>(kSetup + offsetof(RaceSetup, event) + 44, 5);
    S().startFlagExtra = 1;
    S().playerStartStyles[0] = k.player_style;
    Run(k.kind);
    EXPECT_EQ(PlayerCar(0).startFlags, k.flags);
    EXPECT_EQ(OpponentCar(0).startFlags, k.flags);
    EXPECT_EQ(ReadBE<int32_t>(M().playerCars + kCarStartStyle), k.style_word);
    ReleaseRaceCars(kManager);
  }
}

// Here the start style comes from the online manager and not from the setup's playerStartStyles,
// which stay zero. Role 2 turns the local car's kind into 0x1001, and style 1 sets the start flag
// on local and remote cars alike.
TEST_F(RaceStart, TheOnlineRaceSetsUpTheLocalCarAndTheUsedRemoteEntries) {
  Claim(kOnline, 0x800);
  WriteBE<uint32_t>(kGameStateOnlineManagerAddress, kOnline);
  struct Case {
    uint32_t role;
    int32_t style, local_kind, local_flags, remote_flags;
  } const cases[] = {{1, 1, 1, 1, 1}, {2, 0, 0x1001, 0, 0}, {1, 3, 1, 0, 0}};
  for (const Case& k : cases) {
    // The trace number joins role and style, giving 11, 20 and 13, because role 1 occurs twice.
    SCOPED_TRACE(k.role * 10 + uint32_t(k.style));
    std::memset(base() + kSetup, 0, sizeof(RaceSetup));
    Entries(1, 0);
    // The gap at entry 1 shows that a remote car keeps the index of its entry: cars 0 and 2 run
    // and car 1 stays idle, though the opponent count is the full kOnlineOpponentCars.
    S().opponents[0].words[0] = 1;
    S().opponents[2].words[0] = 1;  // entry 1 is empty
    WriteBE<uint32_t>(kOnline + kOnlineLocalPlayerOffset + kPlayerRecordRoleOffset, k.role);
    WriteBE<int32_t>(kOnline + kOnlineStartStyleOffset, k.style);
    Run(4);
    const RaceManager& m = M();
    EXPECT_EQ(m.raceFlags, 3u);
    EXPECT_EQ(m.opponentCount, kOnlineOpponentCars);
    EXPECT_EQ(PlayerCar(0).kind, k.local_kind);
    EXPECT_EQ(PlayerCar(0).startFlags, k.local_flags);
    EXPECT_EQ(PlayerCar(0).remoteSeeded, 1);
    EXPECT_EQ(OpponentCar(0).kind, kCarKindOnlineRemote);
    EXPECT_EQ(OpponentCar(0).active, 1);
    EXPECT_EQ(OpponentCar(0).startFlags, k.remote_flags);
    EXPECT_EQ(OpponentCar(1).active, 0) << "an empty entry's car is not set up";
    EXPECT_EQ(OpponentCar(2).active, 1);
    uint32_t state = kSeed;
    // The local car and two remote cars take two draws each; the empty entry takes none.
    for (int draw = 0; draw < 6; ++draw) state = NextRaceRandom(state);
    EXPECT_EQ(m.randomState, state) << "three cars reset";
    ReleaseRaceCars(kManager);
  }
}

TEST_F(RaceStart, ACarSlotWithoutItsSpecStaysInactive) {
  vk8test::LogCapture log;
  Entries(1, 2);
  // Slot 5 is the second opponent's. Its entry stays in use, so the missing spec is the one reason
  // for the car to be left out.
  S().carSpecs[5] = 0;
  Run(0);
  EXPECT_EQ(PlayerCar(0).active, 1);
  EXPECT_EQ(OpponentCar(0).active, 1);
  EXPECT_EQ(OpponentCar(1).active, 0);
  EXPECT_TRUE(log.Contains("[race] car slot 5 has no CarSpec entry or course; its car stays inactive"));
  // Four draws cover the player and the first opponent; the skipped car does not advance the
  // generator.
  EXPECT_EQ(M().randomState, NextRaceRandom(NextRaceRandom(NextRaceRandom(NextRaceRandom(kSeed)))));
}

}  // namespace
