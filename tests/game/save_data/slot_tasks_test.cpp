// The slot scans, writes and reads, run frame by frame through the task
// object on slot packages of the content store: packages laid out on disk as
// a slot write leaves them, and packages the writes make, found again by the
// scans.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "console/content.h"
#include "console/files.h"
#include "console/status.h"
#include "game/file_io/file_layer.h"
#include "game/save_data/save_data.h"
#include "game/save_data/save_file_names.h"
#include "game/save_data/slot_tasks.h"
#include "game/save_data/storage_task_bodies.h"
#include "storage_test.h"

namespace save_test {
namespace {

using namespace game;
namespace fs = std::filesystem;

constexpr uint32_t kSlotTasksTask = kStorageTaskAddress;
// Guest addresses that SetUp claims before anything is written to them. They lie far further apart
// than the 0x1000 bytes claimed at most for a buffer, so the payload, the read buffer and the
// thumbnail cannot overlap.
constexpr uint32_t kSlotData = 0x40500000;
constexpr uint32_t kSlotTasksReadBuffer = 0x40600000;
constexpr uint32_t kSlotTasksThumbnail = 0x40700000;
// Serves two helpers in turn: FileNameOf builds a whole entry here, and SizeKB overwrites its
// start with two size words. Nothing may be expected to survive here from one helper call to the
// next.
constexpr uint32_t kScratchEntry = 0x40710000;

// The descriptive fields a slot carries in its file name.
struct SlotFields {
  uint8_t values[4];
  uint32_t word;
  const char* text;
};

// Sets up an open task with a payload, a thumbnail and a title, so that a test just puts packages
// on disk and runs kinds. Kinds 6, 7 and 8 scan, write and read the "raceslot" packages, kinds 9,
// 10 and 11 do the same for "onlineslot", and 12 is the matching scan of the online ones.
class SlotTasksTest : public StorageTest {
 protected:
  // Returns void because its body uses a fatal assertion, which gtest allows only in functions
  // without a return value. A failure there leaves this helper but not the test that called it.
  void RemoveDeviceDuringScan(uint32_t state, int32_t probe);
  void SetUp() override {
    StorageTest::SetUp();
    Claim(kSlotDataFileName, 12);
    Claim(kSlotBodiesAddress, sizeof(SlotBodies));
    WriteSaveDataTables();
    ResetStorageTaskBodies();
    // The task is opened before its fields are filled in further down, because opening resets task
    // state.
    StartStorageTask(kSlotTasksTask, 0);
    Claim(kSlotData, 0x1000);
    Claim(kSlotTasksReadBuffer, 0x1000);
    Claim(kSlotTasksThumbnail, 0x100);
    Claim(kScratchEntry, sizeof(SaveSlotEntry));
    // As 7 is odd, the pattern runs through all 256 byte values before it repeats, so shifted or
    // truncated data shows up in a comparison. Byte 10, for example, is 73.
    for (uint32_t i = 0; i < 0x1000; ++i) WriteBE<uint8_t>(kSlotData + i, uint8_t(i * 7 + 3));
    WriteBytes(kSlotTasksThumbnail, "PNGDATA!", 8);
    auto t = Task();
    t->thumbnail = kSlotTasksThumbnail;
    t->thumbnailSize = 8;
    const std::u16string_view title = u"Race data";
    for (std::size_t i = 0; i < title.size(); ++i) t->displayName[i] = title[i];
  }
  // The data file name a slot write gives these fields.
  std::string FileNameOf(const SlotFields& f) {
    // The name comes from the game's own builder, so the tests hold no copy of the name format.
    // The result is copied into a std::string before the scratch entry is used again.
    auto e = GuestRef<SaveSlotEntry>(kScratchEntry);
    // Clearing first also terminates the text: strncpy below stops one byte short of the field,
    // and that last byte stays zero.
    std::memset(GuestToHost(kScratchEntry), 0, sizeof(SaveSlotEntry));
    std::memcpy(e->values, f.values, 4);
    e->word = f.word;
    std::strncpy(e->text, f.text, sizeof(e->text) - 1);
    BuildSlotFileName(kScratchEntry);
    return std::string(e->name);
  }
  // A slot package on the device: its one data file, last written on 7
  // March 2024 at noon.
  void PutSlot(std::string_view package, const SlotFields& f, std::size_t size) {
    const fs::path folder = PackageFolder(package);
    fs::create_directories(folder);
    const fs::path file = folder / FileNameOf(f);
    // The stream is a temporary that closes at the end of this statement. The file must be closed
    // before its times are set, or a late flush would replace them with the current time. The
    // content is mere filler.
    std::ofstream(file, std::ios::binary) << std::string(size, 'x');
    std::tm noon{};
    // tm counts years from 1900 and months from 0, so 124 and 2 mean March 2024. timegm reads the
    // fields as UTC, which keeps the result independent of the host's time zone, and noon leaves
    // the date the same in zones less than twelve hours away.
    noon.tm_year = 2024 - 1900;
    noon.tm_mon = 2;
    noon.tm_mday = 7;
    noon.tm_hour = 12;
    const timeval times[2] = {{timegm(&noon), 0}, {timegm(&noon), 0}};
    ASSERT_EQ(::utimes(file.c_str(), times), 0);
  }
  // The prepared entry has two uses: a slot write takes the new slot's fields from it, and the
  // matching scan compares the packages it finds against it.
  void PrepareEntry(const SlotFields& f) {
    SaveSlotEntry& e = Task()->preparedSlot;
    std::memset(&e, 0, sizeof(e));
    std::memcpy(e.values, f.values, 4);
    e.values[0] = 9;  // the write clears it
    e.word = f.word;
    std::strncpy(e.text, f.text, sizeof(e.text) - 1);
  }
  // Returns the number of runner calls the task took. `position` is an index into the slot table,
  // not a slot number, and 99 asks for a new slot. The fields are all set again each time, since a
  // task may have changed them.
  int WriteSlot(uint32_t kind, int32_t position, const SlotFields& f, uint32_t size) {
    PrepareEntry(f);
    Task()->slotPosition = position;
    Task()->data = kSlotData;
    Task()->dataSize = size;
    return Run(kind);
  }
  int ReadSlot(uint32_t kind, int32_t position) {
    Task()->slotPosition = position;
    Task()->data = kSlotTasksReadBuffer;
    // Goes in as the room in the buffer and comes back as the bytes read: 0x1000 becomes 1000
    // after reading a slot of 1000 bytes.
    Task()->dataSize = 0x1000;
    return Run(kind);
  }
  // The slot numbers of the table's entries, in position order.
  std::vector<int> SlotNumbers() {
    std::vector<int> out;
    // Position and slot number part ways as soon as there is a gap: with slots 0, 2 and 5 on the
    // device, position 1 holds slot 2.
    for (int32_t k = 0; k < Task()->slotCount; ++k) out.push_back(Task()->slots[k].slotNumber);
    return out;
  }
  // The size expected for a slot with `data` payload bytes and the 8-byte thumbnail. Each of the
  // two is rounded up to 16 KB on top of a fixed 96, so 100 and 3000 bytes both give 96 + 16 + 16
  // = 128.
  int32_t SizeKB(uint32_t data) {
    Store<uint32_t>(kScratchEntry, data);
    Store<uint32_t>(kScratchEntry + 4, 8);
    return ContentSizeKB(0, kScratchEntry, 2);
  }
};

const SlotFields kA{{0, 4, 17, 33}, 3000 * 61 + 3, "Ann"};
const SlotFields kB{{0, 5, 2, 7}, 123456, "Bob"};
// Shares values[1] and values[2] with kA and differs from it in values[3], 60 against 33, which
// makes it the near miss for the matching scan.
const SlotFields kC{{0, 4, 17, 60}, 99, "Cid"};

TEST_F(SlotTasksTest, AScanPacksTheSlotsFoundAndDecodesTheirNames) {
  Attach();
  PutSlot("raceslot00", kA, 100);
  PutSlot("raceslot02", kB, 3000);
  PutSlot("raceslot05", kC, 50);
  PutSlot("onlineslot03", kB, 10);  // the other set's
  // The scan's space test uses this size; 100 bytes fit on the device, so flag 306 stays away.
  Task()->dataSize = 100;
  const int calls = Run(6);
  EXPECT_GE(calls, 60) << "the evaluation waits for its 60 calls";
  EXPECT_EQ(SlotNumbers(), (std::vector<int>{0, 2, 5}));
  EXPECT_EQ(Flags(), "304 ");
  EXPECT_EQ(Task()->failed, 1) << "the missing packages' opens failed";
  EXPECT_EQ(FindFreeSaveSlot(kSlotTasksTask), 1);
  const SaveSlotEntry& a = Task()->slots[0];
  EXPECT_EQ(a.present, 1);
  EXPECT_EQ(a.damaged, 0);
  EXPECT_EQ(a.values[2], 17);
  EXPECT_EQ(a.values[3], 33);
  EXPECT_EQ(uint32_t(a.word), 3000u * 61 + 3);
  EXPECT_STREQ(a.text, "Ann");
  EXPECT_EQ(int(a.year), 2024);
  // The entry's month counts from 1, unlike tm_mon above, which was 2 for the same date.
  EXPECT_EQ(a.month, 3);
  EXPECT_EQ(a.day, 7);
  EXPECT_EQ(a.sizeKB, SizeKB(100));
  EXPECT_EQ(Task()->slots[1].sizeKB, SizeKB(3000));
  EXPECT_STREQ(Task()->slots[1].text, "Bob");
  EXPECT_EQ(uint32_t(Task()->slots[2].word), 99u);
}

TEST_F(SlotTasksTest, ADeviceWithoutSlotsHasNone) {
  Attach();
  Run(9);
  EXPECT_EQ(Task()->slotCount, 0);
  EXPECT_EQ(Flags(), "308 ");
  // An empty device ends with the same `failed` value as a scan that found slots, because opens
  // fail in both cases. The flags tell them apart: 308 here, 304 there.
  EXPECT_EQ(Task()->failed, 1);
  EXPECT_EQ(FindFreeSaveSlot(kSlotTasksTask), 0);
}

TEST_F(SlotTasksTest, TheMatchingScanKeepsOnlyEntriesLikeThePreparedOne) {
  Attach();
  PutSlot("onlineslot01", kB, 10);
  PutSlot("onlineslot04", kA, 10);
  PutSlot("onlineslot07", kC, 10);  // +44 agrees, +45 does not
  // Just values[2] and values[3] are filled in. Slot 4 still matches although its values[1], word
  // and text differ from this entry, so those three take no part in the comparison.
  PrepareEntry({{0, 0, 17, 33}, 0, ""});
  Run(12);
  EXPECT_EQ(SlotNumbers(), (std::vector<int>{4}));
  EXPECT_STREQ(Task()->slots[0].text, "Ann");
  EXPECT_EQ(Flags(), "304 ");
  // No package carries 1 and 1. The packages are still on the device, yet the table is emptied and
  // the flag is the one for a device without slots.
  PrepareEntry({{0, 0, 1, 1}, 0, ""});
  Run(12);
  EXPECT_EQ(Task()->slotCount, 0);
  EXPECT_EQ(Flags(), "308 ");
}

TEST_F(SlotTasksTest, LowSpaceIsToldBySetScansOnly) {
  Attach();
  PutSlot("onlineslot00", kA, 10);
  Task()->dataSize = 0x7FFFF000;  // more than the device holds
  Run(9);
  EXPECT_EQ(Flags(), "304 306 ");
  // dataSize is not lowered between the two runs, so the missing 306 below comes from the kind of
  // scan and not from a smaller request.
  PrepareEntry(kA);
  Run(12);
  EXPECT_EQ(Flags(), "304 ") << "the matching scan makes no space test";
}

TEST_F(SlotTasksTest, ADamagedPackageCountsInSetScansAndIsSkippedByTheMatchingScan) {
  Attach();
  PutSlot("onlineslot00", kA, 10);
  fs::create_directories(PackageFolder("onlineslot01"));  // no data file: its listing fails
  PutSlot("onlineslot02", kA, 10);
  Run(9);
  EXPECT_EQ(SlotNumbers(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Task()->slots[1].present, 1);
  EXPECT_EQ(Task()->slots[1].damaged, 1);
  EXPECT_EQ(Task()->slots[0].damaged, 0);
  EXPECT_EQ(Flags(), "304 305 ");
  PrepareEntry(kA);
  Run(12);
  EXPECT_EQ(SlotNumbers(), (std::vector<int>{0, 2}));
}

// The device goes while the set-1 scan (slots 0 and 3 on the device) waits
// in `state` at `probe`: the file layer's worker is held, so each call of
// the runner ends on the request it has just issued, and the removal comes
// while that request is pending. The scan then runs to its end.
void SlotTasksTest::RemoveDeviceDuringScan(uint32_t state, int32_t probe) {
  // A view of the scan's own state in guest memory, read after each runner call to see how far it
  // has got.
  const auto scan = GuestRef<SlotScanState>(kSlotBodiesAddress + offsetof(SlotBodies, scan));
  EXPECT_EQ(SubmitStorageTask(kSlotTasksTask, 6), 0);
  // Held before the first runner call, so that even the first request stays pending when that call
  // returns.
  HoldIoRequests(true);
  int calls = 0;
  bool ended = false;
  for (; calls < 1000; ++calls) {
    ended = RunStorageTask(kSlotTasksTask) == 1;
    // Leaves the loop with the request still held. Otherwise the request is let through and
    // awaited, and the hold is back in place before the next call can issue another.
    if (ended || (scan->state == state && scan->probe == probe)) break;
    HoldIoRequests(false);
    AwaitStepRequests();
    HoldIoRequests(true);
  }
  console::SetContentDeviceState(kDevice, console::ContentDeviceState::kAbsent);
  OnDeviceRemoved(0, 0);
  // Released before the assertion below, so that a failure there does not leave the worker held.
  HoldIoRequests(false);
  ASSERT_FALSE(ended) << "the scan ended before state " << state;
  AwaitStepRequests();
  // A break skips the increment, so one more than `calls` have been made: stopping on the third
  // pass leaves `calls` at 2.
  RunOn(calls + 1);
}

// Probe 0's listing pending: once it has ended the scan sees the device
// gone before it stores the listing: no slot, nothing failed.
TEST_F(SlotTasksTest, ADeviceRemovedDuringAListingEndsTheScanAsMissing) {
  Attach();
  PutSlot("raceslot00", kA, 10);
  PutSlot("raceslot03", kA, 10);
  // State 5 is the scan waiting for a listing; state 4, used by the next test, is the wait for an
  // open.
  RemoveDeviceDuringScan(5, 0);
  EXPECT_EQ(Flags(), "301 ");
  EXPECT_EQ(Task()->failed, 0);
  EXPECT_EQ(Task()->slotCount, 0);
}

// Probe 1's open pending (probe 0 has stored slot 0): it fails on the
// absent device, as every later open does (each counted a damaged
// package), and the end check finds the device gone.
TEST_F(SlotTasksTest, ADeviceRemovedDuringAnOpenEndsTheScanFailedAndMissing) {
  Attach();
  PutSlot("raceslot00", kA, 10);
  PutSlot("raceslot03", kA, 10);
  RemoveDeviceDuringScan(4, 1);
  EXPECT_EQ(Flags(), "301 304 305 ");
  EXPECT_EQ(Task()->failed, 1);
  // Probes 1 to 59 each add a damaged entry to the good slot 0, which fills the table, slots
  // without any package included.
  ASSERT_EQ(Task()->slotCount, kSaveSlotCount);
  EXPECT_EQ(Task()->slots[0].slotNumber, 0);
  EXPECT_EQ(Task()->slots[0].damaged, 0) << "slot 0 listed before the removal";
  EXPECT_EQ(Task()->slots[1].slotNumber, 1);
  EXPECT_EQ(Task()->slots[1].damaged, 1);
}

TEST_F(SlotTasksTest, ANewSlotFillsTheFirstGapAndIsFoundByTheNextScan) {
  Attach();
  PutSlot("raceslot00", kA, 10);
  PutSlot("raceslot01", kB, 10);
  PutSlot("raceslot03", kC, 10);
  Run(6);
  ASSERT_EQ(SlotNumbers(), (std::vector<int>{0, 1, 3}));
  const SlotFields d{{0, 8, 9, 10}, 3000 * 61 + 3, "Dee"};
  // With slots 0, 1 and 3 in the table the first free number is 2. The new entry goes in at
  // position 2 and slot 3's moves to position 3, which keeps the table in slot order.
  WriteSlot(7, 99, d, 1000);
  EXPECT_EQ(Task()->failed, 0);
  EXPECT_EQ(SlotNumbers(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_STREQ(Task()->slots[2].text, "Dee");
  EXPECT_STREQ(Task()->slots[3].text, "Cid") << "slot 3's entry moved up";
  const fs::path written = PackageFolder("raceslot02") / FileNameOf(d);
  ASSERT_TRUE(fs::exists(written));
  EXPECT_EQ(fs::file_size(written), 1000u);
  EXPECT_EQ(ReadHostFile(written)[10], char(10 * 7 + 3));
  // This scan rebuilds the table from the packages, so the checks after it show what was stored on
  // the device and not what the write left in memory.
  Run(6);
  ASSERT_EQ(SlotNumbers(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_STREQ(Task()->slots[2].text, "Dee");
  EXPECT_EQ(Task()->slots[2].values[0], 0) << "+42 written as 0";
  EXPECT_EQ(Task()->slots[2].values[3], 10);
  EXPECT_EQ(uint32_t(Task()->slots[2].word), 3000u * 61 + 3);
  ReadSlot(8, 2);
  EXPECT_EQ(Flags(), "304 ");
  EXPECT_EQ(Task()->failed, 0);
  ASSERT_EQ(Task()->dataSize, 1000u);
  EXPECT_EQ(GuestBytes(kSlotTasksReadBuffer, 1000), GuestBytes(kSlotData, 1000));
}

TEST_F(SlotTasksTest, SixtySlotsInUseFailAWriteAtOnce) {
  Attach();
  // The table is filled in memory with no package behind it, so the refusal on the first call
  // rests on the table alone.
  for (int k = 0; k < kSaveSlotCount; ++k) Task()->slots[k].slotNumber = uint8_t(k);
  Task()->slotCount = kSaveSlotCount;
  EXPECT_EQ(WriteSlot(10, 99, kA, 100), 1);
  EXPECT_EQ(Task()->failed, 1);
  EXPECT_EQ(Task()->slotCount, kSaveSlotCount);
  // Passes if the folder above the packages is absent or empty. The existence test has to come
  // first, since is_empty throws on a path that does not exist.
  EXPECT_FALSE(fs::exists(PackageFolder("onlineslot00").parent_path()) &&
               !fs::is_empty(PackageFolder("onlineslot00").parent_path()));
}

TEST_F(SlotTasksTest, BadPositionsFailAtOnce) {
  Attach();
  PutSlot("raceslot00", kA, 10);
  Run(6);
  // The scan leaves one entry, so position 0 is the one in use. The list tries below it, just past
  // it, past the whole table, and either side of 99, the request for a new slot.
  for (int32_t position : {-1, 1, 60, 98, 100}) {
    EXPECT_EQ(WriteSlot(7, position, kB, 100), 1) << position;
    EXPECT_EQ(Task()->failed, 1) << position;
    EXPECT_EQ(ReadSlot(8, position), 1) << position;
    EXPECT_EQ(Task()->failed, 1) << position;
  }
  // slotCount is still 1, so position 0 is in range and the refusal comes from the entry's
  // `present` field.
  Task()->slots[0].present = 0;
  EXPECT_EQ(ReadSlot(8, 0), 1) << "an absent entry is not read";
  EXPECT_EQ(Task()->failed, 1);
}

TEST_F(SlotTasksTest, AFailedCreateClosesWaitsAndFailsOnTheHundredAndEightyFirstCall) {
  Attach();
  Run(6);
  console::SetContentDeviceState(kDevice, console::ContentDeviceState::kFull);
  Run(1);
  // Unlike a bad position, which ends on the first call, a write that has started and then fails
  // still runs its full wait.
  EXPECT_EQ(WriteSlot(7, 99, kA, 100), 181);
  EXPECT_EQ(Task()->failed, 1);
  EXPECT_LT(Task()->result, 0);
  EXPECT_EQ(Task()->slotCount, 0) << "no entry for a slot not written";
}

TEST_F(SlotTasksTest, OverwritingKeepsThePositionAndAFailedWriteKeepsTheOldSlot) {
  Attach();
  PutSlot("raceslot00", kA, 10);
  PutSlot("raceslot02", kB, 10);  // at position 1: a gap below it
  Run(6);
  ASSERT_EQ(SlotNumbers(), (std::vector<int>{0, 2}));
  // Position 1 is slot 2, so "raceslot02" is rewritten. The file name carries the fields, so new
  // fields mean a new name, and the old file has to go with the old package.
  WriteSlot(7, 1, kC, 200);
  EXPECT_EQ(Task()->failed, 0);
  EXPECT_EQ(SlotNumbers(), (std::vector<int>{0, 2}));
  EXPECT_STREQ(Task()->slots[0].text, "Ann") << "slot 0's entry kept";
  EXPECT_STREQ(Task()->slots[1].text, "Cid");
  EXPECT_FALSE(fs::exists(PackageFolder("raceslot02") / FileNameOf(kB))) << "the package replaced";
  EXPECT_EQ(fs::file_size(PackageFolder("raceslot02") / FileNameOf(kC)), 200u);
  console::FailFileCall(console::FileCall::kWriteFile, console::kErrorDiskFull);
  EXPECT_EQ(WriteSlot(7, 1, kA, 300), 181);
  EXPECT_EQ(Task()->failed, 1);
  EXPECT_STREQ(Task()->slots[1].text, "Cid");
  // Scanning again shows that the package on disk kept its old name too, and not just the entry in
  // memory.
  Run(6);
  EXPECT_STREQ(Task()->slots[1].text, "Cid");
  ReadSlot(8, 1);
  EXPECT_EQ(Task()->dataSize, 200u) << "the old slot whole";
}

TEST_F(SlotTasksTest, AnEmptyFileReadsAsDamaged) {
  Attach();
  // A file without bytes is still listed, so the scan gives it a position; the read is what finds
  // nothing in it.
  PutSlot("onlineslot00", kA, 0);
  Run(9);
  ASSERT_EQ(Task()->slotCount, 1);
  const int calls = ReadSlot(11, 0);
  EXPECT_GE(calls, 60);
  EXPECT_EQ(Flags(), "304 305 ");
  EXPECT_EQ(Task()->dataSize, 0u);
}

}  // namespace
}  // namespace save_test
