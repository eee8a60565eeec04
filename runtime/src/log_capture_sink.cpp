/*
 * Keeps the newest kCapacity log lines in a ring, numbered by total_, the count of lines ever
 * written, so a reader can ask for what came after the last line it saw.
 */
#include "rex/log_capture_sink.h"

#include <algorithm>

#include <spdlog/pattern_formatter.h>

namespace rex {

// Level and logger name are stored beside the text, so only the message is formatted.
LogCaptureSink::LogCaptureSink() { set_pattern_("%v"); }

std::size_t LogCaptureSink::count() const {
  std::lock_guard lock(ring_mutex_);
  return count_;
}

uint64_t LogCaptureSink::total() const {
  std::lock_guard lock(ring_mutex_);
  return total_;
}

LogCaptureSink::Window LogCaptureSink::Lines() const {
  std::lock_guard lock(ring_mutex_);
  return {total_ - count_, count_};
}

uint64_t LogCaptureSink::CopyLines(uint64_t first, std::size_t count, std::vector<Entry>& out) const {
  out.clear();
  std::lock_guard lock(ring_mutex_);
  const uint64_t stored_first = total_ - count_;
  const uint64_t from = std::max(first, stored_first);
  // With total_ 1000 and count_ 400, asking for 100 lines from 550 copies 600 to 649 and returns
  // 600. Clamping against total_ - first keeps a huge count from overflowing the sum.
  const uint64_t to = first >= total_ ? first : first + std::min<uint64_t>(count, total_ - first);
  // Sequence number n lives in slot n mod the capacity.
  for (uint64_t n = from; n < to; ++n) out.push_back(ring_[n % kCapacity]);
  return from;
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
