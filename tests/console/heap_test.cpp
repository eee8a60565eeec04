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
    blocks[i] = i % 2 ? console::OperatorNew(sizes[i]) : console::malloc(sizes[i]);
    ASSERT_NE(blocks[i], 0u);
    EXPECT_EQ(blocks[i] % 16, 0u);
    EXPECT_GE(GeneralHeap().BlockSize(blocks[i]), sizes[i]);
  }
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    i % 2 ? console::OperatorDelete(blocks[i]) : console::free(blocks[i]);
  }
  EXPECT_EQ(GeneralHeap().LiveBlocks(), 0u);
  console::free(0);
  console::OperatorDelete(0);
}

TEST_F(ConsoleHeap, MallocReportsExhaustionWithZero) {
  GeneralHeap().FailNextAllocationsForTesting(1);
  EXPECT_EQ(console::malloc(16), 0u);
  EXPECT_NE(console::malloc(16), 0u);
}

TEST_F(ConsoleHeap, OperatorNewEndsTheProcessWhenOutOfMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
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
  EXPECT_DEATH(console::NewArrayWithCount(36, 0x71C71C8),
               "operator new\\[\\]: out of guest memory \\(4294967295 bytes requested\\)");
}

TEST_F(ConsoleHeap, ArrayCookieHoldsTheElementCount) {
  const uint32_t first = console::NewArrayWithCount(36, 5);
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
  PhysicalHeap().ResetForTesting();
  EXPECT_EQ(console::XPhysicalAlloc(4096, 0x1FFF, 0, 4), rex::memory::kPhysicalHeapBase);
  EXPECT_EQ(console::XPhysicalAlloc(4096, 0x1FFF, 0, 4), rex::memory::kPhysicalHeapBase + 0x1000);
  EXPECT_EQ(console::XPhysicalAlloc(4096, 0x1FFF, 0, 4), 0u) << "nothing left below the highest address";
  EXPECT_EQ(console::XPhysicalAlloc(0, 0xFFFFFFFF, 0, 4), 0u);
  EXPECT_EQ(console::XPhysicalAlloc(16, 0xFFFFFFFF, 3 * 4096, 4), 0u);

  console::XPhysicalFree(rex::memory::kPhysicalHeapBase);
  EXPECT_EQ(PhysicalHeap().BlockSize(rex::memory::kPhysicalHeapBase), 0u);
}

}  // namespace
