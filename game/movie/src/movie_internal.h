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
  // The magnitude in unsigned arithmetic: the most negative value has none
  // as a signed number.
  const uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
  const std::string digits = std::to_string(magnitude);
  std::string text = value < 0 ? "-" : "";
  const std::size_t first = (digits.size() - 1) % 3 + 1;
  text.append(digits, 0, first);
  for (std::size_t at = first; at < digits.size(); at += 3) text.append(",").append(digits, at, 3);
  return text;
}

inline bool IsOpenHandle(uint32_t handle) { return handle != 0 && HandleAt(handle).state == 1; }

// True for an open handle; otherwise prints that the entry found none.
inline bool CheckOpen(uint32_t handle, std::string_view entry) {
  if (IsOpenHandle(handle)) return true;
  MovieDebugPrint("movie {}: the handle is not open", entry);
  return false;
}

}  // namespace game
