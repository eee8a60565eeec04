// File queues: each drives one file reader through a ring of up to 16
// queued files (or ranges of files) back to back into one stream buffer, so
// that a movie's input never stops between files; a looping queue queues
// every finished entry again. 64 records in one table; every operation holds
// the media layer's library lock. Also the queues' message buffer and
// callback, the table's reference-counted start and stop, the shared tables'
// (the archive directory) and the locked queue service.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie_sound/file_readers.h"
#include "game/movie_sound/sound_player.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kFileQueueCount = 64;
inline constexpr uint32_t kFileQueueEntryCount = 16;
inline constexpr uint32_t kQueueMessageBytes = 256;
// The sector count of an entry that reads up to the end of its file.
inline constexpr int32_t kQueueWholeFile = 0xFFFFF;

enum FileQueueState : uint8_t {
  kQueueStopped = 0,
  kQueueWaiting = 1,
  kQueueRunning = 2,
  kQueueFailed = 3,
};

enum FileQueueEntryStatus : int32_t {
  kEntryPending = 0,
  kEntryReading = 1,
  kEntryDone = 2,
};

struct FileQueueEntry {
  be<int32_t> serial;        // 0
  be<uint32_t> name;         // 4: the caller's text, not copied
  be<uint32_t> nameSum;      // 8: its bytes' sum when queued
  be<int32_t> openArgument;  // 12
  be<int32_t> startSector;   // 16
  be<int32_t> sectorCount;   // 20: kQueueWholeFile = to the end
  be<int32_t> status;        // 24: FileQueueEntryStatus
  be<int32_t> progress;      // 28: sectors read
};
static_assert(sizeof(FileQueueEntry) == 32);

struct FileQueue {
  uint8_t inUse;                 // 0
  uint8_t state;                 // 1: FileQueueState
  uint8_t readerArmed;           // 2
  uint8_t loop;                  // 3
  uint8_t paused;                // 4
  uint8_t reserved[3];           // 5
  be<uint32_t> source;           // 8: StreamBuffer
  be<int32_t> threshold;         // 12
  be<int32_t> capacity;          // 16
  be<int32_t> writeIndex;        // 20
  be<int32_t> readIndex;         // 24
  be<int32_t> count;             // 28
  be<uint32_t> reader;           // 32: FileReader
  be<int32_t> currentSectors;    // 36
  FileQueueEntry entries[kFileQueueEntryCount];  // 40
};
static_assert(offsetof(FileQueue, source) == 8);
static_assert(offsetof(FileQueue, reader) == 32);
static_assert(offsetof(FileQueue, entries) == 40);
static_assert(sizeof(FileQueue) == 552);

struct FileQueueTable {
  be<int32_t> tableCount;          // 0: InitFileQueueTable / FinalizeFileQueueTable
  be<int32_t> sharedTablesCount;   // 4: InitFileQueueSharedTables / FinalizeFileQueueSharedTables
  be<uint32_t> messageCallback;    // 8: routine (argument, text), 0 = none
  be<uint32_t> messageArgument;    // 12
  char message[kQueueMessageBytes];  // 16
  FileQueue queues[kFileQueueCount];  // 272
};
inline constexpr uint32_t kFileQueueTableAddress = kMovieSoundDataBlock + 0x3000;
static_assert(0x3000 + sizeof(FileQueueTable) <= kOwnDataBlockSize);
inline GuestRef<FileQueueTable> FileQueues() { return GuestRef<FileQueueTable>(kFileQueueTableAddress); }
inline uint32_t FileQueueAddress(uint32_t index) {
  return kFileQueueTableAddress + uint32_t(offsetof(FileQueueTable, queues)) + index * uint32_t(sizeof(FileQueue));
}

// The table's start and stop and the message callback.
void InitFileQueueTable();
void FinalizeFileQueueTable();
void SetQueueMessageCallback(uint32_t function, uint32_t argument);
// The callback the library's start installs: the message to the sound
// player's message channel.
void ForwardQueueMessage(uint32_t argument, uint32_t message);
// Formats into the message buffer (255 characters at most) and calls the
// callback with it when one is set.
void ReportQueueError(std::string_view message);

// Queues.
uint32_t CreateFileQueue(uint32_t source);
void SetFileQueueReader(uint32_t queue, uint32_t reader);
int32_t QueueFileRange(uint32_t queue, uint32_t name, int32_t open_argument, int32_t start_sector,
                       int32_t sector_count);
int32_t QueueFile(uint32_t queue, uint32_t name);
void StartFileQueue(uint32_t queue);
void StopFileQueue(uint32_t queue);
void ClearFileQueue(uint32_t queue);
void DestroyFileQueue(uint32_t queue);
int32_t GetFileQueueState(uint32_t queue);
int32_t GetFileQueueCount(uint32_t queue);
void SetFileQueueThreshold(uint32_t queue, int32_t threshold);
void SetFileQueueLoop(uint32_t queue, int32_t flag);
void SetFileQueuePause(uint32_t queue, int32_t flag);

// The service and its steps.
void ServiceFileQueues();
void StepFileQueue(uint32_t queue);
void BeginQueueEntry(uint32_t queue);
void PollQueueEntry(uint32_t queue);
void FinishQueueEntry(uint32_t queue);

// Shared tables and the locked service.
void InitFileQueueSharedTables();
void FinalizeFileQueueSharedTables();
void ServiceFileQueuesLocked();

}  // namespace game
