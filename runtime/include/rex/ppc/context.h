// The guest register context handed, with the guest memory base, to every
// routine reached through the guest function table. Its layout is shared with
// the runtime and therefore fixed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <xmmintrin.h>

#include "rex/memory.h"

namespace rex {

union PPCRegister {
  int8_t s8;
  uint8_t u8;
  int16_t s16;
  uint16_t u16;
  int32_t s32;
  uint32_t u32;
  int64_t s64;
  uint64_t u64;
  float f32;
  double f64;
};
static_assert(sizeof(PPCRegister) == 8);

// One condition-register field: four bytes lt, gt, eq, so.
struct PPCCRField {
  uint8_t lt;
  uint8_t gt;
  uint8_t eq;
  uint8_t so;

  template <typename T> void compare(T left, T right, const struct PPCXERRegister& xer);
  void compare_float(double left, double right) {
    lt = left < right;
    gt = left > right;
    eq = left == right;
    so = left != left || right != right;  // unordered
  }
};
static_assert(sizeof(PPCCRField) == 4);

struct PPCXERRegister {
  uint8_t so;
  uint8_t ov;
  uint8_t ca;
  uint8_t pad;
};

template <typename T> inline void PPCCRField::compare(T left, T right, const PPCXERRegister& xer) {
  lt = left < right;
  gt = left > right;
  eq = left == right;
  so = xer.so;
}

// The host floating-point control word image (MXCSR). Scalar code runs with
// flush-to-zero and denormals-are-zero off, vector code with both on; the
// host register is only written when the two bits differ from the image.
struct PPCFPSCRRegister {
  static constexpr uint32_t kFlushMask = 0x8040;  // FTZ | DAZ

  uint32_t csr;

  void InitHost() { csr = _mm_getcsr(); }
  // Sets the host register to the image (after the image was copied back
  // from a saved context).
  void ApplyToHost() const { _mm_setcsr(csr); }
  void EnableFlushMode() {
    if ((csr & kFlushMask) != kFlushMask) {
      csr |= kFlushMask;
      _mm_setcsr(csr);
    }
  }
  void DisableFlushMode() {
    if ((csr & kFlushMask) != 0) {
      csr &= ~kFlushMask;
      _mm_setcsr(csr);
    }
  }
};

struct alignas(16) PPCContext {
  PPCRegister r3;       // 0
  PPCRegister r0;       // 8
  PPCRegister r1;       // 16: stack pointer
  PPCRegister r2;       // 24
  PPCRegister r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15, r16, r17;
  PPCRegister r18, r19, r20, r21, r22, r23, r24, r25, r26, r27, r28, r29, r30, r31;
  uint64_t lr;          // 256
  PPCRegister ctr;      // 264
  PPCXERRegister xer;   // 272: so, ov, ca
  uint8_t pad_xer[4];
  uint64_t reserved;    // 280: reservation value of load-and-reserve
  uint32_t msr;         // 288
  PPCCRField cr0, cr1, cr2, cr3, cr4, cr5, cr6, cr7;  // 292
  PPCFPSCRRegister fpscr;  // 324
  uint32_t pad_fpscr;
  uint32_t missed_indirect_target;  // 332: last indirect call that missed the table
  PPCRegister f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15;
  PPCRegister f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31;
  Vector128 v[128];     // 592

  // General-purpose register n (0 to 31), in spite of the shared layout's
  // order; floating-point register n (0 to 31); condition field n (0 to 7).
  constexpr PPCRegister& gpr(int n);
  constexpr PPCRegister& fpr(int n);
  constexpr PPCCRField& cr(int n);
};

// The registers by number, as members: each accessor names its own member,
// so no access steps from one member into the next.
namespace context_detail {
inline constexpr PPCRegister PPCContext::*kGprs[32] = {
    &PPCContext::r0,  &PPCContext::r1,  &PPCContext::r2,  &PPCContext::r3,  &PPCContext::r4,  &PPCContext::r5,
    &PPCContext::r6,  &PPCContext::r7,  &PPCContext::r8,  &PPCContext::r9,  &PPCContext::r10, &PPCContext::r11,
    &PPCContext::r12, &PPCContext::r13, &PPCContext::r14, &PPCContext::r15, &PPCContext::r16, &PPCContext::r17,
    &PPCContext::r18, &PPCContext::r19, &PPCContext::r20, &PPCContext::r21, &PPCContext::r22, &PPCContext::r23,
    &PPCContext::r24, &PPCContext::r25, &PPCContext::r26, &PPCContext::r27, &PPCContext::r28, &PPCContext::r29,
    &PPCContext::r30, &PPCContext::r31};
inline constexpr PPCRegister PPCContext::*kFprs[32] = {
    &PPCContext::f0,  &PPCContext::f1,  &PPCContext::f2,  &PPCContext::f3,  &PPCContext::f4,  &PPCContext::f5,
    &PPCContext::f6,  &PPCContext::f7,  &PPCContext::f8,  &PPCContext::f9,  &PPCContext::f10, &PPCContext::f11,
    &PPCContext::f12, &PPCContext::f13, &PPCContext::f14, &PPCContext::f15, &PPCContext::f16, &PPCContext::f17,
    &PPCContext::f18, &PPCContext::f19, &PPCContext::f20, &PPCContext::f21, &PPCContext::f22, &PPCContext::f23,
    &PPCContext::f24, &PPCContext::f25, &PPCContext::f26, &PPCContext::f27, &PPCContext::f28, &PPCContext::f29,
    &PPCContext::f30, &PPCContext::f31};
inline constexpr PPCCRField PPCContext::*kCrs[8] = {&PPCContext::cr0, &PPCContext::cr1, &PPCContext::cr2,
                                                     &PPCContext::cr3, &PPCContext::cr4, &PPCContext::cr5,
                                                     &PPCContext::cr6, &PPCContext::cr7};
}  // namespace context_detail

constexpr PPCRegister& PPCContext::gpr(int n) { return this->*context_detail::kGprs[n]; }
constexpr PPCRegister& PPCContext::fpr(int n) { return this->*context_detail::kFprs[n]; }
constexpr PPCCRField& PPCContext::cr(int n) { return this->*context_detail::kCrs[n]; }

static_assert(offsetof(PPCContext, r3) == 0);
static_assert(offsetof(PPCContext, r0) == 8);
static_assert(offsetof(PPCContext, r1) == 16);
static_assert(offsetof(PPCContext, r2) == 24);
static_assert(offsetof(PPCContext, r4) == 32);
static_assert(offsetof(PPCContext, r31) == 32 + 27 * 8);
static_assert(offsetof(PPCContext, lr) == 256);
static_assert(offsetof(PPCContext, ctr) == 264);
static_assert(offsetof(PPCContext, xer) == 272);
static_assert(offsetof(PPCContext, xer) + offsetof(PPCXERRegister, ov) == 273);
static_assert(offsetof(PPCContext, xer) + offsetof(PPCXERRegister, ca) == 274);
static_assert(offsetof(PPCContext, reserved) == 280);
static_assert(offsetof(PPCContext, msr) == 288);
static_assert(offsetof(PPCContext, cr0) == 292);
static_assert(offsetof(PPCContext, cr7) == 292 + 4 * 7);
static_assert(offsetof(PPCContext, fpscr) == 324);
static_assert(offsetof(PPCContext, missed_indirect_target) == 332);
static_assert(offsetof(PPCContext, f0) == 336);
static_assert(offsetof(PPCContext, f31) == 336 + 8 * 31);
static_assert(offsetof(PPCContext, v) == 592);
static_assert(sizeof(PPCContext) == 2640);
static_assert(alignof(PPCContext) == 16);

// The host routine type of the guest function table.
using PPCFunc = void(PPCContext& ctx, uint8_t* base);

// The register context of the calling thread. A guest thread installs its own;
// any other thread gets a thread-local one on first use.
PPCContext& CurrentContext();
void SetCurrentContext(PPCContext* ctx);

// Reservation sequences (load-and-reserve / store-conditional) as host atomics
// on the big-endian word. The reservation value is the raw word image.
inline uint32_t LoadReserved32(PPCContext& ctx, uint8_t* base, uint32_t address) {
  auto* p = reinterpret_cast<uint32_t*>(GuestToHost(base, address));
  uint32_t raw = std::atomic_ref<uint32_t>(*p).load(std::memory_order_acquire);
  ctx.reserved = raw;
  return ByteSwap(raw);
}
// Stores when the word still holds the reserved image; sets cr0.eq to success.
inline bool StoreConditional32(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t value) {
  auto* p = reinterpret_cast<uint32_t*>(GuestToHost(base, address));
  uint32_t expected = uint32_t(ctx.reserved);
  bool ok = std::atomic_ref<uint32_t>(*p).compare_exchange_strong(expected, ByteSwap(value),
                                                                 std::memory_order_acq_rel);
  ctx.cr0.lt = 0;
  ctx.cr0.gt = 0;
  ctx.cr0.eq = ok;
  ctx.cr0.so = ctx.xer.so;
  return ok;
}

// Atomic read-modify-write helpers on big-endian guest words. Each returns the
// value the word held before.
inline uint32_t GuestAtomicFetchAdd32(uint32_t address, int32_t delta) {
  auto ref = std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(GuestToHost(address)));
  uint32_t raw = ref.load(std::memory_order_relaxed);
  while (!ref.compare_exchange_weak(raw, ByteSwap(uint32_t(ByteSwap(raw) + uint32_t(delta))),
                                    std::memory_order_acq_rel)) {
  }
  return ByteSwap(raw);
}
inline uint32_t GuestAtomicCompareExchange32(uint32_t address, uint32_t expected, uint32_t desired) {
  auto ref = std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(GuestToHost(address)));
  uint32_t raw = ByteSwap(expected);
  ref.compare_exchange_strong(raw, ByteSwap(desired), std::memory_order_acq_rel);
  return ByteSwap(raw);
}
inline uint32_t GuestAtomicLoad32(uint32_t address) {
  return ByteSwap(std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(GuestToHost(address))).load(std::memory_order_acquire));
}
inline void GuestMemoryFence() { std::atomic_thread_fence(std::memory_order_seq_cst); }

}  // namespace rex
