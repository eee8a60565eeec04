// Load sets and the lookups over the game-state object's packages.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../packages/package_test.h"
#include "camera_data_blocks.h"
#include "course_fixture.h"
#include "console/heap.h"
#include "game/cameras/camera_data.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/race_cameras.h"
#include "game/game_flow/game_state.h"
#include "game/packages/package_objects.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::GameStateObject;
using game::kGameStateObjectAddress;
using game::LoadSet;
using rex::GuestRef;
using rex::memory::GeneralHeap;
using rex::memory::PhysicalHeap;

constexpr uint32_t kS = kGameStateObjectAddress;

class LoadSetTest : public pkgtest::PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    Claim(kS, sizeof(GameStateObject));
    // Archive 0: packages "one" (members "a", "shared"), "two" ("b"),
    // "three" ("c"), "four" ("shared" again).
    pkgtest::TestArchives archives;
    archives[0] = {{"one", {{"a", "aa"}, {"shared", "from one"}}},
                   {"two", {{"b", "bb"}}},
                   {"three", {{"c", "cc"}}},
                   {"four", {{"shared", "from four"}, {"d", "dd"}}},
                   {"course", {{"camera_data", CameraData()}, {"after", std::string(256, 'x')}}}};
    WriteDirectory(archives);
    game::OpenArchiveFiles();
    // The archives are not read here: packages are opened, not filled.
    game::Directory()->archiveMode = 0;
    game::ConstructGameStateObject(kS);
  }
  // A course's camera data whose trackside table lies 64 bytes past the
  // end of the member (in the next member of its package).
  static std::string CameraData() {
    vk8test::CameraDataValues values{.introLength = 10};
    values.trackside = {{4, 1, -30}};
    std::vector<uint8_t> bytes = vk8test::BuildCameraDataBlock(values);
    vk8test::PutBE32(bytes, 20, uint32_t(bytes.size()) + 64);
    return std::string(bytes.begin(), bytes.end());
  }
  GameStateObject& State() { return *GuestRef<GameStateObject>(kS); }
  LoadSet& Set(int32_t k) { return State().loadSets[k]; }
  void Request(std::initializer_list<const char*> names) {
    for (const char* name : names) game::RequestNamedPackage(0, Text(name));
  }
  // Begins set k over arena a, sized for what is requested now.
  void Begin(int32_t k, int32_t a) {
    game::CollectRequestedPackages();
    State().loadSetSizes[k] = game::PlanPackageLoads() + 0x1000;
    game::BeginLoadSet(kS, k, a);
  }
  const game::LoadArena& Arena(int32_t a) { return State().loadArenas[a]; }
};

TEST_F(LoadSetTest, NothingRequestedLoadsNothing) {
  Begin(3, 2);
  Set(3).firstPackage = 4;
  Set(3).firstSingleMember = 6;
  game::LoadRequestedPackages(kS, 3);
  EXPECT_EQ(Set(3).packageEnd, 4);
  EXPECT_EQ(Set(3).singleMemberEnd, 6);
  for (const auto& package : State().packageObjects) EXPECT_EQ(package.slot, -1);
}

TEST_F(LoadSetTest, ASetFillsObjectsFromItsFirstAndReleasesThemLastFirst) {
  Request({"two", "one", "three"});
  Begin(7, 5);
  Set(7).firstPackage = 5;
  game::LoadRequestedPackages(kS, 7);
  // In package-slot order, from object 5 on.
  EXPECT_EQ(State().packageObjects[4].slot, -1);
  EXPECT_EQ(State().packageObjects[5].slot, 0);
  EXPECT_EQ(State().packageObjects[6].slot, 1);
  EXPECT_EQ(State().packageObjects[7].slot, 2);
  EXPECT_EQ(State().packageObjects[8].slot, -1);
  EXPECT_EQ(Set(7).packageEnd, 8);
  EXPECT_EQ(Set(7).singleMemberEnd, 0);
  // The requests are cleared: a second load finds none.
  game::CollectRequestedPackages();
  EXPECT_EQ(game::PlanPackageLoads(), 0u);
  // The buffers came from arena 5, one after the other.
  EXPECT_EQ(uint32_t(State().packageObjects[5].arena), game::GameLoadArenaAddress(kS, 5));
  EXPECT_EQ(State().packageObjects[5].mark.position, Arena(5).base);

  // Released 7, 6, 5: the arena is wound back to object 5's mark (forward
  // order would leave object 7's).
  game::ReleaseLoadSet(kS, 7);
  EXPECT_EQ(Arena(5).marks[0], Arena(5).base);
  for (int i = 5; i < 8; ++i) EXPECT_EQ(State().packageObjects[i].slot, -1);
  EXPECT_EQ(Set(7).firstPackage, 0);
  EXPECT_EQ(Set(7).packageEnd, 0);
  EXPECT_EQ(Set(7).firstSingleMember, 0);
  EXPECT_EQ(Set(7).singleMemberEnd, 0);
  EXPECT_EQ(Set(7).arena, 5);  // the arena stays the set's; the chain releases it
  EXPECT_NE(Arena(5).block, 0u);
  game::ReleaseLoadSet(kS, 7);  // an empty range releases nothing
}

TEST_F(LoadSetTest, SetsZeroAndSixTakePhysicalMemory) {
  State().loadArenas[0].marks[0] = 0x41000000;
  for (int32_t k : {0, 1, 6, 7, 16, 18}) {
    State().loadSetSizes[k] = 0x2000;
    game::BeginLoadSet(kS, k, 9);
    const uint32_t block = Arena(9).block;
    ASSERT_NE(block, 0u) << k;
    EXPECT_EQ(Set(k).arena, 9);
    EXPECT_EQ(Set(k).allocationEnd, 0u);
    EXPECT_EQ(Set(k).markCopy.index, game::kArenaBottomMark);
    EXPECT_EQ(Set(k).markCopy.position, 0x41000000u);  // arena 0's low-end mark
    EXPECT_EQ(Arena(9).size, 0x2000u);
    const bool physical = k == 0 || k == 6;
    EXPECT_EQ(PhysicalHeap().Contains(block), physical) << k;
    EXPECT_EQ(GeneralHeap().Contains(block), !physical) << k;
    game::ReleaseLoadArena(game::GameLoadArenaAddress(kS, 9), physical ? 1 : 0);
    EXPECT_EQ(PhysicalHeap().BlockSize(block) + GeneralHeap().BlockSize(block), 0u) << k;
  }
}

// An empty physical set (the race's sound files when none is requested)
// takes no memory and reports nothing; its load and release do nothing.
TEST_F(LoadSetTest, AnEmptyPhysicalSetTakesNoMemory) {
  vk8test::LogCapture log;
  State().loadSetSizes[6] = 0;
  const std::size_t physical = PhysicalHeap().LiveBlocks();
  game::BeginLoadSet(kS, 6, 3);
  EXPECT_EQ(Set(6).arena, 3);
  EXPECT_EQ(Arena(3).block, 0u);
  EXPECT_EQ(PhysicalHeap().LiveBlocks(), physical);
  game::ClearPackageRequests();
  game::LoadRequestedPackages(kS, 6);
  EXPECT_EQ(Set(6).packageEnd, Set(6).firstPackage);
  game::ReleaseLoadSet(kS, 6);
  game::ReleaseLoadArena(game::GameLoadArenaAddress(kS, 3), 1);
  EXPECT_EQ(PhysicalHeap().LiveBlocks(), physical);
  EXPECT_FALSE(log.Contains("load set 6"));
}

TEST_F(LoadSetTest, BeginningOverAnArenaThatHoldsMemoryKeepsIt) {
  vk8test::LogCapture log;
  State().loadSetSizes[2] = 0x1000;
  State().loadSetSizes[3] = 0x3000;
  game::BeginLoadSet(kS, 2, 4);
  const uint32_t block = Arena(4).block;
  const std::size_t live = GeneralHeap().LiveBlocks();
  game::BeginLoadSet(kS, 3, 4);
  EXPECT_EQ(Arena(4).block, block);
  EXPECT_EQ(Arena(4).size, 0x1000u);
  EXPECT_EQ(GeneralHeap().LiveBlocks(), live);
  EXPECT_TRUE(log.Contains("load set 3: arena 4 still holds memory; it is kept and not set up again"));
  // Set and arena numbers outside the tables do nothing.
  game::BeginLoadSet(kS, 19, 1);
  game::BeginLoadSet(kS, 1, 16);
  EXPECT_TRUE(log.Contains("the start of load set 19 is refused: there are 19 sets"));
  EXPECT_TRUE(log.Contains("load set 1 is not begun: there is no arena 16"));
}

TEST_F(LoadSetTest, ALoadStopsAtTheLastPackageObject) {
  vk8test::LogCapture log;
  Request({"one", "two"});
  Begin(5, 1);
  Set(5).firstPackage = 127;
  game::LoadRequestedPackages(kS, 5);
  EXPECT_EQ(State().packageObjects[127].slot, 0);
  EXPECT_EQ(Set(5).packageEnd, 128);
  EXPECT_TRUE(log.Contains("load set 5: no package object is left for request 1; the load stops"));
  game::CollectRequestedPackages();
  EXPECT_EQ(game::PlanPackageLoads(), 0u);
}

TEST_F(LoadSetTest, FindLoadedPackageTakesTheLowestObjectAndGivesZeroForNone) {
  Request({"two"});
  Begin(1, 1);
  Set(1).firstPackage = 3;
  game::LoadRequestedPackages(kS, 1);
  Request({"two", "one"});
  Begin(2, 2);
  Set(2).firstPackage = 10;
  game::LoadRequestedPackages(kS, 2);
  EXPECT_EQ(game::FindLoadedPackage(kS, Text("two")), game::GamePackageObjectAddress(kS, 3));
  EXPECT_EQ(game::FindLoadedPackage(kS, Text("one")), game::GamePackageObjectAddress(kS, 10));
  for (const char* absent : {"three", "tw", "twoo", ""}) {
    EXPECT_EQ(game::FindLoadedPackage(kS, Text(absent)), 0u) << absent;
  }
  // What a failed lookup gives reads as no member.
  EXPECT_EQ(game::GetPackageMember(0, Text("b")), 0u);
  EXPECT_EQ(game::GetPackageMemberSize(0, Text("b")), 0u);
}

TEST_F(LoadSetTest, FindNamedMemberDataPrefersPackagesOverSingleMembers) {
  // Package "four" in object 2; single members "shared" (of "one") and "c"
  // in single-member objects 0 and 1.
  game::OpenPackageAlt(game::GameSingleMemberAddress(kS, 0), Text("shared"), 0, 0);
  game::OpenPackageAlt(game::GameSingleMemberAddress(kS, 1), Text("c"), 0, 0);
  State().singleMemberObjects[0].data = 0x12340000;
  State().singleMemberObjects[1].data = 0x56780000;
  EXPECT_EQ(game::FindNamedMemberData(kS, Text("shared")), 0x12340000u);
  EXPECT_EQ(game::FindNamedMemberData(kS, Text("c")), 0x56780000u);

  game::OpenPackage(game::GamePackageObjectAddress(kS, 2), Text("four"), 0, 0);
  State().packageObjects[2].members[0] = 0x0BAD0000;  // "shared", the package's first member
  EXPECT_EQ(game::FindNamedMemberData(kS, Text("shared")), 0x0BAD0000u);
  EXPECT_EQ(game::FindNamedMemberData(kS, Text("c")), 0x56780000u);
  EXPECT_EQ(game::FindNamedMemberData(kS, Text("nothing")), 0u);
  game::ReleasePackage(game::GamePackageObjectAddress(kS, 2));
  game::ReleasePackageAlt(game::GameSingleMemberAddress(kS, 0));
  game::ReleasePackageAlt(game::GameSingleMemberAddress(kS, 1));
}

// A member is found by any address inside it, with its own size; the
// camera data check bounds the member by that size, so a table that lies in
// the next member of the same buffer is refused.
TEST_F(LoadSetTest, DataInsideAMemberIsBoundedByTheMember) {
  Claim(game::kCameraImageData, game::kCameraImageDataEnd - game::kCameraImageData);
  game::WriteCameraImageData();
  const std::string camera = CameraData();
  const uint32_t object = game::GamePackageObjectAddress(kS, 3);
  game::OpenPackage(object, Text("course"), 0, 0);
  // The package's two members back to back in one heap block.
  const uint32_t buffer = console::OperatorNew(uint32_t(camera.size()) + 256);
  std::memcpy(rex::GuestToHost(buffer), camera.data(), camera.size());
  State().packageObjects[3].members[0] = buffer;
  State().packageObjects[3].members[1] = buffer + uint32_t(camera.size());
  struct Case {
    uint32_t address;
    bool held;
    uint32_t data, size;
  } const cases[] = {
      {buffer, true, buffer, uint32_t(camera.size())},
      {buffer + uint32_t(camera.size()) - 1, true, buffer, uint32_t(camera.size())},
      {buffer + uint32_t(camera.size()), true, buffer + uint32_t(camera.size()), 256},
      {buffer + uint32_t(camera.size()) + 256, false, 0, 0},
      {buffer - 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    game::MemberExtent extent;
    EXPECT_EQ(game::FindMemberHolding(kS, c.address, extent), c.held) << std::hex << c.address - buffer;
    EXPECT_EQ(extent.data, c.data);
    EXPECT_EQ(extent.size, c.size);
  }
  const uint32_t data = game::FindNamedMemberData(kS, Text("camera_data"));
  ASSERT_EQ(data, buffer);
  EXPECT_EQ(game::CheckCameraDataBlock(data), "trackside table (+20): outside the block");
  // With the table moved back to the member's end, the member passes.
  rex::Store<uint32_t>(buffer + 20, rex::Load<uint32_t>(buffer + 20) - 64);
  EXPECT_EQ(game::CheckCameraDataBlock(data), "");
  game::ReleasePackage(object);
  console::OperatorDelete(buffer);
}

}  // namespace
