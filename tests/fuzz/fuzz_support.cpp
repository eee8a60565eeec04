/*
 * Puts fuzz bytes into guest memory between poisoned bands, and reads or appends big-endian
 * fields. A guard's destructor works from the address and lengths its constructor stored. Live
 * ranges must lie a band apart, or one poisons the other's bytes.
 */
#include "fuzz_support.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vk8fuzz {

uint8_t* Guest() { return rex::InitializeGuestMemory(); }

GuardedRange::GuardedRange(uint32_t address, const void* data, std::size_t size, std::size_t room)
    : address_(address), size_(uint32_t(size)) {
  uint8_t* host = rex::GuestToHost(Guest(), address);
  // Empty input may bring a null pointer, which memcpy must not get.
  if (size != 0) std::memcpy(host, data, size);
  const std::size_t readable = std::max(size, room);
  // Host memory past the guest reservation belongs to others.
  const uint8_t* reservation_end = Guest() + rex::kGuestReservationSize;
  // With 0x100 bytes left in the reservation, the band is 0x100 long.
  const std::size_t after = std::min<std::size_t>(kGuardBytes, std::size_t(reservation_end - (host + readable)));
  poisoned_ = kGuardBytes + readable + after;
  ASAN_POISON_MEMORY_REGION(host - kGuardBytes, kGuardBytes);
  ASAN_POISON_MEMORY_REGION(host + readable, after);
}

GuardedRange::~GuardedRange() {
  uint8_t* host = rex::GuestToHost(Guest(), address_);
  ASAN_UNPOISON_MEMORY_REGION(host - kGuardBytes, poisoned_);
  std::memset(host, 0, size_);
}

void ZeroGuest(uint32_t address, std::size_t size) { std::memset(rex::GuestToHost(Guest(), address), 0, size); }

void Fail(const char* promise, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, promise);
  std::abort();
}

uint8_t InputReader::U8() { return pos_ < size_ ? data_[pos_++] : 0; }
uint16_t InputReader::U16() {
  // Read in its own statement, as the operands of | have no fixed order; a lone last byte 0xAB
  // gives 0xAB00.
  const uint16_t high = U8();
  return uint16_t(high << 8 | U8());
}
uint32_t InputReader::U32() {
  const uint32_t high = U16();
  return high << 16 | U16();
}
std::string_view InputReader::Bytes(std::size_t count) {
  // At position 8 of 10, a count of 5 becomes 2.
  count = std::min(count, size_ - std::min(pos_, size_));
  std::string_view out(reinterpret_cast<const char*>(data_) + pos_, count);
  pos_ += count;
  return out;
}

void PutU16(std::string& out, uint16_t v) {
  out += char(v >> 8);
  out += char(v);
}
void PutU32(std::string& out, uint32_t v) {
  // High half first: 0x12345678 becomes 12 34 56 78.
  PutU16(out, uint16_t(v >> 16));
  PutU16(out, uint16_t(v));
}

}  // namespace vk8fuzz
