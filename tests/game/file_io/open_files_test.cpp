/*
 * Opens, seeks, sizes and closes files through the guest file layer and checks the numbers,
 * positions and error codes that come back. A guest path goes in, a handle number comes out, and
 * the test looks that number up again to read the slot behind it. Calls ending in Async queue a
 * request, whose outcome the test awaits in a result word; the others answer directly. The slot
 * table, the last handle number and the armed file-call failures are shared state, so the order of
 * opens and closes within a test decides which numbers it expects.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/status.h"
#include "file_io_test.h"
#include "game/support/guest.h"

namespace {

using namespace game;
using namespace file_io_test;

using OpenFiles = FileIoTest;

constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kCreateAlways = 2;

// Looks the number up afresh each time, so after a close the reference has address 0 and must not
// be dereferenced.
GuestRef<OpenFileSlot> SlotOf(int32_t handle) { return GuestRef<OpenFileSlot>(LookupIoHandle(handle)); }

// Numbers come from a rising counter, not from the slot's index. With 16 slots full, closing
// number 4 frees a slot, and the next open there is number 17. The refused open in between takes
// no number, or that one would be 18.
TEST_F(OpenFiles, SixteenFilesAtOnceAndNumbersKeepRising) {
  MakeFile("f.bin", 10);
  const uint32_t path = Text("game:\\f.bin");
  std::vector<int32_t> handles;
  for (uint32_t i = 0; i < kOpenFileSlotCount; ++i) handles.push_back(OpenFile(path, kIoAccessRead, kOpenExisting, 5, 0));
  for (uint32_t i = 0; i < kOpenFileSlotCount; ++i) EXPECT_EQ(handles[i], int32_t(i + 1));
  EXPECT_EQ(OpenFile(path, kIoAccessRead, kOpenExisting, 5, 0), kIoNoFreeSlot);
  EXPECT_EQ(CloseFile(handles[3]), 0);
  EXPECT_EQ(OpenFile(path, kIoAccessRead, kOpenExisting, 5, 0), 17);
  EXPECT_EQ(SlotOf(4).address(), 0u) << "the closed number is gone";

  // After the largest number the next is 1.
  for (int32_t handle : handles) CloseFile(handle);
  // Number 17 was never put in the vector, so the loop above leaves it open.
  CloseFile(17);
  // With all slots closed, number 1 is free again when the counter passes its largest value.
  GuestRef<OpenFileTable>(GuestRef<FileLayerGlobals>(kFileLayerGlobals)->openFileTable)->lastHandle = 0x7FFFFFFF;
  EXPECT_EQ(OpenFile(path, kIoAccessRead, kOpenExisting, 5, 0), 1);
}

// A first open is held while a second reader and a writer try the same file, which shows the
// sharing the first one asked for.
TEST_F(OpenFiles, OpenAsksForAccessSharingAndFlagsByItsAccessBits) {
  MakeFile("f.bin", 10);
  const uint32_t path = Text("game:\\f.bin");
  struct Case {
    uint32_t access, options;
    uint32_t platform_access, flags;
    bool another_reader;  // may another reader open the file meanwhile
  };
  // The 0x20000000 bit separates the flag values: it is set for the read-only open without any
  // option, absent for the read-write open, and set for the write-only open that passes
  // kIoOptionNoBuffering.
  const Case cases[] = {
      {kIoAccessRead, 0, console::kGenericRead, 0x60000000, true},
      {kIoAccessRead | kIoAccessWrite, 0, console::kGenericRead | console::kGenericWrite, 0x40000000, false},
      {kIoAccessWrite, kIoOptionNoBuffering, console::kGenericWrite, 0x60000000, false},
  };
  for (const Case& c : cases) {
    // Both halves of 0x10007 are non-zero, so a slot that kept only 16 bits of the priority word
    // would be noticed.
    const int32_t handle = OpenFile(path, c.access, kOpenExisting, 0x10007, c.options);
    ASSERT_GT(handle, 0);
    auto slot = SlotOf(handle);
    EXPECT_EQ(slot->access, c.platform_access);
    EXPECT_EQ(slot->flagsAndAttributes, c.flags);
    EXPECT_EQ(slot->priorityWord, 0x10007);
    EXPECT_EQ(slot->sectorSize, 2048u);
    EXPECT_EQ(slot->position, 0u);
    EXPECT_EQ(slot->creationDisposition, kOpenExisting);
    const int32_t reader = OpenFile(path, kIoAccessRead, kOpenExisting, 5, 0);
    if (c.another_reader) {
      EXPECT_GT(reader, 0);
      CloseFile(reader);
    } else {
      EXPECT_EQ(reader, IoSystemError(console::kErrorSharingViolation));
    }
    // Refused even beside a read-only open, since that one shares reading but not writing. There
    // is no handle to close afterwards.
    const int32_t writer = OpenFile(path, kIoAccessWrite, kOpenExisting, 5, 0);
    EXPECT_EQ(writer, IoSystemError(console::kErrorSharingViolation)) << "nobody writes beside an open";
    // The next case opens the same file and would get a sharing violation if this handle stayed
    // open.
    EXPECT_EQ(CloseFile(handle), 0);
  }
}

TEST_F(OpenFiles, RequestsOnAFileTakeItsPriority) {
  MakeFile("f.bin", 10);
  const int32_t file = OpenFile(Text("game:\\f.bin"), kIoAccessRead, kOpenExisting, 0x00020009, 0);
  // A held worker leaves both requests in the pool, where their records can be read.
  HoldWorker();
  SeekFileAsync(file, 1, kSeekFromStart, 0, 0);
  GetFileSizeAsync(file, 0, 0);
  std::vector<int16_t> priorities;
  for (const FileRequest& r : GuestRef<FileLayerGlobals>(kFileLayerGlobals)->requestPool) {
    if (r.type == kIoRequestSeek || r.type == kIoRequestSize) priorities.push_back(r.priority);
  }
  // The low half of the priority word counts: 0x00020009 gives 9.
  EXPECT_EQ(priorities, (std::vector<int16_t>{9, 9}));
}

TEST_F(OpenFiles, SeekAndSizeRequestsReportPositions) {
  MakeFile("f.bin", 100);
  const int32_t file = OpenFile(Text("game:\\f.bin"), kIoAccessRead, kOpenExisting, 5, 0);
  // Steps build on each other: moving 5 from the current position gives 15 only because the step
  // before left it at 10. From the end of the 100-byte file, an offset of 9 gives 100 - 1 - 9 =
  // 90.
  struct Step {
    uint32_t offset, origin;
    int32_t position;
  };
  const Step steps[] = {
      {10, kSeekFromStart, 10},
      {5, kSeekFromCurrent, 15},
      {0xFFFFFFFB, kSeekFromCurrent, 10},  // back by 5
      {0, kSeekFromEnd, 99},                // the offset counts back from the last byte
      {9, kSeekFromEnd, 90},
      {1234, 7, 90},                        // another origin: the position stays
  };
  for (const Step& s : steps) {
    const uint32_t word = ResultWord();
    EXPECT_EQ(AwaitResult(SeekFileAsync(file, s.offset, s.origin, 0, word), word), s.position);
    EXPECT_EQ(SlotOf(file)->position, uint32_t(s.position));
  }
  const uint32_t word = ResultWord();
  EXPECT_EQ(AwaitResult(GetFileSizeAsync(file, 0, word), word), 100);
  EXPECT_EQ(GetFileSizeNow(file), 100);
}

// Only a seek from the end has to ask for the file's size, so a failing size query makes that seek
// fail.
TEST_F(OpenFiles, ASeekFromTheEndWithAFailedSizeQueryReportsTheFailure) {
  MakeFile("f.bin", 100);
  const int32_t file = OpenFile(Text("game:\\f.bin"), kIoAccessRead, kOpenExisting, 5, 0);
  const uint32_t word = ResultWord();
  // A position other than 0 lets the test tell an untouched position from a reset one.
  ASSERT_EQ(AwaitResult(SeekFileAsync(file, 20, kSeekFromStart, 0, word), word), 20);
  console::FailFileCall(console::FileCall::kGetFileSize, console::kErrorReadFault);
  const uint32_t failed = ResultWord();
  EXPECT_EQ(AwaitResult(SeekFileAsync(file, 0, kSeekFromEnd, 0, failed), failed),
            IoSystemError(console::kErrorReadFault));
  EXPECT_EQ(SlotOf(file)->position, 20u) << "the position stays";

  // Two failures are armed, one for the direct query and one for the queued request.
  console::FailFileCall(console::FileCall::kGetFileSize, console::kErrorReadFault, 2);
  EXPECT_EQ(GetFileSizeNow(file), IoSystemError(console::kErrorReadFault));
  EXPECT_EQ(AwaitResult(GetFileSizeAsync(file, 0, failed), failed), IoSystemError(console::kErrorReadFault));
}

TEST_F(OpenFiles, ASeekFromTheEndOfAFileOf2GiBOrMoreReachesItsPosition) {
  // Sparse files: no disk space is used.
  MakeFile("big.bin", 0);
  // The first size is one more than a signed 32-bit number can hold, the last is the largest
  // unsigned one.
  for (const uint64_t size : {0x80000000ull, 0xC0000000ull, 0xFFFFFFFFull}) {
    SCOPED_TRACE(size);
    std::filesystem::resize_file(dir_.path() / "big.bin", size);
    const int32_t file = OpenFile(Text("game:\\big.bin"), kIoAccessRead, kOpenExisting, 5, 0);
    ASSERT_GT(file, 0);
    EXPECT_EQ(ComputeSeekPosition(LookupIoHandle(file), 0, kSeekFromEnd), int64_t(size - 1));
    const uint32_t word = ResultWord();
    // The result word is signed and cannot show positions above 0x7FFFFFFF as positive numbers, so
    // the slot's unsigned position is checked instead. For the first size it is 0x80000000 - 1 -
    // 0x10 = 0x7FFFFFEF.
    AwaitResult(SeekFileAsync(file, 0x10, kSeekFromEnd, 0, word), word);
    EXPECT_EQ(SlotOf(file)->position, uint32_t(size - 1 - 0x10));
    EXPECT_EQ(CloseFile(file), 0);
  }
}

TEST_F(OpenFiles, OpenRequestsCheckTheirArgumentsBeforeQueueing) {
  MakeFile("f.bin", 10);
  const uint32_t callback = Recorder();
  struct Case {
    std::string path;
    uint32_t callback;
    int32_t result;
  };
  const Case cases[] = {
      {"game:\\f.bin", 0, kIoBadArgument},
      {"game:\\" + std::string(253, 'a'), callback, kIoBadPath},  // 259 characters
      {"nodevice:\\f.bin", callback, kIoDeviceUnknown},
      {"f.bin", callback, kIoDeviceUnknown},  // no device part at all
  };
  for (const Case& c : cases) EXPECT_EQ(OpenFileRequest(Text(c.path), kIoAccessRead, 3, 5, 0, c.callback, 0), c.result);
  // A refusal must not leave a pool record taken.
  for (const FileRequest& r : GuestRef<FileLayerGlobals>(kFileLayerGlobals)->requestPool) EXPECT_EQ(r.type, 0);

  // Handles stay open from one entry to the next, so the expected numbers depend on the order of
  // the list.
  struct Open {
    std::string path;
    uint32_t disposition;
    int32_t status;  // > 0: a handle number
  };
  const Open opens[] = {
      {"game:\\f.bin", kOpenExisting, 1},
      {"game:\\missing.bin", kOpenExisting, IoSystemError(console::kErrorFileNotFound)},
      {"game:\\..\\f.bin", kOpenExisting, IoSystemError(console::kErrorFileNotFound)},  // never leaves the device
      {"game:\\" + std::string(252, 'a'), kCreateAlways, 4},  // 258 characters; failed opens took 2 and 3
  };
  for (const Open& o : opens) {
    const int32_t id = OpenFileRequest(Text(o.path), kIoAccessRead | kIoAccessWrite, o.disposition, 5, 0, callback, 0);
    AwaitDone(id);
    EXPECT_EQ(Completions().back().status, o.status) << o.path;
  }
}

// A number is gone after any close of an open file, so a caller cannot retry a close that reported
// an error.
TEST_F(OpenFiles, ClosingFreesTheSlotEvenWhenTheCloseFails) {
  MakeFile("f.bin", 10);
  const uint32_t path = Text("game:\\f.bin");
  EXPECT_EQ(CloseFile(0), kIoBadArgument);
  EXPECT_EQ(CloseFile(12345), kIoBadArgument);
  EXPECT_EQ(CloseFileAsync(12345, 0, 0), kIoBadArgument);
  EXPECT_EQ(ReadFileAsync(12345, kData, 1, 0, 0), kIoBadArgument);

  const int32_t file = OpenFile(path, kIoAccessRead, kOpenExisting, 5, 0);
  console::FailFileCall(console::FileCall::kCloseHandle, console::kErrorReadFault);
  EXPECT_EQ(CloseFile(file), IoSystemError(console::kErrorReadFault));
  EXPECT_EQ(LookupIoHandle(file), 0u);

  const int32_t queued = OpenFile(path, kIoAccessRead, kOpenExisting, 5, 0);
  const uint32_t word = ResultWord();
  EXPECT_EQ(AwaitResult(CloseFileAsync(queued, 0, word), word), 0);
  EXPECT_EQ(LookupIoHandle(queued), 0u);
  EXPECT_EQ(GetFileSizeNow(queued), kIoBadArgument);
  // A reader left open on the file would turn this write open into a sharing violation.
  EXPECT_GT(OpenFile(path, kIoAccessWrite, kOpenExisting, 5, 0), 0) << "the system file was closed";
}

}  // namespace
