// Movies whose action code runs on the script runtime, played through the
// player: the clips scripts attach (duplicates of a placed clip "kid"
// under the root), what becomes of a clip a script replaces while its own
// block runs, of script values that outlive their clip, how deep attached
// clips may nest, and what a frame's work budget pays for. A recording
// drawer keeps the host commands the blocks send, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_movie_player/display_object.h"
#include "game/ui_movie_player/movie_numbering.h"
#include "game/ui_movie_player/update_pass.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_script/display_script_object.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_object.h"
#include "game/ui_script/script_value.h"
#include "guest_test.h"
#include "input_movie_fixture.h"
#include "rex/ppc/guest_call.h"

namespace {

using game::ObjectAt;
using vk8test::UiMovieBuilder;

// The opcode that forwards to a script context slot.
constexpr uint32_t Forward(uint32_t slot) {
  for (uint32_t i = 0; i < std::size(game::kForwardedScriptSlots); ++i) {
    if (game::kForwardedScriptSlots[i] == slot) return game::kOpForwardToScript + i;
  }
  return game::kScriptOpcodeCount;
}
constexpr uint32_t kOpGetVariable = Forward(uint32_t(game::ScriptContextSlot::GetVariable));
constexpr uint32_t kOpGetMember = Forward(uint32_t(game::ScriptContextSlot::ScriptContextGetMember));
constexpr uint32_t kOpSetMember = Forward(uint32_t(game::ScriptContextSlot::ScriptContextSetMember));
constexpr uint32_t kOpDuplicate = Forward(uint32_t(game::ScriptContextSlot::ScriptContextDuplicateDisplayObject));
constexpr uint32_t kOpDrop = Forward(uint32_t(game::ScriptContextSlot::DropValue));
constexpr uint32_t kOpInitArray = Forward(uint32_t(game::ScriptContextSlot::InitArray));

// Host commands the blocks send.
constexpr uint32_t kAfterAttach = 7, kUnloaded = 9;

class ScriptedMovie : public vk8test::InputMovieTest {
 protected:
  void SetUp() override {
    InputMovieTest::SetUp();
    vk8test::InstallScriptRuntime();
    // The names first: the tests' code names them.
    builder_.Names(game::kInstanceNames, {"kid", "root"});
    builder_.Names(game::kScriptNameSymbols, {"_x", "copy", "kid"});
    builder_.SymbolWords({uint32_t(Name("kid"))});
  }

  // The movie: a root placing "kid" (no frames of its own) on its one
  // frame, and the blocks given (each a piece).
  void Build(const std::vector<std::vector<uint32_t>>& blocks) {
    builder_.Name("scripted").Flags(game::kMoviePlayable | game::kMovieHasScripts);
    const uint32_t root = builder_.Sprite(1), kid = builder_.Sprite(0);
    builder_.Frame(root, {UiMovieBuilder::PlaceMatrix(0, kid, 0, builder_.Matrix(1, 0, 0, 1, 0, 0))});
    for (const auto& b : blocks) {
      std::vector<uint8_t> bytes;
      for (uint32_t w : b) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (24 - 8 * i)));
      }
      blocks_.push_back(builder_.ActionBlock(std::move(bytes)));
    }
    builder_.Root(root);
    ASSERT_EQ(Instantiate(PlaceMovie(builder_)), 1u);
    UseRecordingDrawer();
    game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
    ASSERT_NE(Kid(), 0u);
  }
  int32_t Name(const std::string& text) const {
    const int32_t n = builder_.Symbol(game::kScriptNameSymbols, text);
    EXPECT_NE(n, -1) << text;
    return n;
  }
  uint32_t Block(std::size_t i) const { return builder_.PieceOffset(blocks_.at(i)); }
  uint32_t Kid() const { return ObjectAt(Root())->firstChild; }
  uint32_t Context() const { return game::PlayerAt(Player())->scriptContext; }
  uint32_t Executor() const {
    return game::PlayerAt(Player())->host + uint32_t(offsetof(game::MovieHost, actionExecutor));
  }
  // The display object at a depth of the object's script object, 0 none.
  static uint32_t AtDepth(uint32_t object, uint32_t depth) {
    return game::GetWordAtOrZero(ObjectAt(object)->attachedElement, depth);
  }
  uint32_t Register(uint32_t n) const {
    return Context() + offsetof(game::ScriptContext, localRegisters) + sizeof(game::SharedRef) * n;
  }
  uint32_t RegisterValue(uint32_t n) const { return game::SharedRefAt(Register(n))->object; }
  void Advance() { game::AdvanceMoviePlayer(Player(), game::MatrixConstantK()); }

  // Code pieces: a push of the script names and integers given, the value
  // of a variable.
  struct Pushed {
    uint32_t type, value;
  };
  Pushed Text(const std::string& text) const { return {game::kPushWord, uint32_t(Name(text))}; }
  static Pushed Integer(int32_t i) { return {game::kPushInteger, uint32_t(i)}; }
  static void Push(std::vector<uint32_t>& code, std::initializer_list<Pushed> values) {
    code.push_back(game::kOpPush);
    code.push_back(uint32_t(8 * values.size()));
    for (const Pushed& p : values) {
      code.push_back(p.type);
      code.push_back(p.value);
    }
  }
  // duplicateMovieClip(kid, "copy", depth) under the innermost scope.
  void DuplicateKid(std::vector<uint32_t>& code, int32_t depth) const {
    Push(code, {Text("kid")});
    code.push_back(kOpGetVariable);
    Push(code, {Text("copy"), Integer(depth)});
    code.push_back(kOpDuplicate);
  }

  UiMovieBuilder builder_;
  std::vector<int> blocks_;
};

// A clip that replaces itself while its own enter-frame block runs: the
// block goes on to its end, and the clip is destroyed (its unload block
// runs) only when the update pass is over.
TEST_F(ScriptedMovie, AClipReplacedDuringItsOwnBlockGoesWhenThePassEnds) {
  std::vector<uint32_t> attach;
  DuplicateKid(attach, 1);
  attach.push_back(game::kOpEnd);
  // The copy's enter-frame block: with the root as scope (the path to its
  // parent), a new copy at its own depth; then a host command.
  std::vector<uint32_t> replace = {game::kOpSetTargetPath, 1, uint32_t(-2)};
  DuplicateKid(replace, 1);
  replace.insert(replace.end(), {game::kOpHostCommand, kAfterAttach, game::kOpEnd});
  Build({attach, replace, {game::kOpHostCommand, kUnloaded, game::kOpEnd}});

  game::RunActionBlockAt(Executor(), Block(0), Root());
  const uint32_t copy = AtDepth(Root(), 1);
  ASSERT_NE(copy, 0u) << "the copy attached at depth 1 of the root";
  EXPECT_EQ(ObjectAt(copy)->parent, Root());
  game::SetDisplayObjectSlot(copy, 2, int32_t(Block(1)));
  game::SetDisplayObjectSlot(copy, 1, int32_t(Block(2)));
  commands_.clear();
  Advance();
  EXPECT_EQ(commands_, (std::vector<int32_t>{kAfterAttach, kUnloaded}))
      << "the block ran to its end before the copy went";
  const uint32_t replacement = AtDepth(Root(), 1);
  EXPECT_NE(replacement, 0u);
  EXPECT_EQ(ObjectAt(replacement)->eventSlots[2], -1) << "a copy of the kid, not of the replaced copy";
  commands_.clear();
  Advance();
  EXPECT_TRUE(commands_.empty()) << "the replaced copy is gone for good";
  EXPECT_FALSE(game::DisplayRemovalsDeferred());
}

// A script value that outlives its clip: the clip's destruction clears the
// value's display object, so it reads undefined and a write through it
// reaches no other clip (here the one the pool gives the clip's block to).
TEST_F(ScriptedMovie, AValueOfADestroyedClipReadsUndefined) {
  std::vector<uint32_t> attach;
  DuplicateKid(attach, 1);
  // Register 0 keeps the copy; a second attach at its depth replaces it.
  Push(attach, {Text("copy")});
  attach.insert(attach.end(), {kOpGetVariable, game::kOpScriptWord, 0, kOpDrop});
  attach.push_back(game::kOpEnd);
  std::vector<uint32_t> read;  // register 1 = register 0's _x
  Push(read, {{game::kPushRegisterWord, 0}, Text("_x")});
  read.insert(read.end(), {kOpGetMember, game::kOpScriptWord, 1, kOpDrop, game::kOpEnd});
  std::vector<uint32_t> write;  // register 0's _x = 99
  Push(write, {{game::kPushRegisterWord, 0}, Text("_x"), Integer(99)});
  write.insert(write.end(), {kOpSetMember, game::kOpEnd});
  Build({attach, read, write});

  game::RunActionBlockAt(Executor(), Block(0), Root());
  const uint32_t copy = AtDepth(Root(), 1);
  ASSERT_NE(copy, 0u);
  const uint32_t kept = RegisterValue(0);
  constexpr uint32_t kHeld = 0x4D790000;  // the test's own reference to the value
  Claim(kHeld, 8);
  game::CopySharedRef(kHeld, Register(0));
  ASSERT_EQ(game::KindOf(kept), int32_t(game::ValueKind::DisplayObject));
  EXPECT_EQ(game::DisplayGetDisplayObject(kept), copy);
  game::RunActionBlockAt(Executor(), Block(1), Root());
  EXPECT_EQ(game::KindOf(RegisterValue(1)), int32_t(game::ValueKind::Number)) << "a live clip's _x";

  game::RunActionBlockAt(Executor(), Block(0), Root());  // the copy replaced: destroyed
  const uint32_t next = AtDepth(Root(), 1);
  ASSERT_NE(next, copy);
  EXPECT_NE(RegisterValue(0), kept) << "register 0 holds the new copy";
  game::AssignSharedRef(Register(0), kHeld);
  EXPECT_EQ(game::DisplayGetDisplayObject(kept), 0u) << "the destroyed clip is forgotten";
  game::RunActionBlockAt(Executor(), Block(1), Root());
  EXPECT_EQ(game::KindOf(RegisterValue(1)), int32_t(game::ValueKind::Undefined));
  // The pool gives the freed block to the next clip: a write through the
  // old value leaves it alone.
  game::RunActionBlockAt(Executor(), Block(0), Root());
  game::AssignSharedRef(Register(0), kHeld);
  const uint32_t reused = AtDepth(Root(), 1);
  ASSERT_EQ(reused, copy) << "the pool gave the block back";
  const float x = ObjectAt(reused)->userMatrix.m[12];
  game::RunActionBlockAt(Executor(), Block(2), Root());
  EXPECT_EQ(ObjectAt(reused)->userMatrix.m[12], x);
  EXPECT_EQ(ObjectAt(reused)->userMatrixEnabled, 0);
  game::ReleaseSharedRef(kHeld);
}

// Attached clips nest as deep as placed ones: a chain of copies, each under
// the last, stops at the depth limit with one log line.
TEST_F(ScriptedMovie, AttachedClipsNestNoDeeperThanPlacedOnes) {
  Build({});
  vk8test::LogCapture log;
  uint32_t last = Kid(), depth = 1, refused = 0;
  for (uint32_t i = 0; i < game::kChildDepthLimit + 4; ++i) {
    const uint32_t made = game::DuplicateDisplayObject(Kid(), last);
    if (made == 0) {
      ++refused;
      continue;
    }
    EXPECT_EQ(ObjectAt(made)->parent, last);
    last = made;
    ++depth;
  }
  EXPECT_EQ(depth, game::kChildDepthLimit - 1) << "as deep as the timeline's limit";
  EXPECT_EQ(refused, 6u);
  EXPECT_EQ(game::CreateCharacterInstance(last, 0), 0u) << "an attach by symbol is refused there too";
  const std::vector<std::string> lines = log.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("[ui] movie 'scripted': children attached too deep: nothing attached") !=
                                   std::string::npos;
                          }),
            1);
}

// The work of one advance is bounded by the budget, not by the opcodes:
// a loop that grows an array of 30,001 cells each time round pays for
// every cell, so three rounds fit a frame's budget and the fourth growth
// is refused (the block ends there); the next advance has a new budget.
TEST_F(ScriptedMovie, ArrayGrowthPaysForEveryCell) {
  std::vector<uint32_t> grow;
  Push(grow, {Integer(0)});
  grow.push_back(kOpInitArray);
  Push(grow, {Integer(30000), Integer(1)});
  grow.insert(grow.end(), {kOpSetMember, game::kOpHostCommand, kAfterAttach});
  grow.insert(grow.end(), {game::kOpJump, uint32_t(-4 * int32_t(grow.size() + 2))});
  Build({grow});
  vk8test::LogCapture log;
  game::SetDisplayObjectSlot(Root(), 2, int32_t(Block(0)));
  constexpr uint32_t kRound = 30001 + 9;  // the cells, the opcodes and the pushed values
  static_assert(3 * kRound <= game::kOpcodeBudget && 4 * kRound > game::kOpcodeBudget);
  for (int advance = 0; advance < 2; ++advance) {
    commands_.clear();
    Advance();
    EXPECT_EQ(commands_.size(), 3u) << "three rounds in advance " << advance;
  }
  const std::vector<std::string> lines = log.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("[ui] movie 'scripted': script work beyond the frame's budget: block ended") !=
                                   std::string::npos;
                          }),
            1);
}

// A push run pays one unit for each value it pushes: with a budget of 14
// units, a run of 12 values (1 for the opcode) and a host command just fit;
// with 13 the run ends the block before the command.
TEST_F(ScriptedMovie, APushRunPaysForEveryValue) {
  std::vector<uint32_t> run = {game::kOpPush, 8 * 12};
  for (int32_t i = 0; i < 12; ++i) run.insert(run.end(), {game::kPushInteger, uint32_t(i)});
  run.insert(run.end(), {game::kOpHostCommand, kAfterAttach, game::kOpEnd});
  Build({run});
  game::SetDisplayObjectSlot(Root(), 2, int32_t(Block(0)));
  for (const auto& [budget, sent] : {std::pair{14u, true}, std::pair{13u, false}}) {
    game::SetScriptWorkBudget(Player(), budget);
    commands_.clear();
    Advance();
    EXPECT_EQ(!commands_.empty(), sent) << "budget " << budget;
  }
}

}  // namespace
