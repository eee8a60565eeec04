// The screen movies' commands: one table of cases, each a command (id and
// argument) on a screen set up by the case, the calls it makes and what it
// leaves; the binding step, the searches and the cue maps.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <tuple>

#include "front_end_screen_fixture.h"
#include "game/game_flow/race_capture.h"

namespace {

using fetest::FrontEndScreenTest;
using Calls = std::vector<std::string>;

// Three neighbouring words inside the 16 bytes that SetUp claims. The same 16 bytes also serve as
// the race capture that KeepARace hands over.
constexpr uint32_t kVarA = 0x40330000;  // bound variables of the cases
constexpr uint32_t kVarB = 0x40330004;
constexpr uint32_t kVarC = 0x40330008;

class ScreenCommands : public FrontEndScreenTest {
 protected:
  void SetUp() override {
    FrontEndScreenTest::SetUp();
    Claim(kVarA, 16);
    // Items (detail records): category, group, variant are the three keys.
    Register(fetest::ItemBlock(1, {{"car0", 1, 2, 3}, {"car1", 1, 2, 4}, {"car2", 2, 5, 1}, {"car3", 5, 9, 1}}));
    // Stages (list records): key +52 and the entry record index +32.
    fetest::Stage s0{"s0", 500, 1}, s1{"s1", 600, 2}, s2{"s2", 700, 0};
    // The number after each key picks the entry record. Key 600 is stage 1, which names entry 2,
    // {2, 4, 5}, so commands that follow it leave group 4 and ordinal 5.
    Register(fetest::StageBlock(2, {s0, s1, s2}));
    Register(fetest::EventBlock(3, {{7, 1, "s1"}, {3, 2, "s2"}}));
    Register(fetest::EntryBlock(4, {{0, 1, 1}, {1, 2, 3}, {2, 4, 5}}));
    Load();
    // The loaded tables are kept so that each case can start from them without loading again.
    tables_ = S();
  }
  // A screen of zeros with the loaded tables, an idle colour editor, the
  // progress block and the profile word cleared.
  void Fresh() {
    // The screen is cleared only as far as the offset of its record tables. Those are then put
    // back from the copy, since a case may change them: one sets the stage count to 0.
    std::memset(rex::GuestToHost(kScreen), 0, game::kFrontEndRecordTables);
    S() = tables_;
    // Layer 0 is a real layer, so the zeros just written would mean an editor at work on it. Only
    // -1 means idle.
    Screen().colourLayer = -1;
    std::memset(rex::GuestToHost(game::kProgressBlock), 0, sizeof(game::ProgressBlock));
    // This word and the pad records below lie outside the screen and the progress block, so they
    // need clearing of their own. Otherwise the case that sets the watch or the pulse would show
    // in later ones.
    rex::GuestRef<game::SystemServices>(game::kSystemServices)->signInWatch = 0;
    for (uint32_t r = 0; r < 4; ++r) {
      std::memset(rex::GuestToHost(game::ControllerRecordAddress(int(r))), 0, game::kControllerRecordSize);
    }
  }
  game::RecordTableSet tables_{};
  void Bind(uint32_t i, int32_t id, uint32_t target) {
    // Entry i is the same in both arrays. Entries must be filled from 0 without a gap, as a target
    // of 0 ends the walk.
    Screen().commandIds[i] = id;
    Screen().commandTargets[i] = target;
  }
};

// A case runs as setup, command, comparison of calls, then check. Either function may be null and
// is then skipped, but the calls are compared in every case, so an empty list demands that none is
// made.
struct Case {
  const char* what;
  int32_t id, argument;
  std::function<void(game::FrontEndScreen&, game::ProgressBlock&)> setup;
  Calls calls;
  std::function<void(const game::FrontEndScreen&, const game::ProgressBlock&)> check;
};

// A layer has 800 bytes, one word for each of 200 detail records. Record 3 of layer 1 is at 3620 +
// 800 + 12 = 4432.
uint32_t LayerColour(int layer, int k) { return rex::Load<uint32_t>(game::kProgressBlock + 3620 + 800 * layer + 4 * k); }
// The layers' other words are laid out alike from +1220. Three layers of 800 bytes end at 3620,
// exactly where the colours start, so an index too far in layer 2 would hit a colour.
uint32_t LayerWord(int layer, int k) { return rex::Load<uint32_t>(game::kProgressBlock + 1220 + 800 * layer + 4 * k); }

// A race flow's kept race (a capture of 16 bytes), or none.
void KeepARace(game::FrontEndScreen&, game::ProgressBlock&) { game::KeepLastRaceCapture(kVarA, 16); }
// Fresh does not touch the kept race, which outlives a case. Each case that depends on it
// therefore says in its setup whether there is one.
void ForgetTheRace(game::FrontEndScreen&, game::ProgressBlock&) { game::ForgetLastRaceCapture(); }

// The cases do not build on each other, because Fresh runs before each one. A new case may go
// anywhere, so long as it names all the state it needs.
const Case kCases[] = {
    {"0 and 1 keep their argument in the idle word", 1, 33, nullptr, {},
     [](auto& s, auto&) { EXPECT_EQ(s.exchangeIdle, 33); }},
    {"0 too", 0, -4, nullptr, {}, [](auto& s, auto&) { EXPECT_EQ(s.exchangeIdle, -4); }},
    {"11 with an argument: the first answer", 11, 1, nullptr, {},
     [](auto& s, auto&) {
       EXPECT_EQ(s.answer1, 1);
       EXPECT_EQ(s.videoOpenRequest, 0);
     }},
    {"11 with 0: the video's request", 11, 0, nullptr, {},
     [](auto& s, auto&) {
       // The same command id serves two purposes: a nonzero argument is stored as an answer, while
       // 0 asks for the video and suspends the screen.
       EXPECT_EQ(s.answer1, 0);
       EXPECT_EQ(s.videoOpenRequest, 1);
       EXPECT_EQ(s.videoPlay, 1);
       EXPECT_EQ(s.base.suspended, 1);
     }},
    {"100: the list search finds the stage key", 100, 600, nullptr, {},
     [](auto& s, auto&) {
       // Key 600 belongs to the second stage, so the index is 1. A key that is not found gives the
       // number of stages, 3, which is one past the last valid index.
       EXPECT_EQ(s.spinItem, 1);
       EXPECT_EQ(s.insetMovieRequest, 1);
     }},
    {"100: no match gives the count", 100, 601, nullptr, {}, [](auto& s, auto&) { EXPECT_EQ(s.spinItem, 3); }},
    {"100: an empty table gives 0", 100, 600, [](auto& s, auto&) { s.recordTables.stageCount = 0; }, {},
     [](auto& s, auto&) { EXPECT_EQ(s.spinItem, 0); }},
    {"102: the cue of the record, its entry's values, then the video stops", 102, 0,
     [](auto& s, auto&) {
       s.spinItem = 1;
       // The layer has to be nonzero for the stop to be made; command 103, run without a video,
       // makes no call.
       s.videoLayer = 0x4444;
       s.word11940 = 9;
     },
     {"PlayMenuCue(10017)", "StopMovieLayer(0x4444)"},
     [](auto& s, auto& p) {
       EXPECT_EQ(p.entryGroup, 4);
       EXPECT_EQ(p.entryOrdinal, 5);
       EXPECT_EQ(s.word11940, 0);
     }},
    {"103 without a video does nothing", 103, 0, nullptr, {}, nullptr},
    {"122 shared: the second choice, the key search, the detail's name", 122, 2,
     [](auto&, auto& p) { p.selectedCategory = 1; }, {},
     [](auto& s, auto& p) {
       // Categories count from 1 and the array from 0, so category 1 is kept at index 0.
       EXPECT_EQ(p.categoryGroup[0], 2);
       // The answer holds the guest address of the name, which is why it is cast back and read as
       // text. Both car0 and car1 have the keys 1 and 2, and the first one is taken.
       EXPECT_EQ(fetest::GuestText(uint32_t(int32_t(s.answer3))), "car0");
       EXPECT_EQ(s.choiceSecondKey, 2);
       EXPECT_EQ(s.choiceFirstKey, 1);
     }},
    {"122 with the pair already chosen keeps the detail", 122, 2,
     [](auto& s, auto& p) {
       // The two choice keys remember the last pair searched for. When category and choice equal
       // them the search is left out, and the 55 stays as proof.
       p.selectedCategory = 1;
       s.choiceSecondKey = 2;
       s.choiceFirstKey = 1;
       s.answer3 = 55;
     },
     {}, [](auto& s, auto&) { EXPECT_EQ(s.answer3, 55); }},
    {"122 with a pending choice keeps it aside", 122, 5,
     [](auto& s, auto& p) {
       // While a choice is pending, the argument goes into the waiting pair and the category's own
       // group stays as it was. The name is still looked up, with keys 2 and 5 giving car2.
       p.selectedCategory = 2;
       s.pendingChoice = 1;
     },
     {},
     [](auto& s, auto& p) {
       EXPECT_EQ(s.pendingChoices[0], 5);
       EXPECT_EQ(p.categoryGroup[1], 0);
       EXPECT_EQ(fetest::GuestText(uint32_t(int32_t(s.answer3))), "car2");
     }},
    {"123 shared: the third key picks the detail record", 123, 4,
     [](auto&, auto& p) {
       // The category and the group come from earlier choices and the argument is the third key:
       // 1, 2 and 4 together match car1, which is record 1.
       p.selectedCategory = 1;
       p.categoryGroup[0] = 2;
     },
     {},
     [](auto& s, auto& p) {
       EXPECT_EQ(s.detailRecord, 1);
       EXPECT_EQ(p.categoryVariant[0], 4);
       EXPECT_EQ(s.lastDetailArgument, 4);
     }},
    {"123 per player", 123, 3,
     [](auto& s, auto& p) {
       // In this mode the keys are taken from the current player's words rather than the shared
       // ones, and the record found is also kept for that player.
       s.perPlayerMode = 1;
       s.currentPlayer = 2;
       p.localCategory[2] = 1;
       p.localGroup[2] = 2;
     },
     {},
     [](auto& s, auto& p) {
       EXPECT_EQ(s.detailRecord, 0);
       EXPECT_EQ(s.playerDetail[2], 0);
       EXPECT_EQ(p.localVariant[2], 3);
     }},
    {"123 for a player outside 0-3 changes nothing", 123, 3,
     [](auto& s, auto&) {
       // Player 4 is the first one past the four words of each array, so the command must stop
       // before it reads or writes there.
       s.perPlayerMode = 1;
       s.currentPlayer = 4;
       s.detailRecord = 77;
     },
     {}, [](auto& s, auto&) { EXPECT_EQ(s.detailRecord, 77); }},
    {"124 commits with the cue and moves the pending choices in", 124, 0,
     [](auto& s, auto& p) {
       // Record 3 is car3, with category 5 and group 9. Its cue 10047 is the one that
       // SelectionCueId gives for 5 and 9 in the last test.
       s.detailRecord = 3;
       s.spinItem = 2;
       s.pendingChoice = 1;
       s.pendingChoices[0] = 6;
       s.pendingChoices[1] = 7;
       p.selectedCategory = 3;
       p.stageKey = 600;
     },
     {"PlayMenuCue(10047)"},
     [](auto& s, auto& p) {
       EXPECT_EQ(s.listRecord, 2);
       EXPECT_EQ(s.savedCategory, 3);
       EXPECT_EQ(rex::Load<int32_t>(game::kProgressBlock + 7500), 3);
       EXPECT_EQ(rex::Load<int32_t>(game::kProgressBlock + 7496), 600);
       // The waiting pair lands at index 2 because the selected category is 3: the first value
       // becomes the group and the second the variant.
       EXPECT_EQ(p.categoryGroup[2], 6);
       EXPECT_EQ(p.categoryVariant[2], 7);
     }},
    {"124 without the pending flag copies nothing", 124, 0,
     [](auto& s, auto& p) {
       s.detailRecord = 9;  // no record: no cue
       s.pendingChoices[0] = 6;
       p.selectedCategory = 3;
     },
     {"PlayMenuCue(-1)"}, [](auto&, auto& p) { EXPECT_EQ(p.categoryGroup[2], 0); }},
    {"130 per player", 130, 8, [](auto& s, auto&) {
       s.perPlayerMode = 1;
       s.currentPlayer = 1;
     },
     {}, [](auto&, auto& p) { EXPECT_EQ(p.localPlayerOption[1], 8); }},
    {"143 from the bound values", 143, 0,
     [](auto& s, auto&) {
       s.boundValues[0] = 2;
       s.boundValues[1] = 3;
       s.boundValues[2] = 4;
     },
     {},
     [](auto&, auto& p) {
       EXPECT_EQ(p.entryGroup, 4);
       EXPECT_EQ(p.entryOrdinal, 15);
     }},
    {"201 sets the movie menu flag", 201, 0, [](auto& s, auto&) { s.movieMenuRuns = 1; }, {},
     [](auto& s, auto&) { EXPECT_EQ(s.movieMenuRuns, 0); }},
    {"320 with an argument", 320, 1, nullptr, {}, [](auto&, auto& p) { EXPECT_EQ(p.soundMode, 2); }},
    {"399 with 43: the route's first point by its list record", 399, 43,
     [](auto& s, auto& p) {
       p.selectedEvents[0] = 1;
       s.answer3 = 5;
       s.textureSetActive = 1;
     },
     {},
     [](auto& s, auto& p) {
       EXPECT_EQ(p.entryGroup, 1);  // event 1 names stage s2, whose entry record is 0
       EXPECT_EQ(p.entryOrdinal, 1);
       EXPECT_EQ(s.answer3, 0);
       // With -1 as the remembered first key, a later choice cannot be taken for the pair already
       // chosen, so its detail is searched for again.
       EXPECT_EQ(s.choiceFirstKey, -1);
       EXPECT_EQ(s.textureSetActive, 0);
     }},
    {"399 with 43 and a point of kind 7", 399, 43, [](auto&, auto& p) { p.selectedEvents[0] = 0; }, {},
     [](auto&, auto& p) {
       EXPECT_EQ(p.entryGroup, 3);
       EXPECT_EQ(p.entryOrdinal, 6);
     }},
    {"702: the list search and its entry's values", 702, 500, nullptr, {},
     [](auto& s, auto& p) {
       // Key 500 is stage 0, which names entry 1, {1, 2, 3}: hence group 2 and ordinal 3. Index 0
       // is a true match here and not the answer of an empty table.
       EXPECT_EQ(s.spinItem, 0);
       EXPECT_EQ(p.entryGroup, 2);
       EXPECT_EQ(p.entryOrdinal, 3);
     }},
    {"801 and 802 write the current player's words", 801, 3, [](auto& s, auto&) { s.currentPlayer = 1; }, {},
     [](auto&, auto& p) { EXPECT_EQ(p.controllerLayout[1], 3); }},
    {"802 for a player outside 0-3 changes nothing", 802, 3, [](auto& s, auto&) { s.currentPlayer = -1; }, {},
     [](auto&, auto& p) {
       // All four players' words are checked, since a write for player -1 could turn up at any of
       // them.
       for (int j = 0; j < 4; ++j) EXPECT_EQ(p.vibration[j], 0);
     }},
    {"803 pulses both motors of the current player's pad", 803, 1,
     [](auto& s, auto&) {
       s.currentPlayer = 1;
       rex::Store<int8_t>(game::ControllerRecordAddress(1) + 9, 1);
     },
     {"RequestControllerVibration(" + fmt::format("{:#x}", game::ControllerRecordAddress(1) + 4) + ", 0, 10, 1)",
      "RequestControllerVibration(" + fmt::format("{:#x}", game::ControllerRecordAddress(1) + 4) + ", 1, 10, 1)"},
     [](auto&, auto&) { EXPECT_EQ(rex::Load<uint32_t>(game::ControllerRecordAddress(1) + 144), 1u); }},
    {"821 at level 6 asks for menu action 11", 821, 0, [](auto&, auto& p) { p.courseVariantWord = 6; },
     {"CheckMenuItemAction(11, 0)"}, [](auto& s, auto&) { EXPECT_EQ(s.answer1, 0); }},
    {"821 otherwise answers 3", 821, 0, nullptr, {}, [](auto& s, auto&) { EXPECT_EQ(s.answer1, 3); }},
    {"822 maps the level", 822, 3, nullptr, {}, [](auto& s, auto&) { EXPECT_EQ(s.spinItem, 12); }},
    {"824 asks for action 12 with the argument less one", 824, 5, nullptr, {"CheckMenuItemAction(12, 4)"},
     [](auto& s, auto&) {
       EXPECT_EQ(s.menuActionFlag, 1) << "accepted: the dialog opens";
       EXPECT_EQ(s.menuRecord.state, 2);
       // The slot is the argument less one, 5 giving 4, the same number that is passed to the
       // check of the action.
       EXPECT_EQ(s.menuRecord.slot, 4);
     }},
    {"850 to 852 set a group's level", 851, 70, nullptr, {"SndApplyVolumeSetting(1, 70)"}, nullptr},
    {"853 maps 2 to mode 1", 853, 2, nullptr, {"SndSetModeSetting(0, 1)"}, nullptr},
    {"853 maps 1 to mode 2", 853, 1, nullptr, {"SndSetModeSetting(0, 2)"}, nullptr},
    {"853 with 3 does nothing", 853, 3, nullptr, {}, nullptr},
    {"854 with 0 is configuration 2", 854, 0, nullptr, {"SndSetOutputConfigChecked(2)"}, nullptr},
    {"855 copies the option values, then applies them", 855, 1,
     [](auto& s, auto&) {
       // The values 10 to 14 are all different, so a mix-up shows: the volume levels come first,
       // then the sound mode from index 3 and the output configuration from index 4.
       for (int i = 0; i < 5; ++i) s.optionValues[i] = 10 + i;
     },
     {"ApplyOptionSettings"},
     [](auto&, auto& p) {
       EXPECT_EQ(p.volumeLevels[0], 10);
       EXPECT_EQ(p.volumeLevels[2], 12);
       EXPECT_EQ(p.soundMode, 13);
       EXPECT_EQ(p.outputConfiguration, 14);
     }},
    {"860 with the request flag 0 does nothing", 860, 1, nullptr, {},
     [](auto& s, auto&) { EXPECT_EQ(s.base.inputHeldA, 0); }},
    {"860 with the request flag", 860, 1, [](auto&, auto& p) { p.menuRequestFlag = 1; }, {"CheckMenuItemAction(7, 0)"},
     [](auto& s, auto&) { EXPECT_EQ(s.base.inputHeldA, 1); }},
    {"902: the key search with the screen's keys", 902, 1,
     [](auto& s, auto&) {
       // The screen's two keys come before the argument in the search, so 2, 5 and 1 match car2,
       // which is record 2.
       s.searchKeys[0] = 2;
       s.searchKeys[1] = 5;
     },
     {},
     [](auto& s, auto&) {
       EXPECT_EQ(s.detailRecord, 2);
       EXPECT_EQ(s.lastDetailArgument, 1);
       EXPECT_EQ(s.choiceSecondKey, -1);
     }},
    {"902 with no match gives the count", 902, 9, nullptr, {}, [](auto& s, auto&) { EXPECT_EQ(s.detailRecord, 4); }},
    {"914 idle stores nothing but resets the components", 914, 0,
     [](auto& s, auto&) {
       // With no layer being edited there is no place to store to, so the progress block stays
       // zero. The components still go back to 127.
       s.colour[0] = 1;
       s.layerWord = 5;
     },
     {},
     [](auto& s, auto&) {
       EXPECT_EQ(s.colour[0], 127);
       EXPECT_EQ(LayerWord(0, 0), 0u);
       EXPECT_EQ(LayerColour(0, 0), 0u);
     }},
    {"914 with layer 1 stores the word and the neutral colour", 914, 0,
     [](auto& s, auto&) {
       // Layer 1 and record 3 choose the word to store. The colour 0x7F7F7F is 127 in each of the
       // three components, and the editor is idle again afterwards.
       s.colourLayer = 1;
       s.detailRecord = 3;
       s.layerWord = 5;
     },
     {},
     [](auto& s, auto&) {
       EXPECT_EQ(LayerWord(1, 3), 5u);
       EXPECT_EQ(LayerColour(1, 3), 0x7F7F7Fu);
       EXPECT_EQ(s.colourLayer, -1);
     }},
    {"915 loads a layer", 915, 2,
     [](auto& s, auto&) {
       s.detailRecord = 4;
       // 1600 is two layers of 800 bytes and 16 is record 4 at 4 bytes each. The colour 0x0A0B0C
       // splits into 10, 11 and 12, with the highest byte as component 0.
       rex::Store<uint32_t>(game::kProgressBlock + 3620 + 1600 + 16, 0x0A0B0C);
       rex::Store<uint32_t>(game::kProgressBlock + 1220 + 1600 + 16, 8);
     },
     {},
     [](auto& s, auto&) {
       EXPECT_EQ(s.colourLayer, 2);
       EXPECT_EQ(s.layerWord, 8);
       EXPECT_EQ(s.colour[0], 10);
       EXPECT_EQ(s.colour[1], 11);
       EXPECT_EQ(s.colour[2], 12);
     }},
    {"916 with 1255 sets component 1 to 255", 916, 1255, nullptr, {},
     [](auto& s, auto&) {
       // The thousands pick the component and the rest is its value: 1255 is component 1 with 255.
       // So 3000 would be component 3, which does not exist, and -5 stays with component 0.
       EXPECT_EQ(s.colour[1], 255);
       EXPECT_EQ(s.colour[0], 0);
     }},
    {"916 with -5 sets component 0 to -5", 916, -5, nullptr, {}, [](auto& s, auto&) { EXPECT_EQ(s.colour[0], -5); }},
    {"916 with 3000 changes nothing", 916, 3000, [](auto& s, auto&) { s.colour[0] = s.colour[1] = s.colour[2] = 9; }, {},
     [](auto& s, auto&) {
       for (int i = 0; i < 3; ++i) EXPECT_EQ(s.colour[i], 9);
     }},
    {"918 stores the components unmasked", 918, 0,
     [](auto& s, auto&) {
       s.colourLayer = 0;
       s.detailRecord = 2;
       s.colour[0] = 300;
     },
     {},
     [](auto& s, auto&) {
       // 300 does not fit in a byte and is stored whole as 300 * 65536. A mask added to the
       // command would make 44 of it and fail here.
       EXPECT_EQ(LayerColour(0, 2), 300u * 65536u);
       EXPECT_EQ(s.colourLayer, -1);
     }},
    {"918 for a detail record outside 0-199 changes nothing", 918, 0,
     [](auto& s, auto&) {
       s.colourLayer = 0;
       // Record 200 of layer 0 would fall on the first colour of layer 1, at 3620 + 800. That is
       // the word the check reads.
       s.detailRecord = 200;
       s.colour[0] = 1;
     },
     {}, [](auto&, auto&) { EXPECT_EQ(rex::Load<uint32_t>(game::kProgressBlock + 3620 + 800), 0u); }},
    {"919 resets the record's three layers", 919, 0,
     [](auto& s, auto&) {
       s.detailRecord = 1;
       s.layerWord = 3;
       // This is record 1 of layer 1, planted so that the reset has something to clear in a layer
       // other than the first.
       rex::Store<uint32_t>(game::kProgressBlock + 1220 + 800 + 4, 6);
     },
     {},
     [](auto& s, auto&) {
       for (int l = 0; l < 3; ++l) {
         EXPECT_EQ(LayerColour(l, 1), 0x7F7F7Fu);
         EXPECT_EQ(LayerWord(l, 1), 0u);
       }
       EXPECT_EQ(s.layerWord, 0);
       EXPECT_EQ(s.colour[2], 127);
     }},
    {"1000 with 0: menu action 2", 1000, 0, nullptr, {"CheckMenuItemAction(2, 0)"}, nullptr},
    {"1000 with 3: menu action 17", 1000, 3, nullptr, {"CheckMenuItemAction(17, 0)"}, nullptr},
    {"1000 with 4 does nothing", 1000, 4, nullptr, {}, nullptr},
    {"1001 with 2: menu action 6", 1001, 2, nullptr, {"CheckMenuItemAction(6, 0)"}, nullptr},
    {"1005 lists the race slots for a save", game::kSaveRaceListCommand, 7, KeepARace, {"CheckMenuItemAction(15, 0)"},
     [](auto& s, auto&) {
       EXPECT_EQ(s.menuActionFlag, 1) << "accepted: the dialog opens";
       EXPECT_EQ(s.menuRecord.operation, 15);
       EXPECT_EQ(s.menuRecord.finished, 0);
     }},
    {"1006 with 0 saves the race into a new slot", game::kSaveRaceCommand, 0, KeepARace, {"CheckMenuItemAction(16, -1)"},
     [](auto& s, auto&) {
       EXPECT_EQ(s.menuActionFlag, 1);
       EXPECT_EQ(s.menuRecord.operation, 16);
       // The slot is again the argument less one, so 0 turns into -1, the sign for a new slot, and
       // 3 turns into 2.
       EXPECT_EQ(s.menuRecord.slot, -1);
     }},
    {"1006 with 3 saves it over the third listed slot", game::kSaveRaceCommand, 3, KeepARace,
     {"CheckMenuItemAction(16, 2)"}, [](auto& s, auto&) { EXPECT_EQ(s.menuRecord.slot, 2); }},
    // Before any race has been run there is nothing to save: no dialog.
    {"1005 before a race was run does nothing", game::kSaveRaceListCommand, 7, ForgetTheRace, {},
     [](auto& s, auto&) {
       EXPECT_EQ(s.menuActionFlag, 0);
       EXPECT_EQ(s.menuRecord.operation, 0);
     }},
    {"1006 before a race was run does nothing", game::kSaveRaceCommand, 0, ForgetTheRace, {},
     [](auto& s, auto&) {
       EXPECT_EQ(s.menuActionFlag, 0);
       EXPECT_EQ(s.menuRecord.operation, 0);
     }},
    {"1007 lists the race slots for a load at any course variant", game::kLoadRaceListCommand, 0,
     [](auto&, auto& p) { p.courseVariantWord = 1; }, {"CheckMenuItemAction(11, 0)"},
     [](auto& s, auto& p) {
       // Command 821 asks for the same action 11 only at level 6. This command does so at variant
       // 1 as well, and leaves the variant as it was.
       EXPECT_EQ(s.menuActionFlag, 1);
       EXPECT_EQ(s.menuRecord.operation, 11);
       EXPECT_EQ(s.answer1, 0);
       EXPECT_EQ(p.courseVariantWord, 1) << "the course variant kept";
     }},
    {"10 not signed in: the profile step's first state", 10, 0, nullptr,
     {"GetPlayerSigninState", "MovieGotoFrame(T)", "ResetProfileSettingsRequest", "ResetGameSettings"},
     [](auto& s, auto&) {
       // Fresh has cleared the sign-in watch, so the command starts the profile step. In the next
       // case the watch is already set, and no call is made.
       EXPECT_EQ(s.profileStep, 1);
       EXPECT_EQ(s.base.inputHeldA, 1);
       EXPECT_EQ(s.menuActionFlag, 1);
     }},
    {"10 once the profile was read does nothing more", 10, 0,
     [](auto& s, auto&) {
       s.answer9 = 1;
       rex::GuestRef<game::SystemServices>(game::kSystemServices)->signInWatch = 1;
     },
     {}, [](auto& s, auto&) { EXPECT_EQ(s.answer9, 0); }},
};

TEST_F(ScreenCommands, EachCommandMakesItsCallsAndLeavesItsFields) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Fresh();
    if (c.setup) c.setup(Screen(), P());
    // Calls left over from the setup or the case before are taken out and dropped here, so the
    // comparison covers the command alone.
    AllCalls();
    Command(c.id, c.argument);
    EXPECT_EQ(AllCalls(), c.calls);
    if (c.check) c.check(Screen(), P());
  }
}

TEST_F(ScreenCommands, TheBindingStepWritesEveryEntryOfTheIdUpToTheFirstZeroTarget) {
  struct Case {
    const char* what;
    int32_t id;
    std::vector<std::pair<int32_t, uint32_t>> table;
    std::vector<uint32_t> written, kept;
  };
  // The last two columns name the variables that must receive the argument and those that must
  // keep their value. A command that returns early, such as 1 or 401, has its bound variable in
  // the second.
  const Case cases[] = {
      {"bound twice", 5, {{5, kVarA}, {7, kVarC}, {5, kVarB}}, {kVarA, kVarB}, {kVarC}},
      {"after a zero target", 5, {{5, kVarA}, {5, 0}, {5, kVarB}}, {kVarA}, {kVarB}},
      {"a negative id only binds", -1, {{-1, kVarA}}, {kVarA}, {}},
      {"an id from 400 to 699 without a command only binds", 499, {{499, kVarA}}, {kVarA}, {}},
      {"401 pages and returns without binding", 401, {{401, kVarA}}, {}, {kVarA}},
      {"410 searches and binds", 410, {{410, kVarA}}, {kVarA}, {}},
      {"683 only binds", 683, {{683, kVarB}}, {kVarB}, {}},
      {"a command that binds after its own work", 100, {{100, kVarA}}, {kVarA}, {}},
      {"a command that returns does not bind", 1, {{1, kVarA}}, {}, {kVarA}},
      {"110 binds in shared mode", 110, {{110, kVarA}}, {kVarA}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    // Fresh has zeroed the whole table, so the entry after the last one bound here has a target of
    // 0 and ends the walk.
    for (uint32_t i = 0; i < c.table.size(); ++i) Bind(i, c.table[i].first, c.table[i].second);
    // -7 is no argument used here, so a variable that still holds it was not written. The command
    // writes 123.
    for (uint32_t v : {kVarA, kVarB, kVarC}) WriteBE<int32_t>(v, -7);
    Command(c.id, 123);
    for (uint32_t v : c.written) EXPECT_EQ(ReadBE<int32_t>(v), 123);
    for (uint32_t v : c.kept) EXPECT_EQ(ReadBE<int32_t>(v), -7);
  }
  // Nothing of the last case's own: no restart of the transition movie, no flag.
  EXPECT_EQ(Screen().base.extrasHeldA, 0);
  EXPECT_EQ(Screen().menuActionFlag, 0);
}

TEST_F(ScreenCommands, TheMovieMenuHookSeesEveryCommandWhileTheMenuRuns) {
  // The map menu acts on 324 (its notify flag), 398 (a route point popped)
  // and 399 (a state entered: 5 suspends it); only while it runs.
  for (const int32_t runs : {0, 1}) {
    Fresh();
    // The menu is built anew for each pass, so the flags and the state of one pass cannot pass for
    // results of the next.
    game::ConstructMovieMenuScreen();
    Menu().routeLength = 3;
    Screen().movieMenuRuns = runs;
    Command(324, 0);
    Command(398, 0);
    Command(399, 5);
    // The value of runs doubles as the expected result: with 0 nothing changes, with 1 the flag is
    // set and the route goes from 3 points to 2.
    EXPECT_EQ(Menu().notifyFlag, runs) << runs;
    EXPECT_EQ(int32_t(Menu().routeLength), 3 - runs) << runs;
    EXPECT_EQ(int32_t(Menu().state), runs == 1 ? 5 : 0) << runs;
    EXPECT_EQ(Menu().suspended, runs) << runs;
  }
}

TEST_F(ScreenCommands, ThePlayerCommandCopiesItsIndexIntoTheLiveSlots) {
  Fresh();
  Screen().pool[3].player = 0x1000;
  Screen().pool[7].padSource = 9;
  Command(800, 3);
  // Players count from 1 in the command and from 0 in the screen, so 3 becomes 2. Slot 3 takes it
  // because its player is nonzero.
  EXPECT_EQ(Screen().currentPlayer, 2);
  EXPECT_EQ(Screen().pool[3].padSource, 2);
  EXPECT_EQ(Screen().pool[7].padSource, 9) << "an empty slot keeps its word";
  // The player was only a made-up number, so the slot is emptied before the fixture is taken down.
  Screen().pool[3].player = 0;
}

// These functions map numbers to numbers, so the test needs neither the fixture nor a screen.
TEST(ScreenCommandMaps, LevelsRecordsAndChoicesGiveTheirCues) {
  EXPECT_EQ(game::LevelRecordIndex(1), 2);
  EXPECT_EQ(game::LevelRecordIndex(5), 26);
  // Levels run from 1 to 5; the values on both sides of that range give -1 rather than an index.
  EXPECT_EQ(game::LevelRecordIndex(6), -1);
  EXPECT_EQ(game::LevelRecordIndex(0), -1);
  EXPECT_EQ(game::RecordCueId(0), 10017);
  EXPECT_EQ(game::RecordCueId(3), 10018);
  EXPECT_EQ(game::RecordCueId(29), 10031);
  // Record 29 is the last one with a cue. 30 and -1 both give -1, the same answer that command 124
  // passes on for a detail record that does not exist.
  EXPECT_EQ(game::RecordCueId(30), -1);
  EXPECT_EQ(game::RecordCueId(-1), -1);
  // Each category has its own highest choice: 6 for category 1, 7 for category 2 and 10 for
  // category 5. In category 5 the cues do not rise with the choice, as 3 gives 10048 and 9 gives
  // 10047, so they cannot be worked out by adding an offset.
  const std::tuple<int32_t, int32_t, int32_t> choices[] = {
      {1, 1, 10032}, {3, 6, 10037}, {1, 7, -1},     {2, 1, 10038}, {4, 7, 10044}, {2, 8, -1},
      {5, 1, 10045}, {5, 3, 10048}, {5, 9, 10047}, {5, 10, 10054}, {5, 11, -1},   {6, 1, -1},
  };
  for (const auto& [category, choice, cue] : choices) {
    EXPECT_EQ(game::SelectionCueId(category, choice), cue) << category << " " << choice;
  }
}

}  // namespace
