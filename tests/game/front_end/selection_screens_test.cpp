// The selection and item-info screens through their listeners' slots, as
// their movies reach them: the selection's pick read and written, its
// commit (random group and ordinal from the frame's one random number) into
// the progress block and the race set-up, its cancel, its select mode, the
// pad mode and the unload's pool reset; the item-info's value from the item
// record found by the screen's key, and its reload.
#include <gtest/gtest.h>

#include "front_end_tables.h"
#include "game/draw2d/font_system.h"
#include "game/front_end/item_info_screen.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/screen_text.h"
#include "game/front_end/selection_screen.h"
#include "game/game_flow/game_state.h"
#include "game/race/race_records.h"
#include "game/ui_runtime/ui_pool.h"
#include "ui_movie_fixture.h"

namespace {

using namespace fetest;

// The screen lies at a fixed guest address, and the listener is a part of it found by its offset.
// The slots take the listener's address while the load, unload and pad mode take the screen's, so
// the two constants must not be swapped.
constexpr uint32_t kSelectionScreensScreen = 0x4E400000;
constexpr uint32_t kSelectionScreensListener = kSelectionScreensScreen + offsetof(game::SelectionScreen, listener);

// Sets up what a slot call needs and offers the helpers that make one. The screens are driven
// through their class tables, so a routine placed in the wrong slot fails here as well as a wrong
// result.
class ScreenListenerTest : public FrontEndTablesTestOn<vk8test::UiMovieTest> {
 protected:
  void SetUp() override {
    FrontEndTablesTestOn::SetUp();
    Claim(game::kFontSystem, sizeof(game::FontSystem));
    // SetFrame writes this counter, so its memory has to be claimed before a test picks a frame.
    Claim(game::FrontEndFrameCounter(), 8);
    // The class tables hold guest routine addresses and the install makes those addresses
    // callable. Slot needs both.
    game::WriteScreenObjectClassTables();
    vk8test::InstallRoutines(&game::RegisterScreenObjectRoutines);
  }
  // The listener's slot `slot` with its arguments, through its class table.
  static uint32_t Slot(uint32_t listener, uint32_t slot, uint32_t a, uint32_t b = 0) {
    // The listener's first word points to its class table and each slot is a 4-byte word in it, so
    // slot 3 would be read at table + 12. The listener itself goes first in the call, as the
    // routine's object.
    const uint32_t table = rex::Load<uint32_t>(listener);
    return rex::CallGuest<uint32_t>(rex::Load<uint32_t>(table + 4 * slot), listener, a, b);
  }
  static void SetFrame(int32_t frame) { rex::Store<int32_t>(game::FrontEndFrameCounter(), frame); }
  // The frame's random number as the screens draw it.
  static uint32_t RandomOf(int32_t frame) { return (uint32_t(frame) * 1664525u + 1013904223u) >> 1; }
};

// Loads a selection over seven entries with group 2, ordinal 3 stored in the progress block. Tests
// then change the live pick through ids 31 and 32 and end it through id 33, where 1 commits and 0
// cancels.
class SelectionScreens : public ScreenListenerTest {
 protected:
  void SetUp() override {
    ScreenListenerTest::SetUp();
    Claim(kSelectionScreensScreen, sizeof(game::SelectionScreen));
    Claim(game::kGameStateRaceSetupAddress, sizeof(game::RaceSetup));
    // Groups 1 to 3 of two, three and one visible entries; group 4's entry
    // is left out of the screen's list.
    Register(EntryBlock(1, {{.number = 50, .group = 1, .ordinal = 1},
                            {.number = 51, .group = 2, .ordinal = 1},
                            {.number = 52, .group = 1, .ordinal = 2},
                            {.number = 53, .group = 2, .ordinal = 2},
                            {.number = 54, .group = 3, .ordinal = 1},
                            {.number = 55, .group = 4, .ordinal = 1},
                            {.number = 56, .group = 2, .ordinal = 3}}));
    SaveRecord().descriptorPresent[0] = 1;
    game::InitScreenObject(kSelectionScreensScreen);
    game::InitUiMovieHandle(kSelectionScreensScreen + offsetof(game::SelectionScreen, handle));
    // Slot reads this word on every call, so it must be set before the first Choice, Count or
    // SetValue.
    S()->listener.classTable = game::SelectionScreenListenerClass();
    // The stored pick has to stand before the load, because the load copies it into the screen.
    // Group 2, ordinal 3 is entry 56.
    P().entryGroup = 2;
    P().entryOrdinal = 3;
    Load(0);
  }
  void TearDown() override {
    // The tables go before the base fixture is torn down. After a test that has already unloaded
    // the screen this meets table addresses of 0.
    game::ReleaseRecordTables(kSelectionScreensScreen + offsetof(game::SelectionScreen, records));
    ScreenListenerTest::TearDown();
  }
  static void Load(uint32_t resource) { game::LoadSelectionScreen(kSelectionScreensScreen, resource, 0); }
  static rex::GuestRef<game::SelectionScreen> S() { return rex::GuestRef<game::SelectionScreen>(kSelectionScreensScreen); }
  static int32_t Choice(int32_t id) { return int32_t(Slot(kSelectionScreensListener, game::kListenerValueSlot, uint32_t(id))); }
  static int32_t Count(int32_t id, int32_t group) {
    return int32_t(Slot(kSelectionScreensListener, game::kListenerCountSlot, uint32_t(id), uint32_t(group)));
  }
  // Signed values pass through the unsigned argument with their bits unchanged.
  static void SetValue(int32_t id, int32_t value) { Slot(kSelectionScreensListener, game::kListenerSetValueSlot, uint32_t(id), uint32_t(value)); }
  static int32_t EntryNumber() { return rex::GuestRef<game::RaceSetup>(game::kGameStateRaceSetupAddress)->entryNumber; }
};

TEST_F(SelectionScreens, TheLoadTakesThePickAndCountsTheVisibleEntries) {
  EXPECT_EQ(S()->listener.owner, kSelectionScreensScreen);
  EXPECT_EQ(S()->base.movieSlots[game::kScreenEmbeddedMovieSlot], kSelectionScreensScreen + offsetof(game::SelectionScreen, handle));
  EXPECT_EQ(Choice(31), 2);
  EXPECT_EQ(Choice(32), 3);
  EXPECT_EQ(Choice(30), 0) << "only 31 and 32 answer";
  // Group 4 counts 0 although entry 55 is registered in it, since the count covers the visible
  // list and not the whole table. Groups 0, 5 and -1 lie outside the real groups and also count 0.
  const std::pair<int32_t, int32_t> counts[] = {{1, 2}, {2, 3}, {3, 1}, {4, 0}, {0, 0}, {5, 0}, {-1, 0}};
  for (const auto& [group, count] : counts) EXPECT_EQ(Count(30, group), count) << "group " << group;
  EXPECT_EQ(Count(31, 2), 0) << "only id 30 counts";
  // A stored group 4 gives no ordinal.
  P().entryGroup = 4;
  // The second load fills the same record fields, so the tables of the first are released before
  // their addresses are overwritten.
  game::ReleaseRecordTables(kSelectionScreensScreen + offsetof(game::SelectionScreen, records));
  Load(0);
  // The stored group comes back unchanged even though it has no visible entry; the ordinal alone
  // drops from 3 to 0.
  EXPECT_EQ(Choice(31), 4);
  EXPECT_EQ(Choice(32), 0);
}

TEST_F(SelectionScreens, TheSelectModeFollowsId30) {
  // The order matters, because some values keep the mode they find. 0 sets mode 1, 2 sets mode 2
  // and 3 sets mode 0, while 1 and 7 change nothing: 1 leaves mode 1 in the second step and mode 0
  // in the sixth.
  const std::pair<int32_t, int32_t> steps[] = {{0, 1}, {1, 1}, {2, 2}, {7, 2}, {3, 0}, {1, 0}, {0, 1}};
  EXPECT_EQ(S()->selectMode, 0);
  for (const auto& [value, mode] : steps) {
    SetValue(30, value);
    EXPECT_EQ(S()->selectMode, mode) << "value " << value;
  }
  SetValue(40, 9);
  EXPECT_EQ(S()->selectMode, 1) << "another id changes nothing";
  EXPECT_EQ(S()->pickGroup, 2);
}

TEST_F(SelectionScreens, ACommitStoresThePickAndTheEntrysNumber) {
  // A pick as it stands: group 2's second entry.
  SetValue(31, 2);
  SetValue(32, 2);
  SetValue(33, 1);
  EXPECT_EQ(P().entryGroup, 2);
  EXPECT_EQ(P().entryOrdinal, 2);
  EXPECT_EQ(EntryNumber(), 53);
  // Ordinal 0 in group 2: r mod 3 + 1 from the frame's number.
  const int32_t frame = 11;
  // The frame is set before the commit, which draws its random number from the counter.
  SetFrame(frame);
  SetValue(32, 0);
  SetValue(33, 1);
  // The numbers of group 2 in ordinal order. For frame 11 the random number 516106999 leaves 1
  // when divided by 3, so ordinal 2 and entry 53 are expected.
  const int32_t numbers2[] = {51, 53, 56};
  EXPECT_EQ(EntryNumber(), numbers2[RandomOf(frame) % 3]);
  EXPECT_EQ(P().entryOrdinal, 0) << "the progress block keeps the user's ordinal 0";
  // Group 5: the group and the ordinal from one number (r mod 3 + 1, then r
  // mod that group's count + 1).
  for (int32_t f : {3, 4, 5, 6, 7, 8}) {
    SetFrame(f);
    SetValue(31, 5);
    // Ordinal 4 is not used with group 5, as the draw replaces it. It is set to show that the
    // progress block still keeps what the user chose.
    SetValue(32, 4);
    SetValue(33, 1);
    const uint32_t r = RandomOf(f);
    const int32_t group = int32_t(r % 3) + 1;
    // The visible entries of the drawn group in ordinal order. Frames 3 to 8 reach all three
    // groups. Both draws use the same number, so group 2, drawn on remainder 1, always gives its
    // second entry, 53; frames 6 and 7 give 50 and 52 in group 1.
    const std::vector<int32_t> numbers = group == 1 ? std::vector<int32_t>{50, 52}
                                         : group == 2 ? std::vector<int32_t>{51, 53, 56}
                                                      : std::vector<int32_t>{54};
    EXPECT_EQ(EntryNumber(), numbers[r % numbers.size()]) << "frame " << f;
    EXPECT_EQ(P().entryGroup, 5);
    EXPECT_EQ(P().entryOrdinal, 4);
  }
  // Group 4 with ordinal 0 draws no ordinal: no entry.
  SetValue(31, 4);
  SetValue(32, 0);
  SetValue(33, 1);
  // Entry 55 does belong to group 4 but is not in the visible list, so the lookup ends with -1 and
  // not with 55.
  EXPECT_EQ(EntryNumber(), -1);
}

TEST_F(SelectionScreens, ACancelRestoresThePickFromTheProgressBlock) {
  SetValue(31, 1);
  SetValue(32, 1);
  // A marker that no entry has. A commit of the pick 1, 1 would replace it with 50.
  rex::GuestRef<game::RaceSetup>(game::kGameStateRaceSetupAddress)->entryNumber = 77;
  SetValue(33, 0);
  EXPECT_EQ(Choice(31), 2);
  EXPECT_EQ(Choice(32), 3);
  EXPECT_EQ(EntryNumber(), 77) << "a cancel commits nothing";
  EXPECT_EQ(P().entryGroup, 2);
}

TEST_F(SelectionScreens, ThePadModeChoosesTheController) {
  const auto handle = rex::GuestRef<game::UiMovieHandle>(kSelectionScreensScreen + offsetof(game::SelectionScreen, handle));
  // Only 2 selects source 1. It comes twice, so the change is seen from both sides, and 0, 1 and 3
  // each give source 0.
  for (const auto& [n, source] : std::vector<std::pair<int32_t, int32_t>>{{2, 1}, {1, 0}, {3, 0}, {2, 1}, {0, 0}}) {
    EXPECT_EQ(game::SetSelectionPadMode(kSelectionScreensScreen, 0, n), 1u);
    EXPECT_EQ(int32_t(handle->padSource), source) << "n " << n;
  }
}

TEST_F(SelectionScreens, TheUnloadResetsThePoolOnlyWhenNoBlockIsInUse) {
  // A block still in use keeps the pool as it is.
  const uint32_t held = game::PoolAlloc(64);
  ASSERT_NE(held, 0u);
  // Taken while the block is held, as the mark for both halves: the first unload must leave the
  // pointer here and the second must bring it below.
  const uint32_t bump = game::Pool()->bumpPointer;
  game::UnloadSelectionScreen(kSelectionScreensScreen);
  EXPECT_EQ(uint32_t(game::Pool()->bumpPointer), bump);
  // The one block left is the held one, so the screen's own tables were freed although the pool
  // was not reset.
  EXPECT_EQ(UsedBlocks().size(), 1u);
  EXPECT_EQ(S()->records.entryTable, 0u) << "the tables are released";
  EXPECT_EQ(S()->records.visibleList, 0u);
  // Without one the bump region starts again.
  game::PoolFree(held);
  Load(0);
  game::UnloadSelectionScreen(kSelectionScreensScreen);
  EXPECT_LT(uint32_t(game::Pool()->bumpPointer), bump);
  EXPECT_EQ(game::PoolAlloc(64), held) << "the first block is cut where the first was";
}

// Loads an item-info screen over two item records. The tests set the key after the load, so the
// value must be looked up anew on each read.
class ItemInfoScreens : public ScreenListenerTest {
 protected:
  static constexpr uint32_t kItemScreen = 0x4E500000;
  static constexpr uint32_t kItemListener = kItemScreen + offsetof(game::ItemInfoScreen, listener);
  void SetUp() override {
    ScreenListenerTest::SetUp();
    Claim(kItemScreen, sizeof(game::ItemInfoScreen));
    game::ConstructItemInfoScreen(kItemScreen);
    // Items keyed 7 and 9 with the info words 40 and -3.
    vk8test::TableBlockBuilder b(uint8_t(game::kItemTableKind), 1, 188);
    b.Column("item_key", game::kColumnInt32, 4).Column("info", game::kColumnInt32, 112);
    b.Record({7, 40}).Record({9, -3});
    Register(b);
    game::LoadItemInfoScreen(kItemScreen, 0, 0);
  }
  static rex::GuestRef<game::ItemInfoScreen> I() { return rex::GuestRef<game::ItemInfoScreen>(kItemScreen); }
  static int32_t Value(int32_t id) { return int32_t(Slot(kItemListener, game::kListenerValueSlot, uint32_t(id))); }
};

TEST_F(ItemInfoScreens, TheValueIsTheItemsInfoWordPlusOne) {
  struct Case {
    uint32_t key;
    int32_t id, value;
  };
  // Ids 2000 and 2001 both answer with the info word plus one: 40 gives 41 and -3 gives -2. Other
  // ids, and key 8, which has no record, give 0.
  const Case cases[] = {{7, 2000, 41}, {7, 2001, 41}, {7, 1999, 0}, {7, 2002, 0}, {9, 2000, -2},
                        {9, 2001, -2}, {8, 2000, 0},  {8, 2001, 0}};
  for (const Case& c : cases) {
    I()->itemKey = c.key;
    EXPECT_EQ(Value(c.id), c.value) << "key " << c.key << ", id " << c.id;
  }
  EXPECT_EQ(rex::Load<uint32_t>(game::ItemInfoScreenListenerClass() + 4 * game::kListenerDrawTextSlot),
            rex::HostRoutineAddress<&game::ItemInfoPrepareText>());
}

TEST_F(ItemInfoScreens, AReloadClearsTheInfoWordsAndKeepsTheKey) {
  EXPECT_EQ(I()->listener.owner, kItemScreen);
  // The words get values other than 0 first, or the clearing would not show.
  I()->infoFlag = 1;
  I()->infoWord = 12;
  I()->itemKey = 9;
  game::UnloadItemInfoScreen(kItemScreen);
  game::LoadItemInfoScreen(kItemScreen, 0, 0);
  EXPECT_EQ(I()->infoFlag, 0);
  EXPECT_EQ(I()->infoWord, 0);
  EXPECT_EQ(I()->itemKey, 9u);
  // The kept key still finds its record after the reload: -3 + 1 = -2.
  EXPECT_EQ(Value(2000), -2);
}

}  // namespace
