// Action blocks and their opcodes, run through a movie's executor against
// a recording script context: every slot it is called with, its words and
// float, answered from a table the test sets. The movie itself has no
// scripts flag, so its executor has no context until the test gives it
// the recording one.
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <string>

#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_movie_player/frame_control.h"
#include "game/ui_movie_player/movie_numbering.h"
#include "game/ui_movie_player/movie_script_context.h"
#include "game/ui_movie_player/update_pass.h"
#include "game/ui_script/script_slots.h"
#include "guest_test.h"
#include "rex/ppc/guest_call.h"
#include "ui_movie_fixture.h"

namespace {

using game::ObjectAt;
using vk8test::UiMovieBuilder;

// One recorded call. The comparison covers all the words, so a test that cares about only some of
// them looks at those one by one.
struct SlotCall {
  uint32_t slot;
  std::vector<uint32_t> words;  // r4, r5 ...: as many as the test looks at
  double f1;
  bool operator==(const SlotCall&) const = default;
};

// Writes each word with its high byte first, the byte order of the guest: 0x300 becomes 00 00 03
// 00.
std::vector<uint8_t> Code(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (24 - 8 * i)));
  }
  return bytes;
}

// A test lays out its blocks with Build, attaches the recording context if it needs one, runs a
// block with RunBlock and then reads calls_ together with the playing, frame and hold fields of
// the timelines.
class ActionBlocks : public vk8test::UiMovieTest {
 protected:
  static constexpr uint32_t kContext = 0x4D7C0000;  // the recording context and its class table
  static constexpr uint32_t kContextClass = kContext + 0x100;

  void SetUp() override {
    UiMovieTest::SetUp();
    Claim(kContext, 0x100 + 4 * game::kScriptContextSlotCount);
    // The object's first word points to its class table, which is how the executor finds the
    // slots.
    WriteBE<uint32_t>(kContext, kContextClass);
    for (uint32_t slot = 0; slot < game::kScriptContextSlotCount; ++slot) {
      // Every slot gets its own routine that knows its number, so an unexpected call is recorded
      // too instead of running into nothing.
      WriteBE<uint32_t>(kContextClass + 4 * slot, fakes_.AddAnywhere([this, slot](rex::PPCContext& ctx, uint8_t*) {
        // Six registers are stored whatever the slot takes. Those it does not use hold leftovers,
        // so the tests compare only the words that the opcode sets.
        calls_.push_back({slot, {ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32, ctx.r8.u32, ctx.r9.u32}, ctx.f1.f64});
        const auto answer = answers_.find(slot);
        // A slot without an entry in answers_ returns 0.
        ctx.r3.u64 = answer == answers_.end() ? 0 : answer->second;
      }));
    }
  }
  // The movie: a root with a child "kid" (placed by frame 0), the blocks
  // given, each a piece; updated once so the kid exists.
  // `tail` is code placed as the movie's last bytes (its block index is
  // the one after the others).
  void Build(std::vector<std::vector<uint8_t>> blocks, std::vector<uint8_t> tail = {}) {
    builder_.Names(game::kInstanceNames, {"kid", "root"});
    const uint32_t root = builder_.Sprite(1), kid = builder_.Sprite(0);
    const uint32_t at = builder_.Matrix(1, 0, 0, 1, 0, 0);
    builder_.Frame(root, {UiMovieBuilder::PlaceMatrix(0, kid, 0, at)});
    builder_.Frame(root, {});
    builder_.Frame(kid, {});
    // Only the piece numbers are known here; their offsets exist once the movie is built, and
    // BlockOffset looks them up then.
    for (auto& b : blocks) blocks_.push_back(builder_.ActionBlock(std::move(b)));
    builder_.Root(root);
    bytes_ = builder_.Build();
    // Has to be read between building and appending: the size at this point is the offset at which
    // the tail begins.
    tail_ = uint32_t(bytes_.size());
    bytes_.insert(bytes_.end(), tail.begin(), tail.end());
    resource_ = UiMovieBuilder::Place(bytes_);
    ASSERT_EQ(Instantiate(resource_), 1u);
    // The first advance runs frame 0, which places the kid; before it the root has no child.
    game::AdvanceMoviePlayer(Player(), 1.0f);
    ASSERT_NE(ObjectAt(Root())->firstChild, 0u);
  }
  uint32_t Kid() const { return ObjectAt(Root())->firstChild; }
  // The executor is a member of the movie's host and not an object of its own, so its address is
  // the host's plus the member's offset.
  uint32_t Executor() const {
    return game::PlayerAt(Player())->host + uint32_t(offsetof(game::MovieHost, actionExecutor));
  }
  // The index one past the last block means the tail; anything higher makes at() throw.
  uint32_t BlockOffset(std::size_t i) const { return i == blocks_.size() ? tail_ : builder_.PieceOffset(blocks_.at(i)); }
  // Done after Build, since instantiating a movie without the scripts flag leaves the executor's
  // context at 0.
  void UseRecordingContext() { game::GuestRef<game::ActionExecutor>(Executor())->scriptContext = kContext; }
  void RunBlock(std::size_t i, uint32_t target = 0) {
    // Each run starts with an empty record, so the indices into calls_ count from this block's
    // begin.
    calls_.clear();
    game::RunActionBlockAt(Executor(), BlockOffset(i), target != 0 ? target : Root());
  }
  // The slots called, without begin (2) and end (3).
  std::vector<SlotCall> Between() const {
    std::vector<SlotCall> inner;
    for (const SlotCall& c : calls_) {
      if (c.slot != 2 && c.slot != 3) inner.push_back(c);
    }
    return inner;
  }
  std::vector<uint32_t> Slots() const {
    std::vector<uint32_t> slots;
    for (const SlotCall& c : calls_) slots.push_back(c.slot);
    return slots;
  }

  UiMovieBuilder builder_;
  std::vector<int> blocks_;
  uint32_t resource_ = 0, tail_ = 0;
  std::vector<SlotCall> calls_;
  std::map<uint32_t, uint32_t> answers_;
};

// Block 0 is an end word alone, block 1 asks slot 65 whether to go on, and block 2 only stops the
// timeline.
TEST_F(ActionBlocks, ABlockRunsBetweenItsBeginAndEndUntilItsEndWordOrACounterOfZero) {
  Build({Code({0}), Code({game::kOpContinueOrStopTrue, game::kOpStop, 0}), Code({game::kOpStop, 0})});
  UseRecordingContext();
  RunBlock(0);
  EXPECT_EQ(Slots(), (std::vector<uint32_t>{2, 3})) << "an empty block still begins and ends";
  EXPECT_EQ(calls_[0].words[0], Root()) << "begin names the block target";

  answers_[65] = 0xFFFFFFFFu;
  // The stop behind the question would set this to 0, so a 1 afterwards proves that it was not
  // reached.
  ObjectAt(Root())->playing = 1;
  RunBlock(1);
  EXPECT_EQ(Slots(), (std::vector<uint32_t>{2, 65, 3})) << "-1 ends the block before the next opcode";
  // The opcode's True form passes 1 to the slot.
  EXPECT_EQ(calls_[1].words[0], 1u);
  EXPECT_EQ(ObjectAt(Root())->playing, 1);
  // The program counter goes back to 0 when a block ends early as well.
  EXPECT_EQ(game::GuestRef<game::ActionExecutor>(Executor())->programCounter, 0u);

  // A movie with the scripts flag runs nothing through an executor without
  // a context.
  game::GuestRef<game::ActionExecutor>(Executor())->scriptContext = 0;
  // The movie's flags are the word at byte 72. They are saved here because the same block runs
  // again without the scripts flag.
  const uint32_t flags = ReadBE<uint32_t>(resource_ + 72);
  WriteBE<uint32_t>(resource_ + 72, flags | game::kMovieHasScripts);
  RunBlock(2);
  EXPECT_EQ(ObjectAt(Root())->playing, 1);
  WriteBE<uint32_t>(resource_ + 72, flags);
  RunBlock(2);
  EXPECT_EQ(ObjectAt(Root())->playing, 0) << "without the flag the block runs without a context";
  EXPECT_TRUE(calls_.empty());
}

// One block per case of the opcode handlers; what the context saw and
// what the current target and timeline became.
TEST_F(ActionBlocks, OpcodeHandlersDecodeTheirOperandsAndCallTheirSlots) {
  const uint32_t kid_id = 0;  // "kid" sorts first
  // A double is stored as two words, the high one first.
  const uint32_t tenth = std::bit_cast<uint64_t>(0.1) >> 32, tenth_low = uint32_t(std::bit_cast<uint64_t>(0.1));
  // A push has the length of its operands in bytes, then a type word for each value and the value
  // itself. Block 0 has 12 bytes: type 9 without a value, type 7 and -5. Block 9 has 20: a word, a
  // float and a null that is its type alone. Where an opcode changes the target or the flow, a
  // play or stop behind it makes the effect visible in a timeline's playing field.
  Build({
      Code({game::kOpPush, 12, 9, 7, uint32_t(-5), 0}),                                 // 0: type 9, then type 7
      Code({game::kOpPush, 12, game::kPushDouble, tenth, tenth_low, 0}),                 // 1: 0.1
      Code({game::kOpPush, 8, game::kPushTruth, 7, 0}),                                  // 2: 7 as true
      Code({game::kOpSetTargetPath, 0, 0}),                                              // 3: count 0
      Code({game::kOpSetTargetPath, 2, uint32_t(-1), kid_id, game::kOpStop, 0}),         // 4: the root's kid
      Code({game::kOpSetTargetPath, 1, uint32_t(-2), game::kOpStop, 0}),                 // 5: the root's parent
      Code({game::kOpGotoFrameFromScript, 3, 2, 0}),                                     // 6: mode 3, bias 2
      Code({game::kOpIf, 8, game::kOpPlay, 0, game::kOpStop, 0}),                        // 7: if
      Code({game::kOpForwardToScript + 3, game::kOpScriptFlagFalse, game::kOpScriptWord, 44, 0}),  // 8
      Code({game::kOpPush, 20, game::kPushWord, 3, game::kPushFloat, std::bit_cast<uint32_t>(1.5f),
            game::kPushNullValue, 0}),                                                    // 9
      Code({game::kOpDefineFunctionEx, 5, 2, 8, 9, 100, 101, 8, game::kOpPlay, 0, game::kOpStop, 0}),  // 10
      Code({game::kOpContinueAt + 2, game::kOpStop, 0}),                                 // 11
      Code({game::kOpSetTargetFromScript, game::kOpStop, 0}),                            // 12
  });
  UseRecordingContext();
  auto root = ObjectAt(Root());
  auto kid = ObjectAt(Kid());
  using V = std::vector<SlotCall>;

  RunBlock(0);
  ASSERT_EQ(Between().size(), 1u) << "type 9 is its type word alone";
  EXPECT_EQ(Between()[0].slot, 20u);
  EXPECT_EQ(int32_t(Between()[0].words[0]), -5);

  RunBlock(1);
  ASSERT_EQ(Between().size(), 1u);
  EXPECT_EQ(Between()[0].slot, 19u);
  // 0.1 is not exact in either precision, so the rounding can be seen: the slot gets about
  // 0.1000000015.
  EXPECT_EQ(Between()[0].f1, double(0.1f)) << "rounded to single precision";

  RunBlock(2);
  ASSERT_EQ(Between().size(), 1u);
  EXPECT_EQ(Between()[0].slot, 18u);
  // Any value other than 0 would be true; the 7 arrives as 1.
  EXPECT_EQ(Between()[0].words[0], 1u);

  RunBlock(3);
  ASSERT_EQ(Between().size(), 1u);
  EXPECT_EQ(Between()[0].slot, 12u);
  // A path of no steps selects the block target again.
  EXPECT_EQ(Between()[0].words[0], Root());

  // Both timelines play, so the stop behind the path shows which of them was the target.
  kid->playing = 1;
  root->playing = 1;
  RunBlock(4);
  ASSERT_EQ(Between().size(), 1u);
  EXPECT_EQ(Between()[0].slot, 10u) << "a target other than the block target";
  EXPECT_EQ(Between()[0].words[0], Kid());
  EXPECT_EQ(kid->playing, 0);
  EXPECT_EQ(root->playing, 1);

  // The path -2 leads nowhere from the root. The target falls back, and the stop therefore hits
  // the root.
  RunBlock(5);
  EXPECT_EQ(Between()[0].slot, 12u) << "the root has no parent: back to the block target";
  EXPECT_EQ(root->playing, 0);

  // Slot 72 supplies the frame, and the bias is added to it: 5 + 2 = 7. Mode 3 sets both playing
  // and hold.
  answers_[72] = 5;
  RunBlock(6, Kid());
  EXPECT_EQ(kid->currentFrame, 7);
  EXPECT_EQ(kid->playing, 1);
  EXPECT_EQ(kid->hold, 1);

  // Slot 51 gives the condition. The operand 8 is a distance in bytes, two words, which leads over
  // the play and its end word to the stop.
  answers_[51] = 0;
  root->playing = 0;
  RunBlock(7);
  EXPECT_EQ(root->playing, 1) << "false: on behind the operand (play, then the end)";
  answers_[51] = 1;
  RunBlock(7);
  EXPECT_EQ(root->playing, 0) << "true: over the play to the stop";

  RunBlock(8);
  // The words are compared with themselves, so this line checks only the slots, their order and
  // the float; the two words that matter follow.
  EXPECT_EQ(Between(), (V{{21, Between()[0].words, 0.0}, {28, Between()[1].words, 0.0}, {13, Between()[2].words, 0.0}}));
  EXPECT_EQ(Between()[1].words[0], 0u);
  EXPECT_EQ(Between()[2].words[0], 44u);

  RunBlock(9);
  ASSERT_EQ(Between().size(), 3u);
  EXPECT_EQ(Between()[0].slot, 14u);
  EXPECT_EQ(Between()[0].words[0], 3u);
  EXPECT_EQ(Between()[1].slot, 19u);
  EXPECT_EQ(Between()[1].f1, 1.5);
  EXPECT_EQ(Between()[2].slot, 15u);

  root->playing = 0;
  RunBlock(10);
  ASSERT_EQ(Between().size(), 1u);
  // The opcode and its seven operand words come before the body, which therefore starts at word 8,
  // byte 32. The slot gets it as an offset into the movie.
  const uint32_t body = BlockOffset(10) + 4 * 8;
  // The parameter list begins at word 5 with 100. Unlike the body it is passed as a guest address,
  // hence the added resource_.
  const uint32_t parameters = resource_ + BlockOffset(10) + 4 * 5;
  // Behind the body offset come 5, the parameter count 2, the operands 8 and 9, and the list's
  // address. The body length of 8 bytes is used for the skip and does not reach the slot.
  EXPECT_EQ(Between()[0], (SlotCall{61, {body, 5, 2, 8, 9, parameters}, 0.0}));
  EXPECT_EQ(root->playing, 0) << "the body is skipped: the stop behind it runs";

  root->playing = 1;
  // Slot 62 answers with the offset at which the block goes on. Byte 8 is the end word, so the
  // stop at byte 4 is passed over.
  answers_[62] = BlockOffset(11) + 8;  // on at the end word
  RunBlock(11);
  ASSERT_EQ(Between().size(), 1u);
  EXPECT_EQ(Between()[0].slot, 62u);
  EXPECT_EQ(Between()[0].words[0], BlockOffset(11) + 4) << "the block offset behind the opcode";
  EXPECT_EQ(root->playing, 1);

  // Slot 9 names the new target. The stop hits the kid here, and the root in the second run, where
  // the answer is 0.
  answers_[9] = Kid();
  kid->playing = 1;
  RunBlock(12);
  EXPECT_EQ(kid->playing, 0);
  answers_[9] = 0;
  root->playing = 1;
  RunBlock(12);
  EXPECT_EQ(root->playing, 0) << "no object: the target stays";
}

TEST_F(ActionBlocks, ButtonActionsRunTheEntriesTheEventMatches) {
  builder_.Names(game::kFocusItemNames, {"go"});
  const uint32_t root = builder_.Sprite(2);
  // The three actions leave different marks: stop clears playing, next frame moves the timeline on
  // and clears playing, play sets it.
  const int press = builder_.ActionBlock(Code({game::kOpStop, 0}));
  const int key_a = builder_.ActionBlock(Code({game::kOpNextFrame, 0}));
  const int key_b = builder_.ActionBlock(Code({game::kOpPlay, 0}));
  // Each entry pairs a condition with a block. 0x1061 and 0x1062 share the bits 0x1060, yet only
  // the key that is equal may run, while 0x300 matches any event that shares one of its bits.
  const uint32_t button = builder_.ButtonWithActions(0, 10, 10, 0, {{0x300, press}, {0x1061, key_a}, {0x1062, key_b}});
  const uint32_t empty = builder_.Button(1);
  builder_.Matrix(1, 0, 0, 1, 0, 0);
  builder_.Frame(root, {UiMovieBuilder::PlaceMatrix(0, button, -1, 0), UiMovieBuilder::PlaceMatrix(1, empty, -1, 0)});
  builder_.Frame(root, {});
  // A third frame gives key a's action room to run twice by mistake; that would show as frame 2.
  builder_.Frame(root, {});
  builder_.Root(root);
  ASSERT_EQ(Instantiate(PlaceMovie(builder_)), 1u);
  game::AdvanceMoviePlayer(Player(), 1.0f);
  const uint32_t record = game::FindHostObjectById(Player(), 0);
  ASSERT_NE(record, 0u);
  const auto b = *game::GuestRef<game::ButtonRecord>(record);
  EXPECT_EQ(b.entryCount, 3u);
  // Three entries of 8 bytes each.
  EXPECT_EQ(b.endOfEntries - b.firstEntry, 24u);
  EXPECT_EQ(b.state, 1u);
  EXPECT_EQ(b.owner, Root());

  auto r = ObjectAt(Root());
  r->playing = 1;
  // 0x1061 has no bit in common with 0x300, so the press entry stays out as well.
  game::RunButtonActions(record, 0x1061);
  EXPECT_EQ(r->currentFrame, 1) << "key a: next frame";
  EXPECT_EQ(r->playing, 0);
  game::RunButtonActions(record, 0x1062);
  EXPECT_EQ(r->playing, 1) << "key b: play; key a's entry skipped";
  EXPECT_EQ(r->currentFrame, 1);
  game::RunButtonActions(record, 0x200);
  EXPECT_EQ(r->playing, 0) << "release shares a bit with 0x300";
  EXPECT_EQ(r->currentFrame, 1);
  r->playing = 1;
  // 0xFFFF would match a condition by its bits, so the unchanged timeline comes from the button
  // having no entries.
  game::RunButtonActions(game::FindHostObjectById(Player(), 1), 0xFFFF);
  EXPECT_EQ(r->playing, 1) << "no entries: nothing runs";
  EXPECT_EQ(game::GuestRef<game::ActionExecutor>(Executor())->button, record) << "the last block's button";
}

// Blocks that read past the movie, name no handler, loop backwards or run
// script opcodes without a context: each ends cleanly, logged once.
TEST_F(ActionBlocks, BlocksThatBreakTheRulesEndAndAreLoggedOnce) {
  vk8test::LogCapture log;
  // Set before the movie is built, because the log lines counted below carry the name.
  builder_.Name("broken");
  // Block 0 has an opcode without a handler, block 1 a script opcode. The jump in block 2 takes 8
  // bytes and its distance counts from behind them, so -8 leads back to the jump itself. The tail
  // is a stop followed by a goto whose operand would lie past the end.
  Build({Code({200, 0}), Code({game::kOpForwardToScript, game::kOpStop, 0}), Code({game::kOpJump, uint32_t(-8)})},
        Code({game::kOpStop, game::kOpGotoFrame}));
  ObjectAt(Root())->playing = 1;
  // The second round repeats each failure, to show that it is not logged again.
  for (int i = 0; i < 2; ++i) {
    for (std::size_t b = 0; b < 3; ++b) RunBlock(b);
    // The endless jump ends by using up the player's opcode budget. Without a new one the next
    // round and the tail block could not run.
    game::ResetOpcodeBudget(Player());
  }
  EXPECT_EQ(ObjectAt(Root())->playing, 1) << "the stop behind the script opcode never ran";
  // The last bytes of the movie: the goto has no operand.
  RunBlock(3);
  // The stop before the broken goto did run: a block keeps the effects it had before it was ended.
  EXPECT_EQ(ObjectAt(Root())->playing, 0);
  EXPECT_EQ(ObjectAt(Root())->hold, 0) << "the goto did not run";
  EXPECT_EQ(ObjectAt(Root())->currentFrame, 0);
  // Repeated for the count of the operand message, which the loop above does not cover.
  RunBlock(3);
  // Counts the captured lines with this movie's prefix and text, so messages of other movies do
  // not matter.
  auto count = [&](const std::string& text) {
    size_t n = 0;
    for (const auto& line : log.Lines()) n += line.find("[ui] movie 'broken': " + text) != std::string::npos ? 1 : 0;
    return n;
  };
  EXPECT_EQ(count("opcode without a handler: block ended"), 1u);
  EXPECT_EQ(count("script that does not end: stopped for this frame: block ended"), 1u);
  EXPECT_EQ(count("script opcode without a script context: block ended"), 1u);
  EXPECT_EQ(count("operands past the end of the movie: block ended"), 1u);
}

// An opcode word is read only when all four of its bytes lie inside the
// bytes the movie's check covered: a jump to the last word of the checked
// bytes runs the opcode there; one to two bytes before the end (a word
// half outside) ends the block without reading it.
TEST_F(ActionBlocks, AnOpcodeWordIsReadOnlyWhollyInsideTheCheckedBytes) {
  vk8test::LogCapture log;
  builder_.Name("edge");
  // There are no other blocks, so the tail is block 0. Its six words take 24 bytes: the jump, its
  // distance, which jump_to fills in, and four end words.
  Build({}, Code({game::kOpJump, 0, game::kOpEnd, game::kOpEnd, game::kOpEnd, game::kOpEnd}));
  const uint64_t extent = game::CheckedMovieExtent(resource_);
  ASSERT_GE(extent, uint64_t(tail_) + 24);
  // Puts a stop into the last checked word, where running it clears playing.
  WriteBE<uint32_t>(resource_ + uint32_t(extent) - 4, game::kOpStop);
  // The distance counts from behind the jump's two words, so the target less tail_ + 8 is stored.
  // It is written into the placed movie, so each call redirects the same block.
  const auto jump_to = [&](uint64_t at) { WriteBE<uint32_t>(resource_ + tail_ + 4, uint32_t(at - (tail_ + 8))); };
  ObjectAt(Root())->playing = 1;
  // Two bytes of this word lie inside the checked bytes and two outside.
  jump_to(extent - 2);
  RunBlock(0);
  EXPECT_EQ(ObjectAt(Root())->playing, 1) << "nothing read";
  EXPECT_TRUE(log.Contains("[ui] movie 'edge': program counter outside the movie: block ended"));
  EXPECT_FALSE(log.Contains("opcode without a handler")) << "the half word was not taken for an opcode";
  jump_to(extent - 4);
  // Gives the second run a full budget, whatever the first one used.
  game::ResetOpcodeBudget(Player());
  RunBlock(0);
  EXPECT_EQ(ObjectAt(Root())->playing, 0) << "the last whole word ran";
}

TEST_F(ActionBlocks, TheExecutorTakesTheMoviesContextOnlyWhenTheMovieHasScripts) {
  Build({});
  auto e = game::GuestRef<game::ActionExecutor>(Executor());
  EXPECT_EQ(e->player, Player());
  EXPECT_EQ(e->scriptContext, 0u) << "no scripts flag: no context";
  auto p = game::PlayerAt(Player());
  // The player now has a context but the movie still lacks the flag, which separates the two
  // conditions.
  p->scriptContext = kContext;
  calls_.clear();
  // Instantiating the movie has bound the executor once already; binding it again makes it decide
  // anew with the changed player.
  game::BindDisplayObjectOwner(Executor(), Player());
  EXPECT_EQ(e->scriptContext, 0u) << "a context the movie does not ask for stays out";
  EXPECT_TRUE(calls_.empty());
  // Sets the scripts flag in the placed movie itself; the binding reads it from there.
  WriteBE<uint32_t>(resource_ + 72, ReadBE<uint32_t>(resource_ + 72) | game::kMovieHasScripts);
  game::BindDisplayObjectOwner(Executor(), Player());
  EXPECT_EQ(e->scriptContext, kContext);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].slot, 1u) << "the context is completed for its player";
  EXPECT_EQ(calls_[0].words[0], Player());
  // Takes the recording context away from the player again before the fixture ends the movie.
  p->scriptContext = 0;
}

}  // namespace
