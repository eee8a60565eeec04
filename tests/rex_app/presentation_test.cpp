// The window, the overlay layer and its binds, the game-input gate and the
// achievement notices, through the program entry.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "guest_test.h"
#include "host_test.h"
#include "rex/cvar.h"
#include "rex/input/scripted_input_driver.h"
#include "rex/system/kernel_state.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/key_binds.h"
#include "rex/ui/presenter.h"
#include "rex/ui/sdl_windowed_app_context.h"
#include "rex/ui/windowed_app_context.h"
#include "test_app.h"

namespace {

using apptest::Record;
using apptest::RunApp;
using apptest::Script;
using apptest::Steps;

// A dialog of the test's own that makes Dear ImGui claim the keyboard.
class KeyboardDialog final : public rex::ui::ImGuiDialog {
 public:
  using ImGuiDialog::ImGuiDialog;

 protected:
  // The claim covers one frame only, so each draw renews it; once the dialog is destroyed and no
  // longer drawn, the claim lapses by itself.
  void OnDraw(ImGuiIO&) override { ImGui::CaptureKeyboardFromApp(true); }
};

// Googletest builds a fresh fixture for each test, so every test starts with its own directory and
// game image.
class PresentationTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.Write("game/default.xex", vk8test::MakeXexImage()); }
  // The arguments fix the starting state: the image SetUp wrote, the given plugin and a window
  // that is not full screen. An empty plugin is still passed, as a bare "--gpu_plugin=", and
  // selects running without GPU emulation.
  std::vector<std::string> Args(const std::string& plugin) const {
    return {"--game_data_root=" + (dir_.path() / "game").string(), "--gpu_plugin=" + plugin, "--fullscreen=false"};
  }
  // Runs the application with the runtime constructed; `steps` run in the
  // loop (not launching the game), then the loop ends with 0.
  int Run(const std::string& plugin, std::function<std::vector<std::function<void()>>(rex::ReXApp&)> steps) {
    Script script;
    // The callback calls `steps` once to build the list, so checks written in the body of `steps`
    // run before any step does. Capturing by reference is sound because RunApp returns before Run
    // does.
    script.launch = [&](rex::ReXApp& app) {
      auto list = steps(app);
      // The quit goes last, so even an empty list ends the loop, and with 0, the value the caller
      // can compare.
      list.push_back([&app] { app.app_context().QuitFromUIThread(0); });
      Steps(app, std::move(list));
    };
    // The record is dropped here; a test that needs it calls RunApp itself.
    Record record;
    return RunApp(script, record, dir_, Args(plugin));
  }

  vk8test::TempDir dir_;
};

TEST_F(PresentationTest, TheWindowOpensWithOrWithoutGpuEmulation) {
  for (std::string plugin : {"", "xenos"}) {
    // The same checks serve both rounds: what depends on the GPU must exist for "xenos" and must
    // be null for the empty plugin, while the window is expected in both.
    const bool gpu = !plugin.empty();
    EXPECT_EQ(Run(plugin,
                  [&](rex::ReXApp& app) -> std::vector<std::function<void()>> {
                    rex::ui::Window* window = app.window();
                    EXPECT_NE(window, nullptr);
                    EXPECT_EQ(window->state(), rex::ui::WindowState::kOpen);
                    EXPECT_EQ(window->title(), "rex_app_test [rexglue-v0.10.0.100-Release]");
                    EXPECT_EQ(window->client_width(), 1280u);
                    EXPECT_EQ(window->client_height(), 720u);
                    EXPECT_EQ(window->presenter() != nullptr, gpu) << plugin;
                    EXPECT_EQ(app.imgui_drawer() != nullptr, gpu) << plugin;
                    EXPECT_EQ(app.immediate_drawer() != nullptr, gpu) << plugin;
                    EXPECT_EQ(app.runtime()->graphics_system() != nullptr, gpu) << plugin;
                    EXPECT_EQ(app.runtime()->display_window(), window);
                    // This holds without a GPU as well, where both sides are null.
                    EXPECT_EQ(app.runtime()->imgui_drawer(), app.imgui_drawer());
                    std::vector<std::string> names;
                    // Names and keys are joined, such as "bind_settings=F4", and compared as a
                    // whole list, so the order of registration counts too.
                    for (auto& bind : rex::ui::ListBinds()) names.push_back(bind.name + "=" + bind.key);
                    const std::vector<std::string> all = {"bind_debug_overlay=F3", "bind_console=Backtick",
                                                          "bind_settings=F4", "bind_achievements=F7"};
                    EXPECT_EQ(names, gpu ? all : std::vector<std::string>{}) << plugin;
                    return {};
                  }),
              0)
        << plugin;
    EXPECT_TRUE(rex::ui::ListBinds().empty()) << "the binds go with the application";
  }
}

TEST_F(PresentationTest, EachBindTogglesItsOverlay) {
  struct BindCase {
    int32_t key;
    // Looks the overlay up anew at each call: a stored pointer would be null before the first
    // press and stale after the second.
    std::function<rex::ui::ImGuiDialog*(rex::ReXApp&)> dialog;
  };
  const BindCase cases[] = {
      {SDL_SCANCODE_F3, [](rex::ReXApp& app) -> rex::ui::ImGuiDialog* { return app.debug_overlay(); }},
      {SDL_SCANCODE_GRAVE, [](rex::ReXApp& app) -> rex::ui::ImGuiDialog* { return app.console(); }},
      {SDL_SCANCODE_F4, [](rex::ReXApp& app) -> rex::ui::ImGuiDialog* { return app.settings(); }},
      {SDL_SCANCODE_F7, [](rex::ReXApp& app) { return app.achievements_overlay(); }},
  };
  for (std::string plugin : {"xenos", ""}) {
    for (const auto& c : cases) {
      // Each of the eight pairs of plugin and key gets an application of its own, so no overlay is
      // left open from the case before.
      Run(plugin, [&](rex::ReXApp& app) -> std::vector<std::function<void()>> {
        return {
            [&] { vk8test::PressKey(*app.window(), c.key); },
            [&] {
              rex::ui::ImGuiDialog* open = c.dialog(app);
              EXPECT_EQ(open != nullptr, !plugin.empty()) << plugin << " key " << c.key;
              // In the runs without a plugin the press opens nothing, and `open` is null.
              if (open) {
                EXPECT_EQ(open->drawer(), app.imgui_drawer());
              }
              // Only the dialog of the key opened.
              int count = !!app.debug_overlay() + !!app.console() + !!app.settings() + !!app.achievements_overlay();
              EXPECT_EQ(count, plugin.empty() ? 0 : 1) << c.key;
              vk8test::PressKey(*app.window(), c.key);
            },
            [&] { EXPECT_EQ(c.dialog(app), nullptr) << "a second press closes it"; },
        };
      });
    }
  }
}

TEST_F(PresentationTest, TheDebugOverlayFollowsTheFrameStatisticsProvider) {
  Run("xenos", [](rex::ReXApp& app) -> std::vector<std::function<void()>> {
    return {
        [&app] { vk8test::PressKey(*app.window(), SDL_SCANCODE_F3); },
        [&app] {
          // A failed ASSERT leaves only this step's lambda; the later steps and the final quit
          // still run, so the loop ends anyway.
          ASSERT_NE(app.debug_overlay(), nullptr);
          EXPECT_FALSE(app.debug_overlay()->frame_stats_provider()) << "none set yet";
          // The provider is given to the application, not to the overlay. That is what the last
          // step relies on: the overlay opened by the third press must get it without a second
          // call.
          app.SetFrameStatsProvider([] { return rex::ui::FrameStats{16.5, 60.5, 42}; });
          ASSERT_TRUE(app.debug_overlay()->frame_stats_provider()) << "the open overlay takes the new source";
          EXPECT_EQ(app.debug_overlay()->frame_stats_provider()().frames_presented, 42u);
          vk8test::PressKey(*app.window(), SDL_SCANCODE_F3);
        },
        [&app] { vk8test::PressKey(*app.window(), SDL_SCANCODE_F3); },
        [&app] {
          ASSERT_NE(app.debug_overlay(), nullptr);
          // 60.5 has an exact binary form, so comparing with EXPECT_EQ is reliable here.
          EXPECT_EQ(app.debug_overlay()->frame_stats_provider()().frames_per_second, 60.5) << "reopened";
        },
    };
  });
}

TEST_F(PresentationTest, TheGameReadsInputUnlessAnOpenOverlayHasTheKeyboard) {
  Run("xenos", [](rex::ReXApp& app) -> std::vector<std::function<void()>> {
    // The input system takes ownership on the next line; the plain pointer stays usable for
    // setting the pad while the driver lives there.
    auto* pads = new rex::input::ScriptedInputDriver;
    app.runtime()->input_system()->AddDriver(std::unique_ptr<rex::input::InputDriver>(pads));
    pads->SetPad(1, rex::input::Gamepad{rex::input::button::kA});
    auto buttons = [&app] {
      rex::input::PadReading reading;
      app.runtime()->input_system()->GetState(1, reading);
      return reading.gamepad.buttons;
    };
    // For a new claim, the first paint draws the dialog and the second frame starts with the claim
    // in force. For a dropped one, the first frame still carries the last claim and the second is
    // free of it.
    auto paint = [&app] {
      // Dear ImGui takes a keyboard claim from the frame after it is made.
      app.window()->presenter()->Paint();
      app.window()->presenter()->Paint();
    };
    // The steps are kept as std::function, which needs copyable callables, so a unique_ptr cannot
    // be captured directly. The shared holder lets one step create the dialog and a later one
    // destroy it.
    auto keyboard = std::make_shared<std::unique_ptr<KeyboardDialog>>();
    return {
        [&app, buttons] {
          EXPECT_TRUE(app.GameInputActive());
          EXPECT_EQ(buttons(), rex::input::button::kA);
        },
        [&app, keyboard, paint] {
          // Dear ImGui has the keyboard, but none of the four overlays is open.
          *keyboard = std::make_unique<KeyboardDialog>(app.imgui_drawer());
          paint();
          EXPECT_TRUE(app.imgui_drawer()->WantsKeyboard());
          // The gate closes only when both conditions hold. The steps go through a claim without
          // an overlay (open), a claim with the console (closed) and the console without a claim
          // (open).
          EXPECT_TRUE(app.GameInputActive());
          vk8test::PressKey(*app.window(), SDL_SCANCODE_GRAVE);
        },
        [&app, paint, buttons] {
          ASSERT_NE(app.console(), nullptr);
          paint();
          EXPECT_FALSE(app.GameInputActive());
          EXPECT_EQ(buttons(), 0) << "the game reads an idle pad";
        },
        [&app, keyboard, paint, buttons] {
          keyboard->reset();
          paint();
          EXPECT_TRUE(app.GameInputActive()) << "the console open, but the keyboard not claimed";
          EXPECT_EQ(buttons(), rex::input::button::kA);
        },
    };
  });
}

TEST_F(PresentationTest, ChangingFullScreenSwitchesTheWindowAtOnce) {
  Run("", [](rex::ReXApp& app) -> std::vector<std::function<void()>> {
    return {[&app] {
      EXPECT_FALSE(app.window()->IsFullscreen());
      EXPECT_TRUE(rex::cvar::SetFlag("fullscreen", "yes"));
      // Checked in the same step as the change, with no turn of the loop between, so the switch
      // must happen inside SetFlag.
      EXPECT_TRUE(app.window()->IsFullscreen());
      // The flag accepts this text, hence the true result, but the comparison is case-sensitive,
      // so "TRUE" counts as off.
      EXPECT_TRUE(rex::cvar::SetFlag("fullscreen", "TRUE"));
      EXPECT_FALSE(app.window()->IsFullscreen()) << "only 1, yes and true switch it on";
    }};
  });
  // The application has gone; a change now reaches nobody.
  EXPECT_TRUE(rex::cvar::SetFlag("fullscreen", "false"));
}

TEST_F(PresentationTest, AchievementNoticesReachTheToastDialog) {
  vk8test::FakeRoutines fakes;
  std::atomic<bool> end_guest{false};
  // Keeps the guest running until the second step, since its end would quit the loop before the
  // checks. The wait returns at once if the flag is already true, so the order of the two threads
  // does not matter.
  fakes.Add(0x820C0100, [&](rex::PPCContext&, uint8_t*) { end_guest.wait(false); });
  Script script;
  Record record;
  script.after_launch = [&](rex::ReXApp& app) {
    Steps(app, {[&] {
                  // The cast gives null if the application holds another kind of dialog, and the
                  // assertion then reports it.
                  auto* toast = dynamic_cast<rex::ui::AchievementToastDialog*>(app.toast_dialog().get());
                  ASSERT_NE(toast, nullptr);
                  app.runtime()->kernel_state()->achievement_manager()->UnlockAchievement({3, "Podium", ""});
                  ASSERT_EQ(toast->notices().size(), 1u);
                  EXPECT_EQ(toast->notices()[0].name, "Podium");
                },
                [&] {
                  // This is a step of its own so that a failed assertion in the first one still
                  // lets the guest end instead of hanging the run.
                  end_guest = true;
                  end_guest.notify_all();
                }});
  };
  EXPECT_EQ(RunApp(script, record, dir_, Args("xenos")), 0) << "the guest's end quits the loop";
}

// A toast whose notice delivery waits until the test lets it go, and that
// says whether its drawer was still there when it did.
class HeldToast final : public rex::ui::ImGuiDialog {
 public:
  // Lives in the test, not in the toast, so the results can still be read after the toast is
  // destroyed.
  struct Watch {
    std::atomic<bool> entered{false}, released{false};
    std::mutex mutex;
    std::vector<std::string> order;
    bool drawer_at_exit = false;
    std::thread::id destroyed_on;
    // Takes the lock because the notice is noted on the notifier's thread and the destruction on
    // the UI thread.
    void Note(std::string what) {
      std::lock_guard lock(mutex);
      order.push_back(std::move(what));
    }
  };
  HeldToast(rex::ui::ImGuiDrawer* drawer, Watch& watch) : ImGuiDialog(drawer), watch_(watch) {}
  ~HeldToast() override {
    watch_.destroyed_on = std::this_thread::get_id();
    watch_.Note("toast destroyed");
  }
  void OnAchievementEvent(const rex::system::AchievementEvent&) override {
    watch_.entered = true;
    // Two threads wait on this flag, the guest routine and the releaser, so waking just one could
    // leave the other blocked.
    watch_.entered.notify_all();
    watch_.released.wait(false);
    // Read only after the release, so it tells whether the drawer outlasted the whole delivery,
    // not just its start.
    watch_.drawer_at_exit = drawer() != nullptr;
    watch_.Note("notice delivered");
  }

 protected:
  void OnDraw(ImGuiIO&) override {}

 private:
  Watch& watch_;
};

// The application ends while a notice is being delivered on another thread:
// tear-down waits for it, so the toast and its drawer are still there while
// it runs, and the toast goes on the UI thread, before the drawer.
TEST_F(PresentationTest, TearDownWaitsForANoticeOnItsWay) {
  HeldToast::Watch watch;
  vk8test::FakeRoutines fakes;
  // The guest ends once the notice is on its way; its end quits the loop.
  fakes.Add(0x820C0100, [&](rex::PPCContext&, uint8_t*) { watch.entered.wait(false); });
  std::thread notifier;
  Script script;
  script.toast = [&](rex::ReXApp& app) { return std::make_unique<HeldToast>(app.imgui_drawer(), watch); };
  script.after_launch = [&](rex::ReXApp& app) {
    Steps(app, {[&] {
      // The delivery blocks inside the toast, so it needs a thread of its own; on the UI thread it
      // would stop the loop that has to reach tear-down.
      notifier = std::thread([&app] {
        app.runtime()->kernel_state()->achievement_manager()->UnlockAchievement({4, "Held", ""});
      });
    }});
  };
  // Lets the notice go once the application is destroyed, or after a while:
  // a tear-down that waits for the notice is never done before that.
  std::mutex destroyed_mutex;
  std::condition_variable destroyed_changed;
  bool destroyed = false;
  std::thread releaser([&] {
    watch.entered.wait(false);
    {
      std::unique_lock lock(destroyed_mutex);
      // The time limit prevents a deadlock: `destroyed` is set only after RunApp returns, and
      // RunApp cannot return while tear-down waits for the notice. In the expected run the 300 ms
      // pass, the notice is released and tear-down goes on.
      destroyed_changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return destroyed; });
    }
    watch.released = true;
    watch.released.notify_all();
  });
  Record record;
  EXPECT_EQ(RunApp(script, record, dir_, Args("xenos")), 0);
  {
    // Setting the flag under the mutex keeps the change from falling between the releaser's test
    // of it and its sleep, where the wake-up would be missed.
    std::lock_guard lock(destroyed_mutex);
    destroyed = true;
  }
  destroyed_changed.notify_all();
  releaser.join();
  // Both threads are joined before the checks: the join makes the notifier's writes to the watch
  // visible here, and a thread still joinable at destruction would terminate the process.
  notifier.join();
  EXPECT_TRUE(watch.drawer_at_exit);
  // RunApp runs the loop on the calling thread, so the UI thread is this one.
  EXPECT_EQ(watch.destroyed_on, std::this_thread::get_id());
  EXPECT_EQ(watch.order, (std::vector<std::string>{"notice delivered", "toast destroyed"}));
}

TEST_F(PresentationTest, ResizesReachTheApplicationInPixelsAndUnits) {
  Script script;
  Record record;
  script.launch = [&](rex::ReXApp& app) {
    Steps(app, {[&app] {
      SDL_Event e{};
      e.type = SDL_WINDOWEVENT;
      e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
      e.window.windowID = app.window()->sdl_window_id();
      // The event carries no size, as data1 and data2 are left unset; the 1280x720 expected below
      // has to come from the window itself.
      app.window()->app_context().DispatchEvent(e);
      app.app_context().QuitFromUIThread(0);
    }});
  };
  RunApp(script, record, dir_, Args(""));
  // The dummy display reports no density, which counts as the base one.
  EXPECT_EQ(record.resizes, (std::vector<std::string>{"pixels 1280x720", "scaled 1280x720"}));
}

}  // namespace
