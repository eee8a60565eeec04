// Which senders were already named in the log for which reason: outside
// input that is refused or dropped is logged once per sender and reason,
// then only counted. At most kMaxLoggedSenders pairs are kept (later ones
// are only counted), so a flood of forged senders cannot grow it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <utility>

namespace game {

inline constexpr std::size_t kMaxLoggedSenders = 256;

template <typename Reason> class SenderLog {
 public:
  // True the first time the pair is seen (while there is room).
  bool First(uint32_t sender, Reason reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (logged_.size() >= kMaxLoggedSenders) return false;
    return logged_.insert({sender, reason}).second;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    logged_.clear();
  }

 private:
  std::mutex mutex_;
  std::set<std::pair<uint32_t, Reason>> logged_;
};

}  // namespace game
