/*
 * Runs storage tasks one call at a time under test control. A run submits a task kind and then
 * repeats frames until the runner returns 1; each frame ends by waiting until the file layer has
 * no step requests left, so the next call finds them settled. The helpers share one task and one
 * request block at fixed guest addresses, which SetUp claims before it resets the storage state.
 */
#include "storage_test.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "console/content.h"
#include "console/xnotify.h"
#include "game/file_io/file_layer.h"
#include "game/save_data/save_data.h"

namespace save_test {

using namespace game;

void StorageTest::SetUp() {
  FileIoTest::SetUp();
  vk8test::InstallRoutines(&RegisterSaveDataRoutines);
  WriteSaveDataTables();
  WriteSaveDataImageData();
  console::ResetContentDevices();
  auto watch = GuestRef<DeviceWatch>(kDeviceWatch);
  // Drop what earlier tests left for the listener.
  const uint32_t id = ResultWord(), parameter = ResultWord();
  while (console::XNotifyGetNext(watch->listener, 0, id, parameter) != 0) {
  }
  watch->watchEnabled = 0;
  Claim(kStorageTaskAddress, sizeof(StorageTask));
  Claim(kStorageRequestAddress, kSaveDataAreaEnd - kStorageRequestAddress);
  ResetStorageState();
  SetStorageDevice(0, kDevice);
}

void StorageTest::TearDown() {
  SetDeviceArrivalCallback(0, 0);
  SetDeviceRemovalCallback(0, 0);
  console::ResetContentDevices();
  FileIoTest::TearDown();
}

void StorageTest::AwaitStepRequests() {
  vk8test::AwaitTrue([] { return StorageStepRequestsLeft(); });
}

void StorageTest::Names(std::u16string_view display, std::string_view package) {
  auto task = GuestRef<StorageTask>(kStorageTaskAddress);
  for (std::size_t i = 0; i < display.size(); ++i) task->displayName[i] = display[i];
  // The zero goes at index display.size(), so the name must leave one unit free in displayName.
  task->displayName[display.size()] = 0;
  StorageRequestBlock()->displayName = kStorageTaskAddress + offsetof(StorageTask, displayName);
  StorageRequestBlock()->packageName = Text(package);
}

uint32_t StorageTest::Frame() {
  const uint32_t status = RunStorageTask(StorageTaskObject());
  AwaitStepRequests();
  return status;
}

// `calls` counts frames already run, so RunOn(3) that ends on its second frame returns 5.
int StorageTest::RunOn(int calls, int limit) {
  while (calls < limit) {
    ++calls;
    if (Frame() == 1) return calls;
  }
  ADD_FAILURE() << "the task did not end";
  return calls;
}

int StorageTest::Run(uint32_t kind) {
  EXPECT_EQ(SubmitStorageTask(StorageTaskObject(), kind), 0);
  return RunOn();
}

void StorageTest::Attach() {
  EnableDeviceWatch();
  Run(1);
  ASSERT_EQ(Storage()->devicePresent[0], 1);
}

std::string StorageTest::Flags() {
  std::string out;
  // The flags are read as consecutive bytes from deviceMissing on and must stay adjacent: byte 0
  // prints as 301, byte 3 as 304.
  const uint8_t* flags = &Task()->deviceMissing;
  for (uint32_t i = 0; i < kStorageOutcomeFlagCount; ++i) {
    if (flags[i]) out += std::to_string(301 + i) + " ";
  }
  return out;
}

std::filesystem::path StorageTest::PackageFolder(std::string_view package) {
  // Eight hex digits and the closing zero: device 1 gives 00000001.
  char device[9];
  std::snprintf(device, sizeof(device), "%08X", kDevice);
  return dir_.path() / "content" / device / "00000001" / "packages" / std::string(package);
}

std::string StorageTest::ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace save_test
