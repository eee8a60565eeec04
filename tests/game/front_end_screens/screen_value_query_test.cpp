// The screen movies' value query: one table of ids, each on a screen set up
// by the case, with the value it answers, the calls it makes and what it
// leaves; the text id maps and the online code maps as tables with their
// ends.
#include <gtest/gtest.h>

#include "screen_queries_fixture.h"

namespace {

using fetest::ScreenQueryTest;
using Calls = std::vector<std::string>;
using game::FrontEndScreen;
using game::ProgressBlock;

// The three maps are plain functions, so no screen is set up. The ids of the code 10 map don't
// follow the code order (2 gives 6005012, 3 gives 6005009, 7 leaves the 6005 range), so base plus
// code can't replace it. The pairs cover every accepted code and the neighbours just outside,
// which must give -1.
TEST(TextIdMaps, EachTableGivesItsIdsAndMinusOneOutside) {
  const std::vector<std::pair<int32_t, int32_t>> code10 = {{-1, -1},     {0, -1},      {1, 6005008}, {2, 6005012},
                                                           {3, 6005009}, {4, 6005011}, {5, 6005010}, {6, 6005023},
                                                           {7, 6003008}, {8, 6005006}, {9, 6005007}, {10, -1}};
  // The code is streamed into the failure message, because the two ids alone would not show which
  // pair failed.
  for (auto [code, id] : code10) EXPECT_EQ(game::TextIdFromCode10(code), id) << code;
  const std::vector<std::pair<int32_t, int32_t>> code8 = {{0, -1},      {1, 5001036}, {2, 5001037}, {3, 5001040},
                                                          {4, 5001038}, {5, 5001041}, {6, 5001039}, {7, 5001042},
                                                          {8, 5001043}, {9, -1},      {-1, -1}};
  for (auto [code, id] : code8) EXPECT_EQ(game::TextIdFromCode8(code), id) << code;
  const std::vector<std::pair<int32_t, int32_t>> code5 = {{0, -1},      {1, 5001044}, {2, 5001045}, {3, 5001046},
                                                          {4, 5001047}, {5, 5001048}, {6, -1},      {-5, -1}};
  for (auto [code, id] : code5) EXPECT_EQ(game::TextIdFromCode5(code), id) << code;
}

// Unlike the text id maps, these three answer 0 for a code they don't know. The item codes are
// sparse, so the gaps (0, 7 and 104) are checked as well as the hits.
TEST(OnlineCodeMaps, TheItemSelectionAndOptionMapsWithTheirEnds) {
  const std::vector<std::pair<int32_t, int32_t>> item = {{5, 2},   {6, 1},   {18, 24}, {35, 26}, {103, 27},
                                                         {101, 25}, {0, 0}, {7, 0},   {104, 0}};
  for (auto [v, m] : item) EXPECT_EQ(game::MapItemCodeToItem(v), m) << v;
  // Only the ends are checked: 0 gives 1 and 26 gives 27, one more than the selection, while -1
  // and 27 fall outside and give 0.
  const std::vector<std::pair<int32_t, int32_t>> selection = {{0, 1}, {26, 27}, {27, 0}, {-1, 0}};
  for (auto [v, m] : selection) EXPECT_EQ(game::MapSelectionToItem(v), m) << v;
  const std::vector<std::pair<int32_t, int32_t>> option = {{1, 1}, {2, 7}, {3, 4}, {9, 6}, {0, 0}, {10, 0}};
  for (auto [v, m] : option) EXPECT_EQ(game::MapOptionOrder(v), m) << v;
}

// One query on a freshly cleared screen. A null setup queries that cleared state as it is, and a
// null check leaves only the value and the calls to compare. The calls must match exactly and in
// order, so an empty list also asserts that no recorded routine ran.
struct ScreenValueQueryCase {
  const char* what;
  int32_t id;
  std::function<void(ScreenQueryTest&, FrontEndScreen&, ProgressBlock&)> setup;
  int32_t value;
  Calls calls;
  std::function<void(const FrontEndScreen&, const ProgressBlock&)> check;
};

// A value-table entry: the id and the address of a word that holds
// `value` (words in the fixture's transport block, past what it uses).
void BindValue(FrontEndScreen& s, uint32_t i, int32_t id, int32_t value) {
  // The offset 0x800 lies above the transport words the cases set (+112 and +1408), so a bound
  // value can't overlap them. Entry 1, for example, uses the word at +0x804. Fresh clears the
  // whole block, so no value carries over to the next case.
  const uint32_t word = ScreenQueryTest::kTransport + 0x800 + 4 * i;
  rex::Store<int32_t>(word, value);
  // The index is the position in the table and nothing is appended, so the caller picks the order
  // in which the entries are met. Cases that depend on an entry coming earlier or later rely on
  // this.
  s.valueIds[i] = id;
  s.valueTargets[i] = word;
}

// Many setups plant a nonzero value in a place the query must not read, or in a field it must
// reset. Those values look redundant, but without them a wrong read would still answer the
// expected 0, or a missing reset would go unseen.
const ScreenValueQueryCase kScreenValueQueryCases[] = {
    {"1 answers 1 and marks the exchange", 1, nullptr, 1, {}, [](auto& s, auto&) { EXPECT_EQ(s.exchangeB, 1); }},
    // No routine writes the save driver's entry table (its record ends
    // before it): the word of any entry the prompt names is 0, and nothing
    // past the record is read.
    {"9: the prompt's entry (2) in the unwritten entry table: 0", 9,
     [](auto& t, auto&, auto&) {
       t.Word(12108, 2);
       // The 77 sits at 7492 + 2 * 20 = 7532 and the expected answer is still 0, so a query that
       // read the word would fail. Fresh clears only the save driver's record, which ends before
       // this word, so the check has to put the 0 back itself.
       rex::Store<int32_t>(game::SaveDriverObject() + 7492 + 2 * 20, 77);
     },
     0, {}, [](auto&, auto&) { rex::Store<int32_t>(game::SaveDriverObject() + 7492 + 2 * 20, 0); }},
    {"9 with a negative entry: 0", 9, [](auto& t, auto&, auto&) { t.Word(12108, -1); }, 0, {}, nullptr},
    {"111 turns category 5 into 1 without the category-5 flag", 111,
     [](auto&, auto&, auto& p) { p.selectedCategory = 5; }, 1, {},
     [](auto&, auto& p) { EXPECT_EQ(p.selectedCategory, 1); }},
    {"111 keeps category 5 with the flag", 111,
     [](auto&, auto& s, auto& p) {
       p.selectedCategory = 5;
       // Fresh copies the loaded table set back over the screen's, so the flag lasts for this case
       // only.
       s.recordTables.category5Flag = 1;
     },
     5, {}, [](auto&, auto& p) { EXPECT_EQ(p.selectedCategory, 5); }},
    {"120: the largest group of the category (groups 2, 4, 2)", 120,
     [](auto&, auto&, auto& p) { p.selectedCategory = 1; }, 4, {}, nullptr},
    {"670 per player: player 1's category 2 has group 7", 670,
     [](auto&, auto& s, auto& p) {
       // In per-player mode the category comes from the current player's slot and not from
       // selectedCategory, which stays 0 here. Category 2 has one item, car3, of group 7.
       s.perPlayerMode = 1;
       s.currentPlayer = 1;
       p.localCategory[1] = 2;
     },
     7, {}, nullptr},
    {"120 with no record of the category: 0", 120, [](auto&, auto&, auto& p) { p.selectedCategory = 3; }, 0, {},
     nullptr},
    {"122: the largest variant of category 1 group 2 (3 and 5)", 122,
     [](auto&, auto&, auto& p) {
       // The group is stored at category - 1, so category 1 reads categoryGroup[0]. Group 2
       // matches car0 (variant 3) and car2 (variant 5). The unlock-kind-3 car2 counts here
       // although its availability word is 0, in contrast to id 900.
       p.selectedCategory = 1;
       p.categoryGroup[0] = 2;
     },
     5, {}, nullptr},
    {"122 with a pending choice takes its group", 122,
     [](auto&, auto& s, auto& p) {
       p.selectedCategory = 1;
       p.categoryGroup[0] = 2;
       // The pending group 4 replaces the stored group 2. Only car1 then matches, and its variant
       // is 1; with the stored group the answer would be 5.
       s.pendingChoice = 1;
       s.pendingChoices[0] = 4;
     },
     1, {}, nullptr},
    {"124: word +24 of the preview item", 124, [](auto&, auto& s, auto&) { s.detailRecord = 1; }, 12, {}, nullptr},
    {"912 outside the items: -1", 912, [](auto&, auto& s, auto&) { s.detailRecord = 9; }, -1, {}, nullptr},
    {"125: the category's group", 125,
     [](auto&, auto&, auto& p) {
       // Category 2 reads the slot 2 - 1 = 1.
       p.selectedCategory = 2;
       p.categoryGroup[1] = 8;
     },
     8, {}, nullptr},
    {"125 with a category outside 1..5: 0", 125,
     [](auto&, auto&, auto& p) {
       // Category 6 would need slot 5, past the five groups. The 8 in the last slot shows that the
       // category isn't clamped to 5 either.
       p.selectedCategory = 6;
       p.categoryGroup[4] = 8;
     },
     0, {}, nullptr},
    {"676 per player: the player's variant", 676,
     [](auto&, auto& s, auto& p) {
       s.perPlayerMode = 1;
       s.currentPlayer = 3;
       p.localVariant[3] = 6;
     },
     6, {}, nullptr},
    {"676 with a player outside 0..3: 0", 676,
     [](auto&, auto& s, auto& p) {
       // Player 3's variant is filled in so that clamping player 4 to 3 would answer 6 instead of
       // 0.
       s.perPlayerMode = 1;
       s.currentPlayer = 4;
       p.localVariant[3] = 6;
     },
     0, {}, nullptr},
    {"133 keeps 15", 133, [](auto&, auto&, auto& p) { p.stageKey = 15; }, 15, {}, nullptr},
    {"133 takes 15 off 16", 133, [](auto&, auto&, auto& p) { p.stageKey = 16; }, 1, {}, nullptr},
    {"143: 1 for group 4", 143,
     [](auto&, auto&, auto& p) {
       p.entryGroup = 4;
       // The ordinal 9 is there to be ignored: group 4 alone decides the answer 1.
       p.entryOrdinal = 9;
     },
     1, {}, nullptr},
    {"143: the ordinal otherwise", 143,
     [](auto&, auto&, auto& p) {
       p.entryGroup = 3;
       p.entryOrdinal = 9;
     },
     9, {}, nullptr},
    {"325: 1000 x major + minor of the reward", 325,
     [](auto&, auto& s, auto&) { s.recordTables.advancedCounterReward = 1; }, 8009, {}, nullptr},
    {"325 without a reward: 0", 325, [](auto&, auto& s, auto&) { s.recordTables.advancedCounterReward = -1; }, 0, {},
     nullptr},
    {"327: 1000 x major + minor of the event", 327, [](auto&, auto& s, auto&) { s.recordTables.firstNotedEvent = 0; },
     7001, {}, nullptr},
    {"327 outside the events combines the -1s", 327,
     [](auto&, auto& s, auto&) { s.recordTables.firstNotedEvent = 5; }, -1001, {}, nullptr},
    {"331: a newly complete reward", 331, [](auto&, auto& s, auto&) { s.recordTables.newlyCompleteReward = 3; }, 1,
     {}, nullptr},
    {"331: none", 331, [](auto&, auto& s, auto&) { s.recordTables.newlyCompleteReward = -1; }, 0, {}, nullptr},
    {"408 on the network service: the selection reset and the stage of the key", 408,
     [](auto& t, auto& s, auto& p) {
       // State 2 is the one that counts as being on the network service; state 1 leads to the
       // prompt in the next case. Key 700 belongs to the third stage, so the list record must
       // become 2, and category 3 must be carried into listCategory.
       t.SigninState(2);
       p.stageKey = 700;
       p.selectedCategory = 3;
       s.answer3 = 5;
       s.textureSetActive = 1;
     },
     1, {"GetPlayerSigninState"},
     [](auto& s, auto&) {
       EXPECT_EQ(s.answer3, 0);
       // The two choice keys start at 0 after Fresh, so -1 can only have been written by the
       // query.
       EXPECT_EQ(s.choiceSecondKey, -1);
       EXPECT_EQ(s.choiceFirstKey, -1);
       EXPECT_EQ(s.textureSetActive, 0);
       EXPECT_EQ(s.listRecord, 2);
       EXPECT_EQ(s.listCategory, 3);
       EXPECT_EQ(s.answer10, 1);
       EXPECT_EQ(s.menuActionFlag, 0);
     }},
    {"408 signed in only locally: the sign-in prompt", 408,
     [](auto& t, auto& s, auto&) {
       t.SigninState(1);
       // The query asks for the sign-in state first and then for menu action 18. The order of the
       // two calls is part of the expectation.
       s.listRecord = 9;
     },
     0, {"GetPlayerSigninState", "CheckMenuItemAction(18, 0)"},
     [](auto& s, auto&) {
       EXPECT_EQ(s.menuActionFlag, 1);
       EXPECT_EQ(s.answer10, 0);
     }},
    {"408 not signed in: the sign-in prompt", 408, [](auto&, auto& s, auto&) { s.listRecord = 9; }, 0,
     {"GetPlayerSigninState", "CheckMenuItemAction(18, 0)"},
     [](auto& s, auto&) {
       EXPECT_EQ(s.listRecord, 9);  // no stage has key 0
       // Fresh leaves listShown at 0, so the -1 shows that the query writes it on this path too,
       // although it leaves listRecord alone.
       EXPECT_EQ(s.listShown, -1);
       EXPECT_EQ(s.menuActionFlag, 1);
       EXPECT_EQ(s.answer10, 0);
     }},
    {"410: 1 unless the prompt answered 1", 410, [](auto& t, auto&, auto&) { t.Word(12088, 1); }, 0, {}, nullptr},
    {"1000: 1 for another outcome", 1000, [](auto& t, auto&, auto&) { t.Word(12088, 3); }, 1, {}, nullptr},
    {"411: the save driver's summary count", 411,
     [](auto&, auto&, auto&) { rex::GuestRef<game::SaveDriver>(game::SaveDriverObject())->slotSummaryCount = 6; }, 6,
     {}, nullptr},
    {"412 accepted: the rival mode cleared, 1", 412,
     [](auto& t, auto& s, auto& p) {
       // Word 12088 holds the prompt's answer, and 4 is the one that counts as accepted. The two
       // words that follow start nonzero so that clearing them is visible.
       t.Word(12088, 4);
       s.word11940 = 1;
       p.rivalMode = 2;
     },
     1, {},
     [](auto& s, auto& p) {
       EXPECT_EQ(s.word11940, 0);
       EXPECT_EQ(p.rivalMode, 0);
       // Fresh leaves saveInUse at 0, so this checks that accepting doesn't set it. The refused
       // case below expects 1.
       EXPECT_EQ(s.menuRecord.saveInUse, 0);
     }},
    {"412 refused: the prompt done, 0", 412,
     [](auto& t, auto&, auto& p) {
       t.Word(12088, 2);
       p.rivalMode = 2;
     },
     0, {},
     [](auto& s, auto& p) {
       EXPECT_EQ(p.rivalMode, 2);
       EXPECT_EQ(s.menuRecord.saveInUse, 1);
     }},
    {"420 own list: entry row's +28 mapped", 420,
     [](auto& t, auto&, auto&) {
       // The own list is indexed by the row itself, so row 2 is entry 2. The stored 5 is answered
       // as 6.
       t.Word(12264, 2);
       rex::Store<int32_t>(t.Own64(2) + 28, 5);
     },
     6, {}, nullptr},
    {"420 own list past its 12 entries: 0", 420,
     [](auto& t, auto&, auto&) {
       // Entry 12 is the first one past the list. The 5 written there would be answered as 6 if
       // the bound were missing.
       t.Word(12264, 12);
       rex::Store<int32_t>(t.Own64(12) + 28, 5);
     },
     0, {}, nullptr},
    {"420 downloaded: entry 10 x page + row - 1", 420,
     [](auto& t, auto&, auto&) {
       // In a downloaded list the row counts from 1: page 1 and row 3 give entry 10 * 1 + 3 - 1 =
       // 12, which is within the 23 entries. Its 9 is answered as 10.
       t.Downloaded(23);
       t.Word(12228, 1);
       t.Word(12264, 3);
       rex::Store<int32_t>(t.Paged64(12) + 28, 9);
     },
     10, {}, nullptr},
    {"420 downloaded past the entry count: 0", 420,
     [](auto& t, auto&, auto&) {
       // With 12 entries the valid indexes are 0 to 11, so the same page and row now point just
       // past the end, and the planted 9 must be ignored.
       t.Downloaded(12);
       t.Word(12228, 1);
       t.Word(12264, 3);
       rex::Store<int32_t>(t.Paged64(12) + 28, 9);
     },
     0, {}, nullptr},
    {"421 downloaded: byte +60 of entry row - 1, no page", 421,
     [](auto& t, auto&, auto&) {
       t.Downloaded(23);
       // The page is set only to prove that 421 ignores it. Row 3 gives entry 2; with the page it
       // would be entry 12, whose byte is 0.
       t.Word(12228, 1);
       t.Word(12264, 3);
       rex::Store<uint8_t>(t.Paged64(2) + 60, 77);
     },
     77, {}, nullptr},
    {"421 downloaded without pages: 0", 421,
     [](auto& t, auto&, auto&) {
       t.Downloaded(23);
       // Row 1 gives entry 0, well within the count of 23, so the 0 comes from the missing page
       // address and not from the bound.
       t.Word(game::kPagedList64Word, 0);
       t.Word(12264, 1);
     },
     0, {}, nullptr},
    {"424 and 425 own list: bytes +62 and +61", 424,
     [](auto& t, auto&, auto&) {
       // Row 11 is the last entry of the own list. The bytes at +62 and +61 differ, so swapping
       // 424 and 425 would fail both cases.
       t.Word(12264, 11);
       rex::Store<uint8_t>(t.Own64(11) + 62, 4);
       rex::Store<uint8_t>(t.Own64(11) + 61, 3);
     },
     4, {}, nullptr},
    {"425 own list", 425,
     [](auto& t, auto&, auto&) {
       t.Word(12264, 11);
       rex::Store<uint8_t>(t.Own64(11) + 62, 4);
       rex::Store<uint8_t>(t.Own64(11) + 61, 3);
     },
     3, {}, nullptr},
    {"423 not accepted: 0", 423, [](auto& t, auto& s, auto&) { s.word11940 = 1; t.Word(12088, 3); }, 0, {},
     [](auto& s, auto&) { EXPECT_EQ(s.word11940, 0); }},
    {"423 accepted with the hold: the hold cleared, 0", 423,
     [](auto& t, auto&, auto&) {
       t.Word(12088, 4);
       // Word 12268 is the hold. An accepted prompt with the hold set uses the query up on
       // clearing it: the answer is 0 and no stage is stored.
       t.Word(12268, 1);
     },
     0, {},
     [](auto& s, auto& p) {
       EXPECT_EQ(rex::Load<int32_t>(ScreenQueryTest::kScreen + 12268), 0);
       EXPECT_EQ(s.answer1, 4);
       EXPECT_EQ(p.stageKey, 0);
     }},
    {"423 accepted: the selection confirmed", 423,
     [](auto& t, auto& s, auto& p) {
       t.Word(12088, 4);
       // The confirmation turns the record index into the stage's key: record 1 is the stage with
       // key 600. The rival mode, optionWordA and answer10 are set nonzero because all three must
       // end at 0.
       s.listRecord = 1;
       s.listCategory = 2;
       s.answer10 = 1;
       p.optionWordA = 5;
       p.rivalMode = 2;
     },
     1, {},
     [](auto& s, auto& p) {
       EXPECT_EQ(s.word11940, 1);
       EXPECT_EQ(p.rivalMode, 0);
       EXPECT_EQ(p.stageKey, 600);
       EXPECT_EQ(p.selectedCategory, 2);
       EXPECT_EQ(s.spinItem, 1);
       EXPECT_EQ(p.optionWordA, 0);
       EXPECT_EQ(s.answer10, 0);
     }},
    {"431: 1 unless the rival mode is 2", 431, [](auto&, auto&, auto& p) { p.rivalMode = 2; }, 0, {}, nullptr},
    {"440: the key of the list record", 440, [](auto&, auto& s, auto&) { s.listRecord = 2; }, 700, {}, nullptr},
    {"406 without the online answer: the game state's item word mapped (none chosen)", 406, nullptr, 0, {}, nullptr},
    {"406 with the online answer: its selection mapped", 406,
     [](auto& t, auto& s, auto&) {
       // A nonzero answer7 makes the query take its selection from word 14868. Selection 4 maps to
       // 5.
       s.answer7 = 1;
       t.Word(14868, 4);
     },
     5, {}, nullptr},
    {"607 without the online answer: the feature flag at +192", 607,
     [](auto&, auto& s, auto&) { s.recordTables.featureFlags[6] = 3; }, 3, {}, nullptr},
    {"607 with it: byte +14965", 607,
     [](auto&, auto& s, auto&) {
       // The rank of the own row serves as the switch here: nonzero selects the byte at +14965
       // over the feature flag.
       s.ownRow.rank = 1;
       rex::Store<uint8_t>(ScreenQueryTest::kScreen + 14965, 8);
     },
     8, {}, nullptr},
    {"623: word +112 of the manager's transport", 623,
     [](auto& t, auto&, auto&) {
       // The word is reached in two steps, from the screen to the manager and from the manager to
       // its transport, so both links have to be set. Fresh clears them, and the next case uses
       // that to query without a manager.
       t.Manager();
       t.M().base.transport = ScreenQueryTest::kTransport;
       rex::Store<int32_t>(ScreenQueryTest::kTransport + 112, 42);
     },
     42, {}, nullptr},
    {"623 without a manager: 0", 623, nullptr, 0, {}, nullptr},
    {"625: sub-state 5 and player state 1 give 2", 625,
     [](auto& t, auto&, auto&) {
       t.Manager();
       t.M().base.subState = 5;
       t.M().base.localPlayer.state = 1;
     },
     2, {}, nullptr},
    {"625: player state 3 gives 1", 625,
     [](auto& t, auto&, auto&) {
       t.Manager();
       t.M().base.subState = 5;
       t.M().base.localPlayer.state = 3;
     },
     1, {}, nullptr},
    {"625: another sub-state gives 0", 625,
     [](auto& t, auto&, auto&) {
       t.Manager();
       t.M().base.subState = 4;
       // Player state 1 would answer 2 in sub-state 5, so the 0 here is due to the sub-state
       // alone.
       t.M().base.localPlayer.state = 1;
     },
     0, {}, nullptr},
    {"633: the stage key of the current player record's +8", 633,
     [](auto& t, auto&, auto&) {
       // Word 12312 holds the address of the records and word 12316 the current index. The
       // record's +8 is a stage index and not a key: 1 leads to key 600. The 17 at +36 would show
       // up if the wrong word were read.
       t.Word(12312, int32_t(ScreenQueryTest::kRecords));
       t.Word(12316, 2);
       rex::Store<int32_t>(t.PlayerRecord(2) + 8, 1);
       rex::Store<int32_t>(t.PlayerRecord(2) + 36, 17);
     },
     600, {}, nullptr},
    {"635: +36 of that record", 635,
     [](auto& t, auto&, auto&) {
       t.Word(12312, int32_t(ScreenQueryTest::kRecords));
       t.Word(12316, 2);
       rex::Store<int32_t>(t.PlayerRecord(2) + 36, 17);
     },
     17, {}, nullptr},
    {"635 with a record index outside the records: 0", 635,
     [](auto& t, auto&, auto&) {
       t.Word(12312, int32_t(ScreenQueryTest::kRecords));
       t.Word(12316, 16);
     },
     0, {}, nullptr},
    {"641: the privilege held", 641, [](auto& t, auto&, auto&) { t.privilege_ = 1; }, 1, {"CheckActiveUserPrivilege"},
     nullptr},
    {"661: kind 6 answers the category", 661,
     [](auto& t, auto&, auto& p) {
       // Kind 6 and category 4 differ on purpose, so that answering the kind itself would fail.
       t.Word(12364, 6);
       p.selectedCategory = 4;
     },
     4, {}, nullptr},
    {"661: another kind answers itself", 661, [](auto& t, auto&, auto&) { t.Word(12364, 3); }, 3, {}, nullptr},
    {"685 in state 4: the local player's state 5", 685,
     [](auto& t, auto&, auto&) {
       t.Manager();
       // This query also acts: in state 4 it sets the local player's state to 5 and answers 1.
       // Asking for the value is therefore not free of effects.
       t.Word(13408, 4);
     },
     1, {}, [](auto&, auto&) { EXPECT_EQ(ScreenQueryTest::M().base.localPlayer.state, 5); }},
    {"685 in another state: 0, nothing set", 685,
     [](auto& t, auto&, auto&) {
       t.Manager();
       t.Word(13408, 3);
     },
     0, {}, [](auto&, auto&) { EXPECT_EQ(ScreenQueryTest::M().base.localPlayer.state, 0); }},
    {"688: sub-state 1", 688,
     [](auto& t, auto&, auto&) {
       t.Manager();
       t.M().base.subState = 1;
     },
     1, {}, nullptr},
    {"689: the transport's +1408 not positive", 689,
     [](auto& t, auto&, auto&) {
       t.Manager();
       // The word at +1408 stays 0 after Fresh, which counts as not positive, so the answer is 1.
       t.M().base.transport = ScreenQueryTest::kTransport;
     },
     1, {}, nullptr},
    {"689: positive", 689,
     [](auto& t, auto&, auto&) {
       t.Manager();
       t.M().base.transport = ScreenQueryTest::kTransport;
       rex::Store<int32_t>(ScreenQueryTest::kTransport + 1408, 2);
     },
     0, {}, nullptr},
    {"700: the preview item of player 0's keys, then the value table", 700,
     [](auto&, auto& s, auto& p) {
       // The keys 1, 4 and 1 are those of car1, so the preview becomes item 1. The query doesn't
       // stop there: its answer comes from the value table, where id 700 is bound to 31.
       p.localCategory[0] = 1;
       p.localGroup[0] = 4;
       p.localVariant[0] = 1;
       BindValue(s, 0, 700, 31);
     },
     31, {}, [](auto& s, auto&) { EXPECT_EQ(s.detailRecord, 1); }},
    {"801: the player's layout", 801,
     [](auto&, auto& s, auto& p) {
       s.currentPlayer = 2;
       p.controllerLayout[2] = 3;
     },
     3, {}, nullptr},
    {"803: a second pad whose state is not 4", 803,
     [](auto&, auto&, auto&) { rex::Store<int8_t>(game::ControllerRecordAddress(1) + 9, 1); }, 1, {}, nullptr},
    {"803: state 4", 803, [](auto&, auto&, auto&) { rex::Store<int8_t>(game::ControllerRecordAddress(1) + 9, 4); }, 0,
     {}, nullptr},
    {"803: the second pad maps to no user", 803,
     [](auto&, auto&, auto&) {
       rex::Store<uint32_t>(game::ControllerRecordAddress(1) + 148, 1);
       rex::Store<int8_t>(game::ControllerRecordAddress(1) + 8, 1);
       game::PadClaimEntry(1) = -1;
       // A 1 at +9 answers 1 in the first 803 case, so the 0 here comes from the claim entry of
       // -1, which leaves the pad without a user.
       rex::Store<int8_t>(game::ControllerRecordAddress(1) + 9, 1);
     },
     0, {}, nullptr},
    {"831 accepted: answer 1 is 2", 831, [](auto& t, auto&, auto&) { t.Word(12088, 4); }, 1, {},
     [](auto& s, auto&) { EXPECT_EQ(s.answer1, 2); }},
    {"834: the sound mode's option, kept", 834, [](auto&, auto&, auto& p) { p.volumeLevels[2] = 6; }, 6, {},
     [](auto& s, auto&) { EXPECT_EQ(s.optionValues[2], 6); }},
    {"836: the output option", 836, [](auto&, auto&, auto& p) { p.outputConfiguration = 1; }, 1, {},
     [](auto& s, auto&) { EXPECT_EQ(s.optionValues[4], 1); }},
    {"900: the unavailable unlock-kind-3 record is left out", 900,
     [](auto&, auto& s, auto&) {
       // Category 1 and group 2 match car0 (variant 3) and car2 (variant 5). The availability
       // words are 0 after Fresh, so car2, of unlock kind 3, drops out and 3 is the largest left.
       s.searchKeys[0] = 1;
       s.searchKeys[1] = 2;
     },
     3, {}, nullptr},
    {"900: available, it counts", 900,
     [](auto&, auto& s, auto&) {
       s.searchKeys[0] = 1;
       s.searchKeys[1] = 2;
       // Availability is one 4-byte word for each item, so +8 belongs to item 2, which is car2.
       rex::Store<int32_t>(s.recordTables.availability + 8, 1);
     },
     5, {}, nullptr},
    {"910 and 911: the feature flags", 910, [](auto&, auto& s, auto&) { s.recordTables.featureFlags[1] = 1; }, 1, {},
     nullptr},
    {"913: word +140 is 2", 913, [](auto&, auto& s, auto&) { s.detailRecord = 0; }, 1, {}, nullptr},
    {"913: it is not", 913, [](auto&, auto& s, auto&) { s.detailRecord = 1; }, 0, {}, nullptr},
    {"917: word +184", 917, [](auto&, auto& s, auto&) { s.detailRecord = 3; }, 74, {}, nullptr},
    {"918: look word of entry 1 for the preview item", 918,
     [](auto&, auto& s, auto& p) {
       // The look word is found by entry first and item second. Fresh sets the colour layer to -1,
       // so a case has to choose an entry itself.
       s.colourLayer = 1;
       s.detailRecord = 3;
       p.paintIndex[1][3] = 12;
     },
     12, {}, nullptr},
    {"918 with entry 3 answers as 1000", 918,
     [](auto& t, auto& s, auto&) {
       // Entry 3 has no look word in this query. The answer follows the prompt as for id 1000,
       // where an outcome of 2 gives 1.
       s.colourLayer = 3;
       t.Word(12088, 2);
     },
     1, {}, nullptr},
    {"1001: the prompt answered 3", 1001, [](auto& t, auto&, auto&) { t.Word(12088, 3); }, 1, {}, nullptr},
    {"1003 accepted on the options prompt: the options applied, the map menu re-initialised", 1003,
     [](auto& t, auto& s, auto&) {
       t.Word(12088, 4);
       // Word 12076 tells which prompt was answered, and 6 is the options prompt. With 5, in the
       // next case, the answer is still 1 but nothing is applied and the rank stays.
       t.Word(12076, 6);
       s.ownRow.rank = 1;
     },
     1, {"ApplyOptionSettings", "MovieGotoFrame(slot 16)"},
     [](auto& s, auto&) {
       EXPECT_EQ(s.ownRow.rank, 0);
       // The map menu bound again to slot 16 and the screen's tables, idle.
       const game::MovieMenuScreen& m = game::MenuAt(game::MovieMenuScreenObject());
       EXPECT_EQ(uint32_t(m.movie), game::PoolSlot(ScreenQueryTest::kScreen, 16));
       EXPECT_EQ(uint32_t(m.screenTable), ScreenQueryTest::kScreen + game::kFrontEndRecordTables);
       EXPECT_EQ(int32_t(m.state), -1);
       EXPECT_EQ(int32_t(m.columnStep), 95);
     }},
    {"1003 accepted on another prompt: the tail only", 1003,
     [](auto& t, auto& s, auto&) {
       t.Word(12088, 4);
       t.Word(12076, 5);
       s.ownRow.rank = 1;
     },
     1, {}, [](auto& s, auto&) { EXPECT_EQ(s.ownRow.rank, 1); }},
    {"1004: signed in", 1004, [](auto& t, auto&, auto&) { t.SigninState(1); }, 1, {"GetPlayerSigninState"},
     nullptr},
    {"1004: not signed in", 1004, nullptr, 0, {"GetPlayerSigninState"}, nullptr},
    {"1005: the save dialog idle", game::kDialogAtRestValue,
     [](auto&, auto& s, auto&) {
       // Both conditions are needed for a 1: finished set and state 0. The two cases that follow
       // break one of them each.
       s.menuRecord.finished = 1;
       s.menuRecord.state = 0;
     },
     1, {}, nullptr},
    {"1005: a flow started (not finished)", game::kDialogAtRestValue,
     [](auto&, auto& s, auto&) {
       s.menuRecord.finished = 0;
       s.menuRecord.state = 0;
     },
     0, {}, nullptr},
    {"1005: finished but a view still closing", game::kDialogAtRestValue,
     [](auto&, auto& s, auto&) {
       s.menuRecord.finished = 1;
       s.menuRecord.state = 30;
     },
     0, {}, nullptr},
    {"1008: the session sequence has ended", game::kBoardSessionDoneValue,
     [](auto&, auto& s, auto&) { s.boardSessionDone = 1; }, 1, {}, nullptr},
    {"1008: the session sequence still runs", game::kBoardSessionDoneValue,
     [](auto&, auto& s, auto&) {
       s.boardSessionDone = 0;
       // The board state is set to show that it doesn't decide: only boardSessionDone does.
       s.boardState = 9;
     },
     0, {}, nullptr},
    {"the value table answers an unknown id with the word at its target", 5002,
     [](auto&, auto& s, auto&) {
       // The first entry has another id, so the query must step over it to reach 5002.
       BindValue(s, 0, 5001, 7);
       BindValue(s, 1, 5002, 9);
     },
     9, {}, nullptr},
    {"a target's word of 0 answers 0 (the table goes on past it)", 5002,
     [](auto&, auto& s, auto&) {
       BindValue(s, 0, 5002, 0);
       BindValue(s, 1, 5001, 9);
     },
     0, {}, nullptr},
    {"a zero value ends the value table", 5002,
     [](auto&, auto& s, auto&) {
       s.valueIds[0] = 5001;
       // Here the target address itself is 0, unlike the case before, where a valid target held a
       // 0. The walk stops at this entry, so the matching entry 1 with its 9 is never reached.
       s.valueTargets[0] = 0;
       BindValue(s, 1, 5002, 9);
     },
     0, {}, nullptr},
    {"an id of no entry: 0", 4321, nullptr, 0, {}, nullptr},
    {"the running map menu answers first", 350,
     [](auto&, auto& s, auto&) {
       s.movieMenuRuns = 1;
       rex::Store<int32_t>(game::MovieMenuScreenObject() + 404, 33);
       // The same id is bound to 9 in the value table, so the 33 proves that a running menu is
       // asked before the table.
       BindValue(s, 0, 350, 9);
     },
     33, {}, nullptr},
    {"the map menu's -1 goes on to the table", 350,
     [](auto&, auto& s, auto&) {
       s.movieMenuRuns = 1;
       // Only -1 means that the menu has no answer.
       rex::Store<int32_t>(game::MovieMenuScreenObject() + 404, -1);
       BindValue(s, 0, 350, 9);
     },
     9, {}, nullptr},
    {"341: the menu's word list at its index", 341,
     [](auto&, auto& s, auto&) {
       s.movieMenuRuns = 1;
       // With index 2 the word read is the one at 416 + 4 * 2 = 424.
       rex::Store<int32_t>(game::MovieMenuScreenObject() + 416, 2);
       rex::Store<int32_t>(game::MovieMenuScreenObject() + 424, 15);
     },
     15, {}, nullptr},
};

// All cases share one fixture, so Fresh has to run before each setup to keep a case from depending
// on the one before it. The expectations don't stop the loop, so one run reports every failing
// case.
TEST_F(ScreenQueryTest, EachValueIdAnswersItsValueAndLeavesItsFields) {
  for (const ScreenValueQueryCase& c : kScreenValueQueryCases) {
    SCOPED_TRACE(c.what);
    Fresh();
    // A case without a setup or check holds an empty function, and calling one would throw, hence
    // the two guards.
    if (c.setup) c.setup(*this, Screen(), P());
    // The result is dropped on purpose: this empties the call log, so that the comparison below
    // sees only what the query itself called.
    AllCalls();
    EXPECT_EQ(game::QueryScreenValue(Host(0), c.id), c.value);
    EXPECT_EQ(AllCalls(), c.calls);
    if (c.check) c.check(Screen(), P());
  }
}

// Two queries run without a Fresh between them, which the table can't express. The first clears
// the hold and answers 0 with no stage stored; the second finds the prompt still accepted and
// stores key 700 of record 2.
TEST_F(ScreenQueryTest, TheConfirmationHeldOnceConfirmsOnTheNextQuery) {
  Fresh();
  Word(12088, 4);
  Word(12268, 1);
  Screen().listRecord = 2;
  EXPECT_EQ(game::QueryScreenValue(Host(0), 423), 0);
  EXPECT_EQ(P().stageKey, 0);
  EXPECT_EQ(game::QueryScreenValue(Host(0), 423), 1);
  EXPECT_EQ(P().stageKey, 700);
}

TEST_F(ScreenQueryTest, TheHostClassAnswersTheValueQueryAtItsSlot) {
  Fresh();
  BindValue(Screen(), 0, 77, 5);
  // The class table holds 4-byte routine addresses, so the slot number is scaled by 4. Calling
  // through the loaded address checks that the slot is wired to the query, which the direct calls
  // above can't show.
  const uint32_t routine = rex::Load<uint32_t>(kHostClass + 4 * game::kListenerValueSlot);
  EXPECT_EQ(game::CallGuest<int32_t>(routine, Host(0), 77), 5);
}

}  // namespace
