// The race set-up block's copy for the next kind-2 run: every field the
// copy moves carries its own value, so a dropped, swapped or misplaced copy
// shows; the neighbours of each copied range must stay as they were.

#include <cstddef>
#include <cstring>

#include <gtest/gtest.h>

#include "game/controllers/controller_record.h"
#include "game/hud/input_recorder.h"
#include "game/race/race_records.h"
#include "game/race_modes/race_setup_blocks.h"
#include "race_modes_test.h"

namespace racemodestest {
namespace {

using namespace game;

class RaceSetupBlocksTest : public RaceModesTest {
 protected:
  void SetUp() override {
    RaceModesTest::SetUp();
    block_ = Area(0x10000, sizeof(RaceSetupBlock));
    first_ = Area(0x20000, sizeof(HudSlotObject));
    second_ = Area(0x28000, sizeof(HudSlotObject));
    // Every byte of the block names its offset, so each copy is traceable.
    for (uint32_t i = 0; i < sizeof(RaceSetupBlock); ++i) Store<uint8_t>(block_ + i, uint8_t(i * 7 + 3));
    B().slotStoreBlocks[0] = first_;
    B().slotStoreBlocks[4] = second_;
    Store<uint32_t>(first_ + 8, 0x11111111);
    Store<uint32_t>(second_ + 8, 0x22222222);
    std::memcpy(before_, GuestToHost(block_), sizeof(before_));
  }
  RaceSetupBlock& B() { return *GuestRef<RaceSetupBlock>(block_); }
  // The block's bytes [offset, offset + size) as they were before the copy.
  bool SameAsBefore(uint32_t offset, uint32_t size) {
    return std::memcmp(GuestToHost(block_ + offset), before_ + offset, size) == 0;
  }
  // Player 2's field at `to` holds what player 1's field at `from` held.
  bool CopiedFrom(uint32_t to, uint32_t from, uint32_t size) {
    return std::memcmp(GuestToHost(block_ + to), before_ + from, size) == 0;
  }

  uint32_t block_ = 0, first_ = 0, second_ = 0;
  uint8_t before_[sizeof(RaceSetupBlock)] = {};
};

TEST_F(RaceSetupBlocksTest, PlayerOnesFieldsGoToPlayerTwoAndTheSlotObjectsChangePlaces) {
  CopyRaceSetupBlocks(block_);
  EXPECT_EQ(B().slotStoreBlocks[0], second_);
  EXPECT_EQ(B().slotStoreBlocks[4], first_);
  EXPECT_EQ(Load<uint32_t>(second_ + 8), ControllerRecordAddress(0)) << "the object now first is bound";
  EXPECT_EQ(Load<uint32_t>(first_ + 8), 0u) << "the object now second is unbound";
  // (player 2's offset, player 1's offset, width)
  struct Copy {
    uint32_t to, from, size;
  };
  const Copy copies[] = {{168, 28, 140}, {624, 620, 4},    {640, 636, 4},   {3200, 3196, 4},
                         {3280, 3276, 4}, {5704, 3376, 4}, {3904, 3856, 48}, {5712, 5688, 16}};
  for (const Copy& c : copies) {
    EXPECT_TRUE(CopiedFrom(c.to, c.from, c.size)) << "+" << c.to << " from +" << c.from;
    EXPECT_TRUE(SameAsBefore(c.from, c.size)) << "player 1's +" << c.from << " stays";
    // The word after each copied range is not touched.
    EXPECT_TRUE(SameAsBefore(c.to + c.size, 4)) << "after +" << c.to;
  }
  EXPECT_TRUE(SameAsBefore(164, 4)) << "before player 2's entry";
  EXPECT_TRUE(SameAsBefore(5680, 4)) << "player 1's model slot is not the source of +5704";
  EXPECT_TRUE(SameAsBefore(5708, 4)) << "player 2's model slot's padding";
  EXPECT_TRUE(SameAsBefore(5596, 12)) << "the slot stores between the two objects";
}

TEST_F(RaceSetupBlocksTest, TwoCallsSwapTheObjectsBackAndKeepPlayerTwosCopies) {
  CopyRaceSetupBlocks(block_);
  uint8_t once[sizeof(RaceSetupBlock)];
  std::memcpy(once, GuestToHost(block_), sizeof(once));
  CopyRaceSetupBlocks(block_);
  EXPECT_EQ(B().slotStoreBlocks[0], first_);
  EXPECT_EQ(B().slotStoreBlocks[4], second_);
  EXPECT_EQ(Load<uint32_t>(first_ + 8), ControllerRecordAddress(0)) << "the record follows the object at +5592";
  EXPECT_EQ(Load<uint32_t>(second_ + 8), 0u);
  // Only the exchanged words differ from the block after one call.
  Store<uint32_t>(block_ + 5592, second_);
  Store<uint32_t>(block_ + 5608, first_);
  EXPECT_EQ(std::memcmp(GuestToHost(block_), once, sizeof(once)), 0);
}

TEST_F(RaceSetupBlocksTest, AMissingSlotObjectIsNotWritten) {
  B().slotStoreBlocks[4] = 0;
  WriteBE<uint32_t>(8, 0x33333333);
  CopyRaceSetupBlocks(block_);
  EXPECT_EQ(B().slotStoreBlocks[0], 0u);
  EXPECT_EQ(B().slotStoreBlocks[4], first_);
  EXPECT_EQ(Load<uint32_t>(first_ + 8), 0u);
  EXPECT_EQ(Load<uint32_t>(8), 0x33333333u);
}

}  // namespace
}  // namespace racemodestest
