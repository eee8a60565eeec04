// The game's application with its host modules, started through the program
// entry; the guest main thread (a fake entry routine) runs the checks on the
// UI thread while the game would run.
#include "vk8/app/vk8_zareda_app.h"

#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "console/d3d.h"
#include "game/support/system_imports.h"
#include "guest_test.h"
#include "host_test.h"
#include "rex/system/kernel_state.h"
#include "rex/ui/sdl_windowed_app_context.h"
#include "rex/runtime.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/window.h"
#include "vk8/achievements/achievements.h"
#include "vk8/app/guest_function_table.h"
#include "vk8/frame_stats/frame_stats.h"
#include "vk8/quit_prompt/quit_prompt.h"

namespace {

constexpr uint32_t kEntryPoint = 0x820C0100;

class AppTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    dir_.Write("game/default.xex", vk8test::MakeXexImage(vk8test::XexAt(kEntryPoint, 0x4D5307E6)));
  }

  // Runs the program entry with the game's application; while the guest
  // main thread runs, `during` runs on the UI thread. Returns the exit code.
  int RunWhileTheGameRuns(const std::string& plugin, std::function<void(vk8::Vk8ZaredaApp&)> during) {
    vk8::Vk8ZaredaApp* app = nullptr;
    fakes_.Add(kEntryPoint, [&](rex::PPCContext&, uint8_t*) {
      app->app_context().CallInUIThread([&] { during(*app); });
    });
    std::vector<std::string> args = {"vk8_zareda",
                                      "--log_file=" + (dir_.path() / "run.log").string(),
                                      "--game_data_root=" + (dir_.path() / "game").string(),
                                      "--user_data_root=" + (dir_.path() / "user").string(),
                                      "--gpu_plugin=" + plugin,
                                      "--fullscreen=false",
                                      "--vk8_install_content="};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    return rex::ui::RunMain(int(argv.size()), argv.data(), [&](rex::ui::WindowedAppContext& context) {
      auto made = vk8::CreateVk8ZaredaApp(context);
      app = static_cast<vk8::Vk8ZaredaApp*>(made.get());
      return made;
    });
  }

  vk8test::TempDir dir_;
  vk8test::LogCapture log_;
};

TEST_F(AppTest, TheGamesModulesAreInPlaceBeforeTheGameStarts) {
  bool checked = false;
  EXPECT_EQ(RunWhileTheGameRuns("xenos",
                                [&](vk8::Vk8ZaredaApp& app) {
                                  EXPECT_EQ(app.name(), "vk8_zareda");
                                  EXPECT_TRUE(app.frame_stats_provider());
                                  // The content store is the kernel's: the list was written.
                                  EXPECT_NE(app.runtime()->kernel_state()->content_manager(), nullptr);
                                  EXPECT_TRUE(log_.Contains("core|info|[dlc] 0 content package(s) installed"));
                                  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "user" / "dlc-installed.txt"));
                                  auto* popup = dynamic_cast<vk8::Popup*>(app.toast_dialog().get());
                                  ASSERT_NE(popup, nullptr) << "the unlock pop-up takes the notices";
                                  app.runtime()->kernel_state()->achievement_manager()->UnlockAchievement(
                                      {5, "Clean lap", ""});
                                  ASSERT_EQ(popup->notices().size(), 1u);
                                  EXPECT_EQ(popup->notices()[0].name, "Clean lap");
                                  // The program's table is installed: the game's frame swap
                                  // is counted, its language query answered by the host.
                                  EXPECT_EQ(rex::LookupGuestFunction(console::kPresentFrameAddress),
                                            &vk8::CountFrame);
                                  EXPECT_EQ(rex::CallGuest<uint32_t>(game::kXGetLanguageAddress), 1u);
                                  EXPECT_TRUE(log_.Contains(
                                      "core|info|[language] the game asked for its language: English (1)"));
                                  EXPECT_EQ(app.frame_stats_provider()().frames_presented, vk8::PresentedFrames());
                                  checked = true;
                                }),
            0)
      << "the guest's end quits the loop";
  EXPECT_TRUE(checked);
  EXPECT_TRUE(log_.Contains("core|info|Execution complete"));
}

TEST_F(AppTest, TheGamesKeysComeAheadOfTheOverlayBinds) {
  for (std::string plugin : {"xenos", ""}) {
    const bool overlays = !plugin.empty();
    RunWhileTheGameRuns(plugin, [&](vk8::Vk8ZaredaApp& app) {
      vk8test::PressKey(*app.window(), SDL_SCANCODE_ESCAPE);
      EXPECT_EQ(vk8::OpenQuitPrompt() != nullptr, overlays) << plugin;
      // The quit key again cancels the open prompt instead of asking again.
      vk8test::PressKey(*app.window(), SDL_SCANCODE_ESCAPE);
      app.app_context().ExecutePendingFunctionsFromUIThread();
      EXPECT_EQ(vk8::OpenQuitPrompt(), nullptr) << plugin;
      vk8test::PressKey(*app.window(), SDL_SCANCODE_ESCAPE);
      EXPECT_EQ(vk8::OpenQuitPrompt() != nullptr, overlays) << plugin << ": the released key opens it again";
      vk8::QuitDialog* prompt = vk8::OpenQuitPrompt();
      vk8test::PressKey(*app.window(), SDL_SCANCODE_A);
      EXPECT_EQ(vk8::OpenQuitPrompt(), prompt) << "other keys leave it open";
      vk8test::PressKey(*app.window(), SDL_SCANCODE_ESCAPE);
      app.app_context().ExecutePendingFunctionsFromUIThread();
      EXPECT_EQ(vk8::OpenQuitPrompt(), nullptr) << plugin;

      vk8test::PressKey(*app.window(), SDL_SCANCODE_F7);
      EXPECT_EQ(vk8::OpenAchievementList() != nullptr, overlays) << plugin;
      EXPECT_EQ(app.achievements_overlay(), nullptr) << "the framework's overlay never opens here";
      vk8test::PressKey(*app.window(), SDL_SCANCODE_F7);
      EXPECT_EQ(vk8::OpenAchievementList(), nullptr);

      // The framework's binds still work beside the game's keys.
      vk8test::PressKey(*app.window(), SDL_SCANCODE_F3);
      EXPECT_EQ(app.debug_overlay() != nullptr, overlays) << plugin;
      EXPECT_EQ(app.toast_dialog() != nullptr, overlays) << plugin;
    });
    EXPECT_EQ(vk8::OpenQuitPrompt(), nullptr) << "removed with the application";
    vk8::ShowAchievementList();
    EXPECT_EQ(vk8::OpenAchievementList(), nullptr) << "uninstalled with the application";
  }
}

// The quit prompt on a window of its own: its answers from the keyboard.
class QuitPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(context_.Initialize());
    window_ = rex::ui::Window::Create(context_, "quit prompt test", 640, 360);
    ASSERT_TRUE(window_);
    window_->Open();
    drawer_ = std::make_unique<rex::ui::ImGuiDrawer>(window_.get(), 64, nullptr, nullptr);
  }

  rex::ui::SDLWindowedAppContext context_;
  std::unique_ptr<rex::ui::Window> window_;
  std::unique_ptr<rex::ui::ImGuiDrawer> drawer_;
};

TEST_F(QuitPromptTest, EnterQuitsAndEscapeCancelsOnce) {
  struct KeyCase {
    std::vector<int32_t> keys;
    std::vector<bool> answers;
  };
  const KeyCase cases[] = {
      {{SDL_SCANCODE_RETURN}, {true}},
      {{SDL_SCANCODE_KP_ENTER}, {true}},
      {{SDL_SCANCODE_ESCAPE}, {false}},
      {{SDL_SCANCODE_SPACE, SDL_SCANCODE_Q, SDL_SCANCODE_F4}, {}},
      {{SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN}, {false}},
      {{SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE}, {true}},
  };
  for (const auto& c : cases) {
    std::vector<bool> answers;
    auto dialog = vk8::QuitDialog::Ask(drawer_.get(), [&](bool quit) { answers.push_back(quit); });
    for (int32_t key : c.keys) vk8test::PressKey(*window_, key);
    context_.ExecutePendingFunctionsFromUIThread();
    EXPECT_EQ(answers, c.answers) << c.keys.size() << " keys, the first " << c.keys[0];
  }
}

// The prompt takes the presses of its keys from the listeners after it, and
// leaves their releases (and every other key) to them.
TEST_F(QuitPromptTest, OnlyThePressesOfItsKeysAreHandled) {
  struct Recorder final : rex::ui::WindowInputListener {
    void OnKeyEvent(rex::ui::KeyEvent& e) override { seen.push_back({e.scancode(), e.pressed()}); }
    std::vector<std::pair<int32_t, bool>> seen;
  } after;
  window_->AddInputListener(&after, 0);
  auto dialog = vk8::QuitDialog::Ask(drawer_.get(), [](bool) {});
  for (int32_t key : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN, SDL_SCANCODE_A}) vk8test::PressKey(*window_, key);
  const std::vector<std::pair<int32_t, bool>> expected = {
      {SDL_SCANCODE_ESCAPE, false}, {SDL_SCANCODE_RETURN, false}, {SDL_SCANCODE_A, true}, {SDL_SCANCODE_A, false}};
  EXPECT_EQ(after.seen, expected);
  dialog.reset();
  after.seen.clear();
  vk8test::PressKey(*window_, SDL_SCANCODE_RETURN);
  EXPECT_EQ(after.seen.size(), 2u) << "a closed prompt listens no more";
  window_->RemoveInputListener(&after);
  context_.ExecutePendingFunctionsFromUIThread();
}

}  // namespace
