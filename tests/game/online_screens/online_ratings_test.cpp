// The ratings of an online race (the tables, the stakes' cap, the local
// write and every place's write, read back from the test store), the result
// flow's session helpers, the awards and online counters, and the personal
// statistics step.
#include "game/online_screens/online_result_screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "console/online_service.h"
#include "game/achievements/achievement_table.h"
#include "game/data_tables/data_registry.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/unlock_evaluation.h"
#include "game/game_flow/game_state.h"
#include "game/online_screens/online_player_list.h"
#include "game/race_modes/race_globals.h"
#include "game/session_transport/session_stats.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "game_folder.h"
#include "race_sounds.h"
#include "result_screen_fixture.h"

namespace {

using namespace game;

using resultscreentest::kLocalId;
using resultscreentest::Ratings;

// Four players with ratings 5000, 3000, 3000 and 1000 (the local player
// second): stakes of a tenth, a pot of 1200, equal stakes in inclusion
// order; a share of 500 / 1200 is within the four-player limit of 0.5.
TEST_F(Ratings, TheTablesTakeEveryPlayerWithAPeerRecordInInclusionOrder) {
  LocalRating(3000, 0);
  AddRemote(0, 5000);
  AddRemote(1, 7777, false);  // no peer record: left out
  AddRemote(2, 3000);
  AddRemote(3, 1000);
  Places({0, -1, 2, 3, 1});
  Results().resultCount = 4;
  PrepareOnlineRatings(kScreen);
  const int32_t slots[] = {-1, 0, 2, 3}, keys[] = {40, 41, 43, 44}, ratings[] = {3000, 5000, 3000, 1000};
  const int32_t stakes[] = {300, 500, 300, 100}, order[] = {1, 0, 2, 3};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(R().ratingSlots[i], slots[i]) << i;
    EXPECT_EQ(R().peerKeys[i], keys[i]) << i;
    EXPECT_EQ(R().ratings[i], ratings[i]) << i;
    EXPECT_EQ(R().stakes[i], stakes[i]) << i;
    EXPECT_EQ(R().stakeOrder[i], order[i]) << i;
  }
  EXPECT_EQ(R().ratingSlots[4], kNoRatingSlot) << "an entry nobody fills";
  EXPECT_EQ(R().pot, 1200);
  EXPECT_EQ(R().averageRating, 3000);
}

// The cap by field size: (ratings, N, stakes after, pot after).
TEST_F(Ratings, StakesTooLargeForTheFieldComeDownToTheNextStake) {
  struct Case {
    const char* what;
    std::vector<int32_t> ratings;  // the local player first
    int32_t n;
    std::vector<int32_t> stakes;
    int32_t pot, average;
  };
  const Case cases[] = {
      {"two players: 900 of 1000 is above 0.8", {9000, 1000}, 2, {100, 100}, 200, 5000},
      {"three: 700 and 200 of 1000 (0.7 > 0.6), then 200 of 500 (0.4)", {7000, 2000, 1000}, 3, {200, 200, 100}, 500,
       3333},
      {"one player owns the pot (share 1.0, not above)", {4000}, 1, {400}, 400, 4000},
      {"equal stakes stop the cap", {5000, 5000}, 2, {500, 500}, 1000, 5000},
      {"a pot of 0 caps nothing", {1000, -1000}, 2, {100, -100}, 0, 0},
      {"N = 0: nothing included, average 0", {5000}, 0, {0}, 0, 0},
  };
  for (const Case& c : cases) {
    LocalRating(c.ratings[0], 0);
    std::vector<int32_t> slots = {-1};
    for (std::size_t i = 1; i < c.ratings.size(); ++i) {
      AddRemote(int32_t(i - 1), c.ratings[i]);
      slots.push_back(int32_t(i - 1));
    }
    Places(slots);
    Results().resultCount = c.n;
    PrepareOnlineRatings(kScreen);
    for (std::size_t i = 0; i < c.stakes.size(); ++i) EXPECT_EQ(R().stakes[i], c.stakes[i]) << c.what << " " << i;
    EXPECT_EQ(R().pot, c.pot) << c.what;
    EXPECT_EQ(R().averageRating, c.average) << c.what;
  }
}

// The local write by place: winnings of the place's points share of the
// pot, the bonus while net word 2 + 1 is 9 or less, the ceiling.
TEST_F(Ratings, TheLocalWriteGivesTheNewRatingAndRatedRaces) {
  OpenSession();
  struct Case {
    const char* what;
    int32_t localRating;
    uint32_t races;
    int32_t place, places;
    int64_t rating;
    int32_t value3;
  };
  // Four players 5000 (local), 3000, 3000, 1000: pot 1200, points total 29.
  const Case cases[] = {
      {"first: 10 x 1200 / 29 = 413.8 -> 414, c 9 gets the bonus", 5000, 8, 0, 4, 5000 - 500 + 414 + 1000, 9},
      {"first with c 10: no bonus", 5000, 9, 0, 4, 5000 - 500 + 414, 10},
      {"third: 6 x 1200 / 29 = 248.3 -> 248", 5000, 20, 2, 4, 5000 - 500 + 248, 10},
      {"fourth: 5 x 1200 / 29 = 206.9 -> 207", 5000, 20, 3, 4, 5000 - 500 + 207, 10},
      {"ninth of nine wins nothing and loses the stake", 5000, 20, 8, 9, 5000 - 500, 10},
      {"ninth, new player: the bonus still", 5000, 0, 8, 9, 5000 - 500 + 1000, 1},
      {"alone near the ceiling: 999990 + 1000 -> 999999", 999990, 0, 0, 1, 999999, 1},
  };
  for (const Case& c : cases) {
    LocalRating(c.localRating, c.races);
    std::vector<int32_t> slots;
    if (c.places > 1) {
      AddRemote(0, 3000);
      AddRemote(1, 3000);
      AddRemote(2, 1000);
    }
    for (int32_t k = 0, other = 0; k < c.places; ++k) slots.push_back(k == c.place ? -1 : (other++ % 3));
    Places(slots);
    Results().resultCount = c.places > 4 ? 4 : c.places;  // the rating tables of four players
    PrepareOnlineRatings(kScreen);
    Results().resultCount = c.places;
    EXPECT_EQ(WriteOnlineRatingStats(kScreen, c.place), 0u) << c.what;
    const Written w = WrittenRow(kLocalId);
    ASSERT_TRUE(w.found) << c.what;
    EXPECT_EQ(w.rating, c.rating) << c.what;
    ASSERT_EQ(w.columns.size(), 3u) << c.what;
    EXPECT_EQ(w.columns[2], c.value3) << c.what;
  }
}

TEST_F(Ratings, ALocalWriteUsesEntryZeroForAnUnlistedSlotAndRefusesAPlaceWithoutAPlayer) {
  OpenSession();
  LocalRating(2000, 20);
  AddRemote(0, 9000);
  Places({0, -1});
  PrepareOnlineRatings(kScreen);
  // Place 0 names slot 0 at entry 1; its slot word now names slot 9 (no entry): entry 0's (local) values.
  Results().values.online.slots[0] = 9;
  Results().identities[0] = 0x900;
  EXPECT_EQ(WriteOnlineRatingStats(kScreen, 0), 0u);
  const Written w = WrittenRow(0x900);
  ASSERT_TRUE(w.found);
  // Entry 0: rating 2000, stake 200 (the pot 1100 after the cap of 900 of 1100 at 0.8 is 200 + 200 = 400;
  // first of two: 10 x 400 / 18 = 222.2 -> 222); slot 9 reads no player: c = 1, the bonus.
  EXPECT_EQ(R().pot, 400);
  EXPECT_EQ(w.rating, 2000 - 200 + 222 + 1000);
  ASSERT_EQ(w.skill.size(), 2u);
  EXPECT_EQ(w.skill[1], 40) << "entry 0's peer key";
  for (int32_t place : {-1, 14, 15, 16}) EXPECT_EQ(WriteOnlineRatingStats(kScreen, place), kStatsGeneralFailure) << place;
}

// Every place's write: relative scores N - k for finished places, 0 for
// the empty one (the local player's place 1 here), which is not counted, so
// the last place's record is not written; the winnings of place k in stake
// entry k, the bonus, negative ratings kept, the local place word.
TEST_F(Ratings, EveryPlaceIsWrittenWithItsScoreAndRating) {
  OpenSession();
  LocalRating(1000, 0);
  AddRemote(0, 1000);
  AddRemote(1, -5000);
  AddRemote(2, 4000);
  NetWord2(Net(0)) = 9;
  NetWord2(Net(1)) = 30;
  Places({0, -1, 1, 2}, {9000, -2, 15000, 16000});
  PrepareOnlineRatings(kScreen);
  // Stakes 100, 100, -500, 400 (pot 100): 400 / 100 is above 0.5, so 400
  // comes down to 100 and the pot is -200.
  ASSERT_EQ(R().pot, -200);
  ASSERT_EQ(R().stakes[3], 100);
  SubmitResultStats(kScreen);
  EXPECT_EQ(Results().localPlace, 1) << "the local player's place";
  EXPECT_EQ(GuestRef<StatsWriteState>(R().statsWrite)->state, kStatsStateWritten);
  // Points total 29 of -200: -68.97 -> -69, -55.17 -> -55, -41.38 -> -41, -34.48 -> -34.
  const Written first = WrittenRow(0x900), second = WrittenRow(kLocalId);
  const Written third = WrittenRow(0x901), fourth = WrittenRow(0x902);
  ASSERT_TRUE(first.found && second.found && third.found);
  EXPECT_EQ(first.rating, 1000 - 100 - 69) << "c 10: no bonus";
  EXPECT_EQ(first.columns[2], 10);
  EXPECT_EQ(second.rating, 1000 - 100 - 55 + 1000);
  EXPECT_EQ(second.columns[2], 1);
  EXPECT_EQ(third.rating, -5000 + 500 - 41) << "a negative rating is written as it is";
  EXPECT_EQ(third.columns[2], 10);
  ASSERT_EQ(first.skill.size(), 2u);
  EXPECT_EQ(first.skill[0], 4) << "N - 0";
  EXPECT_EQ(second.skill[0], 0) << "the empty place";
  EXPECT_EQ(third.skill[0], 2);
  EXPECT_EQ(first.skill[1], 41);
  EXPECT_EQ(second.skill[1], 40);
  EXPECT_FALSE(fourth.found) << "three counted: the fourth record is past them";
  const int32_t stakes[] = {-69, -55 + 1000, -41, -34 + 1000};
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(R().stakes[k], stakes[k]) << k;
}

// The race's end writes the local player's new rating, then the result
// screen writes every place: the local player's row stays the new rating
// (its stake, not its winnings, is taken off before the winnings are
// added). Two new players at 1000: stakes 100, pot 200; 111 and 89 won.
TEST_F(Ratings, EveryPlacesWriteAfterTheLocalWriteKeepsTheLocalPlayersNewRating) {
  OpenSession();
  for (int32_t local_place : {0, 1}) {
    SCOPED_TRACE(local_place);
    LocalRating(1000, 0);
    AddRemote(0, 1000);
    Places(local_place == 0 ? std::vector<int32_t>{-1, 0} : std::vector<int32_t>{0, -1}, {30000, 31000});
    PrepareOnlineRatings(kScreen);
    ASSERT_EQ(R().pot, 200);
    const int64_t local_rating = local_place == 0 ? 2011 : 1989, other_rating = local_place == 0 ? 1989 : 2011;
    EXPECT_EQ(WriteOnlineRatingStats(kScreen, local_place), 0u);
    EXPECT_EQ(WrittenRow(kLocalId).rating, local_rating);
    SubmitResultStats(kScreen);
    EXPECT_EQ(WrittenRow(kLocalId).rating, local_rating);
    EXPECT_EQ(WrittenRow(0x900).rating, other_rating);
  }
}

TEST_F(Ratings, TheWinningsOfAPlaceFollowThePointsTotal) {
  struct Case {
    int32_t place, n, pot, winnings;
  };
  const Case cases[] = {
      {0, 1, 777, 777},           // total 10: the whole pot
      {0, 10, 390, 100},          // total 39
      {7, 10, 390, 10},
      {8, 10, 390, 0},            // places 8 and 9 win nothing
      {9, 10, 390, 0},
      {1, 2, 9, 4},               // 8 x 9 / 18 = 4.0
      {0, 2, 1, 1},               // 10 / 18 = 0.56 rounds up
      {1, 2, 1, 0},               // 8 / 18 = 0.44 rounds down
      {0, 1, 0x7FFFFFFF, -1},     // 10 x pot wraps to -10 as a 32-bit product
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceWinnings(c.place, c.n, c.pot), c.winnings) << c.place << " " << c.n;
  ResultConstants().pointsStart = -10.0f;
  EXPECT_EQ(PlaceWinnings(0, 1, 0), std::numeric_limits<int32_t>::min()) << "0 / 0: not a number";
  EXPECT_EQ(PlaceWinnings(0, 1, 5), std::numeric_limits<int32_t>::max()) << "50 / 0: saturates";
}

TEST_F(Ratings, TheSessionHelpersFollowTheOnlineState) {
  for (int32_t state = -2; state < 22; ++state) {
    B().state = state;
    const bool idle = state == 0 || state == 4 || state == 5 || state == 8 || state == 9 || state == 12 ||
                      state == 13 || state == 16 || state == 17;
    EXPECT_EQ(IsOnlineActivityBusy(kScreen), idle ? 0 : 1) << state;
  }
  B().state = 1;
  ClearStatsWriteState(R().statsWrite);
  GuestRef<StatsWriteState>(R().statsWrite)->state = kStatsStateWritten;
  EXPECT_EQ(PollStatsWriteState(kScreen), kStatsStateWritten) << "still in session";
  B().state = 4;
  EXPECT_EQ(PollStatsWriteState(kScreen), kStatsStateAbandoned);
}

TEST_F(Ratings, LeavingEndsAClientsSessionAndMakesTheHostLeave) {
  B().state = 1;
  T().hosting = 0;
  LeaveOnlineSessionForScreen(kScreen);
  EXPECT_EQ(R().dialogDisplayB, 1);
  EXPECT_EQ(B().state, 3) << "a client ends the session at once";
  EXPECT_NE(B().subState, 7);
  B().state = 1;
  R().dialogDisplayB = 0;
  T().hosting = 1;
  LeaveOnlineSessionForScreen(kScreen);
  EXPECT_EQ(R().dialogDisplayB, 1);
  EXPECT_EQ(B().subState, 7) << "the host begins the leave";
  EXPECT_EQ(B().state, 1) << "and keeps its session until the leave ends it";
}

// Awards and online counters of an online result (mode 10 unless told):
// (set-up, counters after, awards marked).
TEST_F(Ratings, AnOnlineResultCountsTheRaceAndMarksTheAwardsReached) {
  struct Case {
    const char* what;
    int32_t mode, places, localPlace, wins, wordR, otherRegion;
    int32_t races, winsAfter, results, opponents;
    std::vector<int32_t> awards;
  };
  const Case cases[] = {
      {"a win against a player of another region", 10, 3, 0, 0, 1, 1, 1, 1, 1, 2, {1}},
      {"second, the same region", 10, 3, 1, 0, 1, 0, 1, 0, 0, 2, {}},
      {"the 50th win", 10, 2, 0, 49, 1, 0, 1, 50, 0, 1, {12}},
      {"only the highest win award", 9, 2, 0, 249, 1, 0, 1, 250, 0, 1, {35}},
      {"n of 1: no counters, the thresholds still checked", 10, 1, 0, 120, 1, 1, 0, 120, 0, 0, {23}},
      {"n of 0", 10, 0, 0, 0, 1, 1, 0, 0, 0, 0, {}},
      {"watching (word R 2): nothing at all", 10, 3, 0, 300, 2, 1, 0, 300, 0, 0, {}},
      {"mode 5: no online counters", 5, 3, 0, 300, 1, 1, 0, 300, 0, 0, {}},
  };
  for (const Case& c : cases) {
    ClearAchievementMarks(AwardEntryTable);
    ProgressBlock& p = Progress();
    std::memset(&p, 0, sizeof(ProgressBlock));
    OnlineWins(p) = c.wins;
    TableSet(kScreen + offsetof(OnlineResultScreen, records)).eventCount = -1;  // no completion award
    R().resultMode = c.mode;
    Local().role = c.wordR;
    Local().profileByte = 3;
    Local().state = kPlayerStateRacing;
    AddRemote(0, 1000);
    AddRemote(1, 1000);
    OnlineManagerTest::Remote(0).profileByte = 3;
    OnlineManagerTest::Remote(1).profileByte = c.otherRegion != 0 ? 5 : 3;
    std::vector<int32_t> slots = {-1, 0, 1};
    if (c.localPlace == 1) slots = {0, -1, 1};
    Places(slots);
    Results().resultCount = c.places;
    Results().localPlace = c.localPlace;
    ApplyResultAwards(kScreen);
    EXPECT_EQ(OnlineRacesPlayed(p), c.races) << c.what;
    EXPECT_EQ(OnlineWins(p), c.winsAfter) << c.what;
    EXPECT_EQ(OnlineResultCount(p), c.results) << c.what;
    EXPECT_EQ(OpponentsTotal(p), c.opponents) << c.what;
    // No items: every slot flag stays 1 (awards 18 to 21, 24 and 33) unless nothing is marked.
    std::vector<int32_t> expected = c.awards;
    if (!(c.mode == 10 && c.wordR == 2)) {
      for (int32_t a : {18, 19, 20, 21, 24, 33}) expected.push_back(a);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(MarkedAwards(), expected) << c.what;
    const bool applied = c.mode == 10 && c.wordR != 2;
    EXPECT_EQ(Local().state, applied ? kPlayerStateFinished : kPlayerStateRacing) << c.what;
  }
}

TEST_F(Ratings, TheProgressAwardsReadTheCountersRecordsAndRaceWords) {
  struct Case {
    const char* what;
    int32_t distance;
    float scale;
    std::vector<int32_t> activity;  // counters 0 to 4
    int32_t countB;
    std::vector<int32_t> states;    // per-record state words
    std::vector<int32_t> raceWords; // words 1 to 6
    std::vector<int32_t> awards;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"12,000 km: only the highest distance award", 12'000'000, 0.001f, {0, 0, 0, 0, 0}, -1, {}, {}, {34}},
      {"5,000 km", 5'000'000, 0.001f, {0, 0, 0, 0, 0}, -1, {}, {}, {22}},
      {"999 km: none", 999'000, 0.001f, {0, 0, 0, 0, 0}, -1, {}, {}, {}},
      {"not a number: none", 12'000'000, nan, {0, 0, 0, 0, 0}, -1, {}, {}, {}},
      {"counters 4 and 1 give awards 15 and 14", 0, 0.001f, {0, 3, 0, 0, 1}, -1, {}, {}, {14, 15}},
      {"counter 2 gives 16, a negative counter nothing", 0, 0.001f, {-4, 0, 2, 0, 0}, -1, {}, {}, {16}},
      {"record count B of 0 completes", 0, 0.001f, {0, 0, 0, 0, 0}, 0, {}, {}, {32}},
      {"race words 1 and 6", 0, 0.001f, {0, 0, 0, 0, 0}, -1, {}, {1, 0, 0, 0, 0, 1}, {0, 7}},
  };
  for (const Case& c : cases) {
    ClearAchievementMarks(AwardEntryTable);
    ProgressBlock& p = Progress();
    std::memset(&p, 0, sizeof(ProgressBlock));
    AccumulatedValue(p) = c.distance;
    ResultConstants().distanceScale = c.scale;
    for (int32_t i = 0; i < kActivityCounters; ++i) ActivityCounter(p, i) = c.activity[i];
    for (int32_t w = 1; w <= kRaceAwardWords; ++w) {
      Store<int32_t>(RaceAwardWord(w), w - 1 < int32_t(c.raceWords.size()) ? c.raceWords[w - 1] : 0);
    }
    RecordTableSet& set = TableSet(kScreen + offsetof(OnlineResultScreen, records));
    set.itemCount = -1;  // no slot loop: every slot flag stays 1
    set.eventCount = c.countB;
    R().resultMode = 3;
    ApplyResultAwards(kScreen);
    std::vector<int32_t> expected = c.awards;
    for (int32_t a : {18, 19, 20, 21, 24, 33}) expected.push_back(a);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(MarkedAwards(), expected) << c.what;
    EXPECT_EQ(AccumulatedValue(p), c.distance) << c.what << ": the progress block is given back";
  }
}

// The slot awards from the screen's item table (an item to earn that is
// not available clears its slot's flag; items available from the start or
// by their flag, and slots above 5, change nothing) and the record awards
// from the event table by the events' states (5 or 3 count, the table of
// groups and numbers; 32 only when every state is 5).
TEST_F(Ratings, TheSlotAndRecordAwardsReadTheScreensTables) {
  const uint32_t set = kScreen + offsetof(OnlineResultScreen, records);
  Register(fetest::ItemBlock(1, {{.category = 1, .unlockKind = 1},
                                 {.category = 2, .unlockKind = 4, .threshold = 5},
                                 {.category = 3, .unlockKind = 4, .threshold = 0},
                                 {.category = 5, .unlockKind = 3, .unlockIndex = 0},
                                 {.category = 6, .unlockKind = 4, .threshold = 9}}));
  Register(fetest::EventBlock(3, {{.major = 1, .minor = 84}, {.major = 7, .minor = 3}, {.major = 6, .minor = 32},
                                  {.major = 8, .minor = 5}}));
  LoadRecordTables(set, kDataRegistry);
  ASSERT_EQ(TableSet(set).itemCount, 5);
  ASSERT_EQ(TableSet(set).eventCount, 4);
  ClearAchievementMarks(AwardEntryTable);
  std::memset(&Progress(), 0, sizeof(ProgressBlock));
  const int32_t states[] = {5, 3, 2, 5};
  for (int32_t j = 0; j < 4; ++j) Progress().eventStatus[j] = states[j];
  R().resultMode = 3;
  ApplyResultAwards(kScreen);
  EXPECT_EQ(MarkedAwards(), (std::vector<int32_t>{10, 18, 20, 21, 24, 27, 29}));
  for (int32_t j = 0; j < 4; ++j) Progress().eventStatus[j] = 5;
  ClearAchievementMarks(AwardEntryTable);
  ApplyResultAwards(kScreen);
  EXPECT_EQ(MarkedAwards(), (std::vector<int32_t>{10, 18, 20, 21, 24, 25, 27, 29, 32})) << "every event final";
  ReleaseRecordTables(set);
}

// The folder's class collections (awards 18, 19, 20, 21 and 24 for item
// categories 1 to 5, 33 for all five) wait for the cars that online play
// unlocks: off line (progress counter 0) a race's result marks none of
// them; once the online start-up's pending counter reaches a car's
// threshold the unlock list names the cars it makes available and the
// result marks the collections of their classes, and all six at the last.
TEST_F(Ratings, TheFoldersClassCollectionsWaitForTheCarsThatOnlinePlayUnlocks) {
  for (const std::string& block : gamefolder::DataTableBlocks()) {
    std::memcpy(GuestToHost(kSource), block.data(), block.size());
    ASSERT_EQ(RegisterDataBlock(kDataRegistry, kSource, uint32_t(block.size())), 1u);
  }
  const uint32_t set = kScreen + offsetof(OnlineResultScreen, records);
  LoadRecordTables(set, kDataRegistry);
  ASSERT_EQ(TableSet(set).itemCount, gamefolder::kFolderCarCount);
  constexpr int32_t kCollections[5] = {18, 19, 20, 21, 24};
  constexpr int32_t kEveryClass = 33;
  struct Case {
    int32_t counter;  // the pending progress counter online play brings
    std::vector<int32_t> unlocked;  // the cars it makes available
  };
  const Case cases[] = {{0, {}}, {1, {6}}, {3, {6, 7, 8}}, {4, {6, 7, 8, 9}}, {5, {6, 7, 8, 9, 10}}, {40, {6, 7, 8, 9, 10}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    std::memset(&Progress(), 0, sizeof(ProgressBlock));
    Progress().pendingProgressCounter = c.counter;
    EvaluateUnlocks(set);
    BuildUnlockList(set);
    EXPECT_EQ(Progress().progressCounter, c.counter);
    const RecordTableSet& s = TableSet(set);
    std::vector<int32_t> listed;
    for (int32_t i = 0; i < s.unlockListCount; ++i) listed.push_back(game::Load<int32_t>(s.unlockList + 4 * uint32_t(i)));
    EXPECT_EQ(listed, c.unlocked);
    ClearAchievementMarks(AwardEntryTable);
    R().resultMode = 7;  // a race's result off line
    ApplyResultAwards(kScreen);
    for (int32_t k = 1; k <= 5; ++k) {
      const int32_t car = gamefolder::kFolderOnlineCarFirst + k - 1;
      const bool available = std::find(c.unlocked.begin(), c.unlocked.end(), car) != c.unlocked.end();
      EXPECT_EQ(Marked(kCollections[k - 1]), available) << "class " << k;
    }
    EXPECT_EQ(Marked(kEveryClass), c.unlocked.size() == 5u);
  }
  ReleaseRecordTables(set);
}

TEST_F(Ratings, AnAwardAlreadyUnlockedStaysUnmarked) {
  ClearAchievementMarks(AwardEntryTable);
  std::memset(&Progress(), 0, sizeof(ProgressBlock));
  OnlineWins(Progress()) = 60;
  TableSet(kScreen + offsetof(OnlineResultScreen, records)).eventCount = -1;
  GuestRef<AchievementTable>(AwardEntryTable)->entries[12].unlocked = 1;
  R().resultMode = 9;
  Places({-1});
  ApplyResultAwards(kScreen);
  EXPECT_FALSE(Marked(12));
  EXPECT_TRUE(Marked(18)) << "the other awards are marked";
}

TEST_F(Ratings, ABestBoardRankKeepsTheSmallestRank) {
  struct Case {
    int32_t best, rank, after;
  };
  const Case cases[] = {{0, 7, 7}, {9, 7, 7}, {5, 7, 5}, {5, 0, 5}, {0, 0, 0}};
  for (const Case& c : cases) {
    std::memset(&Progress(), 0, sizeof(ProgressBlock));
    BestBoardRank(Progress()) = c.best;
    R().panel.ownRow.rank = c.rank;
    R().resultMode = 7;
    ApplyResultAwards(kScreen);
    EXPECT_EQ(BestBoardRank(Progress()), c.after) << c.best << " " << c.rank;
  }
}

// The personal statistics step: (step, shown value, answer flag, flow step,
// view state) to (step, screen state, flow step, message, best rank).
TEST_F(Ratings, ThePersonalStatisticsStepWaitsForTheViewAndHandsTheScreenBack) {
  struct Case {
    const char* what;
    int32_t step, shown, answerFlag, flow, viewState, rank, best;
    int32_t stepAfter, stateAfter, flowAfter, message, bestAfter;
    const char* look;  // the dialog child's look, "" none
  };
  constexpr int32_t kDone = kStatsViewDone, kFailed = kStatsViewFailed;
  const Case cases[] = {
      {"idle", 0, 1, 0, 0, 0, 0, 0, 0, 2, 0, 77, 0, ""},
      {"start waits for the dialog", 1, 0, 0, 0, 0, 0, 0, 1, 2, 0, kTextStatsWait, 0, ""},
      {"done: any rank replaces none", 4, 1, 0, 0, kDone, 9, 0, 2, 2, 0, 77, 9, "close"},
      {"done: a smaller rank replaces", 4, 1, 0, 0, kDone, 3, 9, 2, 2, 0, 77, 3, "close"},
      {"done: a larger rank does not", 4, 1, 0, 0, kDone, 12, 9, 2, 2, 0, 77, 9, "close"},
      {"done: rank 0 never does", 4, 1, 0, 0, kDone, 0, 9, 2, 2, 0, 77, 9, "close"},
      {"step 3 completes without a rank update", 3, 1, 0, 0, kDone, 1, 9, 2, 2, 0, 77, 9, "close"},
      {"failed: the notice", 4, 1, 0, 0, kFailed, 1, 9, 2, 2, 0, kTextStatsFailed, 9, "notice"},
      {"showing, confirmed and closed in one call, flow step 5", 2, 0, 1, 5, 0, 0, 0, 0, 5, 0, -1, 0, "close"},
      {"showing, still on screen", 2, 1, 0, 5, 0, 0, 0, 2, 2, 5, 77, 0, ""},
      {"closing waits for the system screen", 5, 1, 0, 0, 0, 0, 0, 5, 2, 0, 77, 0, ""},
  };
  for (const Case& c : cases) {
    InitResultScreenStats(kScreen);
    StatsView& v = StatsViewAt(R().personalView);
    R().personalStatsStep = c.step;
    R().dialogShown = c.shown;
    R().answerFlag = c.answerFlag;
    R().flowStep = c.flow;
    R().screenState = 2;
    R().dialogMessageId = 77;
    R().requestRow.rank = c.rank;
    R().requestTotal.totalRows = 321;
    BestPersonalRank(Progress()) = c.best;
    v.state = c.viewState;
    v.busy = 0;
    GuestRef<SystemServices>(kSystemServices)->systemUiShowing = c.step == 5 ? 1 : 0;
    Looks();
    StepPersonalStats(kScreen);
    const std::vector<std::string> look =
        std::string(c.look).empty() ? std::vector<std::string>{}
                                    : std::vector<std::string>{std::string("Dialog:") + c.look, "play Dialog"};
    EXPECT_EQ(Looks(), look) << c.what;
    EXPECT_EQ(R().personalStatsStep, c.stepAfter) << c.what;
    EXPECT_EQ(R().screenState, c.stateAfter) << c.what;
    EXPECT_EQ(R().flowStep, c.flowAfter) << c.what;
    EXPECT_EQ(R().dialogMessageId, c.message) << c.what;
    EXPECT_EQ(BestPersonalRank(Progress()), c.bestAfter) << c.what;
    if (c.viewState == kDone) {
      EXPECT_EQ(R().boardTotal, 321) << c.what;
    }
  }
  // Closing once the system screen is gone.
  R().personalStatsStep = 5;
  R().dialogDisplayA = R().dialogDisplayB = 1;
  GuestRef<SystemServices>(kSystemServices)->systemUiShowing = 0;
  StepPersonalStats(kScreen);
  EXPECT_EQ(R().personalStatsStep, 0);
  EXPECT_EQ(R().dialogDisplayA + R().dialogDisplayB, 0);
}

// The start asks the view for the active user's own row of view 155 and
// the read fills the request row and total.
TEST_F(Ratings, ThePersonalReadFindsTheUsersOwnRow) {
  Row(kTitleStatsViewId, own_, 2011, {0, 0, 5});
  InitResultScreenStats(kScreen);
  EXPECT_EQ(R().statsWrite, SharedStatsWriteState());
  EXPECT_EQ(R().onlineManager, manager_);
  R().personalStatsStep = 1;
  R().dialogShown = 1;
  StepPersonalStats(kScreen);
  EXPECT_EQ(R().personalStatsStep, 4);
  EXPECT_EQ(Looks(), (std::vector<std::string>{"Dialog:wait", "play Dialog"}));
  vk8test::TestClock clock{50'000'000};
  for (int i = 0; i < 6 && R().personalStatsStep == 4; ++i) {
    clock.Advance(1001 * 50'000);
    StepPersonalStats(kScreen);
  }
  EXPECT_EQ(R().personalStatsStep, 2);
  EXPECT_EQ(R().requestRow.rank, 1);
  EXPECT_EQ(R().requestRow.rating, 2011);
  EXPECT_EQ(BestPersonalRank(Progress()), 1);
  EXPECT_EQ(R().boardTotal, 1);
}

}  // namespace
