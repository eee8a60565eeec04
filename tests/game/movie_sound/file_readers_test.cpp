// File readers on real files of a temporary game folder through the media
// layer: the pool and its settings, whole-sector reads into a ring, sizing,
// the loop-end sector and its callback, read failures against the error
// limit, stops during a read, the waiting stops and release, the service's
// guards against nesting.
#include "game/movie_sound/file_readers.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "file_reader_fixture.h"
#include "game/media_platform/sector_files.h"

namespace file_reader_test {
namespace {

using namespace game;

class FileReaders_ : public FileReaderFixture {
 protected:
  // A reader over a fresh ring, its stretch set and started; its loop end
  // is the stretch's end (a new reader's is 0: it would read nothing).
  uint32_t Reading(uint32_t ring, std::string_view name, int32_t open_argument, int32_t start, int32_t count) {
    const uint32_t reader = CreateFileReader(ring, 0);
    EXPECT_NE(reader, 0u);
    SetFileReaderSource(reader, Text(name), open_argument, start, count);
    SetFileReaderEndSector(reader, -1);
    StartFileReader(reader);
    return reader;
  }
  // File service passes, draining the ring, until the reader leaves
  // reading; what the ring delivered.
  std::string ReadOut(uint32_t reader, uint32_t ring) {
    std::string read;
    vk8test::AwaitTrue([&] {
      RunFileService();
      read += Drain(ring);
      return R(reader).status != kReaderReading;
    });
    return read;
  }
  // Passes until the file is open and sized (a reader that should not read
  // yet has a threshold of 0).
  void AwaitSized(uint32_t reader) {
    vk8test::AwaitTrue([&] {
      RunFileService();
      return (R(reader).opened == 1 && R(reader).openRequest == 0) || R(reader).status == kReaderFailed;
    });
  }
};

TEST_F(FileReaders_, TheInitialValuesAndTheSetters) {
  const uint32_t ring = Ring(65536);
  const uint32_t reader = CreateFileReader(ring, 0);
  ASSERT_EQ(reader, FileReaderAddress(0));
  EXPECT_EQ(R(reader).rangeByte, 1) << "the small range";
  EXPECT_EQ(R(reader).status, kReaderStopped);
  EXPECT_EQ(R(reader).maxSectorsPerRead, 512);
  EXPECT_EQ(R(reader).bufferCapacity, 65536);
  EXPECT_EQ(R(reader).maxRegionBytes, 65536);
  EXPECT_EQ(R(reader).refillThreshold, 65536);
  struct Case {
    int32_t bytes, sectors;
  } cases[] = {{4097, 3}, {4096, 2}, {0, 0}, {1, 1}};
  for (const Case& c : cases) {
    InitFileReader(reader, 0, 5, c.bytes, 0);
    EXPECT_EQ(R(reader).sizeSectors, c.sectors) << c.bytes;
    EXPECT_EQ(R(reader).loopEndSector, c.sectors) << c.bytes;
    EXPECT_EQ(R(reader).startSector, 5);
  }
  InitFileReader(reader, 0, 0, 4 * 2048, ring);
  EXPECT_EQ(SetFileReaderNextSector(reader, 10), 4) << "clamped to the size";
  EXPECT_EQ(R(reader).nextSector, 4);
  EXPECT_EQ(SetFileReaderNextSector(reader, 3), 3);
  EXPECT_EQ(GetFileReaderNextSector(reader), 0) << "no file open";
  SetFileReaderEndSector(reader, 2);
  EXPECT_EQ(R(reader).loopEndSector, 2);
  SetFileReaderEndSector(reader, -1);
  EXPECT_EQ(R(reader).loopEndSector, 4) << "a negative end: the size";
  // The largest read is the seventh word, the threshold the eighth.
  EXPECT_EQ(SetFileReaderReadSizes(reader, 1000, 3000), 1);
  EXPECT_EQ(ReadBE<int32_t>(reader + 24), 3000);
  EXPECT_EQ(ReadBE<int32_t>(reader + 28), 1000);
  // An empty stretch finishes at once.
  SetFileReaderSource(reader, Text("none.bin"), 0, 0, 0);
  StartFileReader(reader);
  EXPECT_EQ(R(reader).status, kReaderFinished);
}

TEST_F(FileReaders_, ThePoolIsClearedByTheFirstStartAndTheLastStop) {
  const uint32_t reader = CreateFileReader(0, 0);
  ASSERT_NE(reader, 0u);
  for (uint32_t i = 1; i < kFileReaderCount; ++i) EXPECT_EQ(CreateFileReader(0, 0), FileReaderAddress(i));
  EXPECT_EQ(CreateFileReader(0, 0), 0u) << "the small range is full";
  EXPECT_EQ(CreateFileReader(0, 256), 0u) << "the large range is empty";
  EXPECT_EQ(InitFileReaderPool(), 1);
  FinalizeFileReaderPool();
  EXPECT_EQ(R(reader).inUse, 1) << "two starts and one stop";
  FinalizeFileReaderPool();
  EXPECT_EQ(R(reader).inUse, 0) << "the last stop clears";
  InitFileReaderPool();
}

// A stretch standing for the whole file: 5,000 bytes arrive as three whole
// sectors, the rest of the last one zeros.
TEST_F(FileReaders_, AFileOfFiveThousandBytesArrivesAsThreeWholeSectors) {
  const std::string bytes = MakeFile("sound/five.bin", 5000);
  const uint32_t ring = Ring(65536);
  const uint32_t reader = Reading(ring, "sound/five.bin", 0, 0, kReaderWholeFileSectors);
  EXPECT_EQ(R(reader).sizeBytes, kReaderWholeFileBytes);
  const std::string read = ReadOut(reader, ring);
  EXPECT_EQ(R(reader).status, kReaderFinished);
  EXPECT_EQ(R(reader).sizeBytes, 5000);
  EXPECT_EQ(R(reader).sizeSectors, 3);
  EXPECT_EQ(R(reader).bytesDelivered, 6144);
  ASSERT_EQ(read.size(), 6144u);
  EXPECT_TRUE(read.substr(0, 5000) == bytes);
  EXPECT_EQ(read.substr(5000), std::string(1144, '\0'));
  // An open argument makes the size whole sectors.
  const uint32_t second = Reading(Ring(65536), "sound/five.bin", 1, 0, kReaderWholeFileSectors);
  AwaitSized(second);
  EXPECT_EQ(R(second).sizeBytes, 6144);
}

TEST_F(FileReaders_, AStretchIsBoundedByTheFile) {
  MakeFile("sound/eight.bin", 8 * 2048);
  struct Case {
    int32_t start, count, sized_start, sized_count;
  } cases[] = {{10, 4, 8, 0}, {6, 4, 6, 2}, {2, 3, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    const uint32_t ring = Ring(65536);
    const uint32_t reader = Reading(ring, "sound/eight.bin", 0, c.start, c.count);
    AwaitSized(reader);
    EXPECT_EQ(R(reader).startSector, c.sized_start);
    EXPECT_EQ(R(reader).sizeSectors, c.sized_count);
    EXPECT_EQ(R(reader).sizeBytes, c.sized_count * 2048);
    const std::string read = ReadOut(reader, ring);
    EXPECT_EQ(R(reader).status, kReaderFinished);
    EXPECT_EQ(read.size(), std::size_t(c.sized_count) * 2048) << "nothing read past the file";
    ReleaseFileReader(reader);
  }
}

// The refill threshold and the largest read: with 3 sectors of threshold
// the reader stops reading while 3 or more sectors wait undrained.
TEST_F(FileReaders_, TheThresholdHoldsReadsWhileTheRingHoldsEnough) {
  MakeFile("sound/twenty.bin", 20 * 2048);
  const uint32_t ring = Ring(16 * 2048);
  const uint32_t reader = Reading(ring, "sound/twenty.bin", 0, 0, 20);
  SetFileReaderReadSizes(reader, 3 * 2048, 2 * 2048);
  AwaitSized(reader);
  vk8test::AwaitTrue([&] {
    RunFileService();
    return R(reader).readInFlight == 0 && R(reader).nextSector >= 3;
  });
  for (int i = 0; i < 20; ++i) RunFileService();
  EXPECT_EQ(R(reader).nextSector, 4) << "two reads of two sectors, then none";
  EXPECT_EQ(GetAvailable(ring, 1), 4 * 2048);
  EXPECT_EQ(R(reader).status, kReaderReading);
}

// Loop end 100, next sector 96: the read asks for 4 sectors and the end
// callback sees the position at exactly 100. Its first call moves the next
// sector back to 96, so that the stretch plays again; its second moves the
// loop end to the stretch's end, where it is called a third time.
TEST_F(FileReaders_, TheLoopEndSplitsTheReadAndCallsTheEndCallback) {
  const std::string bytes = MakeFile("sound/long.bin", 110 * 2048);
  const uint32_t ring = Ring(0x100000);
  const uint32_t reader = Reading(ring, "sound/long.bin", 0, 0, 110);
  SetFileReaderReadSizes(reader, 0, 0x100000);
  AwaitSized(reader);
  SetFileReaderEndSector(reader, 100);
  SetFileReaderNextSector(reader, 96);
  std::vector<std::pair<int32_t, int32_t>> calls;
  const uint32_t callback = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    EXPECT_EQ(ctx.r3.u32, 0x1234u) << "its argument";
    calls.emplace_back(R(reader).nextSector, R(reader).bytesDelivered);
    if (calls.size() == 1) SetFileReaderNextSector(reader, 96);
    if (calls.size() == 2) SetFileReaderEndSector(reader, -1);
  });
  SetFileReaderEndCallback(reader, callback, 0x1234);
  SetFileReaderReadSizes(reader, 0x100000, 0x100000);
  RunFileService();
  EXPECT_EQ(R(reader).sectorsInFlight, 4) << "the read stops at the loop end";
  const std::string read = ReadOut(reader, ring);
  EXPECT_EQ(calls, (std::vector<std::pair<int32_t, int32_t>>{{100, 4 * 2048}, {100, 8 * 2048}, {110, 18 * 2048}}));
  EXPECT_EQ(R(reader).status, kReaderFinished);
  const std::string from96 = bytes.substr(96 * 2048, 4 * 2048);
  EXPECT_TRUE(read == from96 + from96 + bytes.substr(100 * 2048)) << "96-99, 96-99, then 100 to the end";
}

// Read failures injected into the platform's reads: with the limit at 2 a
// fourth failure in a row fails the reader (the count reaches 3 first);
// three failures then a good read go on and reset the count.
TEST_F(FileReaders_, ConsecutiveReadFailuresBeyondTheLimitFailTheReader) {
  const std::string bytes = MakeFile("sound/four.bin", 4 * 2048);
  FileReaders()->readErrorLimit = 2;
  struct Case {
    uint32_t failures;
    uint8_t status;
    int32_t errors;
  } cases[] = {{3, kReaderFinished, 0}, {4, kReaderFailed, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failures);
    const uint32_t ring = Ring(65536);
    const uint32_t reader = Reading(ring, "sound/four.bin", 0, 0, 4);
    SetFileReaderReadSizes(reader, 0, 65536);
    AwaitSized(reader);
    console::FailFileCall(console::FileCall::kReadFile, 5, c.failures);
    SetFileReaderReadSizes(reader, 65536, 65536);
    const std::string read = ReadOut(reader, ring);
    EXPECT_EQ(R(reader).status, c.status);
    EXPECT_EQ(R(reader).errorCount, c.errors);
    if (c.status == kReaderFinished) {
      EXPECT_TRUE(read == bytes) << "the region went back whole and was read again";
    } else {
      EXPECT_EQ(read.size(), 0u);
      EXPECT_EQ(GetAvailable(ring, 0), 65536) << "every region given back";
    }
    ReleaseFileReader(reader);
  }
}

TEST_F(FileReaders_, AMissingFileFailsTheReaderWithAReport) {
  const uint32_t ring = Ring(65536);
  const uint32_t reader = Reading(ring, "sound/missing.bin", 0, 0, kReaderWholeFileSectors);
  ReadOut(reader, ring);
  EXPECT_EQ(R(reader).status, kReaderFailed);
  EXPECT_EQ(R(reader).opened, 0);
  EXPECT_EQ(R(reader).fileHandle, 0u) << "closed";
  EXPECT_EQ(Count("file reader: file error on sound/missing.bin"), 1);
}

// A stop during a read: the read still delivers, and the next step stops;
// a start between the read's end and that step drops the stop.
TEST_F(FileReaders_, AStopDuringAReadWaitsForTheRead) {
  const std::string bytes = MakeFile("sound/sixteen.bin", 16 * 2048);
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart);
    const uint32_t ring = Ring(65536);
    const uint32_t reader = Reading(ring, "sound/sixteen.bin", 0, 0, 16);
    SetFileReaderReadSizes(reader, 0, 2 * 2048);
    AwaitSized(reader);
    console::HoldFileTransfers(true);
    SetFileReaderReadSizes(reader, 65536, 2 * 2048);
    RunFileService();
    ASSERT_EQ(R(reader).readInFlight, 1);
    vk8test::AwaitTrue([&] {
      ServeFileInterfaces();
      return console::HeldFileTransferCount() == 1;
    });
    StopFileReader(reader);
    EXPECT_EQ(R(reader).status, kReaderReading) << "until the read has ended";
    EXPECT_EQ(R(reader).stopPending, 1);
    console::HoldFileTransfers(false);
    console::CompleteHeldFileTransfers();
    vk8test::AwaitTrue([&] {
      ServeFileInterfaces();
      return MwGetFileStatus(R(reader).fileHandle) != 2;
    });
    StepAllFileReaders();
    EXPECT_EQ(R(reader).readInFlight, 0);
    EXPECT_EQ(Drain(ring), bytes.substr(0, 2 * 2048)) << "the read delivered";
    EXPECT_EQ(R(reader).status, kReaderReading);
    if (restart) StartFileReader(reader);
    StepAllFileReaders();
    EXPECT_EQ(R(reader).status, restart ? kReaderReading : kReaderStopped);
    EXPECT_EQ(R(reader).readInFlight, restart ? 1 : 0) << "a restarted reader reads on";
    ReleaseFileReader(reader);
  }
}

// The waiting stop, on a thread of its own while the read is held: it
// returns only once the transfer has ended, the reader stopped and idle;
// release then closes the file and clears the record.
TEST_F(FileReaders_, TheWaitingStopAndTheReleaseReturnIdle) {
  const std::string bytes = MakeFile("sound/sixteen.bin", 16 * 2048);
  const uint32_t ring = Ring(65536);
  const uint32_t reader = Reading(ring, "sound/sixteen.bin", 0, 0, 16);
  SetFileReaderReadSizes(reader, 0, 2 * 2048);
  AwaitSized(reader);
  console::HoldFileTransfers(true);
  SetFileReaderReadSizes(reader, 65536, 2 * 2048);
  RunFileService();
  vk8test::AwaitTrue([&] {
    ServeFileInterfaces();
    return console::HeldFileTransferCount() == 1;
  });
  std::atomic<bool> returned{false};
  vk8test::GuestThread stopper([&] {
    StopFileReaderAndWait(reader);
    returned = true;
    return 0u;
  });
  vk8test::AwaitTrue([&] { return R(reader).stopPending == 1; });
  EXPECT_FALSE(returned) << "the read is still held";
  EXPECT_EQ(console::CompleteHeldFileTransfers(), 1u);
  stopper.Join();
  EXPECT_EQ(R(reader).status, kReaderStopped);
  EXPECT_EQ(R(reader).regionInFlight.length, 0);
  EXPECT_EQ(Drain(ring), bytes.substr(0, 2 * 2048));
  console::HoldFileTransfers(false);
  const uint32_t file = R(reader).fileHandle;
  ASSERT_NE(file, 0u);
  ReleaseFileReader(reader);
  EXPECT_EQ(GuestRef<DeviceFileSlot>(file)->deviceFile, 0u) << "the file was closed";
  for (uint32_t at = 0; at < sizeof(FileReader); ++at) ASSERT_EQ(ReadBE<uint8_t>(reader + at), 0) << at;
  ReleaseFileReader(0);
}

// The busy word keeps a pass from nesting, the stepping flag a step.
TEST_F(FileReaders_, ANestedPassStepsNothing) {
  MakeFile("sound/one.bin", 2048);
  const uint32_t ring = Ring(65536);
  const uint32_t reader = Reading(ring, "sound/one.bin", 0, 0, 1);
  FileReaders()->serviceBusy = 1;
  RunFileService();
  EXPECT_EQ(R(reader).opened, 0) << "a pass already runs";
  FileReaders()->serviceBusy = 0;
  FileReaders()->steppingFlag = 1;
  StepAllFileReaders();
  EXPECT_EQ(R(reader).opened, 0) << "a step already runs";
  FileReaders()->steppingFlag = 0;
  // A pass from inside the end callback (during a pass) returns at once.
  std::atomic<int> inner{0};
  const uint32_t callback = fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) {
    const int32_t before = R(reader).nextSector;
    RunFileService();
    inner += R(reader).nextSector == before && FileReaders()->serviceBusy == 1 ? 1 : 100;
  });
  SetFileReaderEndCallback(reader, callback, 0);
  const std::string read = ReadOut(reader, ring);
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(read.size(), 2048u);
  EXPECT_EQ(FileReaders()->serviceBusy, 0);
}

}  // namespace
}  // namespace file_reader_test
