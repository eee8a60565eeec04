// The guest address space: one 4 GiB big-endian space per process.
//
// Guest address a lives at base + a, plus 4096 when a is 0xE0000000 or above
// (the reservation is 4 GiB + 4096 bytes for that rule). Every scalar access
// swaps bytes; 16-byte vector accesses reverse all sixteen bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "rex/byte_order.h"

namespace rex {

// Guest image layout.
inline constexpr uint32_t kGuestImageBase = 0x82000000;
inline constexpr uint32_t kGuestImageSize = 0x5A0000;
inline constexpr uint32_t kGuestCodeBase = 0x820C0000;
inline constexpr uint32_t kGuestCodeSize = 0x2766CC;
inline constexpr uint32_t kGuestFunctionTableBase = 0x825A0000;

inline constexpr uint64_t kGuestAddressSpaceSize = uint64_t{1} << 32;
inline constexpr uint32_t kGuestHighRegionStart = 0xE0000000;
inline constexpr uint32_t kGuestHighRegionShift = 4096;
inline constexpr uint64_t kGuestReservationSize = kGuestAddressSpaceSize + kGuestHighRegionShift;

namespace memory_detail {
inline uint8_t* g_guest_base = nullptr;
}

// Reserves the guest space on first call (thread-safe) and returns its base.
// Later calls return the same base.
uint8_t* InitializeGuestMemory();

// The base of the guest space; null before InitializeGuestMemory.
inline uint8_t* GuestBase() { return memory_detail::g_guest_base; }

inline constexpr uint64_t GuestOffset(uint32_t address) {
  return uint64_t{address} + (address >= kGuestHighRegionStart ? kGuestHighRegionShift : 0u);
}
inline uint8_t* GuestToHost(uint8_t* base, uint32_t address) { return base + GuestOffset(address); }
inline uint8_t* GuestToHost(uint32_t address) { return GuestToHost(GuestBase(), address); }

namespace memory_detail {
// Whether the `size` bytes from `address` are not one stretch of the host
// reservation: they cross 0xE0000000 (the high region lies 4096 bytes
// further on) or wrap past 0xFFFFFFFF to address 0.
inline constexpr bool SplitInHost(uint32_t address, uint32_t size) {
  const uint32_t last = address + (size - 1);
  return last < address || (address < kGuestHighRegionStart && last >= kGuestHighRegionStart);
}
// The byte-at-a-time copies for the accesses SplitInHost finds: out of line,
// so that the common path of Load and Store stays small enough to inline.
[[gnu::cold]] void ReadSplitBytes(const uint8_t* base, uint32_t address, void* bytes, uint32_t size);
[[gnu::cold]] void WriteSplitBytes(uint8_t* base, uint32_t address, const void* bytes, uint32_t size);
}  // namespace memory_detail

// Scalar loads and stores (byte-swapped). Every byte lands at its own guest
// address, also for the few accesses that cross 0xE0000000 or wrap past the
// top of the space.
template <typename T> [[gnu::always_inline]] inline T Load(const uint8_t* base, uint32_t address) {
  typename detail::UIntOfSize<sizeof(T)>::type bits;
  if (sizeof(T) > 1 && memory_detail::SplitInHost(address, sizeof(T))) [[unlikely]] {
    memory_detail::ReadSplitBytes(base, address, &bits, sizeof(T));
  } else {
    std::memcpy(&bits, base + GuestOffset(address), sizeof(bits));
  }
  return FromBigEndianBits<T>(bits);
}
template <typename T> [[gnu::always_inline]] inline void Store(uint8_t* base, uint32_t address, T value) {
  const auto bits = ToBigEndianBits(value);
  if (sizeof(T) > 1 && memory_detail::SplitInHost(address, sizeof(T))) [[unlikely]] {
    memory_detail::WriteSplitBytes(base, address, &bits, sizeof(T));
  } else {
    std::memcpy(base + GuestOffset(address), &bits, sizeof(bits));
  }
}
template <typename T> [[gnu::always_inline]] inline T Load(uint32_t address) { return Load<T>(GuestBase(), address); }
template <typename T> [[gnu::always_inline]] inline void Store(uint32_t address, T value) { Store<T>(GuestBase(), address, value); }

// A 16-byte vector register image. Guest byte 0 of a vector load lands in
// host byte 15, so 32-bit lane u32[3] holds the first guest word.
union alignas(16) Vector128 {
  uint8_t u8[16];
  int8_t s8[16];
  uint16_t u16[8];
  int16_t s16[8];
  uint32_t u32[4];
  int32_t s32[4];
  float f32[4];
  uint64_t u64[2];
};
static_assert(sizeof(Vector128) == 16);

inline Vector128 LoadVector(const uint8_t* base, uint32_t address) {
  uint64_t lo, hi;
  const uint8_t* p = base + GuestOffset(address & ~15u);
  std::memcpy(&lo, p, 8);
  std::memcpy(&hi, p + 8, 8);
  Vector128 v;
  v.u64[0] = ByteSwap(hi);
  v.u64[1] = ByteSwap(lo);
  return v;
}
inline void StoreVector(uint8_t* base, uint32_t address, const Vector128& v) {
  uint8_t* p = base + GuestOffset(address & ~15u);
  uint64_t lo = ByteSwap(v.u64[1]);
  uint64_t hi = ByteSwap(v.u64[0]);
  std::memcpy(p, &lo, 8);
  std::memcpy(p + 8, &hi, 8);
}

// A typed reference to a guest record of type T (a struct of be<> fields laid
// out as on the console). Element arithmetic steps by sizeof(T), which is the
// record's guest size.
template <typename T> class GuestRef {
  static_assert(alignof(T) == 1, "guest records are alignment-free: build them from be<> fields and bytes");

 public:
  constexpr GuestRef() = default;
  constexpr explicit GuestRef(uint32_t address) : address_(address) {}

  T* get() const { return reinterpret_cast<T*>(GuestToHost(address_)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  T& operator[](std::size_t index) const {
    return *reinterpret_cast<T*>(GuestToHost(address_ + uint32_t(index * sizeof(T))));
  }
  GuestRef operator+(std::ptrdiff_t n) const { return GuestRef(address_ + uint32_t(n * sizeof(T))); }

  constexpr uint32_t address() const { return address_; }
  constexpr explicit operator bool() const { return address_ != 0; }
  friend constexpr bool operator==(GuestRef a, GuestRef b) { return a.address_ == b.address_; }

 private:
  uint32_t address_ = 0;
};

// The guest address of a host pointer into the guest space.
inline uint32_t HostToGuest(const void* host) {
  uint64_t offset = uint64_t(static_cast<const uint8_t*>(host) - GuestBase());
  return uint32_t(offset >= uint64_t{kGuestHighRegionStart} + kGuestHighRegionShift
                      ? offset - kGuestHighRegionShift
                      : offset);
}

// Bytes from a guest address to the end of the contiguous stretch of the
// guest space it lies in.
inline uint64_t ContiguousGuestBytes(uint32_t address) {
  const uint64_t end = address < kGuestHighRegionStart ? kGuestHighRegionStart : kGuestAddressSpaceSize;
  return end - address;
}

// The zero-terminated text at a guest address, read in place without its
// terminator: at most `max_length` bytes, and never past the guest space.
inline std::string_view GuestStringView(uint32_t address, uint64_t max_length = UINT64_MAX) {
  const char* text = reinterpret_cast<const char*>(GuestToHost(address));
  const uint64_t limit = std::min(ContiguousGuestBytes(address), max_length);
  return {text, strnlen(text, limit)};
}

// Zero-terminated guest text, read at most max_length bytes.
std::string ReadGuestString(uint32_t address, std::size_t max_length = 4096);
// Writes text and a terminating zero at a guest address.
void WriteGuestString(uint32_t address, std::string_view text);

}  // namespace rex
