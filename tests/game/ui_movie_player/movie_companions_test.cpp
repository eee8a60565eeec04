// The default drawer's movie function calls (the built-in names switch the
// handle's direction source and busy word, other names reach the screen's
// listener) and the default sound hook's callbacks.
#include <gtest/gtest.h>

#include <string>

#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_movie_player/movie_companions.h"
#include "game/ui_movie_player/movie_numbering.h"
#include "game/ui_movie_player/update_pass.h"
#include "guest_test.h"
#include "rex/ppc/guest_call.h"
#include "ui_movie_fixture.h"

namespace {

using vk8test::UiMovieBuilder;

std::string Text(uint32_t address) { return reinterpret_cast<const char*>(game::GuestToHost(address)); }

class MovieCompanions : public vk8test::UiMovieTest {
 protected:
  static constexpr uint32_t kListener = 0x4D780000;  // {class table}, its 23 slots at +0x10

  void SetUp() override {
    UiMovieTest::SetUp();
    Claim(kListener, 0x10 + 4 * 23);
    WriteBE<uint32_t>(kListener, kListener + 0x10);
    WriteBE<uint32_t>(kListener + 0x10 + 4 * 22, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      heard_.push_back(Text(ctx.r4.u32) + " " + std::to_string(ctx.r5.u32 == Root()));
    }));
    game::HandleAt(kHandle)->listener = kListener;
    UiMovieBuilder b;
    b.Names(game::kFunctionNames, {"busy", "go", "pad_off", "pad_on"});
    b.Names(game::kSoundNames, {"ding"});
    const uint32_t root = b.Sprite(1);
    b.Frame(root, {});
    b.Root(root);
    ASSERT_EQ(Instantiate(PlaceMovie(b)), 1u);
  }
  void Call(const std::string& name) {
    game::SendHostCommand(Player(), uint32_t(Index(name)), Root(), 0);
  }
  int32_t Index(const std::string& name) const {
    const char* names[] = {"busy", "go", "pad_off", "pad_on"};
    for (int32_t i = 0; i < 4; ++i) {
      if (name == names[i]) return i;
    }
    return 99;
  }
  std::vector<std::string> heard_;
};

TEST_F(MovieCompanions, BuiltInFunctionsSwitchTheHandleAndOthersReachTheListener) {
  auto h = game::HandleAt(kHandle);
  h->directionSource = 1;
  Call("pad_off");
  EXPECT_EQ(h->directionSource, 0);
  Call("pad_on");
  EXPECT_EQ(h->directionSource, 1);
  EXPECT_EQ(h->busy, 0u);
  Call("busy");
  EXPECT_EQ(h->busy, 1u);
  EXPECT_TRUE(heard_.empty());
  Call("go");
  EXPECT_EQ(heard_, (std::vector<std::string>{"go 1"})) << "the name, and the target unchanged";
  Call("nothing");  // an index past the movie's function names
  EXPECT_EQ(heard_.size(), 1u);
  // Without the handle's addresses the built-in names go to the listener.
  auto d = game::GuestRef<game::MovieDrawer>(game::PlayerAt(Player())->drawer);
  d->busyWord = 0;
  Call("busy");
  EXPECT_EQ(heard_.back(), "busy 1");
}

TEST_F(MovieCompanions, SoundsReachTheCallbacksWithTheirNameFirst) {
  const uint32_t hook = game::PlayerAt(Player())->soundHook;
  std::vector<std::string> calls;
  auto s = game::GuestRef<game::MovieSoundHook>(hook);
  Claim(0x4D781000, 8);
  rex::WriteGuestString(0x4D781000, "ding");
  rex::CallGuest(game::VirtualRoutine(hook, 2), hook, uint32_t(0x4D781000), uint32_t(1), 0.5f);
  rex::CallGuest(game::VirtualRoutine(hook, 3), hook, uint32_t(0x4D781000));
  EXPECT_TRUE(calls.empty()) << "no callbacks: nothing";
  s->startCallback = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    calls.push_back("start " + Text(ctx.r3.u32) + " " + std::to_string(ctx.r4.u32) + " " + std::to_string(ctx.f1.f64));
  });
  s->stopCallback = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) { calls.push_back("stop " + Text(ctx.r3.u32)); });
  rex::CallGuest(game::VirtualRoutine(hook, 2), hook, uint32_t(0x4D781000), uint32_t(1), 0.5f);
  rex::CallGuest(game::VirtualRoutine(hook, 3), hook, uint32_t(0x4D781000));
  EXPECT_EQ(calls, (std::vector<std::string>{"start ding 1 " + std::to_string(0.5), "stop ding"}));
}

}  // namespace
