// A stretch of guest addresses [base, base + size).
#pragma once

#include <cstdint>

namespace rex {

struct GuestRange {
  uint32_t base = 0;
  uint32_t size = 0;

  constexpr uint64_t end() const { return uint64_t{base} + size; }
  constexpr bool empty() const { return size == 0; }
  // Whether [first, last) shares an address with the range.
  constexpr bool Overlaps(uint32_t first, uint64_t last) const {
    return !empty() && first < end() && last > base;
  }
};

}  // namespace rex
