// The movie sound player as far as the movie library needs it so far: its
// start and stop steps, its message hook, its stream buffers (their own
// header) and least versions of its file readers and file queues. A file
// queue reads its queued files whole, in sectors through the media layer's
// device layer, into the free side of the ring buffer it fills and puts
// each finished read to the ring's data side; the readers do nothing else
// yet. Each call is recorded in the call trace and the first start says
// "[stand-in]".
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "game/movie_sound/sound_messages.h"
#include "game/movie_sound/stream_buffers.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kMovieSoundDataBlock = OwnDataBlock(42);

inline constexpr uint32_t kFileReaderCount = 16;
inline constexpr uint32_t kFileQueueCount = 64;

struct FileReader {
  uint8_t inUse;             // 0
  uint8_t status;            // 1: 1 stopped, 2 reading, 3 finished, 4 failed
  uint8_t openRequest;       // 2: 1 while an open is requested
  uint8_t reserved;          // 3
  be<uint32_t> destination;  // 4: the stream buffer it fills
  be<int32_t> threshold;     // 8
  be<int32_t> maxRegion;     // 12
  be<uint32_t> fileName;     // 16
  be<uint32_t> openArgument; // 20
  be<int32_t> startSector;   // 24
  be<int32_t> sectorCount;   // 28
};
static_assert(sizeof(FileReader) == 32);

inline constexpr uint32_t kFileQueueNames = 4;
inline constexpr uint32_t kFileQueueNameLength = 64;
inline constexpr int32_t kFileQueueReadSectors = 64;

struct FileQueue {
  uint8_t inUse;           // 0
  uint8_t state;           // 1: 0 stopped, 1 all read (waiting for more), 2 running, 3 failed
  uint8_t endOfInput;      // 2
  uint8_t reserved;        // 3
  be<uint32_t> source;     // 4: the ring buffer the reader fills
  be<int32_t> threshold;   // 8
  be<int32_t> capacity;    // 12
  be<uint32_t> reader;     // 16
  be<int32_t> count;       // 20: files queued
  be<uint32_t> file;       // 24: the device file being read, 0 = none
  be<int32_t> fileSize;    // 28
  be<int32_t> fileSectors; // 32: -1 until the file is open
  be<int32_t> sectorsRead; // 36
  be<int32_t> reading;     // 40: sectors of the read in flight, 0 = none
  DataSpan region;         // 44: the ring's free region the read fills
  char names[kFileQueueNames][kFileQueueNameLength];  // 52: the queued files, first the one being read
};
static_assert(offsetof(FileQueue, region) == 44);
static_assert(offsetof(FileQueue, names) == 52);

struct SoundPlayerState {
  be<int32_t> users;                 // 0: SoundPlayerInit / SoundPlayerFinalize
  be<int32_t> reserved4[3];          // 4
  be<int32_t> outputModuleUsers;     // 16
  be<uint32_t> messageHook;          // 20: routine (user, text), kept for the file queues' messages
  be<uint32_t> messageHookUser;      // 24
  be<int32_t> globalWord;            // 28
  FileReader readers[kFileReaderCount];
  FileQueue queues[kFileQueueCount];
  // The named value table: entries of a 12-character name and a value.
  be<int32_t> namedValueCount;
  be<uint32_t> namedValues;  // 0 = no table
};

inline constexpr uint32_t kSoundPlayerStateAddress = kMovieSoundDataBlock;
static_assert(sizeof(SoundPlayerState) <= 0xF000);

inline GuestRef<SoundPlayerState> SoundPlayer() { return GuestRef<SoundPlayerState>(kSoundPlayerStateAddress); }

// Start and stop steps (the library's order).
void SoundPlayerInit();
void InitSoundOutputModule();
void SoundPlayerFinalize();
void ShutdownSoundOutputModule();
int32_t ReturnZero();
void EmptyHook();
void SetSoundPlayerMessageHook(uint32_t function, uint32_t user);
void SetSoundPlayerGlobalWord(int32_t value);

// File readers and file queues.
uint32_t CreateFileReader(uint32_t destination, int32_t size_class);
void ReleaseFileReader(uint32_t reader);
int32_t SetFileReaderReadSizes(uint32_t reader, int32_t threshold, int32_t max_region);
int32_t GetFileReaderStatus(uint32_t reader);
// Least: the stretch to read is kept and an open requested; no file is
// opened or read yet.
void SetFileReaderSource(uint32_t reader, uint32_t file_name, uint32_t open_argument, int32_t start_sector,
                         int32_t sector_count);
// Status 2 when the stretch has sectors, else 3; 1 always.
int32_t StartFileReader(uint32_t reader);
// 1 while the reader's open request is pending.
int32_t GetFileReaderOpenRequest(uint32_t reader);
void RunFileService();
uint32_t CreateFileQueue(uint32_t source);
void DestroyFileQueue(uint32_t queue);
void SetFileQueueReader(uint32_t queue, uint32_t reader);
void StartFileQueue(uint32_t queue);
void StopFileQueue(uint32_t queue);
// The queue's state: 3 = failed; 255 for a null queue (reported).
int32_t GetFileQueueState(uint32_t queue);
// A negative threshold or one above the capacity is refused (reported).
void SetFileQueueThreshold(uint32_t queue, int32_t threshold);
void SetFileQueueEnd(uint32_t queue, int32_t flag);
// The queue the library's file player is read through (made on first use).
uint32_t FileQueueOf(uint32_t buffer);
// Queues a whole file (the name at most 63 characters; at most four
// queued); 0, or -1 when it cannot be queued (reported).
int32_t QueueFile(uint32_t queue, uint32_t file_name);
// 1 when no file is queued or being read.
int32_t IsFileQueueIdle(uint32_t queue);
// One step of a running queue: opens the next file, collects a finished
// read (put to the ring's data side), starts the next one into the ring's
// free side; at a file's end "N sectors read" is logged. The reader goes 2
// (reading), 3 (all read), 4 (failed; the queue 3).
void StepFileQueue(uint32_t queue);
// The extra sound output of a player (least: players have none yet).
void AttachSoundOutput(uint32_t player, uint32_t a, uint32_t b);
void DetachSoundOutput(uint32_t player);

// The named value table's lookup: 0 and the value stored when found (names
// compared in their first 12 characters); -1 with no table, -3 for an empty
// name or no match (the place untouched).
inline constexpr uint32_t kNamedValueNameLength = 12;
inline constexpr uint32_t kNamedValueEntrySize = 16;
int32_t FindNamedValue(uint32_t name, uint32_t value_out);

void WriteMovieSoundData();
void RegisterMovieSoundRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
