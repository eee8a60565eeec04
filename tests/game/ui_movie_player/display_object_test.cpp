// Display objects and their hosts: name-table searches, the tree search by
// id, effective objects, labels and event slots; the movie host's display
// objects, watchers and movie memory; the display-object table.
#include <gtest/gtest.h>

#include "console/crt.h"
#include "game/ui_movie_player/movie_player.h"
#include "ui_movie_fixture.h"

namespace {

using game::DisplayObject;
using vk8test::UiMovieBuilder;

// Builds display objects on hand-written guest memory, so a test can shape players, parents and
// nesting freely. The sprite data, the players and the objects refer to each other by guest
// address: NewObject hands a player's view and kSprite to the constructor, and the tests then set
// roots, nested players or flags by storing into the fields. Tests that need names or labels build
// a real movie and use Player() and Root() instead.
class DisplayObjects : public vk8test::UiMovieTest {
 protected:
  static constexpr uint32_t kPlayer = 0x4D700000;  // players of our own, 0x400 apart
  static constexpr uint32_t kResource = 0x4D710000;
  static constexpr uint32_t kSprite = 0x4D720000;  // a sprite's character data, 2 frames, no labels

  void SetUp() override {
    UiMovieTest::SetUp();
    Claim(kPlayer, 0x2000);
    Claim(kResource, 0x100);
    Claim(kSprite, 0x100);
    WriteBE<uint32_t>(kSprite, 3);        // 3 instance slots
    // The offset counts from the view's resource base. With base 0x4D710000 the frames run from
    // 0x4D710040 to 0x4D710050, which makes 8 bytes for each of the two.
    WriteBE<uint32_t>(kSprite + 12, 0x40);  // frames at +0x40 of the resource
    WriteBE<uint32_t>(kSprite + 16, 2);
  }
  // A player of our own whose view has resource base `base`.
  uint32_t FakePlayer(uint32_t index, uint32_t base = 0) {
    const uint32_t player = kPlayer + 0x400 * index;
    WriteBE<uint32_t>(player + game::kPlayerViewOffset, base);
    WriteBE<uint32_t>(player + game::kPlayerViewOffset + 4, kResource);
    return player;
  }
  // The constructor is only given the parent's address, so the child list is linked here. Children
  // are appended at the tail, and the order of the NewObject calls is therefore the sibling order
  // that the tree search sees.
  uint32_t NewObject(uint32_t player, int32_t id, uint32_t parent = 0) {
    const uint32_t object = game::PoolAlloc(game::kDisplayObjectSize);
    game::ConstructDisplayObject(object, player, 0, parent, player + game::kPlayerViewOffset, kSprite, id);
    if (parent != 0) {
      auto p = game::ObjectAt(parent);
      if (p->lastChild != 0) {
        game::ObjectAt(p->lastChild)->nextSibling = object;
      } else {
        p->firstChild = object;
      }
      // The tail moves in both cases: for a first child it equals firstChild, for a later one the
      // old tail already points to the new object.
      p->lastChild = object;
    }
    return object;
  }
};

TEST_F(DisplayObjects, NameSearchesAreLowerBoundsOverUnsignedBytes) {
  UiMovieBuilder b;
  // The names go in unsorted, while the indexes expected below are those of the sorted table: abc
  // 0, abd 1, b 2, \x80z 3. With signed bytes 0x80 would be negative and \x80z would come first.
  b.Names(game::kInstanceNames, {"abd", "b", "abc", "\x80z"});
  b.Root(b.Sprite(0));
  ASSERT_EQ(Instantiate(PlaceMovie(b)), 1u);
  auto find = [this](const char* name) {
    WriteString(0x4D7F0000, name);
    return game::FindMovieSymbol(Player(), game::kInstanceNames, 0x4D7F0000);
  };
  EXPECT_EQ(find("abc"), 0);
  EXPECT_EQ(find("abd"), 1);
  EXPECT_EQ(find("b"), 2);
  EXPECT_EQ(find("\x80z"), 3) << "a byte 0x80 sorts after every ASCII name";
  EXPECT_EQ(find("ab"), -1) << "the lower bound stops at abc, which differs";
  // The lower bound of "c" is entry 3, whose first byte 0x80 is above 'c', so landing on an entry
  // isn't enough: it must also be equal.
  EXPECT_EQ(find("c"), -1);
  EXPECT_EQ(find("\xffz"), -1) << "the lower bound reaches the end";
  // The stored name abc is a proper prefix of abcd and sorts before it, so the search lands on abd
  // at index 1 and finds it different.
  EXPECT_EQ(find("abcd"), -1);
  EXPECT_EQ(game::FindMovieSymbol(Player(), 2, 0x4D7F0000), -1) << "an empty table";
  EXPECT_EQ(game::FindMovieSymbol(Player(), 8, 0x4D7F0000), -1) << "no such kind";
  EXPECT_EQ(rex::GuestStringView(game::GetMovieSymbolName(Player(), game::kInstanceNames, 3)), "\x80z");
  // Four names give the indexes 0 to 3. Both 4, one past the end, and -1, the answer of a failed
  // search, yield the placeholder text, so a search result can be passed on unchecked.
  EXPECT_EQ(game::GetMovieSymbolName(Player(), game::kInstanceNames, 4), game::kNoNameText);
  EXPECT_EQ(game::GetMovieSymbolName(Player(), game::kInstanceNames, -1), game::kNoNameText);
}

TEST_F(DisplayObjects, AConstructedObjectStartsAtNoFrameWithIdentityTransforms) {
  const uint32_t player = FakePlayer(0, 0x4D710000);
  const uint32_t object = game::PoolAlloc(game::kDisplayObjectSize);
  // The block is filled with a pattern first, so that a field the constructor fails to write shows
  // up as 0xCDCDCDCD instead of passing for a zero.
  for (uint32_t w = 0; w < game::kDisplayObjectSize; w += 4) rex::Store<uint32_t>(object + w, 0xCDCDCDCD);
  game::ConstructDisplayObject(object, player, 0x4D7E0000, 0x4D7E1000, player + 8, kSprite, 9);
  const auto o = *game::ObjectAt(object);
  EXPECT_EQ(o.classTable, game::kDisplayObjectClass);
  // The context and parent are plain addresses with no object behind them; they only have to come
  // back unchanged, so construction must not depend on what they point to.
  EXPECT_EQ(o.context, 0x4D7E0000u);
  EXPECT_EQ(o.parent, 0x4D7E1000u);
  EXPECT_EQ(o.frames.begin, 0x4D710040u);
  EXPECT_EQ(o.frames.end, 0x4D710050u);
  EXPECT_EQ(o.labels.begin, o.labels.end);
  EXPECT_EQ(o.id, 9);
  EXPECT_EQ(o.playing, 1);
  EXPECT_EQ(o.active, 1);
  EXPECT_EQ(o.started, 0);
  EXPECT_EQ(o.currentFrame, -1);
  EXPECT_EQ(o.executedFrame, -1);
  EXPECT_EQ(o.actionsFrame, -1);
  // localMatrix holds the address of the shared identity matrix, whereas userMatrix is stored
  // inside the object and is checked element by element.
  EXPECT_EQ(o.localMatrix, game::kIdentityMatrix);
  EXPECT_EQ(o.userMatrix.m[0], 1.0f);
  EXPECT_EQ(o.userMatrix.m[12], 0.0f);
  EXPECT_EQ(o.userColour.multiply[3], 1.0f);
  EXPECT_EQ(o.scriptNumber, 0.0f);
  for (const auto& slot : o.eventSlots) EXPECT_EQ(slot, -1);
  EXPECT_EQ(o.nestedPlayer, 0u);
  EXPECT_EQ(o.firstChild, 0u);
  EXPECT_EQ(game::GetFrameCount(object), 2);
  // Valid event slots are 0 to 4. Slot 5 reads as -1, the same answer as an unset slot, and the
  // store to it must leave the object alone.
  EXPECT_EQ(game::GetDisplayObjectSlot(object, 5), -1);
  game::SetDisplayObjectSlot(object, 5, 3);  // no slot 5: nothing stored
  game::SetDisplayObjectSlot(object, 4, 77);
  EXPECT_EQ(game::GetDisplayObjectSlot(object, 4), 77);
  EXPECT_EQ(game::ObjectAt(object)->pendingRemoval, 0);
}

TEST_F(DisplayObjects, TheTreeIsSearchedInPreOrderBelowTheStart) {
  const uint32_t player = FakePlayer(0);
  const uint32_t root = NewObject(player, 1);
  const uint32_t a = NewObject(player, 5, root);
  const uint32_t a1 = NewObject(player, 7, a);
  const uint32_t b = NewObject(player, 7, root);
  // Pre-order visits a, then a1, then b. Ids need not be unique, so id 7 gives a1 when the last
  // argument asks for the whole subtree, and b when it limits the search to the root's own
  // children.
  EXPECT_EQ(game::FindMovieObjectById(root, 7, 1), a1) << "the grandchild comes before the later child";
  EXPECT_EQ(game::FindMovieObjectById(root, 7, 0), b) << "direct children only";
  EXPECT_EQ(game::FindMovieObjectById(root, 1, 1), 0u) << "not the start itself";
  EXPECT_EQ(game::FindMovieObjectById(root, 9, 1), 0u);
  // Resolving starts from the player's root field, so it must be set first. Unlike the search
  // above, it also matches the root itself, here with id 1.
  WriteBE<uint32_t>(player + offsetof(game::MoviePlayer, root), root);
  EXPECT_EQ(game::ResolveMovieObject(player, 1), root);
  EXPECT_EQ(game::ResolveMovieObject(player, 5), a);
}

TEST_F(DisplayObjects, AnObjectHostingPlayersStandsForTheInnermostRoot) {
  // Player 2's root has labels "go" -> frame 1 and "idle" -> frame 0.
  UiMovieBuilder b;
  b.Names(game::kLabelNames, {"idle", "go"});
  const uint32_t sprite = b.Sprite(0);
  b.Frame(sprite, {});
  b.Frame(sprite, {});
  b.Frame(sprite, {});
  b.Label(sprite, "go", 1).Label(sprite, "idle", 0).Root(sprite);
  ASSERT_EQ(Instantiate(PlaceMovie(b)), 1u);
  const uint32_t inner_root = Root();
  // These values differ from those of a fresh object (executed frame -1, playing 1), and this
  // sprite has 3 frames against the 2 of kSprite. An answer taken from the outer or middle object
  // would therefore be noticed.
  game::ObjectAt(inner_root)->executedFrame = 2;
  game::ObjectAt(inner_root)->playing = 0;
  const uint32_t p1 = FakePlayer(1);
  const uint32_t middle_root = NewObject(p1, 3);
  WriteBE<uint32_t>(p1 + offsetof(game::MoviePlayer, root), middle_root);
  game::ObjectAt(middle_root)->nestedPlayer = Player();
  const uint32_t outer = NewObject(FakePlayer(0), 4);
  // The chain is now outer, p1, middle_root, Player(), inner_root. Two levels of nesting show that
  // the lookup repeats until it meets a root without a nested player, and doesn't stop after one
  // step.
  game::ObjectAt(outer)->nestedPlayer = p1;
  EXPECT_EQ(game::GetFrameCount(outer), 3);
  EXPECT_EQ(game::GetExecutedFrame(outer), 2);
  EXPECT_EQ(game::IsDisplayObjectPlaying(outer), 0u);
  WriteString(0x4D7F0000, "go");
  EXPECT_EQ(game::FindFrameByLabel(outer, 0x4D7F0000), 1);
  WriteString(0x4D7F0000, "idle");
  EXPECT_EQ(game::FindFrameByLabel(outer, 0x4D7F0000), 0);
  WriteString(0x4D7F0000, "gone");
  EXPECT_EQ(game::FindFrameByLabel(outer, 0x4D7F0000), -1);
  EXPECT_EQ(game::LookupLabelFrame(inner_root, 2), -1) << "a label index without an entry";
  EXPECT_EQ(game::GetDisplayObjectSlot(outer, 0), -1);
  game::SetDisplayObjectSlot(outer, 0, 12);
  EXPECT_EQ(game::GetDisplayObjectSlot(inner_root, 0), -1) << "slots are the object's own";
}

// --- The movie host.

class MovieHosts : public DisplayObjects {
 protected:
  static constexpr uint32_t kWatcherClass = 0x4D7A0000, kContextClass = 0x4D7A1000, kContext = 0x4D7A2000;

  // Sets up a host owned by player 0, with class tables whose entries are recording fakes. A
  // watcher's first entry notes its destruction and its second notes the watcher and object it was
  // called with. Both context entries, at +16 and +20, append to told_, so creation and
  // destruction notices share one list in call order.
  void SetUp() override {
    DisplayObjects::SetUp();
    player_ = FakePlayer(0, kResource);
    WriteBE<uint32_t>(player_ + game::kMoviePlayerDefinition, kResource);
    host_ = game::ConstructDisplayRecordSet(game::PoolAlloc(game::kMovieHostSize));
    rex::GuestRef<game::MovieHost>(host_)->owner = player_;
    const uint32_t destroy = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      destroyed_.push_back(ctx.r3.u32);
      EXPECT_EQ(ctx.r4.u32, 0u);
    });
    const uint32_t receive = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      received_.push_back({ctx.r3.u32, ctx.r4.u32});
    });
    WriteBE<uint32_t>(kWatcherClass, destroy);
    WriteBE<uint32_t>(kWatcherClass + 4, receive);
    const uint32_t told = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) { told_.push_back(ctx.r4.u32); });
    WriteBE<uint32_t>(kContextClass + 16, told);
    WriteBE<uint32_t>(kContextClass + 20, told);
    WriteBE<uint32_t>(kContext, kContextClass);
    WriteBE<uint32_t>(player_ + game::kMoviePlayerScriptContext, kContext);
  }
  // A watcher is 12 bytes of the host's movie memory: its class table, the id it waits for at +4
  // and the keep byte at +8. A keep byte of 0 makes it a one-shot, destroyed after its first
  // object.
  uint32_t Watcher(int32_t id, uint8_t keep) {
    const uint32_t w = game::MovieHostAlloc(host_, 12);
    rex::Store<uint32_t>(w, kWatcherClass);
    rex::Store<int32_t>(w + 4, id);
    rex::Store<uint8_t>(w + 8, keep);
    game::AddIdWatcher(host_, w);
    return w;
  }
  uint32_t Watchers() const { return ReadBE<uint32_t>(host_ + 52); }

  uint32_t player_ = 0, host_ = 0;
  std::vector<uint32_t> destroyed_, told_;
  std::vector<std::pair<uint32_t, uint32_t>> received_;
};

TEST_F(MovieHosts, WatchersOfAnIdReceiveTheNewObjectAndTheOneShotsGo) {
  const uint32_t keeps = Watcher(7, 1), once = Watcher(7, 0), other = Watcher(8, 0), unnamed = Watcher(-1, 0);
  game::AddIdWatcher(host_, 0);
  EXPECT_EQ(Watchers(), 4u) << "a 0 watcher is not linked";
  // One watcher waits for id -1, yet it isn't called for this object: -1 means no name and is not
  // an id to be matched.
  const uint32_t nameless = game::CreateDisplayObject(host_, 0, player_ + 8, kSprite, -1, 1);
  EXPECT_TRUE(received_.empty()) << "an object without a name meets no watcher";
  const uint32_t object = game::CreateDisplayObject(host_, 0, player_ + 8, kSprite, 7, 1);
  const std::vector<std::pair<uint32_t, uint32_t>> both = {{keeps, object}, {once, object}};
  // Watchers are called in the order they were added. Of the two for id 7 only the one-shot is
  // destroyed, which takes the count from 4 to 3.
  EXPECT_EQ(received_, both);
  EXPECT_EQ(destroyed_, std::vector<uint32_t>{once});
  EXPECT_EQ(Watchers(), 3u);
  EXPECT_EQ(game::ObjectAt(object)->player, player_);
  EXPECT_EQ(ReadBE<uint32_t>(game::ObjectAt(object)->context + 8), 3u) << "a table of the sprite's 3 slots";
  game::RemoveIdWatchers(host_, 8);
  EXPECT_EQ(destroyed_, (std::vector<uint32_t>{once, other}));
  EXPECT_EQ(Watchers(), 2u);
  game::ClearIdWatchers(host_);
  EXPECT_EQ(destroyed_, (std::vector<uint32_t>{once, other, keeps, unnamed}));
  EXPECT_EQ(Watchers(), 0u);
  EXPECT_TRUE(told_.empty()) << "no scripts flag: the context is never told";
  game::DestroyDisplayObject(host_, object);
  game::DestroyDisplayObject(host_, nameless);
}

TEST_F(MovieHosts, ScriptedMoviesTellTheirContextUnlessQuiet) {
  // The word at +72 of the movie definition carries the scripts flag. The fixture points the
  // player's definition at kResource, so the host finds the flag here.
  WriteBE<uint32_t>(kResource + 72, 0x9);
  const uint32_t quiet = game::CreateDisplayObject(host_, 0, player_ + 8, kSprite, -1, 1);
  EXPECT_TRUE(told_.empty());
  const uint32_t object = game::CreateDisplayObject(host_, 0, player_ + 8, kSprite, -1, 0);
  EXPECT_EQ(told_, std::vector<uint32_t>{object});
  game::DestroyDisplayObject(host_, quiet);
  EXPECT_EQ(told_.size(), 1u) << "no script object at +388: not told";
  rex::Store<uint32_t>(object + 388, 0x4D7B0000);  // a script object: the attached element
  const uint32_t element_class = 0x4D7B1000;
  WriteBE<uint32_t>(0x4D7B0000, element_class);
  int detached = 0;
  WriteBE<uint32_t>(element_class + 16, fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) { ++detached; }));
  game::DestroyDisplayObject(host_, object);
  EXPECT_EQ(detached, 1) << "the destructor tells the attached element";
  // The same object appears twice, once from its creation and once from its destruction. The quiet
  // object adds neither.
  EXPECT_EQ(told_, (std::vector<uint32_t>{object, object}));
}

TEST_F(MovieHosts, ADestroyedObjectGivesBackItsBlockAndTable) {
  const std::vector<uint32_t> before = UsedBlocks();
  const uint32_t object = game::CreateDisplayObject(host_, 0, player_ + 8, kSprite, 4, 0);
  EXPECT_EQ(UsedBlocks().size(), before.size() + 5) << "object, table and its three arrays";
  game::DestroyDisplayObject(host_, object);
  // The whole list of blocks is compared, not just its length, so the blocks in use must be the
  // very ones from before the creation.
  EXPECT_EQ(UsedBlocks(), before);
  // Without a table.
  const uint32_t bare = game::PoolAlloc(game::kDisplayObjectSize);
  // The context argument is 0 here, so destruction has no table to delete and gives back the
  // object's block alone.
  game::ConstructDisplayObject(bare, player_, 0, 0, player_ + 8, kSprite, -1);
  game::DestroyDisplayObject(host_, bare);
  EXPECT_EQ(UsedBlocks(), before);
}

TEST_F(MovieHosts, BlocksThePoolCannotGiveRaiseAfterGivingBackWhatWasTaken) {
  const std::vector<uint32_t> before = UsedBlocks();
  // The product 0x3FFFFFFF x 4 is 0xFFFFFFFC and still fits 32 bits, so it is the allocation that
  // fails, not the size computation.
  WriteBE<uint32_t>(kSprite, 0x3FFFFFFF);  // 3 arrays of 4 GiB - 4 bytes
  EXPECT_THROW(game::CreateDisplayObject(host_, 0, player_ + 8, kSprite, 4, 0), console::LogicError);
  EXPECT_EQ(UsedBlocks(), before);
  // Here n x 4 is 0x100000000, which would wrap to 0. Unchecked, the arrays would be empty while
  // the table believed it had 0x40000000 slots.
  WriteBE<uint32_t>(kSprite, 0x40000000);  // n x 4 does not fit 32 bits
  EXPECT_THROW(game::CreateDisplayObject(host_, 0, player_ + 8, kSprite, 4, 0), console::LogicError);
  EXPECT_EQ(UsedBlocks(), before);
  // Each block needs 4 more bytes for its size word, and 0xFFFFFFFF + 4 would wrap to 3, a request
  // the pool could meet.
  EXPECT_THROW(game::MovieHostAlloc(host_, 0xFFFFFFFF), console::LogicError);
  EXPECT_EQ(UsedBlocks(), before);
}

TEST_F(MovieHosts, MovieMemoryBlocksCarryTheirSize) {
  const uint32_t a = game::MovieHostAlloc(host_, 0);
  EXPECT_EQ(a % 16, 4u);
  // The stored size includes the size word itself, so a request for 0 bytes records 4. The
  // caller's address lies 4 past the 16-aligned pool block, and freeing has to step back over that
  // word.
  EXPECT_EQ(ReadBE<uint32_t>(a - 4), 4u);
  EXPECT_EQ(ReadBE<uint32_t>(a - 4 - 16 + 8), 0u) << "class 0 of the pool";
  const std::size_t used = UsedBlocks().size();
  game::MovieHostFree(host_, a);
  EXPECT_EQ(UsedBlocks().size(), used - 1);
  game::MovieHostFree(host_, 0);  // ignored
  EXPECT_EQ(game::GetHostRecord(host_, 0), 0u) << "no focus groups";
  EXPECT_EQ(game::GetHostExecutor(host_), host_ + 56);
}

// --- The display-object table.

TEST_F(MovieHosts, TableArraysAreADoubleBufferWithAList) {
  const uint32_t t = game::ConstructDisplayObjectTable(game::PoolAlloc(36), host_, 4);
  auto table = rex::GuestRef<game::DisplayObjectTable>(t);
  EXPECT_EQ(table->classTable, game::kDisplayObjectTableClass);
  EXPECT_EQ(table->current, table->first);
  EXPECT_EQ(table->previous, table->second);
  EXPECT_EQ(table->listCount, 0u);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(game::GetCurrentTableWord(t, i), 0u);
    EXPECT_EQ(game::GetPreviousTableWord(t, i), 0u);
  }
  game::SetWordInArray20(t, 2, 7);
  EXPECT_EQ(game::GetCurrentTableWord(t, 2), 7u);
  game::SwapTableArrays(t);
  EXPECT_EQ(game::GetCurrentTableWord(t, 2), 0u);
  EXPECT_EQ(game::GetPreviousTableWord(t, 2), 7u);
  // The array holding the 7 becomes current again and is cleared on the way, so a value lives
  // through exactly one swap.
  game::SwapTableArrays(t);
  EXPECT_EQ(game::GetCurrentTableWord(t, 2), 0u) << "the old previous array is cleared when it becomes current";
  EXPECT_EQ(game::GetPreviousTableWord(t, 2), 0u);
  // Indexes n and n + 1 read 0 and write nothing.
  const uint32_t after = table->list;  // the block behind the second array
  game::SetWordInArray20(t, 4, 9);
  game::SetWordInArray20(t, 5, 9);
  EXPECT_EQ(game::GetCurrentTableWord(t, 4), 0u);
  EXPECT_EQ(game::GetPreviousTableWord(t, 5), 0u);
  // Index 4 of a 4-word array would lie at byte 16, just past its end. Reading that place directly
  // proves the store was refused, which the bounded getter alone couldn't show.
  EXPECT_NE(ReadBE<uint32_t>(table->current + 16), 9u);
  // The list: appended to, read, emptied; full at n.
  for (uint32_t w = 1; w <= 5; ++w) game::AppendWordToArray28(t, 10 * w);
  // The fifth append finds the list full and is dropped: the count stays 4 and the last word is
  // 40, not 50.
  EXPECT_EQ(game::GetFieldAt32(t), 4u);
  EXPECT_EQ(game::GetListedTableWord(t, 3), 40u);
  EXPECT_EQ(game::GetListedTableWord(t, 4), 0u);
  game::ClearTableList(t);
  EXPECT_EQ(game::GetFieldAt32(t), 0u);
  EXPECT_EQ(game::GetListedTableWord(t, 0), 0u);
  EXPECT_EQ(table->list, after);
  // Slot 9: the instance at a slot forgotten in both arrays.
  game::SetWordInArray20(t, 1, 5);
  // The swap moves the 5 into the previous array, so that both arrays hold something at slot 1, 5
  // and 6, when the instance is removed.
  game::SwapTableArrays(t);
  game::SetWordInArray20(t, 1, 6);
  game::RemoveTableInstance(t, 1);
  EXPECT_EQ(game::GetCurrentTableWord(t, 1), 0u);
  EXPECT_EQ(game::GetPreviousTableWord(t, 1), 0u);
  // Deleting with flags 0 gives back the arrays and keeps the block.
  const std::size_t used = UsedBlocks().size();
  game::DeleteDisplayObjectTable(t, 0);
  EXPECT_EQ(UsedBlocks().size(), used - 3);
  // The block is still readable because flags 0 didn't free it. Its class table is now the base
  // one, left by the last stage of destruction, and the block has to be freed separately.
  EXPECT_EQ(ReadBE<uint32_t>(t), game::kDisplayObjectTableBaseClass);
  game::PoolFree(t);
}

TEST_F(MovieHosts, AnEmptyTableHasThreeEmptyBlocks) {
  const std::size_t used = UsedBlocks().size();
  const uint32_t t = game::ConstructDisplayObjectTable(game::PoolAlloc(36), host_, 0);
  // Even with no slots, each of the three arrays takes a block of its own, which with the table
  // makes 4. Deleting with flags 1 returns the table's block as well.
  EXPECT_EQ(UsedBlocks().size(), used + 4);
  // With n = 0 even index 0 is out of range, and the list is full from the start.
  game::SetWordInArray20(t, 0, 3);
  EXPECT_EQ(game::GetCurrentTableWord(t, 0), 0u);
  EXPECT_EQ(game::AppendWordToArray28(t, 1), 0u);
  game::DeleteDisplayObjectTable(t, 1);
  EXPECT_EQ(UsedBlocks().size(), used);
}

TEST_F(MovieHosts, TheTableForwardsToItsHost) {
  const uint32_t t = game::ConstructDisplayObjectTable(game::PoolAlloc(36), host_, 2);
  // Slot 5 (create) reaches the host's slot 4 with the table's host.
  const uint32_t object = rex::CallGuest<uint32_t>(game::VirtualRoutine(t, game::kTableCreateSlot), t, uint32_t{0},
                                                   player_ + 8, kSprite, int32_t{3}, uint32_t{1});
  ASSERT_NE(object, 0u);
  EXPECT_EQ(game::ObjectAt(object)->id, 3);
  EXPECT_EQ(rex::CallGuest<uint32_t>(game::VirtualRoutine(t, game::kTableExecutorSlot), t), host_ + 56);
  const std::size_t used = UsedBlocks().size();
  // The release gives back five blocks: the object, its own table and that table's three arrays.
  // The forwarding table t stays in use until it is deleted below.
  rex::CallGuest(game::VirtualRoutine(t, game::kTableReleaseSlot), t, object);
  EXPECT_EQ(UsedBlocks().size(), used - 5);
  game::DeleteDisplayObjectTable(t, 1);
}

}  // namespace
