// A test application on the framework: each step can be replaced or
// watched, and the program entry runs it as the game's program would.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host_test.h"
#include "rex/filesystem.h"
#include "rex/rex_app.h"

namespace apptest {

inline constexpr const char* kAppName = "rex_app_test";

// The image layout the runtime serves, with an empty function table.
rex::PPCImageInfo GoodImageInfo();

// What the test application does at each step; an empty member runs the
// framework's own step.
struct Script {
  std::optional<bool> environment;
  std::function<void()> environment_throws;
  std::optional<bool> presentation;
  std::optional<bool> construct;
  bool deliver_paths_later = false;
  // Replaces the framework's launch.
  std::function<void(rex::ReXApp&)> launch;
  // Runs after the framework's launch (which has posted its launch task).
  std::function<void(rex::ReXApp&)> after_launch;
  std::optional<std::filesystem::path> settings_file;
  std::function<void(rex::PathConfig&)> configure_paths;
  std::function<void(rex::RuntimeConfig&)> configure_runtime;
  std::optional<std::string> entry_image_path;
  std::function<void(rex::ReXApp&)> thread_exited;
  // Replaces the framework's toast dialog.
  std::function<std::unique_ptr<rex::ui::ImGuiDialog>(rex::ReXApp&)> toast;
  rex::PPCImageInfo image_info = GoodImageInfo();
};

struct Record {
  std::vector<std::string> calls;
  std::optional<rex::PathConfig> constructed_with;
  std::map<std::string, std::string> positional_options;
  std::vector<std::string> captured_lines;  // capture sink contents at ConstructRuntime
  std::vector<std::string> resizes;
  std::optional<rex::filesystem::DataRoots> data_roots;  // published at OnRuntimeConstructed
};

class TestApp final : public rex::ReXApp {
 public:
  TestApp(rex::ui::WindowedAppContext& context, const Script& script, Record& record);
  ~TestApp() override;

  bool OnInitialize() override;
  void OnDestroy() override;

 protected:
  void RemoveGameDialogs() override;
  void ConfigurePaths(rex::PathConfig& paths) override;
  std::optional<rex::PathConfig> ResolvePathConfig(const rex::PathConfig& stored, ResumeCallback resume) override;
  void OnLoggingReady() override;
  bool SetupEnvironment() override;
  bool SetupPresentation() override;
  bool ConstructRuntime(const rex::PathConfig& paths) override;
  void LaunchModule() override;
  void ConfigureRuntime(rex::RuntimeConfig& config) override;
  void AdjustEntryImagePath(std::string& path) override;
  void OnImageLoaded() override;
  void OnRuntimeConstructed() override;
  void OnBeforeLaunch() override;
  void OnGuestThreadCreated(rex::system::XThread* thread) override;
  void OnGuestThreadExited(rex::system::XThread* thread) override;
  void OnResize(uint32_t width, uint32_t height, rex::ui::UIEvent& e) override;
  void OnResizeScaled(uint32_t width, uint32_t height) override;
  std::unique_ptr<rex::ui::ImGuiDialog> CreateToastDialog() override;

 private:
  void Call(std::string name);

  const Script& script_;
  Record& record_;
  std::mutex mutex_;  // the waiter thread records too
};

// Runs the program entry with the test application. Every flag the shell
// reads is given, so earlier runs in the same process do not leak in.
int RunApp(const Script& script, Record& record, const vk8test::TempDir& dir, std::vector<std::string> args = {});

// Runs the steps on the UI thread one loop turn after another, so that
// events a step puts into SDL's queue are handled before the next step.
void Steps(rex::ReXApp& app, std::vector<std::function<void()>> steps);
// Quits the message loop with the code at its next turn.
void QuitWith(rex::ReXApp& app, int code);

}  // namespace apptest
