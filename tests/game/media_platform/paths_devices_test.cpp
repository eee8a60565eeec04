// The file root and path building, the device layer's registry, paths and
// forwarding (on devices of the test's own and the layer's two), and the
// memory device.
#include <filesystem>
#include <fstream>
#include <string>

#include "console/files.h"
#include "game/media_platform/device_layer.h"
#include "game/media_platform/file_root.h"
#include "game/media_platform/media_core.h"
#include "game/media_platform/memory_device.h"
#include "game/media_platform/sector_files.h"
#include "host_test.h"
#include "media_test.h"

namespace media_test {
namespace {

using namespace game;

// --- File root and full paths ---------------------------------------------------

class FileRoots : public MediaTest {
 protected:
  // The base set-up claims guest memory and writes the media platform's data, so it has to run
  // before the file root is acquired. TearDown goes the other way round.
  void SetUp() override {
    MediaTest::SetUp();
    AcquireFileRoot();
  }
  void TearDown() override {
    ReleaseFileRoot();
    MediaTest::TearDown();
  }
  std::string Root() { return GuestText(kFileRootPathAddress); }
  std::string Build(const char* name) {
    const uint32_t out = kWords;
    // The old text shows whether a refused build clears its output: the test of over-long paths
    // expects an empty string here, not "stale". A null name is passed on as guest address 0.
    WriteString(out, "stale");
    result_ = BuildFilePath(out, name ? Text(name) : 0);
    return GuestText(out);
  }
  int32_t result_ = 0;
};

TEST_F(FileRoots, TheRootEndsWithABackslashAndNamesItsDevice) {
  struct Case {
    const char* path;
    const char* root;
    int32_t device_part;
    const char* report;
  };
  // 3 + 257 = 260 characters, one more than the limit, even before a closing backslash is added.
  const std::string long_root = "D:\\" + std::string(257, 'r');
  // A root in either spelling of the game device, game: or d:, is stored as D:, while another
  // device keeps its name. The device part counts the colon: 2 for "D:" and 7 for "update:".
  const Case cases[] = {
      {"D:\\movies", "D:\\movies\\", 2, nullptr},
      {"D:\\movies\\", "D:\\movies\\", 2, nullptr},
      {"game:\\movies", "D:\\movies\\", 2, nullptr},
      {"GAME:", "D:\\", 2, nullptr},
      {"d:\\x\\", "D:\\x\\", 2, nullptr},
      {"update:\\a", "update:\\a\\", 7, nullptr},
      {"movies", "", -1, "names no device"},
      {":movies", "", -1, "names no device"},
      {"", "", -1, "root path is empty"},
      {long_root.c_str(), "", -1, "longer than 259"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    log_.Clear();
    // A rejected path is expected to leave this -1 in place, together with an empty root.
    FileRoot()->devicePartLength = -1;
    SetFileRoot(Text(c.path));
    EXPECT_EQ(Root(), c.root);
    EXPECT_EQ(FileRoot()->devicePartLength, c.device_part);
    // A case without a report looks for the common "file root:" text instead and expects no such
    // line.
    EXPECT_EQ(MediaLinesContaining(c.report ? c.report : "file root:"), c.report ? 1 : 0);
  }
  SetFileRoot(0);
  EXPECT_EQ(Root(), "");
}

TEST_F(FileRoots, NamesBecomeFullPathsUnderTheRoot) {
  SetFileRoot(Text("D:\\movies"));
  struct Case {
    const char* name;
    const char* path;
  };
  // A name without a device goes under the root, but one that starts with a backslash follows the
  // root's device part alone, so "\music\a.bin" loses "movies". The prefix game: turns into D:
  // whatever follows it, and other devices stay as written, "d:" in lower case included. A colon
  // in first place does not make a device, so ":abc" is an ordinary name, while "\:abc" is passed
  // through unchanged.
  const Case cases[] = {
      {"intro.bin", "D:\\movies\\intro.bin"},
      {"\\music\\a.bin", "D:\\music\\a.bin"},
      {"", "D:\\movies\\"},
      {nullptr, "D:\\movies\\"},
      {"GaMe:\\x.bin", "D:\\x.bin"},
      {"game:y.bin", "D:y.bin"},
      {"cache:\\y.bin", "cache:\\y.bin"},
      {"d:\\z.bin", "d:\\z.bin"},
      {":abc", "D:\\movies\\:abc"},
      {"\\:abc", "\\:abc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Build(c.name), c.path) << (c.name ? c.name : "(null)");
    EXPECT_EQ(result_, 1);
  }
}

// Names come from data: a full path that does not fit 259 characters is
// refused, never cut.
TEST_F(FileRoots, AFullPathOver259CharactersIsRefused) {
  SetFileRoot(Text("D:\\movies"));
  // The root "D:\movies\" takes 10 characters, which leaves 249 for the name. One more makes 260,
  // and the build then returns 0 with an empty path.
  const std::string fits(259 - 10, 'n');
  EXPECT_EQ(Build(fits.c_str()), "D:\\movies\\" + fits);
  EXPECT_EQ(result_, 1);
  EXPECT_EQ(Build((fits + "x").c_str()), "");
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(MediaLinesContaining("longer than 259 characters; refused"), 1);
}

TEST_F(FileRoots, EitherPrefixInAnyCaseMarksADevicePath) {
  struct Case {
    const char* path;
    bool prefixed;
  };
  // The colon is part of the prefix and the prefix has to stand at the very start, so "d" and
  // "\d:" do not count. Neither does another device such as cache:.
  const Case cases[] = {{"d:\\a", true}, {"D:", true}, {"GAME:x", true}, {"game:", true},
                        {"d", false},    {"gam", false}, {"cache:\\a", false}, {"\\d:", false}};
  for (const Case& c : cases) EXPECT_EQ(StartsWithDevicePrefix(Text(c.path)), c.prefixed) << c.path;
}

TEST_F(FileRoots, NameQueriesSeeFilesOnly) {
  vk8test::TempDir dir;
  ASSERT_TRUE(console::MountFileDevice("game", dir.path()));
  dir.Write("movies/a.bin", std::string(3000, 'a'));
  {
    std::ofstream big(dir.path() / "big.bin", std::ios::binary);
    // Writing a single byte at the last position gives the file a size of 3,000,000,000 without
    // the test producing that much data. The size does not fit a signed 32-bit result, so the
    // query is expected to answer the largest one, 2147483647.
    big.seekp(3'000'000'000LL - 1);
    big.put('x');
  }
  SetFileRoot(Text("game:\\"));
  EXPECT_EQ(SectorDeviceFileExists(Text("movies/a.bin")), 1);
  // A folder of that name exists, but it does not count as a file.
  EXPECT_EQ(SectorDeviceFileExists(Text("movies")), 0);
  EXPECT_EQ(SectorDeviceFileExists(Text("missing.bin")), 0);
  EXPECT_EQ(SectorDeviceGetFileSize(Text("movies/a.bin")), 3000);
  EXPECT_EQ(SectorDeviceGetFileSize(Text("missing.bin")), 0);
  EXPECT_EQ(SectorDeviceGetFileSize(Text("big.bin")), 2147483647);
  EXPECT_EQ(SectorDeviceFileExists(0), 0);
  EXPECT_EQ(SectorDeviceGetFileSize(0), 0);
  // The two queries with a null name are reported once each, while a missing file gives 0 without
  // this report.
  EXPECT_EQ(MediaLinesContaining("no name"), 2);
}

// --- Device layer -------------------------------------------------------------------

// Devices of the test's own: each records the names it was asked to open.
class DeviceLayers : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    MwDeviceLayerInit();
    // The callback finds the message in r4, the second integer argument of a PowerPC call, and
    // copies it into a host string, so the tests can compare reports after the call has returned.
    errors_callback_ = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      errors_.push_back(rex::ReadGuestString(ctx.r4.u32, 200));
    });
    MwSetDeviceErrorCallback(errors_callback_, 0);
  }
  void TearDown() override {
    MwDeviceLayerFinalize();
    MediaTest::TearDown();
  }
  // A device whose open answers a file word, with or without further slots.
  uint32_t MakeDevice(uint32_t table, bool full) {
    Claim(table, sizeof(DeviceInterface));
    const uint32_t device = table;
    Store<uint32_t>(table + 4 * kDeviceOpen, fakes_.AddAnywhere([this, device](rex::PPCContext& ctx, uint8_t*) {
      opened_.push_back({device, rex::ReadGuestString(ctx.r3.u32, 400)});
      ctx.r3.u64 = ++next_file_;
    }));
    Store<uint32_t>(table + 4 * kDeviceClose, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      closed_.push_back(ctx.r3.u32);
    }));
    if (full) {
      Store<uint32_t>(table + 4 * kDeviceStatus, fakes_.AddAnywhere([](rex::PPCContext& ctx, uint8_t*) {
        ctx.r3.u64 = 1;
      }));
    }
    return table;
  }
  void Register(const char* name, uint32_t table) {
    // Registration takes a guest routine that returns the table, not the table itself, and hands
    // the table back on success.
    const uint32_t getter = fakes_.AddAnywhere([table](rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = table; });
    EXPECT_EQ(MwRegisterDevice(Text(name), getter), table) << name;
  }
  struct Opened {
    uint32_t device;
    std::string name;
  };

  uint32_t errors_callback_ = 0;
  std::vector<std::string> errors_;
  std::vector<Opened> opened_;
  std::vector<uint32_t> closed_;
  uint32_t next_file_ = 0x100;
};

TEST_F(DeviceLayers, PathsSplitIntoDeviceAndFileName) {
  struct Case {
    std::string path;
    std::string device;
    std::string file;
  };
  // The split is at the first colon and the device name comes out in upper case. A single letter
  // before the colon is a drive, so "D:\c.bin" stays whole as a file name. Without a colon 296
  // characters are still a file name, but 297 end up in the device part with no file. "dev:" with
  // 400 characters behind it keeps 293 of them, again 297 in total.
  const Case cases[] = {
      {"movies/a.mpg", "", "movies/a.mpg"},
      {"cache:b.bin", "CACHE", "b.bin"},
      {"D:\\c.bin", "", "D:\\c.bin"},
      {"sector:x:y", "SECTOR", "x:y"},
      {":z", "", "z"},
      {std::string(296, 'p'), "", std::string(296, 'p')},
      {std::string(297, 'p'), std::string(297, 'P'), ""},
      {"dev:" + std::string(400, 'q'), "DEV", std::string(293, 'q')},
  };
  for (const Case& c : cases) {
    // The two outputs lie 0x400 bytes apart, enough for the longest expected part of 297
    // characters and its terminator.
    const uint32_t device = kWords, file = kWords + 0x400;
    MwSplitDevicePath(device, file, Text(c.path));
    EXPECT_EQ(GuestText(device), c.device) << c.path;
    EXPECT_EQ(GuestText(file), c.file) << c.path;
  }
}

TEST_F(DeviceLayers, OpensPickTheNamedTheDefaultOrTheFirstDevice) {
  const uint32_t one = MakeDevice(kWords + 0x1000, true);
  const uint32_t two = MakeDevice(kWords + 0x1100, true);
  Register("one", one);
  // Without a default an unregistered device falls to registry entry 0.
  EXPECT_NE(MwOpenFile(Text("nowhere:a.bin"), 0, 0), 0u);
  Register("two", two);
  MwSetDefaultDevice(Text("two"));
  EXPECT_EQ(GuestText(kDeviceLayerStateAddress + offsetof(DeviceLayerState, defaultDevice)), "TWO");
  struct Case {
    const char* path;
    uint32_t device;
    const char* name;
  };
  // Names match in any case, and a drive letter is no device name, so "D:\d.bin" goes to the
  // default with its path intact. Two names that are not registered also reach "two", in different
  // ways: "other:e.bin" arrives whole, while "tw:", which is the beginning of TWO, is cut off.
  const Case cases[] = {{"one:a.bin", one, "a.bin"},        {"ONE:b.bin", one, "b.bin"},
                        {"c.bin", two, "c.bin"},            {"D:\\d.bin", two, "D:\\d.bin"},
                        {"other:e.bin", two, "other:e.bin"}, {"tw:f.bin", two, "f.bin"}};
  for (const Case& c : cases) {
    opened_.clear();
    const uint32_t file = MwOpenFile(Text(c.path), 0, 0);
    ASSERT_NE(file, 0u) << c.path;
    ASSERT_EQ(opened_.size(), 1u) << c.path;
    EXPECT_EQ(opened_[0].device, c.device) << c.path;
    EXPECT_EQ(opened_[0].name, c.name) << c.path;
    // The status of 1 comes from the device's own routine, so this also shows that the returned
    // file leads back to its device.
    EXPECT_EQ(MwGetFileStatus(file), 1);
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(DeviceLayers, EightyFileSlotsAndCloseFreesOne) {
  Register("one", MakeDevice(kWords + 0x1000, false));
  uint32_t files[kDeviceFileSlotCount];
  for (uint32_t& file : files) file = MwOpenFile(Text("one:a"), 0, 0);
  EXPECT_EQ(MwOpenFile(Text("one:a"), 0, 0), 0u);
  EXPECT_EQ(errors_, std::vector<std::string>{"open: all 80 file slots are in use"});
  MwCloseFile(files[17]);
  // The device numbered its files from 0x101, so files[17], the eighteenth, is 0x112. The layer
  // has to hand the device this number and not its own slot address.
  EXPECT_EQ(closed_, std::vector<uint32_t>{0x100 + 18});
  // The freed slot is used again, so the new file has the same address as the closed one. Code
  // that keeps an address after closing would then reach a different file.
  EXPECT_EQ(MwOpenFile(Text("one:b"), 0, 0), files[17]);
  // The last finalisation closes every open file.
  closed_.clear();
  // This second start has to be matched by a finalisation of its own: the first one below closes
  // nothing, the second closes the 80 files.
  MwDeviceLayerInit();
  MwDeviceLayerFinalize();
  EXPECT_TRUE(closed_.empty());
  MwDeviceLayerFinalize();
  EXPECT_EQ(closed_.size(), kDeviceFileSlotCount);
  // Starts the layer again so that the finalisation in TearDown has a start to match.
  MwDeviceLayerInit();
}

TEST_F(DeviceLayers, TheRegistryHolds32NamesOf11CharactersAtMost) {
  const uint32_t table = MakeDevice(kWords + 0x1000, false);
  Register("first", table);
  // The same name in another case is accepted and returns the table, but takes no second entry.
  Register("FIRST", table);
  EXPECT_EQ(MwRegisteredDeviceCount(), 1u);
  // Adds 31 names to "first", which fills the registry.
  for (int i = 1; i < 32; ++i) Register(("dev" + std::to_string(i)).c_str(), table);
  EXPECT_EQ(MwRegisteredDeviceCount(), 32u);
  const uint32_t getter = fakes_.AddAnywhere([table](rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = table; });
  EXPECT_EQ(MwRegisterDevice(Text("extra"), getter), 0u);
  MwRegisterDeviceHooked(Text("extra"), getter, 0);
  MwRegisterDeviceHooked(0, getter, 0);
  MwRegisterDeviceHooked(Text("x"), 0, 0);
  // Four registrations were refused above, the first through MwRegisterDevice and three through
  // MwRegisterDeviceHooked, and three reports are expected for them.
  EXPECT_EQ(errors_.size(), 3u);
  // Ending and restarting the layer empties the full registry; without it "eleven_char" would find
  // no room.
  MwDeviceLayerFinalize();
  MwDeviceLayerInit();
  // A name over 11 characters is refused, not cut.
  EXPECT_EQ(MwRegisterDevice(Text("twelve_chars"), getter), 0u);
  EXPECT_EQ(MwRegisterDevice(Text("eleven_char"), getter), table);
  EXPECT_EQ(MwFindDevice(Text("ELEVEN_CHAR")), table);
  // This is "twelve_chars" cut to 11 characters, the entry a shortened name would have left
  // behind.
  EXPECT_EQ(MwFindDevice(Text("TWELVE_CHAR")), 0u);
}

TEST_F(DeviceLayers, MissingFilesAndOperationsGiveTheirResults) {
  Register("bare", MakeDevice(kWords + 0x1000, false));
  const uint32_t file = MwOpenFile(Text("bare:a"), 0, 0);
  ASSERT_NE(file, 0u);
  struct Case {
    int32_t result;
    int32_t expected;
    const char* report;
  };
  // The calls run while this array is built, and a braced list is evaluated from left to right, so
  // errors_ already holds the reports in row order when the loop starts. Each row with a text
  // consumes one report. A file without a size routine answers 0x7FFFFFFF and no file at all
  // answers -1, so the two can be told apart. file + 2 is not the start of a slot and counts as no
  // file.
  const Case cases[] = {
      {MwGetFileStatus(0), 3, "status: no file"},
      {MwGetFileStatus(file), 3, "status: the device reports no status"},
      {MwSeekFile(0, 1, 0), 0, "seek: no file"},
      {MwSeekFile(file, 1, 0), 0, "seek: the device cannot seek"},
      {MwTellFile(file), 0, "tell: the device cannot tell a position"},
      {MwReadFile(file, 1, kBuffers), 0, "read: the device cannot read"},
      {MwGetFileSize(0), -1, "file size: no file"},
      {MwGetFileSize(file), 0x7FFFFFFF, nullptr},
      {MwIsFileOpen(0), 0, "open test: no file"},
      {MwIsFileOpen(file), 1, nullptr},
      {MwIsFileOpen(file + 2), 0, "open test: no file"},
  };
  std::size_t reports = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, c.expected) << (c.report ? c.report : "");
    if (c.report) {
      ASSERT_GT(errors_.size(), reports);
      EXPECT_EQ(errors_[reports++], c.report);
    }
  }
  EXPECT_EQ(errors_.size(), reports);
  // Cancelling is silent, both without a file and on a device that has no routine for it.
  MwCancelFile(0);
  MwCancelFile(file);
  EXPECT_EQ(errors_.size(), reports);
}

TEST_F(DeviceLayers, OpensWithoutAFileNameOrADeviceFail) {
  EXPECT_EQ(MwOpenFile(0, 0, 0), 0u);
  // A path of 297 characters without a colon is split into a device name and an empty file name,
  // hence the second report.
  EXPECT_EQ(MwOpenFile(Text(std::string(297, 'p')), 0, 0), 0u);
  EXPECT_EQ(MwOpenFile(Text("a.bin"), 0, 0), 0u);
  EXPECT_EQ(errors_, (std::vector<std::string>{"open: no path", "open: the path names no file",
                                               "open: no device for the path"}));
  // The refused opens must not leave a slot occupied.
  EXPECT_EQ(DeviceLayer()->files[0].table, 0u);
}

// --- The layer's two devices, as the media core registers them ------------------

class MediaServices : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    // The folder is mounted before the services start, since the root they are given lies on that
    // device.
    ASSERT_TRUE(console::MountFileDevice("game", dir_.path()));
    rex::WriteGuestString(kWords, "game:\\");
    // The services take the address of a word that points to the root path. "game:\" and its
    // terminator need 7 bytes, so the word at +0x10 does not overlap the text.
    Store<uint32_t>(kWords + 0x10, kWords);
    MwStartServices(kWords + 0x10);
  }
  void TearDown() override {
    MwStopServices();
    MediaTest::TearDown();
  }
  vk8test::TempDir dir_;
};

TEST_F(MediaServices, StartRegistersTwoDevicesAndTheRootIsTheGameFolder) {
  EXPECT_EQ(MwRegisteredDeviceCount(), 2u);
  EXPECT_EQ(MwFindDevice(kSectorDeviceName), kSectorDeviceTableAddress);
  EXPECT_EQ(MwFindDevice(kMemoryDeviceName), kMemoryDeviceTableAddress);
  EXPECT_EQ(GuestText(kDeviceLayerStateAddress + offsetof(DeviceLayerState, defaultDevice)), "SECTOR");
  EXPECT_EQ(GuestText(kFileRootPathAddress), "D:\\");
  // The memory device's reports reach the core's message channel.
  EXPECT_EQ(MwOpenFile(Text("MEMORY:0"), 0, 1), 0u);
  EXPECT_EQ(MediaLinesContaining("memory file open: the mode must be 0"), 1);
  EXPECT_EQ(MediaLinesContaining("open: the device could not open the file"), 1);
}

// A movie file by name: through the device layer to the sector device, read
// whole and closed.
TEST_F(MediaServices, AMovieNameReadsThroughTheDefaultDevice) {
  std::string bytes(5000, 0);
  // A sector of 2048 bytes is no multiple of 253, so neighbouring sectors differ and one that is
  // repeated or out of place shows up in the comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i % 253);
  dir_.Write("movies/scene.mpg", bytes);
  const uint32_t file = MwOpenFile(Text("movies/scene.mpg"), 0, 0);
  ASSERT_NE(file, 0u);
  // MwOpenFile returns before the file is open. The condition runs the device servers itself, so
  // each poll also moves the open forward, and the same holds for the read below.
  vk8test::AwaitTrue([&] {
    MwRunDeviceServers();
    return MwIsFileOpen(file) != 0;
  });
  // Positions count sectors of 2048 bytes: the end of 5000 bytes is sector 3, rounded up. The seek
  // back to 0 has to come before the read, which would otherwise start at the end.
  EXPECT_EQ(MwSeekFile(file, 0, 2), 3);
  EXPECT_EQ(MwTellFile(file), 3);
  EXPECT_EQ(MwGetFileSize(file), 5000);
  EXPECT_EQ(MwSeekFile(file, 0, 0), 0);
  EXPECT_EQ(MwReadFile(file, 3, kBuffers), 3);
  vk8test::AwaitTrue([&] {
    MwRunDeviceServers();
    return MwGetFileStatus(file) != kSectorFileReading;
  });
  EXPECT_EQ(MwGetFileStatus(file), kSectorFileReadDone);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rex::GuestToHost(kBuffers)), 5000), bytes);
  MwCloseFile(file);
  // Closing has to free both levels, the layer's slot and the sector device's record.
  EXPECT_EQ(DeviceLayer()->files[0].deviceFile, 0u);
  EXPECT_EQ(GuestRef<SectorFileRecord>(SectorFileRecordAddress(0))->inUse, 0);
}

// --- Memory device --------------------------------------------------------------------

class MemoryFiles : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    errors_callback_ = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      errors_.push_back(rex::ReadGuestString(ctx.r4.u32, 400));
    });
    // The tests below call the memory device directly, without the device layer, so it gets an
    // error callback of its own.
    MemDevSetErrorCallback(errors_callback_, 0);
  }
  // A memory file of `size` bytes of a pattern at kBuffers.
  uint32_t OpenRange(uint32_t size) {
    for (uint32_t i = 0; i < size; ++i) Store<uint8_t>(kBuffers + i, uint8_t(i * 13 + 1));
    // The name is the address and the size in hexadecimal: 5000 bytes at kBuffers become
    // "40200000:1388".
    return MemDevOpen(Text(fmt::format("{:X}:{:x}", kBuffers, size)), 0, 0);
  }
  MemoryDeviceFile& F(uint32_t file) { return *GuestRef<MemoryDeviceFile>(file); }

  uint32_t errors_callback_ = 0;
  std::vector<std::string> errors_;
};

TEST_F(MemoryFiles, AReadCopiesTheRangeAndFillsTheLastSectorWithZeros) {
  const uint32_t file = OpenRange(5000);
  ASSERT_NE(file, 0u);
  EXPECT_EQ(F(file).sectorCount, 3);
  EXPECT_EQ(F(file).size, 5000);
  const uint32_t out = kBuffers + 0x100000;
  // Fills four sectors with a byte that is neither zero nor left by the read, so both the zero
  // filling and a write past the third sector can be seen.
  std::memset(rex::GuestToHost(out), 0xEE, 8192);
  // Five sectors are asked for and three exist. They cover 6144 bytes: 5000 from the range and
  // 1144 zeros.
  EXPECT_EQ(MemDevRead(file, 5, out), 3);
  EXPECT_EQ(std::memcmp(rex::GuestToHost(out), rex::GuestToHost(kBuffers), 5000), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rex::GuestToHost(out + 5000)), 1144), std::string(1144, '\0'));
  EXPECT_EQ(Load<uint8_t>(out + 6144), 0xEE);
  EXPECT_EQ(MemDevTell(file), 3);
  EXPECT_EQ(MemDevGetTransferred(file), 6144);
  EXPECT_EQ(MemDevControl(file, 201, 0, 0), 6144);
  EXPECT_EQ(MemDevGetStatus(file), 1);
  // At the end: nothing read, status 1.
  MemDevStop(file);
  EXPECT_EQ(MemDevRead(file, 1, out), 0);
  EXPECT_EQ(MemDevGetStatus(file), 1);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(MemoryFiles, SeeksAndControlCodes) {
  const uint32_t file = OpenRange(5000);
  // Origin 2 is the end, 3 - 1 = 2. The unknown origin 7 leaves the position alone, 2 - 5 from the
  // current position stops at 0, and 9 from the start stops at the end, 3.
  EXPECT_EQ(MemDevSeek(file, -1, 2), 2);
  EXPECT_EQ(MemDevSeek(file, 1, 7), 2);
  EXPECT_EQ(MemDevSeek(file, -5, 1), 0);
  EXPECT_EQ(MemDevSeek(file, 9, 0), 3);
  EXPECT_EQ(MemDevControl(file, 400, 0, 0), 1);
  EXPECT_EQ(MemDevControl(file, 300, 0, 0), 0);
  EXPECT_EQ(MemDevControl(file, 401, 0, 0), 0);
  EXPECT_EQ(MemDevControl(0, 400, 0, 0), 0);
  // Code 203 takes a file name where the other codes take a file, and answers the size written in
  // it.
  EXPECT_EQ(MemDevControl(Text("10:2a"), 203, 0, 0), 0x2a);
  EXPECT_EQ(MemDevGetSectorSize(file), 2048);
  // A new sector size recounts both values: 5000 / 1000 = 5 sectors, and the position of 3 * 2048
  // = 6144 bytes becomes 6, which lies beyond the last sector.
  MemDevSetSectorSize(file, 1000);
  EXPECT_EQ(F(file).sectorCount, 5);
  EXPECT_EQ(F(file).position, 6);
  MemDevClose(file);
  EXPECT_EQ(F(file).inUse, 0);
}

TEST_F(MemoryFiles, NamesAreTwoHexNumbersWithOneSeparator) {
  struct Case {
    const char* name;
    uint32_t address;
    uint32_t size;
  };
  // Either ':' or '_' separates the numbers, and a space or "0x" before the second is skipped. A
  // missing size gives 0, a minus sign wraps around to 0xFFFFFFFF, and a number over 32 bits stops
  // at that same value instead of losing its upper digits.
  const Case cases[] = {{"40200000:1388", 0x40200000, 5000}, {"abc_10", 0xABC, 16},     {"1F", 0x1F, 0},
                        {"", 0, 0},                          {"5: 0x20", 5, 0x20},      {"7:-1", 7, 0xFFFFFFFF},
                        {"8:123456789", 8, 0xFFFFFFFF},      {"ffffffffff:1", 0xFFFFFFFF, 1}};
  for (const Case& c : cases) {
    const uint32_t size_word = kWords;
    // The old value shows that the size is written even when the name has none.
    WriteBE<uint32_t>(size_word, 0xDEAD);
    EXPECT_EQ(ParseMemoryFileName(Text(c.name), size_word), c.address) << c.name;
    EXPECT_EQ(ReadBE<uint32_t>(size_word), c.size) << c.name;
  }
  const uint32_t text = Text("12zz");
  // The last argument is the base: in base 16 the answer would be 18. Parsing stops at the first
  // character that is no digit, and its address is stored in the output word.
  EXPECT_EQ(ParseHexDigits(text, kWords, 10), 12u);
  EXPECT_EQ(ReadBE<uint32_t>(kWords), text + 2);
}

// Names come from data: a name that does not fit its field, and a range that
// does not lie in guest memory or whose size does not fit, are refused.
TEST_F(MemoryFiles, OpensAreRefusedForBadNamesModesAndRanges) {
  struct Case {
    const char* name;
    int32_t mode;
    const char* report;
  };
  // The size in the second row is over 32 bits and is read as 0xFFFFFFFF, which runs past the end
  // of the address space. 0xFFFFF000 + 0x1001 ends one byte beyond 4 GB. 0x80000000 bytes from 0
  // would end below 4 GB, but that size does not fit a signed 32-bit field. The last name has 21
  // characters.
  const Case cases[] = {
      {"40200000:10", 1, "memory file open: the mode must be 0"},
      {"40200000:100000000", 0, "memory file open: the range does not lie in guest memory"},
      {"FFFFF000:1001", 0, "memory file open: the range does not lie in guest memory"},
      {"0:80000000", 0, "memory file open: the range does not lie in guest memory"},
      {"4020000000000:1000000", 0, "memory file open: the name does not fit 19 characters"},
  };
  for (const Case& c : cases) {
    errors_.clear();
    EXPECT_EQ(MemDevOpen(Text(c.name), 0, c.mode), 0u) << c.name;
    EXPECT_EQ(errors_, std::vector<std::string>{c.report}) << c.name;
  }
  // This range ends exactly at 4 GB and is the largest accepted from that address.
  EXPECT_NE(MemDevOpen(Text("FFFFF000:1000"), 0, 0), 0u);
  EXPECT_EQ(MemDevOpen(0, 0, 0), 0u);
  // A name of 18 characters is reported and used.
  errors_.clear();
  // 14 digits, the separator and 3 digits make 18 characters. Leading zeros do not count as
  // overflow, so the address is still 0x40200000 and the size 0x10 = 16.
  const uint32_t file = MemDevOpen(Text("00000040200000:010"), 0, 0);
  ASSERT_NE(file, 0u);
  EXPECT_EQ(F(file).size, 16);
  ASSERT_FALSE(errors_.empty());
  EXPECT_EQ(errors_[0], "memory file name \"00000040200000:010\" has 18 characters or more");
}

TEST_F(MemoryFiles, EightyFilesAtOnce) {
  for (uint32_t i = 0; i < kMemoryDeviceFileCount; ++i) EXPECT_NE(OpenRange(16), 0u);
  errors_.clear();
  EXPECT_EQ(OpenRange(16), 0u);
  EXPECT_EQ(errors_, std::vector<std::string>{"memory file open: all 80 memory files are open"});
}

TEST_F(MemoryFiles, NullFilesAreReported) {
  EXPECT_EQ(MemDevSeek(0, 0, 0), 0);
  EXPECT_EQ(MemDevTell(0), 0);
  EXPECT_EQ(MemDevRead(0, 1, kBuffers), 0);
  // A negative sector count and a null buffer are refused on an open file too, and both reads
  // return 0.
  EXPECT_EQ(MemDevRead(OpenRange(16), -1, kBuffers), 0);
  EXPECT_EQ(MemDevRead(OpenRange(16), 1, 0), 0);
  EXPECT_EQ(MemDevGetStatus(0), 0);
  MemDevStop(0);
  MemDevClose(0);
  // The calls above are eight, and seven reports are expected from them.
  EXPECT_EQ(errors_.size(), 7u);
}

}  // namespace
}  // namespace media_test
