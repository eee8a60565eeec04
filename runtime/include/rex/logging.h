// Log categories ("core", "cpu", ...) on spdlog. Each category is one logger;
// all of them write to the same set of sinks.
#pragma once

#include <memory>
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
// Adds a sink to every category, present and future.
void AddSink(std::shared_ptr<spdlog::sinks::sink> sink);
// Removes a sink added with AddSink.
void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink);

}  // namespace rex
