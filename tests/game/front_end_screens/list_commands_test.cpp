// The screen commands 400 to 699: one table of cases (command, argument,
// the screen the case sets up, the calls and what is left): the paging of
// the lists, the system screens for a listed player, the save driver's
// request record, the online set-up steps, and positions past their arrays.
#include <gtest/gtest.h>

#include "screen_queries_fixture.h"

namespace {

using fetest::ScreenQueryTest;
using Calls = std::vector<std::string>;
using game::FrontEndScreen;
using game::ProgressBlock;

// Resolves the driver's guest address again on each call, so a setup that writes through it and a
// check that reads through it reach the same object without passing it along.
game::SaveDriver& Driver() { return *rex::GuestRef<game::SaveDriver>(game::SaveDriverObject()); }

// One row of the table. The loop runs setup, empties the call log, sends the command, then
// compares calls and runs check. Setup and check may be nullptr and are then skipped, but calls is
// compared in every row, so an empty list asserts that the command called nothing that is logged.
struct ListCommandsCase {
  const char* what;
  int32_t id, argument;
  std::function<void(ScreenQueryTest&, FrontEndScreen&, ProgressBlock&)> setup;
  Calls calls;
  std::function<void(const FrontEndScreen&, const ProgressBlock&)> check;
};

// Writes one list entry at guest address e: the id at +0, the name with its terminator at +8 and
// three words at +36, +44 and +52. The name has 28 bytes before the first word, so 27 letters fit;
// a longer one would run into the words stored after it. The words at +40 and +48 are not touched.
void Entry64(uint32_t e, uint64_t id, const char* name, int32_t a, int32_t b, int32_t c) {
  rex::Store<uint64_t>(e, id);
  std::memcpy(rex::GuestToHost(e + 8), name, std::strlen(name) + 1);
  rex::Store<int32_t>(e + 36, a);
  rex::Store<int32_t>(e + 44, b);
  rex::Store<int32_t>(e + 52, c);
}

const ListCommandsCase kListCommandsCases[] = {
    {"400 with 2: the mode held as 3, page 0, the rival mode from +116", 400, 2,
     [](auto& t, auto&, auto& p) {
       // A page other than 0 beforehand, so that the 0 expected below shows a reset and not a
       // leftover.
       t.Word(12228, 4);
       p.optionWord116 = 1;
     },
     {},
     [](auto&, auto& p) {
       EXPECT_EQ(ScreenQueryTest::Word(12248), 3);
       EXPECT_EQ(ScreenQueryTest::Word(12228), 0);
       EXPECT_EQ(p.rivalMode, 1);
     }},
    {"401 from the held mode: the extra movie restarts, the page is set, the mode becomes 2", 401, 4,
     [](auto& t, auto&, auto&) {
       t.Word(12248, 3);
       // Preset to 9 for the same reason: the check expects the command to clear it.
       t.Word(12232, 9);
       rex::Store<int32_t>(game::kProgressBlock + 7500, 3);
     },
     {"MovieGotoFrame(T)"},
     [](auto& s, auto&) {
       EXPECT_EQ(ScreenQueryTest::Word(12248), 2);
       EXPECT_EQ(ScreenQueryTest::Word(12228), 4);
       EXPECT_EQ(ScreenQueryTest::Word(12232), 0);
       EXPECT_EQ(ScreenQueryTest::Word(12244), 1);
       EXPECT_EQ(s.listCategory, 3);
       EXPECT_EQ(s.menuActionFlag, 1);
       EXPECT_EQ(rex::Load<uint8_t>(ScreenQueryTest::kScreen + 181), 1);
     }},
    {"401 in mode 2 on a page: only the page moves", 401, 5,
     [](auto& t, auto&, auto&) {
       // The mode is already 2, so unlike the row above no movie call is expected and
       // menuActionFlag has to stay 0.
       t.Word(12248, 2);
       t.Word(12228, 4);
     },
     {},
     [](auto& s, auto&) {
       EXPECT_EQ(ScreenQueryTest::Word(12228), 5);
       EXPECT_EQ(s.menuActionFlag, 0);
     }},
    {"601 from the held mode: the online list step", 601, 1, [](auto& t, auto&, auto&) { t.Word(12248, 3); },
     {"MovieGotoFrame(T)"},
     [](auto&, auto&) {
       EXPECT_EQ(ScreenQueryTest::Word(12280), 38);
       EXPECT_EQ(ScreenQueryTest::Word(12248), 2);
       EXPECT_EQ(ScreenQueryTest::Word(12244), 0);
     }},
    {"403 in mode 2 on page 1: the gamer card of downloaded entry 11", 403, 2,
     [](auto& t, auto&, auto&) {
       t.Downloaded(20);
       t.Word(12228, 1);
       // The downloaded list's index fits 10 * page + argument - 1: here 10 * 1 + 2 - 1 = 11. The
       // own list in the next row takes the argument as the index itself, 2 for entry 2.
       rex::Store<uint64_t>(t.Paged64(11), 0x9000000000000011ull);
     },
     {"OpenGamerCardUi(0x9000000000000011)"}, nullptr},
    {"403 in mode 0: the own entry 2", 403, 2,
     [](auto& t, auto&, auto&) { rex::Store<uint64_t>(t.Own64(2), 0x9000000000000002ull); },
     {"OpenGamerCardUi(0x9000000000000002)"}, nullptr},
    {"403 with a zero player id opens nothing", 403, 3, nullptr, {}, nullptr},
    {"403 past the 12 own entries opens nothing", 403, 12,
     [](auto& t, auto&, auto&) { rex::Store<uint64_t>(t.Own64(12), 0x77ull); }, {}, nullptr},
    {"403 past the downloaded count opens nothing", 403, 3,
     [](auto& t, auto&, auto&) {
       t.Downloaded(2);
       // On page 0 argument 3 means index 3 - 1 = 2, the first one past a count of 2. The id there
       // is non-zero on purpose: a zero id opens nothing anyway, so only the count check can keep
       // this row's call list empty.
       rex::Store<uint64_t>(t.Paged64(2), 0x77ull);
     },
     {}, nullptr},
    {"603: the gamer card of 48-byte entry N", 603, 10,
     [](auto& t, auto&, auto&) { rex::Store<uint64_t>(t.Own48(10), 0x4800000000000010ull); },
     {"OpenGamerCardUi(0x4800000000000010)"}, nullptr},
    {"603 past the 11 entries opens nothing", 603, 11,
     [](auto& t, auto&, auto&) { rex::Store<uint64_t>(t.Own48(11), 0x48ull); }, {}, nullptr},
    {"405: the player record with the time sum and the name", 405, 0,
     [](auto& t, auto& s, auto&) {
       // The cursor word picks the entry, here own entry 1, since the command's argument is 0. The
       // word at 12268 starts at 1 because 405 has to clear it.
       t.Word(12264, 1);
       t.Word(12268, 1);
       s.listRecord = 2;
       s.listCategory = 4;
       Entry64(t.Own64(1), 0xABCDull, "Rival", 100, 20, 3);
     },
     {"CheckMenuItemAction(19, 0)"},
     [](auto&, auto&) {
       EXPECT_EQ(Driver().ownerId, 0xABCDull);
       // The sum of the entry's three words: 100 + 20 + 3 = 123.
       EXPECT_EQ(Driver().slotTime, 123u);
       EXPECT_STREQ(Driver().playerName, "Rival");
       EXPECT_EQ(Driver().transferUser, 0u);
       EXPECT_EQ(ScreenQueryTest::Word(12268), 0);
     }},
    {"405 with a name that fills its field keeps 15 letters", 405, 0,
     [](auto& t, auto&, auto&) {
       t.Word(12264, 0);
       // Twenty letters and the terminator take 21 of the entry's 28 name bytes, so the source is
       // whole and the cut to 15 happens on the way into the driver.
       Entry64(t.Own64(0), 1, "ABCDEFGHIJKLMNOPQRST", 0, 0, 0);
     },
     {"CheckMenuItemAction(19, 0)"},
     [](auto&, auto&) { EXPECT_STREQ(Driver().playerName, "ABCDEFGHIJKLMNO"); }},
    {"405 saturates nothing: the sum wraps as 32-bit words", 405, 0,
     [](auto& t, auto&, auto&) { Entry64(t.Own64(0), 1, "x", 0x7FFFFFFF, 1, 0); },
     {"CheckMenuItemAction(19, 0)"},
     [](auto&, auto&) { EXPECT_EQ(Driver().slotTime, 0x80000000u); }},
    {"406: the player id without the time and the name", 406, 0,
     [](auto& t, auto&, auto&) {
       t.Word(12264, 1);
       Entry64(t.Own64(1), 0xEEull, "Other", 1, 2, 3);
       // Marks that must survive. Had 406 copied the time as 405 does, slotTime would become 1 + 2
       // + 3 = 6, and the name would become "Other".
       Driver().slotTime = 55;
       std::memcpy(Driver().playerName, "Kept", 5);
     },
     {"CheckMenuItemAction(19, 0)"},
     [](auto&, auto&) {
       EXPECT_EQ(Driver().ownerId, 0xEEull);
       EXPECT_EQ(Driver().slotTime, 55u);
       EXPECT_STREQ(Driver().playerName, "Kept");
       // The opposite of 405: this row presets nothing here and expects 1, where 405 turns a 1
       // into 0.
       EXPECT_EQ(ScreenQueryTest::Word(12268), 1);
     }},
    {"406 with the cursor past the entries acts on nothing", 406, 0,
     [](auto& t, auto&, auto&) { t.Word(12264, 40); }, {},
     [](auto&, auto&) { EXPECT_EQ(Driver().ownerId, 0u); }},
    {"407: the list record confirmed into the progress block", 407, 0,
     [](auto&, auto& s, auto& p) {
       s.listRecord = 1;
       s.listCategory = 2;
       p.optionWordA = 4;
       s.answer10 = 1;
     },
     {},
     [](auto& s, auto& p) {
       // List record 1 stands for stage key 600. The rows for 410 and 412 agree with that order:
       // key 700 is found at 2 and key 500 at 0.
       EXPECT_EQ(p.stageKey, 600);
       EXPECT_EQ(p.selectedCategory, 2);
       EXPECT_EQ(s.spinItem, 1);
       EXPECT_EQ(p.optionWordA, 0);
       EXPECT_EQ(p.entryGroup, 4);  // stage 1's entry 2
       EXPECT_EQ(p.entryOrdinal, 5);
       EXPECT_EQ(s.answer10, 0);
     }},
    {"410: the list search into the spin item", 410, 700, nullptr, {},
     [](auto& s, auto&) {
       EXPECT_EQ(s.spinItem, 2);
       EXPECT_EQ(s.insetMovieRequest, 1);
     }},
    {"412: the list search into the list record", 412, 500, nullptr, {},
     [](auto& s, auto&) { EXPECT_EQ(s.listRecord, 0); }},
    {"430: the session sequence started, its finished byte cleared", 430, 0,
     [](auto&, auto& s, auto&) {
       s.boardState = 0;
       s.boardSessionDone = 1;
     },
     {},
     [](auto& s, auto&) {
       EXPECT_EQ(s.boardState, 8);
       EXPECT_EQ(s.boardSessionDone, 0);
     }},
    {"431: +116 and the rival mode", 431, 0, [](auto&, auto& s, auto&) { s.word11940 = 1; }, {},
     [](auto& s, auto& p) {
       EXPECT_EQ(p.optionWord116, 0);
       // Here +116 at 0 goes with rival mode 2, while the row for 400 has 1 with 1, so a plain
       // copy of the word would fail.
       EXPECT_EQ(p.rivalMode, 2);
       EXPECT_EQ(s.word11940, 0);
     }},
    {"432: the driver's request words and menu action 9", 432, 0,
     [](auto&, auto& s, auto& p) {
       // Two different values, so that swapped request words would show.
       s.spinItem = 7;
       p.selectedCategory = 3;
     },
     {"CheckMenuItemAction(9, 0)"},
     [](auto&, auto&) {
       EXPECT_EQ(Driver().slotInputs[1], 7u);
       EXPECT_EQ(Driver().slotInputs[2], 3u);
     }},
    {"434: menu action 10 with the argument less one", 434, 3, nullptr, {"CheckMenuItemAction(10, 2)"}, nullptr},
    {"619 in step 22: the session settings", 619, 5, [](auto& t, auto&, auto&) { t.Word(12280, 22); },
     {"WriteSessionSettings"}, nullptr},
    {"619 otherwise: the second net-record fill", 619, 5, nullptr, {"BeginSessionCreate(5)"}, nullptr},
    {"664: the first fill with the kept value", 664, 0, [](auto& t, auto&, auto&) { t.Word(12284, 8); },
     {"BeginCustomMatchSearch(8)"}, nullptr},
    {"667: the gamer card of the page's id", 667, 3,
     [](auto& t, auto&, auto&) {
       t.Word(12312, int32_t(ScreenQueryTest::kRecords));
       t.Word(12316, 1);
       // Ids are 8 bytes each from +824 of the record, so argument 3 reads at + 24.
       rex::Store<uint64_t>(t.PlayerRecord(1) + 824 + 24, 0x667ull);
     },
     {"OpenGamerCardUi(0x667)"}, nullptr},
    {"667 past the record's 17 ids opens nothing", 667, 17,
     [](auto& t, auto&, auto&) {
       t.Word(12312, int32_t(ScreenQueryTest::kRecords));
       // Steps back one 960-byte record, then to id 17 at 17 * 8 = 136. As 824 + 136 = 960, that
       // slot is already the start of the following record; its non-zero value would open a card
       // if the limit of 17 were not kept.
       rex::Store<uint64_t>(t.PlayerRecord(1) + 824 - 960 + 136, 0x1ull);
     },
     {}, nullptr},
    {"671 and 672: the net record fields", 672, 1, nullptr, {"SetPlayerTarget(1, 0)"}, nullptr},
    {"674: the gamer card of id n", 674, 16,
     [](auto& t, auto&, auto&) { rex::Store<uint64_t>(ScreenQueryTest::kScreen + 12696 + 8 * 16, 0x16ull); },
     {"OpenGamerCardUi(0x16)"}, nullptr},
    {"675: the player review of id n", 675, 0,
     [](auto& t, auto&, auto&) { rex::Store<uint64_t>(ScreenQueryTest::kScreen + 12696, 0x5ull); },
     {"OpenPlayerReviewUi(0x5)"}, nullptr},
    {"675 past the 17 ids opens nothing", 675, 17, nullptr, {}, nullptr},
    {"676 in sub-state 1: the local player's state 4", 676, 0,
     [](auto& t, auto&, auto&) {
       t.Manager();
       t.M().base.subState = 1;
     },
     {}, [](auto&, auto&) { EXPECT_EQ(ScreenQueryTest::M().base.localPlayer.state, 4); }},
    {"676 in another sub-state does nothing", 676, 0,
     [](auto& t, auto&, auto&) {
       t.Manager();
       // Only the sub-state differs from the row above, so the state 4 there comes from sub-state
       // 1.
       t.M().base.subState = 2;
     },
     {}, [](auto&, auto&) { EXPECT_EQ(ScreenQueryTest::M().base.localPlayer.state, 0); }},
    {"678: the game invite", 678, 0, nullptr, {"OpenGameInviteUi"}, nullptr},
    {"679: the online step 33", 679, 0, nullptr, {}, [](auto&, auto&) { EXPECT_EQ(ScreenQueryTest::Word(12280), 33); }},
    {"680 acts as 110: per player the first choice", 680, 2,
     [](auto&, auto& s, auto&) {
       s.perPlayerMode = 1;
       // Player 1 and not 0, so that the choice has to land in localCategory[1].
       s.currentPlayer = 1;
     },
     {}, [](auto&, auto& p) { EXPECT_EQ(p.localCategory[1], 2); }},
    {"684: the peer query of the position before the current", 684, 0,
     [](auto& t, auto&, auto&) { t.Word(13480, 3); }, {"KickListedPlayer(2)"}, nullptr},
};

// Each row starts from Fresh, so rows do not depend on their order. The expectations do not stop
// the loop, and the trace names the row that failed.
TEST_F(ScreenQueryTest, EachListCommandMakesItsCallsAndLeavesItsFields) {
  for (const ListCommandsCase& c : kListCommandsCases) {
    SCOPED_TRACE(c.what);
    Fresh();
    if (c.setup) c.setup(*this, Screen(), P());
    // Reading the log also empties it, so calls made by the setup are not counted as the
    // command's.
    AllCalls();
    Command(c.id, c.argument);
    EXPECT_EQ(AllCalls(), c.calls);
    if (c.check) c.check(Screen(), P());
  }
}

// Runs the three commands without Fresh in between, which the table cannot do: the first 401 needs
// the mode 3 that 400 left, and the second needs the mode 2 left by the first.
TEST_F(ScreenQueryTest, PagingHoldsTheModeUntilTheFirstPageThenOnlyMovesThePage) {
  Fresh();
  Command(400, 2);
  EXPECT_EQ(Word(12248), 3);
  Command(401, 4);
  EXPECT_EQ(Word(12248), 2);
  EXPECT_EQ(Word(12228), 4);
  EXPECT_EQ(AllCalls(), Calls{"MovieGotoFrame(T)"});
  Command(401, 5);
  EXPECT_EQ(Word(12228), 5);
  // Empty because the comparison above already took the movie call out of the log; this one covers
  // the last command alone.
  EXPECT_EQ(AllCalls(), Calls{});
}

}  // namespace
