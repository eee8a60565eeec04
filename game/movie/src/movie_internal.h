// What the movie library's sources share: the open-handle check with its
// debug message.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/movie/movie_library.h"
#include "game/movie_stream/stream_layer.h"

namespace game {

inline bool IsOpenHandle(uint32_t handle) { return handle != 0 && HandleAt(handle).state == 1; }

// True for an open handle; otherwise prints that the entry found none.
inline bool CheckOpen(uint32_t handle, std::string_view entry) {
  if (IsOpenHandle(handle)) return true;
  MovieDebugPrint("movie {}: the handle is not open", entry);
  return false;
}

}  // namespace game
