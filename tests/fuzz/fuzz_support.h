// What the fuzz targets share: the guest memory, inputs placed in it between
// guard bands that AddressSanitizer refuses to touch (guest memory is one
// big mapping that the sanitizer does not watch otherwise), and a way to read
// the input as fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rex/memory.h"

namespace vk8fuzz {

// The guest space, reserved on first use.
uint8_t* Guest();

// Bytes poisoned on either side of a guarded range.
inline constexpr uint32_t kGuardBytes = 0x10000;

// Copies bytes to guest memory at `address` and poisons the guard bands
// before it and after its last byte (after `room` bytes, when that is more:
// zeros a reader may take as the input's own). The band after stops at the
// end of the guest space. Going away, it zeroes the bytes and lifts the
// poison.
class GuardedRange {
 public:
  GuardedRange(uint32_t address, const void* data, std::size_t size, std::size_t room = 0);
  GuardedRange(uint32_t address, std::string_view bytes, std::size_t room = 0)
      : GuardedRange(address, bytes.data(), bytes.size(), room) {}
  ~GuardedRange();
  GuardedRange(const GuardedRange&) = delete;
  GuardedRange& operator=(const GuardedRange&) = delete;

  uint32_t address() const { return address_; }
  uint32_t size() const { return size_; }
  uint32_t end() const { return address_ + size_; }

 private:
  uint32_t address_;
  uint32_t size_;
  std::size_t poisoned_;  // bytes from the band before to the end of the band after
};

// The address where `size` bytes end exactly at the end of the stretch of the
// guest space that `region_end` closes (0xE0000000, or 0 for the top): a
// reader that checks its tables against the guest space then checks them
// against the input.
inline uint32_t EndingAt(uint64_t region_end, std::size_t size) {
  return uint32_t((region_end == 0 ? rex::kGuestAddressSpaceSize : region_end) - size);
}

// Zeroes a guest range (for state that one input leaves behind).
void ZeroGuest(uint32_t address, std::size_t size);

// Reads an input front to back; past its end every read gives 0.
class InputReader {
 public:
  InputReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  uint8_t U8();
  uint16_t U16();  // big-endian
  uint32_t U32();  // big-endian
  // The next `count` bytes, or fewer at the end.
  std::string_view Bytes(std::size_t count);
  std::string_view Rest() { return Bytes(size_ - pos_); }
  bool empty() const { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Stops the run with the failed promise and where it was made.
[[noreturn]] void Fail(const char* promise, const char* file, int line);
#define VK8_FUZZ_CHECK(promise) ((promise) ? void(0) : ::vk8fuzz::Fail(#promise, __FILE__, __LINE__))

// Appends big-endian fields (for the seed writers).
void PutU16(std::string& out, uint16_t v);
void PutU32(std::string& out, uint32_t v);

}  // namespace vk8fuzz
