// Render-object slots and the packets that create, release and draw them.
#include "game/graphics_device/render_object_slots.h"
#include "graphics_test.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::RenderObjectSlot;
using vk8test::GraphicsTest;

// Create, release and draw packets are run directly on the slot table of the render globals, and
// the slots and the guest heap are checked afterwards. A create fills a free slot with kind, key
// and holder, or only raises the count of an occupied one. A release lowers the count, and at 0
// the holder and the object it points to are freed and the slot is cleared. The remaining tests
// cover packets that must be refused, the shutdown, and a holder that could not be allocated.
constexpr uint32_t kSource = 0x40001000;

class RenderObjectSlotTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
    table_ = globals()->RenderObjectSlots;
  }
  // A slot takes 16 bytes, so slot 5 lies at table_ + 80. The number is not checked against the
  // table's size.
  rex::GuestRef<RenderObjectSlot> Slot(uint32_t n) const {
    return rex::GuestRef<RenderObjectSlot>(table_ + 16 * n);
  }
  // Packet 48 makes a draw object; any other number takes the scene node path, for which the tests
  // pass 50.
  void Create(uint32_t packet, uint32_t n, uint32_t source = kSource) {
    if (packet == 48) {
      game::ExecCreateDrawObjectCommand(table_, source, n);
    } else {
      game::ExecCreateSceneNodeCommand(table_, source, n);
    }
  }
  // Free means that all four fields are back at their empty values, not just that the count is 0.
  void ExpectFree(uint32_t n) const {
    EXPECT_EQ(uint32_t(Slot(n)->kind), game::kSlotKindFree) << n;
    EXPECT_EQ(int32_t(Slot(n)->referenceCount), 0) << n;
    EXPECT_EQ(uint32_t(Slot(n)->key), 0u) << n;
    EXPECT_EQ(uint32_t(Slot(n)->holder), 0u) << n;
  }
  // A block size of 0 stands for an address that is no live heap block, which is how the tests see
  // that something was freed.
  static bool Allocated(uint32_t block) { return rex::memory::GeneralHeap().BlockSize(block) != 0; }

  uint32_t table_ = 0;
};

TEST_F(RenderObjectSlotTest, TheTableStartsFree) {
  // The first slot, one in between and the last: 1024 is the first number refused as out of range.
  for (uint32_t n : {0u, 5u, 1023u}) ExpectFree(n);
}

TEST_F(RenderObjectSlotTest, AnObjectLivesUntilItsLastReferenceIsReleasedByEitherPacket) {
  struct Case {
    uint32_t create, release;
    uint32_t kind;
  };
  for (const Case c : {Case{48, 49, game::kSlotKindDrawObject}, Case{48, 51, game::kSlotKindDrawObject},
                       Case{50, 49, game::kSlotKindModelNode}, Case{50, 51, game::kSlotKindModelNode}}) {
    SCOPED_TRACE(testing::Message() << c.create << " then " << c.release);
    Create(c.create, 5);
    Create(c.create, 5, kSource + 64);  // a second create only counts
    const uint32_t holder = Slot(5)->holder;
    ASSERT_NE(holder, 0u);
    // The slot leads to the object in two steps, slot to holder and holder to object. Both
    // addresses are kept now, because the last release clears the slot and frees the holder
    // through which they were found.
    const uint32_t object = ReadBE<uint32_t>(holder);
    ASSERT_NE(object, 0u);
    EXPECT_EQ(uint32_t(Slot(5)->kind), c.kind);
    EXPECT_EQ(uint32_t(Slot(5)->key), kSource);
    EXPECT_EQ(int32_t(Slot(5)->referenceCount), 2);

    // The count goes from 2 to 1 here and nothing is freed; the second release takes it to 0 and
    // frees object and holder together.
    game::ExecReleaseSceneNodeCommand(table_, 5);
    EXPECT_EQ(int32_t(Slot(5)->referenceCount), 1);
    EXPECT_EQ(uint32_t(Slot(5)->holder), holder);
    EXPECT_TRUE(Allocated(object));
    game::ExecReleaseSceneNodeCommand(table_, 5);
    ExpectFree(5);
    EXPECT_FALSE(Allocated(object));
    EXPECT_FALSE(Allocated(holder));
  }
}

TEST_F(RenderObjectSlotTest, PacketsTheWritersNeverSendAreRefused) {
  vk8test::LogCapture log;
  // A release without a reference leaves the count at 0, so that the next
  // create-release pair still frees its object.
  game::ExecReleaseSceneNodeCommand(table_, 9);
  ExpectFree(9);
  EXPECT_TRUE(log.Contains("slot 9 has no reference to drop"));
  Create(48, 9);
  const uint32_t holder = Slot(9)->holder;
  game::ExecReleaseSceneNodeCommand(table_, 9);
  ExpectFree(9);
  EXPECT_FALSE(Allocated(holder));

  // A create of the other kind on an occupied slot.
  Create(50, 12);
  // The refused create must not count either: the slot keeps its kind and stays at 1, so one
  // release is still enough to free it.
  Create(48, 12);
  EXPECT_EQ(uint32_t(Slot(12)->kind), game::kSlotKindModelNode);
  EXPECT_EQ(int32_t(Slot(12)->referenceCount), 1);
  EXPECT_TRUE(log.Contains("slot 12 holds an object of the other kind"));

  // Slot numbers past the table touch nothing behind it.
  const uint32_t behind = table_ + game::kRenderObjectSlotTableBytes;
  const uint32_t word_behind = ReadBE<uint32_t>(behind);
  Create(48, 1024);
  Create(50, 0xFFFFFFFF);
  game::ExecReleaseSceneNodeCommand(table_, 1024);
  game::ExecSpriteListCommand32(table_, 4096);
  game::ExecSpriteListCommand70(table_, 1024, 0);
  EXPECT_EQ(ReadBE<uint32_t>(behind), word_behind);
  EXPECT_TRUE(log.Contains("slot 1024 is out of range"));
}

TEST_F(RenderObjectSlotTest, ShutDownDropsOneReferenceOfEachSlot) {
  Create(48, 1);
  Create(50, 2);
  Create(50, 2);
  // The object addresses have to be read before the shutdown, which frees the holder of slot 1.
  const uint32_t once = ReadBE<uint32_t>(Slot(1)->holder);
  const uint32_t twice = ReadBE<uint32_t>(Slot(2)->holder);
  game::ReleaseAllRenderObjectSlots(table_);
  ExpectFree(1);
  EXPECT_FALSE(Allocated(once));
  EXPECT_EQ(int32_t(Slot(2)->referenceCount), 1);
  EXPECT_TRUE(Allocated(twice)) << "a second reference keeps the object";
  // Drops the reference the shutdown left, so that the object does not outlive the test.
  game::ExecReleaseSceneNodeCommand(table_, 2);
}

TEST_F(RenderObjectSlotTest, AFailedHolderAllocationLeavesACountedSlotWithoutAnObject) {
  // Only the next allocation fails, and that is the holder's. The create still records key and
  // count, so its matching release finds a reference to drop and clears the slot, although there
  // is no holder to free.
  rex::memory::GeneralHeap().FailNextAllocationsForTesting(1);
  Create(48, 7);
  EXPECT_EQ(uint32_t(Slot(7)->key), kSource);
  EXPECT_EQ(int32_t(Slot(7)->referenceCount), 1);
  EXPECT_EQ(uint32_t(Slot(7)->holder), 0u);
  game::ExecSpriteListCommand32(table_, 7);  // nothing to draw
  game::ExecReleaseSceneNodeCommand(table_, 7);
  ExpectFree(7);
}

}  // namespace
