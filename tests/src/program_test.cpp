// The game program as a whole: started as a process, judged by its exit code
// and what it writes to stderr.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/main_loop/game_run.h"
#include "host_test.h"

extern char** environ;

namespace {

struct Outcome {
  int exit_code = -1;
  std::string stderr_text;
  std::string stdout_text;
};

Outcome RunProgram(const std::filesystem::path& program, const vk8test::TempDir& dir, std::vector<std::string> args) {
  std::vector<std::string> all = {program.string(), "--log_file=" + (dir.path() / "run.log").string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const auto err_path = dir.path() / "stderr.txt";
  const auto out_path = dir.path() / "stdout.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  Outcome outcome;
  int spawn_error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawn_error, 0) << program;
  if (spawn_error != 0) return outcome;
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  outcome.stderr_text = vk8test::ReadFile(err_path);
  outcome.stdout_text = vk8test::ReadFile(out_path);
  return outcome;
}

// The usage on standard output, every flag under its category, and nothing
// started: no log file, no error, exit code 0.
TEST(Program, HelpPrintsTheUsageAndEndsWithExitCode0) {
  for (const char* help : {"--help", "-h"}) {
    vk8test::TempDir dir;
    auto outcome = RunProgram(VK8_PROGRAM, dir, {"--bogus=1", help});
    EXPECT_EQ(outcome.exit_code, 0) << outcome.stderr_text;
    EXPECT_EQ(outcome.stdout_text.rfind("Usage: vk8_zareda [--<flag>=<value>", 0), 0u) << outcome.stdout_text;
    for (const std::string text : {"\nPaths:\n  --cache_root (a text", "Folder of the game files (the contents",
                                   "\nVK8:\n", "  --vk8_quit_key", "\nGPU:\n  --gpu_plugin (a text"}) {
      EXPECT_NE(outcome.stdout_text.find(text), std::string::npos) << text << "\n" << outcome.stdout_text;
    }
    EXPECT_EQ(outcome.stderr_text, "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "run.log"));
  }
}

TEST(Program, StartUpFailuresEndWithExitCode1AndAClearMessage) {
  vk8test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "empty");
  dir.Write("game/default.xex", vk8test::MakeXexImage({0x820C0100, 0x4D5307E6}));
  const std::string empty = (dir.path() / "empty").string();
  const std::string game = (dir.path() / "game").string();
  struct ProgramCase {
    std::vector<std::string> args;
    std::vector<std::string> messages;
  };
  const ProgramCase cases[] = {
      {{}, {"[error] --game_data_root was not provided."}},
      {{"--game_data_root", "/absent/folder"}, {"[error] --game_data_root does not exist: /absent/folder"}},
      {{"--game_data_root=" + empty}, {"[error] Entrypoint XEX not found: " + empty + "/default.xex"}},
      {{"--game_data_root=" + game, "--gpu_plugin=nope"},
       {"[error] There is no GPU plugin named 'nope'", "[error] Failed to load GPU plugin 'nope'. See log for details."}},
      // The game's entry routine is not among the program's routines yet.
      {{"--game_data_root=" + game, "--gpu_plugin=xenos"},
       {"[info] Loaded game:\\default.xex: title 4D5307E6, entry point 820C0100",
        "[error] No routine is registered at the image's entry point 820C0100", "[error] Failed to launch module"}},
      {{"--bogus=1", "stray", "--log_level", "warn"},
       {"[warning] Unknown flag --bogus on the command line; ignored", "[error] --game_data_root was not provided."}},
  };
  for (const auto& c : cases) {
    auto outcome = RunProgram(VK8_PROGRAM, dir, c.args);
    EXPECT_EQ(outcome.exit_code, 1) << outcome.stderr_text;
    for (auto& message : c.messages) {
      EXPECT_NE(outcome.stderr_text.find(message), std::string::npos) << message << "\n" << outcome.stderr_text;
    }
  }
}

TEST(Program, TheTitleStartsAtTheImageEntryAndEndsCleanlyWithoutItsStartUpPackages) {
  vk8test::TempDir dir;
  dir.Write("game/default.xex", vk8test::MakeXexImage({game::kImageEntryPoint, 0x4D5307E6}));
  const std::string game = "--game_data_root=" + (dir.path() / "game").string();
  auto outcome = RunProgram(VK8_PROGRAM, dir, {game, "--gpu_plugin=xenos"});
  EXPECT_EQ(outcome.exit_code, 0) << outcome.stderr_text;
  const std::string log = vk8test::ReadFile(dir.path() / "run.log");
  for (const std::string message :
       {"[info] [stand-in] Texture registry: resource map for 2000 entries",
        "[error] [startup] package \"sound_setup\" is not in the package directory; the game cannot start",
        "[info] Execution complete"}) {
    EXPECT_NE(log.find(message), std::string::npos) << message << "\n" << log;
  }
}

TEST(Program, InstallModeOpensAndClosesTheWindowAndEndsWithExitCode0) {
  vk8test::TempDir dir;
  dir.Write("game/default.xex", vk8test::MakeXexImage());
  const std::string game = "--game_data_root=" + (dir.path() / "game").string();
  for (std::string plugin : {"", "xenos"}) {
    auto outcome = RunProgram(VK8_PROGRAM, dir, {game, "--gpu_plugin=" + plugin, "--vk8_install_content=a.pkg|b"});
    EXPECT_EQ(outcome.exit_code, 0) << outcome.stderr_text;
    const std::string log = vk8test::ReadFile(dir.path() / "run.log");
    for (const std::string message :
         {"[error] [dlc] a.pkg was not installed", "[error] [dlc] b was not installed",
          "[info] Window closing, shutting down...", "[info] Title terminated; hard-exiting process."}) {
      EXPECT_NE(log.find(message), std::string::npos) << plugin << ": " << message << "\n" << log;
    }
    EXPECT_EQ(log.find("Failed to launch module"), std::string::npos) << "no guest thread is started";
  }
}

TEST(Program, ReadsTheSettingsFileNextToIt) {
  vk8test::TempDir dir;
  const auto program = dir.path() / "bin" / "vk8_zareda";
  std::filesystem::create_directories(program.parent_path());
  std::filesystem::copy_file(VK8_PROGRAM, program);
  struct SettingsCase {
    std::string content;
    std::string message;
  };
  const SettingsCase cases[] = {
      {"log_level = \"debug\"\n", "[debug] Loaded config: " + (program.parent_path() / "vk8_zareda.toml").string()},
      {"log_level = \"debug\"\nlog_verbose = maybe\n", "vk8_zareda.toml:2: "},
      {"gpu_plugin = \"nope\"\n", "Failed to load GPU plugin 'nope'"},
  };
  for (const auto& c : cases) {
    dir.Write("bin/vk8_zareda.toml", c.content);
    auto outcome = RunProgram(program, dir, {});
    EXPECT_EQ(outcome.exit_code, 1) << outcome.stderr_text;
    EXPECT_NE(outcome.stderr_text.find(c.message), std::string::npos) << c.message << "\n" << outcome.stderr_text;
    EXPECT_NE(vk8test::ReadFile(dir.path() / "run.log").find(c.message), std::string::npos) << c.message;
  }
}

}  // namespace
