// The content store's own answers: names, roots, enumerators and overlapped
// records.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "console/content.h"
#include "console/handles.h"
#include "console/overlapped.h"
#include "console/status.h"
#include "console/user_services.h"
#include "console/xuser.h"
#include "guest_test.h"
#include "host_test.h"

namespace console {
namespace {

// The tests lay their guest arguments out at these fixed addresses. kWords serves as a row of
// output words: offset 0 takes the disposition from Create or the buffer size from
// XContentCreateEnumerator, offset 4 the enumerator handle, and offset 8 the number of records
// XEnumerate returned.
constexpr uint32_t kData = 0x40000000;
constexpr uint32_t kRoot = 0x40001000;
constexpr uint32_t kOverlappedRecord = 0x40002000;
constexpr uint32_t kWords = 0x40003000;
constexpr uint32_t kBuffer = 0x40004000;

class Content : public vk8test::GuestMemoryTest {
 protected:
  // Device states and open roots are dropped both before and after a test, so a package left open
  // or a device set absent does not reach the next one.
  void SetUp() override {
    GuestMemoryTest::SetUp();
    ResetContentDevices();
    Claim(kData, sizeof(XContentData));
    Claim(kOverlappedRecord, sizeof(XOverlapped));
    Claim(kWords, 16);
    Claim(kBuffer, 4 * sizeof(XContentData));
    WriteString(kRoot, "save");
  }
  void TearDown() override {
    // This runs before roots_ and dir_ are destroyed, so the reset still sees the test's own data
    // root.
    ResetContentDevices();
    GuestMemoryTest::TearDown();
  }
  // A package description with the display name "T".
  void Describe(uint32_t device, std::string_view name) {
    // The record holds the device at 0, the type at 4, the display name from 8 and the file name
    // from 264, with numbers and name units big-endian. Just the first display unit is written
    // here: a test that has filled more of them must put the terminator back itself.
    WriteBE<uint32_t>(kData, device);
    WriteBE<uint32_t>(kData + 4, 1);
    WriteBE<uint16_t>(kData + 8, u'T');
    WriteBytes(kData + 264, name.data(), name.size());
    // The terminator goes right behind the name. With a 42-byte name it would land at 306, past
    // the end of the field, so names of that length are written without this helper.
    WriteBE<uint8_t>(kData + 264 + uint32_t(name.size()), 0);
  }
  // No overlapped record is passed, so the return value is the final result. The disposition lands
  // in the first word of kWords.
  uint32_t Create(uint32_t flags) { return XContentCreate(0, kRoot, kData, flags, kWords, 0, 0); }

  // The order of these two members matters: roots_ is built from dir_.path(), and being destroyed
  // first it stops pointing at the folder before the folder goes.
  vk8test::TempDir dir_;
  vk8test::ScopedDataRoots roots_{{{}, dir_.path(), {}, {}}};
};

TEST_F(Content, NamesOutsideOneFolderEntryAreRefused) {
  // The root and the display name are valid in each round, so the refusal can come from the file
  // name alone: dot entries, both kinds of separator, a colon, and an empty name.
  for (std::string_view name : {"..", ".", "a/b", "a\\b", "c:x", ""}) {
    Describe(1, name);
    EXPECT_EQ(Create(kContentCreateAlways), kErrorInvalidParameter) << name;
  }
  // Fills the whole display name with units that are not zero. Describe then replaces unit 0 and
  // leaves the rest, so no terminator remains.
  for (uint32_t i = 0; i < kContentDisplayNameUnits; ++i) WriteBE<uint16_t>(kData + 8 + 2 * i, u'w');
  Describe(1, "ok");
  WriteBE<uint16_t>(kData + 8 + 2, u'w');
  EXPECT_EQ(Create(kContentCreateAlways), kErrorInvalidParameter) << "a display name without its terminator";
  WriteString(kRoot, "../up");
  Describe(1, "ok");
  // Ends the display name after one unit again; otherwise the refusal below could come from it and
  // not from the root name.
  WriteBE<uint16_t>(kData + 10, 0);
  EXPECT_EQ(Create(kContentCreateAlways), kErrorInvalidParameter) << "a root name with a separator";
  // Refused calls must not even leave the parent folder behind.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "content"));
}

// A file name that fills its 42-byte field has no terminator: it is a name of
// 42 bytes for opening, listing and the content manager alike.
TEST_F(Content, AFullFileNameFieldIsAFortyTwoByteName) {
  const std::string name(42, 'n');
  Describe(2, "ok");
  // Overwrites "ok" and its terminator with 42 bytes, filling the field from 264 up to 306.
  WriteBytes(kData + 264, name.data(), 42);
  WriteBE<uint32_t>(kData + 4, 2);
  ASSERT_EQ(Create(kContentCreateAlways), kErrorSuccess);
  EXPECT_EQ(XContentClose(kRoot, 0), kErrorSuccess);
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "content/00000002/00000002/packages" / name));
  ASSERT_EQ(XContentCreateEnumerator(0, 2, 2, 0, 2, kWords, kWords + 4), kErrorSuccess);
  // The buffer has room for two records but one package exists, so the call succeeds with a count
  // of 1.
  ASSERT_EQ(XEnumerate(ReadBE<uint32_t>(kWords + 4), kBuffer, 2 * sizeof(XContentData), kWords + 8, 0),
            kErrorSuccess);
  EXPECT_EQ(ReadBE<uint32_t>(kWords + 8), 1u);
  // The length is given because the field has no terminator to stop at; the same holds for the
  // manager's record below.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(base() + kBuffer + 264), 42), name);

  auto manager = MakeContentManager();
  // The title passed in comes back in the record's title_id, although the package was created
  // without naming one.
  const auto records = manager->ListContent(2, 0, 2, 0x5A1C0E92);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(std::string(records[0].file_name, 42), name);
  EXPECT_EQ(records[0].display_name[0], u'T');
  EXPECT_EQ(records[0].display_name[1], 0);
  EXPECT_EQ(records[0].title_id, 0x5A1C0E92u);
  EXPECT_EQ(records[0].device_id, 2u);

  // The manager's description of it is its display name, 2 bytes a unit.
  rex::system::xam::XCONTENT_AGGREGATE_DATA described = records[0];
  described.display_name[0] = u'A';
  described.display_name[1] = u'b';
  described.display_name[2] = 0;
  EXPECT_EQ(manager->WriteContentHeaderFile(0, described, 0), 0u);
  // Two units make four bytes, high byte first and without a terminator: 00 'A' 00 'b'. The
  // expected string needs its explicit length because it begins with a zero byte.
  EXPECT_EQ(vk8test::ReadFile(dir_.path() / "content/00000002/00000002/info" / (name + ".title")),
            std::string("\0A\0b", 4));
  EXPECT_EQ(manager->ListContent(2, 0, 2, 0)[0].display_name[1], u'b');
  std::memcpy(described.file_name, "..\0", 3);
  EXPECT_NE(manager->WriteContentHeaderFile(0, described, 0), 0u) << "a name that is no folder entry";
  EXPECT_TRUE(manager->ListContent(3, 0, 2, 0).empty()) << "a device without packages";
}

TEST_F(Content, DispositionsAndOverlappedRecords) {
  Describe(1, "p");
  EXPECT_EQ(Create(kContentOpenExisting), kErrorContentNotFound);
  EXPECT_EQ(Create(kContentCreateNew), kErrorSuccess);
  EXPECT_EQ(ReadBE<uint32_t>(kWords), kContentCreated);
  // An open root name is refused before the disposition counts: even kContentOpenAlways, which
  // would accept the existing package, fails.
  EXPECT_EQ(Create(kContentOpenAlways), kErrorInvalidParameter) << "the root is open";
  // With an overlapped record the call itself answers pending, and the real result is read from
  // the record.
  EXPECT_EQ(XContentClose(kRoot, kOverlappedRecord), kErrorIoPending);
  EXPECT_EQ(XGetOverlappedResult(kOverlappedRecord, 0, 1), kErrorSuccess);
  // The root is already closed, yet the call still answers pending. The failure shows up in the
  // record alone, so a caller that checks just the return value would miss it.
  EXPECT_EQ(XContentClose(kRoot, kOverlappedRecord), kErrorIoPending);
  EXPECT_EQ(XGetOverlappedResult(kOverlappedRecord, 0, 0), kErrorNotFound);
  EXPECT_EQ(Create(kContentCreateNew), kErrorFileExists);
  EXPECT_EQ(Create(kContentOpenAlways), kErrorSuccess);
  EXPECT_EQ(ReadBE<uint32_t>(kWords), kContentOpened);
  // The record's first word holds the result. Set to pending by hand and asked without waiting, it
  // must answer incomplete and not block.
  WriteBE<uint32_t>(kOverlappedRecord, kErrorIoPending);
  EXPECT_EQ(XGetOverlappedResult(kOverlappedRecord, 0, 0), kErrorIoIncomplete);
  // A zeroed record reads as finished with success, so even a waiting call returns at once instead
  // of hanging on an operation that was never begun.
  for (uint32_t word = 0; word < sizeof(XOverlapped); word += 4) WriteBE<uint32_t>(kOverlappedRecord + word, 0);
  EXPECT_EQ(XGetOverlappedResult(kOverlappedRecord, 0, 1), kErrorSuccess) << "a record no call started";
}

TEST_F(Content, EnumeratorsShareXEnumerateAndCloseHandle) {
  // Created out of order on purpose: the batches below must come back as a, b and then c.
  for (std::string_view name : {"b", "a", "c"}) {
    Describe(2, name);
    ASSERT_EQ(Create(kContentCreateAlways), kErrorSuccess);
    ASSERT_EQ(XContentClose(kRoot, 0), kErrorSuccess);
  }
  SetContentDeviceState(3, ContentDeviceState::kAbsent);
  EXPECT_EQ(XContentCreateEnumerator(0, 3, 1, 0, 2, kWords, kWords + 4), kErrorDeviceNotConnected);
  ASSERT_EQ(XContentCreateEnumerator(0, 2, 1, 0, 2, kWords, kWords + 4), kErrorSuccess);
  // The size reported is for a full batch, here two records, whatever number of packages exist.
  EXPECT_EQ(ReadBE<uint32_t>(kWords), 2 * sizeof(XContentData));
  const uint32_t handle = ReadBE<uint32_t>(kWords + 4);
  // A buffer for one record is too small for an enumerator made for two. The refusal consumes
  // nothing, as the next call still starts at "a".
  EXPECT_EQ(XEnumerate(handle, kBuffer, sizeof(XContentData), kWords + 8, 0), kErrorInsufficientBuffer);
  EXPECT_EQ(XEnumerate(handle, kBuffer, 2 * sizeof(XContentData), kWords + 8, 0), kErrorSuccess);
  EXPECT_EQ(ReadBE<uint32_t>(kWords + 8), 2u);
  rex::GuestRef<XContentData> items(kBuffer);
  EXPECT_STREQ(items[0].fileName, "a");
  EXPECT_STREQ(items[1].fileName, "b");
  EXPECT_EQ(items[1].displayName[0], u'T');
  // The last batch is short: one record is left of three, which is a success with a count of 1.
  // The end is reported by the call after it.
  EXPECT_EQ(XEnumerate(handle, kBuffer, 2 * sizeof(XContentData), kWords + 8, 0), kErrorSuccess);
  EXPECT_EQ(ReadBE<uint32_t>(kWords + 8), 1u);
  EXPECT_EQ(XEnumerate(handle, kBuffer, 2 * sizeof(XContentData), kWords + 8, 0), kErrorNoMoreFiles);
  // CloseHandle answers 1 for success, unlike the content calls, where success is kErrorSuccess.
  EXPECT_EQ(CloseHandle(handle), 1u);
  EXPECT_EQ(XEnumerate(handle, kBuffer, 2 * sizeof(XContentData), kWords + 8, 0), kErrorInvalidHandle);
}

TEST_F(Content, WithoutAUserDataRootEveryDeviceIsAbsent) {
  // Replaces the fixture's roots with empty ones while this test runs.
  vk8test::ScopedDataRoots none({});
  Describe(1, "p");
  EXPECT_EQ(Create(kContentCreateAlways), kErrorDeviceNotConnected);
  EXPECT_EQ(XContentGetDeviceState(1, 0), kErrorDeviceNotConnected);
  // An empty root joined with "content" would give a relative path, which resolves against the
  // working directory.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "content"))
      << "nothing lands in the working directory";
}

TEST_F(Content, CreateAlwaysKeepsTheOldPackageUntilTheNewOneIsClosed) {
  namespace fs = std::filesystem;
  const fs::path type = dir_.path() / "content" / "00000001" / "00000001";
  const fs::path package = type / "packages" / "slot";
  Describe(1, "slot");
  ASSERT_EQ(Create(kContentCreateNew), kErrorSuccess);
  // Written straight to the host folder while the package is open, as the game's own file calls
  // are not part of this test.
  dir_.Write("content/00000001/00000001/packages/slot/old.sav", "old save");
  ASSERT_EQ(XContentClose(kRoot, 0), kErrorSuccess);
  WriteBE<uint16_t>(kData + 8, u'N');  // the new package's display name
  auto title = [&] { return vk8test::ReadFile(type / "info" / "slot.title"); };
  auto package_files = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(package)) names.push_back(entry.path().filename().string());
    return names;
  };

  // A run that ends before the close keeps the old package whole.
  ASSERT_EQ(Create(kContentCreateAlways), kErrorSuccess);
  EXPECT_EQ(ReadBE<uint32_t>(kWords), kContentCreated);
  // The new package is built elsewhere, so the old file is still in place although the call
  // reported a created package.
  EXPECT_EQ(package_files(), std::vector<std::string>{"old.sav"});
  // Stands for the run ending: the open root is forgotten without the close that would publish the
  // new package.
  ResetContentDevices();
  EXPECT_EQ(package_files(), std::vector<std::string>{"old.sav"});
  EXPECT_EQ(title(), std::string("\0T", 2));

  // A closed one takes the old one's place, with its title.
  ASSERT_EQ(Create(kContentCreateAlways), kErrorSuccess);
  EXPECT_EQ(Create(kContentCreateAlways), kErrorInvalidParameter) << "the root is open";
  // A second root name gets past the check on open roots, so the refusal now comes from the
  // package itself being in use.
  WriteString(kRoot, "other");
  EXPECT_EQ(Create(kContentCreateAlways), kErrorSharingViolation) << "replacing a package open elsewhere";
  // The root has to be "save" again, or the close below would look for a root that was not opened.
  WriteString(kRoot, "save");
  EXPECT_EQ(XContentDelete(0, kData, 0), kErrorSharingViolation);
  ASSERT_EQ(XContentClose(kRoot, 0), kErrorSuccess);
  // Nothing was written to the new package, so its folder is empty. The folder must exist, though,
  // since directory_iterator throws on a path that does not.
  EXPECT_TRUE(package_files().empty());
  EXPECT_EQ(title(), std::string("\0N", 2));
  EXPECT_FALSE(fs::exists(type / "info" / "slot.title.part"));
  std::vector<std::string> staged;
  // Empty folders may stay in the staging area; files may not.
  for (const auto& entry : fs::recursive_directory_iterator(type / "staging")) {
    if (!entry.is_directory()) staged.push_back(entry.path().string());
  }
  EXPECT_TRUE(staged.empty());
}

// Once the new package has taken the old one's place, a display name that
// cannot be written keeps the old name, and the close does not report the
// package, which is on the disk, as failed.
TEST_F(Content, ADisplayNameThatCannotBeWrittenAfterTheSwapKeepsTheNewPackage) {
  namespace fs = std::filesystem;
  const fs::path type = dir_.path() / "content" / "00000001" / "00000001";
  vk8test::LogCapture log;
  Describe(1, "slot");
  ASSERT_EQ(Create(kContentCreateNew), kErrorSuccess);
  dir_.Write("content/00000001/00000001/packages/slot/save.dat", "old");
  ASSERT_EQ(XContentClose(kRoot, 0), kErrorSuccess);
  WriteBE<uint16_t>(kData + 8, u'N');
  ASSERT_EQ(Create(kContentCreateAlways), kErrorSuccess);
  // The content of a package under replacement lives in staging/new until the close, so this is
  // the file that must show up in packages afterwards.
  dir_.Write("content/00000001/00000001/staging/new/slot/save.dat", "new");
  // A folder with something in it blocks the path of the temporary title file: it can be neither
  // opened as a file nor removed by a plain remove.
  fs::create_directories(type / "info" / "slot.title.part" / "in the way");
  EXPECT_EQ(XContentClose(kRoot, 0), kErrorSuccess);
  EXPECT_EQ(vk8test::ReadFile(type / "packages" / "slot" / "save.dat"), "new");
  EXPECT_EQ(vk8test::ReadFile(type / "info" / "slot.title"), std::string("\0T", 2));
  EXPECT_TRUE(log.Contains("[content] the display name of package slot could not be written: it keeps the old one"));
}

TEST_F(Content, AThumbnailThatCannotBeWrittenLeavesTheOldOne) {
  namespace fs = std::filesystem;
  const fs::path info = dir_.path() / "content" / "00000001" / "00000001" / "info";
  Describe(1, "slot");
  ASSERT_EQ(Create(kContentCreateNew), kErrorSuccess);
  ASSERT_EQ(XContentClose(kRoot, 0), kErrorSuccess);
  // The length is passed separately, so the bytes need no terminator.
  WriteBytes(kBuffer, "first", 5);
  ASSERT_EQ(XContentSetThumbnail(0, kData, kBuffer, 5, 0), kErrorSuccess);
  fs::create_directories(info / "slot.thumb.part");  // the file beside cannot be made
  WriteBytes(kBuffer, "second", 6);
  EXPECT_EQ(XContentSetThumbnail(0, kData, kBuffer, 6, 0), kErrorAccessDenied);
  EXPECT_EQ(vk8test::ReadFile(info / "slot.thumb"), "first");
  // Clears the obstacle, which works with a plain remove because this folder is empty. The same
  // call then succeeds, so the earlier failure left nothing behind that blocks a retry.
  fs::remove(info / "slot.thumb.part");
  EXPECT_EQ(XContentSetThumbnail(0, kData, kBuffer, 6, 0), kErrorSuccess);
  EXPECT_EQ(vk8test::ReadFile(info / "slot.thumb"), "second");
  EXPECT_FALSE(fs::exists(info / "slot.thumb.part"));
}

}  // namespace
}  // namespace console
