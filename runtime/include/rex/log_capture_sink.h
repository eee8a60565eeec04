// A log sink that keeps the most recent lines in memory for the console
// overlay. Each line is the message alone; level and category are kept
// beside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>

namespace rex {

class LogCaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static constexpr std::size_t kCapacity = 2048;

  struct Entry {
    spdlog::level::level_enum level = spdlog::level::info;
    std::string logger;
    std::string line;
  };

  LogCaptureSink();

  // Calls visit(const Entry&) for every stored line, oldest first, under the
  // ring lock. Returns the number of lines ever captured.
  template <typename Visit>
  uint64_t ForEach(Visit&& visit) const {
    std::lock_guard lock(ring_mutex_);
    for (std::size_t i = 0; i < count_; ++i) visit(ring_[(head_ + kCapacity - count_ + i) % kCapacity]);
    return total_;
  }
  std::size_t count() const;
  uint64_t total() const;

  // The stored lines as sequence numbers (0 for the first line ever
  // captured): [first, first + count).
  struct Window {
    uint64_t first = 0;
    std::size_t count = 0;
  };
  Window Lines() const;
  // Copies the stored lines numbered [first, first + count) into `out`
  // (cleared first), oldest first; lines no longer or not yet stored are left
  // out. Returns the number of the first line copied. Only the copy runs
  // under the ring lock.
  uint64_t CopyLines(uint64_t first, std::size_t count, std::vector<Entry>& out) const;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override {}

 private:
  std::array<Entry, kCapacity> ring_;
  std::size_t head_ = 0;  // slot written next
  std::size_t count_ = 0;
  uint64_t total_ = 0;
  mutable std::mutex ring_mutex_;
};

}  // namespace rex
