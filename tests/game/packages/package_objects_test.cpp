/*
 * Tests how load arenas hand out guest memory, how packages and single members are opened into
 * buffers, and which reads are queued for them. A typical test writes a small directory, opens its
 * archive files, opens a package into an object at a fixed scratch address, asks for a read and
 * then inspects the request left in the loader's ring. The directory has to be written and its
 * archives opened before a name can be looked up. Objects, arenas, the ring and the request list
 * lie in guest memory, so the tests pass plain addresses and read results back through references
 * to that same memory.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "console/heap.h"
#include "game/packages/package_globals.h"
#include "game/packages/package_objects.h"
#include "package_test.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::ArenaMark;
using game::LoadArena;
using game::LoadRequest;
using game::MemberHandle;
using game::PackageObject;
using game::PackageLoader;
using pkgtest::kScratchArea;
using pkgtest::PackageTest;
using pkgtest::TestArchives;
using rex::GuestRef;
using rex::memory::GeneralHeap;

// These offsets must stay apart and inside the 0x4000 bytes that SetUp claims. A package object
// has room for 410 member pointers, so the objects sit 0x1000 bytes apart.
constexpr uint32_t kPackageObjectsObjectA = kScratchArea;
constexpr uint32_t kPackageObjectsObjectB = kScratchArea + 0x1000;
constexpr uint32_t kPackageObjectsHandle = kScratchArea + 0x2000;
constexpr uint32_t kPackageObjectsArena = kScratchArea + 0x3000;
constexpr uint32_t kOutWords = kScratchArea + 0x3100;
// Backing block for arenas that are given their memory. SetUp claims 1 MiB here, and the largest
// arena placed on it takes 0x10000 bytes.
constexpr uint32_t kArenaMemory = 0x41000000;

// Fixture with views of guest memory. The accessors hold no state of their own: each call looks at
// the fixed address again, so it shows what the game code last wrote there.
class PackageObjectTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    Claim(kScratchArea, 0x4000);
    Claim(kArenaMemory, 0x100000);
  }
  // Archive 0: "three" (3 sectors of data, 2 members), "small" (1 member),
  // "empty" (no members); archive 1: "packed" (compressed); archive 2:
  // "many" (411 members).
  void Build() {
    // Slots and members are numbered through all archives in order. The slots are three 0, small
    // 1, empty 2, packed 3 and many 4. The members are 0 and 1 for "three", 2 for "small", 3 and 4
    // for "packed" and 5 to 415 for "many", 416 in total. Tests use these numbers directly, so
    // adding or moving a package here shifts them.
    TestArchives archives;
    archives[0] = {{"three", {{"a", std::string(3000, 'a')}, {"b", std::string(3000, 'b')}}},
                   {"small", {{"s", "small"}}},
                   {"empty", {}}};
    archives[1] = {{"packed", {{"p", std::string(9000, 'p')}, {"q", "q"}}, true}};
    archives[2] = {{"many", {}}};
    // 411 is one more than a package object holds, which makes this package the refused case until
    // a test shortens its range.
    for (int i = 0; i < 411; ++i) archives[2][0].members.push_back({"n" + std::to_string(i), "x"});
    WriteDirectory(archives);
    game::OpenArchiveFiles();
  }
  GuestRef<PackageObject> Object(uint32_t address) { return GuestRef<PackageObject>(address); }
  const PackageLoader& Loader() { return *GuestRef<PackageLoader>(game::kPackageLoaderAddress); }
  // A plain difference of the two indices. It is enough here because the tests start with both at
  // zero and queue at most 511 requests.
  uint32_t Queued() { return Loader().writeIndex - Loader().readIndex; }
  const LoadArena& Arena() { return *GuestRef<LoadArena>(kPackageObjectsArena); }
};

// marks[0] grows up from the base and marks[1] grows down from the end; the free room is the gap
// between them. After 0x100 and 0x100 from the bottom and 0x200 from the top, the marks stand at
// 0x200 and 0xE00, which leaves 0xC00 bytes.
TEST_F(PackageObjectTest, ArenaTakesFromBothEndsAndRefusesWhatDoesNotFit) {
  vk8test::LogCapture log;
  game::InitLoadArena(kPackageObjectsArena, 0x1000, kArenaMemory);
  EXPECT_EQ(Arena().size, 0x1000u);
  EXPECT_EQ(Arena().block, kArenaMemory);
  EXPECT_EQ(Arena().base, kArenaMemory);
  EXPECT_EQ(Arena().end, kArenaMemory + 0x1000);

  EXPECT_EQ(game::TakeFromLoadArena(kPackageObjectsArena, 0x100, 0), kArenaMemory);
  EXPECT_EQ(game::TakeFromLoadArena(kPackageObjectsArena, 0x200, 1), kArenaMemory + 0xE00);
  EXPECT_EQ(game::TakeFromLoadArena(kPackageObjectsArena, 0x100, 0), kArenaMemory + 0x100);
  EXPECT_EQ(Arena().marks[0], kArenaMemory + 0x200);
  EXPECT_EQ(Arena().marks[1], kArenaMemory + 0xE00);

  // 0xC00 bytes are left: one more byte is refused from either end.
  EXPECT_EQ(game::TakeFromLoadArena(kPackageObjectsArena, 0xC01, 0), 0u);
  EXPECT_EQ(game::TakeFromLoadArena(kPackageObjectsArena, 0xC01, 1), 0u);
  // 0xC00 is 3072 and 0xC01 is 3073. A refused request returns 0 and must leave both marks where
  // they were.
  EXPECT_TRUE(log.Contains("has 3072 bytes free, 3073 asked"));
  EXPECT_EQ(Arena().marks[0], kArenaMemory + 0x200);
  EXPECT_EQ(Arena().marks[1], kArenaMemory + 0xE00);
  // An exact fit is granted. The top mark comes down to 0x200 and meets the bottom mark, so the
  // arena is now full.
  EXPECT_EQ(game::TakeFromLoadArena(kPackageObjectsArena, 0xC00, 1), kArenaMemory + 0x200);

  // The mark is returned and also written out as two words, its index (1 for the top) followed by
  // its position.
  EXPECT_EQ(game::GetLoadArenaMark(kOutWords, kPackageObjectsArena, game::kArenaTopMark), kArenaMemory + 0x200);
  EXPECT_EQ(ReadBE<uint32_t>(kOutWords), 1u);
  EXPECT_EQ(ReadBE<uint32_t>(kOutWords + 4), kArenaMemory + 0x200);
  // With both marks back at the ends the whole 0x1000 bytes can be taken at once. The end address
  // itself is a valid position for a mark, although it is one past the last byte.
  game::RestoreLoadArenaMark(kPackageObjectsArena, game::kArenaTopMark, kArenaMemory + 0x1000);
  game::RestoreLoadArenaMark(kPackageObjectsArena, game::kArenaBottomMark, kArenaMemory);
  EXPECT_EQ(game::TakeFromLoadArena(kPackageObjectsArena, 0x1000, 0), kArenaMemory);
}

// Marks stay inside the block: a mark from outside is not restored, and an
// arena whose marks lie outside its block (or cross) hands out nothing.
TEST_F(PackageObjectTest, ArenaMarksStayBetweenTheArenasEnds) {
  game::InitLoadArena(kPackageObjectsArena, 0x1000, kArenaMemory);
  // One byte below the base, one byte past the end, and null. The end itself, base + 0x1000, is
  // not in this list because it is accepted.
  for (uint32_t position : {kArenaMemory - 1, kArenaMemory + 0x1001, 0u}) {
    vk8test::LogCapture log;
    game::RestoreLoadArenaMark(kPackageObjectsArena, game::kArenaBottomMark, position);
    game::RestoreLoadArenaMark(kPackageObjectsArena, game::kArenaTopMark, position);
    EXPECT_EQ(Arena().marks[0], kArenaMemory) << position;
    EXPECT_EQ(Arena().marks[1], kArenaMemory + 0x1000) << position;
    EXPECT_TRUE(log.Contains("lies outside its block")) << position;
  }
  game::RestoreLoadArenaMark(kPackageObjectsArena, game::kArenaTopMark, kArenaMemory + 0x800);
  EXPECT_EQ(Arena().marks[1], kArenaMemory + 0x800);

  // A writable view, used to put marks in place that RestoreLoadArenaMark would refuse.
  auto arena = Record<LoadArena>(kPackageObjectsArena);
  // In order: bottom below the block, top above the block, and marks that cross. In the crossed
  // case top minus bottom is -0x100, which as an unsigned number is 0xFFFFFF00 and would pass for
  // a huge amount of free room if only the difference were compared.
  const struct {
    uint32_t bottom, top;
  } corrupt[] = {{kArenaMemory - 0x100, kArenaMemory + 0x100},
                 {kArenaMemory + 0xF00, kArenaMemory + 0x1100},
                 {kArenaMemory + 0x200, kArenaMemory + 0x100}};
  for (const auto& c : corrupt) {
    arena->marks[0] = c.bottom;
    arena->marks[1] = c.top;
    EXPECT_EQ(game::TakeFromLoadArena(kPackageObjectsArena, 0x10, 0), 0u) << std::hex << c.bottom;
    EXPECT_EQ(game::TakeFromLoadArena(kPackageObjectsArena, 0x10, 1), 0u) << std::hex << c.bottom;
    // The refusal does not repair the marks; it leaves them as found.
    EXPECT_EQ(Arena().marks[0], c.bottom);
    EXPECT_EQ(Arena().marks[1], c.top);
  }

  // A released arena takes no mark back.
  game::ReleaseLoadArena(kPackageObjectsArena, 1);
  game::RestoreLoadArenaMark(kPackageObjectsArena, game::kArenaBottomMark, kArenaMemory);
  EXPECT_EQ(Arena().marks[0], 0u);
}

TEST_F(PackageObjectTest, ArenaFromTheHeapIsFreedOnRelease) {
  // A memory address of 0 makes the arena allocate its own block from the general heap.
  game::InitLoadArena(kPackageObjectsArena, 0x4000, 0);
  const uint32_t block = Arena().block;
  ASSERT_NE(block, 0u);
  EXPECT_GE(GeneralHeap().BlockSize(block), 0x4000u);
  EXPECT_EQ(Arena().marks[0], block);
  EXPECT_EQ(Arena().marks[1], block + 0x4000);
  // The last argument picks the heap that gets the block back: 0 for the general heap here, 1 for
  // the physical heap further down. It has to match where the block came from.
  game::ReleaseLoadArena(kPackageObjectsArena, 0);
  EXPECT_EQ(GeneralHeap().BlockSize(block), 0u);
  EXPECT_EQ(Arena().block, 0u);
  EXPECT_EQ(Arena().marks[0], 0u);
  EXPECT_EQ(Arena().marks[1], 0u);
  EXPECT_EQ(game::TakeFromLoadArena(kPackageObjectsArena, 16, 0), 0u);
  game::ReleaseLoadArena(kPackageObjectsArena, 0);  // nothing left to free

  const uint32_t physical = console::XPhysicalAlloc(0x2000, 0xFFFFFFFF, 0, 4);
  // The arena takes over a block the caller allocated: releasing the arena frees it, so the caller
  // must not free it as well.
  game::InitLoadArena(kPackageObjectsArena, 0x2000, physical);
  game::ReleaseLoadArena(kPackageObjectsArena, 1);
  EXPECT_EQ(rex::memory::PhysicalHeap().BlockSize(physical), 0u);

  // When the heap has nothing to give, the arena is left without a block and refuses even a single
  // byte.
  GeneralHeap().FailNextAllocationsForTesting(1);
  game::InitLoadArena(kPackageObjectsArena, 0x4000, 0);
  EXPECT_EQ(Arena().block, 0u);
  EXPECT_EQ(game::TakeFromLoadArena(kPackageObjectsArena, 1, 1), 0u);
}

TEST_F(PackageObjectTest, OpenPackageTakesAnAlignedBufferOfTheSlotSize) {
  Build();
  game::OpenPackage(kPackageObjectsObjectA, Text("three"), 0, 0);
  // This refers straight to guest memory and is not a copy, so the checks after ReleasePackage see
  // the cleared fields through the same name.
  const PackageObject& o = *Object(kPackageObjectsObjectA);
  EXPECT_EQ(o.slot, 0);
  EXPECT_EQ(o.arena, 0u);
  ASSERT_NE(o.rawAllocation, 0u);
  // Buffers start on a 2048-byte sector boundary. The allocation is 2047 bytes larger than the
  // data so that the start can be rounded up: a block at 0x...010 gives a buffer at 0x...800,
  // 0x7F0 bytes further on. The raw address is kept because that is the one to free.
  EXPECT_EQ(o.buffer % 2048, 0u);
  EXPECT_GE(o.buffer, o.rawAllocation);
  EXPECT_LT(o.buffer - o.rawAllocation, 2048u);
  EXPECT_GE(GeneralHeap().BlockSize(o.rawAllocation), 3 * 2048u + 2047);
  for (uint32_t pointer : o.members) ASSERT_EQ(pointer, 0u);
  // Nothing is loaded yet.
  EXPECT_EQ(game::GetPackageMember(kPackageObjectsObjectA, Text("a")), 0u);
  // Sizes come from the directory and are known before anything is loaded. Member "s" exists but
  // belongs to "small", so asking this package for it gives 0.
  EXPECT_EQ(game::GetPackageMemberSize(kPackageObjectsObjectA, Text("b")), 3000u);
  EXPECT_EQ(game::GetPackageMemberSize(kPackageObjectsObjectA, Text("s")), 0u);

  const uint32_t raw = o.rawAllocation;
  game::ReleasePackage(kPackageObjectsObjectA);
  EXPECT_EQ(o.slot, -1);
  EXPECT_EQ(o.rawAllocation, 0u);
  EXPECT_EQ(GeneralHeap().BlockSize(raw), 0u);
  // A second release frees nothing (a block taken since stays).
  const uint32_t other = console::malloc(64);
  game::ReleasePackage(kPackageObjectsObjectA);
  EXPECT_NE(GeneralHeap().BlockSize(other), 0u);
  // With slot -1 the object names no package, so even a member it used to hold has no size.
  EXPECT_EQ(game::GetPackageMemberSize(kPackageObjectsObjectA, Text("b")), 0u);
}

TEST_F(PackageObjectTest, ArenaPackagesGiveBackTheBottomMarkOnRelease) {
  Build();
  game::InitLoadArena(kPackageObjectsArena, 0x10000, kArenaMemory);
  // What one open takes from an arena: the slot size plus 2047 bytes for rounding the buffer up to
  // a sector.
  const uint32_t size = game::GetPackageSlotSize(0) + 2047;

  // From the top: the release moves the bottom mark back to itself, so the
  // top mark stays where the package put it.
  game::OpenPackage(kPackageObjectsObjectA, Text("three"), kPackageObjectsArena, 1);
  EXPECT_EQ(Object(kPackageObjectsObjectA)->rawAllocation, kArenaMemory + 0x10000 - size);
  // The saved mark is the bottom one, index 0, even though the memory came from the top.
  EXPECT_EQ(Object(kPackageObjectsObjectA)->mark.index, 0u);
  EXPECT_EQ(Object(kPackageObjectsObjectA)->mark.position, kArenaMemory);
  game::ReleasePackage(kPackageObjectsObjectA);
  EXPECT_EQ(Arena().marks[1], kArenaMemory + 0x10000 - size);
  EXPECT_EQ(Arena().marks[0], kArenaMemory);

  // Two from the bottom: releasing the first moves the mark below both.
  game::OpenPackage(kPackageObjectsObjectA, Text("three"), kPackageObjectsArena, 0);
  game::OpenPackage(kPackageObjectsObjectB, Text("small"), kPackageObjectsArena, 0);
  EXPECT_EQ(Object(kPackageObjectsObjectA)->rawAllocation, kArenaMemory);
  EXPECT_EQ(Object(kPackageObjectsObjectB)->rawAllocation, kArenaMemory + size);
  // "small" has one sector, so it takes 2048 + 2047 = 4095 bytes above the first package.
  EXPECT_EQ(Arena().marks[0], kArenaMemory + size + 2048 + 2047);
  // Release puts back the mark saved before "three" was opened, at the base. The space of "small"
  // becomes free with it although that object is still open, so packages taken from the bottom
  // should be released in reverse order.
  game::ReleasePackage(kPackageObjectsObjectA);
  EXPECT_EQ(Arena().marks[0], kArenaMemory);

  // A package that does not fit stays released and leaves the arena alone.
  vk8test::LogCapture log;
  // One byte short of what "three" needs.
  game::InitLoadArena(kPackageObjectsArena, size - 1, kArenaMemory);
  game::OpenPackage(kPackageObjectsObjectA, Text("three"), kPackageObjectsArena, 0);
  EXPECT_EQ(Object(kPackageObjectsObjectA)->slot, -1);
  EXPECT_EQ(Object(kPackageObjectsObjectA)->rawAllocation, 0u);
  EXPECT_EQ(Arena().marks[0], kArenaMemory);
  EXPECT_TRUE(log.Contains("no room for package \"three\""));
  // Releasing an object whose open was refused must not put back a mark that was not taken.
  game::ReleasePackage(kPackageObjectsObjectA);
  EXPECT_EQ(Arena().marks[0], kArenaMemory);
}

TEST_F(PackageObjectTest, UnknownNamesLeaveTheObjectReleased) {
  Build();
  vk8test::LogCapture log;
  // Counted before the failed opens, to show that they leave no allocation behind.
  const std::size_t blocks = GeneralHeap().LiveBlocks();
  // Names are matched with their case: the directory holds "three", not "Three".
  game::OpenPackage(kPackageObjectsObjectA, Text("Three"), 0, 0);
  EXPECT_EQ(Object(kPackageObjectsObjectA)->slot, -1);
  EXPECT_EQ(Object(kPackageObjectsObjectA)->rawAllocation, 0u);
  game::OpenPackageAlt(kPackageObjectsHandle, Text("missing"), 0, 0);
  EXPECT_EQ(GuestRef<MemberHandle>(kPackageObjectsHandle)->member, -1);
  EXPECT_EQ(GeneralHeap().LiveBlocks(), blocks);
  EXPECT_TRUE(log.Contains("no package named \"Three\""));
  EXPECT_TRUE(log.Contains("no member named \"missing\""));

  // Reading an object whose open failed queues nothing. The last argument 1 returns without
  // waiting for the read; 0 waits for it.
  game::ReadPackageMembers(kPackageObjectsObjectA, 1);
  game::ReadPackageMembersAlt(kPackageObjectsHandle, 1);
  EXPECT_EQ(Queued(), 0u);
  EXPECT_EQ(game::GetPackageMember(kPackageObjectsObjectA, Text("a")), 0u);
  game::RequestPackage(Text("nothing"));
  EXPECT_TRUE(log.Contains("no package named \"nothing\""));
}

TEST_F(PackageObjectTest, ReadRequestsDescribeThePackageRead) {
  Build();
  const int32_t handle0 = game::Directory()->archiveHandles[0];
  const int32_t handle1 = game::Directory()->archiveHandles[1];

  game::OpenPackage(kPackageObjectsObjectA, Text("three"), 0, 0);
  game::ReadPackageMembers(kPackageObjectsObjectA, 1);
  ASSERT_EQ(Queued(), 1u);
  // Requests stay in the ring in the order they were queued, so the three reads of this test are
  // found at entries 0, 1 and 2.
  const LoadRequest& plain = Loader().ring[0];
  EXPECT_EQ(plain.kind, game::kLoadPackage);
  EXPECT_EQ(plain.target, kPackageObjectsObjectA);
  EXPECT_EQ(plain.destination, Object(kPackageObjectsObjectA)->buffer);
  EXPECT_EQ(plain.archiveHandle, handle0);
  EXPECT_EQ(plain.firstSector, 1u);
  EXPECT_EQ(plain.sectorCount, 3u);
  // Member ranges use directory-wide numbers and exclude their end: 0 to 2 means members 0 and 1.
  EXPECT_EQ(plain.firstMember, 0);
  EXPECT_EQ(plain.memberEnd, 2);
  EXPECT_EQ(plain.compressedBytes, 0u);
  EXPECT_EQ(plain.compressedStart, 0u);
  EXPECT_EQ(plain.unpackDestination, 0u);

  game::OpenPackage(kPackageObjectsObjectB, Text("packed"), 0, 0);
  game::ReadPackageMembers(kPackageObjectsObjectB, 1);
  ASSERT_EQ(Queued(), 2u);
  const LoadRequest& packed = Loader().ring[1];
  const game::PackageSlot& slot = *game::PackageSlotAt(3);
  const uint32_t buffer = Object(kPackageObjectsObjectB)->buffer;
  const uint32_t sectors_bytes = slot.sectorCount * 2048u;
  const uint32_t extent = slot.unpackedSizeA + slot.unpackedSizeB;
  // The compressed sectors are placed at the far end of the buffer and unpacked to its start. This
  // needs an unpacked extent larger than the sectors, otherwise the read would begin below the
  // buffer.
  ASSERT_GT(extent, sectors_bytes);
  // Rounded up because reads start on a sector boundary. With an extent of 9001 bytes and one
  // sector, 9001 - 2048 = 6953 rounds up to 8192, and the read ends at 10240.
  const uint32_t read_to = (buffer + extent - sectors_bytes + 2047) & ~2047u;
  EXPECT_EQ(packed.archiveHandle, handle1);
  EXPECT_EQ(packed.destination, read_to);
  EXPECT_EQ(packed.compressedBytes, slot.compressedBytes);
  // The compressed bytes are the last ones of the sectors read, so the start is counted back from
  // the end of the read.
  EXPECT_EQ(packed.compressedStart, read_to + sectors_bytes - slot.compressedBytes);
  EXPECT_EQ(packed.unpackDestination, buffer);
  EXPECT_EQ(packed.firstMember, 3);
  EXPECT_EQ(packed.memberEnd, 5);
  // Rounding up pushes the read past the unpacked extent, and the slot size has to cover that too.
  EXPECT_LE(read_to + sectors_bytes, buffer + game::GetPackageSlotSize(3));

  game::OpenPackageAlt(kPackageObjectsHandle, Text("b"), 0, 0);
  game::ReadPackageMembersAlt(kPackageObjectsHandle, 1);
  ASSERT_EQ(Queued(), 3u);
  const LoadRequest& member = Loader().ring[2];
  // Member 1 is "b". A single member is read by its own sectors, not by those of its package.
  const game::MemberRecord& record = *game::MemberRecordAt(1);
  EXPECT_EQ(member.kind, game::kLoadMember);
  EXPECT_EQ(member.target, kPackageObjectsHandle);
  EXPECT_EQ(member.destination, GuestRef<MemberHandle>(kPackageObjectsHandle)->buffer);
  EXPECT_EQ(member.firstSector, record.firstSector);
  EXPECT_EQ(member.sectorCount, record.sectorCount);
  EXPECT_EQ(member.firstMember, 1);
  EXPECT_EQ(member.memberEnd, 2);
  // The member's buffer holds its whole sectors.
  EXPECT_GE(GeneralHeap().BlockSize(GuestRef<MemberHandle>(kPackageObjectsHandle)->rawAllocation), record.sectorCount * 2048u + 2047);
}

TEST_F(PackageObjectTest, LoadedOrEmptyPackagesAreNotQueued) {
  Build();
  game::OpenPackage(kPackageObjectsObjectA, Text("three"), 0, 0);
  auto o = Record<PackageObject>(kPackageObjectsObjectA);
  // A non-zero pointer counts as loaded. The values are made up and are not followed.
  o->members[0] = 0x1234;
  o->members[1] = 0x5678;
  game::ReadPackageMembers(kPackageObjectsObjectA, 0);  // would wait if anything were queued
  EXPECT_EQ(Queued(), 0u);
  // One missing member is enough to queue the read of the whole package.
  o->members[1] = 0;
  game::ReadPackageMembers(kPackageObjectsObjectA, 1);
  EXPECT_EQ(Queued(), 1u);

  game::OpenPackage(kPackageObjectsObjectB, Text("empty"), 0, 0);
  game::ReadPackageMembers(kPackageObjectsObjectB, 0);
  EXPECT_EQ(Queued(), 1u);

  auto h = Record<MemberHandle>(kPackageObjectsHandle);
  game::OpenPackageAlt(kPackageObjectsHandle, Text("s"), 0, 0);
  // For a single member the data pointer plays the same part: once it is set, no read is queued.
  // It is also the word that GetFourthWord returns.
  h->data = 0x4321;
  game::ReadPackageMembersAlt(kPackageObjectsHandle, 0);
  EXPECT_EQ(Queued(), 1u);
  EXPECT_EQ(game::GetFourthWord(kPackageObjectsHandle), 0x4321u);
}

TEST_F(PackageObjectTest, InconsistentDirectoryEntriesAreRefused) {
  Build();
  auto three = game::PackageSlotAt(0);
  auto packed = game::PackageSlotAt(3);
  auto many = game::PackageSlotAt(4);
  // Each case spoils one directory entry and names the part of the log message that tells why the
  // read was refused.
  struct Case {
    const char* name;
    const char* package;
    std::function<void()> spoil;
    const char* reason;
  };
  // The limits follow from the directory Build writes: 700 is beyond its 416 members, and two
  // sectors hold 4096 bytes while "a" and "b" need 6000 together. In the last case the two
  // unpacked sizes add up to exactly 0x80000000, which is negative as a signed 32-bit number.
  const std::vector<Case> cases = {
      {"more members than an object holds", "many", [] {}, "it has 411 members, more than the 410"},
      {"member range outside the directory", "three", [&] { three->memberEnd = 700; },
       "member range 0..700 does not lie within the directory's 416 members"},
      {"member range backwards", "three", [&] { three->firstMember = 2; three->memberEnd = 1; },
       "member range 2..1 does not lie"},
      {"member beyond the sectors", "three", [&] { three->sectorCount = 2; }, "member 1 lies outside its 2 sectors"},
      {"compressed bytes beyond the sectors", "packed",
       [&] { packed->compressedBytes = packed->sectorCount * 2048u + 1; }, "compressed bytes do not fit"},
      {"compressed without compressed bytes", "packed", [&] { packed->compressedBytes = 0; }, "0 compressed bytes"},
      // The extent reads as negative to the slot size, which then covers
      // the sectors only; the read would land 2 GiB on.
      {"unpacked extent of 2 GiB", "packed", [&] { packed->unpackedSizeA = 0x80000000u - packed->unpackedSizeB; },
       "its unpacked extent of 2147483648 bytes does not fit its"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copied before the entry is spoiled and written back at the end of the pass, so that one case
    // does not carry over into the next.
    const game::PackageSlot saved_three = *three;
    const game::PackageSlot saved_packed = *packed;
    vk8test::LogCapture log;
    c.spoil();
    game::OpenPackage(kPackageObjectsObjectA, Text(c.package), 0, 0);
    // This asks to wait, so a read that was queued by mistake would also hold the test up here.
    game::ReadPackageMembers(kPackageObjectsObjectA, 0);
    EXPECT_EQ(Queued(), 0u);
    EXPECT_TRUE(log.Contains(c.reason));
    EXPECT_TRUE(log.Contains(std::string("package \"") + c.package + "\" (slot "));
    game::ReleasePackage(kPackageObjectsObjectA);
    *three = saved_three;
    *packed = saved_packed;
  }
  // A single member whose bytes run past its own sectors.
  auto b = game::MemberRecordAt(1);
  {
    vk8test::LogCapture log;
    const game::MemberRecord saved = *b;
    // 3000 bytes do not fit into one 2048-byte sector wherever they start. The logged position is
    // the member's offset within its first sector.
    b->sectorCount = 1;
    game::OpenPackageAlt(kPackageObjectsHandle, Text("b"), 0, 0);
    game::ReadPackageMembersAlt(kPackageObjectsHandle, 0);
    EXPECT_EQ(Queued(), 0u);
    EXPECT_TRUE(log.Contains(fmt::format("member \"b\" (member 1) refused: its 3000 bytes at {} run past its 1 sectors",
                                         b->offset % 2048)));
    game::ReleasePackageAlt(kPackageObjectsHandle);
    *b = saved;
  }

  // 410 members are the most a package object holds.
  many->memberEnd = uint16_t(many->firstMember + 410);
  game::OpenPackage(kPackageObjectsObjectA, Text("many"), 0, 0);
  game::ReadPackageMembers(kPackageObjectsObjectA, 1);
  EXPECT_EQ(Queued(), 1u);
}

TEST_F(PackageObjectTest, RequestsAreCollectedInSlotOrderAndPlanned) {
  TestArchives archives;
  for (int i = 0; i < 10; ++i) {
    // Archive 1 stays empty. Slots count on through the archives, so package number and slot
    // number agree from 0 to 9.
    archives[i < 5 ? 0 : 2].push_back({"pkg" + std::to_string(i), {{"m" + std::to_string(i), std::string(100, 'x')}}});
  }
  archives[0][3].members[0].data = std::string(5000, 'y');  // 3 sectors with its offset
  WriteDirectory(archives);
  game::OpenArchiveFiles();
  auto entries = GuestRef<game::PackageRequestEntry>(game::kPackageRequestList);
  auto set_entry = [&](uint32_t e, uint32_t member, uint32_t package) {
    entries[e].memberName = member;
    entries[e].packageName = package;
  };
  // Placed beyond the entries that collecting will fill, to show that it leaves the rest of the
  // list alone.
  set_entry(5, 0x11, 0x22);  // left from an earlier list

  // Asked for out of order and once twice. A request sets a flag on the slot and the list is
  // filled by walking the slots, so "pkg3" comes first and "pkg7" appears once.
  game::RequestPackage(Text("pkg7"));
  game::RequestPackage(Text("pkg3"));
  game::RequestPackage(Text("pkg7"));
  game::CollectRequestedPackages();
  game::GetPackageRequestEntry(0, kOutWords, kOutWords + 4);
  // An entry with a package name and no member name stands for the whole package.
  EXPECT_EQ(ReadBE<uint32_t>(kOutWords), 0u);
  EXPECT_EQ(rex::ReadGuestString(ReadBE<uint32_t>(kOutWords + 4)), "pkg3");
  game::GetPackageRequestEntry(1, kOutWords, kOutWords + 4);
  EXPECT_EQ(rex::ReadGuestString(ReadBE<uint32_t>(kOutWords + 4)), "pkg7");
  EXPECT_EQ(entries[2].packageName, 0u);
  EXPECT_EQ(entries[5].memberName, 0x11u);
  EXPECT_EQ(game::PackageSlotAt(3)->requested, 1);
  EXPECT_EQ(game::PackageSlotAt(7)->requested, 1);

  // 0x11 and 0x22 do not point at names, so the entry is emptied before the list is planned.
  set_entry(5, 0, 0);
  // Each load is planned with its own 2047 bytes for alignment: 8191 for the three sectors of
  // "pkg3" and 4095 for the one sector of "pkg7", 12286 together.
  EXPECT_EQ(game::PlanPackageLoads(), 3u * 2048 + 2047 + 1u * 2048 + 2047);
  // A member entry plans the member's own buffer: its whole sectors.
  set_entry(2, Text("m9"), Text("pkg9"));
  EXPECT_EQ(game::PlanPackageLoads(), 3u * 2048 + 2047 + 2048 + 2047 + 2048 + 2047);
  // Names the directory does not hold add nothing.
  set_entry(3, 0, Text("pkg10"));
  // Both names exist, but "m1" is in "pkg1", so the pair matches nothing.
  set_entry(4, Text("m1"), Text("pkg9"));
  EXPECT_EQ(game::PlanPackageLoads(), 3u * 2048 + 2047 + 2048 + 2047 + 2048 + 2047);

  // Clears the list as well as the flags on the slots. If the flags stayed, the next collection
  // would bring the old packages back.
  game::ClearPackageRequests();
  for (uint32_t e = 0; e < game::kPackageRequestEntries; ++e) {
    ASSERT_EQ(entries[e].packageName, 0u);
    ASSERT_EQ(entries[e].memberName, 0u);
  }
  for (int32_t s = 0; s < 10; ++s) ASSERT_EQ(game::PackageSlotAt(s)->requested, 0);
  EXPECT_EQ(game::PlanPackageLoads(), 0u);
}

TEST_F(PackageObjectTest, MoreThan128RequestedPackagesAreRefused) {
  TestArchives archives;
  for (int i = 0; i < 130; ++i) archives[1].push_back({"r" + std::to_string(i), {{"m", "x"}}});
  WriteDirectory(archives);
  game::OpenArchiveFiles();
  vk8test::LogCapture log;
  // Requested from the last to the first, so that slot order and request order differ. The 128
  // lowest slots get in, and r128 and r129 are refused although they were asked for first.
  for (int i = 129; i >= 0; --i) game::RequestPackage(Text("r" + std::to_string(i)));
  game::CollectRequestedPackages();
  auto entries = GuestRef<game::PackageRequestEntry>(game::kPackageRequestList);
  for (uint32_t e = 0; e < game::kPackageRequestEntries; ++e) {
    ASSERT_EQ(rex::ReadGuestString(entries[e].packageName), "r" + std::to_string(e));
  }
  EXPECT_TRUE(log.Contains("package \"r128\" (slot 128) refused: more than 128 packages are requested"));
  EXPECT_TRUE(log.Contains("package \"r129\" (slot 129) refused"));
  // The list's neighbours are untouched.
  EXPECT_EQ(ReadBE<uint32_t>(game::kPackageRequestList + 128 * 8), 0u);
}

TEST_F(PackageObjectTest, FullQueuesKeepTheirEntriesAndRefuseTheNewOne) {
  Build();
  vk8test::LogCapture log;
  LoadRequest request{};
  // The ring accepts one request fewer than it has entries. The targets differ so that an
  // overwritten entry would show.
  for (uint32_t i = 0; i < game::kLoadRingEntries - 1; ++i) {
    request.target = 0x1000 + i;
    ASSERT_TRUE(game::QueueLoadRequest(game::kPackageLoaderAddress, request));
  }
  game::OpenPackage(kPackageObjectsObjectA, Text("three"), 0, 0);
  game::ReadPackageMembers(kPackageObjectsObjectA, 0);  // refused, so nothing to wait for
  EXPECT_TRUE(log.Contains("package \"three\" (slot 0) refused: the package read queue is full (511 reads wait)"));
  EXPECT_EQ(Loader().writeIndex, game::kLoadRingEntries - 1);
  EXPECT_EQ(Loader().readIndex, 0u);
  for (uint32_t i = 0; i < game::kLoadRingEntries - 1; ++i) ASSERT_EQ(Loader().ring[i].target, 0x1000 + i);
  // The entry left free must not be written by the refused request.
  EXPECT_EQ(Loader().ring[game::kLoadRingEntries - 1].target, 0u);

  // The decompression queue follows the same rule: one job fewer than its entries, and a refused
  // job changes none of those waiting.
  const uint32_t queue = game::kDecompressionQueueAddress;
  request.kind = game::kLoadPackage;
  request.target = kPackageObjectsObjectA;
  for (uint32_t i = 0; i < game::kDecompressionJobs - 1; ++i) {
    request.compressedStart = 0x2000 + i;
    ASSERT_TRUE(game::QueueDecompression(queue, request));
  }
  request.compressedStart = 0x3000;
  EXPECT_FALSE(game::QueueDecompression(queue, request));
  EXPECT_TRUE(log.Contains("refused: the decompression queue is full"));
  const auto& q = *GuestRef<game::DecompressionQueue>(queue);
  for (uint32_t i = 0; i < game::kDecompressionJobs - 1; ++i) {
    // A queued job keeps its own copy of the request, and its source cursor starts at the first
    // compressed byte. Reusing one request object for all the jobs relies on that copy.
    ASSERT_EQ(q.jobs[i].state.sourceCursor, 0x2000 + i);
    ASSERT_EQ(q.jobs[i].request.compressedStart, 0x2000 + i);
  }
  EXPECT_EQ(q.jobs[game::kDecompressionJobs - 1].state.sourceCursor, 0u);
}

}  // namespace
