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

}  // namespace vk8fuzz
