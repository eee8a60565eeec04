// The storage request steps, frame by frame on real packages of the content
// store: one call per frame until a step reports its end.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "console/files.h"
#include "console/status.h"
#include "game/file_io/file_layer.h"
#include "storage_test.h"

namespace save_test {
namespace {

using namespace game;
namespace fs = std::filesystem;

constexpr uint32_t kListing = 0x40400000;
constexpr uint32_t kSizes = 0x40410000;

// Drives the request steps directly, without a task. Each helper fills in the shared request block
// and runs a step to its end; the outcome is then read through ErrorFlag and ResultCode, which the
// next step overwrites.
class StorageStepsTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    Names(u"Progress", "progress");
    // Room for four records, which is the largest capacity the tests ask for.
    Claim(kListing, 4 * kFindRecordSize);
  }
  // Writes `bytes` as the file `name` of the open package.
  void WriteFileStep(std::string_view name, std::string_view bytes) {
    WriteBytes(kData, bytes.data(), bytes.size());
    StorageRequestBlock()->data = kData;
    StorageRequestBlock()->size = uint32_t(bytes.size());
    BuildRequestPath(kStorageRequestAddress, Text(name));
    RunToEnd(&StepWriteFile);
  }
  // A package holding the files, closed.
  void MakePackage(std::initializer_list<std::pair<std::string_view, std::string_view>> files) {
    RunToEnd(&StepCreateContent);
    ASSERT_EQ(ErrorFlag(), 0);
    for (const auto& [name, bytes] : files) {
      WriteFileStep(name, bytes);
      ASSERT_EQ(ErrorFlag(), 0) << name;
    }
    RunToEnd(&StepCloseContent);
    ASSERT_EQ(ErrorFlag(), 0);
  }
  // The package must be open. When the listing succeeds, ResultCode is the number of records
  // stored, at most `capacity`.
  void List(int32_t capacity, std::string_view pattern = "*") {
    StorageRequestBlock()->pattern = Text(pattern);
    StorageRequestBlock()->listing = kListing;
    StorageRequestBlock()->listingCapacity = capacity;
    RunToEnd(&StepListFiles);
  }
  std::string Listed(uint32_t index) {
    // A record starts with the file name as a terminated string, and records follow each other
    // kFindRecordSize bytes apart.
    return std::string(reinterpret_cast<const char*>(rex::GuestToHost(kListing + kFindRecordSize * index)));
  }
};

TEST_F(StorageStepsTest, APackageIsWrittenOpenedListedAndReadBack) {
  MakePackage({{"data.bin", "0123456789"}});
  EXPECT_EQ(ReadHostFile(PackageFolder("progress") / "data.bin"), "0123456789");

  RunToEnd(&StepOpenContent);
  ASSERT_EQ(ErrorFlag(), 0);
  List(4);
  EXPECT_EQ(ErrorFlag(), 0);
  EXPECT_EQ(ResultCode(), 1);
  EXPECT_EQ(Listed(0), "data.bin");
  EXPECT_EQ(ReadBE<uint32_t>(kListing + 260), 10u) << "the listed size";
  // The name is matched as a prefix, so "data" finds "data.bin". The underscore in "dat_" below is
  // an ordinary character, and a count of 0 gives -1 even for the empty name that matches
  // anything.
  EXPECT_EQ(FindListedFile(kListing, 1, Text("data")), 0);
  EXPECT_EQ(FindListedFile(kListing, 1, Text("")), 0) << "an empty name matches the first";
  EXPECT_EQ(FindListedFile(kListing, 1, Text("dat_")), -1);
  EXPECT_EQ(FindListedFile(kListing, 0, Text("")), -1);

  BuildRequestPath(kStorageRequestAddress, Text("data.bin"));
  EXPECT_STREQ(StorageRequestBlock()->path, "save:\\data.bin");
  RunToEnd(&StepOpenFileForRead);
  ASSERT_EQ(ErrorFlag(), 0);
  // For an open, the result code is the handle itself, which the step also keeps in the request
  // block for the read and the close.
  EXPECT_EQ(StorageRequestBlock()->fileHandle, ResultCode());
  Claim(kData + 0x100, 64);
  StorageRequestBlock()->data = kData + 0x100;
  // More than the file holds. Reading 10 of 64 bytes is no error, and `size` is cut down to the
  // count read.
  StorageRequestBlock()->size = 64;
  RunToEnd(&StepReadFile);
  EXPECT_EQ(ErrorFlag(), 0);
  EXPECT_EQ(ResultCode(), 10);
  EXPECT_EQ(StorageRequestBlock()->size, 10u);
  EXPECT_EQ(GuestBytes(kData + 0x100, 10), "0123456789");
  // The file is closed before the package that contains it.
  RunToEnd(&StepCloseFile);
  EXPECT_EQ(ErrorFlag(), 0);
  RunToEnd(&StepCloseContent);
  EXPECT_EQ(ErrorFlag(), 0);
}

TEST_F(StorageStepsTest, AListingOfCapacityOneRunsNoFindNext) {
  MakePackage({{"a.bin", "a"}, {"b.bin", "b"}});
  RunToEnd(&StepOpenContent);
  // Marks the first byte after the one record allowed. A step that fetched a second file
  // regardless of capacity would overwrite it.
  WriteBE<uint8_t>(kListing + kFindRecordSize, 0x7E);  // record 1 stays as it is
  List(1);
  EXPECT_EQ(ErrorFlag(), 0);
  EXPECT_EQ(ResultCode(), 1);
  EXPECT_EQ(ReadBE<uint8_t>(kListing + kFindRecordSize), 0x7E);
  List(4);
  EXPECT_EQ(ResultCode(), 2) << "the end of the listing ends it";
  EXPECT_EQ(StorageStepGlobals()->list.state, 0u);
  RunToEnd(&StepCloseContent);
}

TEST_F(StorageStepsTest, AFailingFindFirstReportsItsCode) {
  // The step must go back to its idle state 0 even after failing, or the next listing would carry
  // on in the middle of this one.
  List(4);  // no package open: the save device does not exist
  EXPECT_EQ(ErrorFlag(), 1);
  EXPECT_LT(ResultCode(), 0);
  EXPECT_EQ(StorageStepGlobals()->list.state, 0u);
  EXPECT_EQ(StorageStepGlobals()->list.findHandle, 0) << "no search to close";
}

TEST_F(StorageStepsTest, DeviceDataFailingStillStoresTheFreeSpace) {
  auto data = StorageStepGlobals()->deviceData;
  // The extra 1023 bytes show that the free space is rounded down: 5 MiB and 1023 bytes give 5120
  // KB, not 5121. The value is planted here because the refused request below does not supply one.
  data.freeBytes = 5 * 1024 * 1024 + 1023;
  StorageStepGlobals()->deviceData = data;
  // The monitor is off: the device-data request answers 0.
  RunToEnd(&StepReadDeviceData);
  EXPECT_EQ(ErrorFlag(), 1);
  EXPECT_EQ(Storage()->deviceFreeKB[0], 5u * 1024);
  EnableDeviceWatch();
  RunToEnd(&StepReadDeviceData);
  EXPECT_EQ(ErrorFlag(), 0);
  EXPECT_GT(Storage()->deviceFreeKB[0], 0u);
}

TEST_F(StorageStepsTest, TheDeviceCheckNeverJudgesItsCode) {
  // Set beforehand so that the 0 below shows the step clearing the flag. An absent device leaves
  // the flag at 0 too and is seen in the result code alone.
  Storage()->errorFlag = 1;
  EnableDeviceWatch();
  RunToEnd(&StepCheckDevice);
  EXPECT_EQ(ErrorFlag(), 0);
  EXPECT_EQ(ResultCode(), 0);
  console::SetContentDeviceState(kDevice, console::ContentDeviceState::kAbsent);
  RunToEnd(&StepCheckDevice);
  EXPECT_EQ(ErrorFlag(), 0);
  EXPECT_EQ(ResultCode(), 1167);
}

TEST_F(StorageStepsTest, AShortWriteIsReportedClosesTheFileAndKeepsTheOldPackageWhole) {
  MakePackage({{"data.bin", "first save"}});
  RunToEnd(&StepCreateContent);  // the replacement
  // Lets 4 of the 11 bytes of "second save" through, so the write itself succeeds but comes up
  // short.
  console::LimitNextFileWrite(4);
  WriteFileStep("data.bin", "second save");
  EXPECT_EQ(ErrorFlag(), 1);
  EXPECT_EQ(ResultCode(), 4) << "the bytes written";
  EXPECT_EQ(StorageStepGlobals()->write.state, 0u) << "closed and idle";
  // Cleared by hand so that the flag seen after the close belongs to the close and not to the
  // short write.
  Storage()->errorFlag = 0;
  RunToEnd(&StepCloseContent);
  EXPECT_EQ(ErrorFlag(), 1) << "the replacement is dropped";
  EXPECT_LT(ResultCode(), 0);
  EXPECT_EQ(ReadHostFile(PackageFolder("progress") / "data.bin"), "first save");

  // A failed write the same.
  RunToEnd(&StepCreateContent);
  console::FailFileCall(console::FileCall::kWriteFile, console::kErrorDiskFull);
  WriteFileStep("data.bin", "third save");
  EXPECT_EQ(ErrorFlag(), 1);
  RunToEnd(&StepCloseContent);
  EXPECT_EQ(ErrorFlag(), 1);
  EXPECT_EQ(ReadHostFile(PackageFolder("progress") / "data.bin"), "first save");

  // A whole write replaces it.
  RunToEnd(&StepCreateContent);
  WriteFileStep("data.bin", "fourth save");
  EXPECT_EQ(ErrorFlag(), 0);
  RunToEnd(&StepCloseContent);
  EXPECT_EQ(ErrorFlag(), 0);
  EXPECT_EQ(ReadHostFile(PackageFolder("progress") / "data.bin"), "fourth save");
}

TEST_F(StorageStepsTest, ContentSizesRoundEachFileUpTo16KiB) {
  auto size = [&](std::initializer_list<uint32_t> sizes) {
    // Lays the sizes out as consecutive big-endian words, the form in which ContentSizeKB reads
    // its list.
    uint32_t at = kSizes;
    for (uint32_t s : sizes) {
      WriteBE<uint32_t>(at, s);
      at += 4;
    }
    return ContentSizeKB(0, kSizes, int32_t(sizes.size()));
  };
  // Files of zero bytes take no block, which leaves the fixed 96.
  EXPECT_EQ(size({0, 0}), 96);
  EXPECT_EQ(size({1, 1}), 128);
  // 16384 bytes fill exactly one block, and a single byte more takes a second: 96 + 16 + 32 = 144.
  EXPECT_EQ(size({16384, 16385}), 144);
  EXPECT_EQ(ContentSizeKB(0, kSizes, 0), 96);
  // A negative count is treated like an empty list.
  EXPECT_EQ(ContentSizeKB(0, kSizes, -2), 96);
}

}  // namespace
}  // namespace save_test
