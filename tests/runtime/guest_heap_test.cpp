/*
 * Checks the guest heap allocator through the 32-bit addresses it hands out, with 0 as the answer
 * for a refused request. The early tests build a private GuestHeap over a fixed range, so exact
 * addresses and exhaustion can be predicted. The later ones use the process-wide general heap,
 * where freed small blocks pass through a per-thread cache before other threads can get them.
 * Those tests share that one heap, and their exact LiveBlocks and BytesInUse counts hold only if
 * it is empty when each test starts.
 */
#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include "guest_test.h"
#include "rex/memory/guest_heap.h"

namespace {

using rex::memory::GuestHeap;
using vk8test::GuestMemoryTest;
using vk8test::LogCapture;

// A multiple of 65536, so the base itself meets the alignments used here; the tests that expect
// the first aligned block exactly at the base rely on this.
constexpr uint32_t kFixtureHeap = 0x40000000;

class GuestHeapTest : public GuestMemoryTest {};

TEST_F(GuestHeapTest, BlocksStartOn16BytesAndAreRoundedUp) {
  GuestHeap heap("test", kFixtureHeap, 0x10000);
  struct Case {
    uint32_t size;
    uint32_t block_size;
  };
  // Sizes round up to the next multiple of 16, so 17 gives 32 and 100 gives 112; a request for 0
  // bytes still takes a real 16-byte block.
  const Case cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 16}, {17, 32}, {100, 112}, {4095, 4096}};
  for (const auto& c : cases) {
    const uint32_t address = heap.Allocate(c.size);
    ASSERT_NE(address, 0u) << c.size;
    EXPECT_EQ(address % 16, 0u) << c.size;
    EXPECT_TRUE(heap.Contains(address) && heap.Contains(address + c.block_size - 1)) << c.size;
    EXPECT_EQ(heap.BlockSize(address), c.block_size) << c.size;
  }
}

TEST_F(GuestHeapTest, LargerAlignmentsAreHonoured) {
  GuestHeap heap("test", kFixtureHeap, 0x100000);
  for (uint32_t alignment : {32u, 4096u, 65536u}) {
    heap.Allocate(48);  // leaves the free range off every larger boundary
    const uint32_t address = heap.Allocate(100, alignment);
    ASSERT_NE(address, 0u) << alignment;
    EXPECT_EQ(address % alignment, 0u) << alignment;
  }
  // 48 is a multiple of the 16-byte granule, so only a power-of-two check can refuse it.
  EXPECT_EQ(heap.Allocate(16, 48), 0u) << "an alignment that is not a power of two";
}

TEST_F(GuestHeapTest, FreedBlocksAreReusedAndMergeWithTheirNeighbours) {
  GuestHeap heap("test", kFixtureHeap, 0x10000);
  const uint32_t a = heap.Allocate(64);
  const uint32_t b = heap.Allocate(64);
  const uint32_t c = heap.Allocate(64);
  ASSERT_TRUE(a && b && c);
  ASSERT_TRUE(heap.Free(b));
  EXPECT_EQ(heap.Allocate(64), b) << "the freed block fits exactly";
  // The && runs the frees in the order a, b, c, so b is freed beside a free range and c between
  // the merged range and the free tail.
  ASSERT_TRUE(heap.Free(a) && heap.Free(b) && heap.Free(c));
  EXPECT_EQ(heap.LiveBlocks(), 0u);
  EXPECT_EQ(heap.Allocate(0x10000), kFixtureHeap) << "all free ranges merged back into one";
}

TEST_F(GuestHeapTest, ExhaustionGivesZeroUntilSomethingIsFreed) {
  // 256 bytes hold exactly sixteen 16-byte blocks, so the count below works only if no bookkeeping
  // is kept inside the range.
  GuestHeap heap("test", kFixtureHeap, 256);
  std::vector<uint32_t> blocks;
  for (int i = 0; i < 16; ++i) blocks.push_back(heap.Allocate(16));
  EXPECT_TRUE(std::all_of(blocks.begin(), blocks.end(), [](uint32_t a) { return a != 0; }));
  EXPECT_EQ(heap.Allocate(1), 0u);
  // Rounding this size up in 32 bits would wrap: 0xFFFFFFFF + 15 becomes 14, which masks down to
  // 0.
  EXPECT_EQ(heap.Allocate(0xFFFFFFFF), 0u);
  heap.Free(blocks[7]);
  EXPECT_EQ(heap.Allocate(16), blocks[7]);
}

TEST_F(GuestHeapTest, HighestAddressBoundsTheBlock) {
  GuestHeap heap("test", kFixtureHeap, 0x10000);
  // The bound is inclusive and applies to the last byte: a 4096-byte block at the base ends at
  // offset 0xFFF and just fits. The same request then fails although space remains above, and
  // succeeds at offset 0x1000 once the bound is dropped.
  EXPECT_EQ(heap.Allocate(4096, 4096, kFixtureHeap + 0xFFF), kFixtureHeap);
  EXPECT_EQ(heap.Allocate(4096, 4096, kFixtureHeap + 0xFFF), 0u);
  EXPECT_EQ(heap.Allocate(4096, 4096), kFixtureHeap + 0x1000);
}

TEST_F(GuestHeapTest, BadAndDoubleFreesAreLoggedAndChangeNothing) {
  GuestHeap heap("test", kFixtureHeap, 0x1000);
  LogCapture log;
  const uint32_t a = heap.Allocate(32);
  const uint32_t b = heap.Allocate(32);
  // a + 16 is itself 16-byte aligned, so alignment alone cannot reject it; the heap has to know
  // where blocks start.
  EXPECT_FALSE(heap.Free(a + 16)) << "inside a block";
  EXPECT_FALSE(heap.Free(0x12345670)) << "outside the heap";
  EXPECT_TRUE(heap.Free(a));
  EXPECT_FALSE(heap.Free(a)) << "twice";
  EXPECT_TRUE(log.Contains("which is not an allocated block"));
  EXPECT_EQ(heap.BlockSize(b), 32u);
  EXPECT_EQ(heap.LiveBlocks(), 1u);
}

TEST_F(GuestHeapTest, InjectedFailuresComeFirst) {
  GuestHeap heap("test", kFixtureHeap, 0x1000);
  heap.FailNextAllocationsForTesting(2);
  EXPECT_EQ(heap.Allocate(16), 0u);
  EXPECT_EQ(heap.Allocate(16), 0u);
  EXPECT_NE(heap.Allocate(16), 0u);

  // A refused size fails once, and only a request of exactly that size.
  heap.FailNextAllocationOfSizeForTesting(40);
  // 48 is also the block size that 40 rounds up to, so this shows the match is made on the
  // requested size, before rounding.
  EXPECT_NE(heap.Allocate(48), 0u);
  EXPECT_NE(heap.Allocate(32), 0u);
  EXPECT_EQ(heap.Allocate(40), 0u);
  EXPECT_NE(heap.Allocate(40), 0u);
}

// Many threads allocating, writing, checking and freeing: on a heap of our
// own (every step under the lock) and on the general heap (small blocks
// through each thread's cache, freed blocks spilling to the shared lists).
void ExpectNoOverlaps(GuestHeap& heap) {
  std::atomic<int> corrupted{0};
  auto worker = [&](uint8_t tag) {
    // Seeding with the tag gives each thread a repeatable sequence of requests, though the
    // interleaving between threads still varies.
    std::mt19937 random(tag);
    std::vector<std::pair<uint32_t, uint32_t>> held;
    for (int step = 0; step < 3000; ++step) {
      if (held.empty() || random() % 3 != 0) {
        const uint32_t size = 1 + random() % 2000;  // size lists and free ranges alike
        const uint32_t address = heap.Allocate(size);
        // Running out is expected on the 1 MiB heap: about two steps in three allocate, so each
        // thread drifts towards some 1000 held blocks of about 1000 bytes.
        if (address == 0) continue;
        std::memset(rex::GuestToHost(address), tag, size);
        held.emplace_back(address, size);
      } else {
        // The pair is copied, not referenced, because pop_back destroys the element.
        const auto [address, size] = held.back();
        held.pop_back();
        const uint8_t* p = rex::GuestToHost(address);
        // The check must come before Free: once the block is released, another thread may receive
        // it and write its own tag.
        if (std::any_of(p, p + size, [tag](uint8_t b) { return b != tag; })) ++corrupted;
        heap.Free(address);
      }
    }
    for (auto [address, size] : held) heap.Free(address);
  };
  std::vector<std::thread> threads;
  // Tags start at 1, so zeroed memory never passes for a thread's own fill.
  for (uint8_t tag = 1; tag <= 4; ++tag) threads.emplace_back(worker, tag);
  for (auto& t : threads) t.join();
  EXPECT_EQ(corrupted.load(), 0);
  EXPECT_EQ(heap.BytesInUse(), 0u);
  EXPECT_EQ(heap.LiveBlocks(), 0u);
}

TEST_F(GuestHeapTest, ThreadsNeverGetOverlappingBlocks) {
  constexpr uint32_t kSize = 0x100000;
  // Unlike the earlier tests on this range, the workers write through host pointers, so the range
  // is claimed before they start.
  Claim(kFixtureHeap, kSize);
  GuestHeap heap("test", kFixtureHeap, kSize);
  ExpectNoOverlaps(heap);
}

TEST_F(GuestHeapTest, ThreadCachesNeverHandOutOverlappingBlocks) {
  ExpectNoOverlaps(rex::memory::GeneralHeap());
}

// The general heap keeps each thread's freed small blocks in a cache of that
// thread's own; what the heap reports and hands out must not change for it.
TEST_F(GuestHeapTest, ThreadCachedBlocksAreFreedOnceAndReportedAsFree) {
  auto& heap = rex::memory::GeneralHeap();
  LogCapture log;
  const uint32_t a = heap.Allocate(40);
  const uint32_t b = heap.Allocate(40);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(heap.BlockSize(a), 48u);
  uint32_t start = 0, size = 0;
  // Offset 47 is past the 40 bytes asked for but is the last byte of the 48-byte block, so the
  // lookup covers the rounded size.
  ASSERT_TRUE(heap.FindBlock(a + 47, start, size));
  EXPECT_EQ(start, a);
  EXPECT_TRUE(heap.Free(a));
  EXPECT_FALSE(heap.Free(a)) << "twice, the first time into the cache";
  EXPECT_TRUE(log.Contains("which is not an allocated block"));
  EXPECT_EQ(heap.BlockSize(a), 0u);
  EXPECT_FALSE(heap.FindBlock(a + 8, start, size)) << "a cached block is free";
  EXPECT_EQ(heap.LiveBlocks(), 1u);
  EXPECT_EQ(heap.BytesInUse(), 48u);
  // 33 rounds to 48 just as 40 does, so both requests draw on the same cached size.
  EXPECT_EQ(heap.Allocate(33), a) << "the most recently freed block of the size comes back first";
  EXPECT_EQ(heap.LiveBlocks(), 2u);
}

TEST_F(GuestHeapTest, AThreadsCachedBlocksGoBackToTheHeapWhenItEnds) {
  auto& heap = rex::memory::GeneralHeap();
  std::vector<uint32_t> blocks;
  for (int i = 0; i < 3; ++i) blocks.push_back(heap.Allocate(200));
  std::thread([&] {
    for (uint32_t block : blocks) EXPECT_TRUE(heap.Free(block));
    EXPECT_EQ(heap.LiveBlocks(), 0u) << "the worker's cache counts its frees";
  }).join();
  EXPECT_EQ(heap.LiveBlocks(), 0u);
  EXPECT_EQ(heap.BytesInUse(), 0u);
  std::vector<uint32_t> again;
  for (int i = 0; i < 3; ++i) again.push_back(heap.Allocate(200));
  // The order in which returned blocks are reused is not part of the check, so both lists are
  // sorted before comparing.
  std::sort(blocks.begin(), blocks.end());
  std::sort(again.begin(), again.end());
  EXPECT_EQ(again, blocks) << "the ended thread's blocks are handed out again";
}

TEST_F(GuestHeapTest, AFullThreadCacheSpillsToTheSharedLists) {
  auto& heap = rex::memory::GeneralHeap();
  constexpr int kBlocks = 200;  // more than a thread keeps of one size
  std::vector<uint32_t> blocks;
  for (int i = 0; i < kBlocks; ++i) blocks.push_back(heap.Allocate(64));
  for (uint32_t block : blocks) heap.Free(block);
  const uint32_t fresh = heap.Allocate(64 * 4);  // the next block past the freed ones
  std::vector<uint32_t> taken;
  std::thread([&] {
    for (int i = 0; i < kBlocks; ++i) taken.push_back(heap.Allocate(64));
    for (uint32_t block : taken) heap.Free(block);
  }).join();
  const auto reused = std::count_if(taken.begin(), taken.end(), [&](uint32_t a) {
    return std::find(blocks.begin(), blocks.end(), a) != blocks.end();
  });
  EXPECT_GT(reused, 0) << "another thread gets blocks this thread could not keep";
  EXPECT_LT(reused, kBlocks) << "the blocks this thread keeps are its own";
  // No 64-byte block may touch the live 256 bytes at fresh: each must end at or before its start,
  // or begin at or after its end.
  EXPECT_TRUE(std::all_of(taken.begin(), taken.end(), [&](uint32_t a) { return a + 64 <= fresh || a >= fresh + 256; }));
  EXPECT_EQ(heap.LiveBlocks(), 1u);
}

TEST_F(GuestHeapTest, AResetDropsEveryThreadsCachedBlocks) {
  auto& heap = rex::memory::GeneralHeap();
  const uint32_t first = heap.Allocate(64);
  const uint32_t second = heap.Allocate(64);
  // Leaves second in this thread's cache across the reset; a stale cache would hand it out first,
  // where the test expects first.
  heap.Free(second);
  heap.ResetForTesting();
  EXPECT_EQ(heap.LiveBlocks(), 0u);
  EXPECT_EQ(heap.Allocate(64), first) << "the cached block is forgotten: allocation starts at the base again";
  EXPECT_EQ(heap.Allocate(64), second);
  EXPECT_EQ(heap.LiveBlocks(), 2u);
}

TEST_F(GuestHeapTest, ProcessHeapsAreResetBetweenTests) {
  auto& heap = rex::memory::GeneralHeap();
  const uint32_t first = heap.Allocate(64);
  rex::Store<uint32_t>(first, 0xDEADBEEF);
  heap.ResetForTesting();
  EXPECT_EQ(heap.LiveBlocks(), 0u);
  EXPECT_EQ(rex::Load<uint32_t>(first), 0u) << "the used pages read as zero again";
  EXPECT_EQ(heap.Allocate(64), first);
}

TEST_F(GuestHeapTest, GuestDataIsZeroAlignedAndDistinct) {
  const uint32_t a = rex::memory::AllocateGuestData(12);
  const uint32_t b = rex::memory::AllocateGuestData(64, 64);
  EXPECT_GE(a, rex::memory::kGuestDataBase);
  EXPECT_LT(b, rex::memory::kGuestDataBase + rex::memory::kGuestDataSize);
  // Either block may lie lower; only overlap is ruled out.
  EXPECT_TRUE(a + 12 <= b || b + 64 <= a);
  EXPECT_EQ(a % 16, 0u);
  EXPECT_EQ(b % 64, 0u);
  EXPECT_EQ(rex::Load<uint32_t>(a), 0u);
}

}  // namespace
