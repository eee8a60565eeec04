/*
 * Feeds files one after another to a file reader attached to each queue. A queue is a ring of
 * entries: QueueFileRange adds at writeIndex, and the service takes the entry at readIndex from
 * pending through reading to done, then moves on. The service acts only on a queue that is
 * running, not paused and not empty. A start makes a queue running or waiting, and a file added to
 * a waiting queue sets it running. The reader does its transfers in its own service, so polling
 * here only watches its state. The player lock is recursive, which lets locked operations call one
 * another.
 */
#include "game/movie_sound/file_queues.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "player_lock.h"
#include "game/media_platform/voice_layer.h"
#include "game/movie_sound/archive_directory.h"
#include "game/movie_sound/sound_messages.h"
#include "game/movie_sound/stream_decoder.h"
#include "game/support/call_trace.h"
#include "game/support/log.h"

namespace game {

namespace {

FileQueue& QueueAt(uint32_t queue) { return *GuestRef<FileQueue>(queue); }

// Sums the name's bytes up to its terminator, so "AB" gives 65 + 66 = 131. An entry keeps only the
// name's address; the sum lets BeginQueueEntry notice that the text there has changed since it was
// queued.
uint32_t NameSum(uint32_t name) {
  uint32_t sum = 0;
  for (uint32_t at = name; Load<uint8_t>(at) != 0; ++at) sum += Load<uint8_t>(at);
  return sum;
}

void ClearTable() {
  console::memset(FileQueueAddress(0), 0, kFileQueueCount * sizeof(FileQueue));
}

// A null queue: the operation's report; true when there is one.
bool Check(uint32_t queue, std::string_view operation) {
  if (queue != 0) return true;
  ReportQueueError(fmt::format("file queue {}: no queue", operation));
  return false;
}

FileQueueEntry& Current(FileQueue& q) { return q.entries[uint32_t(int32_t(q.readIndex)) % kFileQueueEntryCount]; }

}  // namespace

// --- Table, messages ------------------------------------------------------------------

void InitFileQueueTable() {
  TraceCall("InitFileQueueTable");
  auto table = FileQueues();
  if (table->tableCount == 0) {
    // The lock has to exist before the first queue operation, since these take it. Later starts
    // only raise the count and leave live queues and the callback alone.
    CreateMiddlewareLock();
    ClearTable();
    SetQueueMessageCallback(0, 0);
  }
  table->tableCount += 1;
}

void FinalizeFileQueueTable() {
  TraceCall("FinalizeFileQueueTable");
  auto table = FileQueues();
  // A stop without a start would take the count below 0, and the next start
  // would then only count: refused.
  if (table->tableCount <= 0) {
    ReportSoundError("file queue table finalize: the table is not started");
    return;
  }
  table->tableCount -= 1;
  if (table->tableCount != 0) return;
  // Only the last finalize gets here. Queues are destroyed while the lock and the message callback
  // still exist: DestroyFileQueue takes the lock, and stopping a queue waits for its reader.
  for (uint32_t i = 0; i < kFileQueueCount; ++i) {
    if (QueueAt(FileQueueAddress(i)).inUse == 1) DestroyFileQueue(FileQueueAddress(i));
  }
  ClearTable();
  SetQueueMessageCallback(0, 0);
  DestroyMiddlewareLock();
}

void SetQueueMessageCallback(uint32_t function, uint32_t argument) {
  TraceCall("SetQueueMessageCallback");
  auto table = FileQueues();
  table->messageCallback = function;
  table->messageArgument = function != 0 ? argument : 0;
}

// Has the shape of a message callback: the argument is ignored and the message is a guest address,
// read up to kQueueMessageBytes.
void ForwardQueueMessage(uint32_t, uint32_t message) {
  ReportSoundError(rex::GuestStringView(message, kQueueMessageBytes));
}

void ReportQueueError(std::string_view message) {
  PlayerLock lock;
  auto table = FileQueues();
  // One byte is kept back and the buffer is zeroed first, so a message that is cut still ends in a
  // zero.
  const std::size_t n = std::min<std::size_t>(message.size(), kQueueMessageBytes - 1);
  std::memset(table->message, 0, kQueueMessageBytes);
  std::memcpy(table->message, message.data(), n);
  if (const uint32_t callback = table->messageCallback; callback != 0) {
    // The callback runs with the lock held and gets the address of the shared buffer, which the
    // next report overwrites; text needed later must be copied.
    CallGuest<void>(callback, uint32_t(table->messageArgument), rex::HostToGuest(table->message));
  }
}

// --- Queues -----------------------------------------------------------------------------

uint32_t CreateFileQueue(uint32_t source) {
  PlayerLock lock;
  if (source == 0) {
    ReportQueueError("file queue create: no source buffer");
    return 0;
  }
  for (uint32_t i = 0; i < kFileQueueCount; ++i) {
    const uint32_t queue = FileQueueAddress(i);
    FileQueue& q = QueueAt(queue);
    // The other fields, among them the reader and both indexes, are not set here. They rely on the
    // slot having been zeroed by ClearTable or DestroyFileQueue.
    if (q.inUse != 0) continue;
    q.source = source;
    q.state = kQueueStopped;
    // Side 0 is room to fill and side 1 is filled data, so the sum is the whole capacity even if
    // the buffer already holds something.
    q.capacity = GetAvailable(source, 0) + GetAvailable(source, 1);
    // Eighty percent of the capacity, widened to 64 bits so the multiplication cannot overflow:
    // 65536 gives 52428.
    q.threshold = int32_t(int64_t(int32_t(q.capacity)) * 8 / 10);
    for (FileQueueEntry& entry : q.entries) entry.status = kEntryPending;
    q.inUse = 1;
    return queue;
  }
  ReportQueueError("file queue create: all 64 queues are in use");
  return 0;
}

void SetFileQueueReader(uint32_t queue, uint32_t reader) {
  PlayerLock lock;
  if (queue != 0) QueueAt(queue).reader = reader;
}

// Returns the entry's serial, or -1 for a null queue, a full ring or a null name; a full ring is
// the one refusal without a message. The name's text must stay in place until the entry is begun,
// and for as long as a looping queue keeps adding it again.
int32_t QueueFileRange(uint32_t queue, uint32_t name, int32_t open_argument, int32_t start_sector,
                       int32_t sector_count) {
  PlayerLock lock;
  if (!Check(queue, "queue")) return -1;
  FileQueue& q = QueueAt(queue);
  if (q.count > int32_t(kFileQueueEntryCount) - 1) return -1;
  if (name == 0) {
    ReportQueueError("file queue queue: no file name");
    return -1;
  }
  const uint32_t write = uint32_t(int32_t(q.writeIndex)) % kFileQueueEntryCount;
  // The serial continues from the slot before. Adding the ring size first makes the last slot the
  // predecessor of slot 0. In a zeroed queue the first serial is 1, and 0x7FFFFFFF is followed by
  // 0, so counting never reaches a negative value.
  const int32_t before = q.entries[(write + kFileQueueEntryCount - 1) % kFileQueueEntryCount].serial;
  const int32_t serial = before == 0x7FFFFFFF ? 0 : before + 1;
  FileQueueEntry& entry = q.entries[write];
  entry.serial = serial;
  entry.name = name;
  entry.nameSum = NameSum(name);
  entry.openArgument = open_argument;
  entry.startSector = start_sector;
  entry.sectorCount = sector_count;
  entry.status = kEntryPending;
  entry.progress = 0;
  q.writeIndex = int32_t((write + 1) % kFileQueueEntryCount);
  q.count += 1;
  // A stopped queue stays stopped, so files can be gathered before StartFileQueue.
  if (q.state == kQueueWaiting) q.state = kQueueRunning;
  return serial;
}

int32_t QueueFile(uint32_t queue, uint32_t name) { return QueueFileRange(queue, name, 0, 0, kQueueWholeFile); }

void StartFileQueue(uint32_t queue) {
  PlayerLock lock;
  if (!Check(queue, "start")) return;
  // Restarting a queue that is not stopped goes through a stop, which empties it, so it ends up
  // waiting. Only files added while stopped are still there to run at once.
  if (QueueAt(queue).state != kQueueStopped) StopFileQueue(queue);
  QueueAt(queue).state = QueueAt(queue).count > 0 ? kQueueRunning : kQueueWaiting;
}

void StopFileQueue(uint32_t queue) {
  TraceCall("StopFileQueue");
  PlayerLock lock;
  if (!Check(queue, "stop")) return;
  FileQueue& q = QueueAt(queue);
  if (q.state == kQueueStopped) return;
  // The state changes before the wait because ClearFileQueue refuses a queue in any other state,
  // and StepFileQueue passes over a stopped one.
  q.state = kQueueStopped;
  if (q.reader != 0 && q.readerArmed == 1) {
    StopFileReaderAndWait(q.reader);
    q.readerArmed = 0;
  }
  q.currentSectors = 0;
  ClearFileQueue(queue);
}

void ClearFileQueue(uint32_t queue) {
  PlayerLock lock;
  FileQueue& q = QueueAt(queue);
  if (q.state != kQueueStopped) return;
  // Only the positions are reset; the entries keep their contents and serials.
  q.writeIndex = 0;
  q.readIndex = 0;
  q.count = 0;
}

void DestroyFileQueue(uint32_t queue) {
  TraceCall("DestroyFileQueue");
  PlayerLock lock;
  if (queue == 0) return;
  // The stop waits for an armed reader before the record is zeroed. The reader is not released
  // here.
  StopFileQueue(queue);
  QueueAt(queue).inUse = 0;
  console::memset(queue, 0, sizeof(FileQueue));
}

int32_t GetFileQueueState(uint32_t queue) {
  PlayerLock lock;
  if (!Check(queue, "state")) return -1;
  // The state byte is read as signed, so 0xFF would come back as -1 and not 255.
  return int32_t(int8_t(QueueAt(queue).state));
}

int32_t GetFileQueueCount(uint32_t queue) {
  PlayerLock lock;
  if (!Check(queue, "count")) return -1;
  return QueueAt(queue).count;
}

void SetFileQueueThreshold(uint32_t queue, int32_t threshold) {
  PlayerLock lock;
  if (!Check(queue, "threshold")) return;
  FileQueue& q = QueueAt(queue);
  if (threshold < 0 || threshold > q.capacity) {
    ReportQueueError(fmt::format("file queue threshold: {} is outside the buffer's capacity", threshold));
    return;
  }
  // The reader learns of a new threshold when BeginQueueEntry starts the next entry, not during
  // the current one.
  q.threshold = threshold;
}

void SetFileQueueLoop(uint32_t queue, int32_t flag) {
  PlayerLock lock;
  if (!Check(queue, "loop")) return;
  // Only the low byte is kept, and FinishQueueEntry loops on the value 1 alone.
  QueueAt(queue).loop = uint8_t(flag);
}

void SetFileQueuePause(uint32_t queue, int32_t flag) {
  PlayerLock lock;
  if (!Check(queue, "pause")) return;
  // Pausing holds back the stepping of entries only; a transfer already running in the reader goes
  // on.
  QueueAt(queue).paused = flag == 1 ? 1 : 0;
}

// --- The service --------------------------------------------------------------------------

void ServiceFileQueues() {
  PlayerLock lock;
  for (uint32_t i = 0; i < kFileQueueCount; ++i) {
    if (QueueAt(FileQueueAddress(i)).inUse == 1) StepFileQueue(FileQueueAddress(i));
  }
}

void StepFileQueue(uint32_t queue) {
  FileQueue& q = QueueAt(queue);
  if (q.paused == 1 || q.state != kQueueRunning || q.count <= 0) return;
  // Each test looks up the current entry afresh, because FinishQueueEntry moves readIndex. One
  // call can thus see a file finish, retire it and begin the next. If the queue has just run
  // empty, BeginQueueEntry's own count check stops it from starting a stale slot.
  if (Current(q).status == kEntryReading) PollQueueEntry(queue);
  if (Current(q).status == kEntryDone) FinishQueueEntry(queue);
  if (Current(q).status == kEntryPending) BeginQueueEntry(queue);
}

void BeginQueueEntry(uint32_t queue) {
  FileQueue& q = QueueAt(queue);
  if (q.count <= 0) return;
  const uint32_t reader = q.reader;
  if (reader == 0) {
    ReportQueueError("file queue begin: the queue has no reader");
    return;
  }
  // Stop and close must precede SetFileReaderSource, because CloseFileReader cancels a pending
  // open request. The reader's step later carries out the close before the new open.
  StopFileReader(reader);
  CloseFileReader(reader);
  FileQueueEntry& e = Current(q);
  // On a mismatch the entry stays pending, so the next step tries it again.
  if (NameSum(e.name) != e.nameSum) {
    ReportQueueError("file queue begin: the queued file name has changed");
    return;
  }
  SetFileReaderSource(reader, e.name, e.openArgument, e.startSector, e.sectorCount);
  SetFileReaderEndSector(reader, e.sectorCount);
  q.currentSectors = e.sectorCount;
  e.progress = 0;
  SetFileReaderReadSizes(reader, q.threshold, q.capacity);
  SetFileReaderNextSector(reader, 0);
  StartFileReader(reader);
  q.readerArmed = 1;
  e.status = kEntryReading;
}

void PollQueueEntry(uint32_t queue) {
  FileQueue& q = QueueAt(queue);
  FileQueueEntry& e = Current(q);
  if (q.reader == 0) {
    ReportQueueError("file queue poll: the queue has no reader");
    return;
  }
  switch (GetStateByteUnchecked(q.reader)) {
    case kReaderReading:
      e.progress = GetFileReaderNextSector(q.reader);
      break;
    case kReaderFinished:
      if (auto* log = CoreLogger()) {
        log->info("[movie] {}: {} sectors read", rex::GuestStringView(e.name, kQueueMessageBytes),
                  GetFileReaderNextSector(q.reader));
      }
      e.progress = q.currentSectors;
      e.status = kEntryDone;
      break;
    case kReaderFailed:
      // The entry stays marked as reading, but a failed queue is no longer stepped. StartFileQueue
      // brings it back by way of a stop, which drops its entries.
      q.state = kQueueFailed;
      break;
    default:
      break;
  }
}

void FinishQueueEntry(uint32_t queue) {
  FileQueue& q = QueueAt(queue);
  if (q.reader == 0) return;
  // A copy, because in a full ring the slot freed here is the very one QueueFileRange writes to
  // when looping.
  const FileQueueEntry e = Current(q);
  q.readIndex = int32_t((uint32_t(int32_t(q.readIndex)) + 1) % kFileQueueEntryCount);
  q.count -= 1;
  // Waiting is set before the loop adds the file again, so with a single looping file the add
  // finds a waiting queue and sets it running once more.
  if (q.count <= 0) q.state = kQueueWaiting;
  if (q.loop == 1) QueueFileRange(queue, e.name, e.openArgument, e.startSector, e.sectorCount);
}

// --- Shared tables, locked service ------------------------------------------------------

void InitFileQueueSharedTables() {
  auto table = FileQueues();
  if (table->sharedTablesCount == 0) ClearArchiveDirectory();
  table->sharedTablesCount += 1;
}

void FinalizeFileQueueSharedTables() {
  auto table = FileQueues();
  const int32_t before = table->sharedTablesCount;
  table->sharedTablesCount = before - 1;
  // The directory is cleared when the count goes from 1 to 0; going from 2 to 1 leaves it for the
  // remaining user.
  if (before == 1) ClearArchiveDirectory();
}

void ServiceFileQueuesLocked() {
  PlayerLock lock;
  ServiceFileQueues();
}

}  // namespace game
