// The framework part of the application shell: start-up in order
// (environment, presentation, data roots, runtime, module launch), the
// window's listeners, the overlays and their binds, the module launch with
// its waiter, the closing path and the hooks a game's application overrides.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "rex/ppc/function_table.h"
#include "rex/runtime.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/immediate_drawer.h"
#include "rex/ui/overlay_dialogs.h"
#include "rex/ui/window.h"
#include "rex/ui/window_listener.h"
#include "rex/ui/windowed_app.h"

struct ImFontAtlas;
struct ImGuiStyle;

namespace rex {

class LogCaptureSink;

struct PathConfig {
  std::filesystem::path game_data_root;
  std::filesystem::path user_data_root;
  std::filesystem::path update_data_root;
  std::filesystem::path cache_root;
  std::filesystem::path metadata_root;
  std::filesystem::path settings_file;
};

// The process ends through this when the window closes (std::_Exit by
// default). Tests put a function in its place that records the exit code.
void SetHardExitForTesting(void (*hard_exit)(int exit_code));

class ReXApp : public ui::WindowedApp, public ui::WindowListener, public ui::WindowInputListener {
 public:
  // Called with the paths once an override of ResolvePathConfig has them.
  using ResumeCallback = std::function<void(PathConfig)>;

  static constexpr uint32_t kWindowWidth = 1280;
  static constexpr uint32_t kWindowHeight = 720;
  static constexpr int32_t kImGuiDrawerOrder = 64;

  ReXApp(ui::WindowedAppContext& app_context, std::string name, const PPCImageInfo& image_info,
         std::string description);
  // A waiter thread that is still joinable ends the process.
  ~ReXApp() override;

  // SetupEnvironment, SetupPresentation, then the paths (ResolvePathConfig),
  // ConstructRuntime and LaunchModule. False when a step failed.
  bool OnInitialize() override;
  // Tears down in reverse: game dialogs, binds, notices, overlays, drawers,
  // the waiter (joined), the window, the runtime.
  void OnDestroy() override;

  // A callback for ResolvePathConfig overrides that finish the paths later
  // (on the UI thread): it constructs the runtime and launches the module,
  // or quits the loop with exit code 1 when construction fails. It does
  // nothing once the application is closing.
  ResumeCallback MakeResumeCallback();

  // The window's events.
  void OnClosing(ui::UIEvent& e) override;
  void OnClosed(ui::UIEvent& e) override { OnWindowEventA(e); }
  void OnMinimized(ui::UIEvent& e) override { OnWindowEventB(e); }
  void OnRestored(ui::UIEvent& e) override { OnWindowEventC(e); }
  void OnDpiChanged(ui::UIEvent& e) override;
  void OnSizeChanged(ui::UIEvent& e) override;
  void OnFocusGained(ui::UIEvent& e) override { OnFocusChanged(true); }
  void OnFocusLost(ui::UIEvent& e) override { OnFocusChanged(false); }
  // Keys go to the bind registry, which fires the overlay toggles.
  void OnKeyEvent(ui::KeyEvent& e) override;

  // Replaces the debug overlay's source of frame statistics; an open overlay
  // switches to it at once. UI thread.
  void SetFrameStatsProvider(ui::FrameStatsProvider provider);
  // Whether the game may read input: always while no overlay dialog is open,
  // otherwise unless Dear ImGui claims the keyboard. Any thread.
  bool GameInputActive() const;

  const PPCImageInfo& image_info() const { return image_info_; }
  const PathConfig& path_config() const { return path_config_; }
  const std::filesystem::path& game_data_root() const { return game_data_root_; }
  const std::filesystem::path& user_data_root() const { return user_data_root_; }
  const std::filesystem::path& update_data_root() const { return update_data_root_; }
  const std::filesystem::path& cache_root() const { return cache_root_; }
  const std::filesystem::path& metadata_root() const { return metadata_root_; }
  const std::filesystem::path& settings_file() const { return settings_file_; }
  const std::shared_ptr<LogCaptureSink>& capture_sink() const { return capture_sink_; }
  bool closing() const { return closing_.load(std::memory_order_acquire); }

  Runtime* runtime() const { return runtime_.get(); }
  ui::Window* window() const { return window_.get(); }
  ui::ImmediateDrawer* immediate_drawer() const { return immediate_drawer_.get(); }
  ui::ImGuiDrawer* imgui_drawer() const { return imgui_drawer_.get(); }
  ui::DebugOverlayDialog* debug_overlay() const { return debug_overlay_.get(); }
  ui::ConsoleDialog* console() const { return console_.get(); }
  ui::SettingsDialog* settings() const { return settings_.get(); }
  ui::ImGuiDialog* achievements_overlay() const { return achievements_overlay_.get(); }
  const std::shared_ptr<ui::ImGuiDialog>& toast_dialog() const { return toast_dialog_; }
  const ui::FrameStatsProvider& frame_stats_provider() const { return frame_stats_provider_; }

 protected:
  // May change the runtime configuration, e.g. put a graphics system in it.
  virtual void ConfigureRuntime(RuntimeConfig& config) {}
  // May change the guest path of the image to load ("game:\default.xex").
  virtual void AdjustEntryImagePath(std::string& path) {}
  virtual void OnRuntimeConstructed() {}
  // Called at the end of the overlay set-up: the game adds its own dialogs.
  virtual void OnCreateDialogs(ui::ImGuiDrawer* drawer) {}
  // First step of OnDestroy: removes the game's own dialogs.
  virtual void RemoveGameDialogs() {}
  // May change the six paths before they are stored.
  virtual void ConfigurePaths(PathConfig& paths) {}
  // The paths to construct the runtime with, or nullopt when an override
  // delivers them later through the resume callback. Default: the stored
  // paths at once.
  virtual std::optional<PathConfig> ResolvePathConfig(const PathConfig& stored, ResumeCallback resume);
  // Fonts and look of the overlays.
  virtual void ConfigureFonts(ImFontAtlas& atlas) {}
  virtual void ConfigureStyle(ImGuiStyle& style, ui::OverlayStyle& overlay_style) {}
  // Called once logging runs with its full configuration.
  virtual void OnLoggingReady() {}
  virtual void OnImageLoaded() {}
  virtual void OnBeforeLaunch() {}
  // The guest main thread, before it is resumed (UI thread) and once it has
  // ended (waiter thread).
  virtual void OnGuestThreadCreated(system::XThread* thread) {}
  virtual void OnGuestThreadExited(system::XThread* thread) {}
  // An immediate drawer for the overlays when there is no graphics system.
  virtual std::unique_ptr<ui::ImmediateDrawer> CreateFallbackImmediateDrawer() { return nullptr; }
  // The client area changed: in DPI-independent units, and in pixels.
  virtual void OnResizeScaled(uint32_t width, uint32_t height) {}
  virtual void OnResize(uint32_t width, uint32_t height, ui::UIEvent& e) {}
  // The window closed (it does not while the application lives: closing
  // ends the process).
  virtual bool OnWindowEventA(ui::UIEvent& e) { return true; }
  virtual void OnFocusChanged(bool focused) {}
  virtual void OnDpiScaleChanged(float scale) {}
  // Minimised; shown again.
  virtual void OnWindowEventB(ui::UIEvent& e) {}
  virtual void OnWindowEventC(ui::UIEvent& e) {}
  // The achievements overlay that F7 opens; none: nothing opens.
  virtual std::unique_ptr<ui::ImGuiDialog> CreateAchievementsOverlay();
  // The dialog that achievement notices go to; none: notices are not shown.
  virtual std::unique_ptr<ui::ImGuiDialog> CreateToastDialog();

  // Data roots, the settings file and logging. Always true when it returns;
  // file-system errors other than a missing settings file are thrown.
  virtual bool SetupEnvironment();
  // Checks the game data root, creates and sets up the runtime, checks and
  // loads the entry image. False (logged, and shown where the user must
  // act) when a step fails.
  virtual bool ConstructRuntime(const PathConfig& paths);
  // GPU plug-in, window, overlays. False (logged) when a step fails.
  virtual bool SetupPresentation();
  // Posts the module launch to the UI thread.
  virtual void LaunchModule();

 private:
  void SetupLogging(const std::filesystem::path& program_folder);
  void SetupOverlays(ui::Presenter* presenter, ui::ImmediateDrawer* immediate_drawer);
  void ToggleDebugOverlay();
  void ToggleConsole();
  void ToggleSettings();
  void ToggleAchievementsOverlay();
  // Opens a closed overlay dialog (made by `make`) or closes an open one.
  template <typename Dialog, typename Make>
  void Toggle(std::unique_ptr<Dialog>& dialog, Make make);
  void ApplyFullscreenChange(std::string_view value);
  void ModuleLaunchTask();
  void LaunchWaiter(system::object_ref<system::XThread> thread);
  // Sets the closing flag, terminates the title, flushes the logs and ends
  // the process with the code.
  void EndTitleAndExit(int exit_code);

  PPCImageInfo image_info_;
  PathConfig path_config_;
  RuntimeConfig runtime_config_;
  std::filesystem::path game_data_root_;
  std::filesystem::path user_data_root_;
  std::filesystem::path update_data_root_;
  std::filesystem::path cache_root_;
  std::filesystem::path metadata_root_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<ui::Window> window_;
  std::thread waiter_thread_;
  std::atomic<bool> guest_exited_{false};  // set by the waiter once the guest main thread has ended
  std::atomic<bool> closing_{false};
  // The number of log lines captured before the guest main thread started:
  // the error lines after it say why a title that failed ended.
  uint64_t launch_log_mark_ = 0;
  std::unique_ptr<ui::ImmediateDrawer> immediate_drawer_;
  std::unique_ptr<ui::ImGuiDrawer> imgui_drawer_;
  std::shared_ptr<LogCaptureSink> capture_sink_;
  std::unique_ptr<ui::DebugOverlayDialog> debug_overlay_;
  std::unique_ptr<ui::ConsoleDialog> console_;
  std::unique_ptr<ui::SettingsDialog> settings_;
  std::unique_ptr<ui::ImGuiDialog> achievements_overlay_;
  std::shared_ptr<ui::ImGuiDialog> toast_dialog_;
  // What the achievement callback reaches the toast dialog through: closed
  // (under its lock) before the dialog and the drawers go.
  struct ToastGate;
  std::shared_ptr<ToastGate> toast_gate_;
  uint64_t achievement_callback_id_ = 0;
  ui::FrameStatsProvider frame_stats_provider_;
  std::filesystem::path settings_file_;
  uint64_t fullscreen_callback_id_ = 0;
  // Whether any of the four overlay dialogs is open, for other threads.
  std::atomic<bool> overlay_open_{false};
};

}  // namespace rex
