// The movie sound player as far as the movie library needs it so far: its
// start and stop steps, its message hook, its stream buffers (their own
// header) and least versions of its file readers and file queues. The
// readers and queues read no file: each call is recorded in the call trace
// and the first start says "[stand-in]".
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"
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

struct FileQueue {
  uint8_t inUse;           // 0
  uint8_t state;           // 1: 0 stopped, 1 waiting, 2 running, 3 failed
  uint8_t endOfInput;      // 2
  uint8_t reserved;        // 3
  be<uint32_t> source;     // 4: the stream buffer the reader fills
  be<int32_t> threshold;   // 8
  be<int32_t> capacity;    // 12
  be<uint32_t> reader;     // 16
  be<int32_t> count;       // 20: files queued
};
static_assert(sizeof(FileQueue) == 24);

struct SoundPlayerState {
  be<int32_t> users;                 // 0: SoundPlayerInit / SoundPlayerFinalize
  be<int32_t> reserved4[3];          // 4
  be<int32_t> outputModuleUsers;     // 16
  be<uint32_t> messageHook;          // 20: routine (user, text)
  be<uint32_t> messageHookUser;      // 24
  be<int32_t> globalWord;            // 28
  char message[256];                 // 32: the text handed to the message hook
  FileReader readers[kFileReaderCount];
  FileQueue queues[kFileQueueCount];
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
// The sound player's message channel, to the media core's channel. The
// player's own reports go to the message hook when one is set, else here.
void SoundPlayerFormatMessage(std::string_view text);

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

void WriteMovieSoundData();
void RegisterMovieSoundRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
