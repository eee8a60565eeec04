// Disc image extraction: the records the launcher shares with the copy
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace disc {

// Shared between the copy thread and the UI thread.
struct Progress {
  std::atomic<uint64_t> copied{0};  // bytes accounted for so far
  std::atomic<uint64_t> total{0};   // sum of all file sizes; 0 until the tree is read
  std::atomic<bool> stop{false};    // set by the UI to end the copy
  std::mutex lock;                  // guards current
  std::string current;              // disc path of the file being copied, "/" between folders
};

// Marker files of the game files folder; each holds "ok\n".
inline constexpr const char* kCopyingMarker = ".vk8-copying";
inline constexpr const char* kReadyMarker = ".vk8-ready";

}  // namespace disc
