// The movie script context's calls of its top operands: one value or two
// taken from the stack whatever the call answers, a value without a count
// passed without touching one, and a stack too short for the call.
#include <gtest/gtest.h>

#include "game/ui_movie_player/movie_script_context.h"
#include "script_context_fixture.h"

namespace {

using S = game::ScriptContextSlot;

class MovieScriptContext : public vk8test::ScriptContextTest {
 protected:
  void SetUp() override {
    ScriptContextTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterMoviePlayerRoutines);
    SetUpContext();
  }
};

TEST_F(MovieScriptContext, TheCallsTakeOneAndTwoValuesFromTheStack) {
  for (int i = 0; i < 4; ++i) PushInt(i);
  const uint32_t kept = Entry(3);
  Slot(S::CallTopOperand, {0});
  EXPECT_EQ(Depth(), 3u);
  Slot(S::CallTopTwoOperands, {0});
  EXPECT_EQ(Depth(), 1u);
  EXPECT_EQ(Entry(), kept) << "the bottom value stays";
  EXPECT_EQ(EntryCount(), 1u) << "its count untouched";
  EXPECT_FALSE(game::ScriptContextFaulted(context_));
}

TEST_F(MovieScriptContext, AValueWithoutACountIsPassedAndReleasedWithoutOne) {
  PushInt(7);
  const uint32_t value = Entry();
  Claim(0x4D004000, 8);
  WriteBE<uint32_t>(0x4D004000, value);
  WriteBE<uint32_t>(0x4D004004, 0);
  ASSERT_TRUE(game::PushRef(context_, 0x4D004000));
  EXPECT_EQ(Entry(), value);
  EXPECT_EQ(EntryCount(), 0u);
  Slot(S::CallTopOperand, {0});
  EXPECT_EQ(Depth(), 1u);
  EXPECT_EQ(Entry(), value);
  EXPECT_EQ(EntryCount(), 1u) << "the counted reference below kept its one count";
}

TEST_F(MovieScriptContext, AStackTooShortGivesUndefinedValuesAndTheFault) {
  PushInt(1);
  Slot(S::CallTopTwoOperands, {0});
  EXPECT_EQ(Depth(), 0u);
  EXPECT_TRUE(game::ScriptContextFaulted(context_)) << "the second value was missing";
  game::ClearScriptContextFault(context_);
  Slot(S::CallTopOperand, {0});
  EXPECT_EQ(Depth(), 0u);
  EXPECT_TRUE(game::ScriptContextFaulted(context_));
}

}  // namespace
