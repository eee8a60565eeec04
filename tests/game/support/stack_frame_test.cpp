/*
 * Checks that GuestStackFrame hands out 16-byte aligned blocks downwards from the guest stack
 * pointer in r1 and gives the room back when it goes out of scope.
 */
#include <thread>

#include "game/support/stack_frame.h"
#include "guest_test.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::GuestStackFrame;

TEST(GuestStackFrame, LocalsLieBelowTheStackPointerAndAreGivenBack) {
  // A new thread has a context with r1 still 0, whatever ran before on the test's own thread.
  std::thread([] {
    rex::PPCContext& ctx = rex::CurrentContext();
    ASSERT_EQ(ctx.r1.u32, 0u) << "a host thread starts without a guest stack";
    uint32_t first;
    {
      GuestStackFrame outer;
      const uint32_t top = ctx.r1.u32;
      first = outer.Allocate(260);
      const uint32_t second = outer.Allocate(5);
      EXPECT_TRUE(rex::memory::StackHeap().Contains(second));
      EXPECT_EQ(first % 16, 0u);
      EXPECT_EQ(second % 16, 0u);
      EXPECT_LE(first + 260, top);
      // Both starts are multiples of 16, so these 5 bytes take up at least 16.
      EXPECT_LE(second + 5, first) << "blocks do not overlap";
      {
        GuestStackFrame inner;
        EXPECT_LE(inner.Allocate(16) + 16, second);
      }
      EXPECT_EQ(ctx.r1.u32, second) << "the inner frame gave its room back";
    }
    GuestStackFrame again;
    EXPECT_EQ(again.Allocate(260), first) << "the outer frame gave its room back";
  }).join();
}

}  // namespace
