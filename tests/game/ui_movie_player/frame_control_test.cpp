// Timeline control of display objects and the operations by id: what is
// changed now, what the host keeps for objects created later, and what it
// does to those objects when they appear.
#include <gtest/gtest.h>

#include "game/ui_movie_player/frame_control.h"
#include "game/ui_runtime/pool_containers.h"
#include "guest_test.h"
#include "rex/ppc/guest_call.h"
#include "ui_movie_fixture.h"

namespace {

using game::DisplayObject;
using vk8test::UiMovieBuilder;

// The fixture builds a movie whose root sprite has three empty frames, numbered 0 to 2, with the
// label "menu" on frame 2. A second, one-frame sprite is placed nowhere, so a child object exists
// only once a test calls CreateChild. The tests work on the root or on such children, either
// directly or by id, then read the object's fields and the command list kept by the host. The
// by-id tests depend on order: a command must be queued before CreateChild makes the object that
// it should reach.
class FrameControl : public vk8test::UiMovieTest {
 protected:
  static constexpr uint32_t kValue = 0x4D7F0000;  // argument words of our own

  void SetUp() override {
    UiMovieTest::SetUp();
    // Goto and float-pair operations take guest addresses of their arguments, so the values must
    // sit in claimed guest memory, not in host variables.
    Claim(kValue, 0x10);
    UiMovieBuilder& b = builder_;
    b.Names(game::kLabelNames, {"intro", "menu"});
    b.Names(game::kInstanceNames, {"root", "panel"});
    const uint32_t root = b.Sprite(1);
    b.Frame(root, {});
    b.Frame(root, {});
    b.Frame(root, {});
    // "intro" is in the label name table but gets no frame, which gives the tests a valid label
    // number that the root cannot find.
    b.Label(root, "menu", 2);
    b.Root(root);
    child_ = b.Sprite(0);
    b.Frame(child_, {});
    ASSERT_EQ(Instantiate(PlaceMovie(b)), 1u);
  }
  uint32_t Host() const { return ReadBE<uint32_t>(Player() + offsetof(game::MoviePlayer, host)); }
  // A display object created by the host (as a placement creates one),
  // appended to the root's children.
  uint32_t CreateChild(int32_t id) {
    const uint32_t host = Host();
    const uint32_t view = Player() + game::kPlayerViewOffset;
    const auto v = *game::ViewAt(view);
    // A character entry is 8 bytes and holds its data as an offset, so the address is the movie's
    // resource base plus that offset.
    const uint32_t data =
        v.resourceBase + game::GuestRef<game::CharacterEntry>(v.characters.begin + 8 * child_)->data;
    // Going through the host's own virtual create slot matters: queued commands for this id are
    // applied inside this call, before the object is linked to the root below.
    const uint32_t object = game::CallGuest<uint32_t>(game::VirtualRoutine(host, game::kMovieHostCreateSlot), host,
                                                     Root(), view, data, id, uint32_t{0});
    // With no last child the list is empty and the new object becomes the first child too;
    // otherwise the old tail links to it. Either way it ends as lastChild.
    auto root = game::ObjectAt(Root());
    if (root->lastChild != 0) {
      game::ObjectAt(root->lastChild)->nextSibling = object;
    } else {
      root->firstChild = object;
    }
    root->lastChild = object;
    return object;
  }
  // The commands the host keeps, oldest first.
  std::vector<uint32_t> Queued() const {
    std::vector<uint32_t> commands;
    // The word 4 bytes into the watcher list is the address of its head node. Zero means there is
    // no list yet, and the result is then empty.
    const uint32_t head = ReadBE<uint32_t>(Host() + offsetof(game::MovieHost, watchers) + 4);
    if (head == 0) return commands;
    // The list is circular and the head carries no command, so the walk starts at the node after
    // it and stops on returning to it. In a node, word 0 is the next node and the word at +8 is
    // the command's address.
    for (uint32_t node = ReadBE<uint32_t>(head); node != head; node = ReadBE<uint32_t>(node)) {
      commands.push_back(ReadBE<uint32_t>(node + 8));
    }
    return commands;
  }
  int32_t RootId() const { return game::ObjectAt(Root())->id; }

  UiMovieBuilder builder_;
  uint32_t child_ = 0;
};

TEST_F(FrameControl, EachOperationSetsHoldFrameAndPlaying) {
  struct Case {
    const char* what;
    void (*run)(uint32_t object);
    int32_t start_frame;
    uint8_t hold, playing;
    int32_t frame;
  };
  // The goto, next, previous and label cases set hold to 1 and stop playing, while play and stop
  // leave the frame alone. Frames are not clamped: next from 2, the last frame, gives 3, and
  // previous from 0 gives -1. A label that the sprite lacks also gives -1, whatever the starting
  // frame.
  const Case cases[] = {
      {"play", [](uint32_t o) { game::PlayDisplayObject(o); }, 1, 0, 1, 1},
      {"stop", [](uint32_t o) { game::StopDisplayObject(o); }, 1, 0, 0, 1},
      {"goto 2", [](uint32_t o) {
         rex::Store<int32_t>(kValue, 2);
         game::GotoFrameAndStop(o, kValue);
       }, 0, 1, 0, 2},
      {"next", [](uint32_t o) { game::NextFrameAndStop(o); }, 2, 1, 0, 3},
      {"previous on frame 0", [](uint32_t o) { game::PrevFrameAndStop(o); }, 0, 1, 0, -1},
      {"label menu", [](uint32_t o) {
         rex::Store<int32_t>(kValue, 1);  // "menu" sorts second
         game::GotoLabelAndStop(o, kValue);
       }, 0, 1, 0, 2},
      {"label intro (not on this sprite)", [](uint32_t o) {
         rex::Store<int32_t>(kValue, 0);
         game::GotoLabelAndStop(o, kValue);
       }, 1, 1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one root, so hold and the frame are reset here; otherwise the hold left at 1
    // by a goto would carry into the next case.
    auto root = game::ObjectAt(Root());
    root->currentFrame = c.start_frame;
    root->hold = 0;
    root->playing = c.playing == 1 ? 0 : 1;  // each case must change playing
    c.run(Root());
    EXPECT_EQ(root->hold, c.hold);
    EXPECT_EQ(root->playing, c.playing);
    EXPECT_EQ(root->currentFrame, c.frame);
  }
}

TEST_F(FrameControl, AnObjectHostingANestedPlayerPassesTheChangeToTheNestedRoot) {
  const uint32_t outer = CreateChild(40);
  // Only the root field of this bare pool block is filled in, which is what the operation needs to
  // find the nested root.
  const uint32_t nested = game::PoolAlloc(game::kMoviePlayerSize);
  const uint32_t nested_root = CreateChild(41);
  game::PlayerAt(nested)->root = nested_root;
  game::ObjectAt(outer)->nestedPlayer = nested;
  // The two frames differ so that the step shows where it landed: 0 becomes 1 on the nested root,
  // while a step on the host object would give 6.
  game::ObjectAt(outer)->currentFrame = 5;
  game::ObjectAt(nested_root)->currentFrame = 0;
  game::NextFrameAndStop(outer);
  EXPECT_EQ(game::ObjectAt(nested_root)->currentFrame, 1);
  EXPECT_EQ(game::ObjectAt(nested_root)->hold, 1);
  EXPECT_EQ(game::ObjectAt(outer)->currentFrame, 5) << "the host object keeps its frame";
  EXPECT_EQ(game::ObjectAt(outer)->hold, 0);
  // The link is cleared before the block is freed, so the outer object is never left pointing at
  // released memory.
  game::ObjectAt(outer)->nestedPlayer = 0;
  game::PoolFree(nested);
}

// The by-id operations return 1 when an object with the id exists and 0 when it does not. The
// persist argument decides whether a change already made to a present object is also kept for
// later ones.
TEST_F(FrameControl, ByIdAPresentObjectChangesNowAndQueuesOnlyWhenPersisting) {
  game::ObjectAt(Root())->playing = 0;
  EXPECT_EQ(game::PlayObjectById(Player(), RootId(), 0), 1u) << "the root's own id";
  EXPECT_EQ(game::ObjectAt(Root())->playing, 1);
  EXPECT_TRUE(Queued().empty());

  const uint32_t panel = CreateChild(7);
  EXPECT_EQ(game::StopObjectById(Player(), 7, 1), 1u);
  EXPECT_EQ(game::ObjectAt(panel)->playing, 0);
  const auto queued = Queued();
  ASSERT_EQ(queued.size(), 1u);
  // A queued call holds no object, just the id to wait for, the persist flag and the guest address
  // of the routine to run on the object.
  const auto command = *game::GuestRef<game::DeferredCallCommand>(queued[0]);
  EXPECT_EQ(command.classTable, game::DeferredCallClass());
  EXPECT_EQ(command.id, 7);
  EXPECT_EQ(command.persist, 1);
  EXPECT_EQ(command.walker, game::StopDisplayObjectAddress());

  game::ObjectAt(panel)->active = 1;
  EXPECT_EQ(game::SetActiveById(Player(), 7, 0, 0), 1u);
  EXPECT_EQ(game::ObjectAt(panel)->active, 0);
  EXPECT_EQ(Queued().size(), 1u) << "persist 0 on a present object queues nothing";
}

TEST_F(FrameControl, ByIdAMissingObjectIsChangedWhenTheHostCreatesIt) {
  // With the object missing, each operation returns 0 and queues its command even when persist is
  // 0. The flag then decides whether the command survives its first use.
  EXPECT_EQ(game::StopObjectById(Player(), 9, 0), 0u);
  // This operation is a go-to-frame by value: the queued command carries the 4 itself and names
  // GotoFrameAndStop as its walker.
  EXPECT_EQ(game::ApplyToDisplayObjectA(Player(), 9, 4, 0), 0u);
  EXPECT_EQ(game::SetActiveById(Player(), 9, 0, 1), 0u);
  rex::Store<float>(kValue, 12.5f);
  rex::Store<float>(kValue + 4, -3.0f);
  // A pair walker of our own: it adds x to the script number and writes
  // y as the executed frame, so both arguments are seen.
  vk8test::FakeRoutines fakes;
  // The walker gets the object in r3 and the addresses of x and y, not the floats, in r4 and r5.
  const uint32_t pair_walker = fakes.AddAnywhere([](rex::PPCContext& ctx, uint8_t*) {
    const uint32_t object = uint32_t(ctx.r3.u64);
    game::ObjectAt(object)->scriptNumber = rex::Load<float>(uint32_t(ctx.r4.u64));
    game::ObjectAt(object)->executedFrame = int32_t(rex::Load<float>(uint32_t(ctx.r5.u64)));
  });
  EXPECT_EQ(game::ApplyFloatPairById(Player(), 9, 0, pair_walker, kValue, kValue + 4), 0u);
  rex::Store<float>(kValue, 0.0f);  // the command keeps the values read when it was made
  ASSERT_EQ(Queued().size(), 4u);
  const auto word = *game::GuestRef<game::DeferredWordCommand>(Queued()[1]);
  EXPECT_EQ(word.classTable, game::DeferredWordClass());
  EXPECT_EQ(word.value, 4u);
  EXPECT_EQ(word.walker, game::GotoFrameAndStopAddress());

  // Creating the object runs all four commands in queue order. The three made with persist 0 are
  // then dropped, and the one that clears active remains.
  const uint32_t late = CreateChild(9);
  const auto o = *game::ObjectAt(late);
  EXPECT_EQ(o.playing, 0) << "stopped";
  EXPECT_EQ(o.hold, 1) << "went to frame 4";
  EXPECT_EQ(o.currentFrame, 4);
  EXPECT_EQ(o.active, 0);
  EXPECT_EQ(o.scriptNumber, 12.5f);
  EXPECT_EQ(o.executedFrame, -3);
  const auto left = Queued();
  ASSERT_EQ(left.size(), 1u) << "only the persisting command stays for later objects";
  EXPECT_EQ(game::GuestRef<game::DeferredActiveCommand>(left[0])->classTable, game::DeferredActiveClass());

  const uint32_t later = CreateChild(9);
  EXPECT_EQ(game::ObjectAt(later)->active, 0) << "the persisting command reaches every later object";
  EXPECT_EQ(game::ObjectAt(later)->playing, 1) << "the stop was used up by the first";
  EXPECT_EQ(Queued().size(), 1u);
}

TEST_F(FrameControl, SetPositionByIdMovesThroughTheUserTranslationNowAndQueues) {
  const uint32_t panel = CreateChild(7);
  const uint32_t matrix = game::PoolAlloc(sizeof(game::AffineMatrix2D));
  // Elements 0, 5, 10 and 15 are the diagonal, so this writes an identity matrix; the byte offsets
  // 48 and 52 below are elements 12 and 13, the x and y translation.
  for (uint32_t i = 0; i < 16; ++i) rex::Store<float>(matrix + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  rex::Store<float>(matrix + 48, 3.0f);
  rex::Store<float>(matrix + 52, 4.0f);
  game::ObjectAt(panel)->localMatrix = matrix;
  // The target is the final position, so the user matrix gets the difference: 10 - 3 = 7 and 20 -
  // 4 = 16. Reading the position back adds the two translations again.
  EXPECT_EQ(game::SetPositionById(Player(), 7, 10.0f, 20.0f, 1), 1u);
  const auto o = *game::ObjectAt(panel);
  EXPECT_EQ(o.userMatrix.m[12], 7.0f) << "x minus the local translation";
  EXPECT_EQ(o.userMatrix.m[13], 16.0f);
  EXPECT_EQ(o.userMatrixEnabled, 1);
  game::GetDisplayObjectPosition(panel, kValue, kValue + 4);
  EXPECT_EQ(rex::Load<float>(kValue), 10.0f);
  EXPECT_EQ(rex::Load<float>(kValue + 4), 20.0f);
  ASSERT_EQ(Queued().size(), 1u) << "persist 1 still queues";
  const auto pair = *game::GuestRef<game::DeferredFloatPairCommand>(Queued()[0]);
  EXPECT_EQ(pair.classTable, game::DeferredFloatPairClass());
  EXPECT_EQ(pair.x, 10.0f);
  EXPECT_EQ(pair.y, 20.0f);
  EXPECT_EQ(pair.walker, game::SetDisplayObjectPositionAddress());
  const uint32_t later = CreateChild(7);
  EXPECT_EQ(game::ObjectAt(later)->userMatrix.m[12], 10.0f) << "the identity local matrix: x itself";
  // The object goes back to the shared identity matrix first, because the block it points to is
  // freed next.
  game::ObjectAt(panel)->localMatrix = game::kIdentityMatrix;
  game::PoolFree(matrix);
}

TEST_F(FrameControl, AQueuedCommandForTheSameIdAndWalkerIsReplacedNotAdded) {
  // The baseline is taken before anything is queued, so that the block count shows whether
  // replaced commands are released.
  const uint32_t blocks_before = uint32_t(UsedBlocks().size());
  for (float x : {1.0f, 2.0f, 3.0f}) EXPECT_EQ(game::SetPositionById(Player(), 7, x, 0.0f, 1), 0u);
  ASSERT_EQ(Queued().size(), 1u) << "a script moving an object every frame keeps one command";
  EXPECT_EQ(game::GuestRef<game::DeferredFloatPairCommand>(Queued()[0])->x, 3.0f) << "the latest values";
  EXPECT_EQ(uint32_t(UsedBlocks().size()), blocks_before + 2)
      << "one command and its list node: the replaced commands went back to the pool";

  // Another walker, another id or another class each keep their own.
  EXPECT_EQ(game::StopObjectById(Player(), 7, 1), 0u);
  EXPECT_EQ(game::PlayObjectById(Player(), 7, 1), 0u);
  EXPECT_EQ(game::SetPositionById(Player(), 8, 1.0f, 0.0f, 1), 0u);
  // This replaces the earlier stop in its place at index 1, now with persist 0. The queue stays
  // position 7, stop 7, play 7, position 8. Were it appended instead, it would run after the play
  // and leave the late object stopped.
  EXPECT_EQ(game::StopObjectById(Player(), 7, 0), 0u);
  const auto queued = Queued();
  ASSERT_EQ(queued.size(), 4u);
  EXPECT_EQ(game::GuestRef<game::DeferredCallCommand>(queued[1])->persist, 0) << "the last stop replaced the first";

  const uint32_t late = CreateChild(7);
  EXPECT_EQ(game::ObjectAt(late)->userMatrix.m[12], 3.0f);
  EXPECT_EQ(game::ObjectAt(late)->playing, 1) << "stop, then play, in queue order";
}

}  // namespace
