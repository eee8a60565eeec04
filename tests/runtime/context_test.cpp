/*
 * Checks the guest register context that PowerPC code runs on: where the registers lie in memory,
 * how compares fill condition fields, how the flush mode reaches the host's MXCSR, and which
 * context a thread sees as current. The tests work on local contexts, but the last two also change
 * state of the running thread and put it back.
 */
#include <thread>
#include <xmmintrin.h>

#include "guest_test.h"
#include "rex/ppc/context.h"

namespace {

// r3 comes first at offset 0, which moves r0 to r2 up by one slot of 8 bytes; from r4 on the
// offset is 8 times the number, so r31 is at 248.
TEST(PPCContextTest, NumberedRegistersFollowTheSharedLayout) {
  rex::PPCContext ctx{};
  auto offset = [&](void* p) { return static_cast<uint8_t*>(p) - reinterpret_cast<uint8_t*>(&ctx); };
  EXPECT_EQ(offset(&ctx.gpr(0)), 8);
  EXPECT_EQ(offset(&ctx.gpr(1)), 16);
  EXPECT_EQ(offset(&ctx.gpr(2)), 24);
  EXPECT_EQ(offset(&ctx.gpr(3)), 0);
  EXPECT_EQ(offset(&ctx.gpr(4)), 32);
  EXPECT_EQ(offset(&ctx.gpr(31)), 248);
  EXPECT_EQ(offset(&ctx.fpr(1)), 344);
  EXPECT_EQ(offset(&ctx.cr(6)), 292 + 24);
  EXPECT_EQ(offset(&ctx.v[127]), 592 + 127 * 16);
}

// The numbered accessors reach every register through its own member: a
// constant evaluation refuses any access that strays from one member into
// the next.
constexpr bool NumberedAccessorsReachTheirOwnMembers() {
  rex::PPCContext ctx{};
  for (int n = 0; n < 32; ++n) {
    ctx.gpr(n).u64 = uint64_t(100 + n);
    ctx.fpr(n).u64 = uint64_t(200 + n);
  }
  for (int n = 0; n < 8; ++n) ctx.cr(n).eq = uint8_t(n + 1);
  return ctx.r0.u64 == 100 && ctx.r2.u64 == 102 && ctx.r3.u64 == 103 && ctx.r4.u64 == 104 &&
         ctx.r31.u64 == 131 && ctx.f0.u64 == 200 && ctx.f31.u64 == 231 && ctx.cr0.eq == 1 && ctx.cr7.eq == 8;
}
static_assert(NumberedAccessorsReachTheirOwnMembers());

TEST(PPCContextTest, CompareSetsFieldAndCopiesSummaryOverflow) {
  rex::PPCContext ctx{};
  ctx.xer.so = 1;
  ctx.cr0.compare<int32_t>(-1, 1, ctx.xer);
  EXPECT_EQ(ctx.cr0.lt, 1);
  EXPECT_EQ(ctx.cr0.gt, 0);
  EXPECT_EQ(ctx.cr0.eq, 0);
  EXPECT_EQ(ctx.cr0.so, 1);
  // The same bits as -1 above, but unsigned they are the larger operand, so gt is set instead of
  // lt.
  ctx.cr1.compare<uint32_t>(0xFFFFFFFFu, 1u, ctx.xer);
  EXPECT_EQ(ctx.cr1.gt, 1);
  ctx.cr2.compare_float(1.0, __builtin_nan(""));
  EXPECT_EQ(ctx.cr2.so, 1);  // unordered
  EXPECT_EQ(ctx.cr2.eq, 0);
}

TEST(PPCContextTest, FlushModeSwitchesHostControlWordLazily) {
  const uint32_t original = _mm_getcsr();
  rex::PPCContext ctx{};
  ctx.fpscr.InitHost();
  ctx.fpscr.DisableFlushMode();
  // The mask joins MXCSR's flush-to-zero bit (0x8000) and denormals-are-zero bit (0x0040).
  EXPECT_EQ(_mm_getcsr() & 0x8040u, 0u);

  ctx.fpscr.EnableFlushMode();
  EXPECT_EQ(_mm_getcsr() & 0x8040u, 0x8040u);
  EXPECT_EQ(ctx.fpscr.csr & 0x8040u, 0x8040u);
  // Volatile makes the multiplication happen at run time, under the current MXCSR, instead of
  // being folded by the compiler.
  volatile float tiny = 1e-39f;  // denormal
  volatile float scaled = tiny * 1.0f;
  EXPECT_EQ(scaled, 0.0f);

  ctx.fpscr.DisableFlushMode();
  EXPECT_EQ(_mm_getcsr() & 0x8040u, 0u);
  scaled = tiny * 1.0f;
  EXPECT_NE(scaled, 0.0f);
  _mm_setcsr(original);
}

TEST(PPCContextTest, EachThreadHasItsOwnCurrentContext) {
  rex::PPCContext* mine = &rex::CurrentContext();
  rex::PPCContext* other = nullptr;
  std::thread([&] { other = &rex::CurrentContext(); }).join();
  // Only the addresses are compared; the other thread has ended, so its context must not be read.
  EXPECT_NE(mine, other);

  rex::PPCContext guest{};
  rex::SetCurrentContext(&guest);
  EXPECT_EQ(&rex::CurrentContext(), &guest);
  rex::SetCurrentContext(nullptr);
  EXPECT_EQ(&rex::CurrentContext(), mine);
}

}  // namespace
