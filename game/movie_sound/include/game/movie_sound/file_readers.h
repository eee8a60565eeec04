// File readers: each streams one stretch of one file, in whole 2,048-byte
// sectors, into a stream buffer. The file service (a pass of the media
// layer's device servers and two steps of every reader) opens and sizes the
// file, keeps the buffer's data side above a refill threshold with reads
// straight into its free side, applies stops and closes the file. 80
// records in one table; every operation holds the media layer's library
// lock (recursive).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kFileReaderCount = 80;
inline constexpr int32_t kReaderSectorBytes = 2048;
inline constexpr int32_t kReaderMostSectorsPerRead = 512;
// The stretch that stands for the rest of the file: its sector count and
// the byte size that count gives.
inline constexpr int32_t kReaderWholeFileSectors = 0xFFFFF;
inline constexpr int32_t kReaderWholeFileBytes = 0x7FFFF800;
// The pool's two ranges: every caller asks for size class 0 (small).
inline constexpr int32_t SmallReaderStart = 0;
inline constexpr int32_t SmallReaderCount = 80;
inline constexpr int32_t LargeReaderStart = 0;
inline constexpr int32_t LargeReaderCount = 0;
inline constexpr int32_t kLargeReaderSizeClass = 256;
// Consecutive failed reads a reader takes before it fails (negative: none).
inline constexpr int32_t kReadErrorLimitValue = 10;

enum FileReaderStatus : uint8_t {
  kReaderStopped = 1,
  kReaderReading = 2,
  kReaderFinished = 3,
  kReaderFailed = 4,
};

struct FileReader {
  uint8_t inUse;                   // 0
  uint8_t status;                  // 1: FileReaderStatus
  uint8_t readInFlight;            // 2
  uint8_t rangeByte;               // 3: 1 small range, 0 large
  be<uint32_t> destination;        // 4: StreamBuffer
  be<uint32_t> fileHandle;         // 8: the device layer's file, 0 = not open
  be<int32_t> startSector;         // 12
  be<int32_t> sizeBytes;           // 16
  be<int32_t> sizeSectors;         // 20
  be<int32_t> maxRegionBytes;      // 24: the most bytes one read takes
  be<int32_t> refillThreshold;     // 28: read while less data than this
  be<int32_t> sectorsInFlight;     // 32
  DataSpan regionInFlight;         // 36
  be<int32_t> maxSectorsPerRead;   // 44
  be<int32_t> loopEndSector;       // 48
  be<int32_t> bytesDelivered;      // 52
  be<uint32_t> endCallback;        // 56: routine (argument)
  be<uint32_t> endCallbackArgument;  // 60
  be<int32_t> bufferCapacity;      // 64
  uint8_t openRequest;             // 68
  uint8_t closeRequest;            // 69
  uint8_t started;                 // 70
  uint8_t stopPending;             // 71
  uint8_t opened;                  // 72
  uint8_t reserved[3];             // 73
  be<int32_t> errorCount;          // 76
  be<uint32_t> fileName;           // 80
  be<int32_t> openArgument;        // 84
  be<int32_t> nextSector;          // 88
};
static_assert(offsetof(FileReader, destination) == 4);
static_assert(offsetof(FileReader, maxRegionBytes) == 24);
static_assert(offsetof(FileReader, refillThreshold) == 28);
static_assert(offsetof(FileReader, regionInFlight) == 36);
static_assert(offsetof(FileReader, endCallback) == 56);
static_assert(offsetof(FileReader, openRequest) == 68);
static_assert(offsetof(FileReader, errorCount) == 76);
static_assert(offsetof(FileReader, nextSector) == 88);
static_assert(sizeof(FileReader) == 92);

using FileReaderTable = FileReader[kFileReaderCount];

struct FileReaderPool {
  be<int32_t> poolCount;       // 0: FileReaderPoolCount, the pool's users
  be<int32_t> serviceBusy;     // 4: set while a file service pass runs
  be<int32_t> steppingFlag;    // 8: taken while the readers are stepped
  be<int32_t> readErrorLimit;  // 12
  FileReaderTable records;     // 16
};
inline constexpr uint32_t kFileReaderPoolAddress = kMovieSoundDataBlock + 0x1000;
static_assert(0x1000 + sizeof(FileReaderPool) <= 0x3000);
inline GuestRef<FileReaderPool> FileReaders() { return GuestRef<FileReaderPool>(kFileReaderPoolAddress); }
inline uint32_t FileReaderAddress(uint32_t index) {
  return kFileReaderPoolAddress + uint32_t(offsetof(FileReaderPool, records)) + index * uint32_t(sizeof(FileReader));
}

// Pool and settings.
int32_t InitFileReaderPool();
void FinalizeFileReaderPool();
uint32_t AllocateFileReader(uint32_t destination, int32_t size_class);
void InitFileReader(uint32_t reader, uint32_t file_handle, int32_t start_sector, int32_t size_bytes,
                    uint32_t destination);
int32_t SetFileReaderNextSector(uint32_t reader, int32_t sector);
int32_t GetFileReaderNextSector(uint32_t reader);
void SetFileReaderEndCallback(uint32_t reader, uint32_t function, uint32_t argument);
void SetFileReaderEndSector(uint32_t reader, int32_t sector);
int32_t GetFileReaderOpenedFlag(uint32_t reader);

// Control.
uint32_t CreateFileReader(uint32_t destination, int32_t size_class);
void SetFileReaderSource(uint32_t reader, uint32_t file_name, int32_t open_argument, int32_t start_sector,
                         int32_t sector_count);
int32_t SetFileReaderReadSizes(uint32_t reader, int32_t refill_threshold, int32_t max_region_bytes);
int32_t StartFileReader(uint32_t reader);
void StopFileReader(uint32_t reader);
void CloseFileReader(uint32_t reader);
// Stop (and close) and return once the reader is idle: between file
// service passes they wait for the sector file service's transfers to end.
void StopFileReaderAndWait(uint32_t reader);
void CloseFileReaderAndWait(uint32_t reader);
void ReleaseFileReader(uint32_t reader);

// The file service.
void RunFileService();
void StepAllFileReaders();
void ServeFileInterfaces();
void StepFileReader(uint32_t reader);
void RunFileReaderReadCycle(uint32_t reader);

}  // namespace game
