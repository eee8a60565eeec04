/*
 * Tests the base race mode with the object held as big-endian words in guest memory, its first
 * word naming the class table. Constructing, destructing and deleting each leave the base table in
 * that word, and the flags decide whether the block is freed. The operations are checked by
 * pointing the word at a table of fakes that log each call.
 */
#include "game/race_modes/race_mode.h"

#include "console/heap.h"
#include "game/race_modes/race_globals.h"
#include "race_modes_test.h"

namespace {

using namespace game;
using racemodestest::RaceModesTest;

class RaceModeBase : public RaceModesTest {};

TEST_F(RaceModeBase, ConstructSetsTheBaseTableAndTheSeedWordOnly) {
  const uint32_t mode = Area(0, sizeof(RaceMode));
  // The pattern tells untouched words from cleared ones: +756 must become 0 while its neighbours
  // still read 0x5A5A5A5A.
  Fill(mode, sizeof(RaceMode), 0x5A);
  EXPECT_EQ(ConstructRaceMode(mode), mode);
  EXPECT_EQ(ReadBE<uint32_t>(mode), kRaceModeClassTable);
  EXPECT_EQ(ReadBE<int32_t>(mode + 756), 0);
  EXPECT_EQ(ReadBE<uint32_t>(mode + 752), 0x5A5A5A5Au);
  EXPECT_EQ(ReadBE<uint32_t>(mode + 760), 0x5A5A5A5Au);
}

TEST_F(RaceModeBase, TheBaseTablesSlotZeroIsDeleteRaceMode) {
  // A class's object whose table is another one: the base's slot 0 through
  // DestroyRaceMode puts the base table back and, with flags 0, frees
  // nothing.
  const std::size_t before = LiveBlocks();
  const uint32_t mode = console::OperatorNew(sizeof(RaceMode));
  ConstructRaceMode(mode);
  EXPECT_EQ(DestroyRaceMode(mode, 0), mode);
  EXPECT_EQ(LiveBlocks(), before + 1);
  EXPECT_EQ(ReadBE<uint32_t>(mode), kRaceModeClassTable);
  // The first call left the base table in place, so slot 0 can be reached again; flags 1 now frees
  // the block.
  EXPECT_EQ(DestroyRaceMode(mode, 1), mode);
  EXPECT_EQ(LiveBlocks(), before);
}

TEST_F(RaceModeBase, DestructPutsTheBaseTableBack) {
  const uint32_t mode = Area(0, sizeof(RaceMode));
  WriteBE<uint32_t>(mode, 0x12345678);
  EXPECT_EQ(DestructRaceMode(mode), mode);
  EXPECT_EQ(ReadBE<uint32_t>(mode), kRaceModeClassTable);
}

TEST_F(RaceModeBase, DeleteWithFlagsZeroLeavesTheMemoryAllocated) {
  const std::size_t before = LiveBlocks();
  const uint32_t mode = console::OperatorNew(sizeof(RaceMode));
  // Differs from the base table, so finding that table afterwards proves the delete wrote it even
  // with flags 0.
  WriteBE<uint32_t>(mode, 0x12345678);
  DeleteRaceMode(mode, 0);
  EXPECT_EQ(ReadBE<uint32_t>(mode), kRaceModeClassTable);
  EXPECT_EQ(LiveBlocks(), before + 1);
  DeleteRaceMode(mode, 1);
  EXPECT_EQ(LiveBlocks(), before);
}

TEST_F(RaceModeBase, InitRaceModeCommonClearsTheLapOffsetAndTakesTheCarManager) {
  const uint32_t mode = Area(0, sizeof(RaceMode));
  const uint32_t setup = Area(0x1000, 1024);
  WriteBE<uint32_t>(setup + 768, 0x40123450);
  WriteBE<int32_t>(LapOffsetWord(), 7);
  InitRaceModeCommon(mode, setup);
  EXPECT_EQ(ReadBE<int32_t>(LapOffsetWord()), 0);
  EXPECT_EQ(ReadBE<uint32_t>(mode + 876), 0x40123450u);
}

TEST_F(RaceModeBase, TheOperationsCallTheirSlots) {
  // A class table of five recording routines.
  const uint32_t mode = Area(0, sizeof(RaceMode));
  const uint32_t table = Area(0x1000, 32);
  std::vector<std::pair<uint32_t, uint32_t>> calls;  // slot, first argument
  for (uint32_t slot = 0; slot < 5; ++slot) {
    // The slot is captured by value because the routine runs after the loop has ended; the log is
    // shared by reference.
    WriteBE<uint32_t>(table + 4 * slot, fakes_.AddAnywhere([&calls, slot](rex::PPCContext& ctx, uint8_t*) {
      calls.emplace_back(slot, ctx.r3.u32);
      ctx.r3.u64 = slot == 1 ? 9 : (slot == 4 ? 4 : 0);
    }));
  }
  WriteBE<uint32_t>(mode, table);
  PrepareRaceFrame(mode);
  EXPECT_EQ(StepRaceMode(mode), 9);
  UpdateRaceModeLate(mode);
  FinishRaceMode(mode);
  DestroyRaceMode(mode, 1);
  // The order follows the calls above and so ties each operation to its slot: prepare 4, step 1,
  // late update 2, finish 3, destroy 0.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{4, mode}, {1, mode}, {2, mode}, {3, mode}, {0, mode}};
  EXPECT_EQ(calls, expected);
}

TEST_F(RaceModeBase, ClearRaceModeGlobalsZeroesTheWholeBlock) {
  // The fill reaches one word past each end, so a clear that starts early or runs long would break
  // the pattern there.
  Fill(kRaceModeGlobalsAddress - 4, kRaceModeGlobalsSize + 8, 0x5A);
  ClearRaceModeGlobals();
  for (uint32_t i = 0; i < kRaceModeGlobalsSize; ++i) ASSERT_EQ(base()[kRaceModeGlobalsAddress + i], 0) << i;
  EXPECT_EQ(ReadBE<uint32_t>(kRaceModeGlobalsAddress - 4), 0x5A5A5A5Au);
  EXPECT_EQ(ReadBE<uint32_t>(kRaceModeGlobalsAddress + kRaceModeGlobalsSize), 0x5A5A5A5Au);
}

}  // namespace
