// The storage task object: opening and closing, submissions, the runner,
// the device monitor and the queries the save driver reads.
#include <gtest/gtest.h>

#include "console/content.h"
#include "console/status.h"
#include "game/file_io/file_layer.h"
#include "storage_test.h"

namespace save_test {
namespace {

using namespace game;

constexpr uint32_t kTask = kStorageTaskAddress;

// Adds nothing to the shared fixture. Unlike the fixtures that open the task in SetUp, it leaves
// that to each test, because some need to see it closed.
class StorageTaskTest : public StorageTest {
 protected:
};

TEST_F(StorageTaskTest, OpeningResetsTheResultsAndSwitchesTheDeviceMonitorOn) {
  vk8test::LogCapture log;
  auto t = Task();
  // Everything from here to the call that opens the task is set to a value opening must change, so
  // the checks after it cannot pass on memory that was zero already.
  t->saveFound = 1;
  t->deviceChanged = 1;
  t->found.valid = 1;
  t->slots[59].present = 1;
  t->slotCount = 7;
  t->slotPosition = 99;
  Storage()->devicePresent[1] = 1;
  Storage()->deviceReattached[2] = 0;
  StartStorageTask(kTask, 0);
  EXPECT_EQ(t->open, 1);
  EXPECT_EQ(t->status, 1u);
  EXPECT_EQ(t->kind, 0u);
  // None of these should be set, so a sum of 0 covers all four at once.
  EXPECT_EQ(t->saveFound + t->deviceChanged + t->found.valid + t->slots[59].present, 0);
  EXPECT_EQ(t->slotCount, 0);
  EXPECT_EQ(t->slotPosition, 0);
  EXPECT_EQ(Storage()->devicePresent[1], 0);
  EXPECT_EQ(Storage()->deviceReattached[2], 1);
  EXPECT_EQ(GuestRef<DeviceWatch>(kDeviceWatch)->watchEnabled, 1u);
  EXPECT_TRUE(log.Contains("[save] storage task open: user 0, device monitor on"));

  // The monitor's callbacks are ours: a first check reports the device.
  const uint32_t word = ResultWord();
  EXPECT_EQ(AwaitResult(ContentRequestCheckDevice(kDevice, 0, word), word), 0);
  EXPECT_EQ(Storage()->devicePresent[0], 1);
  // Mapping a device-not-connected error does more than translate the code: it also marks the
  // device as gone and as changed.
  MapIoError(console::kErrorDeviceNotConnected, kDevice);
  EXPECT_EQ(Storage()->devicePresent[0], 0);
  EXPECT_EQ(Storage()->deviceChanged[0], 1);

  EndStorageTask(kTask);
  EXPECT_EQ(t->open, 0);
  EXPECT_EQ(GuestRef<DeviceWatch>(kDeviceWatch)->watchEnabled, 0u);
  EXPECT_EQ(ContentRequestCheckDevice(kDevice, 0, 0), -7) << "the monitor is off";
}

TEST_F(StorageTaskTest, SubmissionsAreRefusedUnlessTheTaskIsOpenAndIdle) {
  auto t = Task();
  EXPECT_EQ(SubmitStorageTask(kTask, 1), -1) << "closed";
  EXPECT_EQ(t->failed, 1);
  EXPECT_EQ(t->kind, 0u);
  StartStorageTask(kTask, 0);
  // The kinds on either side of the valid range 1 to 12, and one far outside it.
  for (uint32_t kind : {0u, 13u, 99u}) {
    // Reset in each round so that every refusal has to set it again.
    t->failed = 0;
    EXPECT_EQ(SubmitStorageTask(kTask, kind), -1) << kind;
    EXPECT_EQ(t->failed, 1);
    EXPECT_EQ(t->kind, 0u);
  }
  EXPECT_EQ(SubmitStorageTask(kTask, 3), 0);
  // An accepted submission clears the failure left by the refusals before it.
  EXPECT_EQ(t->failed, 0);
  EXPECT_EQ(SubmitStorageTask(kTask, 4), -1) << "a kind is set";
  // The refused submission sets `failed` but leaves the kind already waiting in place.
  EXPECT_EQ(t->kind, 3u);
  EXPECT_EQ(t->failed, 1);
}

TEST_F(StorageTaskTest, AnIdleRunFinishesAndAFinishedTaskCopiesItsResult) {
  auto t = Task();
  StartStorageTask(kTask, 0);
  t->failed = 0;
  t->result = 1234;
  EXPECT_EQ(RunStorageTask(kTask), 1u);
  EXPECT_EQ(t->failed, 0);
  EXPECT_EQ(t->result, 1234) << "kind 0 leaves the result as it is";
  // A slot read of a position outside the (empty) table finishes at once:
  // the storage state's error flag and result code are copied.
  Storage()->errorFlag = 1;
  Storage()->resultCode = -77;
  t->slotPosition = 0;
  ASSERT_EQ(SubmitStorageTask(kTask, 8), 0);
  EXPECT_EQ(RunStorageTask(kTask), 1u);
  EXPECT_EQ(t->kind, 0u);
  EXPECT_EQ(t->failed, 1);
  EXPECT_EQ(t->result, -77);
}

TEST_F(StorageTaskTest, TheFreeSlotIsTheFirstGapOrTheNextPosition) {
  auto t = Task();
  // Numbers the entries in position order. The search relies on that order: the first position
  // whose slot number differs from it is a gap, so 0, 1, 3 gives 2.
  auto slots = [&](std::initializer_list<int> numbers) {
    int j = 0;
    for (int n : numbers) t->slots[j++].slotNumber = uint8_t(n);
    t->slotCount = j;
  };
  slots({0, 1, 3});
  EXPECT_EQ(FindFreeSaveSlot(kTask), 2);
  slots({0, 1, 2});
  EXPECT_EQ(FindFreeSaveSlot(kTask), 3);
  for (int j = 0; j < kSaveSlotCount; ++j) t->slots[j].slotNumber = uint8_t(j);
  t->slotCount = kSaveSlotCount;
  EXPECT_EQ(FindFreeSaveSlot(kTask), -1);
  t->slotCount = 0;
  EXPECT_EQ(FindFreeSaveSlot(kTask), 0);
  // A negative count is treated as an empty table.
  t->slotCount = -4;
  EXPECT_EQ(FindFreeSaveSlot(kTask), 0);
}

TEST_F(StorageTaskTest, SizesFreeSpaceAndTheChosenDevice) {
  auto t = Task();
  t->dataSize = 1;
  t->thumbnailSize = 0;
  // One byte takes a whole 16 KB block and the empty thumbnail none: 96 + 16 = 112. Below, 16384
  // and 16385 bytes give 96 + 16 + 32 = 144.
  EXPECT_EQ(GetSaveSizeKB(kTask), 112);
  t->dataSize = 16384;
  t->thumbnailSize = 16385;
  EXPECT_EQ(GetSaveSizeKB(kTask), 144);

  Storage()->deviceFreeKB[0] = 5000;
  EXPECT_EQ(GetDeviceFreeKB(), 0u) << "not present";
  // The stored free space is kept while the device is away and simply reported as 0, so attaching
  // brings the 5000 back without a new request. The arguments are arbitrary, and device entry 0 is
  // affected all the same.
  OnDeviceAttached(7, 7);
  EXPECT_EQ(GetDeviceFreeKB(), 5000u);
  OnDeviceRemoved(7, 7);
  EXPECT_EQ(GetDeviceFreeKB(), 0u);

  Storage()->deviceChanged[0] = 0;
  SetStorageDevice(0, kDevice);
  EXPECT_EQ(Storage()->deviceChanged[0], 0) << "the same id";
  // A different id counts as a change of device; choosing the same one above did not.
  SetStorageDevice(0, 2);
  EXPECT_EQ(Storage()->deviceChanged[0], 1);
  EXPECT_EQ(Storage()->deviceId[0], 2u);
  SetStorageUser(0, 3);
  EXPECT_EQ(StorageRequestBlock()->consoleUser, 3u);
}

TEST_F(StorageTaskTest, TheDeviceCheckAsksTheConsoleOnlyForARealDevice) {
  int calls = 0;
  uint32_t answer = 0;
  // Stands in for the console call, counting its uses. `answer` is captured by reference, so
  // assigning to it later changes the next reply; r4 holds the second argument and r3 the return
  // value.
  fakes_.Add(console::kXContentGetDeviceStateAddress, [&](rex::PPCContext& ctx, uint8_t*) {
    ++calls;
    EXPECT_EQ(ctx.r4.u32, 0u) << "no overlapped record";
    ctx.r3.u64 = answer;
  });
  // Ids 0 and -1 mean no device and are answered without asking the console.
  EXPECT_EQ(CheckStorageDevice(0, 0), 0u);
  EXPECT_EQ(CheckStorageDevice(0, -1), 0u);
  EXPECT_EQ(calls, 0);
  // The sense is reversed: the console's 0 for success becomes 1, and an error code becomes 0.
  EXPECT_EQ(CheckStorageDevice(0, 1), 1u);
  answer = console::kErrorDeviceNotConnected;
  EXPECT_EQ(CheckStorageDevice(0, 1), 0u);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace save_test
