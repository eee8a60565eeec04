// The front-end screen's per-frame step (its order, the movie menu's
// conditions, the text step values, the online record's copy) and the
// handlers the flow calls (the result queries, the requests, the texture
// binder, the releases).
#include <gtest/gtest.h>

#include "front_end_screen_fixture.h"

namespace {

using fetest::FrontEndScreenTest;
using Calls = std::vector<std::string>;

class ScreenDispatch : public FrontEndScreenTest {
 protected:
  // Puts the profile step back at its start. Each frame whose calls are compared with kSteps needs
  // this first, because the two ProfileTransition calls in that list come from this step; the test
  // with several frames calls it again on each pass.
  static void StartSigninStep() {
    Screen().profileStep = 1;
    Screen().exchangeValue = 1;
  }
};

// The sign-in step shows by its first state's calls (the tests start it with
// the menu's answer given).
const Calls kSteps = {"UpdateSoundObject", "RunOnlineLobbyScreen", "UpdateLeaderboardScreen",
                      "MovieApplyChildPathA(T, ProfileTransition, AskSignin)", "MovieApplyChildB(T, ProfileTransition)",
                      "RunSaveDataDialog"};

// The map menu in its first prompt state with confirm pressed: its frame
// plays cue 4 and leaves to state 1.
void PromptWithConfirm(game::MovieMenuScreen& menu) {
  menu.state = 2;
  // The press goes into controller 0's record in guest memory, so the menu finds it through its
  // normal input path and the test needs no fake for the pad.
  rex::GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(0))->channel.pressed = 0x4000;
}

TEST_F(ScreenDispatch, AFrameRunsItsStepsInOrderWithTheMovieMenuAfterTheSound) {
  Screen().movieMenuRuns = 1;
  Menu().videoPlaying = 1;
  // -1 means no detail record is chosen. The 77 put into spinItem below is a marker that no table
  // here could give, so finding it again proves the frame did not write the field.
  Menu().detailRecordA = -1;
  PromptWithConfirm(Menu());
  Screen().spinItem = 77;
  StartSigninStep();
  EXPECT_EQ(game::RunFrontEndScreen(kScreen), 0u);
  Calls expected = kSteps;
  // Index 1 puts the cue between UpdateSoundObject and RunOnlineLobbyScreen. The cue is the one
  // call that shows when the menu's frame ran, so this position is what fixes the menu's place in
  // the order.
  expected.insert(expected.begin() + 1, "PlayMenuCue(4)");
  EXPECT_EQ(AllCalls(), expected);
  EXPECT_EQ(int32_t(Menu().state), 1);
  // The frame sets this when the menu runs; the next test starts it at 5 and finds 5 again when
  // the menu is held off.
  EXPECT_EQ(Screen().base.suspended, 1);
  EXPECT_EQ(Screen().spinItem, 77) << "a detail record of -1 leaves the spin item";
}

TEST_F(ScreenDispatch, TheMovieMenuRunsOnlyWhenItsFlagIsSetAndNeitherHoldByteIs) {
  struct Case {
    int32_t runs;
    uint8_t held182, held186;
  };
  // Each case breaks exactly one of the three conditions: the run flag is 0, or the flag is set
  // and one of the two hold bytes is 1. A frame that forgot one condition would therefore fail in
  // just one case.
  for (const Case c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{1, 0, 1}}) {
    Screen().movieMenuRuns = c.runs;
    Screen().base.inputHeldA = c.held182;
    Screen().base.inputHeldB = c.held186;
    // 5 and 77 are markers. detailRecordA is 0 here and not -1, so the spin item's survival comes
    // from the menu being held off and not from a missing record.
    Screen().base.suspended = 5;
    Screen().spinItem = 77;
    Menu().videoPlaying = 1;
    Menu().detailRecordA = 0;
    // The prompt is armed again on each pass, so a menu that did run would give itself away by cue
    // 4 and by state 1.
    PromptWithConfirm(Menu());
    StartSigninStep();
    game::RunFrontEndScreen(kScreen);
    // AllCalls hands over the calls made since it was last read. If it kept them, the second pass
    // would compare twelve entries with the six of kSteps.
    EXPECT_EQ(AllCalls(), kSteps) << c.runs << c.held182 << c.held186;
    EXPECT_EQ(int32_t(Menu().state), 2) << "the menu's frame did not run";
    EXPECT_EQ(Screen().base.suspended, 5);
    EXPECT_EQ(Screen().spinItem, 77);
  }
}

TEST_F(ScreenDispatch, TheMenuDetailRecordGivesTheSpinItemByTheStageNamedInTheEvent) {
  Register(fetest::ItemBlock(3, {{"car"}}));  // the stage table's guard
  // The order of the rows gives the expected numbers: north is 0, south is 1 and east is 2.
  Register(fetest::StageBlock(1, {{"north"}, {"south"}, {"east"}}));
  // The stage names stand in another order than in the stage table, so an event's row number and
  // its stage's number differ. A lookup that returned the event's own row would fail for row 0,
  // which names east, stage 2.
  Register(fetest::EventBlock(2, {{1, 1, "east"}, {1, 2, "south"}}));
  Load();
  Screen().movieMenuRuns = 1;
  // Row 1 of the events names south, and south is stage 1. Row 0, tried next, names east and must
  // give 2.
  Menu().detailRecordA = 1;
  game::RunFrontEndScreen(kScreen);
  EXPECT_EQ(Screen().spinItem, 1);
  Menu().detailRecordA = 0;
  game::RunFrontEndScreen(kScreen);
  EXPECT_EQ(Screen().spinItem, 2);
}

TEST_F(ScreenDispatch, HeldPadValuesSelectTheTextStepValuesTheSecondWinning) {
  struct Case {
    uint16_t first, second;
    game::TextStepPair expected;
  };
  // The limit is strict: 64 still counts as not held and 65 as held. 0xFFFF shows that the value
  // is compared unsigned, since as a signed 16-bit number it would be -1 and fall below the limit.
  // With 200 and 65 both are held and the second value's pair is used, although the first is
  // larger.
  const Case cases[] = {
      {0, 0, game::kTextStepUsual},          {64, 64, game::kTextStepUsual},
      {65, 0, game::kTextStepFirstHeld},     {0xFFFF, 0, game::kTextStepFirstHeld},
      {0, 65, game::kTextStepSecondHeld},    {200, 65, game::kTextStepSecondHeld},
  };
  auto& pad = rex::GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(0))->channel;
  const auto font = rex::GuestRef<game::FontSystem>(game::GetFontSystem());
  for (const Case& c : cases) {
    pad.analog[8] = c.first;
    pad.analog[9] = c.second;
    // Both steps are overwritten before each frame, so a pair left by the pass before cannot
    // satisfy the checks.
    font->horizontalStep = -1.0f;
    font->verticalStep = -1.0f;
    game::RunFrontEndScreen(kScreen);
    EXPECT_EQ(float(font->horizontalStep), c.expected.horizontal) << c.first << " " << c.second;
    EXPECT_EQ(float(font->verticalStep), c.expected.vertical) << c.first << " " << c.second;
  }
}

TEST_F(ScreenDispatch, EveryFrameCopiesTheOnlineRecordButItsClassWordAndWord372) {
  const uint32_t source = kScreen + game::kFrontEndOnlineRecord;
  const uint32_t shared = game::SharedOnlineScreenRecord();
  // Each source word carries its own offset, so a word copied to the wrong place shows as well as
  // one not copied. The filler 0xEEEE cannot be mistaken for a source word: it would need offset
  // 0xDEEE, which is not a multiple of four.
  for (uint32_t offset = 0; offset < game::kOnlineScreenRecordSize; offset += 4) {
    rex::Store<uint32_t>(source + offset, 0x1000 + offset);
    rex::Store<uint32_t>(shared + offset, 0xEEEE);
  }
  game::RunFrontEndScreen(kScreen);
  for (uint32_t offset = 0; offset < game::kOnlineScreenRecordSize; offset += 4) {
    // At offset 372 the source holds 0x1174, and the shared record must still hold 0xEEEE. The
    // same goes for word 0, the class word: copying it would give the shared record the class of
    // the screen's own record.
    const uint32_t expected = offset == 0 || offset == 372 ? 0xEEEE : 0x1000 + offset;
    ASSERT_EQ(ReadBE<uint32_t>(shared + offset), expected) << offset;
  }
}

TEST_F(ScreenDispatch, TheTransitionMovieTakesInputOnlyWhileTheMenuActionFlagIsSet) {
  game::PostTransitionMovieInput(kScreen);
  EXPECT_EQ(FakeCalls(), Calls{});
  Screen().menuActionFlag = 1;
  game::PostTransitionMovieInput(kScreen);
  // The order matters: the movie advances first, then receives the pad input, and then its events
  // are delivered.
  EXPECT_EQ(FakeCalls(), (Calls{"MovieAdvanceFrame(T)", "PostGamepadToMovie(T)", "MovieDeliverEvents(T)"}));
}

// Adds guest memory for a request and its strings, and a class table of one routine for the
// screen's texture set, so that the handlers' call through that table can be recorded like the
// other fakes.
class ScreenHandlers : public FrontEndScreenTest {
 protected:
  static constexpr uint32_t kRequest = 0x40310000;
  static constexpr uint32_t kNames = 0x40311000;
  static constexpr uint32_t kRequestClass = 0x40312000;
  void SetUp() override {
    // The base set-up has to come first, because the lines below use its guest memory, its fakes
    // and its screen.
    FrontEndScreenTest::SetUp();
    Claim(kRequest, 0x200);
    Claim(kNames, 0x400);
    Claim(kRequestClass, 4);
    // The one word of the table is the address of a host function. It receives the object in r3,
    // the first argument register, and records "?" when that is not the screen's texture set, so a
    // call on a wrong object fails the comparison of the lists.
    WriteBE<uint32_t>(kRequestClass, fakes_.AddAnywhere([this](rex::PPCContext& c, uint8_t*) {
      calls_.push_back(c.r3.u32 == kScreen + offsetof(game::FrontEndScreen, textureSet) ? "TextureSetChanged" : "?");
    }));
    Screen().textureSet.classTable = kRequestClass;
  }
  // Strings live in slots of 32 bytes. The 0x400 bytes claimed hold 32 of them, so k must stay
  // below 32, and a text with its closing zero must fit its slot or it runs into the next one.
  uint32_t Text(uint32_t k, const std::string& text) {
    WriteString(kNames + 32 * k, text);
    return kNames + 32 * k;
  }
};

// Follows one result through its hand-over: 9 is given once and replaced by -1, and the query then
// stays at -1 until a 0 is stored, which releases the view and lets the next result through.
TEST_F(ScreenHandlers, QueryThreeGivesAFinishedResultOnceUntilTheFlowClearsIt) {
  Screen().answer3 = 9;
  EXPECT_EQ(game::RunScreenHandlerA(kScreen, 3), 9);
  EXPECT_EQ(Screen().answer3, -1);
  EXPECT_EQ(game::RunScreenHandlerA(kScreen, 3), -1);
  Screen().answer3 = 4;  // a new result while the last is still taken
  EXPECT_EQ(game::RunScreenHandlerA(kScreen, 3), -1);
  // The 4 is held back but not lost: a query that answers -1 because the last result is still
  // taken leaves the waiting value in place.
  EXPECT_EQ(Screen().answer3, 4);
  EXPECT_EQ(FakeCalls(), Calls{});
  Screen().answer3 = 0;  // the flow clears it: the view goes
  Screen().viewObjectLive = 1;
  EXPECT_EQ(game::RunScreenHandlerA(kScreen, 3), 0);
  // Command 53 belongs to a live view object. The texture set test below leaves viewObjectLive
  // alone, and there the same two groups are unloaded without that command.
  EXPECT_EQ(FakeCalls(), (Calls{"UnloadTextureGroup(10)", "UnloadTextureGroup(1)", "QueueViewCommand53"}));
  EXPECT_EQ(Screen().answer3, -1);
  EXPECT_EQ(Screen().viewObjectLive, 0);
  // The query that met the 0 also ended the taken state, so a new result is given at the first
  // try.
  Screen().answer3 = 4;
  EXPECT_EQ(game::RunScreenHandlerA(kScreen, 3), 4);
}

TEST_F(ScreenHandlers, TheWordQueriesAndTheConsumedFirstAnswer) {
  Screen().answer1 = 5;
  Screen().pendingChoice = 6;
  Screen().answer7 = 7;
  Screen().ownRow.rank = 8;
  Screen().answer9 = 9;
  Screen().answer10 = 10;
  EXPECT_EQ(game::RunScreenHandlerA(kScreen, 1), 5);
  // Query 1 uses up its answer: the second call finds 0. The queries in the table below just read
  // a field.
  EXPECT_EQ(game::RunScreenHandlerA(kScreen, 1), 0);
  // 0 and 11 lie on either side of the numbered queries and answer 0.
  const std::pair<uint32_t, int32_t> words[] = {{2, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {0, 0}, {11, 0}};
  for (const auto& [n, expected] : words) EXPECT_EQ(game::RunScreenHandlerA(kScreen, n), expected) << n;
}

TEST_F(ScreenHandlers, TheListQueriesGiveTheRecordsNamesAndEmptyTheirLists) {
  Register(fetest::ItemBlock(1, {{"alpha"}, {"beta"}, {"gamma"}}));
  Load();
  auto& t = S();
  // The list is two words holding item numbers, not names: 2 then 0 must come out as gamma, then
  // alpha. The handler's result is the guest address of the name, which is why it is cast before
  // TextAt reads it.
  const uint32_t list = console::OperatorNewForInput(8);
  WriteBE<int32_t>(list, 2);
  WriteBE<int32_t>(list + 4, 0);
  t.itemList = list;
  t.itemListCount = 2;
  // Without the map menu's mark the list is not read.
  EXPECT_EQ(game::RunScreenHandlerA(kScreen, 4), 0);
  EXPECT_EQ(t.itemListCount, 2);
  Menu().suspended = 1;
  EXPECT_EQ(TextAt(uint32_t(game::RunScreenHandlerA(kScreen, 4))), "gamma");
  EXPECT_EQ(TextAt(uint32_t(game::RunScreenHandlerA(kScreen, 4))), "alpha");
  // The count drops to 0 with the last name and the cursor returns to the start, so a later list
  // is read from its first entry. The menu's mark stays up until one more query finds the list
  // empty.
  EXPECT_EQ(t.itemListCount, 0);
  EXPECT_EQ(ReadBE<uint32_t>(game::ScreenListCursor()), 0u);
  EXPECT_EQ(Menu().suspended, 1);
  // With the list empty the mark goes.
  EXPECT_EQ(game::RunScreenHandlerA(kScreen, 4), 0);
  EXPECT_EQ(Menu().suspended, 0);
  // The stack: from its top.
  const uint32_t stack = console::OperatorNewForInput(8);
  WriteBE<int32_t>(stack, 1);
  WriteBE<int32_t>(stack + 4, 2);
  t.unlockList = stack;
  // Query 5 reads from the end: with 1 and 2 stored, item 2 (gamma) comes before item 1 (beta).
  // Query 4 would give them the other way round.
  t.unlockListCount = 2;
  EXPECT_EQ(TextAt(uint32_t(game::RunScreenHandlerA(kScreen, 5))), "gamma");
  EXPECT_EQ(TextAt(uint32_t(game::RunScreenHandlerA(kScreen, 5))), "beta");
  EXPECT_EQ(game::RunScreenHandlerA(kScreen, 5), 0);
  EXPECT_EQ(t.unlockListCount, 0);
  // Query 6 holds a single item number. It gives the name once, stores -1 and answers 0 after
  // that.
  Screen().detailCopy = 1;
  EXPECT_EQ(TextAt(uint32_t(game::RunScreenHandlerA(kScreen, 6))), "beta");
  EXPECT_EQ(Screen().detailCopy, -1);
  EXPECT_EQ(game::RunScreenHandlerA(kScreen, 6), 0);
}

TEST_F(ScreenHandlers, ATextureSetReleasesTheViewThenAcquiresItsNames) {
  auto r = rex::GuestRef<game::TextureSetRequest>(kRequest);
  r->kind = game::kTextureSetRequest;
  r->names[0] = Text(0, "set0");
  r->names[2] = Text(2, "set2");
  r->words[0] = 40;
  r->words[2] = 42;
  r->words[3] = 43;  // its name is 0: not taken
  r->furtherNames[0] = Text(5, "view0");
  r->furtherNames[1] = Text(6, "view1");
  // Both fields start at 1 so that their clearing by the new set can be seen.
  Screen().answer3Taken = 1;
  Screen().word11928 = 1;
  EXPECT_EQ(game::RunScreenHandlerB(kScreen, kRequest, 0), 0u);
  // The old groups are unloaded and the change is announced before anything is acquired. The two
  // further names come directly after name 0 and ahead of name 2. In their ids the top byte
  // repeats the group, 10, and the low part is 0x400 plus the name's index.
  EXPECT_EQ(FakeCalls(), (Calls{"UnloadTextureGroup(10)", "UnloadTextureGroup(1)", "TextureSetChanged",
                                "AcquireNamedTextureEx(set0, 1)", "AcquireNamedTexture(view0, 10, 0xa000400)",
                                "AcquireNamedTexture(view1, 10, 0xa000401)", "AcquireNamedTextureEx(set2, 1)"}));
  const auto& s = Screen();
  EXPECT_EQ(s.textureSetActive, 1);
  EXPECT_EQ(s.answer3Taken, 0);
  EXPECT_EQ(s.word11928, 0);
  EXPECT_EQ(s.textureSet.names[0], r->names[0]);
  EXPECT_EQ(s.textureSet.names[2], r->names[2]);
  EXPECT_EQ(s.textureSet.words[2], 42);
  EXPECT_EQ(s.textureSet.words[3], 0);
  EXPECT_EQ(s.furtherTextures[0], kTextureEntry + 0x400);
  EXPECT_EQ(s.furtherTextures[1], kTextureEntry + 0x401);
  // An empty set: the set ends, the further textures keep their entries.
  for (auto& name : r->names) name = 0;
  game::RunScreenHandlerB(kScreen, kRequest, 0);
  EXPECT_EQ(FakeCalls(), (Calls{"UnloadTextureGroup(10)", "UnloadTextureGroup(1)", "TextureSetChanged"}));
  EXPECT_EQ(Screen().textureSetActive, 0);
  EXPECT_EQ(Screen().furtherTextures[0], kTextureEntry + 0x400);
}

TEST_F(ScreenHandlers, AScreenEntryResetsTheScreenAndTheSubKindChoosesItsFurtherEffect) {
  struct Case {
    int32_t sub_kind;
    int32_t answer9, movie_menu, online_step, per_player;
    Calls online;
  };
  // Each row names the one thing its sub-kind adds to the common reset: 0 sets answer9, 4 starts
  // the movie menu, 6 and 8 enter lobby state 22 and allocate the array, 8 also sets the net
  // state, and 9 turns on the per-player mode. 2 and 10 add nothing.
  const Case cases[] = {
      {0, 1, 0, 0, 0, {}},
      {2, 0, 0, 0, 0, {}},
      {4, 0, 1, 0, 0, {}},
      {6, 0, 0, 22, 0, {"AllocateScreenArray"}},
      {8, 0, 0, 22, 0, {"AllocateScreenArray", "SetNetStateFromScreen"}},
      {9, 0, 0, 0, 1, {}},
      {10, 0, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    auto& s = Screen();
    for (auto& reference : s.base.movieSlots) reference = 0x1234;
    s.base.suspended = 1;
    s.base.resultReady = 1;
    s.exchangeIdle = 5;
    s.menuActionFlag = 1;
    // The four fields start at 7, which no row expects, so a 0 in the table proves a write just as
    // a 1 or 22 does.
    s.answer9 = 7;
    s.movieMenuRuns = 7;
    s.lobbyState = 7;
    s.perPlayerMode = 7;
    s.searchKeys[1] = 9;
    s.words14164[5] = 9;
    P().rivalMode = 0;
    WriteBE<int32_t>(kRequest + 4, game::kScreenEntryRequest);
    WriteBE<int32_t>(kRequest + 8, c.sub_kind);
    WriteBE<int32_t>(kRequest + 12, 300 + c.sub_kind);
    game::RunScreenHandlerB(kScreen, kRequest, 0);
    Calls expected = {"MovieGotoFrame(slot 0)", "OpenStatsViewForScreen"};
    // Sub-kind 10 has no label: its movie is sent to its frame, but no child path is applied and
    // it is not advanced.
    if (c.sub_kind <= 9) {
      const std::string label = fmt::format("entry_{}", c.sub_kind);
      expected.push_back("MovieApplyChildPathA(slot 0, ScreenEntry, " + label + ")");
      expected.push_back("MovieApplyChildB(slot 0, ScreenEntry)");
      expected.push_back("MovieAdvanceFrame(slot 0)");
    }
    expected.insert(expected.end(), c.online.begin(), c.online.end());
    EXPECT_EQ(AllCalls(), expected) << c.sub_kind;
    EXPECT_EQ(s.entryArgument, 300 + c.sub_kind);
    for (uint32_t n = 0; n < game::kScreenMovieSlots; ++n) {
      // All references to movies are dropped except number 10, which is pointed at pool slot 0,
      // the slot the calls above work on.
      EXPECT_EQ(s.base.movieSlots[n], n == 10 ? game::PoolSlot(kScreen, 0) : 0u) << n;
    }
    EXPECT_EQ(s.base.suspended, 0);
    EXPECT_EQ(s.base.resultReady, 0);
    EXPECT_EQ(s.exchangeIdle, -1);
    EXPECT_EQ(s.menuActionFlag, 0);
    EXPECT_EQ(s.searchKeys[1], 1);
    EXPECT_EQ(s.words14164[5], -1);
    EXPECT_EQ(P().rivalMode, 2);
    EXPECT_EQ(s.answer9, c.answer9) << c.sub_kind;
    EXPECT_EQ(s.movieMenuRuns, c.movie_menu) << c.sub_kind;
    EXPECT_EQ(s.lobbyState, c.online_step) << c.sub_kind;
    EXPECT_EQ(s.perPlayerMode, c.per_player) << c.sub_kind;
  }
}

TEST_F(ScreenHandlers, AMovieSetBindsEachSlotsTexturesFromTheWordsInUse) {
  // Slot 1's movie (word +16) has two textures, slot 2's word is 0, the
  // transition slot's movie (word +176) has one.
  constexpr uint32_t kMovieA = 0x40320000, kMovieB = 0x40321000;
  Claim(kMovieA, 0x100);
  Claim(kMovieB, 0x100);
  // A movie holds its texture count at +4 and then, from +8, entries of 12 bytes: the name's
  // offset from the movie's start, and the texture's index one word later. The second entry
  // therefore has its name at +20 and its index at +24.
  WriteBE<uint32_t>(kMovieA + 4, 2);
  WriteBE<uint32_t>(kMovieA + 8, 0x40);
  WriteBE<uint32_t>(kMovieA + 12, 1);
  WriteBE<uint32_t>(kMovieA + 20, 0x50);
  WriteBE<uint32_t>(kMovieA + 24, 0);
  WriteString(kMovieA + 0x40, "dial");
  WriteString(kMovieA + 0x50, "frame");
  WriteBE<uint32_t>(kMovieB + 4, 1);
  WriteBE<uint32_t>(kMovieB + 8, 0x40);
  WriteBE<uint32_t>(kMovieB + 12, 3);
  WriteString(kMovieB + 0x40, "fade");
  WriteBE<int32_t>(kRequest + 4, game::kMovieSetRequest);
  WriteBE<uint32_t>(kRequest + 16, kMovieA);
  WriteBE<uint32_t>(kRequest + 176, kMovieB);
  // Three words are already in use, so the first movie's part of the table starts at word 3 and
  // the ids continue from 3.
  Screen().textureCount = 3;
  game::RunScreenHandlerB(kScreen, kRequest, 0);
  EXPECT_EQ(FakeCalls(), (Calls{"AcquireNamedTexture(dial, 4, 0x4000003)", "AcquireNamedTexture(frame, 4, 0x4000004)",
                                "AcquireNamedTexture(fade, 4, 0x4000005)"}));
  const auto& s = Screen();
  EXPECT_EQ(s.textureCount, 6u);
  // An id follows the order of the list, while the place in the table follows the entry's index:
  // dial is acquired first, as 3, but lands in word 3 + 1. The next movie starts at 3 + 2 = 5, so
  // fade with index 3 lands in word 8.
  EXPECT_EQ(s.textureTable[3 + 1], kTextureEntry + 3) << "texture index 1 of the first movie";
  EXPECT_EQ(s.textureTable[3 + 0], kTextureEntry + 4);
  EXPECT_EQ(s.textureTable[5 + 3], kTextureEntry + 5);
  const uint32_t table = kScreen + offsetof(game::FrontEndScreen, textureTable);
  EXPECT_EQ(s.pool[1].defaultImageTable, table + 4 * 3);
  EXPECT_EQ(s.pool[2].defaultImageTable, 0u) << "a null resource leaves its slot's table";
  EXPECT_EQ(s.transitionSlot.defaultImageTable, table + 4 * 5);
  EXPECT_EQ(s.pool[0].defaultImageTable, 0u) << "slot 0 takes no textures here";
}

TEST_F(ScreenHandlers, ATextureListPastTheTablesRoomIsCutAndItsOutsideIndicesSkipped) {
  // Two words of room left: the list's three entries are cut to two, and
  // the entry whose index lies past the room writes nothing.
  constexpr uint32_t kMovie = 0x40320000;
  Claim(kMovie, 0x100);
  WriteBE<uint32_t>(kMovie + 4, 3);
  for (uint32_t i = 0; i < 3; ++i) {
    WriteBE<uint32_t>(kMovie + 8 + 12 * i, 0x80);
    // With two words of room the valid indices are 0 and 1. Entry 0 has index 2 and is skipped,
    // entry 1 is stored, and entry 2 is cut off before its index matters.
    WriteBE<uint32_t>(kMovie + 12 + 12 * i, i == 0 ? 2 : 1);
  }
  WriteString(kMovie + 0x80, "tex");
  Screen().textureCount = game::kFrontEndTextureWords - 2;
  const uint32_t sub_table = kScreen + offsetof(game::FrontEndScreen, textureTable) + 4 * (game::kFrontEndTextureWords - 2);
  // The result is the length after the cut, 2, although one texture was acquired.
  // LoadMovieTextures leaves textureCount alone; in the movie set test it is the handler around it
  // that moves the count on.
  EXPECT_EQ(game::LoadMovieTextures(kScreen, kMovie, game::PoolSlot(kScreen, 1), sub_table), 2u);
  // The id's low part is the base plus the position in the list: 1798 + 1 = 1799, or 0x707.
  EXPECT_EQ(FakeCalls(), Calls{"AcquireNamedTexture(tex, 4, 0x4000707)"});
  EXPECT_EQ(Screen().textureTable[game::kFrontEndTextureWords - 1], kTextureEntry + 0x707);
  EXPECT_EQ(Screen().textureCount, game::kFrontEndTextureWords - 2) << "the count past the table is untouched";
}

TEST_F(ScreenHandlers, TheReleasesSkipSpentSceneNodesAndClearTheTextureTable) {
  const uint32_t ids = console::OperatorNewForInput(12);
  WriteBE<uint32_t>(ids, 5);
  // 0xFFFFFFFF marks an entry without a node. The release must pass over it and must leave the
  // same mark in the entries it frees, so that a second release queues nothing for them.
  WriteBE<uint32_t>(ids + 4, 0xFFFFFFFF);
  WriteBE<uint32_t>(ids + 8, 7);
  Screen().sceneNodeIds = ids;
  S().stageCount = 3;
  game::ReleaseScreenRenderObjects(kScreen);
  // Two frames are submitted before the first node is removed, and the textures of group 2 go
  // last, after the nodes.
  EXPECT_EQ(FakeCalls(), (Calls{"SubmitRenderFrame", "SubmitRenderFrame", "QueueCommand49(5)", "QueueCommand49(7)",
                                "UnloadTextureGroup(2)"}));
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadBE<uint32_t>(ids + 4 * i), 0xFFFFFFFFu);
  game::CreateScreenSceneNode(kScreen, 0x500, 1);
  EXPECT_EQ(FakeCalls(), Calls{"QueueCreateSceneNode(0x500)"});
  // The id that comes back from the queued creation is stored at the stage's index, where the
  // release will look for it.
  EXPECT_EQ(ReadBE<uint32_t>(ids + 4), 0x501u);
  S().stageCount = 0;
  console::OperatorDeleteArray(ids);
  // The pointer is zeroed together with the delete, since a null array is how
  // CreateScreenSceneNode knows to do nothing.
  Screen().sceneNodeIds = 0;
  game::CreateScreenSceneNode(kScreen, 0x500, 1);
  EXPECT_EQ(FakeCalls(), Calls{}) << "no array: no node";
  Screen().textureTable[7] = 9;
  // 1799 is the table's last word, so this checks that the clearing reaches the end.
  Screen().textureTable[1799] = 9;
  game::ReleaseScreenTextures(kScreen);
  EXPECT_EQ(FakeCalls(), Calls{"UnloadTextureGroup(4)"});
  EXPECT_EQ(Screen().textureTable[7], 0u);
  EXPECT_EQ(Screen().textureTable[1799], 0u);
  EXPECT_EQ(game::AcquireSceneTexture(0, Text(0, "ground")), kTextureEntry);
  EXPECT_EQ(FakeCalls(), Calls{"AcquireNamedTexture(ground, 2, 0x0)"});
}

}  // namespace
