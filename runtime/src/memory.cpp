/*
 * Reserves the guest address space once as one host mapping and copies strings and single bytes
 * between it and host memory. InitializeGuestMemory has to run before the string helpers, which
 * reach the mapping through the base it stores.
 */
#include "rex/memory.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace rex {

uint8_t* InitializeGuestMemory() {
  static std::once_flag once;
  // Concurrent first callers wait here until the base is stored.
  std::call_once(once, [] {
    // Reserve address space only; pages are committed on first touch and read
    // as zero, as fresh console memory does.
    void* p = mmap(nullptr, kGuestReservationSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
      std::fprintf(stderr, "Failed to reserve the 4 GiB guest address space\n");
      std::abort();
    }
    memory_detail::g_guest_base = static_cast<uint8_t*>(p);
  });
  return memory_detail::g_guest_base;
}

namespace memory_detail {
void ReadSplitBytes(const uint8_t* base, uint32_t address, void* bytes, uint32_t size) {
  auto* out = static_cast<uint8_t*>(bytes);
  // Each byte is translated by itself, since neighbouring guest addresses need not be neighbours
  // in host memory.
  for (uint32_t i = 0; i < size; ++i) out[i] = base[GuestOffset(address + i)];
}
void WriteSplitBytes(uint8_t* base, uint32_t address, const void* bytes, uint32_t size) {
  const auto* in = static_cast<const uint8_t*>(bytes);
  for (uint32_t i = 0; i < size; ++i) base[GuestOffset(address + i)] = in[i];
}
}  // namespace memory_detail

// Stops at the first zero or after max_length bytes, whichever comes first.
std::string ReadGuestString(uint32_t address, std::size_t max_length) {
  std::string out;
  for (std::size_t i = 0; i < max_length; ++i) {
    char c = char(*GuestToHost(address + uint32_t(i)));
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

// Writes text.size() + 1 bytes, so the destination needs room for the terminator.
void WriteGuestString(uint32_t address, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) *GuestToHost(address + uint32_t(i)) = uint8_t(text[i]);
  *GuestToHost(address + uint32_t(text.size())) = 0;
}

}  // namespace rex
