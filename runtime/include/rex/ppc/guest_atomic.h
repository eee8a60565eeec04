// Release writes of big-endian guest words that another thread polls.
//
// A readiness or flag word that one thread sets and another polls is
// written with these and read with GuestAtomicLoad32 (acquire): what the
// writer did before the write is visible to a reader that sees its value.
#pragma once

#include <atomic>
#include <cstdint>

#include "rex/ppc/context.h"

namespace rex {

inline void GuestAtomicStore32(uint32_t address, uint32_t value) {
  std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(GuestToHost(address)))
      .store(ByteSwap(value), std::memory_order_release);
}
// ORs `bits` into the word; returns the value it held before.
inline uint32_t GuestAtomicFetchOr32(uint32_t address, uint32_t bits) {
  return ByteSwap(std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(GuestToHost(address)))
                      .fetch_or(ByteSwap(bits), std::memory_order_acq_rel));
}

}  // namespace rex
