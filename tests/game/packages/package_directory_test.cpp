/*
 * Checks how the three archives' package and member tables are joined into one directory, and how
 * lookups by name and index behave on it. Each test writes table images into guest memory and has
 * OpenArchiveFiles build the directory from them; the lookups then work on that shared directory.
 * Tables must be altered before the opening, because a second opening leaves the directory as it
 * is. Slots and members are numbered separately, and both numberings run on from one archive to
 * the next.
 */
#include <cstdint>
#include <cstring>

#include "game/packages/package_directory.h"
#include "game/packages/package_globals.h"
#include "package_test.h"

namespace {

using game::Directory;
using game::PackageSlotAt;
using pkgtest::PackageTest;
using pkgtest::TestArchives;

// Archive handles that tell the archives apart (the files are not opened in
// these tests).
constexpr int32_t kHandles[game::kArchiveCount] = {101, 102, 103};

class PackageDirectoryTest : public PackageTest {
 protected:
  // The handles are replaced after the opening, so the lookups by index can be checked without any
  // archive file.
  void Build(const TestArchives& archives) {
    WriteDirectory(archives);
    game::OpenArchiveFiles();
    for (uint32_t a = 0; a < game::kArchiveCount; ++a) Directory()->archiveHandles[a] = kHandles[a];
  }
};

TEST_F(PackageDirectoryTest, GlobalIndicesFollowTheArchivesInOrder) {
  Build(pkgtest::ImageShapedArchives());
  const game::PackageDirectory& dir = *Directory();
  EXPECT_EQ(dir.archiveMode, game::kArchiveModeRead);
  EXPECT_EQ(dir.archiveCount, 3u);
  EXPECT_EQ(dir.slotCount, 1715u);
  EXPECT_EQ(dir.memberCount, 3292u);
  // The ends are cumulative and exclusive. Archives of 431, 60 and 1224 packages end at 431, 491
  // and 1715; their 1277, 550 and 1465 members end at 1277, 1827 and 3292.
  EXPECT_EQ(dir.slotEnd[0], 431);
  EXPECT_EQ(dir.slotEnd[1], 491);
  EXPECT_EQ(dir.slotEnd[2], 1715);
  EXPECT_EQ(dir.memberEnd[0], 1277);
  EXPECT_EQ(dir.memberEnd[1], 1827);
  EXPECT_EQ(dir.memberEnd[2], 3292);

  // Slot pointers are the image's records; member indices became global.
  EXPECT_EQ(dir.slots[431], ImageSlot(1, 0).address());
  EXPECT_EQ(PackageSlotAt(431)->firstMember, 1277);
  EXPECT_EQ(PackageSlotAt(491)->firstMember, 1827);
  EXPECT_EQ(PackageSlotAt(1714)->memberEnd, 3292);
  EXPECT_EQ(game::FindMemberByName(Text("a1m0")), 1277);
  EXPECT_EQ(game::FindMemberByName(Text("a2m1464")), 3291);
  EXPECT_EQ(game::FindPackageMember(Text("a2m0"), 491), 1827);

  struct Case {
    int32_t index;
    int32_t slot_handle;
    int32_t member_handle;
  };
  // The indices sit on both sides of the boundaries. 431 is the first package of archive 1 but, as
  // a member, still belongs to archive 0, so the two lookups must use different end tables. An
  // index equal to the last end belongs to no archive and gives -1.
  for (const Case& c : {Case{0, 101, 101}, Case{430, 101, 101}, Case{431, 102, 101}, Case{490, 102, 101},
                        Case{491, 103, 101}, Case{1276, 103, 101}, Case{1277, 103, 102}, Case{1826, -1, 102},
                        Case{1827, -1, 103}, Case{1714, 103, 102}, Case{1715, -1, 102}, Case{3291, -1, 103},
                        Case{3292, -1, -1}}) {
    EXPECT_EQ(game::GetArchiveHandleForSlot(c.index), c.slot_handle) << c.index;
    EXPECT_EQ(game::GetArchiveHandleForMember(c.index), c.member_handle) << c.index;
  }
}

// A second call changes nothing: no package is added again, no member index
// moves again, no archive is opened again.
TEST_F(PackageDirectoryTest, ASecondOpeningLeavesTheDirectoryAsItIs) {
  Build(pkgtest::ImageShapedArchives());
  vk8test::LogCapture log;
  game::OpenArchiveFiles();
  const game::PackageDirectory& dir = *Directory();
  EXPECT_EQ(dir.slotCount, 1715u);
  EXPECT_EQ(dir.memberCount, 3292u);
  EXPECT_EQ(dir.archiveCount, 3u);
  // Moving archive 1's indices by 1277 a second time would give 2554 here.
  EXPECT_EQ(PackageSlotAt(431)->firstMember, 1277);
  EXPECT_EQ(PackageSlotAt(1714)->memberEnd, 3292);
  for (uint32_t a = 0; a < game::kArchiveCount; ++a) EXPECT_EQ(dir.archiveHandles[a], kHandles[a]);
  EXPECT_TRUE(log.Contains("[packages] the archive files are open already"));
}

TEST_F(PackageDirectoryTest, LookupsAreExactAndGiveTheFirstMatch) {
  TestArchives archives;
  // Members 0 to 2 are in the first "menu", 3 in the second, 4 in "Race" and 5 in "sound"; the
  // slots run from 0 to 3.
  archives[0] = {{"menu", {{"logo", "L"}, {"font", "F"}, {"logo", "second"}}},
                 {"menu", {{"other", "O"}}},
                 {"Race", {{"car", "C"}}}};
  archives[1] = {{"sound", {{"font", "S"}}}};
  Build(archives);

  struct Case {
    const char* member;
    const char* package;
    int32_t expected;
  };
  // The package name stands for its first slot alone: "other" sits in the second "menu" and is not
  // found here, though FindMemberByName gives it index 3. Letter case counts in both names.
  for (const Case& c : {Case{"logo", "menu", 0}, Case{"font", "menu", 1}, Case{"other", "menu", -1},
                        Case{"car", "Race", 4}, Case{"car", "race", -1}, Case{"font", "sound", 5},
                        Case{"Logo", "menu", -1}, Case{"logo", "none", -1}, Case{"", "menu", -1}}) {
    EXPECT_EQ(game::FindMemberByNames(Text(c.member), Text(c.package)), c.expected) << c.member << "/" << c.package;
  }
  EXPECT_EQ(game::FindPackageSlot(Text("menu")), 0);
  EXPECT_EQ(game::FindPackageSlot(Text("Race")), 2);
  EXPECT_EQ(game::FindPackageSlot(Text("race")), -1);
  EXPECT_EQ(game::FindPackageSlot(Text("men")), -1);
  EXPECT_EQ(game::FindPackageSlot(Text("sound")), 3);
  // Over all members: the lower index wins, across packages and archives.
  EXPECT_EQ(game::FindMemberByName(Text("font")), 1);
  EXPECT_EQ(game::FindMemberByName(Text("other")), 3);
  EXPECT_EQ(game::FindMemberByName(Text("none")), -1);
  // A slot index outside the directory finds nothing.
  EXPECT_EQ(game::FindPackageMember(Text("logo"), -1), -1);
  EXPECT_EQ(game::FindPackageMember(Text("logo"), 4), -1);
  // Member 2 is the repeated "logo", whose data "second" has 6 bytes. A negative index, or one
  // equal to the member count of 6, gives size 0.
  EXPECT_EQ(game::GetMemberSize(2), 6u);
  EXPECT_EQ(game::GetMemberSize(-1), 0u);
  EXPECT_EQ(game::GetMemberSize(6), 0u);
}

TEST_F(PackageDirectoryTest, SlotSizeCoversSectorsOrTheUnpackedExtent) {
  TestArchives archives;
  archives[0] = {{"a", {{"m", "x"}}}};
  Build(archives);
  auto slot = PackageSlotAt(0);

  struct Case {
    uint16_t compressed;
    uint16_t sectors;
    uint32_t size_a;
    uint32_t size_b;
    uint32_t expected;
  };
  // An uncompressed slot needs just its sectors, whatever the unpacked sizes say. A compressed one
  // needs the larger of its sectors and the sum of both sizes, plus 2047: 6000 + 200 = 6200
  // exceeds 3 * 2048 = 6144 and gives 8247, while 1200 does not and gives 8191. A sum of
  // 0x80000000 loses to the sectors, as a negative number would.
  for (const Case& c : {Case{0, 3, 0, 0, 3 * 2048}, Case{0, 3, 100000, 5, 3 * 2048},
                        Case{1, 3, 1000, 200, 3 * 2048 + 2047}, Case{1, 3, 6000, 200, 6200 + 2047},
                        Case{1, 2, 4096, 0, 4096 + 2047}, Case{1, 3, 0x80000000u, 0, 3 * 2048 + 2047},
                        Case{0, 0, 0, 0, 0}}) {
    slot->compressed = c.compressed;
    slot->sectorCount = c.sectors;
    slot->unpackedSizeA = c.size_a;
    slot->unpackedSizeB = c.size_b;
    // Cleared so that the check after the call proves the size was stored by this call and not
    // left by the case before.
    slot->bufferSize = 0;
    EXPECT_EQ(game::GetPackageSlotSize(0), c.expected) << c.sectors << " " << c.size_a;
    EXPECT_EQ(slot->bufferSize, c.expected);
  }
  EXPECT_EQ(game::GetPackageSlotSize(-1), 0u);
  EXPECT_EQ(game::GetPackageSlotSize(1), 0u);
}

TEST_F(PackageDirectoryTest, AnArchiveThatDoesNotFitIsLeftOut) {
  struct Case {
    const char* name;
    void (*spoil)(game::ArchiveImageTables&);
    const char* logged;
  };
  const Case cases[] = {
      {"more slots than the directory holds", [](game::ArchiveImageTables& t) { t.slotCount = 5000; },
       "archive 1 lists 5000 packages"},
      {"a member table at the end of memory", [](game::ArchiveImageTables& t) { t.memberTable = 0xFFFFFFF0u; },
       "archive 1's package or member table runs past the end of memory"},
      {"a slot table at the end of memory", [](game::ArchiveImageTables& t) { t.slotTable = 0xFFFFFFE0u; },
       "archive 1's package or member table runs past the end of memory"},
  };
  for (const Case& c : cases) {
    // The directory of the case before is gone.
    std::memset(rex::GuestToHost(game::kPackageDataBlock), 0, game::kOwnDataBlockSize);
    vk8test::LogCapture log;
    TestArchives archives;
    archives[0] = {{"first", {{"m0", "a"}}}};
    archives[1] = {{"big", {{"m1", "b"}}}};
    archives[2] = {{"last", {{"m2", "c"}}}};
    WriteDirectory(archives);
    c.spoil(Record<game::PackageDirectoryImage>(game::kPackageDirectoryImageAddress)->archives[1]);
    game::OpenArchiveFiles();

    const game::PackageDirectory& dir = *Directory();
    EXPECT_TRUE(log.Contains(c.logged)) << c.name;
    EXPECT_EQ(dir.slotCount, 2u) << c.name;
    EXPECT_EQ(dir.memberCount, 2u) << c.name;
    // The left-out archive keeps its place with an empty range: its end repeats archive 0's end of
    // 1. Archive 2 still counts as the third archive, and its package and member move up to index
    // 1.
    EXPECT_EQ(dir.slotEnd[1], 1) << c.name;
    EXPECT_EQ(dir.archiveCount, 3u) << c.name;
    EXPECT_EQ(game::FindPackageSlot(Text("last")), 1) << c.name;
    EXPECT_EQ(game::FindMemberByNames(Text("m2"), Text("last")), 1) << c.name;
    EXPECT_EQ(game::FindPackageSlot(Text("big")), -1) << c.name;
  }
}

TEST_F(PackageDirectoryTest, NamesAtTheEndOfMemoryAreComparedWithoutReadingPastIt) {
  Build(pkgtest::ImageShapedArchives());
  // A name that runs to the last byte of memory and on, wrapping, into the
  // zeros at address 0.
  for (uint32_t i = 0; i < 16; ++i) rex::Store<uint8_t>(0xFFFFFFF0u + i, uint8_t('a'));
  EXPECT_EQ(game::FindPackageSlot(0xFFFFFFF0u), -1);
}

TEST_F(PackageDirectoryTest, TheImageWriterLeavesTheDirectoryEmpty) {
  vk8test::LogCapture log;
  TestArchives archives;
  archives[0] = {{"left", {{"m", "x"}}}};
  WriteDirectory(archives);
  // Runs after WriteDirectory and so replaces the tables that list "left"; the opening then finds
  // no packages.
  game::WritePackageDirectoryData();
  game::OpenArchiveFiles();
  EXPECT_EQ(Directory()->slotCount, 0u);
  EXPECT_EQ(Directory()->memberCount, 0u);
  EXPECT_EQ(game::FindPackageSlot(Text("left")), -1);
  EXPECT_TRUE(log.Contains("the package directory is empty"));
}

}  // namespace
