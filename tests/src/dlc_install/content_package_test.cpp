// The package reader over packages from the shared writer: the header's
// tests, the file table's tests and the extents the blocks give.
#include "vk8/dlc_install/content_package.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "content_package_writer.h"
#include "host_test.h"
#include "rex/filesystem/stfs_container_device.h"

namespace {

using vk8test::PackageItem;
using vk8test::PackageSpec;
using vk8test::WritePackage;

// What one read gave. A refused header leaves the other two members empty, so an empty reason
// means a good file table only when header_reason is empty as well.
struct ReadOutcome {
  std::string header_reason;
  std::string reason;
  std::vector<vk8::PackageEntry> entries;
};

class ContentPackageTest : public ::testing::Test {
 protected:
  // Takes a package through the reader's two stages: the header decides whether the file table is
  // read at all. The bytes go through a real file, because both stages read from disk.
  ReadOutcome Read(const std::string& bytes) {
    const auto path = dir_.Write("package", bytes);
    ReadOutcome outcome;
    const auto header = rex::filesystem::StfsContainerDevice::ReadPackageHeader(path);
    // The header is passed on even when there is none: a file too short for one gets its reason
    // here. The return below therefore also guards the dereference of the header further down.
    outcome.header_reason = vk8::HeaderAcceptance(header);
    if (!outcome.header_reason.empty()) return outcome;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // The size given is that of the bytes written, so a package cut short by a test has its end
    // where the cut is. The file stays open until the table has been read, and is closed here.
    vk8::PackageReader reader(file, bytes.size(), *header);
    outcome.reason = vk8::ReadContentPackage(reader, outcome.entries);
    std::fclose(file);
    return outcome;
  }

  vk8test::TempDir dir_;
};

// Files with nothing but a name, f00000 onwards. The names all differ, so a long list can be
// refused for its length but not for a name listed twice.
std::vector<PackageItem> EmptyFiles(uint32_t count) {
  std::vector<PackageItem> items;
  for (uint32_t i = 0; i < count; ++i) items.push_back({fmt::format("f{:05}", i)});
  return items;
}

// Whole blocks of 4,096 bytes, each filled with one letter; the 27th starts again at 'a'. Text
// appended to the result falls into a block of its own.
std::string Blocks(uint32_t count) {
  std::string data;
  for (uint32_t i = 0; i < count; ++i) data += std::string(4096, char('a' + i % 26));
  return data;
}

TEST_F(ContentPackageTest, TheHeaderSaysWhetherItIsThisGamesDownloadableContent) {
  struct Case {
    std::string what;
    std::function<void(PackageSpec&)> change;
    std::string reason;
  };
  // Each row changes one field of a package that is otherwise accepted, so the reason can come
  // only from that field.
  const Case cases[] = {
      {"this game's content", [](PackageSpec&) {}, ""},
      {"another game", [](PackageSpec& s) { s.title_id = 0x4D5307E6; }, "for another game (title ID 4D5307E6)"},
      {"a saved game", [](PackageSpec& s) { s.content_type = 1; }, "a saved game, not downloadable content"},
      {"another kind", [](PackageSpec& s) { s.content_type = 0xD0000; },
       "not downloadable content (content type 000D0000)"},
      {"a disc-style package", [](PackageSpec& s) { s.descriptor_type = 1; },
       "a disc-style package, not downloadable content"},
  };
  for (const Case& c : cases) {
    PackageSpec spec = vk8test::SamplePackageSpec();
    c.change(spec);
    EXPECT_EQ(Read(WritePackage(spec).bytes).header_reason, c.reason) << c.what;
  }
  // A file shorter than a header has none.
  const std::string bytes = WritePackage(vk8test::SamplePackageSpec()).bytes;
  // 0x9719 is one byte less than a header's 0x971A bytes.
  EXPECT_EQ(Read(bytes.substr(0, 0x9719)).header_reason, "not an Xbox 360 content package");
  // Only the header's reason is compared: nothing follows the header in this file, so its file
  // table is not there to be read.
  EXPECT_EQ(Read(bytes.substr(0, 0x971A)).header_reason, "") << "exactly a header is one";

  // The title: the first display name up to its NUL.
  PackageSpec spec;
  // The length is given because the constructor would otherwise stop at the NUL: four letters, the
  // NUL and four more letters make 9.
  spec.title = std::u16string(u"Pack\0rest", 9);
  const auto header = rex::filesystem::StfsContainerDevice::ReadPackageHeader(dir_.Write("t", WritePackage(spec).bytes));
  ASSERT_TRUE(header);
  EXPECT_EQ(vk8::PackageTitle(*header), u"Pack");
}

TEST_F(ContentPackageTest, TheFileTableIsTestedEntryByEntry) {
  const std::string folder40(40, 'd');
  struct Case {
    std::string what;
    std::function<void(PackageSpec&)> change;
    std::string reason;
    std::size_t entries;
  };
  // An item's third member is the index of its parent in the same list, so {"b", true, 1} in
  // second place names itself and {"b", false, 2} names the item after it. The names with control
  // bytes are split into two literals because a hex escape takes in every hex digit that follows,
  // and 'b' and 'c' are such digits.
  const Case cases[] = {
      {"no file-table blocks", [](PackageSpec& s) { s.file_table_blocks = 0; }, "", 0},
      {"20,000 entries", [](PackageSpec& s) { s.items = EmptyFiles(20000); }, "", 20000},
      {"20,001 entries", [](PackageSpec& s) { s.items = EmptyFiles(20001); },
       "it holds far more files than any content package", 0},
      {"a path of 200 bytes",
       [&](PackageSpec& s) {
         // Four folders of 40, four separators and a name of 36 make 200 bytes, the longest path
         // accepted.
         s.items = {{folder40, true}, {folder40, true, 0}, {folder40, true, 1}, {folder40, true, 2},
                    {std::string(36, 'f'), false, 3, "x"}};
       },
       "", 5},
      {"a path of 201 bytes",
       [&](PackageSpec& s) {
         // One more letter in the name: 160 + 4 + 37 = 201.
         s.items = {{folder40, true}, {folder40, true, 0}, {folder40, true, 1}, {folder40, true, 2},
                    {std::string(37, 'f'), false, 3, "x"}};
       },
       "it holds a file with an unusually long path", 0},
      {"a byte 0x7F", [](PackageSpec& s) { s.items = {{"a\x7F" "b"}}; },
       "it holds a file with a name that is not allowed (\"a?b\")", 0},
      {"a byte 0x1F", [](PackageSpec& s) { s.items = {{"\x1F" "cd"}}; },
       "it holds a file with a name that is not allowed (\"?cd\")", 0},
      {"a reserved device name", [](PackageSpec& s) { s.items = {{"LPT1.dat"}}; },
       "it holds a file with a name that is not allowed (\"LPT1.dat\")", 0},
      {"case twins in one folder",
       [](PackageSpec& s) { s.items = {{"sub", true}, {"Data.bin", false, 0}, {"data.BIN", false, 0}}; },
       "it lists the name \"data.BIN\" twice in one folder", 0},
      {"case twins in two folders",
       [](PackageSpec& s) { s.items = {{"sub", true}, {"Data.bin", false, 0}, {"data.BIN"}}; }, "", 3},
      {"a parent that is itself", [](PackageSpec& s) { s.items = {{"a", true}, {"b", true, 1}}; },
       "damaged: a file is listed in a folder that does not exist", 0},
      {"a parent listed later", [](PackageSpec& s) { s.items = {{"a", true}, {"b", false, 2}, {"c", true}}; },
       "damaged: a file is listed in a folder that does not exist", 0},
      {"a parent that is a file", [](PackageSpec& s) { s.items = {{"a", false, vk8test::kNoParent, "x"}, {"b", false, 0}}; },
       "damaged: a file is listed in a folder that does not exist", 0},
      {"size 0 with no valid first block",
       [](PackageSpec& s) { s.items = {{"empty", false, vk8test::kNoParent, "", 0, vk8test::kChainEnd}}; }, "", 1},
      {"a chain shorter than the size",
       [](PackageSpec& s) { s.items = {{"short", false, vk8test::kNoParent, Blocks(2), 3 * 4096}}; },
       "damaged: the file short is incomplete", 0},
      {"a first block past the allocated ones",
       [](PackageSpec& s) { s.items = {{"far", false, vk8test::kNoParent, "x", 1, 5}}; },
       "damaged: the file far is incomplete", 0},
      {"two files sharing their blocks",
       [](PackageSpec& s) {
         // Block 0 holds the file table, so the first file takes blocks 1 and 2. The second claims
         // 8,192 bytes from block 1, the same two blocks; its chain is long enough, so only the
         // sharing can be the reason.
         s.items = {{"one", false, vk8test::kNoParent, Blocks(2)}, {"two", false, vk8test::kNoParent, "", 8192, 1}};
       },
       "damaged: the file two is incomplete", 0},
  };
  for (const Case& c : cases) {
    PackageSpec spec;
    c.change(spec);
    const ReadOutcome outcome = Read(WritePackage(spec).bytes);
    EXPECT_EQ(outcome.reason, c.reason) << c.what;
    // The entry count is compared only for accepted packages; what a refused one leaves in the
    // list is not tested.
    if (c.reason.empty()) {
      EXPECT_EQ(outcome.entries.size(), c.entries) << c.what;
    }
  }
}

TEST_F(ContentPackageTest, EntriesCarryTheirPathsSizesAndExtents) {
  PackageSpec spec = vk8test::SamplePackageSpec();
  // Its parent is item 0, the folder "tracks". Three full blocks and "tail" make 12,292 bytes in
  // four blocks.
  spec.items.push_back({"big", false, 0, Blocks(3) + "tail"});
  const auto written = WritePackage(spec);
  const ReadOutcome outcome = Read(written.bytes);
  ASSERT_EQ(outcome.reason, "");
  ASSERT_EQ(outcome.entries.size(), 4u);
  EXPECT_EQ(outcome.entries[0].path, "tracks");
  EXPECT_TRUE(outcome.entries[0].folder);
  EXPECT_TRUE(outcome.entries[0].extents.empty());
  EXPECT_EQ(outcome.entries[1].path, "tracks/track_list.txt");
  EXPECT_EQ(outcome.entries[1].size, 15u);
  // An extent counts the file's bytes, not the block's: 15, although the block has 4,096.
  EXPECT_EQ(outcome.entries[1].extents, (std::vector<vk8::Extent>{{written.block_offsets[1], 15}}));
  EXPECT_EQ(outcome.entries[2].path, "readme.txt");
  // Four blocks that follow each other in the file: one extent, its last
  // block counted with the file's last 4 bytes only.
  EXPECT_EQ(outcome.entries[3].path, "tracks/big");
  EXPECT_EQ(outcome.entries[3].size, 3 * 4096u + 4);
  EXPECT_EQ(outcome.entries[3].extents,
            (std::vector<vk8::Extent>{{written.block_offsets[written.item_blocks[3][0]], 3 * 4096 + 4}}));
}

TEST_F(ContentPackageTest, ALastBlockPastTheEndIsCutShortEvenByOneByte) {
  PackageSpec spec;
  spec.items = {{"data", false, vk8test::kNoParent, Blocks(1) + "12345"}};
  const auto written = WritePackage(spec);
  // The file is 4,096 + 5 bytes long, so its own data ends 5 bytes into its second block. The rest
  // of that block is filler that may be missing.
  const uint64_t end = written.block_offsets[written.item_blocks[0][1]] + 5;
  EXPECT_EQ(Read(written.bytes.substr(0, end)).reason, "") << "the file's own bytes are there";
  EXPECT_EQ(Read(written.bytes.substr(0, end - 1)).reason, "damaged: the file data is cut short");
}

TEST_F(ContentPackageTest, ALoopingChainIsIncompleteNotEndless) {
  PackageSpec spec;
  // Claims 20,000 blocks; its chain of three goes back to its first.
  spec.items = {{"loop", false, vk8test::kNoParent, Blocks(3), 20000 * 4096u}};
  auto written = WritePackage(spec);
  // The third block now leads back to the first. Such a chain never runs out, so a reader that
  // only counted links would find all 20,000 blocks.
  written.SetNext(written.item_blocks[0][2], written.item_blocks[0][0]);
  EXPECT_EQ(Read(written.bytes).reason, "damaged: the file loop is incomplete");
}

TEST_F(ContentPackageTest, TheFileTableAndTheBlockTablesMustBeThere) {
  PackageSpec spec = vk8test::SamplePackageSpec();
  auto written = WritePackage(spec);
  std::string missing = written.bytes;
  // Blocks are numbered from 0, so the number of allocated blocks is the lowest number that is not
  // one of them.
  missing[0x37E] = char(written.allocated_blocks);  // the first file-table block past the allocated ones
  EXPECT_EQ(Read(missing).reason, "damaged: its list of files is missing");
  // The table's block lacks its last byte. Unlike a file's last block, it has to be there in full.
  EXPECT_EQ(Read(written.bytes.substr(0, written.block_offsets[0] + 4095)).reason,
            "damaged: its list of files cannot be read");

  // More than 170 blocks: the level-1 table, past block 169, is needed for
  // the first lookup.
  spec.extra_blocks = 171 - written.allocated_blocks;
  written = WritePackage(spec);
  // The cut below relies on this count: block 169 is the last that the first level-0 table covers,
  // and block 170 makes the second level necessary.
  ASSERT_EQ(written.allocated_blocks, 171u);
  // The uncut package must read well, or the next refusal would not show that the missing tables
  // caused it.
  EXPECT_EQ(Read(written.bytes).reason, "");
  EXPECT_EQ(Read(written.bytes.substr(0, written.block_offsets[169] + 4096)).reason,
            "damaged: its block tables cannot be read");

  // A header that this reader does not know.
  for (auto [at, value] : {std::pair{0x379, 0x25}, std::pair{0x3A0, 2}}) {
    std::string bytes = written.bytes;
    bytes[at] = char(value);
    // The reason is the file table stage's, so both altered packages still pass the header's test.
    EXPECT_EQ(Read(bytes).reason, "not a content package this game can use") << at;
  }
}

// Which copy of each hash table is read: a package whose copies that are
// not live hold wrong chains reads right only when the right copies are
// chosen.
TEST_F(ContentPackageTest, TheLiveCopiesOfTheHashTablesAreRead) {
  struct Case {
    std::string what;
    uint8_t flags;
    std::function<bool(uint32_t)> level0_second;
    uint32_t file_blocks;
  };
  // With the file table's block, 3 file blocks make 4, which one table covers; 170 make 171, one
  // more than a level-0 table's 170, so a second group and a level-1 table are needed. The
  // function is asked per group: group 0 is blocks 0 to 169, group 1 starts at block 170.
  const Case cases[] = {
      {"one level, first copy", 0, nullptr, 3},
      {"one level, second copy", 2, nullptr, 3},
      {"two levels, the level-1 table in its second copy, level-0 copies as it says", 2,
       [](uint32_t group) { return group == 0; }, 170},
      {"two levels, the level-1 table in its first copy", 0, [](uint32_t group) { return group == 1; }, 170},
      {"one table per level: bit 1 and the status bits mean nothing", 3, [](uint32_t) { return true; }, 170},
  };
  for (const Case& c : cases) {
    PackageSpec spec;
    spec.separation_flags = c.flags;
    spec.level0_second = c.level0_second;
    spec.scramble_inactive = true;
    spec.items = {{"data", false, vk8test::kNoParent, Blocks(c.file_blocks)}};
    const auto written = WritePackage(spec);
    const ReadOutcome outcome = Read(written.bytes);
    ASSERT_EQ(outcome.reason, "") << c.what;
    ASSERT_EQ(outcome.entries.size(), 1u);
    const auto& blocks = written.item_blocks[0];
    // Blocks 1 to 169 follow each other; block 170 comes after the tables.
    std::vector<vk8::Extent> extents{{written.block_offsets[blocks[0]],
                                      uint32_t(std::min<std::size_t>(blocks.size(), 169) * 4096)}};
    // The file's block at index 169 is the package's block 170. Tables lie between it and the
    // block before, so it cannot join the first extent: 169 × 4,096 bytes, then 4,096.
    if (blocks.size() == 170) extents.push_back({written.block_offsets[blocks[169]], 4096});
    EXPECT_EQ(outcome.entries[0].extents, extents) << c.what;
  }
  // A wrong copy chosen: with the copies swapped by the flags the chain is
  // the scrambled one (every next block 0, the file table's own block).
  PackageSpec spec;
  spec.scramble_inactive = true;
  spec.items = {{"data", false, vk8test::kNoParent, Blocks(3)}};
  std::string bytes = WritePackage(spec).bytes;
  // Changed after writing, so the tables stay where they were and only the choice of copy moves.
  // The file's first block then leads to block 0 and its three blocks cannot be collected.
  bytes[0x37B] = 2;
  EXPECT_EQ(Read(bytes).reason, "damaged: the file data is incomplete");
}

TEST(PlainFileNames, OnlyNamesThatAreOneEntryEverywhere) {
  // Near misses of the device names: COM10 has two digits, "com" has none, "lpt.1" has its digit
  // after the dot and "con1" has one too many.
  for (const char* name : {"a", "pack.dat", "COM10", "com", "lpt.1", "con1", "a b", "x.y.z", "~$!"}) {
    EXPECT_TRUE(vk8::IsPlainFileName(name)) << name;
  }
  // A device name counts in any case and with any extension, so "nul.txt" and "prn.a.b" are
  // refused for the part before the first dot. A dot or space is refused only at the end;
  // "pack.dat" and "a b" pass above.
  for (const char* name : {"", ".", "..", "a/b", "a\\b", "c:d", "a*", "a?", "\"q\"", "<", ">", "|", "trail.",
                           "trail ", "CON", "nul.txt", "Aux", "prn.a.b", "com1", "LPT9.x", "tab\t"}) {
    EXPECT_FALSE(vk8::IsPlainFileName(name)) << name;
  }
  // The last letter is two UTF-8 bytes, both above 0x7F; names outside ASCII are refused.
  EXPECT_FALSE(vk8::IsPlainFileName("caf\xC3\xA9"));
}

}  // namespace
