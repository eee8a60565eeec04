// The unlock evaluation and item filter, and the event results, progress
// lists and reward hints, on small tables and a progress block.
#include <gtest/gtest.h>

#include "front_end_tables.h"
#include "game/front_end/event_progress.h"
#include "game/front_end/unlock_evaluation.h"

namespace {

using namespace fetest;
using namespace game;

// Adds nothing to the shared fixture and just gives the unlock tests their own suite name; tests
// that need a selected item use EventProgressTest instead.
class UnlocksTest : public FrontEndTablesTest {};

TEST_F(UnlocksTest, ItemsAreAvailableByTheirUnlockKind) {
  // Item order matters, because the expected availability words below are read by record index.
  // The names play no part in the result: unlockKind picks the rule, and unlockIndex or threshold
  // feeds it.
  Register(ItemBlock(1, {{.name = "start", .unlockKind = 1},
                         {.name = "flagged", .unlockKind = 3, .unlockIndex = 4},
                         {.name = "saved", .unlockKind = 3, .unlockIndex = 7},
                         {.name = "locked", .unlockKind = 3, .unlockIndex = 8},
                         {.name = "at", .unlockKind = 4, .threshold = 10},
                         {.name = "above", .unlockKind = 4, .threshold = 11},
                         {.name = "never", .unlockKind = 2},
                         {.name = "far", .unlockKind = 3, .unlockIndex = 200}}));
  Load();
  // The two ways to satisfy kind 3 are kept apart: item 1 has only its progress flag set, item 2
  // only its save byte, and item 3 neither, so a rule that reads just one source fails here.
  P().unlockFlags[4] = 1;
  SaveRecord().packPresent[7] = 1;
  // The threshold is inclusive: a counter of 10 opens the item at 10 and leaves the one at 11
  // locked.
  P().progressCounter = 10;
  EvaluateUnlocks(kSet);
  EXPECT_EQ(Words(S().availability, 8), (std::vector<int32_t>{1, 1, 1, 0, 1, 0, 0, 0}));
  EXPECT_EQ(P().unlockFlags[7], 1) << "the save byte latches the flag";
  EXPECT_EQ(P().unlockFlags[8], 0);
  // Both sides are table addresses, so this checks that the active selection points at the
  // availability table itself and not at another table with equal words.
  EXPECT_EQ(S().activeSelection, S().availability);
  // The count for category c is at index c - 1. These items name no category and are counted as
  // category 1, and four of the eight are available.
  EXPECT_EQ(S().categoryCounts[0], 4);
}

// Reward rules by source and type, with the action of each achieved reward.
TEST_F(UnlocksTest, RewardsAreAchievedByTheirRulesAndTakeTheirActions) {
  // Kind 0 does not open an item by itself, so "prize" can become available only through the
  // type-1 reward of the same name, and "other", which no reward names, stays locked.
  Register(ItemBlock(1, {{.name = "prize", .unlockKind = 0}, {.name = "other", .unlockKind = 0}}));
  // Event 1 names "eleven" behind an empty slot on purpose. In the first case event 1 is at 4 and
  // holds the reward back although event 0 is at 5, so the search for type 11 must look past empty
  // slots.
  Register(EventBlock(1, {{.rewards = {"eleven", "thirteen_b"}}, {.rewards = {"", "eleven"}}, {.rewards = {"prize", "thirteen_a"}}}));
  // The type-13 rewards pair with the counters in record order: thirteen_a with counter 0,
  // thirteen_b with counter 1, each achieved at 2. "lonely" is named by no event and is achieved
  // at once.
  Register(RewardBlock(1, {{.name = "eleven", .type = 11},
                           {.name = "lonely", .type = 2},
                           {.name = "prize", .type = 1},
                           {.name = "thirteen_a", .type = 13},
                           {.name = "thirteen_b", .type = 13},
                           {.name = "always", .type = 3, .source = 1},
                           {.name = "granted", .type = 4, .source = 2},
                           {.name = "unknown", .type = 5, .source = 3}}));
  Load();
  struct Case {
    const char* what;
    std::vector<int32_t> statuses, counters;
    int32_t grant;
    std::vector<int32_t> achieved;
    std::vector<int32_t> flags;  // types 2, 3, 4, 5, 7, 12, 11
    int32_t prizeAvailable;
  };
  const Case cases[] = {
      {"11 named by statuses 5 and 4, counter 0 at 2",
       {5, 4, 0}, {2, 0}, 0, {0, 1, 0, 1, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 0, 0}, 0},
      {"both 5, the prize event done, counter 1 at 2, grant",
       {5, 5, 3}, {0, 2}, 1, {1, 1, 1, 0, 1, 1, 1, 0}, {1, 0, 0, 0, 0, 0, 1}, 1},
  };
  // The cases run on the same loaded tables, so the evaluation must also take back old outcomes:
  // thirteen_a is achieved in the first case and must read 0 again in the second.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int e = 0; e < 3; ++e) P().eventStatus[e] = c.statuses[std::size_t(e)];
    P().rewardCounters[0] = c.counters[0];
    P().rewardCounters[1] = c.counters[1];
    P().grantFlag = c.grant;
    EvaluateUnlocks(kSet);
    EXPECT_EQ(Words(S().achievement, 8), c.achieved);
    // "always" (type 3, source 1) and "granted" (type 4, source 2) are achieved without raising
    // the flags of their types; here only the rewards of types 2 and 11 raise one.
    EXPECT_EQ(std::vector<int32_t>(S().featureFlags, S().featureFlags + 7), c.flags);
    EXPECT_EQ(Word(S().availability, 0), c.prizeAvailable) << "the type-1 reward brings its item";
    EXPECT_EQ(Word(S().availability, 1), 0);
  }
}

// An available category-5 item ends the count pass; without events or
// counted rewards the ratio is 0.
TEST_F(UnlocksTest, TheCountPassStopsAtTheFirstCategory5ItemAndTheRatioWeighsEventsAndRewards) {
  // "b" is itself counted before the pass ends, so the order of the records decides the counts:
  // "a" comes before it and "c" after it.
  Register(ItemBlock(1, {{.name = "a", .category = 3}, {.name = "b", .category = 5}, {.name = "c", .category = 3},
                         {.name = "d", .category = 9}}));
  Load();
  EvaluateUnlocks(kSet);
  EXPECT_EQ(S().categoryCounts[2], 1) << "the category-3 item after it is not counted";
  EXPECT_EQ(S().categoryCounts[4], 1);
  EXPECT_EQ(S().category5Flag, 1);
  EXPECT_EQ(float(S().completionRatio), 0.0f) << "no events and no counted rewards";

  // Events at 5, 3 and 0 (1 + 0.5), rewards: one achieved and one not
  // (counted), one of source 1 and one of type 13 (not counted):
  // (1.5 + 1) / (3 + 2) x 100 = 50.
  Register(EventBlock(1, {{.major = 1}, {.major = 1}, {.major = 1}}));
  Register(RewardBlock(1, {{.name = "got", .type = 2}, {.name = "grant", .type = 3, .source = 2},
                           {.name = "given", .type = 3, .source = 1}, {.name = "count", .type = 13}}));
  // The set must be loaded again after new blocks are registered, so that the evaluation works on
  // the new events and rewards.
  Load();
  P().eventStatus[0] = 5;
  P().eventStatus[1] = 3;
  EvaluateUnlocks(kSet);
  EXPECT_FLOAT_EQ(float(S().completionRatio), 50.0f);
}

TEST_F(UnlocksTest, TheFilterKeepsCategoryAndGroupWithItsFallbacks) {
  // The progress counter is not raised in this test, so the kind-4 items "c", "d" and "e" stay
  // locked and can be selected only by the fallback for an empty result.
  Register(ItemBlock(1, {{.name = "car_default", .category = 2, .group = 9},
                         {.name = "a", .category = 1, .group = 1},
                         {.name = "b", .category = 1, .group = 2},
                         {.name = "c", .category = 1, .group = 3, .unlockKind = 4, .threshold = 50},
                         {.name = "d", .category = 1, .group = 3, .unlockKind = 4, .threshold = 60},
                         {.name = "e", .category = 4, .group = 3, .unlockKind = 4, .threshold = 60}}));
  Load();
  EvaluateUnlocks(kSet);
  ASSERT_EQ(Words(S().availability, 6), (std::vector<int32_t>{1, 1, 1, 0, 0, 0}));
  struct Case {
    const char* what;
    int32_t group, category;
    uint32_t selector;
    std::vector<int32_t> selection;
  };
  // Category 6 ignores the group: no item has group 7, yet all available items are kept. The last
  // case finds no available item and falls back to the locked "c" and "d"; "e" shares their group
  // and kind but has category 4, so it stays out.
  const Case cases[] = {
      {"every category", 7, 6, 0, {1, 1, 1, 0, 0, 0}},
      {"category 1, group 2", 2, 1, 1, {0, 0, 1, 0, 0, 0}},
      {"no group: the default item joins", -1, 1, 0, {1, 1, 1, 0, 0, 0}},
      {"group 3 filters out all: its kind-4 items", 3, 1, 1, {0, 0, 0, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    FilterItemList(kSet, c.group, c.category, c.selector);
    // Selector 0 writes the first selection table and 1 the second, so the result has to be read
    // from the table the case chose.
    EXPECT_EQ(Words(c.selector == 0 ? S().firstSelection : S().secondSelection, 6), c.selection) << c.what;
  }
  // The flag is written directly and the unlocks are not evaluated again, since that would
  // recompute it. With the flag set, item 0 no longer joins a filter without a group.
  S().category5Flag = 1;
  FilterItemList(kSet, -1, 1, 0);
  EXPECT_EQ(Words(S().firstSelection, 6), (std::vector<int32_t>{0, 1, 1, 0, 0, 0})) << "with the category-5 flag";
}

class EventProgressTest : public FrontEndTablesTest {
 protected:
  // The base set-up has to run first, because it provides the progress block written here. The
  // group and variant of category 1 are at index 0, so the selected item is the one with category
  // 1, group 2 and variant 3.
  void SetUp() override {
    FrontEndTablesTest::SetUp();
    P().selectedCategory = 1;
    P().categoryGroup[0] = 2;
    P().categoryVariant[0] = 3;
  }
};

// The status moves on with the last result; the selected item's name in
// counter list n sets reward counter n when the event names the reward
// before its first empty slot.
TEST_F(EventProgressTest, AResultMovesTheStatusAndSetsTheCountersOfTheSelectedItem) {
  // Only car_12 matches the selected group. car_1 has the same variant and a name that is a prefix
  // of the other, so a loose match on either would set the wrong counters.
  Register(ItemBlock(1, {{.name = "car_1", .group = 1, .variant = 3}, {.name = "car_12", .group = 2, .variant = 3}}));
  Register(EventBlock(1, {{.rewards = {"t0", "t1", "t3", "t4"}}, {.rewards = {"", "t4"}}}));
  // Counter n belongs to the nth type-13 reward, not to record n. "x" is skipped in the numbering,
  // so t3 at record 4 has counter 3 and t4 at record 5 has counter 4.
  Register(RewardBlock(1, {{.name = "t0", .type = 13}, {.name = "t1", .type = 13}, {.name = "x", .type = 2},
                           {.name = "t2", .type = 13}, {.name = "t3", .type = 13}, {.name = "t4", .type = 13}}));
  struct Case {
    int32_t before, last, after;
  };
  // Only statuses 0 and 3 move. From 0, a result of 0 gives 2 and another result gives 1; from 3,
  // only a result of 0 moves on, to 4. A status of 1 is still unreported and is not raised by a
  // later 0.
  for (const Case c : {Case{0, 0, 2}, Case{0, 7, 1}, Case{3, 0, 4}, Case{3, 1, 3}, Case{5, 0, 5}, Case{1, 0, 1}}) {
    P().eventStatus[0] = c.before;
    P().lastResult = c.last;
    RecordEventResult(kProgressBlock, 0);
    EXPECT_EQ(P().eventStatus[0], c.after) << c.before << " with result " << c.last;
  }
  // car_12 is a name of lists 3 and 4 only: counters 3 (t3) and 4 (t4).
  EXPECT_EQ(std::vector<int32_t>(P().rewardCounters, P().rewardCounters + 7), (std::vector<int32_t>{0, 0, 0, 1, 1, 0, 0}));
  // Six recordings leave the counters at 1, not at a running count. They are cleared so that a
  // write by the next calls would show.
  std::fill(P().rewardCounters, P().rewardCounters + 7, 0);
  // Here the slots are read only up to the first empty one, unlike the type-11 rule of the unlock
  // evaluation, so t4 in the second slot is not found.
  RecordEventResult(kProgressBlock, 1);
  EXPECT_EQ(P().rewardCounters[4], 0) << "event 1's first slot is empty: it names nothing";
  P().categoryVariant[0] = 4;
  P().eventStatus[0] = 0;
  P().lastResult = 1;
  RecordEventResult(kProgressBlock, 0);
  EXPECT_EQ(P().rewardCounters[3], 0) << "no selected item: the counters stay";
  EXPECT_EQ(P().eventStatus[0], 1) << "the status still moves";
}

TEST_F(EventProgressTest, ProgressListsTheNewResultsAndMarksThemReported) {
  Register(ItemBlock(1, {{.name = "bonus"}}));
  Register(EventBlock(1, {{.major = 1, .minor = 1, .rewards = {"ra"}, .noted = 5},
                          {.major = 1, .minor = 2, .noted = 3},
                          {.major = 2, .minor = 19},
                          {.major = 1, .minor = 3, .noted = 4},
                          {.major = 3, .minor = 1, .rewards = {"rb"}}}));
  Register(RewardBlock(1, {{.name = "ra", .type = 2, .list = 1},
                           {.name = "bonus", .type = 1, .list = 0},
                           {.name = "nothing", .type = 8, .list = 1},
                           {.name = "rb", .type = 3, .list = 1},
                           {.name = "odd", .type = 5, .list = 7},
                           {.name = "c1", .type = 13},
                           {.name = "c2", .type = 13}}));
  Load();
  EvaluateUnlocks(kSet);
  // EvaluateUnlocks has already filled these words; clearing them lets the progress evaluation
  // start with no reward marked as achieved.
  for (int j = 0; j < 7; ++j) rex::Store<int32_t>(S().achievement + 4 * uint32_t(j), 0);
  // Statuses 4, 2 and 1 are new results, 3 is already reported and 0 is open, so events 0 to 2 are
  // listed and events 3 and 4 are not.
  const int32_t statuses[] = {4, 2, 1, 3, 0};
  for (int e = 0; e < 5; ++e) P().eventStatus[e] = statuses[e];
  // A counter at 1 is what a recording leaves. The evaluation moves it to 2, the value at which
  // its type-13 reward is achieved.
  P().rewardCounters[0] = 1;
  P().rewardCounters[1] = 1;
  P().arcadeScore = 86016;
  EvaluateEventProgress(kSet);
  EXPECT_EQ(Words(S().eventList, S().eventListCount), (std::vector<int32_t>{0, 1, 2})) << "status 4 at index 0 is 0";
  EXPECT_EQ(S().firstNotedEvent, 1) << "event 0 is at status 4";
  EXPECT_EQ(S().lastNotedEvent, -1) << "event 3 is not new";
  EXPECT_EQ(S().grantRaised, 1);
  EXPECT_EQ(P().grantFlag, 1);
  EXPECT_EQ(P().rewardCounters[0], 2);
  EXPECT_EQ(P().rewardCounters[1], 2);
  // The field holds a reward record index, not a counter number, and has room for one reward: c1
  // (record 5) and c2 (record 6) both advance, and the later one remains.
  EXPECT_EQ(S().advancedCounterReward, 6) << "the second of the two";
  EXPECT_EQ(S().completedMajor, -1) << "event 0 of major 1 was still at 4";
  // Reporting moves 4 and 2 to 5, and 1 to 3, while 3 and 0 stay. This happens after the majors
  // are checked, so a major whose last event was at 4 is not noted in the same call.
  EXPECT_EQ(std::vector<int32_t>(P().eventStatus, P().eventStatus + 5), (std::vector<int32_t>{5, 5, 3, 3, 0}));
  EXPECT_EQ(S().allEventsFinal, 0);
  // ra: its event is done; bonus (list B) brings item 0; nothing (list A)
  // finds no item: the item count; rb: its event is open; odd: no list.
  EXPECT_EQ(Words(S().rewardListA, S().rewardListACount), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(Words(S().rewardListB, S().rewardListBCount), (std::vector<int32_t>{1}));
  // This list does not run parallel to the reward lists: three rewards are listed but only two
  // entries are here, as "ra" adds none. A reader must also expect an index equal to the item
  // count, here 1.
  EXPECT_EQ(Words(S().itemList, S().itemListCount), (std::vector<int32_t>{0, 1}));

  // Reported: nothing new; the grant is raised only once.
  EvaluateEventProgress(kSet);
  EXPECT_EQ(S().eventListCount, 0);
  EXPECT_EQ(S().grantRaised, 0);
  EXPECT_EQ(S().completedMajor, -1);
  EXPECT_EQ(S().secondCompletedMajor, -1);
  EXPECT_EQ(std::vector<int32_t>(P().eventStatus, P().eventStatus + 5), (std::vector<int32_t>{5, 5, 3, 3, 0}));
}

// A result of 0 moves a new event to 2 (listed i) and a reported one from 3
// to 4 (listed -i); the progress then reports both as 5. With the first
// listed event of major 1 all done and the event 2/19 among the new ones,
// both completed majors are noted.
TEST_F(EventProgressTest, ResultsOfZeroEndAtStatus5AndCompleteTheirMajors) {
  Register(EventBlock(1, {{.major = 1, .minor = 1}, {.major = 1, .minor = 2}, {.major = 2, .minor = 19}}));
  P().eventStatus[1] = 3;
  P().lastResult = 0;
  // These calls turn the statuses 0, 3, 0 into 2, 4, 2, which gives the evaluation both kinds of
  // new result.
  RecordEventResult(kProgressBlock, 0);
  RecordEventResult(kProgressBlock, 1);
  RecordEventResult(kProgressBlock, 2);
  Load();
  EvaluateEventProgress(kSet);
  EXPECT_EQ(Words(S().eventList, S().eventListCount), (std::vector<int32_t>{0, -1, 2}));
  EXPECT_EQ(S().completedMajor, -1) << "event 1 was at 4 when the majors were looked at";
  EXPECT_EQ(std::vector<int32_t>(P().eventStatus, P().eventStatus + 3), (std::vector<int32_t>{5, 5, 5}));
  EXPECT_EQ(S().allEventsFinal, 1);

  // Events 0 and 2 become new again while event 1 stays at 5. Now major 1 has only statuses 2 and
  // 5, which count as done, where the 4 before did not.
  P().eventStatus[0] = 2;
  P().eventStatus[2] = 2;
  EvaluateEventProgress(kSet);
  EXPECT_EQ(S().completedMajor, 1);
  EXPECT_EQ(S().secondCompletedMajor, 2);
}

TEST_F(EventProgressTest, AnEventGrantsARewardUnlessAnotherEventComesFirst) {
  // Rewards are shared between events on purpose: "plain" by 0 and 3, "shared" by 1 and 2,
  // "eleven" by 2 and 4. Whether the other event matters depends on the reward's list and type.
  Register(EventBlock(1, {{.major = 1, .rewards = {"plain"}},
                          {.major = 1, .rewards = {"shared"}},
                          {.major = 1, .rewards = {"shared", "eleven"}},
                          {.major = 8, .rewards = {"plain"}},
                          {.major = 1, .rewards = {"eleven"}},
                          {.major = 1, .rewards = {"listed"}},
                          {.major = 1}}));
  Register(RewardBlock(1, {{.name = "plain", .type = 2, .list = 1},
                           {.name = "shared", .type = 3, .list = 0},
                           {.name = "eleven", .type = 11, .list = 1},
                           {.name = "listed", .type = 13, .list = 1}}));
  Load();
  EvaluateUnlocks(kSet);
  // The words are cleared once and the unlocks are not evaluated again in the loop, so the cases
  // differ only in their event, statuses and selected events.
  for (int j = 0; j < 4; ++j) rex::Store<int32_t>(S().achievement + 4 * uint32_t(j), 0);
  struct Case {
    const char* what;
    int32_t event;
    std::vector<int32_t> statuses;
    std::vector<int32_t> selected;
    int32_t result;
  };
  // In the first case event 3 also names "plain" and is open, yet does not block. For event 2 with
  // event 4 at 4, "shared" is still held back by the open event 1, so the result 2 comes from
  // "eleven" in the second slot.
  const Case cases[] = {
      {"a listed reward of another type", 0, {0, 0, 0, 0, 0, 0, 0}, {-1}, 1},
      {"status 3 examines nothing", 0, {3, 0, 0, 0, 0, 0, 0}, {-1}, 0},
      {"major 8 at status 3 is examined", 3, {0, 0, 0, 3, 0, 0, 0}, {-1}, 1},
      {"major 8 at status 5 is not", 3, {0, 0, 0, 5, 0, 0, 0}, {-1}, 0},
      {"list B: event 2 still open blocks", 1, {0, 0, 0, 0, 0, 0, 0}, {1, 2}, 0},
      {"list B: event 2 selected first does not block", 1, {0, 0, 0, 0, 0, 0, 0}, {2, 1}, 1},
      {"list B: event 2 done", 1, {0, 0, 1, 0, 0, 0, 0}, {-1}, 1},
      {"type 11: event 4 open blocks", 2, {0, 0, 0, 0, 0, 0, 0}, {-1}, 0},
      {"type 11: event 4 at 4", 2, {0, 0, 0, 0, 4, 0, 0}, {-1}, 2},
      {"type 13 of a list: skipped", 5, {0, 0, 0, 0, 0, 0, 0}, {-1}, 0},
      {"no reward slots", 6, {0, 0, 0, 0, 0, 0, 0}, {-1}, 0},
  };
  for (const Case& c : cases) {
    for (int e = 0; e < 7; ++e) P().eventStatus[e] = c.statuses[std::size_t(e)];
    // Unused slots are filled with 0, which is also the index of event 0. That event names only
    // "plain", so it cannot affect the cases about "shared" and "eleven".
    for (int k = 0; k < 20; ++k) P().selectedEvents[k] = k < int(c.selected.size()) ? c.selected[std::size_t(k)] : 0;
    EXPECT_EQ(CheckEventGrantsReward(kSet, c.event), c.result) << c.what;
  }
}

}  // namespace
