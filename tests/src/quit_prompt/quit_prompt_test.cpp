// The quit prompt on a window of its own, drawn by the overlay layer, with a
// clock moved by hand: what opens it, which keys and buttons answer it and
// when, what it draws, and what each answer does.
#include "vk8/quit_prompt/quit_prompt.h"

#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "guest_test.h"
#include "host_test.h"
#include "overlay_window.h"
#include "rex/cvar.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/window.h"
#include "vk8/overlay_keys/overlay_keys.h"

namespace {

constexpr uint64_t kNsPerMs = 1'000'000;
constexpr uint32_t kBoth = vk8::pad::kBack | vk8::pad::kStart;

class QuitPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(overlay_.ok());
    window_ = &overlay_.window();
    drawer_ = &overlay_.drawer();
    window_->AddInputListener(&after_, 0);
    vk8::AttachOverlayKeys(window_, &overlay_.context());
    vk8::InstallQuitPrompt(drawer_);
  }
  void TearDown() override {
    vk8::UninstallQuitPrompt();
    vk8::DetachOverlayKeys();
    for (uint32_t user = 0; user < 4; ++user) vk8::OverlaySeesPad(user, 0, 0, 0);
    rex::cvar::SetFlag("vk8_quit_key", "Escape");
    rex::cvar::SetFlag("vk8_quit_prompt", "true");
    window_->RemoveInputListener(&after_);
  }

  bool KeyDown(SDL_Scancode scancode, bool repeat = false) {
    after_.heard = false;
    vk8test::KeyDown(*window_, scancode, repeat);
    return after_.heard;
  }
  // A controller's buttons read by the game: down, then up.
  void PadPress(uint32_t buttons) {
    vk8::OverlaySeesPad(0, buttons, 0, 0);
    vk8::OverlaySeesPad(0, 0, 0, 0);
  }
  void AdvanceMs(uint64_t ms) { clock_.Advance(ms * kNsPerMs); }
  void Paint() { overlay_.Paint(); }
  std::vector<std::string> QuitLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : log_.Lines())
      if (line.find("[quit]") != std::string::npos) lines.push_back(line.substr(line.find("[quit]")));
    return lines;
  }
  // The prompt's window in the last frame drawn, or null.
  ImGuiWindow* PromptWindow() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(drawer_->imgui_context());
    ImGuiWindow* window = ImGui::FindWindowByName("##vk8_quit");
    ImGui::SetCurrentContext(previous);
    return window && window->Active ? window : nullptr;
  }
  // Whether a draw list of the last frame holds a vertex of that colour.
  bool FrameHasColour(ImU32 colour) {
    bool found = false;
    if (ImDrawData* data = overlay_.DrawData()) {
      for (int i = 0; i < data->CmdListsCount && !found; ++i)
        for (const ImDrawVert& v : data->CmdLists[i]->VtxBuffer)
          if (v.col == colour) found = true;
    }
    return found;
  }

  struct Listener final : rex::ui::WindowInputListener {
    void OnKeyEvent(rex::ui::KeyEvent&) override { heard = true; }
    bool heard = false;
  } after_;
  vk8test::LogCapture log_;
  vk8test::TestClock clock_{1'000'000'000, 50'000 * kNsPerMs};
  vk8test::OverlayWindow overlay_{1280, 720};
  rex::ui::Window* window_ = nullptr;
  rex::ui::ImGuiDrawer* drawer_ = nullptr;
};

TEST_F(QuitPromptTest, TheQuitKeyAsksAndTheDrawnPromptDimsTheGame) {
  EXPECT_FALSE(KeyDown(SDL_SCANCODE_ESCAPE)) << "the quit key is kept from the game";
  ASSERT_NE(vk8::OpenQuitPrompt(), nullptr);
  EXPECT_TRUE(vk8::OverlayIsOpen());
  EXPECT_EQ(QuitLines(), std::vector<std::string>{"[quit] asking whether to quit"});
  // Dear ImGui sizes an auto-sized window from the frames before.
  for (int i = 0; i < 3; ++i) Paint();
  ImGuiWindow* window = PromptWindow();
  ASSERT_NE(window, nullptr);
  // Centred on the display; as wide as the two buttons, their gap and the
  // margins (unit 1 at 720 lines).
  EXPECT_NEAR(window->Pos.x + window->Size.x / 2, 640, 1);
  EXPECT_NEAR(window->Pos.y + window->Size.y / 2, 360, 1);
  EXPECT_NEAR(window->Size.x, 2 * 250 + 16 + 2 * 30, 1);
  EXPECT_TRUE(FrameHasColour(IM_COL32(8, 10, 12, 165))) << "the dimmed screen";
  EXPECT_TRUE(FrameHasColour(IM_COL32(191, 245, 46, 255))) << "the accent bar";
  // A second quit key goes to the prompt, not to a second prompt.
  rex::ui::ImGuiDialog* prompt = vk8::OpenQuitPrompt();
  EXPECT_FALSE(KeyDown(SDL_SCANCODE_ESCAPE));
  EXPECT_EQ(vk8::OpenQuitPrompt(), prompt);
  EXPECT_EQ(QuitLines().size(), 1u);
}

TEST_F(QuitPromptTest, PressesOfTheFirst300MsDoNothingNowOrLater) {
  KeyDown(SDL_SCANCODE_ESCAPE);
  AdvanceMs(100);
  KeyDown(SDL_SCANCODE_RETURN);
  vk8::OverlaySeesPad(0, vk8::pad::kA, 0, 0);
  Paint();
  AdvanceMs(199);
  Paint();
  AdvanceMs(1);
  // A still held: no new press.
  vk8::OverlaySeesPad(0, vk8::pad::kA, 0, 0);
  Paint();
  Paint();
  ASSERT_NE(vk8::OpenQuitPrompt(), nullptr);
  EXPECT_EQ(QuitLines().size(), 1u);
  // B pressed once the input armed goes back to the game.
  vk8::OverlaySeesPad(0, vk8::pad::kA | vk8::pad::kB, 0, 0);
  Paint();
  EXPECT_EQ(QuitLines().back(), "[quit] back to the game");
  Paint();
  EXPECT_EQ(vk8::OpenQuitPrompt(), nullptr) << "destroyed after the frame";
  EXPECT_FALSE(vk8::OverlayIsOpen());
  // The buttons are still down: the game does not see them yet.
  EXPECT_TRUE(vk8::OverlaySeesPad(0, vk8::pad::kA | vk8::pad::kB, 0, 0));
}

TEST_F(QuitPromptTest, EachAnswerAndWhatItDoes) {
  struct Case {
    std::string quit_key;
    std::vector<SDL_Scancode> keys;
    uint32_t pad;
    uint64_t wait_ms;
    std::string line;  // empty: still asking
  };
  const Case cases[] = {
      {"Escape", {SDL_SCANCODE_ESCAPE}, 0, 300, "[quit] back to the game"},
      {"Escape", {SDL_SCANCODE_BACKSPACE}, 0, 300, ""},
      {"Escape", {}, vk8::pad::kB, 300, "[quit] back to the game"},
      {"Escape", {}, vk8::pad::kX, 300, ""},
      {"Escape", {SDL_SCANCODE_Y}, 0, 300, "[quit] on to the achievements list"},
      {"Escape", {SDL_SCANCODE_F7}, 0, 300, "[quit] on to the achievements list"},
      {"Escape", {}, vk8::pad::kY, 300, "[quit] on to the achievements list"},
      // The quit key is tested first: set to Enter, Enter cancels.
      {"Return", {SDL_SCANCODE_RETURN}, 0, 300, "[quit] back to the game"},
      // The achievements win over cancel, and quit over both.
      {"Escape", {SDL_SCANCODE_Y, SDL_SCANCODE_ESCAPE}, 0, 300, "[quit] on to the achievements list"},
      {"Escape", {SDL_SCANCODE_ESCAPE}, vk8::pad::kA, 300, "[quit] the player chose to quit; closing the window"},
      // Given up after 30 s, even with the input never armed.
      {"Escape", {}, 0, 30'000, "[quit] back to the game"},
      {"Escape", {}, 0, 29'999, ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(rex::cvar::SetFlag("vk8_quit_key", c.quit_key));
    vk8::UninstallQuitPrompt();
    vk8::InstallQuitPrompt(drawer_);
    log_.Clear();
    const SDL_Scancode open_key = c.quit_key == "Return" ? SDL_SCANCODE_RETURN : SDL_SCANCODE_ESCAPE;
    KeyDown(open_key);
    ASSERT_NE(vk8::OpenQuitPrompt(), nullptr);
    Paint();
    AdvanceMs(c.wait_ms);
    for (SDL_Scancode key : c.keys) KeyDown(key);
    // An auto-repeat answers nothing.
    KeyDown(SDL_SCANCODE_RETURN, true);
    if (c.pad) PadPress(c.pad);
    Paint();
    const std::vector<std::string> lines = QuitLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.size(), c.line.empty() ? 1u : 2u) << c.line;
    if (!c.line.empty()) {
      EXPECT_EQ(lines.back(), c.line);
    }
    for (uint32_t user = 0; user < 4; ++user) vk8::OverlaySeesPad(user, 0, 0, 0);
  }
}

TEST_F(QuitPromptTest, QuittingClosesTheWindowAndIgnoresEverythingAfter) {
  KeyDown(SDL_SCANCODE_ESCAPE);
  AdvanceMs(300);
  KeyDown(SDL_SCANCODE_RETURN);
  Paint();
  EXPECT_EQ(QuitLines().back(), "[quit] the player chose to quit; closing the window");
  EXPECT_EQ(window_->state(), rex::ui::WindowState::kOpen) << "the close is queued";
  // Further input changes nothing while it closes.
  KeyDown(SDL_SCANCODE_ESCAPE);
  PadPress(vk8::pad::kB | vk8::pad::kY);
  Paint();
  AdvanceMs(60'000);
  Paint();
  EXPECT_EQ(QuitLines().size(), 2u);
  EXPECT_NE(vk8::OpenQuitPrompt(), nullptr) << "stays on screen until the process ends";
  overlay_.context().ExecutePendingFunctionsFromUIThread();
  EXPECT_NE(window_->state(), rex::ui::WindowState::kOpen);
}

TEST_F(QuitPromptTest, BackAndStartAskOncePerHoldAndTheFlagTurnsThePromptOff) {
  vk8::OverlaySeesPad(0, kBoth, 0, 0);
  AdvanceMs(999);
  vk8::OverlaySeesPad(0, kBoth, 0, 0);
  EXPECT_EQ(vk8::OpenQuitPrompt(), nullptr);
  AdvanceMs(1);
  vk8::OverlaySeesPad(0, kBoth, 0, 0);
  ASSERT_NE(vk8::OpenQuitPrompt(), nullptr);
  AdvanceMs(300);
  KeyDown(SDL_SCANCODE_ESCAPE);
  Paint();
  Paint();
  EXPECT_EQ(vk8::OpenQuitPrompt(), nullptr);
  // Still held after the prompt closed: it does not ask again.
  AdvanceMs(5000);
  vk8::OverlaySeesPad(0, kBoth, 0, 0);
  vk8::OverlaySeesPad(0, kBoth, 0, 0);
  EXPECT_EQ(vk8::OpenQuitPrompt(), nullptr);
  EXPECT_EQ(QuitLines().size(), 2u);

  // Off: the quit key is still kept from the game, but nothing opens.
  ASSERT_TRUE(rex::cvar::SetFlag("vk8_quit_prompt", "false"));
  EXPECT_FALSE(KeyDown(SDL_SCANCODE_ESCAPE));
  EXPECT_EQ(vk8::OpenQuitPrompt(), nullptr);
  vk8::OverlaySeesPad(0, 0, 0, 0);
  vk8::OverlaySeesPad(0, kBoth, 0, 0);
  AdvanceMs(1000);
  vk8::OverlaySeesPad(0, kBoth, 0, 0);
  EXPECT_EQ(vk8::OpenQuitPrompt(), nullptr);
  EXPECT_EQ(QuitLines().size(), 2u);
}

}  // namespace
