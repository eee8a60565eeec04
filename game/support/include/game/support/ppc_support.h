// Support shared by the translated game code: the trap handler and the relay
// that carries guest setjmp/longjmp over to the host.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstddef>

#include "rex/ppc/context.h"

namespace game {

using rex::PPCContext;

// Called when a trap instruction's condition holds; execution continues after
// the trap.
void ppc_trap(PPCContext& ctx, uint8_t* base, uint16_t type);

// One entry of the registry: a guest jump-buffer address and the host jump
// buffer that stands for it.
struct GuestJmpNode {
  uint32_t guest_address = 0;
  int32_t longjmp_value = 0;  // what the last GuestLongjmp to it passed (0 given as 1)
  GuestJmpNode* next = nullptr;
  alignas(16) std::jmp_buf host_buffer;
};

// Per-thread map from guest jump-buffer addresses to host jump buffers:
// power-of-two bucket table (8 at creation), maximum load factor 1.0, keys
// hashed with 64-bit FNV-1a over their four bytes, least significant first.
struct GuestSetjmpRegistry {
  GuestJmpNode** buckets = nullptr;
  std::size_t bucket_count = 0;
  std::size_t size = 0;
};

uint64_t HashGuestJmpAddress(uint32_t guest_address);

void InitGuestSetjmpRegistry(GuestSetjmpRegistry& registry);
// The node for an address, inserted with an unset host buffer when absent.
GuestJmpNode& EmplaceGuestJmpBuf(GuestSetjmpRegistry& registry, uint32_t guest_address);
// The node for an address, or null.
GuestJmpNode* FindGuestJmpBuf(const GuestSetjmpRegistry& registry, uint32_t guest_address);
void ClearGuestSetjmpRegistry(GuestSetjmpRegistry& registry);

// The calling thread's registry, created on first use and cleared when the
// thread exits.
GuestSetjmpRegistry& ThreadGuestSetjmpRegistry();

// Host longjmp to the buffer a setjmp on this thread registered for the guest
// address; aborts the process when there is none.
[[noreturn]] void GuestLongjmp(uint32_t guest_address, int32_t value);

}  // namespace game

// A guest setjmp site inside a translated routine. `saved` is a PPCContext in
// the routine's own frame. Afterwards r3 is 0 on the direct return, or the
// (sign-extended) longjmp value with every register restored from `saved`
// and the host's floating-point mode set to the restored image. The host
// setjmp stands alone in a comparison with 0, as the language requires; the
// value travels in the node.
#define GUEST_SETJMP(ctx, saved, guest_buffer_address)                                          \
  do {                                                                                          \
    ::game::GuestJmpNode& guest_jmp_node_ =                                                     \
        ::game::EmplaceGuestJmpBuf(::game::ThreadGuestSetjmpRegistry(), (guest_buffer_address)); \
    (saved) = (ctx);                                                                            \
    if (setjmp(guest_jmp_node_.host_buffer) == 0) {                                             \
      (ctx).r3.u64 = 0;                                                                         \
    } else {                                                                                    \
      (ctx) = (saved);                                                                          \
      (ctx).fpscr.ApplyToHost();                                                                \
      (ctx).r3.s64 = int64_t(guest_jmp_node_.longjmp_value);                                    \
    }                                                                                           \
  } while (0)
