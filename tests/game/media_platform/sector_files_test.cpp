// The sector file service on real files of a temporary game folder (device
// D, the game device) and a second device: opens, reads in whole sectors,
// seeks, errors, the platform reads of a long read, cancellation, the two
// workers.
#include "game/media_platform/sector_files.h"

#include <fstream>
#include <string>

#include "console/files.h"
#include "game/media_platform/file_root.h"
#include "game/support/shared_words.h"
#include "host_test.h"
#include "media_test.h"

namespace media_test {
namespace {

using namespace game;

// Runs the sector file service against two temporary folders mounted as devices. An open or a read
// only queues a job for a worker, and the outcome reaches the record when SectorDeviceServer
// polls, so tests wait through the Await helpers, which poll until the record changes. Holding the
// console's file transfers freezes a read midway, which lets a test look at a running read or act
// on it. The service must be running before a file is opened, and held transfers must be let go
// before it stops.
class SectorFiles : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    ASSERT_TRUE(console::MountFileDevice("game", game_.path()));
    ASSERT_TRUE(console::MountFileDevice("cache", other_.path()));
    StartFileService();
    // Names without a device resolve against this root. The service spells it D:\, the prefix that
    // the tests then expect in full paths and messages.
    SetFileRoot(Text("game:\\"));
    ASSERT_EQ(GuestText(kFileRootPathAddress), "D:\\");
  }
  void TearDown() override {
    // The hold goes off before the held transfers are completed. In the other order a read started
    // in between would be held again, with its worker still on it when the service stops.
    console::HoldFileTransfers(false);
    console::CompleteHeldFileTransfers();
    StopFileService();
    MediaTest::TearDown();
  }
  SectorFileRecord& R(uint32_t record) { return *GuestRef<SectorFileRecord>(record); }
  uint32_t Open(std::string_view name) { return SectorFileOpen(Text(name), 0, 0); }
  // Polls until the open job's outcome is in the record.
  void AwaitOpened(uint32_t record) {
    vk8test::AwaitTrue([&] {
      SectorDeviceServer();
      // Success and failure both end the wait, so a test that needs the file open must check the
      // record itself.
      return R(record).file != 0 || R(record).state == kSectorFileError;
    });
  }
  uint32_t OpenedFile(std::string_view name) {
    const uint32_t record = Open(name);
    // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns
    // a value. The check below keeps a refused open from being awaited.
    EXPECT_NE(record, 0u);
    if (record != 0) AwaitOpened(record);
    return record;
  }
  // Polls until `count` platform reads are held. The poll stands for the
  // game's per-frame one: a worker still busy when its job was signalled
  // missed the pulse, and only a poll gives it again.
  void AwaitHeldTransfers(std::size_t count) {
    vk8test::AwaitTrue([&] {
      SectorDeviceServer();
      return console::HeldFileTransferCount() == count;
    });
  }
  // Polls until the read has ended; its state.
  int32_t AwaitRead(uint32_t record) {
    vk8test::AwaitTrue([&] {
      SectorDeviceServer();
      // Any state but reading ends the wait, so this returns at once when no read was started.
      return R(record).state != kSectorFileReading;
    });
    return R(record).state;
  }
  // A file of `size` bytes of a known pattern.
  std::string MakeFile(const vk8test::TempDir& dir, std::string_view name, std::size_t size) {
    std::string bytes(size, 0);
    // i * 7 alone repeats every 256 bytes and would make all sectors equal. The i / 251 term
    // shifts them apart: byte 0 is 0, byte 2048 is 8 and byte 131072 is 10, so a sector or chunk
    // put in the wrong place shows up.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 251) & 0xFF);
    dir.Write(name, bytes);
    return bytes;
  }
  std::string Bytes(uint32_t address, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(rex::GuestToHost(address)), size);
  }
  uint32_t CancelWord(uint32_t record) {
    // The guest address of the cancel word inside the record's read block, as the sum of the two
    // nested offsets.
    return record + uint32_t(offsetof(SectorFileRecord, readBlock) + offsetof(SectorReadBlock, cancel));
  }

  vk8test::TempDir game_;
  vk8test::TempDir other_;
};

TEST_F(SectorFiles, EightyFilesAtOnceAndTheFirstFreeRecordIsReused) {
  MakeFile(game_, "a.bin", 100);
  for (uint32_t i = 0; i < kSectorFileRecordCount; ++i) EXPECT_EQ(Open("a.bin"), SectorFileRecordAddress(i));
  EXPECT_EQ(Open("a.bin"), 0u);
  EXPECT_EQ(MediaLinesContaining("all 80 files are open"), 1);
  // Two records are freed so that the next open has a choice: it takes 5, the lowest free one, not
  // 9, the last one closed.
  SectorFileClose(SectorFileRecordAddress(5));
  SectorFileClose(SectorFileRecordAddress(9));
  EXPECT_EQ(R(SectorFileRecordAddress(5)).inUse, 0);
  EXPECT_EQ(Open("a.bin"), SectorFileRecordAddress(5));
}

TEST_F(SectorFiles, A2049ByteFileReadsAsTwoSectorsEndingInZeros) {
  const std::string bytes = MakeFile(game_, "movies/two.bin", 2049);
  const uint32_t record = OpenedFile("movies/two.bin");
  EXPECT_EQ(GuestText(record + offsetof(SectorFileRecord, fullPath)), "D:\\movies/two.bin");
  // 2049 bytes are one full sector and one byte, rounded up to 2 sectors, while the size stays
  // exact in bytes.
  EXPECT_EQ(R(record).sectors, 2);
  EXPECT_EQ(R(record).size, 2049);
  EXPECT_EQ(SectorFileControl(record, 300, 0, 0), 2049);
  EXPECT_EQ(SectorFileControl(record, 400, 0, 0), 1);
  // Filled with a non-zero byte first, so the 2047 zeros expected after the data must come from
  // the read and can't be left over in the buffer.
  std::memset(rex::GuestToHost(kBuffers), 0xEE, 4096);
  EXPECT_EQ(SectorFileRead(record, 2, kBuffers), 2);
  EXPECT_EQ(R(record).state, kSectorFileReading);
  EXPECT_EQ(AwaitRead(record), kSectorFileReadDone);
  // Whole sectors are counted: 2 * 2048 = 4096, not the file's 2049 bytes.
  EXPECT_EQ(SectorFileGetBytesRead(record), 4096);
  EXPECT_EQ(SectorFileControl(record, 201, 0, 0), 4096);
  EXPECT_EQ(Bytes(kBuffers, 4096), bytes + std::string(2047, '\0'));
  EXPECT_EQ(SectorFileTell(record), 2);
}

TEST_F(SectorFiles, SeeksStayWithinTheFile) {
  MakeFile(game_, "five.bin", 5 * 2048);
  const uint32_t record = OpenedFile("five.bin");
  struct Case {
    int32_t offset;
    int32_t origin;
    int32_t position;
  };
  // The cases share one record and their order matters, as origin 1 counts from the position the
  // case before left: 2 + 1 = 3, then 3 - 10 is clamped to 0. Origin 0 counts from the start, 2
  // from the end. The unknown origin 7 follows a seek to 4, so its 0 is a real move.
  const Case cases[] = {{0, 2, 5}, {-1, 2, 4}, {-9, 0, 0}, {9, 0, 5}, {2, 0, 2},
                        {1, 1, 3}, {-10, 1, 0}, {4, 0, 4}, {1, 7, 0}, {0x7FFFFFFF, 1, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(SectorFileSeek(record, c.offset, c.origin), c.position) << c.offset << " " << c.origin;
    EXPECT_EQ(SectorFileTell(record), c.position);
  }
}

TEST_F(SectorFiles, ReadsAtTheEndAndOfNothing) {
  MakeFile(game_, "five.bin", 5 * 2048);
  const uint32_t record = OpenedFile("five.bin");
  SectorFileSeek(record, 0, 2);
  // At the end 3 sectors are cut to 0, yet the read still passes through the reading state and
  // needs a poll to finish, unlike the request for 0 sectors below.
  EXPECT_EQ(SectorFileRead(record, 3, kBuffers), 0);
  EXPECT_EQ(R(record).state, kSectorFileReading);
  EXPECT_EQ(AwaitRead(record), kSectorFileReadDone);
  EXPECT_EQ(SectorFileGetBytesRead(record), 0);
  // Of 0 sectors: state 1 at once, nothing queued.
  SectorFileStop(record);
  EXPECT_EQ(SectorFileGetState(record), kSectorFileIdle);
  EXPECT_EQ(SectorFileRead(record, 0, kBuffers), 0);
  EXPECT_EQ(SectorFileGetState(record), kSectorFileReadDone);
  EXPECT_EQ(R(record).jobSerial, 0);
}

TEST_F(SectorFiles, AReadBeforeTheOpenCompletedChangesNothing) {
  MakeFile(game_, "a.bin", 4096);
  // No poll runs between the open and the read, so the record has no file yet, however fast the
  // worker was.
  const uint32_t record = Open("a.bin");
  ASSERT_NE(record, 0u);
  EXPECT_EQ(SectorFileRead(record, 1, kBuffers), 0);
  EXPECT_EQ(R(record).state, kSectorFileIdle);
  EXPECT_EQ(R(record).position, 0);
  EXPECT_EQ(R(record).readSectors, 0);
}

TEST_F(SectorFiles, AMissingFileEndsInState3NamingItsPath) {
  const uint32_t record = Open("movies\\missing.bin");
  ASSERT_NE(record, 0u);
  AwaitOpened(record);
  EXPECT_EQ(SectorFileGetState(record), kSectorFileError);
  EXPECT_EQ(MediaLinesContaining("sector file: cannot open D:\\movies\\missing.bin"), 1);
  EXPECT_EQ(SectorFileControl(record, 400, 0, 0), 0);
  EXPECT_EQ(SectorFileRead(record, 1, kBuffers), 0);
  // A stop returns it to state 0; the next poll queues the open again.
  SectorFileStop(record);
  SectorDeviceServer();
  EXPECT_GT(R(record).jobSerial, 0);
  AwaitOpened(record);
  // The count covers the whole test: one line from the first attempt and one from the open queued
  // again after the stop.
  EXPECT_EQ(MediaLinesContaining("cannot open"), 2);
}

TEST_F(SectorFiles, ALongReadIsFivePlatformReadsOfAtMost128KiB) {
  const std::string bytes = MakeFile(game_, "long.bin", 300 * 2048);
  const uint32_t record = OpenedFile("long.bin");
  console::HoldFileTransfers(true);
  ASSERT_EQ(SectorFileRead(record, 300, kBuffers), 300);
  std::size_t reads = 0;
  vk8test::AwaitTrue([&] {
    // The hold stays on for the whole read, so each platform read is caught and counted here. 300
    // sectors are 614400 bytes: four reads of 131072 and a last one of 90112.
    reads += console::CompleteHeldFileTransfers();
    SectorDeviceServer();
    return R(record).state != kSectorFileReading;
  });
  EXPECT_EQ(reads, 5u);
  EXPECT_EQ(R(record).state, kSectorFileReadDone);
  EXPECT_EQ(R(record).bytesRead, 614400);
  EXPECT_EQ(Bytes(kBuffers, bytes.size()), bytes);
}

TEST_F(SectorFiles, ACloseDuringALongReadStopsAfterTheCurrentChunk) {
  MakeFile(game_, "long.bin", 300 * 2048);
  const uint32_t record = OpenedFile("long.bin");
  console::HoldFileTransfers(true);
  ASSERT_EQ(SectorFileRead(record, 300, kBuffers), 300);
  AwaitHeldTransfers(1);
  const uint32_t cancel = CancelWord(record);
  // The close waits for the held chunk to end, so it needs a thread of its own; called here, it
  // would keep this thread from completing that chunk.
  vk8test::GuestThread closer([&] {
    SectorFileClose(record);
    return 0u;
  });
  // The chunk is let go only once the cancel word is set. Otherwise the worker could start the
  // second chunk before it sees the cancel.
  vk8test::AwaitTrue([&] { return LoadSharedWord(cancel) == 1; });
  EXPECT_EQ(console::CompleteHeldFileTransfers(), 1u);
  closer.Join();
  // Transfers are still being held, so a second chunk would show up in this count.
  EXPECT_EQ(console::HeldFileTransferCount(), 0u);
  EXPECT_EQ(R(record).inUse, 0);
}

// A cancelled read ends after its current chunk; only the bytes it read
// count as read.
TEST_F(SectorFiles, ACancelledReadCountsWhatItRead) {
  const std::string bytes = MakeFile(game_, "long.bin", 300 * 2048);
  const uint32_t record = OpenedFile("long.bin");
  console::HoldFileTransfers(true);
  ASSERT_EQ(SectorFileRead(record, 300, kBuffers), 300);
  AwaitHeldTransfers(1);
  // The cancel returns without waiting for the chunk, so it can be called from this thread, unlike
  // the close above.
  EXPECT_EQ(SectorFileControl(record, 401, 0, 0), 0);
  EXPECT_EQ(console::CompleteHeldFileTransfers(), 1u);
  // A cancelled read ends as done, not as an error; the byte count alone tells that it was cut
  // short, here to 64 of 300 sectors.
  EXPECT_EQ(AwaitRead(record), kSectorFileReadDone);
  EXPECT_EQ(SectorFileGetBytesRead(record), 131072);
  EXPECT_EQ(console::HeldFileTransferCount(), 0u);
  EXPECT_EQ(Bytes(kBuffers, 131072), bytes.substr(0, 131072));
}

TEST_F(SectorFiles, FilesOnAndOffTheDevicePrefixReadOnTwoWorkersAtOnce) {
  MakeFile(game_, "a.bin", 8192);
  MakeFile(other_, "b.bin", 8192);
  const uint32_t on = OpenedFile("a.bin");
  const uint32_t off = OpenedFile("cache:\\b.bin");
  EXPECT_EQ(R(on).worker, FileService()->deviceWorker);
  EXPECT_EQ(R(off).worker, FileService()->generalWorker);
  EXPECT_NE(R(on).worker, R(off).worker);
  console::HoldFileTransfers(true);
  EXPECT_EQ(SectorFileRead(on, 4, kBuffers), 4);
  // The second buffer starts 65536 bytes on, well past the 8192 bytes of the first read, so the
  // two can't overlap.
  EXPECT_EQ(SectorFileRead(off, 4, kBuffers + 0x10000), 4);
  // Two transfers held at the same moment show that the reads run side by side; on a single worker
  // the second would wait behind the first.
  AwaitHeldTransfers(2);
  console::HoldFileTransfers(false);
  console::CompleteHeldFileTransfers();
  EXPECT_EQ(AwaitRead(on), kSectorFileReadDone);
  EXPECT_EQ(AwaitRead(off), kSectorFileReadDone);
}

TEST_F(SectorFiles, ControlCodes) {
  MakeFile(game_, "a.bin", 100);
  const uint32_t record = OpenedFile("a.bin");
  EXPECT_EQ(SectorFileControl(record, 100, 0, 0), -1);
  EXPECT_EQ(SectorFileControl(record, 200, 0, 0), 0);
  EXPECT_EQ(SectorFileControl(record, 401, 0, 0), 0);
  // The cancel word is set even though no read is running.
  EXPECT_EQ(ReadBE<int32_t>(CancelWord(record)), 1);
  // A cancel of a free record or of none is reported and does nothing.
  const uint32_t free_record = SectorFileRecordAddress(40);
  EXPECT_EQ(SectorFileControl(free_record, 401, 0, 0), 0);
  EXPECT_EQ(SectorFileControl(0, 401, 0, 0), 0);
  EXPECT_EQ(ReadBE<int32_t>(CancelWord(free_record)), 0);
  EXPECT_EQ(MediaLinesContaining("sector file cancel: the file is not open"), 1);
  EXPECT_EQ(MediaLinesContaining("sector file cancel: no file"), 1);
  EXPECT_EQ(SectorDeviceGetSectorSize(), 2048);
}

// The open job's handle is closed even when no poll has taken it yet.
TEST_F(SectorFiles, ACloseRightAfterTheOpenLeavesTheFileClosed) {
  MakeFile(game_, "a.bin", 100);
  SectorFileClose(Open("a.bin"));
  // The delete is the witness: it is expected to succeed only if no handle to the file is left
  // open.
  EXPECT_EQ(console::DeleteFile(Text("game:\\a.bin")), 1u);
}

// A read while the last one still runs would change the block the worker
// reads with: it is refused until that read has ended.
TEST_F(SectorFiles, AReadWhileAReadRunsIsRefused) {
  MakeFile(game_, "a.bin", 8 * 2048);
  const uint32_t record = OpenedFile("a.bin");
  console::HoldFileTransfers(true);
  ASSERT_EQ(SectorFileRead(record, 4, kBuffers), 4);
  EXPECT_EQ(SectorFileRead(record, 4, kBuffers), 0);
  // The position moves when a read is queued, not when it ends, and the refused read leaves it at
  // 4. The last read below therefore gets sectors 4 to 7 of the 8.
  EXPECT_EQ(R(record).position, 4);
  console::HoldFileTransfers(false);
  console::CompleteHeldFileTransfers();
  EXPECT_EQ(AwaitRead(record), kSectorFileReadDone);
  EXPECT_EQ(SectorFileRead(record, 4, kBuffers), 4);
}

TEST_F(SectorFiles, TheServiceCountsItsUsersAndRefusesOpensWhenStopped) {
  const uint32_t device = FileService()->deviceWorker;
  StartFileService();
  // SetUp made the first start, so this one only raises the count and keeps the same workers. The
  // first stop undoes it; the second one takes the service down and frees the record of the file
  // still open.
  EXPECT_EQ(FileService()->userCount, 2);
  EXPECT_EQ(FileService()->deviceWorker, device);
  StopFileService();
  EXPECT_EQ(FileService()->deviceWorker, device);
  MakeFile(game_, "a.bin", 100);
  OpenedFile("a.bin");
  StopFileService();
  EXPECT_EQ(FileService()->deviceWorker, 0u);
  EXPECT_EQ(FileService()->lock, 0u);
  EXPECT_EQ(R(SectorFileRecordAddress(0)).inUse, 0);
  EXPECT_EQ(Open("a.bin"), 0u);
  EXPECT_EQ(MediaLinesContaining("the file service is not running"), 1);
  // Gives the stop in TearDown a start to match.
  StartFileService();
}

TEST_F(SectorFiles, OpenArgumentsAreChecked) {
  EXPECT_EQ(SectorFileOpen(0, 0, 0), 0u);
  EXPECT_EQ(SectorFileOpen(Text("a.bin"), 0, 1), 0u);
  EXPECT_EQ(MediaLinesContaining("no name"), 1);
  EXPECT_EQ(MediaLinesContaining("the mode must be 0"), 1);
  EXPECT_EQ(SectorFileRead(0, 1, kBuffers), 0);
  EXPECT_EQ(SectorFileRead(SectorFileRecordAddress(0), 1, kBuffers), 0);
  // Both reads return 0, but only one of them logs this line.
  EXPECT_EQ(MediaLinesContaining("sector file read: the file is not open"), 1);
}

}  // namespace
}  // namespace media_test
