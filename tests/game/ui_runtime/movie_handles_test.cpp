/*
 * Tests reading and writing a movie's integer variables by name through a handle. The handle's
 * first word leads to an instance, the instance's script-context word leads to kContext, and names
 * are looked up in the global object held there. SetUp lays out that chain for each test. Names
 * pass through one shared guest buffer, so it has to be rewritten before a call that needs a
 * different name.
 */
#include <cstdint>

#include "game/ui_movie_player/movie_player.h"
#include "game/ui_runtime/movie_handles.h"
#include "ui_script_fixture.h"

namespace {

constexpr uint32_t kHandle = 0x40001000;
constexpr uint32_t kOtherHandle = 0x40001040;
constexpr uint32_t kInstance = 0x40001100;
constexpr uint32_t kMovieHandlesName = 0x40001200;
constexpr uint32_t kMovieHandlesResult = 0x40001300;

// A movie whose global object holds "count" (an integer 5), "speed" (a
// number 2.75) and "title" (an object: no integer).
class MovieVariables : public vk8test::UiScriptTest {
 protected:
  void SetUp() override {
    UiScriptTest::SetUp();
    // "lives" and "total" become known symbols but get no member here, which separates a missing
    // member from a wholly unknown name.
    SetUpScript({"count", "lives", "speed", "title", "total"});
    global_ = NewObject();
    HoldIn(kContext + 260, global_);
    count_ = game::NewIntegerCell(5);
    speed_ = game::NewNumberCell(2.75);
    SetMember(global_, "count", count_);
    SetMember(global_, "speed", speed_);
    SetMember(global_, "title", NewObject());
    Claim(kHandle, 0x80);
    Claim(kInstance, 0x100);
    game::InitUiMovieHandle(kHandle);
    // Initialising the handle leaves its player at 0, so the instance has to be stored afterwards.
    WriteBE<uint32_t>(kHandle, kInstance);
    WriteBE<uint32_t>(kInstance + game::kMoviePlayerScriptContext, kContext);
    // The -77 shows whether a failed read touched the result word.
    WriteBE<int32_t>(kMovieHandlesResult, -77);
  }
  // Returns -99 for a failed read, a value that no variable here holds.
  int32_t Get(const char* name) {
    WriteString(kMovieHandlesName, name);
    return rex::CallGuest<uint32_t>(game::kMovieGetIntVariableAddress, kHandle, kMovieHandlesName, kMovieHandlesResult) != 0
               ? ReadBE<int32_t>(kMovieHandlesResult)
               : -99;
  }
  uint32_t global_ = 0, count_ = 0, speed_ = 0;
};

TEST_F(MovieVariables, AFreshHandleHoldsNothing) {
  Claim(kOtherHandle, 44);
  // The fill makes an untouched byte read as 0xAA, distinct from a field set to 0.
  for (uint32_t w = 0; w < 44; w += 4) WriteBE<uint32_t>(kOtherHandle + w, 0xAAAAAAAA);
  rex::CallGuest(game::kInitUiMovieHandleAddress, kOtherHandle);
  auto h = rex::GuestRef<game::UiMovieHandle>(kOtherHandle);
  EXPECT_EQ(h->player, 0u);
  EXPECT_EQ(h->directionSource, 1);
  EXPECT_EQ(h->unused29[0], 0xAA) << "bytes 29 to 31 are left";
  EXPECT_EQ(h->defaultImageTable, 0u);
  EXPECT_EQ(h->listener, 0u);
  EXPECT_EQ(h->resource, 0u);
  WriteString(kMovieHandlesName, "count");
  EXPECT_EQ(game::MovieGetIntVariable(kOtherHandle, kMovieHandlesName, kMovieHandlesResult), 0u);
  EXPECT_EQ(ReadBE<int32_t>(kMovieHandlesResult), -77) << "the result word is not written";
  game::MovieSetIntVariable(kOtherHandle, kMovieHandlesName, 3);  // no instance: nothing
  // An instance without a script context reads nothing either.
  WriteBE<uint32_t>(kOtherHandle, kInstance + 0x40);
  EXPECT_EQ(game::MovieGetIntVariable(kOtherHandle, kMovieHandlesName, kMovieHandlesResult), 0u);
}

TEST_F(MovieVariables, ReadsGoThroughTheIntegerConversion) {
  EXPECT_EQ(Get("count"), 5);
  // 2.75 gives 2, so the fraction is dropped rather than rounded up to 3.
  EXPECT_EQ(Get("speed"), 2) << "a number read through its ToInteger";
  EXPECT_EQ(Get("lives"), -99) << "a symbol the global object lacks";
  EXPECT_EQ(Get("no such name"), -99);
  // An empty name: no look-up at all.
  int finds = 0;
  // The hook counts and then forwards to the real look-up, so reads still work while it is in
  // place.
  fakes_.Add(game::kFindMovieSymbolAddress, [&finds](rex::PPCContext& ctx, uint8_t*) {
    ++finds;
    ctx.r3.s64 = game::FindMovieSymbol(ctx.r3.u32, ctx.r4.s32, ctx.r5.u32);
  });
  EXPECT_EQ(Get(""), -99);
  EXPECT_EQ(finds, 0);
  // Shows the hook really is on the path; without this, the zero count above would prove nothing.
  EXPECT_EQ(Get("count"), 5);
  EXPECT_GT(finds, 0);
}

TEST_F(MovieVariables, WritesReachOnlyAnIntegerMember) {
  WriteString(kMovieHandlesName, "count");
  rex::CallGuest(game::kMovieSetIntVariableAddress, kHandle, kMovieHandlesName, int32_t{-12});
  EXPECT_EQ(rex::Load<int32_t>(count_ + 8), -12);
  WriteString(kMovieHandlesName, "speed");
  game::MovieSetIntVariable(kHandle, kMovieHandlesName, 9);
  EXPECT_EQ(rex::Load<float>(speed_ + 8), 2.75f) << "a number is left as it was";
  // A copy from one movie to another: the target's integer takes the value.
  vk8test::UiScriptTest::SetMember(global_, "total", game::NewIntegerCell(0));
  WriteString(kMovieHandlesName, "count");
  int32_t value = 0;
  // Must succeed, or the word copied next would be a stale one.
  ASSERT_EQ(game::MovieGetIntVariable(kHandle, kMovieHandlesName, kMovieHandlesResult), 1u);
  value = ReadBE<int32_t>(kMovieHandlesResult);
  WriteString(kMovieHandlesName, "total");
  game::MovieSetIntVariable(kHandle, kMovieHandlesName, value);
  EXPECT_EQ(Get("total"), -12);
  EXPECT_EQ(game::HasScriptMember(kContext, kMovieHandlesName), 1u);
  WriteString(kMovieHandlesName, "lives");
  EXPECT_EQ(game::HasScriptMember(kContext, kMovieHandlesName), 0u);
  // A missing member reads as 0, just like a stored 0, so only HasScriptMember tells them apart.
  EXPECT_EQ(game::GetScriptIntMember(kContext, kMovieHandlesName), 0);
}

}  // namespace
