// The game-state object: construction, start-up (online manager, course
// order from the runtime library's seeded generator), shut-down and the exit
// routine's release order; the runtime library's generator itself.
#include <algorithm>
#include <cstring>
#include <cstdint>
#include <vector>

#include "../packages/package_test.h"
#include "console/crt.h"
#include "console/random.h"
#include "console/heap.h"
#include "game/game_flow/game_state.h"
#include "game/online_manager/online_manager_object.h"
#include "game/packages/package_objects.h"
#include "game/system_services/system_services.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::GameStateObject;
using game::kGameStateObjectAddress;
using rex::GuestRef;
using rex::memory::GeneralHeap;

constexpr uint32_t kArenaMemory = 0x41000000;

uint32_t g_wall_clock = 0;
uint32_t WallClock() { return g_wall_clock; }

class GameStateTest : public pkgtest::PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    Claim(kGameStateObjectAddress, sizeof(GameStateObject));
    Claim(game::kSystemServicesDataBlock, game::kOwnDataBlockSize);
    Claim(kArenaMemory, 0x40000);
    vk8test::InstallRoutines(&game::RegisterOnlineManagerRoutines);
    vk8test::InstallRoutines(&game::RegisterSystemServicesRoutines);
    game::WriteOnlineManagerClassTable();
    console::SetWallClockForTesting(&WallClock);
  }
  void TearDown() override {
    console::SetWallClockForTesting(nullptr);
    PackageTest::TearDown();
  }
  GameStateObject& State() { return *GuestRef<GameStateObject>(kGameStateObjectAddress); }
  std::vector<int32_t> CourseOrder() {
    std::vector<int32_t> order;
    for (const auto& word : State().courseOrder) order.push_back(word);
    return order;
  }
};

TEST_F(GameStateTest, ConstructionLeavesEveryRecordFreeAndDestroyReleasesNothing) {
  std::memset(rex::GuestToHost(kGameStateObjectAddress), 0x5A, sizeof(GameStateObject));
  game::ConstructGameStateObject(kGameStateObjectAddress);
  for (const auto& package : State().packageObjects) ASSERT_EQ(package.slot, -1);
  for (const auto& member : State().singleMemberObjects) ASSERT_EQ(member.member, -1);
  for (const auto& arena : State().loadArenas) ASSERT_EQ(arena.block, 0u);
  EXPECT_EQ(State().currentScreenTask, 0u);
  EXPECT_EQ(State().releaseRoutine, 0u);
  EXPECT_EQ(State().raceSetup.seed, int32_t(0x5A5A5A5A));  // the set-up is not touched

  const std::size_t blocks = GeneralHeap().LiveBlocks();
  game::DestroyGameStateObject(kGameStateObjectAddress);
  EXPECT_EQ(GeneralHeap().LiveBlocks(), blocks);
}

TEST_F(GameStateTest, DestroyReleasesSingleMembersThenPackagesLastFirst) {
  // Four records take buffers from one arena one after the other: single
  // member 1, single member 0, package 1, package 0. Each release winds the
  // arena back to the mark its record took, so the mark left at the end
  // names the record released last.
  WriteDirectory({pkgtest::TestArchive{{"pa", {{"ma", "a"}}}, {"pb", {{"mb", "b"}}}}});
  game::OpenArchiveFiles();
  game::ConstructGameStateObject(kGameStateObjectAddress);
  constexpr uint32_t kArena = 0x40800000;
  Claim(kArena, sizeof(game::LoadArena));
  game::InitLoadArena(kArena, 0x40000, kArenaMemory);
  const uint32_t s = kGameStateObjectAddress;
  game::OpenPackageAlt(game::GameSingleMemberAddress(s, 1), Text("ma"), kArena, 0);
  game::OpenPackageAlt(game::GameSingleMemberAddress(s, 0), Text("mb"), kArena, 0);
  game::OpenPackage(game::GamePackageObjectAddress(s, 1), Text("pa"), kArena, 0);
  const uint32_t first_package_mark = GuestRef<game::LoadArena>(kArena)->marks[0];
  game::OpenPackage(game::GamePackageObjectAddress(s, 0), Text("pb"), kArena, 0);
  ASSERT_EQ(State().packageObjects[0].slot, 1);

  game::DestroyGameStateObject(s);
  EXPECT_EQ(GuestRef<game::LoadArena>(kArena)->marks[0], first_package_mark);
  EXPECT_GT(first_package_mark, kArenaMemory);
  for (const auto& package : State().packageObjects) EXPECT_EQ(package.slot, -1);
  for (const auto& member : State().singleMemberObjects) EXPECT_EQ(member.member, -1);
}

TEST_F(GameStateTest, StartUpBuildsTheOnlineManagerAndShufflesTheCourseOrder) {
  WriteDirectory({});
  game::ConstructGameStateObject(kGameStateObjectAddress);
  State().useCourseOrder = 1;
  State().courseOrderPosition = 3;
  WriteBE<uint32_t>(kGameStateObjectAddress + 220188, 0x1234);
  g_wall_clock = 1;
  game::InitGameStateObject(kGameStateObjectAddress);
  // Seed 1 draws 41, 18467, 6334, 26500: j = 1, 2, 2, 0.
  EXPECT_EQ(CourseOrder(), (std::vector<int32_t>{5, 2, 4, 3, 1}));
  EXPECT_EQ(State().courseOrderPosition, 0);
  EXPECT_EQ(State().useCourseOrder, 0);
  EXPECT_EQ(ReadBE<uint32_t>(kGameStateObjectAddress + 220188), 0u);

  const uint32_t manager = State().onlineManager;
  ASSERT_NE(manager, 0u);
  EXPECT_EQ(ReadBE<uint32_t>(manager), game::OnlineManagerClassTable());
  EXPECT_EQ(ReadBE<uint32_t>(manager + game::kOnlineManagerStateOffset), 0u);
  EXPECT_GE(GeneralHeap().BlockSize(manager), game::kOnlineManagerSize);

  // The shut-down step deletes it through its class (slot 1, freeing).
  game::ShutdownGameStateObject(kGameStateObjectAddress);
  EXPECT_EQ(State().onlineManager, 0u);
  EXPECT_EQ(GeneralHeap().BlockSize(manager), 0u);
  game::ShutdownGameStateObject(kGameStateObjectAddress);  // nothing left to delete
}

TEST_F(GameStateTest, TheCourseOrderFollowsTheSeed) {
  WriteDirectory({});
  struct Case {
    uint32_t seconds;
    std::vector<int32_t> order;
  };
  // The runtime library's generator from each seed (see the RandomGenerator
  // test for its first draws), and the shuffle swapping word i with word
  // rand() % (i + 1) for i = 1 to 4.
  const Case cases[] = {{1, {5, 2, 4, 3, 1}}, {12345, {5, 1, 2, 4, 3}}, {1700000000, {2, 3, 1, 4, 5}}};
  for (const Case& c : cases) {
    for (int start = 0; start < 2; ++start) {
      game::ConstructGameStateObject(kGameStateObjectAddress);
      g_wall_clock = c.seconds;
      game::InitGameStateObject(kGameStateObjectAddress);
      EXPECT_EQ(CourseOrder(), c.order) << c.seconds << " start " << start;
      std::vector<int32_t> sorted = CourseOrder();
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(sorted, (std::vector<int32_t>{1, 2, 3, 4, 5}));
      game::ShutdownGameStateObject(kGameStateObjectAddress);
    }
  }
}

TEST(RandomGenerator, DrawsTheKnownSequenceOfItsSeed) {
  // The first draws of the runtime library's generator from seed 1 (also
  // its state before any srand).
  console::srand(1);
  EXPECT_EQ(console::rand(), 41);
  EXPECT_EQ(console::rand(), 18467);
  EXPECT_EQ(console::rand(), 6334);
  EXPECT_EQ(console::rand(), 26500);
  console::srand(1);
  EXPECT_EQ(console::rand(), 41);
  console::srand(2);
  EXPECT_NE(console::rand(), 41);
}

}  // namespace
