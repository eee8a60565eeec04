/*
 * Exercises the ranking list from building to published standings. Build takes one snapshot entry
 * per car, sorts the entries and writes the outcome to the order array and to each car's place
 * word. Later changes to a car reach the order only after a refresh and a sort, which is why
 * several tests call those two in turn. The comparison rules are checked on their own with tables
 * of single entries, offline and online, and the last test follows the standings into the race
 * results.
 */
#include "game/race_modes/ranking.h"

#include <cstring>
#include <string>

#include "game/race_modes/race_globals.h"
#include "ranking_test.h"

namespace {

using namespace game;
using racemodestest::RankingTest;
using Slots = std::vector<int>;

// ---- Set-up, look-ups and marks -------------------------------------------------

TEST_F(RankingTest, BuildMakesOneEntryPerCarSortedAndPublishesTheOrder) {
  Field(1, 3);
  Place(0, 10.0f, 0);
  Place(4, 30.0f, 0);
  Place(5, 20.0f, 0);
  Place(6, 5.0f, 0);
  // This and the stale split, lap row and finish words below are set so that Build's resets can be
  // seen.
  WriteBE<int32_t>(LapRankingFlag(), 0);
  B().splitIndex[4] = 2;
  B().lapRow[4] = 5;
  WriteBE<int32_t>(setup_ + 64, 0x11223344);  // the settings block's first word
  L().finishWord = 9;
  Build();
  EXPECT_EQ(L().count, 4);
  EXPECT_EQ(L().localCar, Car(0));
  EXPECT_EQ(L().header.raceKind, 0);
  EXPECT_EQ(ReadBE<int32_t>(list_ + 76), 0x11223344);
  EXPECT_EQ(L().finishWord, 0);
  EXPECT_EQ(L().k, 0.5f);
  EXPECT_EQ(L().carManager, manager_);
  EXPECT_EQ(ReadBE<int32_t>(LapRankingFlag()), 1);
  EXPECT_EQ(B().splitIndex[4], 0);
  EXPECT_EQ(B().lapRow[4], 0);
  // Distances 30, 20, 10 and 5 belong to slots 4, 5, 0 and 6.
  EXPECT_EQ(Order(), (Slots{4, 5, 0, 6}));
  EXPECT_EQ(OrderArray(), (Slots{4, 5, 0, 6}));
  // Place words count from 0, so the leader holds 0.
  for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(ReadBE<int32_t>(E(p).car + kCarPlaceOffset), p);
  // The entries' words by car.
  for (int32_t i = 0; i < 4; ++i) {
    const RankingEntry& e = E(i);
    const int slot = Slot(e.car);
    SCOPED_TRACE(slot);
    // The local player has index -1, and opponents count from 0 at slot 4.
    EXPECT_EQ(e.index, slot == 0 ? -1 : slot - 4);
    EXPECT_EQ(e.tieBreak, 100 + slot);
    EXPECT_EQ(e.state, 0);
    EXPECT_EQ(e.time, kNoRaceTime);
    EXPECT_EQ(e.finishTime, kNoRaceTime);
    EXPECT_EQ(e.distance, float(C(slot).tracker.courseDistance));
  }
}

TEST_F(RankingTest, ASecondBuildFreesTheFirstArrays) {
  Field(1, 2);
  Build();
  const std::size_t blocks = LiveBlocks();
  Build();
  // An equal count means the second build replaced both arrays without leaking the first pair.
  EXPECT_EQ(LiveBlocks(), blocks);
}

TEST_F(RankingTest, WithASecondPlayerEntryOneIsPlayerCarTwo) {
  Field(2, 0);
  Place(0, 10.0f, 0);
  Place(1, 20.0f, 0);
  Build(1);
  ASSERT_EQ(L().count, 2);
  EXPECT_EQ(Order(), (Slots{1, 0}));
  // The second player leads here with index 0, the same index the first opponent has in a race
  // without a second player.
  EXPECT_EQ(E(0).index, 0);
  EXPECT_EQ(E(1).index, -1);
}

TEST_F(RankingTest, FindLocalRankingEntry) {
  // Without an entry array the answer is 0, not the -1 given when entries are searched in vain. A
  // caller cannot take 0 as proof of a match.
  EXPECT_EQ(FindLocalRankingEntry(list_), 0);  // no entry array
  Field(1, 2);
  Place(0, 5.0f, 0);
  Place(4, 30.0f, 0);
  Place(5, 20.0f, 0);
  Build();
  EXPECT_EQ(FindLocalRankingEntry(list_), 2);
  L().count = 0;
  EXPECT_EQ(FindLocalRankingEntry(list_), -1);
  L().count = 3;
  L().localCar = Car(9);
  EXPECT_EQ(FindLocalRankingEntry(list_), -1);
}

TEST_F(RankingTest, FindRankingEntryByCarWordGivesZeroForEntryZeroAndForNoMatch) {
  Field(1, 2);
  Place(0, 30.0f, 0);
  Place(4, 20.0f, 0);
  Place(5, 10.0f, 0);
  Build();
  EXPECT_EQ(FindRankingEntryByCarWord(list_, 100), 0);
  EXPECT_EQ(FindRankingEntryByCarWord(list_, 105), 2);
  // Field gave slot 5 the driver index 105, and at distance 10 that car is last of three. The
  // unknown word 77 below gives 0, the same answer as the leader's 100.
  EXPECT_EQ(FindRankingEntryByCarWord(list_, 77), 0);
}

TEST_F(RankingTest, FindMarkedRankingCar) {
  Field(1, 2);
  Place(0, 30.0f, 0);
  Place(4, 20.0f, 0);
  Place(5, 10.0f, 0);
  Build();
  EXPECT_EQ(FindMarkedRankingCar(list_), 0u);
  C(5).kind = 2;
  EXPECT_EQ(FindMarkedRankingCar(list_), Car(5));
  // Slot 5 is still marked, but slot 0 is found first because it leads the list. The value 0x8003
  // also shows that other bits beside 2 do not hide the mark.
  C(0).kind = 0x8003;
  EXPECT_EQ(FindMarkedRankingCar(list_), Car(0));
}

TEST_F(RankingTest, MarksOnTheLocalEntry) {
  // Makes the distance stored by the finish mark recognisable as a load of this constant.
  WriteBE<float>(kRaceModeZero, 0.25f);
  Field(1, 1);
  Place(0, 5.0f, 0);
  Place(4, 30.0f, 0);
  Build();
  MarkRankingEntryFinished(list_, 600, 650);
  EXPECT_EQ(E(1).state, 1);
  EXPECT_EQ(E(1).distance, 0.25f);
  EXPECT_EQ(E(1).time, 600);
  EXPECT_EQ(E(1).finishTime, 650);
  const struct {
    int32_t laps, state;
  } kResults[] = {{0, -1}, {-2, -1}, {1, 1}, {3, 1}};
  // The lap count decides the state: 0 or less gives -1, and 1 or more gives 1. The laps
  // themselves are stored unchanged, negative ones included.
  for (const auto& r : kResults) {
    SCOPED_TRACE(r.laps);
    MarkRankingEntryResult(list_, 700, 710, r.laps, 12.5f);
    EXPECT_EQ(E(1).state, r.state);
    EXPECT_EQ(E(1).laps, r.laps);
    EXPECT_EQ(E(1).distance, 12.5f);
    EXPECT_EQ(E(1).time, 700);
    EXPECT_EQ(E(1).finishTime, 710);
  }
  // The opponent leads with entry 0, so this catches a mark that goes to the first entry rather
  // than the local one.
  EXPECT_EQ(E(0).state, 0);
}

TEST_F(RankingTest, ClearKeepsTheOrderArrayAndFreeReleasesBoth) {
  Field(1, 2);
  const std::size_t before = LiveBlocks();
  Build();
  EXPECT_EQ(LiveBlocks(), before + 2);
  const uint32_t order = L().order;
  ClearRankingEntries(list_);
  // Only the entry array is freed; the order array stays allocated and the list still points to
  // it.
  EXPECT_EQ(LiveBlocks(), before + 1);
  EXPECT_EQ(L().entries, 0u);
  EXPECT_EQ(L().count, 0);
  EXPECT_EQ(L().localCar, 0u);
  EXPECT_EQ(L().order, order);
  Build();
  FreeRankingList(list_);
  // The build after the clear found an order array already in place, so a return to the starting
  // count shows that it was not leaked.
  EXPECT_EQ(LiveBlocks(), before);
}

// ---- Order and standings --------------------------------------------------------

struct Ahead {
  int32_t laps, state, time;
  float distance;
  // Value for the lap ranking flag. With laps level and only one side finished, 0 puts the
  // finished side ahead and 1 puts it behind.
  int32_t flag;
  // The key is the other side of the comparison, passed as plain values rather than as an entry.
  int32_t keyLaps, keyState, keyTime;
  float keyDistance;
  int32_t expected;
};
// Laps decide first. On equal laps two finished sides compare times and two unfinished sides
// compare distances. Both tests are strict, so a tie gives 0 whichever side is asked.
const Ahead kAhead[] = {
    {3, 0, 0, 1.0f, 1, 2, 0, 0, 50.0f, 1},    // more laps
    {2, 0, 0, 50.0f, 1, 3, 0, 0, 1.0f, 0},    // fewer laps
    {2, 1, 100, 0.0f, 1, 2, 1, 200, 0.0f, 1},  // both finished: the earlier time
    {2, 1, 200, 0.0f, 1, 2, 1, 100, 0.0f, 0},
    {2, 1, 100, 0.0f, 1, 2, 1, 100, 0.0f, 0},  // equal times: strict
    {2, 1, 100, 0.0f, 0, 2, 0, 0, 50.0f, 1},   // finished against unfinished, flag 0: ahead
    {2, 1, 100, 0.0f, 1, 2, 0, 0, 50.0f, 0},   // flag 1: behind
    {2, 0, 0, 50.0f, 0, 2, 1, 100, 0.0f, 0},   // unfinished against finished, flag 0
    {2, 0, 0, 50.0f, 1, 2, 1, 100, 0.0f, 1},   // flag 1
    {2, 0, 0, 50.0f, 1, 2, 0, 0, 40.0f, 1},    // distance
    {2, 0, 0, 40.0f, 1, 2, 0, 0, 40.0f, 0},    // equal distance: strict
    {2, -2, 0, 0.0f, 1, 2, 0, 0, 40.0f, 0},    // any non-zero state counts as finished
};

TEST_F(RankingTest, RanksAhead) {
  const uint32_t entry = Area(0x3000, sizeof(RankingEntry));
  for (const Ahead& a : kAhead) {
    SCOPED_TRACE(testing::Message() << a.laps << " " << a.state << " " << a.flag << " vs " << a.keyLaps << " "
                                    << a.keyState);
    RankingEntry& e = RankingEntryAt(entry);
    e.laps = a.laps;
    e.state = a.state;
    e.time = a.time;
    e.distance = a.distance;
    WriteBE<int32_t>(LapRankingFlag(), a.flag);
    // The function takes time before state, while the table lists state before time.
    EXPECT_EQ(RanksAhead(entry, a.keyLaps, a.keyTime, a.keyState, a.keyDistance), a.expected);
  }
}

struct AheadOnline {
  int32_t laps, state, time, active, tie;
  float distance;
  int32_t keyLaps, keyState, keyTime, keyActive, keyTie;
  float keyDistance;
  int32_t expected;
};
// Unlike the offline rules, finishing outranks laps and distance, and an active car beats an
// inactive one before laps are looked at. Full ties go to the lower tie-break: at time 200, 5
// beats 6, but 6 against 6 gives 0.
const AheadOnline kAheadOnline[] = {
    {2, 1, 100, 1, 5, 0, 2, 1, 200, 1, 1, 0, 1},     // both finished: time
    {2, 1, 300, 1, 5, 0, 2, 1, 200, 1, 1, 0, 0},
    {2, 1, 200, 1, 5, 0, 2, 1, 200, 1, 6, 0, 1},     // equal time: tie-break
    {2, 1, 200, 1, 6, 0, 2, 1, 200, 1, 6, 0, 0},
    {2, 1, 200, 0, 6, 0, 1, 0, 0, 1, 1, 99, 1},      // finished with laps against not
    {-1, -1, -1, 0, 6, 0, 2, 1, 200, 1, 1, 0, 0},    // retired against finished
    {0, 0, 0, 1, 1, 1.0f, 0, 0, 0, 0, 1, 50, 1},     // active against out
    {0, 0, 0, 0, 1, 50.0f, 0, 0, 0, 1, 1, 1, 0},
    {3, 0, 0, 1, 1, 1.0f, 2, 0, 0, 1, 1, 50, 1},     // laps
    {2, 0, 0, 1, 1, 40.0f, 2, 0, 0, 1, 1, 50, 0},    // distance
    {2, 0, 0, 1, 1, 40.0f, 2, 0, 0, 1, 2, 40, 1},    // equal distance: tie-break
    {2, 0, 0, 1, 2, 40.0f, 2, 0, 0, 1, 2, 40, 0},
};

TEST_F(RankingTest, RanksAheadOnline) {
  ClaimCars(1);
  const uint32_t entry = Area(0x3000, sizeof(RankingEntry));
  for (const AheadOnline& a : kAheadOnline) {
    SCOPED_TRACE(testing::Message() << a.laps << " " << a.state << " " << a.active << " vs " << a.keyLaps << " "
                                    << a.keyState << " " << a.keyActive);
    RankingEntry& e = RankingEntryAt(entry);
    e.car = Car(0);
    // The active flag is not part of the entry; it is read through the entry's car, so the car
    // must be set.
    C(0).active = a.active;
    e.laps = a.laps;
    e.state = a.state;
    e.time = a.time;
    e.tieBreak = a.tie;
    e.distance = a.distance;
    EXPECT_EQ(RanksAheadOnline(entry, a.keyLaps, a.keyTime, a.keyState, a.keyActive, a.keyTie, a.keyDistance),
              a.expected);
  }
}

TEST_F(RankingTest, EqualLapsGoByDistanceAndAnEqualDistanceKeepsTheLaterEntryBehind) {
  Field(1, 3);
  Place(0, 20.0f, 1);
  Place(4, 20.0f, 1);
  Place(5, 30.0f, 1);
  Place(6, 20.0f, 1);
  Build();
  // Slots 0, 4 and 6 all stand at 20 on lap 1 and keep the order in which they were built.
  EXPECT_EQ(Order(), (Slots{5, 0, 4, 6}));
}

TEST_F(RankingTest, WithoutTheLapFlagSnapshotsCountNoLaps) {
  Field(1, 1);
  Place(0, 10.0f, 3);
  Place(4, 20.0f, 1);
  Build();
  EXPECT_EQ(Order(), (Slots{0, 4}));  // three laps against one
  // Cleared after Build, which sets the flag to 1. Without laps only distance is left, so 20 beats
  // 10.
  WriteBE<int32_t>(LapRankingFlag(), 0);
  RefreshRankingEntries(list_);
  SortRanking(list_, 0);
  EXPECT_EQ(Order(), (Slots{4, 0}));
  EXPECT_EQ(E(0).laps, 0);
  EXPECT_EQ(E(1).laps, 0);
}

TEST_F(RankingTest, TheLapOffsetIsAddedToTheSnapshotLaps) {
  Field(1, 0);
  Place(0, 10.0f, 2);
  WriteBE<int32_t>(LapOffsetWord(), 5);
  Build();
  // Two laps driven plus the offset of 5.
  EXPECT_EQ(E(0).laps, 7);
}

TEST_F(RankingTest, AnInactiveCarGetsOutOfRaceLapsAndDropsBehindEveryOther) {
  WriteBE<float>(kRaceModeZero, 0.25f);
  Field(1, 2);
  Place(0, 10.0f, 0);
  Place(4, 90.0f, 2);
  Place(5, 20.0f, 0);
  Build();
  EXPECT_EQ(Order(), (Slots{4, 5, 0}));
  C(4).active = 0;
  RefreshRankingEntries(list_);
  SortRanking(list_, 0);
  EXPECT_EQ(Order(), (Slots{5, 0, 4}));
  // Slot 4 led by two laps. A lap count of -99 puts it behind both active cars, although the
  // comparison has no separate test for activity.
  EXPECT_EQ(E(2).laps, -99);
  EXPECT_EQ(E(2).distance, 0.25f);
  EXPECT_EQ(ReadBE<int32_t>(Car(4) + kCarPlaceOffset), 2);
}

TEST_F(RankingTest, SortingFromTheLastEntryChangesNoOrderButRewritesTheOrderArrayAndPlaces) {
  Field(1, 2);
  Place(0, 10.0f, 0);
  Place(4, 30.0f, 0);
  Place(5, 20.0f, 0);
  Build();
  // Entries out of order by distance, order array and place words cleared.
  Place(0, 50.0f, 0);
  RefreshRankingEntries(list_);
  for (int32_t p = 0; p < 3; ++p) {
    WriteBE<uint32_t>(L().order + 4 * uint32_t(p), 0);
    // Maps p = 0, 1, 2 to slots 0, 4 and 5.
    WriteBE<int32_t>(Car(p == 0 ? 0 : 3 + p) + kCarPlaceOffset, 9);
  }
  // With three entries, 2 is the last index, and 3 and 7 lie past the end. None of them moves an
  // entry, so slot 0 stays last despite its 50, yet the order array and places are written again.
  for (const int32_t start : {2, 3, 7}) {
    SortRanking(list_, start);
    EXPECT_EQ(Order(), (Slots{4, 5, 0}));
    EXPECT_EQ(OrderArray(), (Slots{4, 5, 0}));
    EXPECT_EQ(ReadBE<int32_t>(Car(0) + kCarPlaceOffset), 2);
  }
  // A sort from 0 finally uses the refreshed distances 50, 30 and 20.
  SortRanking(list_, 0);
  EXPECT_EQ(Order(), (Slots{0, 4, 5}));
}

TEST_F(RankingTest, SortRankingWithoutEntriesDoesNothing) {
  Field(1, 1);
  // A count without an entry array: both sorts must check the array, not the count, before they
  // read entries.
  L().count = 2;
  SortRanking(list_, 0);
  SortRankingOnline(list_, 0);
  EXPECT_EQ(L().order, 0u);
}

TEST_F(RankingTest, UpdateRankingCopiesTheOfflineStandings) {
  Field(1, 2);
  Place(0, 10.0f, 0);
  Place(4, 30.0f, 0);
  Place(5, 20.0f, 0);
  Build();
  // Filled after Build, so a result slot that UpdateRanking skips keeps 0x5A.
  Fill(kRaceModeGlobalsAddress, kRaceModeGlobalsSize, 0x5A);
  E(0).state = 1;
  E(0).finishTime = 4321;
  E(0).laps = 1;
  C(5).active = 0;
  UpdateRanking(list_);
  RaceModeGlobals& r = Results();
  EXPECT_EQ(r.resultCount, 3);
  EXPECT_EQ(Order(), (Slots{4, 0, 5}));
  // Slot 4's entry record is filled with 0x10 + 4; the first and the last checked byte show that
  // the whole span was copied.
  EXPECT_EQ(r.entries[0][0], 0x14);
  EXPECT_EQ(r.entries[0][139], 0x14);
  EXPECT_EQ(r.entries[1][0], 0x10);
  EXPECT_EQ(r.resultTimes[0], 4321);
  // Slot 0 has not finished, so its time is -1.
  EXPECT_EQ(r.resultTimes[1], -1);
  // The inactive car's place is skipped.
  EXPECT_EQ(r.entries[2][0], 0x5A);
  // The count above is still 3, so it includes the inactive car, whose place keeps its old
  // contents.
  EXPECT_EQ(uint32_t(r.resultTimes[2]), 0x5A5A5A5Au);
}

}  // namespace
