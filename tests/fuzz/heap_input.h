// Fuzz inputs in heap blocks of their own size, as game data arrives: the
// readers bound what they read by the allocation.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/heap.h"
#include "rex/memory.h"

namespace vk8fuzz {

// The bytes in a new heap block (its slack zeroed); 0 for none.
inline uint32_t HeapCopy(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint32_t block = console::malloc(uint32_t(size));
  if (block == 0) std::abort();
  std::memcpy(rex::GuestToHost(block), data, size);
  std::memset(rex::GuestToHost(block + uint32_t(size)), 0, console::HeapBytesFrom(block) - size);
  return block;
}

// A zeroed heap block of `size` bytes; the run ends when the heap has none.
inline uint32_t ZeroedHeapBlock(uint32_t size) {
  const uint32_t block = console::malloc(size);
  if (block == 0) std::abort();
  std::memset(rex::GuestToHost(block), 0, size);
  return block;
}

// An input's members: `N` big-endian sizes from `sizes_at`, then the members
// back to back (each cut at the input's end), each copied into a heap block
// of its own. The caller makes sure the input holds the sizes.
template <std::size_t N>
struct HeapMembers {
  uint32_t blocks[N] = {};
  uint32_t sizes[N] = {};

  HeapMembers(const uint8_t* data, std::size_t size, std::size_t sizes_at) {
    std::size_t at = sizes_at + 4 * N;
    for (std::size_t i = 0; i < N; ++i) {
      const uint8_t* w = data + sizes_at + 4 * i;
      uint64_t n = uint32_t(w[0]) << 24 | uint32_t(w[1]) << 16 | uint32_t(w[2]) << 8 | w[3];
      if (n > size - at) n = size - at;
      blocks[i] = HeapCopy(data + at, std::size_t(n));
      sizes[i] = uint32_t(n);
      at += std::size_t(n);
    }
  }
};

}  // namespace vk8fuzz
