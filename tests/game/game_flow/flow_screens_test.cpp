// The flow's screen classes: construction and destruction of the
// screen-set object and the selection screens, the accessors, and the menu
// screen's texts, text list and page selection over a recording screen.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../packages/package_test.h"
#include "console/heap.h"
#include "game/online_screens/screen_data_records.h"
#include "flow_test.h"
#include "game/front_end/screen_object.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_commands.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/game_flow.h"
#include "game/game_flow/game_state.h"
#include "game/packages/package_directory.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::kGameStateObjectAddress;
using rex::GuestRef;

constexpr uint32_t kFlowScreensScreenClass = 0x40A01100;

// One recorded call of a menu screen slot: the slot, its two arguments and,
// for slots 1 and 3, the record's words.
struct ScreenCall {
  uint32_t slot;
  uint32_t a;
  uint32_t b;
  std::vector<uint32_t> words;  // slot 1: +4, +8, +12; slot 3: +4 to +176
  bool operator==(const ScreenCall&) const = default;
};

class FlowScreenTest : public pkgtest::PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    Claim(game::kMenuTextNames, game::kMenuTextNamesEnd - game::kMenuTextNames);
    Claim(game::ScreenSetObject(), game::kScreenSetObjectSize);
    Claim(game::RaceMenuScreenA(), 2 * game::kSelectionScreenSize);
    Claim(kGameStateObjectAddress, sizeof(game::GameStateObject));
    flowtest::InstallFlowClasses();
    game::WriteFlowScreenClassTables();
    game::WriteMenuTextNames();
    Claim(kFlowScreensScreenClass, 4 * game::kScreenSlotCount);
    for (uint32_t slot = 0; slot < game::kScreenSlotCount; ++slot) {
      WriteBE<uint32_t>(kFlowScreensScreenClass + 4 * slot, fakes_.AddAnywhere([this, slot](rex::PPCContext& ctx, uint8_t*) {
        ScreenCall call{slot, ctx.r4.u32, ctx.r5.u32, {}};
        if (slot == game::kScreenPageSlot) {
          for (uint32_t offset : {4u, 8u, 12u}) call.words.push_back(ReadBE<uint32_t>(ctx.r4.u32 + offset));
        } else if (slot == game::kScreenTextsSlot) {
          for (uint32_t offset = 4; offset <= 176; offset += 4) call.words.push_back(ReadBE<uint32_t>(ctx.r4.u32 + offset));
        }
        calls_.push_back(call);
        ctx.r3.u64 = 0;
      }));
    }
  }
  uint32_t Menu() const { return game::ScreenSetObject() + game::kScreenSetMenuScreen; }
  void RecordMenu() { WriteBE<uint32_t>(Menu(), kFlowScreensScreenClass); }
  void SetSelector(int32_t s) { WriteBE<int32_t>(game::ScreenSetObject() + game::kScreenSetSelectorOffset, s); }

  std::vector<ScreenCall> calls_;
};

TEST_F(FlowScreenTest, TheScreenSetSelectorChoosesTheMenuPage) {
  RecordMenu();
  struct PageCase {
    int32_t selector;
    int32_t page;  // -1: no page
  };
  const PageCase cases[] = {{-1, -1}, {0, -1}, {1, 0}, {2, 1},  {3, 4},  {4, 2},  {5, 3},
                            {6, 9},   {7, 5},  {8, 6}, {9, 7},  {10, 8}, {11, -1}, {-5, -1}};
  for (const PageCase& c : cases) {
    calls_.clear();
    SetSelector(c.selector);
    game::SelectMenuPage(game::ScreenSetObject());
    if (c.page < 0) {
      EXPECT_TRUE(calls_.empty()) << c.selector;
      continue;
    }
    ASSERT_EQ(calls_.size(), 1u) << c.selector;
    EXPECT_EQ(calls_[0].slot, game::kScreenPageSlot);
    EXPECT_EQ(calls_[0].b, 0u);
    EXPECT_EQ(calls_[0].words, (std::vector<uint32_t>{0, uint32_t(c.page), 0})) << c.selector;
  }
}

// The menu screen (the large list screen) takes its page as a screen entry
// whose sub-kind is the page: back from an online session's race (selector
// 10, page 8; selector 8, page 6) the entry starts the lobby in the session
// (state 22) with its game type, a page of the main menu (selector 2, page
// 1) leaves the lobby closed.
TEST_F(FlowScreenTest, TheMenuScreensPageIsItsScreenEntry) {
  game::ConstructScreenSetGlobal(game::ScreenSetObject());
  game::FrontEndScreen& s = game::FrontEndAt(Menu());
  struct EntryCase {
    int32_t selector, lobby_state, game_type;
  };
  for (const EntryCase& c : {EntryCase{8, 22, 0}, EntryCase{2, 0, 7}, EntryCase{10, 22, 1}}) {
    SCOPED_TRACE(c.selector);
    s.lobbyState = 5;
    s.gameType = 7;
    s.exchangeA = 3;
    SetSelector(c.selector);
    game::SelectMenuPage(game::ScreenSetObject());
    EXPECT_EQ(int32_t(s.exchangeA), -1) << "entered";
    EXPECT_EQ(int32_t(s.lobbyState), c.lobby_state);
    EXPECT_EQ(int32_t(s.gameType), c.game_type);
  }
}

// The text list: one slot-12 call, then thirty slot-13 calls with k in
// ascending order; a missing member passes a null text. Member "menu_list_03"
// is held by a single-member object.
TEST_F(FlowScreenTest, TheTextListMakesOneHeadAndThirtyEntryCalls) {
  pkgtest::TestArchives archives;
  archives[0] = {{"menu", {{"menu_list_03", "entry three"}}}};
  WriteDirectory(archives);
  game::OpenArchiveFiles();
  auto& member = GuestRef<game::GameStateObject>(kGameStateObjectAddress)->singleMemberObjects[0];
  member.member = game::FindMemberByName(Text("menu_list_03"));
  ASSERT_GE(member.member, 0);
  member.data = 0x41230000;
  RecordMenu();
  game::FillListScreenTextEntries(game::ScreenSetObject());
  ASSERT_EQ(calls_.size(), 31u);
  EXPECT_EQ(calls_[0], (ScreenCall{game::kScreenTextListHeadSlot, 0, 0, {}}));
  for (uint32_t k = 0; k < 30; ++k) {
    EXPECT_EQ(calls_[1 + k], (ScreenCall{game::kScreenTextListEntrySlot, k, k == 3 ? 0x41230000u : 0u, {}})) << k;
  }
}

// The menu texts: a text-set record with 42 text words (+116 left clear)
// to slot 3, then the text list, then the page.
TEST_F(FlowScreenTest, TheMenuTextsFillTheTextSetThenTheListThenThePage) {
  pkgtest::TestArchives archives;
  archives[0] = {{"menu", {{"menu_text_00", "first"}, {"menu_text_27", "after the gap"}, {"menu_text_41", "last"}}}};
  WriteDirectory(archives);
  game::OpenArchiveFiles();
  auto* members = GuestRef<game::GameStateObject>(kGameStateObjectAddress)->singleMemberObjects;
  const char* names[] = {"menu_text_00", "menu_text_27", "menu_text_41"};
  for (uint32_t i = 0; i < 3; ++i) {
    members[i].member = game::FindMemberByName(Text(names[i]));
    members[i].data = 0x41000000 + i;
  }
  RecordMenu();
  SetSelector(3);
  game::SetMenuTextsAndPage(game::ScreenSetObject());
  ASSERT_EQ(calls_.size(), 1u + 31u + 1u);
  EXPECT_EQ(calls_[0].slot, game::kScreenTextsSlot);
  EXPECT_EQ(calls_[0].b, 0u);
  std::vector<uint32_t> words(44, 0);  // +4 to +176
  words[0] = 0;                         // +4 cleared
  words[(8 - 4) / 4] = 0x41000000;      // text 0 at +8
  words[(120 - 4) / 4] = 0x41000001;    // text 27 at +120: +116 is skipped
  words[(176 - 4) / 4] = 0x41000002;    // text 41 at +176
  EXPECT_EQ(calls_[0].words, words);
  EXPECT_EQ(calls_[1].slot, game::kScreenTextListHeadSlot);
  EXPECT_EQ(calls_[31].slot, game::kScreenTextListEntrySlot);
  EXPECT_EQ(calls_[32], (ScreenCall{game::kScreenPageSlot, calls_[32].a, 0, {0, 4, 0}}));
}

TEST_F(FlowScreenTest, TheScreenSetIsBuiltWholeAndTakenDownInReverse) {
  const uint32_t set = game::ScreenSetObject();
  std::memset(rex::GuestToHost(set), 0x5A, game::kScreenSetObjectSize);
  game::ConstructScreenSetGlobal(set);
  const uint32_t menu = set + game::kScreenSetMenuScreen;
  const uint32_t result = set + game::kScreenSetResultScreen;
  EXPECT_EQ(ReadBE<uint32_t>(set), game::ScreenSetClassTable());
  // The menu screen: screen object, members, entries, records.
  const uint32_t menu_class = ReadBE<uint32_t>(menu);
  EXPECT_NE(menu_class, game::ScreenBaseClassTable());
  EXPECT_EQ(ReadBE<uint8_t>(menu + 188), 0u);
  for (uint32_t i = 0; i < game::kLargeListElementCount; ++i) {
    EXPECT_EQ(ReadBE<uint8_t>(menu + game::kLargeListElements + 44 * i + 28), 1u) << i;
    EXPECT_EQ(ReadBE<uint32_t>(menu + game::kLargeListElements + 44 * i + 40), 0u) << i;
  }
  // Its entries are the movie hosts: the host class, whose slot 6 takes the
  // movies' commands.
  const uint32_t entry_class = ReadBE<uint32_t>(menu + game::kLargeListEntries);
  EXPECT_EQ(entry_class, game::ScreenMovieHostClass());
  EXPECT_EQ(ReadBE<uint32_t>(entry_class + 4 * game::kListenerSetValueSlot),
            rex::HostRoutineAddress<&game::HandleScreenCommand>());
  for (uint32_t i = 0; i < game::kLargeListEntryCount; ++i) {
    EXPECT_EQ(ReadBE<uint32_t>(menu + game::kLargeListEntries + 12 * i), entry_class) << i;
  }
  EXPECT_EQ(ReadBE<uint8_t>(menu + game::kLargeListElement + 28), 1u);
  EXPECT_EQ(ReadBE<uint32_t>(menu + game::kLargeListSelection + 4), 5u);
  EXPECT_EQ(ReadBE<uint32_t>(menu + game::kLargeListSelection + 8), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(menu + game::kLargeListOnlineRecord + 4), game::kOnlinePlayerListKind);
  for (uint32_t offset = game::kLargeListStats; offset < game::kLargeListLastStats + 64; offset += 4) {
    ASSERT_EQ(ReadBE<uint32_t>(menu + offset), 0u) << offset;
  }
  for (uint32_t offset = 0; offset < 232; offset += 4) {
    ASSERT_EQ(ReadBE<uint32_t>(menu + game::kLargeListRecordTables + offset), 0u) << offset;
  }
  EXPECT_EQ(ReadBE<uint32_t>(set + game::kScreenSetSelection + 4), 5u);
  // The result screen.
  EXPECT_NE(ReadBE<uint32_t>(result), game::ScreenBaseClassTable());
  EXPECT_EQ(ReadBE<uint8_t>(result + game::kSmallListElements + 44 * 19 + 28), 1u);
  EXPECT_EQ(ReadBE<uint8_t>(result + game::kSmallListElement + 28), 1u);
  const uint32_t small_entry_class = ReadBE<uint32_t>(result + game::kSmallListEntries + 12 * 20);
  EXPECT_NE(small_entry_class, entry_class);
  for (uint32_t offset = game::kSmallListStats; offset < 3592; offset += 4) {
    ASSERT_EQ(ReadBE<uint32_t>(result + offset), 0u) << offset;
  }
  // Destruction: the entries and the members' class words go back to the
  // element base class, the screens to the screen base class, the object to
  // the activity base class.
  game::DestroyScreenSetGlobal(set);
  EXPECT_EQ(ReadBE<uint32_t>(set), game::ActivityBaseClassTable());
  EXPECT_EQ(ReadBE<uint32_t>(menu), game::ScreenBaseClassTable());
  EXPECT_EQ(ReadBE<uint32_t>(result), game::ScreenBaseClassTable());
  for (uint32_t i = 0; i < game::kLargeListEntryCount; ++i) {
    EXPECT_EQ(ReadBE<uint32_t>(menu + game::kLargeListEntries + 12 * i), game::ElementBaseClassTable()) << i;
  }
  for (uint32_t i = 0; i < game::kSmallListEntryCount; ++i) {
    EXPECT_EQ(ReadBE<uint32_t>(result + game::kSmallListEntries + 12 * i), game::ElementBaseClassTable()) << i;
  }
  EXPECT_EQ(ReadBE<uint32_t>(menu + game::kLargeListElement + 44), game::ElementBaseClassTable());
}

// Each screen class's deleting destructor, called through slot 0 of the
// object's class table: the object is taken down as its destructor does
// (its record-table set released, the classes back to their bases) and
// returned; its block is freed only when bit 0 of the flags asks.
TEST_F(FlowScreenTest, TheDeletingDestructorsTakeTheScreensDownAndFreeThemWhenAsked) {
  struct Case {
    const char* what;
    uint32_t size;
    void (*construct)(uint32_t);
    uint32_t record_tables;  // 0: none
    uint32_t first_entry;    // 0: none
  };
  const Case cases[] = {
      {"screen set", game::kScreenSetObjectSize, &game::ConstructScreenSetGlobal,
       game::kScreenSetMenuScreen + game::kLargeListRecordTables, game::kScreenSetMenuScreen + game::kLargeListEntries},
      {"large list", game::kLargeListSize, &game::ConstructLargeListScreen, game::kLargeListRecordTables,
       game::kLargeListEntries},
      {"small list", game::kSmallListSize, &game::ConstructSmallListScreen, game::kSmallListRecordTables,
       game::kSmallListEntries},
      {"selection screen", game::kSelectionScreenSize, &game::ConstructSelectionScreen,
       game::kSelectionScreenRecordTables, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const uint32_t flags : {0u, 1u}) {
      const uint32_t block = console::OperatorNew(c.size);
      ASSERT_NE(block, 0u);
      c.construct(block);
      std::memset(rex::GuestToHost(block + c.record_tables), 0x77, 232);
      if (!flowtest::DeleteThroughSlotZero(block, c.size, flags)) continue;
      const bool screen_set = c.construct == &game::ConstructScreenSetGlobal;
      EXPECT_EQ(ReadBE<uint32_t>(block), screen_set ? game::ActivityBaseClassTable() : game::ScreenBaseClassTable());
      if (screen_set) {
        EXPECT_EQ(ReadBE<uint32_t>(block + game::kScreenSetMenuScreen), game::ScreenBaseClassTable());
        EXPECT_EQ(ReadBE<uint32_t>(block + game::kScreenSetResultScreen), game::ScreenBaseClassTable());
      }
      for (uint32_t offset = 0; offset < 232; offset += 4) {
        ASSERT_EQ(ReadBE<uint32_t>(block + c.record_tables + offset), 0u) << "released, +" << offset;
      }
      if (c.first_entry != 0) {
        EXPECT_EQ(ReadBE<uint32_t>(block + c.first_entry), game::ElementBaseClassTable());
      }
      if (!screen_set && c.first_entry == 0) {
        EXPECT_EQ(ReadBE<uint32_t>(block + game::kSelectionScreenElementClass), game::ElementBaseClassTable());
      }
      console::OperatorDelete(block);
    }
  }

  // The screen with one element and no record-table set: the element's
  // class word and the screen object go back to their bases; the words
  // where a selection screen keeps its record-table set are not touched.
  for (const uint32_t flags : {0u, 1u}) {
    const uint32_t block = console::OperatorNew(game::kSelectionScreenSize);
    ASSERT_NE(block, 0u);
    game::ConstructSelectionScreen(block);
    std::memset(rex::GuestToHost(block + game::kSelectionScreenRecordTables), 0x77, 232);
    EXPECT_EQ(game::DeleteSingleElementScreen(block, flags), block);
    if (flags == 1) {
      EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(block), 0u);
      continue;
    }
    EXPECT_EQ(ReadBE<uint32_t>(block), game::ScreenBaseClassTable());
    EXPECT_EQ(ReadBE<uint32_t>(block + game::kSelectionScreenElementClass), game::ElementBaseClassTable());
    EXPECT_EQ(ReadBE<uint32_t>(block + game::kSelectionScreenRecordTables), 0x77777777u);
    console::OperatorDelete(block);
  }

  // The element base class's deleting destructor frees only when asked.
  const uint32_t element_delete = ReadBE<uint32_t>(game::ElementBaseClassTable());
  for (const uint32_t flags : {0u, 1u}) {
    const uint32_t block = console::OperatorNew(48);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(rex::CallGuest<uint32_t>(element_delete, block, flags), block);
    EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(block) != 0, flags == 0);
    if (flags == 0) console::OperatorDelete(block);
  }
}

TEST_F(FlowScreenTest, SelectionScreensAndTheAccessors) {
  const uint32_t screen = game::RaceMenuScreenA();
  std::memset(rex::GuestToHost(screen), 0x5A, game::kSelectionScreenSize);
  game::ConstructSelectionScreen(screen);
  const uint32_t own_class = ReadBE<uint32_t>(screen);
  EXPECT_NE(own_class, game::ScreenBaseClassTable());
  EXPECT_EQ(ReadBE<uint8_t>(screen + 192 + 28), 1u);
  const uint32_t element_class = ReadBE<uint32_t>(screen + game::kSelectionScreenElementClass);
  EXPECT_NE(element_class, game::ElementBaseClassTable());
  EXPECT_EQ(ReadBE<uint32_t>(screen + game::kSelectionScreenRecordTables + 228), 0u);
  WriteBE<int32_t>(screen + game::kSelectionScreenSelection, 3);
  EXPECT_EQ(game::GetSelectionScreenSelection(screen), 3);
  game::DestroySelectionScreen(screen);
  EXPECT_EQ(ReadBE<uint32_t>(screen), game::ScreenBaseClassTable());
  EXPECT_EQ(ReadBE<uint32_t>(screen + game::kSelectionScreenElementClass), game::ElementBaseClassTable());
  const uint32_t result = game::ScreenSetObject() + game::kScreenSetResultScreen;
  WriteBE<int32_t>(result + game::kSmallListSelectionWord, 7);
  EXPECT_EQ(game::GetSmallListSelection(result), 7);
  WriteBE<uint32_t>(Menu() + game::kLargeListSelectionIndex, 9);
  game::ClearLargeListSelectionIndex(Menu());
  EXPECT_EQ(ReadBE<uint32_t>(Menu() + game::kLargeListSelectionIndex), 0u);
}

}  // namespace
