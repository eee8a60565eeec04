// The framework part of the application shell: start-up in order
// (environment, presentation, data roots, runtime, module launch), the
// shutdown and the hooks a game's application overrides.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "rex/ppc/function_table.h"
#include "rex/ui/windowed_app.h"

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

class ReXApp : public ui::WindowedApp {
 public:
  // Called with the paths once an override of ResolvePathConfig has them.
  using ResumeCallback = std::function<void(PathConfig)>;

  ReXApp(ui::WindowedAppContext& app_context, std::string name, const PPCImageInfo& image_info,
         std::string description);
  ~ReXApp() override;

  // SetupEnvironment, SetupPresentation, then the paths (ResolvePathConfig),
  // ConstructRuntime and LaunchModule. False when a step failed.
  bool OnInitialize() override;
  void OnDestroy() override;

  // A callback for ResolvePathConfig overrides that finish the paths later
  // (on the UI thread): it constructs the runtime and launches the module,
  // or quits the loop with exit code 1 when construction fails. It does
  // nothing once the application is closing.
  ResumeCallback MakeResumeCallback();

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

 protected:
  // First step of OnDestroy: removes the game's own dialogs.
  virtual void RemoveGameDialogs() {}
  // May change the six paths before they are stored.
  virtual void ConfigurePaths(PathConfig& paths) {}
  // The paths to construct the runtime with, or nullopt when an override
  // delivers them later through the resume callback. Default: the stored
  // paths at once.
  virtual std::optional<PathConfig> ResolvePathConfig(const PathConfig& stored, ResumeCallback resume);
  // Called once logging runs with its full configuration.
  virtual void OnLoggingReady() {}

  // Data roots, the settings file and logging. Always true when it returns;
  // file-system errors other than a missing settings file are thrown.
  virtual bool SetupEnvironment();
  // GPU plug-in, window and overlays. This build loads no plug-in (a named
  // one fails start-up) and goes on without a window.
  virtual bool SetupPresentation();
  // Checks the game data root. This build has no runtime to create, so it
  // then reports that and fails.
  virtual bool ConstructRuntime(const PathConfig& paths);
  // Posts the module launch to the UI thread. Without a runtime there is no
  // guest main thread: the launch logs that and quits the loop with 1.
  virtual void LaunchModule();

 private:
  void SetupLogging(const std::filesystem::path& program_folder);

  PPCImageInfo image_info_;
  PathConfig path_config_;
  std::filesystem::path game_data_root_;
  std::filesystem::path user_data_root_;
  std::filesystem::path update_data_root_;
  std::filesystem::path cache_root_;
  std::filesystem::path metadata_root_;
  std::atomic<bool> closing_{false};
  std::shared_ptr<LogCaptureSink> capture_sink_;
  std::filesystem::path settings_file_;
};

}  // namespace rex
