#include "rex/log_capture_sink.h"

#include <spdlog/pattern_formatter.h>

namespace rex {

LogCaptureSink::LogCaptureSink() { set_pattern_("%v"); }

std::size_t LogCaptureSink::count() const {
  std::lock_guard lock(ring_mutex_);
  return count_;
}

uint64_t LogCaptureSink::total() const {
  std::lock_guard lock(ring_mutex_);
  return total_;
}

void LogCaptureSink::sink_it_(const spdlog::details::log_msg& msg) {
  std::string logger(msg.logger_name.begin(), msg.logger_name.end());
  spdlog::memory_buf_t formatted;
  formatter_->format(msg, formatted);
  std::string line(formatted.data(), formatted.size());
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();

  std::lock_guard lock(ring_mutex_);
  ring_[head_] = Entry{msg.level, std::move(logger), std::move(line)};
  head_ = (head_ + 1) % kCapacity;
  if (count_ < kCapacity) ++count_;
  ++total_;
}

}  // namespace rex
