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

#include "console/achievement_writes.h"
#include "console/d3d.h"
#include "game/support/system_imports.h"
#include "guest_test.h"
#include "host_test.h"
#include "rex/system/kernel_state.h"
#include "rex/ui/sdl_windowed_app_context.h"
#include "rex/runtime.h"
#include "rex/system/achievement_manager.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/overlay_dialogs.h"
#include "rex/ui/window.h"
#include "vk8/achievements/achievements.h"
#include "vk8/app/guest_function_table.h"
#include "vk8/frame_stats/frame_stats.h"
#include "vk8/quit_prompt/quit_prompt.h"

namespace {

constexpr uint32_t kEntryPoint = 0x820C0100;
constexpr uint32_t kAchievementPair = 0x40100000;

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
                                  EXPECT_NE(dynamic_cast<rex::ui::AchievementNotificationDialog*>(
                                                app.toast_dialog().get()),
                                            nullptr)
                                      << "the unlock pop-up takes the notices";
                                  EXPECT_EQ(dynamic_cast<rex::ui::AchievementToastDialog*>(app.toast_dialog().get()),
                                            nullptr)
                                      << "in place of the runtime's toast";
                                  // The game's achievement write unlocks in the runtime's manager,
                                  // which keeps it in the user data folder.
                                  const std::vector<uint8_t> title_data =
                                      rex::system::BuildTitleData({{5, "Clean lap", "", "", 5, 10, 8}}, {});
                                  WriteBytes(rex::system::kTitleDataAddress, title_data.data(), title_data.size());
                                  WriteBE<uint32_t>(kAchievementPair, 0);
                                  WriteBE<uint32_t>(kAchievementPair + 4, 5);
                                  EXPECT_EQ(console::XUserMessageB0008(1, kAchievementPair, 0), 0u);
                                  auto* manager = app.runtime()->kernel_state()->achievement_manager();
                                  EXPECT_TRUE(manager->IsUnlocked(5));
                                  EXPECT_EQ(vk8test::ReadFile(dir_.path() / "user" / "achievement-unlocks.txt"),
                                            "5\t" + std::to_string(manager->GetUnlockTime(5)) + "\n");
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
      vk8test::PressKey(*app.window(), SDL_SCANCODE_F7);
      rex::ui::ImGuiDialog* list = vk8::OpenAchievementList();
      EXPECT_EQ(list != nullptr, overlays) << plugin;
      EXPECT_EQ(app.achievements_overlay(), nullptr) << "the framework's overlay never opens here";
      // The open list takes the keys: the quit key asks nothing.
      vk8test::PressKey(*app.window(), SDL_SCANCODE_F7);
      vk8test::PressKey(*app.window(), SDL_SCANCODE_ESCAPE);
      EXPECT_EQ(vk8::OpenAchievementList(), list);
      EXPECT_EQ(vk8::OpenQuitPrompt(), nullptr);
      delete list;
      EXPECT_EQ(vk8::OpenAchievementList(), nullptr);

      // The framework's binds still work beside the game's keys.
      vk8test::PressKey(*app.window(), SDL_SCANCODE_F3);
      EXPECT_EQ(app.debug_overlay() != nullptr, overlays) << plugin;
      EXPECT_EQ(app.toast_dialog() != nullptr, overlays) << plugin;

      vk8test::PressKey(*app.window(), SDL_SCANCODE_ESCAPE);
      rex::ui::ImGuiDialog* prompt = vk8::OpenQuitPrompt();
      EXPECT_EQ(prompt != nullptr, overlays) << plugin;
      if (!prompt) return;
      EXPECT_TRUE(log_.Contains("core|info|[quit] asking whether to quit"));
      // While the prompt is open its keys go to it: the quit key asks no
      // second time, the achievements key opens nothing and F3 is the
      // framework's again only for keys the prompt does not take.
      vk8test::PressKey(*app.window(), SDL_SCANCODE_ESCAPE);
      vk8test::PressKey(*app.window(), SDL_SCANCODE_F7);
      EXPECT_EQ(vk8::OpenQuitPrompt(), prompt);
      EXPECT_EQ(vk8::OpenAchievementList(), nullptr);
      vk8test::PressKey(*app.window(), SDL_SCANCODE_F3);
      EXPECT_EQ(app.debug_overlay(), nullptr) << "F3 is not the prompt's: the framework's bind closes its overlay";
    });
    EXPECT_EQ(vk8::OpenQuitPrompt(), nullptr) << "removed with the application";
    vk8::ShowAchievementList();
    EXPECT_EQ(vk8::OpenAchievementList(), nullptr) << "uninstalled with the application";
  }
}

}  // namespace
