#include "rex/logging.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace rex {
namespace {

struct CategoryRegistry {
  std::mutex mutex;
  std::vector<std::string> names;
  std::array<std::atomic<spdlog::logger*>, kMaxLogCategories> loggers{};
  std::vector<std::shared_ptr<spdlog::logger>> owned;
  // Every category logs into this one fan-out sink, so sinks can be added
  // and removed while other threads log.
  std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks = std::make_shared<spdlog::sinks::dist_sink_mt>();

  CategoryRegistry() { sinks->add_sink(std::make_shared<spdlog::sinks::stderr_color_sink_mt>()); }
};

CategoryRegistry& Registry() {
  static CategoryRegistry registry;
  return registry;
}

}  // namespace

LogCategoryId RegisterLogCategory(std::string_view name) {
  auto& reg = Registry();
  std::lock_guard lock(reg.mutex);
  for (std::size_t i = 0; i < reg.names.size(); ++i) {
    if (reg.names[i] == name) return LogCategoryId(i);
  }
  if (reg.names.size() >= kMaxLogCategories) return kInvalidLogCategory;
  auto logger = std::make_shared<spdlog::logger>(std::string(name), reg.sinks);
  logger->set_level(spdlog::level::info);
  auto id = LogCategoryId(reg.names.size());
  reg.names.emplace_back(name);
  reg.owned.push_back(logger);
  reg.loggers[id].store(logger.get(), std::memory_order_release);
  return id;
}

spdlog::logger* GetLoggerRaw(LogCategoryId id) {
  if (id < 0 || id >= kMaxLogCategories) return nullptr;
  return Registry().loggers[id].load(std::memory_order_acquire);
}

spdlog::logger* GetLogger(std::string_view name) { return GetLoggerRaw(RegisterLogCategory(name)); }

void AddSink(std::shared_ptr<spdlog::sinks::sink> sink) { Registry().sinks->add_sink(std::move(sink)); }

void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink) { Registry().sinks->remove_sink(sink); }

}  // namespace rex
