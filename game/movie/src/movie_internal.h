// What the movie library's sources share: the open-handle check with its
// debug message, the log's number format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/movie/movie_library.h"
#include "game/movie_stream/stream_layer.h"

namespace game {

// A number with its thousands separated by commas, for the log.
inline std::string Thousands(int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  for (int64_t at = int64_t(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), ",");
  return value < 0 ? "-" + digits : digits;
}

inline bool IsOpenHandle(uint32_t handle) { return handle != 0 && HandleAt(handle).state == 1; }

// True for an open handle; otherwise prints that the entry found none.
inline bool CheckOpen(uint32_t handle, std::string_view entry) {
  if (IsOpenHandle(handle)) return true;
  MovieDebugPrint("movie {}: the handle is not open", entry);
  return false;
}

}  // namespace game
