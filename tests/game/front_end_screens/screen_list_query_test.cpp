// The screen movies' list query: one table of (list id, index) cases on a
// screen set up by the case, with the value each answers and what it
// leaves; rows and indexes past their arrays answer 0.
#include <gtest/gtest.h>

#include "screen_queries_fixture.h"

namespace {

using fetest::ScreenQueryTest;
using game::FrontEndScreen;
using game::ProgressBlock;

// One row of the table. setup runs on a fresh screen before the query and check after it; either
// may be null, for a case that needs no preparation or has nothing but its value to compare. what
// is the text shown when the row fails.
struct ScreenListQueryCase {
  const char* what;
  int32_t id, n;
  std::function<void(ScreenQueryTest&, FrontEndScreen&, ProgressBlock&)> setup;
  int32_t value;
  std::function<void(const FrontEndScreen&, const ProgressBlock&)> check;
};

// Marks one item in an array of guest words, one word per item. It serves the availability,
// selection and achievement arrays alike, so the caller chooses the array; the screen itself is
// not used.
void Available(const FrontEndScreen& s, uint32_t array, int32_t item) {
  rex::Store<int32_t>(array + 4 * uint32_t(item), 1);
  static_cast<void>(s);
}

// No row relies on what another leaves behind, so rows can be added, moved or removed freely.
const ScreenListQueryCase kScreenListQueryCases[] = {
    {"110: the selection reset, the rival mode from +116, 1", 110, 0,
     [](auto&, auto& s, auto& p) {
       // The fields start at values other than the reset's, so that each check after the query
       // proves a write.
       s.answer3 = 4;
       s.textureSetActive = 1;
       // The rival mode follows this word: 0 gives mode 2 here, and 1 gives mode 1 in the next
       // row.
       p.optionWord116 = 0;
     },
     1,
     [](auto& s, auto& p) {
       EXPECT_EQ(s.answer3, 0);
       EXPECT_EQ(s.choiceSecondKey, -1);
       EXPECT_EQ(s.choiceFirstKey, -1);
       EXPECT_EQ(s.textureSetActive, 0);
       EXPECT_EQ(p.rivalMode, 2);
     }},
    {"110 with n = 5: the category-5 flag", 110, 5,
     [](auto&, auto& s, auto& p) {
       // For n = 5 the answer is the flag itself. The rival mode is still set when that answer is
       // 0.
       s.recordTables.category5Flag = 0;
       p.optionWord116 = 1;
     },
     0, [](auto&, auto& p) { EXPECT_EQ(p.rivalMode, 1); }},
    {"121: an item of the group in the active selection", 121, 4,
     [](auto&, auto& s, auto& p) {
       p.selectedCategory = 1;
       s.recordTables.activeSelection = s.recordTables.firstSelection;
       // Only item 1's word is set, and n = 4 answers 1. The next row sets item 0 instead and gets
       // 0, so with category 1 the value 4 leads to item 1.
       Available(s, s.recordTables.firstSelection, 1);
     },
     1, nullptr},
    {"121: the group's item is not selected", 121, 4,
     [](auto&, auto& s, auto& p) {
       p.selectedCategory = 1;
       s.recordTables.activeSelection = s.recordTables.firstSelection;
       Available(s, s.recordTables.firstSelection, 0);
     },
     0, nullptr},
    {"671 per player: the availability and the player's category", 671, 7,
     [](auto&, auto& s, auto& p) {
       s.perPlayerMode = 1;
       s.currentPlayer = 2;
       // The category is read at the current player's index, 2, and the item is looked up in the
       // availability array. Neither selectedCategory nor activeSelection is set up, so a query
       // that used the shared choice would not find item 3.
       p.localCategory[2] = 2;
       Available(s, s.recordTables.availability, 3);
     },
     1, nullptr},
    {"123: the variant of the category's group", 123, 5,
     [](auto&, auto& s, auto& p) {
       p.selectedCategory = 1;
       // The group for category 1 stands at index 0, one below the category's number.
       p.categoryGroup[0] = 2;
       s.recordTables.activeSelection = s.recordTables.firstSelection;
       Available(s, s.recordTables.firstSelection, 2);
     },
     1, nullptr},
    {"123: another variant", 123, 4,
     [](auto&, auto& s, auto& p) {
       p.selectedCategory = 1;
       p.categoryGroup[0] = 2;
       s.recordTables.activeSelection = s.recordTables.firstSelection;
       // The set-up is that of the row before; only n differs. Item 2 answers to variant 5 and not
       // to 4.
       Available(s, s.recordTables.firstSelection, 2);
     },
     0, nullptr},
    {"300: an achieved type-14 reward with +8 = 1 and +4 = n", 300, 4,
     [](auto&, auto& s, auto&) { Available(s, s.recordTables.achievement, 2); }, 1, nullptr},
    {"300: not achieved", 300, 4, nullptr, 0, nullptr},
    {"300: an achieved reward whose +8 is 6", 300, 5,
     [](auto&, auto& s, auto&) { Available(s, s.recordTables.achievement, 0); }, 0, nullptr},
    {"301..308: status 5 answers 1", 307, 1, [](auto&, auto&, auto& p) { p.eventStatus[0] = 5; }, 1, nullptr},
    {"303: status 4 answers 2", 303, 2, [](auto&, auto&, auto& p) { p.eventStatus[1] = 4; }, 2, nullptr},
    {"303: status 1 answers 0", 303, 2, [](auto&, auto&, auto& p) { p.eventStatus[1] = 1; }, 0, nullptr},
    {"318: the achievement word of the reward of kind 8 and n 9", 318, 9,
     [](auto&, auto& s, auto&) { rex::Store<int32_t>(s.recordTables.achievement + 4, 6); }, 6, nullptr},
    {"318 with no reward of kind 8 and n 8: 0", 318, 8,
     [](auto&, auto& s, auto&) { rex::Store<int32_t>(s.recordTables.achievement + 4, 6); }, 0, nullptr},
    {"315: the achievement word of the reward of kind 5 and n 6", 315, 6,
     [](auto&, auto& s, auto&) { rex::Store<int32_t>(s.recordTables.achievement, 3); }, 3, nullptr},
    {"327 n = 2: the second noted event", 327, 2,
     [](auto&, auto& s, auto&) {
       s.recordTables.firstNotedEvent = 0;
       // The answer is the event's id and not its row: row 1 gives 3002.
       s.recordTables.lastNotedEvent = 1;
     },
     3002, nullptr},
    {"327 n = 2 without a first event: 0", 327, 2,
     [](auto&, auto& s, auto&) {
       // -1 means no first event. The second is then not reported either, although lastNotedEvent
       // is still 1.
       s.recordTables.firstNotedEvent = -1;
       s.recordTables.lastNotedEvent = 1;
     },
     0, nullptr},
    {"328: the second major for n = 2", 328, 2,
     [](auto&, auto& s, auto&) {
       s.recordTables.completedMajor = 1;
       s.recordTables.secondCompletedMajor = 2;
     },
     2, nullptr},
    {"328: the first otherwise", 328, 1,
     [](auto&, auto& s, auto&) {
       s.recordTables.completedMajor = 1;
       s.recordTables.secondCompletedMajor = 2;
     },
     1, nullptr},
    {"402 own: byte +60 of entry n", 402, 3, [](auto& t, auto&, auto&) { rex::Store<uint8_t>(t.Own64(3) + 60, 9); },
     9, nullptr},
    {"402 downloaded: entry n - 1, no page", 402, 3,
     [](auto& t, auto&, auto&) {
       t.Downloaded(30);
       // The page is set to show that 402 ignores it: n = 3 reads entry 2, where a paged list
       // would read 10 x 2 + 2 = 22.
       t.Word(12228, 2);
       rex::Store<uint8_t>(t.Paged64(2) + 60, 8);
     },
     8, nullptr},
    {"403 downloaded: entry 10 x page + n - 1, +28 mapped", 403, 1,
     [](auto& t, auto&, auto&) {
       t.Downloaded(30);
       t.Word(12228, 2);
       // With page 2 and n = 1 the entry is 10 x 2 + 1 - 1 = 20. The stored 0 comes back as 1, so
       // the value is mapped and not passed on raw.
       rex::Store<int32_t>(t.Paged64(20) + 28, 0);
     },
     1, nullptr},
    {"403 own past the 12 entries: 0", 403, 12, nullptr, 0, nullptr},
    {"404 downloaded: byte +61", 404, 4,
     [](auto& t, auto&, auto&) {
       t.Downloaded(30);
       // The page word is not set here, so n = 4 means entry 3. Downloaded lists count n from 1,
       // while own lists use n as the index.
       rex::Store<uint8_t>(t.Paged64(3) + 61, 6);
     },
     6, nullptr},
    {"413 own: byte +62", 413, 0, [](auto& t, auto&, auto&) { rex::Store<uint8_t>(t.Own64(0) + 62, 2); }, 2, nullptr},
    {"422 n = 7: bits 5..4 of word 1 of the cursor row", 422, 7,
     [](auto& t, auto&, auto&) {
       t.Word(12264, 1);
       // The row comes from the cursor word and n chooses a two-bit field: 0x20 shifted down by 4
       // is 2. Field 7 in the word at +48 and field 1 in the word at +40 (next row) fit five
       // fields to a word, 8 bytes apart. Field 15 would then start at +64, in the next entry,
       // which is why it answers 0.
       rex::Store<uint32_t>(t.Own64(1) + 48, 0x20);
     },
     2, nullptr},
    {"422 downloaded: the row's entry of the page", 422, 1,
     [](auto& t, auto&, auto&) {
       t.Downloaded(30);
       t.Word(12228, 1);
       t.Word(12264, 2);
       // A downloaded cursor counts from 1: page 1 and row 2 give entry 10 + 2 - 1 = 11. Bits 3..2
       // of 0xC are 3.
       rex::Store<uint32_t>(t.Paged64(11) + 40, 0xC);
     },
     3, nullptr},
    {"422 with a field past the row: 0", 422, 15,
     [](auto& t, auto&, auto&) { rex::Store<uint32_t>(t.Own64(1) + 0, 0xFFFFFFFF); }, 0, nullptr},
    {"422 with a negative field: 0", 422, -1, nullptr, 0, nullptr},
    {"602 downloaded: the cursor row's entry, not n", 602, 7,
     [](auto& t, auto&, auto&) {
       t.Downloaded(30);
       t.Word(12264, 2);
       // Cursor row 2 is entry 1. Using n = 7 would read entry 6 instead.
       rex::Store<uint8_t>(t.Paged48(1) + 44, 5);
     },
     5, nullptr},
    {"602 downloaded without pages: 0", 602, 1,
     [](auto& t, auto&, auto&) {
       t.Downloaded(30);
       // A zero here means that no pages are loaded, and the query must answer 0 before it works
       // out an entry's address.
       t.Word(game::kPagedList48Word, 0);
       t.Word(12264, 2);
     },
     0, nullptr},
    {"603 own: +32 of entry n mapped", 603, 10,
     [](auto& t, auto&, auto&) { rex::Store<int32_t>(t.Own48(10) + 32, 3); }, 4, nullptr},
    {"603 own past the 11 entries: 0", 603, 11, nullptr, 0, nullptr},
    {"604 downloaded: byte +45 of entry 10 x page + n - 1", 604, 2,
     [](auto& t, auto&, auto&) {
       t.Downloaded(30);
       t.Word(12228, 1);
       rex::Store<uint8_t>(t.Paged48(11) + 45, 7);
     },
     7, nullptr},
    {"621: word b + n of the array at +12952", 621, 2,
     [](auto& t, auto&, auto&) {
       t.Word(13476, 3);
       // The index is the word at +13476 plus n: 3 + 2 = 5.
       t.Word(12952 + 4 * 5, 44);
     },
     44, nullptr},
    {"682: past the array's 16 words: 0", 682, 14,
     [](auto& t, auto&, auto&) {
       t.Word(13476, 3);
       // 3 + 14 = 17 lies past words 0 to 15. The address written, 12888 + 68 = 12956, is word 1
       // of the array that 621 reads, so without the range check the query would return the
       // neighbour's 44.
       t.Word(12888 + 4 * 17, 44);
     },
     0, nullptr},
    {"622: above 4", 622, 0, [](auto& t, auto&, auto&) { t.Word(13400, 5); }, 1, nullptr},
    {"686: 7", 686, 1, [](auto& t, auto&, auto&) { t.Word(13404, 7); }, 1, nullptr},
    {"684: a zero word", 684, 1, nullptr, 1, nullptr},
    {"632: +28 of player record n", 632, 3,
     [](auto& t, auto&, auto&) {
       // This word holds the guest address of the player records. The next row sets it too, so the
       // 0 for n = 16 comes from the range check and not from a missing array.
       t.Word(12312, int32_t(ScreenQueryTest::kRecords));
       rex::Store<int32_t>(t.PlayerRecord(3) + 28, 21);
     },
     21, nullptr},
    {"637 past the player records: 0", 637, 16,
     [](auto& t, auto&, auto&) { t.Word(12312, int32_t(ScreenQueryTest::kRecords)); }, 0, nullptr},
    {"660 kind 6 with n = 5: the category-5 flag, the filter rebuilt", 660, 5,
     [](auto& t, auto& s, auto&) {
       t.Word(12356, 2);
       t.Word(12364, 6);
       s.recordTables.category5Flag = 1;
       // Item 0 is available and must turn up in the second selection, which the query fills and
       // then makes the active one.
       Available(s, s.recordTables.availability, 0);
     },
     1,
     [](auto& s, auto&) {
       EXPECT_EQ(rex::Load<int32_t>(ScreenQueryTest::kScreen + 13488), 2);
       EXPECT_EQ(s.recordTables.activeSelection, s.recordTables.secondSelection);
       EXPECT_EQ(rex::Load<int32_t>(s.recordTables.secondSelection), 1);
     }},
    {"660 kind 1: the group 2 filter keeps items 0 and 2 of category 1", 660, 1,
     [](auto& t, auto& s, auto&) {
       t.Word(12356, 2);
       t.Word(12364, 1);
       // All four items are available, so the zeros checked below for items 1 and 3 come from the
       // filter.
       for (int32_t i = 0; i < 4; ++i) Available(s, s.recordTables.availability, i);
     },
     1,
     [](auto& s, auto&) {
       const uint32_t f = s.recordTables.secondSelection;
       EXPECT_EQ(rex::Load<int32_t>(f), 1);
       EXPECT_EQ(rex::Load<int32_t>(f + 4), 0);
       EXPECT_EQ(rex::Load<int32_t>(f + 8), 1);
       EXPECT_EQ(rex::Load<int32_t>(f + 12), 0);
     }},
    {"660 kind 1 asked for 2: 0", 660, 2, [](auto& t, auto&, auto&) { t.Word(12364, 1); }, 0, nullptr},
    {"901: the search keys' variant n among the available", 901, 3,
     [](auto&, auto& s, auto&) {
       s.searchKeys[0] = 1;
       s.searchKeys[1] = 2;
       // The two search keys and n = 3 lead to item 0, looked up directly in the availability
       // array; no selection is built for this.
       Available(s, s.recordTables.availability, 0);
     },
     1, nullptr},
    {"914 n = 0: bits 23..16 of the look word", 914, 0,
     [](auto&, auto& s, auto& p) {
       s.detailRecord = 2;
       // The list id chooses the row of paintTint, 0 for 914 and 2 for 916, and detailRecord
       // chooses the column. n chooses the byte from the top down: 0x12 for n = 0 and 0x56 for n =
       // 2.
       p.paintTint[0][2] = 0x00123456;
     },
     0x12, nullptr},
    {"916 n = 2: bits 7..0", 916, 2,
     [](auto&, auto& s, auto& p) {
       s.detailRecord = 2;
       p.paintTint[2][2] = 0x00123456;
     },
     0x56, nullptr},
    {"914 n = 3: 0", 914, 3,
     [](auto&, auto& s, auto& p) {
       s.detailRecord = 2;
       // The word holds three such bytes, so n = 3 has none to read and answers 0 even though the
       // word is set.
       p.paintTint[0][2] = 0x00123456;
     },
     0, nullptr},
    {"914 with the preview item past the 200 words: 0", 914, 0, [](auto&, auto& s, auto&) { s.detailRecord = 200; },
     0, nullptr},
    {"an id of no list: 0", 999, 1, nullptr, 0, nullptr},
};

TEST_F(ScreenQueryTest, EachListIdAnswersItsValueAndLeavesItsFields) {
  for (const ScreenListQueryCase& c : kScreenListQueryCases) {
    SCOPED_TRACE(c.what);
    // Runs before each row, so that words and flags written by one set-up do not reach the next.
    Fresh();
    // Calling an empty std::function throws, so the null entries of the table have to be tested
    // for here and below.
    if (c.setup) c.setup(*this, Screen(), P());
    EXPECT_EQ(game::QueryScreenListValue(Host(0), c.id, c.n), c.value);
    if (c.check) c.check(Screen(), P());
  }
}

TEST_F(ScreenQueryTest, TheHostClassAnswersTheListQueryAtItsSlot) {
  Fresh();
  rex::Store<uint8_t>(Own64(2) + 60, 9);
  // Takes the routine's address from the host's class table, one word per slot, and calls it as
  // guest code would. This covers the table's entry and the passing of arguments, which the direct
  // calls above bypass.
  const uint32_t routine = rex::Load<uint32_t>(kHostClass + 4 * game::kListenerCountSlot);
  EXPECT_EQ(game::CallGuest<int32_t>(routine, Host(0), 402, 2), 9);
}

}  // namespace
