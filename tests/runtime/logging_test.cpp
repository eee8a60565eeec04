/*
 * Checks the logging from its capture ring to its files: which lines are kept, how levels are
 * chosen per category, and what InitLogging does with older, oversized or unopenable files. The
 * sink tests build their own spdlog logger and touch no global state. The later ones call
 * InitLogging, which changes the logging of the whole process and can be repeated, so each of them
 * sets up its own configuration and folder first. Since that logging is asynchronous, lines must
 * be flushed before a file is read.
 */
#include "rex/logging.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include "guest_test.h"
#include "host_test.h"
#include "rex/cvar.h"
#include "rex/log_capture_sink.h"

namespace {

using Entry = rex::LogCaptureSink::Entry;

// Copies the entries out, so that a test can index them after ForEach has ended.
std::vector<Entry> Entries(const rex::LogCaptureSink& sink) {
  std::vector<Entry> entries;
  sink.ForEach([&](const Entry& entry) { entries.push_back(entry); });
  return entries;
}

TEST(LogCaptureSink, KeepsTheLast2048LinesOldestFirst) {
  auto sink = std::make_shared<rex::LogCaptureSink>();
  spdlog::logger logger("cat", sink);
  // A spdlog logger starts at level info, which would drop the debug lines and leave the ring half
  // full.
  logger.set_level(spdlog::level::trace);
  for (int i = 0; i < 2049; ++i) logger.log(i % 2 ? spdlog::level::warn : spdlog::level::debug, "line {}", i);

  EXPECT_EQ(sink->count(), 2048u);
  EXPECT_EQ(sink->total(), 2049u);
  auto entries = Entries(*sink);
  ASSERT_EQ(entries.size(), 2048u);
  EXPECT_EQ(entries.front().line, "line 1");
  EXPECT_EQ(entries.front().level, spdlog::level::warn);
  EXPECT_EQ(entries.front().logger, "cat");
  EXPECT_EQ(entries[1].line, "line 2");
  EXPECT_EQ(entries[1].level, spdlog::level::debug);
  EXPECT_EQ(entries.back().line, "line 2048");
}

// Lines are numbered from the first ever captured; a copy gives the stored
// ones of the range asked for and says where it starts.
TEST(LogCaptureSink, CopiesARangeOfStoredLines) {
  auto sink = std::make_shared<rex::LogCaptureSink>();
  spdlog::logger logger("cat", sink);
  for (int i = 0; i < 2048 + 100; ++i) logger.info("line {}", i);
  const rex::LogCaptureSink::Window lines = sink->Lines();
  EXPECT_EQ(lines.first, 100u);
  EXPECT_EQ(lines.count, 2048u);

  // copied_from is the number of the first line copied. Asking for 3 lines from 98 means 98 to
  // 100; two of them are gone, so the copy starts at 100 and holds one line, and the end of the
  // range does not move. In the last row first + count would wrap round to 3, so the range must
  // not be computed that way.
  const struct {
    uint64_t first;
    std::size_t count;
    uint64_t copied_from;
    std::vector<std::string> texts;
  } cases[] = {
      {100, 2, 100, {"line 100", "line 101"}},
      {2046, 3, 2046, {"line 2046", "line 2047", "line 2048"}},  // across the ring's end
      {2145, 10, 2145, {"line 2145", "line 2146", "line 2147"}},  // the newest
      {98, 3, 100, {"line 100"}},                                 // partly dropped already
      {2148, 5, 2148, {}},                                        // not yet captured
      {0, 0, 100, {}},
      {UINT64_MAX - 1, 5, UINT64_MAX - 1, {}},
  };
  // Starts with a stale entry and is reused for each case, so CopyLines has to replace the
  // contents, not append to them.
  std::vector<Entry> copied = {Entry{}};
  for (const auto& c : cases) {
    EXPECT_EQ(sink->CopyLines(c.first, c.count, copied), c.copied_from) << c.first;
    std::vector<std::string> texts;
    for (const Entry& entry : copied) texts.push_back(entry.line);
    EXPECT_EQ(texts, c.texts) << c.first;
  }
}

TEST(LogCaptureSink, StoresTheMessageWithoutLineEnds) {
  // Line ends are cut at the end of the message only, however many there are; those inside it
  // stay. The 600-character message must not be shortened.
  const std::pair<std::string, std::string> cases[] = {
      {"crlf\r\n", "crlf"},
      {"feeds\n\n\n", "feeds"},
      {"", ""},
      {"inner\r\nkept", "inner\r\nkept"},
      {vk8test::Concat({std::string(600, 'x'), "\n"}), std::string(600, 'x')},
  };
  auto sink = std::make_shared<rex::LogCaptureSink>();
  spdlog::logger logger("cat", sink);
  // The message is passed as an argument, so it is not parsed as a format string.
  for (auto& [message, stored] : cases) logger.info("{}", message);
  auto entries = Entries(*sink);
  ASSERT_EQ(entries.size(), std::size(cases));
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].line, cases[i].second) << i;
}

TEST(LogLevels, CategoryLevelsFromTheSettingsFile) {
  vk8test::TempDir dir;
  auto file = dir.Write("vk8.toml",
                        "log_level = \"info\"\n"
                        "log_levels.cpu = \"debug\"\n"
                        "log_levels.gpu = \"loud\"\n"
                        "[log_levels]\n"
                        "audio = \"warning\"\n");
  vk8test::LogCapture log;
  // Dotted keys and the table fill the same map. The plain log_level is no category, and the gpu
  // entry is left out because its value is no level name; the message gives its line, 3.
  auto levels = rex::ParseCategoryLevelsFromConfig(file);
  EXPECT_EQ(levels, (std::map<std::string, std::string>{{"cpu", "debug"}, {"audio", "warning"}}));
  EXPECT_TRUE(log.Contains(file.string() + ":3: log level of category 'gpu' is not a level name"));
  // A file that does not exist gives an empty map.
  EXPECT_TRUE(rex::ParseCategoryLevelsFromConfig(dir.path() / "absent.toml").empty());
}

TEST(LogLevels, UnknownLevelNameFallsBackToInfo) {
  vk8test::LogCapture log;
  auto config = rex::BuildLogConfig(std::nullopt, "loud", {});
  EXPECT_EQ(config.level, "info");
  EXPECT_TRUE(log.Contains("Log level 'loud' is not a level name; using info"));
  EXPECT_EQ(rex::BuildLogConfig("x.log", "debug", {}).level, "debug");
}

// Everything below switches this process to its full (asynchronous) logging.

rex::LogConfig FileConfig(const std::filesystem::path& file) {
  rex::LogConfig config;
  config.log_file = file.string();
  config.flush_interval_seconds = 0;
  return config;
}

// A process's lines before its first InitLogging go into the file it opens:
// the check runs in a fresh process (a death test's own run of this program),
// so that it sees the early state however many tests ran before. It exits 0
// when every line is where it belongs, else prints the file and exits 1.
[[noreturn]] void CheckEarlyLinesThenLaterLines() {
  vk8test::TempDir dir;
  // This has to come before InitLogging: the line must be held until the file is open and then be
  // written ahead of later ones.
  rex::GetLogger("lt_early")->warn("before the file");
  auto config = FileConfig(dir.path() / "logs" / "run.log");
  config.level = "warn";
  // A category level overrides the default in both directions: lt_loud shows more than "warn"
  // allows, lt_quiet hides even critical lines.
  config.category_levels = {{"lt_loud", "trace"}, {"lt_quiet", "off"}};
  rex::InitLogging(config);

  rex::GetLogger("lt_early")->info("hidden by the default level");
  rex::GetLogger("lt_early")->error("after the file");
  rex::GetLogger("lt_loud")->trace("trace shown");
  rex::GetLogger("lt_quiet")->critical("quiet hides everything");
  rex::FlushLogging();

  const std::string text = vk8test::ReadFile(dir.path() / "logs" / "run.log");
  const auto before = text.find("[lt_early] [warning] before the file");
  const auto after = text.find("[lt_early] [error] after the file");
  // The two positions prove the order as well as the presence of the lines: the early one must
  // stand before the later one.
  const bool ok = before != std::string::npos && after != std::string::npos && before < after &&
                  text.find("[lt_loud] [trace] trace shown") != std::string::npos &&
                  text.find("hidden by the default level") == std::string::npos &&
                  text.find("quiet hides everything") == std::string::npos;
  if (!ok) std::fprintf(stderr, "the log file:\n%s", text.c_str());
  std::fflush(stderr);
  // _Exit runs no destructors or exit handlers, so the exit code depends on the check alone; it
  // need not flush streams either, hence the fflush above.
  std::_Exit(ok ? 0 : 1);
}

TEST(LogFile, GetsEarlyLinesThenLaterLinesWithCategoryLevels) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts the program afresh
  // The check passes only if the child exits normally with code 0; the parent's own logging is not
  // changed by it.
  EXPECT_EXIT(CheckEarlyLinesThenLaterLines(), testing::ExitedWithCode(0), "");
}

TEST(LogFile, EachStartKeepsUpToMaxFilesOlderLogs) {
  // With 0 the last run's log is dropped; with 1 it is moved unchanged to run.1.log. In both cases
  // run.log starts anew.
  for (uint32_t max_files : {0u, 1u}) {
    vk8test::TempDir dir;
    auto path = dir.Write("run.log", "the last run\n");
    auto config = FileConfig(path);
    config.max_files = max_files;
    rex::InitLogging(config);
    rex::GetLogger("lt_rotate")->warn("this run");
    rex::FlushLogging();

    std::string current = vk8test::ReadFile(path);
    EXPECT_NE(current.find("this run"), std::string::npos) << max_files;
    EXPECT_EQ(current.find("the last run"), std::string::npos) << max_files;
    EXPECT_EQ(std::filesystem::exists(dir.path() / "run.1.log"), max_files == 1);
    if (max_files == 1) {
      EXPECT_EQ(vk8test::ReadFile(dir.path() / "run.1.log"), "the last run\n");
    }
  }
}

TEST(LogFile, StartsOverAtTheSizeLimit) {
  vk8test::TempDir dir;
  auto config = FileConfig(dir.path() / "run.log");
  config.max_file_size_mb = 1;
  config.max_files = 2;
  rex::InitLogging(config);
  const std::string line(1000, 'z');
  // 1200 lines of more than 1000 characters exceed the limit of 1 MiB (1,048,576 bytes), so the
  // file must be started over at least once. The newest line, 1199, has to be in run.log and the
  // older ones in run.1.log.
  for (int i = 0; i < 1200; ++i) rex::GetLogger("lt_size")->warn("{} {}", i, line);
  rex::FlushLogging();
  EXPECT_LE(std::filesystem::file_size(dir.path() / "run.log"), std::uintmax_t{1} << 20);
  EXPECT_LE(std::filesystem::file_size(dir.path() / "run.1.log"), std::uintmax_t{1} << 20);
  EXPECT_NE(vk8test::ReadFile(dir.path() / "run.log").find("1199 z"), std::string::npos);
}

TEST(LogFile, DefaultFileNameInTheLogFolder) {
  vk8test::TempDir dir;
  rex::LogConfig config;
  config.app_name = "lt_app";
  // Without log_file the path is made of log_dir, app_name and ".log"; the test does not create
  // the "logs" folder itself.
  config.log_dir = (dir.path() / "logs").string();
  rex::InitLogging(config);
  rex::GetLogger("lt_named")->warn("named file");
  rex::FlushLogging();
  EXPECT_NE(vk8test::ReadFile(dir.path() / "logs" / "lt_app.log").find("named file"), std::string::npos);
}

TEST(LogFile, UnopenableFileIsReportedAndLoggingGoesOn) {
  vk8test::TempDir dir;
  // An ordinary file stands where the log's folder would have to be, so run.log cannot be created
  // below it.
  auto blocker = dir.Write("not-a-folder", "");
  // The capture must exist before InitLogging, which is what reports the failure.
  vk8test::LogCapture log;
  rex::InitLogging(FileConfig(blocker / "run.log"));
  rex::GetLogger("lt_nofile")->warn("still logged");
  EXPECT_TRUE(log.Contains("core|warning|Log file " + (blocker / "run.log").string() + " could not be opened"));
  EXPECT_TRUE(log.Contains("lt_nofile|warning|still logged"));
}

TEST(LogFile, FlushWaitsForLinesFromOtherThreads) {
  vk8test::TempDir dir;
  rex::InitLogging(FileConfig(dir.path() / "run.log"));
  vk8test::LogCapture log;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 500; ++i) rex::GetLogger("lt_threads")->info("t{} line {}", t, i);
    });
  }
  for (auto& thread : threads) thread.join();
  // 4 threads with 500 lines each make 2000; none may be missing although the lines are processed
  // asynchronously.
  EXPECT_EQ(log.Lines().size(), 2000u);
  EXPECT_NE(vk8test::ReadFile(dir.path() / "run.log").find("t3 line 499"), std::string::npos);
}

TEST(LogLevelFlag, ChangesApplyOnceTheCallbackIsRegistered) {
  vk8test::TempDir dir;
  rex::InitLogging(FileConfig(dir.path() / "run.log"));
  rex::RegisterLogLevelCallback();
  rex::RegisterLogLevelCallback();  // once per process
  // argv starts with the program name, so the count passed to Init is 2.
  const char* argv[] = {"program", "--log_level=error"};
  rex::cvar::Init(2, argv);
  // The logger is first asked for after the change, so this shows that the new level reaches it;
  // the second check shows that a logger already in use follows a later change, here to a lower
  // level.
  EXPECT_EQ(rex::GetLogger("lt_callback")->level(), spdlog::level::err);
  const char* back[] = {"program", "--log_level=debug"};
  rex::cvar::Init(2, back);
  EXPECT_EQ(rex::GetLogger("lt_callback")->level(), spdlog::level::debug);
}

}  // namespace
