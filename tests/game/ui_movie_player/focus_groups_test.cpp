// Display-object events down the tree, and the focus group's moves,
// presses and commands, seen as the commands the input movie's handlers and
// the group send to a recording drawer.
#include <gtest/gtest.h>

#include "game/ui_movie_player/display_object.h"
#include "game/ui_movie_player/movie_player.h"
#include "input_movie_fixture.h"
#include "rex/ppc/guest_call.h"

namespace {

using game::ObjectAt;
using vk8test::CodeWords;
using vk8test::InputMovieTest;
using vk8test::UiMovieBuilder;

class FocusGroups : public InputMovieTest {
 protected:
  // Items in a row, each the right neighbour of the one before.
  static std::vector<Item> Row(std::vector<int32_t> rights) {
    std::vector<Item> items;
    for (std::size_t n = 0; n < rights.size(); ++n) items.push_back({int32_t(n), {-1, -1, -1, rights[n]}});
    return items;
  }
  void Navigate(uint32_t direction) {
    commands_.clear();
    Event(game::kMovieEventNavigate, direction);
  }
};

TEST_F(FocusGroups, TheGroupRecordIsBuiltFromItsDefinition) {
  std::vector<Item> items = Cross();
  Build(items, 2);
  const auto g = *game::GuestRef<game::FocusGroup>(Group());
  const auto p = game::PlayerAt(Player());
  EXPECT_EQ(g.player, Player());
  EXPECT_EQ(g.host, uint32_t(p->host));
  EXPECT_EQ(g.definition, uint32_t(p->view.focusGroups.begin));
  const uint32_t items_offset = ReadBE<uint32_t>(g.definition);
  EXPECT_EQ(g.itemsBegin, uint32_t(p->view.resourceBase) + items_offset);
  EXPECT_EQ(g.itemCount, 5u);
  EXPECT_EQ(g.itemsEnd, g.itemsBegin + 5 * 36);
  EXPECT_EQ(g.groupIndex, 0);
  EXPECT_EQ(g.selectedItem, 2);
  EXPECT_EQ(g.activateCommand, kActivate);
  EXPECT_EQ(g.blockedCommand, kBlocked);
  EXPECT_EQ(g.edgeCommand, kEdge);
  EXPECT_EQ(g.requester, Root()) << "copied by the update that found it requested";
  EXPECT_EQ(g.requesterFrame, 0);
  EXPECT_EQ(ReadBE<int32_t>(g.itemsBegin + 36 * 3 + 4 + 8 * 3), 0) << "item 3's right neighbour, read in place";
}

TEST_F(FocusGroups, NavigationSkipsButtonsInState8AndEndsAtTheEdge) {
  Build(Row({1, 2, -1}), 0);
  SetState(1, game::kButtonSkippedState);
  Navigate(game::kNavigateRight);
  EXPECT_EQ(commands_, (std::vector<int32_t>{kFocusOut + 0, kFocusIn + 2}));
  EXPECT_EQ(Current(), 2);
  Navigate(game::kNavigateRight);
  EXPECT_EQ(commands_, (std::vector<int32_t>{kEdge})) << "no neighbour: the edge command, the focus stays";
  EXPECT_EQ(Current(), 2);
  Navigate(game::kNavigateUp);
  EXPECT_EQ(commands_, (std::vector<int32_t>{kEdge}));
}

TEST_F(FocusGroups, ABlockedNeighbourRunsTheBlockedCommandAndAMissingButtonIsPassed) {
  std::vector<Item> items = Row({1, 2, -1});
  items[1].button = 9;  // no button has id 9
  Build(items, 0);
  SetState(2, game::kButtonBlockedState);
  Navigate(game::kNavigateRight);
  EXPECT_EQ(commands_, (std::vector<int32_t>{kBlocked}));
  EXPECT_EQ(Current(), 0);
}

TEST_F(FocusGroups, NavigationFromABlockedOrSkippedButtonClearsTheFocus) {
  for (uint32_t state : {game::kButtonBlockedState, game::kButtonSkippedState, 0x5u}) {
    SCOPED_TRACE(state);
    Build(Row({1, -1}), 0);
    SetState(0, state);
    Navigate(game::kNavigateRight);
    EXPECT_TRUE(commands_.empty()) << "no handler, no command";
    EXPECT_EQ(Current(), -1);
    // With the focus gone the next navigation starts from the selected item.
    SetState(0, 1);
    Navigate(game::kNavigateRight);
    EXPECT_EQ(commands_, (std::vector<int32_t>{kFocusOut + 0, kFocusIn + 1}));
  }
}

TEST_F(FocusGroups, TheItemsCommandForTheDirectionRunsBeforeTheMove) {
  std::vector<Item> items = Cross();
  items[0].commands[3] = kItemCommand;
  Build(items, 0);
  Navigate(game::kNavigateRight);
  EXPECT_EQ(commands_, (std::vector<int32_t>{kItemCommand, kFocusOut + 0, kFocusIn + 4}));
  // Direction 0 and directions past the table move nothing.
  for (uint32_t direction : {0u, 5u, 0xFFFFFFFFu}) {
    FocusOn(0);
    Navigate(direction);
    EXPECT_TRUE(commands_.empty()) << direction;
    EXPECT_EQ(Current(), 0);
  }
}

// The walk past skipped buttons takes as many steps as the group has
// items: a loop of skipped buttons ends as at the edge after exactly that
// many looks at a neighbour (counted at the host's button lookup, after
// the one for the focused button), and a walk round every other item back
// to the focused one is still a walk (it ends there, sending nothing).
TEST_F(FocusGroups, TheWalkPastSkippedButtonsTakesAsManyStepsAsTheGroupHasItems) {
  Build(Row({1, 2, 1}), 0);
  SetState(1, game::kButtonSkippedState);
  SetState(2, game::kButtonSkippedState);
  const uint32_t slot = game::kMovieHostClass + 4 * game::kMovieHostButtonSlot;
  const uint32_t lookup = ReadBE<uint32_t>(slot);
  uint32_t looks = 0;
  WriteBE<uint32_t>(slot, fakes_.AddAnywhere([&looks, lookup](rex::PPCContext& ctx, uint8_t* base) {
    ++looks;
    rex::CallIndirect(ctx, base, lookup);
  }));
  Navigate(game::kNavigateRight);
  EXPECT_EQ(commands_, (std::vector<int32_t>{kEdge}));
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(looks, 1u + 3u) << "the focused button, then three steps";
  WriteBE<uint32_t>(slot, lookup);

  Build(Row({1, 2, 3, 4, 0}), 0);
  for (int32_t id : {1, 2, 3, 4}) SetState(id, game::kButtonSkippedState);
  Navigate(game::kNavigateRight);
  EXPECT_TRUE(commands_.empty()) << "back on the focused item in the fifth step: no edge";
  EXPECT_EQ(Current(), 0);
}

TEST_F(FocusGroups, FocusMovesRunOutThenInAndTheSameItemRunsNothing) {
  Build(Cross(), 0);
  commands_.clear();
  game::SetFocusItem(Group(), 0);
  EXPECT_TRUE(commands_.empty());
  game::SetFocusItem(Group(), 3);
  EXPECT_EQ(commands_, (std::vector<int32_t>{kFocusOut + 0, kFocusIn + 3}));
  EXPECT_EQ(game::GuestRef<game::FocusGroup>(Group())->selectedItem, 0) << "focus follows is off";
  // By id: id 1 is item 1; id -1 is no item (the old one's focus out runs).
  commands_.clear();
  Event(game::kMovieEventFocusById, 1);
  EXPECT_EQ(commands_, (std::vector<int32_t>{kFocusOut + 3, kFocusIn + 1}));
  commands_.clear();
  Event(game::kMovieEventFocusById, 0xFFFFFFFFu);
  EXPECT_EQ(commands_, (std::vector<int32_t>{kFocusOut + 1}));
  EXPECT_EQ(Current(), -1);
  // With focus follows the selected item goes along.
  game::PlayerAt(Player())->focusFollows = 1;
  game::SetFocusItem(Group(), 4);
  EXPECT_EQ(game::GuestRef<game::FocusGroup>(Group())->selectedItem, 4);
  EXPECT_EQ(game::FindDisplayRecordById(Group(), 2), 2);
  EXPECT_EQ(game::GuestRef<game::FocusGroup>(Group())->selectedItem, 2);
  EXPECT_EQ(game::FindDisplayRecordById(Group(), 7), -1);
  EXPECT_EQ(game::GuestRef<game::FocusGroup>(Group())->selectedItem, -1);
}

TEST_F(FocusGroups, PressAndReleaseRunTheFocusedButtonsHandlersOrTheActivateCommand) {
  Build(Cross(), 0);
  FocusOn(2);
  Event(game::kMovieEventActivate, 0);
  Event(game::kMovieEventRelease, 0);
  EXPECT_EQ(commands_, (std::vector<int32_t>{kPress + 2, kRelease + 2}));
  SetState(2, 1 | game::kButtonCommandState);
  commands_.clear();
  Event(game::kMovieEventActivate, 0);
  Event(game::kMovieEventRelease, 0);
  EXPECT_EQ(commands_, (std::vector<int32_t>{kActivate, kActivate})) << "a command button: none of its handlers";
  // Without a focused item nothing is pressed; types 5 to 7 without an
  // entry and types past the table reach nothing.
  FocusOn(-1);
  Event(game::kMovieEventActivate, 0);
  Event(7, 0);
  Event(8, 0);
  EXPECT_TRUE(commands_.empty());
}

// Key events travel down the tree: a child's buttons and its key action
// before its parent's, the parent's key action after its buttons; only
// handlers whose low byte is the key run.
TEST_F(FocusGroups, KeyEventsReachChildrenFirstThenTheObjectsButtonsThenItsAction) {
  UiMovieBuilder b;
  b.Names(game::kInstanceNames, {"kid", "root"});
  b.Names(game::kFocusItemNames, {"k", "r"});
  const uint32_t root = b.Sprite(2), kid = b.Sprite(1);
  const uint32_t m = b.Matrix(1, 0, 0, 1, 0, 0);
  const uint32_t kid_button = b.ButtonWithActions(0, 1, 1, m, {{0x1041, Sends(b, 2000)}, {0x1042, Sends(b, 2009)}});
  const uint32_t root_button = b.ButtonWithActions(1, 1, 1, m, {{0x1042, Sends(b, 2002)}, {0x1041, Sends(b, 2001)}});
  const int root_key_down = Sends(b, 2003), kid_key_down = Sends(b, 2004), root_key_up = Sends(b, 2005);
  b.Frame(root, {UiMovieBuilder::PlaceMatrix(0, kid, 0, m), UiMovieBuilder::PlaceMatrix(1, root_button, -1, m)});
  b.Frame(kid, {UiMovieBuilder::PlaceMatrix(0, kid_button, -1, m)});
  b.Root(root);
  ASSERT_EQ(Instantiate(PlaceMovie(b)), 1u);
  UseRecordingDrawer();
  game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
  const uint32_t child = ObjectAt(Root())->firstChild;
  ASSERT_NE(child, 0u);
  game::SetDisplayObjectSlot(Root(), 3, int32_t(b.PieceOffset(root_key_down)));
  game::SetDisplayObjectSlot(Root(), 4, int32_t(b.PieceOffset(root_key_up)));
  game::SetDisplayObjectSlot(child, 3, int32_t(b.PieceOffset(kid_key_down)));
  commands_.clear();
  Event(game::kMovieEventKeyDown, 65u << 24);
  EXPECT_EQ(commands_, (std::vector<int32_t>{2000, 2004, 2001, 2003}));
  commands_.clear();
  Event(game::kMovieEventKeyUp, 65u << 24);
  EXPECT_EQ(commands_, (std::vector<int32_t>{2005})) << "key up: the key actions only";
}

// A handler that removes an object while the event travels: the object is
// marked and stays until the walk is over, its sibling still hears the
// event.
TEST_F(FocusGroups, RemovalsDuringTheWalkWaitForTheMark) {
  UiMovieBuilder b;
  b.Names(game::kInstanceNames, {"one", "root", "two"});
  const uint32_t root = b.Sprite(2), kid = b.Sprite(0);
  const uint32_t m = b.Matrix(1, 0, 0, 1, 0, 0);
  b.Frame(root, {UiMovieBuilder::PlaceMatrix(0, kid, b.Symbol(game::kInstanceNames, "one"), m),
                 UiMovieBuilder::PlaceMatrix(1, kid, b.Symbol(game::kInstanceNames, "two"), m)});
  b.Root(root);
  ASSERT_EQ(Instantiate(PlaceMovie(b)), 1u);
  game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
  const uint32_t one = ObjectAt(Root())->firstChild;
  ASSERT_NE(one, 0u);
  const uint32_t two = ObjectAt(one)->nextSibling;
  ASSERT_NE(two, 0u);
  // Attached elements of our own: slot 3 hears the event; the first one
  // removes its object at once.
  constexpr uint32_t kElements = 0x4D790000;
  Claim(kElements, 0x40);
  std::vector<uint32_t> heard;
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t element = kElements + 0x20 * i, table = element + 8;
    WriteBE<uint32_t>(element, table);
    WriteBE<uint32_t>(element + 4, i == 0 ? one : two);
    for (uint32_t slot = 0; slot < 4; ++slot) {
      WriteBE<uint32_t>(table + 4 * slot, slot != 3 ? 0u : fakes_.AddAnywhere([&heard, i](rex::PPCContext& ctx, uint8_t*) {
        const uint32_t object = rex::Load<uint32_t>(ctx.r3.u32 + 4);
        heard.push_back(object);
        if (i == 0) game::RemoveDisplayObject(object, 0);
      }));
    }
    ObjectAt(i == 0 ? one : two)->attachedElement = element;
  }
  Event(game::kMovieEventKeyDown, 0x61u << 24);
  EXPECT_EQ(heard, (std::vector<uint32_t>{one, two}));
  EXPECT_EQ(ObjectAt(one)->pendingRemoval, 1) << "marked, not freed";
  EXPECT_EQ(ObjectAt(Root())->firstChild, one);
  EXPECT_EQ(ObjectAt(one)->nextSibling, two);
  EXPECT_FALSE(game::DisplayRemovalsDeferred()) << "removals are immediate again";
  for (uint32_t object : {one, two}) ObjectAt(object)->attachedElement = 0;
}

}  // namespace
