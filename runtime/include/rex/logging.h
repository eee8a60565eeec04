// Log categories ("core", "cpu", ...) on spdlog. Each category is one logger;
// all of them write to the same set of sinks.
//
// Until InitLogging runs, lines are written synchronously to the console
// (stderr) and kept in a small early buffer. InitLogging opens the log file,
// copies the early lines into it and hands every line to a background thread
// from then on; FlushLogging waits until everything logged so far is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace spdlog {
class logger;
namespace sinks {
class sink;
}
}  // namespace spdlog

namespace rex {

using LogCategoryId = int;
inline constexpr LogCategoryId kInvalidLogCategory = -1;
inline constexpr int kMaxLogCategories = 64;

// Returns the id of a category, creating its logger on first use.
LogCategoryId RegisterLogCategory(std::string_view name);
// The logger of a category, or null when the id is unknown.
spdlog::logger* GetLoggerRaw(LogCategoryId id);
// Shorthand: the logger of a named category, created on first use.
spdlog::logger* GetLogger(std::string_view name);
// Adds a sink to every category, present and future. The sink keeps its own
// pattern.
void AddSink(std::shared_ptr<spdlog::sinks::sink> sink);
// Removes a sink added with AddSink.
void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink);

// Level names: trace, debug, info, warn (or warning), error, critical, off.
struct LogConfig {
  // Log file (UTF-8). Empty: the file app_name + ".log" in log_dir; no file
  // when log_dir is empty too.
  std::string log_file;
  std::string app_name;
  std::string log_dir;
  std::string level = "info";
  std::map<std::string, std::string> category_levels;  // category -> level name
  uint32_t flush_interval_seconds = 5;                  // 0: no periodic flush
  uint32_t max_file_size_mb = 10;                       // 0: no size limit
  uint32_t max_files = 3;  // older files kept; each start moves the last run's file aside
};

// Applies the log_level flag as it stands (command line and environment).
void InitLoggingEarly();
// The table "log_levels" of the settings file (category = level name), e.g.
// log_levels.cpu = "debug". Bad entries are logged and left out; a missing
// file gives an empty map.
std::map<std::string, std::string> ParseCategoryLevelsFromConfig(const std::filesystem::path& settings_file);
// A configuration from the given values and the log_flush_interval,
// log_max_file_size_mb and log_max_files flags. An unknown level name is
// logged and replaced by "info".
LogConfig BuildLogConfig(std::optional<std::string> log_file, std::string_view level,
                         std::map<std::string, std::string> category_levels);
// Applies a configuration; may be called again to replace it. A log file
// that cannot be opened is logged and logging goes on without it.
void InitLogging(const LogConfig& config);
// Follows later changes of the log_level flag. Registers once per process.
void RegisterLogLevelCallback();
// Returns once every line logged before the call has reached every sink and
// the sinks are flushed.
void FlushLogging();

}  // namespace rex
