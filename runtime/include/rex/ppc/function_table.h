// The guest function table: guest code address -> host routine.
//
// Inside the image's code range the table lives in guest memory at
// 0x825A0000 + (address - 0x820C0000) * 2, one host pointer per 4-byte code
// slot. Routines that have no given guest address get one from a range of our
// own outside the image (kHostRoutineBase upwards) and are resolved through
// rex::runtime::ResolveIndirectFunction.
#pragma once

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "rex/ppc/context.h"

namespace rex {

namespace system {
class KernelState;
}

// One entry of the static guest function table (16 bytes).
struct PPCFuncMapping {
  uint64_t guest;
  PPCFunc* host;
};
static_assert(sizeof(PPCFuncMapping) == 16);

// The guest image-info record handed to the runtime (48 bytes, host order).
struct PPCImageInfo {
  uint32_t code_base;
  uint32_t code_size;
  uint32_t image_base;
  uint32_t image_size;
  const PPCFuncMapping* func_mappings;  // ends with a {0, nullptr} entry
  uint8_t create_rexcrt_heap;           // 1: ConstructRuntime creates the heap
  uint8_t pad0[7];
  void (*post_setup)(system::KernelState* kernel_state);
  uint64_t reserved;
};
static_assert(sizeof(PPCImageInfo) == 48);
static_assert(offsetof(PPCImageInfo, func_mappings) == 16);
static_assert(offsetof(PPCImageInfo, create_rexcrt_heap) == 24);
static_assert(offsetof(PPCImageInfo, post_setup) == 32);
static_assert(offsetof(PPCImageInfo, reserved) == 40);

// The image-info record of the guest image layout (rex/memory.h) with a
// function table; no heap, no post-set-up routine.
inline PPCImageInfo GuestImageInfo(const PPCFuncMapping* func_mappings) {
  PPCImageInfo info{};
  info.code_base = kGuestCodeBase;
  info.code_size = kGuestCodeSize;
  info.image_base = kGuestImageBase;
  info.image_size = kGuestImageSize;
  info.func_mappings = func_mappings;
  return info;
}

// Guest addresses handed out to routines that have none of their own.
inline constexpr uint32_t kHostRoutineBase = 0x8F000000;
inline constexpr uint32_t kHostRoutineLimit = 0x8F100000;  // 262,144 routines

inline constexpr bool IsGuestCodeAddress(uint32_t address) {
  return (address & 3u) == 0 && address - kGuestCodeBase < kGuestCodeSize;
}
inline uint64_t FunctionTableSlotOffset(uint32_t address) {
  return GuestOffset(kGuestFunctionTableBase) + uint64_t(address - kGuestCodeBase) * 2;
}

inline constexpr bool IsHostRoutineAddress(uint32_t address) {
  return (address & 3u) == 0 && address - kHostRoutineBase < kHostRoutineLimit - kHostRoutineBase;
}

namespace runtime {
namespace detail {
// The routines of our own range by slot: one read resolves them, as the
// in-memory table does for code addresses.
extern std::atomic<PPCFunc*> g_host_routine_slots[(kHostRoutineLimit - kHostRoutineBase) / 4];
}  // namespace detail

// The host routine for a guest address outside the image's code range, or
// null when nothing is registered there.
inline PPCFunc* ResolveIndirectFunction(uint32_t guest_address) {
  if (!IsHostRoutineAddress(guest_address)) return nullptr;
  return detail::g_host_routine_slots[(guest_address - kHostRoutineBase) / 4].load(std::memory_order_acquire);
}
}  // namespace runtime

// Writes every entry of a static table (ended by a zero entry) into the table.
// Returns false and logs when an entry is outside every registrable range.
bool InstallFunctionTable(const PPCFuncMapping* mappings);

// Registers (or replaces) the host routine for one guest address: a code
// address goes into the in-memory table, an address of our own range into
// the resolver. Null unregisters. Returns false for any other address.
bool SetGuestFunction(uint32_t guest_address, PPCFunc* host);

// The routine currently registered for an address, or null.
PPCFunc* LookupGuestFunction(uint32_t guest_address);

// Hands out the next free address of our own range.
uint32_t AllocateHostRoutineAddress();

namespace detail {
// Records the miss in the context, logs the address and returns false.
bool IndirectCallMissed(PPCContext& ctx, uint32_t target);
}

// Calls the routine at a guest address: one table read and one indirect call
// for a code address. A target nothing handles is logged and not called.
inline bool CallIndirect(PPCContext& ctx, uint8_t* base, uint32_t target) {
  PPCFunc* fn;
  if (IsGuestCodeAddress(target)) [[likely]] {
    fn = *reinterpret_cast<PPCFunc* const*>(base + FunctionTableSlotOffset(target));
  } else {
    fn = runtime::ResolveIndirectFunction(target);
  }
  if (!fn) [[unlikely]] {
    return detail::IndirectCallMissed(ctx, target);
  }
  fn(ctx, base);
  return true;
}

// Collects {guest address, host routine} pairs and produces the static table
// handed over with the image-info record: sorted, each address once, ended by
// a zero entry.
class FunctionTableBuilder {
 public:
  // A second routine for the same address replaces the first (host
  // replacements are added after the routines they replace).
  void Add(uint32_t guest_address, PPCFunc* host);
  // The routine added for an address so far, or null.
  PPCFunc* Find(uint32_t guest_address) const;
  // The table, sorted by address and ended by {0, nullptr}.
  std::vector<PPCFuncMapping> Build() const;
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<PPCFuncMapping> entries_;
  std::unordered_map<uint32_t, std::size_t> index_;
};

}  // namespace rex
