// File queues: serials, the ring of 16 entries, start and stop, the checks
// and their reports through the queue message callback, and files read
// back to back (and looping) through a real reader on a temporary game
// folder; the table's and the shared tables' reference counts.
#include "game/movie_sound/file_queues.h"

#include <string>
#include <vector>

#include "file_reader_fixture.h"
#include "game/movie_sound/archive_directory.h"

namespace file_reader_test {
namespace {

using namespace game;

class FileQueues_ : public FileReaderFixture {
 protected:
  void SetUp() override {
    FileReaderFixture::SetUp();
    // The messages the queues format, as the callback receives them.
    const uint32_t callback = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      EXPECT_EQ(ctx.r3.u32, 0x77u) << "the user word";
      EXPECT_EQ(ctx.r4.u32, rex::HostToGuest(FileQueues()->message)) << "the queue's message buffer";
      messages_.push_back(rex::ReadGuestString(ctx.r4.u32, 1024));
    });
    SetQueueMessageCallback(callback, 0x77);
  }
  // A queue over a fresh ring with a reader of its own.
  uint32_t Queue(int32_t ring_bytes = 65536) {
    ring_ = Ring(ring_bytes);
    const uint32_t queue = CreateFileQueue(ring_);
    EXPECT_NE(queue, 0u);
    reader_ = CreateFileReader(ring_, 0);
    SetFileQueueReader(queue, reader_);
    return queue;
  }
  // One pass of the sound player's server and file service.
  void Pass() {
    ServiceFileQueuesLocked();
    RunFileService();
  }

  std::vector<std::string> messages_;
  uint32_t ring_ = 0;
  uint32_t reader_ = 0;
};

TEST_F(FileQueues_, ANewQueueAndItsSerials) {
  const uint32_t queue = Queue(10000);
  EXPECT_EQ(Q(queue).capacity, 10000);
  EXPECT_EQ(Q(queue).threshold, 8000);
  EXPECT_EQ(Q(queue).state, kQueueStopped);
  const uint32_t name = Text("a.bin");
  EXPECT_EQ(QueueFile(queue, name), 1) << "a fresh queue numbers its first entry 1";
  EXPECT_EQ(Q(queue).entries[0].nameSum, uint32_t('a' + '.' + 'b' + 'i' + 'n'));
  EXPECT_EQ(Q(queue).entries[0].sectorCount, kQueueWholeFile);
  Q(queue).entries[0].serial = 0x7FFFFFFF;
  EXPECT_EQ(QueueFileRange(queue, name, 3, 4, 5), 0) << "after the largest serial: 0";
  EXPECT_EQ(QueueFileRange(queue, name, 3, 4, 5), 1);
  EXPECT_EQ(QueueFile(queue, 0), -1);
  EXPECT_EQ(messages_.size(), 1u) << "a null name is reported";
  const FileQueueEntry& e = Q(queue).entries[1];
  EXPECT_EQ(e.openArgument, 3);
  EXPECT_EQ(e.startSector, 4);
  EXPECT_EQ(e.sectorCount, 5);
  for (int i = 3; i < 16; ++i) EXPECT_GE(QueueFile(queue, name), 0) << i;
  EXPECT_EQ(GetFileQueueCount(queue), 16);
  EXPECT_EQ(QueueFile(queue, name), -1) << "the 17th";
  EXPECT_EQ(Q(queue).writeIndex, 0) << "the ring went round";
  EXPECT_EQ(QueueFile(queue, 0), -1);
  EXPECT_EQ(messages_.size(), 1u) << "a full queue says nothing";
  EXPECT_EQ(QueueFile(0, name), -1);
  EXPECT_EQ(messages_.size(), 2u) << "a null queue is reported";
}

TEST_F(FileQueues_, StartAndStop) {
  const uint32_t queue = Queue();
  const uint32_t name = Text("missing.bin");
  // Queued while stopped: it stays stopped, the start takes the entries.
  QueueFile(queue, name);
  EXPECT_EQ(Q(queue).state, kQueueStopped);
  Q(queue).paused = 1;  // nothing begins while the test looks
  StartFileQueue(queue);
  EXPECT_EQ(Q(queue).state, kQueueRunning);
  EXPECT_EQ(Q(queue).count, 1);
  // A start of a running queue stops it: its entries go, it waits.
  StartFileQueue(queue);
  EXPECT_EQ(Q(queue).state, kQueueWaiting);
  EXPECT_EQ(Q(queue).count, 0);
  EXPECT_EQ(QueueFile(queue, name), 1) << "the ring was cleared";
  EXPECT_EQ(Q(queue).state, kQueueRunning) << "queuing runs a waiting queue";
  StopFileQueue(queue);
  EXPECT_EQ(Q(queue).state, kQueueStopped);
  EXPECT_EQ(Q(queue).count, 0);
  // A stop of a stopped queue does nothing, not even a clear.
  QueueFile(queue, name);
  StopFileQueue(queue);
  EXPECT_EQ(Q(queue).count, 1);
  EXPECT_EQ(Q(queue).writeIndex, 1);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(FileQueues_, TheChecksAndTheirReports) {
  const uint32_t queue = Queue(10000);
  SetFileQueueThreshold(queue, 0);
  EXPECT_EQ(Q(queue).threshold, 0);
  SetFileQueueThreshold(queue, 10000);
  EXPECT_EQ(Q(queue).threshold, 10000);
  SetFileQueueThreshold(queue, -1);
  SetFileQueueThreshold(queue, 10001);
  EXPECT_EQ(Q(queue).threshold, 10000);
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_NE(messages_[1].find("10001"), std::string::npos) << "the refused value: " << messages_[1];
  messages_.clear();
  EXPECT_EQ(GetFileQueueState(0), -1);
  EXPECT_EQ(GetFileQueueCount(0), -1);
  StartFileQueue(0);
  StopFileQueue(0);
  SetFileQueueLoop(0, 1);
  SetFileQueuePause(0, 1);
  SetFileQueueThreshold(0, 1);
  EXPECT_EQ(messages_.size(), 7u);
  messages_.clear();
  SetFileQueueReader(0, 1);
  DestroyFileQueue(0);
  EXPECT_TRUE(messages_.empty()) << "no report for these";
  SetFileQueuePause(queue, 2);
  EXPECT_EQ(Q(queue).paused, 0) << "only 1 pauses";
  SetFileQueuePause(queue, 1);
  EXPECT_EQ(Q(queue).paused, 1);
  // All 64 records in use.
  EXPECT_EQ(CreateFileQueue(0), 0u);
  for (uint32_t i = 1; i < kFileQueueCount; ++i) EXPECT_EQ(CreateFileQueue(ring_), FileQueueAddress(i));
  EXPECT_EQ(CreateFileQueue(ring_), 0u);
  EXPECT_EQ(messages_.size(), 2u) << "no source, no free record";
  DestroyFileQueue(FileQueueAddress(5));
  EXPECT_EQ(CreateFileQueue(ring_), FileQueueAddress(5));
}

// A name whose bytes change between queuing and its begin: reported on
// every pass, never begun.
TEST_F(FileQueues_, AChangedNameIsNeverBegun) {
  MakeFile("sound/one.bin", 2048);
  const uint32_t queue = Queue();
  const uint32_t name = Text("sound/one.bin");
  QueueFile(queue, name);
  WriteBE<uint8_t>(name, 'S');
  StartFileQueue(queue);
  for (int i = 0; i < 3; ++i) Pass();
  EXPECT_EQ(messages_.size(), 3u);
  EXPECT_EQ(Q(queue).entries[0].status, kEntryPending);
  EXPECT_EQ(R(reader_).openRequest, 0) << "the reader was not given the file";
}

// Three ranges of two files back to back into one ring: every sector once,
// in order, each entry ending with its line; the queue then waits and the
// reader has finished.
TEST_F(FileQueues_, FilesAndRangesAreReadBackToBack) {
  const std::string a = MakeFile("sound/a.bin", 5000);
  const std::string b = MakeFile("sound/b.bin", 10 * 2048);
  const uint32_t queue = Queue(16 * 2048);
  EXPECT_EQ(QueueFile(queue, Text("sound/a.bin")), 1);
  EXPECT_EQ(QueueFileRange(queue, Text("sound/b.bin"), 0, 2, 3), 2);
  EXPECT_EQ(QueueFileRange(queue, Text("sound/b.bin"), 0, 8, 0xFFFFF), 3);
  StartFileQueue(queue);
  std::string read;
  vk8test::AwaitTrue([&] {
    Pass();
    read += Drain(ring_);
    return Q(queue).state != kQueueRunning;
  });
  EXPECT_EQ(Q(queue).state, kQueueWaiting);
  EXPECT_EQ(Q(queue).count, 0);
  EXPECT_EQ(GetStateByte(reader_), kReaderFinished);
  const std::string expected = a + std::string(6144 - 5000, '\0') + b.substr(2 * 2048, 3 * 2048) + b.substr(8 * 2048);
  EXPECT_TRUE(read == expected) << read.size() << " bytes";
  EXPECT_EQ(Count("[movie] sound/a.bin: 3 sectors read"), 1);
  EXPECT_EQ(Count("[movie] sound/b.bin: 3 sectors read"), 1);
  EXPECT_EQ(Count("[movie] sound/b.bin: 2 sectors read"), 1);
  EXPECT_EQ(Q(queue).entries[0].status, kEntryDone);
  EXPECT_EQ(Q(queue).entries[1].progress, 3);
  EXPECT_TRUE(messages_.empty());
}

// A single looping entry is read over and over: each finish advances the
// entry, queues it again with the next serial and begins it in one pass.
TEST_F(FileQueues_, ALoopingEntryIsReadAgainAndAgain) {
  const std::string bytes = MakeFile("sound/loop.bin", 3 * 2048);
  const uint32_t queue = Queue(16 * 2048);
  QueueFile(queue, Text("sound/loop.bin"));
  SetFileQueueLoop(queue, 1);
  StartFileQueue(queue);
  std::string read;
  vk8test::AwaitTrue([&] {
    Pass();
    read += Drain(ring_);
    return read.size() >= 4 * bytes.size();
  });
  EXPECT_TRUE(read.substr(0, 4 * bytes.size()) == bytes + bytes + bytes + bytes) << "every sector, in order, again";
  EXPECT_EQ(Q(queue).state, kQueueRunning);
  EXPECT_EQ(Q(queue).count, 1);
  EXPECT_GE(int32_t(Q(queue).entries[uint32_t(int32_t(Q(queue).readIndex))].serial), 4);
  EXPECT_GE(Count("[movie] sound/loop.bin: 3 sectors read"), 3);
  StopFileQueue(queue);
  EXPECT_EQ(GetStateByte(reader_), kReaderStopped);
  EXPECT_EQ(Q(queue).readerArmed, 0);
}

// A reader that fails fails the queue, which then stands until stopped.
TEST_F(FileQueues_, AFailedReaderFailsTheQueue) {
  const uint32_t queue = Queue();
  QueueFile(queue, Text("sound/missing.bin"));
  StartFileQueue(queue);
  vk8test::AwaitTrue([&] {
    Pass();
    return Q(queue).state != kQueueRunning;
  });
  EXPECT_EQ(GetFileQueueState(queue), kQueueFailed);
  EXPECT_EQ(Q(queue).entries[0].status, kEntryReading);
  Pass();
  EXPECT_EQ(GetFileQueueState(queue), kQueueFailed) << "frozen";
  StopFileQueue(queue);
  EXPECT_EQ(GetFileQueueState(queue), kQueueStopped);
}

// The table's count: the last stop destroys the queues still in use and
// drops the callback; the shared tables' count keeps the archive directory
// through nested starts.
TEST_F(FileQueues_, TheTablesAreKeptUntilTheirLastStop) {
  MakeFile("sound/ten.bin", 10 * 2048);
  const uint32_t queue = Queue(4 * 2048);
  QueueFile(queue, Text("sound/ten.bin"));
  StartFileQueue(queue);
  for (int i = 0; i < 5; ++i) Pass();
  EXPECT_EQ(Q(queue).readerArmed, 1);
  InitFileQueueTable();
  FinalizeFileQueueTable();
  EXPECT_EQ(Q(queue).inUse, 1) << "two starts, one stop";
  ReportQueueError("still heard");
  EXPECT_EQ(messages_.size(), 1u);
  FinalizeFileQueueTable();
  EXPECT_EQ(Q(queue).inUse, 0);
  EXPECT_EQ(GetStateByte(reader_), kReaderStopped) << "the queue was stopped first";
  ReportQueueError("heard by nobody");
  EXPECT_EQ(messages_.size(), 1u);
  InitFileQueueTable();
  // The archive directory.
  Archives()->descriptors[3] = 0x1234;
  InitFileQueueSharedTables();
  FinalizeFileQueueSharedTables();
  EXPECT_EQ(Archives()->descriptors[3], 0x1234u) << "two starts, one stop";
  FinalizeFileQueueSharedTables();
  EXPECT_EQ(Archives()->descriptors[3], 0u);
  InitFileQueueSharedTables();
}

// The library's own path: a queue message goes to the sound player's
// message channel.
TEST_F(FileQueues_, TheLibrarysCallbackPassesMessagesOn) {
  SetQueueMessageCallback(rex::HostRoutineAddress<&ForwardQueueMessage>(), 5);
  StartFileQueue(0);
  EXPECT_EQ(Count("[media] file queue start: no queue"), 1);
  SetQueueMessageCallback(0, 9);
  EXPECT_EQ(FileQueues()->messageArgument, 0u);
}

}  // namespace
}  // namespace file_reader_test
