// Filling and emptying a sound stream buffer from the outside, as a producer
// and a consumer of its bytes do: for the sound tests, fuzz targets and
// benchmarks. Header only: the fuzz targets link no test support library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/movie_sound/stream_buffers.h"
#include "rex/memory.h"

namespace vk8test {

// Puts up to `most` of the `size` bytes into the buffer's data side, region
// by region through the DataSpan at `span`; returns how many it took.
inline std::size_t PutIntoStream(uint32_t buffer, uint32_t span, const uint8_t* data, std::size_t size,
                                 std::size_t most) {
  std::size_t put = 0;
  while (put < size && put < most) {
    const std::size_t wanted = (size < most ? size : most) - put;
    game::TakeRegion(buffer, 0, int32_t(wanted > 0x7FFFFFFF ? 0x7FFFFFFF : wanted), span);
    const game::DataSpan room = *rex::GuestRef<game::DataSpan>(span);
    if (room.length <= 0) break;
    std::memcpy(rex::GuestToHost(room.address), data + put, std::size_t(int32_t(room.length)));
    game::PutRegion(buffer, 1, span);
    put += std::size_t(int32_t(room.length));
  }
  return put;
}

// Empties the buffer's data side, handing each region (address, length) to
// `seen` before it goes back to the free side; returns the bytes taken.
template <typename Seen> int64_t EmptyStream(uint32_t buffer, uint32_t span, Seen&& seen) {
  int64_t taken = 0;
  for (;;) {
    game::TakeRegion(buffer, 1, 1 << 30, span);
    const game::DataSpan data = *rex::GuestRef<game::DataSpan>(span);
    if (data.length <= 0) return taken;
    seen(uint32_t(data.address), int32_t(data.length));
    taken += data.length;
    game::PutRegion(buffer, 0, span);
  }
}
inline int64_t EmptyStream(uint32_t buffer, uint32_t span) {
  return EmptyStream(buffer, span, [](uint32_t, int32_t) {});
}

}  // namespace vk8test
