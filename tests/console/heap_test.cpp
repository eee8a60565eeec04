/*
 * Checks the guest heap's allocation calls by holding the returned guest addresses against what
 * GeneralHeap and PhysicalHeap record for them: block size, live count, containing range.
 * Addresses are plain 32-bit numbers, and 0 stands for failure. Exhaustion comes either from a
 * failure armed on the heap just before a call or from a size too large to hold. The heaps are
 * reached through global accessors, so the test that expects no live blocks at its end has to
 * start with none.
 */
#include "console/heap.h"
#include "guest_test.h"
#include "rex/memory/guest_heap.h"

namespace {

using rex::memory::GeneralHeap;
using rex::memory::PhysicalHeap;
using vk8test::GuestMemoryTest;

class ConsoleHeap : public GuestMemoryTest {};

TEST_F(ConsoleHeap, AllocationsAreAlignedDistinctAndReturned) {
  const uint32_t sizes[] = {1, 4, 52, 72, 280, 4096};
  uint32_t blocks[std::size(sizes)];
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    // Even indices use malloc and odd ones OperatorNew, so 1, 52 and 280 bytes come from one and
    // 4, 72 and 4096 from the other; the release loop repeats the parity so that each block goes
    // back through its matching call.
    blocks[i] = i % 2 ? console::OperatorNew(sizes[i]) : console::malloc(sizes[i]);
    ASSERT_NE(blocks[i], 0u);
    EXPECT_EQ(blocks[i] % 16, 0u);
    EXPECT_GE(GeneralHeap().BlockSize(blocks[i]), sizes[i]);
  }
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    i % 2 ? console::OperatorDelete(blocks[i]) : console::free(blocks[i]);
  }
  EXPECT_EQ(GeneralHeap().LiveBlocks(), 0u);
  // Releasing address 0 has no expectation of its own: the test passes by getting past both calls.
  console::free(0);
  console::OperatorDelete(0);
}

TEST_F(ConsoleHeap, MallocReportsExhaustionWithZero) {
  // One failure is armed and the first call uses it up, so the second shows that exhaustion does
  // not stick.
  GeneralHeap().FailNextAllocationsForTesting(1);
  EXPECT_EQ(console::malloc(16), 0u);
  EXPECT_NE(console::malloc(16), 0u);
}

TEST_F(ConsoleHeap, OperatorNewEndsTheProcessWhenOutOfMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The failure is armed inside the statement, which runs in the child alone; armed outside, it
  // would stay pending in the parent's heap.
  EXPECT_DEATH(
      {
        GeneralHeap().FailNextAllocationsForTesting(1);
        console::OperatorNew(52);
      },
      "operator new: out of guest memory \\(52 bytes requested\\)");
  EXPECT_DEATH(
      {
        GeneralHeap().FailNextAllocationsForTesting(1);
        console::OperatorNewArray(8);
      },
      "operator new\\[\\]: out of guest memory \\(8 bytes requested\\)");
  // 36 * 0x71C71C8 is 2^32 + 32, which in 32 bits would wrap to 32 and, with the 4-byte count, ask
  // for a mere 36 bytes. The expected message shows the size pinned at 0xFFFFFFFF instead, too
  // much without any armed failure.
  EXPECT_DEATH(console::NewArrayWithCount(36, 0x71C71C8),
               "operator new\\[\\]: out of guest memory \\(4294967295 bytes requested\\)");
}

// A size outside input made gives the caller its failure, logged; the
// process goes on and the heap serves the next request.
TEST_F(ConsoleHeap, OperatorNewForInputReportsExhaustionWithZero) {
  vk8test::LogCapture log;
  GeneralHeap().FailNextAllocationsForTesting(1);
  EXPECT_EQ(console::OperatorNewForInput(52), 0u);
  EXPECT_TRUE(log.Contains("operator new: out of guest memory (52 bytes requested for outside input)"));
  EXPECT_EQ(console::OperatorNewForInput(0xFFFFFFFF), 0u) << "more than the heap holds";
  const uint32_t block = console::OperatorNewForInput(52);
  EXPECT_NE(block, 0u);
  console::OperatorDelete(block);
}

TEST_F(ConsoleHeap, ArrayCookieHoldsTheElementCount) {
  const uint32_t first = console::NewArrayWithCount(36, 5);
  // The count sits in the 4 bytes before the first element, so it is the block, not the element,
  // that is 16-byte aligned. 5 elements of 36 bytes need 184 bytes in all.
  const uint32_t block = first - 4;
  EXPECT_EQ(block % 16, 0u);
  EXPECT_GE(GeneralHeap().BlockSize(block), 36u * 5 + 4);
  EXPECT_EQ(ReadBE<uint32_t>(block), 5u);
  EXPECT_EQ(console::ArrayElementCount(first), 5u);
  console::DeleteArrayWithCount(first);
  EXPECT_EQ(GeneralHeap().BlockSize(block), 0u) << "delete[] frees the whole block";
}

TEST_F(ConsoleHeap, PhysicalAllocationsHonourAlignmentAndHighestAddress) {
  struct Case {
    uint32_t alignment;
    uint32_t expected_alignment;
  };
  for (const auto& c : {Case{0, 4096}, Case{16, 4096}, Case{65536, 65536}, Case{1u << 20, 1u << 20}}) {
    const uint32_t address = console::XPhysicalAlloc(100, 0xFFFFFFFF, c.alignment, 4);
    ASSERT_NE(address, 0u) << c.alignment;
    EXPECT_EQ(address % c.expected_alignment, 0u) << c.alignment;
    EXPECT_TRUE(PhysicalHeap().Contains(address));
    EXPECT_EQ(PhysicalHeap().BlockSize(address), 4096u) << "whole pages";
  }
  // The four blocks above are still allocated, so the heap is emptied first. A limit of 0x1FFF
  // then leaves room for two pages, at the base and 0x1000 above it; a third would end 0x2FFF
  // above.
  PhysicalHeap().ResetForTesting();
  EXPECT_EQ(console::XPhysicalAlloc(4096, 0x1FFF, 0, 4), rex::memory::kPhysicalHeapBase);
  EXPECT_EQ(console::XPhysicalAlloc(4096, 0x1FFF, 0, 4), rex::memory::kPhysicalHeapBase + 0x1000);
  EXPECT_EQ(console::XPhysicalAlloc(4096, 0x1FFF, 0, 4), 0u) << "nothing left below the highest address";
  EXPECT_EQ(console::XPhysicalAlloc(0, 0xFFFFFFFF, 0, 4), 0u);
  EXPECT_EQ(console::XPhysicalAlloc(16, 0xFFFFFFFF, 3 * 4096, 4), 0u);

  console::XPhysicalFree(rex::memory::kPhysicalHeapBase);
  EXPECT_EQ(PhysicalHeap().BlockSize(rex::memory::kPhysicalHeapBase), 0u);
}

TEST_F(ConsoleHeap, ExtentQueryFindsTheLiveBlockHoldingAnAddress) {
  // Small blocks (quick-list sizes), a large one and physical memory, with
  // addresses at their first, inner and last bytes and just past them.
  const uint32_t small = console::malloc(40);     // rounded to 48
  constexpr uint32_t kLargestSmall = rex::memory::GuestHeap::kQuickListMax;
  const uint32_t largest_small = console::malloc(kLargestSmall);
  const uint32_t large = console::malloc(70000);  // rounded to 70000 (a multiple of 16)
  const uint32_t physical = console::XPhysicalAlloc(5000, 0xFFFFFFFF, 0, 0x404);  // whole pages: 8192
  ASSERT_NE(small, 0u);
  ASSERT_NE(largest_small, 0u);
  ASSERT_NE(large, 0u);
  ASSERT_NE(physical, 0u);
  struct Case {
    uint32_t address;
    uint32_t start, size;  // size 0: no block holds it
  };
  const Case cases[] = {
      {small, small, 48},
      {small + 47, small, 48},
      {largest_small + kLargestSmall - 1, largest_small, kLargestSmall},
      {large, large, 70000},
      {large + 69999, large, 70000},
      {physical + 8191, physical, 8192},
      {0x40000000, 0, 0},  // outside every heap
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting from {1, 1} shows that a miss sets both fields to 0 rather than leaving them alone.
    console::HeapExtent extent{1, 1};
    const bool found = console::FindHeapExtent(c.address, extent);
    EXPECT_EQ(found, c.size != 0) << std::hex << c.address;
    EXPECT_EQ(extent.start, c.start) << std::hex << c.address;
    EXPECT_EQ(extent.size, c.size) << std::hex << c.address;
  }
  EXPECT_EQ(console::HeapBytesFrom(large + 100), 69900u);

  // Freed blocks (a small one waits in its size list, a large one goes back
  // to the free ranges) are held by nothing; neither is an address between blocks.
  const uint32_t inner_small = small + 8;
  console::free(small);
  console::free(large);
  console::HeapExtent extent;
  EXPECT_FALSE(console::FindHeapExtent(inner_small, extent));
  EXPECT_FALSE(console::FindHeapExtent(large + 5000, extent));
  EXPECT_EQ(console::HeapBytesFrom(large + 5000), 0u);
  console::free(largest_small);
  console::XPhysicalFree(physical);
  EXPECT_FALSE(console::FindHeapExtent(physical, extent));
}

}  // namespace
