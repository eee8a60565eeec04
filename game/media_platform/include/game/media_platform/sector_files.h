// The sector file service: the media layer's file reader. It opens files for
// unbuffered, overlapped reads and reads them asynchronously in whole
// 2,048-byte sectors straight into the caller's buffer. The calls that can
// block run on two request workers (one for files under a device prefix, one
// for the rest); callers queue work and poll. Its operations form the sector
// file device of the device layer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/files.h"
#include "game/media_platform/media_globals.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kSectorFileRecordCount = 80;
inline constexpr int32_t kMediaSectorSize = 2048;
// Bytes of one platform read of a read job.
inline constexpr uint32_t kSectorReadChunk = 131072;
inline constexpr uint32_t kMediaPathLength = 260;  // with the terminator

// Record states.
enum SectorFileState : int32_t {
  kSectorFileIdle = 0,      // opening or opened, no read since
  kSectorFileReadDone = 1,  // the last read is complete
  kSectorFileReading = 2,
  kSectorFileError = 3,
};

struct SectorOpenBlock {
  be<uint32_t> path;     // 0: the record's full path
  be<uint32_t> file;     // 4: result
  be<int64_t> size;      // 8: result
  be<int32_t> sectors;   // 16: result
  be<int32_t> error;     // 20: 0 opened, -1 failed
};
static_assert(sizeof(SectorOpenBlock) == 24);

struct SectorReadBlock {
  be<uint32_t> file;                  // 0
  console::FileOverlapped overlapped; // 4: offset words and the record's event
  be<int64_t> offset;                 // 24: byte offset of the next chunk
  be<uint32_t> buffer;                // 32: destination of the next chunk
  be<int32_t> bytes;                  // 36: bytes still to read (sectors x 2048 at the start)
  be<int32_t> result;                 // 40: 0 complete or cancelled, -1 failed
  be<int32_t> cancel;                 // 44: 1 = stop before the next chunk
};
static_assert(sizeof(SectorReadBlock) == 48);

struct SectorFileRecord {
  be<int32_t> inUse;                // 0
  be<int32_t> state;                // 4: SectorFileState
  char fullPath[kMediaPathLength];  // 8
  be<uint32_t> file;                // 268: 0 until the open job succeeded
  be<int64_t> size;                 // 272
  be<int32_t> sectors;              // 280
  be<int32_t> position;             // 284: sector of the next read
  be<int32_t> readSectors;          // 288: sectors of the read last queued
  be<int32_t> bytesRead;            // 292
  be<int32_t> jobSerial;            // 296: 0 or negative = none outstanding
  SectorOpenBlock openBlock;        // 300
  SectorReadBlock readBlock;        // 324
  be<uint32_t> worker;              // 372
};
static_assert(offsetof(SectorFileRecord, file) == 268);
static_assert(offsetof(SectorFileRecord, openBlock) == 300);
static_assert(offsetof(SectorFileRecord, readBlock) == 324);
static_assert(sizeof(SectorFileRecord) == 376);

struct FileServiceState {
  be<int32_t> userCount;             // 0: atomic
  be<uint32_t> lock;                 // 4: FileServiceLock, 0 while it does not exist
  uint8_t lockWork[32];              // 8
  be<uint32_t> deviceWorker;         // 40: files under a device prefix
  uint8_t deviceWorkerWork[92];      // 44
  be<uint32_t> generalWorker;        // 136
  uint8_t generalWorkerWork[92];     // 140
  be<int32_t> requestedPriority;     // 232: 0 (normal) at load
  be<int32_t> requestedProcessor;    // 236
};
static_assert(sizeof(FileServiceState) == 240);

inline GuestRef<FileServiceState> FileService() { return GuestRef<FileServiceState>(kFileServiceStateAddress); }
inline uint32_t SectorFileRecordAddress(uint32_t index) {
  return kSectorFileRecordsAddress + index * uint32_t(sizeof(SectorFileRecord));
}

// Device operations (the sector device's table, GetSectorDeviceTable).
void SectorDeviceServer();
// name, an ignored word, mode (must be 0) -> record, or 0.
uint32_t SectorFileOpen(uint32_t name, uint32_t ignored, int32_t mode);
void SectorFileClose(uint32_t record);
int32_t SectorFileSeek(uint32_t record, int32_t offset, int32_t origin);
int32_t SectorFileTell(uint32_t record);
// Sectors queued, 0 when nothing was queued.
int32_t SectorFileRead(uint32_t record, int32_t sectors, uint32_t buffer);
int32_t SectorFileGetState(uint32_t record);
int32_t SectorFileControl(uint32_t record, int32_t code, uint32_t a, uint32_t b);
void SectorFileStop(uint32_t record);
int32_t SectorFileGetBytesRead(uint32_t record);
int32_t SectorFileGetSize(uint32_t record);
int32_t SectorFileIsOpen(uint32_t record);
int32_t SectorFileCancel(uint32_t record);
int32_t SectorDeviceGetSectorSize();
void SectorDeviceUnsupported();
uint32_t GetSectorDeviceTable();

// Worker jobs and the per-record step.
void MwOpenSectorFile(uint32_t open_block);
void MwReadSectorChunks(uint32_t read_block);
void PollSectorFile(uint32_t record);

// Returns once every read that a request worker was running has ended (a
// read not taken yet runs on the caller); for a caller that waits on a
// transfer between polls.
void AwaitSectorFileTransfers();

void StartFileService();
void StopFileService();
void SetFileServicePriority(int32_t priority);
void SetFileServiceProcessor(int32_t processor);

// The FileServiceLock's enter and leave; false (nothing taken) while the
// service has no lock.
bool EnterFileServiceLock();
void LeaveFileServiceLock();

}  // namespace game
