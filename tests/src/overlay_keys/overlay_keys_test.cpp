// The overlay input on a window of its own with a clock moved by hand: which
// keys run the actions or reach the overlay's queue, who owns a controller,
// and Back + Start held for a second.
#include "vk8/overlay_keys/overlay_keys.h"

#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "guest_test.h"
#include "host_test.h"
#include "rex/cvar.h"
#include "rex/ui/sdl_windowed_app_context.h"
#include "rex/ui/window.h"

namespace {

constexpr uint64_t kNsPerMs = 1'000'000;

class OverlayKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(context_.Initialize());
    window_ = rex::ui::Window::Create(context_, "overlay keys test", 640, 360);
    ASSERT_TRUE(window_);
    window_->Open();
    window_->AddInputListener(&after_, 0);
    vk8::AttachOverlayKeys(window_.get(), &context_);
    vk8::SetQuitAction([this] { runs_.push_back("quit"); });
    vk8::SetAchievementsAction([this] { runs_.push_back("achievements"); });
  }
  void TearDown() override {
    vk8::DetachOverlayKeys();
    // Controllers go back to the game, combinations end.
    for (uint32_t user = 0; user < 4; ++user) vk8::OverlaySeesPad(user, 0, 0, 0);
    vk8::TakeOverlayKeys();
    vk8::TakePadPresses();
    rex::cvar::SetFlag("vk8_quit_key", "Escape");
    rex::cvar::SetFlag("vk8_achievements_key", "F7");
    window_->RemoveInputListener(&after_);
  }

  // One key going down; whether a listener after the overlay keys heard it.
  bool KeyDown(SDL_Scancode scancode, bool repeat = false) {
    after_.heard = false;
    vk8test::KeyDown(*window_, scancode, repeat);
    return after_.heard;
  }
  void AdvanceMs(uint64_t ms) { clock_.Advance(ms * kNsPerMs); }

  struct Listener final : rex::ui::WindowInputListener {
    void OnKeyEvent(rex::ui::KeyEvent&) override { heard = true; }
    bool heard = false;
  } after_;
  vk8test::TestClock clock_{1'000'000'000, 50'000 * kNsPerMs};
  rex::ui::SDLWindowedAppContext context_;
  std::unique_ptr<rex::ui::Window> window_;
  std::vector<std::string> runs_;
};

TEST_F(OverlayKeysTest, WithoutAnOverlayTheTwoKeysRunTheirActionsOncePerPress) {
  struct Case {
    std::string quit_key, achievements_key;
    SDL_Scancode key;
    bool repeat;
    std::vector<std::string> runs;
    bool reaches_the_game;
  };
  const Case cases[] = {
      {"Escape", "F7", SDL_SCANCODE_ESCAPE, false, {"quit"}, false},
      {"Escape", "F7", SDL_SCANCODE_F7, false, {"achievements"}, false},
      // An auto-repeat runs nothing and is still kept from the game.
      {"Escape", "F7", SDL_SCANCODE_ESCAPE, true, {}, false},
      {"Escape", "F7", SDL_SCANCODE_F10, false, {}, true},
      {"F10", "F7", SDL_SCANCODE_F10, false, {"quit"}, false},
      {"F10", "F7", SDL_SCANCODE_ESCAPE, false, {}, true},
      // One key for both: the quit key is tested first.
      {"F9", "F9", SDL_SCANCODE_F9, false, {"quit"}, false},
      // The keypad's Enter is Return.
      {"Return", "F7", SDL_SCANCODE_KP_ENTER, false, {"quit"}, false},
      // A name no key has matches nothing.
      {"Esc", "Bogus", SDL_SCANCODE_ESCAPE, false, {}, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(rex::cvar::SetFlag("vk8_quit_key", c.quit_key));
    ASSERT_TRUE(rex::cvar::SetFlag("vk8_achievements_key", c.achievements_key));
    runs_.clear();
    EXPECT_EQ(KeyDown(c.key, c.repeat), c.reaches_the_game) << c.quit_key << " " << c.key;
    EXPECT_EQ(runs_, c.runs) << c.quit_key << " " << c.key;
  }
  // Without the action the key goes on to the game.
  vk8::SetQuitAction(nullptr);
  EXPECT_TRUE(KeyDown(SDL_SCANCODE_ESCAPE));
}

TEST_F(OverlayKeysTest, AnOpenOverlayQueuesItsKeysAndLeavesTheRestToTheGame) {
  vk8::OverlayOpened();
  EXPECT_TRUE(vk8::OverlayIsOpen());
  // Swallowed and queued: the two keys, the navigation keys and Y.
  const std::vector<std::pair<SDL_Scancode, uint16_t>> queued = {
      {SDL_SCANCODE_ESCAPE, 27}, {SDL_SCANCODE_F7, 118},      {SDL_SCANCODE_BACKSPACE, 8}, {SDL_SCANCODE_RETURN, 13},
      {SDL_SCANCODE_PAGEUP, 33}, {SDL_SCANCODE_PAGEDOWN, 34}, {SDL_SCANCODE_END, 35},      {SDL_SCANCODE_HOME, 36},
      {SDL_SCANCODE_LEFT, 37},   {SDL_SCANCODE_UP, 38},       {SDL_SCANCODE_RIGHT, 39},    {SDL_SCANCODE_DOWN, 40},
      {SDL_SCANCODE_Y, 89}};
  for (const auto& [scancode, code] : queued) EXPECT_FALSE(KeyDown(scancode)) << code;
  EXPECT_FALSE(KeyDown(SDL_SCANCODE_DOWN, true));
  // Other letters go on to the game.
  EXPECT_TRUE(KeyDown(SDL_SCANCODE_A));
  EXPECT_TRUE(KeyDown(SDL_SCANCODE_F10));
  EXPECT_TRUE(runs_.empty()) << "an open overlay runs no action";
  std::vector<vk8::OverlayKey> keys = vk8::TakeOverlayKeys();
  ASSERT_EQ(keys.size(), queued.size() + 1);
  for (size_t i = 0; i < queued.size(); ++i) {
    EXPECT_EQ(keys[i].code, queued[i].second);
    EXPECT_FALSE(keys[i].repeat);
  }
  EXPECT_EQ(keys.back().code, 40);
  EXPECT_TRUE(keys.back().repeat);
  EXPECT_TRUE(vk8::TakeOverlayKeys().empty()) << "taken once";

  // The 65th key of a frame is dropped, but still kept from the game.
  for (int i = 0; i < 65; ++i) EXPECT_FALSE(KeyDown(SDL_SCANCODE_UP));
  EXPECT_EQ(vk8::TakeOverlayKeys().size(), vk8::kOverlayKeyQueueLimit);

  // A second overlay keeps the first one's keys; the last to close hands the
  // keys back.
  KeyDown(SDL_SCANCODE_UP);
  vk8::OverlayOpened();
  EXPECT_EQ(vk8::TakeOverlayKeys().size(), 1u);
  vk8::OverlayClosed();
  EXPECT_TRUE(vk8::OverlayIsOpen());
  vk8::OverlayClosed();
  vk8::OverlayClosed();
  EXPECT_FALSE(vk8::OverlayIsOpen());
  EXPECT_FALSE(KeyDown(SDL_SCANCODE_ESCAPE));
  EXPECT_EQ(runs_, std::vector<std::string>{"quit"});
  vk8::OverlayOpened();
  EXPECT_TRUE(vk8::OverlayIsOpen()) << "never went below 0";
  vk8::DetachOverlayKeys();
  EXPECT_FALSE(vk8::OverlayIsOpen()) << "detaching forgets every overlay";
  EXPECT_TRUE(KeyDown(SDL_SCANCODE_ESCAPE)) << "no listener once detached";
}

TEST_F(OverlayKeysTest, PressesReachTheOverlayOnlyOnceItsInputIsArmed) {
  vk8::OverlayOpened();
  AdvanceMs(100);
  EXPECT_FALSE(vk8::OverlayInputArmed());
  EXPECT_TRUE(vk8::OverlaySeesPad(0, vk8::pad::kA, 0, 0)) << "owned from the first read";
  AdvanceMs(199);
  EXPECT_FALSE(vk8::OverlayInputArmed());
  AdvanceMs(1);
  EXPECT_TRUE(vk8::OverlayInputArmed());
  // A held before the input armed is never delivered while it stays down.
  EXPECT_TRUE(vk8::OverlaySeesPad(0, vk8::pad::kA, 0, 0));
  EXPECT_EQ(vk8::TakePadPresses(), 0u);
  EXPECT_EQ(vk8::HeldPadButtons(), vk8::pad::kA);
  // New presses on any pad are gathered until taken, each once.
  EXPECT_TRUE(vk8::OverlaySeesPad(0, vk8::pad::kA | vk8::pad::kB, 0, 0));
  EXPECT_TRUE(vk8::OverlaySeesPad(2, vk8::pad::kY, 0, 0));
  EXPECT_EQ(vk8::HeldPadButtons(), vk8::pad::kA | vk8::pad::kB | vk8::pad::kY);
  EXPECT_EQ(vk8::TakePadPresses(), vk8::pad::kB | vk8::pad::kY);
  EXPECT_EQ(vk8::TakePadPresses(), 0u);
  // Released and pressed again: a new press.
  vk8::OverlaySeesPad(0, 0, 0, 0);
  vk8::OverlaySeesPad(0, vk8::pad::kA, 0, 0);
  EXPECT_EQ(vk8::TakePadPresses(), vk8::pad::kA);
  // A user index of 4 or more is never hidden.
  EXPECT_FALSE(vk8::OverlaySeesPad(4, vk8::pad::kX, 0, 0));
  EXPECT_EQ(vk8::TakePadPresses(), 0u);
}

TEST_F(OverlayKeysTest, TheLeftStickBeyond20000IsTheDpadForTheOverlays) {
  struct Case {
    int32_t x, y;
    uint32_t dpad;
  };
  const Case cases[] = {{0, 20000, 0},
                        {0, 20001, vk8::pad::kDpadUp},
                        {0, -20000, 0},
                        {0, -20001, vk8::pad::kDpadDown},
                        {-20001, 0, vk8::pad::kDpadLeft},
                        {20001, 0, vk8::pad::kDpadRight},
                        {20000, -20000, 0},
                        {32767, 32767, vk8::pad::kDpadUp | vk8::pad::kDpadRight}};
  vk8::OverlayOpened();
  AdvanceMs(300);
  for (const Case& c : cases) {
    vk8::OverlaySeesPad(1, 0, 0, 0);
    vk8::TakePadPresses();
    EXPECT_TRUE(vk8::OverlaySeesPad(1, 0, c.x, c.y));
    EXPECT_EQ(vk8::TakePadPresses(), c.dpad) << c.x << "," << c.y;
    EXPECT_EQ(vk8::HeldPadButtons(), c.dpad) << c.x << "," << c.y;
  }
}

TEST_F(OverlayKeysTest, AControllerReadWhileAnOverlayWasOpenStaysHiddenUntilItsButtonsAreUp) {
  vk8::OverlayOpened();
  AdvanceMs(400);
  EXPECT_TRUE(vk8::OverlaySeesPad(0, vk8::pad::kB, 0, 0));
  vk8::OverlayClosed();
  // B closed the overlay and is still down: the game does not see it.
  EXPECT_TRUE(vk8::OverlaySeesPad(0, vk8::pad::kB, 0, 0));
  EXPECT_TRUE(vk8::OverlaySeesPad(0, vk8::pad::kB | vk8::pad::kA, 0, 0));
  // Buttons up, the stick still over: the game has the controller again.
  EXPECT_FALSE(vk8::OverlaySeesPad(0, 0, 30000, 0));
  EXPECT_FALSE(vk8::OverlaySeesPad(0, vk8::pad::kB, 0, 0));
  // A controller never read while the overlay was open goes to the game.
  EXPECT_FALSE(vk8::OverlaySeesPad(2, vk8::pad::kA, 0, 0));
}

TEST_F(OverlayKeysTest, BackAndStartHeldForASecondAskOncePerHold) {
  constexpr uint32_t kBoth = vk8::pad::kBack | vk8::pad::kStart;
  EXPECT_FALSE(vk8::OverlaySeesPad(1, kBoth, 0, 0)) << "the game sees the buttons while they are held";
  AdvanceMs(999);
  EXPECT_FALSE(vk8::OverlaySeesPad(1, kBoth, 0, 0));
  EXPECT_TRUE(runs_.empty()) << "999 ms is not enough";
  AdvanceMs(1);
  EXPECT_FALSE(vk8::OverlaySeesPad(1, kBoth, 0, 0));
  EXPECT_EQ(runs_, std::vector<std::string>{"quit"});
  AdvanceMs(5000);
  vk8::OverlaySeesPad(1, kBoth, 0, 0);
  EXPECT_EQ(runs_.size(), 1u) << "once per hold";
  // Either button let go ends the hold; the next one counts from its start.
  vk8::OverlaySeesPad(1, vk8::pad::kBack, 0, 0);
  vk8::OverlaySeesPad(1, kBoth, 0, 0);
  AdvanceMs(999);
  vk8::OverlaySeesPad(1, kBoth, 0, 0);
  EXPECT_EQ(runs_.size(), 1u);
  AdvanceMs(1);
  vk8::OverlaySeesPad(1, kBoth, 0, 0);
  EXPECT_EQ(runs_.size(), 2u);
  // Another controller holds its own combination.
  vk8::OverlaySeesPad(1, 0, 0, 0);
  vk8::OverlaySeesPad(0, kBoth, 0, 0);
  AdvanceMs(1000);
  vk8::SetQuitAction([this] {
    runs_.push_back("quit");
    vk8::OverlayOpened();
  });
  vk8::OverlaySeesPad(0, kBoth, 0, 0);
  EXPECT_EQ(runs_.size(), 3u);
  // While an overlay is open no hold starts.
  vk8::OverlaySeesPad(3, kBoth, 0, 0);
  AdvanceMs(2000);
  EXPECT_TRUE(vk8::OverlaySeesPad(3, kBoth, 0, 0));
  EXPECT_EQ(runs_.size(), 3u);
}

TEST_F(OverlayKeysTest, TheHoldIsPostedOnlyOnceTheAppContextIsKnown) {
  vk8::DetachOverlayKeys();
  vk8::SetQuitAction([this] { runs_.push_back("quit"); });
  constexpr uint32_t kBoth = vk8::pad::kBack | vk8::pad::kStart;
  vk8::OverlaySeesPad(0, kBoth, 0, 0);
  AdvanceMs(1500);
  EXPECT_FALSE(vk8::OverlaySeesPad(0, kBoth, 0, 0));
  EXPECT_TRUE(runs_.empty());
  bool ran = false;
  vk8::RunInUIThread([&] { ran = true; });
  context_.ExecutePendingFunctionsFromUIThread();
  EXPECT_FALSE(ran) << "without an app context the function is dropped";
  vk8::AttachOverlayKeys(window_.get(), &context_);
  EXPECT_EQ(vk8::GameWindow(), window_.get());
  vk8::RunInUIThread([&] { ran = true; });
  EXPECT_FALSE(ran) << "deferred";
  context_.ExecutePendingFunctionsFromUIThread();
  EXPECT_TRUE(ran);
}

}  // namespace
