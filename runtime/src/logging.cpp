/*
 * Gives each named category its own spdlog logger, all ending in one shared fan-out of console,
 * file and added sinks. Until the first InitLogging a line is written on the thread that logs it
 * and also kept in a small ring; after it, lines pass through a queue to one background thread,
 * and the ring's lines are replayed into the log file. FlushLogging sends a marker through the
 * same queue and waits for it. The state's mutex guards the setup, while finding a logger by id
 * takes no lock.
 */
#include "rex/logging.h"

#include <array>
#include <atomic>
#include <chrono>
#include <limits>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/details/periodic_worker.h>
#include <spdlog/details/thread_pool.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "rex/cvar.h"
#include "rex/runtime_flags.h"
#include "settings_file.h"

namespace rex {
namespace {

using spdlog::level::level_enum;

constexpr const char* kPattern = "[%Y-%m-%d %H:%M:%S.%e] [%t] [%n] [%^%l%$] %v";
// Lines logged before there is a file; past this many, the oldest are lost to the file.
constexpr std::size_t kEarlyLines = 512;
constexpr std::size_t kQueueSize = 8192;
// A flush gives up once the background thread has written nothing for this
// long (a stuck sink cannot hang the caller; a slow, busy one is waited for).
constexpr auto kFlushWaitLimit = std::chrono::seconds(5);

// Matches the exact lower-case name; what an unknown name falls back to is the caller's choice.
std::optional<level_enum> ParseLevel(std::string_view text) {
  static constexpr std::pair<std::string_view, level_enum> kLevels[] = {
      {"trace", level_enum::trace}, {"debug", level_enum::debug}, {"info", level_enum::info},
      {"warn", level_enum::warn},   {"warning", level_enum::warn}, {"error", level_enum::err},
      {"critical", level_enum::critical}, {"off", level_enum::off}};
  for (auto& [name, level] : kLevels) {
    if (name == text) return level;
  }
  return std::nullopt;
}

// What a category logger writes to: the shared sinks directly, or, once
// logging is asynchronous, the category's logger on the background thread.
class CategorySink final : public spdlog::sinks::sink {
 public:
  explicit CategorySink(std::shared_ptr<spdlog::sinks::sink> sinks) : sinks_(std::move(sinks)) {}
  void log(const spdlog::details::log_msg& msg) override {
    // The loaded shared_ptr keeps the backend alive through the call even if SetBackend swaps it
    // meanwhile.
    if (auto backend = backend_.load()) {
      // The original time goes along, so waiting for room in the queue does not shift the line's
      // timestamp.
      backend->log(msg.time, msg.source, msg.level, msg.payload);
    } else {
      sinks_->log(msg);
    }
  }
  void flush() override {
    if (auto backend = backend_.load()) {
      backend->flush();
    } else {
      sinks_->flush();
    }
  }
  // Ignored: the shared sinks at the end of the route do the formatting with patterns of their
  // own.
  void set_pattern(const std::string&) override {}
  void set_formatter(std::unique_ptr<spdlog::formatter>) override {}
  void SetBackend(std::shared_ptr<spdlog::logger> backend) { backend_.store(std::move(backend)); }

 private:
  std::shared_ptr<spdlog::sinks::sink> sinks_;
  std::atomic<std::shared_ptr<spdlog::logger>> backend_;
};

// Counts the lines written to the shared sinks: how a waiting flush sees
// that the background thread still makes progress.
class ProgressSink final : public spdlog::sinks::sink {
 public:
  // Relaxed is enough: readers only compare two counts and draw nothing else from them.
  void log(const spdlog::details::log_msg&) override { lines_.fetch_add(1, std::memory_order_relaxed); }
  void flush() override {}
  void set_pattern(const std::string&) override {}
  void set_formatter(std::unique_ptr<spdlog::formatter>) override {}
  uint64_t Lines() const { return lines_.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> lines_{0};
};

// Counts the flushes that the background thread has carried out for
// FlushLogging, so that the caller can wait for its own.
class BarrierSink final : public spdlog::sinks::sink {
 public:
  explicit BarrierSink(std::shared_ptr<const ProgressSink> progress) : progress_(std::move(progress)) {}
  void log(const spdlog::details::log_msg&) override {}
  // Runs on the background thread when it reaches the marker. With one thread and a first-in,
  // first-out queue, the lines queued before the marker have been written by then.
  void flush() override {
    std::lock_guard lock(mutex_);
    ++done_;
    done_changed_.notify_all();
  }
  void set_pattern(const std::string&) override {}
  void set_formatter(std::unique_ptr<spdlog::formatter>) override {}
  uint64_t Request() { return ++requested_; }
  void Wait(uint64_t ticket) {
    std::unique_lock lock(mutex_);
    uint64_t seen = progress_->Lines();
    // Each time the limit passes, the line count decides: if it moved, the wait starts over; if
    // not, the flush is given up. A sink that takes four seconds a line is waited for, one that
    // hangs costs the caller about five to ten seconds.
    while (!done_changed_.wait_for(lock, kFlushWaitLimit, [&] { return done_ >= ticket; })) {
      const uint64_t now = progress_->Lines();
      if (now == seen) return;
      seen = now;
    }
  }

 private:
  std::shared_ptr<const ProgressSink> progress_;
  std::mutex mutex_;
  std::condition_variable done_changed_;
  uint64_t done_ = 0;
  uint64_t requested_ = 0;  // guarded by the caller's flush lock
};

// The one set of logging data. Index i means the same category in names, owned, routes and
// loggers, and is its LogCategoryId, so entries are only appended and never reordered.
struct LoggingState {
  std::mutex mutex;
  std::vector<std::string> names;
  // Read without the mutex by GetLoggerRaw; owned keeps the loggers these point to alive.
  std::array<std::atomic<spdlog::logger*>, kMaxLogCategories> loggers{};
  std::vector<std::shared_ptr<spdlog::logger>> owned;
  std::vector<std::shared_ptr<CategorySink>> routes;
  // Every category logs into this one fan-out sink, so sinks can be added
  // and removed while other threads log.
  std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks = std::make_shared<spdlog::sinks::dist_sink_mt>();
  std::shared_ptr<spdlog::sinks::sink> console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> early =
      std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(kEarlyLines);
  std::shared_ptr<spdlog::sinks::sink> file;
  level_enum default_level = level_enum::info;
  std::map<std::string, level_enum, std::less<>> category_levels;
  // Asynchronous logging, from the first InitLogging on.
  std::shared_ptr<spdlog::details::thread_pool> pool;
  std::shared_ptr<spdlog::async_logger> barrier;
  std::shared_ptr<ProgressSink> progress = std::make_shared<ProgressSink>();
  // Must stay declared after progress, which its initializer reads.
  std::shared_ptr<BarrierSink> barrier_sink = std::make_shared<BarrierSink>(progress);
  std::unique_ptr<spdlog::details::periodic_worker> flusher;
  std::mutex flush_mutex;

  LoggingState() {
    console->set_pattern(kPattern);
    sinks->add_sink(console);
    sinks->add_sink(early);
    sinks->add_sink(progress);
  }
  ~LoggingState() {
    // First, since its thread calls FlushLogging, which uses the barrier and the pool. The mutex
    // is not held here: joining that thread while it waits for the mutex would never end.
    flusher.reset();
    // From here on a category writes straight to the sinks, so late lines do not go to a queue
    // that is being taken down.
    for (auto& route : routes) route->SetBackend(nullptr);
    barrier.reset();
    pool.reset();  // writes what is still queued, then stops the thread
  }

  level_enum LevelOf(std::string_view name) const {
    auto it = category_levels.find(name);
    return it != category_levels.end() ? it->second : default_level;
  }
  void ApplyLevels() {
    for (std::size_t i = 0; i < owned.size(); ++i) owned[i]->set_level(LevelOf(names[i]));
  }
  std::shared_ptr<spdlog::logger> MakeBackend(const std::string& name) {
    // With the block policy a full queue makes the logging thread wait instead of losing lines.
    auto backend = std::make_shared<spdlog::async_logger>(name, sinks, pool, spdlog::async_overflow_policy::block);
    // The category's logger has already filtered by level; a second limit here would go stale when
    // ApplyLevels changes the first.
    backend->set_level(level_enum::trace);
    return backend;
  }
};

LoggingState& State() {
  // Built on first use, so a category can be registered while other static objects are still being
  // constructed.
  static LoggingState state;
  return state;
}

// GetLogger takes the state's mutex, so this must be called without it. That is why the callers
// collect their warnings under the lock and log them after it.
void WarnAll(const std::vector<std::string>& warnings) {
  if (warnings.empty()) return;
  auto* log = GetLogger("core");
  for (auto& warning : warnings) log->warn("{}", warning);
}

std::shared_ptr<spdlog::sinks::sink> OpenLogFile(const LogConfig& config, std::vector<std::string>& warnings) {
  std::filesystem::path path = config.log_file;
  // An explicit log_file wins over log_dir; with neither, null is returned and nothing is logged
  // to a file.
  if (path.empty()) {
    if (config.log_dir.empty()) return nullptr;
    path = std::filesystem::path(config.log_dir) / ((config.app_name.empty() ? "log" : config.app_name) + ".log");
  }
  try {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::size_t max_size =
        config.max_file_size_mb ? std::size_t{config.max_file_size_mb} << 20 : std::numeric_limits<std::size_t>::max();
    auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path.string(), max_size, config.max_files,
                                                                       /*rotate_on_open=*/true);
    file->set_pattern(kPattern);
    return file;
  } catch (const std::exception& error) {
    // A file that cannot be opened is not fatal: the caller gets null and logging goes on without
    // it.
    warnings.push_back(fmt::format("Log file {} could not be opened: {}", path.string(), error.what()));
    return nullptr;
  }
}

}  // namespace

LogCategoryId RegisterLogCategory(std::string_view name) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  // Registering a known name returns its existing id, so callers need not coordinate.
  for (std::size_t i = 0; i < state.names.size(); ++i) {
    if (state.names[i] == name) return LogCategoryId(i);
  }
  if (state.names.size() >= kMaxLogCategories) return kInvalidLogCategory;
  auto route = std::make_shared<CategorySink>(state.sinks);
  auto logger = std::make_shared<spdlog::logger>(std::string(name), route);
  logger->set_level(state.LevelOf(name));
  // Warnings and worse also ask for a flush. Once logging is asynchronous that request is queued
  // like a line, and the caller does not wait for it.
  logger->flush_on(level_enum::warn);
  // A category that appears after InitLogging gets its backend at once; the earlier ones got
  // theirs there.
  if (state.pool) route->SetBackend(state.MakeBackend(logger->name()));
  auto id = LogCategoryId(state.names.size());
  state.names.emplace_back(name);
  state.owned.push_back(logger);
  state.routes.push_back(route);
  // Stored last and with release order, so a thread that finds the pointer without the lock sees a
  // finished logger.
  state.loggers[id].store(logger.get(), std::memory_order_release);
  return id;
}

spdlog::logger* GetLoggerRaw(LogCategoryId id) {
  if (id < 0 || id >= kMaxLogCategories) return nullptr;
  // Null for an id in range that has not been registered yet.
  return State().loggers[id].load(std::memory_order_acquire);
}

// Registers the name on first use. Every call takes the mutex and searches the names, so code that
// logs often does better to keep the id and use GetLoggerRaw.
spdlog::logger* GetLogger(std::string_view name) { return GetLoggerRaw(RegisterLogCategory(name)); }

void AddSink(std::shared_ptr<spdlog::sinks::sink> sink) { State().sinks->add_sink(std::move(sink)); }

void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink) { State().sinks->remove_sink(sink); }

// Sets the levels only; the file and the background thread wait for InitLogging.
void InitLoggingEarly() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.default_level = ParseLevel(flags::log_level()).value_or(level_enum::info);
  state.ApplyLevels();
}

std::map<std::string, std::string> ParseCategoryLevelsFromConfig(const std::filesystem::path& settings_file) {
  std::map<std::string, std::string> levels;
  std::error_code ec;
  if (!std::filesystem::exists(settings_file, ec)) return levels;
  // Problems with the file itself are reported when the flags are loaded.
  auto values = detail::ReadSettingsFile(settings_file, [](const std::string&) {});
  if (!values) return levels;
  constexpr std::string_view kPrefix = "log_levels.";
  std::vector<std::string> warnings;
  for (auto& value : *values) {
    // True only for keys that start with the prefix: "log_levels.gpu" sets category "gpu".
    if (value.key.rfind(kPrefix, 0) != 0) continue;
    std::string category = value.key.substr(kPrefix.size());
    if (!value.text || !ParseLevel(*value.text)) {
      warnings.push_back(fmt::format("{}:{}: log level of category '{}' is not a level name; ignored",
                                     settings_file.string(), value.line, category));
      continue;
    }
    levels[category] = *value.text;
  }
  WarnAll(warnings);
  return levels;
}

LogConfig BuildLogConfig(std::optional<std::string> log_file, std::string_view level,
                         std::map<std::string, std::string> category_levels) {
  LogConfig config;
  config.log_file = log_file.value_or("");
  config.level = std::string(level);
  if (!ParseLevel(level)) {
    WarnAll({fmt::format("Log level '{}' is not a level name; using info", level)});
    config.level = "info";
  }
  config.category_levels = std::move(category_levels);
  config.flush_interval_seconds = flags::log_flush_interval();
  config.max_file_size_mb = flags::log_max_file_size_mb();
  config.max_files = flags::log_max_files();
  return config;
}

// May be called again: levels, file and flush timer are replaced, while the queue and its thread
// are made once and kept.
void InitLogging(const LogConfig& config) {
  auto& state = State();
  // Lets lines already queued reach the old file before it is replaced.
  FlushLogging();
  std::unique_ptr<spdlog::details::periodic_worker> old_flusher;
  {
    std::lock_guard lock(state.mutex);
    old_flusher = std::move(state.flusher);
  }
  old_flusher.reset();  // its thread takes the lock while it flushes

  std::vector<std::string> warnings;
  auto file = OpenLogFile(config, warnings);
  {
    std::lock_guard lock(state.mutex);
    state.default_level = ParseLevel(config.level).value_or(level_enum::info);
    state.category_levels.clear();
    for (auto& [category, name] : config.category_levels) {
      if (auto level = ParseLevel(name)) {
        state.category_levels[category] = *level;
      } else {
        warnings.push_back(fmt::format("Log level '{}' of category '{}' is not a level name; ignored", name, category));
      }
    }
    state.ApplyLevels();

    if (state.early) {
      state.sinks->remove_sink(state.early);
      if (file) {
        // Replayed into the file alone, as the console showed these lines when they were logged.
        for (auto& line : state.early->last_raw()) file->log(line);
      }
      state.early.reset();
    }
    if (state.file) state.sinks->remove_sink(state.file);
    state.file = file;
    if (file) state.sinks->add_sink(file);

    if (!state.pool) {
      // A single thread, because the order of the lines and the flush marker both depend on it.
      state.pool = std::make_shared<spdlog::details::thread_pool>(kQueueSize, 1);
      state.barrier = std::make_shared<spdlog::async_logger>(
          "", spdlog::sinks_init_list{state.sinks, state.barrier_sink}, state.pool,
          spdlog::async_overflow_policy::block);
      for (std::size_t i = 0; i < state.routes.size(); ++i) state.routes[i]->SetBackend(state.MakeBackend(state.names[i]));
    }
    // An interval of 0 leaves the timer out; flushes then come from warnings and direct calls.
    if (config.flush_interval_seconds > 0) {
      state.flusher = std::make_unique<spdlog::details::periodic_worker>(
          [] { FlushLogging(); }, std::chrono::seconds(config.flush_interval_seconds));
    }
  }
  WarnAll(warnings);
}

void RegisterLogLevelCallback() {
  static std::once_flag once;
  // Repeated calls register the callback once.
  std::call_once(once, [] {
    cvar::RegisterChangeCallback("log_level", [](std::string_view, std::string_view value) {
      auto level = ParseLevel(value);
      if (!level) {
        WarnAll({fmt::format("Log level '{}' is not a level name; level unchanged", value)});
        return;
      }
      auto& state = State();
      std::lock_guard lock(state.mutex);
      state.default_level = *level;
      // Categories with a level of their own keep it; only those on the default follow the change.
      state.ApplyLevels();
    });
  });
}

void FlushLogging() {
  auto& state = State();
  // One flush at a time: this lock guards the ticket counter and is held through the wait, so a
  // second caller queues its marker only after the first has finished or given up.
  std::lock_guard flush_lock(state.flush_mutex);
  std::shared_ptr<spdlog::async_logger> barrier;
  {
    std::lock_guard lock(state.mutex);
    // Copied so that the mutex is free during the wait, and other threads can register categories
    // or change levels meanwhile.
    barrier = state.barrier;
  }
  if (!barrier) {
    // Before InitLogging nothing is queued, so flushing the sinks directly is enough.
    state.sinks->flush();
    return;
  }
  // Tickets count from 1 as done_ does: the third request waits until three markers have been
  // carried out.
  uint64_t ticket = state.barrier_sink->Request();
  barrier->flush();
  state.barrier_sink->Wait(ticket);
}

}  // namespace rex
