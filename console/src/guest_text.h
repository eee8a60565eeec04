// Zero-terminated texts in guest memory, read in place (internal).
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "rex/memory.h"

namespace console::detail {

// Bytes from a guest address to the end of the contiguous stretch of the
// guest space it lies in.
inline uint64_t ContiguousBytes(uint32_t address) {
  const uint64_t end = address < rex::kGuestHighRegionStart ? rex::kGuestHighRegionStart : rex::kGuestAddressSpaceSize;
  return end - address;
}

// The text at a guest address without its terminator, at most `max_length`
// bytes; it never reads past the guest space.
inline std::string_view GuestText(uint32_t address, uint64_t max_length = UINT64_MAX) {
  const char* text = reinterpret_cast<const char*>(rex::GuestToHost(address));
  uint64_t limit = ContiguousBytes(address);
  if (max_length < limit) limit = max_length;
  return {text, strnlen(text, limit)};
}

}  // namespace console::detail
