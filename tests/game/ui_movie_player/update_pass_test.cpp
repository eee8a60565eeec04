// The update pass: the time advance into frame steps, the walk of one
// object (timeline, transforms, the rebuild from the frame's commands, the
// frame's queued blocks and the event actions, then the children), child
// placement and the update-pass commands, and the budgets that keep a
// movie from freezing the game.
//
// Action blocks are recorded by a fake of RunActionBlockAt: each run is
// {block offset, target, the target's executed frame then}, so the order
// of the steps shows in the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "game/ui_movie_player/frame_control.h"
#include "game/ui_movie_player/movie_input.h"
#include "game/ui_movie_player/update_pass.h"
#include "guest_test.h"
#include "rex/ppc/guest_call.h"
#include "ui_movie_fixture.h"

namespace {

using game::DisplayObject;
using game::ObjectAt;
using vk8test::UiMovieBuilder;

struct BlockRun {
  uint32_t block;
  uint32_t target;
  int32_t frame;
  // Defaulted equality lets a test hold the whole record against an expected vector, so a wrong
  // order, target or frame fails the same single comparison.
  bool operator==(const BlockRun&) const = default;
};

// An action block piece: only its offset matters to the fake.
std::vector<uint8_t> Block(uint8_t tag) { return {0, 0, 0, tag, 0, 0, 0, 0}; }

// Reads host memory up to the terminating zero, so the address must point at a terminated string
// in guest memory.
std::string GuestText(uint32_t address) { return reinterpret_cast<const char*>(game::GuestToHost(address)); }

// GotoFrameAndStop takes the address of a frame number, not the number itself. A test claims these
// four bytes before anything stores to them.
constexpr uint32_t kFrameWord = 0x4D7F0000;  // the frame a test's action goes to

// Fixture that puts a recorder in the place of the action block runner. Tests build a movie,
// instantiate it, call Step and then compare runs_ or read the display objects directly.
class UpdatePass : public vk8test::UiMovieTest {
 protected:
  void SetUp() override {
    UiMovieTest::SetUp();
    // The fake takes the block offset from r4 and the target from r5. It copies the executed frame
    // before calling on_run_, so a jump made by the hook can't change what is recorded for the
    // block that made it.
    fakes_.Add(game::kRunActionBlockAtAddress, [this](rex::PPCContext& ctx, uint8_t*) {
      const uint32_t block = ctx.r4.u32, target = ctx.r5.u32;
      runs_.push_back({block, target, ObjectAt(target)->executedFrame});
      if (on_run_) on_run_(block, target);
    });
  }
  // Places and instantiates the builder's movie and keeps its guest address in resource_, to which
  // tests add builder offsets to get addresses. The check is an EXPECT because gtest's ASSERT
  // macros can't be used in a function that returns a value.
  uint32_t Instantiated(UiMovieBuilder& b) {
    resource_ = PlaceMovie(b);
    EXPECT_EQ(Instantiate(resource_), 1u);
    return resource_;
  }
  uint32_t Offset(const UiMovieBuilder& b, int piece) const { return b.PieceOffset(piece); }
  // For a movie that sets no frame rate of its own, the default dt of 1 gives one frame step for
  // each call, as the first test's four calls show.
  void Step(float dt = 1.0f) { game::AdvanceMoviePlayer(Player(), dt); }
  // Follows the sibling links from the first child, so the result is in list order, which need not
  // be slot order. It copies the addresses, so a test can still compare them after the tree has
  // changed.
  std::vector<uint32_t> Children(uint32_t object) const {
    std::vector<uint32_t> children;
    for (uint32_t c = ObjectAt(object)->firstChild; c != 0; c = ObjectAt(c)->nextSibling) children.push_back(c);
    return children;
  }

  // Grows over the whole test, across movies too. Tests that count from a later point clear it
  // first or take the difference.
  std::vector<BlockRun> runs_;
  // Runs inside the update, at the moment a block would run, which is how a test makes a block
  // jump to another frame. An empty function means the blocks do nothing.
  std::function<void(uint32_t block, uint32_t target)> on_run_;
  uint32_t resource_ = 0;
};

// A root of three frames, each with its action block; event slots 0 and 2.
TEST_F(UpdatePass, FramesAdvanceAndLoopWithTheirActionsBetweenSlotZeroAndSlotTwo) {
  UiMovieBuilder b;
  const uint32_t root = b.Sprite(1);
  int frame_blocks[3];
  for (int f = 0; f < 3; ++f) {
    frame_blocks[f] = b.ActionBlock(Block(uint8_t(f)));
    b.Frame(root, {UiMovieBuilder::FrameAction(frame_blocks[f])});
  }
  const int first = b.ActionBlock(Block(10)), after = b.ActionBlock(Block(12));
  b.Root(root);
  Instantiated(b);
  // The root exists only once the movie is instantiated, and slot 0 runs only in the first update,
  // so both slots must be set between Instantiated and the first Step.
  game::SetDisplayObjectSlot(Root(), 0, int32_t(Offset(b, first)));
  game::SetDisplayObjectSlot(Root(), 2, int32_t(Offset(b, after)));
  // Four steps over three frames show frames 0, 1, 2 and 0 again. Slot 0 doesn't run a second time
  // on the return to frame 0, while slot 2 runs at the end of each step.
  for (int i = 0; i < 4; ++i) Step();
  const uint32_t r = Root();
  auto at = [&](int piece, int32_t frame) { return BlockRun{Offset(b, piece), r, frame}; };
  const std::vector<BlockRun> expected = {
      at(first, 0), at(frame_blocks[0], 0), at(after, 0),  // the first update: slot 0, the frame, slot 2
      at(frame_blocks[1], 1), at(after, 1),
      at(frame_blocks[2], 2), at(after, 2),
      at(frame_blocks[0], 0), at(after, 0),  // past the last frame: frame 0
  };
  EXPECT_EQ(runs_, expected);
  EXPECT_EQ(ObjectAt(r)->actionsFrame, 0);
}

// Going to the frame already shown still counts as a request: the hold makes that frame's actions
// run once more, and the update then clears it.
TEST_F(UpdatePass, AStoppedFrameRunsItsActionsOnceAndAHeldFrameOnceMore) {
  UiMovieBuilder b;
  const uint32_t root = b.Sprite(1);
  const int a = b.ActionBlock(Block(1)), c = b.ActionBlock(Block(2));
  b.Frame(root, {UiMovieBuilder::FrameAction(a)});
  b.Frame(root, {UiMovieBuilder::FrameAction(c)});
  b.Root(root);
  Instantiated(b);
  Step();
  game::StopDisplayObject(Root());
  Step();
  Step();
  ASSERT_EQ(runs_.size(), 1u) << "stopped on a frame whose actions ran";
  Claim(kFrameWord, 4);
  rex::Store<int32_t>(kFrameWord, 0);
  game::GotoFrameAndStop(Root(), kFrameWord);
  Step();
  Step();
  // Stops the test here if the second run is missing, since the next line indexes it.
  ASSERT_EQ(runs_.size(), 2u) << "held: the actions once more, then not again";
  EXPECT_EQ(runs_[1].block, Offset(b, a));
  EXPECT_EQ(ObjectAt(Root())->hold, 0);
  EXPECT_EQ(ObjectAt(Root())->currentFrame, 0);
}

// A jump in frame 0's actions runs frame 2 (which places a child) in the
// same update, and the child is updated after it.
TEST_F(UpdatePass, AJumpInTheActionsRunsTheNewFrameBeforeTheChildren) {
  UiMovieBuilder b;
  b.Names(game::kInstanceNames, {"kid"});
  // The kid's one slot holds its one queued block.
  const uint32_t root = b.Sprite(1), kid = b.Sprite(1);
  const int jump = b.ActionBlock(Block(1)), landed = b.ActionBlock(Block(2)), kid_first = b.ActionBlock(Block(3));
  const uint32_t at = b.Matrix(1, 0, 0, 1, 0, 0);
  b.Frame(root, {UiMovieBuilder::FrameAction(jump)});
  b.Frame(root, {});
  b.Frame(root, {UiMovieBuilder::PlaceMatrix(0, kid, 0, at), UiMovieBuilder::FrameAction(landed)});
  b.Frame(kid, {UiMovieBuilder::FrameAction(kid_first)});
  b.Root(root);
  Instantiated(b);
  // Only the jump block reacts. The block of frame 2 passes through the same hook and must not
  // jump again. The word is claimed further down, which is early enough because the hook runs only
  // within Step.
  on_run_ = [&](uint32_t block, uint32_t target) {
    if (block == Offset(b, jump)) {
      rex::Store<int32_t>(kFrameWord, 2);
      game::GotoFrameAndStop(target, kFrameWord);
    }
  };
  Claim(kFrameWord, 4);
  Step();
  const auto children = Children(Root());
  ASSERT_EQ(children.size(), 1u);
  // The first entry keeps frame 0 although its hook asked for frame 2, and the second already sees
  // frame 2 as executed. The child's block comes last because children are walked after their
  // parent has settled on a frame.
  const std::vector<BlockRun> expected = {
      {Offset(b, jump), Root(), 0}, {Offset(b, landed), Root(), 2}, {Offset(b, kid_first), children[0], 0}};
  EXPECT_EQ(runs_, expected);
  EXPECT_EQ(ObjectAt(Root())->executedFrame, 2);
  EXPECT_EQ(ObjectAt(Root())->hold, 0) << "the frame shown is the frame asked for";
}

// A child placed 10, 20 off under a root scaled by 2 and halved in colour
// through its user transforms: the child inherits both.
TEST_F(UpdatePass, TransformsChainDownTheTreeAfterTheUserTransforms) {
  UiMovieBuilder b;
  b.Names(game::kInstanceNames, {"kid"});
  const uint32_t root = b.Sprite(1), kid = b.Sprite(0);
  const uint32_t at = b.Matrix(1, 0, 0, 1, 10, 20);
  const uint32_t tint = b.Colour({1, 0.5f, 1, 1}, {0.25f, 0, 0, 0});
  b.Frame(root, {UiMovieBuilder::PlaceMatrixColour(0, kid, 0, at, tint)});
  b.Frame(kid, {});
  b.Root(root);
  Instantiated(b);
  // The user transforms count only while their enabled bytes are set, so values and flags are both
  // written before the step. Elements 0 and 5 are the x and y scale, 12 and 13 the translation.
  auto r = ObjectAt(Root());
  r->userMatrix.m[0] = 2.0f;
  r->userMatrix.m[5] = 2.0f;
  r->userMatrixEnabled = 1;
  r->userColour.multiply[0] = 0.5f;
  r->userColour.offset[0] = 0.5f;
  r->userColourEnabled = 1;
  Step();
  const auto kids = Children(Root());
  ASSERT_EQ(kids.size(), 1u);
  const auto w = ObjectAt(kids[0])->world;
  EXPECT_EQ(float(w.matrix.m[0]), 2.0f);
  // The root's scale applies to the child's translation as well: 10 x 2 = 20 across and 20 x 2 =
  // 40 down. Scaling only the child's own axes would leave 10 and 20 here.
  EXPECT_EQ(float(w.matrix.m[12]), 20.0f) << "the placement, then the root's scale";
  EXPECT_EQ(float(w.matrix.m[13]), 40.0f);
  EXPECT_EQ(float(w.colour.multiply[0]), 0.5f) << "root 0.5 then the tint's 1";
  EXPECT_EQ(float(w.colour.multiply[1]), 0.5f);
  EXPECT_EQ(float(w.colour.offset[0]), 0.75f) << "root offset 0.5 x 1 + 0.25";
  // The object keeps the address of the matrix inside the resource, not a copy. The matrices are
  // in piece 0, 64 bytes (sixteen floats) each, and the builder's handle is the index.
  EXPECT_EQ(ObjectAt(kids[0])->localMatrix, resource_ + b.PieceOffset(0) + 64 * at) << "the placement's matrix";

  // Without placement records an object shows its parent's transform.
  Claim(0x4D7E0000, sizeof(game::WorldTransform));
  // Each word gets its own value (0.5, 1.5, 2.5 and so on), so a word that is skipped or copied to
  // the wrong place shows up with its index.
  for (uint32_t i = 0; i < sizeof(game::WorldTransform) / 4; ++i) rex::Store<float>(0x4D7E0000 + 4 * i, float(i) + 0.5f);
  // With the user transforms still on, the root would scale and tint the given transform, and the
  // word by word comparison below would fail.
  r->userMatrixEnabled = 0;
  r->userColourEnabled = 0;
  // Walks the root directly with a made-up parent transform, which an advance of the player gives
  // no way to pass in.
  game::UpdateDisplayObject(Root(), 0x4D7E0000);
  for (uint32_t i = 0; i < sizeof(game::WorldTransform) / 4; ++i) {
    EXPECT_EQ(rex::Load<float>(Root() + offsetof(DisplayObject, world) + 4 * i), float(i) + 0.5f) << i;
  }
  EXPECT_EQ(ObjectAt(Root())->localMatrix, game::kIdentityMatrix);
}

// Frames 0 to 2 of the root: {a at slot 0}, {b at slot 1, a at slot 0},
// {c at slot 0}, with a's release action set by frame 0.
TEST_F(UpdatePass, PlacementsReuseTheSameChildAndReleaseTheOnesNoLongerPlaced) {
  UiMovieBuilder b;
  b.Names(game::kInstanceNames, {"a", "b", "c"});
  const uint32_t root = b.Sprite(2), kid = b.Sprite(0);
  const uint32_t at = b.Matrix(1, 0, 0, 1, 0, 0);
  const int released = b.ActionBlock(Block(1));
  b.Frame(root, {UiMovieBuilder::PlaceMatrix(0, kid, 0, at), UiMovieBuilder::ChildEvent(0, 1, 0)});
  b.Frame(root, {UiMovieBuilder::PlaceMatrix(1, kid, 1, at), UiMovieBuilder::PlaceMatrix(0, kid, 0, at)});
  b.Frame(root, {UiMovieBuilder::PlaceMatrix(0, kid, 2, at)});
  // Four frames are more than the three steps below, so the child's frame number can't loop back
  // to 0 and look like that of a new child.
  for (int f = 0; f < 4; ++f) b.Frame(kid, {});
  b.Root(root);
  // The child event command names the release block: patched once its
  // offset is known.
  std::vector<uint8_t> bytes = b.Build();
  // The first placement command takes 20 bytes, so the child event command starts 20 bytes into
  // the stream of frame 0. Its block offset is the word 12 bytes into the command.
  const uint32_t command = b.FrameStreamOffset(root, 0) + 20;
  const uint32_t offset = b.PieceOffset(released);
  // Writes the offset with its highest byte first, the guest's byte order: 0x0000012C would become
  // 00, 00, 01, 2C.
  for (int i = 0; i < 4; ++i) bytes[command + 12 + i] = uint8_t(offset >> (24 - 8 * i));
  bytes_ = bytes;
  // The patched bytes are placed directly, because Instantiated would start from the builder
  // again. resource_ therefore stays 0 in this test and can't be used to form addresses.
  ASSERT_EQ(Instantiate(UiMovieBuilder::Place(bytes_)), 1u);

  Step();
  const auto first = Children(Root());
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(ObjectAt(first[0])->eventSlots[1], int32_t(offset));
  Step();
  const auto second = Children(Root());
  ASSERT_EQ(second.size(), 2u);
  // Frame 1 places b before a, so the list reads b, a. The same address for a shows that the
  // object was reused and not made again.
  EXPECT_EQ(second[1], first[0]) << "a kept, at the tail of the list in command order";
  EXPECT_EQ(ObjectAt(second[0])->id, 1);
  EXPECT_EQ(ObjectAt(first[0])->currentFrame, 1) << "a's own timeline went on";
  EXPECT_TRUE(runs_.empty());
  Step();
  const auto third = Children(Root());
  ASSERT_EQ(third.size(), 1u);
  // Slot and sprite are the same as before and only the name differs, which is enough to release a
  // and create c.
  EXPECT_EQ(ObjectAt(third[0])->id, 2) << "another name at the slot is a new child";
  EXPECT_EQ(ObjectAt(third[0])->currentFrame, 0);
  // Frame 2 drops b as well, but b was never given a release action, so there is one run and not
  // two.
  ASSERT_EQ(runs_.size(), 1u) << "a's release ran its event slot 1";
  EXPECT_EQ(runs_[0].block, offset);
  // The released child is compared by address only. Its block has gone back to the pool, so
  // nothing may be read through it any more.
  EXPECT_EQ(runs_[0].target, first[0]);
}

TEST_F(UpdatePass, ButtonsGoOnTheButtonListInReverseAndChildActionsReachSpritesOnly) {
  UiMovieBuilder b;
  b.Names(game::kFocusItemNames, {"one", "two"});
  const uint32_t root = b.Sprite(3), kid = b.Sprite(0);
  const uint32_t one = b.Button(0), two = b.Button(1);
  const uint32_t at = b.Matrix(1, 0, 0, 1, 0, 0);
  // The two child events carry different values, 64 for the button in slot 0 and 68 for the sprite
  // in slot 2, so the value found at the sprite below tells which command reached it.
  b.Frame(root, {UiMovieBuilder::PlaceMatrix(0, one, -1, at), UiMovieBuilder::PlaceMatrix(1, two, -1, at),
                 UiMovieBuilder::PlaceMatrix(2, kid, -1, at), UiMovieBuilder::ChildEvent(0, 3, 64),
                 UiMovieBuilder::ChildEvent(2, 3, 68)});
  b.Frame(kid, {});
  b.Root(root);
  Instantiated(b);
  const uint32_t host = ReadBE<uint32_t>(Player() + offsetof(game::MoviePlayer, host));
  // The records are found by name index and already exist before the first step. Placing a button
  // only links its record into the owner's list.
  const uint32_t first_record = game::FindHostButton(host, 0), second_record = game::FindHostButton(host, 1);
  ASSERT_NE(first_record, 0u);
  ASSERT_NE(second_record, 0u);
  EXPECT_EQ(game::FindHostButton(host, 2), 0u);
  Step();
  auto r = ObjectAt(Root());
  EXPECT_EQ(r->firstButton, second_record) << "pushed at the head";
  EXPECT_EQ(r->lastButton, first_record);
  const auto s = *game::GuestRef<game::ButtonRecord>(second_record);
  EXPECT_EQ(s.nextButton, first_record);
  EXPECT_EQ(s.owner, Root());
  // Points at the second command of the frame's stream, which follows the first placement's 20
  // bytes.
  EXPECT_EQ(s.secondaryPlacement, resource_ + b.FrameStreamOffset(root, 0) + 20);
  EXPECT_EQ(s.primaryPlacement, 0u) << "an inline placement";
  EXPECT_EQ(game::GuestRef<game::ButtonRecord>(first_record)->previousButton, second_record);
  const auto kids = Children(Root());
  ASSERT_EQ(kids.size(), 1u) << "buttons are no children";
  EXPECT_EQ(ObjectAt(kids[0])->eventSlots[3], 68);
  EXPECT_EQ(game::GuestRef<game::ButtonRecord>(first_record)->state, 1u) << "the button's slot took no action";
}

// A sound hook of our own records its start and stop calls.
TEST_F(UpdatePass, SoundCommandsReachTheSoundHookWithTheSoundsName) {
  UiMovieBuilder b;
  b.Names(game::kSoundNames, {"beep", "click"});
  const uint32_t root = b.Sprite(1);
  // The sound's data is the big-endian word 1, the index of its name in the list above, hence
  // "click" in the calls below.
  const uint32_t click = b.Character(game::kCharacterSound, {0, 0, 0, 1});
  b.Frame(root, {UiMovieBuilder::StartSound(click), UiMovieBuilder::StopSound(click)});
  b.Root(root);
  Instantiated(b);
  auto p = game::PlayerAt(Player());
  // Kept so that the player has its own hook again at the end of the test, when the recorder made
  // here must no longer be called.
  const uint32_t default_hook = p->soundHook;
  p->soundHook = 0;
  Step();
  EXPECT_EQ(ObjectAt(Root())->commandCursor, resource_ + b.FrameStreamOffset(root, 0) + 16)
      << "without a hook the commands only move the cursor";

  constexpr uint32_t kHook = 0x4D7D0000;
  Claim(kHook, 0x20);
  std::vector<std::string> calls;
  // A minimal guest object whose first word points to its routine table, 8 bytes on. The routines
  // written at 16 and 20 are therefore table entries 2 (start) and 3 (stop), counted from 0.
  WriteBE<uint32_t>(kHook, kHook + 8);
  WriteBE<uint32_t>(kHook + 16, fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    calls.push_back("start " + GuestText(ctx.r4.u32) + " " + std::to_string(ctx.r5.u32) + " " +
                    std::to_string(ctx.f1.f64));
  }));
  WriteBE<uint32_t>(kHook + 20, fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    calls.push_back("stop " + GuestText(ctx.r4.u32));
  }));
  p->soundHook = kHook;
  // Frame 0 has already run without a hook. The reset makes the next step run its commands anew.
  game::ResetMoviePlayerState(Player());
  Step();
  EXPECT_EQ(calls, (std::vector<std::string>{"start click 1 " + std::to_string(double(game::SingularConstantK2())),
                                             "stop click"}));
  p->soundHook = default_hook;
}

// Frame rate 30 against the time base 60: a step every second call.
TEST_F(UpdatePass, TheAdvanceTurnsTimeIntoFrameSteps) {
  UiMovieBuilder b;
  b.FrameRate(30);
  const uint32_t root = b.Sprite(1);
  const int after = b.ActionBlock(Block(1));
  b.Frame(root, {});
  b.Root(root);
  Instantiated(b);
  // Slot 2 runs once in each frame step, so the runs added by a call are the steps it made.
  game::SetDisplayObjectSlot(Root(), 2, int32_t(Offset(b, after)));
  std::vector<size_t> steps;
  for (int call = 0; call < 6; ++call) {
    const size_t before = runs_.size();
    Step();
    steps.push_back(runs_.size() - before);
  }
  // Each call adds 30/60 = half a frame. The first call steps at once, and from then on two calls
  // are needed for each step.
  EXPECT_EQ(steps, (std::vector<size_t>{1, 0, 1, 0, 1, 0}));
  // The clock moves by dt in every call, including the three that ran no step.
  EXPECT_EQ(float(game::PlayerAt(Player())->timeValue), game::SingularConstantK2() + 6.0f);

  game::ResetMoviePlayerState(Player());
  game::SetDisplayObjectSlot(Root(), 2, int32_t(Offset(b, after)));
  runs_.clear();
  Step(0.0f);
  EXPECT_EQ(runs_.size(), 1u) << "dt 0 after a reset still runs one step";

  // Halted and paused are tried one at a time, each cleared at the end of its round, so either
  // flag alone must stop the player.
  auto p = game::PlayerAt(Player());
  for (int which = 0; which < 2; ++which) {
    (which == 0 ? p->halted : p->paused) = 1;
    const float time = p->timeValue, accumulated = p->frameAccumulator;
    runs_.clear();
    // Two calls, because at this rate every second call runs no step anyway and a single one could
    // leave the record empty by itself.
    Step();
    Step();
    EXPECT_TRUE(runs_.empty());
    EXPECT_EQ(float(p->timeValue), time);
    EXPECT_EQ(float(p->frameAccumulator), accumulated);
    (which == 0 ? p->halted : p->paused) = 0;
  }
}

TEST_F(UpdatePass, AFrameBeforeTheFirstShowsFrameZeroAndTheFocusRequestLastsOneUpdate) {
  UiMovieBuilder b;
  const uint32_t root = b.Sprite(1);
  b.Frame(root, {});
  b.Frame(root, {});
  b.Frame(root, {});
  b.FocusGroup({}, 0xFFFFFFFFu);
  b.Root(root);
  Instantiated(b);
  Step();
  game::PrevFrameAndStop(Root());
  // Going back from frame 0 leaves -1 in the object. The number is corrected only by the next
  // update, so code that reads currentFrame between updates can meet a negative frame.
  EXPECT_EQ(ObjectAt(Root())->currentFrame, -1);
  Step();
  EXPECT_EQ(ObjectAt(Root())->executedFrame, 0) << "not the last frame";

  auto p = game::PlayerAt(Player());
  on_run_ = nullptr;
  game::RequestFocusGroup(Player(), 0, Root());
  // Called directly so that the group can be looked at while the request still stands; the step
  // below drops the request first.
  game::UpdateFocusGroup(Player());
  const uint32_t host = p->host;
  const uint32_t group = game::GetHostRecord(host, 0);
  ASSERT_NE(group, 0u);
  EXPECT_EQ(p->activeFocusGroup, group);
  EXPECT_EQ(game::GuestRef<game::FocusGroup>(group)->requester, Root());
  EXPECT_EQ(game::GuestRef<game::FocusGroup>(group)->requesterFrame, 0);
  Step();
  EXPECT_EQ(p->requestedFocusGroup, -1) << "every step starts without a request";
  EXPECT_EQ(p->activeFocusGroup, 0u) << "no request in the update: no group";
  game::RequestFocusGroup(Player(), 5, Root());
  game::UpdateFocusGroup(Player());
  EXPECT_EQ(p->activeFocusGroup, 0u) << "an index that names no group";
}

// Budgets: frames that jump to each other, a sprite that places itself,
// and a frame rate no game keeps up with; each ends the update cleanly and
// is logged once.
TEST_F(UpdatePass, MoviesThatWouldNeverEndAreStoppedAndLoggedOnce) {
  // Captures from the start and is read only after all three movies, so the counts at the end
  // cover every update of the test.
  vk8test::LogCapture log;
  Claim(kFrameWord, 4);
  {
    UiMovieBuilder b;
    b.Name("cycle");
    const uint32_t root = b.Sprite(1);
    const int to_one = b.ActionBlock(Block(1)), to_zero = b.ActionBlock(Block(2));
    b.Frame(root, {UiMovieBuilder::FrameAction(to_one)});
    b.Frame(root, {UiMovieBuilder::FrameAction(to_zero)});
    b.Root(root);
    Instantiated(b);
    // Each frame's block sends the object to the other frame, so every rebuild asks for another
    // one.
    on_run_ = [&](uint32_t block, uint32_t target) {
      rex::Store<int32_t>(kFrameWord, block == Offset(b, to_one) ? 1 : 0);
      game::GotoFrameAndStop(target, kFrameWord);
    };
    Step();
    EXPECT_EQ(runs_.size(), game::kRebuildPassLimit);
    // The passes alternate between frames 0 and 1, starting with 0. Ending on 1 therefore depends
    // on kRebuildPassLimit being even; with an odd limit, these two checks would need frame 0.
    EXPECT_EQ(ObjectAt(Root())->executedFrame, 1);
    EXPECT_EQ(ObjectAt(Root())->currentFrame, 1) << "it stays on its frame";
    Step();
    EXPECT_EQ(runs_.size(), game::kRebuildPassLimit) << "stopped there: the actions ran";
    // A new request enters the cycle again and uses up a whole new budget, while the log still
    // gets no second line for this movie.
    rex::Store<int32_t>(kFrameWord, 0);
    game::GotoFrameAndStop(Root(), kFrameWord);
    Step();
    EXPECT_EQ(runs_.size(), 2 * game::kRebuildPassLimit);
    // The hook refers to this block's builder, and the last movie runs blocks too, so it must be
    // cleared before the builder goes out of scope.
    on_run_ = nullptr;
  }
  {
    UiMovieBuilder b;
    b.Name("mirror");
    const uint32_t root = b.Sprite(1), self = b.Sprite(1);
    const uint32_t at = b.Matrix(1, 0, 0, 1, 0, 0);
    b.Frame(root, {UiMovieBuilder::PlaceMatrix(0, self, -1, at)});
    b.Frame(self, {UiMovieBuilder::PlaceMatrix(0, self, -1, at)});
    b.Root(root);
    Instantiated(b);
    Step();
    Step();
    uint32_t depth = 0;
    for (uint32_t o = Root(); ObjectAt(o)->firstChild != 0; o = ObjectAt(o)->firstChild) ++depth;
    // Counts the links below the root, so with the root itself the chain has exactly
    // kChildDepthLimit objects. The second step checks that it doesn't grow further.
    EXPECT_EQ(depth, game::kChildDepthLimit - 1);
  }
  {
    UiMovieBuilder b;
    b.Name("racer");
    // 2^30 frames a second against a time base of 60 makes nearly 18 million frames due for each
    // call.
    b.FrameRate(1 << 30);
    const uint32_t root = b.Sprite(1);
    const int after = b.ActionBlock(Block(1));
    b.Frame(root, {});
    b.Root(root);
    Instantiated(b);
    game::SetDisplayObjectSlot(Root(), 2, int32_t(Offset(b, after)));
    runs_.clear();
    Step();
    Step();
    Step();
    // The first call runs a single step, as with any rate, and the other two stop at the limit.
    // This is also why the movie made again below needs two steps before it is logged.
    EXPECT_EQ(runs_.size(), 1 + 2 * game::kFrameStepLimit);
    EXPECT_TRUE(std::isfinite(float(game::PlayerAt(Player())->frameAccumulator)));
    // The movie made again takes the freed player's place: its faults are
    // its own and logged again.
    const uint32_t before = Player();
    Instantiated(b);
    ASSERT_EQ(Player(), before);
    Step();
    Step();
  }
  auto count = [&](const std::string& text) {
    size_t n = 0;
    for (const auto& line : log.Lines()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  };
  EXPECT_EQ(count("[ui] movie 'cycle': frames that jump without end: the object stays on its frame"), 1u);
  EXPECT_EQ(count("[ui] movie 'mirror': children placed too deep: the placement creates nothing"), 1u);
  EXPECT_EQ(count("[ui] movie 'racer': more frames due than one advance runs: the rest dropped"), 2u);
}

// An object hosting a nested player hands it its world transform as the
// nested root's user transforms and advances it in the same update; its
// own playing state is the nested root's.
TEST_F(UpdatePass, ANestedPlayerTakesItsHostsWorldTransformAndAdvancesWithIt) {
  UiMovieBuilder b;
  const uint32_t root = b.Sprite(1);
  const int after = b.ActionBlock(Block(1));
  b.Frame(root, {});
  b.Frame(root, {});
  b.Root(root);
  Instantiated(b);
  constexpr uint32_t kNestedHandle = 0x4D770000;
  Claim(kNestedHandle, game::kUiMovieHandleSize);
  game::InitUiMovieHandle(kNestedHandle);
  ASSERT_EQ(game::InstantiateMovie(kNestedHandle, resource_, 0, 0, 0, 0, 0), 1u);
  const uint32_t nested = game::UiHandleAt(kNestedHandle)->player;
  const uint32_t nested_root = game::PlayerAt(nested)->root;
  // Only the nested root gets a block, so every recorded run belongs to the nested movie although
  // both players share one resource.
  game::SetDisplayObjectSlot(nested_root, 2, int32_t(Offset(b, after)));
  auto r = ObjectAt(Root());
  r->nestedPlayer = nested;
  r->userMatrix.m[12] = 7.0f;
  r->userMatrixEnabled = 1;
  Step();
  Step();
  ASSERT_EQ(runs_.size(), 2u) << "the nested movie stepped with each update";
  EXPECT_EQ(runs_[0].target, nested_root);
  auto n = ObjectAt(nested_root);
  EXPECT_EQ(n->userMatrixEnabled, 1);
  EXPECT_EQ(float(n->userMatrix.m[12]), 7.0f) << "the host's world matrix";
  EXPECT_EQ(n->userColourEnabled, 1);
  EXPECT_EQ(n->executedFrame, 1);
  n->playing = 0;
  Step();
  // The movie has two frames: had the host played on, this third step would have looped it back to
  // frame 0.
  EXPECT_EQ(r->executedFrame, 1) << "the host follows the nested root's playing byte: stopped";
  // Unlinked before the release, so the host never holds the address of a player that is gone.
  r->nestedPlayer = 0;
  game::ReleaseUiMovieHandle(kNestedHandle);
}

// A frame whose placement the pool cannot give stops the update, and the
// children the frame does not place again still go: after the movie's
// release the pool has every block back.
TEST_F(UpdatePass, ChildrenAFrameDropsGoEvenWhenThePoolGivesOutHalfWay) {
  UiMovieBuilder b;
  const uint32_t root = b.Sprite(3), kid = b.Sprite(0);
  const uint32_t at = b.Matrix(1, 0, 0, 1, 0, 0);
  b.Frame(root, {UiMovieBuilder::PlaceMatrix(0, kid, -1, at), UiMovieBuilder::PlaceMatrix(1, kid, -1, at)});
  b.Frame(root, {UiMovieBuilder::PlaceMatrix(1, kid, -1, at), UiMovieBuilder::PlaceMatrix(2, kid, -1, at)});
  b.Root(root);
  Instantiated(b);
  Step();
  ASSERT_EQ(Children(Root()).size(), 2u);
  const uint32_t dropped = Children(Root())[0];
  // Nothing left in the pool for the new child of frame 1.
  std::vector<uint32_t> fillers;
  // Takes blocks from 65,536 bytes down to 16, halving the size whenever the pool refuses, until
  // not even the smallest request succeeds.
  for (uint32_t size = 0x10000; size >= 16; size /= 2) {
    while (const uint32_t f = game::PoolAlloc(size)) fillers.push_back(f);
  }
  vk8test::LogCapture log;
  Step();
  EXPECT_TRUE(log.Contains("no room for its display objects: the update stopped"));
  const std::vector<uint32_t> kids = Children(Root());
  EXPECT_EQ(std::count(kids.begin(), kids.end(), dropped), 0) << "the child frame 1 drops is released";
  // No child taken off the list for the rebuild may stay behind here when the update stops early.
  EXPECT_TRUE(ObjectAt(Root())->detachedChildren == 0u);
  // The fillers go back first, so any block still in use after the release below can only be one
  // the movie kept.
  for (uint32_t f : fillers) game::PoolFree(f);
  game::ReleaseUiMovieHandle(kHandle);
  EXPECT_TRUE(UsedBlocks().empty()) << UsedBlocks().size() << " blocks kept";
}

}  // namespace
