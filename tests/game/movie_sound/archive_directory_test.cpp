// The archive directory's lookup over descriptors the test places: both size
// forms, entries of 2,048, 2,049 and 0 bytes, ids and indexes it refuses.
#include "game/movie_sound/archive_directory.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/media_platform/media_core.h"
#include "game/movie_sound/sound_player.h"
#include "guest_test.h"

namespace {

using namespace game;

constexpr uint32_t kDescriptors = 0x40000000;
constexpr uint32_t kOut = 0x40010000;  // name (256), open argument, start, count, bytes

class ArchiveDirectoryTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    vk8test::InstallRoutines(&RegisterMediaPlatformRoutines);
    vk8test::InstallRoutines(&RegisterMovieSoundRoutines);
    for (uint32_t block : {kMediaPlatformDataBlock, kMovieSoundTablesBlock}) Claim(block, kOwnDataBlockSize);
    Claim(kDescriptors, 0x4000);
    Claim(kOut, 0x200);
    WriteMediaPlatformData();
    ClearArchiveDirectory();
  }

  // A descriptor at `at` under `id`: sizes[0] the header size, then the
  // entries' (byte sizes in form 1, sector counts otherwise).
  void Place(uint32_t id, uint32_t at, uint8_t form, const std::string& name, int32_t open, int32_t base,
             const std::vector<uint32_t>& sizes) {
    WriteBE<int32_t>(at, int32_t(sizes.size()) - 1);
    WriteBE<uint8_t>(at + 4, form);
    WriteString(at + 8, name);
    WriteBE<int32_t>(at + 264, open);
    WriteBE<int32_t>(at + 268, base);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      if (form == kArchiveByteSizes) {
        WriteBE<uint32_t>(at + 272 + 4 * uint32_t(i), sizes[i]);
      } else {
        WriteBE<uint16_t>(at + 272 + 2 * uint32_t(i), uint16_t(sizes[i]));
      }
    }
    Archives()->descriptors[id] = at;
  }
  struct Found {
    int32_t result, open, start, count, bytes;
    std::string name;
  };
  Found Find(uint32_t id, int32_t entry) {
    WriteBE<int32_t>(kOut + 256, 77);
    const int32_t r = FindArchiveEntry(id, entry, kOut, kOut + 256, kOut + 260, kOut + 264, kOut + 268);
    return {r, ReadBE<int32_t>(kOut + 256), ReadBE<int32_t>(kOut + 260), ReadBE<int32_t>(kOut + 264),
            ReadBE<int32_t>(kOut + 268), std::string(reinterpret_cast<const char*>(rex::GuestToHost(kOut)))};
  }
};

TEST_F(ArchiveDirectoryTest, EntriesAreFoundInBothSizeForms) {
  // Byte form: header 5,000 bytes (3 sectors), entries 2,048 (1), 2,049 (2),
  // 0 (0), 10 (1); base sector 100.
  Place(7, kDescriptors, kArchiveByteSizes, "movies/bundle.pak", 0x55, 100, {5000, 2048, 2049, 0, 10});
  // Sector form: header 4 sectors, entries 3, 0, 9; base 0.
  Place(255, kDescriptors + 0x1000, 2, "sound/bank.arc", 9, 0, {4, 3, 0, 9});
  struct Case {
    uint32_t id;
    int32_t entry;
    int32_t start, count, bytes;
  } cases[] = {
      {7, 0, 103, 1, 2048}, {7, 1, 104, 2, 2049}, {7, 2, 106, 0, 0}, {7, 3, 106, 1, 10},
      {255, 0, 4, 3, 3 * 2048}, {255, 1, 7, 0, 0}, {255, 2, 7, 9, 9 * 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "archive " << c.id << " entry " << c.entry);
    const Found f = Find(c.id, c.entry);
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.start, c.start);
    EXPECT_EQ(f.count, c.count);
    EXPECT_EQ(f.bytes, c.bytes);
    EXPECT_EQ(f.open, c.id == 7 ? 0x55 : 9);
    EXPECT_EQ(f.name, c.id == 7 ? "movies/bundle.pak" : "sound/bank.arc");
  }
  // The locked lookup gives the same without the byte size; the file name is
  // the descriptor's own.
  EXPECT_EQ(LocateArchiveEntry(7, 1, kOut, kOut + 256, kOut + 260, kOut + 264), 0);
  EXPECT_EQ(ReadBE<int32_t>(kOut + 260), 104);
  EXPECT_EQ(ReadBE<int32_t>(kOut + 264), 2);
  EXPECT_EQ(GetArchiveFileName(7), kDescriptors + 8);
  // A name filling all 256 bytes is copied unterminated; a shorter one pads
  // the buffer with zeros.
  Place(3, kDescriptors + 0x2000, 2, std::string(255, 'n'), 0, 0, {0, 1});
  WriteBE<uint8_t>(kDescriptors + 0x2000 + 8 + 255, 'z');
  WriteBE<uint8_t>(kOut + 256, 0xEE);  // the byte after the buffer
  FindArchiveEntry(3, 0, kOut, kOut + 300, kOut + 304, kOut + 308, kOut + 312);
  EXPECT_EQ(ReadBE<uint8_t>(kOut + 255), 'z');
  EXPECT_EQ(ReadBE<uint8_t>(kOut + 256), 0xEE);
  std::memset(rex::GuestToHost(kOut), 'x', 256);
  Find(7, 0);
  for (uint32_t i = 17; i < 256; ++i) ASSERT_EQ(ReadBE<uint8_t>(kOut + i), 0) << i;
}

TEST_F(ArchiveDirectoryTest, UnknownArchivesAndIndexesAreRefusedWithAReport) {
  Place(7, kDescriptors, 2, "a.arc", 5, 10, {1, 2, 3});
  int reports = 0;
  WriteBE<uint32_t>(kSoundMessageChannelAddress, fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) { ++reports; }));
  struct Case {
    uint32_t id;
    int32_t entry;
  } cases[] = {{256, 0}, {6, 0}, {0xFFFFFFFF, 0}, {7, -1}, {7, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "archive " << c.id << " entry " << c.entry);
    reports = 0;
    const Found f = Find(c.id, c.entry);
    EXPECT_EQ(f.result, kArchiveEntryRefused);
    EXPECT_EQ(f.open, 0);
    EXPECT_EQ(f.start, -1);
    EXPECT_EQ(f.count, -1);
    EXPECT_EQ(f.bytes, -1);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(CheckArchiveEntry(c.id, c.entry), kArchiveEntryRefused);
  }
  EXPECT_EQ(CheckArchiveEntry(7, 1), 0);
  // The library's start leaves the directory empty.
  SoundPlayerInit();
  EXPECT_EQ(CheckArchiveEntry(7, 0), kArchiveEntryRefused);
  SoundPlayerFinalize();
}

}  // namespace
