#include "rex/rex_app.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include "guest_test.h"
#include "host_test.h"
#include "rex/filesystem.h"
#include "rex/host_flags.h"
#include "rex/log_capture_sink.h"
#include "rex/logging.h"
#include "rex/runtime_flags.h"
#include "rex/ui/windowed_app_context.h"

namespace {

constexpr const char* kAppName = "rex_app_test";

// What the test application does at each step; an empty member runs the
// framework's own step.
struct Script {
  std::optional<bool> environment;
  std::function<void()> environment_throws;
  std::optional<bool> presentation;
  std::optional<bool> construct;
  bool deliver_paths_later = false;
  std::function<void(rex::ReXApp&)> launch;
  std::optional<std::filesystem::path> settings_file;
  std::vector<std::string> positional_names;
};

struct Record {
  std::vector<std::string> calls;
  std::optional<rex::PathConfig> constructed_with;
  std::map<std::string, std::string> positional_options;
  std::vector<std::string> captured_lines;  // capture sink contents at ConstructRuntime
};

class TestApp final : public rex::ReXApp {
 public:
  TestApp(rex::ui::WindowedAppContext& context, const Script& script, Record& record)
      : ReXApp(context, kAppName, rex::PPCImageInfo{}, "test application"), script_(script), record_(record) {}
  ~TestApp() override { record_.calls.push_back("destroyed"); }

  bool OnInitialize() override {
    record_.positional_options = positional_options();
    return ReXApp::OnInitialize();
  }
  void OnDestroy() override {
    record_.calls.push_back("OnDestroy");
    ReXApp::OnDestroy();
  }

 protected:
  void RemoveGameDialogs() override { record_.calls.push_back("RemoveGameDialogs"); }
  void ConfigurePaths(rex::PathConfig& paths) override {
    record_.calls.push_back("ConfigurePaths");
    if (script_.settings_file) paths.settings_file = *script_.settings_file;
  }
  std::optional<rex::PathConfig> ResolvePathConfig(const rex::PathConfig& stored, ResumeCallback resume) override {
    record_.calls.push_back("ResolvePathConfig");
    if (!script_.deliver_paths_later) return ReXApp::ResolvePathConfig(stored, std::move(resume));
    app_context().CallInUIThreadDeferred([resume, stored] { resume(stored); });
    return std::nullopt;
  }
  void OnLoggingReady() override { record_.calls.push_back("OnLoggingReady"); }
  bool SetupEnvironment() override {
    record_.calls.push_back("SetupEnvironment");
    if (script_.environment_throws) script_.environment_throws();
    return script_.environment ? *script_.environment : ReXApp::SetupEnvironment();
  }
  bool SetupPresentation() override {
    record_.calls.push_back("SetupPresentation");
    return script_.presentation ? *script_.presentation : ReXApp::SetupPresentation();
  }
  bool ConstructRuntime(const rex::PathConfig& paths) override {
    record_.calls.push_back("ConstructRuntime");
    record_.constructed_with = paths;
    if (capture_sink()) {
      rex::FlushLogging();
      capture_sink()->ForEach([&](const rex::LogCaptureSink::Entry& entry) {
        record_.captured_lines.push_back(entry.logger + "|" + entry.line);
      });
    }
    return script_.construct ? *script_.construct : ReXApp::ConstructRuntime(paths);
  }
  void LaunchModule() override {
    record_.calls.push_back("LaunchModule");
    if (script_.launch) {
      script_.launch(*this);
    } else {
      ReXApp::LaunchModule();
    }
  }

 private:
  const Script& script_;
  Record& record_;
};

// Runs the program entry with the test application. Every flag the shell
// reads is given, so earlier runs in the same process do not leak in.
int RunApp(const Script& script, Record& record, const vk8test::TempDir& dir, std::vector<std::string> args = {}) {
  std::vector<std::string> all = {"rex_app_test",       "--log_file=" + (dir.path() / "run.log").string(),
                                  "--gpu_plugin=",      "--game_data_root=",
                                  "--user_data_root=",  "--update_data_root=",
                                  "--cache_root=",      "--metadata_root=",
                                  "--log_level=debug",  "--log_verbose=false"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : all) argv.push_back(arg.data());
  return rex::ui::RunMain(int(argv.size()), argv.data(), [&](rex::ui::WindowedAppContext& context) {
    return std::make_unique<TestApp>(context, script, record);
  });
}

void QuitWith(rex::ReXApp& app, int code) {
  app.app_context().CallInUIThreadDeferred([&app, code] { app.app_context().QuitFromUIThread(code); });
}

const std::vector<std::string> kFullStartUp = {
    "SetupEnvironment",  "ConfigurePaths",   "OnLoggingReady", "SetupPresentation", "ResolvePathConfig",
    "ConstructRuntime",  "LaunchModule",     "OnDestroy",      "RemoveGameDialogs", "destroyed"};

TEST(AppLifecycle, RunsEveryStepInOrderAndReturnsTheLoopsExitCode) {
  struct LaunchCase {
    std::string what;
    std::function<void(rex::ReXApp&)> launch;
    int exit_code;
    std::string logged;
  };
  const LaunchCase cases[] = {
      {"the framework's launch finds no guest thread", nullptr, 1, "core|error|Failed to launch module"},
      {"the loop is quit normally", [](rex::ReXApp& app) { QuitWith(app, 0); }, 0, ""},
  };
  for (const auto& c : cases) {
    vk8test::TempDir dir;
    vk8test::LogCapture log;
    Script script;
    script.construct = true;
    script.launch = c.launch;
    Record record;
    EXPECT_EQ(RunApp(script, record, dir), c.exit_code) << c.what;
    EXPECT_EQ(record.calls, kFullStartUp) << c.what;
    if (!c.logged.empty()) {
      EXPECT_TRUE(log.Contains(c.logged)) << c.what;
    }
  }
}

TEST(AppLifecycle, AFailedStepEndsWithExitCode1WithoutTheLoop) {
  struct FailCase {
    std::string step;
    std::function<void(Script&)> fail;
    std::vector<std::string> calls;
  };
  const FailCase cases[] = {
      {"environment", [](Script& s) { s.environment = false; }, {"SetupEnvironment"}},
      {"presentation",
       [](Script& s) { s.presentation = false; },
       {"SetupEnvironment", "ConfigurePaths", "OnLoggingReady", "SetupPresentation"}},
      {"runtime",
       [](Script& s) { s.construct = false; },
       {"SetupEnvironment", "ConfigurePaths", "OnLoggingReady", "SetupPresentation", "ResolvePathConfig",
        "ConstructRuntime"}},
      {"environment throws",
       [](Script& s) {
         s.environment_throws = [] {
           throw std::filesystem::filesystem_error("query failed", std::make_error_code(std::errc::io_error));
         };
       },
       {"SetupEnvironment"}},
  };
  for (const auto& c : cases) {
    vk8test::TempDir dir;
    vk8test::LogCapture log;
    Script script;
    c.fail(script);
    // A quit request that only a running loop would act on.
    script.launch = [](rex::ReXApp& app) { QuitWith(app, 0); };
    Record record;
    EXPECT_EQ(RunApp(script, record, dir), 1) << c.step;
    auto expected = c.calls;
    expected.insert(expected.end(), {"OnDestroy", "RemoveGameDialogs", "destroyed"});
    EXPECT_EQ(record.calls, expected) << c.step;
    if (c.step == "environment throws") {
      EXPECT_TRUE(log.Contains("core|error|rex_app_test stopped on an error: filesystem error: query failed")) << c.step;
    }
  }
}

TEST(AppLifecycle, PathsDeliveredLaterResumeTheStartUp) {
  struct ResumeCase {
    bool construct;
    int exit_code;
    std::vector<std::string> calls;
  };
  const ResumeCase cases[] = {
      {true, 0, kFullStartUp},
      {false, 1,
       {"SetupEnvironment", "ConfigurePaths", "OnLoggingReady", "SetupPresentation", "ResolvePathConfig",
        "ConstructRuntime", "OnDestroy", "RemoveGameDialogs", "destroyed"}},
  };
  for (const auto& c : cases) {
    vk8test::TempDir dir;
    Script script;
    script.deliver_paths_later = true;
    script.construct = c.construct;
    script.launch = [](rex::ReXApp& app) { QuitWith(app, 0); };
    Record record;
    EXPECT_EQ(RunApp(script, record, dir), c.exit_code) << c.construct;
    EXPECT_EQ(record.calls, c.calls) << c.construct;
  }
}

TEST(AppLifecycle, PositionalArgumentsPairWithDeclaredNames) {
  struct PositionalCase {
    std::vector<std::string> names;
    std::vector<std::string> args;
    std::map<std::string, std::string> expected;
  };
  const PositionalCase cases[] = {
      {{}, {"stray", "--log_verbose=false", "words"}, {}},
      {{"disc", "slot"}, {"game.iso"}, {{"disc", "game.iso"}}},
      {{"disc"}, {"a.iso", "b.iso"}, {{"disc", "a.iso"}}},
      {{"disc", "disc"}, {"first", "second"}, {{"disc", "second"}}},
  };
  for (const auto& c : cases) {
    Record record;
    std::vector<std::string> all = {"rex_app_test"};
    all.insert(all.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (auto& arg : all) argv.push_back(arg.data());
    struct Declaring final : rex::ui::WindowedApp {
      Declaring(rex::ui::WindowedAppContext& context, std::vector<std::string> names, Record& record)
          : WindowedApp(context, kAppName, "", std::move(names)), record_(record) {}
      bool OnInitialize() override {
        record_.positional_options = positional_options();
        return false;
      }
      Record& record_;
    };
    EXPECT_EQ(rex::ui::RunMain(int(argv.size()), argv.data(),
                               [&](rex::ui::WindowedAppContext& context) {
                                 return std::make_unique<Declaring>(context, c.names, record);
                               }),
              1);
    EXPECT_EQ(record.positional_options, c.expected);
  }
}

TEST(AppEnvironment, DataRootsFromFlagsAndTheUserFolder) {
  vk8test::TempDir dir;
  const auto xdg = dir.path() / "xdg";
  const auto user_folder = xdg / kAppName;
  struct RootCase {
    std::vector<std::string> args;
    rex::PathConfig expected;
  };
  const auto settings = rex::filesystem::GetExecutableFolder() / "rex_app_test.toml";
  const RootCase cases[] = {
      {{}, {"", user_folder, "", user_folder / "cache", "", settings}},
      {{"--user_data_root=/u"}, {"", "/u", "", "/u/cache", "", settings}},
      {{"--user_data_root=/u", "--cache_root", "/c"}, {"", "/u", "", "/c", "", settings}},
      {{"--game_data_root=/g", "--update_data_root=/up", "--metadata_root=/m"},
       {"/g", user_folder, "/up", user_folder / "cache", "/m", settings}},
  };
  vk8test::ScopedEnv env("XDG_DATA_HOME", xdg.string());
  for (const auto& c : cases) {
    Script script;
    script.construct = false;
    Record record;
    RunApp(script, record, dir, c.args);
    ASSERT_TRUE(record.constructed_with);
    const auto& got = *record.constructed_with;
    const auto& want = c.expected;
    EXPECT_EQ(got.game_data_root, want.game_data_root);
    EXPECT_EQ(got.user_data_root, want.user_data_root);
    EXPECT_EQ(got.update_data_root, want.update_data_root);
    EXPECT_EQ(got.cache_root, want.cache_root);
    EXPECT_EQ(got.metadata_root, want.metadata_root);
    EXPECT_EQ(got.settings_file, want.settings_file);
  }
}

TEST(AppEnvironment, LogsTheRootsAndCapturesLinesForTheConsole) {
  vk8test::TempDir dir;
  Script script;
  script.construct = false;
  Record record;
  RunApp(script, record, dir, {"--game_data_root=/g", "--user_data_root=/u"});
  const std::vector<std::string> expected = {
      "core|rex_app_test starting",
      "core|  Game directory: /g",
      "core|  User data:      /u",
      "core|  Cache root:     /u/cache",
      "core|This build opens no window; running without one",
  };
  EXPECT_EQ(record.captured_lines, expected);
  std::string file = vk8test::ReadFile(dir.path() / "run.log");
  EXPECT_NE(file.find("[core] [debug]   Cache root:     /u/cache"), std::string::npos) << file;
  EXPECT_EQ(file.find("Update data"), std::string::npos) << file;
  EXPECT_EQ(file.find("Metadata root"), std::string::npos) << file;
  EXPECT_EQ(file.find("Loaded config"), std::string::npos) << file;
}

TEST(AppEnvironment, SettingsFileIsLoadedBeforeLoggingStarts) {
  struct SettingsCase {
    std::string what;
    std::optional<std::string> content;
    std::string level;
    bool loaded;
    std::string warning;
  };
  // The file's category level makes "Loaded config" (debug) visible at info.
  const SettingsCase cases[] = {
      {"good", "fullscreen = true\nlog_levels.core = \"trace\"\n", "info", true, ""},
      {"missing", std::nullopt, "debug", false, ""},
      {"malformed", "log_levels.core = \"trace\"\nfullscreen = = 1\n", "info", true, ":2: "},
  };
  for (const auto& c : cases) {
    vk8test::TempDir dir;
    auto file = dir.path() / "vk8_zareda.toml";
    if (c.content) dir.Write("vk8_zareda.toml", *c.content);
    Script script;
    script.settings_file = file;
    script.construct = false;
    Record record;
    vk8test::LogCapture capture;
    EXPECT_EQ(RunApp(script, record, dir, {"--log_level=" + c.level}), 1);
    std::string log = vk8test::ReadFile(dir.path() / "run.log");
    EXPECT_EQ(log.find("[core] [debug] Loaded config: " + file.string()) != std::string::npos, c.loaded)
        << c.what << "\n" << log;
    if (c.what == "good") {
      EXPECT_TRUE(rex::flags::fullscreen());
    }
    EXPECT_EQ(capture.Contains(".toml:"), !c.warning.empty()) << c.what;
    if (!c.warning.empty()) {
      EXPECT_TRUE(capture.Contains("core|warning|" + file.string() + c.warning)) << c.what;
    }
  }
}

TEST(AppEnvironment, VerboseRaisesOnlyTheInfoLevel) {
  struct VerboseCase {
    std::string level;
    std::string verbose;
    spdlog::level::level_enum expected;
  };
  const VerboseCase cases[] = {
      {"info", "true", spdlog::level::trace},
      {"debug", "true", spdlog::level::debug},
      {"warn", "yes", spdlog::level::warn},
      {"info", "false", spdlog::level::info},
  };
  for (const auto& c : cases) {
    vk8test::TempDir dir;
    Script script;
    script.construct = false;
    Record record;
    RunApp(script, record, dir, {"--log_level=" + c.level, "--log_verbose=" + c.verbose});
    EXPECT_EQ(rex::GetLogger("core")->level(), c.expected) << c.level << " " << c.verbose;
  }
}

TEST(AppStartUp, FrameworkStepsReportFailuresClearly) {
  vk8test::TempDir dir;
  auto game = dir.path() / "game";
  std::filesystem::create_directories(game);
  auto file = dir.Write("file.bin", "x");
  std::filesystem::create_directory_symlink(game, dir.path() / "game-link");
  std::filesystem::create_symlink(file, dir.path() / "file-link");
  struct StartCase {
    std::vector<std::string> args;
    std::string message;
  };
  const StartCase cases[] = {
      {{}, "core|error|--game_data_root was not provided."},
      {{"--game_data_root=" + (dir.path() / "absent").string()},
       "core|error|--game_data_root does not exist: " + (dir.path() / "absent").string()},
      {{"--game_data_root=" + file.string()}, "core|error|--game_data_root does not exist: " + file.string()},
      {{"--game_data_root=" + (dir.path() / "file-link").string()},
       "core|error|--game_data_root does not exist: " + (dir.path() / "file-link").string()},
      {{"--game_data_root=" + game.string()}, "core|error|The runtime is not available in this build"},
      {{"--game_data_root=" + (dir.path() / "game-link").string()},
       "core|error|The runtime is not available in this build"},
      {{"--game_data_root=" + game.string(), "--gpu_plugin=xenos"},
       "core|error|Failed to load GPU plugin 'xenos'. See log for details."},
  };
  for (const auto& c : cases) {
    vk8test::LogCapture log;
    Script script;
    Record record;
    EXPECT_EQ(RunApp(script, record, dir, c.args), 1) << c.message;
    EXPECT_TRUE(log.Contains(c.message)) << c.message;
  }
}

TEST(HostFlags, RegistrationAndTheGpuPluginFlag) {
  rex::cvar::Flag<std::string> storage;
  auto registrar = rex::RegisterHostFlag(storage.Entry("vk8_test_flag", "VK8", "help"));
  EXPECT_EQ(registrar.name(), "vk8_test_flag");
  auto refused = rex::RegisterHostFlag(storage.Entry("vk8_test_flag", "VK8", "again"));
  EXPECT_TRUE(refused.name().empty());
  rex::UnregisterHostFlag(refused);  // empty: nothing to do
  EXPECT_TRUE(rex::cvar::FindFlag("vk8_test_flag"));
  rex::UnregisterHostFlag(registrar);
  EXPECT_TRUE(registrar.name().empty());
  EXPECT_FALSE(rex::cvar::FindFlag("vk8_test_flag"));

  auto gpu = rex::cvar::FindFlag("gpu_plugin");
  ASSERT_TRUE(gpu);
  EXPECT_EQ(gpu->type, rex::cvar::FlagType::kText);
  EXPECT_EQ(gpu->category, "GPU");
  EXPECT_EQ(gpu->help, "GPU emulation plugin to load at startup (e.g. 'xenos'); empty disables GPU emulation");
  EXPECT_EQ(gpu->lifecycle, rex::cvar::Lifecycle::kRequiresRestart);
  EXPECT_EQ(gpu->default_value, "");
  const char* argv[] = {"program", "--gpu_plugin", "xenos"};
  rex::cvar::Init(3, argv);
  EXPECT_EQ(rex::GpuPlugin(), "xenos");
}

}  // namespace
