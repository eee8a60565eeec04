// The movie sound player as far as the movie library needs it so far: its
// start and stop steps, its message hook, and least versions of its buffer
// records (ring and memory stream buffers), file readers and file queues.
// The buffers hold no data yet, the readers and queues read no file: each
// call is recorded in the call trace and the first start says "[stand-in]".
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kMovieSoundDataBlock = OwnDataBlock(42);

// Slots of a stream buffer's class table.
inline constexpr uint32_t kStreamBufferDestroySlot = 3;
inline constexpr uint32_t kStreamBufferGetNameSlot = 4;
inline constexpr uint32_t kStreamBufferResetSlot = 5;

inline constexpr uint32_t kRingStreamBufferCount = 384;
inline constexpr uint32_t kMemoryStreamBufferCount = 48;
inline constexpr uint32_t kFileReaderCount = 16;
inline constexpr uint32_t kFileQueueCount = 64;

// A stream buffer over caller memory (ring or memory kind).
struct StreamBuffer {
  be<uint32_t> classTable;  // 0
  be<uint32_t> base;        // 4
  be<int32_t> size;         // 8
  be<int32_t> overhang;     // 12
  be<int32_t> inUse;        // 16
  be<uint32_t> fileQueue;   // 20: the queue that fills it, 0 = none
  be<uint32_t> reserved[2]; // 24
};
static_assert(sizeof(StreamBuffer) == 32);

struct FileReader {
  uint8_t inUse;             // 0
  uint8_t status;            // 1: 1 stopped, 2 reading, 3 finished, 4 failed
  uint8_t reserved[2];       // 2
  be<uint32_t> destination;  // 4: the stream buffer it fills
  be<int32_t> threshold;     // 8
  be<int32_t> maxRegion;     // 12
};
static_assert(sizeof(FileReader) == 16);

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
  be<int32_t> moduleUsers[3];        // 4: modules A, B, C
  be<int32_t> outputModuleUsers;     // 16
  be<uint32_t> messageHook;          // 20: routine (user, text)
  be<uint32_t> messageHookUser;      // 24
  be<int32_t> globalWord;            // 28
  char message[256];                 // 32: the text handed to the message hook
  StreamBuffer rings[kRingStreamBufferCount];       // 32
  StreamBuffer memories[kMemoryStreamBufferCount];  // 32 + 12288
  FileReader readers[kFileReaderCount];
  FileQueue queues[kFileQueueCount];
};

inline constexpr uint32_t kSoundPlayerStateAddress = kMovieSoundDataBlock;
inline constexpr uint32_t kStreamBufferClassTable = kMovieSoundDataBlock + 0xF000;  // 8 words
static_assert(sizeof(SoundPlayerState) <= 0xF000);

inline GuestRef<SoundPlayerState> SoundPlayer() { return GuestRef<SoundPlayerState>(kSoundPlayerStateAddress); }

// Start and stop steps (the library's order).
void SoundPlayerInit();
void InitRingStreamBuffers();
void InitMemoryStreamBuffers();
void InitChunkQueueStreamBuffers();
void InitSoundOutputModule();
void SoundPlayerFinalize();
void FinalizeChunkQueueStreamBuffers();
void FinalizeMemoryStreamBuffers();
void FinalizeRingStreamBuffers();
void ShutdownSoundOutputModule();
int32_t ReturnZero();
void EmptyHook();
void SetSoundPlayerMessageHook(uint32_t function, uint32_t user);
void SetSoundPlayerGlobalWord(int32_t value);
// The sound player's message channel, to the media core's channel. The
// player's own reports go to the message hook when one is set, else here.
void SoundPlayerFormatMessage(std::string_view text);

// Stream buffers: a record from the pool, or 0 when it is full.
uint32_t CreateRingStreamBuffer(uint32_t address, int32_t size, int32_t overhang);
uint32_t CreateMemoryStreamBuffer(uint32_t address, int32_t size);
// Class-table operations.
void DestroyStreamBuffer(uint32_t buffer);
uint32_t GetStreamBufferName(uint32_t buffer);
void ResetStreamBuffer(uint32_t buffer);

// File readers and file queues.
uint32_t CreateFileReader(uint32_t destination, int32_t size_class);
void ReleaseFileReader(uint32_t reader);
int32_t SetFileReaderReadSizes(uint32_t reader, int32_t threshold, int32_t max_region);
int32_t GetFileReaderStatus(uint32_t reader);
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
