/*
 * Checks the counted references that keep UI objects alive. A reference is two guest words, the
 * object and a pointer to a count cell taken from the UI pool, and copies share that cell. When
 * the last reference goes, the cell returns to the pool and the object's slot 0 is called with 1.
 * The fixture puts a fake routine in that slot to record its arguments, and remembers the pool's
 * free bytes so that the tests can see cells being taken and given back.
 */
#include <cstdint>
#include <vector>

#include "game/ui_runtime/shared_ref.h"
#include "ui_pool_fixture.h"

namespace {

using game::SharedRef;

constexpr uint32_t kSharedRefA = 0x40001000;
constexpr uint32_t kSharedRefB = 0x40001008;
constexpr uint32_t kSharedRefObject = 0x40002000;
constexpr uint32_t kTable = 0x40003000;

class SharedRefs : public vk8test::UiPoolTest {
 protected:
  void SetUp() override {
    UiPoolTest::SetUp();
    MakePool(0x1000);
    // The routine gets the object in r3 and the flag in r4. It compares the free bytes at the
    // moment of the call, because a check after the release could not tell which of the two steps
    // came first.
    WriteSlots(kTable, {{0, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
                           destroyed_.push_back({ctx.r3.u32, ctx.r4.u32});
                           // The count cell is already back in the pool.
                           cell_free_at_destruction_ = game::PoolFreeBytes() == free_before_init_;
                         })}});
    WriteBE<uint32_t>(kSharedRefObject, kTable);
    Claim(kSharedRefA, 16);
    // Taken after the pool is made and before any count cell exists, so it is the level the pool
    // must return to once all references are gone.
    free_before_init_ = game::PoolFreeBytes();
  }
  rex::GuestRef<SharedRef> Ref(uint32_t ref) { return rex::GuestRef<SharedRef>(ref); }
  // Reads through the count cell, so it needs a reference that holds an object; an empty one has 0
  // there.
  uint32_t Count(uint32_t ref) { return rex::Load<uint32_t>(Ref(ref)->countCell); }

  std::vector<std::vector<uint32_t>> destroyed_;
  uint64_t free_before_init_ = 0;
  bool cell_free_at_destruction_ = false;
};

TEST_F(SharedRefs, AnObjectLivesWhileAReferenceHoldsIt) {
  rex::CallGuest<uint32_t>(game::kInitSharedRefAddress, kSharedRefA, kSharedRefObject);
  EXPECT_EQ(Ref(kSharedRefA)->object, kSharedRefObject);
  EXPECT_EQ(Count(kSharedRefA), 1u);
  // The count needs only one word, but the smallest block has 16 bytes of payload behind a 16-byte
  // header, 32 in all.
  EXPECT_EQ(game::PoolFreeBytes(), free_before_init_ - 32) << "a class-0 block for the count";
  game::CopySharedRef(kSharedRefB, kSharedRefA);
  EXPECT_EQ(Count(kSharedRefA), 2u);
  EXPECT_EQ(Ref(kSharedRefB)->countCell, Ref(kSharedRefA)->countCell);

  rex::CallGuest(game::kReleaseSharedRefAddress, kSharedRefA);
  EXPECT_EQ(Ref(kSharedRefA)->object, 0u);
  EXPECT_EQ(Ref(kSharedRefA)->countCell, 0u);
  // Read through the second reference, since the release has just cleared the first one's pointer
  // to the cell.
  EXPECT_EQ(Count(kSharedRefB), 1u);
  EXPECT_TRUE(destroyed_.empty());
  game::ReleaseSharedRef(kSharedRefA);  // empty: nothing
  game::ReleaseSharedRef(kSharedRefB);
  EXPECT_EQ(destroyed_, (std::vector<std::vector<uint32_t>>{{kSharedRefObject, 1}})) << "once, with 1";
  EXPECT_TRUE(cell_free_at_destruction_);
  game::ReleaseSharedRef(kSharedRefB);
  EXPECT_EQ(destroyed_.size(), 1u) << "released twice: nothing the second time";

  game::InitSharedRef(kSharedRefA, 0);
  EXPECT_EQ(Ref(kSharedRefA)->countCell, 0u);
  EXPECT_EQ(game::PoolFreeBytes(), free_before_init_) << "nothing allocated for no object";
}

TEST_F(SharedRefs, AssignmentReleasesTheOldReferenceAndCopiesTheNew) {
  game::InitSharedRef(kSharedRefA, kSharedRefObject);
  // With a count of 1, releasing the old reference before noticing that source and destination are
  // the same would destroy the object.
  EXPECT_EQ(rex::CallGuest<uint32_t>(game::kAssignSharedRefAddress, kSharedRefA, kSharedRefA), kSharedRefA);
  EXPECT_EQ(Count(kSharedRefA), 1u) << "itself: unchanged";

  game::CopySharedRef(kSharedRefB, kSharedRefA);
  // These are two references to one object, so the release and the copy cancel out and the count
  // stays at 2.
  game::AssignSharedRef(kSharedRefB, kSharedRefA);  // the same object
  EXPECT_EQ(Count(kSharedRefA), 2u);
  EXPECT_TRUE(destroyed_.empty());

  Claim(kSharedRefA + 8, 8);
  Claim(kSharedRefB + 8, 8);
  game::AssignSharedRef(kSharedRefB, kSharedRefB + 8);  // from an empty source
  EXPECT_EQ(Ref(kSharedRefB)->object, 0u);
  EXPECT_EQ(Ref(kSharedRefB)->countCell, 0u);
  EXPECT_EQ(Count(kSharedRefA), 1u);
  // The source is empty by now, so the assignment amounts to releasing the only reference left.
  game::AssignSharedRef(kSharedRefA, kSharedRefB);
  EXPECT_EQ(destroyed_.size(), 1u) << "the last reference went";
}

TEST_F(SharedRefs, NodesCarryACountedCopy) {
  game::InitSharedRef(kSharedRefA, kSharedRefObject);
  // The node holds the two words at +0 and +4 and a full reference at +8, which is why the node's
  // share can later be released by passing node + 8.
  const uint32_t node = rex::CallGuest<uint32_t>(game::kNewPoolPairAddress, uint32_t{0}, uint32_t{0x111},
                                                uint32_t{0x222}, kSharedRefA);
  EXPECT_EQ(rex::Load<uint32_t>(node), 0x111u);
  EXPECT_EQ(rex::Load<uint32_t>(node + 4), 0x222u);
  EXPECT_EQ(rex::Load<uint32_t>(node + 8), kSharedRefObject);
  EXPECT_EQ(Count(kSharedRefA), 2u);
  game::ReleaseSharedRef(node + 8);
  EXPECT_EQ(Count(kSharedRefA), 1u);
}

TEST_F(SharedRefs, ACountAtItsLargestStaysThere) {
  vk8test::LogCapture log;
  game::InitSharedRef(kSharedRefA, kSharedRefObject);
  // Two more copies would wrap a plain 32-bit count to 1, and a single release would then destroy
  // an object that is still in use.
  rex::Store<uint32_t>(Ref(kSharedRefA)->countCell, 0xFFFFFFFF);
  game::CopySharedRef(kSharedRefB, kSharedRefA);
  game::CopySharedRef(kSharedRefB, kSharedRefA);
  EXPECT_EQ(Count(kSharedRefA), 0xFFFFFFFFu);
  game::ReleaseSharedRef(kSharedRefB);
  // A release still subtracts from a count that has hit its limit, so it does not stay pinned
  // there.
  EXPECT_EQ(Count(kSharedRefA), 0xFFFFFFFEu);
  EXPECT_TRUE(destroyed_.empty());
  std::size_t said = 0;
  for (const auto& line : log.Lines()) said += line.find("reached its largest value") != std::string::npos;
  EXPECT_EQ(said, 1u) << "logged once";
}

TEST_F(SharedRefs, AnExhaustedPoolRaisesBeforeAnythingChanges) {
  // The pool from SetUp has to go first, since setting up a pool while one exists changes nothing.
  game::ShutdownPool();
  MakePool(0);
  // Marker values that are no real reference. If they survive, the allocation failed before either
  // word was written.
  WriteBE<uint32_t>(kSharedRefA, 0x5555);
  WriteBE<uint32_t>(kSharedRefA + 4, 0x6666);
  const game::PoolDescriptor before = *game::Pool();
  EXPECT_THROW(game::InitSharedRef(kSharedRefA, kSharedRefObject), console::LogicError);
  EXPECT_THROW(game::NewPoolPair(0, 0, 0, kSharedRefA), console::LogicError);
  EXPECT_EQ(ReadBE<uint32_t>(kSharedRefA), 0x5555u);
  EXPECT_EQ(ReadBE<uint32_t>(kSharedRefA + 4), 0x6666u);
  EXPECT_EQ(std::memcmp(&before, &*game::Pool(), sizeof before), 0) << "the pool's words are unchanged";
}

}  // namespace
