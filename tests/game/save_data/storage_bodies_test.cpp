// The bodies of the device check, save examination and progress save write
// and read tasks, run frame by frame through the task object on real
// packages of the content store.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "console/content.h"
#include "console/files.h"
#include "console/status.h"
#include "game/file_io/file_layer.h"
#include "game/save_data/save_data_area.h"
#include "game/save_data/storage_task_bodies.h"
#include "storage_test.h"

namespace save_test {
namespace {

using namespace game;
namespace fs = std::filesystem;

constexpr uint32_t kStorageBodiesTask = kStorageTaskAddress;
constexpr uint32_t kSaveData = 0x40500000;
constexpr uint32_t kReadBuffer = 0x40600000;
constexpr uint32_t kThumbnail = 0x40700000;
// The result the examination of the progress save leaves when there is no package to open.
constexpr int32_t kContentMissing = -0x2000006;

// Runs the tasks for the single "progress" package: kind 1 checks the device, 2 reads its free
// space, 3 examines the save, 4 writes it and 5 reads it.
class StorageBodiesTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    StartStorageTask(kStorageBodiesTask, 0);
    auto t = Task();
    const std::u16string_view title = u"Progress";
    for (std::size_t i = 0; i < title.size(); ++i) t->displayName[i] = title[i];
    Claim(kSaveData, 0x1000);
    Claim(kReadBuffer, 0x1000);
    Claim(kThumbnail, 0x100);
    // 13 is odd, so 256 bytes in a row all differ; byte 5, checked after a failed write, is 66.
    for (uint32_t i = 0; i < 0x1000; ++i) WriteBE<uint8_t>(kSaveData + i, uint8_t(i * 13 + 1));
    WriteBytes(kThumbnail, "PNGDATA!", 8);
  }
  // Fills in everything a write needs each time, because dataSize is both input and output and an
  // earlier task may have changed it.
  void PrepareWrite(uint32_t size) {
    auto t = Task();
    t->data = kSaveData;
    t->dataSize = size;
    t->thumbnail = kThumbnail;
    t->thumbnailSize = 8;
    t->toWrite.first = 0xABCD;
    t->toWrite.second = 77;
    // Six bytes: the five letters and their terminator.
    std::memcpy(t->toWrite.text, "Racer", 6);
    t->toWrite.packs[2] = 1;
  }
  int Write(uint32_t size) {
    PrepareWrite(size);
    return Run(4);
  }
  fs::path Package() { return PackageFolder("progress"); }
};

TEST_F(StorageBodiesTest, KindOneEndsWithTheCheckCodeAndNoFlags) {
  EnableDeviceWatch();
  Run(1);
  EXPECT_EQ(Task()->result, 0);
  EXPECT_EQ(Task()->failed, 0);
  console::SetContentDeviceState(kDevice, console::ContentDeviceState::kAbsent);
  Run(1);
  EXPECT_EQ(Task()->result, 1167);
  EXPECT_EQ(Flags(), "");
}

TEST_F(StorageBodiesTest, KindTwoReadsTheFreeSpaceOrFlagsADisconnectedDevice) {
  EnableDeviceWatch();
  // Set to 1 beforehand so that the 0 found afterwards shows the task cleared it.
  Storage()->deviceReattached[0] = 1;
  Run(2);
  EXPECT_EQ(Task()->failed, 0);
  EXPECT_EQ(Storage()->deviceReattached[0], 0);
  EXPECT_GT(Storage()->deviceFreeKB[0], 0u);
  EXPECT_EQ(Flags(), "");
  console::SetContentDeviceState(kDevice, console::ContentDeviceState::kAbsent);
  // A marker value: any device-data request would replace it with the real free space.
  Storage()->deviceFreeKB[0] = 12345;
  EXPECT_LE(Run(2), 2) << "no retry: judged as soon as the one check ends";
  EXPECT_EQ(Flags(), "302 ");
  EXPECT_EQ(Task()->failed, 0);
  EXPECT_EQ(Storage()->deviceFreeKB[0], 12345u) << "no device-data request";
}

TEST_F(StorageBodiesTest, WritingThenExaminingAndReadingTheProgressSave) {
  Attach();
  const int write_calls = Write(1000);
  EXPECT_EQ(write_calls, 181);
  EXPECT_EQ(Task()->failed, 0) << Flags();
  EXPECT_EQ(Flags(), "");
  EXPECT_EQ(Storage()->deviceChanged[0], 0);
  const std::string name(Task()->toWrite.name);
  ASSERT_EQ(name.size(), kSaveFileNameLength);
  EXPECT_EQ(fs::file_size(Package() / name), 1000u);

  // Examined with the size it should have.
  std::memset(&Task()->found, 0xEE, sizeof(SaveSummary));
  // For an examination these are the sizes the save ought to have, which it compares with what is
  // on the device.
  Task()->dataSize = 1000;
  Task()->thumbnailSize = 8;
  EXPECT_EQ(Run(3), 61);
  EXPECT_EQ(Flags(), "304 ");
  EXPECT_EQ(Task()->found.valid, 1);
  EXPECT_EQ(Task()->found.damaged, 0);
  EXPECT_EQ(Task()->found.sizeKB, 96 + 16 + 16);
  EXPECT_EQ(std::string(Task()->found.name), name);
  EXPECT_EQ(Task()->found.first, 0xABCDu) << "parsed from the name";
  EXPECT_EQ(Task()->found.second, 77u);
  EXPECT_EQ(std::string(Task()->found.text), "Racer");
  EXPECT_EQ(Task()->found.packs[2], 1);
  EXPECT_GT(Task()->found.year, 2000);

  // Read back in full.
  Task()->data = kReadBuffer;
  Task()->dataSize = 1000;
  EXPECT_EQ(Run(5), 61);
  EXPECT_EQ(Flags(), "304 ");
  EXPECT_EQ(Task()->failed, 0);
  EXPECT_EQ(Task()->dataSize, 1000u);
  EXPECT_EQ(GuestBytes(kReadBuffer, 1000), GuestBytes(kSaveData, 1000));

  // Examined expecting another size: damaged.
  Task()->dataSize = 999;
  Run(3);
  EXPECT_EQ(Flags(), "304 305 ");
  EXPECT_EQ(Task()->found.damaged, 1);

  // Read expecting more than is there.
  Task()->dataSize = 2000;
  // The buffer was claimed with 0x1000 bytes, so asking for 2000 stays inside it; the shortfall is
  // in the file, which holds 1000.
  Run(5);
  EXPECT_EQ(Flags(), "304 305 ");
  EXPECT_EQ(Task()->failed, 1);
  EXPECT_EQ(Task()->found.damaged, 1);
  EXPECT_EQ(Task()->dataSize, 1000u) << "the bytes read";
}

TEST_F(StorageBodiesTest, ExaminingWithoutASaveEndsOnTheSixtyFirstCallAndStillChecksTheSpace) {
  Attach();
  Task()->dataSize = 1000;
  EXPECT_EQ(Run(3), 61);
  EXPECT_EQ(Task()->failed, 1);
  EXPECT_EQ(Task()->result, kContentMissing);
  EXPECT_EQ(Flags(), "308 309 ") << "no save; the device was chosen and nothing saved since";
  // A save larger than the device: no room, not even with nothing to replace.
  Task()->dataSize = 0xFFFFF000u;
  Run(3);
  EXPECT_EQ(Flags(), "306 307 308 309 ");
}

TEST_F(StorageBodiesTest, RoomForAReplacementOnlyIsTold) {
  Attach();
  Write(1000);  // the old save takes 96 + 16 + 16 KB
  auto t = Task();
  t->dataSize = 1000;
  t->thumbnailSize = 8;
  Run(3);
  ASSERT_EQ(Flags(), "304 ");
  const uint32_t free_kb = Storage()->deviceFreeKB[0];
  // Also keeps the unsigned subtraction of 96 below from wrapping.
  ASSERT_GT(free_kb, 200u);
  // A new save that needs 16 to 31 KB more than is free: the old one's 128
  // make room.
  t->dataSize = ((free_kb - 96 + 15) / 16 * 16) * 1024;
  ASSERT_GT(GetSaveSizeKB(kStorageBodiesTask), int32_t(free_kb));
  ASSERT_LE(GetSaveSizeKB(kStorageBodiesTask), int32_t(free_kb) + 128);
  Run(3);
  EXPECT_EQ(Storage()->deviceFreeKB[0], free_kb);
  EXPECT_EQ(Flags(), "304 305 306 ") << "another size, so damaged too; room when replacing";
}

TEST_F(StorageBodiesTest, ADeviceAttachedAgainDuringTheExaminationFailsIt) {
  Attach();
  ASSERT_EQ(SubmitStorageTask(kStorageBodiesTask, 3), 0);
  // Frames that return 0 leave the task running, so the attach below arrives in the middle of the
  // examination. The five frames are handed to RunOn to keep the count right.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0u);
  OnDeviceAttached(0, 0);
  EXPECT_LT(RunOn(5), 60) << "at once";
  EXPECT_EQ(Task()->failed, 1);
  EXPECT_EQ(Flags(), "302 ");
}

TEST_F(StorageBodiesTest, ADeviceRemovedDuringTheWriteEndsItAtOnceWithTheDeviceMissing) {
  Attach();
  PrepareWrite(100);
  ASSERT_EQ(SubmitStorageTask(kStorageBodiesTask, 4), 0);
  // The package is created; then the device goes.
  ASSERT_EQ(Frame(), 0u);
  ASSERT_EQ(Frame(), 0u);
  // Makes sure the write has got past creating the package; earlier than that, the test would
  // cover a failed create instead.
  ASSERT_GE(uint32_t(GuestRef<StorageBodies>(kStorageBodiesAddress)->write.state), 3u);
  console::SetContentDeviceState(kDevice, console::ContentDeviceState::kAbsent);
  OnDeviceRemoved(0, 0);
  EXPECT_LT(RunOn(2), 180) << "no wait for the 180 calls";
  EXPECT_EQ(Task()->failed, 1);
  // rfind from position 0 tests for a prefix: 301 must come first, and other flags may follow.
  EXPECT_EQ(Flags().rfind("301 ", 0), 0u) << Flags();
}

TEST_F(StorageBodiesTest, AFailedWriteKeepsTheOldSave) {
  Attach();
  Write(1000);
  const std::string name(Task()->toWrite.name);
  console::FailFileCall(console::FileCall::kWriteFile, console::kErrorDiskFull);
  // The new payload is all zeros, so a byte of it that reached the old save would differ from the
  // pattern checked below.
  for (uint32_t i = 0; i < 1000; ++i) WriteBE<uint8_t>(kSaveData + i, 0);
  EXPECT_EQ(Write(1000), 181);
  EXPECT_EQ(Task()->failed, 1);
  EXPECT_EQ(Flags(), "302 ");
  std::string old = ReadHostFile(Package() / name);
  ASSERT_EQ(old.size(), 1000u);
  EXPECT_EQ(uint8_t(old[5]), uint8_t(5 * 13 + 1)) << "the first save's bytes";
}

TEST_F(StorageBodiesTest, ReadingWithoutAPackageReportsADamagedSave) {
  Attach();
  Task()->data = kReadBuffer;
  Task()->dataSize = 1000;
  Run(5);
  // A read reports a missing package as a save that is present but damaged, where an examination
  // answers with 308, no save.
  EXPECT_EQ(Flags(), "304 305 ");
  EXPECT_EQ(Task()->failed, 1);
  EXPECT_EQ(Task()->dataSize, 0u);
}

}  // namespace
}  // namespace save_test
