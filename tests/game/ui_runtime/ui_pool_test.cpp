#include <cstdint>
#include <vector>

#include "console/crt.h"
#include "rex/memory/guest_heap.h"
#include "game/ui_runtime/ui_pool.h"
#include "ui_pool_fixture.h"

namespace {

using game::Pool;
using game::PoolAlloc;
using game::PoolBlockHeader;
using game::PoolFree;

class UiPool : public vk8test::UiPoolTest {
 protected:
  rex::GuestRef<PoolBlockHeader> Header(uint32_t payload) { return rex::GuestRef<PoolBlockHeader>(payload - 16); }
};

TEST_F(UiPool, InitPoolSetsUpTheDescriptorOnceAndResetRestoresIt) {
  vk8test::LogCapture log;
  ASSERT_EQ(game::InitPool(0x1100000), 0u);
  const uint32_t start = Pool()->start;
  EXPECT_EQ(Pool()->block, start);
  EXPECT_EQ(Pool()->classHeads, start);
  EXPECT_EQ(Pool()->created, 1u);
  EXPECT_EQ(Pool()->size, 0x1100000u);
  EXPECT_EQ(Pool()->createdSize, 0x1100000u);
  EXPECT_EQ(Pool()->classCount, 100u);
  EXPECT_EQ(Pool()->minimumShift, 3u);
  EXPECT_EQ(Pool()->bumpPointer, start + 400);
  EXPECT_EQ(Pool()->bumpRemainder, 0x1100000u - 400);
  EXPECT_EQ(Pool()->lowWaterMark, 0x1100000u - 400);
  EXPECT_TRUE(log.Contains("[ui] UI pool: 17825792 bytes, 100 size classes"));

  // A second call changes nothing.
  const uint32_t first = PoolAlloc(16);
  EXPECT_EQ(first, start + 416);
  EXPECT_EQ(Pool()->bumpRemainder, 0x1100000u - 432);
  EXPECT_EQ(Pool()->lowWaterMark, 0x1100000u - 432);
  EXPECT_EQ(game::InitPool(0x2000), 1u);
  EXPECT_EQ(Pool()->size, 0x1100000u);
  EXPECT_EQ(Pool()->bumpPointer, start + 432);

  // Reset forgets every block: lists empty, the free bytes as created.
  const uint32_t second = PoolAlloc(100);
  PoolFree(first);  // on the class-0 list now
  ASSERT_NE(Pool()->classFreeBytes, 0u);
  game::ResetPool();
  EXPECT_EQ(game::PoolFreeBytes(), 0x1100000u - 400);
  EXPECT_EQ(Pool()->usedHead, 0u);
  EXPECT_EQ(Pool()->largeFreeHead, 0u);
  EXPECT_EQ(ReadBE<uint32_t>(start), 0u) << "the class-0 head";
  EXPECT_EQ(Pool()->lowWaterMark, 0x1100000u - 400);
  EXPECT_EQ(PoolAlloc(16), first) << "the bump region starts again";
  (void)second;
}

TEST_F(UiPool, ResetAndShutdownWithoutAPoolDoNothing) {
  vk8test::LogCapture log;
  game::ResetPool();
  game::ShutdownPool();
  EXPECT_EQ(Pool()->created, 0u);
  EXPECT_EQ(Pool()->bumpPointer, 0u);
  EXPECT_FALSE(log.Contains("UI pool released"));
}

// The shut-down gives the block back once and reports the low-water mark.
TEST_F(UiPool, ShutdownReleasesTheBlockOnceAndLogsTheLowestFreeBytes) {
  vk8test::LogCapture log;
  MakePool(0x1000);
  const uint32_t block = Pool()->block;
  const uint32_t a = PoolAlloc(100);
  PoolFree(a);  // back to the bump region: the mark stays at its lowest
  rex::CallGuest(game::kShutdownPoolAddress);
  EXPECT_TRUE(log.Contains("[ui] UI pool released: lowest free 3952 bytes")) << "0x1000 - 144";
  EXPECT_EQ(Pool()->created, 0u);
  EXPECT_EQ(Pool()->block, 0u);
  EXPECT_EQ(Pool()->start, block) << "the other words keep their values";
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(block), 0u);
  log.Clear();
  game::ShutdownPool();
  EXPECT_FALSE(log.Contains("UI pool released"));
}

TEST_F(UiPool, SizeClassesAreTheHighestSetBit) {
  MakePool(0x100);
  struct Case {
    uint32_t value;
    int32_t size_class;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{0xFFFF, 15},
                       Case{0x10000, 16}, Case{0x210000, 21}, Case{0x80000000, 31}}) {
    EXPECT_EQ(rex::CallGuest<int32_t>(game::kGetPoolSizeClassAddress, c.value), c.size_class) << std::hex << c.value;
  }
  // An index not below the class count is no class.
  Pool()->classCount = 21;
  EXPECT_EQ(game::GetPoolSizeClass(0x210000), -1);
  EXPECT_EQ(game::GetPoolSizeClass(0x100000), 20);
}

// Requests in turn on one pool: the class each takes, where its block lies
// and how much of the bump region it uses.
TEST_F(UiPool, RequestsTakeTheSmallestClassThatHoldsThemOrALargeBlock) {
  MakePool(0x120000);
  const uint32_t start = PoolStart();
  struct Case {
    uint32_t size;
    uint32_t payload_offset;  // from the pool start; 0: no block
    uint32_t size_word;
    uint32_t extent;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {1, 416, 0, 32},                   // class 0: 16 bytes
      {16, 448, 0, 32},
      {17, 480, 1, 48},                  // class 1: 32 bytes
      {0x80000, 528, 15, 0x80010},       // class 15: 512 KiB
      {0x80001, 528 + 0x80010, 0x80001, 0x80020},  // no class: a large block of its size
  };
  uint32_t remainder = game::Pool()->bumpRemainder;
  uint32_t last = 0;
  for (const Case& c : cases) {
    const uint32_t payload = PoolAlloc(c.size);
    if (c.payload_offset == 0) {
      EXPECT_EQ(payload, 0u) << c.size;
      EXPECT_EQ(game::Pool()->bumpRemainder, remainder) << c.size;
      continue;
    }
    EXPECT_EQ(payload, start + c.payload_offset) << c.size;
    EXPECT_EQ(Header(payload)->sizeWord, c.size_word) << c.size;
    EXPECT_EQ(Header(payload)->flag, 0u);
    EXPECT_EQ(Header(payload)->prev, 0u);
    EXPECT_EQ(Header(payload)->next, last == 0 ? 0u : last - 16) << "the used list, newest first";
    if (last != 0) {
      EXPECT_EQ(Header(last)->prev, payload - 16);
    }
    EXPECT_EQ(game::Pool()->usedHead, payload - 16);
    remainder -= c.extent;
    EXPECT_EQ(game::Pool()->bumpRemainder, remainder) << c.size;
    EXPECT_EQ(game::Pool()->lowWaterMark, remainder);
    last = payload;
  }
}

TEST_F(UiPool, FreedBlocksGoBackToTheBumpRegionOrTheirClassList) {
  MakePool(0x10000);
  const uint32_t free_bytes = uint32_t(game::PoolFreeBytes());
  // The last block carved goes back to the bump region: the next request
  // gets it again; the low-water mark stays.
  const uint32_t a = PoolAlloc(16);
  PoolFree(a);
  EXPECT_EQ(game::PoolFreeBytes(), free_bytes);
  EXPECT_EQ(game::Pool()->bumpPointer, a - 16) << "the bump region takes it back";
  EXPECT_EQ(game::Pool()->bumpRemainder, free_bytes);
  EXPECT_EQ(game::Pool()->classFreeBytes, 0u) << "not on its class list";
  EXPECT_EQ(ReadBE<uint32_t>(PoolStart()), 0u);
  EXPECT_EQ(game::Pool()->lowWaterMark, free_bytes - 32);
  EXPECT_EQ(game::Pool()->usedHead, 0u);
  EXPECT_EQ(PoolAlloc(16), a);

  // An earlier one goes on its class list (32 bytes counted there) and is
  // the next of its class.
  const uint32_t b = PoolAlloc(16);
  PoolFree(a);
  EXPECT_EQ(game::Pool()->classFreeBytes, 32u);
  EXPECT_EQ(ReadBE<uint32_t>(PoolStart()), a - 16) << "class 0's head";
  EXPECT_EQ(game::Pool()->usedHead, b - 16) << "a is unlinked from the used list";
  EXPECT_EQ(Header(b)->next, 0u);
  const uint32_t c = PoolAlloc(9);
  EXPECT_EQ(c, a);
  EXPECT_EQ(game::Pool()->classFreeBytes, 0u);
  // Another class is not served from class 0's list.
  PoolFree(c);
  EXPECT_EQ(PoolAlloc(17), b + 16 + 16) << "class 1 comes from the bump region";
}

TEST_F(UiPool, FreeIgnoresWhatIsNoBlockOfThePool) {
  MakePool(0x1000);
  const uint32_t a = PoolAlloc(32);
  const uint32_t b = PoolAlloc(32);
  const std::vector<uint32_t> before = {game::Pool()->usedHead, game::Pool()->bumpPointer,
                                        game::Pool()->classFreeBytes, game::Pool()->bumpRemainder};
  PoolFree(0);
  PoolFree(a + 8);
  PoolFree(PoolStart() + 0x2000);  // past the pool
  PoolFree(0x40000010);            // outside it
  Header(a)->flag = 1;
  PoolFree(a);
  EXPECT_EQ((std::vector<uint32_t>{game::Pool()->usedHead, game::Pool()->bumpPointer, game::Pool()->classFreeBytes,
                                   game::Pool()->bumpRemainder}),
            before);
  (void)b;
}

// A pool whose bump region is used up, with one large free block of the
// given size: the large list serves what the bump region cannot.
TEST_F(UiPool, TheLargeListSkipsAFitWithSixteenSpareBytesAndSplitsLargerOnes) {
  struct Case {
    uint32_t free_size;   // size word of the large free block
    int32_t payload_at;   // the answer's offset from the free block's header; -1: none
    uint32_t left_size;   // the free block's size word afterwards
  };
  const Case cases[] = {
      {0x80001, 16, 0},           // exact fit: unlinked whole
      {0x80011, -1, 0x80011},     // 16 bytes to spare: skipped
      {0x80021, 0x20 + 16, 0x80021 - 0x80020},  // 32 to spare: its tail
  };
  for (const Case& c : cases) {
    const uint32_t extent = 16 + ((c.free_size + 15) & ~15u);
    MakePool(extent + 32);
    const uint32_t large = PoolAlloc(c.free_size);
    PoolAlloc(16);  // keeps the large block off the bump region's end
    ASSERT_EQ(game::Pool()->bumpRemainder, 0u);
    PoolFree(large);
    const uint32_t h = large - 16;
    ASSERT_EQ(game::Pool()->largeFreeHead, h);
    EXPECT_EQ(game::PoolFreeBytes(), 0u) << "the large list is not counted";

    const uint32_t payload = PoolAlloc(0x80001);
    if (c.payload_at < 0) {
      EXPECT_EQ(payload, 0u) << std::hex << c.free_size;
      EXPECT_EQ(game::Pool()->largeFreeHead, h);
    } else {
      EXPECT_EQ(payload, h + uint32_t(c.payload_at)) << std::hex << c.free_size;
      EXPECT_EQ(Header(payload)->sizeWord, 0x80001u);
      EXPECT_EQ(game::Pool()->usedHead, payload - 16);
      EXPECT_EQ(game::Pool()->largeFreeHead, c.left_size == 0 ? 0u : h);
    }
    if (c.left_size != 0) {
      EXPECT_EQ(rex::Load<uint32_t>(h + 8), c.left_size);
    }
    game::ShutdownPool();
  }
}

TEST_F(UiPool, ACorruptClassHeadGivesNoBlockAndStaysAsItWas) {
  MakePool(0x1000);
  WriteBE<uint32_t>(PoolStart(), 0x40000000);  // class 0's head outside the pool
  const uint32_t remainder = game::Pool()->bumpRemainder;
  EXPECT_EQ(PoolAlloc(16), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(PoolStart()), 0x40000000u);
  EXPECT_EQ(game::Pool()->bumpRemainder, remainder);
  EXPECT_NE(PoolAlloc(32), 0u) << "other classes still work";
}

TEST_F(UiPool, AnExhaustedPoolAnswersZeroAndTheCheckedAllocationRaises) {
  MakePool(64);
  EXPECT_NE(PoolAlloc(32), 0u);
  EXPECT_EQ(PoolAlloc(17), 0u);
  EXPECT_EQ(PoolAlloc(0xFFFFFFF8), 0u) << "its rounded size does not fit 32 bits";
  try {
    game::PoolAllocOrThrow(17);
    ADD_FAILURE() << "no length error";
  } catch (const console::LogicError& error) {
    EXPECT_EQ(error.class_table(), console::kLengthErrorClass);
  }
}

}  // namespace
