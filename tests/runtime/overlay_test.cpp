/*
 * Draws the overlay dialogs through a window, a presenter and an ImGui drawer, then looks into
 * Dear ImGui's own window list to see what the last frame held. A dialog joins the drawer when it
 * is constructed and leaves when it is destroyed, so the tests choose what is drawn by object
 * lifetime, and Paint runs the frame that shows it. Dear ImGui works on whichever context is
 * current, so code here must select the drawer's context before asking about its windows. The last
 * test needs no window and covers the achievement manager alone.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <spdlog/logger.h>

#include "guest_test.h"
#include "host_test.h"
#include "rex/cvar.h"
#include "rex/graphics/graphics_system.h"
#include "rex/log_capture_sink.h"
#include "rex/logging.h"
#include "rex/system/achievement_manager.h"
#include "rex/system/gpu_plugin.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/immediate_drawer.h"
#include "rex/ui/overlay_dialogs.h"
#include "rex/ui/sdl_windowed_app_context.h"
#include "rex/ui/window.h"

namespace {

// A dialog that makes Dear ImGui claim the keyboard.
class KeyboardDialog final : public rex::ui::ImGuiDialog {
 public:
  using ImGuiDialog::ImGuiDialog;

 protected:
  // The claim is made again in each frame the dialog draws, so it lapses once the dialog is gone.
  void OnDraw(ImGuiIO&) override { ImGui::CaptureKeyboardFromApp(true); }
};

// A window with the xenos presenter and an ImGui drawer on it.
class OverlayTest : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test body, but GoogleTest still runs TearDown, which therefore
  // has to cope with a null window_.
  void SetUp() override {
    ASSERT_TRUE(context_.Initialize());
    window_ = rex::ui::Window::Create(context_, "overlay test", 640, 360);
    ASSERT_TRUE(window_);
    window_->Open();
    graphics_ = rex::system::LoadGpuPlugin("xenos", "any");
    ASSERT_EQ(graphics_->SetupPresentation(context_), rex::kStatusSuccess);
    immediate_drawer_ = graphics_->ui_provider()->CreateImmediateDrawer();
    immediate_drawer_->SetPresenter(graphics_->presenter());
    // The callbacks leave marks that a test reads back: the atlas pointer, and the alpha values
    // 0.75 and 0.5.
    drawer_ = std::make_unique<rex::ui::ImGuiDrawer>(
        window_.get(), 64, [this](ImFontAtlas& atlas) { font_atlas_ = &atlas; },
        [](ImGuiStyle& style, rex::ui::OverlayStyle& overlay) {
          style.Alpha = 0.75f;
          overlay.background_alpha = 0.5f;
        });
    drawer_->SetPresenter(graphics_->presenter());
    drawer_->SetImmediateDrawer(immediate_drawer_.get());
    window_->SetPresenter(graphics_->presenter());
  }
  void TearDown() override {
    // The drawer goes first, while the window, the presenter and the immediate drawer it was given
    // still exist. The window then drops the presenter, because graphics_ is destroyed before
    // window_.
    drawer_.reset();
    if (window_) window_->SetPresenter(nullptr);
  }

  void Paint() { graphics_->presenter()->Paint(); }
  // Whether the drawer's last frame drew a window of that name.
  bool Drew(const char* name) {
    // FindWindowByName searches the current context only, so the drawer's context is made current
    // for the lookup and the previous one is put back.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(drawer_->imgui_context());
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    // Dear ImGui keeps a window's record after it stops being drawn, so finding it is not enough;
    // Active tells whether the latest frame began it.
    bool drawn = window && window->Active;
    ImGui::SetCurrentContext(previous);
    return drawn;
  }

  // Members are destroyed in reverse order, so the context outlives the window, which outlives the
  // graphics system and both drawers. Keep this order when adding members.
  rex::ui::SDLWindowedAppContext context_;
  std::unique_ptr<rex::ui::Window> window_;
  std::unique_ptr<rex::graphics::GraphicsSystem> graphics_;
  std::unique_ptr<rex::ui::ImmediateDrawer> immediate_drawer_;
  std::unique_ptr<rex::ui::ImGuiDrawer> drawer_;
  // Not owned: it points at the atlas the drawer handed to its font callback.
  ImFontAtlas* font_atlas_ = nullptr;
};

TEST_F(OverlayTest, TheDrawersCallbacksShapeFontsAndLook) {
  EXPECT_EQ(font_atlas_, drawer_->io().Fonts);
  EXPECT_EQ(drawer_->overlay_style().background_alpha, 0.5f);
  ImGui::SetCurrentContext(drawer_->imgui_context());
  EXPECT_EQ(ImGui::GetStyle().Alpha, 0.75f);
}

TEST_F(OverlayTest, EveryOpenDialogDrawsItsWindowInTheNextFrame) {
  rex::system::AchievementManager manager;
  manager.UnlockAchievement({1, "First lap", "Finish a lap"});
  vk8test::TempDir dir;
  auto sink = std::make_shared<rex::LogCaptureSink>();
  rex::AddSink(sink);
  rex::GetLogger("core")->info("a line for the console");
  // The line has to be in the sink before the sink is detached, since the console below reads it
  // from there.
  rex::FlushLogging();
  rex::RemoveSink(sink);

  auto debug = std::make_unique<rex::ui::DebugOverlayDialog>(
      drawer_.get(), [] { return rex::ui::FrameStats{16.7, 60.0, 42}; });
  auto console = std::make_unique<rex::ui::ConsoleDialog>(drawer_.get(), sink);
  auto settings = std::make_unique<rex::ui::SettingsDialog>(drawer_.get(), dir.path() / "settings.toml");
  auto achievements =
      std::make_unique<rex::ui::AchievementsOverlayDialog>(drawer_.get(), immediate_drawer_.get(), nullptr, &manager);
  auto toast = std::make_unique<rex::ui::AchievementToastDialog>(drawer_.get(), immediate_drawer_.get(), nullptr);
  // Without a notice waiting, the toast draws no window and the check for "Achievement unlocked"
  // would fail.
  toast->OnAchievementEvent({1, "First lap", ""});
  EXPECT_TRUE(drawer_->HasDialogs());

  Paint();
  for (const char* name : {"Debug overlay", "Console", "Settings", "Achievements", "Achievement unlocked"}) {
    EXPECT_TRUE(Drew(name)) << name;
  }
  console.reset();
  settings.reset();
  // A new frame is needed after the two dialogs go, because Drew reports on the last frame drawn,
  // not on the dialogs that exist.
  Paint();
  EXPECT_FALSE(Drew("Console"));
  EXPECT_FALSE(Drew("Settings"));
  EXPECT_TRUE(Drew("Debug overlay"));
}

// Save writes only what was changed in the dialog; with nothing changed it
// writes nothing (no empty settings file) and says so.
TEST_F(OverlayTest, SettingsSaveWritesOnlyWhatChanged) {
  rex::cvar::Flag<std::string> text{"first"};
  ASSERT_TRUE(rex::cvar::RegisterFlag(text.Entry("vk8_test_saved", "Test", "a text")));
  rex::cvar::FlagRegistrar registrar("vk8_test_saved");
  vk8test::TempDir dir;
  const auto file = dir.path() / "settings.toml";
  rex::ui::SettingsDialog settings(drawer_.get(), file);

  settings.Save();
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(settings.status(), "Nothing changed; nothing was saved");

  // A change clears the earlier message, so the status does not go on saying that nothing was
  // saved.
  EXPECT_TRUE(settings.Change("vk8_test_saved", "second"));
  EXPECT_EQ(settings.status(), "");
  settings.Save();
  EXPECT_EQ(settings.status(), "Saved to " + file.string());
  EXPECT_EQ(vk8test::ReadFile(file), "vk8_test_saved = \"second\"\n");

  // Saved once: a second Save leaves the file as it is.
  dir.Write("settings.toml", "kept = 1\n");
  // The file now holds text that Save did not write, so a needless second write would show up as a
  // changed file.
  settings.Save();
  EXPECT_EQ(settings.status(), "Nothing changed; nothing was saved");
  EXPECT_EQ(vk8test::ReadFile(file), "kept = 1\n");
}

// With a full ring the console draws only the lines in view, yet scrolls
// over all of them and follows the newest.
TEST_F(OverlayTest, TheConsoleScrollsOverEveryStoredLine) {
  auto sink = std::make_shared<rex::LogCaptureSink>();
  spdlog::logger logger("core", sink);
  // The expected height below is 2048 lines, so of these 3000 the oldest 952 no longer count.
  for (int i = 0; i < 3000; ++i) logger.info("line {}", i);
  auto console = std::make_unique<rex::ui::ConsoleDialog>(drawer_.get(), sink);
  Paint();
  // Dear ImGui sizes a window's content from what the previous frame laid out, so the scroll range
  // is right only from the second frame on.
  Paint();
  ImGui::SetCurrentContext(drawer_->imgui_context());
  ImGuiWindow* window = ImGui::FindWindowByName("Console");
  ASSERT_NE(window, nullptr);
  const float line = ImGui::GetTextLineHeightWithSpacing();
  EXPECT_NEAR(window->ContentSize.y, 2048 * line, 2 * line);
  EXPECT_GT(window->ScrollMax.y, 0.0f);
  EXPECT_EQ(window->Scroll.y, window->ScrollMax.y) << "at the newest line";
}

TEST_F(OverlayTest, TheKeyboardClaimFollowsTheDialogs) {
  EXPECT_FALSE(drawer_->WantsKeyboard());
  auto dialog = std::make_unique<KeyboardDialog>(drawer_.get());
  EXPECT_FALSE(drawer_->WantsKeyboard()) << "known only once frames are drawn";
  // Dear ImGui takes a claim made in one frame from the next frame on.
  Paint();
  Paint();
  EXPECT_TRUE(drawer_->WantsKeyboard());
  dialog.reset();
  // No frame is drawn in between: removing the dialog has to end the claim at once.
  EXPECT_FALSE(drawer_->WantsKeyboard());
}

TEST_F(OverlayTest, ToastShowsEachNoticeForItsTimeInTurn) {
  vk8test::TestClock clock(1000, 1);
  rex::ui::AchievementToastDialog toast(drawer_.get(), immediate_drawer_.get(), nullptr);
  toast.OnAchievementEvent({1, "One", ""});
  toast.OnAchievementEvent({2, "Two", ""});
  auto names = [&] {
    std::vector<std::string> out;
    for (auto& notice : toast.notices()) out.push_back(notice.name);
    return out;
  };
  Paint();  // "One" shows from now
  EXPECT_TRUE(Drew("Achievement unlocked"));
  clock.Advance(4999);
  Paint();
  // At 4999 ms "One" is one millisecond short of its time, and "Two" is still waiting behind it.
  EXPECT_EQ(names(), (std::vector<std::string>{"One", "Two"}));
  clock.Advance(1);
  Paint();  // "One" has had its five seconds; "Two" shows from now
  EXPECT_EQ(names(), (std::vector<std::string>{"Two"}));
  // "Two" gets a full 5000 ms from the frame that first showed it. Counted from its arrival, its
  // time would already have run out together with that of "One".
  clock.Advance(5000);
  Paint();
  EXPECT_TRUE(names().empty());
  EXPECT_FALSE(Drew("Achievement unlocked"));
}

TEST_F(OverlayTest, ADialogOutlivingItsDrawerIsLetGo) {
  auto dialog = std::make_unique<KeyboardDialog>(drawer_.get());
  drawer_.reset();
  // The dialog is destroyed after its drawer here, so the drawer must clear this pointer or the
  // dialog would be left with a dangling one.
  EXPECT_EQ(dialog->drawer(), nullptr);
}

// A drawer's context is current only while the drawer works in it: one left
// current after the drawer goes would be written to by Dear ImGui's next
// allocation, wherever it comes from.
TEST_F(OverlayTest, ADrawerLeavesNoContextOfItsOwnCurrent) {
  ImGuiContext* own = drawer_->imgui_context();
  EXPECT_NE(ImGui::GetCurrentContext(), own) << "after the drawer is made";
  ImGui::SetCurrentContext(own);
  drawer_.reset();
  EXPECT_EQ(ImGui::GetCurrentContext(), nullptr) << "the drawer's own context was current";

  ImGuiContext* other = ImGui::CreateContext();
  ImGui::SetCurrentContext(other);
  rex::ui::ImGuiDrawer drawer(window_.get(), 64, nullptr, nullptr);
  EXPECT_EQ(ImGui::GetCurrentContext(), other) << "after the drawer is made";
  {
    // This drawer lives only to the end of the block, so the check after it sees what its
    // destruction does to a foreign current context.
    rex::ui::ImGuiDrawer second(window_.get(), 65, nullptr, nullptr);
  }
  EXPECT_EQ(ImGui::GetCurrentContext(), other) << "after a drawer goes";
  // Destroying the current context leaves none current, and that is the state in which the first
  // drawer is then destroyed.
  ImGui::DestroyContext(other);
}

TEST(AchievementManager, TheFirstUnlockIsToldToEveryCallback) {
  rex::system::AchievementManager manager;
  std::vector<std::string> heard;
  uint64_t a = manager.RegisterNotificationCallback([&](const auto& e) { heard.push_back("a " + e.name); });
  uint64_t b = manager.RegisterNotificationCallback([&](const auto& e) { heard.push_back("b " + e.name); });
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(manager.UnlockAchievement({7, "Seven", ""}));
  // Achievements are told apart by id alone: the other name does not make this a new unlock, no
  // callback hears of it and the stored name stays "Seven".
  EXPECT_FALSE(manager.UnlockAchievement({7, "Seven again", ""}));
  manager.UnregisterCallback(a);
  // An id that was not handed out is ignored, and b stays registered.
  manager.UnregisterCallback(12345);
  EXPECT_TRUE(manager.UnlockAchievement({8, "Eight", ""}));
  EXPECT_EQ(heard, (std::vector<std::string>{"a Seven", "b Seven", "b Eight"}));
  auto unlocked = manager.UnlockedAchievements();
  ASSERT_EQ(unlocked.size(), 2u);
  EXPECT_EQ(unlocked[0].name, "Seven");
  EXPECT_EQ(unlocked[1].achievement_id, 8u);
}

}  // namespace
