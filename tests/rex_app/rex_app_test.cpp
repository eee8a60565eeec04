/*
 * Runs a scripted application to its end and compares what it recorded with tables of expected
 * results. A Script decides how the steps turn out, RunApp returns the program's exit code, and
 * the Record keeps the order of the hook calls, the path settings and the console lines. Log
 * checks use either a LogCapture, which has to exist before the run, or the run.log file read
 * after it. Where a test needs an environment variable or a flag of its own, it sets that up
 * before the run starts.
 */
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
#include "rex/cvar.h"
#include "rex/filesystem.h"
#include "rex/host_flags.h"
#include "rex/log_capture_sink.h"
#include "rex/logging.h"
#include "rex/ui/windowed_app_context.h"
#include "test_app.h"

namespace {

using apptest::kAppName;
using apptest::QuitWith;
using apptest::Record;
using apptest::RunApp;
using apptest::Script;

// The calls of a run that gets as far as the launch step and then closes. Tests insert into this
// list by index, so a new step before LaunchModule moves the positions they rely on.
const std::vector<std::string> kFullStartUp = {
    "SetupEnvironment",  "ConfigurePaths",   "OnLoggingReady", "SetupPresentation", "ResolvePathConfig",
    "ConstructRuntime",  "LaunchModule",     "OnDestroy",      "RemoveGameDialogs", "destroyed"};

// A null launch leaves the framework's own launch in place. That one also calls OnBeforeLaunch,
// while a scripted launch replaces it and the hook does not appear.
TEST(AppLifecycle, RunsEveryStepInOrderAndReturnsTheLoopsExitCode) {
  struct LaunchCase {
    std::string what;
    std::function<void(rex::ReXApp&)> launch;
    int exit_code;
    std::string logged;
    std::vector<std::string> calls;
  };
  std::vector<std::string> with_launch_task = kFullStartUp;
  // LaunchModule is at index 6, so inserting at index 7 puts the hook directly after it and before
  // OnDestroy.
  with_launch_task.insert(with_launch_task.begin() + 7, "OnBeforeLaunch");
  const LaunchCase cases[] = {
      {"the framework's launch finds no guest thread", nullptr, 1, "core|error|Failed to launch module",
       with_launch_task},
      {"the loop is quit normally", [](rex::ReXApp& app) { QuitWith(app, 0); }, 0, "", kFullStartUp},
  };
  for (const auto& c : cases) {
    vk8test::TempDir dir;
    vk8test::LogCapture log;
    Script script;
    // Makes the ConstructRuntime step succeed without any game files in the folder, so the result
    // depends on the launch alone.
    script.construct = true;
    script.launch = c.launch;
    Record record;
    EXPECT_EQ(RunApp(script, record, dir), c.exit_code) << c.what;
    EXPECT_EQ(record.calls, c.calls) << c.what;
    // An empty text means that the log is not checked, not that it has to be empty.
    if (!c.logged.empty()) {
      EXPECT_TRUE(log.Contains(c.logged)) << c.what;
    }
  }
}

// The rows list the calls up to and including the step that fails. LaunchModule is in none of
// them, and the three closing calls are expected even when the very first step fails or throws.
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
         // An exception has to end like a step that returns false: exit code 1 and the same
         // closing calls, plus a logged error. The check below stops at "query failed" because the
         // library may append its own text for the error code.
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
    // The row is const, so the closing calls are added to a copy.
    auto expected = c.calls;
    expected.insert(expected.end(), {"OnDestroy", "RemoveGameDialogs", "destroyed"});
    EXPECT_EQ(record.calls, expected) << c.step;
    // Selects the row by its text; renaming the row without changing this line would skip the log
    // check.
    if (c.step == "environment throws") {
      EXPECT_TRUE(log.Contains("core|error|rex_app_test stopped on an error: filesystem error: query failed")) << c.step;
    }
  }
}

// Delivering the paths later must not change the order of the calls or repeat one: the successful
// row expects exactly the list of a direct start-up, with ResolvePathConfig in it once. The other
// row fails after the resumption and has to end with 1, although its launch would have quit with
// 0.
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

// Pairs by position. Flags are not counted, words beyond the declared names are dropped, and a
// name without a word gets no entry: with disc and slot declared, "game.iso" alone fills only
// disc. A name declared twice keeps the later word, here "second".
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
    // Holds pointers into the strings of the vector above, so it is filled only after that vector
    // is complete; growing the vector later could move the strings.
    std::vector<char*> argv;
    for (auto& arg : all) argv.push_back(arg.data());
    struct Declaring final : rex::ui::WindowedApp {
      Declaring(rex::ui::WindowedAppContext& context, std::vector<std::string> names, Record& record)
          : WindowedApp(context, kAppName, "", std::move(names)), record_(record) {}
      // The options are already paired when this runs. Returning false stops the program here,
      // which is why RunMain is expected to give 1.
      bool OnInitialize() override {
        record_.positional_options = positional_options();
        return false;
      }
      // Refers to the record of the current row, which outlives the application because RunMain
      // returns before the row ends.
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

// The expected values are listed in the order game, user, update, cache, metadata, settings file.
// The cache root follows the user root unless it has its own flag: "/u" gives "/u/cache", but with
// "--cache_root /c" it is "/c". Roots without a flag or a default stay empty.
TEST(AppEnvironment, DataRootsFromFlagsAndTheUserFolder) {
  vk8test::TempDir dir;
  const auto xdg = dir.path() / "xdg";
  const auto user_folder = xdg / kAppName;
  struct RootCase {
    std::vector<std::string> args;
    rex::PathConfig expected;
  };
  // The settings file is expected beside the executable, whatever the data root flags say.
  const auto settings = rex::filesystem::GetExecutableFolder() / "rex_app_test.toml";
  const RootCase cases[] = {
      {{}, {"", user_folder, "", user_folder / "cache", "", settings}},
      {{"--user_data_root=/u"}, {"", "/u", "", "/u/cache", "", settings}},
      {{"--user_data_root=/u", "--cache_root", "/c"}, {"", "/u", "", "/c", "", settings}},
      {{"--game_data_root=/g", "--update_data_root=/up", "--metadata_root=/m"},
       {"/g", user_folder, "/up", user_folder / "cache", "/m", settings}},
  };
  // Without this the default user folder would depend on the account that runs the tests.
  vk8test::ScopedEnv env("XDG_DATA_HOME", xdg.string());
  for (const auto& c : cases) {
    Script script;
    // Ends the run at the runtime step, which has received the finished paths by then. Folders
    // such as /g and /u therefore need not exist.
    script.construct = false;
    Record record;
    RunApp(script, record, dir, c.args);
    // Stops the test here if the step was never reached, because the value is dereferenced next.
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

// The console lines carry the logger's name but no level, while the file has both. The cache root
// is not passed as a flag, so "/u/cache" also shows that the derived value is the one logged. The
// last three checks expect no line for roots left empty and none for a settings file.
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
      {"good", "vk8_test_from_file = true\nlog_levels.core = \"trace\"\n", "info", true, ""},
      {"missing", std::nullopt, "debug", false, ""},
      {"malformed", "log_levels.core = \"trace\"\nvk8_test_from_file = = 1\n", "info", true, ":2: "},
  };
  for (const auto& c : cases) {
    // A flag of the case's own: no other test has set it from a stronger
    // source, and none is left set behind.
    rex::cvar::Flag<bool> from_file{false};
    ASSERT_TRUE(rex::cvar::RegisterFlag(from_file.Entry("vk8_test_from_file", "Test", "set by the settings file")));
    // Declared after the flag's storage and so destroyed before it. The name has to be free again
    // for the next row, whose registration is asserted.
    rex::cvar::FlagRegistrar registrar("vk8_test_from_file");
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
    EXPECT_EQ(from_file.Get(), c.what == "good") << c.what;
    // A colon right after the file name occurs in the parse warning, which goes on with the line
    // number. The "Loaded config" line ends with the file name, so it does not match.
    EXPECT_EQ(capture.Contains(".toml:"), !c.warning.empty()) << c.what;
    if (!c.warning.empty()) {
      EXPECT_TRUE(capture.Contains("core|warning|" + file.string() + c.warning)) << c.what;
    }
  }
}

// Verbose turns info into trace but leaves a level chosen as debug or warn alone, so an explicit
// choice is not overridden.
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
    // The level is read after the run has ended, so the logger must still be registered then.
    RunApp(script, record, dir, {"--log_level=" + c.level, "--log_verbose=" + c.verbose});
    EXPECT_EQ(rex::GetLogger("core")->level(), c.expected) << c.level << " " << c.verbose;
  }
}

// A name that is already taken yields a registrar with an empty name. Unregistering that one must
// leave the first registration alone, while unregistering the real one removes the flag and
// empties the registrar's name.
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
  // The value is a separate argument here, so the count of 3 includes the program name, the flag
  // and its value.
  rex::cvar::Init(3, argv);
  EXPECT_EQ(rex::GpuPlugin(), "xenos");
}

}  // namespace
