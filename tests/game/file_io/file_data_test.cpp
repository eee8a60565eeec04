/*
 * Checks how file bytes move between guest memory and a temporary game folder, by two routes. Some
 * tests queue asynchronous calls for the worker and wait for the status word; others fill a
 * request record by hand and call the handler on the test thread, which shows its progress after
 * each step. Both routes act on the open file's slot, whose position decides where the next
 * transfer starts. Reads also share one memo holding a single sector, so the order of reads,
 * writes and closes within a test matters. Failures are injected into chosen platform calls to see
 * which status comes back.
 */
#include <cstring>
#include <string>

#include "console/files.h"
#include "console/status.h"
#include "console/threads.h"
#include "file_io_test.h"
#include "game/support/guest.h"

namespace {

using namespace game;
using namespace file_io_test;

constexpr uint32_t kFileDataOpenExisting = 3;
constexpr uint32_t kFileDataCreateAlways = 2;
// The hand-built request lives at a fixed guest address and is never queued, so the worker does
// not touch it while a test steps through it.
constexpr uint32_t kRequest = kRecords;
constexpr uint32_t kMegabyte = 1024 * 1024;

// A handle is only a number to the caller; requests carry the slot's guest address, which this
// lookup yields.
GuestRef<OpenFileSlot> FileDataSlotOf(int32_t handle) { return GuestRef<OpenFileSlot>(LookupIoHandle(handle)); }
// There is one memo for the whole layer, not one per file, so a read on another handle or sector
// replaces what it holds.
GuestRef<ReadMemo> Memo() { return GuestRef<ReadMemo>(kReadMemo); }

class FileDataTest : public FileIoTest {
 protected:
  // Seeks, then reads through the worker; the read's status.
  int32_t ReadAt(int32_t file, uint32_t position, uint32_t buffer, uint32_t size) {
    // The seek and the read get separate status words, so the position reported by the seek cannot
    // be mistaken for the read's byte count.
    const uint32_t seek = ResultWord();
    EXPECT_EQ(AwaitResult(SeekFileAsync(file, position, kSeekFromStart, 0, seek), seek), int32_t(position));
    const uint32_t word = ResultWord();
    return AwaitResult(ReadFileAsync(file, buffer, size, 0, word), word);
  }
  // A transfer request on an open file, built in test memory to be run by
  // hand.
  GuestRef<FileRequest> TransferRequest(uint8_t type, int32_t file, uint32_t buffer, uint32_t size) {
    // The record is cleared first because handlers keep running state in it, such as progress, and
    // a test may build several requests at the same address.
    auto record = Record<FileRequest>(kRequest);
    std::memset(record.get(), 0, sizeof(FileRequest));
    record->type = type;
    record->subject = LookupIoHandle(file);
    record->param1 = buffer;
    record->param2 = size;
    // The size goes in twice: param3 is what remains and falls to 0 as a read proceeds, while
    // param1 moves forward through the buffer.
    record->param3 = size;
    return record;
  }
  // Runs a handler until it finishes; the number of calls.
  int RunToEnd(IoRequestHandler handler) {
    // Handlers return 0 while work is left and 1 when done, so the count starts at 1 for the final
    // call that ends the loop. A handler that never finishes would hang the test.
    int calls = 1;
    while (handler(kRequest) == 0) ++calls;
    return calls;
  }
};

TEST_F(FileDataTest, ReadsAcrossSectorAndChunkBoundariesDeliverTheFile) {
  // The odd 123 bytes leave the last sector partly filled, so a read reaching the end of the file
  // also has a partial tail.
  const std::string content = MakeFile("f.bin", 5 * kMegabyte + 123);
  const int32_t file = OpenFile(Text("game:\\f.bin"), kIoAccessRead, kFileDataOpenExisting, 5, 0);
  ASSERT_GT(file, 0);
  struct Case {
    uint32_t position, size, buffer_offset;
  };
  // For 2047+4100 the pieces are 1 byte up to 2048, two whole sectors of 4096 bytes, then 3 bytes
  // from 6144: 1 + 4096 + 3 = 4100.
  const Case cases[] = {
      {0, 100, 0},                     // one partial sector
      {2040, 10, 0},                   // across a sector boundary
      {2047, 4100, 0},                 // head, whole sectors, tail
      {4096, 8192, 0},                 // whole sectors only
      {100, 20000, 1},                 // a buffer not at a multiple of 4
      {6000, 3, 2},
      {2 * kMegabyte - 10, 30, 4},     // across the chunk limit
      {1000, 5 * kMegabyte, 0},        // several chunks, ending at the end of the file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << "+" << c.size);
    const uint32_t buffer = kData + c.buffer_offset;
    Claim(buffer, c.size);
    std::memset(GuestToHost(buffer), 0, c.size);
    // The last case runs past the end: 5243003 - 1000 = 5242003 bytes are left, fewer than the
    // 5242880 asked for, so the status must be the smaller number.
    const uint32_t expected = std::min<uint32_t>(c.size, uint32_t(content.size()) - c.position);
    EXPECT_EQ(ReadAt(file, c.position, buffer, c.size), int32_t(expected));
    EXPECT_TRUE(GuestBytes(buffer, expected) == content.substr(c.position, expected));
    // The position moves by the bytes delivered, not by the bytes requested.
    EXPECT_EQ(FileDataSlotOf(file)->position, c.position + expected);
  }
}

TEST_F(FileDataTest, ALongReadTakesOneStepPerTwoMegabytes) {
  MakeFile("f.bin", 6 * kMegabyte);
  const int32_t file = OpenFile(Text("game:\\f.bin"), kIoAccessRead, kFileDataOpenExisting, 5, 0);
  Claim(kData, 5 * kMegabyte);
  // Calling the handler directly exposes the state between steps, which a queued request would
  // hide. 5 MB splits into 2 + 2 + 1, hence two unfinished calls and a third that returns 1.
  auto request = TransferRequest(kIoRequestRead, file, kData, 5 * kMegabyte);
  EXPECT_EQ(HandleReadRequest(kRequest), 0u);
  EXPECT_EQ(request->progress, int32_t(2 * kMegabyte));
  EXPECT_EQ(request->param1, kData + 2 * kMegabyte);
  EXPECT_EQ(HandleReadRequest(kRequest), 0u);
  EXPECT_EQ(HandleReadRequest(kRequest), 1u);
  // Once finished, the status is the total over all steps, not the size of the last one.
  EXPECT_EQ(request->status, int32_t(5 * kMegabyte));
  EXPECT_EQ(request->param3, 0u);
}

TEST_F(FileDataTest, ReadsEndAtTheEndOfTheFile) {
  MakeFile("f.bin", 100);
  const int32_t file = OpenFile(Text("game:\\f.bin"), kIoAccessRead, kFileDataOpenExisting, 5, 0);
  Claim(kData, 200);
  struct Case {
    uint32_t position, size;
    int32_t read;
  };
  // Reading at or beyond the end is no error: 90+100 gives the last 10 bytes, while 100 and 150
  // give 0. The seek to 150 itself must also succeed, since ReadAt checks it.
  const Case cases[] = {{90, 100, 10}, {100, 10, 0}, {150, 10, 0}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(ReadAt(file, c.position, kData, c.size), c.read) << c.position;
  // The last case seeks back to 0 and reads nothing, so 0 is the position it must leave behind.
  EXPECT_EQ(FileDataSlotOf(file)->position, 0u);
}

TEST_F(FileDataTest, AReadFailureEndsTheRequestWithItsStatus) {
  MakeFile("f.bin", 10000);
  const int32_t file = OpenFile(Text("game:\\f.bin"), kIoAccessRead, kFileDataOpenExisting, 5, 0);
  Claim(kData, 8192);
  // This read fills the memo with sector 0, so the final check proves that the handle was cleared
  // and not merely never set.
  ASSERT_EQ(ReadAt(file, 10, kData, 10), 10);
  ASSERT_EQ(Memo()->handle, FileDataSlotOf(file)->systemHandle);
  struct Case {
    console::FileCall call;
    uint32_t position, size;
  };
  // The sizes steer each read onto a different path: 4000+10 stays inside sector 1, while
  // 4096+4096 and 6144+2048 start and end on sector boundaries. The size query comes first and
  // fails a read even though its sector is already in the memo.
  const Case cases[] = {
      {console::FileCall::kGetFileSize, 0, 10},
      {console::FileCall::kReadFile, 4000, 10},     // a partial sector
      {console::FileCall::kReadFile, 4096, 4096},   // whole sectors
      {console::FileCall::kGetOverlappedResult, 6144, 2048},
  };
  for (const Case& c : cases) {
    // The failure is armed before the seek inside ReadAt, which must still succeed; only the read
    // may run into it.
    console::FailFileCall(c.call, console::kErrorReadFault);
    EXPECT_EQ(ReadAt(file, c.position, kData, c.size), IoSystemError(console::kErrorReadFault));
  }
  EXPECT_EQ(Memo()->handle, console::kInvalidHandleValue) << "a failed read forgets the memo";
}

TEST_F(FileDataTest, SmallReadsInOneSectorComeFromTheMemo) {
  const std::string content = MakeFile("f.bin", 5000);
  const int32_t file = OpenFile(Text("game:\\f.bin"), kIoAccessRead, kFileDataOpenExisting, 5, 0);
  Claim(kData, 64);
  // Bytes 2040 to 2049 touch sectors 0 and 1 in that order, so the memo is left with the later
  // one, at offset 2048.
  ASSERT_EQ(ReadAt(file, 2040, kData, 10), 10);
  EXPECT_EQ(Memo()->offset, 2048u) << "sector 1 is held";
  // The armed failure works as a probe: a read served from the memo leaves it pending, and the
  // first read that needs the platform trips over it. The read at 2050 must therefore come before
  // the one at 10, whose sector 0 was displaced.
  console::FailFileCall(console::FileCall::kReadFile, console::kErrorReadFault);
  ASSERT_EQ(ReadAt(file, 2050, kData + 16, 10), 10) << "no platform read";
  EXPECT_EQ(GuestBytes(kData + 16, 10), content.substr(2050, 10));
  EXPECT_EQ(ReadAt(file, 10, kData, 10), IoSystemError(console::kErrorReadFault)) << "the failure was still waiting";
}

TEST_F(FileDataTest, AMemoHitReportsTheBytesThere) {
  MakeFile("f.bin", 3000);
  const int32_t file = OpenFile(Text("game:\\f.bin"), kIoAccessRead, kFileDataOpenExisting, 5, 0);
  const uint32_t handle = FileDataSlotOf(file)->systemHandle;
  const uint32_t event = console::CreateEvent(0, 0, 0, 0);
  auto overlapped = Record<console::FileOverlapped>(kRequest);
  const uint32_t bytes = ResultWord();
  struct Case {
    uint32_t offset, count, bytes;
  };
  // The order carries the state: the first row loads offset 2048, the next two hit it, the fourth
  // replaces it with offset 0 and the fifth hits that. A hit reports the smaller of the bytes held
  // and the bytes asked for: 3000 - 2048 = 952 even when 1024 are requested, but 1024 out of a
  // full 2048.
  const Case cases[] = {
      {2048, 2048, 952},  // read: the end of the file comes first
      {2048, 2048, 952},  // memo
      {2048, 1024, 952},  // memo: less asked for
      {0, 2048, 2048},    // read
      {0, 1024, 1024},    // memo
  };
  for (const Case& c : cases) {
    std::memset(overlapped.get(), 0, sizeof(console::FileOverlapped));
    overlapped->offset = c.offset;
    overlapped->event = event;
    // A count that none of the cases expects is stored first, so a memo hit that forgot to write
    // the count would show.
    WriteBE<uint32_t>(bytes, 0xEEEE);
    EXPECT_EQ(ReadThroughMemo(handle, c.count, bytes, kRequest), 0u);
    EXPECT_EQ(ReadBE<uint32_t>(bytes), c.bytes) << c.offset << " " << c.count;
  }
  console::CloseHandle(event);
}

TEST_F(FileDataTest, ClosingAFileForgetsItsMemo) {
  MakeFile("f.bin", 3000);
  const int32_t file = OpenFile(Text("game:\\f.bin"), kIoAccessRead, kFileDataOpenExisting, 5, 0);
  Claim(kData, 16);
  ASSERT_EQ(ReadAt(file, 5, kData, 10), 10);
  // The memo must name this file before the close, or the check after it would prove nothing.
  EXPECT_EQ(Memo()->handle, FileDataSlotOf(file)->systemHandle);
  ASSERT_EQ(CloseFile(file), 0);
  EXPECT_EQ(Memo()->handle, console::kInvalidHandleValue);

  // The queued close takes its own route through the worker and has to clear the memo as well. A
  // memo kept past a close could answer for a later file that is given the same handle value.
  const int32_t queued = OpenFile(Text("game:\\f.bin"), kIoAccessRead, kFileDataOpenExisting, 5, 0);
  ASSERT_EQ(ReadAt(queued, 5, kData, 10), 10);
  const uint32_t word = ResultWord();
  ASSERT_EQ(AwaitResult(CloseFileAsync(queued, 0, word), word), 0);
  EXPECT_EQ(Memo()->handle, console::kInvalidHandleValue);
}

TEST_F(FileDataTest, WritesAcrossChunksReachTheFile) {
  const int32_t file = OpenFile(Text("game:\\out.bin"), kIoAccessWrite, kFileDataCreateAlways, 5, 0);
  ASSERT_GT(file, 0);
  const uint32_t size = 5 * kMegabyte + 7;
  Claim(kData, size);
  std::string original(size, '\0');
  // i * 7 alone repeats every 256 bytes, which would make all sectors alike. Adding the sector
  // number, i >> 11, makes neighbouring sectors differ, so data shifted by one sector is noticed.
  for (uint32_t i = 0; i < size; ++i) original[i] = char(i * 7 + (i >> 11));
  std::memcpy(GuestToHost(kData), original.data(), size);
  auto request = TransferRequest(kIoRequestWrite, file, kData, size);
  // 5 MB + 7 bytes take three calls, the last one writing the remainder beyond 4 MB.
  EXPECT_EQ(RunToEnd(&HandleWriteRequest), 3);
  EXPECT_EQ(request->status, int32_t(size));
  EXPECT_EQ(FileDataSlotOf(file)->position, size);

  // And through the worker, at the position a seek left.
  WriteString(kData, "tail");
  const uint32_t seek = ResultWord();
  // The first write left the position at the end of the file; without this seek the four bytes
  // would be appended and the file would grow.
  ASSERT_EQ(AwaitResult(SeekFileAsync(file, 2, kSeekFromStart, 0, seek), seek), 2);
  const uint32_t word = ResultWord();
  EXPECT_EQ(AwaitResult(WriteFileAsync(file, kData, 4, 0, word), word), 4);
  ASSERT_EQ(CloseFile(file), 0);
  const std::string written = vk8test::ReadFile(dir_.path() / "out.bin");
  ASSERT_EQ(written.size(), size);
  // The pattern starts with 0 and 7, the latter being '\a', and "tail" covers bytes 2 to 5. The
  // explicit length 6 is needed because the text begins with a zero byte. The rest is compared
  // with the host copy, as the guest buffer has been overwritten by then.
  EXPECT_EQ(written.substr(0, 6), std::string("\0\atail", 6));
  EXPECT_TRUE(written.substr(6) == original.substr(6));
}

TEST_F(FileDataTest, AWriteReportsAFailureOfItsCompletion) {
  const int32_t file = OpenFile(Text("game:\\out.bin"), kIoAccessWrite, kFileDataCreateAlways, 5, 0);
  Claim(kData, 16);
  struct Case {
    console::FileCall call;
    uint32_t error;
  };
  // A write can be refused at the start or fail when its result is collected. Both must surface as
  // the request's status, and neither may advance the position.
  const Case cases[] = {
      {console::FileCall::kWriteFile, console::kErrorDiskFull},
      {console::FileCall::kGetOverlappedResult, console::kErrorDiskFull},
  };
  for (const Case& c : cases) {
    console::FailFileCall(c.call, c.error);
    const uint32_t word = ResultWord();
    EXPECT_EQ(AwaitResult(WriteFileAsync(file, kData, 16, 0, word), word), IoSystemError(c.error));
  }
  EXPECT_EQ(FileDataSlotOf(file)->position, 0u) << "nothing counted as written";
}

TEST_F(FileDataTest, AWriteIsSeenByTheNextReadOfTheSameSector) {
  MakeFile("f.bin", 4096);
  const int32_t file = OpenFile(Text("game:\\f.bin"), kIoAccessRead | kIoAccessWrite, kFileDataOpenExisting, 5,
                                kIoOptionNoBuffering);
  Claim(kData, 4096);
  ASSERT_EQ(ReadAt(file, 5, kData, 10), 10);  // sector 0 is in the memo now
  std::memset(GuestToHost(kData), 'n', 2048);
  const uint32_t seek = ResultWord();
  ASSERT_EQ(AwaitResult(SeekFileAsync(file, 0, kSeekFromStart, 0, seek), seek), 0);
  const uint32_t word = ResultWord();
  ASSERT_EQ(AwaitResult(WriteFileAsync(file, kData, 2048, 0, word), word), 2048);
  // The result goes to the second half of the buffer because the first half already holds 'n' and
  // would match without any read. The memo filled before the write would still give the old bytes
  // if the write left it in place.
  ASSERT_EQ(ReadAt(file, 5, kData + 2048, 10), 10);
  EXPECT_EQ(GuestBytes(kData + 2048, 10), std::string(10, 'n'));
}

TEST_F(FileDataTest, ACopyMovesTheSourceFromItsPositionToTheDestination) {
  struct Case {
    uint32_t size, source_position;
    int calls;
  };
  // The second case copies 20000 - 4096 = 15904 bytes, again in a single call. An empty source
  // also needs one call, which finds nothing to do and finishes.
  const Case cases[] = {
      {20000, 0, 1},            // 8192 + 8192 + 3616 in one call
      {20000, 4096, 1},
      {5 * kMegabyte, 0, 3},    // about 2 MB per call
      {0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string content = MakeFile("src.bin", c.size);
    const int32_t source = OpenFile(Text("game:\\src.bin"), kIoAccessRead, kFileDataOpenExisting, 5, 0);
    // The destination has to start empty each time: the 0-byte case follows the 5 MB one and would
    // otherwise be compared with that data.
    const int32_t destination = OpenFile(Text("game:\\dst.bin"), kIoAccessWrite, kFileDataCreateAlways, 5, 0);
    FileDataSlotOf(source)->position = c.source_position;
    // The destination travels in param1 as a slot address, not as a handle, and the size is 0: the
    // copy runs to the end of the source, whatever its length.
    auto request = TransferRequest(kIoRequestCopyData, source, LookupIoHandle(destination), 0);
    EXPECT_EQ(RunToEnd(&HandleCopyDataRequest), c.calls);
    // Unlike a read or write, a finished copy reports 0 as its status; the number of bytes moved
    // is found in progress.
    EXPECT_EQ(request->status, 0);
    EXPECT_EQ(request->progress, int32_t(c.size - c.source_position));
    EXPECT_EQ(FileDataSlotOf(source)->position, c.size);
    CloseFile(source);
    CloseFile(destination);
    EXPECT_TRUE(vk8test::ReadFile(dir_.path() / "dst.bin") == content.substr(c.source_position));
  }
}

TEST_F(FileDataTest, ACopyEndsWithTheFirstFailure) {
  MakeFile("src.bin", 20000);
  struct Case {
    console::FileCall call;
    int32_t status;
  };
  const Case cases[] = {
      {console::FileCall::kGetFileSize, IoSystemError(console::kErrorReadFault)},
      {console::FileCall::kReadFile, IoSystemError(console::kErrorReadFault)},
      {console::FileCall::kWriteFile, IoSystemError(console::kErrorReadFault)},
      {console::FileCall::kGetOverlappedResult, IoSystemError(console::kErrorReadFault)},
  };
  for (const Case& c : cases) {
    const int32_t source = OpenFile(Text("game:\\src.bin"), kIoAccessRead, kFileDataOpenExisting, 5, 0);
    const int32_t destination = OpenFile(Text("game:\\dst.bin"), kIoAccessWrite, kFileDataCreateAlways, 5, 0);
    auto request = TransferRequest(kIoRequestCopyData, source, LookupIoHandle(destination), 0);
    // Arming comes after both opens so that the failure is left for the copy. One call must then
    // both finish the request and store the error.
    console::FailFileCall(c.call, console::kErrorReadFault);
    EXPECT_EQ(HandleCopyDataRequest(kRequest), 1u);
    EXPECT_EQ(request->status, c.status);
    CloseFile(source);
    CloseFile(destination);
  }
}

}  // namespace
